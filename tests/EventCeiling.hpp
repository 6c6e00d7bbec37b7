#pragma once

#include <chrono>

namespace pixmoor {

// How long a test waits for an event it expects: a ceiling no machine reaches,
// however slow or busy, so that reaching it means the event never came. A test
// waits for the event itself, never for a margin of seconds (QTest::qWaitFor,
// QSignalSpy::wait, qWaitForWindowExposed and QTRY_* give up after five
// seconds unless told). A busy machine stretches honest work many times over:
// beside a build and the other tests, a large project has taken more than half
// a minute to open in a test's child process.
inline constexpr std::chrono::minutes eventCeiling { 5 };
inline constexpr int eventCeilingMs = int(std::chrono::milliseconds(eventCeiling).count());

} // namespace pixmoor
