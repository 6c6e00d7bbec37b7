#include "pictures/WholeGIF.hpp"

#include "document/LargeBuffer.hpp"
#include "pictures/GIFTiming.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace pixmoor::WholeGIF {

namespace {

// The LZW codes of an image's data sub-blocks, read from the lowest bit.
class CodeReader {
public:
    CodeReader(std::span<const uint8_t> bytes, size_t start)
        : bytes_(bytes)
        , p_(start)
    {
    }

    // The next code of `width` bits; none past the data's end.
    std::optional<unsigned> next(unsigned width)
    {
        while (count_ < width) {
            if (left_ == 0) {
                if (p_ >= bytes_.size())
                    return std::nullopt;
                if (bytes_[p_] == 0) {
                    terminated_ = true;
                    return std::nullopt;
                }
                left_ = bytes_[p_++];
            }
            if (p_ >= bytes_.size())
                return std::nullopt; // the file ends inside a sub-block
            if (!read_)
                first_ = p_;
            bits_ |= uint32_t(bytes_[p_++]) << count_;
            count_ += 8;
            --left_;
            read_ = true;
        }
        const unsigned code = bits_ & ((1u << width) - 1);
        bits_ >>= width;
        count_ -= width;
        return code;
    }
    // Whether a byte of data was there.
    bool read() const { return read_; }
    // The offset in the file of the last byte a code was taken from, and of the first.
    size_t last() const { return p_ - 1; }
    size_t first() const { return first_; }
    bool terminated() const { return terminated_; }

private:
    std::span<const uint8_t> bytes_;
    size_t p_;
    size_t left_ = 0; // bytes left in the current sub-block
    uint32_t bits_ = 0;
    unsigned count_ = 0;
    bool read_ = false;
    bool terminated_ = false;
    size_t first_ = 0;
};

// Codes are at most 12 bits.
constexpr size_t codeCount = 4096;

// The bytes Qt's GIF reader takes from its device at a time.
constexpr size_t qtReadBytes = 4096;

// How an image's codes ended: with an end code or the data's end, or at a
// code that damage makes unreadable.
enum class CodesEnd { whole, damaged };

// The palette indices an image's LZW data stands for (each a byte), handed to
// `take` a string at a time in the order they are stored, until the data ends
// or an end code comes; once `take` says it has every pixel, the codes that
// follow are still read, since Qt's reader fails on damage there too. Damaged
// data reads as Qt's reader reads it: a code past the table's next one stands
// for the previous string and its first index, and a string that leads to a
// code not yet in the table is damage that ends the data.
template <class Take> CodesEnd decodeCodes(CodeReader& reader, unsigned minimum, Take&& take)
{
    const unsigned clear = 1u << minimum, end = clear + 1;
    std::array<uint16_t, codeCount> prefix {};
    std::array<uint8_t, codeCount> suffix {};
    for (unsigned c = 0; c < std::min<unsigned>(clear, codeCount); ++c)
        suffix[c] = uint8_t(c);
    // A string is built from its last index back; a chain of codes longer
    // than any string can be is damage that loops, and ends the data.
    std::array<uint8_t, codeCount + 1> string;
    unsigned width = minimum + 1, next = clear + 2, first = 0, previous = 0;
    bool fresh = true; // no code since the last clear code
    bool taking = true; // `take` still wants indices
    auto give = [&](const uint8_t* indices, size_t count) {
        if (taking)
            taking = take(indices, count);
    };
    for (;;) {
        const auto code = reader.next(width);
        if (!code || *code == end)
            return CodesEnd::whole;
        if (*code == clear) {
            width = minimum + 1;
            next = clear + 2;
            fresh = true;
            continue;
        }
        if (fresh) {
            fresh = false;
            first = previous = *code;
            const uint8_t index = uint8_t(*code);
            give(&index, size_t(1));
            continue;
        }
        unsigned c = *code;
        size_t at = string.size();
        if (c >= next) {
            string[--at] = uint8_t(first);
            c = previous;
        }
        while (c >= clear) {
            if (at == 1 || c >= next)
                return CodesEnd::damaged;
            string[--at] = suffix[c];
            c = prefix[c];
        }
        string[--at] = uint8_t(first = c);
        if (next < codeCount) {
            prefix[next] = uint16_t(previous);
            suffix[next] = uint8_t(first);
            ++next;
            if (next >= (1u << width) && width < 12)
                ++width;
        }
        previous = *code;
        give(string.data() + at, string.size() - at);
    }
}

// The colour of each index as Qt's GIF reader draws it, and the colour of the
// pixels the data does not reach. An image with a transparent index is
// drawn over a clear frame, and every index past its colour table is clear
// there too; one without is drawn over black, and an index past the table
// is white. A GIF without any colour table has a black table of one colour
// more than its screen's table size field names.
struct Colours {
    std::array<SourceColour, 256> ofIndex;
    SourceColour unwritten;
};

Colours coloursOf(const GIFTiming::Image& image, uint8_t screenFlags)
{
    const bool seeThrough = image.transparentIndex >= 0;
    Colours colours;
    colours.unwritten = seeThrough ? SourceColour::clear() : SourceColour { 0, 0, 0, false };
    colours.ofIndex.fill(seeThrough ? SourceColour::clear() : SourceColour { 255, 255, 255, false });
    if (image.colours.empty())
        std::fill_n(
            colours.ofIndex.begin(), std::min<size_t>((size_t(2) << (screenFlags & 7)) + 1, 256), colours.unwritten);
    for (size_t i = 0; i < image.colours.size() / 3; ++i)
        colours.ofIndex[i] = { image.colours[3 * i], image.colours[3 * i + 1], image.colours[3 * i + 2], false };
    if (seeThrough)
        colours.ofIndex[size_t(image.transparentIndex)] = SourceColour::clear();
    return colours;
}

// The frame, row by row as the data gives its rows: a row of one index is the
// one row of that colour, and a row equal to the row stored before it is that
// row again, so what is held follows what the data stores, not the frame's
// size. An interlaced image's rows of the first three passes stand in for
// the rows below them until those rows come, as Qt's reader draws them
// where the image has no transparent index.
class Rows {
public:
    Rows(int64_t width, int64_t height, bool interlaced, const Colours& colours)
        : width_(size_t(width))
        , height_(size_t(height))
        , interlaced_(interlaced)
        , colours_(colours)
        , rows_(height_)
        , flat_(256)
        , indices_(width_)
        , before_(width_)
    {
    }

    // Takes the next `count` indices in stored order; false once every row is there.
    bool take(const uint8_t* indices, size_t count)
    {
        while (count > 0 && !done()) {
            const size_t n = std::min(count, width_ - x_);
            std::copy_n(indices, n, indices_.data() + x_);
            x_ += n;
            indices += n;
            count -= n;
            if (x_ == width_)
                completeRow();
        }
        return !done();
    }

    // The frame: the row the data ended in has the pixels that came, over
    // what stood there; the rows it never reached are unwritten.
    SourcePixels frame() &&
    {
        if (!done() && y_ < height_ && x_ > 0) {
            const MutableRow row = newRow();
            for (size_t x = 0; x < width_; ++x)
                row[x] = x < x_ ? colours_.ofIndex[indices_[x]] : rows_[y_] ? rows_[y_][x] : colours_.unwritten;
            rows_[y_] = row;
        }
        MutableRow blank;
        for (SourcePixels::Row& row : rows_) {
            if (!row) {
                if (!blank) {
                    blank = newRow();
                    std::fill_n(blank.get(), width_, colours_.unwritten);
                }
                row = blank;
            }
        }
        return SourcePixels(int64_t(width_), std::move(rows_));
    }

private:
    using MutableRow = std::shared_ptr<SourceColour[]>;

    // A row of fresh memory. Rows come in bands of large-buffer memory, each
    // band as many rows as are made so far (up to a few MiB, and no more
    // than the frame has), so the memory grows as rows are stored.
    MutableRow newRow()
    {
        if (bandAt_ == bandRows_) {
            const size_t rowBytes = width_ * sizeof(SourceColour), most = std::max<size_t>(1, bandBytes / rowBytes);
            bandRows_ = std::max<size_t>(1, std::min({ made_, most, height_ > made_ ? height_ - made_ : 1 }));
            const size_t bytes = bandRows_ * rowBytes;
            std::unique_ptr<SourceColour[], BandFree> memory(
                static_cast<SourceColour*>(allocateLargeBuffer(bytes)), BandFree { bytes });
            band_ = std::move(memory);
            bandAt_ = 0;
        }
        ++made_;
        return MutableRow(band_, band_.get() + width_ * bandAt_++);
    }

    struct BandFree {
        size_t bytes;
        void operator()(SourceColour* memory) const noexcept { freeLargeBuffer(memory, bytes); }
    };
    static constexpr size_t bandBytes = size_t(8) << 20;

    // Whether every row is there: an interlaced image's last pass is over.
    bool done() const { return interlaced_ ? pass_ >= passes : y_ >= height_; }

    void completeRow()
    {
        x_ = 0;
        if (y_ < height_) {
            const SourcePixels::Row row = stored();
            rows_[y_] = row;
            if (interlaced_ && !colours_.unwritten.transparent)
                for (size_t k = 1; k <= below[pass_] && y_ + k < height_; ++k)
                    rows_[y_ + k] = row;
        }
        if (!interlaced_) {
            ++y_;
            return;
        }
        y_ += step[pass_];
        if (y_ < height_)
            return;
        if (pass_ > 0) {
            if (++pass_ < passes)
                y_ = start[pass_];
        } else if (height_ > start[1]) {
            y_ = start[pass_ = 1];
        } else if (height_ > start[2]) {
            // A picture of three or four rows: the second pass starts where
            // the third does, and rows 2 and 1 follow.
            pass_ = 1;
            y_ = start[2];
        } else {
            // One of two rows goes on row by row.
            interlaced_ = false;
            y_ = 1;
        }
    }

    // The row of the indices just decoded.
    SourcePixels::Row stored()
    {
        const uint8_t* indices = indices_.data();
        if (std::all_of(indices + 1, indices + width_, [&](uint8_t i) { return i == indices[0]; })) {
            SourcePixels::Row& flat = flat_[indices[0]];
            if (!flat) {
                const MutableRow made = newRow();
                std::fill_n(made.get(), width_, colours_.ofIndex[indices[0]]);
                flat = made;
            }
            return flat;
        }
        if (beforeRow_ && std::memcmp(indices, before_.data(), width_) == 0)
            return beforeRow_;
        const MutableRow made = newRow();
        for (size_t x = 0; x < width_; ++x)
            made[x] = colours_.ofIndex[indices[x]];
        before_.swap(indices_);
        beforeRow_ = made;
        return made;
    }

    // Interlaced rows: every eighth row from 0, every eighth from 4, every
    // fourth from 2, every second from 1; the rows of the first three passes
    // stand for the rows below them.
    static constexpr size_t passes = 4;
    static constexpr std::array<size_t, passes> start { 0, 4, 2, 1 }, step { 8, 8, 4, 2 }, below { 7, 3, 1, 0 };

    size_t width_, height_;
    bool interlaced_;
    const Colours& colours_;
    std::vector<SourcePixels::Row> rows_; // none for a row not yet drawn
    std::vector<SourcePixels::Row> flat_; // the row of each index, once made
    std::vector<uint8_t> indices_; // the row being decoded
    std::vector<uint8_t> before_; // the last row stored whole, and its row
    SourcePixels::Row beforeRow_;
    size_t x_ = 0, y_ = 0, pass_ = 0;
    MutableRow band_; // the band new rows are taken from
    size_t bandRows_ = 0, bandAt_ = 0, made_ = 0;
};

} // namespace

std::optional<SourceImage> decoded(std::span<const uint8_t> bytes)
{
    const std::vector<GIFTiming::Image> images = GIFTiming::images(bytes, GIFTiming::Damaged::kept);
    if (images.size() != 1 || bytes.size() < 13)
        return std::nullopt;
    const GIFTiming::Image& image = images.front();
    const int64_t width = bytes[6] | bytes[7] << 8, height = bytes[8] | bytes[9] << 8;
    if (image.left != 0 || image.top != 0 || image.width != width || image.height != height || width < 1 || height < 1
        || width * height > SourceImage::maxFramePixels || image.minimumCodeSize > 12)
        return std::nullopt;
    const Colours colours = coloursOf(image, bytes[10]);
    Rows rows(width, height, image.interlaced, colours);
    CodeReader reader(bytes, image.dataStart);
    const CodesEnd end = decodeCodes(
        reader, image.minimumCodeSize, [&](const uint8_t* indices, size_t count) { return rows.take(indices, count); });
    // An image whose file ends before a byte of its data is no picture.
    if (!reader.read() && !reader.terminated())
        return std::nullopt;
    // Qt's reader takes a file 4,096 bytes at a time and keeps what damaged
    // data drew only when the damage shows in the last of those reads, the
    // one that reaches the file's end, and after the data's first byte:
    // damage anywhere else is no picture.
    if (end == CodesEnd::damaged
        && (reader.last() == reader.first() || reader.last() / qtReadBytes < (bytes.size() - 1) / qtReadBytes))
        return std::nullopt;
    SourceImage result;
    result.width = width;
    result.height = height;
    SourceImage::FrameProperties properties;
    if (image.delay)
        properties.gif = SourceImage::FrameProperties::Delays { image.delay, std::nullopt };
    result.frames.push_back({ std::move(rows).frame(), SourceImage::frameDelay(properties) });
    return result;
}

} // namespace pixmoor::WholeGIF
