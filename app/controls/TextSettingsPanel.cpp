/*
 * Edits the pixel text options held by the editor model. Each control passes a small change to
 * write(), which applies it to a copy of the options, stores the copy and calls sync() to show the
 * result. Because the controls are refilled from the model, sync() must not set off their handlers
 * again. Keyboard focus follows a second path: the field reports typing to the view state, and
 * clearing that state takes the focus away.
 */
#include "app/controls/TextSettingsPanel.hpp"

#include "app/controls/EditorViewState.hpp"
#include "app/controls/FillOptionsPanel.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/Stepper.hpp"
#include "app/controls/TypingFocus.hpp"
#include "document/TextCharacters.hpp"
#include "editor/EditorModel.hpp"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

namespace pixmoor {

QString fontTitle(BitmapFont font)
{
    const std::string_view title = font.rawValue();
    return QString::fromUtf8(title);
}

int64_t characterCount(std::string_view text)
{
    return int64_t(textCharacters(text).size());
}

QString characterCountText(std::string_view text)
{
    return QStringLiteral("%1 / 256 characters").arg(characterCount(text));
}

bool showsBackgroundNote(TargetMode mode, bool opaqueBackground)
{
    return !mode.usesAttributes() && opaqueBackground;
}

QString backgroundNote(uint8_t backgroundIndex)
{
    return QStringLiteral("The opaque background uses the background colour, index %1.").arg(backgroundIndex);
}

TextSettingsPanel::TextSettingsPanel(EditorModel& editor, EditorViewState& view, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_view(view)
    , m_viewAlive(&view)
{
    setObjectName(QStringLiteral("textSettingsPanel"));
    QVBoxLayout* layout = panel::column(this);
    layout->addWidget(panel::header(
        QStringLiteral("Pixel text"),
        [this] {
            // Typing ends first, which lets the handler for editingText release the keyboard. The
            // next two calls clear both the text flag and the tool options.
            m_view.setEditingText(false);
            m_view.setShowText(false);
            m_view.setToolOptions(std::nullopt);
        },
        &m_done));

    m_text = new QPlainTextEdit(this);
    m_text->setAccessibleName(QStringLiteral("Text to draw"));
    m_text->setFixedHeight(120);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the field's size is carried over to match
    // the other controls.
    mono.setPointSizeF(m_text->font().pointSizeF());
    m_text->setFont(mono);
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: rgba(128, 128, 128, 38); border: none; border-radius: 5px; }"));
    // A menu opening over the field (its context menu, the Edit menu, a menu
    // of the bar by its Alt key) leaves it the keyboard: only a real move of
    // focus ends the typing. A field being hidden with its popover takes the
    // focus of the button hidden before it: that is no typing.
    followTypingFocus(m_text, [text = m_text, view = m_viewAlive](bool typing) {
        // Only the start of typing needs a visible field; its end is reported even when hidden, so
        // the flag cannot stay set for that reason. The pointer is tested because focus can still
        // move after the view state is gone.
        if (view && (!typing || text->isVisible()))
            view->setEditingText(typing);
    });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // Nothing is refused here: the window hands every change of the text
        // options to the editor, which keeps the first 256 characters.
        const std::string typed = m_text->toPlainText().toStdString();
        // Capturing by reference works because write() runs the change before it returns, while
        // `typed` still exists.
        write([&typed](TextSettings& text) { text.text = typed; });
    });
    layout->addWidget(m_text);
    m_count = panel::caption();
    layout->addWidget(m_count);

    std::vector<SegmentedControl::Item> fonts;
    for (BitmapFont font : BitmapFont::allCases())
        fonts.push_back({ fontTitle(font), {} });
    m_font = new SegmentedControl(QStringLiteral("Font"), fonts, this);
    connect(m_font, &SegmentedControl::chosen, this, [this](int index) {
        // Segments were added in the order of allCases, so the segment's index is also the font's.
        write([index](TextSettings& text) { text.font = BitmapFont::allCases()[size_t(index)]; });
    });
    layout->addWidget(panel::labelled(QStringLiteral("Font"), m_font));

    // The three number options differ only in range and field, so a pointer to member lets one
    // helper build them all. Each call also appends to the layout, so the order of calls is the
    // order on screen.
    auto stepper = [&](int64_t minimum, int64_t maximum, int64_t TextSettings::*field) {
        auto* result = new Stepper(this);
        result->setRange(minimum, maximum);
        // The field is captured by value, since the helper's parameters are gone when a button is
        // pressed.
        connect(result, &Stepper::stepped, this,
            [this, field](int64_t value) { write([field, value](TextSettings& text) { text.*field = value; }); });
        layout->addWidget(result);
        return result;
    };
    // Scale starts at 1, while the gaps may be 0, which sets characters or lines with no added
    // space.
    m_scale = stepper(1, 8, &TextSettings::scale);
    m_characterGap = stepper(0, 8, &TextSettings::characterGap);
    m_lineGap = stepper(0, 16, &TextSettings::lineGap);

    m_opaque = new QCheckBox(QStringLiteral("Opaque background"), this);
    connect(m_opaque, &QCheckBox::toggled, this,
        [this](bool on) { write([on](TextSettings& text) { text.opaqueBackground = on; }); });
    layout->addWidget(m_opaque);
    m_backgroundNote = panel::caption();
    layout->addWidget(m_backgroundNote);
    layout->addWidget(
        panel::caption(QStringLiteral("Letters, digits and ASCII punctuation; other characters show as ?. "
                                      "Text draws in the foreground colour, ignoring the brush and "
                                      "fill.")));

    // The other fields are not told apart, because sync() draws on the text options, paint
    // settings, document mode and background colour.
    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field != EditorModel::Field::revision)
            syncIfShown();
    });
    // The opposite direction to the focus follower above: when something else clears editingText,
    // the field gives up the keyboard.
    connect(&view, &EditorViewState::changed, this, [this](EditorViewState::Field field) {
        if (field == EditorViewState::Field::editingText && !m_view.editingText() && m_text->hasFocus())
            m_text->clearFocus();
    });
    sync();
}

void TextSettingsPanel::write(const std::function<void(TextSettings&)>& change)
{
    // The change is made on a copy, so the model sees one complete new set of options through
    // setTextOptions().
    TextSettings text = m_editor.textOptions();
    change(text);
    m_editor.setTextOptions(std::move(text));
    sync();
}

void TextSettingsPanel::sync()
{
    const TextSettings& text = m_editor.textOptions();
    const QString shown = QString::fromStdString(text.text);
    // Replacing the text loses the cursor position and the field's undo history, so it is done
    // only on a difference. Normal typing matches what was stored and is left alone; after a paste
    // of 300 characters the model holds 256, and the field is refilled with the cursor at the end.
    if (m_text->toPlainText() != shown) {
        // Stops the refill from emitting textChanged, which would write the same text to the model
        // again.
        const QSignalBlocker blocker(m_text);
        m_text->setPlainText(shown);
        m_text->moveCursor(QTextCursor::End);
    }
    m_count->setText(characterCountText(text.text));
    const auto fonts = BitmapFont::allCases();
    // The first font is segment 0 and any other font is segment 1.
    m_font->setCurrentIndex(text.font == fonts[0] ? 0 : 1);
    m_scale->setValue(text.scale);
    m_scale->setText(QStringLiteral("Scale: %1×").arg(text.scale));
    m_characterGap->setValue(text.characterGap);
    m_characterGap->setText(QStringLiteral("Character gap: %1 px").arg(text.characterGap));
    m_lineGap->setValue(text.lineGap);
    m_lineGap->setText(QStringLiteral("Line gap: %1 px").arg(text.lineGap));
    {
        // setChecked() emits toggled when the state changes, which would call write() and enter
        // sync() again.
        const QSignalBlocker blocker(m_opaque);
        m_opaque->setChecked(text.opaqueBackground);
    }
    const TargetMode mode = m_editor.document().mode();
    m_opaque->setEnabled(backgroundToggleEnabled(mode.usesAttributes(), m_editor.settings()));
    m_backgroundNote->setVisible(showsBackgroundNote(mode, text.opaqueBackground));
    // The index is refreshed even while the note is hidden, so it is current as soon as the note
    // appears.
    m_backgroundNote->setText(backgroundNote(m_editor.backgroundColour()));
}

void TextSettingsPanel::syncIfShown()
{
    // Hidden panels (the popovers not open) catch up when they are shown.
    if (isVisible())
        sync();
}

void TextSettingsPanel::hideEvent(QHideEvent* event)
{
    // The liveness test below must come before any use of m_view, because a reference cannot tell
    // that its object has been deleted.
    QWidget::hideEvent(event);
    // A hidden field takes no text, whatever focus it keeps in its popover.
    if (m_viewAlive && m_view.editingText())
        m_view.setEditingText(false);
}

void TextSettingsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Unconditional, so edits made while the panel was hidden appear as soon as it opens.
    sync();
}

} // namespace pixmoor
