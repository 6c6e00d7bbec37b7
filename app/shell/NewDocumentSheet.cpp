/*
 * Keeps the controls of the New Document sheet in step with a plain form object and derives from
 * it the choice handed to the caller. A user's action changes m_form first; a new machine or mode
 * then calls rebuild(), which refills the controls, while a new size or palette only calls
 * refreshState(), which updates the message, the Create button and the height. rebuild() ends in
 * refreshState() itself. The form knows palettes by name only, so fromChoice() and choice() need
 * the library to translate between names and colours.
 */
#include "app/shell/NewDocumentSheet.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/shell/MachineControls.hpp"
#include "app/shell/PaletteLibrary.hpp"
#include "formats/palettes/PresetPalette.hpp"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace pixmoor {

namespace {

// fromChoice(), choice() and the rows of the palette box all build the name here, so that it
// compares equal between them. The user sees preset.name() instead.
QString presetName(PresetPalette preset)
{
    return QString::fromLatin1(NewDocumentForm::presetPrefix) + QString::fromUtf8(preset.rawValue());
}

} // namespace

NewDocumentForm NewDocumentForm::fromChoice(const NewDocumentChoice& choice, const std::vector<LibraryPalette>& library)
{
    NewDocumentForm form;
    form.machine = choice.machine;
    form.mode = choice.format.mode;
    form.width = choice.format.width;
    form.height = choice.format.height;
    form.ulaPlus = choice.ulaPlus;
    if (!choice.palette)
        return form;
    const int64_t colours = form.mode.colourCount();
    // Presets are tried before the library, so a palette equal to both shows as the preset.
    for (const PresetPalette preset : PresetPalette::fitting(colours)) {
        if (preset.palette(colours) == choice.palette) {
            form.paletteName = presetName(preset);
            return form;
        }
    }
    for (const LibraryPalette& entry : library) {
        if (entry.palette == *choice.palette) {
            form.paletteName = entry.name;
            return form;
        }
    }
    return form;
}

// Passes on only what the mode and machine allow: a palette name counts only in a mode with an
// editable palette, and ULA+ only where it is offered. Leftovers in the form therefore do no harm
// to the choice.
NewDocumentChoice NewDocumentForm::choice(const std::vector<LibraryPalette>& library) const
{
    NewDocumentChoice made;
    // The form has no field for half width, so the derived format has it on whatever the starting
    // choice said.
    made.format = CanvasFormat(mode, width, height, true);
    made.machine = machine;
    const int64_t colours = mode.colourCount();
    if (mode.hasEditablePalette() && paletteName) {
        for (const PresetPalette preset : PresetPalette::allCases()) {
            if (*paletteName == presetName(preset)) {
                made.palette = preset.palette(colours);
                break;
            }
        }
        // A name with the prefix that gave no preset palette is looked up in the library too,
        // because a file in the library folder may bear such a name.
        if (!paletteName->startsWith(QString::fromLatin1(presetPrefix)) || !made.palette) {
            // Name and colour count must both match. When the palette has gone from the library,
            // none is set, which means the hardware palette.
            const auto entry = std::find_if(library.begin(), library.end(), [&](const LibraryPalette& candidate) {
                return candidate.name == *paletteName && int64_t(candidate.palette.colours.size()) == colours;
            });
            if (entry != library.end())
                made.palette = entry->palette;
        }
    }
    // changeMode() leaves the form's ulaPlus as it is, so the wish comes back when the user
    // returns to an attribute mode. Until then it is masked here.
    made.ulaPlus = ulaPlus && mode.usesAttributes() && machine.offersULAPlus();
    return made;
}

// A mode that the new machine also offers keeps its size and palette. Otherwise the machine's
// first mode is taken with its own defaults, which needs a machine with at least one mode.
void NewDocumentForm::changeMachine(Machine newMachine)
{
    machine = newMachine;
    const auto modes = machine.modes();
    if (std::find(modes.begin(), modes.end(), mode) == modes.end())
        changeMode(modes.front());
    if (!machine.offersULAPlus())
        ulaPlus = false;
}

// Size steps and colour counts depend on the mode, so the old size and palette name are dropped
// for the new mode's defaults.
void NewDocumentForm::changeMode(TargetMode newMode)
{
    mode = newMode;
    width = mode.width();
    height = mode.height();
    paletteName.reset();
}

NewDocumentForm::PaletteControl NewDocumentForm::paletteControl() const
{
    // ULA+ is asked first, so it wins over the palette list should a mode qualify for both.
    if (mode.usesAttributes() && machine.offersULAPlus())
        return PaletteControl::ulaPlus;
    if (mode.hasEditablePalette())
        return PaletteControl::palettes;
    return PaletteControl::none;
}

// Gives no message exactly when isUsable() holds, since isUsable() includes the isValid() test
// made first here. A bad size gets its own sentence because the steps can be named. The 4096 is
// plain text and doesn't follow CanvasFormat::maxSize.
std::optional<QString> NewDocumentForm::message(const NewDocumentChoice& choice)
{
    const TargetMode mode = choice.format.mode;
    if (!choice.format.isValid())
        return QStringLiteral("Sizes are whole %1 × %2 steps, up to 4096.")
            .arg(mode.sizeStepWidth())
            .arg(mode.sizeStepHeight());
    if (!choice.isUsable())
        return QStringLiteral("This machine, mode and palette can't be used together.");
    return std::nullopt;
}

// ---- The sheet ------------------------------------------------------------------

NewDocumentSheet::NewDocumentSheet(
    const NewDocumentChoice& choice, std::vector<LibraryPalette> library, Create create, QWidget* parent)
    : QDialog(parent)
    , m_form(NewDocumentForm::fromChoice(choice, library))
    , m_library(std::move(library))
    , m_create(std::move(create))
{
    // m_form has read `library` before m_library took it over. This rests on m_form being declared
    // first in the class, as members are initialised in that order.
    setObjectName(QStringLiteral("New document sheet"));
    setWindowTitle(QStringLiteral("New Document"));
    makeSheet(this);

    auto* heading = new QLabel(QStringLiteral("New Document"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    heading->setFont(headingFont);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("New document message"));
    QPalette messageColours = m_message->palette();
    messageColours.setColor(QPalette::WindowText, QColor(0xd7, 0x00, 0x15));
    m_message->setPalette(messageColours);
    m_message->setWordWrap(true);

    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_controls = addMachineControls(form, QStringLiteral("New document"));

    m_buttons = new QDialogButtonBox;
    QPushButton* cancel = m_buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("New document cancel"));
    QPushButton* createButton = m_buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    // refreshState() finds the button by this name, so the two strings have to stay the same.
    createButton->setObjectName(QStringLiteral("New document create"));
    createButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addStretch(1);
    layout->addWidget(m_buttons);
    setMinimumWidth(380);
    confirmWithReturn(this);

    // activated is emitted only when the user picks a row, not when rebuild() sets one, so the
    // combo boxes need no m_rebuilding test. The row serves as an index into allCases(), so the
    // box has to list the machines in that order.
    connect(m_controls.target, &QComboBox::activated, this, [this](int row) {
        m_form.changeMachine(Machine::allCases()[size_t(row)]);
        rebuild();
    });
    connect(m_controls.mode, &QComboBox::activated, this, [this](int row) {
        const auto modes = m_form.machine.modes();
        // Picking the current mode again does nothing; otherwise changeMode() would throw away the
        // size and palette already set.
        if (row >= 0 && size_t(row) < modes.size() && modes[size_t(row)] != m_form.mode) {
            m_form.changeMode(modes[size_t(row)]);
            rebuild();
        }
    });
    connect(m_controls.width, &QSpinBox::valueChanged, this, [this](int value) {
        // A new range can clamp a stepper's value and emit valueChanged in the middle of
        // rebuild(). The flag keeps that passing value out of the form.
        if (!m_rebuilding) {
            m_form.width = value;
            refreshState();
        }
    });
    connect(m_controls.height, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_rebuilding) {
            m_form.height = value;
            refreshState();
        }
    });
    connect(m_controls.palette, &QComboBox::activated, this, [this](int row) {
        // The row's data is a bool while the box offers ULA+, and a palette name or nothing while
        // it offers palettes, so paletteControl() has to say how to read it.
        const QVariant value = m_controls.palette->itemData(row);
        if (m_form.paletteControl() == NewDocumentForm::PaletteControl::ulaPlus)
            m_form.ulaPlus = value.toBool();
        else
            m_form.paletteName = value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        refreshState();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        // The choice is derived and tested again here, so an unusable one leaves the sheet open
        // however the button box was triggered. The callback runs before accept(), while the sheet
        // is still open.
        const NewDocumentChoice made = this->choice();
        if (!made.isUsable())
            return;
        if (m_create)
            m_create(made);
        accept();
    });

    rebuild();
}

// The form keeps its palette name even when that palette has gone. The sheet then shows the
// hardware default, and selects the palette again if a later library brings it back.
void NewDocumentSheet::setLibrary(std::vector<LibraryPalette> library)
{
    m_library = std::move(library);
    rebuild();
}

// Puts the form into the controls, whose rows depend on the machine and mode.
void NewDocumentSheet::rebuild()
{
    m_rebuilding = true;
    showMachineAndMode(m_controls.target, m_controls.mode, m_form.machine, m_form.mode);
    showCanvasSize(m_controls.width, m_controls.height, m_form.mode, m_form.width, m_form.height);

    m_controls.palette->clear();
    const auto control = m_form.paletteControl();
    if (control == NewDocumentForm::PaletteControl::ulaPlus) {
        m_controls.palette->addItem(QStringLiteral("Spectrum colours"), false);
        m_controls.palette->addItem(QStringLiteral("ULA+ (64 colours)"), true);
        m_controls.palette->setCurrentIndex(m_form.ulaPlus ? 1 : 0);
    } else if (control == NewDocumentForm::PaletteControl::palettes) {
        // A combo box has a QStandardItemModel unless given another model. The cast relies on
        // that, as a heading is an ordinary row with its selectable and enabled flags cleared.
        auto* rows = qobject_cast<QStandardItemModel*>(m_controls.palette->model());
        auto heading = [&](const QString& title) {
            m_controls.palette->insertSeparator(m_controls.palette->count());
            m_controls.palette->addItem(title);
            if (QStandardItem* item = rows->item(m_controls.palette->count() - 1))
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        };
        // This row must stay first, because row 0 is the fallback when the form has no palette
        // name or the name isn't found below.
        m_controls.palette->addItem(QStringLiteral("Hardware default"), QVariant());
        const int64_t colours = m_form.mode.colourCount();
        heading(QStringLiteral("Presets"));
        for (const PresetPalette preset : PresetPalette::fitting(colours))
            m_controls.palette->addItem(QString::fromUtf8(preset.name()), presetName(preset));
        // Looked up beforehand so that the Library heading doesn't appear with nothing under it.
        // Palettes with another colour count are left out, as isUsable() would refuse them.
        const bool anyFits = std::any_of(m_library.begin(), m_library.end(),
            [&](const LibraryPalette& entry) { return int64_t(entry.palette.colours.size()) == colours; });
        if (anyFits) {
            heading(QStringLiteral("Library"));
            for (const LibraryPalette& entry : m_library) {
                if (int64_t(entry.palette.colours.size()) == colours)
                    m_controls.palette->addItem(entry.name, entry.name);
            }
        }
        const int selected = m_form.paletteName ? m_controls.palette->findData(*m_form.paletteName) : 0;
        m_controls.palette->setCurrentIndex(selected >= 0 ? selected : 0);
    }
    m_controls.paletteLabel->setVisible(control != NewDocumentForm::PaletteControl::none);
    m_controls.palette->setVisible(control != NewDocumentForm::PaletteControl::none);
    m_rebuilding = false;
    // Comes last because the height is measured from the rows just shown or hidden.
    refreshState();
}

void NewDocumentSheet::refreshState()
{
    // Message and button are judged from the same derived choice, so the red line shows exactly
    // while Create is disabled.
    const NewDocumentChoice made = choice();
    const auto message = NewDocumentForm::message(made);
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    if (QPushButton* create = findChild<QPushButton*>(QStringLiteral("New document create")))
        create->setEnabled(made.isUsable());
    fitHeight();
}

// Called from the constructor this does nothing, since the sheet isn't visible yet.
void NewDocumentSheet::fitHeight()
{
    // Rows and the message come and go with the choice; the sheet takes the
    // height of what it shows at its width, so that no empty band stays where
    // a hidden row or an earlier message was.
    if (!isVisible())
        return;
    QLayout* column = layout();
    // Showing or hiding a widget only marks the layout as outdated. activate() recalculates it
    // now, so that the heights read next are current.
    column->activate();
    // The message wraps, so the height needed can depend on the width; the size hint serves only
    // when no item in the layout works that way.
    const int wanted = column->hasHeightForWidth() ? column->totalHeightForWidth(width())
                                                   : column->totalSizeHint().height();
    const int height = std::max(wanted, minimumHeight());
    if (height != this->height())
        resize(width(), height);
}

NewDocumentSheet* NewDocumentSheet::openOnStoredChoice(Create create, QWidget* parent)
{
    return openOnStoredChoice(std::move(create), parent, PaletteLibrary::shared());
}

NewDocumentSheet* NewDocumentSheet::openOnStoredChoice(Create create, QWidget* parent, PaletteLibrary& library)
{
    QSettings settings;
    auto* sheet
        = new NewDocumentSheet(NewDocumentChoice::load(settings), library.libraryPalettes(), std::move(create), parent);
    // A palette saved or deleted in another window's Palettes sheet shows here at once.
    connect(&library, &PaletteLibrary::entriesChanged, sheet,
        [sheet, &library] { sheet->setLibrary(library.libraryPalettes()); });
    // open() returns at once and closing deletes the sheet, so the returned pointer is good only
    // until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

} // namespace pixmoor
