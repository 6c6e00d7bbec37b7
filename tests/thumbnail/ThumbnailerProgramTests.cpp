// The installed program as a file manager runs it: pixmoor-thumbnailer -s SIZE INPUT OUTPUT.

#include "ChildProgram.hpp"
#include "formats/CraftedDocuments.hpp"
#include "formats/HostileFiles.hpp"
#include "thumbnail/SampleFiles.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>

#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace pixmoor;

namespace {

using child::ProgramRun;

ProgramRun thumbnailer(const QStringList& arguments)
{
    std::vector<std::string> words;
    for (const QString& argument : arguments)
        words.push_back(argument.toStdString());
    // No display, like the sandbox.
    return child::runProgram(PIXMOOR_THUMBNAILER, words);
}

TEST(ThumbnailerProgram, WritesThePngOfADocument)
{
    samples::Folder folder;
    const std::string input
        = folder.write("screen.png", samples::pngOf(samples::document(TargetMode::spectrum, 256, 192, true)));
    const QString output = folder.path("out.png");

    const ProgramRun run = thumbnailer({ "-s", "512", QString::fromStdString(input), output });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const QImage picture(output, "PNG");
    EXPECT_EQ(picture.size(), QSize(512, 384));
    EXPECT_EQ(folder.entries(), QStringList({ "out.png", "screen.png" })); // no temporary left behind
}

TEST(ThumbnailerProgram, WritesThePngOfAProjectFromItsFirstPart)
{
    samples::Folder folder;
    const std::string input = folder.write("game.pixmoor",
        samples::projectOf({ samples::document(TargetMode::sprites8, 16, 32, true),
            samples::document(TargetMode::spectrum, 256, 192, true) }));
    const QString output = folder.path("out.png");

    const ProgramRun run = thumbnailer({ "-s", "128", QString::fromStdString(input), output });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(QImage(output, "PNG").size(), QSize(64, 128));
}

TEST(ThumbnailerProgram, ReplacesAnExistingOutput)
{
    samples::Folder folder;
    const std::string input
        = folder.write("tile.png", samples::pngOf(samples::document(TargetMode::tiles4, 8, 8, true)));
    const std::string output = folder.write("out.png", { 'o', 'l', 'd' });

    const ProgramRun run = thumbnailer({ "-s", "64", QString::fromStdString(input), QString::fromStdString(output) });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(QImage(QString::fromStdString(output), "PNG").size(), QSize(64, 64));
}

struct FailureCase {
    const char* name;
    samples::Bytes input; // written as the input file unless `missing`
    bool missing = false;
    QStringList arguments {}; // instead of -s 128 INPUT OUTPUT
};

class ThumbnailerFailure : public testing::TestWithParam<FailureCase> { };

TEST_P(ThumbnailerFailure, ExitsNonZeroAndWritesNothing)
{
    const FailureCase& c = GetParam();
    samples::Folder folder;
    const QString input
        = c.missing ? folder.path("missing.png") : QString::fromStdString(folder.write("input", c.input));
    QStringList arguments = c.arguments.isEmpty() ? QStringList { "-s", "128", "INPUT", "OUTPUT" } : c.arguments;
    arguments.replaceInStrings("INPUT", input);
    arguments.replaceInStrings("DIR", folder.path("."));
    arguments.replaceInStrings("OUTPUT", folder.path("out.png"));

    const QStringList before = folder.entries();
    const ProgramRun run = thumbnailer(arguments);
    EXPECT_GT(run.exitCode, 0);
    EXPECT_FALSE(run.errors.empty());
    EXPECT_EQ(folder.entries(), before);
}

samples::Bytes validPng()
{
    return samples::pngOf(samples::document(TargetMode::spectrum, 256, 192, true));
}

samples::Bytes truncated(samples::Bytes bytes)
{
    bytes.resize(bytes.size() / 2);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Inputs, ThumbnailerFailure,
    testing::Values(FailureCase { "Garbage", { 'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c' } },
        FailureCase { "Empty", {} }, FailureCase { "Missing", {}, true },
        FailureCase { "TruncatedDocument", truncated(validPng()) },
        FailureCase { "PlainZip", { 'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        FailureCase { "FolderAsInput", {}, false, { "-s", "128", "DIR", "OUTPUT" } },
        FailureCase { "OutputFolderMissing", validPng(), false, { "-s", "128", "INPUT", "OUTPUT/none/out.png" } },
        FailureCase { "SizeZero", validPng(), false, { "-s", "0", "INPUT", "OUTPUT" } },
        FailureCase { "SizeNotANumber", validPng(), false, { "-s", "12px", "INPUT", "OUTPUT" } },
        FailureCase { "SizeHuge", validPng(), false, { "-s", "99999999999999999999", "INPUT", "OUTPUT" } },
        FailureCase { "NoSize", validPng(), false, { "INPUT", "OUTPUT" } },
        FailureCase { "NoOutput", validPng(), false, { "-s", "128", "INPUT" } }),
    [](const auto& info) { return std::string(info.param.name); });

#if PIXMOOR_MEASURES_MEMORY
constexpr const char* timeProgram = "/usr/bin/time";

// The program's exit code and peak resident memory (bytes) as /usr/bin/time
// reports them: a process started from this one would count this one's
// memory as its own, one started by a small program does not.
// `errors`, where given: the file the program's error output goes to.
std::pair<int, uint64_t> measuredRun(
    const samples::Folder& folder, const std::vector<std::string>& arguments, const std::string& errors = {})
{
    const std::string report = folder.file("peak");
    std::vector<std::string> words { timeProgram, "-f", "%M", "-o", report, PIXMOOR_THUMBNAILER };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Forked rather than spawned, so that the time program starts with the
    // child's ceilings (ChildCeilings.hpp), which the program it runs
    // inherits. Only calls safe after a fork run in the child.
    const pid_t child = fork();
    if (child < 0)
        return { -1, 0 };
    if (child == 0) {
        if (!errors.empty()) {
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0 || dup2(file, STDERR_FILENO) < 0)
                _exit(127);
        }
        if (!child::limitCpuTime(0))
            _exit(127);
        alarm(unsigned(std::chrono::seconds(child::wallCeiling).count()));
        execv(timeProgram, argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return { -1, 0 };
    std::ifstream in(report);
    std::string line, last;
    while (std::getline(in, line)) // "Command exited with non-zero status 1" comes first
        if (!line.empty())
            last = line;
    return { WEXITSTATUS(status), last.empty() ? 0 : uint64_t(std::stoull(last)) * 1024 };
}

TEST(ThumbnailerProgram, CraftedFilesAreRefusedOrDrawnInBoundedMemory)
{
    // Each file of a few KiB stands for gigabytes; the program reads only the
    // first frame of the first part, and stays within 64 MiB all told,
    // whether it draws the file or refuses it. An honest document of the same size is the baseline.
    if (!std::filesystem::exists(timeProgram))
        GTEST_SKIP() << "no " << timeProgram;
    samples::Folder folder;
    std::vector<hostile::Case> cases = hostile::craftedFiles();
    cases.push_back({ "SmallDocument", validPng(), true, true });
    cases.push_back({ "RepeatedSmallDocument", hostile::repeatedEntries(2), true, true });
    for (const hostile::Case& c : cases) {
        const std::string input = folder.write(c.name.c_str(), c.bytes);
        const std::string output = folder.file("out.png");
        std::filesystem::remove(output);
        const auto [exitCode, peak] = measuredRun(folder, { "-s", "256", input, output });
        RecordProperty(c.name + "_peak_KiB", std::to_string(peak / 1024));
        const bool drawn = c.shown;
        EXPECT_EQ(exitCode, drawn ? 0 : 1) << c.name;
        EXPECT_EQ(std::filesystem::exists(output), drawn) << c.name;
        if (PIXMOOR_MEASURES_MEMORY) { // the sanitizers' own memory is not the program's
            EXPECT_LT(peak, 64 * hostile::MiB) << c.name << ": " << peak / hostile::MiB << " MiB";
        }
    }
}

class ThumbnailerCraftedDocument : public testing::TestWithParam<size_t> { };

TEST_P(ThumbnailerCraftedDocument, IsRefusedAsTheEditorRefusesItOrDrawnInBoundedMemory)
{
    // Millions of assets or frames, text past the bound, a file cut off: the
    // program says what the editor says (the file may open in one and not the
    // other only where the editor would open it too), within 64 MiB all told.
    if (!std::filesystem::exists(timeProgram))
        GTEST_SKIP() << "no " << timeProgram;
    const crafted::Case c = crafted::cases()[GetParam()];
    samples::Folder folder;
    const std::string input = folder.write(c.name.c_str(), c.make());
    const std::string output = folder.file("out.png");
    const std::string errors = folder.file("errors");
    const auto started = std::chrono::steady_clock::now();
    const auto [exitCode, peak] = measuredRun(folder, { "-s", "256", input, output }, errors);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    RecordProperty("ms", std::to_string(took.count()));
    RecordProperty("peak_KiB", std::to_string(peak / 1024));
    EXPECT_EQ(exitCode, c.refusal ? 1 : 0) << c.name;
    EXPECT_EQ(std::filesystem::exists(output), !c.refusal) << c.name;
    if (c.refusal) {
        std::ifstream in(errors);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(said, "pixmoor-thumbnailer: " + input + ": " + *c.refusal + "\n");
    }
    if (PIXMOOR_MEASURES_MEMORY) { // the sanitizers' own memory is not the program's
        EXPECT_LT(peak, 64 * hostile::MiB) << c.name << ": " << peak / hostile::MiB << " MiB";
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, ThumbnailerCraftedDocument, testing::Range<size_t>(0, crafted::cases().size()),
    [](const testing::TestParamInfo<size_t>& info) { return crafted::cases()[info.param].name; });
#endif

} // namespace
