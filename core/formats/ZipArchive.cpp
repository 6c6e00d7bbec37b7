#include "formats/ZipArchive.hpp"

#include <zip.h>

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <ctime>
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

void ZipReader::Close::operator()(zip* archive) const
{
    zip_discard(archive);
}

ZipReader::ZipReader(zip* archive, uint64_t totalLimit)
    : m_archive(archive)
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
            reader = ZipReader(archive, totalLimit);
        else
            zip_source_free(source);
    }
    zip_error_fini(&error);
    return reader;
}

std::expected<std::vector<uint8_t>, ZipReader::Failure> ZipReader::read(std::string_view path, uint64_t limit)
{
    return read(path, limit, {});
}

std::expected<std::vector<uint8_t>, ZipReader::Failure> ZipReader::read(
    std::string_view path, uint64_t limit, const EntryEnd& end)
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

    zip_file_t* file = zip_fopen_index(m_archive.get(), entry, 0);
    if (!file)
        return std::unexpected(Failure::damaged);

    // Room for what the entry declares, as far as its compressed bytes (which
    // are here) can stand for it: a deflated document PNG is about as large
    // as its entry. A larger entry grows the buffer as its bytes arrive.
    uint64_t reserve = initialReserve;
    if ((stat.valid & ZIP_STAT_COMP_SIZE) && stat.comp_size < UINT64_MAX / 4)
        reserve = std::max(reserve, stat.comp_size * 2);
    std::vector<uint8_t> content;
    if (stat.valid & ZIP_STAT_SIZE)
        reserveAdvised(content, std::min(stat.size, reserve));
    std::vector<uint8_t> chunk(readSize);
    std::optional<Failure> failure;
    bool stopped = false;
    for (;;) {
        // Never ask for more than one byte past what is allowed: that byte is
        // enough to know the entry is too large.
        const uint64_t room = allowed - content.size();
        const uint64_t want = room >= chunk.size() ? chunk.size() : room + 1;
        const zip_int64_t n = zip_fread(file, chunk.data(), want);
        if (n < 0) {
            failure = Failure::damaged; // includes a CRC or size mismatch at the end
            break;
        }
        if (n == 0)
            break;
        if (static_cast<uint64_t>(n) > room) {
            failure = Failure::tooLarge;
            break;
        }
        if (content.size() + uint64_t(n) > content.capacity())
            reserveAdvised(content, std::max(content.capacity() * 2, content.size() + size_t(n)));
        content.insert(content.end(), chunk.begin(), chunk.begin() + n);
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
                stopped = true;
                break;
            }
        }
    }
    // An entry left before its end has no CRC to compare yet.
    if (zip_fclose(file) != 0 && !failure && !stopped)
        failure = Failure::damaged;
    if (failure)
        return std::unexpected(*failure);
    m_totalRead += content.size();
    return content;
}

} // namespace pixmoor
