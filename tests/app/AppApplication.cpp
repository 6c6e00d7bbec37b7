#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Widgets need an application object; settings and data go to a temporary
// folder of this run, never to the user's own.
class ApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_settings = std::make_unique<QTemporaryDir>();
        // The data folder too (the palette library, the brush list): the
        // standard paths read these variables on every call.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_settings->filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_settings->filePath(QStringLiteral("cache"))));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings->path());
        if (!QApplication::instance())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("pixmoor-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("app_tests"));
    }
    void TearDown() override
    {
        m_application.reset();
        m_settings.reset();
    }

private:
    int m_argc = 1;
    char m_name[16] = "app_tests";
    char* m_argv[2] = { m_name, nullptr };
    std::unique_ptr<QTemporaryDir> m_settings;
    std::unique_ptr<QApplication> m_application;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

} // namespace
