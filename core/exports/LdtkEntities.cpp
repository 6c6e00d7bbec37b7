// Items as LDtk entities: one entity definition per item type (shared by the
// whole map, made by the first item of the type), one String field per item
// name and property key, and one entity instance per item.
#include "exports/LdtkExport.hpp"

#include "maps/MapItem.hpp"

namespace pixmoor {

namespace {

using nlohmann::json;

constexpr std::string_view entityColour = "#BE4A2F";

std::string typeNameOf(const MapItem& item, MapLayer::Kind kind)
{
    if (!item.type.empty())
        return item.type;
    return kind == MapLayer::Kind::sprites ? "Sprite" : "Object";
}

json tileOf(const MapItem& item, const MapExport::LdtkEntityLayer& layer)
{
    if (!layer.tileset)
        return nullptr;
    return MapExport::ldtkTileRect(item.graphic, layer.tileset->uid, layer.tileset->columns, layer.entitySize);
}

json entityDefinition(
    const MapExport::LdtkState::EntityType& type, const MapItem& item, const MapExport::LdtkEntityLayer& layer)
{
    return {
        { "identifier", type.identifier },
        { "uid", type.uid },
        { "tags", json::array() },
        { "exportToToc", false },
        { "allowOutOfBounds", false },
        { "doc", nullptr },
        { "width", layer.entitySize },
        { "height", layer.entitySize },
        { "resizableX", false },
        { "resizableY", false },
        { "minWidth", nullptr },
        { "maxWidth", nullptr },
        { "minHeight", nullptr },
        { "maxHeight", nullptr },
        { "keepAspectRatio", false },
        { "tileOpacity", 1 },
        { "fillOpacity", 0.08 },
        { "lineOpacity", 0 },
        { "hollow", false },
        { "color", entityColour },
        { "renderMode", layer.tileset ? "Tile" : "Rectangle" },
        { "showName", true },
        { "tilesetId", layer.tileset ? json(layer.tileset->uid) : json(nullptr) },
        { "tileRenderMode", "FitInside" },
        { "tileRect", tileOf(item, layer) },
        { "uiTileRect", nullptr },
        { "nineSliceBorders", json::array() },
        { "maxCount", 0 },
        { "limitScope", "PerLevel" },
        { "limitBehavior", "MoveLastOne" },
        { "pivotX", 0 },
        { "pivotY", 0 },
        { "fieldDefs", json::array() },
    };
}

} // namespace

nlohmann::json MapExport::ldtkFieldDefinition(std::string_view identifier, int64_t uid)
{
    return {
        { "identifier", identifier },
        { "doc", nullptr },
        { "__type", "String" },
        { "uid", uid },
        { "type", "F_String" },
        { "isArray", false },
        { "canBeNull", true },
        { "arrayMinLength", nullptr },
        { "arrayMaxLength", nullptr },
        { "editorDisplayMode", "Hidden" },
        { "editorDisplayScale", 1 },
        { "editorDisplayPos", "Above" },
        { "editorLinkStyle", "StraightArrow" },
        { "editorDisplayColor", nullptr },
        { "editorAlwaysShow", false },
        { "editorShowInWorld", true },
        { "editorCutLongValues", true },
        { "editorTextSuffix", nullptr },
        { "editorTextPrefix", nullptr },
        { "useForSmartColor", false },
        { "exportToToc", false },
        { "searchable", false },
        { "min", nullptr },
        { "max", nullptr },
        { "regex", nullptr },
        { "acceptFileTypes", nullptr },
        { "defaultOverride", nullptr },
        { "textLanguageMode", nullptr },
        { "symmetricalRef", false },
        { "autoChainRef", true },
        { "allowOutOfLevelRef", true },
        { "allowedRefs", "OnlySame" },
        { "allowedRefsEntityUid", nullptr },
        { "allowedRefTags", json::array() },
        { "tilesetUid", nullptr },
    };
}

nlohmann::json MapExport::ldtkEntities(const MapItem& item, const LdtkEntityLayer& layer, LdtkState& state)
{
    const std::string name = typeNameOf(item, layer.kind);
    auto found = state.types.find(name);
    if (found == state.types.end()) {
        LdtkState::EntityType type;
        type.uid = state.takeUid();
        type.identifier = ldtkUniqueIdentifier(name, "Entity", state.identifiers);
        type.definition = state.entities.size();
        state.entities.push_back(entityDefinition(type, item, layer));
        found = state.types.emplace(name, std::move(type)).first;
    }
    LdtkState::EntityType& type = found->second;

    // The item's own name first, then its properties in key order. A property
    // whose key reads like another field's keeps a field of its own, under an
    // identifier made unique within the type.
    std::vector<std::pair<LdtkState::FieldKey, const std::string*>> fields;
    fields.push_back({ { true, "name" }, &item.name });
    for (const auto& [key, value] : item.properties)
        fields.push_back({ { false, key }, &value });

    json instances = json::array();
    for (const auto& [key, value] : fields) {
        auto field = type.fields.find(key);
        if (field == type.fields.end()) {
            LdtkState::Field made { state.takeUid(), ldtkUniqueIdentifier(key.key, "field", type.fieldIdentifiers) };
            state.entities[type.definition]["fieldDefs"].push_back(ldtkFieldDefinition(made.identifier, made.uid));
            field = type.fields.emplace(key, std::move(made)).first;
        }
        instances.push_back({
            { "__identifier", field->second.identifier },
            { "__type", "String" },
            { "__value", *value },
            { "__tile", nullptr },
            { "defUid", field->second.uid },
            { "realEditorValues", json::array({ { { "id", "V_String" }, { "params", json::array({ *value }) } } }) },
        });
    }

    return {
        { "__identifier", type.identifier },
        { "__grid", { item.x / std::max<int64_t>(layer.gridSize, 1), item.y / std::max<int64_t>(layer.gridSize, 1) } },
        { "__pivot", { 0, 0 } },
        { "__tags", json::array() },
        { "__tile", tileOf(item, layer) },
        { "__smartColor", entityColour },
        { "__worldX", item.x },
        { "__worldY", item.y },
        { "iid", state.iid() },
        { "width", layer.entitySize },
        { "height", layer.entitySize },
        { "defUid", type.uid },
        { "px", { item.x, item.y } },
        { "fieldInstances", std::move(instances) },
    };
}

} // namespace pixmoor
