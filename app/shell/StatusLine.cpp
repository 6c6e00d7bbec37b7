#include "app/shell/StatusLine.hpp"

#include "app/controls/PanelParts.hpp"
#include "app/controls/ToolOptionRules.hpp"
#include "document/CanvasViewport.hpp"
#include "editor/AntialiasPreference.hpp"
#include "editor/EditorModel.hpp"

#include <QEvent>
#include <QPainter>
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

// Points between neighbouring texts of the line.
constexpr int textSpacing = 4;

int fullWidth(const QLabel* label)
{
    return label->text().isEmpty() ? 0 : label->sizeHint().width();
}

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
    const QStringList names { QStringLiteral("Screen mode"), QStringLiteral("Status separator"),
        QStringLiteral("Size, zoom and brush"), QStringLiteral("Tool hint"), QStringLiteral("Base hint") };
    for (qsizetype index = 0; index < names.size(); ++index) {
        QLabel* text = texts()[size_t(index)];
        text->setObjectName(names[index]);
        text->setAccessibleName(names[index]);
        text->setFont(panel::captionFont(text->font()));
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    connect(&editor, &EditorModel::changed, this, &StatusLine::sync);
    connect(&editor.antialiasPreference(), &AntialiasPreference::levelChanged, this, &StatusLine::sync);
    sync();
}

QSize StatusLine::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLabel* text : texts()) {
        width += fullWidth(text) + textSpacing;
        height = std::max(height, text->sizeHint().height());
    }
    return QSize(width, height);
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
    const int width = this->width();
    const int height = this->height();
    // What each text gets, taken from what is left by the texts that give way later.
    int left = width;
    const auto take = [&left](int wanted) {
        const int given = std::clamp(wanted, 0, std::max(0, left));
        left -= given;
        return given;
    };
    const int separator = fullWidth(m_separator);
    const int sizeWidth = take(fullWidth(m_size));
    const int separatorWidth = take(separator + 2 * textSpacing) > 2 * textSpacing ? separator : 0;
    const int modeWidth = take(fullWidth(m_mode));
    const int hintsWidth = take(m_hints->text().isEmpty() ? 0 : fullWidth(m_hints) + 2 * textSpacing);
    const int baseWidth = take(fullWidth(m_base));

    // Mode, separator and size from the left; the base hint at the right; the
    // tool hints in the middle of the room between them.
    int x = 0;
    m_mode->setGeometry(x, 0, modeWidth, height);
    x += modeWidth + (modeWidth > 0 ? textSpacing : 0);
    m_separator->setGeometry(x, 0, separatorWidth, height);
    m_separator->setVisible(separatorWidth > 0);
    x += separatorWidth + (separatorWidth > 0 ? textSpacing : 0);
    const int sizeShown = std::min(sizeWidth, std::max(0, width - x));
    m_size->setGeometry(x, 0, sizeShown, height);
    const int leftEnd = x + sizeShown;
    const int baseShown = std::min(baseWidth, std::max(0, width - leftEnd));
    m_base->setGeometry(width - baseShown, 0, baseShown, height);
    const int room = width - baseShown - leftEnd;
    const int hintsShown = std::clamp(hintsWidth - 2 * textSpacing, 0, std::max(0, room - 2 * textSpacing));
    m_hints->setGeometry(leftEnd + (room - hintsShown) / 2, 0, hintsShown, height);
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
