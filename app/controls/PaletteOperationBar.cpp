/*
 * Offers the palette operations and the clear, undo and revert commands, and shows which operation
 * is armed. A toggle only stores a pending operation in EditorModel; selectPaletteEntry() applies
 * it when a foreground entry is clicked. Every change of the model runs sync(), which sets the
 * toggles, the enabled states and the hint from it. Coming on screen sets the palette that Revert
 * returns to, and being hidden by the program disarms a pending operation.
 */
#include "app/controls/PaletteOperationBar.hpp"

#include "app/controls/IconRegistry.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "editor/EditorModel.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace pixmoor {

namespace {

// Indexed by PaletteOperation::value(), so the order here must follow those values, and a new
// operation needs its own symbol.
constexpr const char* operationSymbols[] = { "doc.on.doc", "arrow.left.arrow.right", "arrow.left.and.right" };

} // namespace

PaletteOperationBar::PaletteOperationBar(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("paletteOperationBar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(panel::divider());

    auto* row = new QHBoxLayout;
    for (PaletteOperation operation : PaletteOperation::allCases()) {
        // The copy supplies the terminating null that button() needs, which a string view does not
        // promise.
        const std::string title(operation.rawValue());
        QToolButton* toggle = button(title.c_str(), operationSymbols[operation.value()]);
        toggle->setCheckable(true);
        connect(toggle, &QToolButton::clicked, this, [this, operation] {
            // The same button again disarms; another replaces the pending operation.
            const bool same = m_editor.pendingPaletteOperation() == operation;
            // The explicit optional gives both branches of the conditional one type.
            m_editor.setPendingPaletteOperation(same ? std::nullopt : std::optional<PaletteOperation>(operation));
        });
        m_operations[operation.value()] = toggle;
        row->addWidget(toggle);
    }
    m_clear = button("Clear", "paintbrush.fill");
    connect(m_clear, &QToolButton::clicked, this, [this] {
        const PixelDocument& document = m_editor.document();
        const uint8_t index = m_editor.settings().index;
        // The command passes on the colour stored at the foreground index, not the index. An index
        // past the end of a shorter palette does nothing.
        if (index < document.palette.size())
            m_editor.clearPalette(document.palette[index]);
    });
    m_undo = button("Undo", "arrow.uturn.backward");
    connect(m_undo, &QToolButton::clicked, this, [this] { m_editor.undo(); });
    m_revert = button("Revert", "arrow.counterclockwise");
    connect(m_revert, &QToolButton::clicked, this, [this] {
        if (m_paletteAtOpen)
            m_editor.setPalette(*m_paletteAtOpen);
    });
    for (QToolButton* command : { m_clear, m_undo, m_revert })
        row->addWidget(command);
    row->addStretch(1);
    layout->addLayout(row);

    // The hint and the spread picker share one widget, so sync() can hide both in one call.
    m_hintRow = new QWidget(this);
    auto* hint = new QHBoxLayout(m_hintRow);
    hint->setContentsMargins(0, 0, 0, 0);
    m_hint = panel::caption();
    hint->addWidget(m_hint, 1);
    std::vector<SegmentedControl::Item> models;
    for (SpreadModel model : SpreadModel::allCases())
        models.push_back({ QString::fromUtf8(model.rawValue()), {} });
    m_spreadPicker = new SegmentedControl(QStringLiteral("Spread in"), std::move(models), m_hintRow);
    m_spreadPicker->setObjectName(QStringLiteral("Spread model"));
    connect(m_spreadPicker, &SegmentedControl::chosen, this, [this](int index) {
        const auto cases = SpreadModel::allCases();
        if (index >= 0 && size_t(index) < cases.size())
            m_editor.setSpreadModel(cases[size_t(index)]);
        // Shows the model's own value again after the choice; the picker is updated only while an
        // operation is pending.
        sync();
    });
    hint->addWidget(m_spreadPicker);
    layout->addWidget(m_hintRow);

    connect(&editor, &EditorModel::changed, this, &PaletteOperationBar::sync);
    // The baseline must exist before the first sync(), which compares it with the current palette
    // to set Revert.
    m_paletteAtOpen = editor.document().pixmoorPalette();
    sync();
}

PaletteOperationBar::~PaletteOperationBar() = default;

QToolButton* PaletteOperationBar::button(const char* title, const char* symbol)
{
    auto* button = new QToolButton(this);
    const QString name = QString::fromLatin1(title);
    button->setObjectName(QStringLiteral("Palette ") + name);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setText(name);
    // Without an icon for the symbol the button falls back to its text; the name is in the tooltip
    // and accessible name either way.
    if (icons::setIcon(*button, symbol)) {
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    button->setFixedSize(32, 24);
    return button;
}

QToolButton* PaletteOperationBar::operationButton(PaletteOperation operation) const
{
    return m_operations[operation.value()];
}

// Spontaneous show events come from the window system, as when a minimised window is restored.
// They keep the earlier baseline, so changes made before minimising can still be reverted.
void PaletteOperationBar::showEvent(QShowEvent* event)
{
    // Each time the bar comes on screen, Revert's baseline is the palette as it is now.
    if (!event->spontaneous())
        m_paletteAtOpen = m_editor.document().pixmoorPalette();
    QWidget::showEvent(event);
    sync();
}

void PaletteOperationBar::hideEvent(QHideEvent* event)
{
    // Minimising the window leaves the operation armed; hiding the bar from the program cancels
    // it, so no later click applies an operation the user cannot see.
    if (!event->spontaneous())
        cancelPending();
    QWidget::hideEvent(event);
}

void PaletteOperationBar::cancelPending()
{
    // Writes only when something is armed, which spares the model a needless set.
    if (m_editor.pendingPaletteOperation())
        m_editor.setPendingPaletteOperation(std::nullopt);
}

void PaletteOperationBar::sync()
{
    const std::optional<PaletteOperation> pending = m_editor.pendingPaletteOperation();
    for (PaletteOperation operation : PaletteOperation::allCases()) {
        QToolButton* toggle = m_operations[operation.value()];
        // An empty optional equals no operation, so with nothing pending every toggle is
        // unchecked. This also corrects the check state a button gave itself when clicked.
        const bool armed = pending == operation;
        toggle->setChecked(armed);
        icons::setIcon(
            *toggle, operationSymbols[operation.value()], armed ? palette().color(QPalette::Highlight) : QColor());
    }
    m_undo->setEnabled(m_editor.canUndo());
    // Revert is available only while the palette differs from the baseline, so it starts disabled
    // each time the program shows the bar.
    m_revert->setEnabled(m_paletteAtOpen && *m_paletteAtOpen != m_editor.document().pixmoorPalette());
    m_hintRow->setVisible(pending.has_value());
    // The hint and picker are left as they were when nothing is pending, since their row is
    // hidden.
    if (pending) {
        QString title = QString::fromUtf8(pending->rawValue()).toLower();
        m_hint->setText(QStringLiteral("Tap the entry to %1 with index %2.").arg(title).arg(m_editor.settings().index));
        m_spreadPicker->setVisible(*pending == PaletteOperation::spread);
        const auto cases = SpreadModel::allCases();
        // Looks up the position of the model's spread setting, which is also its segment because
        // the segments were added in the same order.
        for (size_t index = 0; index < cases.size(); ++index)
            if (cases[index] == m_editor.spreadModel())
                m_spreadPicker->setCurrentIndex(int(index));
    }
}

} // namespace pixmoor
