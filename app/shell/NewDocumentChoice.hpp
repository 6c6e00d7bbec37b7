#pragma once

#include "document/CanvasFormat.hpp"
#include "document/Machine.hpp"
#include "formats/palettes/PixmoorPalette.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QSettings;

namespace pixmoor {

// What a newly made document window shows first.
enum class DocumentSetup : uint8_t {
    // The New Document sheet for this document.
    configure,
    // The image import flow for this document.
    importImage,
};

// The user's last New Document decision, from which every new document, added
// part and imported picture starts. The last confirmed choice is kept in the
// settings under `key` as the UTF-8 bytes of compact JSON:
//   {"format":{"mode":"next320","width":320,"height":256,"halfWidth":true},
//    "ulaPlus":false,"machine":"next","palette":"<Base64 of a .ppal file>"}
// ("palette" only when there is one).
struct NewDocumentChoice {
    static constexpr const char* key = "net.quenfold.pixmoor.newDocumentChoice";
    // A stored value longer than this is refused unread (a 256-colour palette
    // file in Base64 stays far below it).
    static constexpr size_t maxStoredSize = 2 * PixmoorPalette::maxFileSize;

    CanvasFormat format;
    // None keeps the mode's hardware palette.
    std::optional<PixmoorPalette> palette;
    // Give the document the default 64-colour ULA+ palette.
    bool ulaPlus = false;
    Machine machine;

    // Spectrum 256×192, half width, no palette, ULA+ off, on the ZX Spectrum.
    static const NewDocumentChoice& defaultChoice();

    // Whether a document can be made from the choice: a valid format in a mode
    // other than the legacy nextLayer2, offered by the machine; a palette only
    // in palette modes and with exactly the mode's colour count; ULA+ only in
    // the attribute modes and not on the Timex.
    bool isUsable() const;

    // The stored form's bytes (a palette that cannot be written is left out).
    std::vector<uint8_t> stored() const;
    // The choice of stored bytes, or none when they are not a usable choice.
    // A palette that is not a palette file is dropped; a missing machine is the
    // first one showing the mode.
    static std::optional<NewDocumentChoice> fromStored(std::span<const uint8_t> bytes);

    void save(QSettings& settings) const;
    // The stored choice, or the default one when nothing usable is stored.
    static NewDocumentChoice load(QSettings& settings);

    friend bool operator==(const NewDocumentChoice&, const NewDocumentChoice&) = default;
};

} // namespace pixmoor
