/*
 * Pins down how brush mode settings are written to JSON, read back and judged valid. Decoding and
 * validity are separate stages: decodeJson refuses text whose shape, types or byte ranges are
 * wrong and names the error, while isValid compares an already decoded value with a canvas format,
 * so the same settings can be valid in one mode and invalid in another. Fitting the default ramps
 * links the two, as it turns untouched 0 to 7 ramps into ones the mode's colours can hold. The
 * perspective part has its own ranges, tested both alone and through the settings that contain it.
 */
#include "document/CanvasFormat.hpp"
#include "document/Json.hpp"
#include "paint/BrushModeSettings.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace pixmoor;

// These strings are what the JSON stores under "mode", so changing a spelling breaks the reading
// of stored settings. The order matters too, because the names are compared as one list.
TEST(BrushPaintMode, RawValuesInDeclarationOrderAndPixelEffects)
{
    std::vector<std::string_view> names;
    for (BrushPaintMode mode : BrushPaintMode::allCases()) {
        names.push_back(mode.rawValue());
        EXPECT_EQ(BrushPaintMode::fromRawValue(mode.rawValue()), mode);
        EXPECT_EQ(mode.isPixelEffect(),
            mode == BrushPaintMode::smear || mode == BrushPaintMode::blend || mode == BrushPaintMode::smooth);
    }
    EXPECT_EQ(names,
        (std::vector<std::string_view> {
            "Matte", "Colour", "Opaque", "Shade", "Cycle", "MultiCycle", "Smear", "Blend", "Smooth" }));
    // Lookup is exact: neither a difference in case nor an added space is forgiven.
    EXPECT_FALSE(BrushPaintMode::fromRawValue("matte"));
    EXPECT_FALSE(BrushPaintMode::fromRawValue("Multi Cycle"));
}

// The optional members (perspective, helpers, showFrames, showAssets) leave no key behind while
// unset. The compact text has its keys in alphabetical order, because nlohmann::json keeps objects
// sorted by key; that is why "enabled" comes before "first" there.
TEST(BrushModeSettings, DefaultJsonIsExactlyModeRampsAndReverse)
{
    nlohmann::json ramp { { "first", 0 }, { "last", 7 }, { "enabled", false } };
    nlohmann::json expected { { "mode", "Matte" }, { "ramps", nlohmann::json::array() }, { "reverse", false } };
    for (int i = 0; i < 6; ++i)
        expected["ramps"].push_back(ramp);
    EXPECT_EQ(nlohmann::json(BrushModeSettings {}), expected);
    EXPECT_EQ(encodeCompact(BrushModeSettings {}),
        R"({"mode":"Matte","ramps":[{"enabled":false,"first":0,"last":7},{"enabled":false,"first":0,"last":7},)"
        R"({"enabled":false,"first":0,"last":7},{"enabled":false,"first":0,"last":7},)"
        R"({"enabled":false,"first":0,"last":7},{"enabled":false,"first":0,"last":7}],"reverse":false})");
    EXPECT_EQ(
        decodeJson<BrushModeSettings>(std::string_view(encodeCompact(BrushModeSettings {}))), BrushModeSettings {});
}

TEST(BrushModeSettings, NonDefaultOptionsRoundTrip)
{
    BrushModeSettings settings;
    settings.mode = BrushPaintMode::multiCycle;
    settings.ramps[0] = { 2, 6, true };
    // A ramp may run backwards, here from 200 down to 3, and the codec must keep that order
    // instead of sorting the ends.
    settings.ramps[5] = { 200, 3, false };
    settings.reverse = true;
    PerspectiveSettings perspective;
    perspective.enabled = true;
    // The fractions in this test are sums of powers of two, so they are exact in a double and the
    // comparison after the round trip needs no tolerance.
    perspective.pitch = -33.25;
    perspective.depth = 100.5;
    perspective.brushScale = 0.125;
    perspective.centreY = -12.5;
    perspective.showGrid = false;
    perspective.gridSpacing = 7;
    settings.perspective = perspective;
    auto helpers = DrawingHelpers::forMode(TargetMode::spectrum);
    helpers.constraint = DrawingConstraint::octants;
    helpers.grid.snapAttributes = true;
    helpers.grid.originX = 4;
    settings.helpers = helpers;
    settings.showFrames = false;
    settings.showAssets = true;

    auto decoded = decodeJson<BrushModeSettings>(std::string_view(encodeCompact(settings)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, settings);
    // centreX was left unset while centreY was set, so the two must be stored independently. An
    // unset one is omitted from the JSON, not written as null.
    EXPECT_FALSE(decoded->perspective->centreX);
    EXPECT_EQ(decoded->perspective->centreY, -12.5);
    auto json = nlohmann::json::parse(encodeCompact(settings));
    EXPECT_FALSE(json["perspective"].contains("centreX"));
}

struct BadOptions {
    const char* name;
    const char* text;
    JsonError error;
};

class BrushModeSettingsDecoding : public testing::TestWithParam<BadOptions> { };

// The ASSERT has to come before error() is read, since a successful result holds no error to
// compare.
TEST_P(BrushModeSettingsDecoding, FailsWithItsNamedError)
{
    auto result = decodeJson<BrushModeSettings>(std::string_view(GetParam().text));
    ASSERT_FALSE(result) << GetParam().name;
    EXPECT_EQ(result.error(), GetParam().error) << GetParam().name;
}

// Expands to a string literal, so the compiler joins it with the literals next to it. Only a
// literal may stand beside it, not a variable.
#define RAMP R"({"first":0,"last":7,"enabled":false})"

// The rows separate four kinds of failure. Text that does not parse is syntax, an absent required
// key is keyNotFound, and a wrong JSON type is typeMismatch, which includes 1.5 where an integer
// is wanted. A value of the right type that is not allowed is dataCorrupted, such as 256 or -1 for
// a byte. The helpers row also has an empty grid, yet expects dataCorrupted, so the constraint
// must be reported before the grid's absent keys.
INSTANTIATE_TEST_SUITE_P(Table, BrushModeSettingsDecoding,
    testing::Values(BadOptions { "not json", R"({"mode":)", JsonError::syntax },
        BadOptions { "not an object", R"([1,2])", JsonError::typeMismatch },
        BadOptions { "missing mode", R"({"ramps":[],"reverse":false})", JsonError::keyNotFound },
        BadOptions { "missing reverse", R"({"mode":"Matte","ramps":[]})", JsonError::keyNotFound },
        BadOptions { "unknown mode", R"({"mode":"Paint","ramps":[],"reverse":false})", JsonError::dataCorrupted },
        BadOptions { "mode as number", R"({"mode":3,"ramps":[],"reverse":false})", JsonError::typeMismatch },
        BadOptions { "ramps not array", R"({"mode":"Matte","ramps":{},"reverse":false})", JsonError::typeMismatch },
        BadOptions { "ramp end above a byte",
            R"({"mode":"Matte","ramps":[{"first":0,"last":256,"enabled":true}],"reverse":false})",
            JsonError::dataCorrupted },
        BadOptions { "negative ramp end",
            R"({"mode":"Matte","ramps":[{"first":-1,"last":7,"enabled":true}],"reverse":false})",
            JsonError::dataCorrupted },
        BadOptions { "fractional ramp end",
            R"({"mode":"Matte","ramps":[{"first":1.5,"last":7,"enabled":true}],"reverse":false})",
            JsonError::typeMismatch },
        BadOptions { "ramp without enabled", R"({"mode":"Matte","ramps":[{"first":1,"last":7}],"reverse":false})",
            JsonError::keyNotFound },
        BadOptions { "reverse as number", R"({"mode":"Matte","ramps":[],"reverse":0})", JsonError::typeMismatch },
        BadOptions { "showFrames as string", R"({"mode":"Matte","ramps":[],"reverse":false,"showFrames":"yes"})",
            JsonError::typeMismatch },
        BadOptions { "perspective without gridSpacing",
            R"({"mode":"Matte","ramps":[],"reverse":false,"perspective":{"enabled":true,"pitch":0,"yaw":0,"roll":0,"depth":0,"brushScale":1,"showGrid":true}})",
            JsonError::keyNotFound },
        BadOptions { "helpers with unknown constraint",
            R"({"mode":"Matte","ramps":[],"reverse":false,"helpers":{"constraint":"Diagonal","squareShapes":false,"grid":{}}})",
            JsonError::dataCorrupted },
        BadOptions { "grid spacing as float",
            R"({"mode":"Matte","ramps":[],"reverse":false,"helpers":{"constraint":"Free","squareShapes":false,"grid":{"spacingX":8.5,"spacingY":8,"originX":0,"originY":0,"snapDrawing":false,"snapPlacement":false,"snapAttributes":false,"showCustom":true,"showPixels":false,"showAttributes":true}}})",
            JsonError::typeMismatch }),
    [](const auto& info) {
        std::string name = info.param.name;
        // GoogleTest accepts only letters, digits and underscores in parameter names, so "not
        // json" becomes "not_json". The names must also stay distinct after this change.
        std::ranges::replace(name, ' ', '_');
        return name;
    });

TEST(BrushModeSettings, DecodingLeavesValidityToIsValid)
{
    // Five ramps, a ramp end of 9 in a Spectrum document and an out-of-range
    // perspective all decode; `isValid` refuses them.
    auto five = decodeJson<BrushModeSettings>(std::string_view(
        R"({"mode":"Smooth","ramps":[)" RAMP "," RAMP "," RAMP "," RAMP "," RAMP R"(],"reverse":true})"));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->ramps.size(), 5u);
    EXPECT_FALSE(five->isValid(CanvasFormat()));
    // An empty initialiser gives the default ramp of 0 to 7, disabled. It brings the count to six,
    // which is all that kept the settings from being valid.
    five->ramps.push_back({});
    EXPECT_TRUE(five->isValid(CanvasFormat()));

    // A null optional reads the same as an absent one and an unknown key is skipped, so six
    // default ramps compare equal to default settings.
    auto missingOptionals = decodeJson<BrushModeSettings>(
        std::string_view(R"({"mode":"Matte","ramps":[)" RAMP "," RAMP "," RAMP "," RAMP "," RAMP "," RAMP
                         R"(],"reverse":false,"showAssets":null,"extra":1})"));
    ASSERT_TRUE(missingOptionals);
    EXPECT_EQ(*missingOptionals, BrushModeSettings {});
}

TEST(BrushModeSettings, ValidityFollowsTheModesRampLimit)
{
    struct Case {
        TargetMode mode;
        uint8_t highest; // the highest ramp end that is still valid
    };
    for (auto c : { Case { TargetMode::spectrum, 7 }, Case { TargetMode::timexHiColour, 7 },
             Case { TargetMode::next640, 15 }, Case { TargetMode::timexHiRes, 1 }, Case { TargetMode::next320, 255 },
             Case { TargetMode::sprites4, 255 } }) {
        CanvasFormat format(c.mode, c.mode.width(), c.mode.height(), false);
        BrushModeSettings settings;
        // The ramps are zeroed first because their default end of 7 would already be invalid in
        // Timex Hi-Res, where 1 is the highest.
        for (auto& ramp : settings.ramps)
            ramp = { 0, 0, false };
        // The first end is above the last, so this also shows that validity does not depend on the
        // order of the ends.
        settings.ramps[3] = { c.highest, 0, false };
        EXPECT_TRUE(settings.isValid(format)) << c.mode.rawValue();
        // 255 + 1 would wrap to 0 in a uint8_t and give a valid ramp, so modes that accept a full
        // byte skip this half.
        if (c.highest < 255) {
            // Disabled ramps are checked too.
            settings.ramps[3] = { 0, static_cast<uint8_t>(c.highest + 1), false };
            EXPECT_FALSE(settings.isValid(format)) << c.mode.rawValue();
        }
    }

    BrushModeSettings settings;
    settings.perspective = PerspectiveSettings {};
    EXPECT_TRUE(settings.isValid(CanvasFormat()));
    settings.perspective->depth = 2048.5;
    EXPECT_FALSE(settings.isValid(CanvasFormat()));
    // The bad perspective must go first, otherwise it would decide the results that follow instead
    // of the helpers.
    settings.perspective.reset();
    settings.helpers = DrawingHelpers::forMode(TargetMode::next320);
    settings.helpers->grid.snapAttributes = true;
    EXPECT_TRUE(settings.isValid(CanvasFormat()));
    // The helpers were built for this very mode, yet attribute snapping makes them invalid here,
    // while the default format accepts it.
    EXPECT_FALSE(settings.isValid(CanvasFormat(TargetMode::next320, 320, 256, false)));
}

// The defaults of a new part are valid in every mode, Timex Hi-Res with its two
// colours included; old unfitted defaults are fitted, other ramps are kept.
TEST(BrushModeSettings, DefaultsForAModeFitItsColours)
{
    for (const TargetMode mode : TargetMode::allCases()) {
        const CanvasFormat format(mode, mode.width(), mode.height(), false);
        const BrushModeSettings defaults = BrushModeSettings::forMode(mode);
        EXPECT_TRUE(defaults.isValid(format)) << mode.rawValue();
        // Fitting a second time changes nothing, so it can be applied to settings that are already
        // fitted.
        EXPECT_EQ(defaults.withDefaultRampsFitted(mode), defaults) << mode.rawValue();
        const ColourRamp fitted
            = mode == TargetMode::timexHiRes ? ColourRamp { 0, 1, false } : ColourRamp { 0, 7, false };
        EXPECT_EQ(defaults.ramps, std::vector<ColourRamp>(ColourRamp::standardCount, fitted)) << mode.rawValue();
        EXPECT_EQ(BrushModeSettings().withDefaultRampsFitted(mode), defaults) << mode.rawValue();
    }

    BrushModeSettings stored;
    // Same ends as a default ramp but enabled, so it does not count as an untouched default and
    // fitting leaves it alone.
    stored.ramps[1] = { 0, 7, true };
    stored.ramps[2] = { 1, 0, false };
    const BrushModeSettings fitted = stored.withDefaultRampsFitted(TargetMode::timexHiRes);
    EXPECT_EQ(fitted.ramps[0], (ColourRamp { 0, 1, false }));
    EXPECT_EQ(fitted.ramps[1], (ColourRamp { 0, 7, true }));
    EXPECT_EQ(fitted.ramps[2], (ColourRamp { 1, 0, false }));
    // Fitting does not promise validity: the kept ramp still ends at 7, above the highest index of
    // 1 in Timex Hi-Res.
    EXPECT_FALSE(fitted.isValid(CanvasFormat(TargetMode::timexHiRes, 512, 192, true)));
}

TEST(PerspectiveSettings, RangesAreInclusiveAndRejectNonFiniteValues)
{
    EXPECT_TRUE(PerspectiveSettings {}.isValid());
    // Each call starts from fresh defaults, which are valid, so a refusal can only come from the
    // change passed in.
    auto with = [](auto change) {
        PerspectiveSettings s;
        change(s);
        return s.isValid();
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(with([](auto& s) {
        s.pitch = 180;
        s.yaw = -180;
        s.depth = -384;
        s.brushScale = 8;
        s.centreX = 16384;
    }));
    EXPECT_FALSE(with([](auto& s) { s.pitch = 180.5; }));
    EXPECT_FALSE(with([](auto& s) { s.depth = 2048.5; }));
    EXPECT_FALSE(with([](auto& s) { s.brushScale = 0.1; }));
    EXPECT_FALSE(with([](auto& s) { s.centreX = 20000; }));
    // Comparisons with NaN are false, so a check that only asks whether a value is below the
    // minimum or above the maximum would let it through.
    EXPECT_FALSE(with([&](auto& s) { s.centreY = nan; }));
    EXPECT_FALSE(with([](auto& s) { s.gridSpacing = 0; }));
    EXPECT_FALSE(with([](auto& s) { s.gridSpacing = 257; }));
    EXPECT_FALSE(with([&](auto& s) { s.roll = nan; }));
    EXPECT_FALSE(with([&](auto& s) { s.yaw = inf; }));

    // Each axis falls back on its own to the middle of the canvas, here 256 / 2 = 128 and 192 / 2
    // = 96. Setting centreX replaces the 128 and leaves the 96.
    PerspectiveSettings centred;
    EXPECT_EQ(centred.centre(CanvasFormat()), (PlanePoint { 128, 96 }));
    centred.centreX = 3;
    EXPECT_EQ(centred.centre(CanvasFormat()), (PlanePoint { 3, 96 }));
}
