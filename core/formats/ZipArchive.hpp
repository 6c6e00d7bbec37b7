#pragma once

// ZIP archives held in memory, written and read through libzip (a plain
// deflated entry is inflated with ISA-L straight from the archive's bytes).
// Entries are addressed by their exact path; nothing here touches the file
// system.

#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace pixmoor {

// Builds an archive in memory: plain file entries, deflated, dated now, in the
// order added.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // False when the entry cannot be added (a path already present, one
    // holding a NUL byte, or a failed archive).
    bool add(std::string_view path, std::vector<uint8_t> content);
    // The archive's bytes, or none when it cannot be written. Ends the writer.
    std::optional<std::vector<uint8_t>> finish();

private:
    zip_source* m_source = nullptr;
    zip* m_archive = nullptr;
    // Entry contents are handed to libzip by pointer and read when the archive
    // is closed; a list keeps every buffer where it is until then.
    std::list<std::vector<uint8_t>> m_contents;
};

// Reads entries of an archive held in memory, inflating each into a bounded
// buffer: an entry that inflates past its limit, or past what the whole
// reader may inflate, is refused as soon as the limit is passed, whatever
// size the archive declares. The CRC-32 is verified on every read to the
// end (a declared size that does not match only serves to refuse early, as
// libzip has it).
class ZipReader {
public:
    enum class Failure : uint8_t {
        missing, // no entry has exactly that path
        damaged, // the entry cannot be inflated or its CRC does not match
        tooLarge, // the entry, or all entries read so far, inflate past the limits
    };

    // None when the bytes are not a readable ZIP archive. `bytes` must outlive
    // the reader; `totalLimit` caps the inflated bytes of all reads together.
    static std::optional<ZipReader> open(std::span<const uint8_t> bytes, uint64_t totalLimit);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    // The inflated bytes of the entry at exactly `path`, at most `limit` of them.
    std::expected<std::vector<uint8_t>, Failure> read(std::string_view path, uint64_t limit);

    // Where an entry read by `read(path, limit, end)` ends, asked with all of
    // its bytes so far each time more arrive: its length once the bytes tell
    // it (the read stops there, keeps that many bytes and inflates nothing
    // past them), none to read on, or a failure that ends the read.
    using EntryEnd = std::function<std::expected<std::optional<uint64_t>, Failure>(std::span<const uint8_t>)>;
    // The entry read only as far as `end` says it reaches (and at most `limit`
    // bytes): a file inside the entry that says where it ends costs no more
    // than that, whatever follows it. An entry read to its end has its CRC-32
    // and size verified; one cut short is checked by the caller.
    std::expected<std::vector<uint8_t>, Failure> read(std::string_view path, uint64_t limit, const EntryEnd& end);

    // Told of an entry's bytes while it is read, on the reading thread: all of
    // them so far each time more arrive (and once more where the read keeps
    // fewer), and before the buffer holding them moves.
    struct Watcher {
        std::function<void(std::span<const uint8_t>)> arrived;
        std::function<void()> moving;
    };
    std::expected<std::vector<uint8_t>, Failure> read(
        std::string_view path, uint64_t limit, const EntryEnd& end, const Watcher& watcher);

private:
    struct Close {
        void operator()(zip* archive) const;
    };
    explicit ZipReader(zip* archive, std::span<const uint8_t> bytes, uint64_t totalLimit);

    // Where the deflated bytes of the entry at `index` lie in the archive's
    // bytes, when its records can be followed there directly; none otherwise
    // (the entry is then read through libzip).
    std::optional<std::span<const uint8_t>> deflatedData(
        uint64_t index, std::string_view path, uint64_t compressedSize);

    std::unique_ptr<zip, Close> m_archive;
    std::span<const uint8_t> m_bytes;
    // Where each central directory record starts, in entry order; made on the
    // first direct read, empty when the directory cannot be followed.
    std::vector<uint64_t> m_records;
    bool m_recordsRead = false;
    uint64_t m_totalLimit = 0;
    uint64_t m_totalRead = 0;
};

} // namespace pixmoor
