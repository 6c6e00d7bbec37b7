/*
 * Builds a sheet that replaces one colour with another and shows the document before and after.
 * The draft replacement lives in the editor: a control copies it, changes one field and passes it
 * to edit(), which stores it there. The editor's change signal then both starts a new preview and
 * runs sync(), which refills the controls, pictures and status. DocumentPicture draws a document
 * scaled to the widget and keeps that scaled image between paints.
 */
#include "app/panels/ColourReplacementPanel.hpp"

#include "app/controls/BrushPreview.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/SegmentedControl.hpp"
#include "app/controls/SheetTitles.hpp"
#include "app/controls/Stepper.hpp"
#include "app/panels/PreviewSheetParts.hpp"
#include "document/DocumentSummary.hpp"
#include "editor/EditorModel.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

constexpr int pictureHeight = 220;
constexpr int swatchSide = 44;

// A 44-point colour swatch with rounded corners.
class Swatch : public QWidget {
public:
    explicit Swatch(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(swatchSide, swatchSide);
    }
    // sync() sets the colour on each refresh, so an unchanged one returns early and costs no
    // repaint.
    void setColour(QColor colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the rounded square gets no outline, which would otherwise show as a border
        // in another colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }

private:
    QColor m_colour = Qt::black;
};

// Clamped before narrowing to a byte: 256 becomes 255 here, where a bare cast would wrap it to 0.
QColor colourOf(const PixelDocument& document, int64_t value)
{
    const auto rgb = document.rgb(uint8_t(std::clamp<int64_t>(value, 0, 255)));
    return QColor(rgb[0], rgb[1], rgb[2]);
}

} // namespace

// The number of colours, not the highest one; sync() takes one off for the steppers. Attribute
// modes give 8, so 0 to 7, because brightness is not part of the match.
int64_t replacementColourRange(TargetMode mode)
{
    return mode.usesAttributes() ? 8 : mode.colourCount();
}

// Attribute modes are tested first, then modes that store nibbles; the last text serves the
// remaining ones.
QString replacementModeNote(TargetMode mode)
{
    if (mode.usesAttributes())
        return QStringLiteral("Matches colours 0–7 at either brightness, leaving pixels, BRIGHT and FLASH unchanged. "
                              "With a selection, every %1 cell it touches is changed whole.")
            .arg(QString::fromStdString(mode.cellSizeTitle()));
    if (mode.storesNibbles())
        return QStringLiteral("Matches palette indices, not RGB; each pixel stays in its own bank of 16. A selection "
                              "limits it to the selected pixels.");
    return QStringLiteral("Matches palette indices, not RGB. A selection limits it to the selected pixels.");
}

// The count is in the unit of the mode: attribute modes change colour fields of cells rather than
// single pixels, so 12 reads "12 colour fields changed" there and "12 pixels changed" elsewhere.
QString replacementStatusText(int64_t count, TargetMode mode)
{
    const QString unit = mode.usesAttributes() ? QStringLiteral("colour fields") : QStringLiteral("pixels");
    return QStringLiteral("%1 %2 changed").arg(count).arg(unit);
}

// Without a draft the defaults are returned, so that the controls have something to show. A
// handler may build on those defaults, but edit() drops the result while the editor has no draft.
ColourReplacement shownReplacement(const EditorModel& editor)
{
    return editor.replacementDraft().value_or(ColourReplacement());
}

// ---- The picture ------------------------------------------------------------------

DocumentPicture::DocumentPicture(int height, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(height);
    setMinimumWidth(120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Equal documents return early, so sync() may pass the same one repeatedly without a new scaling.
// An empty optional clears the picture.
void DocumentPicture::setDocument(const std::optional<PixelDocument>& document)
{
    if (document == m_document)
        return;
    // Stored before image() is called, and from then on the member is the one used: the image can
    // share its pixels, so the document has to live as long as m_image.
    m_document = document;
    // The picture shares the frame's pixels where they are the indices; the
    // scaled copy below is all that is kept beside it.
    m_image = m_document ? image(*m_document) : std::nullopt;
    rebuild();
}

void DocumentPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scaled copy fits one widget size only. It is made again from the full image, not from
    // the old copy, so repeated resizing loses no detail.
    rebuild();
}

void DocumentPicture::rebuild()
{
    // Cleared first, so that each path that draws nothing leaves a null image, which paintEvent()
    // takes as "ground only".
    m_scaled = QImage();
    if (m_image && m_document && m_image->width > 0 && m_image->height > 0) {
        const DisplaySize shown = displaySize(*m_document, width(), height());
        const QSize target(int(std::lround(shown.width)), int(std::lround(shown.height)));
        // A very long or flat document can round to 0 on one side, for example 0.4 to 0, and then
        // there is nothing to draw.
        if (target.width() > 0 && target.height() > 0) {
            // Borrowed as writable so that setting the colour table does not copy
            // the whole frame; the image is only read, by scaled(), while the
            // picture it borrows from is held.
            QImage indexed(const_cast<uchar*>(reinterpret_cast<const uchar*>(m_image->pixels.data())),
                int(m_image->width), int(m_image->height), qsizetype(m_image->bytesPerLine), QImage::Format_Indexed8);
            indexed.setColorTable(QList<QRgb>(m_image->colourTable.begin(), m_image->colourTable.end()));
            // Hard pixel edges; every pixel opaque, whatever the palette's transparency says.
            m_scaled = indexed.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                           .convertToFormat(QImage::Format_RGB32);
        }
    }
    // Counts rebuilds, including those that end with no picture; an early return in setDocument()
    // does not add to it.
    ++m_pictures;
    update();
}

void DocumentPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), brushPreviewGround());
    if (m_scaled.isNull())
        return;
    // Half of the spare room goes on each side: a picture 260 wide in a widget of 300 starts at
    // 20.
    const QPoint origin((width() - m_scaled.width()) / 2, (height() - m_scaled.height()) / 2);
    painter.drawImage(origin, m_scaled);
}

// ---- The panel ----------------------------------------------------------------------

ColourReplacementPanel::ColourReplacementPanel(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("colourReplacementPanel"));
    const PreviewSheetFrame frame = buildPreviewSheet(this, QString::fromLatin1(sheetTitles::replaceColours));
    m_cancel = frame.cancel;
    m_apply = frame.apply;
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.cancelReplacement(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { m_editor.applyReplacement(); });
    QVBoxLayout* column = frame.column;
    column->setAlignment(Qt::AlignTop);

    // Before and after. No control names itself for accessibility: the visible labels serve.
    auto* pictures = new QWidget;
    auto* picturesLayout = new QHBoxLayout(pictures);
    picturesLayout->setContentsMargins(0, 0, 0, 0);
    m_before = new DocumentPicture(pictureHeight);
    m_after = new DocumentPicture(pictureHeight);
    picturesLayout->addWidget(titledColumn(panel::caption(QStringLiteral("Before")), m_before), 1, Qt::AlignTop);
    picturesLayout->addWidget(titledColumn(panel::caption(QStringLiteral("After")), m_after), 1, Qt::AlignTop);
    column->addWidget(pictures);

    // Scope.
    m_scope = new QComboBox;
    // Handlers map an index back through allCases(), while sync() uses 0 for the canvas and 1 for
    // the selection, so the canvas has to stay first of the two.
    for (ReplacementScope scope : ReplacementScope::allCases())
        m_scope->addItem(scope == ReplacementScope::canvas ? QStringLiteral("Canvas") : QStringLiteral("Selection"));
    connect(m_scope, &QComboBox::activated, this, [this](int index) {
        ColourReplacement draft = shownReplacement(m_editor);
        draft.scope = ReplacementScope::allCases()[size_t(index)];
        edit(draft);
    });
    column->addWidget(panel::labelled(QStringLiteral("Scope"), m_scope), 0, Qt::AlignLeft);

    // Replace and With; the steppers show their titles (see showColour).
    auto colourRow = [&](Stepper*& stepper, QWidget*& swatch, uint8_t ColourReplacement::*field) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        swatch = new Swatch(row);
        stepper = new Stepper(row);
        layout->addWidget(swatch);
        layout->addWidget(stepper);
        layout->addStretch(1);
        connect(stepper, &Stepper::stepped, this, [this, field](int64_t value) {
            ColourReplacement draft = shownReplacement(m_editor);
            // The range keeps the value within a byte.
            draft.*field = uint8_t(std::clamp<int64_t>(value, 0, 255));
            edit(draft);
        });
        column->addWidget(row);
    };
    colourRow(m_source, m_sourceSwatch, &ColourReplacement::source);
    colourRow(m_target, m_targetSwatch, &ColourReplacement::target);

    // Attribute fields and the mode's note.
    std::vector<SegmentedControl::Item> fields;
    // Filled in allCases() order, which the handler below relies on to turn the chosen index into
    // a value, and sync() to turn the value into an index.
    for (ReplacementFields field : ReplacementFields::allCases())
        fields.push_back({ field == ReplacementFields::both ? QStringLiteral("INK and PAPER")
                : field == ReplacementFields::ink           ? QStringLiteral("INK")
                                                            : QStringLiteral("PAPER"),
            {} });
    m_fields = new SegmentedControl(QStringLiteral("Attribute fields"), std::move(fields));
    connect(m_fields, &SegmentedControl::chosen, this, [this](int index) {
        ColourReplacement draft = shownReplacement(m_editor);
        draft.fields = ReplacementFields::allCases()[size_t(index)];
        edit(draft);
    });
    m_fieldsRow = panel::labelled(QStringLiteral("Attribute fields"), m_fields);
    column->addWidget(m_fieldsRow, 0, Qt::AlignLeft);
    m_modeNote = panel::caption();
    column->addWidget(m_modeNote);

    // Status.
    m_busy = new BusyRow(QStringLiteral("Updating replacement preview…"));
    column->addWidget(m_busy);
    m_status = panel::callout();
    column->addWidget(m_status);
    column->addWidget(panel::caption(
        QStringLiteral("Changes the artwork only, as one undo step. The palette and saved brushes are unchanged.")));

    connect(&editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        using F = EditorModel::Field;
        switch (field) {
        case F::replacementDraft:
            // Each new draft is computed again; the opening one was started by the editor itself.
            if (m_editor.replacementDraft())
                m_editor.updateReplacementPreview();
            sync();
            break;
        case F::replacementSource:
        case F::replacementPreview:
        case F::replacementCount:
        case F::replacementBusy:
        case F::replacementRegion:
        case F::document:
        case F::onDocumentChange: sync(); break;
        default: break;
        }
    });
    // Shows what the editor already holds, since signals sent before the connection was made are
    // lost.
    sync();
}

QSize ColourReplacementPanel::sizeHint() const
{
    return { 620, 720 };
}

// An unchanged draft, or one made when the editor has none, is not stored; sync() then puts back
// the control that the user has already moved. A stored draft needs no sync() here, because the
// handler for the editor's draft change does it.
void ColourReplacementPanel::edit(ColourReplacement draft)
{
    if (!m_editor.replacementDraft() || *m_editor.replacementDraft() == draft) {
        sync();
        return;
    }
    m_editor.setReplacementDraft(draft);
}

// Reads everything from the editor and stores nothing there, so it can follow any of the signals
// above in any order.
void ColourReplacementPanel::sync()
{
    const PixelDocument& document = m_editor.document();
    const TargetMode mode = document.mode();
    const ColourReplacement draft = shownReplacement(m_editor);

    m_before->setDocument(m_editor.replacementSource());
    m_after->setDocument(m_editor.replacementPreview());

    m_scope->setCurrentIndex(draft.scope == ReplacementScope::canvas ? 0 : 1);
    // A combo box has no call to disable a single entry, so it is done on the item of its standard
    // model. With another kind of model the cast gives null and the step is skipped.
    if (auto* items = qobject_cast<QStandardItemModel*>(m_scope->model()))
        if (QStandardItem* selection = items->item(1))
            selection->setEnabled(m_editor.replacementRegion().has_value());

    const int64_t colours = replacementColourRange(mode);
    // Range, value, text and swatch are set together because all of them depend on the document: a
    // new mode changes the range, and a new palette changes the colour behind the same index.
    auto showColour = [&](Stepper* stepper, QWidget* swatch, const QString& title, uint8_t value) {
        stepper->setRange(0, colours - 1);
        stepper->setValue(value);
        stepper->setText(QStringLiteral("%1: %2").arg(title).arg(unsigned(value)));
        // The member is a plain QWidget pointer, as Swatch is known only in this file. The cast
        // holds because colourRow creates both swatches.
        static_cast<Swatch*>(swatch)->setColour(colourOf(document, value));
    };
    showColour(m_source, m_sourceSwatch, QStringLiteral("Replace"), draft.source);
    showColour(m_target, m_targetSwatch, QStringLiteral("With"), draft.target);

    // INK and PAPER exist only in the attribute modes. The choice is still set while the row is
    // hidden, so it is right when the row appears.
    m_fieldsRow->setVisible(mode.usesAttributes());
    m_fields->setCurrentIndex(int(draft.fields.value()));
    m_modeNote->setText(replacementModeNote(mode));

    const bool busy = m_editor.replacementBusy();
    m_busy->setVisible(busy);
    // The status takes turns with the busy row, so a count from the previous draft is not shown
    // while a new one is being computed.
    m_status->setVisible(!busy);
    m_status->setText(replacementStatusText(m_editor.replacementCount(), mode));
    m_apply->setEnabled(m_editor.canApplyReplacement());
}

} // namespace pixmoor
