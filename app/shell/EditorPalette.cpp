#include "app/shell/EditorPalette.hpp"

#include "app/controls/IconRegistry.hpp"

#include <QColor>
#include <QEvent>
#include <QStyle>
#include <QWidget>

namespace pixmoor {

namespace {

class DarkPopup : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            static_cast<QWidget*>(watched)->setPalette(darkEditorPalette());
        return QObject::eventFilter(watched, event);
    }
};

// The program's look, drawing the toolbar's overflow button with the
// program's own symbol: the style's picture is a PNG, whose decoding loads
// every image format plugin as the first toolbar is made.
class EditorStyle final : public EditorLookStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return icons::icon("chevron.forward.2",
                widget ? widget->palette().color(QPalette::Active, QPalette::ButtonText) : QColor());
        return EditorLookStyle::standardIcon(which, option, widget);
    }
};

} // namespace

void useEditorAppearance()
{
    applyEditorAppearance(new EditorStyle);
}

QIcon darkEditorIcon(std::string_view symbol)
{
    return icons::icon(symbol, darkEditorPalette().color(QPalette::Active, QPalette::ButtonText));
}

void keepDarkEditorColours(QWidget& popup)
{
    popup.setPalette(darkEditorPalette());
    popup.installEventFilter(new DarkPopup(&popup));
}

} // namespace pixmoor
