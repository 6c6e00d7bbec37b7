#include "formats/zip/ZipReader.hpp"

#include "formats/streams/ByteOrder.hpp"
#include "formats/streams/Inflate.hpp"
#include "formats/zip/ZipFormat.hpp"

#include <isa-l/crc.h>

#include <algorithm>
#include <array>
#include <climits>

namespace pixmoor {
namespace {

using namespace zip_records;
constexpr size_t localHeaderSize = 30;
constexpr size_t centralRecordSize = 46;
constexpr size_t endRecordSize = 22;
constexpr size_t zip64EndRecordSize = 56;
constexpr size_t zip64LocatorSize = 20;
// Flag bits: traditional encryption (0), a data descriptor after the data (3),
// strong encryption (6).
constexpr uint16_t encryptedFlag = 0x0001;
constexpr uint16_t descriptorFlag = 0x0008;
constexpr uint16_t strongEncryptionFlag = 0x0040;
// Compressed bytes are fetched from the source this many at a time: enough
// for a file source to read them straight into place, past its own buffer.
constexpr size_t fetchSize = FileSource::bufferSize / 2;

// The fields of a ZIP64 extended information field that stand for those of a
// record set to all ones, in their fixed order; false when the field is
// missing or too short for them.
struct Wide {
    uint64_t* value;
    bool present;
};

bool readZip64Extra(std::span<const uint8_t> extra, std::span<Wide> fields)
{
    bool wanted = false;
    for (const Wide& field : fields)
        wanted = wanted || field.present;
    if (!wanted)
        return true;
    while (extra.size() >= 4) {
        const uint16_t id = readUInt16LE(extra.data()), length = readUInt16LE(extra.data() + 2);
        if (extra.size() - 4 < length)
            return false;
        if (id == zip64ExtraId) {
            size_t at = 4;
            for (const Wide& field : fields) {
                if (!field.present)
                    continue;
                if (at + 8 > size_t(length) + 4)
                    return false;
                *field.value = readUInt64LE(extra.data() + at);
                at += 8;
            }
            return true;
        }
        extra = extra.subspan(size_t(length) + 4);
    }
    return false;
}

struct DirectoryPlace {
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t entries = 0;
    // Where the records after the directory start (the ZIP64 end record, or
    // the end record).
    uint64_t end = 0;
    // False when the end record's count is 0xFFFF with no ZIP64 record after
    // it, as some writers leave exactly 65,535 entries: the count may mean
    // that many or more, and the directory's own records, walked within its
    // size, say how many there are.
    bool counted = true;
};

// The end of central directory record: the last one whose comment reaches
// exactly to the end of the source, and the ZIP64 record where a locator
// precedes it.
std::optional<DirectoryPlace> findDirectory(RandomAccessSource& source)
{
    const uint64_t size = source.size();
    if (size < endRecordSize)
        return std::nullopt;
    const size_t tailSize = size_t(std::min<uint64_t>(size, endRecordSize + 0xFFFF + zip64LocatorSize));
    std::vector<uint8_t> tail(tailSize);
    const uint64_t tailStart = size - tailSize;
    if (!source.readAt(tailStart, tail))
        return std::nullopt;
    for (size_t at = tailSize - endRecordSize + 1; at-- > 0;) {
        const uint8_t* record = tail.data() + at;
        if (readUInt32LE(record) != endRecordSignature || at + endRecordSize + readUInt16LE(record + 20) != tailSize)
            continue;
        const uint64_t recordOffset = tailStart + at;
        DirectoryPlace place { readUInt32LE(record + 16), readUInt32LE(record + 12), readUInt16LE(record + 10),
            recordOffset };
        const uint16_t disk = readUInt16LE(record + 4), directoryDisk = readUInt16LE(record + 6);
        const bool hasLocator
            = at >= zip64LocatorSize && readUInt32LE(record - zip64LocatorSize) == zip64LocatorSignature;
        if (hasLocator) {
            const uint8_t* locator = record - zip64LocatorSize;
            const uint64_t end64 = readUInt64LE(locator + 8);
            std::array<uint8_t, zip64EndRecordSize> end {};
            if (readUInt32LE(locator + 4) != 0 || readUInt32LE(locator + 16) > 1
                || end64 > recordOffset - zip64LocatorSize
                || recordOffset - zip64LocatorSize - end64 < zip64EndRecordSize || !source.readAt(end64, end)
                || readUInt32LE(end.data()) != zip64EndRecordSignature)
                return std::nullopt;
            if (readUInt32LE(end.data() + 16) != 0 || readUInt32LE(end.data() + 20) != 0
                || readUInt64LE(end.data() + 24) != readUInt64LE(end.data() + 32))
                return std::nullopt; // split over several disks
            return DirectoryPlace { readUInt64LE(end.data() + 48), readUInt64LE(end.data() + 40),
                readUInt64LE(end.data() + 32), end64 };
        }
        if (place.offset == zip64Marker || place.size == zip64Marker)
            return std::nullopt; // ZIP64 values with no ZIP64 record
        if (disk != 0 || directoryDisk != 0 || readUInt16LE(record + 8) != place.entries)
            return std::nullopt;
        if (place.entries == 0xFFFF) {
            place.counted = false;
            place.entries = place.size / centralRecordSize;
        }
        return place;
    }
    return std::nullopt;
}

// Where each entry's bytes must end: at the next entry's local header in the
// file, or at the central directory. None when two entries overlap, or one
// overlaps the directory: their local headers share an offset, or the least
// an entry can hold (its local header and name, its compressed data, and the
// smallest descriptor where it has one) passes the next header or the
// directory. Such an archive is no tool's honest work (one writes its
// entries one after another), and two entries whose data overlap would each
// inflate the same bytes: however small the file, its entries could be made
// to cost as much as a file of all of them laid end to end. Only the offsets
// are sorted; nothing is read.
std::optional<std::vector<uint64_t>> entryEnds(const std::vector<ZipReader::Entry>& entries, uint64_t directory)
{
    constexpr uint64_t leastDescriptor = 12;
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::ranges::sort(order, {}, [&](size_t i) { return entries[i].headerOffset; });
    std::vector<uint64_t> ends(entries.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const ZipReader::Entry& entry = entries[order[k]];
        const uint64_t end = k + 1 < order.size() ? entries[order[k + 1]].headerOffset : directory;
        uint64_t least = 0;
        if (entry.headerOffset >= end
            || __builtin_add_overflow(localHeaderSize + entry.name.size(), entry.compressedSize, &least)
            || __builtin_add_overflow(least, (entry.flags & descriptorFlag) ? leastDescriptor : 0, &least)
            || least > end - entry.headerOffset)
            return std::nullopt;
        ends[order[k]] = end;
    }
    return ends;
}

} // namespace

std::expected<ZipReader, ZipReader::Error> ZipReader::open(RandomAccessSource& source)
{
    const Error notZip { Failure::notZip, {} };
    const auto place = findDirectory(source);
    if (!place || place->offset > place->end || place->end - place->offset < place->size
        || place->entries > place->size / centralRecordSize)
        return std::unexpected(notZip);

    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;
    uint64_t at = place->offset;
    const uint64_t directoryEnd = place->offset + place->size;
    std::vector<uint8_t> variable;
    if (place->counted)
        entries.reserve(size_t(place->entries));
    for (uint64_t i = 0; place->counted ? i < place->entries : at < directoryEnd; ++i) {
        std::array<uint8_t, centralRecordSize> record {};
        if (directoryEnd - at < centralRecordSize || !source.readAt(at, record)
            || readUInt32LE(record.data()) != centralRecordSignature)
            return std::unexpected(notZip);
        const uint16_t nameLength = readUInt16LE(record.data() + 28), extraLength = readUInt16LE(record.data() + 30),
                       commentLength = readUInt16LE(record.data() + 32);
        const uint64_t length = centralRecordSize + uint64_t(nameLength) + extraLength + commentLength;
        if (directoryEnd - at < length)
            return std::unexpected(notZip);
        variable.resize(size_t(nameLength) + extraLength);
        if (!source.readAt(at + centralRecordSize, variable))
            return std::unexpected(notZip);
        Entry entry;
        entry.name.assign(variable.begin(), variable.begin() + nameLength);
        entry.flags = readUInt16LE(record.data() + 8);
        entry.method = readUInt16LE(record.data() + 10);
        entry.crc = readUInt32LE(record.data() + 16);
        entry.compressedSize = readUInt32LE(record.data() + 20);
        entry.size = readUInt32LE(record.data() + 24);
        entry.headerOffset = readUInt32LE(record.data() + 42);
        std::array<Wide, 3> wide { { { &entry.size, entry.size == zip64Marker },
            { &entry.compressedSize, entry.compressedSize == zip64Marker },
            { &entry.headerOffset, entry.headerOffset == zip64Marker } } };
        if (!readZip64Extra(std::span(variable).subspan(nameLength), wide))
            return std::unexpected(notZip);
        if (!index.emplace(entry.name, entries.size()).second)
            return std::unexpected(Error { Failure::duplicate, entry.name });
        entries.push_back(std::move(entry));
        at += length;
    }
    if (at != directoryEnd)
        return std::unexpected(notZip);
    auto ends = entryEnds(entries, place->offset);
    if (!ends)
        return std::unexpected(notZip);
    return ZipReader(source, std::move(entries), std::move(index), std::move(*ends));
}

const ZipReader::Entry* ZipReader::find(std::string_view path) const
{
    const auto found = m_index.find(std::string(path));
    return found == m_index.end() ? nullptr : &m_entries[found->second];
}

std::optional<ZipReader::Extent> ZipReader::extent(std::string_view path) const
{
    const Entry* entry = find(path);
    std::array<uint8_t, localHeaderSize> header {};
    if (!entry || !m_source->readAt(entry->headerOffset, header))
        return std::nullopt;
    // The local header, its name and extra field, the data, and the largest
    // descriptor there can be (what stream() reads, at most).
    constexpr uint64_t descriptorBytes = 24;
    const uint64_t variable = uint64_t(readUInt16LE(header.data() + 26)) + readUInt16LE(header.data() + 28);
    uint64_t length = 0;
    if (__builtin_add_overflow(uint64_t(localHeaderSize) + variable, entry->compressedSize, &length)
        || __builtin_add_overflow(length, descriptorBytes, &length))
        return std::nullopt;
    // A descriptor may be read past the entry's own bytes (the next header
    // starts after the smallest one), never past the source.
    return Extent { entry->headerOffset, std::min(length, m_source->size() - entry->headerOffset) };
}

std::expected<std::unique_ptr<ZipReader::EntryStream>, ZipReader::Failure> ZipReader::stream(
    std::string_view path, uint64_t limit)
{
    return stream(path, *m_source, limit);
}

std::expected<std::unique_ptr<ZipReader::EntryStream>, ZipReader::Failure> ZipReader::stream(
    std::string_view path, RandomAccessSource& from, uint64_t limit) const
{
    const Entry* entry = find(path);
    if (!entry)
        return std::unexpected(Failure::missing);
    if (entry->flags & (encryptedFlag | strongEncryptionFlag))
        return std::unexpected(Failure::encrypted);
    if (entry->method != storedMethod && entry->method != deflatedMethod)
        return std::unexpected(Failure::unsupportedMethod);
    if (entry->method == storedMethod && entry->compressedSize != entry->size)
        return std::unexpected(Failure::damaged);
    // Deflate codes at best 258 bytes in two bits: a size past that of the
    // compressed data is a lie, whatever the limit.
    uint64_t mostInflated = 0;
    if (entry->method == deflatedMethod
        && (__builtin_mul_overflow(entry->compressedSize, uint64_t(1032), &mostInflated)
            || (entry->size > 1032 && entry->size - 1032 > mostInflated)))
        return std::unexpected(Failure::damaged);

    // The local header must say what the directory says: the same name,
    // method and encryption, and the same CRC-32 and sizes unless they
    // follow the data. The data, and the smallest descriptor where it has
    // one, must end within the entry's own bytes, before the next entry's
    // local header (open() saw to it that there is room for them with no
    // extra field).
    const uint64_t end = m_ends[size_t(entry - m_entries.data())];
    std::array<uint8_t, localHeaderSize> header {};
    if (!from.readAt(entry->headerOffset, header) || readUInt32LE(header.data()) != localHeaderSignature)
        return std::unexpected(Failure::damaged);
    const uint16_t flags = readUInt16LE(header.data() + 6);
    const uint16_t nameLength = readUInt16LE(header.data() + 26), extraLength = readUInt16LE(header.data() + 28);
    const uint64_t dataOffset = entry->headerOffset + localHeaderSize + nameLength + extraLength;
    if (readUInt16LE(header.data() + 8) != entry->method
        || (flags & (encryptedFlag | descriptorFlag | strongEncryptionFlag))
            != (entry->flags & (encryptedFlag | descriptorFlag | strongEncryptionFlag))
        || nameLength != entry->name.size() || dataOffset > end
        || end - dataOffset < entry->compressedSize + ((flags & descriptorFlag) ? 12 : 0))
        return std::unexpected(Failure::damaged);
    std::vector<uint8_t> variable(size_t(nameLength) + extraLength);
    if (!from.readAt(entry->headerOffset + localHeaderSize, variable)
        || !std::ranges::equal(std::span(variable).first(nameLength), entry->name,
            [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        return std::unexpected(Failure::damaged);
    uint32_t crc = readUInt32LE(header.data() + 14);
    uint64_t compressed = readUInt32LE(header.data() + 18), size = readUInt32LE(header.data() + 22);
    std::array<Wide, 2> wide { { { &size, size == zip64Marker }, { &compressed, compressed == zip64Marker } } };
    if (!readZip64Extra(std::span(variable).subspan(nameLength), wide))
        return std::unexpected(Failure::damaged);
    // With a descriptor, each field may be left 0 (some writers give the
    // size they know ahead and leave the rest to the descriptor).
    const bool later = flags & descriptorFlag;
    const auto agrees = [later](uint64_t local, uint64_t central) { return local == central || (later && local == 0); };
    if (!agrees(crc, entry->crc) || !agrees(compressed, entry->compressedSize) || !agrees(size, entry->size))
        return std::unexpected(Failure::damaged);
    // Only an entry whose records hold together can be too large.
    if (entry->size > limit)
        return std::unexpected(Failure::tooLarge);
    return std::make_unique<EntryStream>(from, *entry, dataOffset, limit);
}

std::expected<std::vector<uint8_t>, ZipReader::Failure> ZipReader::read(std::string_view path, uint64_t limit)
{
    auto entry = stream(path, limit);
    if (!entry)
        return std::unexpected(entry.error());
    // Room for what the entry declares (no more than the limit allows).
    std::vector<uint8_t> content;
    content.reserve(size_t((*entry)->remaining()));
    std::vector<uint8_t> piece(64 * 1024);
    while (const size_t got = (*entry)->read(piece))
        content.insert(content.end(), piece.begin(), piece.begin() + ptrdiff_t(got));
    if ((*entry)->failed())
        return std::unexpected(*(*entry)->failure());
    return content;
}

// ---- Entry streams ----------------------------------------------------------------

struct ZipReader::EntryStream::Inflater {
    explicit Inflater(uint64_t compressed)
        : size(size_t(std::min<uint64_t>(std::max<uint64_t>(compressed, 1), fetchSize)))
        , input(std::make_unique_for_overwrite<uint8_t[]>(size))
    {
    }
    Inflate::Decoder decoder { Inflate::Decoder::Wrapper::none };
    // As long as the entry's compressed data, up to fetchSize, and not zeroed:
    // a project's small part costs no more than its bytes.
    size_t size;
    std::unique_ptr<uint8_t[]> input;
    // The deflate stream ended with the bytes last handed out.
    bool ended = false;
};

ZipReader::EntryStream::EntryStream(RandomAccessSource& source, const Entry& entry, uint64_t dataOffset, uint64_t limit)
    : m_source(&source)
    , m_entry(entry)
    , m_next(dataOffset)
    , m_left(entry.compressedSize)
    , m_limit(limit)
{
    if (entry.method == deflatedMethod)
        m_inflater = std::make_unique<Inflater>(entry.compressedSize);
}

ZipReader::EntryStream::~EntryStream() = default;

size_t ZipReader::EntryStream::fail(Failure failure)
{
    if (!m_failure)
        m_failure = failure;
    return 0;
}

size_t ZipReader::EntryStream::read(std::span<uint8_t> out)
{
    if (m_ended || m_failure || out.empty())
        return 0;
    const size_t got = m_inflater ? readDeflated(out) : readStored(out);
    if (got == 0)
        return 0;
    m_crc = crc32_gzip_refl(m_crc, out.data(), got);
    m_produced += got;
    if (m_produced > m_entry.size)
        return fail(Failure::damaged);
    if (m_produced > m_limit)
        return fail(Failure::tooLarge);
    if (!m_inflater && m_left == 0)
        finish();
    return m_failure ? 0 : got;
}

size_t ZipReader::EntryStream::readStored(std::span<uint8_t> out)
{
    if (m_left == 0) {
        finish();
        return 0;
    }
    const size_t count = size_t(std::min<uint64_t>(out.size(), m_left));
    if (!m_source->readAt(m_next, out.first(count)))
        return fail(Failure::damaged);
    m_next += count;
    m_left -= count;
    return count;
}

size_t ZipReader::EntryStream::readDeflated(std::span<uint8_t> out)
{
    Inflater& inflater = *m_inflater;
    for (;;) {
        if (inflater.ended) {
            finish();
            return 0;
        }
        if (inflater.decoder.wantsInput() && m_left > 0) {
            const size_t count = size_t(std::min<uint64_t>(m_left, inflater.size));
            if (!m_source->readAt(m_next, { inflater.input.get(), count }))
                return fail(Failure::damaged);
            m_next += count;
            m_left -= count;
            inflater.decoder.give({ inflater.input.get(), count });
        }
        const auto result = inflater.decoder.inflate(out, m_left == 0);
        switch (result.step) {
        case Inflate::Decoder::Step::failed: return fail(Failure::damaged);
        case Inflate::Decoder::Step::ended: inflater.ended = true; break;
        case Inflate::Decoder::Step::wrote:
        case Inflate::Decoder::Step::wantsInput: break;
        }
        if (result.written > 0)
            return result.written;
    }
}

void ZipReader::EntryStream::finish()
{
    m_ended = true;
    if (m_produced != m_entry.size) {
        fail(Failure::damaged);
        return;
    }
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    if (m_crc != m_entry.crc) {
        fail(Failure::damaged);
        return;
    }
#endif
    if (!(m_entry.flags & descriptorFlag))
        return;
    // The descriptor after the data, in any of its four forms, must repeat the
    // directory's CRC-32 and sizes.
    const uint64_t after = m_next + m_left;
    std::array<uint8_t, 24> descriptor {};
    const size_t available
        = size_t(std::min<uint64_t>(descriptor.size(), m_source->size() - std::min(m_source->size(), after)));
    if (!m_source->readAt(after, std::span(descriptor).first(available))) {
        fail(Failure::damaged);
        return;
    }
    const uint8_t* d = descriptor.data();
    auto matches = [&](size_t at, bool wide) {
        const size_t length = at + (wide ? 20 : 12);
        if (available < length || readUInt32LE(d + at) != m_entry.crc)
            return false;
        if (wide)
            return readUInt64LE(d + at + 4) == m_entry.compressedSize && readUInt64LE(d + at + 12) == m_entry.size;
        return readUInt32LE(d + at + 4) == (m_entry.compressedSize & zip64Marker)
            && readUInt32LE(d + at + 8) == (m_entry.size & zip64Marker);
    };
    const bool signed_ = available >= 4 && readUInt32LE(d) == dataDescriptorSignature;
    if (!(signed_ && (matches(4, false) || matches(4, true))) && !matches(0, false) && !matches(0, true))
        fail(Failure::damaged);
}

} // namespace pixmoor
