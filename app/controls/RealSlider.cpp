/*
 * Maps real values onto QSlider's whole positions, counted from 0. Values go in through
 * positionOf() and come out through valueAt(), which share the minimum, maximum and step.
 */
#include "app/controls/RealSlider.hpp"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace pixmoor {

RealSlider::RealSlider(double minimum, double maximum, double step, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setRange(minimum, maximum, step);
    connect(this, &QSlider::valueChanged, this, [this](int position) { emit edited(valueAt(position)); });
    connect(this, &QSlider::sliderPressed, this, &RealSlider::editingBegan);
    connect(this, &QSlider::sliderReleased, this, &RealSlider::editingEnded);
}

void RealSlider::setRange(double minimum, double maximum, double step)
{
    // Read first, because value() converts with the old range.
    const double shown = value();
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    m_step = step > 0 ? step : 1;
    const QSignalBlocker blocker(this);
    QSlider::setRange(0, int(std::lround((m_maximum - m_minimum) / m_step)));
    QSlider::setValue(positionOf(shown));
}

void RealSlider::setValue(double value)
{
    const QSignalBlocker blocker(this);
    QSlider::setValue(positionOf(value));
}

double RealSlider::value() const
{
    return valueAt(QSlider::value());
}

double RealSlider::valueAt(int position) const
{
    // Rounding the step count can overshoot: 0 to 10 by 4 gives positions 0 to 3, and 3 would mean
    // 12, so it is capped at 10.
    return std::min(m_maximum, m_minimum + position * m_step);
}

int RealSlider::positionOf(double value) const
{
    // NaN and both infinities go to the lowest position.
    if (!std::isfinite(value))
        return 0;
    const double clamped = std::clamp(value, m_minimum, m_maximum);
    return int(std::lround((clamped - m_minimum) / m_step));
}

} // namespace pixmoor
