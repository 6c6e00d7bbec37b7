#include "PreviewContent.hpp"

#include "document/DocumentImage.hpp"
#include "document/DocumentSummary.hpp"
#include "formats/files/DocumentFile.hpp"

#include <new>

namespace pixmoor {

namespace {

// The frame as a QImage that borrows the picture's pixels: in the modes that
// store colour indices those are the frame's own shared buffer, so a preview of
// a long animation holds its frames once, not twice. The picture stays alive
// with the image.
std::optional<QImage> frameImage(const PixelDocument& document)
{
    auto picture = image(document);
    if (!picture)
        return std::nullopt;
    auto* kept = new DocumentImage(std::move(*picture));
    QImage result(kept->pixels.data(), int(kept->width), int(kept->height), qsizetype(kept->bytesPerLine),
        QImage::Format_Indexed8, [](void* info) { delete static_cast<DocumentImage*>(info); }, kept);
    if (result.isNull()) {
        delete kept;
        return std::nullopt;
    }
    result.setColorTable(QList<QRgb>(kept->colourTable.begin(), kept->colourTable.end()));
    return result;
}

} // namespace

PreviewContent previewContent(const PixelDocument& document, std::stop_token stop)
{
    PreviewContent content { document, firstFrameOfFirstAsset(document), {}, details(document) };
    if (content.first.assets.empty())
        return content;
    const int64_t count = int64_t(content.first.frames().size());
    // A frame that shares its buffers with the frame before (a repeat, as an
    // animation's held frames are) shares its picture too.
    const Frame* previous = nullptr;
    for (int64_t index = 0; index < count && !stop.stop_requested(); ++index) {
        const Frame& current = content.first.frames()[size_t(index)];
        if (previous && !content.images.empty() && current.pixels.sharesStorageWith(previous->pixels)
            && current.attributes.sharesStorageWith(previous->attributes)) {
            content.images.push_back(content.images.back());
            continue;
        }
        PixelDocument frame = content.first;
        frame.selectFrame(index);
        if (auto picture = frameImage(frame)) {
            content.images.push_back(std::move(*picture));
            previous = &current;
        } else {
            previous = nullptr;
        }
    }
    return content;
}

PreviewContent previewContent(const PixmoorPNG::Decoded& decoded, std::stop_token stop)
{
    PreviewContent content = previewContent(decoded.document, stop);
    std::vector<DetailRow> assetRows;
    for (const PixmoorPNG::AssetLayout& asset : decoded.assets)
        assetRows.push_back(assetDetail(asset.name.value_or(""), asset.width, asset.height, asset.frames));
    content.details = details(decoded.document, std::move(assetRows));
    return content;
}

std::expected<PreviewContent, std::string> loadPreview(const std::filesystem::path& path, std::stop_token stop)
{
    const auto decoded = readFirstDocument(path, PixmoorPNG::Extent::firstAsset);
    if (!decoded)
        return std::unexpected(description(decoded.error()));
    return previewContent(*decoded, stop);
}

} // namespace pixmoor
