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

#include <new>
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
    const NewDocumentChoice choice = m_choice();
    m_runner->run(
        this,
        [this, file = *path, choice](std::stop_token stop) -> BackgroundRunner::Delivery {
            auto read = readFile(file, choice, stop);
            return [this, read = std::move(read), choice]() mutable { decoded(std::move(read), choice); };
        },
        m_stop.get_token(),
        [this, choice](std::exception_ptr error) {
            // Running out of memory anywhere in the work (the file's bytes,
            // the first conversion, the outcome's closure) is the decoder's
            // own refusal.
            decoded(std::unexpected(isOutOfMemory(error) ? SourceImage::DecodeError::outOfMemory
                                                         : SourceImage::DecodeError::unreadable),
                choice);
        });
}

void ImageImportFlow::decoded(std::expected<Read, SourceImage::DecodeFailure> read, const NewDocumentChoice& choice)
{
    m_decoding = false;
    if (!read) {
        showFailure(failureText(read.error()));
        return;
    }
    if (read->animation)
        m_sheet = new ImageImportSheet(
            std::move(read->picture), std::move(*read->animation), choice, m_imported, m_runner, m_host);
    else
        m_sheet = new ImageImportSheet(std::move(read->picture), choice, m_imported, m_runner, m_host);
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

std::expected<ImageImportFlow::Read, SourceImage::DecodeFailure> ImageImportFlow::readFile(
    const QString& path, const NewDocumentChoice& choice, std::stop_token stop)
{
    auto bytes = readFileBytes(QFile::encodeName(path).toStdString(), uint64_t(maxFileSize));
    if (!bytes || bytes->empty())
        return std::unexpected(SourceImage::DecodeError::unreadable);
    auto file = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));

    // A still picture is kept decoded: the sheet converts it again for every
    // change of the settings. An animation's frames are fitted and reduced
    // for the sheet's first settings as they arrive and let go, so that the
    // decoded frames, the fitted frames and the document are never all held
    // at once; other settings convert the file's bytes again.
    SourceImage picture;
    int64_t count = 0;
    std::optional<ImageImport> settings;
    std::optional<ImageImport::Frames> frames;
    std::optional<ImageImport::Refusal> refused;
    // Memory ran out for the conversion, not the decoding: the sheet opens
    // all the same and its red line says so, as for any other settings.
    bool outOfMemory = false;
    const auto converting = [&](auto step) {
        try {
            step();
        } catch (const std::bad_alloc&) {
            frames.reset();
            outOfMemory = true;
        }
    };
    SourceImage::FrameSink sink;
    sink.start = [&](int64_t width, int64_t height, int64_t declared) {
        picture.width = width;
        picture.height = height;
        count = declared;
        if (count >= 2) {
            settings = ImageImportForm::start(picture, choice).settings();
            converting([&] {
                auto started = ImageImport::Frames::start(*settings, width, height, size_t(count));
                if (started)
                    frames.emplace(std::move(*started));
                else
                    refused = started.error();
            });
        }
        return true;
    };
    sink.frame = [&](SourceImage::Frame frame) {
        if (count < 2) {
            picture.frames.push_back(std::move(frame));
            return true;
        }
        // A refused conversion still decodes the rest: a file that fails
        // later gets the alert, as it would without the conversion.
        if (frames)
            converting([&] {
                if (!frames->add(frame, stop)) {
                    frames.reset();
                    refused = ImageImport::Refusal {};
                }
            });
        return !stop.stop_requested();
    };
    if (auto decoded = SourceImage::fromData(*file, sink); !decoded)
        return std::unexpected(decoded.error());
    if (stop.stop_requested())
        return std::unexpected(SourceImage::DecodeError::unreadable);
    if (count < 2)
        return Read { std::make_shared<const SourceImage>(std::move(picture)), std::nullopt };

    ImageImportSheet::Outcome first;
    if (frames)
        converting([&] {
            auto made = std::move(*frames).result(stop);
            frames.reset();
            first = ImageImportSheet::outcome(std::move(made), *settings);
        });
    else if (refused)
        first = ImageImportSheet::outcome(std::unexpected(*refused), *settings);
    if (outOfMemory)
        first = { std::nullopt, {}, QString::fromStdString(memoryRanOut("converting the picture")) };
    ImageImportSheet::Animation animation { std::move(file), count, std::pair { *settings, std::move(first) } };
    return Read { std::make_shared<const SourceImage>(std::move(picture)), std::move(animation) };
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
