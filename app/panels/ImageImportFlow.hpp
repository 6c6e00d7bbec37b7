#pragma once

#include "app/panels/ImageImportSheet.hpp"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QWidget;

namespace pixmoor {

class BackgroundRunner;
class DocumentWindow;

// Turns a picture file into the content of a window: asks for the file, reads
// and decodes it in the background (an animation converted for the sheet's
// first settings a frame at a time as it is decoded, see readFile), then shows
// the import sheet, or an alert when the file cannot be used. The window's document is only touched through
// `imported`, by the sheet's Import.
class ImageImportFlow : public QObject {
    Q_OBJECT
public:
    using Imported = ImageImportSheet::Imported;
    // Asks for one picture file over `parent` and calls `chosen` with its path,
    // or with none when the user cancels.
    using Chosen = std::function<void(std::optional<QString> path)>;
    using FileChooser = std::function<void(QWidget* parent, Chosen chosen)>;
    // The New Document choice the sheet starts from.
    using ChoiceSource = std::function<NewDocumentChoice()>;

    // A file larger than this is not read: it is the most the decoders take
    // (2 GiB). An uncompressed frame of the largest size takes 1 GiB at
    // eight bits a channel.
    static constexpr qint64 maxFileSize = qint64(INT32_MAX);

    static constexpr const char* alertTitle = "Could Not Import the Image";

    // Empty arguments take the program's own: the file dialog, background
    // threads, the stored choice.
    ImageImportFlow(QWidget* host, Imported imported, FileChooser chooser = {},
        std::shared_ptr<BackgroundRunner> runner = {}, ChoiceSource choice = {});
    ~ImageImportFlow() override;

    // Starts the cycle: the file chooser opens. Ignored while a cycle runs.
    void start();
    // Whether a cycle runs (choosing, reading, the sheet or the alert).
    bool isActive() const;
    bool isChoosing() const { return m_choosing; }
    bool isDecoding() const { return m_decoding; }
    ImageImportSheet* sheet() const { return m_sheet; }
    QMessageBox* alert() const { return m_alert; }

    // Reads the file (refusing one over maxFileSize) and decodes it. Throws
    // std::bad_alloc when there is no memory for the file's bytes.
    static std::expected<SourceImage, SourceImage::DecodeFailure> decodeFile(const QString& path);
    // A file read for the sheet: a still picture decoded, or an animation's
    // bytes with its size and frame count (the picture then holds no frames)
    // and its conversion with the sheet's first settings for `choice`, made
    // a frame at a time as the frames were decoded and let go.
    struct Read {
        std::shared_ptr<const SourceImage> picture;
        std::optional<ImageImportSheet::Animation> animation;
    };
    // Reads the file as decodeFile does and decodes it once. Throws
    // std::bad_alloc when memory runs out for the bytes or the conversion.
    static std::expected<Read, SourceImage::DecodeFailure> readFile(
        const QString& path, const NewDocumentChoice& choice, std::stop_token stop = {});
    // The alert's message for a failed read, naming the limit a picture passed.
    static QString failureText(const SourceImage::DecodeFailure& failure);
    // A window-modal file dialog offering the picture formats the import reads.
    static FileChooser dialogChooser();

signals:
    // The cycle ended: cancelled, the sheet closed or the alert dismissed.
    void finished();

private:
    void fileChosen(std::optional<QString> path);
    void decoded(std::expected<Read, SourceImage::DecodeFailure> read, const NewDocumentChoice& choice);
    void showFailure(const QString& text);

    QPointer<QWidget> m_host;
    Imported m_imported;
    FileChooser m_chooser;
    std::shared_ptr<BackgroundRunner> m_runner;
    ChoiceSource m_choice;
    bool m_choosing = false;
    bool m_decoding = false;
    std::stop_source m_stop;
    QPointer<ImageImportSheet> m_sheet;
    QPointer<QMessageBox> m_alert;
};

// Starts the image import of a window (its File menu's "Import Image…" and a
// new window set up for an import): the imported document becomes the
// window's content as its "Document Setup" step. One flow a window, made on
// first use.
ImageImportFlow* startImageImport(DocumentWindow& window);

} // namespace pixmoor
