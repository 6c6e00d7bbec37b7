#pragma once

// Small files that stand for huge ones, as someone handing the programs a
// crafted file would make them: zlib streams of zeros built by hand (13 bits
// for every 258 bytes), wrapped in document PNGs whose headers promise what
// they like, packed into project archives that deflate them once more. Each
// file is a few KiB; inflated without limits, each would take gigabytes.
//
// Used by the format tests, the thumbnailer's and the preview's tests and the
// hostile-files benchmark.

#include "formats/png/PixmoorPNG.hpp"
#include "formats/png/PixmoorPNGChunks.hpp"
#include "formats/streams/ByteOutput.hpp"
#include "formats/zip/ZipReader.hpp"
#include "formats/zip/ZipStreamWriter.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <zlib.h>

#include "../Sanitizers.hpp"

namespace hostile {

using Bytes = std::vector<uint8_t>;

inline constexpr uint64_t MiB = 1024 * 1024;
inline constexpr uint64_t GiB = 1024 * MiB;

// A zlib stream that inflates to `count` zero bytes: one fixed-Huffman block
// of a literal 0 followed by matches of 258 bytes at distance 1.
inline Bytes zeroStream(uint64_t count)
{
    Bytes out { 0x78, 0x01 };
    uint64_t bits = 0;
    int used = 0;
    auto put = [&](uint32_t value, int length) { // least significant bit first
        bits |= uint64_t(value) << used;
        used += length;
        while (used >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            used -= 8;
        }
    };
    auto code = [&](uint32_t value, int length) { // Huffman codes go most significant bit first
        uint32_t reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((value >> i) & 1) << (length - 1 - i);
        put(reversed, length);
    };
    put(1, 1); // final block
    put(1, 2); // fixed Huffman codes
    uint64_t left = count;
    if (left > 0) {
        code(0x30, 8); // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xC5, 8); // length 258 (symbol 285)
        code(0, 5); // distance 1
    }
    for (; left > 0; --left)
        code(0x30, 8);
    code(0, 7); // end of block
    if (used > 0)
        put(0, 8 - used);
    // Adler-32 of zeros: A stays 1, B gains 1 a byte.
    const uint32_t adler = uint32_t(count % 65521) << 16 | 1;
    pixmoor::PixmoorPNG::appendUInt32(out, adler);
    return out;
}

// A document PNG with exactly these headers and streams: IHDR (colour type 3),
// the private chunk (format, mode code, payload stream), IDAT, IEND.
inline Bytes documentPNG(uint32_t width, uint32_t height, uint8_t depth, uint8_t format, uint8_t modeCode,
    const Bytes& payloadStream, const Bytes& imageStream)
{
    using namespace pixmoor::PixmoorPNG;
    Bytes out(signature.begin(), signature.end());
    Bytes ihdr;
    appendUInt32(ihdr, width);
    appendUInt32(ihdr, height);
    ihdr.insert(ihdr.end(), { depth, 3, 0, 0, 0 });
    appendChunk("IHDR", ihdr, out);
    Bytes privateBody { format, modeCode };
    privateBody.insert(privateBody.end(), payloadStream.begin(), payloadStream.end());
    appendChunk(privateChunkType, privateBody, out);
    appendChunk("IDAT", imageStream, out);
    appendChunk("IEND", {}, out);
    return out;
}

// The inflated private payload of a real next320 document of 8 × 8 pixels,
// one asset "Asset 1" of one frame (format 2): its palette section and
// options, with no asset table or mode data before them.
inline Bytes next320PaletteAndOptions()
{
    using namespace pixmoor;
    const auto png = PixmoorPNG::encode(PixelDocument::blank(TargetMode::next320, 8, 8, true), {}).value();
    const auto list = PixmoorPNG::chunks(png).value();
    for (const auto& chunk : list)
        if (chunk.type == PixmoorPNG::privateChunkType) {
            const auto payload = PixmoorPNG::inflated(chunk.body.subspan(2), UINT64_MAX).value();
            return Bytes(payload.span().begin(), payload.span().end());
        }
    return {};
}

// A valid next320 document PNG of one asset of `frames` blank frames of
// `side` × `side` pixels (format 3): it declares frames × side² pixel bytes.
inline Bytes blankAnimation(uint32_t side, uint32_t frames)
{
    using namespace pixmoor::PixmoorPNG;
    Bytes payload;
    appendUInt32(payload, frames);
    appendUInt32(payload, 1);
    appendUInt32(payload, 10);
    payload.push_back(1); // loop
    const Bytes rest = next320PaletteAndOptions();
    payload.insert(payload.end(), rest.begin(), rest.end());
    const uint64_t width = uint64_t(side) * frames;
    return documentPNG(uint32_t(width), side, 8, 3, 1, deflated(payload).value(), zeroStream((width + 1) * side));
}

// The private data of the crafted next320 documents below, of `frames`
// frames.
inline Bytes next320FramesPayload(uint32_t frames)
{
    using namespace pixmoor::PixmoorPNG;
    Bytes payload;
    appendUInt32(payload, frames);
    appendUInt32(payload, 1);
    appendUInt32(payload, 10);
    payload.push_back(1);
    const Bytes rest = next320PaletteAndOptions();
    payload.insert(payload.end(), rest.begin(), rest.end());
    return payload;
}

// A next320 document of `frames` frames of `side` × `side` pixels (each past
// a huge page) whose image data holds four rows, each frame's part of them
// different, then damage: the rows it can fill are four.
inline Bytes damagedImageData(uint32_t side, uint32_t frames)
{
    using namespace pixmoor::PixmoorPNG;
    const Bytes payload = next320FramesPayload(frames);
    const uint64_t width = uint64_t(side) * frames;
    Bytes rows;
    for (int r = 0; r < 4; ++r) {
        rows.push_back(0); // filter: none
        for (uint32_t f = 0; f < frames; ++f)
            rows.insert(rows.end(), side, uint8_t(f % 255 + 1));
    }
    Bytes image = deflated(rows).value();
    image.resize(image.size() - 4); // no checksum: the stream goes on, damaged
    image.insert(image.end(), { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
    return documentPNG(uint32_t(width), side, 8, 3, 1, deflated(payload).value(), image);
}

// A next320 document of `frames` frames of `side` × `side` pixels whose image
// data holds `blank` rows of zeros, then `differing` rows in which each frame
// differs from the others, then damage: a file that the archive deflates to a
// few KiB fills every frame's first rows before it is found damaged, while
// the frames have in common all but the last few of them.
inline Bytes damagedAfterDifferingRows(uint32_t side, uint32_t frames, uint32_t blank, uint32_t differing)
{
    using namespace pixmoor::PixmoorPNG;
    const Bytes payload = next320FramesPayload(frames);
    const uint64_t width = uint64_t(side) * frames;
    Bytes image(64 * 1024);
    z_stream stream {};
    deflateInit(&stream, Z_BEST_SPEED);
    size_t produced = 0;
    auto feed = [&](Bytes& row, int flush) {
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        do {
            if (produced == image.size())
                image.resize(image.size() * 2);
            stream.next_out = image.data() + produced;
            stream.avail_out = uInt(image.size() - produced);
            deflate(&stream, flush);
            produced = image.size() - stream.avail_out;
        } while (stream.avail_in > 0 || stream.avail_out == 0);
    };
    Bytes row(width + 1, 0); // filter: none
    for (uint32_t r = 0; r < blank; ++r)
        feed(row, Z_NO_FLUSH);
    for (uint32_t r = 0; r < differing; ++r) {
        for (uint32_t f = 0; f < frames; ++f)
            std::fill_n(row.begin() + 1 + ptrdiff_t(f) * side, side, uint8_t((f + r) % 255 + 1));
        feed(row, r + 1 == differing ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    }
    deflateEnd(&stream);
    image.resize(produced); // no final block: the stream goes on, damaged
    image.insert(image.end(), { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
    return documentPNG(uint32_t(width), side, 8, 3, 1, deflated(payload).value(), image);
}

// An archive of these entries, as the program writes archives.
inline Bytes zipOf(const std::vector<std::pair<std::string, Bytes>>& entries)
{
    Bytes bytes;
    pixmoor::ZipStreamWriter writer(pixmoor::appendingTo(bytes));
    for (const auto& [path, content] : entries)
        writer.add(path, content);
    writer.finish();
    return bytes;
}

// The entry at `path` of an archive, at most `limit` bytes of it, or why not.
inline std::expected<Bytes, pixmoor::ZipReader::Failure> entryOf(
    const Bytes& archive, std::string_view path, uint64_t limit = UINT64_MAX)
{
    pixmoor::MemorySource source(archive);
    auto reader = pixmoor::ZipReader::open(source);
    if (!reader)
        return std::unexpected(reader.error().failure);
    return reader->read(path, limit);
}

inline Bytes projectFile(std::vector<std::pair<std::string, Bytes>> entries, const std::string& manifest)
{
    entries.emplace_back("project.json", Bytes(manifest.begin(), manifest.end()));
    return zipOf(entries);
}

// A manifest of `count` parts named P0, P1, ... that all live in `file`.
inline std::string manifestNaming(const std::string& file, int64_t count)
{
    std::string text = R"({"format": 1, "parts": [)";
    for (int64_t i = 0; i < count; ++i) {
        text.append(i ? "," : "").append(R"({"file": ")").append(file);
        text.append(R"(", "name": "P)").append(std::to_string(i)).append("\"}");
    }
    text.append("]}");
    return text;
}

// ---- The crafted files ----------------------------------------------------------

// Sixteen frames of 4096 × 4096, named by 15 parts, that have in common 3,200
// rows of zeros and then differ for 64 rows before the image data is found
// damaged.
inline Bytes damagedSharedLargeDocument()
{
    return projectFile(
        { { "screens/a.png", damagedAfterDifferingRows(4096, 16, 3200, 64) } }, manifestNaming("screens/a.png", 15));
}

// A sheet of 2^31 - 1 × 2^31 - 1 pixels whose private data inflates to 1 GiB
// of zeros, alone and as the only part of a project.
inline Bytes headerBombPNG()
{
    return documentPNG(0x7FFFFFFF, 0x7FFFFFFF, 8, 4, 1, zeroStream(GiB), zeroStream(1024));
}

// A next320 header for 16 frames of 4096 × 4096 (a sheet the editor can
// hold), whose private data is 1 GiB of zeros instead of an asset table and
// a palette.
inline Bytes payloadBombPNG()
{
    return documentPNG(16 * 4096, 4096, 8, 3, 1, zeroStream(GiB), zeroStream(1024));
}

// One document of 16 blank frames of 4096 × 4096 (256 MiB as the reader
// counts it), named by `parts` parts of the manifest.
inline Bytes repeatedEntries(int64_t parts)
{
    return projectFile({ { "screens/a.png", blankAnimation(4096, 16) } }, manifestNaming("screens/a.png", parts));
}

// 100,000 parts, each the same document of 8 × 8 pixels.
inline Bytes hugeManifest()
{
    const auto tiny
        = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument::blank(pixmoor::TargetMode::next320, 8, 8, true), {});
    return projectFile({ { "p", tiny.value() } }, manifestNaming("p", 100000));
}

inline Bytes inProject(const Bytes& png)
{
    return projectFile({ { "screens/a.png", png } }, manifestNaming("screens/a.png", 1));
}

// An entry whose content is `head`, then `count` times `unit`, then `end`,
// deflated as one stream (a GiB of repeats packs into about a MiB): built by
// hand, since the content is never held whole.
struct RepeatedEntry {
    std::string name;
    Bytes head;
    Bytes unit;
    uint64_t count = 0;
    Bytes end;
};

inline Bytes asBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// A piece of an entry's text: `unit` `count` times over.
struct Run {
    Bytes unit;
    uint64_t count = 1;
};

// An entry whose text is its runs one after another.
struct RunEntry {
    std::string name;
    std::vector<Run> runs;
};

// Runs deflated as one raw stream, byte-aligned at its start, and the CRC-32
// and size of what it inflates to.
struct DeflatedRuns {
    Bytes bytes;
    uint32_t crc = 0;
    uint64_t size = 0;
};

inline DeflatedRuns deflateRuns(const std::vector<Run>& runs)
{
    Bytes packed(64 * 1024);
    Bytes out;
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    auto feed = [&](const uint8_t* data, size_t size, int flush) {
        stream.next_in = const_cast<uint8_t*>(data);
        stream.avail_in = uInt(size);
        do {
            stream.next_out = packed.data();
            stream.avail_out = uInt(packed.size());
            deflate(&stream, flush);
            out.insert(out.end(), packed.data(), packed.data() + (packed.size() - stream.avail_out));
        } while (stream.avail_in > 0 || stream.avail_out == 0);
    };
    // Each repeat after a full flush refers to nothing before it, so its
    // blocks are the same bytes every time: deflated once, repeated.
    uLong crc = crc32(0, nullptr, 0);
    uint64_t size = 0;
    for (const Run& run : runs) {
        if (run.count == 0)
            continue;
        const size_t before = out.size();
        feed(run.unit.data(), run.unit.size(), Z_FULL_FLUSH);
        const Bytes block(out.begin() + ptrdiff_t(before), out.end());
        const uLong unitCrc = crc32(0, run.unit.data(), uInt(run.unit.size()));
        crc = crc32_combine(crc, unitCrc, z_off_t(run.unit.size()));
        for (uint64_t done = 1; done < run.count; ++done) {
            out.insert(out.end(), block.begin(), block.end());
            crc = crc32_combine(crc, unitCrc, z_off_t(run.unit.size()));
        }
        size += run.unit.size() * run.count;
    }
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return { std::move(out), uint32_t(crc), size };
}

// Little-endian fields of `bytes` bytes, as ZIP records hold them.
inline void putLE(Bytes& to, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.push_back(uint8_t(value >> (8 * i)));
}

// One entry's record as the tests write archives by hand, its local header or
// its directory record: no flags, dated 1980-01-01, no comment. A `wide`
// size is written in a ZIP64 extra field (the record's own field all ones).
struct ZipRecord {
    std::string name;
    uint32_t crc = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    uint64_t offset = 0;
    uint16_t method = 8;
    bool wide = false;
};

inline void putZipRecord(Bytes& to, const ZipRecord& e, bool central)
{
    putLE(to, central ? 0x02014b50 : 0x04034b50, 4);
    const uint16_t version = e.wide ? 45 : 20;
    if (central)
        putLE(to, version, 2); // made by
    putLE(to, version, 2); // needed
    putLE(to, 0, 2); // flags
    putLE(to, e.method, 2);
    putLE(to, 0, 2); // time
    putLE(to, 0x21, 2); // 1980-01-01
    putLE(to, e.crc, 4);
    putLE(to, e.packed, 4);
    putLE(to, e.wide ? 0xFFFFFFFF : e.size, 4);
    putLE(to, e.name.size(), 2);
    putLE(to, e.wide ? 12 : 0, 2); // extra
    if (central) {
        putLE(to, 0, 2); // comment
        putLE(to, 0, 2); // disk
        putLE(to, 0, 2); // internal attributes
        putLE(to, 0, 4); // external attributes
        putLE(to, e.offset, 4);
    }
    to.insert(to.end(), e.name.begin(), e.name.end());
    if (e.wide) {
        putLE(to, 0x0001, 2);
        putLE(to, 8, 2);
        putLE(to, e.size, 8);
    }
}

// The end record of a directory of `entries` records, `size` bytes from
// `directory`.
inline void putZipEnd(Bytes& to, uint64_t entries, uint64_t directory, uint64_t size)
{
    putLE(to, 0x06054b50, 4);
    putLE(to, 0, 4); // disks
    putLE(to, entries, 2);
    putLE(to, entries, 2);
    putLE(to, size, 4);
    putLE(to, directory, 4);
    putLE(to, 0, 2); // comment
}

// An archive of these entries in this order, each deflated as above. An
// entry of 4 GiB or more states its size in a ZIP64 extra field, in both its
// records.
inline Bytes archiveWithRuns(const std::vector<RunEntry>& contents)
{
    Bytes zip;
    std::vector<ZipRecord> entries;
    for (const RunEntry& content : contents) {
        const DeflatedRuns deflated = deflateRuns(content.runs);
        entries.push_back({ content.name, deflated.crc, deflated.bytes.size(), deflated.size, zip.size(), 8,
            deflated.size >= 0xFFFFFFFF });
        putZipRecord(zip, entries.back(), false);
        zip.insert(zip.end(), deflated.bytes.begin(), deflated.bytes.end());
    }
    const uint64_t directory = zip.size();
    for (const ZipRecord& e : entries)
        putZipRecord(zip, e, true);
    putZipEnd(zip, entries.size(), directory, zip.size() - directory);
    return zip;
}

// An archive of these entries in this order: each its head, its unit
// `count` times, and its end.
inline Bytes archiveWithRepeats(const std::vector<RepeatedEntry>& contents)
{
    std::vector<RunEntry> entries;
    for (const RepeatedEntry& content : contents)
        entries.push_back(
            { content.name, { { content.head, 1 }, { content.unit, content.count }, { content.end, 1 } } });
    return archiveWithRuns(entries);
}

// A project whose one part entry is `head`, then `count` times `unit`, then
// `end`, with a manifest naming it.
inline Bytes entryWithRepeats(const Bytes& head, const Bytes& unit, uint64_t count, const Bytes& end = {})
{
    const std::string manifest = R"({"format": 1, "parts": [{"file": "screens/a.png", "name": "A"}]})";
    return archiveWithRepeats(
        { { "screens/a.png", head, unit, count, end }, { "project.json", asBytes(manifest), {}, 0, {} } });
}

// A project whose one part entry is `png` followed by `tail` zero bytes (whole
// MiBs, one at least).
inline Bytes pngWithZeroTail(const Bytes& png, uint64_t tail)
{
    return entryWithRepeats(png, Bytes(1 << 20, 0), std::max<uint64_t>(tail >> 20, 1));
}

// The smallest document PNG the writer makes: one sprites8 frame.
inline Bytes smallDocumentPNG()
{
    return pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument(pixmoor::TargetMode::sprites8), {}).value();
}

// Makes the CRC-32 of the first entry of an archive that archiveWithRuns()
// made wrong in both its records: its local header at the start, its record
// the directory's first.
inline void wrongFirstEntryCrc(Bytes& file)
{
    const size_t end = file.size() - 22;
    const size_t directory = size_t(file[end + 16]) | size_t(file[end + 17]) << 8 | size_t(file[end + 18]) << 16
        | size_t(file[end + 19]) << 24;
    file.at(14) ^= 0x01;
    file.at(directory + 16) ^= 0x01;
}

// A project of one part "A" whose PNG, the smallest document's with a byte of
// its image data changed, is followed in its entry by `tail` zero bytes
// (whole MiBs, one at least), and whose entry's CRC-32 is wrong in both its
// records: damaged, whichever fault a reader finds first.
inline Bytes damagedPngThenZeros(uint64_t tail)
{
    using namespace pixmoor::PixmoorPNG;
    Bytes png = smallDocumentPNG();
    size_t at = signature.size();
    while (at + 8 <= png.size() && std::string_view(reinterpret_cast<const char*>(png.data()) + at + 4, 4) != "IDAT")
        at += 12 + readUInt32(png.data() + at);
    png.at(at + 8) ^= 0x01;
    Bytes file = pngWithZeroTail(png, tail);
    wrongFirstEntryCrc(file);
    return file;
}

// A manifest of the parts P0, P1, ... each in an entry of its own,
// screens/P0.png, screens/P1.png, ...
inline std::string manifestOfParts(uint64_t count)
{
    std::string text = R"({"format": 1, "parts": [)";
    for (uint64_t i = 0; i < count; ++i)
        text.append(i ? "," : "")
            .append(R"({"file": "screens/P)")
            .append(std::to_string(i))
            .append(R"(.png", "name": "P)")
            .append(std::to_string(i))
            .append("\"}");
    text.append("]}");
    return text;
}

// A project of `count` parts P0, P1, ... (manifestOfParts()), each entry the
// smallest document's PNG followed by `tail` of `unit` `count` times over, its
// CRC-32 right: a tail after a whole PNG that a reader checks to its end.
inline Bytes partsWithTails(uint64_t count, const Bytes& unit, uint64_t repeats)
{
    const Bytes png = smallDocumentPNG();
    std::vector<RepeatedEntry> entries;
    for (uint64_t i = 0; i < count; ++i)
        entries.push_back({ "screens/P" + std::to_string(i) + ".png", png, unit, repeats, {} });
    entries.push_back({ "project.json", asBytes(manifestOfParts(count)), {}, 0, {} });
    return archiveWithRepeats(entries);
}

// Makes the CRC-32 of the entry at `path` wrong in both its records, in an
// archive of archiveWithRuns()'s (no comment, no ZIP64 end record).
inline void wrongEntryCrc(Bytes& file, std::string_view path)
{
    const auto le32 = [&](size_t at) {
        return uint32_t(file.at(at)) | uint32_t(file.at(at + 1)) << 8 | uint32_t(file.at(at + 2)) << 16
            | uint32_t(file.at(at + 3)) << 24;
    };
    const auto le16 = [&](size_t at) { return uint32_t(file.at(at)) | uint32_t(file.at(at + 1)) << 8; };
    const size_t end = file.size() - 22;
    for (size_t at = le32(end + 16); at < end; at += 46 + le16(at + 28) + le16(at + 30) + le16(at + 32))
        if (std::string_view(reinterpret_cast<const char*>(file.data()) + at + 46, le16(at + 28)) == path) {
            file.at(at + 16) ^= 0x01;
            file.at(le32(at + 42) + 14) ^= 0x01;
            return;
        }
    std::fputs("wrongEntryCrc: no such entry\n", stderr);
    std::abort();
}

// A project of `count` parts P0, P1, ... (manifestOfParts()) whose entries
// overlap as a ZIP bomb's do: each entry's data quotes, in stored blocks, the
// smallest document's PNG and then the next entry's local header, and runs on
// into that entry's data, down to the last, whose PNG is followed by
// `zeroMiB` MiB of zeros. Every entry's CRC-32 and sizes are right: each is a
// whole PNG followed by a tail (the later entries' PNGs and headers, then the
// zeros), so that a reader that checked every entry to its end would inflate
// the zeros once for every part. Every entry holds less than 4 GiB.
inline Bytes overlappingParts(uint64_t count, uint64_t zeroMiB)
{
    const Bytes png = smallDocumentPNG();
    const DeflatedRuns zeros = deflateRuns({ { Bytes(MiB, 0), zeroMiB } });
    struct Entry : ZipRecord {
        Bytes between; // from its local header's end to the next one
    };
    const auto quote = [&](Bytes& to, const Bytes& bytes) {
        to.push_back(0); // a stored block, not the last
        putLE(to, bytes.size(), 2);
        putLE(to, ~bytes.size() & 0xFFFF, 2);
        to.insert(to.end(), bytes.begin(), bytes.end());
    };
    const uint32_t pngCrc = uint32_t(crc32(0, png.data(), uInt(png.size())));
    std::vector<Entry> entries(count);
    Bytes nextHeader;
    for (uint64_t k = count; k-- > 0;) {
        Entry& e = entries[k];
        e.name = "screens/P" + std::to_string(k) + ".png";
        quote(e.between, png);
        if (k + 1 == count) {
            e.crc = uint32_t(crc32_combine(pngCrc, zeros.crc, z_off_t(zeros.size)));
            e.size = png.size() + zeros.size;
            e.packed = e.between.size() + zeros.bytes.size();
        } else {
            const Entry& next = entries[k + 1];
            Bytes quoted;
            quote(quoted, nextHeader);
            e.between.insert(e.between.end(), quoted.begin(), quoted.end() - ptrdiff_t(nextHeader.size()));
            const uint32_t headerCrc = uint32_t(crc32(0, nextHeader.data(), uInt(nextHeader.size())));
            e.crc = uint32_t(crc32_combine(crc32_combine(pngCrc, headerCrc, z_off_t(nextHeader.size())), next.crc,
                z_off_t(next.size)));
            e.size = png.size() + nextHeader.size() + next.size;
            e.packed = e.between.size() + nextHeader.size() + next.packed;
        }
        nextHeader.clear();
        putZipRecord(nextHeader, e, false);
    }
    Bytes zip;
    for (Entry& e : entries) {
        e.offset = zip.size();
        putZipRecord(zip, e, false);
        zip.insert(zip.end(), e.between.begin(), e.between.end());
    }
    zip.insert(zip.end(), zeros.bytes.begin(), zeros.bytes.end());
    const Bytes manifest = asBytes(manifestOfParts(count));
    const ZipRecord manifestEntry { "project.json", uint32_t(crc32(0, manifest.data(), uInt(manifest.size()))),
        manifest.size(), manifest.size(), zip.size(), 0 };
    putZipRecord(zip, manifestEntry, false);
    zip.insert(zip.end(), manifest.begin(), manifest.end());
    const uint64_t directory = zip.size();
    for (const Entry& e : entries)
        putZipRecord(zip, e, true);
    putZipRecord(zip, manifestEntry, true);
    putZipEnd(zip, count + 1, directory, zip.size() - directory);
    return zip;
}

// A project whose one part is a small document PNG with `count` text chunks
// of a MiB of zeros each between its private data and its image data: every
// chunk whole and valid, a GiB of them in an archive of about a MiB.
inline Bytes ancillaryChunksProject(uint64_t count)
{
    using namespace pixmoor::PixmoorPNG;
    const Bytes png = smallDocumentPNG();
    size_t at = signature.size();
    while (at + 8 <= png.size() && std::string_view(reinterpret_cast<const char*>(png.data()) + at + 4, 4) != "IDAT")
        at += 12 + readUInt32(png.data() + at);
    Bytes text;
    appendChunk("tEXt", Bytes(1 << 20, 0), text);
    return entryWithRepeats(
        Bytes(png.begin(), png.begin() + ptrdiff_t(at)), text, count, Bytes(png.begin() + ptrdiff_t(at), png.end()));
}

// A project of one small tile part whose manifest gives one tile property
// `count` values (two bytes of text each, a thousandfold deflated): the part
// has a handful of patterns, and no part any more than 262,144.
inline Bytes manyPropertyValues(uint64_t count)
{
    const auto tiles = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument(pixmoor::TargetMode::tiles4), {}).value();
    std::string manifest = R"({"format": 1, "parts": [{"file": "t", "name": "T", "properties": [)"
                           R"({"choices": [], "kind": "flag", "name": "p", "values": [0)";
    manifest.reserve(manifest.size() + count * 2 + 8);
    for (uint64_t i = 1; i < count; ++i)
        manifest += ",0";
    manifest += "]}]}]}";
    return projectFile({ { "t", tiles } }, manifest);
}

// A valid manifest with `depth` nested brackets under a key the reader does
// not know.
inline Bytes nestedBrackets(uint64_t depth)
{
    const auto png = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument(pixmoor::TargetMode::sprites8), {}).value();
    std::string manifest = R"({"format": 1, "parts": [{"file": "p", "name": "P"}], "unknown": )";
    manifest.append(depth, '[');
    manifest.append(depth, ']');
    manifest += "}";
    return projectFile({ { "p", png } }, manifest);
}

// The white space the padded files hold: a GiB, or where the sanitizer slows
// every byte's step down tenfold, 64 MiB (a file the programs would read
// within a second there too).
inline constexpr uint64_t paddingBytes = PIXMOOR_ADDRESS_SANITIZER ? 64 * MiB : GiB;
// Dense JSON the crafted manifests inflate to.
inline constexpr uint64_t denseBytes = PIXMOOR_ADDRESS_SANITIZER ? 256 * MiB : 1800 * MiB;

// A project of one small part whose manifest is padded with `padding` bytes
// of white space (in MiBs) between two of its tokens: valid, and it opens.
inline Bytes paddedManifest(uint64_t padding)
{
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "parts": [{"file": "p", "name": "P"}],)"), Bytes(MiB, ' '),
            std::max<uint64_t>(padding >> 20, 1), asBytes(R"("unknown": 1})") } });
}

// A project of one small tile part and a map whose text is padded the same
// way: valid, and it opens.
inline Bytes paddedMap(uint64_t padding)
{
    const auto tiles = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument(pixmoor::TargetMode::tiles4), {}).value();
    const std::string manifest
        = R"({"format": 1, "parts": [{"file": "t", "name": "T"}], "maps": [{"file": "m", "name": "M"}]})";
    return archiveWithRepeats({ { "t", tiles, {}, 0, {} },
        { "m", asBytes(R"({"name": "M", "width": 4, "height": 4, "tilePart": "T",)"), Bytes(MiB, '\n'),
            std::max<uint64_t>(padding >> 20, 1), asBytes(R"("layers": []})") },
        { "project.json", asBytes(manifest), {}, 0, {} } });
}

// A manifest of `properties` tile properties of one small tile part, each
// set on every pattern the largest part can have (262,144 values of two
// bytes of text): 16 Mi values in 64 of them, 1 GiB of text in 2,048.
inline Bytes propertiesOnEveryPattern(uint64_t properties)
{
    const auto tiles = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument(pixmoor::TargetMode::tiles4), {}).value();
    std::string unit = R"({"choices": [], "kind": "flag", "name": "p", "values": [1)";
    unit.reserve(unit.size() + 2 * 262144 + 8);
    for (int i = 1; i < 262144; ++i)
        unit += ",1";
    unit += "]},";
    return archiveWithRepeats({ { "t", tiles, {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "parts": [{"file": "t", "name": "T", "properties": [)"),
            asBytes(unit), properties,
            asBytes(R"({"choices": [], "kind": "flag", "name": "q", "values": []}]}]})") } });
}

// A MiB of `text` repeated (whole copies of it).
inline Bytes mibOf(std::string_view text)
{
    Bytes unit;
    while (unit.size() + text.size() <= MiB)
        unit.insert(unit.end(), text.begin(), text.end());
    return unit;
}

// A project of one small part whose manifest gives it a name of `length`
// bytes (whole MiBs).
inline Bytes longPartName(uint64_t length)
{
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "parts": [{"file": "p", "name": ")"), mibOf("a"), length >> 20,
            asBytes(R"("}]})") } });
}

// A valid project of one small part whose manifest holds, under a key the
// reader does not know, a string of `length` bytes (whole MiBs), or a list of
// numbers as long: it opens.
inline Bytes unknownKeyString(uint64_t length)
{
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "parts": [{"file": "p", "name": "P", "later": ")"), mibOf("b"),
            length >> 20, asBytes(R"("}]})") } });
}

inline Bytes unknownKeyList(uint64_t length)
{
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "later": [[0], [0)"), mibOf(",1"), length >> 20,
            asBytes(R"(]], "parts": [{"file": "p", "name": "P"}]})") } });
}

// A project of one small part whose manifest holds, under a key the reader
// does not know, a number of `length` digits (whole MiBs).
inline Bytes digitsUnderAnUnknownKey(uint64_t length)
{
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "parts": [{"file": "p", "name": "P", "later": 1)"), mibOf("1"),
            length >> 20, asBytes(R"(}]})") } });
}

// A manifest of `count` parts, each with a name of a MiB less a byte (all
// the same), before the one small part.
inline Bytes longPartNames(uint64_t count)
{
    std::string unit = R"({"file": "p", "name": ")";
    unit.append(MiB - 1, 'n');
    unit += R"("}, )";
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "parts": [)"), asBytes(unit), count,
            asBytes(R"({"file": "p", "name": "P"}]})") } });
}

// The same with paths of a MiB less a byte: no ZIP entry name is that long.
inline Bytes longPartPaths(uint64_t count)
{
    std::string unit = R"({"file": ")";
    unit.append(MiB - 1, 'f');
    unit += R"(", "name": "P"}, )";
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, "parts": [)"), asBytes(unit), count,
            asBytes(R"({"file": "p", "name": "P"}]})") } });
}

// A valid project of one small part whose manifest's root holds `count` keys
// it does not know, each of about a MiB, with a number each.
inline Bytes longUnknownKeys(uint64_t count)
{
    std::string unit = "\"";
    unit.append(MiB - 8, 'k');
    unit += R"(": 0, )";
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(R"({"format": 1, )"), asBytes(unit), count,
            asBytes(R"("parts": [{"file": "p", "name": "P"}]})") } });
}

// A project of one small part whose manifest holds `mibs` MiBs of dense JSON
// (`unit` over and over, after `head`) where `at` says: under a key the
// reader does not know, in the root's list of keys, in a part's metatile's
// entries, or in a tile property's choices.
enum class DenseAt { unknownList, rootKeys, metatileEntries, choices };
inline Bytes denseManifest(DenseAt at, std::string_view head, std::string_view unit, uint64_t mibs)
{
    std::string before = R"({"format": 1, )", after = R"("parts": [{"file": "p", "name": "P"}]})";
    const std::string part = R"("parts": [{"file": "p", "name": "P", )";
    switch (at) {
    case DenseAt::unknownList:
        before += R"("later": [)";
        after = "], " + after;
        break;
    case DenseAt::rootKeys: break;
    case DenseAt::metatileEntries:
        before += part + R"("metatiles": [{"name": "m", "width": 1, "height": 1, "entries": [)";
        after = "]}]}]}";
        break;
    case DenseAt::choices:
        before += part + R"("properties": [{"name": "q", "kind": "choice", "values": [], "choices": [)";
        after = "]}]}]}";
        break;
    }
    before += head;
    return archiveWithRepeats({ { "p", smallDocumentPNG(), {}, 0, {} },
        { "project.json", asBytes(before), mibOf(unit), mibs, asBytes(after) } });
}

// A project of one small tile part and a map that declares 4 × 3 cells and
// holds `cells` null cells in its one layer (whole MiBs of text).
inline Bytes phantomMapCells(uint64_t text)
{
    const auto tiles = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument(pixmoor::TargetMode::tiles4), {}).value();
    const std::string manifest
        = R"({"format": 1, "parts": [{"file": "t", "name": "T"}], "maps": [{"file": "m", "name": "M"}]})";
    return archiveWithRepeats({ { "t", tiles, {}, 0, {} },
        { "m",
            asBytes(R"({"name": "M", "width": 4, "height": 3, "tilePart": "T", "layers": [{"name": "L", )"
                    R"("kind": "tiles", "visible": true, "locked": false, "cells": [null)"),
            mibOf(",null"), text >> 20, asBytes("]}]}") },
        { "project.json", asBytes(manifest), {}, 0, {} } });
}

// A valid project whose manifest, or its map, is followed by a NUL byte and
// junk.
inline Bytes junkAfterJson(bool inMap)
{
    const auto tiles = pixmoor::PixmoorPNG::encode(pixmoor::PixelDocument(pixmoor::TargetMode::tiles4), {}).value();
    const std::string junk = std::string(1, '\0') + "}{junk";
    const std::string manifest
        = R"({"format": 1, "parts": [{"file": "t", "name": "T"}], "maps": [{"file": "m", "name": "M"}]})";
    const std::string map = R"({"name": "M", "width": 1, "height": 1, "tilePart": "T", "layers": [{"name": "L", )"
                            R"("kind": "tiles", "visible": true, "locked": false, "cells": [null]}]})";
    return archiveWithRepeats({ { "t", tiles, {}, 0, {} }, { "m", asBytes(inMap ? map + junk : map), {}, 0, {} },
        { "project.json", asBytes(inMap ? manifest : manifest + junk), {}, 0, {} } });
}

// A project of one small part whose manifest entry says, in ZIP64 extra
// fields of its directory record and of its local header (where `local`;
// otherwise the local header gives the true size), that it inflates to
// `declared` bytes, far past what its compressed data can (0: its true size,
// and the project opens).
inline Bytes zip64SizeLie(uint64_t declared, bool local)
{
    const Bytes manifest = asBytes(R"({"format": 1, "parts": [{"file": "p", "name": "P"}]})");
    if (declared == 0)
        declared = manifest.size();
    Bytes packed(1024);
    z_stream stream {};
    deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = const_cast<uint8_t*>(manifest.data());
    stream.avail_in = uInt(manifest.size());
    stream.next_out = packed.data();
    stream.avail_out = uInt(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(packed.size() - stream.avail_out);
    deflateEnd(&stream);
    const uint32_t crc = uint32_t(crc32(0, manifest.data(), uInt(manifest.size())));

    // The part, as the program writes it, then the manifest's records by hand.
    Bytes zip = zipOf({ { "p", smallDocumentPNG() } });
    const auto le32 = [&](size_t at) {
        return uint32_t(zip[at]) | uint32_t(zip[at + 1]) << 8 | uint32_t(zip[at + 2]) << 16
            | uint32_t(zip[at + 3]) << 24;
    };
    const size_t end = zip.size() - 22;
    const uint32_t directory = le32(end + 16), directorySize = le32(end + 12);
    const Bytes partRecord(zip.begin() + directory, zip.begin() + directory + directorySize);
    zip.resize(directory);
    // The directory record always says `declared` in its ZIP64 field, the
    // local header only where `local`.
    ZipRecord record { "project.json", crc, packed.size(), declared, zip.size(), 8, true };
    const ZipRecord localRecord { record.name, crc, packed.size(), local ? declared : manifest.size(), 0, 8, local };
    putZipRecord(zip, localRecord, false);
    zip.insert(zip.end(), packed.begin(), packed.end());
    const uint64_t newDirectory = zip.size();
    zip.insert(zip.end(), partRecord.begin(), partRecord.end());
    putZipRecord(zip, record, true);
    putZipEnd(zip, 2, newDirectory, zip.size() - newDirectory);
    return zip;
}

// The signature and the header of a 1 × 1 PNG.
inline Bytes onePixelStart()
{
    using namespace pixmoor::PixmoorPNG;
    Bytes out(signature.begin(), signature.end());
    Bytes ihdr;
    appendUInt32(ihdr, 1);
    appendUInt32(ihdr, 1);
    ihdr.insert(ihdr.end(), { 8, 3, 0, 0, 0 });
    appendChunk("IHDR", ihdr, out);
    return out;
}

// 44 bytes: a PNG of a 1 × 1 header, then an iTXt chunk that declares
// 2,000,000,003 bytes and holds 3.
inline Bytes declaredTextPNG()
{
    using namespace pixmoor::PixmoorPNG;
    Bytes out = onePixelStart();
    appendUInt32(out, 2000000003);
    out.insert(out.end(), { 'i', 'T', 'X', 't', 'a', 0, 0 });
    return out;
}

// 122 bytes: an APNG header that declares 4 billion frames, then an iTXt
// chunk that declares a GB.
inline Bytes declaredFramesAPNG()
{
    using namespace pixmoor::PixmoorPNG;
    Bytes out = onePixelStart();
    Bytes actl;
    appendUInt32(actl, 4000000000u);
    appendUInt32(actl, 0);
    appendChunk("acTL", actl, out);
    appendUInt32(out, 1 << 30);
    out.insert(out.end(), { 'i', 'T', 'X', 't' });
    out.resize(122, 'x');
    return out;
}

struct Case {
    std::string name;
    Bytes bytes;
    // Whether the file is a valid one that opens (only cheaply) in the
    // editor, and in the programs that show its first part.
    bool opens = false;
    bool shown = false;
    // What each program may use reading it above where it stood: 64 MiB for a
    // file of a few KiB; the editor more for one that holds more than it (the
    // values of tile properties up to their limit, 8 bytes each, which the
    // viewers do not keep).
    static constexpr uint64_t fewKiB = 64 * MiB;
    uint64_t editorMemory = fewKiB;
    // Refused only once it has been read to a limit of counts or to the
    // manifest's budget (in the release build only: unoptimised, under a
    // sanitizer, three children of it take minutes of CPU time each;
    // the crafted refusals and the fuzz corpus take the same paths there).
    bool readsToALimit = false;
};

// The names of the crafted files, in craftedFiles() order, known without
// making them.
inline constexpr const char* craftedNames[] = { "HeaderBombPNG", "HeaderBombProject", "PayloadBombPNG",
    "PayloadBombProject", "RepeatedEntries", "HugeManifest", "PngWithAGiBOfZerosAfterIt", "AGiBOfAncillaryChunks",
    "ManyPropertyValues", "NestedBrackets", "DeclaredTextPNG", "DeclaredFramesAPNG", "PaddedManifest", "PaddedMap",
    "AGiBOfPropertyValues", "LongPartName", "LongStringUnderAnUnknownKey", "LongListUnderAnUnknownKey",
    "PhantomMapCells", "JunkAfterManifest", "JunkAfterMap", "Zip64SizeLie", "LocalZip64SizeLie", "DamagedImageData",
    "DamagedImageDataInALargeEntry", "DigitsUnderAnUnknownKey", "LongPartNames", "LongPartPaths", "LongUnknownKeys",
    "DamagedImageDataInASharedLargeDocument", "NumbersUnderAnUnknownKey", "ShortStringsUnderAnUnknownKey",
    "EmptyListsUnderAnUnknownKey", "ManyShortUnknownKeys", "MetatileEntriesPastTheLimit", "ChoicesPastTheLimit",
    "ListsInAPartsName", "OverlappingParts" };
inline constexpr size_t craftedCount = std::size(craftedNames);

// Crafted file `index` (in craftedNames order) alone: a test of one file pays
// for the making of no other (some take seconds to make, many times that
// under a sanitizer).
inline Case craftedFile(size_t index)
{
    using Make = Case (*)();
    static constexpr Make makes[] = {
        [] {
            return Case { "HeaderBombPNG", headerBombPNG() };
        },
        [] {
            return Case { "HeaderBombProject", inProject(headerBombPNG()) };
        },
        [] {
            return Case { "PayloadBombPNG", payloadBombPNG() };
        },
        [] {
            return Case { "PayloadBombProject", inProject(payloadBombPNG()) };
        },
        // Past the editor's limit together, while the first part alone is
        // what the viewers show.
        [] {
            return Case { "RepeatedEntries", repeatedEntries(17), false, true };
        },
        [] {
            return Case { "HugeManifest", hugeManifest() };
        },
        // Opens once the GiB after its PNG has passed through one small
        // buffer, its entry's CRC-32 checked.
        [] {
            return Case { "PngWithAGiBOfZerosAfterIt", pngWithZeroTail(smallDocumentPNG(), GiB), true, true };
        },
        [] {
            return Case { "AGiBOfAncillaryChunks", ancillaryChunksProject(1024) };
        },
        [] {
            return Case { "ManyPropertyValues", manyPropertyValues(20000000) };
        },
        [] {
            return Case { "NestedBrackets", nestedBrackets(1000000) };
        },
        [] {
            return Case { "DeclaredTextPNG", declaredTextPNG() };
        },
        [] {
            return Case { "DeclaredFramesAPNG", declaredFramesAPNG() };
        },
        // Valid: the padding is passed over, never held.
        [] {
            return Case { "PaddedManifest", paddedManifest(paddingBytes), true, true };
        },
        [] {
            return Case { "PaddedMap", paddedMap(paddingBytes), true, true };
        },
        // Past the limit of values, refused once it is passed.
        [] {
            return Case { "AGiBOfPropertyValues", propertiesOnEveryPattern(2048), false, false, 192 * MiB, true };
        },
        // Refused as the string passes the limit of text.
        [] {
            return Case { "LongPartName", longPartName(512 * MiB) };
        },
        // Valid: what no decoder reads is passed over, never held.
        [] {
            return Case { "LongStringUnderAnUnknownKey", unknownKeyString(paddingBytes / 4), true, true };
        },
        [] {
            return Case { "LongListUnderAnUnknownKey", unknownKeyList(paddingBytes / 32), true, true };
        },
        // The map, which only the editor reads, refused at its 13th cell.
        [] {
            return Case { "PhantomMapCells", phantomMapCells(paddingBytes / 2), false, true };
        },
        [] {
            return Case { "JunkAfterManifest", junkAfterJson(false) };
        },
        [] {
            return Case { "JunkAfterMap", junkAfterJson(true), false, true };
        },
        [] {
            return Case { "Zip64SizeLie", zip64SizeLie(uint64_t(1) << 62, true) };
        },
        [] {
            return Case { "LocalZip64SizeLie", zip64SizeLie(uint64_t(1) << 62, false) };
        },
        [] {
            return Case { "DamagedImageData", inProject(damagedImageData(1449, 120)) };
        },
        // The same in an entry that zeros after the PNG make 4 MiB long: what
        // the archive declares is no measure of what the image data fills.
        [] {
            return Case { "DamagedImageDataInALargeEntry", pngWithZeroTail(damagedImageData(1449, 120), 4 * MiB) };
        },
        // A number no decoder reads is passed over however long, never held,
        // and refused where the parser refuses it: 100 MiB of digits pass the
        // largest double.
        [] {
            return Case { "DigitsUnderAnUnknownKey", digitsUnderAnUnknownKey(100 * MiB) };
        },
        // A thousand names each within the limit of one, past the limit of
        // the texts together: the editor holds what it read up to there,
        // the viewers keep only the first part's.
        [] {
            return Case { "LongPartNames", longPartNames(1000), false, false, 256 * MiB, true };
        },
        [] {
            return Case { "LongPartPaths", longPartPaths(1000) };
        },
        // Valid: keys too long to be ones the reader knows are passed over
        // as their values are.
        [] {
            return Case { "LongUnknownKeys", longUnknownKeys(paddingBytes >> 20), true, true };
        },
        // Sixteen frames of 4096 × 4096, named by 15 parts, that have in common
        // 3,200 rows of zeros and then differ for 64 rows before the image data
        // is found damaged: what they have in common is held once.
        [] {
            return Case { "DamagedImageDataInASharedLargeDocument", damagedSharedLargeDocument() };
        },
        // Dense JSON inflated 1,000 times (4 GiB in a 4 MB file): what the
        // reader passes over costs the manifest's budget what it would cost
        // held, and is refused once it passes the budget; what it holds is
        // refused once it passes its count.
        [] {
            return Case { "NumbersUnderAnUnknownKey", denseManifest(DenseAt::unknownList, "0", ",1", denseBytes >> 20),
                false, false, Case::fewKiB, true };
        },
        [] {
            return Case { "ShortStringsUnderAnUnknownKey",
                denseManifest(DenseAt::unknownList, R"("")", R"(,"a")", denseBytes >> 20), false, false, Case::fewKiB,
                true };
        },
        [] {
            return Case { "EmptyListsUnderAnUnknownKey",
                denseManifest(DenseAt::unknownList, "[]", ",[]", denseBytes >> 20), false, false, Case::fewKiB, true };
        },
        [] {
            return Case { "ManyShortUnknownKeys", denseManifest(DenseAt::rootKeys, "", R"("k": 0, )", denseBytes >> 21),
                false, false, Case::fewKiB, true };
        },
        [] {
            return Case { "MetatileEntriesPastTheLimit",
                denseManifest(DenseAt::metatileEntries, "0", ",0", denseBytes >> 20), false, false, 192 * MiB, true };
        },
        [] {
            return Case { "ChoicesPastTheLimit", denseManifest(DenseAt::choices, R"("")", R"(,"a")", denseBytes >> 20),
                false, false, 192 * MiB, true };
        },
        // Refused where the decoders read a string: nothing in it is held.
        [] {
            return Case { "ListsInAPartsName",
                denseManifest(
                    DenseAt::unknownList, R"(0], "parts": [{"file": "p", "name": [0)", ",0", denseBytes >> 20) };
        },
        // 64 parts whose entries overlap, each a whole PNG and a tail of
        // some 1 GiB with its CRC-32 right: refused as an archive before any
        // entry is inflated.
        [] { return Case { "OverlappingParts", overlappingParts(64, 1024) }; },
    };
    static_assert(std::size(makes) == craftedCount);
    return makes[index]();
}

// Every crafted file, as the programs get them.
inline std::vector<Case> craftedFiles()
{
    std::vector<Case> all;
    for (size_t index = 0; index < craftedCount; ++index)
        all.push_back(craftedFile(index));
    return all;
}

// ---- Measuring --------------------------------------------------------------------

// How far the process's resident memory rose above where it stood while `run`
// ran, in bytes: the kernel's high-water mark, reset before the run. None
// where the kernel does not offer the reset, and under a sanitizer, whose own
// memory the figure would hold.
template <class Run> std::optional<uint64_t> residentGrowth(Run&& run)
{
    if (!PIXMOOR_MEASURES_MEMORY) {
        run();
        return std::nullopt;
    }
    auto statusField = [](const char* field) -> std::optional<uint64_t> {
        std::ifstream status("/proc/self/status");
        std::string line;
        const std::string prefix = std::string(field) + ":";
        while (std::getline(status, line))
            if (line.starts_with(prefix))
                return uint64_t(std::stoull(line.substr(prefix.size()))) * 1024;
        return std::nullopt;
    };
    malloc_trim(0); // what earlier work freed goes back, so that reusing it counts
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset.flush())
            return std::nullopt;
    }
    const auto before = statusField("VmRSS");
    run();
    const auto peak = statusField("VmHWM");
    if (!before || !peak)
        return std::nullopt;
    return *peak > *before ? *peak - *before : 0;
}

} // namespace hostile
