#pragma once

#include "formats/streams/ByteStream.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Bytes read at any offset, a bounded piece at a time: a file read through
// pread, or bytes already in memory. The ZIP reader takes one of these, so
// that nothing has to hold or map a whole file to read an archive.
namespace pixmoor {

class RandomAccessSource {
public:
    virtual ~RandomAccessSource() = default;

    // How many bytes the source holds (a file: its size when it was opened).
    virtual uint64_t size() const = 0;
    // Exactly `out.size()` bytes from `offset`, or false when they cannot all
    // be had: past size(), an I/O error, a file shortened meanwhile.
    virtual bool readAt(uint64_t offset, std::span<uint8_t> out) = 0;
    // A source of the same bytes that another thread may read while this one
    // is read, as cheap as the source allows (nothing is copied), or none where
    // the source cannot have one. It must not outlive this source.
    virtual std::unique_ptr<RandomAccessSource> another() { return nullptr; }
};

// Bytes held in memory; they must outlive the source.
class MemorySource final : public RandomAccessSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    uint64_t size() const override { return m_bytes.size(); }
    bool readAt(uint64_t offset, std::span<uint8_t> out) override;
    std::unique_ptr<RandomAccessSource> another() override { return std::make_unique<MemorySource>(m_bytes); }

private:
    std::span<const uint8_t> m_bytes;
};

// Bytes of a larger source held in memory, at their offsets in it: a read
// outside them fails as a read past the source's end does. Several threads
// may each read a piece of one file this way while the file itself is read
// on one. The bytes must outlive the source.
class WindowSource final : public RandomAccessSource {
public:
    // `bytes` are the source's bytes from `offset` on; `size` is the source's.
    WindowSource(std::span<const uint8_t> bytes, uint64_t offset, uint64_t size)
        : m_bytes(bytes)
        , m_offset(offset)
        , m_size(size)
    {
    }

    uint64_t size() const override { return m_size; }
    bool readAt(uint64_t offset, std::span<uint8_t> out) override;
    std::unique_ptr<RandomAccessSource> another() override
    {
        return std::make_unique<WindowSource>(m_bytes, m_offset, m_size);
    }

private:
    std::span<const uint8_t> m_bytes;
    uint64_t m_offset;
    uint64_t m_size;
};

// A file opened for reading, read through pread: small reads are served from
// one buffer of `bufferSize` bytes filled ahead of them, large ones go
// straight to the caller's memory. The descriptor is closed with the source.
class FileSource final : public RandomAccessSource {
public:
    static constexpr size_t bufferSize = 256 * 1024;

    // `size`: the file's size when it was opened.
    FileSource(int descriptor, uint64_t size);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t size() const override { return m_size; }
    bool readAt(uint64_t offset, std::span<uint8_t> out) override;
    // The same descriptor read through a buffer of its own (pread moves no
    // file position); its failed reads count as this source's own.
    std::unique_ptr<RandomAccessSource> another() override;

    // Whether a read inside the size the file had when opened found its end
    // or failed, here or through another(): the file was shortened (or broke)
    // while it was read.
    bool shortened() const { return m_shortened.load(std::memory_order_relaxed); }
    // The system's error of the last failed read, 0 when none failed but
    // the file was shorter than its size.
    int error() const { return m_error.load(std::memory_order_relaxed); }

private:
    FileSource(int descriptor, uint64_t size, FileSource* owner);
    bool readFile(uint64_t offset, std::span<uint8_t> out);

    int m_descriptor;
    uint64_t m_size;
    // The source whose descriptor this one reads, which closes it; null
    // when this one does.
    FileSource* m_owner = nullptr;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferStart = 0; // where the buffer's bytes lie in the file
    std::atomic<bool> m_shortened = false;
    std::atomic<int> m_error = 0;
};

// A source read front to back from `offset` on, as a stream.
class SourceStream final : public ByteStream {
public:
    explicit SourceStream(RandomAccessSource& source, uint64_t offset = 0)
        : m_source(source)
        , m_next(offset)
    {
    }

    size_t read(std::span<uint8_t> out) override;
    uint64_t skip(uint64_t count) override;
    bool failed() const override { return m_failed; }

private:
    RandomAccessSource& m_source;
    uint64_t m_next;
    bool m_failed = false;
};

} // namespace pixmoor
