#pragma once

#include "document/TargetMode.hpp"
#include "paint/BitmapText.hpp"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace pixmoor {

class EditorModel;
class EditorViewState;
class SegmentedControl;
class Stepper;
struct PaintSettings;

QString fontTitle(BitmapFont font);
// User-perceived characters (grapheme clusters), never bytes or code units.
int64_t characterCount(std::string_view text);
// "12 / 256 characters".
QString characterCountText(std::string_view text);
// The note on the opaque background's colour: palette documents only, while it is on.
bool showsBackgroundNote(TargetMode mode, bool opaqueBackground);
QString backgroundNote(uint8_t backgroundIndex);

// The pixel text options: the text, font, scale, gaps and opaque background.
// The text field's keyboard focus is the window's editingText: focusing the
// field sets it, and clearing it (Done, the popover hiding) takes the focus away.
class TextSettingsPanel : public QWidget {
    Q_OBJECT
public:
    TextSettingsPanel(EditorModel& editor, EditorViewState& view, QWidget* parent = nullptr);

    QPlainTextEdit* textEditor() const { return m_text; }
    QLabel* countText() const { return m_count; }
    SegmentedControl* fontPicker() const { return m_font; }
    Stepper* scaleStepper() const { return m_scale; }
    Stepper* characterGapStepper() const { return m_characterGap; }
    Stepper* lineGapStepper() const { return m_lineGap; }
    QCheckBox* opaqueBackground() const { return m_opaque; }
    QLabel* backgroundNoteText() const { return m_backgroundNote; }
    QPushButton* doneButton() const { return m_done; }
    void sync();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void syncIfShown();
    void write(const std::function<void(TextSettings&)>& change);

    EditorModel& m_editor;
    EditorViewState& m_view;
    // The view state goes before the popover that holds this panel when the
    // window's view is deleted; the focus and hide events of that teardown
    // write into it only while it is there.
    QPointer<EditorViewState> m_viewAlive;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_count = nullptr;
    SegmentedControl* m_font = nullptr;
    Stepper* m_scale = nullptr;
    Stepper* m_characterGap = nullptr;
    Stepper* m_lineGap = nullptr;
    QCheckBox* m_opaque = nullptr;
    QLabel* m_backgroundNote = nullptr;
    QPushButton* m_done = nullptr;
};

} // namespace pixmoor
