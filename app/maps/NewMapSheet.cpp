/*
 * Runs the dialog that collects the values of a new map and passes the finished map to a callback.
 * The constructor builds the controls once, while each showing refills the name and the part lists
 * from the current project. Changes to the controls lead to one check that enables or disables
 * Create, and createMap repeats that check before it builds anything. The project callback must
 * already work during construction, because the constructor ends with this check.
 */
#include "app/maps/NewMapSheet.hpp"

#include "app/controls/NamePicker.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/maps/MapViewText.hpp"
#include "app/shell/TypedNames.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace pixmoor {

NewMapSheet::NewMapSheet(
    std::function<const Project&()> project, std::function<void(ProjectMap)> create, QWidget* parent)
    : QDialog(parent)
    , m_project(std::move(project))
    , m_create(std::move(create))
{
    setObjectName(QStringLiteral("New Map"));
    setWindowTitle(QStringLiteral("New Map"));
    makeSheet(this);
    // The fields are made without a parent; adding them to the dialog's layout makes the dialog
    // their owner.
    auto* form = new QFormLayout(this);
    m_name = nameField();
    m_name->setObjectName(QStringLiteral("New map name"));
    form->addRow(QStringLiteral("Name"), m_name);
    // Each stepper shows its title and value once, as "Width: 40 tiles".
    const auto stepper = [&](const QString& identifier, const QString& title, QSpinBox*& box, int initial) {
        box = new QSpinBox;
        box->setObjectName(identifier);
        box->setAccessibleName(title);
        box->setPrefix(title + QStringLiteral(": "));
        box->setSuffix(QStringLiteral(" tiles"));
        box->setRange(1, 1024);
        box->setValue(initial);
        form->addRow(box);
        // Connected only after the range and the value are set: their change signals would
        // otherwise call updateControls while m_createButton does not yet point to a button.
        connect(box, &QSpinBox::valueChanged, this, &NewMapSheet::updateControls);
    };
    stepper(QStringLiteral("New map width"), QStringLiteral("Width"), m_width, 40);
    stepper(QStringLiteral("New map height"), QStringLiteral("Height"), m_height, 32);
    m_tilePart = new NamePicker;
    m_tilePart->setObjectName(QStringLiteral("New map tile part"));
    form->addRow(QStringLiteral("Tiles"), m_tilePart);
    m_spritePart = new NamePicker;
    m_spritePart->setObjectName(QStringLiteral("New map sprite part"));
    form->addRow(QStringLiteral("Sprites"), m_spritePart);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("New map cancel"));
    m_createButton = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    m_createButton->setObjectName(QStringLiteral("New map create"));
    m_createButton->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_createButton, &QPushButton::clicked, this, &NewMapSheet::createMap);
    connect(m_name, &QLineEdit::textChanged, this, &NewMapSheet::updateControls);
    connect(m_tilePart, &QComboBox::currentIndexChanged, this, &NewMapSheet::updateControls);
    form->addRow(buttons);
    confirmWithReturn(this);
    updateControls();
}

// Name and tile part start anew at each showing, while width and height keep what was last
// entered.
void NewMapSheet::showEvent(QShowEvent* event)
{
    const Project& project = m_project();
    m_name->setText(mapview::proposedMapName(project));
    // Keeps the chosen sprite part where it is still offered.
    const QString sprite = m_spritePart->currentData().toString();
    m_tilePart->clear();
    for (const QString& name : mapview::tilePartChoices(project))
        m_tilePart->addName(name, name);
    // findData gives -1 when no part fits, which leaves nothing selected; the part name then reads
    // as empty and Create stays disabled.
    m_tilePart->setCurrentIndex(m_tilePart->findData(mapview::initialTilePart(project)));
    m_spritePart->clear();
    // The empty data marks "no sprite part"; createMap turns it into nullopt.
    m_spritePart->addItem(QStringLiteral("None"), QString());
    for (const QString& name : mapview::spritePartChoices(project))
        m_spritePart->addName(name, name);
    // A sprite part that is gone is found at -1, and the max turns that into 0, the "None" entry.
    m_spritePart->setCurrentIndex(std::max(m_spritePart->findData(sprite), 0));
    // Run once more when all fields are filled, since the signals sent during refilling saw a
    // half-filled sheet.
    updateControls();
    QDialog::showEvent(event);
}

bool NewMapSheet::canCreate() const
{
    return mapview::canCreateMap(m_project(), m_name->text(), m_tilePart->currentData().toString());
}

void NewMapSheet::updateControls()
{
    m_createButton->setEnabled(canCreate());
}

void NewMapSheet::createMap()
{
    // Checked here too, as this method is public and can be called without the button.
    if (!canCreate())
        return;
    const std::string name = MapEditorModel::trimmedName(m_name->text().toStdString());
    const QString sprite = m_spritePart->currentData().toString();
    ProjectMap map(name, m_width->value(), m_height->value(), m_tilePart->currentData().toString().toStdString(),
        sprite.isEmpty() ? std::nullopt : std::optional(sprite.toStdString()));
    if (m_create)
        m_create(std::move(map));
    // The sheet closes whatever became of the map, because the callback returns no result.
    accept();
}

} // namespace pixmoor
