#include "editor/SnapshotStack.hpp"

#include <zstd.h>

#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace pixmoor {

// One compressed buffer: a zstd frame of `size` bytes.
struct SnapshotStack::Packed {
    std::vector<uint8_t> data;
    size_t size = 0;
};

namespace {

// Fast enough that an undo on a 4096 × 4096 canvas stays well inside a frame's
// budget; pixel art compresses a hundredfold even at this level.
constexpr int compressionLevel = 1;

// Every buffer of a document in a fixed order: pixels, then attributes, of each
// frame of each asset.
template <class Document, class Visit> void forEachBuffer(Document& document, Visit visit)
{
    size_t slot = 0;
    for (auto& asset : document.assets)
        for (auto& frame : asset.frames) {
            visit(slot++, frame.pixels);
            visit(slot++, frame.attributes);
        }
}

size_t bufferCount(const PixelDocument& document)
{
    size_t count = 0;
    for (const Asset& asset : document.assets)
        count += 2 * asset.frames.size();
    return count;
}

// The identity of a buffer's storage while it is alive: copies that share it
// have the same data pointer, distinct live storages never do.
const uint8_t* identity(const SharedBytes& bytes)
{
    return bytes.data();
}

std::unordered_set<const uint8_t*> heldBuffers(const PixelDocument& document)
{
    std::unordered_set<const uint8_t*> held;
    forEachBuffer(document, [&](size_t, const SharedBytes& bytes) {
        if (!bytes.empty())
            held.insert(identity(bytes));
    });
    return held;
}

// None when compressing does not pay (or fails): the buffer then stays as it is.
std::shared_ptr<const SnapshotStack::Packed> pack(const SharedBytes& bytes)
{
    std::vector<uint8_t> data(ZSTD_compressBound(bytes.size()));
    const size_t written = ZSTD_compress(data.data(), data.size(), bytes.data(), bytes.size(), compressionLevel);
    if (ZSTD_isError(written) || written >= bytes.size())
        return nullptr;
    data.resize(written);
    data.shrink_to_fit();
    return std::make_shared<const SnapshotStack::Packed>(SnapshotStack::Packed { std::move(data), bytes.size() });
}

SharedBytes unpack(const SnapshotStack::Packed& packed)
{
    std::vector<uint8_t> bytes;
    // The frame is our own, made by pack(); resize_and_overwrite is not in this library yet.
    bytes.resize(packed.size);
    const size_t read = ZSTD_decompress(bytes.data(), bytes.size(), packed.data.data(), packed.data.size());
    if (ZSTD_isError(read) || read != packed.size)
        throw std::logic_error("undo snapshot does not expand to its size");
    return SharedBytes(std::move(bytes));
}

} // namespace

void SnapshotStack::push(PixelDocument document)
{
    Entry entry { std::move(document), {} };
    entry.packed.resize(bufferCount(entry.document));
    m_entries.push_back(std::move(entry));
}

PixelDocument SnapshotStack::expanded(const Entry& entry, Unpacked* unpacked)
{
    PixelDocument document = entry.document;
    // Buffers shared inside the snapshot (copied frames) are expanded once and stay shared.
    std::unordered_map<const Packed*, SharedBytes> done;
    forEachBuffer(document, [&](size_t slot, SharedBytes& bytes) {
        const std::shared_ptr<const Packed>& packed = entry.packed[slot];
        if (!packed)
            return;
        auto found = done.find(packed.get());
        if (found == done.end()) {
            found = done.emplace(packed.get(), unpack(*packed)).first;
            if (unpacked)
                unpacked->emplace_back(packed, found->second);
        }
        bytes = found->second;
    });
    return document;
}

PixelDocument SnapshotStack::pop()
{
    PixelDocument document = expanded(m_entries.back(), &m_unpacked);
    m_entries.pop_back();
    return document;
}

void SnapshotStack::removeOldest()
{
    if (!m_entries.empty())
        m_entries.erase(m_entries.begin());
}

void SnapshotStack::clear()
{
    m_entries.clear();
    m_unpacked.clear();
}

PixelDocument SnapshotStack::document(size_t index) const
{
    return expanded(m_entries.at(index), nullptr);
}

void SnapshotStack::settle(SnapshotStack& a, SnapshotStack& b, const PixelDocument& current)
{
    // Compressed copies of buffers that the current document holds again give way to them.
    std::unordered_map<const Packed*, SharedBytes> unpacked;
    for (SnapshotStack* stack : { &a, &b }) {
        for (auto& [packed, bytes] : stack->m_unpacked)
            unpacked.emplace(packed.get(), bytes);
    }
    const std::unordered_set<const uint8_t*> held = heldBuffers(current);

    // Each storage is compressed once, and every snapshot sharing it shares the result.
    std::unordered_map<const uint8_t*, std::shared_ptr<const Packed>> made;
    for (SnapshotStack* stack : { &a, &b }) {
        for (Entry& entry : stack->m_entries) {
            forEachBuffer(entry.document, [&](size_t slot, SharedBytes& bytes) {
                std::shared_ptr<const Packed>& packed = entry.packed[slot];
                if (packed) {
                    auto found = unpacked.find(packed.get());
                    if (found != unpacked.end() && held.contains(identity(found->second))) {
                        bytes = found->second;
                        packed.reset();
                    }
                    return;
                }
                if (bytes.empty() || held.contains(identity(bytes)))
                    return;
                auto found = made.find(identity(bytes));
                if (found == made.end())
                    found = made.emplace(identity(bytes), pack(bytes)).first;
                if (found->second) {
                    packed = found->second;
                    bytes = SharedBytes();
                }
            });
        }
    }
    a.m_unpacked.clear();
    b.m_unpacked.clear();
}

SnapshotStack::Memory SnapshotStack::memory(
    const SnapshotStack& a, const SnapshotStack& b, const PixelDocument& current)
{
    const std::unordered_set<const uint8_t*> held = heldBuffers(current);
    std::unordered_set<const void*> counted;
    Memory memory;
    for (const SnapshotStack* stack : { &a, &b }) {
        for (const Entry& entry : stack->m_entries) {
            forEachBuffer(entry.document, [&](size_t slot, const SharedBytes& bytes) {
                if (const auto& packed = entry.packed[slot]) {
                    if (counted.insert(packed.get()).second)
                        memory.packedBytes += packed->data.capacity() + sizeof(Packed);
                } else if (!bytes.empty() && !held.contains(identity(bytes))
                    && counted.insert(identity(bytes)).second) {
                    memory.rawBytes += bytes.size();
                }
            });
        }
    }
    return memory;
}

} // namespace pixmoor
