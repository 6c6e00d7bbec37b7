#pragma once

#include "maps/MapRules.hpp"

#include <QPointer>
#include <QScrollArea>

#include <memory>
#include <vector>

class QLabel;
class QPainter;
class QTimer;

namespace pixmoor {

class BackgroundRunner;
class MapEditorModel;
class MapItemList;
struct ProjectMap;

// The middle of the map editor: the model's rendered map, scaled without
// smoothing, under the grid, the values of Values layers, the items, the
// breaches, the screen frame, the selection and the drag rectangle; pointer
// drags become the model's three drag calls. Only what is visible is drawn;
// the overlays never enter the model's cached picture.
class MapCanvas final : public QScrollArea {
    Q_OBJECT
public:
    // The space around the map inside the scroll area, in points.
    static constexpr int inset = 24;

    // Long work (which items of a large layer to draw) runs on `runner`, a
    // thread of its own when none is given.
    explicit MapCanvas(
        MapEditorModel& editor, QWidget* parent = nullptr, std::shared_ptr<BackgroundRunner> runner = nullptr);
    ~MapCanvas() override;

    // Up to this many items in all, the layers' items are drawn as the
    // canvas paints (some 10 microseconds an item at the most: a few
    // hundredths of a second); more are drawn from pictures made in the
    // background (ItemTiles).
    static constexpr size_t itemsDrawnAtOnce = 2048;

    // Draws `items` as the canvas draws those of the items layer `layer` of
    // `map`, in points from the map's top-left: only those whose box meets
    // `exposed`, and of those only the ones `drawn` names (indices into
    // `items`, ascending), or every one without it.
    static void drawItems(QPainter& painter, MapEditorModel& editor, const ProjectMap& map, size_t layer,
        const MapItemList& items, const QRectF& exposed, const std::vector<uint32_t>* drawn = nullptr);

    // The rule breaches to outline, read by the window with the map.
    void setBreaches(std::vector<MapBreach> breaches);
    // Takes the map's size and the model's scale again and repaints.
    void refresh();
    // How many items in all the canvas draws as it paints (itemsDrawnAtOnce
    // unless a test sets it).
    void setItemsDrawnAtOnce(size_t count);

    // The widget the map is drawn on; its origin is `inset` points above and
    // left of the map's.
    QWidget* surface() const;
    bool dragging() const;
    // The line over the canvas that says why the items of large layers are
    // missing, shown only while they are (the system refused their pictures
    // a thread; a paint a second after a refusal tries again, one such
    // paint pending at a time).
    QLabel* itemsNotice() const { return m_notice; }

signals:
    // After every drag call, so that the window shows what the edit changed.
    void edited();

private:
    class Surface;
    void showThreadRefusal(bool refused);
    void placeNotice();
    void resizeEvent(QResizeEvent* event) override;

    MapEditorModel& m_editor;
    Surface* m_surface;
    QLabel* m_notice;
    // The paint a second after a refusal, pending at most once.
    QTimer* m_retry;
    // Declared last: its jobs are stopped and joined before the rest goes.
    std::shared_ptr<BackgroundRunner> m_runner;
};

} // namespace pixmoor
