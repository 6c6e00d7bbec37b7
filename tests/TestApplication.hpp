#pragma once

// The Qt application object a test program needs (deferred deletion and
// queued calls need one; widgets need a QApplication), made before the first
// test and gone when the tests end, not among the program's static
// destructors (where Qt Gui's own are already gone). A program registers one
// from a source of its own:
//   const auto* const registered
//       = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QCoreApplication>("editor_tests"));

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace pixmoor::support {

template <class App> class ApplicationEnvironment : public ::testing::Environment {
public:
    explicit ApplicationEnvironment(const char* name)
    {
        std::strncpy(m_name, name, sizeof m_name - 1);
    }
    void SetUp() override
    {
        if (!QCoreApplication::instance())
            m_application = std::make_unique<App>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[32] = {};
    char* m_argv[2] = { m_name, nullptr };
    std::unique_ptr<App> m_application;
};

} // namespace pixmoor::support
