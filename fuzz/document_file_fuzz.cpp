// Files read by their path, as the editor, the preview and the thumbnailer
// read them: readDocumentFile and readFirstDocument, which read the file in
// bounded pieces through pread, beside project_fuzz, which reads the same
// bytes from memory. The input is handed over as an in-memory file (memfd),
// so the fuzzer touches no disk. Both ways of reading must agree on whether a
// file opens, and on the documents it holds.
#include "formats/files/DocumentFile.hpp"
#include "formats/project/Project.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// One in-memory file for the whole run, rewritten for each input.
int inputFile()
{
    static const int fd = memfd_create("document_file_fuzz", 0);
    return fd;
}

bool writeInput(int fd, const uint8_t* data, size_t size)
{
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return false;
    for (size_t done = 0; done < size;) {
        const ssize_t wrote = pwrite(fd, data + done, size - done, off_t(done));
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = inputFile();
    if (!writeInput(fd, data, size))
        std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    for (const auto extent : { pixmoor::PixmoorPNG::Extent::firstFrame, pixmoor::PixmoorPNG::Extent::firstAsset }) {
        const auto first = pixmoor::readFirstDocument(path, extent);
        if (first && !first->document.isValid())
            std::abort();
    }

    const auto fromFile = pixmoor::readDocumentFile(path, "Fuzz");
    const auto fromMemory = pixmoor::Project::decoded(std::span<const uint8_t>(data, size), "Fuzz");
    if (fromFile.has_value() != fromMemory.has_value())
        std::abort();
    if (!fromFile)
        return 0;
    for (const auto& part : fromFile->parts())
        if (!part.document.isValid())
            std::abort();
    if (!(*fromFile == *fromMemory))
        std::abort();
    return 0;
}
