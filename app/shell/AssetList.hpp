#pragma once

#include "document/Frame.hpp"
#include "document/NextColour.hpp"
#include "document/TargetMode.hpp"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace pixmoor {

class EditorModel;
class PopoverHost;
class Stepper;
struct Asset;
struct CanvasFormat;
struct PixelDocument;

// ---- Rules of the asset list, plain functions of the model -------------------

enum class AssetAction : uint8_t { add, duplicate, remove, moveUp, moveDown, rename, resize };
inline constexpr std::array<AssetAction, 7> assetActions { AssetAction::add, AssetAction::duplicate,
    AssetAction::remove, AssetAction::moveUp, AssetAction::moveDown, AssetAction::rename, AssetAction::resize };

// "Add asset", "Delete asset" ...: the title, accessible name and identifier.
QString assetActionTitle(AssetAction action);
std::string_view assetActionSymbol(AssetAction action);
bool assetActionEnabled(AssetAction action, const EditorModel& editor);
// The row of an asset other than the current one is disabled while a gesture
// runs or frames play.
bool assetRowEnabled(int64_t index, const EditorModel& editor);
// "256 × 192 · 1 frame".
QString assetCaption(const Asset& asset);
// One axis of the resize popover: steps of the mode's size step, from one step
// to the largest multiple of it not above 4096.
struct SizeSteps {
    int64_t step = 1;
    int64_t minimum = 1;
    int64_t maximum = 4096;
    friend bool operator==(const SizeSteps&, const SizeSteps&) = default;
};
SizeSteps assetSizeSteps(TargetMode mode, bool horizontal);
// The value one press away from `value` towards `direction` (its sign), kept in the range.
int64_t steppedSize(const SizeSteps& steps, int64_t value, int64_t direction);

// Thumbnails of each asset's first frame, `side` pixels square, with the
// machine's pixel aspect. A thumbnail is made again only when that frame's
// buffers or the document's colours have changed since it was made: the cache
// keeps the frame it drew (which also keeps its buffers from being reused).
class AssetThumbnails {
public:
    explicit AssetThumbnails(int side = 40)
        : m_side(side)
    {
    }
    QPixmap thumbnail(const PixelDocument& document, int64_t asset);
    // How many thumbnails were drawn so far.
    int64_t renders() const { return m_renders; }

private:
    struct Entry {
        Frame frame;
        int64_t width = 0;
        int64_t height = 0;
        TargetMode mode;
        bool halfWidth = false;
        std::vector<NextColour> palette;
        std::optional<std::vector<NextColour>> ulaPlus;
        uint8_t hiResInk = 0;
        uint8_t loResOffset = 0;
        QPixmap pixmap;
    };
    int m_side = 40;
    std::vector<std::optional<Entry>> m_entries;
    int64_t m_renders = 0;
};

// The document's picture of one asset's frame, drawn without smoothing into
// width × height pixels; a clear picture where the document has none.
QPixmap framePicture(const PixelDocument& document, int64_t asset, int64_t frame, int width, int height);

// ---- The list ------------------------------------------------------------------

// The resize popover's content: the two steppers and "Resize".
class AssetSize : public QWidget {
    Q_OBJECT
public:
    AssetSize(EditorModel& editor, QWidget* parent = nullptr);
    Stepper* widthStepper() const { return m_width; }
    Stepper* heightStepper() const { return m_height; }
    QPushButton* resizeButton() const { return m_resize; }
    // Takes the current asset's size afresh.
    void reset();

signals:
    void done();

private:
    void sync();
    EditorModel& m_editor;
    Stepper* m_width = nullptr;
    Stepper* m_height = nullptr;
    QPushButton* m_resize = nullptr;
    int64_t m_widthValue = 0;
    int64_t m_heightValue = 0;
};

// The list of a part's assets with their thumbnails and the buttons that add,
// duplicate, delete, reorder, rename and resize them. Every change goes
// through the model.
class AssetList : public QWidget {
    Q_OBJECT
public:
    explicit AssetList(EditorModel& editor, QWidget* parent = nullptr);

    QToolButton* actionButton(AssetAction action) const { return m_buttons[size_t(action)]; }
    // The row of an asset, or nullptr.
    QToolButton* row(int64_t index) const;
    int64_t rowCount() const { return int64_t(m_rows.size()); }
    // The rename alert while it shows.
    QDialog* renameAlert() const { return m_rename; }
    PopoverHost* resizePopover() const { return m_resizePopover; }
    AssetSize* assetSize() const { return m_assetSize; }
    const AssetThumbnails& thumbnails() const { return m_thumbnails; }
    void sync();

private:
    void run(AssetAction action);
    void openRename();

    EditorModel& m_editor;
    std::array<QToolButton*, assetActions.size()> m_buttons {};
    QVBoxLayout* m_rowLayout = nullptr;
    std::vector<QToolButton*> m_rows;
    AssetThumbnails m_thumbnails;
    QDialog* m_rename = nullptr;
    PopoverHost* m_resizePopover = nullptr;
    AssetSize* m_assetSize = nullptr;
};

} // namespace pixmoor
