/*
 * Checks that widgets outside the canvas take on the editor's dark scheme: the project sidebar,
 * the menus, a sheet and the symbols in a panel's menu. The fixture swaps the application-wide
 * style and palette for the editor's and restores them afterwards, because both are shared by the
 * whole test program. Each test opens a window on a map, reaches the widgets by object name or
 * through the menu bar, and judges palettes and icon pixels by lightness.
 */
#include "app/maps/MapEditorView.hpp"
#include "app/shell/ActiveEditor.hpp"
#include "app/shell/ArtworkDocument.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/EditorPalette.hpp"
#include "app/shell/ProjectWindow.hpp"
#include "editor/EditorModel.hpp"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pixmoor {
namespace {

// Gives the program the editor's appearance for one test and the test
// program's own back afterwards.
class EditorAppearance : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_palette = QApplication::palette();
        // Remembered by name rather than by pointer, because QApplication::setStyle() deletes the
        // style it replaces. Both values must be read before useEditorAppearance() changes them.
        m_style = QApplication::style()->name();
        useEditorAppearance();
    }
    void TearDown() override
    {
        // The window goes while the editor's style is still in place, and the shared active editor
        // is cleared so that the next test does not inherit one.
        m_window.reset();
        ActiveEditor::shared().setEditor(nullptr);
        // create() returns null for a name it does not know; the current style then stays.
        if (QStyle* style = QStyleFactory::create(m_style))
            QApplication::setStyle(style);
        // Set after the style, so that the saved colours have the last word whatever the style
        // switch did to the palette.
        QApplication::setPalette(m_palette);
    }

    // A window over a tile part and a map, showing the map.
    DocumentWindow& openMapWindow()
    {
        auto artwork = std::make_unique<ArtworkDocument>(
            Project::fromParts({ ProjectPart { "T", PixelDocument(TargetMode::tiles4), {}, {}, {} } },
                { ProjectMap("M", 2, 2, "T", std::nullopt) })
                .value());
        m_window = std::make_unique<DocumentWindow>(std::move(artwork));
        m_window->show();
        // Choosing the map only changes the artwork; processing events afterwards lets the window
        // catch up before a test looks for its views.
        m_window->artwork().setCurrentMapID(m_window->artwork().mapIDs()[0]);
        QApplication::processEvents();
        return *m_window;
    }

    // Dark ground with light text, as in the editor.
    static void expectDark(const QWidget& widget, const char* what)
    {
        // Lightness runs from 0 to 255. Grounds below 80 and text above 180 guarantee a distance
        // of more than 100 between them, without tying the test to exact colours.
        const QPalette& colours = widget.palette();
        EXPECT_LT(colours.color(QPalette::Window).lightness(), 80) << what;
        EXPECT_LT(colours.color(QPalette::Base).lightness(), 80) << what;
        EXPECT_GT(colours.color(QPalette::WindowText).lightness(), 180) << what;
        EXPECT_GT(colours.color(QPalette::Text).lightness(), 180) << what;
        EXPECT_GT(colours.color(QPalette::ButtonText).lightness(), 180) << what;
    }

    QPalette m_palette;
    QString m_style;
    std::unique_ptr<DocumentWindow> m_window;
};

TEST_F(EditorAppearance, SidebarMenusAndSheetsShareTheEditorsScheme)
{
    DocumentWindow& window = openMapWindow();
    auto* sidebar = window.findChild<QWidget*>(QStringLiteral("Project sidebar"));
    ASSERT_NE(sidebar, nullptr);
    expectDark(*sidebar, "sidebar");
    for (QAction* entry : window.menuBar()->actions())
        if (QMenu* menu = entry->menu())
            expectDark(*menu, qPrintable(entry->text()));
    // A sheet over the window.
    window.artwork().selectPart(window.artwork().partIDs()[0]);
    QApplication::processEvents();
    EditorModel* editor = window.projectWindow().focusedEditor();
    ASSERT_NE(editor, nullptr);
    editor->beginColourReplacement();
    QApplication::processEvents();
    auto* sheet = window.findChild<QDialog*>(QStringLiteral("Colour replacement sheet"));
    ASSERT_NE(sheet, nullptr);
    expectDark(*sheet, "sheet");
    // Closes the sheet and lets the window handle that before the fixture destroys it.
    sheet->reject();
    QApplication::processEvents();
}

// The symbols of the Layers panel's "+" menu are drawn light for the dark
// editor: the menu they open in is dark too, so they stand out of it.
TEST_F(EditorAppearance, LayerMenuSymbolsStandOutOfTheirMenu)
{
    DocumentWindow& window = openMapWindow();
    MapEditorView* view = window.projectWindow().focusedMapView();
    ASSERT_NE(view, nullptr);
    auto* add = view->findChild<QToolButton*>(QStringLiteral("Add layer"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(add->menu(), nullptr);
    QMenu& menu = *add->menu();
    // The menu has not been opened, and Qt polishes a widget only when it is first shown. Asking
    // for it here makes the palette read below the one the user would see.
    menu.ensurePolished();
    const QColor ground = menu.palette().color(QPalette::Window);
    ASSERT_FALSE(menu.actions().isEmpty());
    for (QAction* action : menu.actions()) {
        // In this format the colour is stored apart from its alpha, and the loop does the
        // weighting itself.
        const QImage symbol = action->icon().pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32);
        // The average of the symbol's drawn pixels against the menu's ground.
        double lightness = 0, weight = 0;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x) {
                const QColor pixel = symbol.pixelColor(x, y);
                // Weighting by alpha keeps empty pixels out of the average. A white pixel at half
                // alpha adds 0.5 to both sums and still averages 0.5 / 0.5 = 1, while a clear one
                // adds nothing to either.
                lightness += pixel.lightnessF() * pixel.alphaF();
                weight += pixel.alphaF();
            }
        // A symbol with no drawn pixel would make the next line divide by zero, so the test stops
        // here.
        ASSERT_GT(weight, 0) << qPrintable(action->text());
        // lightnessF() runs from 0 to 1, so the symbol must differ from the ground by more than
        // two fifths of the range.
        EXPECT_GT(std::abs(lightness / weight - ground.lightnessF()), 0.4) << qPrintable(action->text());
        EXPECT_GT(menu.palette().color(QPalette::WindowText).lightness(), 180) << qPrintable(action->text());
    }
}

} // namespace
} // namespace pixmoor
