#pragma once

#include "PreviewContent.hpp"

#include <QMainWindow>

#include <expected>
#include <filesystem>
#include <string>
#include <thread>

class QLabel;

namespace pixmoor {

class DocumentPreview;

// Sets up the preview program: its names, and the editor's appearance (dark
// colours on the Fusion style), before any window is made.
void setUpPreviewProgram();

// The preview program's one window, 480 × 600 to start with, fitted into the
// screen's available area (WindowFitter) as the editor's windows are. It reads and
// decodes the file on a background thread, showing "Loading…" meanwhile, then
// shows the document's preview in a vertical scroll area, or the error's
// sentence when the file cannot be read or is not a document. The file is read
// once and not watched. Ctrl+W and Escape close it; Ctrl+Q closes every window
// of the program, which then ends.
class PreviewWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit PreviewWindow(const QString& path, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // The preview once the file is loaded; null while loading or after a failure.
    DocumentPreview* preview() const { return m_preview; }
    // The message shown instead of a preview; null unless loading failed.
    QLabel* errorText() const { return m_error; }
    bool isLoading() const { return !m_preview && !m_error; }

signals:
    // The file is loaded or has failed; emitted once.
    void loaded();

private:
    // Reads the file on a thread of its own; throws std::system_error when no thread can be started.
    void startLoading(std::filesystem::path file);
    void showResult(std::expected<PreviewContent, std::string> result);

    DocumentPreview* m_preview = nullptr;
    QLabel* m_error = nullptr;
    // Declared last: destroyed first, so the thread has stopped and joined
    // before anything it could deliver to goes away.
    std::jthread m_loader;
};

} // namespace pixmoor
