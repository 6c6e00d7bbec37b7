#pragma once

#include "formats/project/Project.hpp"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace pixmoor {

class NamePicker;

// The "New Map" sheet: a name, a size in tiles, the tile part and an optional
// sprite part. Create hands the new map to `create` (which adds it to the
// document, or reports why the project refuses it) and closes.
class NewMapSheet final : public QDialog {
    Q_OBJECT
public:
    // `project` is read when the sheet is shown, for its parts and maps.
    NewMapSheet(
        std::function<const Project&()> project, std::function<void(ProjectMap)> create, QWidget* parent = nullptr);

    bool canCreate() const;
    void createMap();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateControls();

    std::function<const Project&()> m_project;
    std::function<void(ProjectMap)> m_create;
    QLineEdit* m_name;
    QSpinBox* m_width;
    QSpinBox* m_height;
    NamePicker* m_tilePart;
    NamePicker* m_spritePart;
    QPushButton* m_createButton;
};

} // namespace pixmoor
