/*
 * Builds the label and two buttons, and turns a press into a proposed value. The displayed value
 * moves only when the owner calls setValue(), so an owner that ignores stepped() leaves the
 * stepper unchanged.
 */
#include "app/controls/Stepper.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace pixmoor {

Stepper::Stepper(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_minus = new QToolButton(this);
    m_minus->setText(QStringLiteral("−"));
    m_minus->setAccessibleName(QStringLiteral("Decrement"));
    m_plus = new QToolButton(this);
    m_plus->setText(QStringLiteral("+"));
    m_plus->setAccessibleName(QStringLiteral("Increment"));
    layout->addWidget(m_label, 1);
    layout->addWidget(m_minus);
    layout->addWidget(m_plus);
    connect(m_minus, &QToolButton::clicked, this, [this] {
        if (m_value > m_minimum)
            emit stepped(m_value - 1);
    });
    connect(m_plus, &QToolButton::clicked, this, [this] {
        if (m_value < m_maximum)
            emit stepped(m_value + 1);
    });
    updateButtons();
}

void Stepper::setRange(int64_t minimum, int64_t maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum is raised to it: 5 and 2 become the single value 5.
    m_maximum = std::max(minimum, maximum);
    updateButtons();
}

void Stepper::setValue(int64_t value)
{
    // The value is not clamped. With a range of 1 to 8, a value of 9 disables + while − proposes
    // 8.
    m_value = value;
    updateButtons();
}

void Stepper::setText(const QString& text)
{
    m_label->setText(text);
    m_minus->setAccessibleDescription(text);
    m_plus->setAccessibleDescription(text);
}

QString Stepper::text() const
{
    return m_label->text();
}

void Stepper::updateButtons()
{
    m_minus->setEnabled(m_value > m_minimum);
    m_plus->setEnabled(m_value < m_maximum);
}

} // namespace pixmoor
