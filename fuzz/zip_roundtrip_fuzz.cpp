// The deflate and ZIP writers against the readers: arbitrary entries (names,
// contents, either compression, handed over in uneven pieces) written with
// ZipStreamWriter come back from ZipReader as the same bytes in the same
// order, and any input deflated by ParallelDeflate as a zlib stream, at any
// level and piece size, inflates back to itself.
#include "formats/streams/ByteOutput.hpp"
#include "formats/streams/Inflate.hpp"
#include "formats/streams/ParallelDeflate.hpp"
#include "formats/zip/ZipReader.hpp"
#include "formats/zip/ZipStreamWriter.hpp"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// A cursor over the fuzz data. Reads past the end give a zero byte or a shorter span, so input
// that stops inside an entry still makes one. The spans point into the data.
struct Input {
    std::span<const uint8_t> rest;

    uint8_t byte()
    {
        if (rest.empty())
            return 0;
        const uint8_t b = rest[0];
        rest = rest.subspan(1);
        return b;
    }
    std::span<const uint8_t> take(size_t count)
    {
        // first and subspan are undefined past the end, so the count is cut here: 10 asked with 3
        // left gives 3.
        count = std::min(count, rest.size());
        const auto taken = rest.first(count);
        rest = rest.subspan(count);
        return taken;
    }
};

void deflateRoundTrip(std::span<const uint8_t> bytes, uint8_t control)
{
    // Bit 0 picks the encoder, the other seven bits modulo 10 the level, and the top three also
    // the piece size, 256 to 32768 bytes. Control 0xB5 gives isal, level 90 % 10 = 0 and pieces of
    // 1 << 13 = 8192 bytes.
    pixmoor::ParallelDeflate::Settings settings;
    settings.encoder = control & 1 ? pixmoor::ParallelDeflate::Encoder::isal : pixmoor::ParallelDeflate::Encoder::zlib;
    settings.level = (control >> 1) % 10;
    settings.pieceSize = size_t(1) << (8 + (control >> 5));
    settings.threads = 2;
    const auto stream = pixmoor::ParallelDeflate::zlibStream(bytes, settings);
    if (!stream)
        std::abort();
    std::vector<uint8_t> out(bytes.size());
    size_t filled = 0;
    // The vector is a temporary that lives until this call has returned, so the span over it stays
    // valid throughout.
    const bool inflated = pixmoor::Inflate::zlibStream(
        std::span<const std::span<const uint8_t>>(std::vector<std::span<const uint8_t>> { *stream }),
        [&] { return std::span<uint8_t>(out).subspan(filled); },
        [&](size_t count) {
            filled += count;
            return true;
        });
    if (!inflated || filled != bytes.size() || !std::equal(out.begin(), out.end(), bytes.begin()))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in { { data, size } };
    // The control byte is also the first byte deflated; the entries below start after it.
    deflateRoundTrip({ data, size }, in.byte());

    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    std::vector<uint8_t> archive;
    {
        pixmoor::ZipStreamWriter writer(pixmoor::appendingTo(archive));
        std::set<std::string> names;
        while (!in.rest.empty() && entries.size() < 16) {
            const uint8_t control = in.byte();
            // Control 0x93 means a name of 3 bytes, a length byte shifted left by 1 and quick
            // compression. A length byte of 200 then asks for 400 bytes, cut to what is left.
            const auto nameBytes = in.take(control & 15);
            std::string name(nameBytes.begin(), nameBytes.end());
            const size_t length = size_t(in.byte()) << ((control >> 4) & 7);
            const auto content = in.take(length);
            const auto compression = control & 0x80 ? pixmoor::ZipStreamWriter::Compression::quick
                                                    : pixmoor::ZipStreamWriter::Compression::best;
            const bool refused = name.find('\0') != std::string::npos || names.contains(name);
            // Aborts both when a bad name is accepted and when a good one is refused. The refused
            // entry's content is already consumed, and the same writer must go on with the next
            // entry.
            if (writer.begin(name, compression) == refused)
                std::abort();
            if (refused)
                continue;
            names.insert(name);
            // In uneven pieces.
            for (size_t at = 0, step = 1; at < content.size(); at += step, step = step * 3 + 1)
                if (!writer.write(content.subspan(at, std::min(step, content.size() - at))))
                    std::abort();
            if (!writer.end())
                std::abort();
            entries.emplace_back(name, std::vector<uint8_t>(content.begin(), content.end()));
        }
        if (!writer.finish())
            std::abort();
    }
    pixmoor::MemorySource source(archive);
    auto reader = pixmoor::ZipReader::open(source);
    if (!reader || reader->entries().size() != entries.size())
        std::abort();
    // The directory must keep the writing order, so entries are compared by position but read by
    // name.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (reader->entries()[i].name != entries[i].first)
            std::abort();
        auto read = reader->read(entries[i].first, UINT64_MAX);
        if (!read || *read != entries[i].second)
            std::abort();
    }
    return 0;
}
