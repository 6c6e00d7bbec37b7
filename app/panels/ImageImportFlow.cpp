#include "app/panels/ImageImportFlow.hpp"

#include "app/controls/FileDialogs.hpp"
#include "app/panels/BackgroundRunner.hpp"
#include "app/shell/DocumentWindow.hpp"
#include "app/shell/PanelSheet.hpp"
#include "document/MemoryRefusal.hpp"
#include "formats/files/DocumentFile.hpp"

#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace pixmoor {

ImageImportFlow::ImageImportFlow(QWidget* host, Imported imported, FileChooser chooser,
    std::shared_ptr<BackgroundRunner> runner, ChoiceSource choice)
    : QObject(host)
    , m_host(host)
    , m_imported(std::move(imported))
    , m_chooser(chooser ? std::move(chooser) : dialogChooser())
    , m_runner(runner ? std::move(runner) : std::make_shared<ThreadRunner>())
    , m_choice(choice ? std::move(choice) : ChoiceSource([] {
        QSettings settings;
        return NewDocumentChoice::load(settings);
    }))
{
}

ImageImportFlow::~ImageImportFlow()
{
    m_stop.request_stop();
}

bool ImageImportFlow::isActive() const
{
    return m_choosing || m_decoding || m_sheet || m_alert;
}

void ImageImportFlow::start()
{
    if (isActive())
        return;
    m_choosing = true;
    m_chooser(m_host, [guard = QPointer<ImageImportFlow>(this)](std::optional<QString> path) {
        if (guard)
            guard->fileChosen(std::move(path));
    });
}

void ImageImportFlow::fileChosen(std::optional<QString> path)
{
    if (!m_choosing)
        return;
    m_choosing = false;
    if (!path) {
        emit finished();
        return;
    }
    // Reading and decoding may take a while for a large or many-framed
    // picture: the window stays responsive meanwhile.
    m_decoding = true;
    m_stop = std::stop_source();
    m_runner->run(
        this,
        [this, file = *path](std::stop_token) -> BackgroundRunner::Delivery {
            auto picture = decodeFile(file);
            return [this, picture = std::move(picture)]() mutable { decoded(std::move(picture)); };
        },
        m_stop.get_token(),
        [this](std::exception_ptr error) {
            // Running out of memory anywhere in the work (the file's bytes,
            // the outcome's closure) is the decoder's own refusal.
            decoded(std::unexpected(
                isOutOfMemory(error) ? SourceImage::DecodeError::outOfMemory : SourceImage::DecodeError::unreadable));
        });
}

void ImageImportFlow::decoded(std::expected<SourceImage, SourceImage::DecodeFailure> picture)
{
    m_decoding = false;
    if (!picture) {
        showFailure(failureText(picture.error()));
        return;
    }
    auto shared = std::make_shared<const SourceImage>(std::move(*picture));
    m_sheet = new ImageImportSheet(std::move(shared), m_choice(), m_imported, m_runner, m_host);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_sheet, &QDialog::finished, this, [this] {
        m_sheet = nullptr;
        emit finished();
    });
    m_sheet->open();
}

void ImageImportFlow::showFailure(const QString& text)
{
    m_alert = makeAlert(m_host, QStringLiteral("Image import alert"), QString::fromLatin1(alertTitle), text);
    connect(m_alert, &QDialog::finished, this, [this] {
        m_alert = nullptr;
        emit finished();
    });
    m_alert->open();
}

QString ImageImportFlow::failureText(const SourceImage::DecodeFailure& failure)
{
    return QString::fromStdString(failure.message());
}

std::expected<SourceImage, SourceImage::DecodeFailure> ImageImportFlow::decodeFile(const QString& path)
{
    // Only a regular file, opened without waiting: a named pipe would hold
    // the reading thread, and with it the window's closing, for ever. Memory
    // that runs out for the file's bytes reaches the runner's failure.
    const auto bytes = readFileBytes(QFile::encodeName(path).toStdString(), uint64_t(maxFileSize));
    if (!bytes || bytes->empty())
        return std::unexpected(SourceImage::DecodeError::unreadable);
    return SourceImage::fromData(*bytes);
}

ImageImportFlow::FileChooser ImageImportFlow::dialogChooser()
{
    return [](QWidget* parent, Chosen chosen) {
        QStringList patterns;
        for (const std::string& format : SourceImage::importedFormats())
            patterns << QStringLiteral("*.") + QString::fromStdString(format);
        auto* dialog = new QFileDialog(parent, QStringLiteral("Import Image"));
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
        startInFolder(*dialog, parent);
        openFileDialog(dialog, std::move(chosen));
    };
}

ImageImportFlow* startImageImport(DocumentWindow& window)
{
    auto* flow = window.findChild<ImageImportFlow*>(QStringLiteral("Image import flow"), Qt::FindDirectChildrenOnly);
    if (!flow) {
        flow
            = new ImageImportFlow(&window, [window = QPointer<DocumentWindow>(&window)](const PixelDocument& document) {
                  if (window)
                      window->applySetup(document);
              });
        flow->setObjectName(QStringLiteral("Image import flow"));
    }
    flow->start();
    return flow;
}

} // namespace pixmoor
