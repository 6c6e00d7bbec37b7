/*
 * Builds a column of controls over an editor model and a view state, and keeps it in step with
 * both. Clicks call the model or set the view state, and the two changed signals come back to
 * sync(), which re-reads the model into buttons and wells, and syncPresentation(), which opens or
 * closes popovers and the colour sheet to match the view state. The tool and view buttons share
 * one height, recomputed whenever the scroll area's viewport is resized. The constructor has to
 * build the controls before its first sync, because both sync methods use the child pointers
 * without checking most of them.
 */
#include "app/controls/SidePanel.hpp"

#include "app/controls/BrushSettingsPanel.hpp"
#include "app/controls/ColourPopup.hpp"
#include "app/controls/EditorViewState.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/ToolOptionPopovers.hpp"
#include "editor/EditorModel.hpp"

#include <QAccessible>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyleOptionToolButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace pixmoor {

namespace {

// Full height of a grid button and the upper limit in fitButtonsToHeight(); the brush and swap
// buttons use it as their minimum height.
constexpr int buttonHeight = 44;
// The tool and view buttons give up height down to this before their grid
// scrolls, so that a window on a 720-line screen shows all of them.
constexpr int compactButtonHeight = 28;

// Symbols on the rounded labels are light: the labels are dark grey or the accent colour.
const QColor roundedIconTint(235, 235, 235);

// The rounded icon label of the tool and view buttons: a symbol on a rounded
// rectangle, in the accent colour while selected, a lighter grey while
// pressed, else a dark grey. Painted here rather than through a style sheet,
// which would bring a style sheet style and its parsed rules to every button.
class RoundedIconButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Draws the background and then only the style's label, so the style adds no frame or checked
    // look of its own. Pressed is tested before checked, so a selected button still shows the
    // press.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor fill(56, 56, 56);
        if (isDown())
            fill = QColor(80, 80, 80);
        else if (isChecked())
            fill = palette().color(QPalette::Highlight);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
        // Smoothing is wanted for the rounded corners only; it goes off again before the style
        // draws the icon with the same painter.
        painter.setRenderHint(QPainter::Antialiasing, false);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        style()->drawControl(QStyle::CE_ToolButtonLabel, &option, &painter, this);
    }
};

QToolButton* roundedIconButton(const QString& title, QWidget* parent)
{
    auto* button = new RoundedIconButton(parent);
    button->setObjectName(title);
    button->setAccessibleName(title);
    button->setToolTip(title);
    // A click on a checkable button flips its checked state before clicked() arrives, so the click
    // handlers call sync() to put back what the model says.
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    // A starting value: fitButtonsToHeight() replaces it once the viewport's height is known.
    button->setFixedHeight(buttonHeight);
    button->setMinimumWidth(10);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Ink and paper are resolved through the bright and flash settings, with the flag telling paper
// from ink; the other two targets are looked up directly by colour index. The array starts zeroed,
// so a target outside the four cases would give black.
QColor wellColour(const EditorModel& editor, ColourTarget target)
{
    const PixelDocument& document = editor.document();
    const PaintSettings& settings = editor.settings();
    std::array<uint8_t, 3> rgb {};
    switch (target) {
    case ColourTarget::ink: rgb = document.spectrumRGB(settings.ink, false, settings.bright, settings.flash); break;
    case ColourTarget::paper: rgb = document.spectrumRGB(settings.paper, true, settings.bright, settings.flash); break;
    case ColourTarget::next: rgb = document.rgb(settings.index); break;
    case ColourTarget::nextBackground: rgb = document.rgb(editor.backgroundColour()); break;
    }
    return QColor(rgb[0], rgb[1], rgb[2]);
}

// A colour well: a swatch of its target's colour, outlined while it is the
// drawing colour.
class ColourWellButton final : public QToolButton {
public:
    ColourWellButton(QSize size, QWidget* parent)
        : QToolButton(parent)
    {
        setFixedSize(size);
        setAutoRaise(true);
    }
    // Hides QWidget::show() for calls made through this type. It stores what paintEvent() needs
    // and schedules a repaint, so calling it on each sync is cheap.
    void show(const QColor& colour, bool drawing)
    {
        m_colour = colour;
        m_drawing = drawing;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so half of the 3-wide outline falls outside it. The 1.5
        // inset keeps that half inside the widget: a 64 by 52 well draws a 61 by 49 path whose
        // outline just reaches the edges.
        const QRectF area = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(
            QPen(m_drawing ? palette().color(QPalette::Highlight) : QColor(110, 110, 110), m_drawing ? 3.0 : 1.0));
        painter.setBrush(m_colour);
        painter.drawRoundedRect(area, 4, 4);
    }

private:
    QColor m_colour;
    bool m_drawing = false;
};

} // namespace

SidePanel::SidePanel(EditorModel& editor, EditorViewState& view, QWidget* parent, TimerFactory timers)
    : QWidget(parent)
    , m_editor(editor)
    , m_view(view)
{
    setObjectName(QStringLiteral("sidePanel"));
    // The window's column gives the width (116) and the padding around it.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    buildBrushButton();
    layout->addSpacing(6);
    layout->addWidget(m_brushButton);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("toolGrid"));
    // The content follows the viewport's width, which lets the expanding buttons share it, and
    // grows taller than the viewport only when its minimum height demands it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(buildToolGrid(timers));
    // The viewport is watched rather than the panel, since its height is what the grid really gets
    // after the brush button and wells have taken theirs.
    scroll->viewport()->installEventFilter(this);
    m_scroll = scroll;
    layout->addWidget(scroll, 1);
    layout->addWidget(divider(this));
    layout->addWidget(buildWells());
    layout->addSpacing(8);

    // The sheet starts empty and untitled; syncPresentation() gives it a title and content for
    // each target. Dismissal by the user clears the view state, so the same well can be opened
    // again.
    m_colourSheet = new SheetHost(QString(), this);
    m_colourSheet->setObjectName(QStringLiteral("colourPopupSheet"));
    connect(m_colourSheet, &SheetHost::dismissed, this, [this] { m_view.setColourPopup(std::nullopt); });

    connect(&editor, &EditorModel::changed, this, [this] { sync(); });
    connect(&view, &EditorViewState::changed, this, [this] { syncPresentation(); });
    // The signals report later changes only, so the first state is read here.
    sync();
    syncPresentation();
}

SidePanel::~SidePanel()
{
    // The colour popup commits its open live edit as it goes, which the panel
    // hears; it goes while the panel is still whole.
    delete std::exchange(m_colourSheet, nullptr);
}

// The click only sets a flag in the view state. The popover is bound to that flag through a getter
// and a closing callback, so it can also be opened by other code that sets the flag.
void SidePanel::buildBrushButton()
{
    m_brushButton = new QToolButton(this);
    m_brushButton->setObjectName(QStringLiteral("Brush size and shape"));
    m_brushButton->setAccessibleName(QStringLiteral("Brush size and shape"));
    m_brushButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_brushButton->setIconSize(QSize(16, 16));
    m_brushButton->setMinimumHeight(buttonHeight);
    m_brushButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_brushButton->setFont(panel::captionFont(m_brushButton->font()));
    connect(m_brushButton, &QToolButton::clicked, this, [this] { m_view.setShowBrushes(true); });

    m_brushPopover = new PopoverHost(360, 760, this);
    m_brushPopover->setObjectName(QStringLiteral("brushPopoverHost"));
    m_brushPopover->setContentMaker([this] { return new BrushSettingsPanel(m_editor, m_view); });
    m_brushPopover->bind(
        m_brushButton, PopoverHost::Placement::leading, [this] { return m_view.showBrushes(); },
        [this] { m_view.setShowBrushes(false); });
}

// Returns the content without a parent; QScrollArea::setWidget() takes ownership of it. Buttons
// fill two columns row by row: index 5 goes to row 2, column 1.
QWidget* SidePanel::buildToolGrid(const TimerFactory& timers)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tools = new QGridLayout;
    tools->setVerticalSpacing(6);
    tools->setHorizontalSpacing(6);
    const auto& order = toolOrder();
    for (size_t index = 0; index < order.size(); ++index) {
        const PaintTool tool = order[index];
        QToolButton* button = roundedIconButton(toolTitle(tool), content);
        tools->addWidget(button, int(index / 2), int(index % 2));
        m_toolButtons[tool.value()] = button;
        // Clicking the current tool would leave its button unchecked, and selecting it again need
        // not change the model, so sync() is called directly instead of relying on the changed
        // signal.
        connect(button, &QToolButton::clicked, this, [this, tool] {
            m_editor.selectTool(tool);
            sync();
        });
        // Tools without options get neither a press recognizer nor a popover, which is why
        // toolPopover() can return null.
        if (!hasToolOptions(tool))
            continue;
        // Each recognizer gets its own timer from the factory, or null when no factory was given.
        auto* recognizer = new LongPressRecognizer(button, timers ? timers() : nullptr);
        auto open = [this, tool] { selectToolShowingOptions(m_editor, m_view, tool); };
        connect(recognizer, &LongPressRecognizer::longPressed, this, open);
        connect(recognizer, &LongPressRecognizer::secondaryClicked, this, open);
        // Owned by the panel, not the button: the button's style must not reach the popover's controls.
        PopoverHost* popover = makeOptionsHost(toolOptionsHost(tool), m_editor, m_view, this);
        // The condition compares the one stored tool with this button's, so asking for another
        // tool's options makes this popover's condition false.
        popover->bind(
            button, PopoverHost::Placement::leading, [this, tool] { return m_view.toolOptions() == tool; },
            [this] { m_view.setToolOptions(std::nullopt); });
        m_toolPopovers[tool.value()] = popover;
    }
    column->addLayout(tools);

    column->addSpacing(6);
    column->addWidget(divider(content));
    column->addSpacing(6);

    auto* views = new QGridLayout;
    views->setVerticalSpacing(6);
    views->setHorizontalSpacing(6);
    const auto& specs = viewButtons();
    for (size_t index = 0; index < specs.size(); ++index) {
        const ViewButtonSpec& spec = specs[index];
        QToolButton* button = roundedIconButton(spec.text, content);
        // These symbols are set once, unlike the tool icons, which sync() sets again because shape
        // symbols depend on the filled setting.
        button->setIcon(icons::icon(spec.symbol, roundedIconTint));
        views->addWidget(button, int(index / 2), int(index % 2));
        m_viewButtons[spec.button] = button;
        const ViewButton which = spec.button;
        connect(button, &QToolButton::clicked, this, [this, which] {
            runViewButton(which, m_editor);
            sync();
        });
    }
    column->addLayout(views);
    // Takes up the height left over once the buttons have reached their full height, keeping the
    // rows together at the top.
    column->addStretch(1);
    return content;
}

QWidget* SidePanel::buildWells()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    // The front well sits in the middle of the back one, which frames it.
    auto* pair = new QWidget(row);
    pair->setFixedSize(64, 52);
    m_backWell = new ColourWellButton(QSize(64, 52), pair);
    m_frontWell = new ColourWellButton(QSize(32, 26), pair);
    // Centres the front well: (64 - 32) / 2 = 16 and (52 - 26) / 2 = 13. Both wells are placed by
    // hand, as their parent has no layout.
    m_frontWell->move(16, 13);
    m_frontWell->raise();
    for (QToolButton* well : { m_backWell, m_frontWell }) {
        // The targets are looked up at the time of the click, because which colour sits in front
        // or behind depends on the model's current state.
        connect(well, &QToolButton::clicked, this, [this, well] {
            const ColourWellPair wells = colourWells(m_editor);
            m_view.setColourPopup(well == m_backWell ? wells.back.target : wells.front.target);
        });
    }
    layout->addWidget(pair, 0, Qt::AlignVCenter);

    m_swapButton = new QToolButton(row);
    m_swapButton->setObjectName(QStringLiteral("Swap colours"));
    m_swapButton->setAccessibleName(QStringLiteral("Swap foreground and background"));
    m_swapButton->setAutoRaise(true);
    icons::setIcon(*m_swapButton, "arrow.left.arrow.right");
    m_swapButton->setIconSize(QSize(20, 20));
    m_swapButton->setMinimumHeight(buttonHeight);
    m_swapButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_swapButton, &QToolButton::clicked, this, [this] { swapColours(m_editor); });
    layout->addWidget(m_swapButton, 1, Qt::AlignVCenter);
    return row;
}

// Only observes the resize: the result comes from the base class, so the viewport still handles
// the event itself.
bool SidePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitButtonsToHeight();
    return QWidget::eventFilter(watched, event);
}

// One tool button can stand for the whole grid because fitButtonsToHeight() gives tool and view
// buttons the same height.
int SidePanel::gridButtonHeight() const
{
    return m_toolButtons.empty() ? buttonHeight : m_toolButtons.begin()->second->height();
}

// Works out the one button height that fills the viewport, within the two limits. With 70 pixels
// of gaps and 11 rows, a viewport of 510 gives (510 - 70) / 11 = 40; one of 700 gives 57, cut to
// 44; one of 300 gives 20, raised to 28, and the grid then scrolls.
void SidePanel::fitButtonsToHeight()
{
    QWidget* content = m_scroll->widget();
    // Each block rounds up on its own, since an odd last button still takes a row: 16 tools and 6
    // view buttons make 8 + 3 = 11.
    const int rows = int((m_toolButtons.size() + 1) / 2 + (m_viewButtons.size() + 1) / 2);
    if (!content || rows == 0)
        return;
    // The grid's height is its gaps and dividers plus one button height a row.
    const int current = gridButtonHeight();
    // Subtracting the buttons at their present height from the layout's hint leaves the fixed
    // part, whatever height the style gives the divider. It holds only while all rows share that
    // height.
    const int gaps = content->layout()->sizeHint().height() - rows * current;
    const int height = std::clamp((m_scroll->viewport()->height() - gaps) / rows, compactButtonHeight, buttonHeight);
    if (height == current)
        return;
    for (auto& [tool, button] : m_toolButtons)
        button->setFixedHeight(height);
    for (auto& [which, button] : m_viewButtons)
        button->setFixedHeight(height);
}

QToolButton* SidePanel::toolButton(PaintTool tool) const
{
    const auto found = m_toolButtons.find(tool.value());
    return found == m_toolButtons.end() ? nullptr : found->second;
}

PopoverHost* SidePanel::toolPopover(PaintTool tool) const
{
    const auto found = m_toolPopovers.find(tool.value());
    return found == m_toolPopovers.end() ? nullptr : found->second;
}

QToolButton* SidePanel::viewButton(ViewButton button) const
{
    const auto found = m_viewButtons.find(button);
    return found == m_viewButtons.end() ? nullptr : found->second;
}

// Reads everything from the model again instead of tracking what changed, so it may be called at
// any time after construction, and repeated calls do no harm.
void SidePanel::sync()
{
    const IconLabel brush = brushButtonLabel(m_editor);
    icons::setIcon(*m_brushButton, brush.symbol);
    m_brushButton->setText(brush.text);

    for (auto& [value, button] : m_toolButtons) {
        const PaintTool tool(value);
        // Keeps setChecked() from emitting toggled() when the change comes from the model and not
        // from the user.
        const QSignalBlocker blocker(button);
        button->setIcon(icons::icon(shapeSymbol(tool, m_editor.filledShapes()), roundedIconTint));
        button->setChecked(m_editor.tool() == tool);
    }
    for (auto& [which, button] : m_viewButtons) {
        const QSignalBlocker blocker(button);
        button->setEnabled(viewButtonEnabled(which, m_editor));
        button->setChecked(viewButtonSelected(which, m_editor));
        button->setAccessibleDescription(viewButtonValue(which, m_editor));
    }

    const ColourWellPair wells = colourWells(m_editor);
    const bool background = m_editor.drawWithBackground();
    auto showWell = [&](QToolButton* button, const ColourWell& well) {
        const bool drawing = wellIsDrawingColour(well.target, background);
        // The cast holds because buildWells() creates both wells as ColourWellButton; the header
        // knows them only as QToolButton.
        static_cast<ColourWellButton*>(button)->show(wellColour(m_editor, well.target), drawing);
        button->setAccessibleName(wellAccessibleName(well));
        button->setAccessibleDescription(drawing ? QStringLiteral("Drawing") : QString());
        // The name follows the target, not the position, so a lookup by object name finds
        // whichever well shows that colour now.
        button->setObjectName(wellIdentifier(well.target));
    };
    showWell(m_backWell, wells.back);
    showWell(m_frontWell, wells.front);
}

void SidePanel::syncPresentation()
{
    m_brushPopover->sync();
    for (auto& [tool, popover] : m_toolPopovers)
        popover->sync();
    // The destructor clears this pointer before deleting the sheet, so a view state change raised
    // while the popup goes away stops here.
    if (!m_colourSheet)
        return;
    if (const auto& target = m_view.colourPopup()) {
        m_colourSheet->setWindowTitle(colourTargetTitle(*target));
        // A fresh popup for each opening: it reads everything from the model.
        const auto* shown = qobject_cast<ColourPopup*>(m_colourSheet->content());
        // An open popup for the same target is kept, because this runs on each view state change
        // and a rebuild would discard an edit in progress. A hidden sheet or a different target
        // gets new content.
        if (!m_colourSheet->isVisible() || !shown || shown->target() != *target)
            m_colourSheet->setContent(new ColourPopup(m_editor, m_view, *target));
        // Does nothing if the sheet is already visible, so repeated calls neither resize nor
        // reopen it.
        m_colourSheet->present();
    } else {
        // Closing quietly avoids emitting dismissed(), which would write the view state again from
        // inside its own change. After Escape the sheet is already hidden and this has no effect.
        m_colourSheet->closeQuietly();
    }
}

} // namespace pixmoor
