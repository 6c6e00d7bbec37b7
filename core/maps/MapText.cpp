/*
 * Makes a map's JSON text in pieces with a coroutine that shares one writer with the stream.
 * more() clears the writer and resumes the coroutine, which runs until the writer is full or the
 * text ends. read() and next() hand out what the writer holds, with m_taken marking how far, and
 * call more() once it is used up. An exception in the coroutine lands in m_failure and ends the
 * stream.
 */
#include "maps/MapText.hpp"

#include "document/JsonWriter.hpp"
#include "maps/MapJson.hpp"
#include "maps/ProjectMap.hpp"

#include <algorithm>
#include <cstring>

namespace pixmoor {

// The coroutine's return type: it suspends each time a piece of text is
// ready in the writer, and keeps what stopped it in the stream's failure.
class MapText::Pieces {
public:
    struct promise_type {
        // The language offers the coroutine's own arguments to this constructor, which is how
        // m_failure gets here through a parameter that mapPieces() leaves unnamed.
        promise_type(const ProjectMap&, json::Writer&, std::exception_ptr& failure)
            : failure(&failure)
        {
        }
        Pieces get_return_object() { return { std::coroutine_handle<promise_type>::from_promise(*this) }; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Suspending at the end keeps the frame alive, so that more() can ask done() and the
        // destructor can destroy it.
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(bool) noexcept { return {}; }
        void return_void() noexcept { }
        // Takes the exception over without copying it (no memory needed).
        void unhandled_exception() noexcept { *failure = std::current_exception(); }

        std::exception_ptr* failure;
    };
    std::coroutine_handle<> handle;
};

namespace {

// The text of `map`, as to_json(ordered_json&, ProjectMap) orders it, handed
// on whenever a piece is ready.
MapText::Pieces mapPieces(const ProjectMap& map, json::Writer& out, std::exception_ptr&)
{
    // Asked only after a whole element, so a piece can pass pieceBytes by that element's text; the
    // constructor reserves a quarter more for this.
    const auto full = [&out] { return out.size() >= MapText::pieceBytes; };
    out.beginObject();
    out.member("name", map.name);
    out.member("width", map.width);
    out.member("height", map.height);
    if (map.tilePart)
        out.member("tilePart", *map.tilePart);
    if (map.spritePart)
        out.member("spritePart", *map.spritePart);
    out.key("layers");
    out.beginArray();
    for (const MapLayer& layer : map.layers) {
        out.beginObject();
        out.member("name", layer.name);
        out.member("kind", layer.kind.rawValue());
        out.member("visible", layer.visible);
        out.member("locked", layer.locked);
        if (layer.cells) {
            out.key("cells");
            out.beginArray();
            const MapCellList& cells = *layer.cells;
            for (size_t i = 0; i < cells.size(); ++i) {
                if (const auto cell = cells[i])
                    out.integer(cell->packed());
                else
                    out.null();
                if (full())
                    co_yield true;
            }
            out.endArray();
        }
        if (layer.values) {
            out.key("values");
            out.beginArray();
            const MapValueList& values = *layer.values;
            for (size_t i = 0; i < values.size(); ++i) {
                if (const auto value = values[i])
                    out.integer(*value);
                else
                    out.null();
                if (full())
                    co_yield true;
            }
            out.endArray();
        }
        if (layer.items) {
            out.key("items");
            out.beginArray();
            for (const MapItem& item : *layer.items) {
                writeJson(out, item, KeyOrder::asSet);
                if (full())
                    co_yield true;
            }
            out.endArray();
        }
        if (layer.property)
            out.member("property", *layer.property);
        if (layer.source)
            out.member("source", *layer.source);
        out.endObject();
    }
    out.endArray();
    if (map.target)
        out.member("target", map.target->rawValue());
    if (map.tiles512)
        out.member("tiles512", *map.tiles512);
    if (map.tilemapColumns)
        out.member("tilemapColumns", *map.tilemapColumns);
    out.endObject();
}

} // namespace

MapText::MapText(const ProjectMap& map)
    : m_writer(std::make_unique<json::Writer>())
{
    m_writer->reserve(pieceBytes + pieceBytes / 4);
    // Nothing is written yet, as the coroutine starts suspended. It holds references to the map,
    // the writer and m_failure, so all three must outlive it.
    m_pieces = mapPieces(map, *m_writer, m_failure).handle;
}

MapText::~MapText()
{
    // Also frees a coroutine stopped halfway, while the writer it refers to still exists.
    if (m_pieces)
        m_pieces.destroy();
}

bool MapText::more()
{
    // A finished coroutine must not be resumed, and one that threw counts as finished.
    if (m_done || m_failure)
        return false;
    m_writer->clearText();
    m_taken = 0;
    m_pieces.resume();
    if (m_pieces.done())
        m_done = true;
    if (m_failure) {
        // The unfinished piece is dropped, and with m_taken at 0 later reads find nothing and
        // return 0 again.
        m_writer->clearText();
        return false;
    }
    // The last resume can both finish the coroutine and leave text, so the size decides, not
    // m_done.
    return m_writer->size() > 0;
}

size_t MapText::read(std::span<uint8_t> out)
{
    if (out.empty())
        return 0;
    // Both are 0 at the start, so the first call makes the first piece.
    while (m_taken == m_writer->size()) {
        if (!more())
            return 0;
    }
    const auto text = m_writer->text().subspan(m_taken);
    // A read stops at the end of the current piece: asked for 100000 bytes with 70000 left, it
    // returns 70000.
    const size_t count = std::min(out.size(), text.size());
    std::memcpy(out.data(), text.data(), count);
    m_taken += count;
    m_produced += count;
    return count;
}

std::span<const uint8_t> MapText::next()
{
    while (m_taken == m_writer->size()) {
        if (!more())
            return {};
    }
    const auto text = m_writer->text().subspan(m_taken);
    m_taken += text.size();
    m_produced += text.size();
    return text;
}

void MapText::rethrow() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

} // namespace pixmoor
