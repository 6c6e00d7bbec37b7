// The brush resampler: nearest-neighbour lookup of every output pixel, then in
// the attribute modes a vote of the source cells for every output cell.
#include "paint/Resampler.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace pixmoor {

namespace {

constexpr int64_t maxBrushSide = PixelBrush::maxSide;
constexpr int64_t anchorLimit = PixelBrush::anchorLimit;

// Cell height of an attribute brush: 8 in spectrum, 1 in timexHiColour.
int64_t cellHeightOf(TargetMode mode)
{
    return mode == TargetMode::spectrum ? 8 : 1;
}

// A Spectrum colour (bit 1 red, bit 2 green, bit 0 blue) as RGB levels: 255
// when bright, 205 when not, 0 for a clear bit.
std::array<int64_t, 3> spectrumRgb(uint8_t colour, bool bright)
{
    const int64_t on = bright ? 255 : 205;
    return { (colour & 2) ? on : 0, (colour & 4) ? on : 0, (colour & 1) ? on : 0 };
}

int64_t rgbDistance(const std::array<int64_t, 3>& a, const std::array<int64_t, 3>& b)
{
    int64_t sum = 0;
    for (size_t i = 0; i < 3; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// The bit a pixel of source cell `source` gets in a cell whose byte became
// `winner`: the one of winner's INK and PAPER nearer to the colour it showed,
// its old bit on a tie.
uint8_t reassignedBit(uint8_t bit, uint8_t source, uint8_t winner)
{
    const bool sourceBright = (source & 0x40) != 0, winnerBright = (winner & 0x40) != 0;
    const auto shown = spectrumRgb(bit ? (source & 7) : ((source >> 3) & 7), sourceBright);
    const int64_t toInk = rgbDistance(spectrumRgb(winner & 7, winnerBright), shown);
    const int64_t toPaper = rgbDistance(spectrumRgb((winner >> 3) & 7, winnerBright), shown);
    if (toInk < toPaper)
        return 1;
    if (toPaper < toInk)
        return 0;
    return bit;
}

} // namespace

std::optional<PixelBrush> resampled(const PixelBrush& source, int64_t width, int64_t height, PixelPoint anchor,
    PixelPoint origin, const BrushSampler& sampler, std::stop_token stop)
{
    if (!source.isValid() || width < 1 || width > maxBrushSide || height < 1 || height > maxBrushSide)
        return std::nullopt;
    if (std::abs(anchor.x) > anchorLimit || std::abs(anchor.y) > anchorLimit)
        return std::nullopt;
    const TargetMode mode = source.mode;
    if (mode.usesAttributes() && (width % 8 != 0 || (mode == TargetMode::spectrum && height % 8 != 0)))
        return std::nullopt;

    const size_t count = size_t(width * height);
    PixelBrush out;
    out.mode = mode;
    out.width = width;
    out.height = height;
    out.palette = source.palette;
    out.transparentIndex = source.transparentIndex;
    out.anchor = anchor;
    out.pixels.assign(count, source.transparentIndex.value_or(0));
    std::vector<uint8_t> mask(count, 0), transparency(count, 1);
    // The source pixel each output pixel shows, as y × width + x; -1 for none.
    std::vector<int64_t> shows(count, -1);

    // Origins come from canvas positions; doubles hold them exactly.
    const double ox = double(origin.x) + 0.5, oy = double(origin.y) + 0.5;
    for (int64_t r = 0; r < height; ++r) {
        if (stop.stop_requested())
            return std::nullopt;
        for (int64_t c = 0; c < width; ++c) {
            const std::optional<PixelPoint> s = sampler(ox + double(c), oy + double(r));
            if (!s || !source.includesPixel(s->x, s->y))
                continue;
            const size_t i = size_t(r * width + c);
            const int64_t from = s->y * source.width + s->x;
            out.pixels[i] = source.pixels[size_t(from)];
            mask[i] = 1;
            transparency[i] = source.isTransparent(s->x, s->y) ? 1 : 0;
            shows[i] = from;
        }
    }

    if (mode.usesAttributes()) {
        const int64_t cellHeight = cellHeightOf(mode), columns = width / 8, rows = height / cellHeight;
        out.attributes.assign(size_t(columns * rows), 7);
        // (byte, weight) in order of first vote: at most 64 entries a cell.
        std::vector<std::pair<uint8_t, int64_t>> votes;
        votes.reserve(64);
        for (int64_t cellRow = 0; cellRow < rows; ++cellRow) {
            for (int64_t cellColumn = 0; cellColumn < columns; ++cellColumn) {
                if (stop.stop_requested())
                    return std::nullopt;
                votes.clear();
                const int64_t top = cellRow * cellHeight, left = cellColumn * 8;
                // Calls visit(i, byte) for the cell's output pixels that show a
                // source pixel, with the byte of the source cell holding it.
                auto eachShown = [&](auto visit) {
                    for (int64_t y = top; y < top + cellHeight; ++y) {
                        for (int64_t x = left; x < left + 8; ++x) {
                            const size_t i = size_t(y * width + x);
                            if (shows[i] >= 0)
                                visit(i, source.attribute(shows[i] % source.width, shows[i] / source.width));
                        }
                    }
                };
                eachShown([&](size_t i, uint8_t byte) {
                    const int64_t weight = transparency[i] ? 1 : 16;
                    auto vote = std::ranges::find(votes, byte, &std::pair<uint8_t, int64_t>::first);
                    if (vote == votes.end())
                        votes.emplace_back(byte, weight);
                    else
                        vote->second += weight;
                });
                if (votes.empty())
                    continue;
                // The largest total; the earliest voted byte wins a tie.
                auto best = votes.begin();
                for (auto v = votes.begin(); v != votes.end(); ++v)
                    if (v->second > best->second)
                        best = v;
                const uint8_t winner = best->first;
                out.attributes[size_t(cellRow * columns + cellColumn)] = winner;
                eachShown([&](size_t i, uint8_t byte) {
                    if (byte != winner)
                        out.pixels[i] = reassignedBit(out.pixels[i], byte, winner);
                });
            }
        }
    }

    out.mask = std::move(mask);
    out.transparencyMask = std::move(transparency);
    if (!out.isValid())
        return std::nullopt;
    return out;
}

} // namespace pixmoor
