#pragma once

#include "paint/PixelBrush.hpp"

#include <QUuid>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace pixmoor {

// A named custom brush of the user's brush list.
struct SavedBrush {
    QUuid id;
    std::string name;
    PixelBrush brush;

    friend bool operator==(const SavedBrush&, const SavedBrush&) = default;
};

// Why a brush list could not be read.
enum class BrushListError {
    tooLarge, // more bytes than maxBrushListBytes
    malformed, // not JSON, or not an array of brushes with their three keys
    invalidBrush, // a brush that is not valid
    repeatedID, // two brushes with one id
};

// The user's text for the error, naming the file.
std::string description(BrushListError error, std::string_view fileName);

// The largest brush list read or written: about 90 brushes of 640 × 640
// pixels (1.4 MB of JSON each; some 7 MB with both masks). Reading holds the
// text and the decoded brushes, but the JSON tree of one brush at a time
// (some 16 bytes a number).
inline constexpr int64_t maxBrushListBytes = int64_t(128) << 20;

// The brush list file: one compact JSON array of objects with the keys "id"
// (the 36-character form), "name" and "brush". Every brush must be valid and
// every id unique; the list is read whole or not at all.
std::expected<std::vector<SavedBrush>, BrushListError> decodeBrushList(std::span<const uint8_t> bytes);
// tooLarge when the text would be larger than maxBrushListBytes.
std::expected<std::string, BrushListError> encodeBrushList(const std::vector<SavedBrush>& brushes);

} // namespace pixmoor
