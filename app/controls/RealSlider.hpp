#pragma once

#include <QSlider>

namespace pixmoor {

// A horizontal slider over real values from `minimum` to `maximum` in steps
// of `step`: the positions are minimum + k × step. Moving it emits edited()
// with the value of the new position; pressing and releasing the handle emit
// editingBegan() and editingEnded(), which bracket a drag as one edit.
// setValue() shows a value without emitting anything.
class RealSlider : public QSlider {
    Q_OBJECT
public:
    RealSlider(double minimum, double maximum, double step, QWidget* parent = nullptr);

    // A new range keeps the shown value where it still fits.
    void setRange(double minimum, double maximum, double step);
    void setValue(double value);
    double value() const;
    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    double step() const { return m_step; }
    // The value of a position, and the position nearest a value (clamped to the range).
    double valueAt(int position) const;
    int positionOf(double value) const;

signals:
    void edited(double value);
    void editingBegan();
    void editingEnded();

private:
    double m_minimum = 0;
    double m_maximum = 1;
    double m_step = 1;
};

} // namespace pixmoor
