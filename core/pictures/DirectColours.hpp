#pragma once

// What the direct decoders share once pixels are decoded: the limits on one
// frame, the colours of straight RGBA bytes as fromData gives them, Qt's
// conversion of 16-bit samples to 8 bits and of other colour spaces to sRGB,
// and the bands of rows that helper threads finish while the decoder goes on.
// Internal to the decoders in this folder (see DirectDecoders.hpp).
#include "document/WorkerPool.hpp"
#include "pictures/DirectDecoders.hpp"

#include <QColorSpace>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace pixmoor::DirectDecoders {

// Whether a picture of width × height fits the limits on one frame.
bool withinLimits(uint64_t width, uint64_t height);

// Turns the alpha byte of each decoded RGBA pixel into the colour fromData
// gives it.
void finishColours(std::span<SourceColour> colours);

// A still picture of one frame.
SourceImage oneFrame(int64_t width, int64_t height, SourceColours colours);

// What Qt's conversion of opaque 16-bit colour to 8 bits gives each value,
// read from Qt itself: `premultiplied` for the conversion straight to
// premultiplied RGBA, otherwise to straight RGBA (before a colour transform).
const std::array<uint8_t, 65536>& opaqueDepthTable(bool premultiplied);

// Work on rows of a picture being decoded: `count` rows from `first`.
using RowsHook = std::function<void(SourceColour* picture, int64_t first, int64_t count)>;

// Rows in one band of a picture `width` pixels wide: about 256 KiB of
// colours, which stay in the cache between the steps that work on them.
int64_t bandRows(int64_t width);

// Whether colours in `space` are converted to sRGB (invalid: no conversion).
bool convertsColours(const QColorSpace& space);

// The hook that finishes rows of straight RGBA colours: converted from
// `space` when it is not sRGB, then given their transparency.
RowsHook finishing(int64_t width, const QColorSpace& space);

// Finishes a whole decoded picture band by band, on helpers where it is large.
void finishInBands(SourceColours& colours, int64_t width, int64_t height, const RowsHook& finishRows);

// Finishes bands of rows on a few of the program's workers while the caller decodes
// the next ones; without helpers (small pictures, one core) in the caller.
// Bands are disjoint rows of one buffer that is not resized meanwhile.
class BandPipeline {
public:
    BandPipeline(SourceColour* picture, int64_t width, int64_t height, RowsHook work);
    BandPipeline(const BandPipeline&) = delete;
    BandPipeline& operator=(const BandPipeline&) = delete;
    // Waits for the helpers; what they threw is left to finish(), which a
    // caller that wants the picture has called.
    ~BandPipeline();

    void add(int64_t first, int64_t count);

    // Returns when every band added is finished; the caller takes its share
    // of the bands still waiting. Throws what a helper threw (no memory).
    void finish();

private:
    void run();

    SourceColour* picture_;
    RowsHook work_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::pair<int64_t, int64_t>> queue_;
    bool closed_ = false;
    std::vector<WorkerPool::Task> helpers_;
};

} // namespace pixmoor::DirectDecoders
