#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace pixmoor {

class EditorModel;
struct BrushModeSettings;
struct PixelDocument;

// The exports a part offers in the File menu, in menu order. The editor model
// holds the chosen one (pendingExport) until the editing window has asked
// where to write it.
class DocumentExport {
public:
    enum Value : uint8_t {
        png,
        screen,
        tiles,
        sprites,
    };

    constexpr DocumentExport() = default;
    constexpr DocumentExport(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static constexpr std::array<DocumentExport, 4> allCases() { return { png, screen, tiles, sprites }; }

    // Whether the kind has bytes for the document: the document PNG for every
    // mode but the legacy nextLayer2, a screen dump for a 256 × 192 spectrum or
    // timexHiColour document, tile patterns for tiles4, sprite patterns for
    // sprites4 and sprites8.
    bool isAvailable(const PixelDocument& document) const;
    // The file's MIME type.
    std::string_view contentType() const;
    // The file name the save dialog proposes, without its extension.
    std::string_view defaultFilename() const;
    // The extension, without the dot.
    std::string_view fileExtension() const;
    // The save dialog's filter, such as "ZX screen (*.scr)".
    std::string_view fileFilter() const;
    // The File menu item.
    std::string_view menuTitle() const;

    // The file's bytes for the document (the PNG with `options` as its
    // painting options); none when the kind does not apply or the encoder failed.
    std::optional<std::vector<uint8_t>> bytes(const PixelDocument& document, const BrushModeSettings& options) const;
    // The same, or why there are none in the user's words: the PNG encoder's
    // reason (a document past what Pixmoor opens again is not written), or
    // that the document has no data in this form.
    std::expected<std::vector<uint8_t>, std::string> file(
        const PixelDocument& document, const BrushModeSettings& options) const;
    // The same from the model's current document and painting options.
    std::optional<std::vector<uint8_t>> exportedFile(const EditorModel& model) const;

private:
    Value m_value = png;
};

} // namespace pixmoor
