#pragma once

#include "document/TargetMode.hpp"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <string_view>
#include <vector>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace pixmoor {

class CustomizeToolbarDialog;
class EditorModel;
class EditorViewState;
class PopoverHost;
class ToolOptionsGroup;

// The items of the editor toolbar. Which of them a document shows follows its
// screen mode alone.
enum class ToolbarItem : uint8_t {
    toolOptions,
    spacer,
    symmetry,
    pixelGrid,
    cellGrid,
    frames,
    assets,
    paste,
    clear,
    tileProperties,
    previewFlips,
    writeInk,
    writePaper,
    writeBright,
    writeFlash,
    writePixel,
    writeBank,
};

// The items of a mode's default toolbar, in order (spacers included).
std::vector<ToolbarItem> toolbarItems(TargetMode mode);
// The identifier under which the editor toolbar's arrangement is stored.
inline QString editorToolbarIdentifier()
{
    return QStringLiteral("editor");
}
// The item's title where the items are listed to be arranged ("Paste",
// "Write INK", "Space").
QString toolbarItemTitle(ToolbarItem item);
// The symbol shown beside that title.
std::string_view toolbarItemSymbol(ToolbarItem item);
// The item's stable identifier ("tool-options", "write-ink"); empty for a spacer.
QString toolbarItemIdentifier(ToolbarItem item);
// The item's accessible name ("Symmetry", "Write INK"); empty for a spacer and the tool options.
QString toolbarItemName(ToolbarItem item);
// A write switch's title: "INK", "PAPER", "BRIGHT", "FLASH", "PIXEL", "BANK".
QString writeSwitchTitle(ToolbarItem item);
bool isWriteSwitch(ToolbarItem item);
bool writeSwitchOn(ToolbarItem item, const EditorModel& editor);
// Stores a write switch. The two switches of the 4-bit pattern modes refuse
// to turn off the last one that is on.
void setWriteSwitch(ToolbarItem item, bool on, EditorModel& editor);
// "8 × 8 attribute grid" in the attribute modes, else the drawing grid's
// spacing (the open drawing helpers draft's) and " drawing grid".
QString cellGridTitle(const EditorModel& editor);
// "Symmetry On" or "Symmetry Off".
QString symmetryTitle(const EditorModel& editor);
std::string_view symmetrySymbol(const EditorModel& editor);
std::string_view previewFlipsSymbol(const EditorModel& editor);
// The button that opens the items the bar has no room for (made by the bar).
QToolButton* overflowButton(const QToolBar& toolbar);

// Fills the editor toolbar from the model and keeps it in step: the items are
// made again when the document's screen mode or the stored arrangement
// changes, and re-synced on every other change. Which items show, and in
// which order, is the user's arrangement of the mode's items (the default
// until the bar is customised). Every item's widget carries its accessible
// name as objectName; its action carries the item identifier.
class EditorToolbar : public QObject {
    Q_OBJECT
public:
    EditorToolbar(QToolBar* toolbar, EditorModel& editor, EditorViewState& view);

    // The toolbar of the part editor shown in `window`, if one is shown.
    static EditorToolbar* shown(const QWidget* window);

    QToolBar* toolbar() const { return m_toolbar; }
    // The items in the toolbar now, in order, spacers included.
    const std::vector<ToolbarItem>& items() const { return m_items; }
    // The item's widget, or nullptr when the mode does not show it.
    QToolButton* button(ToolbarItem item) const;
    ToolOptionsGroup* toolOptions() const { return m_toolOptions; }
    // Whether the items show their symbols only, the bar being too narrow for
    // their titles.
    bool isCompact() const { return m_compact; }
    // The bar's width with every item's title shown, or with symbols only.
    int widthNeeded(bool compact) const;
    PopoverHost* symmetryPopover() const { return m_symmetryPopover; }
    // Opens the menu of the items the bar has no room for (as a press on its
    // overflow button does) and returns it.
    QMenu* showOverflow();
    void sync();
    // Opens the "Customize Toolbar" sheet over the bar's window (once).
    CustomizeToolbarDialog* customize();
    CustomizeToolbarDialog* customizeDialog() const;
    // The bar's context menu: "Customize Toolbar…". Opened by a right click
    // on the bar or an item without a menu of its own.
    QMenu* showContextMenu(const QPoint& globalPosition);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void fitWidth();
    void setCompact(bool compact);
    QToolButton* makeButton(ToolbarItem item);
    void addItem(ToolbarItem item);

    QToolBar* m_toolbar = nullptr;
    EditorModel& m_editor;
    EditorViewState& m_view;
    TargetMode m_mode;
    std::vector<ToolbarItem> m_items;
    std::map<ToolbarItem, QToolButton*> m_buttons;
    ToolOptionsGroup* m_toolOptions = nullptr;
    PopoverHost* m_symmetryPopover = nullptr;
    bool m_compact = false;
    QPointer<QMenu> m_overflowMenu;
    QPointer<QMenu> m_contextMenu;
    QPointer<CustomizeToolbarDialog> m_customize;
};

} // namespace pixmoor
