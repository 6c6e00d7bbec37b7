/*
 * Shows and edits the properties, per-tile values and metatiles of one project part, which is
 * looked up by its id each time it is needed. refresh() reads the part and the editor's selection
 * and rebuilds three lists of rows, whose controls call the edit methods. Each edit copies a list,
 * changes the copy and hands it to write(), which stores it in the document and registers undo, or
 * shows an alert when the document refuses. Change signals from the document and the editor lead
 * back to refresh(), so the rows are rebuilt rather than patched.
 */
#include "app/panels/TilePropertiesPanel.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/panels/RowList.hpp"
#include "app/panels/SheetFrame.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/PanelSheet.hpp"
#include "app/shell/TypedNames.hpp"
#include "editor/EditorModel.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/project/CommandRefusal.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace pixmoor {

namespace {

QString kindCaption(const TileProperty& property)
{
    switch (property.kind) {
    case TileProperty::Kind::flag: return QStringLiteral("On or off");
    case TileProperty::Kind::number: return QStringLiteral("Number, 0 to 255");
    case TileProperty::Kind::choice: break;
    }
    // Only a choice property gets this far: its caption is its own list, so the choices Grass and
    // Water read "Grass, Water".
    QStringList choices;
    for (const std::string& choice : property.choices)
        choices << QString::fromStdString(choice);
    return choices.join(QStringLiteral(", "));
}

// The width a name or a line of names is cut to, in pixels: the sheet's
// narrowest column, so that a long name never widens the sheet.
constexpr int nameRoom = 320;

// Makes a dimmed, wrapping label whose text is laid out beforehand to fit nameRoom. The full text
// goes into a tool tip only when something was cut. The label has no parent until a layout takes
// it.
QLabel* secondary(const QString& content)
{
    auto* label = new QLabel;
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    const elided::ShownParagraph shown = elided::layOutParagraph(label->fontMetrics(), content, nameRoom, 4);
    label->setText(shown.text);
    if (shown.cut)
        label->setToolTip(elided::toolTip(content));
    return label;
}

} // namespace

// Builds the fixed controls first, then the frame around the three boxes, then the connections,
// and fills the lists last. refresh() needs that order, since it uses the row layouts, the input
// fields and both action buttons. The artwork and the editor are held by reference and must
// outlive the panel.
TilePropertiesPanel::TilePropertiesPanel(
    ArtworkDocument& artwork, QUuid id, EditorModel& editor, QUndoStack* undoStack, QWidget* parent)
    : QDialog(parent)
    , m_artwork(artwork)
    , m_id(id)
    , m_editor(editor)
    , m_undoStack(undoStack)
{
    setWindowTitle(QStringLiteral("Tile Properties"));
    makeSheet(this);

    m_valueBox = new QGroupBox;
    m_valueBox->setObjectName(QStringLiteral("Tile values"));
    m_valueRows = new QVBoxLayout(m_valueBox);

    auto* propertiesBox = new QGroupBox(QStringLiteral("Properties"));
    m_propertyRows = new QVBoxLayout(propertiesBox);
    m_newName = nameField();
    m_newName->setObjectName(QStringLiteral("New property name"));
    m_newName->setPlaceholderText(QStringLiteral("New property name"));
    m_newKind = new QComboBox;
    m_newKind->setObjectName(QStringLiteral("New property kind"));
    // Each item carries its kind as an integer, and the other methods read that data, not the row.
    // The items can therefore be reordered freely, as long as the preselected index below still
    // points at the intended one.
    m_newKind->addItem(QStringLiteral("On or off"), int(TileProperty::Kind::flag));
    m_newKind->addItem(QStringLiteral("Choice"), int(TileProperty::Kind::choice));
    m_newKind->addItem(QStringLiteral("Number"), int(TileProperty::Kind::number));
    // Preselects "Choice", the second item. The signals are not connected yet, so this triggers no
    // refreshButtons() on a half-built panel.
    m_newKind->setCurrentIndex(1);
    m_newChoices = nameField();
    m_newChoices->setObjectName(QStringLiteral("New property choices"));
    m_newChoices->setPlaceholderText(QStringLiteral("Choices, separated by commas"));
    m_addProperty = new QPushButton(QStringLiteral("Add Property"));
    m_addProperty->setObjectName(QStringLiteral("Add property"));
    auto* kindRow = new QFormLayout;
    kindRow->addRow(QStringLiteral("Kind"), m_newKind);
    m_propertyRows->addWidget(m_newName);
    m_propertyRows->addLayout(kindRow);
    m_propertyRows->addWidget(m_newChoices);
    m_propertyRows->addWidget(m_addProperty, 0, Qt::AlignLeft);

    auto* metatilesBox = new QGroupBox(QStringLiteral("Metatiles"));
    m_metatileRows = new QVBoxLayout(metatilesBox);
    m_metatileName = nameField();
    m_metatileName->setObjectName(QStringLiteral("Metatile name"));
    m_metatileName->setPlaceholderText(QStringLiteral("Metatile name"));
    m_saveMetatile = new QPushButton(QStringLiteral("Save Selection as Metatile"));
    m_saveMetatile->setObjectName(QStringLiteral("Save metatile"));
    m_metatileRows->addWidget(m_metatileName);
    m_metatileRows->addWidget(m_saveMetatile, 0, Qt::AlignLeft);

    // The boxes have no parent until now; the frame puts them into its scrolling column, which
    // takes them over.
    QDialogButtonBox* buttons
        = buildSheetFrame(this, QStringLiteral("Tile Properties"), { m_valueBox, propertiesBox, metatilesBox });
    QPushButton* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("Tile properties done"));
    resizeSheetWithinScreen(this, QSize(480, 640));

    connect(m_newName, &QLineEdit::textChanged, this, &TilePropertiesPanel::refreshButtons);
    connect(m_newChoices, &QLineEdit::textChanged, this, &TilePropertiesPanel::refreshButtons);
    connect(m_metatileName, &QLineEdit::textChanged, this, &TilePropertiesPanel::refreshButtons);
    connect(m_newKind, &QComboBox::currentIndexChanged, this, &TilePropertiesPanel::refreshButtons);
    connect(m_addProperty, &QPushButton::clicked, this, &TilePropertiesPanel::addProperty);
    connect(m_saveMetatile, &QPushButton::clicked, this, &TilePropertiesPanel::saveMetatile);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // However the dialog ends, the editor's flag is cleared, so that the flag and the sheet agree.
    // The handler below covers the other direction, where the flag is cleared elsewhere and the
    // sheet has to close.
    connect(this, &QDialog::finished, this, [this] { m_editor.setShowTileProperties(false); });
    // Only changes to the project or to the part ids can alter what the lists show, so other
    // fields cause no rebuild.
    connect(&m_artwork, &ArtworkDocument::changed, this, [this](ArtworkDocument::Field field) {
        if (field == ArtworkDocument::Field::project || field == ArtworkDocument::Field::partIDs)
            refresh();
    });
    connect(&m_editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        // A new selection changes which tiles the values belong to, and a new document can change
        // which tile numbers the same selection covers.
        if (field == EditorModel::Field::selection || field == EditorModel::Field::document)
            refresh();
        else if (field == EditorModel::Field::showTileProperties && !m_editor.showTileProperties() && isVisible())
            accept();
    });
    refresh();
}

// ---- What the sheet reads ---------------------------------------------------------

std::optional<ProjectPart> TilePropertiesPanel::part() const
{
    // Returns a copy that stays valid when the project changes, or nothing when the part is gone.
    // Code in this class that only reads uses shownPart() and avoids copying the values.
    if (const ProjectPart* shown = shownPart())
        return *shown;
    return std::nullopt;
}

// Points straight into the project's list of parts, so use the result before anything changes the
// project and do not store it. It is null when no part has this panel's id, which every caller has
// to handle.
const ProjectPart* TilePropertiesPanel::shownPart() const
{
    const auto index = m_artwork.partIndex(m_id);
    if (!index)
        return nullptr;
    return &m_artwork.project().parts()[size_t(*index)];
}

TileNumbers TilePropertiesPanel::selectedTiles() const
{
    // Without a selection the result is an empty TileNumbers, and the callers treat its empty
    // number list as "nothing selected".
    const auto& selection = m_editor.selection();
    if (!selection)
        return {};
    return tiles(m_editor.document(), *selection);
}

QString TilePropertiesPanel::selectionTitle() const
{
    const TileNumbers selected = selectedTiles();
    if (selected.numbers.empty())
        return QStringLiteral("Selected Tiles");
    if (selected.numbers.size() == 1)
        return QStringLiteral("Tile %1").arg(selected.numbers.front());
    return QStringLiteral("%1 Tiles").arg(selected.numbers.size());
}

// Splits the field at commas, trims spaces and tabs from each piece and drops the empty ones.
// "Grass, , Water," gives two choices, Grass and Water, in the order typed.
std::vector<std::string> TilePropertiesPanel::parsedChoices() const
{
    std::vector<std::string> choices;
    for (const QString& piece : m_newChoices->text().split(QLatin1Char(','))) {
        const QString trimmed = trimmedSpacesAndTabs(piece);
        if (!trimmed.isEmpty())
            choices.push_back(trimmed.toStdString());
    }
    return choices;
}

// Allows a property when its trimmed name is not empty, no property of the part has that name in
// any letter case, and a choice property has at least two choices. "Solid" is turned down if
// "solid" exists. If the part is gone there are no names to compare with.
bool TilePropertiesPanel::canAddProperty() const
{
    const QString name = trimmedSpacesAndTabs(m_newName->text());
    if (name.isEmpty())
        return false;
    if (const ProjectPart* current = shownPart()) {
        for (const TileProperty& property : current->properties)
            if (sameNameIgnoringCase(QString::fromStdString(property.name), name))
                return false;
    }
    const auto kind = TileProperty::Kind::Value(m_newKind->currentData().toInt());
    return kind != TileProperty::Kind::choice || parsedChoices().size() >= 2;
}

// Needs at least one selected tile and a trimmed name that no metatile of the part uses, ignoring
// case. It does not check whether the tiles can form a metatile; saveMetatile() finds that out.
bool TilePropertiesPanel::canSaveMetatile() const
{
    const QString name = trimmedSpacesAndTabs(m_metatileName->text());
    if (selectedTiles().numbers.empty() || name.isEmpty())
        return false;
    if (const ProjectPart* current = shownPart()) {
        for (const Metatile& metatile : current->metatiles)
            if (sameNameIgnoringCase(QString::fromStdString(metatile.name), name))
                return false;
    }
    return true;
}

// Returns the value that all the given tiles share, or -1 when they differ or when there are none.
// Values 3, 3 give 3, while 3, 5 stop the loop at the second tile with -1. The rows in refresh()
// show -1 as mixed.
int64_t TilePropertiesPanel::currentValue(const TileProperty& property, const std::vector<int64_t>& tiles)
{
    std::optional<int64_t> shared;
    for (const int64_t tile : tiles) {
        const int64_t value = property.value(tile);
        if (shared && *shared != value)
            return -1;
        shared = value;
    }
    return shared.value_or(-1);
}

// ---- Drawing ----------------------------------------------------------------------

void TilePropertiesPanel::refresh()
{
    // Read in place: the values of a part's properties may take a hundred MiB.
    const ProjectPart* current = shownPart();
    // Empty lists for the references below to bind to when the part is gone. They have the same
    // const type as the part's own lists, so the conditional expressions yield references and copy
    // nothing.
    static const std::vector<TileProperty> noProperties;
    static const std::vector<Metatile> noMetatiles;
    const std::vector<TileProperty>& properties = current ? current->properties : noProperties;
    const std::vector<Metatile>& metatiles = current ? current->metatiles : noMetatiles;
    const TileNumbers selected = selectedTiles();

    // Values of the selected tiles
    m_valueBox->setTitle(selectionTitle());
    // Index 0 keeps the rebuilt list above the fixed controls in the same box. The builder runs
    // before replaceRows() returns, so capturing locals by reference is fine here, but the
    // handlers connected inside run later and must capture by value.
    replaceRows(m_values, m_valueRows, 0, [&](QVBoxLayout* valueLayout) {
        if (selected.numbers.empty()) {
            valueLayout->addWidget(
                secondary(QStringLiteral("Select tiles on the canvas with the Select tool to set their values.")));
        } else if (properties.empty()) {
            valueLayout->addWidget(
                secondary(QStringLiteral("Add a property below to give the selected tiles values.")));
        }
        // The loop tests the selection too, so without selected tiles only the hint above is shown
        // and no value controls are made.
        for (size_t position = 0; !selected.numbers.empty() && position < properties.size(); ++position) {
            const TileProperty& property = properties[position];
            const QString name = QString::fromStdString(property.name);
            const QString identifier = QStringLiteral("Tile value ") + name;
            const int64_t value = currentValue(property, selected.numbers);
            // Holds the position and a copy of the name instead of the property itself, because
            // the reference is only good while the project stays unchanged. setValue() compares
            // the two again before it writes.
            auto apply
                = [this, position, stored = property.name](int64_t chosen) { setValue(chosen, position, stored); };
            switch (property.kind) {
            case TileProperty::Kind::flag: {
                auto* toggle = new QCheckBox;
                const QString shown = elided::text(toggle->fontMetrics(), name, nameRoom);
                toggle->setText(shown);
                toggle->setToolTip(elided::cutToolTip(name, shown));
                toggle->setAccessibleName(name);
                toggle->setObjectName(identifier);
                // Set before the signal is connected, so that drawing the row writes nothing.
                // Tiles with differing values show as off, like a shared 0.
                toggle->setChecked(value == 1);
                connect(toggle, &QCheckBox::toggled, this, [apply](bool on) { apply(on ? 1 : 0); });
                valueLayout->addWidget(toggle);
                break;
            }
            case TileProperty::Kind::choice: {
                auto* picker = new QComboBox;
                picker->setObjectName(identifier);
                // The extra entry exists only while the tiles disagree, and its data of -1 is what
                // currentValue() returned.
                if (value == -1)
                    picker->addItem(QStringLiteral("Mixed"), -1);
                for (size_t choice = 0; choice < property.choices.size(); ++choice) {
                    const QString title = QString::fromStdString(property.choices[choice]);
                    // Each item stores the index of its choice, because "Mixed" shifts the rows:
                    // with it present, row 1 stands for choice 0.
                    elided::addItem(picker, elided::text(picker->fontMetrics(), title, nameRoom), title, int(choice));
                }
                // A value of -1 finds the "Mixed" item. A value that no item carries makes
                // findData() return -1, which is raised to row 0.
                picker->setCurrentIndex(std::max(0, picker->findData(int(value))));
                // activated is sent only when the user picks an item, not when code sets the
                // index, so the selection made above does not count as an edit.
                connect(picker, &QComboBox::activated, this,
                    [apply, picker](int row) { apply(picker->itemData(row).toInt()); });
                auto* row = new QFormLayout;
                row->addRow(new ElidingLabel(name), picker);
                valueLayout->addLayout(row);
                break;
            }
            case TileProperty::Kind::number: {
                auto* label = new ElidingLabel(name + QStringLiteral(": ")
                    + (value == -1 ? QStringLiteral("Mixed") : QString::fromStdString(property.label(value))));
                label->setObjectName(QStringLiteral("Tile value label ") + name);
                auto* stepper = new QSpinBox;
                stepper->setObjectName(identifier);
                stepper->setRange(0, 255);
                // The spin box cannot show "mixed", so it stands at 0 and the label beside it says
                // so. The value is set before connecting, as otherwise building the row would
                // write it to the tiles.
                stepper->setValue(int(std::max<int64_t>(value, 0)));
                connect(stepper, &QSpinBox::valueChanged, this, [apply](int stepped) { apply(stepped); });
                auto* row = new QHBoxLayout;
                row->addWidget(label, 1);
                row->addWidget(stepper);
                valueLayout->addLayout(row);
                break;
            }
            }
        }
    });

    // Properties of the part
    replaceRows(m_properties, m_propertyRows, 0, [&](QVBoxLayout* propertyLayout) {
        // Positions are the indexes in the part's list. They go into the object names and the
        // Delete handlers, and stay right because the rows are rebuilt when the project changes.
        for (size_t position = 0; position < properties.size(); ++position) {
            auto* row = new QHBoxLayout;
            auto* names = new QVBoxLayout;
            names->addWidget(new ElidingLabel(QString::fromStdString(properties[position].name)));
            names->addWidget(secondary(kindCaption(properties[position])));
            row->addLayout(names, 1);
            auto* remove = new QPushButton(QStringLiteral("Delete"));
            remove->setObjectName(QStringLiteral("Delete property %1").arg(position));
            // The position is captured by value and wrapped into a set of one, the form
            // deleteProperty() takes.
            connect(remove, &QPushButton::clicked, this, [this, position] { deleteProperty({ position }); });
            row->addWidget(remove);
            propertyLayout->addLayout(row);
        }
    });

    // Metatiles of the part
    replaceRows(m_metatiles, m_metatileRows, 0, [&](QVBoxLayout* metatileLayout) {
        // Works like the property rows, with the size in tiles in place of a caption: a metatile 2
        // wide and 3 high reads "2 × 3 tiles".
        for (size_t position = 0; position < metatiles.size(); ++position) {
            const Metatile& metatile = metatiles[position];
            auto* row = new QHBoxLayout;
            row->addWidget(new ElidingLabel(QString::fromStdString(metatile.name)), 1);
            auto* size = new QLabel(QStringLiteral("%1 × %2 tiles").arg(metatile.width).arg(metatile.height));
            size->setObjectName(QStringLiteral("Metatile size %1").arg(position));
            row->addWidget(size);
            auto* remove = new QPushButton(QStringLiteral("Delete"));
            remove->setObjectName(QStringLiteral("Delete metatile %1").arg(position));
            connect(remove, &QPushButton::clicked, this, [this, position] { deleteMetatile({ position }); });
            row->addWidget(remove);
            metatileLayout->addLayout(row);
        }
    });
    // The new rows' Delete buttons never take Return for themselves.
    keepReturnForTheDefault(this);
    // A changed selection or list can make a typed name taken or free, or leave nothing to save,
    // so the buttons are judged again after each rebuild.
    refreshButtons();
}

// Runs on each edit of the input fields and at the end of refresh(). The choices field is merely
// hidden for the other kinds; its text remains and is back when "Choice" is picked again.
void TilePropertiesPanel::refreshButtons()
{
    const bool choice = m_newKind->currentData().toInt() == int(TileProperty::Kind::choice);
    m_newChoices->setVisible(choice);
    m_addProperty->setEnabled(canAddProperty());
    m_saveMetatile->setEnabled(canSaveMetatile());
}

// ---- Changes ----------------------------------------------------------------------

bool TilePropertiesPanel::write(const QString& actionName, std::string_view doing, std::vector<TileProperty> properties,
    std::vector<Metatile> metatiles)
{
    // Taken before the change, since it serves three times: for the wording of a refusal, for the
    // comparison afterwards and as the state that undo returns to.
    const ArtworkDocument::Layout before = m_artwork.layout();
    if (auto written = m_artwork.setTileData(std::move(properties), std::move(metatiles), m_id); !written) {
        // The controls go back to what the part holds, and the alert says
        // what the change would make and the limit (a refused change leaves
        // the lists here).
        const auto index = m_artwork.partIndex(m_id);
        const std::string text = refusalText(doing,
            index ? propertiesRefusal(written.error(), before.project, *index, properties, metatiles) : std::nullopt,
            written.error());
        refresh();
        // An alert from an earlier refusal is closed first, so that refusals in a row do not pile
        // up.
        if (m_alert)
            m_alert->close();
        m_alert = openAlert(this, QStringLiteral("Tile properties alert"), QString::fromStdString(text));
        return false;
    }
    // Only this part's lists changed, if anything did.
    const auto index = m_artwork.partIndex(m_id);
    // Undo is registered only if the part now differs from the snapshot, so setting a value the
    // tiles already have adds no empty undo step. Both sides use the same index, which relies on
    // the change leaving the order of the parts alone.
    if (index && !(m_artwork.project().parts()[size_t(*index)] == before.project.parts()[size_t(*index)]))
        m_artwork.registerUndo(before, actionName, m_undoStack);
    // True means "not refused", even if nothing changed; callers use it to decide whether to clear
    // the typed input.
    return true;
}

// Copies the part's properties, lets the callback edit the copy and writes it together with the
// unchanged metatiles, because the document takes both lists at once. The callback runs exactly
// once, before this returns, so it may capture locals by reference and move from them.
bool TilePropertiesPanel::changeProperties(
    const QString& actionName, std::string_view doing, const std::function<void(std::vector<TileProperty>&)>& change)
{
    const ProjectPart* current = shownPart();
    std::vector<TileProperty> properties = current ? current->properties : std::vector<TileProperty>();
    change(properties);
    return write(actionName, doing, std::move(properties), current ? current->metatiles : std::vector<Metatile>());
}

// The counterpart for metatiles: here the properties go along unchanged, and leaving them out
// would pass an empty list to the document.
bool TilePropertiesPanel::changeMetatiles(
    const QString& actionName, const std::function<void(std::vector<Metatile>&)>& change)
{
    const ProjectPart* current = shownPart();
    std::vector<Metatile> metatiles = current ? current->metatiles : std::vector<Metatile>();
    change(metatiles);
    return write(actionName, "Changing the metatiles", current ? current->properties : std::vector<TileProperty>(),
        std::move(metatiles));
}

void TilePropertiesPanel::setValue(int64_t value, size_t position, const std::string& name)
{
    // The selection is read when the control is used, not when its row was built, so the value
    // goes to the tiles selected at that moment.
    const std::vector<int64_t> tiles = selectedTiles().numbers;
    changeProperties(QStringLiteral("Set ") + QString::fromStdString(name), "Setting \u201C" + name + "\u201D",
        [&](std::vector<TileProperty>& properties) {
            // A control left over from a list that has changed since writes nothing.
            if (position < properties.size() && properties[position].name == name)
                properties[position].setValue(value, tiles);
        });
}

// Checks the conditions again instead of relying on the button being enabled, then builds the
// property from the trimmed name, the chosen kind and the parsed choices.
void TilePropertiesPanel::addProperty()
{
    if (!canAddProperty())
        return;
    const auto kind = TileProperty::Kind::Value(m_newKind->currentData().toInt());
    TileProperty property(trimmedSpacesAndTabs(m_newName->text()).toStdString(), kind, parsedChoices());
    // A refused property stays typed in.
    if (!changeProperties(QStringLiteral("Add Property"), "Adding a property",
            [&](std::vector<TileProperty>& properties) { properties.push_back(std::move(property)); }))
        return;
    // Clearing the name sends textChanged, which runs refreshButtons() and disables the button
    // again, as an empty name cannot be added.
    m_newName->clear();
    m_newChoices->clear();
}

void TilePropertiesPanel::deleteProperty(const std::set<size_t>& positions)
{
    changeProperties(
        QStringLiteral("Delete Property"), "Deleting properties", [&](std::vector<TileProperty>& properties) {
            // Erases from the highest position down, so the positions still to come keep their
            // meaning. For {1, 3}, entry 3 goes first and entry 1 has not moved; the other way
            // round, old entry 3 would have slid to 2. Positions past the end are skipped.
            for (auto position = positions.rbegin(); position != positions.rend(); ++position)
                if (*position < properties.size())
                    properties.erase(properties.begin() + std::ptrdiff_t(*position));
        });
}

// Turns the selected tile numbers into entries and makes a metatile with the selection's width and
// height. Any step that fails returns before the document is touched and leaves the name in its
// field.
void TilePropertiesPanel::saveMetatile()
{
    if (!canSaveMetatile())
        return;
    const TileNumbers selected = selectedTiles();
    std::vector<std::optional<TileEntry>> entries;
    // make() gives an optional, and the entries keep the order of the selected numbers.
    for (const int64_t tile : selected.numbers)
        entries.push_back(TileEntry::make(tile));
    // A tile number beyond what a cell can hold makes no metatile.
    if (std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return !entry; }))
        return;
    auto metatile = Metatile::make(trimmedSpacesAndTabs(m_metatileName->text()).toStdString(), selected.width,
        selected.height, std::move(entries));
    if (!metatile)
        return;
    // A save refused at a limit keeps the name, as one that makes no metatile does.
    if (changeMetatiles(QStringLiteral("Save Metatile"),
            [&](std::vector<Metatile>& metatiles) { metatiles.push_back(std::move(*metatile)); }))
        m_metatileName->clear();
}

void TilePropertiesPanel::deleteMetatile(const std::set<size_t>& positions)
{
    changeMetatiles(QStringLiteral("Delete Metatile"), [&](std::vector<Metatile>& metatiles) {
        // Goes from the highest position down for the same reason as deleteProperty(): each erase
        // shifts only the entries behind it.
        for (auto position = positions.rbegin(); position != positions.rend(); ++position)
            if (*position < metatiles.size())
                metatiles.erase(metatiles.begin() + std::ptrdiff_t(*position));
    });
}

} // namespace pixmoor
