// The thumbnail of a large project with too little memory: every limit ends
// with the thumbnail drawn or with the named refusal, never with a crash.

#include "OutOfMemorySweep.hpp"
#include "Thumbnail.hpp"
#include "document/WorkerPool.hpp"
#include "formats/NoiseProject.hpp"
#include "formats/files/DocumentFile.hpp"
#include "pictures/LimitedChild.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

using namespace pixmoor;

// The child's side: reads the first frame and draws its thumbnail, as the
// thumbnailer does, under its limit.
TEST(ThumbnailOutOfMemoryChild, DISABLED_Step)
{
    using namespace child;
    WorkerPool::shared().run([] {}).wait();
    const std::filesystem::path file = stepArgument(fileVariable);
    if (!limitAddressSpace())
        leave(notStarted, "no limit");
    const auto decoded = readFirstDocument(file, PixmoorPNG::Extent::firstFrame);
    if (!decoded) {
        const auto* error = std::get_if<ProjectError>(&decoded.error());
        leave(error && error->kind == ProjectError::Kind::outOfMemory ? refusedForMemory : failedOtherwise,
            description(decoded.error()));
    }
    const auto picture = thumbnail(decoded->document, 1024);
    if (!picture)
        leave(picture.error() == ThumbnailError::outOfMemory ? refusedForMemory : failedOtherwise);
    leave(picture->width() == 1024 ? succeeded : failedOtherwise);
}

TEST(ThumbnailOutOfMemory, EveryLimitDrawsTheThumbnailOrRefuses)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    child::expectEveryLimitSucceedsOrRefuses("ThumbnailOutOfMemoryChild.DISABLED_Step", "thumbnail",
        sweep::noiseProjectFile(), { 0, 2, 4, 8, 16, 20, 24, 32, 64, 4096 }, "the thumbnail");
}

// The installed program under `ulimit -v`, as a desktop's sandbox may run it:
// from limits too small for it to load its libraries to enough. It draws the
// thumbnail, or exits 1 saying memory ran out; only the loader may refuse
// first (127, with its own message), or a library's start-up before main
// (an abort that the program without arguments meets too). Never a signal
// once main runs.
TEST(ThumbnailOutOfMemory, TheProgramUnderEveryLimitDrawsOrSaysMemoryRanOut)
{
    if (child::sanitized)
        GTEST_SKIP() << child::sanitizedReason;
    using child::MiB;
    const std::filesystem::path& file = sweep::noiseProjectFile();
    ASSERT_TRUE(std::filesystem::exists(file));
    const auto folder = std::filesystem::temp_directory_path() / ("pixmoor-thumb-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string output = (folder / "thumbnail.png").string(), errors = (folder / "errors.txt").string();
    std::string program = PIXMOOR_THUMBNAILER, size = "256", input = file.string();
    std::vector<char*> argv { program.data(), const_cast<char*>("-s"), size.data(), input.data(),
        const_cast<char*>(output.c_str()), nullptr };
    // One run of `arguments` under `limit`: its exit code and what it said.
    const auto runWith = [&](std::vector<char*> arguments, uint64_t limit) {
        const auto outcome = child::run([&] {
            const int log = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0)
                dup2(log, STDERR_FILENO);
            const rlimit bound { limit, limit };
            setrlimit(RLIMIT_AS, &bound);
            execv(arguments[0], arguments.data());
            return 126;
        });
        std::ifstream in(errors);
        std::string said { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        return std::pair { outcome ? outcome->exitCode : -2, std::move(said) };
    };
    // The libraries' own start-up (Qt's static initialisers, the OpenMP
    // runtime's) runs before main and may run out of memory just above what
    // the loader needs: no program can catch that, and each library says so
    // in its own words. main answers the program without arguments with its
    // usage at once (exit 2): where that run fails too, under the same limit,
    // the failure came before main.
    const auto failsBeforeMain = [&](uint64_t limit) {
        const auto [exitCode, said] = runWith({ program.data(), nullptr }, limit);
        return exitCode != 2;
    };
    // One run under `limit`: 0 drawn, 1 refused for memory, 127 not loaded
    // (by the loader, or by a library's start-up before main); anything else
    // fails the test.
    const auto runUnder = [&](uint64_t limit) -> int {
        const auto [exitCode, said] = runWith(argv, limit);
        if (exitCode == -2)
            return -2;
        const bool refused = exitCode == 1 && said.find("Memory ran out") != std::string::npos;
        const bool notLoaded = (exitCode == 127
                                   && (said.find("error while loading shared libraries") != std::string::npos
                                       || said.find("cannot allocate TLS data structures") != std::string::npos))
            || (exitCode != 0 && !refused && failsBeforeMain(limit));
        EXPECT_TRUE(exitCode == 0 || refused || notLoaded)
            << "under " << limit / MiB << " MiB the thumbnailer ended with " << exitCode << " (-1: a signal): " << said;
        return refused ? 1 : notLoaded ? 127 : exitCode;
    };
    // Every 16 MiB up to 512 MiB, then every MiB between the largest limit
    // it could not load under and the smallest it drew under: where the
    // program starts but the file's frame does not fit lies in there, however
    // much its libraries take on this host.
    int refusals = 0;
    uint64_t notLoadedUnder = 0, drawnUnder = 0;
    for (uint64_t limit = 16 * MiB; limit <= 512 * MiB && !drawnUnder; limit += 16 * MiB) {
        const int result = runUnder(limit);
        refusals += result == 1 ? 1 : 0;
        if (result == 127)
            notLoadedUnder = limit;
        if (result == 0)
            drawnUnder = limit;
    }
    ASSERT_NE(drawnUnder, 0u) << "it drew nothing under 512 MiB";
    for (uint64_t limit = notLoadedUnder + MiB; limit < drawnUnder; limit += MiB)
        refusals += runUnder(limit) == 1 ? 1 : 0;
    const int last = runUnder(4096 * MiB);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    EXPECT_GT(refusals, 0) << "no limit let it start and yet was too small: the sweep shows nothing";
    EXPECT_EQ(last, 0);
}
