#pragma once

#include <chrono>

namespace pixmoor {

// How long a test waits for an event it expects: a ceiling no machine reaches,
// however slow or busy, so that reaching it means the event never came. A test
// waits for the event itself, never for a margin of seconds (QTest::qWaitFor,
// QSignalSpy::wait and QTRY_* give up after five seconds unless told).
inline constexpr std::chrono::seconds eventCeiling { 60 };
inline constexpr int eventCeilingMs = 60'000;

} // namespace pixmoor
