/*
 * Builds the labels, symbol names and choice lists that the map views show, and decides whether a
 * new map may be created. The functions keep no state and read the model's values afresh on each
 * call. Names pass from UTF-8 std::string to QString for display, and property rows pass back
 * again when they are saved. The new map functions belong together: the part lists supply the
 * choices, one of them is preselected, and the final check takes the name and the part chosen.
 */
#include "app/maps/MapViewText.hpp"

#include "app/shell/TypedNames.hpp"

#include "formats/project/Project.hpp"
#include "maps/Metatile.hpp"

#include <QStringList>

#include <algorithm>
#include <array>

namespace pixmoor::mapview {

namespace {

bool isSpriteMode(TargetMode mode)
{
    return mode == TargetMode::sprites4 || mode == TargetMode::sprites8;
}

} // namespace

QString statusText(const ProjectMap& map, const std::string& tilePart)
{
    // Each arg call fills the lowest numbered marker still left, so the calls must stay in the
    // order of the markers.
    return QStringLiteral("%1 · %2 × %3 tiles from %4")
        .arg(QString::fromStdString(map.name))
        .arg(map.width)
        .arg(map.height)
        .arg(QString::fromStdString(tilePart));
}

QString brushLabel(const TileBrush& brush)
{
    return QStringLiteral("Brush: %1 × %2").arg(brush.width()).arg(brush.height());
}

QString metatileTitle(const Metatile& metatile)
{
    return QStringLiteral("%1 · %2 × %3")
        .arg(QString::fromStdString(metatile.name))
        .arg(metatile.width)
        .arg(metatile.height);
}

QString paletteTitle(const PixelDocument& document)
{
    return isSpriteMode(document.format.mode) ? QStringLiteral("Sprites") : QStringLiteral("Tiles");
}

QString orientationTitle(TileOrientation orientation)
{
    // Indexed by the orientation's raw value, so the order matters: 0 is "Normal", 1 the clockwise
    // quarter turn, 4 the horizontal flip. The modulo below keeps the index within the table for
    // other raw values.
    static const std::array<const char*, 8> titles { "Normal", "Rotate 90° Clockwise", "Rotate 180°",
        "Rotate 90° Anticlockwise", "Flip Horizontal", "Flip Vertical", "Flip Diagonally", "Flip Anti-Diagonally" };
    // The titles hold degree signs, which are not ASCII, so they are read as UTF-8.
    return QString::fromUtf8(titles[size_t(orientation.rawValue()) % titles.size()]);
}

QString targetTitle(std::optional<MapTarget> target)
{
    if (!target)
        return QStringLiteral("Follow Tile Part");
    return *target == MapTarget::layer2 ? QStringLiteral("Layer 2") : QStringLiteral("Next Tilemap");
}

QString toolSymbol(MapEditorModel::Tool tool)
{
    // There is no default case, so that a compiler warning can point out a tool added without a
    // symbol. The return after the switch serves values outside the enumeration.
    switch (tool) {
    case MapEditorModel::Tool::stamp: return QStringLiteral("square.on.square");
    case MapEditorModel::Tool::rectangle: return QStringLiteral("rectangle");
    case MapEditorModel::Tool::fill: return QStringLiteral("drop.fill");
    case MapEditorModel::Tool::eraser: return QStringLiteral("eraser");
    case MapEditorModel::Tool::picker: return QStringLiteral("eyedropper");
    case MapEditorModel::Tool::select: return QStringLiteral("rectangle.dashed");
    }
    return {};
}

QString layerKindTitle(MapLayer::Kind kind)
{
    switch (kind) {
    case MapLayer::Kind::tiles: return QStringLiteral("Tiles");
    case MapLayer::Kind::values: return QStringLiteral("Values");
    case MapLayer::Kind::objects: return QStringLiteral("Objects");
    case MapLayer::Kind::sprites: return QStringLiteral("Sprites");
    }
    return {};
}

QString layerKindSymbol(MapLayer::Kind kind)
{
    switch (kind) {
    case MapLayer::Kind::tiles: return QStringLiteral("square.grid.3x3");
    case MapLayer::Kind::values: return QStringLiteral("number.square");
    case MapLayer::Kind::objects: return QStringLiteral("cube");
    case MapLayer::Kind::sprites: return QStringLiteral("figure.run");
    }
    return {};
}

QString visibilityLabel(const MapLayer& layer)
{
    // The label names what a click will do, not the present state: a visible layer reads "Hide".
    return (layer.visible ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + QString::fromStdString(layer.name);
}

QString lockLabel(const MapLayer& layer)
{
    return (layer.locked ? QStringLiteral("Unlock ") : QStringLiteral("Lock ")) + QString::fromStdString(layer.name);
}

QColor mapValueColours(int64_t value)
{
    static const std::array<QColor, 8> colours { QColor(255, 59, 48), QColor(0, 122, 255), QColor(52, 199, 89),
        QColor(255, 204, 0), QColor(255, 149, 0), QColor(175, 82, 222), QColor(50, 173, 230), QColor(255, 45, 85) };
    // Raising the value to at least 1 before subtracting keeps the index from going negative.
    // Value 1 gives index 0, 8 gives 7, and 9 comes round to 0 again.
    return colours[size_t((std::max<int64_t>(value, 1) - 1) % 8)];
}

std::vector<std::pair<int64_t, QString>> valueChoices(const std::optional<TileProperty>& property)
{
    const int64_t maximum = property ? property->maximum() : 255;
    std::vector<std::pair<int64_t, QString>> choices;
    // The maximum itself is included, so without a property there are 256 choices, 0 to 255.
    for (int64_t value = 0; value <= maximum; ++value)
        choices.emplace_back(value, valueTitle(property, value));
    return choices;
}

QString valueTitle(const std::optional<TileProperty>& property, int64_t value)
{
    return property ? QString::fromStdString(property->label(value)) : QString::number(value);
}

std::vector<PropertyRow> propertyRows(const MapItem& item)
{
    // Each row travels with the normalised form of its key, which serves for sorting only; the row
    // itself keeps the key as the item has it, so that showing a property does not rewrite its
    // name.
    std::vector<std::pair<std::string, PropertyRow>> keyed;
    for (const auto& [key, value] : item.properties) {
        const QString name = QString::fromStdString(key);
        keyed.push_back(
            { name.normalized(QString::NormalizationForm_C).toStdString(), { name, QString::fromStdString(value) } });
    }
    // By the code points of the normalised keys (their UTF-8 bytes sort the
    // same way), so that a key sorts with its other written forms; keys of one
    // normal form keep the map's own order.
    std::ranges::stable_sort(keyed, {}, [](const auto& entry) { return entry.first; });
    std::vector<PropertyRow> rows;
    for (auto& entry : keyed)
        rows.push_back(std::move(entry.second));
    return rows;
}

std::map<std::string, std::string> savedProperties(const std::vector<PropertyRow>& rows)
{
    std::map<std::string, std::string> properties;
    for (const auto& [key, value] : rows) {
        const std::string trimmed = MapEditorModel::trimmedName(key.toStdString());
        // Blankness and equality are judged after trimming, so "a" and " a " are one key.
        // Assigning through the index lets the lower row overwrite the upper one, where an insert
        // would keep the first.
        if (!trimmed.empty())
            properties[trimmed] = value.toStdString();
    }
    return properties;
}

QString proposedMapName(const Project& project)
{
    // The number comes from the count alone: with two maps the proposal is "Map 3". Whether that
    // name is free is left to canCreateMap.
    return QStringLiteral("Map %1").arg(project.maps().size() + 1);
}

std::vector<QString> tilePartChoices(const Project& project)
{
    std::vector<QString> names;
    for (const ProjectPart& part : project.parts())
        if (part.document.format.mode.patternSize())
            names.push_back(QString::fromStdString(part.name));
    return names;
}

std::vector<QString> spritePartChoices(const Project& project)
{
    std::vector<QString> names;
    for (const ProjectPart& part : project.parts())
        if (isSpriteMode(part.document.format.mode))
            names.push_back(QString::fromStdString(part.name));
    return names;
}

QString initialTilePart(const Project& project)
{
    // A tiles4 part is preferred wherever it stands in the project; only without one does the
    // order of the choices decide. The empty result for a project with no choice makes
    // canCreateMap answer false.
    for (const ProjectPart& part : project.parts())
        if (part.document.format.mode == TargetMode::tiles4)
            return QString::fromStdString(part.name);
    const auto choices = tilePartChoices(project);
    return choices.empty() ? QString() : choices.front();
}

bool canCreateMap(const Project& project, const QString& name, const QString& tilePart)
{
    // Trimmed with the same function that NewMapSheet::createMap applies to the name, so the name
    // checked here is the name the map gets.
    const QString trimmed = QString::fromStdString(MapEditorModel::trimmedName(name.toStdString()));
    if (trimmed.isEmpty() || tilePart.isEmpty())
        return false;
    // As the project compares map names, so that Create is never offered for
    // a name the project would refuse.
    return std::ranges::none_of(project.maps(),
        [&](const ProjectMap& map) { return sameNameIgnoringCase(QString::fromStdString(map.name), trimmed); });
}

} // namespace pixmoor::mapview
