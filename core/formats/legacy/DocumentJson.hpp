#pragma once

// The keyed JSON form of a whole document: the form of the legacy autosave
// files, read at start-up and written only to make such files. Three layouts:
//
// - single image: one asset named exactly "Asset 1" with one frame: "width",
//   "height", "pixels", "attributes" (the asset's delay and loop mode are not
//   written);
// - animation: one asset named "Asset 1" with more frames: "width", "height",
//   "frames", "currentFrame", "frameDelay", "loopMode";
// - assets: every other document: "assets", "currentAsset".
//
// All layouts carry "mode", "palette" and, when set, "halfWidth" (only as
// false), "transparentIndex", "priority" (ascending), "ulaPlus",
// "transparentValue", plus "hiResInk" in timexHiRes and "loResOffset" in loRes16.

#include "document/Json.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace pixmoor {

struct PixelDocument;

void to_json(nlohmann::json& json, const PixelDocument& document);

// Reads any of the three layouts. Absent optional keys take their defaults (no
// "halfWidth" means true, no "palette" the starter palette, no
// "transparentValue" the mode's default). Only the JSON shapes, byte ranges and
// the two indices are checked: "currentAsset" must name an asset and every
// asset's "currentFrame" one of its frames. Sizes, array lengths and the mode's
// rules are left to PixelDocument::isValid(), which callers must test before
// using the document. Sizes are never used to allocate here.
void from_json(const nlohmann::json& json, PixelDocument& document);

// A failed document decode: the JSON error, and for the two index checks the
// key and a description ("No asset 2.", "An asset's current frame is missing.").
struct DocumentJsonError {
    JsonError error = JsonError::syntax;
    std::string key;
    std::string message;

    friend bool operator==(const DocumentJsonError&, const DocumentJsonError&) = default;
};

// The message when there is one, else the JSON error's text.
std::string description(const DocumentJsonError& error);

std::expected<PixelDocument, DocumentJsonError> decodeDocumentJson(const nlohmann::json& json);
std::expected<PixelDocument, DocumentJsonError> decodeDocumentJson(std::span<const uint8_t> bytes);
std::expected<PixelDocument, DocumentJsonError> decodeDocumentJson(std::string_view text);

} // namespace pixmoor
