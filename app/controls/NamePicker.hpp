#pragma once

#include <QComboBox>
#include <QString>
#include <QVariant>

namespace pixmoor {

// A picker of names (a project's parts): the open list shows each name as a
// menu item does (as much of it as a third of the screen holds), and the
// closed picker its chosen name in the room it has, ending in "…" where it
// cuts it, with the whole name in its tooltip then. It asks for its names'
// width as the list shows them but makes do with a few characters, so a long
// name never sets its window's least width.
class NamePicker : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString shownText READ shownText)
public:
    explicit NamePicker(QWidget* parent = nullptr);

    // Adds `name` with `data`.
    void addName(const QString& name, const QVariant& data);
    // What the closed picker shows of its chosen name.
    QString shownText() const;
    // The chosen name, whole.
    QString currentName() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pixmoor
