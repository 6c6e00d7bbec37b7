// Blend strokes over random canvases, compared byte for byte (through a 64-bit
// hash of each result) with what the first, plain nearest-colour search wrote.
// The fixture holds one line per case: its number and the hash of the frame's
// pixel and cell bytes after the stroke. Set PIXMOOR_WRITE_BLEND_FIXTURE to a
// file name to write the hashes of the code under test there instead.
// Likewise blend and smear strokes with large brushes (up to 40 pixels) and
// radial copies about random centres, and the painting bench's own stroke,
// against what the first, plain pair listing and nearest-colour search wrote.

#include "document/PixelDocument.hpp"
#include "paint/ColourRamp.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PixelBrush.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

using namespace pixmoor;

namespace {

struct BlendCase {
    TargetMode mode;
    int ramp; // 0 none, 1 a short ramp around the colour, 2 every colour, 3 every colour reversed
    SymmetryMode symmetry;
    bool randomPalette; // a palette of few, repeated colours (ties) instead of the default
    bool unclampedLevel; // one palette entry above level 7 (stored unclamped)
    bool customBrush;
};

std::vector<BlendCase> blendCases()
{
    std::vector<BlendCase> cases;
    const TargetMode modes[] = { TargetMode::next320, TargetMode::nextLayer2, TargetMode::next640, TargetMode::sprites4,
        TargetMode::sprites8, TargetMode::tiles4, TargetMode::loRes, TargetMode::loRes16, TargetMode::spectrum,
        TargetMode::timexHiColour, TargetMode::timexHiRes };
    for (TargetMode mode : modes)
        for (int ramp = 0; ramp < 4; ++ramp)
            for (SymmetryMode symmetry : { SymmetryMode::off, SymmetryMode::radial, SymmetryMode::both })
                for (bool randomPalette : { false, true }) {
                    const bool attributes = mode.usesAttributes();
                    if (randomPalette && (attributes || mode == TargetMode::timexHiRes))
                        continue;
                    cases.push_back({ mode, ramp, symmetry, randomPalette, false, false });
                }
    for (TargetMode mode : { TargetMode::next320, TargetMode::sprites4, TargetMode::loRes16 }) {
        cases.push_back({ mode, 0, SymmetryMode::off, true, true, false });
        cases.push_back({ mode, 2, SymmetryMode::leftRight, true, true, false });
        cases.push_back({ mode, 0, SymmetryMode::off, false, false, true });
        cases.push_back({ mode, 1, SymmetryMode::radial, true, false, true });
    }
    cases.push_back({ TargetMode::spectrum, 0, SymmetryMode::off, false, false, true });
    return cases;
}

uint64_t hashOf(const PixelDocument& document)
{
    uint64_t hash = 14695981039346656037ull;
    for (const SharedBytes* bytes : { &document.pixels(), &document.attributes() })
        for (uint8_t byte : *bytes) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    return hash;
}

// Random colours (and, in the attribute modes, write switches) and the first
// ramp of a kind: 0 none, 1 a short ramp around the painting colour, 2 every
// colour, 3 every colour reversed.
void setColours(PaintSettings& settings, const PixelDocument& document, int kind, std::mt19937& random)
{
    const bool attributes = document.mode().usesAttributes();
    settings.index = uint8_t(random() % uint32_t(std::max<int64_t>(document.colourCount(), 1)));
    settings.ink = uint8_t(random() % 8);
    settings.paper = uint8_t(random() % 8);
    if (attributes) {
        settings.writeInk = random() % 4 != 0;
        settings.writePaper = random() % 4 != 0;
    }
    const int64_t limit = rampLimit(document.mode());
    const uint8_t foreground = attributes ? (settings.drawsPaper() ? settings.paper : settings.ink) : settings.index;
    switch (kind) {
    case 1:
        settings.colourRamps[0] = ColourRamp(
            uint8_t(std::max(0, foreground - 5)), uint8_t(std::min<int64_t>(limit - 1, foreground + 6)), true);
        break;
    case 2: settings.colourRamps[0] = ColourRamp(0, uint8_t(limit - 1), true); break;
    case 3: settings.colourRamps[0] = ColourRamp(uint8_t(limit - 1), 0, true); break;
    default: break;
    }
}

// Eight distinct colours repeated over the palette, a few others between:
// many equal distances.
void fewColourPalette(PixelDocument& document, std::mt19937& random)
{
    std::vector<NextColour> few;
    for (int i = 0; i < 8; ++i)
        few.emplace_back(random() % 8, random() % 8, random() % 8);
    for (size_t i = 0; i < document.palette.size(); ++i)
        document.palette[i]
            = random() % 3 ? few[random() % few.size()] : NextColour(random() % 8, random() % 8, random() % 8);
}

// Random pixels and cells: ink bits and attribute bytes in the attribute
// modes, colour indices (and palette banks where the mode has them) otherwise.
void randomCanvas(PixelDocument& document, std::mt19937& random)
{
    const bool attributes = document.mode().usesAttributes();
    uint8_t* pixels = document.frame().pixels.mutableData();
    const int64_t count = document.colourCount();
    for (size_t i = 0; i < document.pixels().size(); ++i)
        pixels[i] = attributes ? uint8_t(random() & 1) : document.storedColourIndex(uint8_t(random() % count));
    uint8_t* cells = document.frame().attributes.mutableData();
    for (size_t i = 0; i < document.attributes().size(); ++i)
        cells[i] = attributes ? uint8_t(random()) : document.mode().storesNibbles() ? uint8_t(random() % 16) : cells[i];
}

// A deterministic random canvas, palette, settings and stroke for case `number`,
// painted; the hash of the result, and whether the stroke changed anything.
struct StrokeResult {
    uint64_t hash = 0;
    bool changed = false;
};

StrokeResult strokeResult(const BlendCase& c, size_t number)
{
    std::mt19937 random(uint32_t(1000 + number));
    const bool attributes = c.mode.usesAttributes();
    PixelDocument document(c.mode);
    if (c.randomPalette)
        fewColourPalette(document, random);
    if (c.unclampedLevel && !document.palette.empty())
        document.palette[random() % document.palette.size()] = NextColour::unchecked(9, 0, 200);
    randomCanvas(document, random);

    PaintSettings settings;
    settings.paintMode = BrushPaintMode::blend;
    settings.brushSize = int64_t(1 + random() % 9);
    settings.roundBrush = random() % 2;
    settings.symmetry.mode = c.symmetry;
    setColours(settings, document, c.ramp, random);
    if (c.customBrush) {
        PixelBrush brush;
        brush.mode = c.mode;
        brush.width = 5;
        brush.height = 4;
        brush.palette = document.palette;
        for (int i = 0; i < 20; ++i)
            brush.pixels.push_back(attributes ? uint8_t(random() & 1) : uint8_t(1 + random() % 7));
        if (attributes)
            brush.attributes.assign(1, 0x38);
        settings.customBrush = brush;
    }

    const uint64_t before = hashOf(document);
    std::optional<PixelPoint> previous;
    PixelPoint point { int64_t(random() % uint32_t(document.width())),
        int64_t(random() % uint32_t(document.height())) };
    for (int64_t step = 0; step < 12; ++step) {
        paint(document, point, settings, step, previous);
        previous = point;
        point.x += int64_t(random() % 7) - 3;
        point.y += int64_t(random() % 7) - 3;
    }
    const uint64_t after = hashOf(document);
    return { after, after != before };
}

// A deterministic random canvas, palette, settings and large-brush blend or
// smear stroke for case `number` of the large strokes, painted; the hash of
// the result.
uint64_t largeStrokeHash(int number)
{
    const TargetMode modes[] = { TargetMode::next320, TargetMode::next640, TargetMode::sprites4, TargetMode::tiles4,
        TargetMode::loRes16, TargetMode::spectrum, TargetMode::timexHiRes, TargetMode::nextLayer2 };
    std::mt19937 random(uint32_t(500 + number));
    const TargetMode mode = modes[number % 8];
    PixelDocument document(mode);
    const bool attributes = mode.usesAttributes();
    if (number % 3 == 1)
        fewColourPalette(document, random);
    if (number % 11 == 5 && !document.palette.empty())
        document.palette[random() % document.palette.size()] = NextColour::unchecked(9, 0, 200);
    randomCanvas(document, random);
    PaintSettings settings;
    settings.paintMode = number % 7 == 3 ? BrushPaintMode::smear : BrushPaintMode::blend;
    settings.brushSize = int64_t(1 + random() % 40);
    settings.roundBrush = random() % 2;
    const int symmetry = number % 5;
    settings.symmetry.mode = symmetry == 0 ? SymmetryMode::off
        : symmetry == 1                    ? SymmetryMode::both
                                           : SymmetryMode::radial;
    settings.symmetry.segments = int64_t(random() % 18);
    if (number % 2)
        settings.symmetry.centreX = double(random() % 640) / 2 - 0.2 * (number % 4 == 1);
    if (number % 4 == 0)
        settings.symmetry.centreY = double(random() % 512) / 4;
    setColours(settings, document, number % 4, random);
    if (number % 13 == 7) {
        PixelBrush brush;
        brush.mode = mode;
        brush.width = 11;
        brush.height = 9;
        brush.palette = document.palette;
        for (int i = 0; i < 99; ++i)
            brush.pixels.push_back(attributes ? uint8_t(random() & 1) : uint8_t(random() % 3 ? 1 + random() % 7 : 0));
        if (attributes)
            brush.attributes.assign(4, 0x38);
        settings.customBrush = brush;
    }
    const auto [cx, cy] = settings.symmetry.centre(document.format);
    std::optional<PixelPoint> previous;
    PixelPoint point { int64_t(random() % uint32_t(document.width())),
        int64_t(random() % uint32_t(document.height())) };
    if (number % 6 == 2) // about the centre, where the copies overlap
        point = { int64_t(cx) + int64_t(random() % 21) - 10, int64_t(cy) + int64_t(random() % 21) - 10 };
    for (int64_t step = 0; step < 16; ++step) {
        paint(document, point, settings, step, previous);
        previous = point;
        point.x += int64_t(random() % 9) - 4;
        point.y += int64_t(random() % 9) - 4;
    }
    return hashOf(document);
}

// The painting bench's blend stroke, three times over: a size-32 round brush
// with six radial copies on a random 1024 × 1024 canvas, with a ramp of all
// colours or none.
uint64_t benchStrokeHash(bool fullRamp)
{
    PixelDocument document = PixelDocument::blank(TargetMode::next320, 1024, 1024, false);
    std::mt19937 random(7);
    for (size_t i = 0; i < size_t(1024 * 1024); ++i)
        document.frame().pixels.set(i, uint8_t(random()));
    PaintSettings settings;
    settings.index = 0x20;
    settings.brushSize = 32;
    settings.roundBrush = true;
    settings.symmetry.mode = SymmetryMode::radial;
    settings.paintMode = BrushPaintMode::blend;
    if (fullRamp)
        settings.colourRamps[0] = ColourRamp(0, 255, true);
    const auto points = linePoints({ 700, 400 }, { 700, 439 }, 1);
    for (int pass = 0; pass < 3; ++pass)
        for (size_t k = 0; k < points.size(); ++k)
            paint(document, points[k], settings, int64_t(k), k ? std::optional(points[k - 1]) : std::nullopt);
    return hashOf(document);
}

std::map<size_t, uint64_t> readFixture(const std::string& name)
{
    std::map<size_t, uint64_t> hashes;
    std::ifstream file(PIXMOOR_FIXTURES "/" + name);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        size_t number = 0;
        uint64_t hash = 0;
        fields >> number >> std::hex >> hash;
        hashes[number] = hash;
    }
    return hashes;
}

} // namespace

TEST(BlendStrokes, MatchThePlainNearestColourSearchOnRandomStrokes)
{
    const auto cases = blendCases();
    if (const char* out = std::getenv("PIXMOOR_WRITE_BLEND_FIXTURE")) {
        std::ofstream file(out);
        file << "# case  hash of pixel and cell bytes after a random blend stroke\n";
        for (size_t i = 0; i < cases.size(); ++i)
            file << i << ' ' << std::hex << strokeResult(cases[i], i).hash << std::dec << '\n';
        GTEST_SKIP() << "wrote " << out;
    }
    const auto expected = readFixture("blend_strokes.txt");
    ASSERT_EQ(expected.size(), cases.size());
    size_t changed = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const StrokeResult result = strokeResult(cases[i], i);
        changed += result.changed;
        EXPECT_EQ(result.hash, expected.at(i))
            << "case " << i << ": mode " << cases[i].mode.rawValue() << ", ramp " << cases[i].ramp;
    }
    // The table is only worth its name when the strokes really blend.
    EXPECT_GT(changed, cases.size() * 3 / 4);
}

TEST(BlendStrokes, MatchThePlainPairsAndNearestColourSearchWithLargeBrushes)
{
    const auto expected = readFixture("large_blend_strokes.txt");
    ASSERT_EQ(expected.size(), 56u);
    for (const auto& [number, hash] : expected) {
        const uint64_t result = number >= 1000 ? benchStrokeHash(number == 1001) : largeStrokeHash(int(number));
        EXPECT_EQ(result, hash) << "case " << number;
    }
}
