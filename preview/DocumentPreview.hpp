#pragma once

#include "PreviewContent.hpp"

#include "document/PlaybackCursor.hpp"

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace pixmoor {

class FrameArea;

// The details rows as a two-column table (label, value), for a view that
// draws only the rows on screen: a document may list tens of thousands of
// assets, and a pair of widgets a row would cost far more than the file.
// Text is plain, never markup. Labels are drawn in `dimmed`.
class DetailRowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    DetailRowsModel(const std::vector<DetailRow>& rows, QObject* parent = nullptr);

    void setDimmed(const QColor& colour);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const std::vector<DetailRow>& m_rows;
    QColor m_dimmed;
};

// The preview of one document: the first asset's frames, animated, above the
// document's details. The frame area is 360 pixels high and as wide as the
// widget; the frame sits centred in it at the largest whole zoom that fits (or
// shrunk to fit), with hard pixel edges. Details are a two-column table as
// tall as its rows (the window's scroll area scrolls it), the labels dimmed;
// it paints only the rows in view and takes no keyboard focus.
//
// Playback starts with the widget and runs on the main thread from a precise
// single-shot timer: each frame stays for the first asset's delay, measured
// from when it was shown, but never less than shortestFrame, so that a delay
// far below a display frame cannot keep the main thread busy.
class DocumentPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds shortestFrame { 10 };
    static constexpr int frameAreaHeight = 360;

    explicit DocumentPreview(PreviewContent content, QWidget* parent = nullptr);
    ~DocumentPreview() override;

    const PreviewContent& content() const { return m_content; }
    const PlaybackCursor& cursor() const { return m_cursor; }
    // The details table (objectName "details").
    QTableView* details() const { return m_details; }
    bool isPlaying() const { return m_timer.isActive(); }
    // How long each frame stays: the asset's delay, limited to shortestFrame
    // and to the longest time the timer holds.
    std::chrono::milliseconds frameInterval() const;

signals:
    void frameChanged(qint64 frame);

protected:
    void changeEvent(QEvent* event) override;

private:
    void step();

    PreviewContent m_content;
    PlaybackCursor m_cursor;
    QTimer m_timer;
    FrameArea* m_frameArea = nullptr;
    DetailRowsModel* m_detailRows = nullptr;
    QTableView* m_details = nullptr;
};

} // namespace pixmoor
