/*
 * Runs the import of old JSON autosaves on a temporary folder pair and checks what ends up where.
 * A good autosave must become a PNG in the documents folder, carrying its brush options, while the
 * JSON moves to the archive. A bad one must stay in place and be reported. Since the import can
 * run at each start, several tests call it twice or prepare names already in use, to show that
 * nothing is duplicated or overwritten.
 */
#include "app/shell/LegacyAutosaveImport.hpp"

#include "formats/legacy/DocumentJson.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "paint/BrushModeSettings.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sys/stat.h>

namespace pixmoor {
namespace {

namespace fs = std::filesystem;
using LegacyAutosaves::importLegacyAutosaves;

class LegacyImportTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. The archive folder is only named,
    // not made, because creating it is part of what the import is tested for.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_documents = fs::path(m_folder.path().toStdString()) / "Documents";
        m_archive = fs::path(m_folder.path().toStdString()) / "Support" / "Imported autosaves";
        fs::create_directories(m_documents);
    }

    void write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the bytes as given on platforms that translate line ends.
        std::ofstream(m_documents / name, std::ios::binary) << text;
    }
    void writeDocument(const std::string& name, const PixelDocument& document) const
    {
        nlohmann::json json;
        to_json(json, document);
        write(name, json.dump());
    }
    void writeOptions(const std::string& name, const BrushModeSettings& options) const
    {
        write(name, nlohmann::json(options).dump());
    }
    static PixmoorPNG::Decoded readPNG(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses around the first iterator matter: without them the line would
        // declare a function instead of a vector.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return PixmoorPNG::decode(bytes).value();
    }

    // Removes the whole tree when the fixture is destroyed, including whatever the import left in
    // it.
    QTemporaryDir m_folder;
    fs::path m_documents;
    fs::path m_archive;
};

// One autosave and its expected result. The source and imported modes are separate because a
// nextLayer2 document comes back as next320, while the other cases keep their mode.
struct LegacyModeCase {
    std::string name;
    std::string autosave;
    TargetMode source;
    TargetMode imported;
    std::string document;
};

class LegacyModes : public LegacyImportTest, public ::testing::WithParamInterface<LegacyModeCase> { };

TEST_P(LegacyModes, BecomeDocumentsAndMoveToTheArchive)
{
    writeDocument(GetParam().autosave, PixelDocument(GetParam().source));
    const auto result = importLegacyAutosaves(m_documents, m_archive);
    EXPECT_TRUE(result.messages.empty());
    // Fatal on mismatch, because the lines below take the first written path.
    ASSERT_EQ(result.written, std::vector<fs::path> { m_documents / GetParam().document });
    const auto decoded = readPNG(result.written.front());
    EXPECT_EQ(decoded.document.format.mode, GetParam().imported);
    // No options file was written beside the autosave, so the PNG must carry the defaults.
    EXPECT_EQ(decoded.options, BrushModeSettings());
    EXPECT_FALSE(fs::exists(m_documents / GetParam().autosave));
    EXPECT_TRUE(fs::exists(m_archive / GetParam().autosave));
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores. Both next320.json and nextLayer2.json lead to the same PNG name, as both become
// next320 documents.
INSTANTIATE_TEST_SUITE_P(Autosaves, LegacyModes,
    ::testing::Values(LegacyModeCase { "spectrum", "spectrum.json", TargetMode::spectrum, TargetMode::spectrum,
                          "Imported ZX Spectrum.png" },
        LegacyModeCase {
            "next320", "next320.json", TargetMode::next320, TargetMode::next320, "Imported Next 256 Colour.png" },
        LegacyModeCase { "layer2Fallback", "nextLayer2.json", TargetMode::nextLayer2, TargetMode::next320,
            "Imported Next 256 Colour.png" },
        LegacyModeCase {
            "next640", "next640.json", TargetMode::next640, TargetMode::next640, "Imported Next 16 Colour.png" }),
    [](const auto& info) { return info.param.name; });

TEST_F(LegacyImportTest, NothingToImportWritesNothingAndMakesNoFolder)
{
    EXPECT_TRUE(importLegacyAutosaves(m_documents, m_archive).written.empty());
    EXPECT_FALSE(fs::exists(m_archive));
    // A documents folder that does not exist counts as nothing to import: no message, and the
    // folder is not created as a side effect.
    const fs::path missing = m_documents / "Missing";
    const auto result = importLegacyAutosaves(missing, m_archive);
    EXPECT_TRUE(result.written.empty());
    EXPECT_TRUE(result.messages.empty());
    EXPECT_FALSE(fs::exists(missing));
}

// Options the tests can tell from the defaults; with equal values, applied and ignored options
// would look the same.
BrushModeSettings shadeOptions()
{
    BrushModeSettings options;
    options.mode = BrushPaintMode::shade;
    options.reverse = true;
    return options;
}

TEST_F(LegacyImportTest, FittingOptionsAreAppliedAndArchivedWithTheAutosave)
{
    writeDocument("next640.json", PixelDocument(TargetMode::next640));
    // Options are paired with an autosave by name: the mode's name followed by .painting.json.
    writeOptions("next640.painting.json", shadeOptions());
    const auto result = importLegacyAutosaves(m_documents, m_archive);
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_EQ(readPNG(result.written.front()).options, shadeOptions());
    EXPECT_TRUE(fs::exists(m_archive / "next640.painting.json"));
    EXPECT_FALSE(fs::exists(m_documents / "next640.painting.json"));
}

TEST_F(LegacyImportTest, OptionsThatDoNotFitAreIgnoredButArchived)
{
    writeDocument("spectrum.json", PixelDocument(TargetMode::spectrum));
    BrushModeSettings unfit = shadeOptions();
    // Removing the ramps makes the settings unfit although the JSON is still well formed. The
    // document must import all the same, with default options.
    unfit.ramps.clear();
    writeOptions("spectrum.painting.json", unfit);
    const auto result = importLegacyAutosaves(m_documents, m_archive);
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_EQ(readPNG(result.written.front()).options, BrushModeSettings());
    EXPECT_TRUE(fs::exists(m_archive / "spectrum.painting.json"));
}

TEST_F(LegacyImportTest, TheRetiredFallbackTakesTheModesOptionsAndArchivesThem)
{
    writeDocument("nextLayer2.json", PixelDocument(TargetMode::nextLayer2));
    // The options carry the name of the mode the document is imported as, next320, not that of the
    // autosave file, nextLayer2.
    writeOptions("next320.painting.json", shadeOptions());
    const auto result = importLegacyAutosaves(m_documents, m_archive);
    EXPECT_TRUE(result.messages.empty());
    ASSERT_EQ(result.written.size(), 1u);
    EXPECT_EQ(readPNG(result.written.front()).options, shadeOptions());
    EXPECT_TRUE(fs::exists(m_archive / "nextLayer2.json"));
    EXPECT_TRUE(fs::exists(m_archive / "next320.painting.json"));
    EXPECT_FALSE(fs::exists(m_documents / "next320.painting.json"));
}

// With both files present only next320.json is imported. The other is neither converted nor
// archived, so its drawing is still there in the documents folder.
TEST_F(LegacyImportTest, ThePlainAutosaveWinsOverTheRetiredOne)
{
    writeDocument("next320.json", PixelDocument(TargetMode::next320));
    writeDocument("nextLayer2.json", PixelDocument(TargetMode::nextLayer2));
    const auto result = importLegacyAutosaves(m_documents, m_archive);
    EXPECT_EQ(result.written.size(), 1u);
    EXPECT_TRUE(fs::exists(m_documents / "nextLayer2.json"));
    EXPECT_TRUE(fs::exists(m_archive / "next320.json"));
}

TEST_F(LegacyImportTest, NamesAndArchiveNamesTakeTheNextFreeNumber)
{
    // The content is no PNG, as only the name being in use matters. With the plain name and number
    // 2 taken, the import must choose 3.
    write("Imported ZX Spectrum.png", "taken");
    write("Imported ZX Spectrum 2.png", "taken");
    // Made by hand because an output stream does not create missing folders. The archive numbers
    // its names separately: one earlier spectrum.json gives 2, placed before the extension.
    fs::create_directories(m_archive);
    std::ofstream(m_archive / "spectrum.json") << "earlier";
    writeDocument("spectrum.json", PixelDocument(TargetMode::spectrum));
    const auto result = importLegacyAutosaves(m_documents, m_archive);
    EXPECT_EQ(result.written, std::vector<fs::path> { m_documents / "Imported ZX Spectrum 3.png" });
    EXPECT_TRUE(fs::exists(m_archive / "spectrum 2.json"));
}

// A way to break an autosave: make receives the full path of file and puts something there that
// cannot be imported.
struct DamageCase {
    std::string name;
    std::string file;
    std::function<void(const fs::path&)> make;
};

class DamagedAutosaves : public LegacyImportTest, public ::testing::WithParamInterface<DamageCase> { };

TEST_P(DamagedAutosaves, StayAndAreReportedWhileTheOthersImportOnce)
{
    // A good autosave sits beside the damaged one, so the test also shows that one failure does
    // not stop the rest.
    writeDocument("spectrum.json", PixelDocument(TargetMode::spectrum));
    GetParam().make(m_documents / GetParam().file);
    const auto first = importLegacyAutosaves(m_documents, m_archive);
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_TRUE(first.messages.front().starts_with("Could not import " + GetParam().file + ": "))
        << first.messages.front();
    EXPECT_EQ(first.written, std::vector<fs::path> { m_documents / "Imported ZX Spectrum.png" });
    // Asks about the directory entry itself without opening it, which suits the FIFO and folder
    // cases as well as plain files.
    EXPECT_TRUE(fs::exists(fs::symlink_status(m_documents / GetParam().file)));

    // The next start reports the damaged file again and imports nothing twice.
    const auto second = importLegacyAutosaves(m_documents, m_archive);
    EXPECT_TRUE(second.written.empty());
    EXPECT_EQ(second.messages, first.messages);
    // The first import holds the unnumbered name, so a repeated one would have appeared under
    // number 2.
    EXPECT_FALSE(fs::exists(m_documents / "Imported ZX Spectrum 2.png"));
}

// The cases cover broken JSON, a valid document of the wrong mode, things that are not regular
// files, and excess size. The FIFO has no writer, so an ordinary blocking open for reading would
// wait forever instead of failing. A nextLayer2 document is accepted from nextLayer2.json but not
// under the name next640.json.
INSTANTIATE_TEST_SUITE_P(Files, DamagedAutosaves,
    ::testing::Values(
        DamageCase { "malformed", "next640.json", [](const fs::path& path) { std::ofstream(path) << "{ \"mode\": "; } },
        DamageCase { "otherMode", "next640.json",
            [](const fs::path& path) {
                nlohmann::json json;
                to_json(json, PixelDocument(TargetMode::loRes));
                std::ofstream(path) << json.dump();
            } },
        DamageCase { "layer2InPlaceOfNext640", "next640.json",
            [](const fs::path& path) {
                nlohmann::json json;
                to_json(json, PixelDocument(TargetMode::nextLayer2));
                std::ofstream(path) << json.dump();
            } },
        DamageCase { "fifo", "next320.json", [](const fs::path& path) { ::mkfifo(path.c_str(), 0600); } },
        DamageCase { "folder", "next320.json", [](const fs::path& path) { fs::create_directory(path); } },
        DamageCase { "tooLarge", "next640.json",
            [](const fs::path& path) {
                // Creates the empty file first, since resize_file needs an existing one. Growing
                // it to one byte past the limit saves writing that much data.
                std::ofstream(path).close();
                fs::resize_file(path, LegacyAutosaves::legacyAutosaveLimit + 1);
            } }),
    [](const auto& info) { return info.param.name; });

// Import and archiving must succeed or fail together. If the PNG stayed while the JSON could not
// be moved, each start would import the same autosave again under a new number.
TEST_F(LegacyImportTest, AnAutosaveThatCannotBeArchivedLeavesNoDocumentToDuplicate)
{
    // The archive's place is taken by a file, so no folder can be made there.
    fs::create_directories(m_archive.parent_path());
    std::ofstream(m_archive) << "in the way";
    writeDocument("spectrum.json", PixelDocument(TargetMode::spectrum));
    // Two starts in a row must give the same result: one message, the autosave still in place and
    // no PNG.
    for (int launch = 0; launch < 2; ++launch) {
        const auto result = importLegacyAutosaves(m_documents, m_archive);
        EXPECT_TRUE(result.written.empty());
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_TRUE(fs::exists(m_documents / "spectrum.json"));
        EXPECT_FALSE(fs::exists(m_documents / "Imported ZX Spectrum.png"));
    }
}

} // namespace
} // namespace pixmoor
