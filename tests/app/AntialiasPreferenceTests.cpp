#include "editor/AntialiasPreference.hpp"

#include <QSettings>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// The shared preference over the application's own settings (this run's
// temporary folder): one instance, written through on every assignment.
TEST(SharedAntialiasPreference, IsOneInstanceOverTheUsersSettings)
{
    const auto shared = AntialiasPreference::shared();
    EXPECT_EQ(AntialiasPreference::shared(), shared);
    ASSERT_TRUE(shared->defaults());

    int notified = 0;
    // The preference outlives this test: the connection must end with it.
    QObject guard;
    QObject::connect(shared.get(), &AntialiasPreference::levelChanged, &guard, [&] { ++notified; });
    shared->setLevel(AntialiasLevel::high);
    EXPECT_EQ(QSettings().value(QStringLiteral("antialiasLevel")).toString(), QStringLiteral("High"));
    shared->setLevel(AntialiasLevel::high);
    EXPECT_EQ(notified, 1);

    // A private preference neither reads nor writes the settings.
    AntialiasPreference own;
    EXPECT_EQ(own.level(), AntialiasLevel::none);
    own.setLevel(AntialiasLevel::low);
    EXPECT_EQ(QSettings().value(QStringLiteral("antialiasLevel")).toString(), QStringLiteral("High"));
    EXPECT_EQ(shared->level(), AntialiasLevel::high);

    shared->setLevel(AntialiasLevel::none);
    EXPECT_EQ(QSettings().value(QStringLiteral("antialiasLevel")).toString(), QStringLiteral("None"));
}

} // namespace
} // namespace pixmoor
