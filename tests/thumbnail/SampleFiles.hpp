#pragma once

// Documents and the files made of them, shared by the thumbnailer and preview
// tests (both open files the way a file browser hands them over).

#include "document/PixelDocument.hpp"
#include "formats/png/PixmoorPNG.hpp"
#include "formats/project/Project.hpp"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace pixmoor::samples {

using Bytes = std::vector<uint8_t>;

// A blank document whose current frame's pixel bytes come from `pixel(x, y)`.
inline PixelDocument document(TargetMode mode, int64_t width, int64_t height, bool halfWidth,
    const std::function<uint8_t(int64_t, int64_t)>& pixel = {})
{
    PixelDocument result = PixelDocument::blank(mode, width, height, halfWidth);
    if (pixel) {
        std::vector<uint8_t> bytes(size_t(width * height));
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x)
                bytes[size_t(y * width + x)] = pixel(x, y);
        result.setPixels(SharedBytes(std::move(bytes)));
    }
    return result;
}

inline Bytes pngOf(const PixelDocument& document)
{
    auto bytes = PixmoorPNG::encode(document, {});
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes {});
}

inline Bytes projectOf(const std::vector<PixelDocument>& documents)
{
    std::vector<ProjectPart> parts;
    for (const PixelDocument& document : documents)
        parts.push_back(ProjectPart { .name = "Part " + std::to_string(parts.size() + 1), .document = document });
    auto project = Project::fromParts(std::move(parts));
    EXPECT_TRUE(project.has_value());
    auto bytes = project ? project->encoded() : std::unexpected(ProjectWriteError { ProjectError::empty() });
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(Bytes {});
}

// A fresh folder for one test, removed with it.
class Folder {
public:
    Folder() { EXPECT_TRUE(m_dir.isValid()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    std::string file(const char* name) const { return path(QString::fromUtf8(name)).toStdString(); }

    // Writes the bytes to a file of the folder and returns its path.
    std::string write(const char* name, const Bytes& bytes) const
    {
        const std::string target = file(name);
        std::ofstream(target, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return target;
    }

    // Every name in the folder, hidden ones included.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace pixmoor::samples
