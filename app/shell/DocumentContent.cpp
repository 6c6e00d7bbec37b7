/*
 * Decides which of two formats a document is written in, project file or PNG, and does the
 * reading, encoding and writing. A PNG holds just the first part, so `pngSaveWarning` tells the
 * user what would be lost and `pngContent` gives the project such a file stands for.
 * `encodedDocument` returns the bytes in memory, while `writeDocument` streams them into an atomic
 * file replacement; both choose the format by the same test. Failures of either encoder or of the
 * file system are gathered into one error type, which `description` puts into words.
 */
#include "app/shell/DocumentContent.hpp"

#include "editor/AtomicFile.hpp"

#include <QFileInfo>
#include <QMimeDatabase>

namespace pixmoor {

namespace {

// "1 part", "3 parts".
QString counted(size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QString::fromLatin1(count == 1 ? one : many));
}

} // namespace

std::vector<DocumentContentType> DocumentContentType::readableContentTypes()
{
    return { document(), png() };
}

std::vector<DocumentContentType> DocumentContentType::writableContentTypes()
{
    return { document(), png() };
}

// The application's own two PNG types are answered without the MIME database, so they count even
// where the system does not know the private name. Other names count if the database lists them as
// PNG or a kind of it; an unknown name does not.
bool DocumentContentType::conformsToPNG() const
{
    if (*this == png() || *this == documentPNG())
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForName(name);
    return type.isValid() && type.inherits(png().name);
}

// Only the last extension counts: "a.PNG" is PNG, while "a.png.pixmoor" and a name without an
// extension are project files.
DocumentContentType DocumentContentType::forPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0 ? png() : document();
}

// The order matters beyond display: the Save As dialog adds the project extension for the first
// filter and ".png" for the other.
QStringList saveFilters()
{
    return { QStringLiteral("Pixmoor project (*.%1)").arg(QString::fromLatin1(projectFileExtension)),
        QStringLiteral("PNG document, first part only (*.png)") };
}

// `front` needs a project with at least one part. Properties and metatiles are looked at in the
// first part alone, since other parts are already counted as lost whole.
std::optional<QString> pngSaveWarning(const Project& project)
{
    const ProjectPart& first = project.parts().front();
    QStringList lost;
    if (project.parts().size() > 1)
        lost << counted(project.parts().size() - 1, "other part", "other parts");
    if (!project.maps().empty())
        lost << counted(project.maps().size(), "map", "maps");
    if (!first.properties.empty() || !first.metatiles.empty())
        lost << QStringLiteral("the tile properties and metatiles");
    if (lost.isEmpty())
        return std::nullopt;
    // There are one to three entries here, one for each check above. Three parts and one map give
    // "2 other parts and 1 map". A further check would need the joining below extended.
    QString list = lost.front();
    if (lost.size() == 2)
        list = lost[0] + QStringLiteral(" and ") + lost[1];
    else if (lost.size() == 3)
        list = lost[0] + QStringLiteral(", ") + lost[1] + QStringLiteral(" and ") + lost[2];
    // Both texts are filled in by one `arg` call, so a part name that contains "%2" is left as it
    // is. The capital letter matters when the list begins with "the tile properties".
    return QStringLiteral("A PNG document holds only the first part, “%1”. %2 will not be saved. "
                          "Save as a Pixmoor project to keep everything.")
        .arg(QString::fromStdString(first.name), list.left(1).toUpper() + list.mid(1));
}

// After a PNG save the window compares its project with this one to see whether it is still
// edited. Whatever the PNG leaves out must be left out here too, or closing would not ask about
// it.
Project pngContent(const Project& project)
{
    const ProjectPart& first = project.parts().front();
    return Project(ProjectPart { first.name, first.document, first.options, {}, {} });
}

std::expected<Project, DocumentFileError> readDocument(const QString& path)
{
    // Title.png gives Title, a.b.png gives a.b: only the last extension goes.
    const QString name = QFileInfo(path).completeBaseName();
    return readDocumentFile(std::filesystem::path(path.toStdString()), name.toStdString());
}

QString description(const DocumentWriteError& error)
{
    // The branches are chosen at compile time, as a `QString` has no `kind`; the last one is left
    // with the PNG encoder's error.
    return std::visit(
        [](const auto& cause) -> QString {
            using Cause = std::decay_t<decltype(cause)>;
            if constexpr (std::is_same_v<Cause, QString>)
                return QStringLiteral("The file could not be written: %1").arg(cause);
            else if constexpr (std::is_same_v<Cause, ProjectError>) {
                // The writer's `unreadable` is never the file's damage: the
                // archive could not be made of what the project holds.
                if (cause.kind == ProjectError::Kind::unreadable)
                    return QStringLiteral("The project could not be written: a name or text in it is not valid "
                                          "UTF-8, or its data could not be compressed.");
                // A project past a limit is not written, so that no file is
                // made that would not open again.
                const QString text = QString::fromStdString(description(ProjectWriteError { cause }));
                return cause.kind == ProjectError::Kind::tooLarge ? QStringLiteral("The project was not saved. ") + text
                                                                  : text;
            } else {
                const QString text = QString::fromStdString(description(cause));
                return cause.kind == PixmoorPNG::EncodingError::Kind::tooLarge
                    ? QStringLiteral("The document was not saved. ") + text
                    : text;
            }
        },
        error.cause);
}

std::expected<std::vector<uint8_t>, DocumentWriteError> encodedDocument(
    const Project& snapshot, const DocumentContentType& contentType)
{
    // The project type is ruled out first, which also spares it the MIME database. A type that is
    // neither falls through to the project file.
    if (contentType != DocumentContentType::document() && contentType.conformsToPNG()) {
        const ProjectPart& first = snapshot.parts().front();
        auto bytes = PixmoorPNG::encode(first.document, first.options);
        if (!bytes)
            return std::unexpected(DocumentWriteError { bytes.error() });
        return std::move(*bytes);
    }
    // The project's error is a variant of its own, so on failure its held cause is taken out and
    // put into the wider `Cause`.
    auto bytes = snapshot.encoded();
    if (!bytes)
        return std::unexpected(DocumentWriteError {
            std::visit([](const auto& cause) { return DocumentWriteError::Cause(cause); }, bytes.error()) });
    return std::move(*bytes);
}

std::expected<void, DocumentWriteError> writeDocument(
    const Project& snapshot, const QString& path, const DocumentContentType& contentType)
{
    // The file is written as it is encoded (never held whole); an encoding
    // failure leaves the old file as it was.
    std::optional<PixmoorPNG::EncodingError> pngFailure;
    // The writing callback can return only success or failure, so the encoder's reason is kept out
    // here for after the call.
    std::optional<ProjectWriteError> projectFailure;
    auto written = writeFileAtomically(path, [&](const ByteWriter& write) {
        // The same test as in `encodedDocument`; the two must agree, or a type would be encoded
        // differently in memory and on disk.
        if (contentType != DocumentContentType::document() && contentType.conformsToPNG()) {
            const ProjectPart& first = snapshot.parts().front();
            auto encoded = PixmoorPNG::encode(first.document, first.options, write);
            if (!encoded)
                pngFailure.emplace(encoded.error());
            return encoded.has_value();
        }
        auto encoded = snapshot.write(write);
        if (!encoded)
            projectFailure.emplace(encoded.error());
        return encoded.has_value();
    });
    if (written)
        return {};
    // A refused write is the file system's failure, whatever the encoder then
    // made of it.
    if (!written.error().isEmpty() || (!pngFailure && !projectFailure))
        return std::unexpected(DocumentWriteError { written.error() });
    // From here the file system reported nothing and at least one encoder failure is set, so
    // without a PNG failure `projectFailure` holds a value.
    if (pngFailure)
        return std::unexpected(DocumentWriteError { *pngFailure });
    return std::unexpected(DocumentWriteError {
        std::visit([](const auto& cause) { return DocumentWriteError::Cause(cause); }, *projectFailure) });
}

} // namespace pixmoor
