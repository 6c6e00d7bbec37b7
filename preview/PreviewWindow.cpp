#include "PreviewWindow.hpp"

#include "DocumentPreview.hpp"

#include "app/look/EditorAppearance.hpp"
#include "app/look/WindowFitter.hpp"
#include "document/HandedOver.hpp"
#include "document/MemoryRefusal.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>

#include <cstdio>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

namespace pixmoor {

namespace {

// What the window was doing when memory ran out past what the reader says itself.
constexpr std::string_view loadingThePreview = "loading the preview";

QLabel* message(const QString& text, const QString& name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(16);
    return label;
}

} // namespace

void setUpPreviewProgram()
{
    QApplication::setApplicationName(QStringLiteral("Pixmoor Preview"));
    QApplication::setDesktopFileName(QStringLiteral("net.quenfold.pixmoor.preview"));
    applyEditorAppearance();
}

PreviewWindow::PreviewWindow(const QString& path, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QFileInfo(path).fileName() + QString::fromUtf8(" \u2014 Pixmoor Preview"));
    resize(480, 600);
    new WindowFitter(this);
    setCentralWidget(message(QString::fromUtf8("Loading\u2026"), "loadingText"));

    // The keys of the editor's windows, without a menu to show them: the
    // window closes with Ctrl+W or Escape, and the program quits with Ctrl+Q.
    auto* closing = new QAction(QStringLiteral("Close"), this);
    closing->setObjectName(QStringLiteral("Close"));
    closing->setShortcuts({ QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape) });
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);
    auto* quitting = new QAction(QStringLiteral("Quit"), this);
    quitting->setObjectName(QStringLiteral("Quit"));
    quitting->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quitting, &QAction::triggered, this, [] { QApplication::closeAllWindows(); });
    addAction(quitting);

    try {
        startLoading(std::filesystem::path(path.toStdString()));
    } catch (const std::system_error&) {
        // No thread to be had (no memory for its stack): the window says so,
        // once it is shown, as it says any other failure.
        QMetaObject::invokeMethod(
            this, [this] { showResult(std::unexpected(memoryRanOut(loadingThePreview))); }, Qt::QueuedConnection);
    }
}

void PreviewWindow::startLoading(std::filesystem::path file)
{
    m_loader = std::jthread([this, file = std::move(file)](std::stop_token stop) {
        // Nothing leaves the thread: with no memory left even to say so, the
        // window hears nothing and the thread still ends.
        try {
            std::shared_ptr<std::expected<PreviewContent, std::string>> result;
            try {
                result = std::make_shared<std::expected<PreviewContent, std::string>>(loadPreview(file, stop));
            } catch (const std::bad_alloc&) {
                // The frames' pictures, or the result's own memory: the window
                // says so rather than loading for ever.
                result = std::make_shared<std::expected<PreviewContent, std::string>>(
                    std::unexpected(memoryRanOut(loadingThePreview)));
            }
            if (stop.stop_requested())
                return;
            // Runs on the main thread; dropped with the window if it is gone by then.
            QMetaObject::invokeMethod(
                this, handedOver([this, result] { showResult(std::move(*result)); }), Qt::QueuedConnection);
        } catch (const std::bad_alloc&) {
            std::fputs("Pixmoor: memory ran out telling the preview window what was loaded\n", stderr);
        }
    });
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::showResult(std::expected<PreviewContent, std::string> result)
{
    if (result) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName("previewScroll");
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_preview = new DocumentPreview(std::move(*result));
        m_preview->setObjectName("documentPreview");
        scroll->setWidget(m_preview);
        setCentralWidget(scroll);
    } else {
        m_error = message(QString::fromStdString(result.error()), "errorText");
        setCentralWidget(m_error);
    }
    emit loaded();
}

} // namespace pixmoor
