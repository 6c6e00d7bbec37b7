#include "app/shell/ArtworkDocument.hpp"

#include "document/MemoryRefusal.hpp"
#include "editor/Identities.hpp"
#include "editor/UndoCommands.hpp"
#include "formats/project/CommandRefusal.hpp"
#include "formats/project/ProjectLimits.hpp"
#include "formats/project/ProjectNames.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QUndoStack>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>

namespace pixmoor {

std::string ArtworkDocument::partBaseName(TargetMode mode)
{
    switch (PartKind::fromMode(mode)) {
    case PartKind::sprite: return "Sprites";
    case PartKind::tile: return "Tiles";
    default: return "Screen";
    }
}

ProjectPart ArtworkDocument::newPart(std::string name, const PixelDocument& document)
{
    return ProjectPart { std::move(name), document, BrushModeSettings::forMode(document.format.mode), {}, {} };
}

ArtworkDocument::ArtworkDocument(PixelDocument document, std::optional<DocumentSetup> setup, QObject* parent)
    : QObject(parent)
    , m_project(newPart(partBaseName(document.format.mode), document))
    , m_partIDs { QUuid::createUuid() }
    , m_currentID(m_partIDs.front())
    , m_setup(setup)
{
}

ArtworkDocument::ArtworkDocument(Project project, QObject* parent)
    : QObject(parent)
    , m_project(std::move(project))
    , m_partIDs(freshIDs(m_project.parts().size()))
    , m_currentID(m_partIDs.front())
    , m_mapIDs(freshIDs(m_project.maps().size()))
    , m_loads(1)
{
}

ArtworkDocument::~ArtworkDocument()
{
    // The workers only read their own copies and post their result; the posts
    // die with this object.
    m_workers.clear();
}

void ArtworkDocument::notify(Field field)
{
    ++m_revision;
    emit changed(field);
}

std::optional<int64_t> ArtworkDocument::partIndex(QUuid id) const
{
    return indexOfID(m_partIDs, id);
}

std::optional<int64_t> ArtworkDocument::mapIndex(QUuid id) const
{
    return indexOfID(m_mapIDs, id);
}

void ArtworkDocument::setCurrentID(QUuid id)
{
    if (id == m_currentID || !partIndex(id))
        return;
    m_currentID = id;
    notify(Field::currentID);
}

void ArtworkDocument::setCurrentMapID(std::optional<QUuid> id)
{
    if (id == m_currentMapID || (id && !mapIndex(*id)))
        return;
    m_currentMapID = id;
    notify(Field::currentMapID);
}

// ---- Reading and applying -----------------------------------------------------

void ArtworkDocument::selectPart(QUuid id)
{
    setCurrentMapID(std::nullopt);
    setCurrentID(id);
}

void ArtworkDocument::apply(Project project)
{
    const bool projectChanged = !(project == m_project);
    m_project = std::move(project);
    m_partIDs = freshIDs(m_project.parts().size());
    m_currentID = m_partIDs.front();
    m_mapIDs = freshIDs(m_project.maps().size());
    const bool hadMap = m_currentMapID.has_value();
    m_currentMapID.reset();
    ++m_loads;
    if (projectChanged)
        notify(Field::project);
    notify(Field::partIDs);
    notify(Field::currentID);
    notify(Field::mapIDs);
    if (hadMap)
        notify(Field::currentMapID);
    notify(Field::loads);
}

void ArtworkDocument::applySnapshot(Project project)
{
    m_setup.reset();
    apply(std::move(project));
    m_savedRevision = m_revision;
}

// The end of a worker's job, made on the main thread before the worker's
// thread starts: the worker fills in its result and posts it, which takes no
// memory of its own beyond room in the queue, so that a worker that ran out
// of memory can still say so and the window stops waiting for it. Until
// filled in, the result is the refusal for memory. It is published with a
// release and read with an acquire, as handedOver does.
template <class Result> class ArtworkDocument::WorkEnd : public QEvent {
public:
    static QEvent::Type kind()
    {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }

    WorkEnd(uint64_t endedWorker, Result refusal)
        : QEvent(kind())
        , worker(endedWorker)
        , m_result(std::move(refusal))
    {
    }
    // Also where no one read it (its receiver went first).
    ~WorkEnd() override { (void)m_published.load(std::memory_order_acquire); }

    void setResult(Result result)
    {
        m_result = std::move(result);
        m_published.store(true, std::memory_order_release);
    }
    Result result()
    {
        (void)m_published.load(std::memory_order_acquire);
        return std::move(m_result);
    }

    const uint64_t worker;

private:
    Result m_result;
    std::atomic<bool> m_published { false };
};

// What open() read, and whom to tell.
struct ArtworkDocument::OpenEnd final : WorkEnd<std::expected<Project, DocumentFileError>> {
    OpenEnd(uint64_t endedWorker, std::shared_ptr<std::function<void(std::optional<QString>)>> whenDone)
        : WorkEnd(endedWorker, std::unexpected(ProjectError::outOfMemory()))
        , done(std::move(whenDone))
    {
    }
    const std::shared_ptr<std::function<void(std::optional<QString>)>> done;
};

// What save() wrote, and what marking the document clean needs.
struct ArtworkDocument::SaveEnd final : WorkEnd<std::expected<void, DocumentWriteError>> {
    SaveEnd(uint64_t endedWorker, uint64_t savedRevision, int savedStackIndex, const QString& savedPath)
        : WorkEnd(endedWorker, std::unexpected(DocumentWriteError { ProjectError::outOfMemory() }))
        , revision(savedRevision)
        , stackIndex(savedStackIndex)
        , path(savedPath)
    {
    }
    const uint64_t revision;
    const int stackIndex;
    const QString path;
};

namespace {

// The refusals' texts when there is no memory left to make them: made once,
// on the main thread, before the first worker starts; their copies share them.
const QString& outOfMemoryWhileOpening()
{
    static const QString text = QString::fromStdString(memoryRanOut(ArtworkDocument::openingTheDocument));
    return text;
}

const QString& outOfMemoryWhileWriting()
{
    static const QString text = description(DocumentWriteError { ProjectError::outOfMemory() });
    return text;
}

} // namespace

void ArtworkDocument::open(const QString& path, std::function<void(std::optional<QString> error)> done)
{
    const uint64_t worker = m_nextWorker++;
    (void)outOfMemoryWhileOpening();
    // Shared with the thread, and still here when no thread can be started.
    const auto finished = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
    try {
        startOpening(worker, path, finished);
    } catch (const std::exception&) {
        // std::system_error or std::bad_alloc: started nothing.
        m_workers.remove_if([worker](const auto& entry) { return entry.first == worker; });
        // No thread to be had (no memory for its stack): refused as a read
        // out of memory is, after this call returns as it always does.
        QMetaObject::invokeMethod(
            this,
            [finished] {
                if (*finished)
                    (*finished)(outOfMemoryWhileOpening());
            },
            Qt::QueuedConnection);
    }
}

void ArtworkDocument::startOpening(
    uint64_t worker, const QString& path, std::shared_ptr<std::function<void(std::optional<QString>)>> done)
{
    auto ended = std::make_unique<OpenEnd>(worker, std::move(done));
    // The worker's place first, then its thread: no memory for the place
    // leaves no thread running.
    std::jthread& thread = m_workers.emplace_back(worker, std::jthread()).second;
    thread = std::jthread([this, path, ended = std::move(ended)]() mutable {
        // Nothing leaves this thread but its result: no memory for the path
        // or the project is the project reader's refusal too.
        try {
            ended->setResult(readDocument(path));
        } catch (const std::bad_alloc&) {
        }
        try {
            QCoreApplication::postEvent(this, ended.release());
        } catch (const std::bad_alloc&) {
            std::fputs("Pixmoor: a document was read, and memory ran out telling its window\n", stderr);
        }
    });
}

void ArtworkDocument::finishOpening(OpenEnd& ended)
{
    std::expected<Project, DocumentFileError> read = ended.result();
    finishWorker(ended.worker);
    std::optional<QString> error;
    // Showing what was read needs memory too: running out of it here is the
    // same refusal as running out while reading.
    try {
        // Moved in: a project of large maps is never held twice.
        if (read)
            applySnapshot(std::move(*read));
        else
            error = QString::fromStdString(description(read.error()));
    } catch (const std::bad_alloc&) {
        error = outOfMemoryWhileOpening();
    }
    if (*ended.done)
        (*ended.done)(error);
}

// ---- Writing ------------------------------------------------------------------

void ArtworkDocument::save(const QString& path, DocumentContentType contentType, QUndoStack* stack)
{
    const uint64_t worker = m_nextWorker++;
    const uint64_t revision = m_revision;
    // What marking clean needs stays here on the main thread; the worker sees
    // only its own copies.
    const int stackIndex = stack ? stack->index() : 0;
    (void)outOfMemoryWhileWriting();
    m_saveStacks[worker] = stack;
    try {
        startSaving(worker, revision, stackIndex, path, contentType);
    } catch (const std::exception&) {
        // std::system_error or std::bad_alloc: started nothing.
        // No thread to be had: the save is refused as one out of memory is,
        // and the document stays as it was, unsaved.
        m_workers.remove_if([worker](const auto& entry) { return entry.first == worker; });
        QMetaObject::invokeMethod(
            this,
            [this, worker, path] {
                m_saveStacks.erase(worker);
                emit saveFinished(path, outOfMemoryWhileWriting(), !isModified());
            },
            Qt::QueuedConnection);
    }
}

void ArtworkDocument::startSaving(
    uint64_t worker, uint64_t revision, int stackIndex, const QString& path, DocumentContentType contentType)
{
    auto ended = std::make_unique<SaveEnd>(worker, revision, stackIndex, path);
    // The worker's place first, then its thread: no memory for the place
    // leaves no thread running.
    std::jthread& thread = m_workers.emplace_back(worker, std::jthread()).second;
    thread = std::jthread(
        [this, path, contentType, snapshot = snapshot(), writer = m_writer, ended = std::move(ended)]() mutable {
            std::expected<void, DocumentWriteError> written
                = std::unexpected(DocumentWriteError { ProjectError::outOfMemory() });
            try {
                written = writer(snapshot, path, contentType);
            } catch (const std::bad_alloc&) {
                // The writer leaves the old file as it was whatever stops it.
            }
            ended->setResult(std::move(written));
            try {
                QCoreApplication::postEvent(this, ended.release());
            } catch (const std::bad_alloc&) {
                std::fputs("Pixmoor: a document was saved or refused, and memory ran out telling its window\n", stderr);
            }
        });
}

void ArtworkDocument::customEvent(QEvent* event)
{
    if (event->type() == OpenEnd::kind())
        finishOpening(static_cast<OpenEnd&>(*event));
    else if (event->type() == SaveEnd::kind())
        finishSaving(static_cast<SaveEnd&>(*event));
    else
        QObject::customEvent(event);
}

void ArtworkDocument::finishSaving(SaveEnd& ended)
{
    const std::expected<void, DocumentWriteError> written = ended.result();
    finishWorker(ended.worker);
    QPointer<QUndoStack> undoStack;
    if (const auto stack = m_saveStacks.find(ended.worker); stack != m_saveStacks.end()) {
        undoStack = stack->second;
        m_saveStacks.erase(stack);
    }
    if (!written) {
        // Its text needs memory too: without it, the text made beforehand.
        std::optional<QString> error;
        try {
            error = description(written.error());
        } catch (const std::bad_alloc&) {
            error = outOfMemoryWhileWriting();
        }
        emit saveFinished(ended.path, error, !isModified());
        return;
    }
    // A change made while the file was written is not in it.
    if (m_revision == ended.revision) {
        m_savedRevision = ended.revision;
        if (undoStack && undoStack->index() == ended.stackIndex)
            undoStack->setClean();
    }
    emit saveFinished(ended.path, std::nullopt, !isModified());
}

void ArtworkDocument::finishWorker(uint64_t worker)
{
    // The worker has posted its result and is returning; joining is brief.
    m_workers.remove_if([worker](const auto& entry) { return entry.first == worker; });
}

// ---- Project operations -------------------------------------------------------

bool ArtworkDocument::setDocument(const PixelDocument& document, QUuid part)
{
    const auto index = partIndex(part);
    if (!index)
        return false;
    m_project.setDocument(document, *index);
    notify(Field::project);
    return true;
}

bool ArtworkDocument::setOptions(const BrushModeSettings& options, QUuid part)
{
    const auto index = partIndex(part);
    if (!index)
        return false;
    m_project.setOptions(options, *index);
    notify(Field::project);
    return true;
}

std::expected<void, ProjectError> ArtworkDocument::setTileData(
    std::vector<TileProperty>&& properties, std::vector<Metatile>&& metatiles, QUuid part)
{
    const auto index = partIndex(part);
    if (!index)
        return {};
    if (auto passed = projectLimits::propertiesPassed(m_project, ProjectFileLimits(), *index, properties, metatiles))
        return std::unexpected(*passed);
    m_project.setTileData(std::move(properties), std::move(metatiles), *index);
    notify(Field::project);
    return {};
}

std::optional<ProjectWriteError> ArtworkDocument::documentPassed(QUuid part, const PixelDocument& document) const
{
    const auto index = partIndex(part);
    if (!index)
        return std::nullopt;
    return projectLimits::documentPassed(m_project, ProjectFileLimits(), *index, document);
}

std::optional<std::string> ArtworkDocument::documentRefused(
    QUuid part, const PixelDocument& document, std::string_view doing) const
{
    const auto passed = documentPassed(part, document);
    if (!passed)
        return std::nullopt;
    return refusalText(doing, documentRefusal(*passed, m_project, *partIndex(part), document), *passed);
}

void ArtworkDocument::restore(const Layout& layout)
{
    m_project = layout.project;
    m_partIDs = layout.ids;
    m_mapIDs = layout.mapIDs;
    m_currentID = layout.current;
    notify(Field::project);
    notify(Field::partIDs);
    notify(Field::mapIDs);
    notify(Field::currentID);
    if (m_currentMapID && !mapIndex(*m_currentMapID)) {
        m_currentMapID.reset();
        notify(Field::currentMapID);
    }
}

std::optional<ProjectMap> ArtworkDocument::map(QUuid id) const
{
    if (const auto index = mapIndex(id))
        return m_project.maps()[size_t(*index)];
    return std::nullopt;
}

std::expected<QUuid, ProjectError> ArtworkDocument::appendMap(ProjectMap map)
{
    if (auto passed = projectLimits::mapPassed(m_project, ProjectFileLimits()))
        return std::unexpected(*passed);
    if (auto passed = projectLimits::textPassed(m_project, ProjectFileLimits(), { .addedMap = &map }))
        return std::unexpected(*passed);
    if (auto passed
        = projectLimits::mapContentsPassed(m_project, ProjectFileLimits(), int64_t(m_project.maps().size()), &map))
        return std::unexpected(*passed);
    if (auto added = m_project.appendMap(std::move(map)); !added)
        return std::unexpected(added.error());
    const QUuid id = QUuid::createUuid();
    m_mapIDs.push_back(id);
    m_currentMapID = id;
    notify(Field::project);
    notify(Field::mapIDs);
    notify(Field::currentMapID);
    return id;
}

void ArtworkDocument::setMap(ProjectMap map, QUuid id)
{
    if (const auto index = mapIndex(id)) {
        if (m_project.setMap(std::move(map), *index))
            notify(Field::project);
    }
}

std::expected<void, ProjectError> ArtworkDocument::renameMap(QUuid id, std::string_view name)
{
    const auto index = mapIndex(id);
    if (!index)
        return {};
    const std::string trimmed = projectNames::trimmed(name);
    if (auto passed = projectLimits::textPassed(m_project, ProjectFileLimits(), { .map = *index, .name = trimmed }))
        return std::unexpected(*passed);
    auto renamed = m_project.renameMap(*index, name);
    if (renamed)
        notify(Field::project);
    return renamed;
}

void ArtworkDocument::removeMap(QUuid id)
{
    const auto index = mapIndex(id);
    if (!index)
        return;
    m_project.removeMap(*index);
    m_mapIDs.erase(m_mapIDs.begin() + *index);
    notify(Field::project);
    notify(Field::mapIDs);
    if (m_currentMapID == id) {
        m_currentMapID.reset();
        notify(Field::currentMapID);
    }
}

std::expected<QUuid, ProjectWriteError> ArtworkDocument::addPart(const PixelDocument& document)
{
    ProjectPart part = newPart(m_project.unusedName(partBaseName(document.format.mode)), document);
    if (auto passed = projectLimits::partPassed(m_project, ProjectFileLimits(), part))
        return std::unexpected(*passed);
    if (auto passed = projectLimits::textPassed(m_project, ProjectFileLimits(), { .addedPart = &part }))
        return std::unexpected(ProjectWriteError { *passed });
    const QUuid id = QUuid::createUuid();
    // The name is free, so the append cannot fail.
    (void)m_project.append(std::move(part));
    m_partIDs.push_back(id);
    m_currentID = id;
    notify(Field::project);
    notify(Field::partIDs);
    notify(Field::currentID);
    return id;
}

std::expected<void, ProjectError> ArtworkDocument::renamePart(QUuid id, std::string_view name)
{
    const auto index = partIndex(id);
    if (!index)
        return {};
    const std::string trimmed = projectNames::trimmed(name);
    if (auto passed = projectLimits::textPassed(m_project, ProjectFileLimits(), { .part = *index, .name = trimmed }))
        return std::unexpected(*passed);
    auto renamed = m_project.rename(*index, name);
    if (renamed)
        notify(Field::project);
    return renamed;
}

std::expected<void, ProjectError> ArtworkDocument::removePart(QUuid id)
{
    const auto index = partIndex(id);
    if (!index)
        return {};
    if (auto removed = m_project.remove(*index); !removed)
        return removed;
    m_partIDs.erase(m_partIDs.begin() + *index);
    notify(Field::project);
    notify(Field::partIDs);
    if (m_currentID == id) {
        m_currentID = m_partIDs[size_t(std::max<int64_t>(*index - 1, 0))];
        notify(Field::currentID);
    }
    return {};
}

void ArtworkDocument::movePart(QUuid id, int64_t direction)
{
    const auto index = partIndex(id);
    if (!index)
        return;
    if (const auto moved = m_project.move(*index, direction)) {
        std::swap(m_partIDs[size_t(*index)], m_partIDs[size_t(*moved)]);
        notify(Field::project);
        notify(Field::partIDs);
    }
}

bool ArtworkDocument::canMovePart(QUuid id, int64_t direction) const
{
    const auto index = partIndex(id);
    return index && m_project.movedIndex(*index, direction).has_value();
}

void ArtworkDocument::setUp(const PixelDocument& document)
{
    apply(Project(newPart(partBaseName(document.format.mode), document)));
}

// ---- Undo ---------------------------------------------------------------------

void ArtworkDocument::registerUndo(const Layout& before, const QString& actionName, QUndoStack* stack)
{
    if (stack)
        stack->push(new SwapCommand(this, &ArtworkDocument::layout, before, actionName));
}

std::optional<QUrl> ArtworkDocument::manualURL()
{
    const QString relative = QString::fromLatin1(manualPath);
    const QFileInfo besideProgram(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/") + relative));
    if (besideProgram.isFile())
        return QUrl::fromLocalFile(besideProgram.canonicalFilePath());
    const QString installed = QStandardPaths::locate(QStandardPaths::GenericDataLocation, relative);
    if (!installed.isEmpty())
        return QUrl::fromLocalFile(installed);
    return std::nullopt;
}

} // namespace pixmoor
