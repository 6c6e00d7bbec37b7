#pragma once

#include "editor/ExportBundle.hpp"
#include "editor/MapDocument.hpp"
#include "editor/UndoManager.hpp"
#include "maps/MapLayer.hpp"
#include "maps/MapRegion.hpp"
#include "maps/MapRules.hpp"
#include "maps/TileBrush.hpp"
#include "maps/TileOrientation.hpp"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <array>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace pixmoor {

struct PixelDocument;
struct ProjectPart;
struct TileProperty;

// The editing state of one map of a document. The model keeps no copy of the
// map: every read asks the document for the map by `id()`, every edit changes
// that copy and stores it back, and a map that is gone makes reads answer none
// (or their fallback) and edits do nothing. Every edit is one undo step of the
// window's history, a whole-document snapshot registered only when the project
// changed. Main thread only.
class MapEditorModel : public QObject {
    Q_OBJECT
public:
    // The six map tools; the raw values are the names the views show.
    class Tool {
    public:
        enum Value : uint8_t { stamp, rectangle, fill, eraser, picker, select };

        constexpr Tool() = default;
        constexpr Tool(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }

        static std::span<const Tool> allCases();
        // Exact, case-sensitive match of a raw value.
        static std::optional<Tool> fromRawValue(std::string_view raw);
        std::string_view rawValue() const;

    private:
        Value m_value = stamp;
    };

    // The export kinds; the raw values are the titles of the export menu.
    class Export {
    public:
        enum Value : uint8_t { tilemap, tilemapNoAttributes, values, properties, tiled, ldtk, json };

        constexpr Export() = default;
        constexpr Export(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }

        static std::span<const Export> allCases();
        // Exact match of a title.
        static std::optional<Export> fromRawValue(std::string_view raw);
        std::string_view rawValue() const;

    private:
        Value m_value = tilemap;
    };

    // What an export's files are made from: copies of the map and its parts
    // as they were when the export was chosen (MapEditorModelExport.cpp).
    struct ExportSource;

    // An export chosen from the menu, waiting for the save dialog: the name it
    // offers and whether it is written as a folder. Its files are made only
    // once a place is chosen, by `build`, from what the map and its parts were
    // when it was chosen (edits made meanwhile do not reach it); `build` may
    // run on any thread, and copies share one source.
    struct PendingExport {
        std::string name;
        bool folder = false;
        std::shared_ptr<const ExportSource> source;

        // The files, or the text of the "Export Refused" alert; the
        // description of a cancelled export once `stop` is asked for.
        // Throws std::bad_alloc when memory runs out.
        std::expected<ExportBundle, std::string> build(
            const MapExport::ExportProgress& progress = {}, std::stop_token stop = {}) const;

        friend bool operator==(const PendingExport&, const PendingExport&) = default;
    };

    // A pixel position on the map.
    struct Point {
        int64_t x = 0;
        int64_t y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };

    // The tracked fields, for `changed`.
    enum class Field : uint8_t {
        undoManager,
        tool,
        brush,
        orientation,
        paletteOffset,
        scale,
        showScreenFrame,
        pendingExport,
        exportProblem,
        editProblem,
        selection,
        dragRegion,
        dragStart,
        before,
        canUndo,
        canRedo,
        activeLayer,
        valueToPaint,
        pointer,
        itemGraphic,
        snapItems,
        selectedItem,
        editingItem,
        grab,
    };
    Q_ENUM(Field)

    // The action name of the window's new-document step, never undone from here.
    static constexpr std::string_view documentSetupAction = "Document Setup";

    // `document` must outlive the model (the window owns both).
    MapEditorModel(MapDocument& document, QUuid id, QObject* parent = nullptr);
    ~MapEditorModel() override;

    MapDocument& artwork() const { return *m_document; }
    QUuid id() const { return m_id; }

    // ---- Stored state ----------------------------------------------------------
    UndoManager* undoManager() const { return m_undoManager; }
    // Always observes the manager again, even when it is the same one.
    void setUndoManager(UndoManager* manager);
    Tool tool() const { return m_tool; }
    void setTool(Tool tool);
    const TileBrush& brush() const { return m_brush; }
    void setBrush(const TileBrush& brush);
    TileOrientation orientation() const { return m_orientation; }
    void setOrientation(TileOrientation orientation);
    int64_t paletteOffset() const { return m_paletteOffset; }
    void setPaletteOffset(int64_t offset);
    // Screen points per map pixel.
    double scale() const { return m_scale; }
    void setScale(double scale);
    bool showScreenFrame() const { return m_showScreenFrame; }
    void setShowScreenFrame(bool show);
    const std::optional<PendingExport>& pendingExport() const { return m_pendingExport; }
    // Publishes on every write, also of an equal value.
    void setPendingExport(std::optional<PendingExport> pending);
    // The text of the "Export Refused" alert.
    const std::optional<std::string>& exportProblem() const { return m_exportProblem; }
    void setExportProblem(std::optional<std::string> problem);
    // Why the last edit was refused, leaving the map as it was: it would
    // have made more layers, items or item properties than a project holds.
    const std::optional<std::string>& editProblem() const { return m_editProblem; }
    void setEditProblem(std::optional<std::string> problem);
    const std::optional<MapRegion>& selection() const { return m_selection; }
    void setSelection(std::optional<MapRegion> selection);
    const std::optional<MapRegion>& dragRegion() const { return m_dragRegion; }
    void setDragRegion(std::optional<MapRegion> region);
    const std::optional<CellPosition>& dragStart() const { return m_dragStart; }
    void setDragStart(std::optional<CellPosition> start);
    const MapDocument::SnapshotPointer& before() const { return m_before; }
    void setBefore(MapDocument::SnapshotPointer before);
    bool canUndo() const { return m_canUndo; }
    bool canRedo() const { return m_canRedo; }
    int64_t activeLayer() const { return m_activeLayer; }
    // Another index also clears the selected item.
    void setActiveLayer(int64_t index);
    int64_t valueToPaint() const { return m_valueToPaint; }
    void setValueToPaint(int64_t value);
    // The last pointer position in map pixels; the canvas sets it before every drag call.
    Point pointer() const { return m_pointer; }
    void setPointer(Point pointer);
    int64_t itemGraphic() const { return m_itemGraphic; }
    void setItemGraphic(int64_t graphic);
    bool snapItems() const { return m_snapItems; }
    void setSnapItems(bool snap);
    std::optional<int64_t> selectedItem() const { return m_selectedItem; }
    void setSelectedItem(std::optional<int64_t> item);
    bool editingItem() const { return m_editingItem; }
    void setEditingItem(bool editing);
    // Pointer minus item origin while the select tool holds an item.
    Point grab() const { return m_grab; }
    void setGrab(Point grab);

    // ---- Derived lookups (read from the document on every call) ---------------
    std::optional<ProjectMap> map() const;
    std::optional<ProjectPart> tilePart() const;
    std::optional<ProjectPart> spritePart() const;
    std::optional<ProjectPart> part(int64_t forLayer) const;
    MapTarget effectiveTarget() const;
    std::vector<MapBreach> breaches() const;
    std::optional<int64_t> activeTilesLayer() const;
    std::optional<int64_t> activeValuesLayer() const;
    std::optional<int64_t> activeItemsLayer() const;
    std::optional<TileProperty> valueProperty(int64_t ofLayer) const;

    // ---- Map settings, one undo step each --------------------------------------
    int64_t tilemapColumns() const;
    void setTilemapColumns(int64_t columns);
    std::optional<MapTarget> target() const;
    void setTarget(std::optional<MapTarget> target);
    bool tiles512() const;
    void setTiles512(bool on);

    // ---- Undo (MapEditorModelUndo.cpp) -----------------------------------------
    // Ends an edit: one step named `actionName` when the project changed.
    void commit(const QString& actionName);
    void undo();
    void redo();
    void refreshUndoState();
    void keepActiveLayerOnTheMap();
    void observeUndoManager();

    // ---- Tools and gestures (MapEditorModelTools.cpp) --------------------------
    // One pointer drag: the map cell under the pointer, possibly outside the map.
    void dragBegan(int64_t column, int64_t row);
    void dragChanged(int64_t column, int64_t row);
    void dragEnded(int64_t column, int64_t row);
    void endStroke();
    void paintValue(int64_t layer, int64_t column, int64_t row);
    // The part of the region inside the map; none when nothing is left.
    std::optional<MapRegion> clipped(const MapRegion& region) const;
    // The brush as painted: oriented, and with the palette offset for a 4-bit tile part.
    TileBrush effectiveBrush() const;
    // A rectangle of patterns chosen on the tile palette (row-major numbers).
    void setBrush(std::span<const int64_t> tiles, int64_t width, int64_t height);
    void useBrush(const TileBrush& brush);
    void copySelection();
    void deleteSelection();

    // ---- Layers and items (MapEditorModelLayers.cpp) ---------------------------
    void pressItem(int64_t layer);
    void dragItem(int64_t layer);
    // A pixel coordinate snapped to the map's cell size (towards zero) when snapping is on.
    int64_t snapped(int64_t value) const;
    void setItem(const MapItem& item, int64_t at, int64_t layer);
    void deleteSelectedItem();
    void addLayer(MapLayer::Kind kind);
    void setLayerProperty(std::optional<std::string> property, int64_t at);
    void renameLayer(int64_t at, std::string_view to);
    // The name without spaces (the space separators) and tabs at either end;
    // line breaks stay. The trimming of every name typed in the map editor.
    static std::string trimmedName(std::string_view name);
    void deleteLayer(int64_t at);
    void moveLayers(const std::set<int64_t>& fromOffsets, int64_t toOffset);
    void toggleLayerVisible(int64_t at);
    void toggleLayerLocked(int64_t at);

    // ---- Export (MapEditorModelExport.cpp) ---------------------------------------
    // Offers an export of the kind in `pendingExport` (its files made once a
    // place is chosen), or says in `exportProblem` why it cannot be made;
    // silent without a map or tile part. What refuses an export before the
    // save dialog is looked at here; what only the writers find (a tile past
    // the tile part's patterns) refuses it when it is built.
    void exportMap(Export kind);
    // The map's name with "/", ":" and "\" turned into "-": the stem of the
    // names an export offers.
    static std::string exportBaseName(std::string_view name);

    // ---- Pictures (MapEditorModelRender.cpp) ---------------------------------------
    // The map's tiles layers as drawn by the map renderer, the active layer
    // opaque and the others dimmed when the map has two or more layers. The
    // last picture is kept and given again (the same image, see
    // QImage::cacheKey) until the map, the tile part's document or the active
    // layer changes. A null image without a map, a tile part with patterns, or
    // for a map too large to draw. With `needed`, only those cells are sure to
    // be drawn as the map is now; the rest may still show an earlier state,
    // drawn again when asked for.
    QImage renderedImage(std::optional<MapRegion> needed = std::nullopt);
    // Pattern `pattern` of a part in a pattern mode, cut from the part's
    // picture, which is kept per part name until the part's document changes.
    // A null image for a part without patterns or a number outside them.
    QImage tileImage(int64_t pattern, const ProjectPart& part);

    // The map's cell size in pixels: 16 for a tile part in a sprite mode, else 8.
    int64_t cellSize() const;
    // The side of an item's hit box on a layer.
    int64_t itemHitSize(int64_t layer) const;

signals:
    void changed(pixmoor::MapEditorModel::Field field);

private:
    // Stores a field and announces it, only when it changes.
    template <typename T> void assign(T& member, T value, Field field)
    {
        if (member == value)
            return;
        member = std::move(value);
        emit changed(field);
    }
    // A pointer into the document's project; valid until the project changes.
    const ProjectPart* partNamed(const std::optional<std::string>& name) const;
    const ProjectPart* tilePartOf(const ProjectMap& map) const;
    std::vector<TileProperty> tileProperties(const ProjectMap& map) const;
    // Sets `before` and `dragStart`.
    void startEdit(int64_t column, int64_t row);
    void store(ProjectMap map);
    // Whether `made` may take the map's place: false, with `editProblem`
    // set, where it would make more layers, items or item properties than
    // the project's file holds (`doing` names the edit as a sentence
    // starts with it).
    bool fitsLimits(const ProjectMap& made, std::string_view doing);
    // Whether the map may grow to what `now` counts, as fitsLimits.
    bool totalsFit(int64_t index, const MapTotals& now, std::string_view doing);
    // The index of the edited map in the project; none when it is gone.
    std::optional<int64_t> heldMapIndex() const;
    // The edit pattern of a one-shot operation: snapshot, change the map when
    // it exists (`change` returns false to leave it unstored), commit.
    void editMap(const QString& actionName, const std::function<bool(ProjectMap&)>& change);
    void setCanUndo(bool value);
    // The default name and source of an export, or its refusal text.
    std::expected<PendingExport, std::string> prepareExport(
        Export kind, const ProjectMap& map, const ProjectPart& tiles, const ProjectPart* sprites) const;
    void setCanRedo(bool value);

    MapDocument* m_document;
    QUuid m_id;
    QPointer<UndoManager> m_undoManager;
    Tool m_tool = Tool::stamp;
    TileBrush m_brush;
    TileOrientation m_orientation = TileOrientation::normal;
    int64_t m_paletteOffset = 0;
    double m_scale = 3.0;
    bool m_showScreenFrame = true;
    std::optional<PendingExport> m_pendingExport;
    std::optional<std::string> m_exportProblem;
    std::optional<std::string> m_editProblem;
    std::optional<MapRegion> m_selection;
    std::optional<MapRegion> m_dragRegion;
    std::optional<CellPosition> m_dragStart;
    MapDocument::SnapshotPointer m_before;
    bool m_canUndo = false;
    bool m_canRedo = false;
    // The manager the observer is registered with, and its token.
    std::optional<std::pair<QPointer<UndoManager>, UndoManager::ObserverToken>> m_undoObserver;
    int64_t m_activeLayer = 0;
    int64_t m_valueToPaint = 1;
    Point m_pointer;
    int64_t m_itemGraphic = 0;
    bool m_snapItems = true;
    std::optional<int64_t> m_selectedItem;
    bool m_editingItem = false;
    Point m_grab;

    // The inputs and output of the last render. `changeCount` is the
    // document's change count when the inputs were last found current, so
    // that a redraw with nothing changed compares no maps or documents.
    struct Rendered {
        ProjectMap map;
        PixelDocument tiles;
        int64_t active = 0;
        QImage image;
        std::optional<uint64_t> changeCount;
        // Per block of cells (see MapEditorModelRender.cpp), row by row:
        // whether the picture there is older than `map`.
        std::vector<bool> stale;
    };
    std::unique_ptr<Rendered> m_rendered;
    // The picture of each part by name, with the document it was made from.
    std::map<std::string, std::pair<PixelDocument, QImage>> m_partImages;
};

} // namespace pixmoor
