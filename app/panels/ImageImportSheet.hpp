#pragma once

#include "app/shell/NewDocumentChoice.hpp"
#include "pictures/ImageImport.hpp"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace pixmoor {

class BackgroundRunner;
class SegmentedControl;

// The choices of the import sheet for one picture, and the rules that keep them
// together when the machine or the mode changes.
struct ImageImportForm {
    // Whether the picture is cut into patterns (pattern modes only).
    enum class Cut : uint8_t { single, patterns };

    Machine machine;
    TargetMode mode = TargetMode::spectrum;
    int64_t width = 0;
    int64_t height = 0;
    // Kept while a mode without the palette choice is shown; the conversion
    // honours it in the attribute modes only.
    bool ulaPlus = false;
    ImagePlacement placement = ImagePlacement::fit;
    ImageScaling scaling = ImageScaling::nearest;
    Cut cut = Cut::single;
    int64_t cellWidth = 8;
    int64_t cellHeight = 8;
    SheetLayout layout;

    // The form of a new sheet: machine and mode of the choice, the canvas that
    // holds the picture in that mode; the choice's size, palette and ULA+ are not used.
    static ImageImportForm start(const SourceImage& picture, const NewDocumentChoice& choice);

    // A new machine keeps the mode when it offers it, else takes its first
    // mode; the Timex turns ULA+ off.
    void changeMachine(Machine newMachine, const SourceImage& picture);
    // A new mode gets the canvas that holds the picture, its pattern cell size,
    // and outside the pattern modes a single image.
    void changeMode(TargetMode newMode, const SourceImage& picture);

    // Whether the palette choice (Spectrum colours or ULA+) is offered.
    bool offersPalette() const;
    // Whether the pattern section is shown, and its title ("Sprites" or "Tiles").
    bool hasCutSection() const;
    QString cutSectionTitle() const;
    // The pattern size of the mode (16 for sprites, 8 for tiles, 8 elsewhere).
    int64_t cellStep() const;

    // The conversion the form describes.
    ImageImport settings() const;

    friend bool operator==(const ImageImportForm&, const ImageImportForm&) = default;
};

// The window-modal sheet that turns a decoded picture into a document: machine,
// mode, size, palette, placement and pattern cut, with a preview converted in
// the background. One conversion is wanted at a time: a change of the settings
// stops the running one and its outcome is dropped; "Import" hands the shown
// document to `imported` once and closes.
class ImageImportSheet : public QDialog {
    Q_OBJECT
public:
    using Imported = std::function<void(const PixelDocument&)>;

    // What a conversion gave: the document with its preview, or none and why
    // (no refusal: the size rule says why).
    struct Outcome {
        std::optional<ImageImport::Result> converted;
        QImage preview;
        std::optional<QString> refusal;
    };
    // The outcome of a conversion with `settings`: a document past a limit of
    // a document file is refused naming the limit. Draws the preview.
    static Outcome outcome(std::expected<ImageImport::Result, ImageImport::Refusal> made, const ImageImport& settings);

    // An animation converted straight from its file's bytes, each frame
    // fitted and reduced as it is decoded, so that its decoded frames are
    // never held together; the sheet's picture then has its size and no frames.
    struct Animation {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        int64_t frames = 0;
        // The conversion made while the file was first decoded, and its settings.
        std::optional<std::pair<ImageImport, Outcome>> first;
    };

    ImageImportSheet(std::shared_ptr<const SourceImage> picture, const NewDocumentChoice& choice, Imported imported,
        std::shared_ptr<BackgroundRunner> runner, QWidget* parent = nullptr);
    ImageImportSheet(std::shared_ptr<const SourceImage> picture, Animation animation, const NewDocumentChoice& choice,
        Imported imported, std::shared_ptr<BackgroundRunner> runner, QWidget* parent = nullptr);
    ~ImageImportSheet() override;

    const ImageImportForm& form() const { return m_form; }
    const SourceImage& picture() const { return *m_picture; }
    // The picture's frame count, whether its frames are held or not.
    int64_t frameCount() const;
    bool convertsFromFile() const { return m_animation.has_value(); }
    bool busy() const { return m_busy; }
    const std::optional<ImageImport::Result>& result() const { return m_result; }

    // The red line shown when the settings give no document.
    static QString sizeRule(TargetMode mode);
    // The preview of a result: its first frame scaled without smoothing to
    // fit 320 × 200 points at the mode's pixel aspect; null when it has none.
    static QImage previewImage(const PixelDocument& document);

signals:
    // A conversion's outcome was shown (or found to be none).
    void resultChanged();

protected:
    void done(int code) override;
    // The red line follows the sheet's colours.
    void changeEvent(QEvent* event) override;

private:
    ImageImportSheet(std::shared_ptr<const SourceImage> picture, std::optional<Animation> animation,
        const NewDocumentChoice& choice, Imported imported, std::shared_ptr<BackgroundRunner> runner, QWidget* parent);
    void buildControls();
    void rebuild();
    void refreshPreview();
    void showResult();
    // Shows a conversion's outcome: a document, or none and why.
    void showConverted(std::optional<ImageImport::Result> converted, QImage preview, std::optional<QString> refusal);
    void importAction();

    std::shared_ptr<const SourceImage> m_picture;
    std::optional<Animation> m_animation;
    Imported m_imported;
    std::shared_ptr<BackgroundRunner> m_runner;
    ImageImportForm m_form;
    std::optional<ImageImport> m_running;
    std::stop_source m_stop;
    uint64_t m_run = 0;
    std::optional<ImageImport::Result> m_result;
    QImage m_previewImage;
    bool m_busy = false;
    // The last conversion made a document past a limit of a document file,
    // or failed (memory ran out): the red line says so rather than the size rule.
    std::optional<QString> m_refusal;
    bool m_rebuilding = false;
    bool m_handedOver = false;

    QComboBox* m_target = nullptr;
    QComboBox* m_mode = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QLabel* m_paletteLabel = nullptr;
    QComboBox* m_palette = nullptr;
    SegmentedControl* m_placement = nullptr;
    SegmentedControl* m_scaling = nullptr;
    QGroupBox* m_cutBox = nullptr;
    SegmentedControl* m_cut = nullptr;
    QLabel* m_cellWidthLabel = nullptr;
    QSpinBox* m_cellWidth = nullptr;
    QLabel* m_cellHeightLabel = nullptr;
    QSpinBox* m_cellHeight = nullptr;
    QLabel* m_layoutLabel = nullptr;
    QComboBox* m_layout = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_canvas = nullptr;
    QLabel* m_assetsLabel = nullptr;
    QLabel* m_assets = nullptr;
    QLabel* m_patternsLabel = nullptr;
    QLabel* m_patterns = nullptr;
    QLabel* m_canvasLabel = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_import = nullptr;
};

} // namespace pixmoor
