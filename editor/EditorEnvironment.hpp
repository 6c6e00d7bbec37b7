#pragma once

#include <functional>
#include <memory>

namespace pixmoor {

class AntialiasPreference;
class Clipboard;
class PlaybackScheduler;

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
};

} // namespace pixmoor
