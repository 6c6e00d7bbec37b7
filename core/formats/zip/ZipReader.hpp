#pragma once

// Reading ZIP archives as other tools write them, over a random-access source
// (a file read through pread, or bytes in memory), one entry at a time as a
// stream that inflates in bounded pieces. Nothing holds the archive, nor any
// entry, whole. Writing is ZipStreamWriter's (ZipStreamWriter.hpp).
//
// Read: stored and deflated entries; ZIP64 (the end record's locator and
// record, the extra fields of central and local headers); data descriptors
// (with or without their signature, 32- or 64-bit sizes); archive and entry
// comments. Refused: an archive that names one entry twice (which of the two
// is meant cannot be told), one whose entries overlap each other or its
// central directory (each entry's bytes would be inflated again by every
// entry that overlaps them), archives split over several disks, and, when read,
// encrypted entries and other compression methods. An entry's local header
// must agree with its central record, and its CRC-32 and sizes are verified
// when it is read to its end.

#include "formats/streams/ByteSource.hpp"
#include "formats/streams/ByteStream.hpp"

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pixmoor {

class ZipReader {
public:
    enum class Failure : uint8_t {
        // Not a ZIP archive, its directory is damaged, or its entries overlap
        // each other or the directory (open only).
        notZip,
        // One entry name appears twice in the directory (open only; `name` says which).
        duplicate,
        // No entry has exactly that path.
        missing,
        // The entry's records disagree, its data is damaged or its CRC-32 or
        // sizes do not match.
        damaged,
        // The entry inflates, or says it inflates, past the limit asked for.
        tooLarge,
        // The entry is encrypted.
        encrypted,
        // The entry is compressed with a method other than stored or deflated.
        unsupportedMethod,
    };
    struct Error {
        Failure failure = Failure::notZip;
        // The entry's name (duplicate).
        std::string name;

        friend bool operator==(const Error&, const Error&) = default;
    };

    // What the central directory says of one entry.
    struct Entry {
        std::string name;
        uint16_t flags = 0;
        uint16_t method = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t headerOffset = 0;
    };

    // The archive's directory read from `source`, which must outlive the
    // reader and every entry stream. The directory's records are kept (a few
    // dozen bytes an entry, as many as the file's own directory holds).
    static std::expected<ZipReader, Error> open(RandomAccessSource& source);

    const std::vector<Entry>& entries() const { return m_entries; }
    const Entry* find(std::string_view path) const;

    // The content of the entry at exactly `path`, read front to back: a
    // stream that fails (ByteStream::failed(), failure()) when the entry is
    // damaged, its CRC-32 or sizes do not match at its end, or it inflates past
    // `limit` bytes. Opening fails at once for a missing, encrypted or
    // otherwise compressed entry, one whose local header disagrees with the
    // directory, and one that declares more than `limit` bytes.
    class EntryStream;
    std::expected<std::unique_ptr<EntryStream>, Failure> stream(std::string_view path, uint64_t limit = UINT64_MAX);
    // The same, every byte read from `from` instead of the archive's source:
    // bytes of the same file at the same offsets (a WindowSource over
    // extent(path)), so that entries read from memory on several threads at
    // once. The reader itself is only read.
    std::expected<std::unique_ptr<EntryStream>, Failure> stream(
        std::string_view path, RandomAccessSource& from, uint64_t limit = UINT64_MAX) const;
    // The bytes of the source that stream(path) reads, at most: from the
    // entry's local header to past its data and a descriptor. None when the
    // entry is missing or its local header cannot be read (stream() then
    // says why).
    struct Extent {
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    std::optional<Extent> extent(std::string_view path) const;
    // The whole content of an entry, at most `limit` bytes of it.
    std::expected<std::vector<uint8_t>, Failure> read(std::string_view path, uint64_t limit);

private:
    ZipReader(RandomAccessSource& source, std::vector<Entry> entries, std::unordered_map<std::string, size_t> index,
        std::vector<uint64_t> ends)
        : m_source(&source)
        , m_entries(std::move(entries))
        , m_index(std::move(index))
        , m_ends(std::move(ends))
    {
    }

    RandomAccessSource* m_source;
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, size_t> m_index;
    // Where each entry's bytes end: at the next entry's local header, or at
    // the central directory's start.
    std::vector<uint64_t> m_ends;
};

class ZipReader::EntryStream final : public ByteStream {
public:
    EntryStream(RandomAccessSource& source, const Entry& entry, uint64_t dataOffset, uint64_t limit);
    ~EntryStream() override;

    size_t read(std::span<uint8_t> out) override;
    bool failed() const override { return m_failure.has_value(); }
    // Why the stream failed, when it did.
    std::optional<Failure> failure() const { return m_failure; }
    // The content bytes the entry declares past what has been read.
    uint64_t remaining() const { return m_entry.size - m_produced; }
    // Whether the entry was read to its end and found whole.
    bool verified() const { return m_ended && !m_failure; }
    // The rest of the entry read from `source`, which holds the same bytes at
    // the same offsets (RandomAccessSource::another()): so that it may be
    // read on to its end on another thread.
    void readFrom(RandomAccessSource& source) { m_source = &source; }

private:
    size_t fail(Failure failure);
    // At the end of the data: the CRC-32, the sizes and any data descriptor.
    void finish();
    size_t readStored(std::span<uint8_t> out);
    size_t readDeflated(std::span<uint8_t> out);

    struct Inflater;
    RandomAccessSource* m_source;
    Entry m_entry;
    uint64_t m_next; // the next compressed byte to fetch, in the source
    uint64_t m_left; // compressed bytes not fetched yet
    uint64_t m_limit;
    uint64_t m_produced = 0;
    uint32_t m_crc = 0;
    bool m_ended = false;
    std::optional<Failure> m_failure;
    std::unique_ptr<Inflater> m_inflater;
};

} // namespace pixmoor
