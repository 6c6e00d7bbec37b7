#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace pixmoor {

// The pieces the preview sheets (colour replacement, brush transform) and the
// perspective sheet share.

// The sheet's top bar: "Cancel" at the leading end, the title in the middle,
// "Apply" (the default button) at the trailing end. The content column below
// it scrolls vertically and is returned: leading-aligned, 16 points between
// rows, 20 points of padding.
struct PreviewSheetFrame {
    QPushButton* cancel = nullptr;
    QPushButton* apply = nullptr;
    QVBoxLayout* column = nullptr;
};
PreviewSheetFrame buildDraftSheet(QWidget* panel, const QString& title);
// The same, with a minimum size that shows the pictures and the first
// controls without scrolling.
PreviewSheetFrame buildPreviewSheet(QWidget* panel, const QString& title);

// An indeterminate progress bar beside its label, shown while a preview is
// being computed. The label is a callout unless one is given.
class BusyRow : public QWidget {
public:
    explicit BusyRow(const QString& text, QWidget* parent = nullptr);
    explicit BusyRow(QLabel* label, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};

// A caption above a picture: the two columns of a before/after row.
QWidget* titledColumn(QLabel* title, QWidget* picture);

} // namespace pixmoor
