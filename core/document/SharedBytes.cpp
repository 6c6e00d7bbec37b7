/*
 * Keeps bytes in a reference-counted block that copies share until one of them writes. A block
 * either adopts a container and points into it, or owns a large buffer that its destructor frees.
 * The filling constructors write through mutableValue(), which copies nothing while the new block
 * has one owner.
 */
#include "document/SharedBytes.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

// The container is declared before bytes and count, so it is already moved in when they read its
// address and size.
SharedBytes::Block::Block(LargeBytes adopt)
    : adopted(std::move(adopt))
    , bytes(adopted.data())
    , count(adopted.size())
{
}

SharedBytes::Block::Block(std::vector<uint8_t> adopt)
    : adoptedVector(std::move(adopt))
    , bytes(adoptedVector.data())
    , count(adoptedVector.size())
{
}

SharedBytes::Block::Block(size_t size)
    : bytes(size ? static_cast<uint8_t*>(allocateLargeBuffer(size)) : nullptr)
    , count(size)
    , ownsBytes(true)
{
}

// A copy by memcpy: a vector with its own allocator copies byte by byte.
SharedBytes::Block::Block(const Block& other)
    : Block(other.count)
{
    if (count)
        std::memcpy(bytes, other.bytes, count);
}

SharedBytes::Block::~Block()
{
    // Adopted memory is left to its container; freeing it here would free it twice.
    if (ownsBytes && bytes)
        freeLargeBuffer(bytes, count);
}

SharedBytes SharedBytes::withSize(size_t count)
{
    SharedBytes result;
    result.m_bytes = SharedBox<Block>::make(count);
    return result;
}

SharedBytes::SharedBytes(LargeBytes bytes)
    : m_bytes(SharedBox<Block>::make(std::move(bytes)))
{
}

SharedBytes::SharedBytes(std::vector<uint8_t> bytes)
    : m_bytes(SharedBox<Block>::make(std::move(bytes)))
{
}

SharedBytes::SharedBytes(size_t count, uint8_t value)
    : SharedBytes(withSize(count))
{
    if (count)
        std::memset(m_bytes.mutableValue().bytes, value, count);
}

SharedBytes::SharedBytes(std::initializer_list<uint8_t> bytes)
    : SharedBytes(std::span<const uint8_t>(bytes.begin(), bytes.size()))
{
}

SharedBytes::SharedBytes(std::span<const uint8_t> bytes)
    : SharedBytes(withSize(bytes.size()))
{
    if (!bytes.empty())
        std::memcpy(m_bytes.mutableValue().bytes, bytes.data(), bytes.size());
}

std::vector<uint8_t> SharedBytes::vector() const
{
    return std::vector<uint8_t>(begin(), end());
}

uint8_t* SharedBytes::mutableData()
{
    if (!m_bytes)
        m_bytes = SharedBox<Block>::make(size_t(0));
    // A shared block is replaced by a copy here, so pointers taken earlier from data() do not see
    // the writes.
    return m_bytes.mutableValue().bytes;
}

void SharedBytes::assign(LargeBytes bytes)
{
    *this = SharedBytes(std::move(bytes));
}

void SharedBytes::assign(std::vector<uint8_t> bytes)
{
    *this = SharedBytes(std::move(bytes));
}

void SharedBytes::assign(std::initializer_list<uint8_t> bytes)
{
    *this = SharedBytes(bytes);
}

void SharedBytes::assign(size_t count, uint8_t value)
{
    *this = SharedBytes(count, value);
}

bool operator==(const SharedBytes& a, const SharedBytes& b)
{
    if (a.m_bytes == b.m_bytes)
        return true;
    // A missing block and a zero-size one get here and compare equal as empty spans.
    return std::ranges::equal(a.span(), b.span());
}

} // namespace pixmoor
