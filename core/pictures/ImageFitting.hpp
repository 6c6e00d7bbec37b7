#pragma once

#include "document/CanvasFormat.hpp"
#include "pictures/SourceImage.hpp"

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>

namespace pixmoor {

// Where a picture goes on the canvas. The raw values are the titles shown.
class ImagePlacement {
public:
    enum Value : uint8_t {
        actualSize, // "Actual size": scale 1, top-left corners together
        fit, // "Fit": the largest scale showing the whole picture, centred
        fill, // "Fill": the smallest scale covering the canvas, centred, overhang cut
    };

    constexpr ImagePlacement() = default;
    constexpr ImagePlacement(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const ImagePlacement> allCases();
    static std::optional<ImagePlacement> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = fit;
};

// How canvas pixels sample the picture. The raw values are the titles shown.
class ImageScaling {
public:
    enum Value : uint8_t {
        nearest, // "Nearest": the source pixel under the canvas pixel's centre
        smooth, // "Smooth": the area-weighted mean of the opaque pixels under it
    };

    constexpr ImageScaling() = default;
    constexpr ImageScaling(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    static std::span<const ImageScaling> allCases();
    static std::optional<ImageScaling> fromRawValue(std::string_view raw);
    std::string_view rawValue() const;

private:
    Value m_value = nearest;
};

// The canvas of the mode that holds the picture at its own proportions: the
// width divided by the mode's pixel aspect, both sides rounded up to the mode's
// size steps and kept within one step and 4096. The half-width flag is copied.
CanvasFormat canvas(const SourceImage& image, TargetMode mode, bool halfWidth);

// The picture resampled onto the canvas: every frame with the same mapping,
// delays kept. Canvas columns are the pixel aspect wide in source units. With
// `smooth`, a canvas pixel is opaque only where opaque source pixels cover at
// least half of it. No value when stopped (checked once a canvas row).
std::optional<SourceImage> fitted(const SourceImage& image, const CanvasFormat& format, ImagePlacement placement,
    ImageScaling scaling, std::stop_token stop = {});

// The same resampling a frame at a time, as the frames of a picture of
// width × height arrive: each frame given to next() is fitted with the same
// mapping as fitted() gives it, sharing rows with the frame fitted before it
// where their source rows are the same buffers. It holds the frame before's
// source and canvas rows, no more, so a caller that lets each source frame
// go once it is fitted never holds two of them.
class FrameFitting {
public:
    FrameFitting(
        int64_t width, int64_t height, const CanvasFormat& format, ImagePlacement placement, ImageScaling scaling);
    ~FrameFitting();
    FrameFitting(FrameFitting&&) noexcept;
    FrameFitting& operator=(FrameFitting&&) noexcept;

    // The next frame on the canvas; no value when stopped (checked once a canvas row).
    std::optional<SourceImage::Frame> next(const SourceImage::Frame& frame, std::stop_token stop = {});

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace pixmoor
