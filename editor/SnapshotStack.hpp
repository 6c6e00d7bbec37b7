#pragma once

#include "document/PixelDocument.hpp"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace pixmoor {

// A list of whole-document undo snapshots, oldest first, as SnapshotHistory
// keeps them. Reading a snapshot back expands it; it always equals the
// document that was pushed.
class SnapshotStack {
public:
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // A copy of snapshot `index` (0 the oldest).
    PixelDocument document(size_t index) const;

    // One version of one frame buffer. Versions are shared between the
    // snapshots (and the current document) that hold the same bytes.
    struct Version;

private:
    friend class SnapshotHistory;

    struct Entry {
        // The snapshot with every frame buffer left empty: the bytes are in `versions`.
        PixelDocument skeleton;
        // One per buffer (pixels, then attributes, of every frame of every asset).
        std::vector<std::shared_ptr<Version>> versions;
    };
    std::vector<Entry> m_entries;
};

// The undo and redo snapshots of one editor model, kept small. A buffer that
// the current document holds costs the history nothing (the snapshots share it
// copy-on-write). Every other buffer is kept zstd-compressed as its difference
// from the next newer version of the same buffer (toward the current document),
// so a small stroke on a big frame costs a few kilobytes whatever the frame
// shows. Undo and redo expand the snapshot next to the current document, whose
// differences are taken against the current document's own buffers: one
// decompression and one pass over the changed frames.
//
// The history is settled against the current document after every change of
// it (settle()); between settles it is correct, only possibly larger.
class SnapshotHistory {
public:
    SnapshotHistory();
    ~SnapshotHistory();
    SnapshotHistory(const SnapshotHistory&) = delete;
    SnapshotHistory& operator=(const SnapshotHistory&) = delete;

    const SnapshotStack& undoStack() const { return m_undo; }
    const SnapshotStack& redoStack() const { return m_redo; }

    enum class Side { undo, redo };
    // Adds a snapshot after the newest one of a side (next to the current document).
    void push(Side side, const PixelDocument& document);
    // Removes the newest snapshot of a side and returns it. Not on an empty side.
    PixelDocument pop(Side side);
    void removeOldest(Side side);
    void clear(Side side);

    // Compresses every buffer that `current` does not hold.
    void settle(const PixelDocument& current);

    struct Memory {
        size_t rawBytes = 0; // buffers held uncompressed that the current document does not hold
        size_t packedBytes = 0; // compressed buffers
        size_t total() const { return rawBytes + packedBytes; }
    };
    // What the history holds beyond the current document, each shared buffer counted once.
    Memory memory(const PixelDocument& current) const;

private:
    SnapshotStack& stack(Side side) { return side == Side::undo ? m_undo : m_redo; }
    // The version holding exactly this storage, made (and remembered) when there is none.
    std::shared_ptr<SnapshotStack::Version> versionOf(const SharedBytes& bytes);

    SnapshotStack m_undo;
    SnapshotStack m_redo;
    // Uncompressed versions by the address of their storage, so that a pushed
    // document shares the versions of the buffers it shares.
    std::unordered_map<const uint8_t*, std::weak_ptr<SnapshotStack::Version>> m_raw;
};

} // namespace pixmoor
