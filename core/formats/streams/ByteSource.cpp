/*
 * Reads byte ranges at any offset from memory, from a window that starts at some offset and from a
 * file, and runs a forward stream over such a source. A range succeeds whole or fails; the stream
 * clips its requests to the source's size before asking. File sources made by another() share one
 * descriptor and pass their failures on to its owner, which must outlive them, while each fills a
 * buffer of its own.
 */
#include "formats/streams/ByteSource.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace pixmoor {

bool MemorySource::readAt(uint64_t offset, std::span<uint8_t> out)
{
    if (offset > m_bytes.size() || m_bytes.size() - offset < out.size())
        return false;
    if (!out.empty())
        std::memcpy(out.data(), m_bytes.data() + offset, out.size());
    return true;
}

bool WindowSource::readAt(uint64_t offset, std::span<uint8_t> out)
{
    // Subtracting rather than adding keeps a huge offset from wrapping. With 50 bytes held from
    // offset 100, 30 bytes at 120 fit and 31 do not.
    if (offset < m_offset || offset - m_offset > m_bytes.size() || m_bytes.size() - (offset - m_offset) < out.size())
        return false;
    if (!out.empty())
        std::memcpy(out.data(), m_bytes.data() + (offset - m_offset), out.size());
    return true;
}

FileSource::FileSource(int descriptor, uint64_t size)
    : m_descriptor(descriptor)
    , m_size(size)
{
}

FileSource::FileSource(int descriptor, uint64_t size, FileSource* owner)
    : m_descriptor(descriptor)
    , m_size(size)
    , m_owner(owner)
{
}

FileSource::~FileSource()
{
    if (!m_owner && m_descriptor >= 0)
        ::close(m_descriptor);
}

std::unique_ptr<RandomAccessSource> FileSource::another()
{
    // A copy of a copy points at the first source too, so just that one closes the descriptor.
    FileSource* const owner = m_owner ? m_owner : this;
    return std::unique_ptr<RandomAccessSource>(new FileSource(m_descriptor, m_size, owner));
}

bool FileSource::readFile(uint64_t offset, std::span<uint8_t> out)
{
    size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(m_descriptor, out.data() + done, out.size() - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A read of zero bytes means the file ended before the size given; it is stored as
            // error 0, apart from an errno.
            const int error = got < 0 ? errno : 0;
            for (FileSource* source : { this, m_owner })
                if (source) {
                    source->m_error.store(error, std::memory_order_relaxed);
                    source->m_shortened.store(true, std::memory_order_relaxed);
                }
            return false;
        }
        done += size_t(got);
    }
    return true;
}

bool FileSource::readAt(uint64_t offset, std::span<uint8_t> out)
{
    if (offset > m_size || m_size - offset < out.size())
        return false;
    if (out.empty())
        return true;
    // Served from the buffer where it holds them all.
    if (offset >= m_bufferStart && offset - m_bufferStart <= m_buffer.size()
        && m_buffer.size() - (offset - m_bufferStart) >= out.size()) {
        std::memcpy(out.data(), m_buffer.data() + (offset - m_bufferStart), out.size());
        return true;
    }
    if (out.size() >= bufferSize / 2)
        return readFile(offset, out);
    // The buffer filled from here on, as far as it reaches.
    const size_t fill = size_t(std::min<uint64_t>(bufferSize, m_size - offset));
    m_buffer.resize(fill);
    m_bufferStart = offset;
    if (!readFile(offset, m_buffer)) {
        // A failed fill may have overwritten part of the buffer; once emptied, it can't serve
        // those bytes to a later read.
        m_buffer.clear();
        return false;
    }
    std::memcpy(out.data(), m_buffer.data(), out.size());
    return true;
}

size_t SourceStream::read(std::span<uint8_t> out)
{
    if (m_failed || m_next >= m_source.size())
        return 0;
    const size_t count = size_t(std::min<uint64_t>(out.size(), m_source.size() - m_next));
    if (!m_source.readAt(m_next, out.first(count))) {
        m_failed = true;
        return 0;
    }
    m_next += count;
    return count;
}

uint64_t SourceStream::skip(uint64_t count)
{
    if (m_failed)
        return 0;
    // The inner minimum keeps the difference from wrapping if the position is past the end.
    // Nothing is read here, so a bad range shows up only at the next read.
    const uint64_t passed = std::min(count, m_source.size() - std::min(m_next, m_source.size()));
    m_next += passed;
    return passed;
}

} // namespace pixmoor
