// Replays every file of the seed corpus folders given on the command line
// through the fuzz target named first, so the corpus is exercised by the
// normal test run (and under the sanitizers in the sanitizer build) without
// libFuzzer: fuzz_replay TARGET FOLDER...
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

struct ReplayTarget {
    std::string_view name;
    int (*run)(const uint8_t* data, size_t size);
};

} // namespace

// Each target's entry point, renamed after it, and the table of them all.
#include "ReplayTargets.inc"

int main(int argc, char** argv)
{
    const ReplayTarget* target = nullptr;
    if (argc > 1) {
        for (const ReplayTarget& known : replayTargets) {
            if (known.name == argv[1])
                target = &known;
        }
    }
    if (!target) {
        std::fprintf(stderr, "usage: fuzz_replay TARGET FOLDER...; targets:\n");
        for (const ReplayTarget& known : replayTargets)
            std::fprintf(stderr, "  %.*s\n", int(known.name.size()), known.name.data());
        return 2;
    }
    int files = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        if (!std::filesystem::exists(root)) {
            std::fprintf(stderr, "no corpus at %s\n", argv[i]);
            return 1;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            target->run(bytes.data(), bytes.size());
            ++files;
        }
    }
    // The empty input is always worth one run.
    target->run(nullptr, 0);
    std::printf("replayed %d inputs through %s\n", files, argv[1]);
    return files > 0 ? 0 : 1;
}
