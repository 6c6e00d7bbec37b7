/*
 * Checks how a NewDocumentChoice survives a trip through QSettings and which choices count as
 * usable. The fixture gives each test an empty settings file, where a test either saves a choice
 * or writes a raw value under the same key, then loads it back. Raw values start as a small JSON
 * object that the table's rows alter, one rule at a time. A stored value that breaks a rule must
 * load as the complete default choice, not as a mixture of stored and default fields. The last
 * test needs no settings and tries the modes that each machine lists.
 */
#include "app/shell/NewDocumentChoice.hpp"

#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace pixmoor {
namespace {

// Uses the base-8 digits of the index as the three channels, so values stay within 0 to 7 and
// colours don't repeat up to 512 entries. Index 100 gives { 4, 4, 1 }: 100 % 8, 12 % 8 and 1 % 8.
PixmoorPalette paletteOf(size_t count)
{
    PixmoorPalette palette;
    palette.name = "Test";
    palette.bits = PixmoorPalette::Bits::rgb333();
    for (size_t i = 0; i < count; ++i)
        palette.colours.push_back({ int64_t(i % 8), int64_t(i / 8 % 8), int64_t(i / 64 % 8) });
    return palette;
}

// Gives the palette as text, since JSON can't hold raw bytes. The result of written() is
// dereferenced unchecked, so pass a count it can write, such as the 16 and 256 used here.
std::string base64Palette(size_t count)
{
    const auto bytes = *paletteOf(count).written();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toBase64().toStdString();
}

// Settings in a file of this test's own folder.
class StoredChoice : public ::testing::Test {
protected:
    QSettings& settings() { return m_settings; }
    void store(const QVariant& value) { m_settings.setValue(QString::fromLatin1(NewDocumentChoice::key), value); }
    // Stores the JSON as bytes, not as a string: load() turns down the same JSON when it is held
    // as text.
    void storeJson(const nlohmann::json& value) { store(QByteArray::fromStdString(value.dump())); }

    // Must be declared before m_settings, whose path is built from it. Destruction runs in
    // reverse, so the settings are written out and closed before the folder is removed.
    QTemporaryDir m_folder;
    QSettings m_settings { m_folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat };
};

TEST_F(StoredChoice, NothingStoredGivesTheDefault)
{
    const NewDocumentChoice choice = NewDocumentChoice::load(settings());
    EXPECT_EQ(choice.format, CanvasFormat(TargetMode::spectrum, 256, 192, true));
    EXPECT_FALSE(choice.palette);
    EXPECT_FALSE(choice.ulaPlus);
    EXPECT_EQ(choice.machine, Machine::spectrum);
    EXPECT_EQ(choice, NewDocumentChoice::defaultChoice());
    EXPECT_TRUE(choice.isUsable());
}

TEST_F(StoredChoice, SavedChoicesLoadEqualPaletteIncluded)
{
    NewDocumentChoice choice;
    choice.format = CanvasFormat(TargetMode::next320, 320, 256, true);
    choice.palette = paletteOf(256);
    choice.machine = Machine::next;
    // An unusable choice would load as the default, and the comparison below would then fail
    // without showing the real cause.
    ASSERT_TRUE(choice.isUsable());
    choice.save(settings());
    EXPECT_EQ(NewDocumentChoice::load(settings()), choice);

    // Saved over the first choice, which had a palette. This one has none, so equality also shows
    // that the earlier palette doesn't linger under the key.
    NewDocumentChoice ula;
    ula.format = CanvasFormat(TargetMode::timexHiColour, 256, 192, false);
    ula.ulaPlus = true;
    // ULA+ is refused with the Timex as machine but accepted in this mode on the Next, so the
    // machine has to be stored along with the mode.
    ula.machine = Machine::next;
    ula.save(settings());
    EXPECT_EQ(NewDocumentChoice::load(settings()), ula);
}

TEST_F(StoredChoice, StoredFormIsCompactJsonUnderTheKey)
{
    NewDocumentChoice choice;
    choice.format = CanvasFormat(TargetMode::next320, 320, 256, true);
    choice.machine = Machine::next;
    choice.save(settings());
    const QVariant value = settings().value(QString::fromLatin1(NewDocumentChoice::key));
    ASSERT_EQ(value.typeId(), QMetaType::QByteArray);
    // Comparing parsed values keeps key order and spacing out of the test. Equality still covers
    // the set of keys, so a choice without a palette must write no "palette" key.
    EXPECT_EQ(nlohmann::json::parse(value.toByteArray().toStdString()),
        nlohmann::json::parse(R"({"format":{"mode":"next320","width":320,"height":256,"halfWidth":true},)"
                              R"("ulaPlus":false,"machine":"next"})"));
}

// One row of the table: a value to store and what load() must make of it.
struct LoadCase {
    const char* name;
    nlohmann::json stored;
    // Expected mode and machine, or none for the default choice.
    std::optional<std::pair<TargetMode, Machine>> loads;
    // Looked at only when loads is set, so rows that fall back to the default leave it out.
    bool hasPalette = false;
};

// Leaves out "machine" and "palette", so a row that adds neither also tests that load() derives
// the machine from the mode: next320 gives the Next, timexHiRes the Timex.
nlohmann::json stored(const char* mode, int64_t width, int64_t height)
{
    return { { "format", { { "mode", mode }, { "width", width }, { "height", height }, { "halfWidth", true } } },
        { "ulaPlus", false } };
}

// Works on its own copy and returns it, so calls can be nested to change several fields. A key
// already present is replaced whole, as the row with the fractional width does with "format".
nlohmann::json with(nlohmann::json value, const char* key, nlohmann::json field)
{
    value[key] = std::move(field);
    return value;
}

// StoredChoice is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LoadingStoredValues : public StoredChoice, public ::testing::WithParamInterface<LoadCase> { };

TEST_P(LoadingStoredValues, UnusableValuesFallBackWhole)
{
    storeJson(GetParam().stored);
    const NewDocumentChoice choice = NewDocumentChoice::load(settings());
    if (!GetParam().loads) {
        // Compares the whole choice, so a load that kept the valid fields and reset just the bad
        // one would fail here.
        EXPECT_EQ(choice, NewDocumentChoice::defaultChoice());
        return;
    }
    EXPECT_EQ(choice.format.mode, GetParam().loads->first);
    EXPECT_EQ(choice.machine, GetParam().loads->second);
    EXPECT_EQ(choice.palette.has_value(), GetParam().hasPalette);
}

// The explicit conversions make the deduced pair hold a TargetMode and a Machine, the types that
// LoadCase::loads expects.
const auto next320 = std::pair { TargetMode(TargetMode::next320), Machine(Machine::next) };

// Neighbouring rows mark where a rule begins. Text that isn't Base64 rejects the whole value,
// while Base64 that doesn't hold a palette merely loads without one. A width of 4097 is one past
// the limit of 4096, and 250 is 31 cells of 8 pixels with 2 left over.
INSTANTIATE_TEST_SUITE_P(Table, LoadingStoredValues,
    ::testing::Values(LoadCase { "missing machine, next320", stored("next320", 320, 256), next320 },
        LoadCase { "missing machine, timexHiRes", stored("timexHiRes", 512, 192),
            std::pair { TargetMode(TargetMode::timexHiRes), Machine(Machine::timex) } },
        LoadCase { "legacy layer 2", with(stored("nextLayer2", 256, 192), "machine", "next"), std::nullopt },
        LoadCase { "mode not on the machine", with(stored("next320", 320, 256), "machine", "spectrum"), std::nullopt },
        LoadCase {
            "palette in spectrum", with(stored("spectrum", 256, 192), "palette", base64Palette(256)), std::nullopt },
        LoadCase { "palette in timexHiColour", with(stored("timexHiColour", 256, 192), "palette", base64Palette(256)),
            std::nullopt },
        LoadCase { "palette in timexHiRes", with(stored("timexHiRes", 512, 192), "palette", base64Palette(256)),
            std::nullopt },
        LoadCase {
            "256 colours in next640", with(stored("next640", 640, 256), "palette", base64Palette(256)), std::nullopt },
        LoadCase {
            "256 colours in next320", with(stored("next320", 320, 256), "palette", base64Palette(256)), next320, true },
        LoadCase { "16 colours in next640", with(stored("next640", 640, 256), "palette", base64Palette(16)),
            std::pair { TargetMode(TargetMode::next640), Machine(Machine::next) }, true },
        LoadCase {
            "palette not Base64", with(stored("next320", 320, 256), "palette", "*** not base64 ***"), std::nullopt },
        LoadCase { "palette bytes not a palette", with(stored("next320", 320, 256), "palette", "aGVsbG8="), next320 },
        LoadCase { "ULA+ on the Timex", with(with(stored("spectrum", 256, 192), "ulaPlus", true), "machine", "timex"),
            std::nullopt },
        LoadCase { "ULA+ in timexHiColour on the Next",
            with(with(stored("timexHiColour", 256, 192), "ulaPlus", true), "machine", "next"),
            std::pair { TargetMode(TargetMode::timexHiColour), Machine(Machine::next) } },
        LoadCase { "ULA+ in a palette mode", with(stored("next320", 320, 256), "ulaPlus", true), std::nullopt },
        LoadCase { "no halfWidth",
            { { "format", { { "mode", "next320" }, { "width", 320 }, { "height", 256 } } }, { "ulaPlus", false } },
            std::nullopt },
        LoadCase { "no ulaPlus", { { "format", stored("next320", 320, 256)["format"] } }, std::nullopt },
        LoadCase { "width 4097", stored("next320", 4097, 256), std::nullopt },
        LoadCase { "width 0", stored("next320", 0, 256), std::nullopt },
        LoadCase { "width off the cells", stored("spectrum", 250, 192), std::nullopt },
        LoadCase { "huge width", stored("next320", std::numeric_limits<int64_t>::max(), 256), std::nullopt },
        LoadCase { "fractional width",
            with(stored("next320", 320, 256), "format",
                { { "mode", "next320" }, { "width", 320.5 }, { "height", 256 }, { "halfWidth", true } }),
            std::nullopt },
        LoadCase { "unknown mode", stored("c64", 320, 200), std::nullopt },
        LoadCase { "unknown machine", with(stored("next320", 320, 256), "machine", "amiga"), std::nullopt },
        LoadCase { "machine not text", with(stored("next320", 320, 256), "machine", 2), std::nullopt },
        LoadCase { "not an object", nlohmann::json::array({ 1, 2 }), std::nullopt },
        LoadCase { "unknown keys ignored", with(stored("next320", 320, 256), "colour", "blue"), next320 }),
    [](const auto& info) {
        // GoogleTest doesn't accept spaces or signs in a test name, so "ULA+ on the Timex" becomes
        // "ULA__on_the_Timex". Names must still differ from one another after this replacement.
        std::string name = info.param.name;
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST_F(StoredChoice, ValuesThatAreNotDataGiveTheDefault)
{
    // The same JSON loads as next320 when stored as bytes, so it is the string type that makes
    // load() refuse it here.
    store(QStringLiteral(R"({"format":{"mode":"next320","width":320,"height":256,"halfWidth":true},"ulaPlus":false})"));
    EXPECT_EQ(NewDocumentChoice::load(settings()), NewDocumentChoice::defaultChoice());
    store(QByteArray("not json at all {"));
    EXPECT_EQ(NewDocumentChoice::load(settings()), NewDocumentChoice::defaultChoice());
    store(QByteArray(int(NewDocumentChoice::maxStoredSize) + 1, ' '));
    EXPECT_EQ(NewDocumentChoice::load(settings()), NewDocumentChoice::defaultChoice());
}

// Tries each mode a machine lists, with no size given so that make() supplies one. nextLayer2 is
// the exception: a machine may list it, but a new document can't use it.
TEST(NewDocumentChoiceUsability, DefaultAndEveryMachineModeAreUsable)
{
    EXPECT_TRUE(NewDocumentChoice::defaultChoice().isUsable());
    EXPECT_TRUE(NewDocumentChoice::defaultChoice().format.halfWidth);
    for (const Machine machine : Machine::allCases())
        for (const TargetMode mode : machine.modes()) {
            NewDocumentChoice choice;
            choice.format = CanvasFormat::make(mode, std::nullopt, std::nullopt, true);
            choice.machine = machine;
            EXPECT_EQ(choice.isUsable(), mode != TargetMode::nextLayer2) << machine.rawValue() << mode.rawValue();
        }
}

} // namespace
} // namespace pixmoor
