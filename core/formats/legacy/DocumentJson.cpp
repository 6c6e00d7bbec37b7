/*
 * Converts a PixelDocument to and from keyed JSON and turns decoding failures into
 * DocumentJsonError values. The byte and text overloads of decodeDocumentJson parse first and pass
 * the parsed value to the JSON overload, which decodes inside one try block. The reading code
 * reports trouble by throwing, so from_json called directly lets its exceptions through to the
 * caller. Both to_json and from_json fill a local result and move it out as their last step, so a
 * throw halfway leaves the caller's object as it was.
 */
#include "formats/legacy/DocumentJson.hpp"

#include "document/PixelDocument.hpp"

namespace pixmoor {

namespace {

// The name is not stored in the two compact layouts: to_json compares against it to choose them,
// and legacyAsset puts it back. Both sides must use the same text, or a document would come back
// with its asset renamed.
constexpr std::string_view singleAssetName = "Asset 1";

// A failed index check, which names its key beside the description.
struct DocumentCheckFailure : JsonDecodeFailure {
    std::string key;
};

// The inner braces fill the JsonDecodeFailure base, the outer ones add the key. The message
// travels in the base's context and ends up as DocumentJsonError::message.
[[noreturn]] void failCheck(std::string key, std::string message)
{
    throw DocumentCheckFailure { { JsonError::dataCorrupted, std::move(message) }, std::move(key) };
}

// Only an absent key gives nullopt. A value that is present but has the wrong shape still throws,
// so a caller's value_or() default does not hide bad data.
template <class T> std::optional<T> optionalValue(const nlohmann::json& json, std::string_view key)
{
    if (const auto* value = json::optional(json, key))
        return json::decodeValue<T>(*value);
    return std::nullopt;
}

std::optional<int64_t> optionalInteger(const nlohmann::json& json, std::string_view key,
    int64_t min = std::numeric_limits<int64_t>::min(), int64_t max = std::numeric_limits<int64_t>::max())
{
    if (const auto* value = json::optional(json, key))
        return json::integer(*value, min, max);
    return std::nullopt;
}

// The range 0 to 255 is handed down with the key, so the cast to uint8_t cannot cut a value short.
std::optional<uint8_t> optionalByte(const nlohmann::json& json, std::string_view key)
{
    if (auto value = optionalInteger(json, key, 0, 255))
        return uint8_t(*value);
    return std::nullopt;
}

// The one asset of the single-image and animation layouts. Its size is only
// stored, never used to allocate: the frames come from the JSON itself.
Asset legacyAsset(const nlohmann::json& json, TargetMode mode)
{
    Asset asset;
    asset.name = std::string(singleAssetName);
    asset.width = optionalInteger(json, "width").value_or(mode.width());
    asset.height = optionalInteger(json, "height").value_or(mode.height());
    // "frames" wins over "pixels" and "attributes", which are then not looked at; without it both
    // of those are required. An empty "frames" array passes here and is refused by the current
    // frame check in from_json, because index 0 is not below a size of 0.
    if (const auto* frames = json::optional(json, "frames")) {
        asset.frames = json::arrayOf<Frame>(*frames);
    } else {
        Frame frame;
        frame.pixels = SharedBytes(json::byteArray(json::required(json, "pixels")));
        frame.attributes = SharedBytes(json::byteArray(json::required(json, "attributes")));
        asset.frames.push_back(std::move(frame));
    }
    // The index is stored as read; from_json compares it with the frame count once the assets are
    // in place.
    asset.currentFrame = optionalInteger(json, "currentFrame").value_or(0);
    asset.frameDelay = optionalValue<FrameDelay>(json, "frameDelay").value_or(FrameDelay::standard());
    asset.loopMode = optionalValue<LoopMode>(json, "loopMode").value_or(LoopMode::loop);
    return asset;
}

} // namespace

void to_json(nlohmann::json& json, const PixelDocument& document)
{
    nlohmann::json result = nlohmann::json::object();
    result["mode"] = document.format.mode;
    if (!document.format.halfWidth)
        result["halfWidth"] = false;

    // Both conditions are needed, since the compact layouts have no room for a name: a lone asset
    // called "Sprite" goes under "assets" to keep it. The size written here is the format's, and
    // the reader uses it for the asset and the canvas alike.
    if (document.assets.size() == 1 && document.assets.front().name == singleAssetName) {
        const Asset& asset = document.assets.front();
        result["width"] = document.format.width;
        result["height"] = document.format.height;
        if (asset.frames.size() == 1) {
            result["pixels"] = asset.frames.front().pixels.vector();
            result["attributes"] = asset.frames.front().attributes.vector();
        } else {
            result["frames"] = asset.frames;
            result["currentFrame"] = asset.currentFrame;
            result["frameDelay"] = asset.frameDelay;
            result["loopMode"] = asset.loopMode;
        }
    } else {
        result["assets"] = document.assets;
        result["currentAsset"] = document.currentAsset;
    }

    result["palette"] = document.palette;
    if (document.transparentIndex)
        result["transparentIndex"] = *document.transparentIndex;
    if (!document.priorityEntries.empty())
        result["priority"] = std::vector<uint8_t>(document.priorityEntries.begin(), document.priorityEntries.end());
    if (document.ulaPlus)
        result["ulaPlus"] = *document.ulaPlus;
    if (document.format.mode == TargetMode::loRes16)
        result["loResOffset"] = document.loResOffset;
    if (document.format.mode == TargetMode::timexHiRes)
        result["hiResInk"] = document.hiResInk;
    if (document.transparentValue)
        result["transparentValue"] = *document.transparentValue;
    json = std::move(result);
}

void from_json(const nlohmann::json& json, PixelDocument& document)
{
    PixelDocument result;
    // The mode is decoded first because the default size and the handling of transparency below
    // depend on it.
    const TargetMode mode = json::decodeValue<TargetMode>(json::required(json, "mode"));
    const auto* halfWidthValue = json::optional(json, "halfWidth");
    const bool halfWidth = halfWidthValue ? json::boolean(*halfWidthValue) : true;

    // The presence of "assets" alone selects the layout; top-level "width", "pixels" or "frames"
    // beside it are ignored.
    if (const auto* assets = json::optional(json, "assets")) {
        result.assets = json::arrayOf<Asset>(*assets);
        result.currentAsset = optionalInteger(json, "currentAsset").value_or(0);
        // This must precede the indexing of the current asset below. An empty array fails too,
        // with "No asset 0.", as 0 is not below 0.
        if (result.currentAsset < 0 || result.currentAsset >= int64_t(result.assets.size()))
            failCheck("currentAsset", "No asset " + std::to_string(result.currentAsset) + ".");
    } else {
        result.assets = { legacyAsset(json, mode) };
        result.currentAsset = 0;
    }
    // The canvas takes its size from the current asset, not from the first one.
    const Asset& current = result.assets[size_t(result.currentAsset)];
    result.format = CanvasFormat(mode, current.width, current.height, halfWidth);

    // Every asset is tested, not just the current one, and an asset without frames fails whatever
    // its index says.
    for (const Asset& asset : result.assets)
        if (asset.currentFrame < 0 || asset.currentFrame >= int64_t(asset.frames.size()))
            failCheck("currentFrame", "An asset's current frame is missing.");

    const auto* palette = json::optional(json, "palette");
    result.palette = palette ? json::arrayOf<NextColour>(*palette) : NextColour::starterPalette();
    // The pattern modes keep a transparent value instead; an index stored by
    // an older version there had no place in the document file.
    result.transparentIndex = optionalByte(json, "transparentIndex");
    if (mode.defaultTransparentValue())
        result.transparentIndex.reset();
    result.priorityEntries.clear();
    if (const auto* priority = json::optional(json, "priority")) {
        const auto entries = json::byteArray(*priority);
        result.priorityEntries.insert(entries.begin(), entries.end());
    }
    result.ulaPlus.reset();
    if (const auto* ulaPlus = json::optional(json, "ulaPlus"))
        result.ulaPlus = json::arrayOf<NextColour>(*ulaPlus);
    result.hiResInk = optionalByte(json, "hiResInk").value_or(0);
    result.loResOffset = optionalByte(json, "loResOffset").value_or(0);
    const auto* transparentValue = json::optional(json, "transparentValue");
    // A stored byte wins over the mode's default, so a document written without the key takes that
    // default when read.
    result.transparentValue
        = transparentValue ? uint8_t(json::integer(*transparentValue, 0, 255)) : mode.defaultTransparentValue();
    document = std::move(result);
}

// Only the two index checks set a message, so other failures are worded from the JsonError.
std::string description(const DocumentJsonError& error)
{
    return error.message.empty() ? description(error.error) : error.message;
}

std::expected<PixelDocument, DocumentJsonError> decodeDocumentJson(const nlohmann::json& json)
{
    // DocumentCheckFailure derives from JsonDecodeFailure, so its handler has to come first; the
    // other way round the key and message of an index check would be lost.
    try {
        return json::decodeValue<PixelDocument>(json);
    } catch (const DocumentCheckFailure& failure) {
        return std::unexpected(DocumentJsonError { failure.error, failure.key, failure.context });
    } catch (const JsonDecodeFailure& failure) {
        const bool missingKey = failure.error == JsonError::keyNotFound;
        // For a missing key the context is reported as the key. For other errors it is dropped.
        return std::unexpected(DocumentJsonError { failure.error, missingKey ? failure.context : std::string(), {} });
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(DocumentJsonError { JsonError::typeMismatch, {}, {} });
    }
}

std::expected<PixelDocument, DocumentJsonError> decodeDocumentJson(std::span<const uint8_t> bytes)
{
    const auto value = json::parse(bytes);
    if (!value)
        return std::unexpected(DocumentJsonError { JsonError::syntax, {}, {} });
    return decodeDocumentJson(*value);
}

std::expected<PixelDocument, DocumentJsonError> decodeDocumentJson(std::string_view text)
{
    const auto value = json::parse(text);
    if (!value)
        return std::unexpected(DocumentJsonError { JsonError::syntax, {}, {} });
    return decodeDocumentJson(*value);
}

} // namespace pixmoor
