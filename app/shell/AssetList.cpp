/*
 * Shows the model's assets as rows and turns button presses into calls on the model. A press goes
 * through run() to the model, and sync() then writes the model's state back into the buttons and
 * rows; the model's changed signal leads to the same sync(). The widgets keep no copy of the
 * assets, apart from the cached thumbnails and the size being chosen in the resize popover, which
 * reaches the model only when Resize is pressed. The rules for titles, enabling and size steps are
 * free functions that need no widget.
 */
#include "app/shell/AssetList.hpp"

#include "app/canvas/CanvasImage.hpp"
#include "app/controls/IconRegistry.hpp"
#include "app/controls/PopoverHost.hpp"
#include "app/controls/Stepper.hpp"
#include "app/look/ElidedText.hpp"
#include "app/shell/EditorPalette.hpp"
#include "app/shell/RenameSheet.hpp"
#include "app/shell/TypedNames.hpp"
#include "document/DocumentImage.hpp"
#include "editor/EditorModel.hpp"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pixmoor {

namespace {

// The room of an asset's name beside its thumbnail, in pixels.
constexpr int assetNameRoom = 120;

constexpr int64_t largestAssetSide = 4096;

// While this holds, all actions are disabled, and so are the rows other than the current one.
bool busy(const EditorModel& editor)
{
    return editor.gestureInProgress() || editor.isPlaying();
}

QToolButton* iconButton(const QString& title, std::string_view symbol, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(title);
    button->setAccessibleName(title);
    button->setToolTip(title);
    // The text is set even for an icon-only button, so the title is there when the style falls
    // back to text.
    button->setText(title);
    button->setAutoRaise(true);
    button->setIcon(darkEditorIcon(symbol));
    // Icon only; a symbol without a drawing shows its title instead.
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    return button;
}

} // namespace

QString assetActionTitle(AssetAction action)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added action that has no title.
    switch (action) {
    case AssetAction::add: return QStringLiteral("Add asset");
    case AssetAction::duplicate: return QStringLiteral("Duplicate asset");
    case AssetAction::remove: return QStringLiteral("Delete asset");
    case AssetAction::moveUp: return QStringLiteral("Move asset up");
    case AssetAction::moveDown: return QStringLiteral("Move asset down");
    case AssetAction::rename: return QStringLiteral("Rename asset");
    case AssetAction::resize: return QStringLiteral("Resize asset");
    }
    return {};
}

// The views point at string literals, so they stay valid after the call.
std::string_view assetActionSymbol(AssetAction action)
{
    switch (action) {
    case AssetAction::add: return "plus";
    case AssetAction::duplicate: return "plus.square.on.square";
    case AssetAction::remove: return "trash";
    case AssetAction::moveUp: return "arrow.up";
    case AssetAction::moveDown: return "arrow.down";
    case AssetAction::rename: return "pencil";
    case AssetAction::resize: return "arrow.up.left.and.arrow.down.right.rectangle";
    }
    return {};
}

bool assetActionEnabled(AssetAction action, const EditorModel& editor)
{
    if (busy(editor))
        return false;
    const PixelDocument& document = editor.document();
    switch (action) {
    // The last asset cannot be deleted, so the document keeps at least one.
    case AssetAction::remove: return document.assets.size() > 1;
    case AssetAction::moveUp: return document.currentAsset > 0;
    // With three assets and the last one current, 2 + 1 < 3 is false and the button is off. The
    // size is cast so that both sides are signed.
    case AssetAction::moveDown: return document.currentAsset + 1 < int64_t(document.assets.size());
    // Add, duplicate, rename and resize need only an editor that is not busy.
    default: return true;
    }
}

bool assetRowEnabled(int64_t index, const EditorModel& editor)
{
    return index == editor.document().currentAsset || !busy(editor);
}

QString assetCaption(const Asset& asset)
{
    const auto frames = qsizetype(asset.frames.size());
    return QStringLiteral("%1 × %2 · %3 %4")
        .arg(asset.width)
        .arg(asset.height)
        .arg(frames)
        .arg(frames == 1 ? QStringLiteral("frame") : QStringLiteral("frames"));
}

SizeSteps assetSizeSteps(TargetMode mode, bool horizontal)
{
    // At least 1, because the next line divides by it.
    const int64_t step = std::max<int64_t>(1, horizontal ? mode.sizeStepWidth() : mode.sizeStepHeight());
    // Integer division rounds the limit down to a whole number of steps: a step of 24 gives 4096 /
    // 24 = 170, and 170 * 24 = 4080.
    return { step, step, largestAssetSide / step * step };
}

int64_t steppedSize(const SizeSteps& steps, int64_t value, int64_t direction)
{
    // Only the sign of the direction counts, and zero leaves the value where it is. The value is
    // not snapped to the grid: with a step of 8, 20 goes up to 28. At the top, 4096 would become
    // 4104 and is clamped back to 4096.
    const int64_t next = direction < 0 ? value - steps.step : direction > 0 ? value + steps.step : value;
    return std::clamp(next, steps.minimum, steps.maximum);
}

QPixmap framePicture(const PixelDocument& document, int64_t asset, int64_t frame, int width, int height)
{
    // A side of zero would make a null pixmap, which cannot be painted on, so each side is at
    // least one pixel.
    QPixmap picture(std::max(width, 1), std::max(height, 1));
    picture.fill(Qt::transparent);
    // Selecting changes the document, so it is done on a copy and the caller's current asset and
    // frame stay as they are. The asset comes first, since the frame number is meant for that
    // asset.
    PixelDocument copy = document;
    copy.selectAsset(asset);
    copy.selectFrame(frame);
    if (const auto drawn = image(copy)) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, width, height), indexedImage(*drawn));
    }
    return picture;
}

QPixmap AssetThumbnails::thumbnail(const PixelDocument& document, int64_t asset)
{
    // An index outside the list gives a null pixmap and leaves the cache alone.
    if (asset < 0 || asset >= int64_t(document.assets.size()))
        return {};
    // The cache grows with the document and does not shrink here. Entries beyond the current asset
    // count simply wait until that position is used again.
    if (m_entries.size() < document.assets.size())
        m_entries.resize(document.assets.size());
    const Asset& source = document.assets[size_t(asset)];
    // Relies on each asset having at least one frame.
    const Frame& frame = source.frames.front();
    // Entries go by position, not by asset. After a move or a deletion the entry found here may
    // belong to another asset; the comparison below then fails and the picture is drawn again.
    // Size, mode and colours are compared as well, because they change the picture without
    // touching the frame's buffers.
    std::optional<Entry>& entry = m_entries[size_t(asset)];
    // Buffers compare by identity first: an unchanged frame costs no byte comparison.
    if (entry && entry->frame.pixels.data() == frame.pixels.data()
        && entry->frame.attributes.data() == frame.attributes.data() && entry->width == source.width
        && entry->height == source.height && entry->mode == document.mode()
        && entry->halfWidth == document.format.halfWidth && entry->palette == document.palette
        && entry->ulaPlus == document.ulaPlus && entry->hiResInk == document.hiResInk
        && entry->loResOffset == document.loResOffset)
        return entry->pixmap;

    // The aspect is asked of a format that carries this asset's size instead of the size stored in
    // the document's format.
    CanvasFormat format = document.format;
    format.width = source.width;
    format.height = source.height;
    const double shownWidth = format.pixelAspect() * double(source.width);
    const double shownHeight = double(source.height);
    // Scales the longer shown side to the box. With a side of 40 and square pixels, 256 × 192 gets
    // a scale of 0.15625 and becomes 40 × 30, placed 5 pixels from the top. The 1.0 keeps the
    // divisor above zero.
    const double scale = double(m_side) / std::max({ shownWidth, shownHeight, 1.0 });
    // A very flat asset would round away: 4096 × 8 in a box of 40 has a height of about 0.08,
    // which is raised to 1.
    const int width = std::max(1, int(std::lround(shownWidth * scale)));
    const int height = std::max(1, int(std::lround(shownHeight * scale)));

    QPixmap box(m_side, m_side);
    // This tint shows beside the picture and through its transparent pixels.
    box.fill(QColor::fromRgbF(0, 0, 0, 0.3f));
    {
        // The block ends the painter before the pixmap is copied into the cache, as a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&box);
        painter.drawPixmap(
            (m_side - width) / 2, (m_side - height) / 2, framePicture(document, asset, 0, width, height));
    }
    // The values follow the member order of Entry. A new setting that affects the drawing has to
    // be added to Entry, here and in the comparison above, or old thumbnails would keep showing.
    entry = Entry { frame, source.width, source.height, document.mode(), document.format.halfWidth, document.palette,
        document.ulaPlus, document.hiResInk, document.loResOffset, box };
    ++m_renders;
    return box;
}

// ---- AssetSize ---------------------------------------------------------------------

AssetSize::AssetSize(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("Asset size"));
    setFixedWidth(260);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Asset Size"), this);
    QFont headline = heading->font();
    headline.setBold(true);
    heading->setFont(headline);
    column->addWidget(heading);

    // The value pointer leads to a member of this widget, so the connection can keep it for as
    // long as the widget lives.
    auto stepper = [this, column](const QString& name, bool horizontal, int64_t* value) {
        auto* stepper = new Stepper(this);
        stepper->setObjectName(name);
        stepper->setAccessibleName(name);
        // The number from the stepper serves only for its direction, measured against the value
        // the stepper still shows; the distance comes from the mode's step. If it shows 64 and
        // reports 65 with a step of 8, the new value is 72, which sync() then writes back to the
        // stepper.
        connect(stepper, &Stepper::stepped, this, [this, stepper, horizontal, value](int64_t next) {
            *value
                = steppedSize(assetSizeSteps(m_editor.document().mode(), horizontal), *value, next - stepper->value());
            sync();
        });
        column->addWidget(stepper);
        return stepper;
    };
    m_width = stepper(QStringLiteral("Asset width stepper"), true, &m_widthValue);
    m_height = stepper(QStringLiteral("Asset height stepper"), false, &m_heightValue);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_resize = new QPushButton(QStringLiteral("Resize"), this);
    m_resize->setObjectName(QStringLiteral("Apply resize"));
    m_resize->setAccessibleName(QStringLiteral("Resize"));
    m_resize->setDefault(true);
    // The model is resized first, then done() lets the list hide the popover.
    connect(m_resize, &QPushButton::clicked, this, [this] {
        m_editor.resizeAsset(m_widthValue, m_heightValue);
        emit done();
    });
    row->addWidget(m_resize);
    column->addLayout(row);
    reset();
}

void AssetSize::reset()
{
    m_widthValue = m_editor.document().width();
    m_heightValue = m_editor.document().height();
    sync();
}

void AssetSize::sync()
{
    // The mode is read on each call, so the ranges follow a document whose mode has changed. The
    // chosen size lives in the two value members; the steppers only display it.
    const TargetMode mode = m_editor.document().mode();
    const SizeSteps across = assetSizeSteps(mode, true);
    const SizeSteps down = assetSizeSteps(mode, false);
    m_width->setRange(across.minimum, across.maximum);
    m_width->setValue(m_widthValue);
    m_width->setText(QStringLiteral("%1 wide").arg(m_widthValue));
    m_height->setRange(down.minimum, down.maximum);
    m_height->setValue(m_heightValue);
    m_height->setText(QStringLiteral("%1 high").arg(m_heightValue));
    // Stepping back to the asset's present size disables the button again.
    m_resize->setEnabled(m_widthValue != m_editor.document().width() || m_heightValue != m_editor.document().height());
}

// ---- AssetList ---------------------------------------------------------------------

AssetList::AssetList(EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("Asset list"));
    setAccessibleName(QStringLiteral("Asset list"));
    // The list sits on the editing window's dark ground.
    setPalette(darkEditorPalette());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    auto buttonRow = [this, column](std::initializer_list<AssetAction> actions) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        for (AssetAction action : actions) {
            QToolButton* button = iconButton(assetActionTitle(action), assetActionSymbol(action), this);
            connect(button, &QToolButton::clicked, this, [this, action] { run(action); });
            // The enum value is the array index, so the enumerators have to run from zero without
            // gaps. Every action in assetActions must also be placed in one of the two rows below,
            // because sync() uses each button without a null check.
            m_buttons[size_t(action)] = button;
            row->addWidget(button);
        }
        row->addStretch(1);
        column->addLayout(row);
    };
    buttonRow({ AssetAction::add, AssetAction::duplicate, AssetAction::remove });
    column->addSpacing(8);
    buttonRow({ AssetAction::moveUp, AssetAction::moveDown, AssetAction::rename, AssetAction::resize });
    column->addSpacing(8);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    column->addWidget(line);
    column->addSpacing(8);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("Asset rows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    m_rowLayout = new QVBoxLayout(rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(6);
    // The stretch stays last and pushes the rows to the top.
    m_rowLayout->addStretch(1);
    // The scroll area takes ownership of the widget, which was made without a parent.
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    // Needs the button rows above to exist already, as this button is both the popover's parent
    // and the place it opens beside.
    QToolButton* resize = actionButton(AssetAction::resize);
    m_resizePopover = new PopoverHost(260, std::nullopt, resize);
    m_resizePopover->setObjectName(QStringLiteral("Asset size popover"));
    m_assetSize = new AssetSize(editor);
    m_resizePopover->setContent(m_assetSize);
    connect(m_assetSize, &AssetSize::done, m_resizePopover, &QWidget::hide);

    // Whether a gesture runs depends on several fields: every change syncs
    // (thumbnails of unchanged frames come from the cache).
    connect(&editor, &EditorModel::changed, this, &AssetList::sync);
    // Makes the first rows, so it has to come after the buttons and the row layout.
    sync();
}

QToolButton* AssetList::row(int64_t index) const
{
    return index >= 0 && index < rowCount() ? m_rows[size_t(index)] : nullptr;
}

void AssetList::run(AssetAction action)
{
    switch (action) {
    case AssetAction::add: m_editor.addAsset(); break;
    case AssetAction::duplicate: m_editor.duplicateAsset(); break;
    case AssetAction::remove: m_editor.deleteAsset(); break;
    case AssetAction::moveUp: m_editor.moveAssetUp(); break;
    case AssetAction::moveDown: m_editor.moveAssetDown(); break;
    case AssetAction::rename: openRename(); break;
    case AssetAction::resize:
        // Drops a size that was chosen earlier but not applied, so the popover opens with the
        // current asset's size.
        m_assetSize->reset();
        m_resizePopover->showBeside(actionButton(AssetAction::resize), PopoverHost::Placement::below);
        break;
    }
    // One action may sync twice, since the changed signal does it too. The second pass writes the
    // same values again.
    sync();
}

void AssetList::openRename()
{
    // One rename sheet at a time: a second request while it is open does nothing.
    if (m_rename)
        return;
    QLineEdit* field = nameField(QString::fromStdString(m_editor.document().asset().name));
    field->setObjectName(QStringLiteral("Asset name"));
    field->setAccessibleName(QStringLiteral("Asset name"));
    field->setPlaceholderText(QStringLiteral("Name"));
    QDialog* alert = makeRenameSheet(QStringLiteral("Rename Asset"), field, this).sheet;
    alert->setObjectName(QStringLiteral("Rename Asset"));
    // The text is read only on acceptance, so cancelling leaves the name alone.
    connect(alert, &QDialog::accepted, this, [this, field] { m_editor.renameAsset(field->text().toStdString()); });
    // Finished comes after accepting and after cancelling, so either way the next rename can open.
    connect(alert, &QDialog::finished, this, [this] { m_rename = nullptr; });
    m_rename = alert;
    // This returns at once without waiting for an answer, which is why the result arrives through
    // the connections above.
    alert->open();
}

void AssetList::sync()
{
    const PixelDocument& document = m_editor.document();
    for (AssetAction action : assetActions)
        m_buttons[size_t(action)]->setEnabled(assetActionEnabled(action, m_editor));

    // First the number of rows is matched to the assets, at the end of the list only: five rows
    // for three assets lose the fifth and then the fourth. Existing rows are reused, so moving an
    // asset changes what the rows show, not their order.
    const auto count = int64_t(document.assets.size());
    while (rowCount() > count) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (rowCount() < count) {
        // The click handler keeps this index by value. It stays right because rows are never
        // inserted or removed in the middle.
        const int64_t index = rowCount();
        auto* row = new QToolButton;
        row->setObjectName(QStringLiteral("Asset %1").arg(index + 1));
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->setIconSize(QSize(40, 40));
        row->setAutoRaise(true);
        row->setCheckable(true);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A style sheet replaces the inherited palette: the text colours are named here.
        const QPalette colours = darkEditorPalette();
        row->setStyleSheet(
            QStringLiteral("QToolButton { text-align: left; padding: 6px; border-radius: 6px; color: %1; }"
                           "QToolButton:checked { background: rgba(64, 128, 255, 64); }"
                           "QToolButton:disabled { color: %2; }")
                .arg(colours.color(QPalette::Active, QPalette::ButtonText).name(),
                    colours.color(QPalette::Disabled, QPalette::ButtonText).name()));
        // A click toggles a checkable button by itself. The sync sets the check marks from the
        // model again, so clicking the current row does not leave it unchecked.
        connect(row, &QToolButton::clicked, this, [this, index] {
            m_editor.selectAsset(index);
            sync();
        });
        // The index counts rows only, so the new row lands just before the stretch, and the layout
        // gives it a parent.
        m_rowLayout->insertWidget(int(index), row);
        m_rows.push_back(row);
    }
    for (int64_t index = 0; index < count; ++index) {
        const Asset& asset = document.assets[size_t(index)];
        QToolButton* row = m_rows[size_t(index)];
        const QString name = QString::fromStdString(asset.name);
        // The accessible name is the full name, even where the visible one is cut.
        row->setAccessibleName(name);
        // The list is of fixed width: a long name shows what fits beside the thumbnail.
        const QString shownName = elided::text(row->fontMetrics(), name, assetNameRoom);
        row->setText(shownName + QLatin1Char('\n') + assetCaption(asset));
        row->setToolTip(elided::cutToolTip(name, shownName));
        // Asked for on each sync, but drawn only when the cached entry no longer matches.
        row->setIcon(QIcon(m_thumbnails.thumbnail(document, index)));
        row->setChecked(index == document.currentAsset);
        row->setEnabled(assetRowEnabled(index, m_editor));
    }
}

} // namespace pixmoor
