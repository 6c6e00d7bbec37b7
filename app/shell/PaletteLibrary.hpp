#pragma once

#include "app/shell/NewDocumentSheet.hpp"
#include "formats/palettes/PaletteFileFormat.hpp"
#include "formats/palettes/PixmoorPalette.hpp"

#include <QObject>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixmoor {

// Why a library operation failed; `detail` is the file system's own words.
struct PaletteLibraryError {
    enum class Kind : uint8_t {
        folder, // the library folder cannot be found or made
        write, // a palette file cannot be encoded or written
        remove, // a palette file cannot be removed
    };
    Kind kind = Kind::folder;
    QString detail;

    // The sentence shown to the user.
    QString description() const;

    friend bool operator==(const PaletteLibraryError&, const PaletteLibraryError&) = default;
};

// The user's saved palettes: one .ppal file a palette in the "Palettes" folder
// of the application data folder, listed in file-browser order by file name.
// The program shares one library (shared()); the Palettes sheet is its only
// writer, the New Document and Add Part sheets read its entries. Main thread
// only. Every file read is outside input: it is size-checked before it is
// read, and a file that is not a palette is left out without a word. Every
// write is atomic.
class PaletteLibrary : public QObject {
    Q_OBJECT
public:
    struct Entry {
        // The palette file, which is also the entry's identity.
        QString path;
        PixmoorPalette palette;

        // The file's name without folder and extension, shown as the entry's name.
        QString baseName() const;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr const char* folderName = "Palettes";
    static constexpr const char* extension = "ppal";
    // Base names are cut to this many UTF-8 bytes, well within a file name's limit.
    static constexpr qsizetype maxBaseNameBytes = 200;

    // `directory` replaces the standard folder (tests); the library starts empty.
    explicit PaletteLibrary(std::optional<QString> directory = std::nullopt, QObject* parent = nullptr);

    // The program's library over the standard folder, read on first use.
    static PaletteLibrary& shared();

    const std::vector<Entry>& entries() const { return m_entries; }
    // Stores the list; entriesChanged only when it differs.
    void setEntries(std::vector<Entry> entries);
    // The entries as the New Document sheet offers them.
    std::vector<LibraryPalette> libraryPalettes() const;

    // Reads the folder again. Never fails: what cannot be listed or read is left out.
    void reload();
    // The library folder, made when missing.
    std::expected<QString, PaletteLibraryError> directoryURL() const;
    // A free file in the folder for a name: trimmed of spaces and tabs, "/" and
    // ":" (and control characters) turned into "-", "Palette" when empty, cut
    // to maxBaseNameBytes, then " 2", " 3"... until nothing is at that path.
    std::expected<QString, PaletteLibraryError> uniqueURL(const QString& name) const;
    // The file base name a name becomes (before numbering).
    static QString cleanedBaseName(const QString& name);

    // Writes the palette, named exactly `name`, into a new file; then reloads.
    std::expected<Entry, PaletteLibraryError> save(PixmoorPalette palette, const QString& name);
    // Moves the palette into a new file for the new name (doing nothing when
    // the name is the current base name), removes the old file, reloads.
    std::expected<void, PaletteLibraryError> rename(const Entry& entry, const QString& newName);
    // Removes the entry's file and reloads.
    std::expected<void, PaletteLibraryError> remove(const Entry& entry);

    // The library order: base names compared as a file browser does
    // (ignoring case, runs of digits by their value).
    static bool sortsBefore(const Entry& first, const Entry& second);
    // The same order of two names: negative, zero or positive.
    static int fileNameOrder(const QString& first, const QString& second);

    // Reads a palette file of the library: none when it is no regular file,
    // larger than a palette file can be, unreadable or not a valid palette.
    static std::optional<PixmoorPalette> readFile(const QString& path);

signals:
    void entriesChanged();

private:
    // Names the palette and writes it into a new file of the folder for the name.
    std::expected<QString, PaletteLibraryError> writeNew(PixmoorPalette& palette, const QString& name) const;

    std::optional<QString> m_directory;
    std::vector<Entry> m_entries;
};

// The content types of the palette files, the stand-ins of the system's type
// declarations: one per format, in the formats' order.
struct PaletteContentType {
    PaletteFileFormat format;
    const char* identifier; // "net.quenfold.pixmoor.palette", "...palette.nxp", ...
    const char* mimeType;
    bool exported; // owned by the program (only .ppal)

    static std::span<const PaletteContentType> allCases();
    static const PaletteContentType& of(PaletteFileFormat format);
};

// A palette as the file exporter writes it: the bytes of any of the six formats.
struct PaletteExport {
    PixmoorPalette palette;

    // The file of the palette in the format; the format's refusal (a colour
    // count it cannot hold) is the error.
    std::expected<std::vector<uint8_t>, PaletteFileError> data(PaletteFileFormat format) const;
    // The default file name, with the format's extension.
    static QString defaultFileName(PaletteFileFormat format);
};

} // namespace pixmoor
