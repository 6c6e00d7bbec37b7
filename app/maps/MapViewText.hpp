#pragma once

#include "editor/MapEditorModel.hpp"
#include "maps/TileProperty.hpp"

#include <QColor>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pixmoor {

class Project;
struct Metatile;

// The texts and choices of the map editor's views, as plain functions so that
// they are tested without a window.
namespace mapview {

// "Level 1 · 40 × 24 tiles from Tiles".
QString statusText(const ProjectMap& map, const std::string& tilePart);
// "Brush: 3 × 2".
QString brushLabel(const TileBrush& brush);
// "Door · 2 × 3".
QString metatileTitle(const Metatile& metatile);
// "Tiles" for the patterns of a tile part, "Sprites" for a sprite part.
QString paletteTitle(const PixelDocument& document);

// "Normal", "Rotate 90° Clockwise", …
QString orientationTitle(TileOrientation orientation);
// "Follow Tile Part" for none, else "Layer 2" or "Next Tilemap".
QString targetTitle(std::optional<MapTarget> target);
// The symbol name and title of a tool ("square.on.square", "Stamp").
QString toolSymbol(MapEditorModel::Tool tool);
// The title and symbol name of a layer kind in the add menu and the rows.
QString layerKindTitle(MapLayer::Kind kind);
QString layerKindSymbol(MapLayer::Kind kind);
// "Hide Ground" / "Show Ground", "Lock Ground" / "Unlock Ground".
QString visibilityLabel(const MapLayer& layer);
QString lockLabel(const MapLayer& layer);

// The colour of a map value: red, blue, green, yellow, orange, purple, cyan,
// pink from value 1 on, repeating; values below 1 are red.
QColor mapValueColours(int64_t value);

// The values a Values layer can paint, 0 to the property's maximum (255
// without a property), each with its title.
std::vector<std::pair<int64_t, QString>> valueChoices(const std::optional<TileProperty>& property);
QString valueTitle(const std::optional<TileProperty>& property, int64_t value);

// ---- Item sheet -------------------------------------------------------------

using PropertyRow = std::pair<QString, QString>;
// The item's properties as rows sorted by key (code point order of their
// canonical composed forms, case-sensitive).
std::vector<PropertyRow> propertyRows(const MapItem& item);
// The rows as saved: keys trimmed of spaces and tabs, blank keys dropped, the
// later of equal keys winning; values as typed.
std::map<std::string, std::string> savedProperties(const std::vector<PropertyRow>& rows);

// ---- New map sheet ------------------------------------------------------------

// "Map " and the number of maps plus one.
QString proposedMapName(const Project& project);
// Names of the parts in a pattern mode (tiles) or a sprite mode (sprites), in project order.
std::vector<QString> tilePartChoices(const Project& project);
std::vector<QString> spritePartChoices(const Project& project);
// The first tiles4 choice, else the first choice, else empty.
QString initialTilePart(const Project& project);
// A trimmed name that is not empty, a tile part, and no map of that name
// ignoring case (as the project compares names).
bool canCreateMap(const Project& project, const QString& name, const QString& tilePart);

} // namespace mapview

} // namespace pixmoor
