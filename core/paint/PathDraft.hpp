#pragma once

#include "document/PixelPoint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pixmoor {

struct PixelDocument;
struct PaintSettings;
struct FillSettings;

// The tool a path is built with, and how it is drawn.
class PathKind {
public:
    enum Value : uint8_t {
        curve, // a quadratic curve through a control point
        polygon, // a polygon, filled when the caller asks
        freehand, // a traced boundary, always filled
    };

    constexpr PathKind() = default;
    constexpr PathKind(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // In declaration order.
    static constexpr std::array<PathKind, 3> allCases() { return { curve, polygon, freehand }; }
    // Exactly the raw values, case-sensitive.
    static constexpr std::optional<PathKind> fromRawValue(std::string_view raw)
    {
        for (PathKind kind : allCases())
            if (kind.rawValue() == raw)
                return kind;
        return std::nullopt;
    }
    constexpr std::string_view rawValue() const
    {
        switch (m_value) {
        case curve: return "curve";
        case polygon: return "polygon";
        case freehand: return "freehand";
        }
        return "curve";
    }

private:
    Value m_value = curve;
};

// A path the user is still building with the curve, polygon or filled-freehand
// tool, driven by pointer drags: begin() starts a drag, move() changes it and
// finish() ends it, keeping its changes or (cancelled) undoing them. Calls that
// do not fit the state are ignored. The caller owns the draft, renders it into
// a copy of the document as a preview and into the document itself when it is
// applied, and then drops it. Never stored.
//
// A curve draft has two phases: its first drag places both end points (and
// puts the control point between them); every later drag moves the control
// point.
struct PathDraft {
    PathKind kind;
    // Curve: the two end points; polygon: the corners; freehand: the boundary.
    std::vector<PixelPoint> vertices;
    // Curve: the control point.
    std::optional<PixelPoint> control;
    // A drag is in progress.
    bool drawing = false;
    // Curve: no drag has finished yet, so the next one places the end points.
    bool placingEndpoints = true;
    // `vertices` and `control` as they were when the current drag began.
    std::vector<PixelPoint> oldVertices;
    std::optional<PixelPoint> oldControl;

    explicit PathDraft(PathKind kind)
        : kind(kind)
    {
    }

    // Whether the path can be drawn into the document: never during a drag; a
    // curve with both end points; a polygon or freehand path with at least
    // three distinct points.
    bool canApply() const;
    bool needsCurveEndpoints() const { return kind == PathKind::curve && placingEndpoints; }

    void begin(PixelPoint point);
    void move(PixelPoint point);
    void finish(bool cancelled);
    // The polygon's last corner (the "Remove Last Vertex" command); not during a drag.
    void removeLastVertex();

    // Draws the path: a curve once it has its end points and control point; a
    // polygon (filled when asked) or a freehand path (always filled), shown as
    // an open polyline while it is being dragged.
    void render(PixelDocument& into, bool filled, const PaintSettings& settings, const FillSettings& fill) const;

    friend bool operator==(const PathDraft&, const PathDraft&) = default;
};

} // namespace pixmoor
