#include "app/shell/StatusLine.hpp"

#include "app/controls/PanelParts.hpp"
#include "app/controls/ToolOptionRules.hpp"
#include "document/CanvasViewport.hpp"
#include "editor/AntialiasPreference.hpp"
#include "editor/EditorModel.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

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

StatusLine::StatusLine(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("Status line texts"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto label = [this, row](const QString& name) {
        auto* text = new QLabel(this);
        text->setObjectName(name);
        text->setAccessibleName(name);
        text->setFont(panel::captionFont(text->font()));
        row->addWidget(text);
        return text;
    };
    m_mode = label(QStringLiteral("Screen mode"));
    m_separator = label(QStringLiteral("Status separator"));
    m_separator->setText(tr("·"));
    m_size = label(QStringLiteral("Size, zoom and brush"));
    row->addStretch(1);
    m_hints = label(QStringLiteral("Tool hint"));
    row->addStretch(1);
    m_base = label(QStringLiteral("Base hint"));
    // The hints give way before the mode and size texts do.
    m_hints->setMinimumWidth(1);
    m_base->setMinimumWidth(1);

    connect(&editor, &EditorModel::changed, this, &StatusLine::sync);
    connect(&editor.antialiasPreference(), &AntialiasPreference::levelChanged, this, &StatusLine::sync);
    sync();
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
        for (QLabel* text : { m_mode, m_separator, m_size, m_hints, m_base })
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
}

} // namespace pixmoor
