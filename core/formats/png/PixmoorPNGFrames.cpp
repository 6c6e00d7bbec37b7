// The document built from what the reader read: the assets and frames of the
// asset table, filled from the sheet and the private data, each checked
// against the other (the attribute modes' colours against the sheet, the
// indices against the palette and the cells' banks).
#include "formats/png/PixmoorPNGReading.hpp"

#include "document/Json.hpp"
#include "document/ThreadKept.hpp"
#include "formats/palettes/PixmoorPalette.hpp"

#include <algorithm>
#include <memory>
#include <set>

namespace pixmoor::PixmoorPNG::reading {

namespace {

// The palette section of the last document this thread read and the palette
// it made, kept for the next: the parts of a project mostly share a palette
// (the starter palette), and parsing its JSON was most of what opening a
// small part cost. Sections longer than a 256-colour palette's text are not
// kept.
std::optional<PixmoorPalette> readPalette(std::span<const uint8_t> section)
{
    constexpr size_t keptBytes = 16 * 1024;
    struct Last {
        std::vector<uint8_t> section;
        PixmoorPalette palette;
    };
    // Kept under a key of the thread's own (ThreadKept), never in a
    // thread_local object, whose first use ends the program when memory has
    // run out.
    if (const Last* last = ThreadKept<Last>::get(); last && std::ranges::equal(last->section, section))
        return last->palette;
    auto read = PixmoorPalette::read(section);
    if (!read)
        return std::nullopt;
    if (section.size() <= keptBytes)
        ThreadKept<Last>::keep(std::make_unique<Last>(Last { std::vector<uint8_t>(section.begin(), section.end()), *read }));
    return std::move(*read);
}

// "Asset N" for the smallest unused N, as PixelDocument::unusedAssetName()
// gives it, kept incrementally: a file may hold many assets, and asking the
// document each time would cost quadratic time in their number. While a
// document is being read, names are only ever added, so the answer never
// decreases.
class AssetNames {
public:
    void take(const std::string& name)
    {
        constexpr std::string_view prefix = "Asset ";
        if (!name.starts_with(prefix) || name.size() > prefix.size() + 18)
            return;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits[0] == '0'
            || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            return;
        m_taken.insert(std::stoll(digits));
    }
    std::string unused()
    {
        while (m_taken.contains(m_next))
            ++m_next;
        return "Asset " + std::to_string(m_next);
    }

private:
    std::set<int64_t> m_taken;
    int64_t m_next = 1;
};

// Steps for the attribute modes: the ULA+ palette, the bit depth, and the
// sheet compared with the colours the bitmap and attributes give.
std::expected<void, DecodingError> checkAttributeFrames(
    PixelDocument& document, const std::optional<PixmoorPalette>& palette, int depth, const SheetFrames& sheet)
{
    if (palette) {
        if (palette->colours.size() != 64)
            return damagedPrivateChunk();
        document.setULAPlus(PixmoorPalette::nextColours(palette->fitted(PixmoorPalette::Bits::rgb333())));
    }
    if (depth != (document.ulaPlus ? 8 : 4))
        return Failure(DecodingError::modeMismatch());
    // A frame that shares its buffers, and its sheet indices, with the frame
    // checked before it needs no check of its own.
    Frame checked;
    SharedBytes checkedIndices;
    const auto& records = sheet.records();
    for (size_t r = 0; r < records.size(); ++r) {
        showFrame(document, records[r]);
        const Frame& frame = document.frame();
        const SharedBytes& indices = sheet.indices(r);
        if (r > 0 && records[r].asset == records[r - 1].asset && frame.pixels.sharesStorageWith(checked.pixels)
            && frame.attributes.sharesStorageWith(checked.attributes) && indices.sharesStorageWith(checkedIndices))
            continue;
        if (document.colourIndices() != indices)
            return Failure(DecodingError::pixelMismatch());
        checked = frame;
        checkedIndices = indices;
    }
    return {};
}

std::expected<void, DecodingError> readHiResFrames(PixelDocument& document, const SheetFrames& sheet)
{
    SharedBytes checked;
    for (size_t r = 0; r < sheet.records().size(); ++r) {
        const SharedBytes& pixels = sheet.indices(r);
        if (!pixels.sharesStorageWith(checked)) {
            if (std::ranges::any_of(pixels, [](uint8_t index) { return index > 1; }))
                return Failure(DecodingError::pixelMismatch());
            checked = pixels;
        }
        showFrame(document, sheet.records()[r]);
        document.setPixels(pixels);
    }
    return {};
}

// Steps for the modes with an editable palette: the palette (from the payload,
// or from PLTE in the oldest formats), the indices taken as pixels, tRNS.
std::expected<void, DecodingError> readIndexedFrames(PixelDocument& document,
    const std::optional<PixmoorPalette>& palette, const SmallChunks& chunks, const SheetFrames& sheet)
{
    const TargetMode mode = document.mode();
    const size_t count = document.palette.size();
    if (palette) {
        if (!document.setPalette(*palette))
            return damagedPrivateChunk();
    } else {
        const auto& plte = chunks.plte;
        if (!plte || plte->length < 3 * count || plte->head.size() < 3 * count)
            return Failure(DecodingError::missingChunk("PLTE"));
        for (size_t l = 0; l < count; ++l) {
            const uint8_t* rgb = plte->head.data() + 3 * l;
            document.setPaletteColour(NextColour(rgb[0] >> 5, rgb[1] >> 5, rgb[2] >> 5), uint8_t(l));
        }
    }

    // Frames that share their indices (and, where the bank comes from the
    // cells, their cells) with the frame before take its pixels unchecked.
    const bool banksFromCells = mode == TargetMode::sprites4 || mode == TargetMode::tiles4;
    SharedBytes lastIndices, lastCells, lastPixels;
    const auto& records = sheet.records();
    for (size_t r = 0; r < records.size(); ++r) {
        const FrameRecord& record = records[r];
        showFrame(document, record);
        const SharedBytes& indices = sheet.indices(r);
        if (r > 0 && record.asset == records[r - 1].asset && indices.sharesStorageWith(lastIndices)
            && (!banksFromCells || document.attributes().sharesStorageWith(lastCells))) {
            document.setPixels(lastPixels);
            continue;
        }
        if (sheet.highest(r) >= count)
            return Failure(DecodingError::pixelMismatch());
        SharedBytes pixels = indices;
        if (mode.storesNibbles()) {
            LargeBytes low(indices.begin(), indices.end());
            for (int64_t y = 0; y < record.height; ++y)
                for (int64_t x = 0; x < record.width; ++x) {
                    uint8_t& index = low[size_t(y * record.width + x)];
                    if ((index >> 4) != document.cellPaletteOffset(x, y))
                        return Failure(DecodingError::pixelMismatch());
                    index &= 15;
                }
            pixels = SharedBytes(std::move(low));
        }
        document.setPixels(pixels);
        lastIndices = indices;
        lastCells = document.attributes();
        lastPixels = std::move(pixels);
    }

    if (mode != TargetMode::sprites4 && mode != TargetMode::sprites8 && mode != TargetMode::tiles4) {
        if (const auto& trns = chunks.trns) {
            // Only the first 256 entries can name a palette index.
            const std::span<const uint8_t> entries = trns->head;
            if (auto zero = std::ranges::find(entries, uint8_t(0)); zero != entries.end())
                document.setTransparentIndex(uint8_t(zero - entries.begin()));
        }
    }
    return {};
}

} // namespace

size_t usedBytes(std::string_view type)
{
    if (type == "PLTE")
        return 768;
    if (type == "tRNS")
        return 256; // only the first 256 entries can name a palette index
    if (type == "pHYs")
        return 9;
    return 0;
}

std::expected<Decoded, DecodingError> buildDocument(
    Prepared& prepared, const SheetFrames& sheet, const SmallChunks& chunks, Extent extent)
{
    const std::vector<AssetLayout>& layouts = prepared.layouts;
    const int depth = prepared.header.depth;
    const TargetMode mode = prepared.mode;
    Cursor& cursor = prepared.cursor;

    const AssetLayout& first = layouts.front();
    // Start from the mode's default canvas and give the first asset its real
    // size here: its frames are filled from the sheet below, so a blank frame of
    // the full size would only be allocated, zeroed and thrown away.
    PixelDocument document = PixelDocument::blank(mode, mode.width(), mode.height(), true);
    document.format.width = first.width;
    document.format.height = first.height;
    document.asset().width = first.width;
    document.asset().height = first.height;
    document.asset().frames.clear();
    if (mode == TargetMode::next640) {
        const auto& phys = chunks.phys;
        if (phys && phys->length == 9 && phys->head.size() == 9)
            document.setHalfWidth(readUInt32(phys->head.data()) != readUInt32(phys->head.data() + 4));
    }

    // Assets and their frames; pixels and cells are filled in by the steps
    // below, from the sheet or the payload. Assets past the extent are named
    // as they would be, then left out.
    Frame placeholder;
    if (mode.cellData() == TargetMode::CellData::none)
        placeholder.attributes = Frame::fillerCells();
    const size_t keptAssets = extent == Extent::document ? layouts.size() : 1;
    AssetNames names;
    std::vector<AssetLayout> assets;
    assets.reserve(layouts.size());
    for (size_t k = 0; k < layouts.size(); ++k) {
        const AssetLayout& layout = layouts[k];
        if (k > 0) {
            Asset asset;
            asset.name = names.unused();
            asset.width = layout.width;
            asset.height = layout.height;
            document.assets.push_back(std::move(asset));
            document.selectAsset(int64_t(document.assets.size()) - 1);
        }
        if (layout.name)
            document.renameAsset(*layout.name);
        names.take(document.asset().name);
        if (k < keptAssets) {
            document.asset().frames.resize(extent == Extent::firstFrame ? 1 : size_t(layout.frames), placeholder);
            document.setFrameDelay(layout.delay);
            document.setLoopMode(layout.loop);
            assets.push_back({ document.asset().name, layout.width, layout.height, layout.frames,
                document.asset().frameDelay, document.asset().loopMode });
        } else {
            assets.push_back(
                { document.asset().name, layout.width, layout.height, layout.frames, layout.delay, layout.loop });
            document.assets.pop_back();
        }
    }
    // Right of each band's last frame the sheet holds index 0.
    if (!sheet.paddingIsBlank())
        return Failure(DecodingError::pixelMismatch());

    if (auto modeData = readModeData(cursor, document, layouts, sheet.records()); !modeData)
        return Failure(modeData.error());

    std::optional<PixmoorPalette> palette;
    if (prepared.format >= 2) {
        if (!cursor.has(4))
            return damagedPrivateChunk();
        const uint32_t length = cursor.uint32();
        if (!cursor.has(length))
            return damagedPrivateChunk();
        const auto section = cursor.take(length);
        if (mode.hasEditablePalette() || length > 0) {
            palette = readPalette(section);
            if (!palette)
                return damagedPrivateChunk();
        }
    }

    std::expected<void, DecodingError> frames;
    if (mode.usesAttributes())
        frames = checkAttributeFrames(document, palette, depth, sheet);
    else if (mode == TargetMode::timexHiRes)
        frames = readHiResFrames(document, sheet);
    else
        frames = readIndexedFrames(document, palette, chunks, sheet);
    if (!frames)
        return Failure(frames.error());

    for (int64_t a = int64_t(document.assets.size()) - 1; a >= 0; --a) {
        document.selectAsset(a);
        document.selectFrame(0);
    }
    std::optional<BrushModeSettings> options;
    if (auto parsed = decodeJson<BrushModeSettings>(cursor.rest()))
        options = std::move(*parsed);
    return Decoded { std::move(document), std::move(options), std::move(assets) };
}

} // namespace pixmoor::PixmoorPNG::reading
