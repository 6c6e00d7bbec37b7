/*
 * Builds a form whose fields write each change straight into the sheet's item and its list of
 * property rows, so that saving has little left to do but turn the rows into properties and hand
 * the item on. The rows' widgets are a disposable picture of that list: adding or deleting a row
 * changes the list first, then throws the widgets away and makes them anew. Text fields set their
 * own least width from what they hold, and widen the sheet with it.
 */
#include "app/maps/ItemSheet.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/ElidedText.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/shell/TypedNames.hpp"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

#include <algorithm>

namespace pixmoor {

namespace {

constexpr int lowestPosition = -4096;
constexpr int highestPosition = 65536;

// Gives a field room for its text or its placeholder, and never less than
// a short word's worth more than that: "health" or "Value" shows whole. A
// text longer than a third of the screen scrolls within the field.
void fitFieldToText(QLineEdit* field, int leastCharacters)
{
    // The result replaces the field's least width each time, so the width asked for shrinks again
    // when text is deleted.
    const QFontMetrics metrics(field->font());
    const QScreen* screen = field->screen();
    const int most = screen ? screen->availableGeometry().width() / 3 : 640;
    // A name may be a megabyte long: only what can show is measured.
    const int text = std::max(
        { elided::width(metrics, field->text(), most), elided::width(metrics, field->placeholderText(), most),
            metrics.horizontalAdvance(QLatin1Char('x')) * leastCharacters });
    // The frame and the text's margins inside it.
    QStyleOptionFrame option;
    option.initFrom(field);
    const QSize whole = field->style()->sizeFromContents(QStyle::CT_LineEdit, &option,
        QSize(text + 2 * metrics.horizontalAdvance(QLatin1Char(' ')), metrics.height()), field);
    // The padding and frame can push the width past the limit again, so it is cut once more: on a
    // screen area 1920 wide, text measured at 640 still gives 640.
    field->setMinimumWidth(std::min(whole.width(), screen ? most : whole.width()));
}

// Fits the field now and again whenever its text changes: the sheet grows
// (about its centre) as a longer name is typed, rather than scroll it.
void keepFieldFitted(QLineEdit* field, int leastCharacters)
{
    fitFieldToText(field, leastCharacters);
    // The field is the context as well as the sender, so the connection ends with it when
    // rebuildRows deletes its row.
    QObject::connect(
        field, &QLineEdit::textChanged, field, [field, leastCharacters] { fitFieldToText(field, leastCharacters); });
}

} // namespace

// The rows are taken from the item once, here; from then on m_item.properties stays as it came
// until saveItem writes the rows back.
ItemSheet::ItemSheet(const MapItem& item, std::function<void(MapItem)> save, QWidget* parent)
    : QDialog(parent)
    , m_save(std::move(save))
    , m_item(item)
    , m_rows(mapview::propertyRows(item))
{
    setObjectName(QStringLiteral("Item"));
    setWindowTitle(QStringLiteral("Item"));
    makeSheet(this);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QLineEdit* name = nameField(QString::fromStdString(m_item.name));
    name->setObjectName(QStringLiteral("Item name"));
    // Connected after the field is made with its text, so the name in m_item is rewritten when the
    // user edits it, not by opening the sheet.
    connect(name, &QLineEdit::textChanged, this, [this](const QString& text) { m_item.name = text.toStdString(); });
    QLineEdit* type = nameField(QString::fromStdString(m_item.type));
    type->setObjectName(QStringLiteral("Item type"));
    connect(type, &QLineEdit::textChanged, this, [this](const QString& text) { m_item.type = text.toStdString(); });
    keepFieldFitted(name, 16);
    keepFieldFitted(type, 16);
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Type"), type);
    // Each stepper shows its title and value once, as "X: 408".
    for (auto [axis, value] : { std::pair(0, &m_item.x), std::pair(1, &m_item.y) }) {
        auto* stepper = new QSpinBox;
        stepper->setObjectName(axis == 0 ? QStringLiteral("Item x") : QStringLiteral("Item y"));
        stepper->setAccessibleName(axis == 0 ? QStringLiteral("X") : QStringLiteral("Y"));
        stepper->setPrefix(axis == 0 ? QStringLiteral("X: ") : QStringLiteral("Y: "));
        stepper->setRange(lowestPosition, highestPosition);
        // Set before the handler is connected: a position outside the range shows clamped but is
        // kept unless the stepper changes. An x of 70000 shows as 65536 and is still saved as
        // 70000 if left alone.
        stepper->setValue(int(std::clamp<int64_t>(*value, lowestPosition, highestPosition)));
        // The pointer leads into m_item, which lives as long as the sheet that is the connection's
        // context.
        connect(stepper, &QSpinBox::valueChanged, this, [value](int now) { *value = now; });
        form->addRow(stepper);
    }
    column->addLayout(form);

    auto* section = new QGroupBox(QStringLiteral("Properties"));
    auto* sectionColumn = new QVBoxLayout(section);
    // rebuildRows fills this layout and m_rowsLayout holds no usable pointer before this line, so
    // the first call has to come later in the constructor.
    m_rowsLayout = new QVBoxLayout;
    sectionColumn->addLayout(m_rowsLayout);
    auto* add = new QPushButton(QStringLiteral("Add Property"));
    add->setObjectName(QStringLiteral("Add item property"));
    connect(add, &QPushButton::clicked, this, &ItemSheet::addRow);
    sectionColumn->addWidget(add, 0, Qt::AlignLeft);
    column->addWidget(section);

    auto* buttons = new QDialogButtonBox;
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel item"));
    QPushButton* saveButton = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(QStringLiteral("Save item"));
    saveButton->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &ItemSheet::saveItem);
    column->addWidget(buttons);
    confirmWithReturn(this);
    rebuildRows();
}

// Must run after each change to the number of rows, because the handlers made here hold their
// row's index. With three rows, deleting row 1 turns row 2 into row 1, and its new fields then
// write to index 1. Typed text survives, as it is already in m_rows.
void ItemSheet::rebuildRows()
{
    // takeAt hands over the layout item but the item does not own its widget, so both are deleted;
    // the widget takes its fields and their connections along.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (size_t index = 0; index < m_rows.size(); ++index) {
        auto* line = new QWidget;
        auto* fields = new QHBoxLayout(line);
        fields->setContentsMargins(0, 0, 0, 0);
        QLineEdit* key = nameField(m_rows[index].first);
        key->setPlaceholderText(QStringLiteral("Name"));
        key->setObjectName(QStringLiteral("Item property name %1").arg(index));
        QLineEdit* value = nameField(m_rows[index].second);
        value->setPlaceholderText(QStringLiteral("Value"));
        value->setObjectName(QStringLiteral("Item property value %1").arg(index));
        auto* remove = new QPushButton(QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("Delete item property %1").arg(index));
        connect(key, &QLineEdit::textChanged, this, [this, index](const QString& text) { m_rows[index].first = text; });
        connect(
            value, &QLineEdit::textChanged, this, [this, index](const QString& text) { m_rows[index].second = text; });
        connect(remove, &QPushButton::clicked, this, [this, index] {
            // After this handler returns: the button belongs to the row going away.
            QMetaObject::invokeMethod(
                this, [this, index] { deleteRow(index); }, Qt::QueuedConnection);
        });
        keepFieldFitted(key, 10);
        keepFieldFitted(value, 10);
        fields->addWidget(key, 1);
        fields->addWidget(value, 1);
        fields->addWidget(remove);
        m_rowsLayout->addWidget(line);
    }
}

void ItemSheet::addRow()
{
    // The new row is a pair of empty texts, so its two fields show their placeholders.
    m_rows.emplace_back();
    rebuildRows();
}

void ItemSheet::deleteRow(size_t index)
{
    // Delete buttons call this through the event queue, when the list may already be shorter than
    // it was at the click; an index past the end changes nothing.
    if (index >= m_rows.size())
        return;
    m_rows.erase(m_rows.begin() + std::ptrdiff_t(index));
    rebuildRows();
}

void ItemSheet::saveItem()
{
    // The name, type and position are already in m_item, so the rows are all that is left to bring
    // over.
    m_item.properties = mapview::savedProperties(m_rows);
    if (m_save)
        m_save(m_item);
    // The callback has returned by the time the sheet closes, and without a callback the sheet
    // closes as accepted all the same.
    accept();
}

} // namespace pixmoor
