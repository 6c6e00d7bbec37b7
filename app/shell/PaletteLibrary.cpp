/*
 * Keeps the user's palettes as files in one folder and mirrors them in a sorted list in memory.
 * The folder leads: save(), rename() and remove() change files first and then call reload(), which
 * reads everything again and lets setEntries() emit entriesChanged if the list differs. New files
 * pass through writeNew(), which finds a free name, encodes the palette and writes it in one step.
 * Failed changes come back as a PaletteLibraryError, while unreadable files are just left out of
 * the list. The last part describes the palette file formats for export.
 */
#include "app/shell/PaletteLibrary.hpp"

#include "app/shell/TypedNames.hpp"
#include "editor/AtomicFile.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace pixmoor {

namespace {

bool isTakenPath(const QString& path)
{
    // exists() follows a link to its target and is false for a dangling one, which is why
    // isSymLink() is asked as well.
    const QFileInfo info(path);
    // A dangling link counts as taken too: writing there would replace it.
    return info.exists() || info.isSymLink();
}

std::expected<void, PaletteLibraryError> writeAtomically(const QString& path, const std::vector<uint8_t>& bytes)
{
    if (auto written = writeFileAtomically(path, QByteArrayView(bytes.data(), qsizetype(bytes.size()))); !written)
        return std::unexpected(PaletteLibraryError { PaletteLibraryError::Kind::write, written.error() });
    return {};
}

// The palette file of a palette, or the write error.
std::expected<std::vector<uint8_t>, PaletteLibraryError> encoded(const PixmoorPalette& palette)
{
    // A palette that can't be encoded is reported as Kind::write, like a failed disk write, with
    // the encoder's reason as detail.
    auto bytes = palette.written();
    if (!bytes)
        return std::unexpected(PaletteLibraryError {
            PaletteLibraryError::Kind::write, QString::fromStdString(bytes.error().description()) });
    return std::move(*bytes);
}

} // namespace

QString PaletteLibraryError::description() const
{
    QString sentence;
    switch (kind) {
    case Kind::folder: sentence = QStringLiteral("The palette library folder could not be opened."); break;
    case Kind::write: sentence = QStringLiteral("The palette could not be saved."); break;
    case Kind::remove: sentence = QStringLiteral("The palette file could not be removed."); break;
    }
    // The detail is the system's or encoder's reason, or for Kind::folder the path that couldn't
    // be made. It is empty when the platform names no data location.
    if (!detail.isEmpty())
        sentence += QLatin1Char(' ') + detail;
    return sentence;
}

QString PaletteLibrary::Entry::baseName() const
{
    // Only the last suffix is cut, so "Sky.v2.ppal" gives "Sky.v2".
    return QFileInfo(path).completeBaseName();
}

PaletteLibrary::PaletteLibrary(std::optional<QString> directory, QObject* parent)
    : QObject(parent)
    , m_directory(std::move(directory))
{
}

PaletteLibrary& PaletteLibrary::shared()
{
    // Made and loaded on the first call and not deleted, so the reference holds until the program
    // ends.
    static PaletteLibrary* library = [] {
        auto* made = new PaletteLibrary;
        made->reload();
        return made;
    }();
    return *library;
}

void PaletteLibrary::setEntries(std::vector<Entry> entries)
{
    // A reload that finds nothing new sends no signal, which spares open sheets a rebuild. The
    // list is replaced before the signal, because listeners read it back through
    // libraryPalettes().
    if (entries == m_entries)
        return;
    m_entries = std::move(entries);
    emit entriesChanged();
}

std::vector<LibraryPalette> PaletteLibrary::libraryPalettes() const
{
    std::vector<LibraryPalette> palettes;
    palettes.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        palettes.push_back({ entry.baseName(), entry.palette });
    return palettes;
}

// Returns a plain path, not a URL, and creates the folder when it is missing, so even a mere
// reload() can create it. A directory given to the constructor takes the place of the platform's
// data location.
std::expected<QString, PaletteLibraryError> PaletteLibrary::directoryURL() const
{
    QString folder;
    if (m_directory) {
        folder = *m_directory;
    } else {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (base.isEmpty())
            return std::unexpected(PaletteLibraryError { PaletteLibraryError::Kind::folder, {} });
        folder = QDir(base).filePath(QString::fromLatin1(folderName));
    }
    if (!QDir().mkpath(folder))
        return std::unexpected(PaletteLibraryError { PaletteLibraryError::Kind::folder, folder });
    return folder;
}

std::optional<PixmoorPalette> PaletteLibrary::readFile(const QString& path)
{
    // Only regular files (a pipe or device would block or never end), and no
    // more than a palette file can hold, whatever the size said.
    const auto bytes = readFileBytes(QFile::encodeName(path).toStdString(), uint64_t(PixmoorPalette::maxFileSize));
    if (!bytes)
        return std::nullopt;
    auto palette = PixmoorPalette::read(*bytes);
    if (!palette)
        return std::nullopt;
    return std::move(*palette);
}

// When the folder can't be opened the list becomes empty and no error is reported.
void PaletteLibrary::reload()
{
    std::vector<Entry> entries;
    if (const auto folder = directoryURL()) {
        const QDir dir(*folder);
        // Hidden files are listed too, so a name starting with a dot can be a library palette.
        // System adds entries such as pipes and devices, which readFile() turns down.
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QString& name : names) {
            const QString path = dir.filePath(name);
            // Exactly ".ppal": other letter cases are not palettes of the library.
            if (QFileInfo(name).suffix() != QLatin1String(extension))
                continue;
            if (auto palette = readFile(path))
                entries.push_back({ path, std::move(*palette) });
        }
    }
    // Names that tie, such as "Sky" and "sky", stay in the order in which the folder listed them.
    std::stable_sort(entries.begin(), entries.end(), &PaletteLibrary::sortsBefore);
    setEntries(std::move(entries));
}

bool PaletteLibrary::sortsBefore(const Entry& first, const Entry& second)
{
    return fileNameOrder(first.baseName(), second.baseName()) < 0;
}

// Returns -1, 0 or 1. For "Tiles 9" and "Tiles 10" the runs "Tiles " are equal, then "9" has fewer
// digits than "10", so the result is -1 where plain text order would put "10" first.
int PaletteLibrary::fileNameOrder(const QString& first, const QString& second)
{
    // Runs of digits compare by value, everything between them without regard
    // to letter case, as a file browser lists names.
    qsizetype a = 0;
    qsizetype b = 0;
    auto run = [](const QString& text, qsizetype& at, bool digits) {
        const qsizetype start = at;
        while (at < text.size() && text[at].isDigit() == digits)
            ++at;
        return QStringView(text).mid(start, at - start);
    };
    while (a < first.size() && b < second.size()) {
        const bool digitsA = first[a].isDigit();
        const bool digitsB = second[b].isDigit();
        // This can happen only at the first character, because two equal runs are followed by runs
        // of the same kind. One character from each name decides: "2 tone" comes before "Amber".
        if (digitsA != digitsB)
            return QString::compare(first.mid(a, 1), second.mid(b, 1), Qt::CaseInsensitive) < 0 ? -1 : 1;
        // The kind is taken from the character at the current position, so a run has at least one
        // character and the loop moves on each time.
        QStringView pieceA = run(first, a, digitsA);
        QStringView pieceB = run(second, b, digitsB);
        if (digitsA) {
            // The last digit stays, so "000" becomes "0", and "007" ties with "7".
            while (pieceA.size() > 1 && pieceA.front() == QLatin1Char('0'))
                pieceA = pieceA.mid(1);
            while (pieceB.size() > 1 && pieceB.front() == QLatin1Char('0'))
                pieceB = pieceB.mid(1);
            // Without leading zeros the number with more digits is the larger. Nothing is
            // converted to an integer, so long runs of digits can't overflow.
            if (pieceA.size() != pieceB.size())
                return pieceA.size() < pieceB.size() ? -1 : 1;
        }
        if (const int order = pieceA.compare(pieceB, Qt::CaseInsensitive); order != 0)
            return order < 0 ? -1 : 1;
    }
    // All shared runs were equal, so the name with text left over comes second: "Sky" before "Sky
    // 2".
    if (a < first.size())
        return 1;
    if (b < second.size())
        return -1;
    return 0;
}

// Makes a typed name fit for a file: "a/b:c" becomes "a-b-c", and a name with nothing but spaces
// and tabs becomes "Palette". The length limit covers the base name alone; uniqueURL() may still
// add a number and adds the suffix.
QString PaletteLibrary::cleanedBaseName(const QString& name)
{
    QString cleaned = trimmedSpacesAndTabs(name);
    for (QChar& c : cleaned) {
        // Separators and control characters never reach a path.
        if (c == QLatin1Char('/') || c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('-');
    }
    if (cleaned.isEmpty())
        return QStringLiteral("Palette");
    // Within a file name's length, cut between characters: their UTF-8
    // lengths added up in one pass (a name may be a MiB long), a lone
    // surrogate counting as the replacement character it becomes.
    qsizetype bytes = 0, end = 0;
    while (end < cleaned.size()) {
        const QChar c = cleaned.at(end);
        const bool pair = c.isHighSurrogate() && end + 1 < cleaned.size() && cleaned.at(end + 1).isLowSurrogate();
        // UTF-8 lengths: "A" takes 1 byte, "é" 2, "€" 3, and a character stored as a surrogate
        // pair 4.
        const qsizetype length = pair ? 4 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
        // Stops before the character that would pass the limit. `end` moves over a pair in one go,
        // so truncating there never leaves half of one.
        if (bytes + length > maxBaseNameBytes)
            break;
        bytes += length;
        end += pair ? 2 : 1;
    }
    cleaned.truncate(end);
    return cleaned;
}

std::expected<QString, PaletteLibraryError> PaletteLibrary::uniqueURL(const QString& name) const
{
    const QString base = cleanedBaseName(name);
    const auto folder = directoryURL();
    if (!folder)
        return std::unexpected(folder.error());
    const QDir dir(*folder);
    const QString suffix = QStringLiteral(".") + QString::fromLatin1(extension);
    QString candidate = dir.filePath(base + suffix);
    // Counting starts at 2, so further palettes called Sky become "Sky 2.ppal", "Sky 3.ppal" and
    // so on.
    for (int64_t number = 2; isTakenPath(candidate); ++number)
        candidate = dir.filePath(base + QStringLiteral(" %1").arg(number) + suffix);
    return candidate;
}

std::expected<QString, PaletteLibraryError> PaletteLibrary::writeNew(PixmoorPalette& palette, const QString& name) const
{
    // The palette keeps the name as typed while the file gets the cleaned one, so the two can
    // differ. The change is made in the caller's object, which save() may return.
    palette.name = name.toStdString();
    const auto path = uniqueURL(name);
    if (!path)
        return std::unexpected(path.error());
    // Encoding comes before the write, so a palette that can't be encoded leaves no file behind.
    const auto bytes = encoded(palette);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (auto written = writeAtomically(*path, *bytes); !written)
        return std::unexpected(written.error());
    return *path;
}

std::expected<PaletteLibrary::Entry, PaletteLibraryError> PaletteLibrary::save(
    PixmoorPalette palette, const QString& name)
{
    const auto path = writeNew(palette, name);
    if (!path)
        return std::unexpected(path.error());
    reload();
    // The entry is returned as it was read back from the disk. If the reload didn't bring it in,
    // the palette just written is returned instead.
    for (const Entry& entry : m_entries)
        if (entry.path == *path)
            return entry;
    return Entry { *path, std::move(palette) };
}

std::expected<void, PaletteLibraryError> PaletteLibrary::rename(const Entry& entry, const QString& newName)
{
    // Without this test the entry's own file would count as taken, and an unchanged "Sky" would
    // turn into "Sky 2".
    if (newName == entry.baseName())
        return {};
    PixmoorPalette palette = entry.palette;
    if (const auto path = writeNew(palette, newName); !path)
        return std::unexpected(path.error());
    // The old file goes only after the new one has been written, so a failure on the way leaves at
    // least one copy of the palette.
    QFile old(entry.path);
    if (!old.remove())
        return std::unexpected(PaletteLibraryError { PaletteLibraryError::Kind::remove, old.errorString() });
    reload();
    return {};
}

std::expected<void, PaletteLibraryError> PaletteLibrary::remove(const Entry& entry)
{
    QFile file(entry.path);
    if (!file.remove())
        return std::unexpected(PaletteLibraryError { PaletteLibraryError::Kind::remove, file.errorString() });
    // `entry` may refer into the list that reload() replaces, so it must not be used after this
    // call.
    reload();
    return {};
}

// ---- Content types and export ---------------------------------------------------

std::span<const PaletteContentType> PaletteContentType::allCases()
{
    // The order matters: of() uses the format's value as an index into this table, so the rows
    // have to follow the values of PaletteFileFormat, and a new format needs its row at the
    // matching place.
    static constexpr std::array<PaletteContentType, 6> types { {
        { PaletteFileFormat::ppal, "net.quenfold.pixmoor.palette", "application/x-net.quenfold.pixmoor.palette", true },
        { PaletteFileFormat::nxp, "net.quenfold.pixmoor.palette.nxp", "application/x-net.quenfold.pixmoor.palette.nxp",
            false },
        { PaletteFileFormat::act, "net.quenfold.pixmoor.palette.act", "application/x-net.quenfold.pixmoor.palette.act",
            false },
        { PaletteFileFormat::gpl, "net.quenfold.pixmoor.palette.gpl", "text/x-net.quenfold.pixmoor.palette.gpl",
            false },
        { PaletteFileFormat::pal, "net.quenfold.pixmoor.palette.pal", "text/x-net.quenfold.pixmoor.palette.pal",
            false },
        { PaletteFileFormat::upl, "net.quenfold.pixmoor.palette.upl", "application/x-net.quenfold.pixmoor.palette.upl",
            false },
    } };
    return types;
}

const PaletteContentType& PaletteContentType::of(PaletteFileFormat format)
{
    return allCases()[size_t(format.value())];
}

std::expected<std::vector<uint8_t>, PaletteFileError> PaletteExport::data(PaletteFileFormat format) const
{
    return format.write(palette);
}

QString PaletteExport::defaultFileName(PaletteFileFormat format)
{
    const auto raw = format.rawValue();
    // The format's raw value serves as the file extension. Its length is passed along, so it needs
    // no terminating null.
    return QStringLiteral("Palette.") + QString::fromLatin1(raw.data(), qsizetype(raw.size()));
}

} // namespace pixmoor
