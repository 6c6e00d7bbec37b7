/*
 * Streams a project's JSON text through a SAX parse and hands back either the decoded values with
 * their counts or a verdict that says why the text was refused. `Text` feeds characters to the
 * parser and notes faults of its own, while `Builder` takes the parser's events and writes into
 * the same `Read`. The two accounts are merged into one verdict once parsing stops. Lists gathered
 * apart from the JSON are found again through the index held in a binary value's subtype.
 */
#include "formats/project/ProjectJson.hpp"
#include "formats/project/PassedOverText.hpp"

#include "document/Json.hpp"
#include "maps/ProjectMap.hpp"
#include "maps/TileProperty.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>

namespace pixmoor::projectJson {

using detail::Builder;
using detail::Text;

Read read(ByteStream& in, Shape shape, const Bounds& bounds, Keep keep)
{
    return detail::read(in, shape, bounds, keep, detail::Passing::quickly);
}

Read detail::read(ByteStream& in, Shape shape, const Bounds& bounds, Keep keep, Passing passing)
{
    Read result;
    Builder builder(shape, bounds, keep, result);
    Text text(in, builder, bounds.text, bounds.number, passing == Passing::quickly);
    bool parsed = false;
    bool outOfMemory = false;
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
    }
    Verdict verdict = outOfMemory ? Verdict::outOfMemory : builder.verdict();
    // A fault in the text outranks what the builder or a failed allocation reported, since the
    // parse may have stopped because of it. Only a newer format stands above it, so that such a
    // file is reported as newer whatever limit it also passed.
    if (text.fault() == Text::Fault::tooLong && verdict != Verdict::newerFormat)
        verdict = Verdict::tooLongText;
    else if (text.fault() == Text::Fault::tooLongNumber && verdict != Verdict::newerFormat)
        verdict = Verdict::tooLongNumber;
    else if (text.fault() == Text::Fault::tooDeep && verdict != Verdict::newerFormat)
        verdict = Verdict::tooDeep;
    // The parser reads on to the end of the text after the value, so that
    // anything there but white space fails it; a NUL byte, or a dropped
    // string the parser would refuse, ends the text here.
    else if (verdict == Verdict::fits && (!parsed || text.fault() != Text::Fault::none))
        verdict = Verdict::notJson;
    // A refused read leaves no partial values behind, and its counts stay at zero because they are
    // filled in only below.
    if (verdict != Verdict::fits) {
        release(result.value);
        result.values = {};
        result.cells = {};
        result.layerValues = {};
        result.layers = {};
        result.verdict = verdict;
        result.format = builder.format();
        return result;
    }
    result.spent = builder.spent();
    result.text = builder.text();
    result.held = builder.held();
    result.layerCount = builder.counted(detail::shape::Limit::layerCount);
    result.itemCount = builder.counted(detail::shape::Limit::itemCount);
    result.itemPropertyCount = builder.counted(detail::shape::Limit::itemProperties);
    return result;
}

void release(nlohmann::json& value) noexcept
{
    if (auto* list = value.get_ptr<nlohmann::json::array_t*>()) {
        // Taking elements off the back moves no others and allocates nothing. The recursion goes
        // as deep as the value is nested.
        while (!list->empty()) {
            release(list->back());
            list->pop_back();
        }
    } else if (auto* members = value.get_ptr<nlohmann::json::object_t*>()) {
        while (!members->empty()) {
            const auto last = std::prev(members->end());
            release(last->second);
            members->erase(last);
        }
    }
    value = nullptr;
}

namespace {

template <class List> List* gatheredList(const nlohmann::json& value, std::vector<List>& lists)
{
    // The subtype is checked against the list count before it is used: with 3 lists, 2 finds the
    // last and 3 gives nullptr. The pointer reaches into the caller's `Read` and is good only
    // while that list stays in place.
    if (!value.is_binary() || !value.get_binary().has_subtype() || value.get_binary().subtype() >= lists.size())
        return nullptr;
    return &lists[size_t(value.get_binary().subtype())];
}

} // namespace

MapCellList* gatheredCells(const nlohmann::json& value, Read& read)
{
    return gatheredList(value, read.cells);
}

MapValueList* gatheredLayerValues(const nlohmann::json& value, Read& read)
{
    return gatheredList(value, read.layerValues);
}

std::vector<int64_t>* gatheredValues(const nlohmann::json& value, Read& read)
{
    if (!value.is_binary() || !value.get_binary().has_subtype() || value.get_binary().subtype() >= read.values.size())
        return nullptr;
    return &read.values[size_t(value.get_binary().subtype())];
}

} // namespace pixmoor::projectJson
