#pragma once

#include <cstdint>

// The signatures that open the records of a ZIP archive, and the other
// numbers the archive reader and the streaming writer both know.
namespace pixmoor::zip_records {

inline constexpr uint32_t localHeaderSignature = 0x04034b50;
inline constexpr uint32_t dataDescriptorSignature = 0x08074b50;
inline constexpr uint32_t centralRecordSignature = 0x02014b50;
inline constexpr uint32_t endRecordSignature = 0x06054b50;
inline constexpr uint32_t zip64EndRecordSignature = 0x06064b50;
inline constexpr uint32_t zip64LocatorSignature = 0x07064b50;

// Compression methods.
inline constexpr uint16_t storedMethod = 0;
inline constexpr uint16_t deflatedMethod = 8;
// A 32-bit size or offset field holding this stands for the value in the
// entry's ZIP64 extra field.
inline constexpr uint32_t zip64Marker = 0xFFFFFFFF;
// The header ID of that field.
inline constexpr uint16_t zip64ExtraId = 0x0001;

} // namespace pixmoor::zip_records
