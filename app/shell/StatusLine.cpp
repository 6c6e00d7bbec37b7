#include "app/shell/StatusLine.hpp"

#include "app/controls/PanelParts.hpp"
#include "app/controls/ToolOptionRules.hpp"
#include "document/CanvasViewport.hpp"
#include "editor/AntialiasPreference.hpp"
#include "editor/EditorModel.hpp"

#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace pixmoor {

QString statusSizeText(const EditorModel& editor)
{
    const PixelDocument& document = editor.document();
    const double scale = editor.zoomScale().value_or(editor.canvasFit());
    QString brush;
    if (const SavedBrush* custom = editor.activeSavedBrush())
        brush = QStringLiteral("%1×%2 brush").arg(custom->brush.width).arg(custom->brush.height);
    else
        brush = QStringLiteral("%1 px").arg(editor.settings().brushSize);
    return QStringLiteral("%1 × %2 · %3 · %4")
        .arg(document.width())
        .arg(document.height())
        .arg(QString::fromStdString(CanvasZoom::ratio(scale)), brush);
}

QString pathHint(const EditorModel& editor)
{
    if (editor.tool() == PaintTool::freehandShape)
        return QStringLiteral("Draw a boundary · release to preview fill");
    const auto& draft = editor.pathDraft();
    if (editor.tool() == PaintTool::curve && draft && !draft->needsCurveEndpoints())
        return QStringLiteral("Tap / drag the control point to bend");
    return QStringLiteral("Drag the two endpoints");
}

std::vector<QString> toolHints(const EditorModel& editor)
{
    std::vector<QString> hints;
    const PaintTool tool = editor.tool();
    const TargetMode mode = editor.document().mode();
    switch (tool) {
    case PaintTool::polygon:
        hints.push_back(
            QStringLiteral("%1 vertices").arg(editor.pathDraft() ? qsizetype(editor.pathDraft()->vertices.size()) : 0));
        break;
    case PaintTool::rectangle:
    case PaintTool::ellipse: hints.push_back(QStringLiteral("Drag to set bounds")); break;
    case PaintTool::circle: hints.push_back(QStringLiteral("Drag from centre to edge")); break;
    case PaintTool::airbrush: hints.push_back(QStringLiteral("Hold to spray · drag to move")); break;
    case PaintTool::text:
        hints.push_back(
            editor.pendingText() ? QStringLiteral("Drag text to position") : QStringLiteral("Tap to place text"));
        break;
    case PaintTool::sample:
        hints.push_back(QStringLiteral("Tap or drag to sample · lift to return to your tool"));
        break;
    default: break;
    }

    if (tool != PaintTool::polygon && tool != PaintTool::text && tool != PaintTool::airbrush) {
        const bool fills = toolFills(tool, editor.filledShapes());
        const bool paintMode = toolUsesPaintMode(tool, editor.filledShapes());
        if (fills) {
            if (editor.fillOptions().style.usesBrush())
                hints.push_back(QStringLiteral("Fills use captured brush colours"));
            else if (mode.usesAttributes())
                hints.push_back(QStringLiteral("Fills use INK / PAPER"));
            else
                hints.push_back(QStringLiteral("Foreground: index %1").arg(editor.settings().index));
        } else if (paintMode) {
            hints.push_back(QStringLiteral("Brush: ") + QString::fromUtf8(editor.settings().paintMode.rawValue()));
        }
        const AntialiasLevel level = editor.antialias();
        if (!mode.usesAttributes() && mode != TargetMode::timexHiRes && level != AntialiasLevel::none
            && (fills || paintMode))
            hints.push_back(
                level == AntialiasLevel::low ? QStringLiteral("Antialias Low") : QStringLiteral("Antialias High"));
    }

    if (tool == PaintTool::curve || tool == PaintTool::freehandShape)
        hints.push_back(pathHint(editor));

    const auto& selection = editor.selection();
    const bool floating = editor.hasFloatingPlacement();
    if (tool == PaintTool::select || selection || floating) {
        if (selection)
            hints.push_back(QStringLiteral("%1 × %2").arg(selection->width).arg(selection->height));
        else if (editor.pickupShape() == BrushPickupShape::freeform)
            hints.push_back(QStringLiteral("Draw a closed brush outline"));
        else if (!mode.usesAttributes())
            hints.push_back(QStringLiteral("Drag to select pixels"));
        else
            hints.push_back(
                QStringLiteral("Drag to select · %1 cells").arg(QString::fromStdString(mode.cellSizeTitle())));
        if (floating)
            hints.push_back(editor.canCommitPlacement()
                    ? QStringLiteral("Drag to position")
                    : QStringLiteral("Projection unavailable · reposition or change perspective"));
    }
    return hints;
}

QString baseHint(const EditorModel& editor)
{
    switch (editor.tool()) {
    case PaintTool::curve:
    case PaintTool::polygon:
    case PaintTool::freehandShape:
    case PaintTool::select:
    case PaintTool::stamp:
    case PaintTool::text: return QStringLiteral("Click selects · scroll pans · pinch zooms");
    default: break;
    }
    if (editor.hasFloatingPlacement())
        return QStringLiteral("Click selects · scroll pans · pinch zooms");
    return QStringLiteral("Click draws · right-click draws background · scroll pans · pinch zooms");
}

namespace {

// Points between neighbouring texts of the line: the stack's spacing, twice
// where a flexible space stands between two texts.
constexpr int textSpacing = 4;
// The smallest scale of the caption font the texts shrink to before they give way.
constexpr double leastScale = 0.75;
constexpr double scaleStep = 0.05;
// A text given less room than this many characters is left out rather than
// shown as a stub.
constexpr int leastCharacters = 4;

} // namespace

StatusLine::StatusLine(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("Status line texts"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_mode = new ElidingLabel(this);
    m_separator = new QLabel(tr("·"), this);
    m_size = new ElidingLabel(this);
    m_hints = new ElidingLabel(this);
    m_base = new ElidingLabel(this);
    m_font = panel::captionFont(m_mode->font());
    const QStringList names { QStringLiteral("Screen mode"), QStringLiteral("Status separator"),
        QStringLiteral("Size, zoom and brush"), QStringLiteral("Tool hint"), QStringLiteral("Base hint") };
    for (qsizetype index = 0; index < names.size(); ++index) {
        QLabel* text = texts()[size_t(index)];
        text->setObjectName(names[index]);
        text->setAccessibleName(names[index]);
        text->setFont(m_font);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    connect(&editor, &EditorModel::changed, this, &StatusLine::sync);
    connect(&editor.antialiasPreference(), &AntialiasPreference::levelChanged, this, &StatusLine::sync);
    sync();
}

QFont StatusLine::scaledFont(double scale) const
{
    QFont font = m_font;
    font.setPointSizeF(m_font.pointSizeF() * scale);
    return font;
}

std::array<int, 5> StatusLine::textWidths(const QFontMetrics& metrics) const
{
    std::array<int, 5> widths {};
    // The texts are the program's own, each a few words: measured no further than a screen.
    const QScreen* shownOn = screen();
    const int room = shownOn ? std::max(1, shownOn->availableGeometry().width()) : 4096;
    for (size_t index = 0; index < widths.size(); ++index) {
        const QString text = texts()[index]->text();
        widths[index] = text.isEmpty() ? 0 : elided::width(metrics, text, room);
    }
    return widths;
}

QSize StatusLine::sizeHint() const
{
    // At the caption font's own size, every text whole.
    const QFontMetrics metrics(m_font, this);
    int width = 0;
    for (const int text : textWidths(metrics))
        width += text + 2 * textSpacing;
    return QSize(width, metrics.height());
}

QSize StatusLine::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StatusLine::arrange()
{
    enum Text : size_t { mode, separator, size, hints, base };
    const int width = this->width();
    const int height = this->height();
    // The room the texts take whole, with their gaps: around the separator
    // the stack's spacing, between the size, the hints and the base hint a
    // flexible space as well.
    const auto needed = [](const std::array<int, 5>& widths) {
        int total = 0;
        int shown = 0;
        for (size_t text = 0; text < widths.size(); ++text) {
            if (widths[text] == 0)
                continue;
            if (shown > 0)
                total += text <= size ? textSpacing : 2 * textSpacing;
            total += widths[text];
            ++shown;
        }
        return total;
    };
    // The largest scale of the font at which every text shows whole, down to
    // the least; past that the texts give way at the least.
    double scale = 1.0;
    std::array<int, 5> full = textWidths(QFontMetrics(scaledFont(scale), this));
    while (needed(full) > width && scale - scaleStep >= leastScale - 1e-9) {
        scale -= scaleStep;
        full = textWidths(QFontMetrics(scaledFont(scale), this));
    }
    const QFont font = scaledFont(scale);
    for (QLabel* text : texts())
        if (text->font() != font)
            text->setFont(font);

    // What does not fit gives way: the base hint first, then the mode's
    // title (with its separator), then the size text, the tool hints last;
    // each is cut short with "…" while a few characters of it still show,
    // and left out once fewer would.
    const int least = QFontMetrics(font, this).horizontalAdvance(QLatin1Char('x')) * leastCharacters;
    std::array<int, 5> given {};
    int left = width;
    const auto give = [&](size_t text, int gap) {
        if (full[text] == 0)
            return;
        const int room = left - gap;
        if (room >= full[text])
            given[text] = full[text];
        else if (room >= least)
            given[text] = room;
        else
            return;
        left -= given[text] + gap;
    };
    give(hints, 0);
    give(size, given[hints] > 0 ? 2 * textSpacing : 0);
    // The separator stands between the mode's title and the size text, and
    // goes with either.
    const int separatorRoom = full[separator] + 2 * textSpacing;
    give(mode, given[size] > 0 ? separatorRoom : given[hints] > 0 ? 2 * textSpacing : 0);
    given[separator] = given[mode] > 0 && given[size] > 0 ? full[separator] : 0;
    give(base, given[mode] > 0 || given[size] > 0 || given[hints] > 0 ? 2 * textSpacing : 0);

    // The mode, separator and size from the left; the base hint at the
    // right; the tool hints in the middle of the room between them.
    int x = 0;
    for (const Text text : { mode, separator, size }) {
        QLabel* label = texts()[text];
        label->setVisible(given[text] > 0);
        if (given[text] == 0)
            continue;
        label->setGeometry(x, 0, given[text], height);
        x += given[text] + textSpacing;
    }
    const int leftEnd = x > 0 ? x - textSpacing : 0;
    m_base->setVisible(given[base] > 0);
    m_base->setGeometry(width - given[base], 0, given[base], height);
    const int rightEnd = given[base] > 0 ? width - given[base] : width;
    m_hints->setVisible(given[hints] > 0);
    if (given[hints] > 0) {
        const int before = leftEnd > 0 ? 2 * textSpacing : 0;
        const int after = given[base] > 0 ? 2 * textSpacing : 0;
        const int room = rightEnd - after - (leftEnd + before);
        m_hints->setGeometry(leftEnd + before + std::max(0, room - given[hints]) / 2, 0, given[hints], height);
    }

    // Where a text is cut or left out, the line's tooltip holds them all.
    bool whole = true;
    QStringList all;
    for (size_t text = 0; text < full.size(); ++text) {
        whole = whole && given[text] == full[text];
        if (text != separator && !texts()[text]->text().isEmpty())
            all.push_back(texts()[text]->text());
    }
    setToolTip(whole ? QString() : all.join(QStringLiteral(" · ")));
}

void showAsSecondary(QLabel* label, const QPalette& base)
{
    QPalette colours = label->palette();
    QColor secondary = base.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    colours.setColor(QPalette::WindowText, secondary);
    label->setPalette(colours);
}

void StatusLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The labels follow the window's colours, which arrive once the line is placed.
    if (event->type() == QEvent::PaletteChange)
        for (QLabel* text : texts())
            showAsSecondary(text, palette());
}

void StatusLine::sync()
{
    m_mode->setText(QString::fromUtf8(m_editor.document().mode().title()));
    m_size->setText(statusSizeText(m_editor));
    QStringList hints;
    for (const QString& hint : toolHints(m_editor))
        hints.push_back(hint);
    m_hints->setText(hints.join(QStringLiteral(" · ")));
    m_base->setText(baseHint(m_editor));
    updateGeometry();
    arrange();
}

} // namespace pixmoor
