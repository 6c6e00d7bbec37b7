#pragma once

#include "app/maps/MapViewGeometry.hpp"
#include "formats/project/ProjectPart.hpp"

#include <QScrollArea>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace pixmoor {

class MapEditorModel;

// The patterns of one part over its picture: a drag chooses a rectangle of
// them for the model's brush, a metatile button its brush; below, the size of
// the current brush.
class TilePalette final : public QScrollArea {
    Q_OBJECT
public:
    TilePalette(MapEditorModel& editor, QWidget* parent = nullptr);

    // The part whose patterns are shown; rebuilt only when it changed.
    void setPart(const ProjectPart& part);
    const std::optional<ProjectPart>& part() const { return m_part; }
    // Reads the model's brush again.
    void refresh();

    // The grid the drag works on.
    QWidget* grid() const;
    const std::optional<mapview::PaletteRect>& dragRect() const;

private:
    class Grid;
    void rebuildMetatiles();

    MapEditorModel& m_editor;
    std::optional<ProjectPart> m_part;
    QLabel* m_title;
    Grid* m_grid;
    QLabel* m_metatilesTitle;
    QVBoxLayout* m_metatiles;
    QLabel* m_brush;
};

} // namespace pixmoor
