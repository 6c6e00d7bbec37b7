#pragma once

#include "app/canvas/CanvasRenderer.hpp"

#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace pixmoor {

class CanvasView;
class EditorModel;

// The canvas area of the editing window. With the magnifier off it shows one
// canvas view; with it on, an overview of the whole document (a click or drag
// there moves the magnifier) beside or above a detail canvas painted on like
// the normal one, under a bar with the magnifier scale and its stepper. Side
// by side when the area is at least as wide as it is high (the overview 36 %
// of the width), else stacked (the overview 30 % of the height), 1 point apart.
//
// Holds no state of its own: it follows the model's changes, rebuilds its
// views when the magnifier is switched or the arrangement flips, and lets
// every view refresh once for a batch of model changes.
class PaintSurface : public QWidget {
    Q_OBJECT
public:
    explicit PaintSurface(std::shared_ptr<EditorModel> editor, QWidget* parent = nullptr);
    ~PaintSurface() override;

    EditorModel& editor() const { return *m_editor; }
    // The views shown now: the canvas alone, or the overview and the detail.
    CanvasView* canvasView() const { return m_canvas; }
    CanvasView* overviewView() const { return m_overview; }
    CanvasView* detailView() const { return m_detail; }
    // The two columns of the magnifier (none while it is off).
    QWidget* overviewColumn() const { return m_overviewColumn; }
    QWidget* detailColumn() const { return m_detailColumn; }
    QLabel* detailScaleText() const { return m_scaleText; }
    QSpinBox* detailScaleStepper() const { return m_scaleStepper; }
    // Every view's overlay colours (tests set fixed ones).
    void setColours(const CanvasColours& colours);

    static constexpr double overviewShareWide = 0.36;
    static constexpr double overviewShareTall = 0.3;
    static constexpr int spacing = 1;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutViews();
    void scheduleRefresh();
    void refreshViews();
    void showScale();
    QVBoxLayout* makeColumn(const QString& name, QWidget*& column);
    QWidget* makeOverviewColumn();
    QWidget* makeDetailColumn();

    std::shared_ptr<EditorModel> m_editor;
    CanvasColours m_colours = CanvasColours::standard();
    QPointer<CanvasView> m_canvas;
    QPointer<CanvasView> m_overview;
    QPointer<CanvasView> m_detail;
    QPointer<QWidget> m_overviewColumn;
    QPointer<QWidget> m_detailColumn;
    QPointer<QLabel> m_scaleText;
    QPointer<QSpinBox> m_scaleStepper;
    // The arrangement the views were built for: magnifier on, and wide (w ≥ h).
    bool m_builtMagnified = false;
    bool m_builtWide = true;
    bool m_refreshQueued = false;
};

} // namespace pixmoor
