/*
 * Builds a sheet that shows the document's palette, presets and a palette library, and moves
 * palettes between the editor, the library and palette files. The constructor makes the fixed
 * controls, and refresh() builds the preset and library rows, again whenever the library's entries
 * or the document change. Button handlers act on the library or the editor and leave the redrawing
 * to those signals. Closing goes through the editor too: handlers set its showPalettes flag, and
 * the change signal closes the sheet. Library, import and export errors meet in showFailure().
 */
#include "app/panels/PalettesPanel.hpp"

#include "app/controls/FileDialogs.hpp"
#include "app/controls/PanelParts.hpp"
#include "app/controls/SheetHost.hpp"
#include "app/controls/SheetTitles.hpp"
#include "app/look/SheetPlacer.hpp"
#include "app/panels/RowList.hpp"
#include "app/panels/SheetFrame.hpp"
#include "app/shell/PanelSheet.hpp"
#include "app/shell/RenameSheet.hpp"
#include "app/shell/TypedNames.hpp"
#include "editor/AtomicFile.hpp"
#include "editor/EditorModel.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pixmoor {

namespace {

// Up to the first 16 colours of a palette, 6 × 20 points each, side by side.
class Swatches final : public QWidget {
public:
    // The colours are copied out here, so the widget does not depend on the palette after
    // construction. A shorter palette gives fewer swatches, and an empty one gives a widget of
    // zero width.
    explicit Swatches(const PixmoorPalette& palette)
    {
        const auto bytes = palette.rgbBytes();
        for (size_t index = 0; index < bytes.size() && index < 16; ++index)
            m_colours.push_back(QColor(bytes[index][0], bytes[index][1], bytes[index][2]));
        // The width follows the number of swatches: 4 colours take 24 points, 16 or more take 96.
        // paletteRow() reads this width back to pad the row.
        setFixedSize(int(m_colours.size()) * 6, 20);
        setObjectName(QStringLiteral("Swatches"));
    }
    int count() const { return int(m_colours.size()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int index = 0; index < count(); ++index)
            painter.fillRect(index * 6, 0, 6, 20, m_colours[size_t(index)]);
    }

private:
    std::vector<QColor> m_colours;
};

} // namespace

QString PalettesPanel::exportFormatTitle(PaletteFileFormat format)
{
    return QString::fromUtf8(format.title());
}

// An empty open or save chooser is replaced, independently of the other, by one that shows a file
// dialog. Either kind reports through the chosen callback, with no path when nothing was picked.
PalettesPanel::PalettesPanel(
    EditorModel& editor, PaletteLibrary& library, OpenChooser open, SaveChooser save, QWidget* parent)
    : QDialog(parent)
    , m_editor(editor)
    , m_library(library)
    , m_open(std::move(open))
    , m_save(std::move(save))
{
    setWindowTitle(QString::fromLatin1(sheetTitles::palettes));
    makeSheet(this);
    if (!m_open) {
        m_open = [](QWidget* owner, Chosen chosen) {
            auto* dialog = new QFileDialog(owner, QStringLiteral("Import Palette File"));
            dialog->setFileMode(QFileDialog::ExistingFile);
            dialog->setNameFilter(QStringLiteral("Palettes (*.ppal *.nxp *.act *.gpl *.pal *.upl)"));
            startInFolder(*dialog, owner);
            openFileDialog(dialog, std::move(chosen));
        };
    }
    if (!m_save) {
        m_save = [](QWidget* owner, PaletteFileFormat format, Chosen chosen) {
            auto* dialog = new QFileDialog(owner, QStringLiteral("Export Palette File"));
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            // Qt appends this suffix to a typed name that has none.
            dialog->setDefaultSuffix(QString::fromUtf8(format.rawValue()));
            startInFolder(*dialog, owner, PaletteExport::defaultFileName(format));
            openFileDialog(dialog, std::move(chosen));
        };
    }

    // Current palette
    auto* current = new QGroupBox(QStringLiteral("Current palette"));
    auto* currentLayout = new QVBoxLayout(current);
    auto* saveRow = new QHBoxLayout;
    // A name field: its whole text is the palette's name, however long.
    m_newName = nameField();
    m_newName->setObjectName(QStringLiteral("Palette name"));
    m_newName->setPlaceholderText(QStringLiteral("Name"));
    m_newName->setAccessibleName(QStringLiteral("Name"));
    auto* saveButton = new QPushButton(QStringLiteral("Save to Library"));
    saveButton->setObjectName(QStringLiteral("Save to Library"));
    saveRow->addWidget(m_newName, 1);
    saveRow->addWidget(saveButton);
    auto* importButton = new QPushButton(QStringLiteral("Import Palette File…"));
    importButton->setObjectName(QStringLiteral("Import Palette File"));
    auto* exportButton = new QPushButton(QStringLiteral("Export Palette File…"));
    exportButton->setObjectName(QStringLiteral("Export Palette File"));
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName(QStringLiteral("Export formats"));
    for (const PaletteFileFormat format : PaletteFileFormat::allCases()) {
        QAction* action = exportMenu->addAction(exportFormatTitle(format));
        // The format is captured by value, since the loop variable is gone by the time the menu
        // entry is triggered.
        connect(action, &QAction::triggered, this, [this, format] { exportPalette(format); });
    }
    exportButton->setMenu(exportMenu);
    currentLayout->addLayout(saveRow);
    currentLayout->addWidget(importButton, 0, Qt::AlignLeft);
    currentLayout->addWidget(exportButton, 0, Qt::AlignLeft);

    auto* presets = new QGroupBox(QStringLiteral("Presets"));
    // This layout and m_libraryRows start empty; refresh() fills them at the end of the
    // constructor and replaces their rows later.
    m_presetRows = new QVBoxLayout(presets);
    auto* saved = new QGroupBox(QStringLiteral("Library"));
    m_libraryRows = new QVBoxLayout(saved);

    QDialogButtonBox* buttons
        = buildSheetFrame(this, QString::fromLatin1(sheetTitles::palettes), { current, presets, saved });
    QPushButton* done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    done->setObjectName(QStringLiteral("Palettes done"));
    resizeSheetWithinScreen(this, QSize(600, 680));

    connect(saveButton, &QPushButton::clicked, this, &PalettesPanel::saveToLibrary);
    connect(importButton, &QPushButton::clicked, this, &PalettesPanel::importPalette);
    // Done just clears the editor's flag; the sheet itself is closed by the handler of
    // EditorModel::changed below, the same path a successful load takes.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { m_editor.setShowPalettes(false); });
    connect(&m_library, &PaletteLibrary::entriesChanged, this, &PalettesPanel::refresh);
    // Closes the sheet when the flag goes false while it is visible. m_closing is set around
    // accept() so that a further change of the flag, made by whatever reacts to the closing, does
    // not call accept() a second time.
    connect(&m_editor, &EditorModel::changed, this, [this](EditorModel::Field field) {
        if (field == EditorModel::Field::showPalettes && !m_editor.showPalettes() && isVisible() && !m_closing) {
            m_closing = true;
            accept();
            m_closing = false;
        } else if (field == EditorModel::Field::document) {
            refresh();
        }
    });
    // The signals above report later changes only, so the first rows have to be built here.
    refresh();
}

// Makes the part that preset and library rows share: swatches, name, colour count and Load button.
// The row has no parent yet; the layout the caller adds it to takes it over. The count is passed
// separately because at most 16 colours are drawn.
QWidget* PalettesPanel::paletteRow(const PixmoorPalette& swatches, const QString& name, int64_t colourCount,
    const QString& loadName, bool loadEnabled, std::function<void()> load)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Swatches and spacing together take 96 points: 4 swatches are 24 wide and get 72 of spacing,
    // 16 swatches get none.
    auto* colours = new Swatches(swatches);
    layout->addWidget(colours, 0, Qt::AlignVCenter);
    // Names line up whatever the number of swatches.
    layout->addSpacing(16 * 6 - colours->width());
    auto* title = new QLabel(name);
    title->setObjectName(QStringLiteral("Palette row name"));
    // A long name gives way to the buttons.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The ignored width policy drops the label's size hint, so without a minimum a narrow sheet
    // could squeeze the name away entirely.
    title->setMinimumWidth(60);
    layout->addWidget(title, 1);
    auto* count = new QLabel(QStringLiteral("%1 colours").arg(colourCount));
    count->setObjectName(QStringLiteral("Palette row count"));
    count->setFont(panel::captionFont(count->font()));
    count->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(count);
    auto* button = new QPushButton(QStringLiteral("Load"));
    button->setObjectName(QStringLiteral("Load ") + loadName);
    button->setEnabled(loadEnabled);
    // The handler lives as long as the button, so it must own what it uses; the callers capture
    // their palette or entry by value.
    connect(button, &QPushButton::clicked, this, std::move(load));
    layout->addWidget(button);
    return row;
}

// Rows depend on the document's replaceable colour count and on the library.
void PalettesPanel::refresh()
{
    // Both lists use this count: it selects and sizes the presets, and decides which library
    // entries can be loaded.
    const int64_t count = m_editor.document().replaceablePaletteCount();

    replaceRows(m_presetList, m_presetRows, -1, [&](QVBoxLayout* presetLayout) {
        for (const PresetPalette preset : PresetPalette::fitting(count)) {
            // A preset that yields no palette for this count gets no row, as its Load button would
            // have nothing to hand over.
            const auto padded = preset.palette(count);
            if (!padded)
                continue;
            // The row shows the preset's own colours and their number, while Load hands over the
            // palette made for the document's count. The two can differ in size.
            const PixmoorPalette source = preset.source();
            presetLayout->addWidget(paletteRow(source.fitted(PixmoorPalette::Bits::rgb333()),
                QString::fromUtf8(preset.name()), int64_t(source.colours.size()), QString::fromUtf8(preset.name()),
                true, [this, palette = *padded] { loadPreset(palette); }));
        }
    });

    replaceRows(m_libraryList, m_libraryRows, -1, [&](QVBoxLayout* libraryLayout) {
        if (m_library.entries().empty()) {
            auto* none = new QLabel(QStringLiteral("No saved palettes"));
            none->setObjectName(QStringLiteral("No saved palettes"));
            none->setForegroundRole(QPalette::PlaceholderText);
            libraryLayout->addWidget(none);
        }
        for (const PaletteLibrary::Entry& entry : m_library.entries()) {
            const QString name = entry.baseName();
            // An entry is loadable only at exactly the document's count: with 16 replaceable
            // colours, a saved palette of 256 is listed with Load disabled. Unlike presets,
            // entries are not adapted to the count.
            QWidget* row = paletteRow(entry.palette, name, int64_t(entry.palette.colours.size()), name,
                int64_t(entry.palette.colours.size()) == count, [this, entry] { loadEntry(entry); });
            // The cast relies on paletteRow() giving its row a QHBoxLayout; a different layout
            // there would make it invalid.
            auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
            // The row's own buttons stand in for the swipe actions: Delete, then Rename.
            auto* remove = new QPushButton(QStringLiteral("Delete"));
            remove->setObjectName(QStringLiteral("Delete ") + name);
            auto* rename = new QPushButton(QStringLiteral("Rename…"));
            rename->setObjectName(QStringLiteral("Rename ") + name);
            rowLayout->addWidget(rename);
            rowLayout->addWidget(remove);
            // The entry is copied into each handler, because the loop's reference points into the
            // library's list, which may have changed by the time of the click.
            connect(remove, &QPushButton::clicked, this, [this, entry] { deleteEntry(entry); });
            connect(rename, &QPushButton::clicked, this, [this, entry] { beginRename(entry); });
            row->setContextMenuPolicy(Qt::CustomContextMenu);
            // The menu offers the same two actions as the buttons. exec() waits for a choice and
            // returns null when the menu is dismissed, which matches neither action. The position
            // arrives in the row's coordinates and has to be mapped to the screen.
            connect(row, &QWidget::customContextMenuRequested, this, [this, row, entry](const QPoint& at) {
                QMenu menu;
                QAction* renameAction = menu.addAction(QStringLiteral("Rename…"));
                QAction* deleteAction = menu.addAction(QStringLiteral("Delete"));
                QAction* picked = menu.exec(row->mapToGlobal(at));
                if (picked == renameAction)
                    beginRename(entry);
                else if (picked == deleteAction)
                    deleteEntry(entry);
            });
            libraryLayout->addWidget(row);
        }
    });
    // The new rows' buttons never take Return for themselves.
    keepReturnForTheDefault(this);
}

void PalettesPanel::showFailure(const QString& message)
{
    // The old alert is closed before the new one is stored. Its finished handler clears m_failure,
    // so in the other order it would wipe the pointer to the new alert.
    if (m_failure)
        m_failure->close();
    m_failure = makeAlert(this, QStringLiteral("Palette alert"), QStringLiteral("Palette"), message);
    connect(m_failure, &QDialog::finished, this, [this] { m_failure = nullptr; });
    m_failure->open();
}

// Saves the document's palette under the typed name. On failure the name stays in the field so
// that it can be corrected; it is cleared after a successful save.
void PalettesPanel::saveToLibrary()
{
    const auto saved = m_library.save(m_editor.document().pixmoorPalette(), m_newName->text());
    if (!saved) {
        showFailure(saved.error().description());
        return;
    }
    m_newName->clear();
}

// Loads the palette, then keeps the sheet open exactly when the editor has an error message;
// otherwise clearing the flag closes it.
void PalettesPanel::loadPreset(const PixmoorPalette& padded)
{
    m_editor.loadPalette(padded);
    m_editor.setShowPalettes(m_editor.errorMessage().has_value());
}

// Follows loadPreset(), but passes the saved palette as it is; the row's Load button is enabled
// only if its size fits the document.
void PalettesPanel::loadEntry(const PaletteLibrary::Entry& entry)
{
    m_editor.loadPalette(entry.palette);
    m_editor.setShowPalettes(m_editor.errorMessage().has_value());
}

void PalettesPanel::beginRename(const PaletteLibrary::Entry& entry)
{
    // The entry and the text are held in members because the rename sheet is opened without
    // waiting, and this method returns before the user answers. Starting from the current name
    // means that confirming without typing passes that name on.
    m_renaming = entry;
    m_renamedTo = entry.baseName();
    // The library makes a file name of what it is given; the palette keeps
    // the whole of it, so the field holds it whole too.
    auto* field = nameField(m_renamedTo);
    field->setObjectName(QStringLiteral("Rename name"));
    field->setAccessibleName(QStringLiteral("Name"));
    const RenameSheet made = makeRenameSheet(QStringLiteral("Rename palette"), field, this);
    made.cancel->setObjectName(QStringLiteral("Rename cancel"));
    made.rename->setObjectName(QStringLiteral("Rename confirm"));
    m_rename = made.sheet;
    m_rename->setObjectName(QStringLiteral("Rename palette"));
    connect(field, &QLineEdit::textChanged, this, [this](const QString& typed) { m_renamedTo = typed; });
    // The commit comes before the reset, since commitRename() reads the entry from m_renaming.
    // Cancelling skips the commit and just clears the state.
    connect(m_rename, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            commitRename(m_renamedTo);
        m_renaming.reset();
        m_rename = nullptr;
    });
    m_rename->open();
}

void PalettesPanel::commitRename(const QString& newName)
{
    if (!m_renaming)
        return;
    // A local copy keeps the entry valid for the whole library call, even if m_renaming is changed
    // meanwhile.
    const PaletteLibrary::Entry entry = *m_renaming;
    if (const auto renamed = m_library.rename(entry, newName); !renamed)
        showFailure(renamed.error().description());
}

void PalettesPanel::deleteEntry(const PaletteLibrary::Entry& entry)
{
    if (const auto removed = m_library.remove(entry); !removed)
        showFailure(removed.error().description());
}

void PalettesPanel::importPalette()
{
    // The chooser may answer after the panel is destroyed, so the callback holds a guarded pointer
    // and does nothing once it is null. No path means the user cancelled.
    m_open(this, [guard = QPointer<PalettesPanel>(this)](std::optional<QString> path) {
        if (!guard || !path)
            return;
        if (const auto imported = guard->importPaletteFile(*path); !imported)
            guard->showFailure(imported.error());
    });
}

// Picks the format by file extension, reads and parses the file, saves the palette to the library
// and, if its size fits, loads it. The first failing step returns its message and ends the import,
// so a file that does not parse adds nothing to the library, and a failed save leaves the
// document's palette alone.
std::expected<void, QString> PalettesPanel::importPaletteFile(const QString& path)
{
    const QFileInfo info(path);
    const auto format = PaletteFileFormat::fromFileExtension(info.suffix().toStdString());
    if (!format)
        return std::unexpected(
            QStringLiteral("The file could not be opened because Pixmoor does not read files of this type."));
    const auto bytes = readFileBytes(QFile::encodeName(path).toStdString(), uint64_t(maxImportSize));
    if (!bytes)
        return std::unexpected(QStringLiteral("The file could not be read, or it is too large to be a palette."));
    // Everything before the last dot: "my.set.gpl" is read as gpl and gives "my.set". It serves as
    // the name when the palette carries none.
    const QString baseName = info.completeBaseName();
    auto palette = format->read(*bytes, baseName.toStdString());
    if (!palette)
        return std::unexpected(QString::fromStdString(description(palette.error())));
    // The name comes from the file: the library makes it a safe file name.
    const QString saveName = palette->name.empty() ? baseName : QString::fromStdString(palette->name);
    if (const auto saved = m_library.save(*palette, saveName); !saved)
        return std::unexpected(saved.error().description());
    // A palette of another size is still a successful import, but goes to the library only: 16
    // colours are not loaded into a document with 256 replaceable ones. The showPalettes flag is
    // not touched here, unlike after Load.
    if (int64_t(palette->colours.size()) == m_editor.document().replaceablePaletteCount())
        m_editor.loadPalette(*palette);
    return {};
}

void PalettesPanel::exportPalette(PaletteFileFormat format)
{
    const PaletteExport item { m_editor.document().pixmoorPalette() };
    // A format that cannot hold the palette is refused before a file is asked for.
    auto bytes = item.data(format);
    if (!bytes) {
        showFailure(QString::fromStdString(description(bytes.error())));
        return;
    }
    // The bytes were made above and move into the callback, so the file gets the palette as it was
    // when the export was chosen, even if the document changes before a path is picked.
    m_save(
        this, format, [guard = QPointer<PalettesPanel>(this), bytes = std::move(*bytes)](std::optional<QString> path) {
            if (!guard || !path)
                return;
            if (auto written = writeFileAtomically(*path, bytes); !written)
                guard->showFailure(QStringLiteral("The palette file could not be written. ") + written.error());
        });
}

} // namespace pixmoor
