// The document PNG reader on arbitrary bytes. It must fail only with a named
// error, and read the same from a stream handed out a few bytes at a time
// (its size unknown) as from the bytes in memory; whatever it accepts must be
// a valid document, and a small one must read back the same once written.
#include "formats/png/PixmoorPNG.hpp"

#include <algorithm>
#include <cstdlib>
#include <span>

using namespace pixmoor;

namespace {

class ChoppedStream final : public ByteStream {
public:
    explicit ChoppedStream(std::span<const uint8_t> bytes)
        : m_inner(bytes)
    {
    }
    size_t read(std::span<uint8_t> out) override { return m_inner.read(out.first(std::min<size_t>(out.size(), 7))); }

private:
    SpanStream m_inner;
};

// Documents up to this many bytes are written again: writing compresses at the
// highest level, which would slow every run on larger ones.
constexpr uint64_t rewrittenBytes = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    auto decoded = PixmoorPNG::decode(bytes);
    ChoppedStream in(bytes);
    auto streamed = PixmoorPNG::DocumentReader(in).document();
    if (decoded.has_value() != streamed.has_value())
        std::abort();
    if (!decoded) {
        if (decoded.error().description().empty() || decoded.error() != streamed.error())
            std::abort();
        return 0;
    }
    const PixelDocument& document = decoded->document;
    if (!document.isValid() || streamed->document != document)
        std::abort();
    if (PixmoorPNG::documentBytes(document) > rewrittenBytes)
        return 0;
    auto written = PixmoorPNG::encode(document, decoded->options.value_or(BrushModeSettings {}));
    if (!written)
        std::abort();
    auto again = PixmoorPNG::decode(*written);
    if (!again || again->document != document)
        std::abort();
    return 0;
}
