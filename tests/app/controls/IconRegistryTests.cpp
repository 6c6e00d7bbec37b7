#include "app/controls/ControlsTestSupport.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/SidePanel.hpp"

#include <QApplication>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// Colours of a dark window: light text on dark buttons.
QPalette darkColours()
{
    QPalette colours = QApplication::palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        colours.setColor(group, QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        colours.setColor(group, QPalette::Button, QColor(0x2e, 0x2e, 0x2e));
        colours.setColor(group, QPalette::ButtonText, QColor(0xe6, 0xe6, 0xe6));
    }
    return colours;
}

// The colour of the symbol a button shows: that of its most opaque pixel,
// or an invalid colour for no symbol.
QColor symbolColour(const QAbstractButton& button)
{
    const QImage symbol = button.icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
    QRgb most = 0;
    for (int y = 0; y < symbol.height(); ++y)
        for (int x = 0; x < symbol.width(); ++x)
            if (qAlpha(symbol.pixel(x, y)) > qAlpha(most))
                most = symbol.pixel(x, y);
    return qAlpha(most) > 128 ? QColor::fromRgb(qRgb(qRed(most), qGreen(most), qBlue(most))) : QColor();
}

TEST(IconRegistry, BoundSymbolFollowsTheColoursOfItsButton)
{
    QWidget dark;
    dark.setPalette(darkColours());
    QWidget light;
    auto* button = new QToolButton;
    ASSERT_TRUE(icons::setIcon(*button, "trash"));
    const QColor lightText = darkColours().color(QPalette::ButtonText);
    const QColor appText = QApplication::palette().color(QPalette::ButtonText);
    EXPECT_EQ(symbolColour(*button), appText);

    // Moved onto a dark control it turns light, and back again.
    button->setParent(&dark);
    EXPECT_EQ(symbolColour(*button), lightText);
    button->setParent(&light);
    EXPECT_EQ(symbolColour(*button), appText);
    // Colours set on the button itself count too.
    QPalette red = button->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    button->setPalette(red);
    EXPECT_EQ(symbolColour(*button), QColor(Qt::red));

    // A named tint holds whatever the colours; binding again replaces the
    // symbol and the tint.
    icons::setIcon(*button, "doc.on.doc", Qt::blue);
    button->setParent(&dark);
    button->setPalette(QPalette());
    EXPECT_EQ(symbolColour(*button), QColor(Qt::blue));
    EXPECT_EQ(button->icon().pixmap(16).toImage(), icons::pixmap("doc.on.doc", 16, Qt::blue).toImage());
    icons::setIcon(*button, "trash");
    EXPECT_EQ(symbolColour(*button), lightText);
    EXPECT_EQ(button->findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

    EXPECT_FALSE(icons::setIcon(*button, "no.such.symbol"));
    EXPECT_TRUE(button->icon().isNull());
}

// The side panel's symbols that take no colour of their own are light on the
// dark editing window.
TEST(IconRegistry, SidePanelSymbolsAreLightOnADarkWindow)
{
    testing::ManualTimers timers;
    auto editor = testing::controlsModel(TargetMode::spectrum);
    EditorViewState view;
    QWidget window;
    window.setPalette(darkColours());
    auto* panel = new SidePanel(*editor, view, &window, timers.factory());
    const QColor lightText = darkColours().color(QPalette::ButtonText);
    for (QToolButton* button : { panel->swapButton(), panel->brushButton() }) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(symbolColour(*button), lightText) << button->objectName().toStdString();
    }
    // A new brush symbol is drawn in the same colours.
    editor->setFilledShapes(true);
    editor->selectTool(PaintTool::rectangle);
    EXPECT_EQ(symbolColour(*panel->brushButton()), lightText);
}

} // namespace
} // namespace pixmoor
