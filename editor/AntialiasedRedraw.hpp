#pragma once

#include "document/PixelDocument.hpp"
#include "document/PixelRegion.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/SegmentCoverage.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pixmoor {

// One stamp of an antialiased stroke, painted again from the baseline at every move.
struct AntialiasedStamp {
    PixelPoint point;
    int64_t size = 0;

    friend bool operator==(const AntialiasedStamp&, const AntialiasedStamp&) = default;
};

// The running antialiased stroke on the document. After every draw the
// document is the baseline with the whole stroke painted on it once, exactly
// as drawing the finished stroke once would leave it. Between draws it keeps
// what makes the next draw cheap: the reduced paths of the runs that can no
// longer change, the stroke's coverage segment by segment (so a draw works out
// only the segments that changed) and what the last draw painted, so a draw
// repaints only the pixels whose coverage changed, or, under symmetry (where
// copies land on one pixel), only the pixels those pixels' copies land on
// (where palette banks are written into cells, their whole tiles). A draw
// costs what the new segment and its copies touch, not the stroke's length.
class AntialiasedRedraw {
public:
    // A pencil path's points that lie within this distance of the line through
    // their neighbours are left out.
    static constexpr double antialiasedPathTolerance = 0.75;

    // Forgets the stroke. For a new stroke, whose document equals its baseline.
    void reset();
    // The document was changed by something else: the next draw starts from the whole baseline.
    void forgetDocument();

    // Makes `document` the baseline with the stroke through the stamps painted
    // on it with the settings (the stamps' own brush sizes): one dot a stamp
    // when `dots`, else a path in runs of stamps of one brush size, each
    // reduced to few segments. A run starts at the last point of the run
    // before it, so a change of pressure leaves no gap; that joining segment
    // takes the new size.
    void draw(PixelDocument& document, const PixelDocument& baseline, std::span<const AntialiasedStamp> stamps,
        bool dots, const PaintSettings& settings);

    // The segments the last draw covered, in path order.
    const std::vector<CoverageSegment>& segments() const { return m_segments; }

private:
    // What the document holds beside the baseline.
    enum class Painted {
        nothing, // it equals the baseline
        covered, // the coverage painted with m_paintedWith
        unknown,
    };
    // What the kept coverage depends on besides the segments.
    struct CoverageKey {
        AntialiasLevel level;
        bool round = false;
        PixelRegion clip;
        bool dots = false;

        friend bool operator==(const CoverageKey&, const CoverageKey&) = default;
    };

    // Makes m_segments the segments of the stamps: those of the runs that can
    // no longer change kept, the last run's worked out again. Returns how many
    // leading segments are those of the last call. The stamps must extend the
    // last call's (a list that is shorter, or whose first or last known stamp
    // changed, starts over).
    size_t collectSegments(std::span<const AntialiasedStamp> stamps, bool dots);
    // Appends the segments of the run of stamps of one size stamps[first] ...
    // stamps[end − 1], joined to the run before it: the reduced path through
    // their points.
    void appendRunSegments(std::span<const AntialiasedStamp> stamps, size_t first, size_t end);
    void forgetSegments();
    // Puts back the baseline where the document may differ from it. `changed`:
    // the pixels whose coverage changed since the last draw painted the mask.
    void restore(PixelDocument& document, const PixelDocument& baseline, std::span<const CoveredPixel> changed);
    // Whether the document is still the one the last draw left.
    bool isLastDrawn(const PixelDocument& document, const PixelDocument& baseline) const;

    std::optional<CoverageKey> m_key;
    std::optional<SegmentCoverage> m_coverage;
    // The stamps seen, with the first and the last of them.
    size_t m_stampCount = 0;
    AntialiasedStamp m_firstStamp;
    AntialiasedStamp m_lastStamp;
    // The leading stamps and segments of the runs followed by a run of another
    // size (every stamp, for dots): those segments no longer change.
    size_t m_finishedStamps = 0;
    size_t m_finishedSegments = 0;
    std::vector<CoverageSegment> m_segments;
    // The last run: its first stamp, the stamp after the last one whose point
    // is in m_runPoints, the points its path goes through, and their reduction.
    size_t m_runStart = 0;
    size_t m_runEnd = 0;
    std::vector<PixelPoint> m_runPoints;
    GrowingPathReduction m_reduction { antialiasedPathTolerance };

    Painted m_painted = Painted::nothing;
    PaintSettings m_paintedWith;
    // The pixel bytes the last draw wrote into, to notice a document replaced since.
    const uint8_t* m_drawnPixels = nullptr;
};

} // namespace pixmoor
