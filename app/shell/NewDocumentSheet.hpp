#pragma once

#include "app/shell/MachineControls.hpp"
#include "app/shell/NewDocumentChoice.hpp"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QDialogButtonBox;
class QLabel;

namespace pixmoor {

class PaletteLibrary;

// One palette of the user's palette library as the sheet offers it: the file's
// base name and the palette read from it.
struct LibraryPalette {
    QString name;
    PixmoorPalette palette;

    friend bool operator==(const LibraryPalette&, const LibraryPalette&) = default;
};

// The editable state of the New Document sheet.
struct NewDocumentForm {
    // The prefix of a preset's palette name; any other name is a library palette.
    static constexpr const char* presetPrefix = "preset:";

    Machine machine;
    TargetMode mode = TargetMode::spectrum;
    int64_t width = 256;
    int64_t height = 192;
    // None: the mode's hardware palette; "preset:<raw value>": that preset; any
    // other text: the library palette of that base name.
    std::optional<QString> paletteName;
    bool ulaPlus = false;

    // The form showing a choice; a palette that is neither a fitting preset nor
    // in the library shows as the hardware default.
    static NewDocumentForm fromChoice(const NewDocumentChoice& choice, const std::vector<LibraryPalette>& library);
    // The choice the form describes.
    NewDocumentChoice choice(const std::vector<LibraryPalette>& library) const;

    // What a change of machine or mode does to the rest of the form.
    void changeMachine(Machine newMachine);
    void changeMode(TargetMode newMode);

    // Which palette control the form shows.
    enum class PaletteControl { ulaPlus, palettes, none };
    PaletteControl paletteControl() const;

    // The red line under the controls for a choice, or none when it is usable.
    static std::optional<QString> message(const NewDocumentChoice& choice);

    friend bool operator==(const NewDocumentForm&, const NewDocumentForm&) = default;
};

// The window-modal sheet on which the user picks machine, mode, size and
// palette of something new. It starts from `choice`, keeps the form
// consistent, and on Create hands the derived choice to `create` and closes;
// Cancel closes without calling it. Saving the choice is the caller's business.
class NewDocumentSheet : public QDialog {
    Q_OBJECT
public:
    using Create = std::function<void(const NewDocumentChoice&)>;

    NewDocumentSheet(
        const NewDocumentChoice& choice, std::vector<LibraryPalette> library, Create create, QWidget* parent = nullptr);

    // Opens a sheet over `parent` that starts from the stored choice, offers
    // the palettes of `library` (the program's shared library when none is
    // given) as they change, and deletes itself when closed.
    static NewDocumentSheet* openOnStoredChoice(Create create, QWidget* parent);
    static NewDocumentSheet* openOnStoredChoice(Create create, QWidget* parent, PaletteLibrary& library);

    const NewDocumentForm& form() const { return m_form; }
    NewDocumentChoice choice() const { return m_form.choice(m_library); }
    // The library changed while the sheet is open.
    void setLibrary(std::vector<LibraryPalette> library);

private:
    void rebuild();
    void refreshState();
    void fitHeight();

    NewDocumentForm m_form;
    std::vector<LibraryPalette> m_library;
    Create m_create;
    bool m_rebuilding = false;

    MachineControls m_controls;
    QLabel* m_message = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

} // namespace pixmoor
