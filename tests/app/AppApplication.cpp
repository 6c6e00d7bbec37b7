#include "TestApplication.hpp"
#include "app/shell/PixmoorApp.hpp"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Widgets need an application object; settings and data go to a temporary
// folder of this run, never to the user's own.
class AppEnvironment final : public pixmoor::support::ApplicationEnvironment<pixmoor::PixmoorApplication> {
public:
    AppEnvironment()
        : ApplicationEnvironment("app_tests")
    {
    }
    void SetUp() override
    {
        m_settings = std::make_unique<QTemporaryDir>();
        // The data folder too (the palette library, the brush list): the
        // standard paths read these variables on every call.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_settings->filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_settings->filePath(QStringLiteral("cache"))));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings->path());
        ApplicationEnvironment::SetUp();
        QCoreApplication::setOrganizationName(QStringLiteral("pixmoor-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("app_tests"));
    }
    void TearDown() override
    {
        ApplicationEnvironment::TearDown();
        m_settings.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_settings;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
