// Names longer than the path of a part's or map's file in the project's ZIP
// archive can hold (65,535 bytes with the folder and the extension), as a
// window opens, renames and saves them.
#include "app/AppTestSupport.hpp"
#include "app/ForeignProject.hpp"
#include "app/WindowFixture.hpp"
#include "app/shell/DocumentContent.hpp"
#include "app/shell/ProjectWindow.hpp"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using support::part;

std::string threeByteCharacters(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += "\xE2\x82\xAC";
    return text;
}

struct LongNameFile {
    const char* label;
    bool map; // the long name is the map's, else the part's
    std::string name;
};

void PrintTo(const LongNameFile& c, std::ostream* os)
{
    *os << c.label;
}

class LongPathSave : public ::testing::TestWithParam<LongNameFile>, public support::WindowFixture {
protected:
    // A project file as another program may write it, written out.
    QString madeElsewhere(const LongNameFile& c)
    {
        const std::vector<uint8_t> bytes = support::foreignProject(c.name, c.map);
        EXPECT_FALSE(bytes.empty());
        const QString file = path("made elsewhere.pixmoor");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return file;
    }

    // Saves as Save and Save As do; the error the window reported, if any.
    std::optional<QString> saved(DocumentWindow& window, const QString& file)
    {
        QSignalSpy done(&window, &DocumentWindow::saved);
        if (file == window.filePath())
            window.save();
        else
            window.saveTo(file);
        EXPECT_TRUE(waitFor([&] { return done.count() == 1; }));
        return done.isEmpty() ? std::optional(QStringLiteral("no save"))
                              : done.front().front().value<std::optional<QString>>();
    }
};

// The project opens, saves over its file and as another, with no alert, and
// each file opens again with the name whole.
TEST_P(LongPathSave, WhatOpensSaves)
{
    const LongNameFile& c = GetParam();
    const QString file = madeElsewhere(c);
    QSignalSpy opened(&m_app, &PixmoorApp::opened);
    m_app.openFile(file);
    ASSERT_TRUE(waitFor([&] { return opened.count() == 1; }));
    DocumentWindow* window = m_app.windowFor(file);
    ASSERT_TRUE(window);
    const Project project = window->artwork().project();
    ASSERT_EQ(c.map ? project.maps()[0].name : project.parts()[0].name, c.name);
    window->artwork().addPart(PixelDocument(TargetMode::loRes)); // an edit to save

    for (const QString& target : { file, path("saved as.pixmoor") }) {
        const auto error = saved(*window, target);
        EXPECT_FALSE(error) << error->toStdString();
        EXPECT_FALSE(window->prompt()) << window->prompt()->text().toStdString();
        const auto reread = readDocument(target);
        ASSERT_TRUE(reread) << target.toStdString();
        EXPECT_EQ(*reread, window->artwork().project());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LongPathSave,
    ::testing::Values(LongNameFile { "PartOf65530Characters", false, std::string(65530, 'p') },
        LongNameFile { "MapOf65530Characters", true, std::string(65530, 'm') },
        LongNameFile { "PartOf30000ThreeByteCharacters", false, threeByteCharacters(30000) }),
    [](const ::testing::TestParamInfo<LongNameFile>& info) { return std::string(info.param.label); });

class LongPathRename : public ::testing::Test, public support::WindowFixture { };

// 30,000 three-byte characters (90,000 bytes) typed into the rename field,
// which takes 32,767: the part takes the name, and the project saves.
TEST_F(LongPathRename, ThirtyThousandThreeByteCharactersAreTakenAndSaved)
{
    DocumentWindow* window = editedWindow();
    ProjectWindow& content = window->projectWindow();
    const QString name(30000, QChar(0x20AC));
    content.startRename(ProjectItem::part(content.artwork().partIDs()[0]));
    QDialog* alert = content.renameAlert();
    ASSERT_NE(alert, nullptr);
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("Name"));
    ASSERT_NE(field, nullptr);
    field->setText(name);
    ASSERT_EQ(field->text(), name);
    alert->findChild<QPushButton*>(QStringLiteral("Rename"))->click();
    support::settle();
    EXPECT_EQ(content.artwork().project().parts()[0].name, threeByteCharacters(30000));
    EXPECT_FALSE(content.problemAlert());

    QSignalSpy done(window, &DocumentWindow::saved);
    window->saveTo(path("renamed.pixmoor"));
    ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    const auto error = done.front().front().value<std::optional<QString>>();
    EXPECT_FALSE(error) << error->toStdString();
    const auto reread = readDocument(path("renamed.pixmoor"));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->parts()[0].name, threeByteCharacters(30000));
}

} // namespace
} // namespace pixmoor
