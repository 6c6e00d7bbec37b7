#pragma once

#include <cstdint>
#include <vector>

// Integers in their byte order: big-endian, as PNG and the program's own byte
// formats store them, and little-endian, as the BMP and GIF headers of
// pictures and the records of a ZIP archive do. The one place every reader and writer takes them from; readers
// take a pointer to bytes the caller has checked are there.
namespace pixmoor {

inline uint16_t readUInt16(const uint8_t* p)
{
    return uint16_t(uint16_t(p[0]) << 8 | p[1]);
}

inline uint32_t readUInt32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline uint16_t readUInt16LE(const uint8_t* p)
{
    return uint16_t(p[0] | uint16_t(p[1]) << 8);
}

inline uint32_t readUInt32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint64_t readUInt64LE(const uint8_t* p)
{
    return uint64_t(readUInt32LE(p)) | uint64_t(readUInt32LE(p + 4)) << 32;
}

inline void appendUInt32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

inline void appendUInt16LE(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

inline void appendUInt32LE(std::vector<uint8_t>& out, uint32_t value)
{
    appendUInt16LE(out, uint16_t(value));
    appendUInt16LE(out, uint16_t(value >> 16));
}

inline void appendUInt64LE(std::vector<uint8_t>& out, uint64_t value)
{
    appendUInt32LE(out, uint32_t(value));
    appendUInt32LE(out, uint32_t(value >> 32));
}

} // namespace pixmoor
