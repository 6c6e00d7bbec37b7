#pragma once

#include "app/maps/MapViewText.hpp"
#include "maps/MapItem.hpp"

#include <QDialog>

#include <functional>
#include <vector>

class QLineEdit;
class QSpinBox;
class QVBoxLayout;

namespace pixmoor {

// The sheet that edits one item of an Objects or Sprites layer: its name,
// type, position and text properties. It edits its own copy; only Save hands
// the edited item to `save`.
class ItemSheet final : public QDialog {
    Q_OBJECT
public:
    ItemSheet(const MapItem& item, std::function<void(MapItem)> save, QWidget* parent = nullptr);

    // The property rows as they stand.
    const std::vector<mapview::PropertyRow>& rows() const { return m_rows; }
    void addRow();
    void deleteRow(size_t index);
    // Trims and gathers the rows into the item, calls `save` and closes.
    void saveItem();

private:
    void rebuildRows();

    std::function<void(MapItem)> m_save;
    MapItem m_item;
    std::vector<mapview::PropertyRow> m_rows;
    QVBoxLayout* m_rowsLayout;
};

} // namespace pixmoor
