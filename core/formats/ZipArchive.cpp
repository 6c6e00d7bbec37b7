#include "formats/ZipArchive.hpp"

#include "formats/ZipFormat.hpp"

#include "document/Prefaulter.hpp"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zip.h>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <utility>

namespace pixmoor {
namespace {

// Contents are handed to libzip, and read back from it, in chunks of this size.
constexpr size_t chunkSize = 16384;
// The most the reader reserves up front for one entry beyond twice its
// compressed size; it grows past that only as inflated bytes actually arrive.
constexpr uint64_t initialReserve = 1 << 20;
// Entries are inflated in steps of this many bytes.
constexpr size_t readSize = 256 * 1024;

// Reserves room and asks the system to back the 2 MiB pages that lie wholly
// inside the new room with huge pages before they are first written (fresh
// memory costs 6–10 ms a MiB in 4 KiB pages).
void reserveAdvised(std::vector<uint8_t>& buffer, size_t capacity)
{
    buffer.reserve(capacity);
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    const auto start = reinterpret_cast<uintptr_t>(buffer.data() + buffer.size());
    const uintptr_t begin = (start + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer.data()) + buffer.capacity()) & ~(hugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

} // namespace

// ---- Writing ------------------------------------------------------------------

ZipWriter::ZipWriter()
{
    zip_error_t error;
    zip_error_init(&error);
    m_source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (m_source) {
        m_archive = zip_open_from_source(m_source, ZIP_TRUNCATE, &error);
        if (m_archive) {
            // Keep the memory source alive past zip_close to read the bytes.
            zip_source_keep(m_source);
        } else {
            zip_source_free(m_source);
            m_source = nullptr;
        }
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter()
{
    if (m_archive)
        zip_discard(m_archive);
    if (m_source)
        zip_source_free(m_source);
}

bool ZipWriter::add(std::string_view path, std::vector<uint8_t> content)
{
    if (!m_archive || path.find('\0') != std::string_view::npos)
        return false;
    const std::vector<uint8_t>& stored = m_contents.emplace_back(std::move(content));
    zip_source_t* source = zip_source_buffer(m_archive, stored.data(), stored.size(), 0);
    if (!source) {
        m_contents.pop_back();
        return false;
    }
    const std::string name(path);
    const zip_int64_t index = zip_file_add(m_archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        m_contents.pop_back();
        return false;
    }
    const auto entry = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(m_archive, entry, ZIP_CM_DEFLATE, 0) == 0
        && zip_file_set_mtime(m_archive, entry, std::time(nullptr), 0) == 0;
}

std::optional<std::vector<uint8_t>> ZipWriter::finish()
{
    if (!m_archive)
        return std::nullopt;
    zip_t* archive = std::exchange(m_archive, nullptr);
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return std::nullopt;
    }
    m_contents.clear();

    std::optional<std::vector<uint8_t>> bytes;
    zip_stat_t stat;
    if (zip_source_open(m_source) == 0) {
        if (zip_source_stat(m_source, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            std::vector<uint8_t> result(stat.size);
            uint64_t done = 0;
            while (done < result.size()) {
                const zip_int64_t n = zip_source_read(
                    m_source, result.data() + done, std::min<uint64_t>(chunkSize, result.size() - done));
                if (n <= 0)
                    break;
                done += static_cast<uint64_t>(n);
            }
            if (done == result.size() && !result.empty())
                bytes = std::move(result);
        }
        zip_source_close(m_source);
    }
    return bytes;
}

// ---- Reading ------------------------------------------------------------------

namespace {

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t le64(const uint8_t* p)
{
    return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32;
}

using namespace zip_records;
constexpr size_t localHeaderSize = 30;
constexpr size_t centralRecordSize = 46;
constexpr size_t endRecordSize = 22;
constexpr size_t zip64EndRecordSize = 56;
constexpr size_t zip64LocatorSize = 20;

// Where the central directory starts and how many records it holds, from the
// end of central directory record (and its ZIP64 form where the short one
// points there); none when they cannot be found as libzip would find them.
struct Directory {
    uint64_t offset = 0;
    uint64_t entries = 0;
};

std::optional<Directory> centralDirectory(std::span<const uint8_t> bytes)
{
    if (bytes.size() < endRecordSize)
        return std::nullopt;
    // The last record whose comment reaches exactly to the end of the archive.
    const size_t lowest = bytes.size() - endRecordSize - std::min<size_t>(bytes.size() - endRecordSize, 0xFFFF);
    for (size_t at = bytes.size() - endRecordSize + 1; at-- > lowest;) {
        const uint8_t* record = bytes.data() + at;
        if (le32(record) != endRecordSignature || at + endRecordSize + le16(record + 20) != bytes.size())
            continue;
        Directory directory { le32(record + 16), le16(record + 10) };
        if (directory.offset != 0xFFFFFFFF && directory.entries != 0xFFFF)
            return directory;
        if (at < zip64LocatorSize)
            return std::nullopt;
        const uint8_t* locator = record - zip64LocatorSize;
        if (le32(locator) != zip64LocatorSignature)
            return std::nullopt;
        const uint64_t end64 = le64(locator + 8);
        if (end64 > bytes.size() || bytes.size() - end64 < zip64EndRecordSize
            || le32(bytes.data() + end64) != zip64EndRecordSignature)
            return std::nullopt;
        return Directory { le64(bytes.data() + end64 + 48), le64(bytes.data() + end64 + 32) };
    }
    return std::nullopt;
}

// The local header offset that a central directory record's ZIP64 extra field
// holds (its fields come in a fixed order, each present only where the
// record's own field is all ones).
std::optional<uint64_t> zip64HeaderOffset(const uint8_t* record, std::span<const uint8_t> extra)
{
    while (extra.size() >= 4) {
        const uint16_t id = le16(extra.data()), length = le16(extra.data() + 2);
        if (extra.size() - 4 < length)
            return std::nullopt;
        if (id == 0x0001) {
            size_t at = 4;
            if (le32(record + 24) == 0xFFFFFFFF)
                at += 8;
            if (le32(record + 20) == 0xFFFFFFFF)
                at += 8;
            if (at + 8 > size_t(length) + 4)
                return std::nullopt;
            return le64(extra.data() + at);
        }
        extra = extra.subspan(size_t(length) + 4);
    }
    return std::nullopt;
}

// Inflates a raw deflate stream held whole in memory with ISA-L (at two to
// three times zlib's speed), a piece of output at a time.
class DeflatedEntry {
public:
    explicit DeflatedEntry(std::span<const uint8_t> data)
        : m_rest(data)
        , m_state(std::make_unique<inflate_state>())
    {
        isal_inflate_init(m_state.get());
        m_state->crc_flag = ISAL_DEFLATE;
    }

    // Up to `want` more bytes into `out`: fewer only at the end of the stream,
    // 0 after it; -1 when the stream is damaged or ends early. Bytes made
    // before a fault are handed out first, the fault on the call after.
    int64_t read(uint8_t* out, uint64_t want)
    {
        if (m_failed)
            return -1;
        uint64_t produced = 0;
        while (produced < want && m_state->block_state != ISAL_BLOCK_FINISH) {
            if (m_state->avail_in == 0 && !m_rest.empty()) {
                const size_t slice = std::min<size_t>(m_rest.size(), UINT32_MAX);
                m_state->next_in = const_cast<uint8_t*>(m_rest.data());
                m_state->avail_in = uint32_t(slice);
                m_rest = m_rest.subspan(slice);
            }
            m_state->next_out = out + produced;
            m_state->avail_out = uint32_t(std::min<uint64_t>(want - produced, UINT32_MAX));
            const uint32_t inBefore = m_state->avail_in, outBefore = m_state->avail_out;
            const int status = isal_inflate(m_state.get());
            const uint32_t written = outBefore - m_state->avail_out;
            produced += written;
            if ((status != ISAL_DECOMP_OK && status != ISAL_END_INPUT && status != ISAL_OUT_OVERFLOW)
                || (written == 0 && m_state->avail_in == inBefore && m_state->block_state != ISAL_BLOCK_FINISH)) {
                // Damaged, or no progress possible: the data ended early.
                m_failed = true;
                break;
            }
        }
        if (m_failed && produced == 0)
            return -1;
        return int64_t(produced);
    }

private:
    std::span<const uint8_t> m_rest;
    // About 80 KiB of history and tables: on the heap.
    std::unique_ptr<inflate_state> m_state;
    bool m_failed = false;
};

} // namespace

void ZipReader::Close::operator()(zip* archive) const
{
    zip_discard(archive);
}

ZipReader::ZipReader(zip* archive, std::span<const uint8_t> bytes, uint64_t totalLimit)
    : m_archive(archive)
    , m_bytes(bytes)
    , m_totalLimit(totalLimit)
{
}

ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::optional<ZipReader> ZipReader::open(std::span<const uint8_t> bytes, uint64_t totalLimit)
{
    zip_error_t error;
    zip_error_init(&error);
    std::optional<ZipReader> reader;
    if (zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error)) {
        if (zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error))
            reader = ZipReader(archive, bytes, totalLimit);
        else
            zip_source_free(source);
    }
    zip_error_fini(&error);
    return reader;
}

std::optional<std::span<const uint8_t>> ZipReader::deflatedData(
    uint64_t index, std::string_view path, uint64_t compressedSize)
{
    const std::span<const uint8_t> bytes = m_bytes;
    if (!m_recordsRead) {
        // Every record's start, once: libzip numbers the entries in the order
        // of their records. Anything out of place leaves the table empty.
        m_recordsRead = true;
        const auto directory = centralDirectory(bytes);
        const zip_int64_t entries = zip_get_num_entries(m_archive.get(), 0);
        if (!directory || entries < 0 || directory->entries != uint64_t(entries) || directory->offset > bytes.size())
            return std::nullopt;
        std::vector<uint64_t> records;
        uint64_t at = directory->offset;
        for (uint64_t i = 0; i < directory->entries; ++i) {
            if (bytes.size() - at < centralRecordSize || le32(bytes.data() + at) != centralRecordSignature)
                return std::nullopt;
            const uint8_t* record = bytes.data() + at;
            const uint64_t length
                = centralRecordSize + uint64_t(le16(record + 28)) + le16(record + 30) + le16(record + 32);
            if (bytes.size() - at < length)
                return std::nullopt;
            records.push_back(at);
            at += length;
        }
        m_records = std::move(records);
    }
    if (index >= m_records.size())
        return std::nullopt;

    // The record (checked whole above) must name the entry asked for.
    const uint8_t* record = bytes.data() + m_records[size_t(index)];
    const uint16_t nameLength = le16(record + 28), extraLength = le16(record + 30);
    const std::span<const uint8_t> name(record + centralRecordSize, nameLength);
    if (!std::ranges::equal(name, std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size())))
        return std::nullopt;
    uint64_t header = le32(record + 42);
    if (header == 0xFFFFFFFF) {
        const auto offset = zip64HeaderOffset(record, std::span(record + centralRecordSize + nameLength, extraLength));
        if (!offset)
            return std::nullopt;
        header = *offset;
    }
    // Its local header, which names the entry too, and the data after the
    // header's own name and extra field.
    if (header > bytes.size() || bytes.size() - header < localHeaderSize
        || le32(bytes.data() + header) != localHeaderSignature)
        return std::nullopt;
    const uint16_t localName = le16(bytes.data() + header + 26);
    if (localName != nameLength || bytes.size() - header - localHeaderSize < localName
        || !std::ranges::equal(name, bytes.subspan(size_t(header + localHeaderSize), localName)))
        return std::nullopt;
    const uint64_t data = header + localHeaderSize + localName + le16(bytes.data() + header + 28);
    if (data > bytes.size() || bytes.size() - data < compressedSize)
        return std::nullopt;
    return bytes.subspan(size_t(data), size_t(compressedSize));
}

std::expected<std::vector<uint8_t>, ZipReader::Failure> ZipReader::read(std::string_view path, uint64_t limit)
{
    return read(path, limit, {});
}

std::expected<std::vector<uint8_t>, ZipReader::Failure> ZipReader::read(
    std::string_view path, uint64_t limit, const EntryEnd& end)
{
    return read(path, limit, end, {});
}

std::expected<std::vector<uint8_t>, ZipReader::Failure> ZipReader::read(
    std::string_view path, uint64_t limit, const EntryEnd& end, const Watcher& watcher)
{
    // A NUL would end the path early and name another entry.
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(Failure::missing);
    const std::string name(path);
    const zip_int64_t index = zip_name_locate(m_archive.get(), name.c_str(), 0);
    if (index < 0)
        return std::unexpected(Failure::missing);
    const auto entry = static_cast<zip_uint64_t>(index);

    const uint64_t allowed = std::min(limit, m_totalLimit - m_totalRead);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive.get(), entry, 0, &stat) != 0)
        return std::unexpected(Failure::damaged);
    // The declared size only serves to refuse early; the reads below are
    // bounded by `allowed` whatever the entry claims.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > allowed)
        return std::unexpected(Failure::tooLarge);

    // A plain deflated entry is inflated here, straight from the archive's
    // bytes, with its CRC-32 checked at its end as libzip checks it; any
    // other entry is read through libzip.
    constexpr zip_uint64_t needed
        = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    std::optional<DeflatedEntry> direct;
    if ((stat.valid & needed) == needed && stat.comp_method == ZIP_CM_DEFLATE && stat.encryption_method == ZIP_EM_NONE)
        if (const auto data = deflatedData(entry, path, stat.comp_size))
            direct.emplace(*data);
    uint32_t crc = 0;

    zip_file_t* file = nullptr;
    if (!direct) {
        file = zip_fopen_index(m_archive.get(), entry, 0);
        if (!file)
            return std::unexpected(Failure::damaged);
    }

    // Room for what the entry declares, as far as its compressed bytes (which
    // are here) can stand for it: a deflated document PNG is about as large
    // as its entry. A larger entry grows the buffer as its bytes arrive.
    uint64_t reserve = initialReserve;
    if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size < UINT64_MAX / 4)
        reserve = std::max(reserve, stat.comp_size * 2);
    std::vector<uint8_t> content;
    if (stat.valid & ZIP_STAT_SIZE)
        reserveAdvised(content, std::min(stat.size, reserve));
    // Faults in the room a little ahead of the bytes (restarted whenever the
    // buffer moves); declared after the content, so that it stops first.
    Prefaulter prefaulter;
    prefaulter.add(content.data(), content.capacity());
    // Whatever ends the read but success (a failure, an exception), the
    // watcher is told before the content goes.
    struct Farewell {
        const Watcher& watcher;
        bool kept = false;
        ~Farewell()
        {
            if (!kept && watcher.moving)
                watcher.moving();
        }
    } farewell { watcher };
    std::vector<uint8_t> spill;
    std::optional<Failure> failure;
    bool stopped = false;
    for (;;) {
        // Never ask for more than one byte past what is allowed: that byte is
        // enough to know the entry is too large. Bytes are read straight into
        // the content's room where it has enough, else (at the end of the
        // room reserved) beside it, so that the read which finds the end of
        // the entry does not grow the buffer.
        const uint64_t room = allowed - content.size();
        const uint64_t want = room >= readSize ? readSize : room + 1;
        const size_t at = content.size();
        const bool inPlace = content.capacity() - at >= want;
        if (inPlace)
            content.resize(at + size_t(want));
        else
            spill.resize(size_t(want));
        uint8_t* target = inPlace ? content.data() + at : spill.data();
        const int64_t n = direct ? direct->read(target, want) : zip_fread(file, target, want);
        if (inPlace) {
            content.resize(at + size_t(std::max<int64_t>(n, 0)));
        } else if (n > 0) {
            if (at + size_t(n) > content.capacity()) {
                if (watcher.moving)
                    watcher.moving();
                prefaulter.stop();
                reserveAdvised(content, std::max(content.capacity() * 2, at + size_t(n)));
                prefaulter.add(content.data(), content.capacity());
            }
            content.insert(content.end(), spill.begin(), spill.begin() + n);
        }
        prefaulter.reach(content.size());
        if (n < 0) {
            failure = Failure::damaged; // includes a CRC or size mismatch at the end
            break;
        }
        if (n == 0) {
            // The end of a directly inflated entry: its CRC, as libzip
            // checks it (the declared size has only served to refuse early).
            if (direct && crc != stat.crc)
                failure = Failure::damaged;
            break;
        }
        if (static_cast<uint64_t>(n) > room) {
            failure = Failure::tooLarge;
            break;
        }
        if (direct)
            crc = crc32_gzip_refl(crc, content.data() + at, size_t(n));
        if (watcher.arrived)
            watcher.arrived(content);
        if (end) {
            const auto length = end(content);
            if (!length) {
                failure = length.error();
                break;
            }
            // Where the entry itself ends there, the read goes on to its end
            // (no more bytes), which verifies the CRC.
            const bool entryEndsThere = (stat.valid & ZIP_STAT_SIZE) && stat.size == content.size();
            if (*length && **length <= content.size() && !(**length == content.size() && entryEndsThere)) {
                content.resize(size_t(**length));
                if (watcher.arrived)
                    watcher.arrived(content);
                stopped = true;
                break;
            }
        }
    }
    // An entry left before its end has no CRC to compare yet.
    if (file && zip_fclose(file) != 0 && !failure && !stopped)
        failure = Failure::damaged;
    if (failure)
        return std::unexpected(*failure);
    m_totalRead += content.size();
    farewell.kept = true;
    return content;
}

} // namespace pixmoor
