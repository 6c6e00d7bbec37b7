// Names as long as the project's limits let them be: a window shows each in
// the room it has, opens a project of them without shaping them whole, and
// keeps its size and a least size that fits a 1280 × 720 screen.

#include "app/AppTestSupport.hpp"
#include "app/SheetPlacement.hpp"
#include "app/WindowFixture.hpp"
#include "app/look/WindowFitter.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PartEditor.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/EditorModel.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QTextBoundaryFinder>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pixmoor {
namespace {

using support::part;
using support::settle;

// The narrowest screen the program is used on.
constexpr int screenWidth = 1280;
constexpr int screenHeight = 720;
// The most characters the rename field takes.
constexpr int longestTyped = 32767;

// A name of exactly `bytes` bytes that starts with its index, so that no two
// are alike.
std::string longName(size_t index, size_t bytes)
{
    std::string name = std::to_string(index) + ' ';
    name.resize(bytes, 'W');
    return name;
}

struct NamedProject {
    const char* name;
    size_t parts;
    size_t bytes;
};

class LongNamedProject : public ::testing::TestWithParam<NamedProject>, public support::WindowFixture { };

TEST_P(LongNamedProject, OpensIntoAWindowThatFitsTheScreen)
{
    const NamedProject& shape = GetParam();
    std::vector<ProjectPart> parts;
    // Screens, sprites and tiles in turn: every section of the sidebar has rows.
    const TargetMode modes[] = { TargetMode::spectrum, TargetMode::sprites8, TargetMode::tiles4 };
    for (size_t index = 0; index < shape.parts; ++index)
        parts.push_back(part(longName(index, shape.bytes), modes[index % 3]));
    auto project = Project::fromParts(std::move(parts), {});
    ASSERT_TRUE(project.has_value());

    DocumentWindow* window = shownWindow(std::make_unique<ArtworkDocument>(std::move(*project)), QSize(1200, 680));
    settle();
    ProjectWindow& content = window->projectWindow();
    EXPECT_EQ(content.sidebarShown(), shape.parts >= 2);
    content.setSidebarShown(true);
    settle();

    EXPECT_LT(window->minimumSizeHint().width(), screenWidth);
    EXPECT_LT(window->minimumWidth(), screenWidth);
    // Every row is one line high, and asks for no more than its screen's width.
    QTreeWidget* sidebar = content.sidebar();
    const QTreeWidgetItem* first = sidebar->topLevelItem(0)->child(0);
    ASSERT_NE(first, nullptr);
    const QModelIndex row = sidebar->indexFromItem(first);
    EXPECT_LE(sidebar->itemDelegateForIndex(row)->sizeHint(QStyleOptionViewItem(), row).width(),
        window->screen()->availableGeometry().width());
    EXPECT_EQ(first->text(0).size(), qsizetype(shape.bytes));
    EXPECT_EQ(first->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Part ") + first->text(0));
    EXPECT_LE(sidebar->visualItemRect(first).height(), 2 * sidebar->fontMetrics().height());
    testing::saveScreenShot(QStringLiteral("long-named-project-%1").arg(QString::fromLatin1(shape.name)));
}

INSTANTIATE_TEST_SUITE_P(Names, LongNamedProject,
    ::testing::Values(NamedProject { "SixtyFourOf64KiB", 64, size_t(64) << 10 },
        NamedProject { "OneOf1MiB", 1, size_t(1) << 20 }, NamedProject { "SixteenOf1MiB", 16, size_t(1) << 20 }),
    [](const auto& info) { return std::string(info.param.name); });

class LongNameWindow : public ::testing::Test, public support::WindowFixture {
protected:
    // Screen A, sprites B, tiles T and map M on T and B, the map shown.
    DocumentWindow* mapWindow()
    {
        auto project = Project::fromParts(
            { part("A", TargetMode::spectrum), part("B", TargetMode::sprites8), part("T", TargetMode::tiles4) },
            { ProjectMap("Map 1", 16, 12, "T", "B") });
        EXPECT_TRUE(project.has_value());
        DocumentWindow* window = shownWindow(std::make_unique<ArtworkDocument>(std::move(*project)), QSize(1200, 680));
        settle();
        ProjectWindow& content = window->projectWindow();
        content.select(ProjectItem::map(content.artwork().mapIDs().front()));
        settle();
        return window;
    }

    // Renames the part at `index` through the rename alert, as the user does.
    static void rename(ProjectWindow& content, size_t index, const QString& name)
    {
        content.startRename(ProjectItem::part(content.artwork().partIDs()[index]));
        QDialog* alert = content.renameAlert();
        ASSERT_NE(alert, nullptr);
        auto* field = alert->findChild<QLineEdit*>(QStringLiteral("Name"));
        ASSERT_NE(field, nullptr);
        field->setText(name);
        alert->findChild<QPushButton*>(QStringLiteral("Rename"))->click();
        settle();
    }
};

TEST_F(LongNameWindow, ARenameToTheLongestTypedNameLeavesTheWindowsSize)
{
    DocumentWindow* window = mapWindow();
    ProjectWindow& content = window->projectWindow();
    const QSize before = window->size();
    ASSERT_NE(content.focusedMapView(), nullptr);

    const QString name(longestTyped, QLatin1Char('W'));
    rename(content, 2, name);
    ASSERT_EQ(content.artwork().project().parts()[2].name, name.toStdString());
    ASSERT_NE(content.focusedMapView(), nullptr);

    EXPECT_EQ(window->size(), before);
    EXPECT_LT(window->minimumSizeHint().width(), screenWidth);
    // The status line says which part the tiles are from, cut to its room.
    auto* status = content.focusedMapView()->findChild<QLabel*>(QStringLiteral("Map status"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("Map 1 · 16 × 12 tiles from WWW")));
    const QString shown = status->property("shownText").toString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Map 1 · 16 × 12 tiles from "))) << shown.left(80).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->width());

    window->undoStack().undo();
    settle();
    EXPECT_EQ(content.artwork().project().parts()[2].name, "T");
    EXPECT_EQ(window->size(), before);
}

// The problem alert names the map in its text: a long name is cut in its
// middle, its closing quotation mark kept, and the alert stays within the screen.
TEST_F(LongNameWindow, AnAlertCutsALongNameInItsMiddle)
{
    DocumentWindow* window = mapWindow();
    ProjectWindow& content = window->projectWindow();
    const QUuid map = content.artwork().mapIDs().front();
    content.startRename(ProjectItem::map(map));
    content.renameAlert()->findChild<QLineEdit*>(QStringLiteral("Name"))->setText(QString(longestTyped, u'M'));
    content.renameAlert()->findChild<QPushButton*>(QStringLiteral("Rename"))->click();
    settle();
    ASSERT_EQ(content.artwork().project().maps().front().name.size(), size_t(longestTyped));

    content.deletePart(content.artwork().partIDs()[2]);
    settle();
    QMessageBox* alert = content.problemAlert();
    ASSERT_NE(alert, nullptr);
    const QString shown = QString(alert->text()).remove(QChar(0x200B));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The map “MMM"))) << shown.left(40).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("MMM…MMM"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("MMM” uses this part."))) << shown.right(40).toStdString();
    EXPECT_LT(alert->text().size(), 1000);
    EXPECT_LT(alert->frameGeometry().width(), screenWidth);
}

// The close prompt keeps the file's name on one line: its hyphen does not break.
TEST_F(LongNameWindow, TheClosePromptKeepsAHyphenatedNameWhole)
{
    DocumentWindow* window = editedWindow();
    window->setFile(path("proj-as.png"));
    window->artwork().addPart(PixelDocument(TargetMode::loRes));
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(window->prompt());
    const QString text = window->prompt()->text();
    const qsizetype name = text.indexOf(QStringLiteral("proj"));
    ASSERT_GE(name, 0) << text.toStdString();
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    for (qsizetype at = name + 1; at < name + qsizetype(std::strlen("proj-as.png")); ++at) {
        lines.setPosition(at);
        EXPECT_FALSE(lines.isAtBoundary()) << at - name;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("proj\u2011as.png"))) << text.toStdString();
}

TEST_F(LongNameWindow, EveryPanelShownFitsTheScreen)
{
    // Parts named as long as the rename field takes.
    auto project = Project::fromParts(
        { part(longName(0, longestTyped), TargetMode::spectrum), part(longName(1, longestTyped), TargetMode::sprites8) },
        {});
    ASSERT_TRUE(project.has_value());
    DocumentWindow* window = shownWindow(std::make_unique<ArtworkDocument>(std::move(*project)), QSize(1200, 680));
    settle();
    ProjectWindow& content = window->projectWindow();
    content.setSidebarShown(true);
    EditorModel* editor = content.focusedEditor();
    ASSERT_NE(editor, nullptr);
    editor->setShowAssets(true);
    editor->setShowFrames(true);
    settle();
    EXPECT_TRUE(content.sidebarShown());
    ASSERT_TRUE(content.partEditor()->findChild<QWidget*>(QStringLiteral("Frame bar")));
    ASSERT_TRUE(content.partEditor()->findChild<QWidget*>(QStringLiteral("Asset list")));
    // With its frame and title bar, the window fits.
    const QSize least = window->minimumSizeHint().grownBy(WindowFitter::assumedFrame);
    EXPECT_LE(least.width(), screenWidth);
    EXPECT_LE(least.height(), screenHeight);
    testing::saveScreenShot(QStringLiteral("every-panel-longest-part-names"));
}

} // namespace
} // namespace pixmoor
