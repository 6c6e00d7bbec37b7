#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QToolButton;

namespace pixmoor {

// A stepper: a label followed by − and + buttons that step an integer by one
// within a range. The stepper keeps no value of its own beyond the one last
// shown: a press emits stepped() with the next value, and the owner stores it
// and shows the stored value again with setValue() (so a refused step changes
// nothing). A button is disabled at its end of the range.
class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);

    void setRange(int64_t minimum, int64_t maximum);
    void setValue(int64_t value);
    void setText(const QString& text);
    int64_t value() const { return m_value; }
    int64_t minimum() const { return m_minimum; }
    int64_t maximum() const { return m_maximum; }
    QString text() const;
    QToolButton* decrementButton() const { return m_minus; }
    QToolButton* incrementButton() const { return m_plus; }

signals:
    void stepped(int64_t value);

private:
    void updateButtons();

    QLabel* m_label = nullptr;
    QToolButton* m_minus = nullptr;
    QToolButton* m_plus = nullptr;
    int64_t m_minimum = 0;
    int64_t m_maximum = 0;
    int64_t m_value = 0;
};

} // namespace pixmoor
