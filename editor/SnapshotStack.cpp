#include "editor/SnapshotStack.hpp"

#include <zstd.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <unordered_set>

namespace pixmoor {

// Held uncompressed (`raw`), or as a zstd frame of its bytes, XORed with the
// bytes of `base` when there is one: a newer version of the same size, toward
// the current document. Following `base` always ends at an uncompressed version.
struct SnapshotStack::Version {
    SharedBytes raw;
    std::vector<uint8_t> packed;
    std::shared_ptr<Version> base;
    size_t size = 0;
    bool isPacked = false;
};

using Version = SnapshotStack::Version;

namespace {

// Fast; a stroke's difference from its neighbour is nearly all zeros, which
// compresses to almost nothing at any level.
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

std::unordered_set<const uint8_t*> heldBuffers(const PixelDocument& document)
{
    std::unordered_set<const uint8_t*> held;
    forEachBuffer(document, [&](size_t, const SharedBytes& bytes) {
        if (!bytes.empty())
            held.insert(bytes.data());
    });
    return held;
}

SharedBytes bytesOf(const Version& version)
{
    if (!version.isPacked)
        return version.raw;
    const SharedBytes base = version.base ? bytesOf(*version.base) : SharedBytes();
    std::vector<uint8_t> bytes(version.size);
    const size_t read = ZSTD_decompress(bytes.data(), bytes.size(), version.packed.data(), version.packed.size());
    // The frame is the history's own, made by pack() from exactly this many bytes.
    if (ZSTD_isError(read) || read != version.size || (version.base && base.size() != version.size))
        throw std::logic_error("undo snapshot does not expand to its size");
    if (version.base) {
        const uint8_t* other = base.data();
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] ^= other[i];
    }
    return SharedBytes(std::move(bytes));
}

bool dependsOn(const Version* version, const Version* on)
{
    for (; version; version = version->base.get())
        if (version == on)
            return true;
    return false;
}

// Compresses `size` bytes handed out by `read(offset, chunk)` in chunks, so that
// a difference is never held whole. None when zstd fails.
template <class Read> std::optional<std::vector<uint8_t>> compressChunks(size_t size, Read read)
{
    constexpr size_t chunkSize = 256 * 1024;
    std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> context(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!context || ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, compressionLevel))
        || ZSTD_isError(ZSTD_CCtx_setPledgedSrcSize(context.get(), size)))
        return std::nullopt;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> output(ZSTD_CStreamOutSize());
    size_t offset = 0;
    do {
        const size_t count = std::min(chunkSize, size - offset);
        const std::span<const uint8_t> chunk = read(offset, count);
        offset += count;
        const ZSTD_EndDirective mode = offset == size ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer in { chunk.data(), chunk.size(), 0 };
        for (;;) {
            ZSTD_outBuffer out { output.data(), output.size(), 0 };
            const size_t remaining = ZSTD_compressStream2(context.get(), &out, &in, mode);
            if (ZSTD_isError(remaining))
                return std::nullopt;
            packed.insert(packed.end(), output.data(), output.data() + out.pos);
            if (mode == ZSTD_e_end ? remaining == 0 : in.pos == in.size)
                break;
        }
    } while (offset < size);
    return packed;
}

// Compresses an uncompressed version, as its difference from `base` when given.
// It stays as it is when compressing does not pay.
void pack(Version& version, std::shared_ptr<Version> base)
{
    const std::span<const uint8_t> source = version.raw.span();
    const SharedBytes other = base ? bytesOf(*base) : SharedBytes();
    std::vector<uint8_t> difference;
    auto packed = compressChunks(version.size, [&](size_t offset, size_t count) {
        if (!base)
            return source.subspan(offset, count);
        difference.resize(count);
        for (size_t i = 0; i < count; ++i)
            difference[i] = source[offset + i] ^ other[offset + i];
        return std::span<const uint8_t>(difference);
    });
    if (!packed || packed->size() >= version.size)
        return;
    packed->shrink_to_fit();
    version.packed = std::move(*packed);
    version.base = std::move(base);
    version.raw = SharedBytes();
    version.isPacked = true;
}

} // namespace

PixelDocument SnapshotStack::document(size_t index) const
{
    const Entry& entry = m_entries.at(index);
    PixelDocument document = entry.skeleton;
    forEachBuffer(document, [&](size_t slot, SharedBytes& bytes) { bytes = bytesOf(*entry.versions[slot]); });
    return document;
}

SnapshotHistory::SnapshotHistory() = default;
SnapshotHistory::~SnapshotHistory() = default;

std::shared_ptr<Version> SnapshotHistory::versionOf(const SharedBytes& bytes)
{
    if (bytes.empty())
        return std::make_shared<Version>(Version { bytes, {}, nullptr, 0, false });
    // A remembered address names this storage only while its version is alive and uncompressed.
    auto found = m_raw.find(bytes.data());
    if (found != m_raw.end()) {
        if (auto version = found->second.lock(); version && !version->isPacked && version->raw.sharesStorageWith(bytes))
            return version;
    }
    auto version = std::make_shared<Version>(Version { bytes, {}, nullptr, bytes.size(), false });
    m_raw[bytes.data()] = version;
    return version;
}

void SnapshotHistory::push(Side side, const PixelDocument& document)
{
    SnapshotStack::Entry entry { document, {} };
    forEachBuffer(entry.skeleton, [&](size_t, SharedBytes& bytes) {
        entry.versions.push_back(versionOf(bytes));
        bytes = SharedBytes();
    });
    stack(side).m_entries.push_back(std::move(entry));
}

PixelDocument SnapshotHistory::pop(Side side)
{
    std::vector<SnapshotStack::Entry>& entries = stack(side).m_entries;
    SnapshotStack::Entry entry = std::move(entries.back());
    entries.pop_back();
    PixelDocument document = std::move(entry.skeleton);
    forEachBuffer(document, [&](size_t slot, SharedBytes& bytes) {
        Version& version = *entry.versions[slot];
        // Expanded in place: every snapshot sharing this version now shares the
        // current document's buffer, and older differences taken against it stay valid.
        if (version.isPacked) {
            version.raw = bytesOf(version);
            version.packed = {};
            version.base.reset();
            version.isPacked = false;
            m_raw[version.raw.data()] = entry.versions[slot];
        }
        bytes = version.raw;
    });
    return document;
}

void SnapshotHistory::removeOldest(Side side)
{
    std::vector<SnapshotStack::Entry>& entries = stack(side).m_entries;
    if (!entries.empty())
        entries.erase(entries.begin());
}

void SnapshotHistory::clear(Side side)
{
    stack(side).m_entries.clear();
}

void SnapshotHistory::settle(const PixelDocument& current)
{
    std::erase_if(m_raw, [](const auto& item) { return item.second.expired(); });
    const std::unordered_set<const uint8_t*> held = heldBuffers(current);
    std::vector<std::shared_ptr<Version>> currentVersions;
    forEachBuffer(current, [&](size_t, const SharedBytes& bytes) { currentVersions.push_back(versionOf(bytes)); });

    for (SnapshotStack* side : { &m_undo, &m_redo }) {
        std::vector<SnapshotStack::Entry>& entries = side->m_entries;
        // From the current document outward, so that each difference is taken
        // against a version already settled.
        for (size_t i = entries.size(); i-- > 0;) {
            std::vector<std::shared_ptr<Version>>& versions = entries[i].versions;
            for (size_t slot = 0; slot < versions.size(); ++slot) {
                Version& version = *versions[slot];
                if (version.isPacked || version.size == 0 || held.contains(version.raw.data()))
                    continue;
                // The next different version of this buffer toward the current document.
                std::shared_ptr<Version> base;
                for (size_t j = i + 1; j <= entries.size() && !base; ++j) {
                    const auto& newer = j < entries.size() ? entries[j].versions : currentVersions;
                    if (slot >= newer.size())
                        break;
                    if (newer[slot] != versions[slot])
                        base = newer[slot];
                }
                if (base && (base->size != version.size || dependsOn(base.get(), &version)))
                    base.reset();
                m_raw.erase(version.raw.data());
                pack(version, std::move(base));
                if (!version.isPacked)
                    m_raw[version.raw.data()] = versions[slot];
            }
        }
    }
}

SnapshotHistory::Memory SnapshotHistory::memory(const PixelDocument& current) const
{
    const std::unordered_set<const uint8_t*> held = heldBuffers(current);
    std::unordered_set<const Version*> counted;
    Memory memory;
    for (const SnapshotStack* side : { &m_undo, &m_redo })
        for (const SnapshotStack::Entry& entry : side->m_entries)
            for (const auto& start : entry.versions)
                for (const Version* version = start.get(); version && counted.insert(version).second;
                     version = version->base.get()) {
                    if (version->isPacked)
                        memory.packedBytes += version->packed.capacity();
                    else if (!held.contains(version->raw.data()))
                        memory.rawBytes += version->size;
                }
    return memory;
}

} // namespace pixmoor
