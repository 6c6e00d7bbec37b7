#pragma once

#include "document/PixelDocument.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace pixmoor {

// A list of whole-document undo snapshots, oldest first, that costs little
// memory. Snapshots share their frame buffers copy-on-write with each other and
// with the current document; a buffer that the current document no longer holds
// is kept zstd-compressed instead, once for every snapshot that shares it, and
// expanded when its snapshot becomes the document again. A snapshot read back
// is always equal to the document pushed.
//
// The undo and the redo list of one model are settled together against its
// current document after every change of it (settle()).
class SnapshotStack {
public:
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // Adds a snapshot after the newest one.
    void push(PixelDocument document);
    // Removes the newest snapshot and returns it expanded. Not on an empty list.
    PixelDocument pop();
    void removeOldest();
    void clear();
    // A copy of snapshot `index` (0 the oldest), expanded.
    PixelDocument document(size_t index) const;

    // Compresses every buffer of both lists that `current` does not hold, and
    // lets buffers that pop() expanded into the current document replace their
    // compressed copies in both lists.
    static void settle(SnapshotStack& a, SnapshotStack& b, const PixelDocument& current);

    struct Memory {
        size_t rawBytes = 0; // buffers held uncompressed that the current document does not hold
        size_t packedBytes = 0; // compressed buffers
        size_t total() const { return rawBytes + packedBytes; }
    };
    // What both lists hold beyond the current document, each shared buffer counted once.
    static Memory memory(const SnapshotStack& a, const SnapshotStack& b, const PixelDocument& current);

    struct Packed;

private:
    struct Entry {
        // Buffers kept compressed are left empty here.
        PixelDocument document;
        // One per buffer of `document` (pixels, then attributes of every frame of
        // every asset); null where the buffer is held uncompressed.
        std::vector<std::shared_ptr<const Packed>> packed;
    };
    using Unpacked = std::vector<std::pair<std::shared_ptr<const Packed>, SharedBytes>>;
    // The entry's document with every compressed buffer expanded; each expansion
    // is added to `unpacked` when given.
    static PixelDocument expanded(const Entry& entry, Unpacked* unpacked);

    std::vector<Entry> m_entries;
    // Buffers pop() expanded, kept until the next settle() so that the
    // compressed copies still held by other snapshots can give way to them.
    Unpacked m_unpacked;
};

} // namespace pixmoor
