/*
 * Shows the animation controls of a part and, on demand, a popover strip of frame thumbnails. A
 * click goes through FrameBar::run to the model, and the model's change signal leads to sync,
 * which rewrites the titles, symbols, enabled states, delay text and strip from the model. The bar
 * itself keeps only what it last displayed, never the frame data. The free functions at the top
 * decide what a control says and when it is enabled. The width code varies the gaps between
 * controls so that the bar can shrink before the window has to grow.
 */
#include "app/shell/FrameBar.hpp"

#include "app/controls/IconRegistry.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/TypingFocus.hpp"
#include "app/shell/AssetList.hpp"
#include "app/shell/StatusLine.hpp"
#include "editor/EditorModel.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

// The loop menu is filled in this order, and its check marks are later matched to the actions by
// the same index.
constexpr std::array<LoopMode, 3> loopModes { LoopMode::once, LoopMode::loop, LoopMode::pingPong };

// The thumbnails' longer side and the strip's widest extent.
constexpr int stripThumbnailSide = 64;
constexpr int stripWidest = 600;

// The controls stand 14 points apart while the bar has the room; where the
// window is narrow (every panel shown on a small screen) the gaps close, down
// to 4 points, before the canvas column asks the window for more width.
constexpr int roomyGap = 14;
constexpr int tightGap = 4;

QFrame* barDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(20);
    return line;
}

// Tells the model whether the delay field has the keyboard. A child of the
// field, as is what follows its focus: the field's own focus-out comes while
// the bar is being taken down.
class FocusMirror final : public QObject {
public:
    FocusMirror(EditorModel& editor, QWidget* field)
        : QObject(field)
        , m_editor(&editor)
    {
        // The callback may be held longer than this object lives, so it goes through a QPointer
        // and not a bare this.
        followTypingFocus(field, [mirror = QPointer<FocusMirror>(this)](bool typing) {
            if (mirror)
                mirror->write(typing);
        });
    }

    // Whether the field took the keyboard and has not given it up: also while
    // a menu opened over it is shown.
    bool typing() const { return m_typing; }

private:
    void write(bool typing)
    {
        // Kept here as well as in the model, so that the bar's destructor can tell whether the
        // model's flag was raised by this field.
        m_typing = typing;
        if (m_editor)
            m_editor->setTextInputFocused(typing);
    }

    // Guarded because the model can be destroyed before the field, whose last focus change may
    // still arrive.
    QPointer<EditorModel> m_editor;
    bool m_typing = false;
};

} // namespace

QString frameControlTitle(FrameControl control, const EditorModel& editor)
{
    const PixelDocument& document = editor.document();
    switch (control) {
    case FrameControl::play: return editor.isPlaying() ? QStringLiteral("Stop") : QStringLiteral("Play");
    case FrameControl::counter:
        // Frames are numbered from 0 in the document and from 1 for the user: frame 2 of 8 reads
        // "3 / 8".
        return QStringLiteral("%1 / %2").arg(document.currentFrame() + 1).arg(qsizetype(document.frames().size()));
    case FrameControl::loopMode: return loopModeTitle(document.loopMode());
    default: return frameControlIdentifier(control);
    }
}

// Fixed names, used as object names. Unlike frameControlTitle they do not change with playback,
// the current frame or the loop mode, so a lookup by name keeps working.
QString frameControlIdentifier(FrameControl control)
{
    switch (control) {
    case FrameControl::play: return QStringLiteral("Play");
    case FrameControl::first: return QStringLiteral("First frame");
    case FrameControl::previous: return QStringLiteral("Previous frame");
    case FrameControl::counter: return QStringLiteral("Frame counter");
    case FrameControl::next: return QStringLiteral("Next frame");
    case FrameControl::last: return QStringLiteral("Last frame");
    case FrameControl::add: return QStringLiteral("Add frame");
    case FrameControl::addBlank: return QStringLiteral("Add blank frame");
    case FrameControl::remove: return QStringLiteral("Delete frame");
    case FrameControl::moveLeft: return QStringLiteral("Move frame left");
    case FrameControl::moveRight: return QStringLiteral("Move frame right");
    case FrameControl::onionPrevious: return QStringLiteral("Onion previous");
    case FrameControl::onionNext: return QStringLiteral("Onion next");
    case FrameControl::loopMode: return QStringLiteral("Loop mode");
    }
    return {};
}

std::string_view frameControlSymbol(FrameControl control, const EditorModel& editor)
{
    switch (control) {
    case FrameControl::play: return editor.isPlaying() ? "stop.fill" : "play.fill";
    case FrameControl::first: return "backward.end.fill";
    case FrameControl::previous: return "backward.frame.fill";
    // The counter shows text only, and sync skips the icon for it.
    case FrameControl::counter: return {};
    case FrameControl::next: return "forward.frame.fill";
    case FrameControl::last: return "forward.end.fill";
    case FrameControl::add: return "plus.square.on.square";
    case FrameControl::addBlank: return "plus.square.dashed";
    case FrameControl::remove: return "trash";
    case FrameControl::moveLeft: return "arrow.left.square";
    case FrameControl::moveRight: return "arrow.right.square";
    case FrameControl::onionPrevious: return "circle.lefthalf.filled";
    case FrameControl::onionNext: return "circle.righthalf.filled";
    case FrameControl::loopMode: return loopModeSymbol(editor.document().loopMode());
    }
    return {};
}

bool frameControlEnabled(FrameControl control, const EditorModel& editor)
{
    const bool busy = editor.gestureInProgress();
    const bool playing = editor.isPlaying();
    const int64_t current = editor.document().currentFrame();
    const auto count = int64_t(editor.document().frames().size());
    const bool atStart = current == 0;
    // With a single frame both ends hold at once (current 0, count 1), so every step and move
    // control is off.
    const bool atEnd = current + 1 == count;
    switch (control) {
    // A running animation can be stopped even during a gesture; starting one needs at least two
    // frames and no gesture.
    case FrameControl::play: return playing || (count > 1 && !busy);
    case FrameControl::first:
    case FrameControl::previous:
    case FrameControl::moveLeft: return !atStart && !busy && !playing;
    case FrameControl::next:
    case FrameControl::last:
    case FrameControl::moveRight: return !atEnd && !busy && !playing;
    case FrameControl::add:
    case FrameControl::addBlank: return !busy && !playing;
    // The last remaining frame cannot be deleted.
    case FrameControl::remove: return count > 1 && !busy && !playing;
    // Unlike the frame edits, the loop mode may be changed while the animation plays.
    case FrameControl::loopMode: return !busy;
    case FrameControl::counter:
    case FrameControl::onionPrevious:
    case FrameControl::onionNext: return true;
    }
    return true;
}

QString loopModeTitle(LoopMode mode)
{
    switch (mode) {
    case LoopMode::once: return QStringLiteral("Once");
    case LoopMode::loop: return QStringLiteral("Loop");
    case LoopMode::pingPong: return QStringLiteral("Ping-pong");
    }
    return {};
}

std::string_view loopModeSymbol(LoopMode mode)
{
    switch (mode) {
    case LoopMode::once: return "arrow.right.to.line";
    case LoopMode::loop: return "repeat";
    case LoopMode::pingPong: return "arrow.left.arrow.right";
    }
    return {};
}

QString delayText(const EditorModel& editor)
{
    return QString::fromStdString(editor.document().frameDelay().text());
}

// Text that does not parse leaves the model untouched. The answer is the model's own text in
// either case, so a caller that displays it brings back the old delay after a bad entry and the
// model's spelling after a good one.
QString commitDelay(EditorModel& editor, const QString& typed)
{
    if (const auto delay = FrameDelay::fromText(typed.toStdString()))
        editor.setFrameDelay(*delay);
    return delayText(editor);
}

// m_editor serves the ordinary calls, while m_model is tested first where the bar may be hidden or
// destroyed after the model.
FrameBar::FrameBar(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_model(&editor)
{
    setObjectName(QStringLiteral("Frame bar"));
    setAccessibleName(QStringLiteral("Frame bar"));
    setFixedHeight(40);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(roomyGap);

    // The buttons are made and stored by enum value, which sync relies on. Their order on screen
    // is set separately below.
    for (size_t index = 0; index < frameControlCount; ++index) {
        const auto which = FrameControl(index);
        auto* button = new QToolButton(this);
        const QString identifier = frameControlIdentifier(which);
        button->setObjectName(identifier);
        button->setAutoRaise(true);
        if (which == FrameControl::onionPrevious || which == FrameControl::onionNext)
            button->setCheckable(true);
        if (which == FrameControl::counter) {
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setMinimumWidth(64);
        }
        if (which == FrameControl::loopMode) {
            // A click opens the menu at once, so this button is not connected to run, and run has
            // nothing to do for it.
            button->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(button);
            menu->setObjectName(QStringLiteral("Loop mode menu"));
            for (LoopMode mode : loopModes) {
                QAction* item = menu->addAction(icons::icon(loopModeSymbol(mode)), loopModeTitle(mode));
                item->setCheckable(true);
                connect(item, &QAction::triggered, this, [this, mode] {
                    m_editor.setLoopMode(mode);
                    sync();
                });
            }
            // Set at each opening, because triggering a checkable action flips its own mark and
            // the mode may have changed elsewhere since.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                const LoopMode current = m_editor.document().loopMode();
                for (size_t row = 0; row < loopModes.size(); ++row)
                    menu->actions()[qsizetype(row)]->setChecked(loopModes[row] == current);
            });
            button->setMenu(menu);
        } else {
            connect(button, &QToolButton::clicked, this, [this, which] { run(which); });
        }
        m_controls[index] = button;
    }

    auto add = [this, row](FrameControl which) { row->addWidget(control(which)); };
    add(FrameControl::play);
    row->addWidget(barDivider(this));
    for (FrameControl which :
        { FrameControl::first, FrameControl::previous, FrameControl::counter, FrameControl::next, FrameControl::last })
        add(which);
    row->addWidget(barDivider(this));
    for (FrameControl which : { FrameControl::add, FrameControl::addBlank, FrameControl::remove, FrameControl::moveLeft,
             FrameControl::moveRight })
        add(which);
    row->addWidget(barDivider(this));
    add(FrameControl::onionPrevious);
    add(FrameControl::onionNext);
    row->addWidget(barDivider(this));
    add(FrameControl::loopMode);

    // The label and field form one item of the row with a fixed spacing of their own, so fitGaps
    // does not pull them apart or together.
    auto* delayGroup = new QHBoxLayout;
    delayGroup->setSpacing(6);
    m_delayLabel = new QLabel(QStringLiteral("Delay"), this);
    delayGroup->addWidget(m_delayLabel);
    m_delay = new QLineEdit(this);
    m_delay->setObjectName(QStringLiteral("Frame delay"));
    m_delay->setAccessibleName(QStringLiteral("Delay"));
    m_delay->setFixedWidth(80);
    m_focusMirror = new FocusMirror(editor, m_delay);
    // The text is written back directly. After a rejected entry the delay still equals
    // m_shownDelay, so sync would see no change and leave the bad text standing.
    connect(m_delay, &QLineEdit::returnPressed, this, [this] {
        m_shownDelay = commitDelay(m_editor, m_delay->text());
        m_delay->setText(m_shownDelay);
    });
    delayGroup->addWidget(m_delay);
    row->addLayout(delayGroup);
    // Takes up the spare width, which keeps the controls together at the left.
    row->addStretch(1);

    connect(&editor, &EditorModel::changed, this, &FrameBar::sync);
    sync();
}

FrameBar::~FrameBar()
{
    // The model may already be gone when the window closes, or live on
    // without the bar (frames hidden, the window's pages rebuilt).
    if (!m_model)
        return;
    // Nothing here is called back from now on: the delay field's own focus-out
    // comes while its siblings are being deleted.
    disconnect(m_model, nullptr, this, nullptr);
    // No animation runs unseen, and the field takes no more text.
    m_model->stopPlayback();
    // Lowered only if this field raised it, since the flag could otherwise belong to another text
    // field. The cast holds because the constructor stores a FocusMirror in this member.
    if (static_cast<FocusMirror*>(m_focusMirror)->typing())
        m_model->setTextInputFocused(false);
}

void FrameBar::hideEvent(QHideEvent* event)
{
    // Hiding can also be part of closing the window, when the model may be gone; hence the test
    // below.
    QWidget::hideEvent(event);
    if (m_model)
        m_model->stopPlayback();
}

void FrameBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The label's colour is worked out from the bar's palette, so it has to be set again when that
    // changes.
    if (event->type() == QEvent::PaletteChange)
        showAsSecondary(m_delayLabel, palette());
}

int FrameBar::gapCount() const
{
    // The row puts its spacing between shown items only (not beside the stretch).
    int shown = 0;
    // The closing stretch and hidden widgets count as empty. With everything shown there are 19
    // items: 14 buttons, 4 dividers and the delay group. That makes 18 gaps.
    for (int index = 0; index < layout()->count(); ++index)
        if (!layout()->itemAt(index)->isEmpty())
            ++shown;
    return std::max(0, shown - 1);
}

int FrameBar::gapWidth() const
{
    return layout()->spacing();
}

QSize FrameBar::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // Reports the width at the roomy gap whatever the gap is now: with 18 gaps at 4 points it adds
    // 18 * 10 = 180. Otherwise a bar squeezed once would go on asking for its squeezed width.
    hint.rwidth() += gapCount() * (roomyGap - gapWidth());
    return hint;
}

QSize FrameBar::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    // The least width is likewise worked out for the tight gap: at 14 points, 18 gaps give back
    // 180. Without this the roomy spacing would keep the window from getting narrower.
    least.rwidth() -= gapCount() * (gapWidth() - tightGap);
    return least;
}

void FrameBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitGaps();
}

void FrameBar::fitGaps()
{
    const int gaps = gapCount();
    // Also keeps the division below from dividing by zero.
    if (gaps == 0)
        return;
    // What the row needs besides its gaps.
    const int controls = layout()->minimumSize().width() - gaps * gapWidth();
    // With 18 gaps and 550 taken by the rest, a width of 700 gives 150 / 18 = 8; a width of 1000
    // is held at 14 and one of 560 at 4. The division rounds down, so above the tight limit the
    // gaps never add up to more than the room there is.
    const int gap = std::clamp((width() - controls) / gaps, tightGap, roomyGap);
    // Setting the spacing makes the layout run again, so it is left alone when the gap is
    // unchanged.
    if (gap != gapWidth())
        layout()->setSpacing(gap);
}

void FrameBar::run(FrameControl which)
{
    // Steps such as current - 1 are not range-checked here. They rely on sync having disabled the
    // button at that end through frameControlEnabled.
    EditorModel& editor = m_editor;
    const int64_t current = editor.document().currentFrame();
    const auto count = int64_t(editor.document().frames().size());
    switch (which) {
    case FrameControl::play:
        if (editor.isPlaying())
            editor.stopPlayback();
        else
            editor.startPlayback();
        break;
    case FrameControl::first: editor.selectFrame(0); break;
    case FrameControl::previous: editor.selectFrame(current - 1); break;
    case FrameControl::counter: openStrip(); break;
    case FrameControl::next: editor.selectFrame(current + 1); break;
    case FrameControl::last: editor.selectFrame(count - 1); break;
    case FrameControl::add: editor.addFrame(false); break;
    case FrameControl::addBlank: editor.addFrame(true); break;
    case FrameControl::remove: editor.deleteFrame(); break;
    case FrameControl::moveLeft: editor.moveFrame(-1); break;
    case FrameControl::moveRight: editor.moveFrame(1); break;
    // A checkable button changes its mark before it emits clicked, so isChecked() is already the
    // wanted state.
    case FrameControl::onionPrevious: editor.setOnionPrevious(control(which)->isChecked()); break;
    case FrameControl::onionNext: editor.setOnionNext(control(which)->isChecked()); break;
    case FrameControl::loopMode: break;
    }
    // Brings the buttons back to what the model holds even if it took no notice of the request; an
    // onion button, for one, has already flipped its own mark.
    sync();
}

void FrameBar::sync()
{
    for (size_t index = 0; index < frameControlCount; ++index) {
        const auto which = FrameControl(index);
        QToolButton* button = m_controls[index];
        const QSignalBlocker blocker(button);
        const QString title = frameControlTitle(which, m_editor);
        button->setText(title);
        button->setAccessibleName(title);
        button->setToolTip(title);
        if (which != FrameControl::counter) {
            button->setIcon(icons::icon(frameControlSymbol(which, m_editor)));
            // A symbol without a drawing shows its title instead.
            button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly
                    : which == FrameControl::loopMode          ? Qt::ToolButtonTextBesideIcon
                                                               : Qt::ToolButtonIconOnly);
        }
        button->setEnabled(frameControlEnabled(which, m_editor));
    }
    // This emits toggled at most, while run listens to clicked, so no request goes back to the
    // model.
    control(FrameControl::onionPrevious)->setChecked(m_editor.onionPrevious());
    control(FrameControl::onionNext)->setChecked(m_editor.onionNext());
    const QString delay = delayText(m_editor);
    // Compared with the text last shown, not with the field's present text. A sync for some other
    // reason, such as a frame change, therefore leaves a half-typed delay alone.
    if (delay != m_shownDelay) {
        m_shownDelay = delay;
        m_delay->setText(delay);
    }
    syncStrip();
}

void FrameBar::openStrip()
{
    // The popover's width is fixed when it is made, from the number of frames at that time.
    if (!m_strip) {
        const PixelDocument& document = m_editor.document();
        const auto count = int(document.frames().size());
        const double aspect = document.format.pixelAspect();
        // The longer side, after stretching the width by the pixel aspect, becomes 64: a 32 by 16
        // picture with square pixels gets scale 2 and a cell 64 wide. The 1.0 keeps the divisor
        // from being zero.
        const double scale = double(stripThumbnailSide)
            / std::max({ aspect * double(document.width()), double(document.height()), 1.0 });
        const int cellWidth = std::max(1, int(std::lround(scale * aspect * double(document.width()))));
        // Two margins of 12, the cells, gaps of 8 between them, and 4 more: four cells of 64 need
        // 24 + 256 + 24 + 4 = 308. Ten would need 740, so the popover stops at 600 and the cells
        // scroll.
        const int width = std::min(stripWidest, 24 + count * cellWidth + (count - 1) * 8 + 4);
        m_strip = new PopoverHost(width, std::nullopt, control(FrameControl::counter));
        m_strip->setObjectName(QStringLiteral("Frame strip"));
        // deleteLater, because the popover is still sending this signal. Forgetting it makes
        // syncStrip return early, and emptying the cell list makes the next opening build new
        // cells.
        connect(m_strip, &PopoverHost::hidden, this, [this] {
            if (m_strip) {
                m_strip->deleteLater();
                m_strip = nullptr;
                m_stripCells.clear();
            }
        });
    }
    // The cells must exist before the popover is shown and before the search for the current one
    // below.
    syncStrip();
    m_strip->showBeside(control(FrameControl::counter), PopoverHost::Placement::below);
    // The current frame's cell in the middle.
    if (auto* scroll = m_strip->findChild<QScrollArea*>(QStringLiteral("Frame strip cells")))
        if (auto* cell = scroll->widget()->findChild<QWidget*>(
                QStringLiteral("Frame %1").arg(m_editor.document().currentFrame() + 1)))
            scroll->ensureWidgetVisible(cell, scroll->width() / 2, 0);
}

void FrameBar::syncStrip()
{
    if (!m_strip)
        return;
    const PixelDocument& document = m_editor.document();
    const double aspect = document.format.pixelAspect();
    // The same scale as in openStrip, so the cells match the width the popover was given.
    const double scale
        = double(stripThumbnailSide) / std::max({ aspect * double(document.width()), double(document.height()), 1.0 });
    // A 320 by 200 picture with square pixels gets scale 0.2 and a thumbnail of 64 by 40. For very
    // long shapes the short side could round to 0, so it is held at 1 or more.
    const QSize size(std::max(1, int(std::lround(scale * aspect * double(document.width())))),
        std::max(1, int(std::lround(scale * double(document.height())))));
    const auto count = int64_t(document.frames().size());

    // The cells are made again only when their number or size changed: a click
    // on a cell selects its frame and must not delete the cell it came from.
    if (int64_t(m_stripCells.size()) != count || m_stripCellSize != size) {
        m_stripCells.clear();
        m_stripCellSize = size;
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("Frame strip cells"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* cells = new QWidget;
        auto* row = new QHBoxLayout(cells);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        for (int64_t index = 0; index < count; ++index) {
            auto* cell = new QToolButton(cells);
            // Numbered from 1; openStrip finds the current frame's cell by this name.
            cell->setObjectName(QStringLiteral("Frame %1").arg(index + 1));
            cell->setAccessibleName(QStringLiteral("Frame %1").arg(index + 1));
            cell->setAutoRaise(true);
            cell->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            cell->setIconSize(size);
            cell->setText(QString::number(index + 1));
            // Selects only. The new highlight is drawn when the model's change brings sync back
            // here.
            connect(cell, &QToolButton::clicked, this, [this, index] { m_editor.selectFrame(index); });
            row->addWidget(cell);
            m_stripCells.push_back(cell);
        }
        scroll->setWidget(cells);
        // The scroll bar's height is added so that it takes no room from the cells when the strip
        // is wider than the popover.
        scroll->setFixedHeight(cells->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height());
        m_strip->setContent(scroll);
    }
    // The pictures are drawn again at each sync while the strip is open, so edits and the current
    // frame's mark show in cells that are kept.
    for (int64_t index = 0; index < count; ++index) {
        QPixmap picture = framePicture(document, document.currentAsset, index, size.width(), size.height());
        QPainter painter(&picture);
        const bool current = index == document.currentFrame();
        QColor edge = current ? palette().color(QPalette::Highlight) : palette().color(QPalette::PlaceholderText);
        if (!current)
            edge.setAlphaF(0.4f);
        const int line = current ? 2 : 1;
        painter.setPen(QPen(edge, line));
        // A pen is centred on its path, so the rectangle is moved in by half the line to keep the
        // edge inside the picture. At 64 by 40 a line of 2 gives a rectangle at 1, 1 of 62 by 38.
        painter.drawRect(QRectF(line / 2.0, line / 2.0, size.width() - line, size.height() - line));
        // Painting has to end before the icon takes its copy of the pixmap.
        painter.end();
        m_stripCells[size_t(index)]->setIcon(QIcon(picture));
    }
}

} // namespace pixmoor
