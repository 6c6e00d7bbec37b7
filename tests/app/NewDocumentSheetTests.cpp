/*
 * Drives the New Document sheet through its real widgets, found by object name, and compares what
 * they show with the form, the resulting choice and the callback's argument. Input goes in as
 * clicks, keys and combo box picks, so the sheet's own signal handling carries a change from a
 * control to form() and choice(). Tests that ask about visibility show the sheet first, since a
 * child of a hidden window never counts as visible. Those that measure the layout also flush
 * posted events before measuring. Palettes come from presets or from a library, which may change
 * while the sheet is open.
 */
#include "app/shell/NewDocumentSheet.hpp"

#include "PostedEvents.hpp"
#include "app/shell/PaletteLibrary.hpp"
#include "formats/palettes/PresetPalette.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace pixmoor {
namespace {

// Searches by object name through the sheet's whole tree of children. A missing control is
// recorded as a failure but null is still returned, since a function with a result can't use
// ASSERT; a caller that dereferences it then crashes after the name has been reported.
template <typename Widget> Widget* control(const QWidget& sheet, const char* name)
{
    auto* found = sheet.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Picks a row of a combo box the way a user does: opening it and choosing.
void pick(QComboBox* box, const QString& text)
{
    // findText gives -1 for a text not in the list. The assertion below leaves only this helper,
    // so the calling test carries on after a failed pick.
    const int row = box->findText(text);
    ASSERT_GE(row, 0) << text.toStdString();
    // Setting the index in code doesn't emit activated, which Qt reserves for a user's choice, so
    // the signal is sent by hand afterwards. Without it a handler connected to activated would not
    // run.
    box->setCurrentIndex(row);
    emit box->activated(row);
}

// Types over the old number one key at a time, so the sheet can react to the values in between.
// selectAll leaves out a spin box's suffix, such as " wide", and Tab leaves the field as a user
// would.
void typeInto(QSpinBox* box, int value)
{
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
    QTest::keyClick(box, Qt::Key_Tab);
}

NewDocumentChoice nextChoice(std::optional<PixmoorPalette> palette)
{
    NewDocumentChoice choice;
    choice.format = CanvasFormat(TargetMode::next320, 320, 256, true);
    choice.machine = Machine::next;
    choice.palette = std::move(palette);
    return choice;
}

// Borrows a preset's 256-colour palette for its other fields and overwrites the colours. The shade
// shifts the first channel, so index 0 is { 1, 0, 7 } for shade 1 and { 5, 0, 7 } for shade 5;
// shades that differ by a multiple of 8 would give equal palettes. The name is "Mine" whatever the
// shade or count.
PixmoorPalette libraryPalette(int64_t colours, int64_t shade)
{
    PixmoorPalette palette = *PresetPalette(PresetPalette::pico8).palette(256);
    palette.name = "Mine";
    for (int64_t index = 0; index < int64_t(palette.colours.size()); ++index)
        palette.colours[size_t(index)] = { (index + shade) % 8, index % 8, 7 };
    // Cuts the palette down last, so a count of 16 keeps the first 16 colours. Keep the count at
    // 256 or below, as growing would add entries the loop never filled.
    palette.colours.resize(size_t(colours));
    return palette;
}

// A shown sheet on the default choice that counts what it creates.
struct CreatingSheet {
    // The members are built before this body runs, so the sheet already exists when it is shown.
    CreatingSheet() { sheet.show(); }

    // These two come before the sheet because its callback writes to them: they are ready before
    // it is built and outlive it. The tests also unpack the members in this order with structured
    // bindings. The callback keeps this pointer, so the object must stay where it was made.
    int calls = 0;
    NewDocumentChoice created;
    NewDocumentSheet sheet { NewDocumentChoice::defaultChoice(), {}, [this](const NewDocumentChoice& choice) {
                                ++calls;
                                created = choice;
                            } };
};

TEST(NewDocumentSheet, OpensOnTheChoiceAndCreatesItOnce)
{
    CreatingSheet shown;
    // Bound by reference, so calls and created show what the callback writes later.
    auto& [calls, created, sheet] = shown;
    EXPECT_EQ(control<QComboBox>(sheet, "New document target")->currentText(), QStringLiteral("ZX Spectrum"));
    EXPECT_EQ(control<QSpinBox>(sheet, "New document width stepper")->text(), QStringLiteral("256 wide"));
    EXPECT_EQ(control<QSpinBox>(sheet, "New document height stepper")->text(), QStringLiteral("192 high"));
    EXPECT_EQ(control<QComboBox>(sheet, "New document palette")->currentText(), QStringLiteral("Spectrum colours"));
    // The sheet is visible at this point, so a false result means that the label itself is hidden.
    EXPECT_FALSE(control<QLabel>(sheet, "New document message")->isVisible());

    QPushButton* create = control<QPushButton>(sheet, "New document create");
    ASSERT_TRUE(create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(created, NewDocumentChoice::defaultChoice());
    EXPECT_FALSE(sheet.isVisible());
}

// Return confirms from wherever the focus is in the form, Escape cancels.
TEST(NewDocumentSheet, ReturnCreatesAndEscapeCancels)
{
    CreatingSheet shown;
    auto& [calls, created, sheet] = shown;
    auto* width = control<QSpinBox>(sheet, "New document width stepper");
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("128"));
    // Return arrives with no Tab before it, so this one key has to take over the typed 128 and
    // confirm the sheet as well.
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(created.format.width, 128);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());

    // A second sheet is needed because the first has already been accepted and closed.
    CreatingSheet cancelled;
    auto* target = control<QComboBox>(cancelled.sheet, "New document target");
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(cancelled.sheet.result(), QDialog::Rejected);
    EXPECT_FALSE(cancelled.sheet.isVisible());
}

TEST(NewDocumentSheet, CancelNeverCreates)
{
    int calls = 0;
    NewDocumentSheet sheet(NewDocumentChoice::defaultChoice(), {}, [&](const NewDocumentChoice&) { ++calls; });
    sheet.show();
    QTest::mouseClick(control<QPushButton>(sheet, "New document cancel"), Qt::LeftButton);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

TEST(NewDocumentSheet, MachineAndModeKeepTheFormConsistent)
{
    NewDocumentChoice start = nextChoice(PresetPalette(PresetPalette::pico8).palette(256));
    // An empty callback is enough here, as this test never confirms the sheet.
    NewDocumentSheet sheet(start, {}, {});
    sheet.show();
    // The choice carries a palette but no record of where it came from, so the sheet must
    // recognise the preset itself. The "preset:" prefix sets its name apart from a library
    // palette's plain one.
    EXPECT_EQ(sheet.form().paletteName, QStringLiteral("preset:pico8"));

    // Next to Spectrum: the ULA mode at its own size, the palette name gone.
    pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("ZX Spectrum"));
    EXPECT_EQ(sheet.form().mode, TargetMode::spectrum);
    EXPECT_EQ(sheet.form().width, 256);
    EXPECT_EQ(sheet.form().height, 192);
    EXPECT_FALSE(sheet.form().paletteName);
    EXPECT_EQ(control<QComboBox>(sheet, "New document palette")->currentText(), QStringLiteral("Spectrum colours"));

    // ULA+ on, then the Timex: ULA+ off and no palette control.
    pick(control<QComboBox>(sheet, "New document palette"), QStringLiteral("ULA+ (64 colours)"));
    EXPECT_TRUE(sheet.choice().ulaPlus);
    pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("Timex"));
    EXPECT_FALSE(sheet.form().ulaPlus);
    EXPECT_FALSE(control<QComboBox>(sheet, "New document palette")->isVisible());

    // Sprites: 16 × 16 in steps of 16.
    pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("ZX Spectrum Next"));
    auto* mode = control<QComboBox>(sheet, "New document mode");
    pick(mode, QString::fromUtf8(TargetMode(TargetMode::sprites4).shortTitle().data()));
    auto* width = control<QSpinBox>(sheet, "New document width stepper");
    EXPECT_EQ(width->value(), 16);
    EXPECT_EQ(width->singleStep(), 16);
    EXPECT_EQ(width->minimum(), 16);
    EXPECT_EQ(width->maximum(), 4096);
    // One Up key adds a single step, so 16 becomes 32.
    QTest::keyClick(width, Qt::Key_Up);
    EXPECT_EQ(sheet.form().width, 32);
}

TEST(NewDocumentSheet, ReasonTextsForUnusableSettings)
{
    NewDocumentSheet sheet(NewDocumentChoice::defaultChoice(), {}, {});
    sheet.show();
    auto* message = control<QLabel>(sheet, "New document message");
    auto* create = control<QPushButton>(sheet, "New document create");

    // 250 is no whole number of 8-pixel cells.
    typeInto(control<QSpinBox>(sheet, "New document width stepper"), 250);
    // The form keeps the number as typed instead of rounding it to a whole cell; the message and
    // the disabled button are what stop it from being used.
    EXPECT_EQ(sheet.form().width, 250);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Sizes are whole 8 × 8 steps, up to 4096."));
    EXPECT_FALSE(create->isEnabled());

    // 248 is 31 cells of 8 pixels, so the message goes and the button comes back without any other
    // change.
    typeInto(control<QSpinBox>(sheet, "New document width stepper"), 248);
    EXPECT_FALSE(message->isVisible());
    EXPECT_TRUE(create->isEnabled());

    // A choice the machine cannot take (only reachable from a form made in code).
    NewDocumentChoice unusable = NewDocumentChoice::defaultChoice();
    unusable.machine = Machine::timex;
    unusable.ulaPlus = true;
    EXPECT_EQ(
        NewDocumentForm::message(unusable), QStringLiteral("This machine, mode and palette can't be used together."));
    // 5000 is 625 whole steps of 8 but lies above 4096. The machine and ULA+ still clash, so this
    // also shows that the size is reported ahead of the combination.
    unusable.format.height = 5000;
    EXPECT_EQ(NewDocumentForm::message(unusable), QStringLiteral("Sizes are whole 8 × 8 steps, up to 4096."));
}

// The empty height between the lowest control or message the sheet shows
// and its buttons.
int bandAboveButtons(const NewDocumentSheet& sheet)
{
    // Only direct children are compared, because a widget's geometry is relative to its parent and
    // deeper ones would use other coordinates. Hidden children are skipped, so the sheet must be
    // shown and laid out before the call.
    const auto* buttons = sheet.findChild<QDialogButtonBox*>();
    int lowest = 0;
    for (const QWidget* child : sheet.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != buttons && child->isVisible())
            lowest = std::max(lowest, child->geometry().bottom());
    // QRect::bottom() is top + height - 1, so widgets that touch give 1, not 0: a child at 100
    // with height 20 ends at 119, and buttons at 120 leave 1. The same offset is in both sheets
    // compared, so it doesn't affect the result.
    return buttons->geometry().top() - lowest;
}

// A named series of user actions on a sheet that is already shown. The name becomes part of the
// test's name, so it must be unique and free of spaces.
struct BandCase {
    const char* name;
    std::function<void(NewDocumentSheet&)> change;
};

class NewDocumentBands : public ::testing::TestWithParam<BandCase> { };

// Whatever rows and message a change hides, the sheet closes up over them,
// and it makes room for those a change shows: it ends as a sheet opened on
// the choice it ends with, with no wider band above its buttons.
TEST_P(NewDocumentBands, NoEmptyBandAfterAChange)
{
    // Qt posts layout work as events. The first flush lets the sheet settle at its opening size,
    // so that the change has to resize it; the second finishes the layout before anything is
    // measured.
    NewDocumentSheet sheet(NewDocumentChoice::defaultChoice(), {}, {});
    sheet.show();
    flushPostedEvents();
    GetParam().change(sheet);
    flushPostedEvents();

    // Built from the choice the changed sheet ended with, so both show the same settings and
    // differ only in how they got there.
    NewDocumentSheet fresh(sheet.choice(), {}, {});
    fresh.show();
    flushPostedEvents();
    EXPECT_LE(bandAboveButtons(sheet), bandAboveButtons(fresh));
    // Nor is anything cut: the sheet is as tall as the fresh one.
    EXPECT_EQ(sheet.height(), fresh.height());
}

INSTANTIATE_TEST_SUITE_P(Changes, NewDocumentBands,
    ::testing::Values(BandCase { "timexHidesThePalette",
                          [](NewDocumentSheet& sheet) {
                              pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("Timex"));
                          } },
        // Typed a key at a time: "1", "10" and "108" are no whole cells, and
        // the message shows and goes again.
        BandCase { "typed1920By1080",
            [](NewDocumentSheet& sheet) {
                typeInto(control<QSpinBox>(sheet, "New document width stepper"), 1920);
                typeInto(control<QSpinBox>(sheet, "New document height stepper"), 1080);
            } },
        BandCase { "timexThenTyped1920By1080",
            [](NewDocumentSheet& sheet) {
                pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("Timex"));
                typeInto(control<QSpinBox>(sheet, "New document width stepper"), 1920);
                typeInto(control<QSpinBox>(sheet, "New document height stepper"), 1080);
            } },
        BandCase { "nextBackToSpectrum",
            [](NewDocumentSheet& sheet) {
                // The three picks follow one another without a flush, so layout work may still be
                // pending from one when the next arrives. The last returns to the target the sheet
                // opened on.
                pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("ZX Spectrum Next"));
                pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("Timex"));
                pick(control<QComboBox>(sheet, "New document target"), QStringLiteral("ZX Spectrum"));
            } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NewDocumentSheet, LibraryPalettesOfTheModesColourCount)
{
    // Both palettes carry the name "Mine" inside, so the texts expected below come from the
    // library entries' own names.
    const PixmoorPalette mine = libraryPalette(256, 1);
    const PixmoorPalette small = libraryPalette(16, 2);
    std::vector<LibraryPalette> library { { QStringLiteral("Mine"), mine }, { QStringLiteral("Small"), small } };

    // The mode takes 256 colours, so the sheet selects the library entry equal to the stored
    // palette and leaves the 16-colour one out of the list.
    NewDocumentSheet sheet(nextChoice(mine), library, {});
    sheet.show();
    auto* palette = control<QComboBox>(sheet, "New document palette");
    EXPECT_EQ(palette->currentText(), QStringLiteral("Mine"));
    EXPECT_EQ(palette->findText(QStringLiteral("Small")), -1);
    EXPECT_EQ(sheet.choice().palette, mine);

    // The selected palette leaves the library: no palette, the name kept.
    sheet.setLibrary({ { QStringLiteral("Small"), small } });
    EXPECT_EQ(sheet.form().paletteName, QStringLiteral("Mine"));
    EXPECT_FALSE(sheet.choice().palette);
    EXPECT_EQ(palette->currentText(), QStringLiteral("Hardware default"));

    // A stored palette found nowhere reopens on the hardware default.
    NewDocumentSheet other(nextChoice(libraryPalette(256, 5)), library, {});
    EXPECT_FALSE(other.form().paletteName);
    EXPECT_FALSE(other.choice().palette);
}

TEST(NewDocumentSheet, TheOpenedSheetOffersTheLibraryAsItChanges)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PaletteLibrary library(folder.path());
    ASSERT_TRUE(library.save(libraryPalette(256, 1), QStringLiteral("Mine")));
    {
        // Puts a Next choice in the application's settings before the sheet opens on it, so that
        // the list takes 256-colour palettes. The inner block ends the QSettings object first,
        // which writes the value out.
        QSettings settings;
        nextChoice(std::nullopt).save(settings);
    }
    std::optional<NewDocumentChoice> created;
    // A QPointer turns null when its object is destroyed, which lets the last check see that the
    // sheet is gone.
    QPointer<NewDocumentSheet> sheet = NewDocumentSheet::openOnStoredChoice(
        [&](const NewDocumentChoice& choice) { created = choice; }, nullptr, library);
    auto* palette = control<QComboBox>(*sheet, "New document palette");
    EXPECT_GE(palette->findText(QStringLiteral("Mine")), 0);

    // Saved while the sheet is open (from a Palettes sheet): offered at once.
    PixmoorPalette ocean = libraryPalette(256, 3);
    ASSERT_TRUE(library.save(ocean, QStringLiteral("Ocean")));
    // The palette was saved while still named "Mine". The one created must bear the name it was
    // saved under, so the expected value is renamed after the save.
    ocean.name = "Ocean";
    pick(palette, QStringLiteral("Ocean"));
    QTest::mouseClick(control<QPushButton>(*sheet, "New document create"), Qt::LeftButton);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->palette, ocean);
    // A deferred delete waits for the event loop, which a test body doesn't return to, so it is
    // carried out here. The palette pointer above is dangling from then on.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull()) << "the sheet deletes itself when closed";
}

TEST(NewDocumentSheet, TheSharedLibraryOfTestsLiesInTheirOwnFolder)
{
    // Tests must never write a "Palettes" folder into the user's own data.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as an empty string, and any path starts with that, so the check
    // below would prove nothing without this one.
    ASSERT_FALSE(data.isEmpty());
    const auto folder = PaletteLibrary::shared().directoryURL();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->startsWith(data)) << folder->toStdString();
}

TEST(NewDocumentSheet, Next640OffersOnlySixteenColourPalettes)
{
    const PixmoorPalette small = libraryPalette(16, 2);
    NewDocumentChoice choice = nextChoice(std::nullopt);
    choice.format = CanvasFormat(TargetMode::next640, 640, 256, true);
    NewDocumentSheet sheet(choice, { { QStringLiteral("Small"), small } }, {});
    auto* palette = sheet.findChild<QComboBox*>(QStringLiteral("New document palette"));
    for (const PresetPalette preset : PresetPalette::allCases()) {
        // A preset with no 16-colour form gives no value. The comparison runs both ways: presets
        // that fit must be listed, and those that don't must be absent.
        const bool fits = preset.palette(16).has_value();
        EXPECT_EQ(palette->findText(QString::fromUtf8(preset.name().data())) >= 0, fits);
    }
    pick(palette, QStringLiteral("Small"));
    EXPECT_EQ(sheet.choice().palette, small);
}

} // namespace
} // namespace pixmoor
