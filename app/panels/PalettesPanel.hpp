#pragma once

#include "app/shell/PaletteLibrary.hpp"
#include "formats/palettes/PresetPalette.hpp"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace pixmoor {

class EditorModel;

// The "Palettes" sheet of an editing window: the document's palette (save it
// to the library, import a palette file, export it in one of six formats), the
// presets that fit the document and the saved palettes (load, rename, delete).
// Loads go through the editor model (one undo step each); library changes go
// through the library; every failure it catches shows in the "Palette" alert.
// It closes when the model's showPalettes goes false, and sets it false on Done.
class PalettesPanel : public QDialog {
    Q_OBJECT
public:
    using Chosen = std::function<void(std::optional<QString> path)>;
    // Asks for a palette file to import over `parent`; none when cancelled.
    using OpenChooser = std::function<void(QWidget* parent, Chosen chosen)>;
    // Asks where to write the export in `format`; none when cancelled.
    using SaveChooser = std::function<void(QWidget* parent, PaletteFileFormat format, Chosen chosen)>;

    // An imported file larger than this is refused before it is read.
    static constexpr qint64 maxImportSize = qint64(PixmoorPalette::maxFileSize);

    // Empty choosers take the program's file dialogs.
    PalettesPanel(EditorModel& editor, PaletteLibrary& library, OpenChooser open = {}, SaveChooser save = {},
        QWidget* parent = nullptr);

    static QString exportFormatTitle(PaletteFileFormat format);

    // The operations behind the controls.
    void saveToLibrary();
    void loadPreset(const PixmoorPalette& padded);
    void loadEntry(const PaletteLibrary::Entry& entry);
    void beginRename(const PaletteLibrary::Entry& entry);
    void commitRename(const QString& newName);
    void deleteEntry(const PaletteLibrary::Entry& entry);
    void importPalette();
    void exportPalette(PaletteFileFormat format);
    // Reads, saves and (when it fits) loads the file; the error is the alert's text.
    std::expected<void, QString> importPaletteFile(const QString& path);

    // The "Palette" alert and the rename alert, while shown.
    QMessageBox* failureAlert() const { return m_failure; }
    QDialog* renameAlert() const { return m_rename; }

private:
    void refresh();
    void showFailure(const QString& text);
    QWidget* paletteRow(const PixmoorPalette& swatches, const QString& name, int64_t colours, const QString& loadName,
        bool loadEnabled, std::function<void()> load);

    EditorModel& m_editor;
    PaletteLibrary& m_library;
    OpenChooser m_open;
    SaveChooser m_save;
    QLineEdit* m_newName = nullptr;
    QVBoxLayout* m_presetRows = nullptr;
    QVBoxLayout* m_libraryRows = nullptr;
    QPointer<QWidget> m_presetList;
    QPointer<QWidget> m_libraryList;
    std::optional<PaletteLibrary::Entry> m_renaming;
    QString m_renamedTo;
    QPointer<QMessageBox> m_failure;
    QPointer<QDialog> m_rename;
    bool m_closing = false;
};

} // namespace pixmoor
