/*
 * Drives the palettes panel through its own buttons, fields and menu, then checks what reached the
 * editor's document, the palette library and the files on disk. PalettesFixture joins a real
 * editor model, a library in a temporary folder and the panel, and stands in for the file choosers
 * with callbacks that answer at once. Widgets are found by object name, so those names are part of
 * what is tested. Results are read straight after a click without running an event loop, so the
 * panel has to finish its work inside the click. Parameterised suites repeat one check for
 * documents with 16, 64 and 256 replaceable colours.
 */
#include "app/panels/PalettesPanel.hpp"

#include "app/AppTestSupport.hpp"
#include "app/SheetKeys.hpp"
#include "editor/EditorModel.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

using support::shades;

// The ULA+ palette gives a spectrum document 64 replaceable colours, as the parameter rows below
// expect. A plain spectrum document serves as the one that refuses a preset.
PixelDocument documentWith(TargetMode mode, bool ulaPlus = false)
{
    PixelDocument document(mode);
    if (ulaPlus)
        document.setULAPlus(PixelDocument::ulaPlusDefault());
    return document;
}

// A panel over an editor of `document` and a library in a folder of this run,
// with file choosers that answer what the test put in `nextPath`.
struct PalettesFixture {
    explicit PalettesFixture(PixelDocument document)
        : editor(std::move(document), BrushModeSettings(), false)
        , library(folder.filePath(QStringLiteral("Palettes")))
        , panel(
              editor, library, [this](QWidget*, PalettesPanel::Chosen chosen) { chosen(nextPath); },
              [this](QWidget*, PaletteFileFormat, PalettesPanel::Chosen chosen) {
                  // Counts how often a save path was asked for, so a test can tell an export
                  // refused beforehand from one that failed after the question.
                  ++saveAsked;
                  chosen(nextPath);
              })
    {
        // The library is read and the model's flag raised before the panel is shown. Tests of
        // closing look for that flag falling back to false together with the panel's visibility.
        library.reload();
        editor.setShowPalettes(true);
        panel.show();
    }

    // Gives null when no child has the name. Tests use that as the sign that a row is missing, so
    // a misspelt name looks the same as an absent row.
    QPushButton* button(const QString& name) const { return panel.findChild<QPushButton*>(name); }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        // ASSERT_TRUE cannot be used here, because it returns without a value and this method
        // returns a string. The file is closed by its destructor on return, so the bytes are on
        // disk before the panel reads them.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QStringList libraryNames() const
    {
        QStringList names;
        for (const auto& entry : library.entries())
            names << entry.baseName();
        return names;
    }
    // No alert gives an empty string, so a comparison with the expected text fails normally
    // instead of using a null pointer.
    QString alertText() const { return panel.failureAlert() ? panel.failureAlert()->text() : QString(); }

    // Members are built in this order and destroyed in reverse. The folder must come before the
    // library, whose path is made from it, and the panel must stay last, because it is built from
    // the editor and the library and its choosers use nextPath and saveAsked.
    QTemporaryDir folder;
    EditorModel editor;
    PaletteLibrary library;
    // Starts without a value, so a chooser opened before a test sets it answers with no path. Set
    // it before the click, since the answer is given during the call.
    std::optional<QString> nextPath;
    int saveAsked = 0;
    PalettesPanel panel;
};

// Copies the bytes, so the result does not depend on the vector's lifetime.
QByteArray bytesOf(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

struct PalettePresetCase {
    const char* name;
    TargetMode mode;
    bool ulaPlus;
    // The replaceable colours the document must report. The test asserts this first, so a wrong
    // capacity is not mistaken for a wrong list of presets.
    int64_t count;
};

class PalettesPanelPresets : public ::testing::TestWithParam<PalettePresetCase> { };

TEST_P(PalettesPanelPresets, ListsThePresetsThatFitTheReplaceableCount)
{
    const PalettePresetCase& row = GetParam();
    PalettesFixture fixture(documentWith(row.mode, row.ulaPlus));
    ASSERT_EQ(fixture.editor.document().replaceablePaletteCount(), row.count);
    // 256 is the largest capacity among the rows, so presets too big for a smaller document are
    // visited too and must have no button there.
    for (const PresetPalette preset : PresetPalette::fitting(256)) {
        const QString name = QString::fromUtf8(preset.name().data(), qsizetype(preset.name().size()));
        // A preset may be smaller than the palette: one of 4 colours fits a document with 16.
        // Library entries follow a stricter rule, tested further down.
        const bool fits = int64_t(preset.source().colours.size()) <= row.count;
        EXPECT_EQ(fixture.button(QStringLiteral("Load ") + name) != nullptr, fits) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, PalettesPanelPresets,
    ::testing::Values(PalettePresetCase { "sixteen", TargetMode::next640, false, 16 },
        PalettePresetCase { "ulaPlus", TargetMode::spectrum, true, 64 },
        PalettePresetCase { "full", TargetMode::next320, false, 256 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PalettesPanel, AFourColourPresetShowsItsOwnCountAndLoadsPadded)
{
    PalettesFixture fixture(documentWith(TargetMode::next640));
    QPushButton* load = fixture.button(QStringLiteral("Load Game Boy"));
    ASSERT_NE(load, nullptr);
    // Rows share the object names of their labels and swatches, so the search starts from this
    // button's own row. From the panel it could find another preset's widgets.
    QWidget* row = load->parentWidget();
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("Palette row count"))->text(), QStringLiteral("4 colours"));
    // A swatch is 6 pixels wide, so four colours take 24.
    EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("Swatches"))->width(), 4 * 6);

    load->click();
    const PixmoorPalette loaded = fixture.editor.document().pixmoorPalette();
    // palette(16) brings the four colours up to the document's 16. The last entry lies well past
    // the fourth and must be the black filler.
    EXPECT_EQ(loaded.colours, PresetPalette(PresetPalette::gameBoy).palette(16)->colours);
    EXPECT_EQ(loaded.colours.back(), (PixmoorPalette::Colour { 0, 0, 0 }));
    EXPECT_FALSE(fixture.editor.showPalettes());
    EXPECT_FALSE(fixture.panel.isVisible());
}

TEST(PalettesPanel, ARefusedLoadKeepsTheSheetOpen)
{
    PalettesFixture fixture(documentWith(TargetMode::spectrum));
    // A full copy taken before the click, so the comparison at the end covers the whole document
    // and not just its palette.
    const PixelDocument before = fixture.editor.document();
    QPushButton* load = fixture.button(QStringLiteral("Load Game Boy"));
    ASSERT_NE(load, nullptr);
    // The button exists although this document cannot take the preset. The refusal comes from the
    // load itself, as an error message in the editor.
    load->click();
    EXPECT_TRUE(fixture.editor.errorMessage().has_value());
    EXPECT_TRUE(fixture.editor.showPalettes());
    EXPECT_TRUE(fixture.panel.isVisible());
    EXPECT_EQ(fixture.editor.document(), before);
}

struct LibraryLoadCase {
    const char* name;
    TargetMode mode;
    bool ulaPlus;
    // The one size whose button is enabled. An entry must match the document's count exactly: with
    // 64 replaceable colours, entries of 16 and 40 are disabled although they are smaller.
    int64_t enabledCount;
};

class PalettesPanelLibraryLoad : public ::testing::TestWithParam<LibraryLoadCase> { };

TEST_P(PalettesPanelLibraryLoad, LoadIsEnabledOnlyForFittingEntries)
{
    const LibraryLoadCase& row = GetParam();
    PalettesFixture fixture(documentWith(row.mode, row.ulaPlus));
    // The entries are saved while the panel is already showing, so its rows must follow the
    // library without being told to reload. The size 40 matches no document here and stays
    // disabled in each run.
    for (const int64_t colours : { 16, 40, 64, 256 })
        ASSERT_TRUE(fixture.library.save(shades(colours), QStringLiteral("Has %1").arg(colours)));
    for (const int64_t colours : { 16, 40, 64, 256 }) {
        QPushButton* load = fixture.button(QStringLiteral("Load Has %1").arg(colours));
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load->isEnabled(), colours == row.enabledCount) << colours;
    }
    // Only the first 16 colours show as swatches.
    QWidget* row40 = fixture.button(QStringLiteral("Load Has 40"))->parentWidget();
    EXPECT_EQ(row40->findChild<QWidget*>(QStringLiteral("Swatches"))->width(), 16 * 6);
    EXPECT_EQ(row40->findChild<QLabel*>(QStringLiteral("Palette row count"))->text(), QStringLiteral("40 colours"));
}

INSTANTIATE_TEST_SUITE_P(Documents, PalettesPanelLibraryLoad,
    ::testing::Values(LibraryLoadCase { "sixteen", TargetMode::next640, false, 16 },
        LibraryLoadCase { "ulaPlus", TargetMode::spectrum, true, 64 },
        LibraryLoadCase { "full", TargetMode::next320, false, 256 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PalettesPanel, SaveToLibraryWithAnEmptyNameAndManageTheRows)
{
    PalettesFixture fixture(documentWith(TargetMode::next640));
    EXPECT_NE(fixture.panel.findChild<QLabel*>(QStringLiteral("No saved palettes")), nullptr);
    // With the name field empty the palette is called "Palette", and the second save gets a number
    // instead of replacing the first.
    fixture.button(QStringLiteral("Save to Library"))->click();
    fixture.button(QStringLiteral("Save to Library"))->click();
    EXPECT_EQ(fixture.libraryNames(), (QStringList { QStringLiteral("Palette"), QStringLiteral("Palette 2") }));
    EXPECT_EQ(fixture.panel.findChild<QLabel*>(QStringLiteral("No saved palettes")), nullptr);
    EXPECT_TRUE(fixture.button(QStringLiteral("Load Palette"))->isEnabled());

    auto* name = fixture.panel.findChild<QLineEdit*>(QStringLiteral("Palette name"));
    QTest::keyClicks(name, QStringLiteral("Sunset"));
    fixture.button(QStringLiteral("Save to Library"))->click();
    // The field is emptied by a successful save, so the next palette does not take the same name
    // by accident.
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(fixture.libraryNames().contains(QStringLiteral("Sunset")));

    // Rename through the alert; the same name changes nothing.
    fixture.button(QStringLiteral("Rename Sunset"))->click();
    QDialog* alert = fixture.panel.renameAlert();
    ASSERT_NE(alert, nullptr);
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("Rename name"));
    // The field starts with the current name, so a rename can be a small correction.
    EXPECT_EQ(field->text(), QStringLiteral("Sunset"));
    field->setText(QStringLiteral("Dusk"));
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("Rename confirm")), Qt::LeftButton);
    // "Dusk" was added last but is listed first, so the list does not follow the order of saving.
    EXPECT_EQ(fixture.libraryNames(),
        (QStringList { QStringLiteral("Dusk"), QStringLiteral("Palette"), QStringLiteral("Palette 2") }));

    // Each button is looked up just before its click, because the rows change as entries go. One
    // click deletes, with no question in between.
    for (const char* gone : { "Dusk", "Palette", "Palette 2" })
        fixture.button(QStringLiteral("Delete ") + QString::fromLatin1(gone))->click();
    EXPECT_TRUE(fixture.libraryNames().isEmpty());
    EXPECT_NE(fixture.panel.findChild<QLabel*>(QStringLiteral("No saved palettes")), nullptr);
    EXPECT_EQ(fixture.panel.failureAlert(), nullptr);
}

TEST(PalettesPanel, ReturnConfirmsTheRenameAndEscapeCancelsIt)
{
    PalettesFixture fixture(documentWith(TargetMode::next640));
    auto* name = fixture.panel.findChild<QLineEdit*>(QStringLiteral("Palette name"));
    QTest::keyClicks(name, QStringLiteral("Sunset"));
    fixture.button(QStringLiteral("Save to Library"))->click();
    ASSERT_TRUE(fixture.libraryNames().contains(QStringLiteral("Sunset")));

    fixture.button(QStringLiteral("Rename Sunset"))->click();
    QDialog* alert = fixture.panel.renameAlert();
    ASSERT_NE(alert, nullptr);
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("Rename name"));
    field->setFocus();
    // The field already holds "Sunset". Without selecting it first, the typed keys would be added
    // to the old name instead of replacing it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Dusk"));
    testing::pressInSheet(*alert, Qt::Key_Return);
    EXPECT_EQ(fixture.libraryNames(), (QStringList { QStringLiteral("Dusk") }));

    fixture.button(QStringLiteral("Rename Dusk"))->click();
    // The alert is fetched again after the second click, because the first pointer belongs to a
    // rename that has ended.
    alert = fixture.panel.renameAlert();
    ASSERT_NE(alert, nullptr);
    // The text is changed before Escape, so the unchanged library shows that the edit was dropped,
    // not that there was nothing to save.
    alert->findChild<QLineEdit*>(QStringLiteral("Rename name"))->setText(QStringLiteral("Dawn"));
    testing::pressInSheet(*alert, Qt::Key_Escape);
    EXPECT_EQ(fixture.libraryNames(), (QStringList { QStringLiteral("Dusk") }));
}

// A name longer than a line edit holds by default (32,767 characters),
// pasted by key into the name field and into the rename alert's field: the
// saved palette keeps the whole of it, and so does the renamed one.
TEST(PalettesPanel, APastedLongNameIsSavedAndRenamedWhole)
{
    PalettesFixture fixture(documentWith(TargetMode::next640));
    const auto longName = [](QChar first) {
        // 39,995 characters is 7,228 over the default limit. The first letter tells the saved name
        // from the renamed one, and the "!" at the last index would be lost by any cut at the end.
        QString name(39995, QLatin1Char('n'));
        name[0] = first;
        name[39994] = QLatin1Char('!');
        return name;
    };
    const QString saved = longName(QLatin1Char('S')), renamed = longName(QLatin1Char('R'));

    auto* name = fixture.panel.findChild<QLineEdit*>(QStringLiteral("Palette name"));
    name->setFocus();
    QApplication::clipboard()->setText(saved);
    QTest::keySequence(name, QKeySequence::Paste);
    EXPECT_EQ(name->text(), saved);
    fixture.button(QStringLiteral("Save to Library"))->click();
    ASSERT_EQ(fixture.library.entries().size(), 1u);
    EXPECT_EQ(fixture.library.entries().front().palette.name, saved.toStdString());

    // The row's name is read from the entry instead of being taken as the full text, since file
    // systems limit file names far below this length. The whole name is checked in the palette
    // itself.
    const QString row = fixture.library.entries().front().baseName();
    fixture.button(QStringLiteral("Rename ") + row)->click();
    QDialog* alert = fixture.panel.renameAlert();
    ASSERT_NE(alert, nullptr);
    auto* field = alert->findChild<QLineEdit*>(QStringLiteral("Rename name"));
    field->setFocus();
    field->selectAll();
    QApplication::clipboard()->setText(renamed);
    QTest::keySequence(field, QKeySequence::Paste);
    EXPECT_EQ(field->text(), renamed);
    QTest::mouseClick(alert->findChild<QPushButton*>(QStringLiteral("Rename confirm")), Qt::LeftButton);
    // Still one entry: the rename replaced the palette and did not add a second.
    ASSERT_EQ(fixture.library.entries().size(), 1u);
    EXPECT_EQ(fixture.library.entries().front().palette.name, renamed.toStdString());
    EXPECT_EQ(fixture.panel.failureAlert(), nullptr);
}

// A name that fits the field but would make the palette's file longer than
// its reader takes is refused as the palette is saved, with the reason: the
// library keeps no file it cannot read again.
TEST(PalettesPanel, ANameTooLongForAPaletteFileIsRefusedAsItIsSaved)
{
    PalettesFixture fixture(documentWith(TargetMode::next640));
    auto* name = fixture.panel.findChild<QLineEdit*>(QStringLiteral("Palette name"));
    // One byte for each "n" means the name alone uses up the largest file size, so any other byte
    // in the file takes it over the limit.
    name->setText(QString(int(PixmoorPalette::maxFileSize), QLatin1Char('n')));
    fixture.button(QStringLiteral("Save to Library"))->click();
    ASSERT_NE(fixture.panel.failureAlert(), nullptr);
    EXPECT_TRUE(fixture.alertText().startsWith(QStringLiteral("The palette could not be saved.")))
        << fixture.alertText().left(200).toStdString();
    EXPECT_TRUE(fixture.alertText().contains(QStringLiteral("give it a shorter name")));
    EXPECT_TRUE(fixture.library.entries().empty());
}

TEST(PalettesPanel, ImportSavesAndLoadsWhatFits)
{
    PalettesFixture fixture(documentWith(TargetMode::next640));
    // An upper-case extension is read; a file without a name inside is saved under its base name.
    const auto gpl = PaletteFileFormat(PaletteFileFormat::gpl).write(shades(16, {}));
    ASSERT_TRUE(gpl);
    fixture.nextPath = fixture.write(QStringLiteral("Blues.GPL"), bytesOf(*gpl));
    // Called directly to check the returned success as well; the second import goes through the
    // button and the chooser. Sixteen colours match the document, so this palette is also loaded.
    ASSERT_TRUE(fixture.panel.importPaletteFile(*fixture.nextPath));
    EXPECT_EQ(fixture.libraryNames(), QStringList { QStringLiteral("Blues") });
    EXPECT_EQ(fixture.editor.document().pixmoorPalette().colours, shades(16).colours);

    // A palette of another size is saved, not loaded, and nothing is said.
    const auto ppal = shades(256, "Big one").written();
    ASSERT_TRUE(ppal);
    // The name inside the file, "Big one", is used instead of the file's base name "other".
    fixture.nextPath = fixture.write(QStringLiteral("other.ppal"), bytesOf(*ppal));
    fixture.button(QStringLiteral("Import Palette File"))->click();
    EXPECT_TRUE(fixture.libraryNames().contains(QStringLiteral("Big one")));
    EXPECT_EQ(fixture.editor.document().pixmoorPalette().colours, shades(16).colours);
    EXPECT_EQ(fixture.panel.failureAlert(), nullptr);
    // Neither import closes the panel, unlike a load from a preset row.
    EXPECT_TRUE(fixture.editor.showPalettes());
}

struct ImportFailureCase {
    const char* name;
    const char* file;
    QByteArray bytes;
    const char* text; // the alert's text starts with it
};

class PalettesPanelImportFailures : public ::testing::TestWithParam<ImportFailureCase> { };

TEST_P(PalettesPanelImportFailures, ShowsThePaletteAlertAndSavesNothing)
{
    const ImportFailureCase& row = GetParam();
    PalettesFixture fixture(documentWith(TargetMode::next640));
    fixture.nextPath = fixture.write(QString::fromLatin1(row.file), row.bytes);
    fixture.button(QStringLiteral("Import Palette File"))->click();
    ASSERT_NE(fixture.panel.failureAlert(), nullptr);
    // Titled "Palette" once: the message inside starts with what went wrong.
    EXPECT_EQ(fixture.panel.failureAlert()->windowTitle(), QStringLiteral("Palette"));
    EXPECT_EQ(fixture.panel.failureAlert()->informativeText(), QString());
    EXPECT_TRUE(fixture.alertText().startsWith(QString::fromUtf8(row.text))) << fixture.alertText().toStdString();
    EXPECT_TRUE(fixture.libraryNames().isEmpty());
    // Pressing the alert's button must also make the panel forget it, since failureAlert() is
    // expected to be null straight afterwards.
    QTest::mouseClick(fixture.panel.failureAlert()->buttons().front(), Qt::LeftButton);
    EXPECT_EQ(fixture.panel.failureAlert(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, PalettesPanelImportFailures,
    ::testing::Values(ImportFailureCase { "unknownExtension", "colours.txt", QByteArray("GIMP Palette\n"),
                          "The file could not be opened because Pixmoor does not read files of this type." },
        ImportFailureCase {
            "notAPalette", "broken.gpl", QByteArray("hello"), "The file does not start with this format's header." },
        ImportFailureCase { "tooLarge", "huge.pal", QByteArray(qsizetype(PixmoorPalette::maxFileSize) + 1, 'x'),
            "The file could not be read, or it is too large to be a palette." }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PalettesPanel, ExportWritesTheChosenFormatOrSaysWhyNot)
{
    PalettesFixture fixture(documentWith(TargetMode::next640));
    auto* menu = fixture.panel.findChild<QMenu*>(QStringLiteral("Export formats"));
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* action : menu->actions())
        titles << action->text();
    // The order matters below, where formats are picked by position: the last is .upl and index 3
    // is .gpl.
    EXPECT_EQ(titles,
        (QStringList { QStringLiteral("Pixmoor palette (.ppal)"), QStringLiteral("Next palette (.nxp)"),
            QStringLiteral("Photoshop colour table (.act)"), QStringLiteral("GIMP palette (.gpl)"),
            QStringLiteral("JASC palette (.pal)"), QStringLiteral("ULA+ registers (.upl)") }));

    fixture.nextPath = fixture.folder.filePath(QStringLiteral("out.upl"));
    menu->actions().back()->trigger();
    EXPECT_EQ(fixture.alertText(), QStringLiteral("This format holds 64 colours; the palette has 16."));
    EXPECT_FALSE(QFile::exists(*fixture.nextPath));
    // The colour count is checked before a path is asked for, so the user does not choose a file
    // that cannot be written.
    EXPECT_EQ(fixture.saveAsked, 0);

    fixture.nextPath = fixture.folder.filePath(QStringLiteral("out.gpl"));
    menu->actions()[3]->trigger();
    QFile written(*fixture.nextPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    const auto read
        = PaletteFileFormat(PaletteFileFormat::gpl)
              .read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), size_t(bytes.size())),
                  "out");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->colours.size(), 16u);
}

TEST(PalettesPanel, DoneClosesThroughTheModel)
{
    PalettesFixture fixture(documentWith(TargetMode::next320));
    QTest::mouseClick(fixture.button(QStringLiteral("Palettes done")), Qt::LeftButton);
    // The button must lower the model's flag as well as hide the panel; otherwise the two would
    // disagree about whether the sheet is open.
    EXPECT_FALSE(fixture.editor.showPalettes());
    EXPECT_FALSE(fixture.panel.isVisible());
}

} // namespace
} // namespace pixmoor
