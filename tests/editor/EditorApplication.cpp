#include "TestApplication.hpp"

#include <QCoreApplication>

namespace {

// Deferred deletion and queued calls need an application object; the model
// needs no window.
const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new pixmoor::support::ApplicationEnvironment<QCoreApplication>("editor_tests"));

} // namespace
