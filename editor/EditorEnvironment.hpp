#pragma once

#include <functional>
#include <memory>

namespace pixmoor {

class AntialiasPreference;
class BrushStore;
class Clipboard;
class PlaybackScheduler;
class PreviewRunner;

// The parts of the program around an editor model, which tests replace with
// in-memory stand-ins. An empty member means the program's own.
struct EditorEnvironment {
    // The antialias preference that every window's editor shares; the program's
    // own is AntialiasPreference::shared(), over the user's settings. A model
    // built without storage uses a private preference instead.
    std::shared_ptr<AntialiasPreference> sharedAntialias;
    // Makes the clock each model's frame playback sleeps on; the program's is a
    // PreciseTimerScheduler.
    std::function<std::unique_ptr<PlaybackScheduler>()> playbackScheduler;
    // Where Copy, Cut and Paste go; the program's is a SystemClipboard.
    std::shared_ptr<Clipboard> clipboard;
    // The saved brushes of a model with storage; the program's is
    // BrushStore::shared() of the model's folders.
    std::shared_ptr<BrushStore> brushStore;
    // Runs the background previews; the program's is a ThreadPreviewRunner.
    std::shared_ptr<PreviewRunner> previewRunner;
};

} // namespace pixmoor
