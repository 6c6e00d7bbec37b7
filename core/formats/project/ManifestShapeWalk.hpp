#pragma once

// The reader's place in the table of a project file's shape as the parser
// hands the values over: the node each open container stands for, the node
// the next value stands for, and the elements counted of each counted list.

#include "formats/project/ManifestShape.hpp"
#include "formats/project/ProjectJson.hpp"

#include <array>
#include <optional>

namespace pixmoor::projectJson::detail {

namespace shape = manifestShape;

class ShapeWalk {
public:
    ShapeWalk(Shape shape, const Bounds& bounds)
        : m_next(shape == Shape::manifest ? shape::manifest : shape::map)
    {
        using Limit = shape::Limit;
        m_limits[size_t(Limit::partCount)] = { bounds.parts, Verdict::tooManyParts };
        m_limits[size_t(Limit::mapCount)] = { bounds.maps, Verdict::tooManyMaps };
        m_limits[size_t(Limit::propertyCount)] = { bounds.properties, Verdict::tooManyProperties };
        m_limits[size_t(Limit::propertyValues)] = { bounds.values, Verdict::tooManyValues };
        m_limits[size_t(Limit::metatileCount)] = { bounds.metatiles, Verdict::tooManyMetatiles };
        m_limits[size_t(Limit::metatileEntries)] = { bounds.entries, Verdict::tooManyEntries };
        m_limits[size_t(Limit::propertyChoices)] = { bounds.choices, Verdict::tooManyChoices };
        m_limits[size_t(Limit::layerCount)] = { bounds.layers, Verdict::tooManyLayers };
        m_limits[size_t(Limit::itemCount)] = { bounds.items, Verdict::tooManyItems };
        m_limits[size_t(Limit::itemProperties)] = { bounds.itemProperties, Verdict::tooManyItemProperties };
    }

    // The node the next value stands for (shape::readWhole where the table
    // does not go), and its row (none there).
    shape::Index next() const { return m_next; }
    const shape::Node* row() const { return m_next < shape::nodeCount ? &shape::nodes[m_next] : nullptr; }
    // The next value is a part's or map's "file".
    bool pathNext() const { return m_next < shape::nodeCount && shape::nodes[m_next].path; }

    // Whether the innermost container is an object that keeps only the keys
    // its rows name, and whether it drops `key`.
    bool filtering() const
    {
        if (m_levelCount == 0)
            return false;
        const Level& level = m_levels[m_levelCount - 1];
        return !level.array && shape::filters(level.node);
    }
    bool drops(std::string_view key) const
    {
        return filtering() && shape::keyed(m_levels[m_levelCount - 1].node, key) == shape::none;
    }

    // A key of the innermost object: false when no row names it where the
    // object keeps only its rows' keys (the value is dropped).
    bool key(std::string_view key)
    {
        m_next = m_levelCount == 0 ? shape::readWhole : shape::keyed(m_levels[m_levelCount - 1].node, key);
        return m_next != shape::none;
    }

    // A container opens where the next value stands, or the innermost closes
    // (those dropped or gathered apart are not followed here).
    void open(bool array)
    {
        m_levels[m_levelCount++] = { m_next, array };
        enter();
    }
    void close()
    {
        --m_levelCount;
        enter();
    }

    // The limit that counts an object, or any other value, arriving in the
    // innermost container (none where it is not a counted list of those).
    shape::Limit countedObject() const { return m_countedObject; }
    shape::Limit countedValue() const { return m_countedValue; }
    // The limit that counts a key of the innermost container, an object
    // that stands for a counted list by key (an item's properties).
    shape::Limit countedKey() const { return m_countedKey; }
    // One more element of a counted list: the verdict once it passes the
    // limit that bounds it.
    std::optional<Verdict> count(shape::Limit limit)
    {
        const Counted& bound = m_limits[size_t(limit)];
        if (++m_counts[size_t(limit)] > bound.bound)
            return bound.verdict;
        return std::nullopt;
    }
    uint64_t counted(shape::Limit limit) const { return m_counts[size_t(limit)]; }

private:
    // The container now innermost: what its elements stand for and count.
    void enter()
    {
        m_countedObject = m_countedValue = m_countedKey = shape::Limit::none;
        if (m_levelCount == 0)
            return;
        const Level& level = m_levels[m_levelCount - 1];
        if (!level.array) {
            m_next = shape::readWhole; // until a key says
            if (level.node < shape::nodeCount && shape::nodes[level.node].form == shape::Form::list)
                m_countedKey = shape::nodes[level.node].counted;
            return;
        }
        m_next = shape::element(level.node);
        if (m_next >= shape::nodeCount)
            return;
        const shape::Limit limit = shape::nodes[level.node].counted;
        (shape::nodes[m_next].form == shape::Form::object ? m_countedObject : m_countedValue) = limit;
    }

    // The containers followed, outermost first: the node each stands for,
    // and whether it is an array.
    struct Level {
        shape::Index node = shape::none;
        bool array = false;
    };
    std::array<Level, size_t(json::maxNesting) + 1> m_levels {};
    int64_t m_levelCount = 0;
    shape::Index m_next;
    // Each counted list's elements so far and its bound, by limit.
    struct Counted {
        uint64_t bound = UINT64_MAX;
        Verdict verdict = Verdict::fits;
    };
    std::array<Counted, shape::limitCount> m_limits {};
    std::array<uint64_t, shape::limitCount> m_counts {};
    shape::Limit m_countedObject = shape::Limit::none;
    shape::Limit m_countedValue = shape::Limit::none;
    shape::Limit m_countedKey = shape::Limit::none;
};

} // namespace pixmoor::projectJson::detail
