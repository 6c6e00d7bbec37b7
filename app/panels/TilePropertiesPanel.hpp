#pragma once

#include "formats/project/ProjectPart.hpp"
#include "maps/TileNumbers.hpp"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QUndoStack;
class QVBoxLayout;

namespace pixmoor {

class ArtworkDocument;
class EditorModel;

// The "Tile Properties" sheet of a tile or sprite part: the part's tile
// properties, their values on the tiles selected in the part's editor, and the
// part's metatiles. It keeps no copy of the part: every change reads the part
// from the window's document, writes both lists back and records one
// whole-project undo step on the window's stack (none without a stack).
class TilePropertiesPanel : public QDialog {
    Q_OBJECT
public:
    TilePropertiesPanel(
        ArtworkDocument& artwork, QUuid id, EditorModel& editor, QUndoStack* undoStack, QWidget* parent = nullptr);

    // The part of `id`, if the document still has it.
    std::optional<ProjectPart> part() const;
    // The pattern cells the editor's selection rectangle touches; empty
    // without a selection or outside the pattern modes.
    TileNumbers selectedTiles() const;
    // "Tile 7", "Selected Tiles" or "4 Tiles".
    QString selectionTitle() const;
    // The typed choices: split at commas, trimmed of spaces and tabs, empty ones dropped.
    std::vector<std::string> parsedChoices() const;
    bool canAddProperty() const;
    bool canSaveMetatile() const;
    // The value the selected tiles share, or -1 when they differ.
    static int64_t currentValue(const TileProperty& property, const std::vector<int64_t>& tiles);

    // The operations behind the controls; each is one undo step.
    void setValue(int64_t value, size_t position, const std::string& name);
    void addProperty();
    void deleteProperty(const std::set<size_t>& positions);
    void saveMetatile();
    void deleteMetatile(const std::set<size_t>& positions);
    // The alert of the last refused change, while shown.
    QMessageBox* alert() const { return m_alert; }

private:
    // The part in the window's document, read in place; null once it is gone.
    const ProjectPart* shownPart() const;
    void refresh();
    void refreshButtons();
    // Each writes both lists back as one step; false when the project refused
    // them (past a limit), which the alert then names.
    // `doing` names the change as its refusal at a limit says it ("Adding a property").
    bool changeProperties(const QString& actionName, std::string_view doing,
        const std::function<void(std::vector<TileProperty>&)>& change);
    // Whether the change was made (a change past a limit is refused with an alert).
    bool changeMetatiles(const QString& actionName, const std::function<void(std::vector<Metatile>&)>& change);
    bool write(const QString& actionName, std::string_view doing, std::vector<TileProperty> properties,
        std::vector<Metatile> metatiles);

    ArtworkDocument& m_artwork;
    QUuid m_id;
    EditorModel& m_editor;
    QPointer<QUndoStack> m_undoStack;
    QPointer<QMessageBox> m_alert;

    QVBoxLayout* m_valueRows = nullptr;
    QVBoxLayout* m_propertyRows = nullptr;
    QVBoxLayout* m_metatileRows = nullptr;
    QPointer<QWidget> m_values;
    QPointer<QWidget> m_properties;
    QPointer<QWidget> m_metatiles;
    QGroupBox* m_valueBox = nullptr;
    QLineEdit* m_newName = nullptr;
    QComboBox* m_newKind = nullptr;
    QLineEdit* m_newChoices = nullptr;
    QPushButton* m_addProperty = nullptr;
    QLineEdit* m_metatileName = nullptr;
    QPushButton* m_saveMetatile = nullptr;
};

} // namespace pixmoor
