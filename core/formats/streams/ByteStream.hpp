#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Bytes read front to back, a bounded piece at a time: a file, an archive
// entry as it inflates, or bytes already in memory. Readers of outside input
// take one of these so that nothing has to hold a whole file to read it.
namespace pixmoor {

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Up to `out.size()` of the next bytes into `out`, and how many: at least
    // one while there are more (a stream may hand out fewer than asked, as
    // an entry being inflated does), 0 once there is nothing more to read
    // (failed() then says whether the stream ended or broke).
    virtual size_t read(std::span<uint8_t> out) = 0;
    // Passes over the next `count` bytes, and says how many it passed over
    // (fewer at the end or on a failure). By default they are read and
    // dropped.
    virtual uint64_t skip(uint64_t count);
    // Whether the stream stopped on a failure (a damaged entry, an I/O error,
    // a limit of its own) rather than at its end.
    virtual bool failed() const { return false; }

    // Exactly `out.size()` bytes, or false when the stream ends or fails first.
    bool readExactly(std::span<uint8_t> out);
};

// As many bytes as fill `out`, fewer only at the stream's end or on its
// failure: how many.
size_t readUpTo(ByteStream& in, std::span<uint8_t> out);

// Bytes held in memory.
class SpanStream final : public ByteStream {
public:
    explicit SpanStream(std::span<const uint8_t> bytes)
        : m_rest(bytes)
    {
    }

    size_t read(std::span<uint8_t> out) override;
    uint64_t skip(uint64_t count) override;

    // What has not been read yet: in place, for readers that need no copy.
    std::span<const uint8_t> rest() const { return m_rest; }

private:
    std::span<const uint8_t> m_rest;
};

} // namespace pixmoor
