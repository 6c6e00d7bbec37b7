#include "document/SharedBytes.hpp"

#include <algorithm>

namespace pixmoor {

SharedBytes::SharedBytes(LargeBytes bytes)
    : m_bytes(SharedBox<LargeBytes>::make(std::move(bytes)))
{
}

SharedBytes::SharedBytes(const std::vector<uint8_t>& bytes)
    : m_bytes(SharedBox<LargeBytes>::make(bytes.begin(), bytes.end()))
{
}

SharedBytes::SharedBytes(size_t count, uint8_t value)
    : m_bytes(SharedBox<LargeBytes>::make(count, value))
{
}

SharedBytes::SharedBytes(std::initializer_list<uint8_t> bytes)
    : m_bytes(SharedBox<LargeBytes>::make(bytes))
{
}

SharedBytes::SharedBytes(std::span<const uint8_t> bytes)
    : m_bytes(SharedBox<LargeBytes>::make(bytes.begin(), bytes.end()))
{
}

std::vector<uint8_t> SharedBytes::vector() const
{
    return std::vector<uint8_t>(begin(), end());
}

uint8_t* SharedBytes::mutableData()
{
    if (!m_bytes)
        m_bytes = SharedBox<LargeBytes>::make();
    return m_bytes.mutableValue().data();
}

void SharedBytes::assign(LargeBytes bytes)
{
    m_bytes = SharedBox<LargeBytes>::make(std::move(bytes));
}

void SharedBytes::assign(const std::vector<uint8_t>& bytes)
{
    m_bytes = SharedBox<LargeBytes>::make(bytes.begin(), bytes.end());
}

void SharedBytes::assign(size_t count, uint8_t value)
{
    m_bytes = SharedBox<LargeBytes>::make(count, value);
}

bool operator==(const SharedBytes& a, const SharedBytes& b)
{
    if (a.m_bytes == b.m_bytes)
        return true;
    return std::ranges::equal(a.span(), b.span());
}

} // namespace pixmoor
