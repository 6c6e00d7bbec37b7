// Files saved by earlier versions of the writer (tests/formats/fixtures) keep
// reading back to the same documents, and what the writer saves now reads back
// to the documents it was given. The fixtures were made from
// savedFixtureProject() below; PIXMOOR_UPDATE_FIXTURES=1 writes them again
// (only ever wanted for a new fixture: the old ones stand for files users have).
#include "formats/project/Project.hpp"

#include "DocumentSamples.hpp"
#include "formats/FormatsTestSupport.hpp"
#include "FixedSequence.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace pixmoor;

namespace {

namespace saved_files {

using Bytes = std::vector<uint8_t>;

using Sequence = pixmoor::fixtures::FixedSequence;

// Picture-like pixels: bands that move from frame to frame, with one pixel
// in `noise` random.
Frame patternFrame(TargetMode mode, int64_t width, int64_t height, int64_t seed, int64_t noise, Sequence& numbers)
{
    Frame frame = Asset::blankFrame(mode, width, height, true);
    const uint8_t highest = samples::maxPixel(mode);
    uint8_t* px = frame.pixels.mutableData();
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x) {
            const int64_t band = (x / 5 + y / 3 + seed * 7) % (int64_t(highest) + 1);
            px[y * width + x] = numbers.below(noise) == 0 ? uint8_t(numbers.below(int64_t(highest) + 1)) : uint8_t(band);
        }
    if (mode.cellData() != TargetMode::CellData::none) {
        const bool nibbles = mode.cellData() == TargetMode::CellData::paletteOffset;
        uint8_t* cells = frame.attributes.mutableData();
        for (size_t i = 0; i < frame.attributes.size(); ++i)
            cells[i] = uint8_t(numbers.below(nibbles ? 16 : 256));
    }
    return frame;
}

// A colour drawn blue first, then green, then red: the order the fixture
// files were made in, spelt out because the order in which a call's arguments
// are worked out differs between compilers.
NextColour randomColour(Sequence& numbers)
{
    const int blue = int(numbers.below(8));
    const int green = int(numbers.below(8));
    const int red = int(numbers.below(8));
    return NextColour(red, green, blue);
}

struct AssetShape {
    std::string name;
    int64_t width;
    int64_t height;
    int64_t frames;
    int64_t noise = 13;
};

// A document of the mode with the given assets; the second frame of a
// three-frame asset repeats the first (the reader shares such frames).
PixelDocument fixtureDocument(TargetMode mode, const std::vector<AssetShape>& shapes, uint64_t seed)
{
    Sequence numbers(seed);
    std::vector<Asset> assets;
    for (const AssetShape& shape : shapes) {
        Asset asset;
        asset.name = shape.name;
        asset.width = shape.width;
        asset.height = shape.height;
        for (int64_t f = 0; f < shape.frames; ++f) {
            if (f == 1 && shape.frames == 3)
                asset.frames.push_back(asset.frames.front());
            else
                asset.frames.push_back(patternFrame(mode, shape.width, shape.height, f, shape.noise, numbers));
        }
        asset.frameDelay = { 1 + numbers.below(9), 50 };
        asset.loopMode = static_cast<LoopMode>(numbers.below(3));
        assets.push_back(std::move(asset));
    }
    PixelDocument document = PixelDocument::blank(mode, assets[0].width, assets[0].height, false);
    document.assets = std::move(assets);
    document.format.width = document.asset().width;
    document.format.height = document.asset().height;
    if (mode.hasEditablePalette()) {
        for (auto& colour : document.palette)
            colour = randomColour(numbers);
        document.priorityEntries.insert(3);
        if (mode == TargetMode::next320 || mode == TargetMode::loRes)
            document.setTransparentIndex(7);
    }
    if (mode == TargetMode::spectrum) {
        std::vector<NextColour> colours;
        for (int i = 0; i < 64; ++i)
            colours.push_back(PixelDocument::ulaPlusColour(randomColour(numbers)));
        document.ulaPlus = colours;
    }
    if (mode == TargetMode::timexHiRes) {
        document.hiResInk = 5;
        document.palette = PixelDocument::hiResColours(document.hiResInk);
    }
    if (mode == TargetMode::loRes16)
        document.loResOffset = 9;
    if (mode == TargetMode::sprites8)
        document.transparentValue = 227;
    if (mode == TargetMode::sprites4 || mode == TargetMode::tiles4)
        document.transparentValue = 12;
    if (!document.isValid())
        throw std::logic_error("fixture document is not valid");
    return document;
}

ProjectPart fixturePart(std::string name, PixelDocument document)
{
    ProjectPart part;
    part.name = std::move(name);
    part.document = std::move(document);
    part.options = BrushModeSettings::forMode(part.document.format.mode);
    return part;
}

// Several modes, several assets and frames, tile data and a map, and one part
// whose image data (2560 × 512 bytes) is larger than the pieces the writer
// compresses separately.
Project savedFixtureProject()
{
    std::vector<ProjectPart> parts;
    parts.push_back(fixturePart("Sheet",
        fixtureDocument(TargetMode::next320, { { "Walk", 40, 24, 3 }, { "Idle ★", 24, 32, 2 } }, 1)));
    parts.push_back(fixturePart("Backdrop", fixtureDocument(TargetMode::next320, { { "Asset 1", 512, 512, 5, 2000 } }, 2)));
    parts.push_back(fixturePart("Title", fixtureDocument(TargetMode::spectrum, { { "Asset 1", 256, 192, 2 } }, 3)));
    parts.push_back(fixturePart("Hi colour", fixtureDocument(TargetMode::timexHiColour, { { "Asset 1", 64, 40, 1 } }, 4)));
    parts.push_back(fixturePart("Hi res", fixtureDocument(TargetMode::timexHiRes, { { "Asset 1", 96, 16, 2 } }, 5)));
    parts.push_back(fixturePart("Sprites",
        fixtureDocument(TargetMode::sprites4, { { "Hero", 16, 16, 3 }, { "Enemy", 32, 16, 2 } }, 6)));
    parts.push_back(fixturePart("Tiles", fixtureDocument(TargetMode::tiles4, { { "Asset 1", 64, 32, 1 } }, 7)));
    parts.push_back(fixturePart("Big sprites", fixtureDocument(TargetMode::sprites8, { { "Asset 1", 32, 16, 2 } }, 8)));
    parts.push_back(fixturePart("Low", fixtureDocument(TargetMode::loRes16, { { "Asset 1", 32, 24, 2 } }, 9)));
    parts.push_back(fixturePart("Wide", fixtureDocument(TargetMode::next640, { { "Asset 1", 48, 20, 2 } }, 10)));

    TileProperty solid("solid", TileProperty::Kind::number);
    solid.values = { 1, 0, 1, 1 };
    parts[6].properties = { solid, TileProperty("kind", TileProperty::Kind::choice, { "floor", "wall" }) };
    parts[6].metatiles = { *Metatile::make("Door", 2, 1, { TileEntry::make(3), std::nullopt }) };

    ProjectMap level("Level 1", 4, 3, "Tiles", "Sprites");
    level.setEntry(TileEntry::make(5, 2, true), 0, 1, 1);
    level.setEntry(TileEntry::make(7), 0, 3, 2);
    auto project = Project::fromParts(std::move(parts), { level });
    if (!project)
        throw std::logic_error("fixture project is not valid");
    return std::move(*project);
}

std::filesystem::path fixturePath(std::string_view name)
{
    return std::filesystem::path(PIXMOOR_FIXTURES) / name;
}

Bytes readFixture(std::string_view name)
{
    std::ifstream in(fixturePath(name), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void writeFixture(std::string_view name, const Bytes& bytes)
{
    std::filesystem::create_directories(fixturePath(""));
    std::ofstream(fixturePath(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool updatingFixtures()
{
    return std::getenv("PIXMOOR_UPDATE_FIXTURES") != nullptr;
}

// The project as the reader gives it back: the source project's documents
// through one round of the document PNG reader (current asset and frame,
// options), which is what any saved file stands for.
Project asRead(const Project& project)
{
    auto read = Project::decoded(project.encoded().value(), "");
    if (!read)
        throw std::logic_error("project does not read back");
    return std::move(*read);
}

} // namespace saved_files

using namespace saved_files;

TEST(SavedFiles, ProjectFixtureReadsAsTheDocumentsItWasMadeFrom)
{
    const Project source = savedFixtureProject();
    if (updatingFixtures())
        writeFixture("saved_project_v1.pixmoor", source.encoded().value());
    const Bytes old = readFixture("saved_project_v1.pixmoor");
    ASSERT_FALSE(old.empty()) << "missing fixture";
    auto read = Project::decoded(old, "");
    ASSERT_TRUE(read.has_value());
    const Project expected = asRead(source);
    ASSERT_EQ(read->parts().size(), expected.parts().size());
    for (size_t i = 0; i < expected.parts().size(); ++i) {
        EXPECT_EQ(read->parts()[i].name, expected.parts()[i].name);
        EXPECT_EQ(read->parts()[i].document, expected.parts()[i].document) << expected.parts()[i].name;
    }
    EXPECT_EQ(*read, expected);
}

TEST(SavedFiles, DocumentFixtureReadsAsTheDocumentItWasMadeFrom)
{
    const Project source = savedFixtureProject();
    const ProjectPart& sheet = source.parts()[0];
    if (updatingFixtures())
        writeFixture("saved_document_v1.png", PixmoorPNG::encode(sheet.document, sheet.options).value());
    const Bytes old = readFixture("saved_document_v1.png");
    ASSERT_FALSE(old.empty()) << "missing fixture";
    auto read = PixmoorPNG::decode(old);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->document, asRead(source).parts()[0].document);
    EXPECT_EQ(read->options, sheet.options);
}

// What the writer saves now reads back as the old file does, and writing
// that again changes nothing.
TEST(SavedFiles, NewFilesReadBackAsTheOldFixtureDoes)
{
    const Bytes old = readFixture("saved_project_v1.pixmoor");
    ASSERT_FALSE(old.empty()) << "missing fixture";
    auto fromOld = Project::decoded(old, "");
    ASSERT_TRUE(fromOld.has_value());

    const Project source = savedFixtureProject();
    auto saved = source.encoded();
    ASSERT_TRUE(saved.has_value());
    auto fromNew = Project::decoded(*saved, "");
    ASSERT_TRUE(fromNew.has_value());
    EXPECT_EQ(*fromNew, *fromOld);
    // Compressed as well as before, to within 1 %.
    EXPECT_LE(double(saved->size()), double(old.size()) * 1.01);

    auto again = Project::decoded(fromOld->encoded().value(), "");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, *fromOld);

    // Each part's document PNG alone, too.
    for (const ProjectPart& part : source.parts()) {
        auto png = PixmoorPNG::encode(part.document, part.options);
        ASSERT_TRUE(png.has_value()) << part.name;
        auto decoded = PixmoorPNG::decode(*png);
        ASSERT_TRUE(decoded.has_value()) << part.name;
        const auto& oldPart = *std::ranges::find(fromOld->parts(), part.name, &ProjectPart::name);
        EXPECT_EQ(decoded->document, oldPart.document) << part.name;
    }
}

} // namespace
