// The desktop files under data/ as the desktop reads them: the MIME types through
// Qt's reader of the shared-mime-info database, the entries as key files.

#include "thumbnail/SampleFiles.hpp"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <gtest/gtest.h>

using namespace pixmoor;

namespace {

const QString data = QStringLiteral(PIXMOOR_DATA);
const QString projectType = "application/x-net.quenfold.pixmoor.document";
const QString documentType = "image/x-net.quenfold.pixmoor.png";

// The value of a key in a desktop entry file (whose ';' separates list items
// rather than starting comments, as in other key files).
QString entryValue(const QString& file, const QString& key)
{
    QFile entry(data + "/" + file);
    EXPECT_TRUE(entry.open(QIODevice::ReadOnly | QIODevice::Text)) << file.toStdString();
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(key + "="))
            return line.mid(key.size() + 1);
    }
    return {};
}

QStringList mimeTypes(const QString& file)
{
    return entryValue(file, "MimeType").split(';', Qt::SkipEmptyParts);
}

// Sets a variable for the scope of a test.
class Environment {
public:
    Environment(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~Environment() { m_old.isNull() ? qunsetenv(m_name) : qputenv(m_name, m_old); }

private:
    const char* m_name;
    QByteArray m_old;
};

TEST(DesktopFiles, DocumentsAndProjectsAreRecognised)
{
    // Qt's MIME database reads the XML packages under $XDG_DATA_DIRS/mime when
    // it is first used, which must be here, after the folders are set.
    samples::Folder folder;
    ASSERT_TRUE(QDir().mkpath(folder.path("share/mime/packages")));
    ASSERT_TRUE(
        QFile::copy(data + "/net.quenfold.pixmoor.xml", folder.path("share/mime/packages/net.quenfold.pixmoor.xml")));
    // Ours alone: the magic and glob rules are tested without the system's.
    const Environment dirs("XDG_DATA_DIRS", folder.path("share").toUtf8());
    const Environment home("XDG_DATA_HOME", folder.path("home").toUtf8());
    const QMimeDatabase mime;

    // Every mode's document carries the chunk inside the range the magic looks at.
    for (const TargetMode mode :
        { TargetMode::spectrum, TargetMode::next320, TargetMode::sprites4, TargetMode::timexHiRes }) {
        const samples::Bytes png = samples::pngOf(PixelDocument(mode));
        const QByteArray bytes(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
        const QMimeType type = mime.mimeTypeForData(bytes);
        EXPECT_EQ(type.name(), documentType) << mode.rawValue();
        EXPECT_EQ(type.parentMimeTypes(), QStringList { "image/png" });
    }
    // A PNG made elsewhere is not one.
    QImage picture(8, 8, QImage::Format_Indexed8);
    picture.setColorTable({ qRgb(255, 0, 0) });
    picture.fill(0);
    QBuffer plain;
    plain.open(QIODevice::WriteOnly);
    picture.save(&plain, "PNG");
    EXPECT_NE(mime.mimeTypeForData(plain.data()).name(), documentType);

    const std::string project = folder.write("game.pixmoor", samples::projectOf({ PixelDocument(TargetMode::tiles4) }));
    const QMimeType type = mime.mimeTypeForFile(QString::fromStdString(project));
    EXPECT_EQ(type.name(), projectType);
    EXPECT_EQ(type.parentMimeTypes(), QStringList { "application/zip" });
    EXPECT_EQ(type.comment(), "Pixmoor project");

    // Palette files by their names; the two text formats also by their first line.
    const std::pair<const char*, const char*> palettes[] {
        { "sunset.ppal", "application/x-net.quenfold.pixmoor.palette" },
        { "sunset.nxp", "application/x-net.quenfold.pixmoor.palette.nxp" },
        { "sunset.act", "application/x-net.quenfold.pixmoor.palette.act" },
        { "sunset.gpl", "text/x-net.quenfold.pixmoor.palette.gpl" },
        { "sunset.pal", "text/x-net.quenfold.pixmoor.palette.pal" },
        { "sunset.upl", "application/x-net.quenfold.pixmoor.palette.upl" },
    };
    for (const auto& [name, expected] : palettes)
        EXPECT_EQ(mime.mimeTypeForFile(name, QMimeDatabase::MatchExtension).name(), expected) << name;
    EXPECT_TRUE(mime.mimeTypeForName("application/x-net.quenfold.pixmoor.palette").inherits("application/json"));
    EXPECT_EQ(mime.mimeTypeForData(QByteArray("GIMP Palette\nName: Sunset\n")).name(),
        "text/x-net.quenfold.pixmoor.palette.gpl");
    EXPECT_EQ(
        mime.mimeTypeForData(QByteArray("JASC-PAL\r\n0100\r\n")).name(), "text/x-net.quenfold.pixmoor.palette.pal");
}

TEST(DesktopFiles, ThumbnailerEditorAndPreviewCoverBothTypes)
{
    const QStringList both { projectType, documentType };
    EXPECT_EQ(mimeTypes("net.quenfold.pixmoor.thumbnailer"), both);
    EXPECT_EQ(mimeTypes("net.quenfold.pixmoor.preview.desktop"), both);
    EXPECT_EQ(mimeTypes("net.quenfold.pixmoor.desktop"), both);
    EXPECT_EQ(entryValue("net.quenfold.pixmoor.thumbnailer", "Exec"), "pixmoor-thumbnailer -s %s %i %o");
    EXPECT_EQ(entryValue("net.quenfold.pixmoor.preview.desktop", "Exec"), "pixmoor-preview %f");
    // The editor opens every file it is given, each in a window of its own.
    EXPECT_EQ(entryValue("net.quenfold.pixmoor.desktop", "Exec"), "pixmoor %F");
    for (const char* entry : { "net.quenfold.pixmoor.preview.desktop", "net.quenfold.pixmoor.desktop" })
        EXPECT_TRUE(QFile::exists(data + "/" + entryValue(entry, "Icon") + ".svg")) << entry;
}

} // namespace
