#pragma once

// A map's stored JSON text (what the project file holds for it: the compact
// dump() of the map as nlohmann::ordered_json, keys in the map's own order)
// made a piece at a time as it is read, never held whole: what a map of a
// million items costs to write is the text of one item and a piece of the
// output. Reading it twice makes the same bytes twice.

#include "formats/streams/ByteStream.hpp"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>

namespace pixmoor {

struct ProjectMap;

namespace json {
class Writer;
}

class MapText final : public ByteStream {
public:
    // How much text is made at a time, about: the most it holds beyond one
    // item's text.
    static constexpr size_t pieceBytes = size_t(64) << 10;

    // `map` outlives the stream. Throws std::bad_alloc.
    explicit MapText(const ProjectMap& map);
    ~MapText() override;
    MapText(const MapText&) = delete;
    MapText& operator=(const MapText&) = delete;

    // The next bytes of the text. What stopped the text being made (memory
    // running out, a string that is not UTF-8: nlohmann::json::type_error)
    // ends it as a failure, to be had from rethrow().
    size_t read(std::span<uint8_t> out) override;
    bool failed() const override { return m_failure != nullptr; }
    // The next bytes of the text as they stand, without a copy, and taken:
    // valid until the next call; empty at the end or on a failure.
    std::span<const uint8_t> next();
    // Throws what stopped the text, if anything did.
    void rethrow() const;

    // The bytes handed out so far.
    uint64_t produced() const { return m_produced; }

    // The coroutine that makes the text, a piece each time it resumes.
    class Pieces;

private:
    bool more();

    std::unique_ptr<json::Writer> m_writer;
    std::coroutine_handle<> m_pieces;
    size_t m_taken = 0;
    uint64_t m_produced = 0;
    bool m_done = false;
    std::exception_ptr m_failure;
};

} // namespace pixmoor
