// The legacy autosaves as start-up imports them, on arbitrary bytes: the
// first byte picks the mode's autosave file (one of the three, or the retired
// Layer 2 one), the next two say how long the document's JSON is, and the
// rest is the painting options file beside it. Whatever the import writes is
// a document PNG that opens as a valid document of the file's mode, and
// the autosave is either written or explained.
#include "app/shell/LegacyAutosaveImport.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <string>

using namespace pixmoor;
namespace fs = std::filesystem;

namespace {

const fs::path& folder()
{
    static const fs::path path = [] {
        fs::path made = fs::temp_directory_path() / ("legacy_autosave_fuzz-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return path;
}

void put(const fs::path& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1 << 20)
        return 0;
    struct Autosave {
        const char* document;
        const char* options;
        TargetMode mode;
    };
    static const Autosave autosaves[] = {
        { "spectrum.json", "spectrum.painting.json", TargetMode::spectrum },
        { "next320.json", "next320.painting.json", TargetMode::next320 },
        { "nextLayer2.json", "next320.painting.json", TargetMode::next320 },
        { "next640.json", "next640.painting.json", TargetMode::next640 },
    };
    const Autosave& autosave = autosaves[data[0] % 4];
    const size_t documentSize = std::min<size_t>(size - 3, size_t(data[1]) << 8 | data[2]);
    const fs::path documents = folder() / "documents", archive = folder() / "archive";
    std::error_code error;
    fs::remove_all(documents, error);
    fs::remove_all(archive, error);
    fs::create_directories(documents);
    put(documents / autosave.document, data + 3, documentSize);
    put(documents / autosave.options, data + 3 + documentSize, size - 3 - documentSize);

    const LegacyImportResult result = LegacyAutosaves::importLegacyAutosaves(documents, archive);
    if (result.written.size() > 1 || result.written.size() + result.messages.size() == 0)
        std::abort();
    for (const fs::path& written : result.written) {
        std::ifstream in(written, std::ios::binary);
        const std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        const auto decoded = PixmoorPNG::decode(bytes);
        if (!decoded || !decoded->document.isValid() || decoded->document.format.mode != autosave.mode)
            std::abort();
    }
    return 0;
}
