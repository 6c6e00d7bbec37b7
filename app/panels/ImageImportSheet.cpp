/*
 * Turns a decoded picture, or the bytes of an animation, into a document under settings the user
 * can change while watching the result. A plain form value holds the settings; each control writes
 * its change into it, and rebuild() then puts the whole form back into the controls and asks for a
 * conversion. Conversions run on the background runner and come back through showConverted(),
 * which stores a document with its preview, or a refusal, and has showResult() display it.
 * m_running holds the settings last asked for and m_run numbers the conversions, so an outdated
 * one is recognised and dropped. Only the Import button passes the document on, and once at most.
 */
#include "app/panels/ImageImportSheet.hpp"

#include "app/controls/SegmentedControl.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "app/panels/SheetFrame.hpp"
#include "app/shell/MachineControls.hpp"
#include "document/DocumentImage.hpp"
#include "document/DocumentSummary.hpp"
#include "document/MemoryRefusal.hpp"
#include "formats/files/DocumentFile.hpp"
#include "formats/png/PixmoorPNG.hpp"

#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <tuple>
#include <variant>

namespace pixmoor {

namespace {

// The preview box of the result, in points.
constexpr int importPreviewWidth = 320;
constexpr int importPreviewHeight = 200;

// A segmented picker named by its identifier, one segment per title.
SegmentedControl* segmented(const char* identifier, const QString& label, const std::vector<QString>& titles)
{
    std::vector<SegmentedControl::Item> items;
    for (const QString& title : titles)
        items.push_back({ title, {} });
    auto* control = new SegmentedControl(label, std::move(items));
    control->setObjectName(QString::fromLatin1(identifier));
    return control;
}

// The relative luminance of a colour (sRGB, as the accessibility
// guidelines define it), for the contrast of text against its ground.
double luminance(const QColor& colour)
{
    // Undoes the sRGB transfer curve, which is a straight line near black and a power above it.
    // The weights in the sum below are for linear light, so applying them to the stored channel
    // values would give wrong contrasts.
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    // Putting the larger value on top makes the order of the arguments irrelevant, and the 0.05
    // keeps the divisor above zero. White on black gives 1.05 / 0.05 = 21, and two equal colours
    // give 1.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The red of the line that says why there is no document: the deepest red
// that reads well on the sheet. On a dark sheet full red is lightened only
// until it reaches 4.5:1 (lighter still it turns pink); on a light sheet it
// is darkened to 7:1, where a dark red still reads as red.
QColor refusalColour(const QPalette& palette)
{
    // As the screen shows it: eight bits a channel.
    const QColor sheet(palette.color(QPalette::Window).rgb());
    if (sheet.lightness() < 128) {
        // Each lift brightens the red, so the first one that passes is the least lightened. On
        // black, full red already gives 0.2626 / 0.05 = 5.25 and is returned at lift 0; on a grey
        // of 30 it gives only about 4.2 and has to be lifted.
        for (int lift = 0; lift < 255; ++lift)
            if (const QColor red(255, lift, lift); contrast(red, sheet) >= 4.5)
                return red;
        // Reached when no red in the loop gets to 4.5:1, as on a grey just under the threshold: at
        // 127 its luminance is about 0.21, and even white reaches only about 4.0 against it.
        return QColor(255, 255, 255);
    }
    // Counts down from full red, so the brightest red that passes wins. On a white sheet full red
    // gives only 1.05 / 0.2626, about 4.0, and the loop goes down to 182 before it reaches 7:1.
    for (int depth = 255; depth > 0; --depth)
        if (const QColor red(depth, 0, 0); contrast(red, sheet) >= 7.0)
            return red;
    // Reached when the sheet is too dark for 7:1 with any red: on a grey of 128 even black gives
    // only about 5.3.
    return QColor(96, 0, 0);
}

} // namespace

// ---- The form ---------------------------------------------------------------------

ImageImportForm ImageImportForm::start(const SourceImage& picture, const NewDocumentChoice& choice)
{
    ImageImportForm form;
    form.machine = choice.machine;
    form.mode = choice.format.mode;
    // The stored choice is usable, so its mode is one of its machine's; a
    // choice made by hand may not be.
    const auto modes = form.machine.modes();
    // The mode has to be settled before the lines below, since both the canvas size and the cell
    // size are derived from it. The list of modes must not be empty, because its first entry is
    // the fallback.
    if (std::find(modes.begin(), modes.end(), form.mode) == modes.end())
        form.mode = modes.front();
    const CanvasFormat fitting = canvas(picture, form.mode, true);
    form.width = fitting.width;
    form.height = fitting.height;
    form.cellWidth = form.cellHeight = form.mode.patternSize().value_or(8);
    return form;
}

// A mode that the new machine also has is kept, together with the canvas and cell sizes the user
// set. Otherwise changeMode() moves to the machine's first mode and derives those sizes afresh.
void ImageImportForm::changeMachine(Machine newMachine, const SourceImage& picture)
{
    machine = newMachine;
    const auto modes = machine.modes();
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        changeMode(modes.front(), picture);
    if (machine == Machine::timex)
        ulaPlus = false;
}

// Replaces the canvas size with the one fitting the picture in the new mode and resets the cells
// to one pattern, so sizes typed for the old mode are lost. Placement, scaling, layout and the
// ULA+ choice survive. A cut into patterns falls back to a single image when the new mode has no
// patterns.
void ImageImportForm::changeMode(TargetMode newMode, const SourceImage& picture)
{
    mode = newMode;
    const CanvasFormat fitting = canvas(picture, mode, true);
    width = fitting.width;
    height = fitting.height;
    cellWidth = cellHeight = mode.patternSize().value_or(8);
    if (!mode.patternSize().has_value())
        cut = Cut::single;
}

bool ImageImportForm::offersPalette() const
{
    return mode.usesAttributes() && machine.offersULAPlus();
}

bool ImageImportForm::hasCutSection() const
{
    return mode.patternSize().has_value();
}

// Every mode but tiles4 gets the sprite title, even one without patterns; rebuild() hides the
// section for those.
QString ImageImportForm::cutSectionTitle() const
{
    return mode == TargetMode::tiles4 ? QStringLiteral("Tiles") : QStringLiteral("Sprites");
}

// Serves as both the smallest cell and the step of the two cell steppers. The fallback of 8
// matches the cell size that start() and changeMode() set for modes without patterns.
int64_t ImageImportForm::cellStep() const
{
    return mode.patternSize().value_or(8);
}

ImageImport ImageImportForm::settings() const
{
    ImageImport import(CanvasFormat(mode, width, height, true));
    import.ulaPlus = ulaPlus;
    import.placement = placement;
    import.scaling = scaling;
    // Cell size and layout enter the settings only for a cut into patterns, and the layout only
    // for sprites. In all other cases import.cut keeps what the constructor gave it, so leftover
    // cell values in the form have no effect.
    if (cut == Cut::patterns && mode == TargetMode::tiles4)
        import.cut = ImportCut::tiles(cellWidth, cellHeight);
    else if (cut == Cut::patterns && (mode == TargetMode::sprites4 || mode == TargetMode::sprites8))
        import.cut = ImportCut::sprites(cellWidth, cellHeight, layout);
    return import;
}

// ---- The sheet --------------------------------------------------------------------

QString ImageImportSheet::sizeRule(TargetMode mode)
{
    return QStringLiteral("Sizes are whole %1 × %2 steps up to 4096, and the tile or sprite size divides the canvas.")
        .arg(mode.sizeStepWidth())
        .arg(mode.sizeStepHeight());
}

ImageImportSheet::ImageImportSheet(std::shared_ptr<const SourceImage> picture, const NewDocumentChoice& choice,
    Imported imported, std::shared_ptr<BackgroundRunner> runner, QWidget* parent)
    : ImageImportSheet(
        std::move(picture), std::optional<Animation>(), choice, std::move(imported), std::move(runner), parent)
{
}

ImageImportSheet::ImageImportSheet(std::shared_ptr<const SourceImage> picture, Animation animation,
    const NewDocumentChoice& choice, Imported imported, std::shared_ptr<BackgroundRunner> runner, QWidget* parent)
    : ImageImportSheet(std::move(picture), std::optional<Animation>(std::move(animation)), choice, std::move(imported),
        std::move(runner), parent)
{
}

// Both public constructors end here. Members are initialised in the order the class declares them,
// not in the order of this list, so m_picture has to be declared before m_form, whose initialiser
// reads it.
ImageImportSheet::ImageImportSheet(std::shared_ptr<const SourceImage> picture, std::optional<Animation> animation,
    const NewDocumentChoice& choice, Imported imported, std::shared_ptr<BackgroundRunner> runner, QWidget* parent)
    : QDialog(parent)
    , m_picture(std::move(picture))
    , m_animation(std::move(animation))
    , m_imported(std::move(imported))
    , m_runner(std::move(runner))
    , m_form(ImageImportForm::start(*m_picture, choice))
{
    setWindowTitle(QStringLiteral("Import Image"));
    makeSheet(this);
    buildControls();
    // The conversion made while the file was read is shown at once when it
    // is of the settings the sheet starts with.
    if (m_animation && m_animation->first) {
        // The exchange empties the stored outcome while moving it out, so the animation does not
        // keep a second hold on a document the sheet may later let go.
        auto [settings, first] = std::move(*std::exchange(m_animation->first, std::nullopt));
        if (settings == m_form.settings()) {
            // Marks these settings as already asked for, so that the rebuild() below finds nothing
            // new to convert. Without it the finished result would be dropped and the animation
            // decoded a second time. When the settings differ, m_running stays as it was and
            // rebuild() starts a conversion.
            m_running = settings;
            m_result = std::move(first.converted);
            m_previewImage = std::move(first.preview);
            m_refusal = std::move(first.refusal);
        }
    }
    rebuild();
    // Needed for the case where rebuild() started no conversion: refreshPreview() then returns
    // before its own showResult(), and the result taken over above would not appear.
    showResult();
}

int64_t ImageImportSheet::frameCount() const
{
    return m_animation ? m_animation->frames : int64_t(m_picture->frames.size());
}

// The conversion works on its own copies of the settings and of the shared pointers to picture and
// bytes, not on the sheet's members. The stop request only spares it work that nobody will see.
ImageImportSheet::~ImageImportSheet()
{
    m_stop.request_stop();
}

void ImageImportSheet::buildControls()
{
    auto named = [](QWidget* widget, const char* identifier, const QString& label) {
        widget->setObjectName(QString::fromLatin1(identifier));
        widget->setAccessibleName(label);
    };

    // Picture
    auto* pictureBox = new QGroupBox(QStringLiteral("Picture"));
    auto* pictureForm = new QFormLayout(pictureBox);
    auto* size = new QLabel(QStringLiteral("%1 × %2").arg(m_picture->width).arg(m_picture->height));
    size->setObjectName(QStringLiteral("Import picture size"));
    pictureForm->addRow(QStringLiteral("Size"), size);
    if (frameCount() >= 2) {
        auto* frames = new QLabel(QString::number(frameCount()));
        frames->setObjectName(QStringLiteral("Import picture frames"));
        pictureForm->addRow(QStringLiteral("Frames"), frames);
    }

    // Document
    auto* documentBox = new QGroupBox(QStringLiteral("Document"));
    auto* documentForm = new QFormLayout(documentBox);
    documentForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const MachineControls controls = addMachineControls(documentForm, QStringLiteral("Import"));
    m_target = controls.target;
    m_mode = controls.mode;
    m_width = controls.width;
    m_height = controls.height;
    m_paletteLabel = controls.paletteLabel;
    m_palette = controls.palette;
    // The order of the two entries matters: rebuild() selects row 1 for ULA+ and row 0 otherwise,
    // while the handler reads the flag from the entry's data. A new entry has to keep both in
    // step.
    m_palette->addItem(QStringLiteral("Spectrum colours"), false);
    m_palette->addItem(QStringLiteral("ULA+ (64 colours)"), true);

    // Placement
    auto* placementBox = new QGroupBox(QStringLiteral("Placement"));
    auto* placementForm = new QFormLayout(placementBox);
    std::vector<QString> placements;
    // The segments follow allCases(), and two other places rely on that: the handler uses the
    // segment's id as an index into allCases(), and rebuild() selects the segment by the case's
    // value(). Each value must therefore equal its position in the list. The scalings and the
    // sheet layouts below work the same way.
    for (const ImagePlacement placement : ImagePlacement::allCases())
        placements.push_back(QString::fromUtf8(placement.rawValue()));
    m_placement = segmented("Import placement", QStringLiteral("Placement"), placements);
    std::vector<QString> scalings;
    for (const ImageScaling scaling : ImageScaling::allCases())
        scalings.push_back(QString::fromUtf8(scaling.rawValue()));
    m_scaling = segmented("Import scaling", QStringLiteral("Scaling"), scalings);
    placementForm->addRow(QStringLiteral("Placement"), m_placement);
    placementForm->addRow(QStringLiteral("Scaling"), m_scaling);

    // Sprites or Tiles
    m_cutBox = new QGroupBox;
    m_cutBox->setObjectName(QStringLiteral("Import cut section"));
    auto* cutForm = new QFormLayout(m_cutBox);
    m_cut = segmented(
        "Import cut", QStringLiteral("Cut"), { QStringLiteral("Single image"), QStringLiteral("Cut into patterns") });
    m_cellWidth = new QSpinBox;
    named(m_cellWidth, "Import cell width stepper", QStringLiteral("Cell width"));
    m_cellWidth->setSuffix(QStringLiteral(" wide"));
    m_cellHeight = new QSpinBox;
    named(m_cellHeight, "Import cell height stepper", QStringLiteral("Cell height"));
    m_cellHeight->setSuffix(QStringLiteral(" high"));
    m_layout = new QComboBox;
    named(m_layout, "Import layout", QStringLiteral("Assets"));
    for (const SheetLayout layout : SheetLayout::allCases())
        m_layout->addItem(QString::fromUtf8(layout.rawValue()), int(layout.value()));
    // Left without text because the steppers' suffixes already say "wide" and "high"; the labels
    // are members so that rebuild() can hide them along with their fields.
    m_cellWidthLabel = new QLabel;
    m_cellHeightLabel = new QLabel;
    m_layoutLabel = new QLabel(QStringLiteral("Assets"));
    cutForm->addRow(QStringLiteral("Cut"), m_cut);
    cutForm->addRow(m_cellWidthLabel, m_cellWidth);
    cutForm->addRow(m_cellHeightLabel, m_cellHeight);
    cutForm->addRow(m_layoutLabel, m_layout);

    // Result
    auto* resultBox = new QGroupBox(QStringLiteral("Result"));
    auto* resultLayout = new QVBoxLayout(resultBox);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("Import progress"));
    // An empty range makes Qt show a moving busy bar, as the conversion reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("Import preview"));
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFixedSize(importPreviewWidth, importPreviewHeight);
    // A grid rather than a form: a form drops a row whose label and field
    // are both hidden, which would change the result's height as it shows.
    auto* resultForm = new QGridLayout;
    m_canvasLabel = new QLabel(QStringLiteral("Canvas"));
    m_canvas = new QLabel;
    m_canvas->setObjectName(QStringLiteral("Import canvas"));
    m_assetsLabel = new QLabel(QStringLiteral("Assets"));
    m_assets = new QLabel;
    m_assets->setObjectName(QStringLiteral("Import assets"));
    m_patternsLabel = new QLabel(QStringLiteral("Patterns"));
    m_patterns = new QLabel;
    m_patterns->setObjectName(QStringLiteral("Import patterns"));
    for (const auto& [row, label, field] : { std::tuple { 0, m_canvasLabel, m_canvas },
             std::tuple { 1, m_assetsLabel, m_assets }, std::tuple { 2, m_patternsLabel, m_patterns } }) {
        resultForm->addWidget(label, row, 0);
        resultForm->addWidget(field, row, 1);
    }
    resultForm->setColumnStretch(1, 1);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("Import message"));
    // The colour is worked out once from the palette of the moment, so changeEvent() has to set it
    // again when the palette changes.
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(refusalColour(palette()).name()));
    m_message->setWordWrap(true);
    resultLayout->addWidget(m_progress);
    resultLayout->addWidget(m_preview, 0, Qt::AlignHCenter);
    resultLayout->addLayout(resultForm);
    resultLayout->addWidget(m_message);
    // The result holds its room whatever it shows: busy, a preview, or a
    // refusal of up to three lines. The sheet opens at the size it keeps,
    // and a preview that takes long never moves it.
    for (QWidget* shown : std::initializer_list<QWidget*> { m_progress, m_preview, m_canvasLabel, m_canvas,
             m_assetsLabel, m_assets, m_patternsLabel, m_patterns, m_message }) {
        QSizePolicy policy = shown->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        shown->setSizePolicy(policy);
    }
    m_message->setMinimumHeight(3 * m_message->fontMetrics().lineSpacing());

    // The sections scroll when the screen is too short for them; the
    // buttons stay in view below them.
    QDialogButtonBox* buttons = buildSheetFrame(
        this, QStringLiteral("Import Image"), { pictureBox, documentBox, placementBox, m_cutBox, resultBox });
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Import cancel"));
    m_import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    m_import->setObjectName(QStringLiteral("Import confirm"));
    m_import->setDefault(true);
    setMinimumWidth(420);
    confirmWithReturn(this);
    fitSheetToScreen(this);

    // The combo boxes use activated, which Qt emits only for a choice by the user. The
    // setCurrentIndex() calls in rebuild() therefore do not come back here as edits.
    connect(m_target, &QComboBox::activated, this, [this](int row) {
        const auto machines = Machine::allCases();
        if (row < 0 || size_t(row) >= machines.size() || machines[size_t(row)] == m_form.machine)
            return;
        m_form.changeMachine(machines[size_t(row)], *m_picture);
        rebuild();
    });
    connect(m_mode, &QComboBox::activated, this, [this](int row) {
        const auto modes = m_form.machine.modes();
        // Choosing the current mode again must do nothing: changeMode() would throw away the
        // canvas and cell sizes the user has set.
        if (row >= 0 && size_t(row) < modes.size() && modes[size_t(row)] != m_form.mode) {
            m_form.changeMode(modes[size_t(row)], *m_picture);
            rebuild();
        }
    });
    // One handler serves all four number fields through a pointer to the form's member. Unlike
    // activated, valueChanged is also emitted when the program sets a value or a range, so the
    // m_rebuilding check keeps rebuild() from calling itself through the steppers.
    auto stepper = [this](QSpinBox* box, int64_t ImageImportForm::*field) {
        connect(box, &QSpinBox::valueChanged, this, [this, field](int value) {
            if (m_rebuilding)
                return;
            m_form.*field = value;
            rebuild();
        });
    };
    stepper(m_width, &ImageImportForm::width);
    stepper(m_height, &ImageImportForm::height);
    stepper(m_cellWidth, &ImageImportForm::cellWidth);
    stepper(m_cellHeight, &ImageImportForm::cellHeight);
    connect(m_palette, &QComboBox::activated, this, [this](int row) {
        m_form.ulaPlus = m_palette->itemData(row).toBool();
        rebuild();
    });
    connect(m_placement, &SegmentedControl::chosen, this, [this](int id) {
        m_form.placement = ImagePlacement::allCases()[size_t(id)];
        rebuild();
    });
    connect(m_scaling, &SegmentedControl::chosen, this, [this](int id) {
        m_form.scaling = ImageScaling::allCases()[size_t(id)];
        rebuild();
    });
    connect(m_cut, &SegmentedControl::chosen, this, [this](int id) {
        m_form.cut = id == 0 ? ImageImportForm::Cut::single : ImageImportForm::Cut::patterns;
        rebuild();
    });
    connect(m_layout, &QComboBox::activated, this, [this](int row) {
        m_form.layout = SheetLayout::allCases()[size_t(row)];
        rebuild();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImageImportSheet::importAction);
}

// Puts the form into the controls (whose rows depend on machine and mode) and
// asks for a preview of the settings they describe.
void ImageImportSheet::rebuild()
{
    // Stays set until every stepper has its new range and value. A range change can shift a value
    // and emit valueChanged, which would otherwise write a half-updated state into the form.
    m_rebuilding = true;
    showMachineAndMode(m_target, m_mode, m_form.machine, m_form.mode);
    showCanvasSize(m_width, m_height, m_form.mode, m_form.width, m_form.height);

    const bool palette = m_form.offersPalette();
    m_paletteLabel->setVisible(palette);
    m_palette->setVisible(palette);
    m_palette->setCurrentIndex(m_form.ulaPlus ? 1 : 0);

    m_placement->setCurrentIndex(int(m_form.placement.value()));
    m_scaling->setCurrentIndex(int(m_form.scaling.value()));

    m_cutBox->setVisible(m_form.hasCutSection());
    m_cutBox->setTitle(m_form.cutSectionTitle());
    m_cut->setCurrentIndex(m_form.cut == ImageImportForm::Cut::single ? 0 : 1);
    const bool patterns = m_form.hasCutSection() && m_form.cut == ImageImportForm::Cut::patterns;
    const int cell = int(m_form.cellStep());
    // The upper end is never below one step, so the range cannot turn upside down: with a step of
    // 16 on a canvas 8 wide it is 16 to 16.
    m_cellWidth->setRange(cell, int(std::max<int64_t>(cell, m_form.width)));
    m_cellWidth->setSingleStep(cell);
    m_cellWidth->setValue(int(m_form.cellWidth));
    m_cellHeight->setRange(cell, int(std::max<int64_t>(cell, m_form.height)));
    m_cellHeight->setSingleStep(cell);
    m_cellHeight->setValue(int(m_form.cellHeight));
    // The stepper holds the value in its range; the form follows what it shows.
    m_form.cellWidth = m_cellWidth->value();
    m_form.cellHeight = m_cellHeight->value();
    m_cellWidthLabel->setVisible(patterns);
    m_cellWidth->setVisible(patterns);
    m_cellHeightLabel->setVisible(patterns);
    m_cellHeight->setVisible(patterns);
    // Tiles have no layout to choose, so this row appears only when sprites are cut into patterns.
    const bool layout = patterns && m_form.mode != TargetMode::tiles4;
    m_layoutLabel->setVisible(layout);
    m_layout->setVisible(layout);
    m_layout->setCurrentIndex(int(m_form.layout.value()));
    m_rebuilding = false;
    // Comes last because settings() reads the cell sizes just taken back from the steppers. If the
    // canvas was narrowed to 32 while the cells were 64 wide, the conversion must see 32.
    refreshPreview();
}

// Starts a conversion of the current settings unless one for them is already
// wanted. The older conversion is told to stop; whatever it delivers is dropped.
void ImageImportSheet::refreshPreview()
{
    const ImageImport settings = m_form.settings();
    // m_running is not cleared when a conversion ends, so this also skips settings whose result or
    // refusal is already on show. A failed conversion is thus not tried again until the settings
    // change.
    if (m_running == settings)
        return;
    m_running = settings;
    // The old source has to be told to stop before it is replaced, since the assignment gives up
    // the sheet's hold on it. A fresh source is needed because a stop request cannot be taken
    // back.
    m_stop.request_stop();
    m_stop = std::stop_source();
    // A stop request may come too late for a conversion that has just finished. Its closures carry
    // the number they started with, and this rise makes them outdated: after a change from run 4
    // to run 5, whatever run 4 delivers fails the comparison with m_run.
    const uint64_t run = ++m_run;
    m_busy = true;
    // A busy sheet shows and imports nothing: the document of the settings
    // before is let go, so that it is not held beside the one being made
    // (for a large animation, as large again).
    m_result.reset();
    m_previewImage = QImage();
    showResult();
    m_runner->run(
        this,
        [this, run, settings, picture = m_picture, bytes = m_animation ? m_animation->bytes : nullptr](
            std::stop_token stop) -> BackgroundRunner::Delivery {
            // Only a starting value: every path below either replaces it or throws, and what is
            // thrown ends in the failure handler at the end of this call.
            std::expected<ImageImport::Result, ImageImport::Refusal> made = std::unexpected(ImageImport::Refusal {});
            if (bytes) {
                // The callback is offered the picture's size but ignores it, because the form has
                // already fixed the settings from that size.
                auto imported = importedFromData(
                    *bytes, [&](int64_t, int64_t) { return settings; }, stop);
                if (imported)
                    made = std::move(*imported);
                else if (const auto* refused = std::get_if<ImageImport::Refusal>(&imported.error()))
                    made = std::unexpected(*refused);
                else if (std::get<SourceImage::DecodeFailure>(imported.error()).kind
                    == SourceImage::DecodeError::outOfMemory)
                    // The file decoded once; decoding it again can only run
                    // out of memory, which the failure below reports.
                    throw std::bad_alloc();
                else
                    throw std::runtime_error("The picture could not be decoded again.");
            } else {
                made = settings.result(*picture, stop);
            }
            auto shown = outcome(std::move(made), settings);
            return [this, run, shown = std::move(shown)]() mutable {
                if (run == m_run)
                    showConverted(std::move(shown.converted), std::move(shown.preview), std::move(shown.refusal));
            };
        },
        m_stop.get_token(),
        [this, run](std::exception_ptr error) {
            // An outdated failure is dropped like an outdated result, or it would wipe the newer
            // conversion's state and show an error for settings no longer chosen.
            if (run != m_run)
                return;
            // No document: the red line says why.
            showConverted(std::nullopt, {},
                QString::fromStdString(isOutOfMemory(error) ? memoryRanOut("converting the picture")
                                                            : std::string("The picture could not be converted.")));
        });
}

ImageImportSheet::Outcome ImageImportSheet::outcome(
    std::expected<ImageImport::Result, ImageImport::Refusal> made, const ImageImport& settings)
{
    // Ends in one of three states: a document with its preview, a refusal with its text, or
    // nothing at all. The last comes from a refusal that names no limit, and showResult() then
    // puts the general size rule in the red line.
    Outcome shown;
    // A document that could not be saved is never imported: the red line
    // names the limit it would pass.
    if (made) {
        shown.converted = std::move(*made);
        // The refusal text is made before the document is let go, because documentRefusal() reads
        // it. When that names no limit, the description of the limit that was passed stands in, so
        // the red line always has a specific reason here.
        if (auto passed = PixmoorPNG::passedLimit(shown.converted->document)) {
            // In the words of the import's own refusals: what it would make,
            // and the limit.
            const ImageImport::Refusal why { documentRefusal(shown.converted->document) };
            shown.refusal = QString::fromStdString(why.limit ? why.message(settings.cut) : description(*passed));
            shown.converted.reset();
        }
    } else if (made.error().limit) {
        shown.refusal = QString::fromStdString(made.error().message(settings.cut));
    }
    // The preview is drawn here too: scaling a large canvas is long work.
    if (shown.converted)
        shown.preview = previewImage(shown.converted->document);
    return shown;
}

// Every conversion still wanted ends here, whether it succeeded, was refused or failed. m_busy has
// to be cleared before showResult(), which would otherwise go on showing the progress bar, and the
// signal comes last so that listeners find the new state on display.
void ImageImportSheet::showConverted(
    std::optional<ImageImport::Result> converted, QImage preview, std::optional<QString> refusal)
{
    m_result = std::move(converted);
    m_previewImage = std::move(preview);
    m_refusal = std::move(refusal);
    m_busy = false;
    showResult();
    emit resultChanged();
}

QImage ImageImportSheet::previewImage(const PixelDocument& document)
{
    const PixelDocument first = firstFrameOfFirstAsset(document);
    const auto picture = image(first);
    // A document without a picture gives a null image. showResult() then leaves the preview
    // hidden, but still shows the canvas size and allows the import.
    if (!picture)
        return {};
    QImage indexed(reinterpret_cast<const uchar*>(picture->pixels.data()), int(picture->width), int(picture->height),
        qsizetype(picture->bytesPerLine), QImage::Format_Indexed8);
    indexed.setColorTable(QList<QRgb>(picture->colourTable.begin(), picture->colourTable.end()));
    const DisplaySize shown = displaySize(first, importPreviewWidth, importPreviewHeight);
    // Each side is held at one pixel or more: a side of 0.4 would round to 0, and scaling to an
    // empty size yields a null image.
    const QSize target(std::max(1, int(std::lround(shown.width))), std::max(1, int(std::lround(shown.height))));
    // Without smoothing: hard pixel edges at the mode's pixel aspect. The
    // scaled image owns its pixels, so `picture` may go.
    return indexed.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void ImageImportSheet::showResult()
{
    m_progress->setVisible(m_busy);
    // The sheet is in one of three states: busy, holding a document, or without one. This flag
    // stands for the second and also decides whether Import is enabled, so the button matches the
    // check in importAction().
    const bool shown = !m_busy && m_result;
    // The optional parts are hidden first and shown again below only if this result has them, so
    // nothing is left over from the result before.
    m_preview->setVisible(false);
    m_canvasLabel->setVisible(shown);
    m_canvas->setVisible(shown);
    m_assetsLabel->setVisible(false);
    m_assets->setVisible(false);
    m_patternsLabel->setVisible(false);
    m_patterns->setVisible(false);
    m_message->setVisible(!m_busy && !m_result);
    m_message->setText(m_refusal.value_or(sizeRule(m_form.mode)));
    m_import->setEnabled(shown);
    if (!shown)
        return;

    const PixelDocument& document = m_result->document;
    if (!m_previewImage.isNull()) {
        m_preview->setPixmap(QPixmap::fromImage(m_previewImage));
        m_preview->setVisible(true);
    }
    m_canvas->setText(QStringLiteral("%1 × %2").arg(document.format.width).arg(document.format.height));
    // Counts the frames of all assets together: three assets of four frames each read "3, 12
    // frames". The row stays hidden when there is one asset and frames() holds no more than one
    // frame.
    int64_t frames = 0;
    for (const Asset& asset : document.assets)
        frames += int64_t(asset.frames.size());
    if (document.assets.size() > 1 || document.frames().size() > 1) {
        m_assets->setText(QStringLiteral("%1, %2 frames").arg(document.assets.size()).arg(frames));
        m_assetsLabel->setVisible(true);
        m_assets->setVisible(true);
    }
    if (m_result->patterns && document.format.mode.patternSize().has_value()) {
        m_patterns->setText(
            QStringLiteral("%1 of %2")
                .arg(*m_result->patterns)
                .arg(QString::fromUtf8(patternCapacity(document.format.mode).value_or(std::string_view()))));
        m_patternsLabel->setVisible(true);
        m_patterns->setVisible(true);
    }
}

void ImageImportSheet::importAction()
{
    if (m_busy || !m_result || m_handedOver)
        return;
    // Set before the callback runs, so a second confirmation arriving during it, or before the
    // sheet has closed, returns above and the document is not imported twice.
    m_handedOver = true;
    if (m_imported)
        m_imported(m_result->document);
    accept();
}

void ImageImportSheet::changeEvent(QEvent* event)
{
    // The label is tested because a palette change can arrive before buildControls() has made it.
    if (event->type() == QEvent::PaletteChange && m_message)
        m_message->setStyleSheet(QStringLiteral("color: %1;").arg(refusalColour(palette()).name()));
    QDialog::changeEvent(event);
}

void ImageImportSheet::done(int code)
{
    // A pending conversion is no longer wanted.
    m_stop.request_stop();
    // Makes the number held by a running conversion outdated, so a result or failure that arrives
    // after closing is ignored. QDialog's accept() and reject() both come through done(), which
    // covers Import and Cancel alike.
    ++m_run;
    QDialog::done(code);
}

} // namespace pixmoor
