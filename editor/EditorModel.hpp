#pragma once

#include "document/PixelDocument.hpp"
#include "document/PixelRegion.hpp"
#include "document/PlaybackCursor.hpp"
#include "editor/AntialiasedRedraw.hpp"
#include "editor/DocumentExport.hpp"
#include "editor/EditorEnvironment.hpp"
#include "editor/PaintTool.hpp"
#include "editor/PaletteOperation.hpp"
#include "editor/SavedBrush.hpp"
#include "editor/SnapshotStack.hpp"
#include "editor/UndoManager.hpp"
#include "formats/patterns/Pattern.hpp"
#include "paint/Airbrush.hpp"
#include "paint/AntialiasLevel.hpp"
#include "paint/BitmapText.hpp"
#include "paint/BrushModeSettings.hpp"
#include "paint/BrushPath.hpp"
#include "paint/BrushTransform.hpp"
#include "paint/ColourReplacement.hpp"
#include "paint/DrawingHelpers.hpp"
#include "paint/FillSettings.hpp"
#include "paint/PaintSettings.hpp"
#include "paint/PaletteEditing.hpp"
#include "paint/PathDraft.hpp"
#include "paint/PerspectiveSettings.hpp"
#include "paint/PixelBrush.hpp"
#include "paint/PixelSelection.hpp"
#include "paint/Symmetry.hpp"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pixmoor {

class AntialiasPreference;
class BrushStore;
class Clipboard;
class PreviewRunner;
class PreviewTask;
class PlaybackScheduler;
struct PixmoorPalette;

// The fields of EditorModel whose writes notify nobody when the new value equals
// the old one: name, setter, type and default, in declaration order. Fields with
// extra work on assignment, constants and callbacks are declared by hand.
#define PIXMOOR_EDITOR_PLAIN_FIELDS(X)                                                                                 \
    /* Document, tool and painting settings */                                                                         \
    X(tool, setTool, PaintTool, PaintTool::pencil)                                                                     \
    X(samplingSettings, setSamplingSettings, std::optional<PaintSettings>, std::nullopt)                               \
    X(toolBeforeSampling, setToolBeforeSampling, PaintTool, PaintTool::pencil)                                         \
    X(settings, setSettings, PaintSettings, PaintSettings())                                                           \
    /* Tool options */                                                                                                 \
    X(dottedSpacing, setDottedSpacing, int64_t, 4)                                                                     \
    X(filledShapes, setFilledShapes, bool, false)                                                                      \
    X(textOptions, setTextOptions, TextSettings, TextSettings())                                                       \
    X(textInputFocused, setTextInputFocused, bool, false)                                                              \
    X(pendingText, setPendingText, std::optional<PixelPoint>, std::nullopt)                                            \
    X(textDragOrigin, setTextDragOrigin, std::optional<PixelPoint>, std::nullopt)                                      \
    X(textDragPosition, setTextDragPosition, PixelPoint, PixelPoint())                                                 \
    X(textBeforeGesture, setTextBeforeGesture, std::optional<PixelPoint>, std::nullopt)                                \
    X(lastSymmetryMode, setLastSymmetryMode, SymmetryMode, SymmetryMode::leftRight)                                    \
    X(fillOptions, setFillOptions, FillSettings, FillSettings())                                                       \
    X(sprayRadius, setSprayRadius, int64_t, 8)                                                                         \
    X(sprayDensity, setSprayDensity, int64_t, 8)                                                                       \
    X(pathDraft, setPathDraft, std::optional<PathDraft>, std::nullopt)                                                 \
    /* Saved brushes and brush geometry */                                                                             \
    X(selectedBrushID, setSelectedBrushID, std::optional<QUuid>, std::nullopt)                                         \
    X(useCustomBrush, setUseCustomBrush, bool, false)                                                                  \
    X(brushGeometrySource, setBrushGeometrySource, std::optional<SavedBrush>, std::nullopt)                            \
    X(brushGeometrySettings, setBrushGeometrySettings, BrushTransform, BrushTransform())                               \
    X(brushGeometryPreview, setBrushGeometryPreview, std::optional<PixelBrush>, std::nullopt)                          \
    X(brushGeometryBusy, setBrushGeometryBusy, bool, false)                                                            \
    X(brushGeometryError, setBrushGeometryError, std::optional<std::string>, std::nullopt)                             \
    /* Drawing helpers and the straight-drawing constraint */                                                          \
    X(drawingHelpers, setDrawingHelpers, DrawingHelpers, DrawingHelpers())                                             \
    X(helpersDraft, setHelpersDraft, std::optional<DrawingHelpers>, std::nullopt)                                      \
    X(constraintAnchor, setConstraintAnchor, PixelPoint, PixelPoint())                                                 \
    X(helperPrevious, setHelperPrevious, PixelPoint, PixelPoint())                                                     \
    X(gestureConstraint, setGestureConstraint, DrawingConstraint, DrawingConstraint::free)                             \
    X(lockedDirection, setLockedDirection, std::optional<ConstraintDirection>, std::nullopt)                           \
    /* Colour replacement and perspective */                                                                           \
    X(replacementDraft, setReplacementDraft, std::optional<ColourReplacement>, std::nullopt)                           \
    X(replacementSource, setReplacementSource, std::optional<PixelDocument>, std::nullopt)                             \
    X(replacementPreview, setReplacementPreview, std::optional<PixelDocument>, std::nullopt)                           \
    X(replacementCount, setReplacementCount, int64_t, 0)                                                               \
    X(replacementBusy, setReplacementBusy, bool, false)                                                                \
    X(replacementRegion, setReplacementRegion, std::optional<PixelRegion>, std::nullopt)                               \
    X(replacementMask, setReplacementMask, std::optional<std::vector<uint8_t>>, std::nullopt)                          \
    X(perspectiveDraft, setPerspectiveDraft, std::optional<PerspectiveSettings>, std::nullopt)                         \
    X(perspectivePreview, setPerspectivePreview, std::optional<PixelBrush>, std::nullopt)                              \
    X(perspectiveBusy, setPerspectiveBusy, bool, false)                                                                \
    /* Playback */                                                                                                     \
    X(isPlaying, setIsPlaying, bool, false)                                                                            \
    /* Stroke state */                                                                                                 \
    X(stampPhase, setStampPhase, int64_t, 0)                                                                           \
    X(gestureAntialias, setGestureAntialias, std::optional<AntialiasLevel>, std::nullopt)                              \
    X(previousStamp, setPreviousStamp, std::optional<PixelPoint>, std::nullopt)                                        \
    X(touchDrawing, setTouchDrawing, bool, false)                                                                      \
    /* View state and message */                                                                                       \
    X(magnifierEnabled, setMagnifierEnabled, bool, false)                                                              \
    X(magnifierScale, setMagnifierScale, int64_t, 12)                                                                  \
    X(magnifierCentre, setMagnifierCentre, PixelPoint, (PixelPoint { 128, 96 }))                                       \
    X(magnifierRegion, setMagnifierRegion, PixelRegion, (PixelRegion { 0, 0, 256, 192 }))                              \
    X(zoomScale, setZoomScale, std::optional<double>, std::nullopt)                                                    \
    X(canvasFit, setCanvasFit, double, 1.0)                                                                            \
    X(viewportReset, setViewportReset, int64_t, 0)                                                                     \
    X(errorMessage, setErrorMessage, std::optional<std::string>, std::nullopt)                                         \
    /* Gesture state */                                                                                                \
    X(baseline, setBaseline, std::optional<PixelDocument>, std::nullopt)                                               \
    X(paletteBaseline, setPaletteBaseline, std::optional<PixelDocument>, std::nullopt)                                 \
    X(origin, setOrigin, PixelPoint, PixelPoint())                                                                     \
    X(previous, setPrevious, PixelPoint, PixelPoint())                                                                 \
    X(previousTool, setPreviousTool, PaintTool, PaintTool::pencil)                                                     \
    /* Selection and floating placement */                                                                             \
    X(selection, setSelection, std::optional<PixelRegion>, std::nullopt)                                               \
    X(pickupShape, assignPickupShape, BrushPickupShape, BrushPickupShape::rectangle)                                   \
    X(selectionOutline, setSelectionOutline, std::vector<PixelPoint>, {})                                              \
    X(selectionMask, setSelectionMask, std::optional<std::vector<uint8_t>>, std::nullopt)                              \
    X(oldSelectionOutline, setOldSelectionOutline, std::vector<PixelPoint>, {})                                        \
    X(oldSelectionMask, setOldSelectionMask, std::optional<std::vector<uint8_t>>, std::nullopt)                        \
    X(selectionMin, setSelectionMin, PixelPoint, PixelPoint())                                                         \
    X(selectionMax, setSelectionMax, PixelPoint, PixelPoint())                                                         \
    X(selectionBeforeDrag, setSelectionBeforeDrag, std::optional<PixelRegion>, std::nullopt)                           \
    X(selecting, setSelecting, bool, false)                                                                            \
    X(pasteDragOrigin, setPasteDragOrigin, std::optional<PixelPoint>, std::nullopt)                                    \
    X(pasteDragPosition, setPasteDragPosition, PixelPoint, PixelPoint())                                               \
    X(pendingPaste, setPendingPaste, std::optional<PixelSelection>, std::nullopt)                                      \
    X(pendingStamp, setPendingStamp, bool, false)                                                                      \
    X(pendingEffectSource, setPendingEffectSource, std::optional<PixelPoint>, std::nullopt)                            \
    X(pastePosition, setPastePosition, PixelPoint, PixelPoint())                                                       \
    /* Counts the pastes: the canvas brings each new floating paste into view */                                       \
    X(pasteReveals, setPasteReveals, int64_t, 0)                                                                       \
    X(previousDisplay, setPreviousDisplay, PixelPoint, PixelPoint())                                                   \
    /* The window's undo history, buttons, requests and panels */                                                      \
    X(managerCanUndo, setManagerCanUndo, bool, false)                                                                  \
    X(managerCanRedo, setManagerCanRedo, bool, false)                                                                  \
    X(secondaryButton, setSecondaryButton, bool, false)                                                                \
    X(colourPaletteRequested, setColourPaletteRequested, bool, false)                                                  \
    X(closeForImportRequested, setCloseForImportRequested, bool, false)                                                \
    X(spreadModel, setSpreadModel, SpreadModel, SpreadModel::rgb)                                                      \
    X(pendingPaletteOperation, setPendingPaletteOperation, std::optional<PaletteOperation>, std::nullopt)              \
    X(showPalettes, setShowPalettes, bool, false)                                                                      \
    X(showTileProperties, setShowTileProperties, bool, false)                                                          \
    X(pendingExport, setPendingExport, std::optional<DocumentExport>, std::nullopt)                                    \
    X(pressure, setPressure, std::optional<double>, std::nullopt)

// The editing state of one part of a project: a working copy of the part's
// document, the tool and painting settings, drafts, selection, the undo
// snapshots and the view state of its canvas. Every view of the part's window
// reads it through changed() and calls its operations; the canvas draws again
// whenever revision() changes. The model never writes the project: it reports
// through the three callbacks its host connects.
//
// Operations are spread over files named after their topic: EditorModel.cpp
// (fields, construction, painting options), EditorModelUndo.cpp,
// EditorModelTools.cpp, EditorModelSelection.cpp, EditorModelClipboard.cpp,
// EditorModelFloating.cpp, EditorModelDisplay.cpp, EditorModelBrushes.cpp,
// EditorModelPreviews.cpp, EditorModelFrames.cpp,
// EditorModelPalette.cpp, EditorModelViewport.cpp.
//
// Main thread only. Operations never throw and never report a refusal: one
// that may not run now returns without changing anything; failures the user
// must see set errorMessage().
class EditorModel : public QObject {
    Q_OBJECT
public:
    // Every observed field.
    enum class Field {
#define PIXMOOR_FIELD_ENUM(name, setter, Type, initial) name,
        PIXMOOR_EDITOR_PLAIN_FIELDS(PIXMOOR_FIELD_ENUM)
#undef PIXMOOR_FIELD_ENUM
        // Declared by hand below.
        onDocumentChange,
        onOptionsChange,
        onUndoStep,
        undoManager,
        document,
        showFrames,
        showAssets,
        onionPrevious,
        onionNext,
        revision,
        undoStack,
        redoStack,
        drawWithBackground,
        showPriority,
        antialiasedStamps,
        patternPreview,
        brushes,
    };
    Q_ENUM(Field)

    using Callback = std::function<void()>;
    using PaletteOperation = pixmoor::PaletteOperation;

    // The undo history holds at most this many steps, in the model and in the window's manager.
    static constexpr int undoLimit = 100;
    // The manager's action that the model's own Undo and Redo commands leave alone.
    static constexpr std::string_view documentSetupAction = "Document Setup";

    // Starts from the part's document and stored painting options. A window's
    // editor passes storageEnabled true (shared antialias preference, brush
    // file); legacyDirectory and supportDirectory locate the brush file (none:
    // the user's standard folders). Never fails and runs no callback; stored
    // options that do not fit the document are reset and reported in errorMessage().
    EditorModel(PixelDocument document, const BrushModeSettings& options, bool storageEnabled = true,
        std::optional<std::filesystem::path> legacyDirectory = std::nullopt,
        std::optional<std::filesystem::path> supportDirectory = std::nullopt, EditorEnvironment environment = {},
        QObject* parent = nullptr);
    ~EditorModel() override;

    // A model owned by a shared pointer whose last release, on any thread,
    // destroys the model on the thread it belongs to.
    template <class... Arguments> static std::shared_ptr<EditorModel> makeShared(Arguments&&... arguments)
    {
        return std::shared_ptr<EditorModel>(new EditorModel(std::forward<Arguments>(arguments)...), &destroy);
    }

    // ---- Host, storage and callbacks ---------------------------------------
    bool storageEnabled() const
    {
        return m_storageEnabled;
    }
    const std::optional<std::filesystem::path>& legacyDirectory() const
    {
        return m_legacyDirectory;
    }
    const std::optional<std::filesystem::path>& supportDirectory() const
    {
        return m_supportDirectory;
    }
    // Run after every committed change of the document (each recorded step, each step undone or redone).
    const Callback& onDocumentChange() const
    {
        return m_onDocumentChange;
    }
    void setOnDocumentChange(Callback callback);
    // Run after a change of the stored painting options, when they are valid for the document.
    const Callback& onOptionsChange() const
    {
        return m_onOptionsChange;
    }
    void setOnOptionsChange(Callback callback);
    // Run when the window's undo history undoes or redoes a step of this model, before the document changes.
    const Callback& onUndoStep() const
    {
        return m_onUndoStep;
    }
    void setOnUndoStep(Callback callback);
    // What the commands that make frames or assets, or make an asset larger,
    // ask of the document they would make before they change anything: the
    // text saying what the command (`doing`, "Adding a frame") would make and
    // the limit it passes, or none when it can be saved. The host of a
    // project's part asks the project (the part's document PNG and the
    // documents of all parts together); without one, the document's own
    // limits as a document PNG (PixmoorPNG::passedLimit) apply.
    using LimitCheck = std::function<std::optional<std::string>(const PixelDocument&, std::string_view doing)>;
    void setLimitCheck(LimitCheck check) { m_limitCheck = std::move(check); }
    std::optional<std::string> limitPassed(const PixelDocument& document, std::string_view doing) const;
    // The window's undo history; every assignment limits it to undoLimit levels
    // (while it is empty) and observes it afresh.
    UndoManager* undoManager() const
    {
        return m_undoManager;
    }
    void setUndoManager(UndoManager* manager);
    AntialiasPreference& antialiasPreference() const
    {
        return *m_antialiasPreference;
    }

    // ---- Plain fields -------------------------------------------------------
#define PIXMOOR_FIELD_ACCESS(name, setter, Type, initial)                                                              \
    const Type& name() const                                                                                           \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
    void setter(Type value)                                                                                            \
    {                                                                                                                  \
        assign(m_##name, std::move(value), Field::name);                                                               \
    }
    PIXMOOR_EDITOR_PLAIN_FIELDS(PIXMOOR_FIELD_ACCESS)
#undef PIXMOOR_FIELD_ACCESS

    // ---- Fields with extra work on assignment --------------------------------
    const PixelDocument& document() const
    {
        return m_document;
    }
    void setDocument(PixelDocument document)
    {
        m_antialiasedRedraw.forgetDocument();
        assign(m_document, std::move(document), Field::document);
    }
    // Frame bar and asset list; a change calls optionsChanged() (they are stored with the part).
    bool showFrames() const
    {
        return m_showFrames;
    }
    void setShowFrames(bool show);
    bool showAssets() const
    {
        return m_showAssets;
    }
    void setShowAssets(bool show);
    // These change what the canvas shows: every assignment increments revision, also an unchanged one.
    bool onionPrevious() const
    {
        return m_onionPrevious;
    }
    void setOnionPrevious(bool show);
    bool onionNext() const
    {
        return m_onionNext;
    }
    void setOnionNext(bool show);
    bool showPriority() const
    {
        return m_showPriority;
    }
    void setShowPriority(bool show);
    bool drawWithBackground() const
    {
        return m_drawWithBackground;
    }
    void setDrawWithBackground(bool draw);
    // The pattern flips previewed on the canvas of a pattern document.
    const PatternFlips& patternPreview() const
    {
        return m_patternPreview;
    }
    void setPatternPreview(PatternFlips flips);
    // Stamps of the running antialiased stroke. A list without equality: every assignment notifies.
    const std::vector<AntialiasedStamp>& antialiasedStamps() const
    {
        return m_antialiasedStamps;
    }
    void setAntialiasedStamps(std::vector<AntialiasedStamp> stamps);
    // The redraw counter, incremented after every change of what the canvas shows.
    int64_t revision() const
    {
        return m_revision;
    }
    // Also called by views that change what the canvas shows by writing a
    // draft directly (the drawing helpers panel and its Cancel).
    void incrementRevision();

    // ---- Painting options and antialias (EditorModel.cpp) --------------------
    // The painting options in the form stored with the part; the two panel
    // flags are present only when true.
    BrushModeSettings brushModeSettings() const;
    // The format painting options are checked against: the document's mode with
    // the largest width and the largest height among its assets.
    CanvasFormat extentFormat() const;
    // After a change of a stored painting option: redraws, and reports valid options to the host.
    void optionsChanged();
    AntialiasLevel antialias() const;
    void setAntialias(AntialiasLevel level);
    // The level after the current one (none, low, high, then none again).
    AntialiasLevel nextAntialiasLevel() const;

    // ---- Snapshot undo (EditorModelUndo.cpp) --------------------------------
    const SnapshotStack& undoStack() const
    {
        return m_history.undoStack();
    }
    const SnapshotStack& redoStack() const
    {
        return m_history.redoStack();
    }
    // Records `before` as one undo step after the caller changed document();
    // nothing when the document did not change.
    void recordUndo(const PixelDocument& before);
    // Turns a run of live palette edits (begun by storing paletteBaseline) into one step.
    void commitPaletteEdit();
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    // What both snapshot lists hold beyond the document.
    SnapshotHistory::Memory undoMemory() const;

    // ---- Tools (EditorModelTools.cpp) ----------------------------------------
    void selectTool(PaintTool tool);
    void toggleEraser();
    void toggleSymmetry();
    void setSymmetryMode(SymmetryMode mode);
    void resetSymmetryCentre();
    // The "Remove Last Vertex" command: the open polygon draft loses its last corner.
    void removeLastPathVertex();
    // The dotted tool's spacing while it is the tool, else the settings' stamp spacing.
    int64_t stampSpacing() const;
    void setStampSpacing(int64_t spacing);
    bool gestureInProgress() const;
    // A painting stroke or shape holds a baseline.
    bool strokeInProgress() const
    {
        return m_baseline.has_value();
    }
    // The settings with which a gesture, a commit or a preview paints.
    PaintSettings effectiveSettings() const;
    uint8_t foregroundColour() const;
    uint8_t backgroundColour() const;

    // ---- Selection and clipboard (EditorModelSelection.cpp, EditorModelClipboard.cpp)
    // The clipboard type of a copied selection (its JSON).
    static constexpr std::string_view selectionClipboardType = "net.quenfold.pixmoor.selection";
    // Clipboard data of this many bytes or more is never read, and never written.
    static constexpr int64_t clipboardLimit = 2'000'000;
    // The most pixels of `mode` that always fit on the clipboard, whatever
    // they hold: what the refusal of a larger copy names as the limit.
    static int64_t largestCopyArea(TargetMode mode);
    // The fewest bytes the clipboard form of a width × height selection of
    // `mode` can take, whatever it holds: from the limit on, a copy is refused
    // before its pixels are gathered.
    static int64_t shortestClipboardForm(TargetMode mode, int64_t width, int64_t height);
    // The clipboard form of a copied selection, none when it is too large to paste back.
    static std::optional<std::string> clipboardForm(const PixelSelection& copied);
    // How many selections Copy and Cut have gathered for the clipboard; a
    // refusal made from the size alone leaves it unchanged.
    int64_t copiesGathered() const
    {
        return m_copiesGathered;
    }
    Clipboard& clipboard() const
    {
        return *m_clipboard;
    }
    // A selection, nothing floating, no gesture, path draft or pending text.
    bool canCopySelection() const;
    // Copies a rectangle selection to the clipboard.
    void copySelection();
    // Copies, then clears the selected pixels as one undo step.
    void cutSelection();
    // Floats the clipboard's selection over the canvas.
    void paste();
    // Selects the whole canvas with the select tool's rectangle.
    void selectAll();
    // Drops the selection and everything provisional on the canvas.
    void deselect();
    // The select tool's shape (deselects and chooses the select tool); refused during a gesture.
    void setPickupShape(BrushPickupShape shape);

    // ---- Floating placements, pending text and path drafts (EditorModelFloating.cpp)
    // A paste or a stamp floats.
    bool hasFloatingPlacement() const;
    bool canCommitPlacement() const;
    bool canCommitText() const;
    // Places the floating object again: a stamp held so that part of it stays on
    // the canvas; selection() becomes the rectangle it covers.
    void placeStamp();
    // Each commit is one undo step; what cannot be committed now stays as it is.
    void commitPlacement();
    // Returns whether something floated.
    bool dropFloatingPlacement();
    void commitText();
    void discardPendingText();
    void commitPathDraft();
    void discardPathDraft();
    // After a change of settings, fillOptions or filledShapes.
    void stampSettingsChanged();
    // After a change of textOptions: the text keeps its first 256 characters.
    void textOptionsChanged();
    // Apply Preview: the open panel draft, else the pending text, the path draft or the floating object.
    void confirm();
    // Cancel Preview: the open panel draft, else every provisional object.
    void cancel();
    // The saved brush that painting and stamps use, or none.
    std::optional<PixelBrush> activeCustomBrush() const;
    // That brush's entry in the list, without a copy; null for none.
    const SavedBrush* activeSavedBrush() const;

    // ---- Saved brushes (EditorModelBrushes.cpp) ---------------------------------
    // The user's saved brushes, shared with every editor of the same brush file.
    const std::vector<SavedBrush>& brushes() const;
    BrushStore& brushStore() const
    {
        return *m_brushStore;
    }
    // Loads the brush file (once per process and file) and chooses the first
    // compatible brush; a failure is reported in errorMessage().
    void restoreBrushes();
    // Writes the list; a failure is reported in errorMessage().
    void saveBrushes();
    bool canPickUpBrush() const;
    // The selection becomes a new saved brush, chosen and armed, with the stamp tool.
    void pickUpBrush();
    // The saved brushes whose mode shares cells with the document's.
    std::vector<SavedBrush> compatibleBrushes() const;
    void selectBrush(std::optional<QUuid> id);
    void useSavedBrush(QUuid id);
    void deleteBrushes(QUuid id);
    // The chosen brush flipped horizontally (true), vertically (false) or turned a quarter clockwise (none).
    void flipOrRotateBrush(std::optional<bool> horizontal);
    // The chosen brush's handle, each coordinate within ±PixelBrush::anchorLimit; none: its centre.
    void setBrushAnchor(std::optional<PixelPoint> anchor);
    void setBrushTransparentIndex(std::optional<uint8_t> index);

    // ---- Background previews (EditorModelPreviews.cpp) ------------------------
    // Each computes on copies in the background and publishes on the main
    // thread; a newer request stops the older, whose result is never shown.
    // Colour replacement:
    void beginColourReplacement();
    void updateReplacementPreview();
    void cancelReplacement();
    // The preview as one undo step.
    void applyReplacement();
    bool canApplyReplacement() const;
    // Perspective:
    void togglePerspective();
    void openPerspectiveSettings();
    void updatePerspectivePreview();
    void cancelPerspective();
    void applyPerspective();
    bool canApplyPerspective() const;
    // Where the preview projects the brush: the floating stamp, else the canvas centre.
    PixelPoint perspectivePreviewPoint() const;
    // Brush transform:
    void beginBrushGeometry();
    void updateBrushGeometryPreview();
    void cancelBrushGeometry();
    // The result as a new saved brush beside its source, chosen.
    void applyBrushGeometry();
    bool canApplyBrushGeometry() const;
    static constexpr std::string_view brushGeometryFailure
        = "The transformed brush exceeds 640 pixels, or its settings are invalid. Resize it smaller first.";

    // ---- What the canvas shows (EditorModelDisplay.cpp) ------------------------
    // The document with the floating object, pending text and path draft composed
    // in (or the colour replacement preview), patterns shown with their flips.
    // Computed on every read; the document itself never changes.
    PixelDocument displayDocument() const;
    // The perspective in force: the open draft's, else the settings'; on while the fill lays a perspective brush.
    PerspectiveSettings effectivePerspective() const;
    // The pending text's rectangle, cut at the right and bottom canvas edges.
    std::optional<PixelRegion> pendingTextBounds() const;
    // The centre of a running airbrush spray.
    std::optional<PixelPoint> airbrushCentre() const;

    // ---- Frames, assets and playback (EditorModelFrames.cpp) -------------------
    // Each command is refused while frames play or a gesture runs (the loop mode
    // and delay only during a gesture; clearing the screen during a painting
    // stroke). A change of content is one undo step; the asset commands fit the
    // canvas again when the current asset's size changed. Adding or
    // duplicating an asset or a frame and resizing an asset are refused when
    // the document they would make passes a limit (limitPassed()): nothing
    // changes and errorMessage() names the limit.
    void selectAsset(int64_t index);
    void addAsset();
    void duplicateAsset();
    void deleteAsset();
    void moveAssetUp();
    void moveAssetDown();
    void renameAsset(std::string_view name);
    void resizeAsset(int64_t width, int64_t height);
    void addFrame(bool blank);
    void deleteFrame();
    void moveFrame(int64_t offset);
    void selectFrame(int64_t index);
    void setLoopMode(LoopMode mode);
    // An invalid delay is refused.
    void setFrameDelay(FrameDelay delay);
    // The current frame of the current asset becomes blank.
    void clearScreen();
    // Plays the current asset's frames in place from frame 0, each for the
    // asset's delay as it is at that frame, never shorter than shortestFrame.
    void startPlayback();
    void stopPlayback();
    static constexpr std::chrono::milliseconds shortestFrame { 10 };

    // ---- Palette and colours (EditorModelPalette.cpp) -------------------------
    // Colours are no document data: choosing them records no undo step.
    void setForegroundColour(uint8_t colour);
    void setBackgroundColour(uint8_t colour);
    // Bit 0 BRIGHT, bit 1 FLASH.
    uint8_t attributeFlags() const;
    void setAttributeFlags(uint8_t flags);
    // The ULA+ register (0...63) of the current INK, or of the PAPER when `paper`.
    uint8_t attributeSwatch(bool paper) const;
    // Discrete palette changes: each first commits an open live edit, is
    // refused during a painting stroke and is one undo step.
    void applyPaletteOperation(PaletteOperation operation, uint8_t target);
    void clearPalette(NextColour to);
    void setPalette(const PixmoorPalette& palette);
    // As setPalette, also into a ULA+ palette, reporting a refusal in errorMessage().
    void loadPalette(const PixmoorPalette& palette);
    void setTransparentIndex(std::optional<uint8_t> index);
    void setPriority(bool priority);
    void setLoResOffset(uint8_t offset);
    void setTransparentValue(uint8_t value);
    void setHiResInk(uint8_t ink);
    void setHalfWidth(bool halfWidth);
    // Live changes (the colour sliders): a run under paletteBaseline that
    // commitPaletteEdit() turns into one undo step.
    void beginPaletteEdit();
    // The entry at the current colour index.
    void setPaletteColour(NextColour colour);
    void setULAPlusRegister(NextColour colour, int64_t index);

    // ---- Viewport (EditorModelViewport.cpp) ----------------------------------
    // Fits the canvas to the window again and centres the magnifier on the document.
    void resetViewport();
    // Moves the magnifier, kept inside the canvas; refused during a gesture.
    void setMagnifierCentre(int64_t x, int64_t y);
    // One zoom step of the magnifier while it is shown, else of the canvas.
    void zoomIn();
    void zoomOut();
    bool canZoomIn() const;
    bool canZoomOut() const;

    // ---- Pointer gestures and strokes (EditorModelGestures.cpp, EditorModelStrokes.cpp)
    // Press, move and release of the canvas pointer, in document pixels (clamped
    // to the canvas by the caller); constrain is the Shift key. A cancelled end
    // abandons the gesture.
    void beginGesture(int64_t x, int64_t y, bool constrain);
    void continueGesture(int64_t x, int64_t y, bool constrain);
    void endGesture(bool cancelled);
    // One stamp of the running stroke (collected instead while it is antialiased).
    void stamp(PixelPoint point);
    // Redraws an antialiased stroke from the baseline.
    void renderAntialiasedStroke();
    // One spray of a running airbrush stroke; the canvas calls it 30 times a second.
    void sprayTick();
    bool antialiasesGesture() const;
    // A pattern document shown with its patterns flipped.
    bool showsPatternPreview() const;

    // ---- Straight-drawing constraint and drawing helpers (EditorModelHelpers.cpp)
    // A snapped working point held to the gesture's constraint; updates the constraint state.
    PixelPoint constrainedPoint(PixelPoint point, bool constrain);
    void finishGestureState();
    DrawingConstraint constraintForGesture(bool shiftHeld) const;
    bool usesLockedDirection() const;
    void openDrawingHelpers();
    void applyHelpersDraft();
    // Drops the draft; the canvas shows the committed helpers again.
    void cancelHelpersDraft();
    // The grids the canvas shows: the draft's while it is open, else the committed one.
    bool showGrid() const;
    void setShowGrid(bool show);
    bool showPixelGrid() const;
    void setShowPixelGrid(bool show);
    int64_t gridCellWidth() const;

signals:
    // Emitted after a field changed (for the fields with write hooks, after the hook's work).
    void changed(pixmoor::EditorModel::Field field);

private:
    static void destroy(EditorModel* model);

    template <class T> void assign(T& slot, T value, Field field)
    {
        if (slot == value)
            return;
        slot = std::move(value);
        emit changed(field);
    }

    // Painting options
    void restoreOptions(const BrushModeSettings& options);
    // Drawing helpers: the grid shown and edited (the draft's while it is
    // open, else the committed one), and the report of its change.
    DrawingGrid& shownGrid();
    const DrawingGrid& shownGrid() const;
    void gridEdited();
    // Undo
    void documentChanged();
    // The model's Undo (false) or Redo (true) command.
    void runUndoCommand(bool redoing);
    void pushUndoStep(PixelDocument before);
    bool undoFromManager();
    bool redoFromManager();
    // Undo (from the undo list to the redo list) or redo (the other way).
    bool moveSnapshot(SnapshotHistory::Side from);
    void observeUndoManager();
    void refreshUndoState();
    // One undo step: `change` applied to a copy of the document, then recorded and redrawn.
    void changeDocument(const std::function<void(PixelDocument&)>& change);
    // Frames and playback
    // A content command's steps: deselect, close the palette edit, one undo step.
    void commandChange(const std::function<void(PixelDocument&)>& change);
    void showFrame(int64_t index);
    // `grows`: the change may make frames or assets, or larger ones, and is
    // refused past a limit.
    // `doing` names a command that may make the document larger
    // (growingChange()); empty for one that never does.
    void changeAssets(const std::function<void(PixelDocument&)>& change, std::string_view doing = {});
    // A content command that may make the document larger: the document it
    // would make is checked first; false, with errorMessage() set, when refused.
    bool growingChange(const std::function<void(PixelDocument&)>& change, std::string_view doing);
    void schedulePlaybackStep();
    void playbackStep();
    // Palette: a discrete change's steps around `change`, which runs only when `allowed`.
    void changePalette(bool allowed, const std::function<void(PixelDocument&)>& change);
    bool hasEditablePalette() const;
    // Viewport
    std::optional<double> canvasZoomStep(bool in) const;
    // Gestures and strokes
    PixelPoint mappedPoint(PixelPoint display) const;
    PixelPoint snappedPoint(PixelPoint point, bool placement) const;
    void samplePress(PixelPoint point);
    void strokePress(PixelPoint point, PixelPoint display);
    void strokeMove(PixelPoint point, PixelPoint display);
    void strokeEnd(bool cancelled);
    void shapeMove(PixelPoint point);
    void pathDraftPress(PixelPoint point, bool constrain);
    void selectionPress(PixelPoint point);
    void selectionMove(PixelPoint point);
    void selectionEnd(bool cancelled);
    void floatingPress(PixelPoint mapped);
    void floatingMove(PixelPoint mapped);
    void floatingEnd(bool cancelled);
    void stampPress(PixelPoint point);
    void textPress(PixelPoint point, PixelPoint mapped);
    void textMove(PixelPoint mapped);
    void textEnd(bool cancelled);
    // Clipboard: copies the rectangle selection; false only when it was refused
    // as too large to paste back (a cut then clears nothing).
    bool copyToClipboard();
    // The refusals of a copy and of a brush pick-up too large for them: each
    // names its limit and suggests only what works for the same selection.
    std::string copyRefusal(TargetMode mode, int64_t width, int64_t height) const;
    std::string pickUpRefusal(const PixelSelection& copied) const;
    // Closes the panel drafts without applying them (brush transform,
    // perspective, colour replacement, drawing helpers) and redraws.
    void closePanels();
    // Drops a floating object, the path draft and pending text, none committed.
    void dropProvisionalObjects();
    // Saved brushes: appends a brush to the list, then chooses and arms it.
    void addBrush(SavedBrush brush);
    // Changes the chosen saved brush (none found: nothing happens) and writes
    // the list; refused during a stroke, or with `wholeGesture` during any gesture.
    void changeChosenBrush(bool wholeGesture, bool replacesStamp, const std::function<void(PixelBrush&)>& change);
    void documentPainted();

    // Host, storage and callbacks
    const bool m_storageEnabled;
    const std::optional<std::filesystem::path> m_legacyDirectory;
    const std::optional<std::filesystem::path> m_supportDirectory;
    Callback m_onDocumentChange;
    Callback m_onOptionsChange;
    Callback m_onUndoStep;
    LimitCheck m_limitCheck;
    QPointer<UndoManager> m_undoManager;
    PixelDocument m_document;

#define PIXMOOR_FIELD_STORAGE(name, setter, Type, initial) Type m_##name = initial;
    PIXMOOR_EDITOR_PLAIN_FIELDS(PIXMOOR_FIELD_STORAGE)
#undef PIXMOOR_FIELD_STORAGE

    bool m_showFrames = false;
    bool m_showAssets = false;
    // True only while restoreOptions() sets the two flags above, so that they report nothing.
    bool m_restoringPanels = false;
    bool m_onionPrevious = false;
    bool m_onionNext = false;
    bool m_showPriority = false;
    bool m_drawWithBackground = false;
    PatternFlips m_patternPreview;
    std::vector<AntialiasedStamp> m_antialiasedStamps;
    int64_t m_revision = 0;
    // The undoStack and redoStack fields.
    SnapshotHistory m_history;
    // The model's observer of the undo manager it observes.
    std::optional<std::pair<QPointer<UndoManager>, UndoManager::ObserverToken>> m_undoObserver;
    QMetaObject::Connection m_undoManagerGone;
    const std::shared_ptr<AntialiasPreference> m_antialiasPreference;
    // Frames and playback: the clock playback sleeps on, and where it is.
    std::unique_ptr<PlaybackScheduler> m_playback;
    const std::shared_ptr<Clipboard> m_clipboard;
    int64_t m_copiesGathered = 0;
    // Saved brushes, and the background previews with their running tasks.
    const std::shared_ptr<BrushStore> m_brushStore;
    const std::shared_ptr<PreviewRunner> m_previewRunner;
    std::unique_ptr<PreviewTask> m_replacementTask;
    std::unique_ptr<PreviewTask> m_perspectiveTask;
    std::unique_ptr<PreviewTask> m_brushGeometryTask;
    PlaybackCursor m_playbackCursor;
    // Gestures and strokes: the spacing state of the running stroke's pointer
    // path, and the random state of a running airbrush spray.
    BrushPath m_brushPath;
    AirbrushStroke m_airbrushStroke;
    // While an antialiased stroke runs: what its last redraw left on the document.
    AntialiasedRedraw m_antialiasedRedraw;
};

} // namespace pixmoor
