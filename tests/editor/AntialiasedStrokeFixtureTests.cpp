// Random antialiased strokes, drawn move by move through AntialiasedRedraw,
// compared exactly with the output recorded in fixtures/antialiased_strokes.txt:
// for each stroke a hash of the document after its last move and a hash over
// the documents after every move. Any change to how a running stroke is
// redrawn must leave every one of them as it is.
//
// To record the table again (only when the painted result is meant to change):
// PIXMOOR_RECORD_STROKES=<path of the fixture> editor_tests --gtest_filter='AntialiasedStrokeFixture*'

#include "editor/AntialiasedRedraw.hpp"

#include "paint/Antialiasing.hpp"
#include "paint/PaintSettings.hpp"
#include "FixedSequence.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace pixmoor;

namespace {

using Sequence = pixmoor::fixtures::FixedSequence;

uint64_t fnv(uint64_t hash, std::span<const uint8_t> bytes)
{
    for (uint8_t b : bytes) {
        hash ^= b;
        hash *= 0x100000001B3ull;
    }
    return hash;
}

uint64_t documentHash(const PixelDocument& document)
{
    const Frame& frame = document.frame();
    return fnv(fnv(0xCBF29CE484222325ull, frame.pixels.span()), frame.attributes.span());
}

struct StrokeCase {
    std::string name;
    TargetMode mode;
    int64_t width;
    int64_t height;
    bool halfWidth = false;
    SymmetryMode symmetry = SymmetryMode::off;
    int64_t segments = 6;
    uint64_t seed = 1;
};

void PrintTo(const StrokeCase& c, std::ostream* os)
{
    *os << c.name;
}

// The document under the stroke: random bytes the mode can hold, sometimes a
// transparent colour.
PixelDocument randomBaseline(const StrokeCase& c, Sequence& random)
{
    PixelDocument document = PixelDocument::blank(c.mode, c.width, c.height, c.halfWidth);
    const bool nibbles = c.mode.storesNibbles();
    // Few distinct bytes, so that strokes cross pixels of one colour often.
    std::vector<uint8_t> bytes(document.frame().pixels.size());
    const int64_t distinct = 1 + random.below(6);
    std::vector<uint8_t> choices;
    for (int64_t i = 0; i < distinct; ++i)
        choices.push_back(uint8_t(random.below(nibbles ? 16 : 256)));
    for (uint8_t& b : bytes)
        b = choices[size_t(random.below(distinct))];
    document.frame().pixels.assign(std::move(bytes));
    if (c.mode == TargetMode::sprites4 || c.mode == TargetMode::tiles4) {
        std::vector<uint8_t> cells = document.frame().attributes.vector();
        for (uint8_t& b : cells)
            b = uint8_t(random.below(16));
        document.frame().attributes.assign(std::move(cells));
    }
    if (random.chance(30))
        document.transparentIndex = choices[0];
    else if (random.chance(30))
        document.transparentValue = choices[0];
    return document;
}

PaintSettings randomSettings(const StrokeCase& c, Sequence& random)
{
    PaintSettings settings;
    settings.index = uint8_t(random.below(256));
    settings.roundBrush = random.chance(60);
    settings.antialias = random.chance(70) ? AntialiasLevel::low : AntialiasLevel::high;
    constexpr BrushPaintMode modes[] { BrushPaintMode::matte, BrushPaintMode::colour, BrushPaintMode::opaque };
    settings.paintMode = modes[random.below(3)];
    if (random.chance(50)) {
        // A ramp through the paint colour: partly covered pixels choose from it.
        settings.colourRamps[0] = { uint8_t(std::max(0, settings.index - 3)), uint8_t(std::min(255, settings.index + 4)),
            true };
        settings.reverseRamp = random.chance(50);
    }
    if (c.mode == TargetMode::sprites4 || c.mode == TargetMode::tiles4) {
        settings.writePaper = random.chance(70);
        settings.writeInk = !settings.writePaper || random.chance(80);
    }
    settings.symmetry.mode = c.symmetry;
    settings.symmetry.segments = c.segments;
    if (c.symmetry != SymmetryMode::off && random.chance(50)) {
        // Centres between, on and off pixels, some off the canvas.
        settings.symmetry.centreX = double(random.below(c.width * 4 + 40) - 20) / 4;
        settings.symmetry.centreY = double(random.below(c.height * 4 + 40) - 20) / 4;
    }
    return settings;
}

// Hashes of the document after the last move and over every move.
std::pair<uint64_t, uint64_t> runStroke(const StrokeCase& c, bool* check = nullptr)
{
    Sequence random(c.seed);
    const PixelDocument baseline = randomBaseline(c, random);
    PaintSettings settings = randomSettings(c, random);
    settings.brushSize = 1 + random.below(8);
    const bool dots = random.chance(25);

    PixelDocument document = baseline;
    AntialiasedRedraw redraw;
    std::vector<AntialiasedStamp> stamps;
    // A walk of single pixel steps, as the stamps of a pointer path are, with
    // some turns back over itself and some leaps; it may leave the canvas.
    PixelPoint at { random.below(c.width), random.below(c.height) };
    int64_t dx = 1, dy = 0;
    uint64_t every = 0xCBF29CE484222325ull;
    const int64_t moves = 30 + random.below(30);
    for (int64_t move = 0; move < moves; ++move) {
        if (random.chance(15))
            settings.brushSize = 1 + random.below(8); // pressure
        if (random.chance(4))
            settings.index = uint8_t(random.below(256)); // the colour changed mid-stroke
        if (random.chance(4))
            redraw.forgetDocument(); // something else painted: the next draw starts from the baseline
        const int64_t count = move == 0 ? 1 : 1 + random.below(14);
        for (int64_t i = 0; i < count; ++i) {
            if (random.chance(20)) {
                dx = random.below(3) - 1;
                dy = random.below(3) - 1;
            }
            if (random.chance(2))
                at = { at.x + random.below(41) - 20, at.y + random.below(41) - 20 };
            at = { std::clamp<int64_t>(at.x + dx, -12, c.width + 12), std::clamp<int64_t>(at.y + dy, -12, c.height + 12) };
            stamps.push_back({ at, settings.brushSize });
        }
        redraw.draw(document, baseline, stamps, dots, settings);
        if (check) {
            // The stroke drawn once, from the segments the redraw kept.
            CoverageMask mask(settings.antialias);
            mask.clip(coverageBounds(baseline, settings));
            for (const CoverageSegment& s : redraw.segments())
                mask.addStroke(s.from, s.to, s.size, settings.roundBrush);
            PixelDocument whole = baseline;
            paintCovered(whole, mask.covered(settings.index), settings);
            *check = *check && whole == document;
        }
        const uint64_t hash = documentHash(document);
        every = fnv(every, std::span(reinterpret_cast<const uint8_t*>(&hash), sizeof hash));
    }
    return { documentHash(document), every };
}

std::vector<StrokeCase> strokeCases()
{
    struct Kind {
        const char* name;
        TargetMode mode;
        int64_t width, height;
        bool halfWidth;
    };
    const Kind kinds[] {
        { "next320", TargetMode::next320, 96, 64, false },
        { "layer2", TargetMode::nextLayer2, 64, 48, false },
        { "next640", TargetMode::next640, 128, 48, true },
        { "loRes16", TargetMode::loRes16, 64, 48, false },
        { "sprites4", TargetMode::sprites4, 64, 48, false },
        { "tiles4", TargetMode::tiles4, 48, 40, false },
        { "sprites8", TargetMode::sprites8, 48, 48, false },
    };
    struct Copies {
        const char* name;
        SymmetryMode mode;
        int64_t segments;
    };
    const Copies copies[] {
        { "Plain", SymmetryMode::off, 6 },
        { "LeftRight", SymmetryMode::leftRight, 6 },
        { "TopBottom", SymmetryMode::topBottom, 6 },
        { "Both", SymmetryMode::both, 6 },
        { "Radial3", SymmetryMode::radial, 3 },
        { "Radial6", SymmetryMode::radial, 6 },
        { "Radial16", SymmetryMode::radial, 16 },
    };
    std::vector<StrokeCase> cases;
    uint64_t seed = 1;
    for (const Kind& kind : kinds)
        for (const Copies& copy : copies)
            for (int run = 0; run < 3; ++run)
                cases.push_back({ std::string(kind.name) + copy.name + std::to_string(run), kind.mode, kind.width,
                    kind.height, kind.halfWidth, copy.mode, copy.segments, seed++ });
    return cases;
}

std::map<std::string, std::pair<uint64_t, uint64_t>> recorded()
{
    std::map<std::string, std::pair<uint64_t, uint64_t>> table;
    std::ifstream in(PIXMOOR_FIXTURES "/antialiased_strokes.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        uint64_t last = 0, every = 0;
        fields >> name >> std::hex >> last >> every;
        table[name] = { last, every };
    }
    return table;
}

class AntialiasedStrokeFixture : public ::testing::TestWithParam<StrokeCase> { };

TEST_P(AntialiasedStrokeFixture, EveryMoveMatchesTheRecordedOutput)
{
    static const auto table = recorded();
    const StrokeCase& c = GetParam();
    const auto found = table.find(c.name);
    ASSERT_NE(found, table.end()) << "no recorded output for " << c.name;
    bool drawnOnce = true;
    const auto [last, every] = runStroke(c, &drawnOnce);
    EXPECT_TRUE(drawnOnce) << "a move that differs from the stroke drawn once";
    EXPECT_EQ(last, found->second.first) << "the document after the last move";
    EXPECT_EQ(every, found->second.second) << "the documents after each move";
}

INSTANTIATE_TEST_SUITE_P(Strokes, AntialiasedStrokeFixture, ::testing::ValuesIn(strokeCases()),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return info.param.name; });

// Writes the table when asked to (see the top of the file); does nothing otherwise.
TEST(AntialiasedStrokeFixtureRecording, RecordsWhenAsked)
{
    const char* path = std::getenv("PIXMOOR_RECORD_STROKES");
    if (!path)
        GTEST_SKIP() << "PIXMOOR_RECORD_STROKES not set";
    std::ostringstream text;
    text << "# stroke, hash of the document after the last move, hash over every move\n";
    for (const StrokeCase& c : strokeCases()) {
        const auto [last, every] = runStroke(c);
        text << c.name << ' ' << std::hex << std::setw(16) << std::setfill('0') << last << ' ' << std::setw(16)
             << every << std::dec << '\n';
    }
    // Written beside the table and moved over it, so a failed run leaves the old one.
    const std::string temporary = std::string(path) + ".new";
    {
        std::ofstream out(temporary);
        out << text.str();
        ASSERT_TRUE(out.flush()) << "could not write " << temporary;
    }
    std::filesystem::rename(temporary, path);
}

} // namespace
