/*
 * Builds the plain Qt widgets that options panels are put together from. The text styles go
 * through one label() helper, so a style comes down to a size factor and a colour choice. Nothing
 * here keeps state between calls. Apart from column(), whose layout belongs to the given owner,
 * the widgets come back without a parent, and the caller takes them over, usually by adding them
 * to a layout.
 */
#include "app/controls/PanelParts.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pixmoor::panel {

namespace {
constexpr qreal captionScale = 0.85;

QLabel* label(const QString& content, qreal scale, bool secondary, bool bold = false)
{
    auto* result = new QLabel(content);
    result->setWordWrap(true);
    // Plain text is set because QLabel otherwise detects rich text, and a title holding markup
    // characters would lose them.
    result->setTextFormat(Qt::PlainText);
    QFont font = result->font();
    // Scales the label's default font: from 10 points, 0.85 gives 8.5, which the floating-point
    // size keeps.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    result->setFont(font);
    if (secondary) {
        // Only the opacity changes, so the secondary colour follows the label's own text colour,
        // light or dark.
        QPalette palette = result->palette();
        QColor colour = palette.color(QPalette::WindowText);
        colour.setAlphaF(0.6);
        palette.setColor(QPalette::WindowText, colour);
        result->setPalette(palette);
    }
    return result;
}
} // namespace

QVBoxLayout* column(QWidget* owner, int spacing, int padding)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return layout;
}

QWidget* header(const QString& title, std::function<void()> done, QPushButton** doneButton)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label(title, 1.1, false, true));
    layout->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("Done"), row);
    // The callback must hold a function, since calling an empty std::function throws. With the row
    // as context, the connection ends when the row is destroyed.
    QObject::connect(button, &QPushButton::clicked, row, [done = std::move(done)] { done(); });
    layout->addWidget(button);
    if (doneButton)
        *doneButton = button;
    return row;
}

QLabel* text(const QString& content)
{
    return label(content, 1.0, false);
}

QLabel* callout(const QString& content)
{
    return label(content, 0.95, false);
}

QLabel* caption(const QString& content)
{
    return label(content, captionScale, true);
}

QLabel* subheadline(const QString& content)
{
    return label(content, 0.95, false);
}

QLabel* warning(const QString& content)
{
    QLabel* result = label(content, 0.95, false);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, QColor(220, 50, 47));
    result->setPalette(palette);
    return result;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QWidget* draftBar(const QString& title, QPushButton*& cancel, QPushButton*& apply)
{
    auto* bar = new QWidget;
    auto* layout = new QHBoxLayout(bar);
    cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    apply = new QPushButton(QStringLiteral("Apply"), bar);
    apply->setDefault(true);
    // In a dialog a focused auto-default button takes the Enter key; with this off, Enter still
    // goes to Apply while Cancel has the focus.
    cancel->setAutoDefault(false);
    layout->addWidget(cancel);
    layout->addStretch(1);
    layout->addWidget(subheadline(title));
    layout->addStretch(1);
    layout->addWidget(apply);
    return bar;
}

QFont captionFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * captionScale);
    return font;
}

QWidget* labelled(const QString& title, QWidget* control)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text(title));
    // The stretch gives the control the width that the label leaves.
    layout->addWidget(control, 1);
    return row;
}

} // namespace pixmoor::panel
