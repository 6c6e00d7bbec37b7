#pragma once

#include "document/LargeBuffer.hpp"
#include "document/SharedBox.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace pixmoor {

// A byte buffer with value semantics that shares its storage between copies.
// Copying costs one reference count; the first write through a copy that still
// shares its storage detaches it (one copy of the bytes), later writes are free.
// This is what keeps whole-document snapshots (undo steps, background previews)
// down to the frames that really changed. The bytes are large-buffer memory
// (LargeBuffer.hpp), so that big frames can be backed by huge pages and reuse
// freed buffers. A LargeBytes or std::vector handed over is kept as it is,
// without a copy (producers of large buffers should hand over LargeBytes).
class SharedBytes {
public:
    SharedBytes() = default;
    SharedBytes(LargeBytes bytes);
    SharedBytes(std::vector<uint8_t> bytes);
    SharedBytes(size_t count, uint8_t value);
    SharedBytes(std::initializer_list<uint8_t> bytes);
    SharedBytes(std::span<const uint8_t> bytes);

    size_t size() const { return m_bytes ? m_bytes->count : 0; }
    bool empty() const { return size() == 0; }
    const uint8_t* data() const { return m_bytes ? m_bytes->bytes : nullptr; }
    uint8_t operator[](size_t index) const { return m_bytes->bytes[index]; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size(); }
    std::span<const uint8_t> span() const { return {data(), size()}; }
    // The bytes as a plain vector (a copy).
    std::vector<uint8_t> vector() const;

    // Write access. Detaches from other copies first; call it once per operation
    // and write through the returned pointer or span.
    uint8_t* mutableData();
    std::span<uint8_t> mutableSpan() { return {mutableData(), size()}; }
    void set(size_t index, uint8_t value) { mutableData()[index] = value; }
    // Replaces the contents (no detach copy of the old bytes is made).
    void assign(LargeBytes bytes);
    void assign(std::vector<uint8_t> bytes);
    void assign(std::initializer_list<uint8_t> bytes);
    void assign(size_t count, uint8_t value);

    // True when both values share one storage (so they are equal without a look at the bytes).
    bool sharesStorageWith(const SharedBytes& other) const { return m_bytes == other.m_bytes; }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b);

private:
    // The bytes: a vector handed over, or a large-buffer block of their own.
    struct Block {
        explicit Block(LargeBytes adopt);
        explicit Block(std::vector<uint8_t> adopt);
        explicit Block(size_t size);
        Block(const Block& other);
        Block& operator=(const Block&) = delete;
        ~Block();

        LargeBytes adopted;
        std::vector<uint8_t> adoptedVector;
        uint8_t* bytes = nullptr;
        size_t count = 0;
        bool ownsBytes = false;
    };

    static SharedBytes withSize(size_t count);

    SharedBox<Block> m_bytes;
};

} // namespace pixmoor
