#include "TestApplication.hpp"

#include <QApplication>

namespace {

// The preview's widgets need a QApplication.
const auto* const registered = ::testing::AddGlobalTestEnvironment(
    new pixmoor::support::ApplicationEnvironment<QApplication>("preview_tests"));

} // namespace
