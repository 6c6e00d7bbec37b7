#pragma once

#include <QMenuBar>

namespace pixmoor {

// The menu bar of a document window. While it holds the keyboard (the Alt
// key alone gives it the keys, the arrow keys move along its titles) the
// title the keys are on is drawn as the style draws the title of an open
// menu: Fusion lights a title only while its menu is open, which would leave
// no sign that the next keys go to the bar and not to the field that had
// them. Escape, or a click, gives the keys back as before.
class WindowMenuBar final : public QMenuBar {
    Q_OBJECT
public:
    explicit WindowMenuBar(QWidget* parent = nullptr);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

} // namespace pixmoor
