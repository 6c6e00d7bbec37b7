#pragma once

#include "document/DocumentImage.hpp"
#include "document/PixelDocument.hpp"
#include "paint/ColourReplacement.hpp"

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace pixmoor {

class BusyRow;
class EditorModel;
class SegmentedControl;
class Stepper;

// The colours the "Replace" and "With" steppers run over: 0 ... n − 1, n being
// 8 in the attribute modes and the mode's colour count otherwise.
int64_t replacementColourRange(TargetMode mode);
// The explanatory note under the colours, by mode.
QString replacementModeNote(TargetMode mode);
// "12 pixels changed", or in the attribute modes "12 colour fields changed".
QString replacementStatusText(int64_t count, TargetMode mode);
// The replacement the controls show: the editor's draft, or the default one.
ColourReplacement shownReplacement(const EditorModel& editor);

// The current frame of a document as the canvas shows it: the document's own
// colours (ULA+ included), pixels at the mode's aspect, fitted into the view
// and centred on a dark ground. Without a document, or for one without a
// picture, only the ground. The scaled image is made when the document or
// the view's size changes, never while painting.
class DocumentPicture : public QWidget {
    Q_OBJECT
public:
    explicit DocumentPicture(int height, QWidget* parent = nullptr);

    // A document equal to the one shown keeps the picture.
    void setDocument(const std::optional<PixelDocument>& document);
    const std::optional<PixelDocument>& document() const { return m_document; }
    // The picture as drawn, in view pixels; null while only the ground shows.
    const QImage& scaled() const { return m_scaled; }
    // How many times a new picture was made (a new document or size).
    int64_t pictures() const { return m_pictures; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    std::optional<PixelDocument> m_document;
    std::optional<DocumentImage> m_image;
    QImage m_scaled;
    int64_t m_pictures = 0;
};

// The "Replace colours" sheet's content. It keeps no state: it shows the
// editor's replacement draft with its snapshot, preview, count and busy flag,
// writes the draft through its controls (each change asks the editor for a
// new preview) and ends the replacement with the editor's Cancel or Apply.
class ColourReplacementPanel : public QWidget {
    Q_OBJECT
public:
    explicit ColourReplacementPanel(EditorModel& editor, QWidget* parent = nullptr);

    DocumentPicture* before() const { return m_before; }
    DocumentPicture* after() const { return m_after; }
    QComboBox* scopePicker() const { return m_scope; }
    Stepper* sourceStepper() const { return m_source; }
    Stepper* targetStepper() const { return m_target; }
    QWidget* sourceSwatch() const { return m_sourceSwatch; }
    QWidget* targetSwatch() const { return m_targetSwatch; }
    SegmentedControl* fieldsPicker() const { return m_fields; }
    QLabel* modeNote() const { return m_modeNote; }
    BusyRow* busyRow() const { return m_busy; }
    QLabel* statusText() const { return m_status; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_cancel; }

    QSize sizeHint() const override;
    // Shows the editor's state again.
    void sync();

private:
    void edit(ColourReplacement draft);

    EditorModel& m_editor;
    DocumentPicture* m_before = nullptr;
    DocumentPicture* m_after = nullptr;
    QComboBox* m_scope = nullptr;
    Stepper* m_source = nullptr;
    Stepper* m_target = nullptr;
    QWidget* m_sourceSwatch = nullptr;
    QWidget* m_targetSwatch = nullptr;
    SegmentedControl* m_fields = nullptr;
    QWidget* m_fieldsRow = nullptr;
    QLabel* m_modeNote = nullptr;
    BusyRow* m_busy = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace pixmoor
