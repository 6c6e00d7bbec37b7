// Blend and smear strokes with large brushes (up to 40 pixels) and radial
// copies about random centres, over random canvases, compared byte for byte
// (through a 64-bit hash of each result) with what the first, plain pair
// listing and nearest-colour search wrote; also the painting bench's own
// stroke. The fixture holds one line per case: its number and the hash of the
// frame's pixel and cell bytes after the stroke.

#include "document/PixelDocument.hpp"
#include "paint/ColourRamp.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/Painting.hpp"
#include "paint/PixelBrush.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>

using namespace pixmoor;

namespace {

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

// A deterministic random canvas, palette, settings and stroke for case
// `number`, painted; the hash of the result.
uint64_t strokeHash(int number)
{
    const TargetMode modes[] = { TargetMode::next320, TargetMode::next640, TargetMode::sprites4, TargetMode::tiles4,
        TargetMode::loRes16, TargetMode::spectrum, TargetMode::timexHiRes, TargetMode::nextLayer2 };
    std::mt19937 random(uint32_t(500 + number));
    const TargetMode mode = modes[number % 8];
    PixelDocument document(mode);
    const bool attributes = mode.usesAttributes();
    if (number % 3 == 1) {
        // Eight distinct colours repeated over the palette: many equal distances.
        std::vector<NextColour> few;
        for (int i = 0; i < 8; ++i)
            few.emplace_back(random() % 8, random() % 8, random() % 8);
        for (size_t i = 0; i < document.palette.size(); ++i)
            document.palette[i]
                = random() % 3 ? few[random() % few.size()] : NextColour(random() % 8, random() % 8, random() % 8);
    }
    if (number % 11 == 5 && !document.palette.empty())
        document.palette[random() % document.palette.size()] = NextColour::unchecked(9, 0, 200);
    {
        uint8_t* pixels = document.frame().pixels.mutableData();
        const int64_t count = document.colourCount();
        for (size_t i = 0; i < document.pixels().size(); ++i)
            pixels[i] = attributes ? uint8_t(random() & 1) : document.storedColourIndex(uint8_t(random() % count));
        uint8_t* cells = document.frame().attributes.mutableData();
        for (size_t i = 0; i < document.attributes().size(); ++i)
            cells[i] = attributes ? uint8_t(random()) : mode.storesNibbles() ? uint8_t(random() % 16) : cells[i];
    }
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
    settings.index = uint8_t(random() % uint32_t(std::max<int64_t>(document.colourCount(), 1)));
    settings.ink = uint8_t(random() % 8);
    settings.paper = uint8_t(random() % 8);
    if (attributes) {
        settings.writeInk = random() % 4 != 0;
        settings.writePaper = random() % 4 != 0;
    }
    const int64_t limit = rampLimit(mode);
    const uint8_t foreground = attributes ? (settings.drawsPaper() ? settings.paper : settings.ink) : settings.index;
    switch (number % 4) {
    case 1:
        settings.colourRamps[0] = ColourRamp(
            uint8_t(std::max(0, foreground - 5)), uint8_t(std::min<int64_t>(limit - 1, foreground + 6)), true);
        break;
    case 2: settings.colourRamps[0] = ColourRamp(0, uint8_t(limit - 1), true); break;
    case 3: settings.colourRamps[0] = ColourRamp(uint8_t(limit - 1), 0, true); break;
    default: break;
    }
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

} // namespace

TEST(LargeBlendStrokes, MatchThePlainPairsAndNearestColourSearch)
{
    std::map<int, uint64_t> expected;
    std::ifstream file(PIXMOOR_FIXTURES "/large_blend_strokes.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int number = 0;
        uint64_t hash = 0;
        fields >> number >> std::hex >> hash;
        expected[number] = hash;
    }
    ASSERT_EQ(expected.size(), 56u);
    for (const auto& [number, hash] : expected) {
        const uint64_t result = number >= 1000 ? benchStrokeHash(number == 1001) : strokeHash(number);
        EXPECT_EQ(result, hash) << "case " << number;
    }
}
