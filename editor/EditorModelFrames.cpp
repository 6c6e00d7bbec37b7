#include "editor/EditorModel.hpp"

#include "editor/PlaybackScheduler.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/CommandRefusal.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "paint/Painting.hpp"

#include <algorithm>
#include <cmath>

namespace pixmoor {

// The asset and frame commands wrap one document operation each. They stop
// silently when refused (a refusal by a limit says which in errorMessage);
// otherwise they drop everything provisional, close an
// open palette edit and record the change as one undo step (selecting an asset
// or a frame records none). Playback steps the current asset's frames in place
// on the model's scheduler, one wake-up per frame.

namespace {

// How long a frame stays: its delay, never shorter than the shortest frame, so
// that a tiny stored delay cannot keep the main thread busy, and never longer
// than a stored delay can be.
std::chrono::nanoseconds frameInterval(const FrameDelay& delay)
{
    constexpr double shortest = std::chrono::duration<double>(EditorModel::shortestFrame).count();
    constexpr double longest = double(FrameDelay::maxField);
    const double seconds = delay.seconds();
    // Also a delay read as NaN (a zero denominator) takes the shortest frame.
    const double bounded = seconds >= shortest ? std::min(seconds, longest) : shortest;
    return std::chrono::nanoseconds(int64_t(std::llround(bounded * 1e9)));
}

} // namespace

void EditorModel::commandChange(const std::function<void(PixelDocument&)>& change)
{
    deselect();
    commitPaletteEdit();
    changeDocument(change);
}

void EditorModel::showFrame(int64_t index)
{
    // Moving between frames is no change of content: no undo step, no report to the host.
    PixelDocument document = m_document;
    document.selectFrame(index);
    setDocument(std::move(document));
    incrementRevision();
}

// ---- Assets ----------------------------------------------------------------

std::optional<std::string> EditorModel::limitPassed(const PixelDocument& document, std::string_view doing) const
{
    if (m_limitCheck)
        return m_limitCheck(document, doing);
    if (auto refusal = documentRefusal(document))
        return refusalText(doing, *refusal);
    return std::nullopt;
}

bool EditorModel::growingChange(const std::function<void(PixelDocument&)>& change, std::string_view doing)
{
    // Made on a copy (frames share their buffers), so a refusal changes
    // nothing; the copy is what the step then records.
    PixelDocument made = m_document;
    change(made);
    if (auto refusal = limitPassed(made, doing)) {
        setErrorMessage(std::move(*refusal));
        return false;
    }
    commandChange([&made](PixelDocument& document) { document = std::move(made); });
    return true;
}

void EditorModel::changeAssets(const std::function<void(PixelDocument&)>& change, std::string_view doing)
{
    if (m_isPlaying || gestureInProgress())
        return;
    const int64_t width = m_document.width();
    const int64_t height = m_document.height();
    if (!doing.empty()) {
        if (!growingChange(change, doing))
            return;
    } else {
        commandChange(change);
    }
    if (m_document.width() != width || m_document.height() != height)
        resetViewport();
}

void EditorModel::selectAsset(int64_t index)
{
    if (m_isPlaying || gestureInProgress() || index == m_document.currentAsset)
        return;
    deselect();
    commitPaletteEdit();
    PixelDocument document = m_document;
    document.selectAsset(index);
    setDocument(std::move(document));
    incrementRevision();
    resetViewport();
}

void EditorModel::addAsset()
{
    changeAssets([](PixelDocument& document) { document.addAsset(); }, "Adding an asset");
}

void EditorModel::duplicateAsset()
{
    changeAssets([](PixelDocument& document) { document.duplicateAsset(); }, "Duplicating the asset");
}

void EditorModel::deleteAsset()
{
    changeAssets([](PixelDocument& document) { document.deleteAsset(); });
}

void EditorModel::moveAssetUp()
{
    changeAssets([](PixelDocument& document) { document.moveAsset(-1); });
}

void EditorModel::moveAssetDown()
{
    changeAssets([](PixelDocument& document) { document.moveAsset(1); });
}

void EditorModel::renameAsset(std::string_view name)
{
    changeAssets([name](PixelDocument& document) { document.renameAsset(name); });
}

void EditorModel::resizeAsset(int64_t width, int64_t height)
{
    if (m_isPlaying || gestureInProgress())
        return;
    // The limits see every frame of the asset at the new size, all sharing
    // one blank frame, so that a refused resize costs one frame of the new
    // size rather than all of them.
    if (CanvasFormat(m_document.mode(), width, height, m_document.format.halfWidth).isValid()) {
        PixelDocument resized = m_document;
        Asset& asset = resized.asset();
        asset.frames = FrameList(asset.frames.size(),
            Asset::blankFrame(resized.mode(), width, height, resized.format.halfWidth));
        asset.width = width;
        asset.height = height;
        const std::string doing = "Resizing the asset to " + std::to_string(width) + " \u00D7 " + std::to_string(height);
        if (auto refusal = limitPassed(resized, doing)) {
            setErrorMessage(std::move(*refusal));
            return;
        }
    }
    changeAssets([width, height](PixelDocument& document) { document.resizeAsset(width, height); });
}

// ---- Frames ----------------------------------------------------------------

void EditorModel::addFrame(bool blank)
{
    if (m_isPlaying || gestureInProgress())
        return;
    growingChange(
        [blank](PixelDocument& document) { document.addFrame(blank); }, blank ? "Adding a blank frame" : "Adding a frame");
}

void EditorModel::deleteFrame()
{
    if (m_isPlaying || gestureInProgress())
        return;
    commandChange([](PixelDocument& document) { document.deleteFrame(); });
}

void EditorModel::moveFrame(int64_t offset)
{
    if (m_isPlaying || gestureInProgress())
        return;
    commandChange([offset](PixelDocument& document) { document.moveFrame(offset); });
}

void EditorModel::selectFrame(int64_t index)
{
    if (m_isPlaying || gestureInProgress() || index == m_document.currentFrame())
        return;
    deselect();
    commitPaletteEdit();
    showFrame(index);
}

void EditorModel::setLoopMode(LoopMode mode)
{
    // Not refused while playing: the running playback follows the new mode.
    if (gestureInProgress())
        return;
    commandChange([mode](PixelDocument& document) { document.setLoopMode(mode); });
}

void EditorModel::setFrameDelay(FrameDelay delay)
{
    if (!delay.isValid() || gestureInProgress())
        return;
    commandChange([delay](PixelDocument& document) { document.setFrameDelay(delay); });
}

void EditorModel::clearScreen()
{
    if (strokeInProgress() || m_isPlaying)
        return;
    commandChange([](PixelDocument& document) { clear(document); });
}

// ---- Playback ----------------------------------------------------------------

void EditorModel::startPlayback()
{
    if (m_isPlaying || m_document.frames().size() < 2 || gestureInProgress())
        return;
    deselect();
    commitPaletteEdit();
    setIsPlaying(true);
    showFrame(0);
    m_playbackCursor = PlaybackCursor();
    schedulePlaybackStep();
}

void EditorModel::stopPlayback()
{
    m_playback->cancel();
    setIsPlaying(false);
}

void EditorModel::schedulePlaybackStep()
{
    // The delay is read afresh for every frame: a change applies from the next one.
    // The scheduler belongs to the model, so no wake-up outlives it.
    m_playback->schedule(frameInterval(m_document.frameDelay()), [this] { playbackStep(); });
}

void EditorModel::playbackStep()
{
    if (!m_isPlaying)
        return;
    if (!m_playbackCursor.advance(int64_t(m_document.frames().size()), m_document.loopMode())) {
        // A once-mode asset has shown its last frame, which stays selected.
        stopPlayback();
        return;
    }
    showFrame(m_playbackCursor.frame());
    schedulePlaybackStep();
}

} // namespace pixmoor
