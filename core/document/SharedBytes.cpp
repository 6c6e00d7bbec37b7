#include "document/SharedBytes.hpp"

#include <algorithm>

namespace pixmoor {

namespace {
const std::vector<uint8_t>& emptyVector()
{
    static const std::vector<uint8_t> empty;
    return empty;
}
} // namespace

SharedBytes::SharedBytes(std::vector<uint8_t> bytes)
    : m_bytes(std::make_shared<std::vector<uint8_t>>(std::move(bytes)))
{
}

SharedBytes::SharedBytes(size_t count, uint8_t value)
    : m_bytes(std::make_shared<std::vector<uint8_t>>(count, value))
{
}

SharedBytes::SharedBytes(std::initializer_list<uint8_t> bytes)
    : m_bytes(std::make_shared<std::vector<uint8_t>>(bytes))
{
}

SharedBytes::SharedBytes(std::span<const uint8_t> bytes)
    : m_bytes(std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()))
{
}

const std::vector<uint8_t>& SharedBytes::vector() const
{
    return m_bytes ? *m_bytes : emptyVector();
}

uint8_t* SharedBytes::mutableData()
{
    if (!m_bytes)
        m_bytes = std::make_shared<std::vector<uint8_t>>();
    else if (m_bytes.use_count() > 1)
        m_bytes = std::make_shared<std::vector<uint8_t>>(*m_bytes);
    return m_bytes->data();
}

void SharedBytes::assign(std::vector<uint8_t> bytes)
{
    m_bytes = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

void SharedBytes::assign(size_t count, uint8_t value)
{
    m_bytes = std::make_shared<std::vector<uint8_t>>(count, value);
}

bool operator==(const SharedBytes& a, const SharedBytes& b)
{
    if (a.m_bytes == b.m_bytes)
        return true;
    return std::ranges::equal(a.span(), b.span());
}

} // namespace pixmoor
