/*
 * Builds an editor model from a document, stored painting options and replaceable surroundings,
 * then tells observers when its fields change. Setters write the member first and emit changed()
 * afterwards; those that alter the canvas also raise the revision counter, the cue to redraw.
 * Painting options make a round trip: restoreOptions() checks the stored form and spreads it over
 * members, brushModeSettings() gathers it again, and optionsChanged() notifies the host. The
 * document must be in place before options are restored, because ramps, helpers and validity
 * depend on its mode or size.
 */
#include "editor/EditorModel.hpp"

#include "editor/AntialiasPreference.hpp"
#include "editor/BrushStore.hpp"
#include "editor/Clipboard.hpp"
#include "editor/PlaybackScheduler.hpp"
#include "editor/PreviewRunner.hpp"

#include <QThread>

#include <algorithm>

namespace pixmoor {

namespace {

// An explicit support folder wins. Otherwise a legacy folder such as "/a" yields "/a/Application
// Support", and with neither the result stays empty.
std::optional<std::filesystem::path> brushFolder(
    const std::optional<std::filesystem::path>& legacy, const std::optional<std::filesystem::path>& support)
{
    if (support)
        return support;
    if (legacy)
        return *legacy / "Application Support";
    return std::nullopt;
}

// Falls back to the precise timer both when no factory is set and when the factory returns null,
// so the model has a scheduler either way.
std::unique_ptr<PlaybackScheduler> playbackScheduler(const EditorEnvironment& environment)
{
    std::unique_ptr<PlaybackScheduler> scheduler
        = environment.playbackScheduler ? environment.playbackScheduler() : nullptr;
    return scheduler ? std::move(scheduler) : std::make_unique<PreciseTimerScheduler>();
}

} // namespace

// Without storage the antialias preference is private and the brushes stay in memory, even if the
// environment supplies shared ones. The support folder is derived from m_legacyDirectory rather
// than the parameter, which has been moved from by then; this relies on the member being declared
// before m_supportDirectory.
EditorModel::EditorModel(PixelDocument document, const BrushModeSettings& options, bool storageEnabled,
    std::optional<std::filesystem::path> legacyDirectory, std::optional<std::filesystem::path> supportDirectory,
    EditorEnvironment environment, QObject* parent)
    : QObject(parent)
    , m_storageEnabled(storageEnabled)
    , m_legacyDirectory(std::move(legacyDirectory))
    , m_supportDirectory(brushFolder(m_legacyDirectory, supportDirectory))
    , m_antialiasPreference(!storageEnabled ? std::make_shared<AntialiasPreference>()
              : environment.sharedAntialias ? environment.sharedAntialias
                                            : AntialiasPreference::shared())
    , m_playback(playbackScheduler(environment))
    , m_clipboard(environment.clipboard ? environment.clipboard : std::make_shared<SystemClipboard>())
    , m_brushStore(!storageEnabled     ? BrushStore::inMemory()
              : environment.brushStore ? environment.brushStore
                                       : BrushStore::shared(m_legacyDirectory, m_supportDirectory))
    , m_previewRunner(environment.previewRunner ? environment.previewRunner : std::make_shared<ThreadPreviewRunner>())
{
    // The brush store can be shared and outlive this model. Passing `this` as the context makes Qt
    // drop the connection when the model is destroyed.
    connect(m_brushStore.get(), &BrushStore::brushesChanged, this, [this] { emit changed(Field::brushes); });
    m_touchDrawing = true;
    // Written directly, without changed(); restoreOptions() and the colour count below read the
    // mode from it.
    m_document = std::move(document);
    restoreOptions(options);

    // Colour indices into the document's range: 7 stays 7 except in timexHiRes (2 colours), where it becomes 1.
    const int64_t colours = m_document.mode().colourCount();
    m_settings.index = uint8_t(m_settings.index % colours);
    m_fillOptions.backgroundIndex = uint8_t(m_fillOptions.backgroundIndex % colours);
    m_textOptions.backgroundIndex = m_fillOptions.backgroundIndex;
    restoreBrushes();
    resetViewport();
}

// The pair holds a QPointer, which turns null if the undo manager is destroyed first, so the
// observer is removed only from a living manager.
EditorModel::~EditorModel()
{
    // No notification of the window's undo history may reach a destroyed model.
    if (m_undoObserver && m_undoObserver->first)
        m_undoObserver->first->removeObserver(m_undoObserver->second);
}

// The deleter that makeShared() installs. A QObject must be destroyed on its own thread, so a
// release elsewhere posts the deletion to that thread's event loop.
void EditorModel::destroy(EditorModel* model)
{
    if (QThread::currentThread() == model->thread())
        delete model;
    else
        model->deleteLater();
}

// ---- Callbacks and fields with extra work on assignment --------------------

void EditorModel::setOnDocumentChange(Callback callback)
{
    // A std::function cannot be compared with another, so every assignment notifies, unlike the
    // fields that go through assign().
    m_onDocumentChange = std::move(callback);
    emit changed(Field::onDocumentChange);
}

void EditorModel::setOnOptionsChange(Callback callback)
{
    m_onOptionsChange = std::move(callback);
    emit changed(Field::onOptionsChange);
}

void EditorModel::setOnUndoStep(Callback callback)
{
    m_onUndoStep = std::move(callback);
    emit changed(Field::onUndoStep);
}

void EditorModel::setShowFrames(bool show)
{
    // Kept because assign() overwrites the member. Observers hear of the panel first; then a real
    // change outside restoring counts as a change of the stored options.
    const bool old = m_showFrames;
    assign(m_showFrames, show, Field::showFrames);
    if (!m_restoringPanels && show != old)
        optionsChanged();
}

void EditorModel::setShowAssets(bool show)
{
    const bool old = m_showAssets;
    assign(m_showAssets, show, Field::showAssets);
    if (!m_restoringPanels && show != old)
        optionsChanged();
}

void EditorModel::setOnionPrevious(bool show)
{
    assign(m_onionPrevious, show, Field::onionPrevious);
    incrementRevision();
}

void EditorModel::setOnionNext(bool show)
{
    assign(m_onionNext, show, Field::onionNext);
    incrementRevision();
}

void EditorModel::setShowPriority(bool show)
{
    assign(m_showPriority, show, Field::showPriority);
    incrementRevision();
}

void EditorModel::setDrawWithBackground(bool draw)
{
    assign(m_drawWithBackground, draw, Field::drawWithBackground);
    incrementRevision();
}

void EditorModel::setPatternPreview(PatternFlips flips)
{
    assign(m_patternPreview, flips, Field::patternPreview);
    incrementRevision();
}

void EditorModel::setAntialiasedStamps(std::vector<AntialiasedStamp> stamps)
{
    m_antialiasedStamps = std::move(stamps);
    emit changed(Field::antialiasedStamps);
}

void EditorModel::incrementRevision()
{
    // Raised before the signal, so that a listener reading revision() sees the new number.
    ++m_revision;
    emit changed(Field::revision);
}

// ---- Painting options --------------------------------------------------------

CanvasFormat EditorModel::extentFormat() const
{
    const CanvasFormat& format = m_document.format;
    if (m_document.assets.empty())
        return format;
    // Width and height are maximised separately and may come from different assets: 16 × 64 and 32
    // × 8 give 32 × 64.
    int64_t width = 0;
    int64_t height = 0;
    for (const Asset& asset : m_document.assets) {
        width = std::max(width, asset.width);
        height = std::max(height, asset.height);
    }
    return CanvasFormat(format.mode, width, height, format.halfWidth);
}

void EditorModel::restoreOptions(const BrushModeSettings& options)
{
    // The stored options start from their defaults, whatever the part holds;
    // the ramps fitted to the document's colours, so that the defaults are
    // valid options of this document.
    const PaintSettings defaults;
    // Starts from a copy of the current settings, so fields that are not stored options, such as
    // the colour index, survive the restore.
    PaintSettings settings = m_settings;
    settings.paintMode = defaults.paintMode;
    settings.colourRamps = ColourRamp::defaultRamps(rampLimit(m_document.mode()));
    settings.reverseRamp = defaults.reverseRamp;
    settings.perspective = defaults.perspective;
    DrawingHelpers helpers = DrawingHelpers::forMode(m_document.mode());

    const BrushModeSettings fitted = options.withDefaultRampsFitted(m_document.mode());
    // All or nothing: one invalid option resets the whole set to defaults and leaves the panel
    // flags untouched.
    if (!fitted.isValid(extentFormat())) {
        setSettings(std::move(settings));
        setDrawingHelpers(std::move(helpers));
        setErrorMessage("Could not restore painting options.");
        return;
    }
    settings.paintMode = fitted.mode;
    settings.colourRamps = fitted.ramps;
    settings.reverseRamp = fitted.reverse;
    settings.perspective = fitted.perspective.value_or(defaults.perspective);
    setSettings(std::move(settings));
    // Options stored without helpers get the defaults for the document's mode.
    setDrawingHelpers(fitted.helpers.value_or(std::move(helpers)));
    // Restoring the panels is no change of the options to report.
    m_restoringPanels = true;
    // Comparing the optional with true treats both an absent and a false flag as hidden.
    setShowFrames(fitted.showFrames == true);
    setShowAssets(fitted.showAssets == true);
    m_restoringPanels = false;
}

// The inverse of restoreOptions(), which reads an absent panel flag as hidden.
BrushModeSettings EditorModel::brushModeSettings() const
{
    BrushModeSettings options;
    options.mode = m_settings.paintMode;
    options.ramps = m_settings.colourRamps;
    options.reverse = m_settings.reverseRamp;
    options.perspective = m_settings.perspective;
    options.helpers = m_drawingHelpers;
    // Hidden panels are stored as absent, never as false.
    if (m_showFrames)
        options.showFrames = true;
    if (m_showAssets)
        options.showAssets = true;
    return options;
}

void EditorModel::optionsChanged()
{
    // Comes before the validity check, so the canvas redraws even when the options are not
    // reported.
    incrementRevision();
    // Options that do not fit the document are not reported: the part keeps its last valid ones.
    if (brushModeSettings().isValid(extentFormat()) && m_onOptionsChange)
        m_onOptionsChange();
}

AntialiasLevel EditorModel::antialias() const
{
    return m_antialiasPreference->level();
}

void EditorModel::setAntialias(AntialiasLevel level)
{
    // The level lives in the preference and not in the stored painting options, so the options
    // callback does not run.
    m_antialiasPreference->setLevel(level);
    incrementRevision();
}

AntialiasLevel EditorModel::nextAntialiasLevel() const
{
    const auto levels = AntialiasLevel::allCases();
    const auto current = std::ranges::find(levels, antialias());
    // An unlisted level continues with the first one. From the last level, current + 1 is the end
    // iterator, which the return turns back into the first: low gives high, high gives none.
    const auto next = current == levels.end() ? levels.begin() : current + 1;
    return next == levels.end() ? levels.front() : *next;
}

} // namespace pixmoor
