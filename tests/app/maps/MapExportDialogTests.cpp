/*
 * Checks how exports of a map choose and report their target, from the dialog down to what lands
 * on disk. Two tests drive the real save dialog by keyboard and mouse and read back the path it
 * gives. The other two put a callback in the dialog's place, trigger the entries of the export
 * menu and compare the folder's contents with the path answered. They share a temporary folder and
 * a window whose file path decides where the dialog starts.
 */
#include "MapViewTestSupport.hpp"

#include "EventCeiling.hpp"
#include "app/maps/MapEditorView.hpp"
#include "app/maps/MapToolstrip.hpp"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace pixmoor {
namespace {

using testing::MapWindowFixture;
using testing::plainMap;

// A window of a document saved in "art", and a second folder to save in.
class MapExportDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings outlast the process, so a folder stored by an earlier run could otherwise
        // decide where the dialog opens, in place of the window's file path.
        QSettings().remove(QStringLiteral("fileDialogFolder"));
        ASSERT_TRUE(QDir(m_root.path()).mkpath(QStringLiteral("art")));
        m_window.resize(900, 700);
        // Only the path matters here: the document itself is never written, so it doesn't turn up
        // in the folder listings below.
        m_window.setWindowFilePath(folder() + QStringLiteral("/Doc.pixmoor"));
        m_window.show();
    }
    void TearDown() override { QSettings().remove(QStringLiteral("fileDialogFolder")); }

    QString folder() const { return m_root.filePath(QStringLiteral("art")); }

    // Types `name` as the user would and presses the accepting button.
    static void typeAndAccept(QFileDialog& dialog, const QString& name)
    {
        // A failed ASSERT in this helper returns from the helper alone; the calling test goes on
        // and fails at its own checks.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, eventCeilingMs));
        // These object names belong to the widgets of Qt's own file dialog. A native dialog has no
        // such children, and the lookup would give null.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        // The dialog opens with a proposed name in the field, which the typed one would otherwise
        // join.
        edit->clear();
        QTest::keyClicks(edit, name);
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* accept = buttons->button(QDialogButtonBox::Save);
        ASSERT_NE(accept, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([accept] { return accept->isEnabled(); }, eventCeilingMs));
        QTest::mouseClick(accept, Qt::LeftButton);
    }

    QTemporaryDir m_root;
    QWidget m_window;
};

TEST_F(MapExportDialog, OneFileStartsInTheDocumentsFolderAndKeepsItsExtension)
{
    std::unique_ptr<QFileDialog> dialog(MapEditorView::exportDialog(&m_window, QStringLiteral("Level 1.map"), false));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export"));
    EXPECT_EQ(dialog->directory().absolutePath(), folder());
    EXPECT_EQ(dialog->selectedFiles().value(0), folder() + QStringLiteral("/Level 1.map"));
    EXPECT_EQ(dialog->nameFilters(), QStringList { QStringLiteral("MAP files (*.map)") });
    // open() returns at once, where exec() would block before the typing could begin.
    dialog->open();
    typeAndAccept(*dialog, QStringLiteral("map1"));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedFiles().value(0), folder() + QStringLiteral("/map1.map"));
}

TEST_F(MapExportDialog, AFolderExportSaysTheNameGivenIsTheFolders)
{
    std::unique_ptr<QFileDialog> dialog(MapEditorView::exportDialog(&m_window, QStringLiteral("Level 1 Tiled"), true));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Export Folder"));
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName), QStringLiteral("Folder name:"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Export Folder"));
    dialog->open();
    // Looked up after open(), since isVisible() is false for a child of a dialog not yet shown.
    auto* note = dialog->findChild<QLabel*>(QStringLiteral("Export folder note"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QStringLiteral("new folder of this name")));
    EXPECT_EQ(dialog->selectedFiles().value(0), folder() + QStringLiteral("/Level 1 Tiled"));
    // No extension is added to a folder's name.
    typeAndAccept(*dialog, QStringLiteral("level1"));
    EXPECT_EQ(dialog->selectedFiles().value(0), folder() + QStringLiteral("/level1"));
}

// The window's chooser answering a name without extension: one file gets its
// format's extension, a folder export is written under the name as given.
TEST_F(MapExportDialog, WrittenExportsKeepTheirFormatsExtension)
{
    MapWindowFixture fixture(plainMap());
    MapEditorView view(fixture.model);
    std::optional<QString> answer;
    // The chooser answers within the call, so `answer` must be set before an action is triggered.
    view.setTargetChooser([&answer](QWidget*, const QString&, bool, auto done) { done(answer); });
    view.resize(1200, 800);
    view.show();
    view.refreshNow();
    QToolButton* exporter = view.toolstrip()->control<QToolButton>("Map export");
    // `kind` is the position of an action in the export menu, so reordering the menu changes what
    // these runs write.
    const auto run = [&](int kind, const char* name) {
        answer = folder() + u'/' + QString::fromLatin1(name);
        exporter->menu()->actions().at(kind)->trigger();
        // qWaitFor returns at once when its condition already holds; events run first so that an
        // export still queued isn't taken for a finished one.
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&view] { return !view.exportRunning(); }, eventCeilingMs));
        QCoreApplication::processEvents();
        view.refreshNow();
    };
    run(0, "map1");
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/map1.map")).isFile());
    run(6, "level");
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/level.json")).isFile());
    // A name that already has an extension keeps it: kept.bin, not kept.bin.map.
    run(0, "kept.bin");
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/kept.bin")).isFile());
    run(4, "tiled");
    EXPECT_TRUE(QFileInfo(folder() + QStringLiteral("/tiled")).isDir());
    // The full listing, sorted by name, also shows that no run left a second file beside its own.
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList { "kept.bin", "level.json", "map1.map", "tiled" }));
}

// The progress of every kind of export names what the user chose to write:
// the file (with the extension it is written under) or the folder, not the
// name the dialog proposed.
TEST_F(MapExportDialog, ProgressNamesTheFileOrFolderChosen)
{
    // With a Values layer, so that every kind is offered.
    ProjectMap map = plainMap();
    map.layers.emplace_back("Height", MapLayer::Kind::values, map.width, map.height);
    MapWindowFixture fixture(map);
    MapEditorView view(fixture.model);
    std::optional<QString> answer;
    std::vector<QString> proposed;
    std::vector<QString> labels;
    // The order matters: the label can be read only after done() has started the export. Without a
    // progress dialog an empty string is recorded, which fails the comparison below instead of
    // crashing.
    view.setTargetChooser([&](QWidget*, const QString& name, bool, auto done) {
        proposed.push_back(name);
        done(answer);
        // The export has started, its progress made (shown only if it lasts).
        labels.push_back(view.exportProgress() ? view.exportProgress()->labelText() : QString());
    });
    view.resize(1200, 800);
    view.show();
    view.refreshNow();
    // Taken once for the whole loop, which therefore relies on the menu keeping its actions
    // through each refreshNow().
    const QList<QAction*> kinds = view.toolstrip()->control<QToolButton>("Map export")->menu()->actions();
    ASSERT_GE(kinds.size(), 7);
    for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
        // A folder for each kind (kind0, kind1 and so on) lets the single entry found there be
        // that kind's output.
        const QString place = m_root.filePath(QStringLiteral("kind%1").arg(kind));
        ASSERT_TRUE(QDir().mkpath(place));
        answer = place + QStringLiteral("/Castle keep");
        kinds[kind]->trigger();
        QCoreApplication::processEvents();
        // One label for each trigger so far: after kind 2 there must be three, so a chooser
        // skipped or called twice stops the test here.
        ASSERT_EQ(labels.size(), size_t(kind + 1));
        const QString label = labels.back();
        ASSERT_TRUE(QTest::qWaitFor([&view] { return !view.exportRunning(); }, eventCeilingMs));
        QCoreApplication::processEvents();
        view.refreshNow();
        const QStringList written = QDir(place).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        ASSERT_EQ(written.size(), 1) << kinds[kind]->text().toStdString();
        // The expected name comes from the disk, so no table of extensions is needed: if "Castle
        // keep.map" was written, the label must quote exactly that.
        EXPECT_EQ(label, QStringLiteral("Exporting “%1”…").arg(written.front())) << kinds[kind]->text().toStdString();
        EXPECT_TRUE(written.front().startsWith(QStringLiteral("Castle keep")));
        // An empty proposal fails here too, as every string contains the empty one.
        EXPECT_FALSE(label.contains(proposed.back())) << proposed.back().toStdString();
    }
}

} // namespace
} // namespace pixmoor
