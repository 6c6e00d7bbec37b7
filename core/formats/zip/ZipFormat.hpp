#pragma once

#include <cstdint>

// The signatures that open the records of a ZIP archive, as the archive
// reader and the streaming writer both know them.
namespace pixmoor::zip_records {

inline constexpr uint32_t localHeaderSignature = 0x04034b50;
inline constexpr uint32_t dataDescriptorSignature = 0x08074b50;
inline constexpr uint32_t centralRecordSignature = 0x02014b50;
inline constexpr uint32_t endRecordSignature = 0x06054b50;
inline constexpr uint32_t zip64EndRecordSignature = 0x06064b50;
inline constexpr uint32_t zip64LocatorSignature = 0x07064b50;

} // namespace pixmoor::zip_records
