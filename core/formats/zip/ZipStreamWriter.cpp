#include "formats/zip/ZipStreamWriter.hpp"

#include "formats/streams/ByteOrder.hpp"
#include "formats/streams/ParallelDeflate.hpp"
#include "formats/zip/ZipFormat.hpp"

#include <algorithm>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace pixmoor {

namespace {

using namespace zip_records;
// Sizes and CRC in a descriptor after the data (bit 3), names in UTF-8 (bit
// 11); a best entry is marked as deflated at the highest level (bit 1), a
// quick or stored one, which may be either, at the normal one (neither bit 1
// nor 2).
constexpr uint16_t entryFlags = 0x0808;
constexpr uint16_t maximumFlag = 0x0002;
// ISA-L's level for a quick entry. On a PNG file level 1 already gains what
// zlib at level 9 does (some 5 %, recoding the bytes of its Huffman codes);
// levels 2 and 3 gain a tenth of a percent more, at half as much time again.
constexpr int quickLevel = 1;
// A quick or stored entry of at most this many bytes is deflated at level 9 all
// the same: it costs little there, and on small files (whose palette and
// headers are not compressed) level 9 gains a few percent more.
constexpr size_t quickThreshold = size_t(1) << 20;
// Input bytes a piece of a best entry streamed through begin(): the JSON of
// a project (its manifest, its maps), whose text is made a piece at a time
// and may run to hundreds of MiB. Pieces of this size keep what the deflater
// holds in flight, two a core, to a few MiB beside the 1 MiB of a whole
// entry's, with no more time spent (a map of 1 Mi items: the same processor
// time, 8 MiB above the project at its peak rather than 38) and the same
// file within a few hundred bytes.
constexpr size_t textPieceSize = size_t(128) << 10;
constexpr uint16_t plainVersion = 20;
constexpr uint16_t zip64Version = 45;
// Made on a Unix system; a regular file, rw-r--r--.
constexpr uint16_t madeByUnix = 3 << 8;
constexpr uint32_t regularFileAttributes = uint32_t(0100644) << 16;

// The MS-DOS time and date of the local time now, as ZIP stores them.
std::pair<uint16_t, uint16_t> dosTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    if (local.tm_year < 80)
        return { 0, uint16_t(1 << 5 | 1) }; // 1980-01-01, the earliest date there is
    const auto time = uint16_t(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
    const auto date = uint16_t((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    return { time, date };
}

// `streamed`: a best entry begun as such, whose length is not known.
ParallelDeflate::Settings deflateSettings(ZipStreamWriter::Compression compression, bool streamed = false)
{
    using Compression = ZipStreamWriter::Compression;
    ParallelDeflate::Settings settings;
    settings.wrapper = ParallelDeflate::Wrapper::raw;
    if (streamed && compression == Compression::best)
        settings.pieceSize = textPieceSize;
    if (compression == Compression::quick) {
        settings.encoder = ParallelDeflate::Encoder::isal;
        settings.level = quickLevel;
    } else if (compression == Compression::quickOrStored) {
        settings.encoder = ParallelDeflate::Encoder::isal;
        settings.level = quickLevel;
        settings.storeUnlessShrunk = true;
    }
    return settings;
}

struct Entry {
    std::string path;
    uint64_t offset = 0; // of the local header
    uint32_t crc = 0;
    uint64_t deflated = 0;
    uint64_t inflated = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint16_t flags = entryFlags;
};

} // namespace

struct ZipStreamWriter::State {
    std::function<bool(std::span<const uint8_t>)> output;
    uint64_t written = 0;
    bool failed = false;
    bool finished = false;
    std::vector<Entry> entries;
    std::unordered_set<std::string> paths;
    bool entryOpen = false;
    std::optional<ParallelDeflate> deflater; // of the open entry, once its encoder is known
    Compression compression = Compression::best; // of the open entry
    std::vector<uint8_t> head; // a compressed file's first bytes, before that
    uint64_t entryBytes = 0;

    // Makes the open entry's deflater for `compression` and hands it the
    // bytes held so far.
    bool startDeflater(Compression compression, bool streamed = false)
    {
        deflater.emplace(
            [this](std::span<const uint8_t> bytes) { return emit(bytes); }, deflateSettings(compression, streamed));
        const bool written = head.empty() || deflater->write(head);
        head.clear();
        return written;
    }

    // Writes the local header of a new entry and opens it; false when the
    // path is taken or cannot be one, an entry is open, or the writer failed.
    bool open(std::string_view path, Compression compression)
    {
        if (failed || finished || entryOpen || path.find('\0') != std::string_view::npos || path.size() > 0xFFFF
            || paths.contains(std::string(path)))
            return false;
        paths.emplace(path);
        Entry entry;
        entry.path = std::string(path);
        entry.offset = written;
        std::tie(entry.time, entry.date) = dosTimeNow();
        entry.flags = compression == Compression::best ? entryFlags | maximumFlag : entryFlags;

        std::vector<uint8_t> header;
        appendUInt32LE(header, localHeaderSignature);
        appendUInt16LE(header, plainVersion);
        appendUInt16LE(header, entry.flags);
        appendUInt16LE(header, deflatedMethod);
        appendUInt16LE(header, entry.time);
        appendUInt16LE(header, entry.date);
        appendUInt32LE(header, 0); // CRC-32 and sizes: in the descriptor
        appendUInt32LE(header, 0);
        appendUInt32LE(header, 0);
        appendUInt16LE(header, uint16_t(entry.path.size()));
        appendUInt16LE(header, 0);
        header.insert(header.end(), entry.path.begin(), entry.path.end());
        entries.push_back(std::move(entry));
        entryBytes = 0;
        entryOpen = true;
        return emit(header);
    }

    bool emit(std::span<const uint8_t> bytes)
    {
        if (failed)
            return false;
        if (!output(bytes))
            failed = true;
        written += bytes.size();
        return !failed;
    }
};

ZipStreamWriter::ZipStreamWriter(std::function<bool(std::span<const uint8_t>)> output)
    : m_state(std::make_unique<State>())
{
    m_state->output = std::move(output);
}

ZipStreamWriter::~ZipStreamWriter() = default;

bool ZipStreamWriter::begin(std::string_view path, Compression compression)
{
    State& s = *m_state;
    if (!s.open(path, compression))
        return false;
    s.compression = compression;
    return compression != Compression::best || s.startDeflater(Compression::best, true);
}

bool ZipStreamWriter::write(std::span<const uint8_t> bytes)
{
    State& s = *m_state;
    if (!s.entryOpen || s.failed)
        return false;
    s.entryBytes += bytes.size();
    if (!s.deflater) {
        // Held until the entry passes the threshold; then the entry's own way.
        const size_t taken = std::min(bytes.size(), quickThreshold - s.head.size());
        s.head.insert(s.head.end(), bytes.begin(), bytes.begin() + ptrdiff_t(taken));
        bytes = bytes.subspan(taken);
        if (bytes.empty())
            return true;
        if (!s.startDeflater(s.compression))
            s.failed = true;
    }
    if (!s.failed && !s.deflater->write(bytes))
        s.failed = true;
    return !s.failed;
}

bool ZipStreamWriter::end()
{
    State& s = *m_state;
    if (!s.entryOpen || s.failed)
        return false;
    s.entryOpen = false;
    if (!s.deflater && !s.startDeflater(Compression::best)) {
        s.failed = true;
        return false;
    }
    Entry& entry = s.entries.back();
    const bool finished = s.deflater->finish();
    entry.crc = s.deflater->crc32();
    entry.inflated = s.deflater->bytesIn();
    entry.deflated = s.deflater->bytesOut();
    s.deflater.reset();
    if (!finished || entry.inflated >= zip64Marker || entry.deflated >= zip64Marker) {
        s.failed = true;
        return false;
    }
    std::vector<uint8_t> descriptor;
    appendUInt32LE(descriptor, dataDescriptorSignature);
    appendUInt32LE(descriptor, entry.crc);
    appendUInt32LE(descriptor, uint32_t(entry.deflated));
    appendUInt32LE(descriptor, uint32_t(entry.inflated));
    return s.emit(descriptor);
}

bool ZipStreamWriter::add(std::string_view path, std::span<const uint8_t> content, Compression compression)
{
    return begin(path, compression) && write(content) && end();
}

ZipStreamWriter::Compressed ZipStreamWriter::compress(std::span<const uint8_t> content, Compression compression)
{
    Compressed entry;
    entry.compression = compression;
    // As write() and end() choose: up to the threshold the best, past it the
    // entry's own way.
    const Compression used = content.size() <= quickThreshold ? Compression::best : compression;
    ParallelDeflate deflater(
        [&entry](std::span<const uint8_t> bytes) {
            entry.deflated.insert(entry.deflated.end(), bytes.begin(), bytes.end());
            return true;
        },
        deflateSettings(used));
    if (!deflater.write(content) || !deflater.finish())
        throw std::bad_alloc(); // its output never refuses: only memory can fail it
    entry.crc = deflater.crc32();
    entry.inflated = deflater.bytesIn();
    return entry;
}

bool ZipStreamWriter::addCompressed(std::string_view path, const Compressed& entry)
{
    State& s = *m_state;
    if (!s.open(path, entry.compression))
        return false;
    s.entryOpen = false;
    Entry& written = s.entries.back();
    written.crc = entry.crc;
    written.inflated = entry.inflated;
    written.deflated = entry.deflated.size();
    s.entryBytes = entry.inflated;
    if (entry.inflated >= zip64Marker || written.deflated >= zip64Marker) {
        s.failed = true;
        return false;
    }
    std::vector<uint8_t> descriptor;
    appendUInt32LE(descriptor, dataDescriptorSignature);
    appendUInt32LE(descriptor, written.crc);
    appendUInt32LE(descriptor, uint32_t(written.deflated));
    appendUInt32LE(descriptor, uint32_t(written.inflated));
    return s.emit(entry.deflated) && s.emit(descriptor);
}

bool ZipStreamWriter::finish()
{
    State& s = *m_state;
    if (s.failed || s.finished || s.entryOpen)
        return false;
    s.finished = true;
    const uint64_t directoryStart = s.written;
    std::vector<uint8_t> record;
    for (const Entry& entry : s.entries) {
        record.clear();
        const bool farOffset = entry.offset >= zip64Marker;
        appendUInt32LE(record, centralRecordSignature);
        appendUInt16LE(record, uint16_t(madeByUnix | (farOffset ? zip64Version : plainVersion)));
        appendUInt16LE(record, uint16_t(farOffset ? zip64Version : plainVersion));
        appendUInt16LE(record, entry.flags);
        appendUInt16LE(record, deflatedMethod);
        appendUInt16LE(record, entry.time);
        appendUInt16LE(record, entry.date);
        appendUInt32LE(record, entry.crc);
        appendUInt32LE(record, uint32_t(entry.deflated));
        appendUInt32LE(record, uint32_t(entry.inflated));
        appendUInt16LE(record, uint16_t(entry.path.size()));
        appendUInt16LE(record, uint16_t(farOffset ? 12 : 0)); // the ZIP64 field below
        appendUInt16LE(record, 0); // comment
        appendUInt16LE(record, 0); // disk
        appendUInt16LE(record, 0); // internal attributes
        appendUInt32LE(record, regularFileAttributes);
        appendUInt32LE(record, uint32_t(farOffset ? zip64Marker : entry.offset));
        record.insert(record.end(), entry.path.begin(), entry.path.end());
        if (farOffset) {
            appendUInt16LE(record, zip64ExtraId); // ZIP64 extended information: the offset alone
            appendUInt16LE(record, 8);
            appendUInt64LE(record, entry.offset);
        }
        if (!s.emit(record))
            return false;
    }
    const uint64_t directorySize = s.written - directoryStart;
    const uint64_t count = s.entries.size();
    record.clear();
    const bool zip64 = directoryStart >= zip64Marker || directorySize >= zip64Marker || count >= 0xFFFF;
    if (zip64) {
        const uint64_t end64Offset = s.written;
        appendUInt32LE(record, zip64EndRecordSignature);
        appendUInt64LE(record, 44); // the size of the rest of this record
        appendUInt16LE(record, uint16_t(madeByUnix | zip64Version));
        appendUInt16LE(record, zip64Version);
        appendUInt32LE(record, 0); // this disk
        appendUInt32LE(record, 0); // the directory's disk
        appendUInt64LE(record, count);
        appendUInt64LE(record, count);
        appendUInt64LE(record, directorySize);
        appendUInt64LE(record, directoryStart);
        appendUInt32LE(record, zip64LocatorSignature);
        appendUInt32LE(record, 0);
        appendUInt64LE(record, end64Offset);
        appendUInt32LE(record, 1); // disks
    }
    appendUInt32LE(record, endRecordSignature);
    appendUInt16LE(record, 0);
    appendUInt16LE(record, 0);
    appendUInt16LE(record, uint16_t(zip64 ? 0xFFFF : count));
    appendUInt16LE(record, uint16_t(zip64 ? 0xFFFF : count));
    appendUInt32LE(record, uint32_t(zip64 ? zip64Marker : directorySize));
    appendUInt32LE(record, uint32_t(zip64 ? zip64Marker : directoryStart));
    appendUInt16LE(record, 0); // comment
    return s.emit(record);
}

uint64_t ZipStreamWriter::memoryBound(Compression compression)
{
    const uint64_t held = compression == Compression::best ? 0 : quickThreshold;
    return held + ParallelDeflate::memoryBound(deflateSettings(compression, true));
}

uint64_t ZipStreamWriter::entryBytes() const
{
    return m_state->entryBytes;
}

} // namespace pixmoor
