// Items as LDtk entities: one entity definition per item type (shared by the
// whole map, made by the first item of the type), one String field per item
// name and property key, and one entity instance per item.
#include "exports/LdtkExport.hpp"

#include "exports/LdtkEntityText.hpp"

#include "document/JsonWriter.hpp"
#include "maps/MapItem.hpp"

namespace pixmoor {

namespace {

using Json = nlohmann::json;

// Stands in both the entity definition and its instances, so the two give one colour.
constexpr std::string_view entityColour = "#BE4A2F";

// The result is also the key of state.types. Untyped items therefore share one entity per kind of
// layer, and an item whose type is literally "Sprite" shares the one of untyped sprites.
std::string typeNameOf(const MapItem& item, MapLayer::Kind kind)
{
    if (!item.type.empty())
        return item.type;
    return kind == MapLayer::Kind::sprites ? "Sprite" : "Object";
}

// Null without a tile set, which agrees with the "Rectangle" render mode that entityDefinition()
// chooses in that case.
Json tileOf(const MapItem& item, const MapExport::LdtkEntityLayer& layer)
{
    if (!layer.tileset)
        return nullptr;
    return MapExport::ldtkTileRect(item.graphic, layer.tileset->uid, layer.tileset->columns, layer.entitySize);
}

// Size, render mode and tile come from the first item of the type and its layer. Later items of
// the type leave them alone; what differs in them, such as another graphic, shows in their own
// instances. "fieldDefs" starts empty and is filled by ldtkEntityType().
Json entityDefinition(
    const MapExport::LdtkState::EntityType& type, const MapItem& item, const MapExport::LdtkEntityLayer& layer)
{
    return {
        { "identifier", type.identifier },
        { "uid", type.uid },
        { "tags", Json::array() },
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
        { "tilesetId", layer.tileset ? Json(layer.tileset->uid) : Json(nullptr) },
        { "tileRenderMode", "FitInside" },
        { "tileRect", tileOf(item, layer) },
        { "uiTileRect", nullptr },
        { "nineSliceBorders", Json::array() },
        { "maxCount", 0 },
        { "limitScope", "PerLevel" },
        { "limitBehavior", "MoveLastOne" },
        { "pivotX", 0 },
        { "pivotY", 0 },
        { "fieldDefs", Json::array() },
    };
}

} // namespace

// Each field is a plain string that may be null, since a type collects the fields of all its items
// and a single item need not have every one of them.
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
        { "allowedRefTags", Json::array() },
        { "tilesetUid", nullptr },
    };
}

namespace {

// The fields of an item: its own name first, then its properties in key order.
template <class Visit> void forEachField(const MapItem& item, Visit visit)
{
    // The flag keeps the item's own name apart from a property that is also called "name": the two
    // are different keys. The item's name is visited first and so gets the identifier "name", and
    // the property gets "name_2".
    visit(MapExport::LdtkState::FieldKey { true, "name" }, item.name);
    for (const auto& [key, value] : item.properties)
        visit(MapExport::LdtkState::FieldKey { false, key }, value);
}

} // namespace

// Finds or makes the item's entity type and adds the fields it does not have yet. A second call
// with the same item finds everything in place and takes no uid, which lets ldtk() register all
// items first and write them later.
MapExport::LdtkState::EntityType& MapExport::ldtkEntityType(
    const MapItem& item, const LdtkEntityLayer& layer, LdtkState& state)
{
    const std::string name = typeNameOf(item, layer.kind);
    auto found = state.types.find(name);
    if (found == state.types.end()) {
        LdtkState::EntityType type;
        // Taken before the uids of the fields, so a new type with two fields takes three uids in a
        // row, its own first.
        type.uid = state.takeUid();
        type.identifier = ldtkUniqueIdentifier(name, "Entity", state.identifiers);
        // Read before the push, so it is the index the new definition is about to get. Fields
        // found later reach the definition through this index.
        type.definition = state.entities.size();
        state.entities.push_back(entityDefinition(type, item, layer));
        found = state.types.emplace(name, std::move(type)).first;
    }
    LdtkState::EntityType& type = found->second;
    // A property whose key reads like another field's keeps a field of its
    // own, under an identifier made unique within the type.
    forEachField(item, [&](const LdtkState::FieldKey& key, const std::string&) {
        if (type.fields.contains(key))
            return;
        LdtkState::Field made { state.takeUid(), ldtkUniqueIdentifier(key.key, "field", type.fieldIdentifiers) };
        // Goes into the definition already stored, so an item met later can still add a field to a
        // type made by an earlier one.
        state.entities[type.definition]["fieldDefs"].push_back(ldtkFieldDefinition(made.identifier, made.uid));
        type.fields.emplace(key, std::move(made));
    });
    return type;
}

// Builds the instance as a JSON value. It lists only the fields this item has, not those that
// other items gave the type. A member changed here has to change in writeLdtkEntity() too.
nlohmann::json MapExport::ldtkEntities(const MapItem& item, const LdtkEntityLayer& layer, LdtkState& state)
{
    const LdtkState::EntityType& type = ldtkEntityType(item, layer, state);
    Json instances = Json::array();
    forEachField(item, [&](const LdtkState::FieldKey& key, const std::string& value) {
        // at() finds the field because ldtkEntityType() has just gone through the same fields of
        // the same item.
        const LdtkState::Field& field = type.fields.at(key);
        instances.push_back({
            { "__identifier", field.identifier },
            { "__type", "String" },
            { "__value", value },
            { "__tile", nullptr },
            { "defUid", field.uid },
            { "realEditorValues", Json::array({ { { "id", "V_String" }, { "params", Json::array({ value }) } } }) },
        });
    });

    return {
        { "__identifier", type.identifier },
        { "__grid", { item.x / std::max<int64_t>(layer.gridSize, 1), item.y / std::max<int64_t>(layer.gridSize, 1) } },
        { "__pivot", { 0, 0 } },
        { "__tags", Json::array() },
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

// The order of the calls below is the order of the text, so a new member has to be put at its
// sorted place by hand. Names that start with "_" come before those that start with a lower-case
// letter.
void MapExport::writeLdtkEntity(json::Writer& out, const MapItem& item, const LdtkEntityLayer& layer, LdtkState& state)
{
    // What ldtkEntities makes, keys sorted, written in place.
    const LdtkState::EntityType& type = ldtkEntityType(item, layer, state);
    const auto pair = [&](int64_t a, int64_t b) {
        out.beginArray();
        out.integer(a);
        out.integer(b);
        out.endArray();
    };
    // At least 1, so that the divisions below are defined. They round toward zero: with a grid of
    // 16, x = 40 lies in column 2 and x = -5 in column 0.
    const int64_t grid = std::max<int64_t>(layer.gridSize, 1);
    out.beginObject();
    out.key("__grid");
    pair(item.x / grid, item.y / grid);
    out.member("__identifier", type.identifier);
    out.key("__pivot");
    pair(0, 0);
    out.member("__smartColor", entityColour);
    out.key("__tags");
    out.beginArray();
    out.endArray();
    out.key("__tile");
    if (layer.tileset) {
        // Takes the bare coordinates rather than ldtkTileRect(), which would build a JSON object
        // for each item only to have it written out again.
        const auto [x, y] = ldtkTileOrigin(item.graphic, layer.tileset->columns, layer.entitySize);
        out.beginObject();
        out.member("h", layer.entitySize);
        out.member("tilesetUid", layer.tileset->uid);
        out.member("w", layer.entitySize);
        out.member("x", x);
        out.member("y", y);
        out.endObject();
    } else {
        out.null();
    }
    out.member("__worldX", item.x);
    out.member("__worldY", item.y);
    out.member("defUid", type.uid);
    out.key("fieldInstances");
    out.beginArray();
    forEachField(item, [&](const LdtkState::FieldKey& key, const std::string& value) {
        const LdtkState::Field& field = type.fields.at(key);
        out.beginObject();
        out.member("__identifier", field.identifier);
        out.key("__tile");
        out.null();
        out.member("__type", "String");
        out.member("__value", value);
        out.member("defUid", field.uid);
        // Holds the value a second time, in the form the editor reads back. It has to match
        // "__value" above.
        out.key("realEditorValues");
        out.beginArray();
        out.beginObject();
        out.member("id", "V_String");
        out.key("params");
        out.beginArray();
        out.string(value);
        out.endArray();
        out.endObject();
        out.endArray();
        out.endObject();
    });
    out.endArray();
    out.member("height", layer.entitySize);
    // Taken while the text is written. In ldtk() that is after the iids of the layers, the level
    // and the project, so a maker that counts gives the entities the last numbers.
    out.member("iid", state.iid());
    out.key("px");
    pair(item.x, item.y);
    out.member("width", layer.entitySize);
    out.endObject();
}

} // namespace pixmoor
