#pragma once

// Writing a ZIP archive front to back into any output (a file being written,
// a buffer), without holding it: each entry's bytes are deflated on every core
// as they arrive (ParallelDeflate) and go out at once. Entries are plain files,
// deflated (at the highest level, or for content that is compressed already in
// a quick pass or as stored blocks), dated now, in the order added, with UTF-8 names; since their CRC-32 and sizes are
// known only at their end, these follow each entry's data in a data descriptor, and the central directory at the end
// holds them too (with ZIP64 fields once the archive passes 4 GiB). Any reader
// of ZIP archives reads the result.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace pixmoor {

class ParallelDeflate;

class ZipStreamWriter {
public:
    // The archive's bytes go to `output` in order; it returns false to stop
    // with a failure.
    explicit ZipStreamWriter(std::function<bool(std::span<const uint8_t>)> output);
    ~ZipStreamWriter();
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

    enum class Compression : uint8_t {
        // zlib at level 9: the smallest entry, for content such as text.
        best,
        // One quick pass (ISA-L), many times faster, for content that is
        // compressed already (a PNG file): level 9 would search it hard for
        // the little it gains, a pass that re-codes its bytes gains as much.
        quick,
        // As quick, but where the pass shrinks a piece by less than an eighth
        // (as a pass over 64 KiB of a piece of 1 MiB tells before the piece
        // is coded), stored blocks instead (still a deflate stream, as every reader of
        // ZIP archives expects, whose bytes inflate as a copy): for a PNG
        // file, where a pass gains a few percent of the file for a sixth or
        // more of the time of every open, while long runs of repeats (a blank
        // canvas) still shrink.
        quickOrStored,
    };

    // Starts an entry; its content follows through write() until end(). False
    // when the path is already present or holds a NUL byte, an entry is still
    // open, or the writer has failed.
    bool begin(std::string_view path, Compression compression = Compression::best);
    // More of the open entry's content.
    bool write(std::span<const uint8_t> bytes);
    // Ends the open entry. An entry may hold less than 4 GiB, inflated and
    // deflated; a larger one fails.
    bool end();
    // begin(), write() and end() of a whole entry.
    bool add(std::string_view path, std::span<const uint8_t> content, Compression compression = Compression::best);
    // An entry's content compressed away from the writer, on any thread,
    // exactly as add() would compress it, for addCompressed() to write: what
    // lets many small entries be compressed on every core while the archive
    // is written in order on one.
    struct Compressed {
        Compression compression = Compression::best;
        std::vector<uint8_t> deflated;
        uint32_t crc = 0;
        uint64_t inflated = 0;
    };
    // Throws std::bad_alloc when memory runs out.
    static Compressed compress(std::span<const uint8_t> content, Compression compression = Compression::best);
    // The entry at `path` as add() writes it, its content compressed before.
    bool addCompressed(std::string_view path, const Compressed& entry);
    // Writes the central directory; nothing may be added after it. False when
    // anything before failed.
    bool finish();

    // The most memory the writer holds at once while an entry of this
    // compression is open (its deflater's pieces in flight, and the first
    // bytes of a compressed file while its way is chosen).
    static uint64_t memoryBound(Compression compression);

    // The content bytes of the open entry so far (or of the last one ended).
    uint64_t entryBytes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pixmoor
