#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace pixmoor {

// A segmented picker: one checkable button per choice in an exclusive group,
// side by side. A click emits chosen() with the choice's index; the owner
// stores it and shows the stored choice again with setCurrentIndex(), so a
// refused choice snaps back. setCurrentIndex() emits nothing.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString title;
        // An icon symbol shown before the title, or empty.
        std::string symbol;
    };

    SegmentedControl(const QString& accessibleName, std::vector<Item> items, QWidget* parent = nullptr);

    void setCurrentIndex(int index);
    // The checked choice, or -1.
    int currentIndex() const;
    int count() const;
    QAbstractButton* button(int index) const;

signals:
    void chosen(int index);

private:
    QButtonGroup* m_group = nullptr;
};

} // namespace pixmoor
