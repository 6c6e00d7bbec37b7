#pragma once

#include "app/shell/DocumentContent.hpp"
#include "app/shell/NewDocumentChoice.hpp"
#include "formats/project/Project.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

class QUndoStack;

namespace pixmoor {

// The open document of one window: the project, the identities the window
// addresses its parts and maps by, the current selection and the load counter.
// Main thread only; it knows no window, so every window kind can sit on it.
//
// Identities live only in memory: every apply(project) makes new ones, and
// between two applies they stay stable, so undo snapshots and editor caches
// can key on them. Invariant after every operation: partIDs has one entry per
// part and mapIDs one per map, in the same order, and there is at least one part.
//
// The operations change the project but register no undo: a caller takes
// `layout()` before a change and, when it succeeded, hands it to
// `registerUndo` (or does both through `changeUndoably`).
class ArtworkDocument : public QObject {
    Q_OBJECT
public:
    // The tracked fields, for `changed`.
    enum class Field : uint8_t { project, partIDs, currentID, mapIDs, currentMapID, loads };
    Q_ENUM(Field)

    // The whole-project snapshot that project undo steps put back. The map
    // selection is not part of it.
    struct Layout {
        Project project;
        std::vector<QUuid> ids;
        std::vector<QUuid> mapIDs;
        QUuid current;

        friend bool operator==(const Layout&, const Layout&) = default;
    };

    // A new document of one part for `document`, named after its mode.
    explicit ArtworkDocument(
        PixelDocument document, std::optional<DocumentSetup> setup = std::nullopt, QObject* parent = nullptr);
    // A document holding `project` as if read from a file (setup none, loads 1).
    explicit ArtworkDocument(Project project, QObject* parent = nullptr);
    // Waits for saves still being written, so that none outlives its document.
    ~ArtworkDocument() override;

    const Project& project() const { return m_project; }
    const std::vector<QUuid>& partIDs() const { return m_partIDs; }
    QUuid currentID() const { return m_currentID; }
    const std::vector<QUuid>& mapIDs() const { return m_mapIDs; }
    std::optional<QUuid> currentMapID() const { return m_currentMapID; }
    int64_t loads() const { return m_loads; }
    // What a new untitled window shows first; only the window's start-up reads it.
    std::optional<DocumentSetup> setup() const { return m_setup; }
    void setSetup(std::optional<DocumentSetup> setup) { m_setup = setup; }

    // The sidebar and the part editors choose the selection directly. An
    // identity that names no part (or map) is ignored.
    void setCurrentID(QUuid id);
    void setCurrentMapID(std::optional<QUuid> id);
    // No map selected, then the part current.
    void selectPart(QUuid id);

    // The index of an identity, or none.
    std::optional<int64_t> partIndex(QUuid id) const;
    std::optional<int64_t> mapIndex(QUuid id) const;

    // ---- Reading and applying --------------------------------------------------
    // Installs a project: new identities for everything, the first part
    // current, no map selected, loads + 1.
    void apply(Project project);
    // A read file's project: clears setup, then applies it.
    void applySnapshot(Project project);
    // Reads the file on a worker thread and applies it here; `done` gets the
    // error text of a failed read (the document is then unchanged) or none.
    // Memory that runs out is said as running out while `openingTheDocument`.
    static constexpr std::string_view openingTheDocument = "opening the document";
    void open(const QString& path, std::function<void(std::optional<QString> error)> done = {});

    // ---- Writing ---------------------------------------------------------------
    // The project value to write (taken on the main thread; editing may go on
    // while it is written).
    Project snapshot() const { return m_project; }
    // Snapshots here, encodes and writes atomically on a worker thread, and
    // reports here through `saveFinished`. The document counts as saved (and
    // `stack`, when given, is marked clean) only if nothing changed meanwhile.
    void save(const QString& path, DocumentContentType contentType, QUndoStack* stack = nullptr);
    // What a save runs on its worker thread: writeDocument, unless replaced
    // (tests hold a save there to see the window while it runs).
    using Writer = std::function<std::expected<void, DocumentWriteError>(
        const Project& snapshot, const QString& path, const DocumentContentType& contentType)>;
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    // Whether anything changed since the document was made, read or last saved.
    bool isModified() const { return m_revision != m_savedRevision; }
    // Counts every change of project, identities or selection.
    uint64_t revision() const { return m_revision; }

    // ---- Project operations ----------------------------------------------------
    // An identity in neither list makes every operation do nothing; the two
    // that an editor's changes come through say so by returning false.
    bool setDocument(const PixelDocument& document, QUuid part);
    bool setOptions(const BrushModeSettings& options, QUuid part);
    // tooLarge, changing nothing, when the properties would take the project
    // past the tile property count or their values past the value count; the
    // lists are taken only when they are set, so a refused caller still holds
    // them.
    std::expected<void, ProjectError> setTileData(
        std::vector<TileProperty>&& properties, std::vector<Metatile>&& metatiles, QUuid part);
    // The limit the project would pass with `document` as the part's (its own
    // as a document PNG, or the documents together), which the part's editor
    // asks before it makes frames or assets; none when it fits, or when the
    // identity names no part.
    std::optional<ProjectWriteError> documentPassed(QUuid part, const PixelDocument& document) const;
    // The same as the alert says it: what the command (`doing`, "Adding a
    // frame") would make and the limit.
    std::optional<std::string> documentRefused(QUuid part, const PixelDocument& document, std::string_view doing) const;

    Layout layout() const { return { m_project, m_partIDs, m_mapIDs, m_currentID }; }
    // Puts a snapshot back; a selected map stays selected only if it still
    // exists. loads does not change, so the window keeps its editors.
    void restore(const Layout& layout);

    std::optional<ProjectMap> map(QUuid id) const;
    // Adds a map and selects it; tooLarge past the map count, changing nothing.
    std::expected<QUuid, ProjectError> appendMap(ProjectMap map);
    // Replaces a map, keeping its name; a map the project refuses leaves the
    // old one in place and reports nothing.
    void setMap(ProjectMap map, QUuid id);
    std::expected<void, ProjectError> renameMap(QUuid id, std::string_view name);
    void removeMap(QUuid id);

    // Adds a part under the first free name of its kind and makes it current;
    // refused, changing nothing, with the limit the project would pass (the
    // part count, the new document's own, or the documents together).
    std::expected<QUuid, ProjectWriteError> addPart(const PixelDocument& document);
    std::expected<void, ProjectError> renamePart(QUuid id, std::string_view name);
    // The current part, if removed, becomes the previous one (or the new first).
    std::expected<void, ProjectError> removePart(QUuid id);
    // Moves a part among the parts of its kind; direction -1 up, +1 down.
    void movePart(QUuid id, int64_t direction);
    bool canMovePart(QUuid id, int64_t direction) const;
    // The Document Setup: a new one-part project for `document`, applied.
    void setUp(const PixelDocument& document);

    // ---- Undo ------------------------------------------------------------------
    // One undo step on `stack` named `actionName` that puts `before` back; its
    // redo puts back what undo replaced, and so on without limit. Without a
    // stack nothing is registered.
    void registerUndo(const Layout& before, const QString& actionName, QUndoStack* stack);
    // Takes the layout, runs `change` (an operation above returning
    // std::expected) and registers the step only when it succeeded.
    template <typename Change> auto changeUndoably(const QString& actionName, QUndoStack* stack, Change&& change)
    {
        Layout before = layout();
        auto result = change(*this);
        if (result)
            registerUndo(before, actionName, stack);
        return result;
    }

    // Where the manual that Help opens lies within the data folders.
    static constexpr const char* manualPath = "pixmoor/manual/index.html";
    // The manual installed with the program: in the share folder beside the
    // program's own (an installed or a built program), else in the system's
    // data folders; none when it is nowhere.
    static std::optional<QUrl> manualURL();

    // The base name of a part in this mode: "Sprites", "Tiles" or "Screen".
    static std::string partBaseName(TargetMode mode);

signals:
    void changed(pixmoor::ArtworkDocument::Field field);
    // A save ended: `error` is the text to show when it failed; `clean` tells
    // whether the document is now unmodified.
    void saveFinished(const QString& path, const std::optional<QString>& error, bool clean);

protected:
    // The end of an open() or a save(), which its thread posts.
    void customEvent(QEvent* event) override;

private:
    static ProjectPart newPart(std::string name, const PixelDocument& document);
    void notify(Field field);
    void finishWorker(uint64_t worker);
    // The threads of open() and save(); each throws std::system_error when
    // no thread can be started, or std::bad_alloc, having started nothing.
    void startOpening(
        uint64_t worker, const QString& path, std::shared_ptr<std::function<void(std::optional<QString>)>> done);
    void startSaving(
        uint64_t worker, uint64_t revision, int stackIndex, const QString& path, DocumentContentType contentType);
    // What a worker's thread posts when it ends, made before it starts.
    template <class Result> class WorkEnd;
    struct OpenEnd;
    struct SaveEnd;
    // Where a worker's end, posted by its thread, is taken in.
    void finishOpening(OpenEnd& ended);
    void finishSaving(SaveEnd& ended);

    Project m_project;
    std::vector<QUuid> m_partIDs;
    QUuid m_currentID;
    std::vector<QUuid> m_mapIDs;
    std::optional<QUuid> m_currentMapID;
    int64_t m_loads = 0;
    std::optional<DocumentSetup> m_setup;

    uint64_t m_revision = 0;
    uint64_t m_savedRevision = 0;
    // Reads and saves still running, joined when their result arrives here
    // (or by the destructor).
    std::list<std::pair<uint64_t, std::jthread>> m_workers;
    uint64_t m_nextWorker = 1;
    Writer m_writer = writeDocument;
    // The undo stack each running save marks clean.
    std::map<uint64_t, QPointer<QUndoStack>> m_saveStacks;
};

} // namespace pixmoor
