#pragma once

#include "formats/png/PixmoorPNG.hpp"
#include "formats/project/ProjectPart.hpp"
#include "formats/streams/ByteSource.hpp"
#include "maps/ProjectMap.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pixmoor {

// Why a project operation, or reading or writing a project file, failed. The
// application words these; the core holds no texts for them. Payload by kind:
// `name` is the part name a map uses or the part whose file is unreadable
// (missingPart), the map's name (invalidMap), the name of the first map that
// uses the part (partInUse); `format` is the file's format number
// (unsupportedFormat); `limit` and `amount` name the limit a project passes
// and its value (tooLarge); `name` is the archive entry's path
// (duplicateEntry, encryptedEntry, unsupportedCompression). Unused payload fields stay empty / 0, so `==` is
// exact.
struct ProjectError {
    enum class Kind : uint8_t {
        missingPart,
        unsupportedFormat,
        invalidMap,
        partInUse,
        empty,
        emptyName,
        duplicateName,
        unreadable,
        // The project passes one of ProjectFileLimits: a file the reader
        // refuses for it, or a project the writer does not write because it
        // would not open again.
        tooLarge,
        // The archive names one entry twice: which of them is meant cannot be told.
        duplicateEntry,
        // An entry the project needs is encrypted.
        encryptedEntry,
        // An entry the project needs is compressed with a method other than
        // stored or deflated.
        unsupportedCompression,
        // The system had no memory to give while the project was read or
        // written: nothing is wrong with the file or the project.
        outOfMemory,
    };
    // Which of ProjectFileLimits a project passes (tooLarge only).
    enum class Limit : uint8_t {
        none,
        documents,
        manifest,
        maps,
        partCount,
        mapCount,
        propertyCount,
        propertyValues,
        metatileCount,
        metatileEntries,
        propertyChoices,
        layerCount,
        itemCount,
        itemProperties,
        text,
        number,
        textTotal,
        // JSON nested deeper than json::maxNesting (the amount).
        nesting,
    };

    Kind kind = Kind::unreadable;
    std::string name;
    int64_t format = 0;
    Limit limit = Limit::none;
    uint64_t amount = 0;
    // outOfMemory refused ahead: what the map named by `name` needs (`amount`)
    // and the memory that was free, in bytes.
    uint64_t free = 0;

    static ProjectError missingPart(std::string part) { return { Kind::missingPart, std::move(part), 0 }; }
    static ProjectError unsupportedFormat(int64_t number) { return { Kind::unsupportedFormat, {}, number }; }
    static ProjectError invalidMap(std::string map) { return { Kind::invalidMap, std::move(map), 0 }; }
    static ProjectError partInUse(std::string map) { return { Kind::partInUse, std::move(map), 0 }; }
    static ProjectError empty() { return { Kind::empty, {}, 0 }; }
    static ProjectError emptyName() { return { Kind::emptyName, {}, 0 }; }
    static ProjectError duplicateName() { return { Kind::duplicateName, {}, 0 }; }
    static ProjectError unreadable() { return { Kind::unreadable, {}, 0 }; }
    static ProjectError outOfMemory() { return { Kind::outOfMemory, {}, 0 }; }
    static ProjectError memoryShort(std::string map, uint64_t needed, uint64_t free)
    {
        return { Kind::outOfMemory, std::move(map), 0, Limit::none, needed, free };
    }
    static ProjectError tooLarge(Limit limit, uint64_t amount) { return { Kind::tooLarge, {}, 0, limit, amount }; }
    static ProjectError duplicateEntry(std::string entry) { return { Kind::duplicateEntry, std::move(entry), 0 }; }
    static ProjectError encryptedEntry(std::string entry) { return { Kind::encryptedEntry, std::move(entry), 0 }; }
    static ProjectError unsupportedCompression(std::string entry)
    {
        return { Kind::unsupportedCompression, std::move(entry), 0 };
    }

    friend bool operator==(const ProjectError&, const ProjectError&) = default;
};

// The limits of a project file: what the reader refuses, and so what the
// writers (Project::encoded, and PixmoorPNG::encode for a document PNG) refuse
// to write, with the same numbers, so that whatever is written opens again.
// They stop crafted files, never honest ones: each bounds what the program
// holds once the file is read, never the bytes of the file or of an entry as
// such (a part's PNG is read only up to its end, and only as far as its own
// headers say it can reach). A deflated entry can inflate a thousandfold and a
// small document PNG can stand for a large blank canvas, so what a file
// declares is checked against these before it is decoded.
//
// - documents: the decoded part documents together, as PixmoorPNG::documentBytes
//   counts them (pixel and cell bytes, and an allowance a frame and a
//   document), a part named twice counting twice. Every part's PNG is sized
//   from its headers (canvas sizes and frame counts) and the parts added up
//   before any image data is inflated. 4 GiB: 255 frames of 4096 × 4096.
// - manifest: what the manifest's values cost once decoded (the parts'
//   names, tile properties and metatiles), counted as its text streams and
//   is parsed, never held whole; its text may be no longer than
//   manifestText, 4 GiB (white space between its tokens is passed over, not
//   held). A
//   value under a key no decoder reads costs what it would cost held, though
//   it is passed over. A tile property listing more values than any part has
//   patterns (TileProperty::maxPatterns), or JSON nested deeper than
//   json::maxNesting, is refused as it is read. 512 MiB: the manifest of a
//   project at every count below costs some 330 MiB.
// - maps: what the maps' values cost once decoded, all maps together,
//   counted the same way (the text of each no longer than what is left of
//   the limit). 16 GiB.
// - partCount, mapCount: entries of the manifest's "parts" and "maps", each of
//   which costs memory of its own whatever it holds; far above what a
//   project window can show (65,536 each).
// - propertyCount, propertyValues: tile properties in all parts together
//   (16,384), and their values together (16 Mi, 8 bytes each once read, so
//   128 MiB: 64 properties set on every pattern of the largest tile part,
//   which opens in a second or two).
// - metatileCount, metatileEntries: metatiles in all parts together (65,536),
//   and their entries together (4 Mi: 16 metatiles as large as the largest
//   tile part, or 65,536 of 8 × 8 tiles).
// - propertyChoices: the choices of all tile properties together (1 Mi: 64
//   for each of 16,384 properties).
// - layerCount, itemCount, itemProperties: the layers of all maps together
//   (65,536: 16 for each of 4,096 maps), their items together (1 Mi: ten
//   times the 100,000 items of a large honest map) and those items'
//   properties together (2 Mi: ten for each of 200,000 items). A layer or
//   item costs memory of its own however little its text holds (an empty
//   objects layer some 70 bytes of text, held in 200; an item 60, held in
//   140 and a property in 110 more), so a deflated map of a megabyte or two
//   could otherwise ask for tens of millions of them. At these counts what
//   they hold together stays under some 450 MiB.
// - text: the longest name or other string of the manifest or a map, in bytes
//   as the file spells it (1 MiB). A part's or map's "file" is held to what
//   a ZIP entry name holds, 65,535 bytes: a longer one names no entry, and is
//   refused as damage as soon as it passes it. The writer makes a part's or
//   map's path from its name, cut where the name would make it longer
//   (projectEntries::PathTable), so every name the reader takes is saved. A
//   string under a key the reader does not read is passed over, not held,
//   whatever its length, and so is a key too long to be one it reads.
// - number: the longest number of the manifest or a map, in characters,
//   wherever it stands (64: no number written or read honestly has more than
//   two dozen).
// - textTotal: what the strings longer than 15 bytes of the manifest and the
//   maps hold together, keys included, in bytes decoded: names, paths, tile
//   property names and choices, metatile names, layer and item texts
//   (64 MiB; the names of 65,536 parts of 500 bytes and their paths). The
//   paths the writer makes hold the names again, so a project whose file
//   gave its parts shorter paths may open and then be refused a save here,
//   naming this limit. The commands that name parts and maps check it, as
//   the writer does.
// - nesting: JSON nested deeper than json::maxNesting, named as a limit.
// An earlier version's byte limits (4 GiB of documents, a manifest of 16 MiB,
// maps of 64 MiB) sit within these, but it counted no parts, maps, tile
// properties or values, nor a document's assets and frames: a file it wrote
// past one of those counts (a 65,537-frame document, 16,385 tile properties,
// a name longer than 1 MiB)
// is refused here, naming the limit. The commands that make these things
// check the same counts (projectLimits, PixmoorPNG::passedLimit), so that
// nothing made now passes them.
struct ProjectFileLimits {
    static constexpr uint64_t MiB = 1024 * 1024;
    static constexpr uint64_t GiB = 1024 * MiB;
    uint64_t documents = PixmoorPNG::defaultDocumentLimit;
    uint64_t manifest = 512 * MiB;
    // The manifest's text, white space and all (refused as the manifest
    // limit, at this amount).
    uint64_t manifestText = 4 * GiB;
    uint64_t maps = 16 * GiB;
    uint64_t partCount = 65536;
    uint64_t mapCount = 65536;
    uint64_t propertyCount = 16384;
    uint64_t propertyValues = 16 * MiB;
    uint64_t metatileCount = 65536;
    uint64_t metatileEntries = 4 * MiB;
    uint64_t propertyChoices = MiB;
    uint64_t layerCount = 65536;
    uint64_t itemCount = MiB;
    uint64_t itemProperties = 2 * MiB;
    uint64_t text = MiB;
    uint64_t number = 64;
    uint64_t textTotal = 64 * MiB;

    // What the programs that only show a file's first part (the preview and
    // the thumbnailer) read: the file must be one the editor opens, so the
    // limits are the editor's; they decode only the first asset or frame of
    // the first part, and read no map.
    static ProjectFileLimits viewer() { return {}; }
};

// Whether reading and writing a project file works on its parts on every
// core (the worker pool) or on one thread.
enum class PartThreads : uint8_t { pool, one };

// Failures of reading a project file: the project's own, or the document PNG
// reader's for a part, passed on unchanged.
using ProjectReadError = std::variant<ProjectError, PixmoorPNG::DecodingError>;
// Failures of writing a project file: the project's own, or the document PNG
// writer's for a part, passed on unchanged.
using ProjectWriteError = std::variant<ProjectError, PixmoorPNG::EncodingError>;

// The layers, items and item properties of maps together: what the file's
// counts layerCount, itemCount and itemProperties hold them to.
struct MapTotals {
    uint64_t layers = 0;
    uint64_t items = 0;
    uint64_t itemProperties = 0;
    friend bool operator==(const MapTotals&, const MapTotals&) = default;
};

// What one document window holds: one or more parts and any number of tile
// maps that draw from them by part name.
//
// Invariants, made by `fromParts` and kept by every operation:
//  1. there is at least one part;
//  2. no two parts, and no two maps, have the same name ignoring case
//     (projectNames::sameIgnoringCase); a part and a map may share a name;
//  3. every map is valid (ProjectMap::isValid) and its tilePart and
//     spritePart, where set, are exactly the name of a part.
// Part names need not be trimmed or non-empty; only the rename operations trim
// and refuse empty names.
//
// Operations address parts and maps by index. An index outside the array is a
// programming fault: it throws std::out_of_range and changes nothing. An
// operation that fails leaves the project unchanged.
class Project {
public:
    using ProjectError = pixmoor::ProjectError;

    // A project of one part and no maps; nothing is checked.
    explicit Project(ProjectPart part);

    // A project from parts and maps, checked in this order: no parts (empty),
    // two part names the same ignoring case, two map names the same ignoring
    // case (duplicateName), then each map in order (map validation).
    static std::expected<Project, ProjectError> fromParts(
        std::vector<ProjectPart> parts, std::vector<ProjectMap> maps = {});

    const std::vector<ProjectPart>& parts() const { return m_parts; }
    const std::vector<ProjectMap>& maps() const { return m_maps; }

    // ---- Parts --------------------------------------------------------------
    void setDocument(PixelDocument document, int64_t index);
    void setOptions(BrushModeSettings options, int64_t index);
    void setTileData(std::vector<TileProperty> properties, std::vector<Metatile> metatiles, int64_t index);

    // The base itself when no part has that name ignoring case, else the base
    // followed by " 2", " 3", ... (each built from the base), the first free.
    // Only part names count.
    std::string unusedName(std::string_view base) const;
    // Adds the part at the end; duplicateName when a part has its name
    // ignoring case. The name is taken as it is (not trimmed, may be empty).
    std::expected<void, ProjectError> append(ProjectPart part);
    // Trims the new name; emptyName, or duplicateName when another part has it
    // ignoring case (the part itself is skipped, so changing only the letter
    // case succeeds). Every map's tilePart and spritePart that were exactly the
    // old name follow the part.
    std::expected<void, ProjectError> rename(int64_t index, std::string_view newName);
    // empty when this is the only part (tested first), partInUse naming the
    // first map, in map order, that uses the part; otherwise removes it.
    std::expected<void, ProjectError> remove(int64_t index);
    // The name of the first map, in map order, whose tilePart or spritePart is
    // exactly the part's name.
    std::optional<std::string> mapUsing(int64_t partIndex) const;

    // Where the part would go stepping `direction` (-1 towards the front, +1
    // towards the end) among parts of its own kind, skipping the others; none
    // past either end.
    std::optional<int64_t> movedIndex(int64_t index, int64_t direction) const;
    // Swaps the part with the one at movedIndex; parts of other kinds between
    // them stay put. Returns where the part went, or none (nothing changes).
    std::optional<int64_t> move(int64_t index, int64_t direction);

    // ---- Maps ---------------------------------------------------------------
    // duplicateName when a map has the same name ignoring case (tested before
    // the map itself, and the name is not trimmed); then map validation.
    std::expected<void, ProjectError> appendMap(ProjectMap map);
    // Replaces the map at the index; the stored map keeps its name whatever
    // the given map's name is (renaming goes through renameMap). Map validation.
    std::expected<void, ProjectError> setMap(ProjectMap map, int64_t index);
    // The name check of `rename` over the map names; nothing else changes.
    std::expected<void, ProjectError> renameMap(int64_t index, std::string_view newName);
    void removeMap(int64_t index);
    // What the maps hold together, and what the map at the index holds: kept
    // as the maps change, so that a check of the counts before an edit counts
    // only what the edit makes.
    const MapTotals& mapTotals() const { return m_mapTotals; }
    const MapTotals& mapTotals(int64_t index) const { return m_eachMapTotals[mapIndex(index)]; }

    // ---- Project file (ProjectFile.cpp) -------------------------------------
    // The bytes of a project file: a ZIP archive of one document PNG per part,
    // one JSON per map and the manifest "project.json". A project that the
    // reader with the same limits would refuse fails with tooLarge naming the
    // limit: the counts and the documents' total are checked before anything
    // is encoded, the maps and the manifest as they are made.
    std::expected<std::vector<uint8_t>, ProjectWriteError> encoded(
        const ProjectFileLimits& limits = {}, PartThreads threads = PartThreads::pool) const;
    // The same bytes handed to `output` in order as they are made (each part's
    // PNG compressed on every core while it is laid out), so that neither the
    // file nor any part's PNG is ever held whole: what a save to a file uses.
    // `output` returns false to stop (unreadable). After a failure `output`
    // has had part of a file, which the caller throws away.
    std::expected<void, ProjectWriteError> write(const std::function<bool(std::span<const uint8_t>)>& output,
        const ProjectFileLimits& limits = {}, PartThreads threads = PartThreads::pool) const;
    // A project from a project file, or a document PNG, which becomes a
    // one-part project called `name` (unused for project files), read from
    // `source` in bounded pieces: neither the file nor any part's PNG is held
    // whole. The manifest is counted as it streams and decoded; then every
    // part's document is sized from its PNG's headers and the parts added up
    // before any image data is inflated; then each part is decoded. A project
    // file past the limits fails with tooLarge naming the limit, before the
    // documents or maps past it are decoded; a document PNG past the documents
    // limit fails with the PNG reader's tooLarge. A part's PNG is read up to
    // its IEND chunk and no further. Running out of memory gives unreadable.
    // Small parts are decoded on every core (`threads`), taken back in order:
    // when several are damaged, the error is the first one's in the
    // manifest's order, as on one thread.
    static std::expected<Project, ProjectReadError> read(RandomAccessSource& source, std::string_view name,
        const ProjectFileLimits& limits = {}, PartThreads threads = PartThreads::pool);
    // The same from bytes in memory.
    static std::expected<Project, ProjectReadError> decoded(std::span<const uint8_t> data, std::string_view name,
        const ProjectFileLimits& limits = {}, PartThreads threads = PartThreads::pool);
    // The document of the first part of a project file, or of a document PNG,
    // decoded only to `extent`, for the programs that show a file without
    // editing it. Nothing but the manifest and the first part's PNG is read:
    // the other parts and the maps are not looked at, and the rules that tie
    // them together are not checked. Fails as `read` fails on the manifest
    // and the first part, and with `empty` for a manifest of no parts.
    static std::expected<PixmoorPNG::Decoded, ProjectReadError> readFirstPart(RandomAccessSource& source,
        PixmoorPNG::Extent extent, const ProjectFileLimits& limits = ProjectFileLimits::viewer());
    static std::expected<PixmoorPNG::Decoded, ProjectReadError> decodedFirstPart(std::span<const uint8_t> data,
        PixmoorPNG::Extent extent, const ProjectFileLimits& limits = ProjectFileLimits::viewer());

    friend bool operator==(const Project&, const Project&) = default;

private:
    Project() = default;

    // invalidMap when the map is not valid, then missingPart for its tilePart,
    // then its spritePart, when that is not exactly the name of a part.
    std::expected<void, ProjectError> validate(const ProjectMap& map) const;
    size_t partIndex(int64_t index) const;
    size_t mapIndex(int64_t index) const;

    std::vector<ProjectPart> m_parts;
    std::vector<ProjectMap> m_maps;
    // Those of each map of m_maps, at its index, and their sum.
    std::vector<MapTotals> m_eachMapTotals;
    MapTotals m_mapTotals;
};

} // namespace pixmoor
