#include "app/shell/PartExporter.hpp"

#include "app/controls/FileDialogs.hpp"
#include "document/HandedOver.hpp"
#include "document/MemoryRefusal.hpp"
#include "editor/AtomicFile.hpp"
#include "editor/EditorModel.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <new>
#include <system_error>

namespace pixmoor {

namespace {

// Makes the bytes and writes them; the error text, or none when written.
std::optional<QString> writeExport(
    DocumentExport kind, const PixelDocument& document, const BrushModeSettings& options, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    try {
        const auto bytes = kind.file(document, options);
        if (!bytes)
            return PartExporter::failureText(name, QString::fromStdString(bytes.error()));
        if (auto written = writeFileAtomically(path, *bytes); !written)
            return PartExporter::failureText(name, written.error());
    } catch (const std::bad_alloc&) {
        return PartExporter::failureText(name, QString::fromStdString(memoryRanOut("making the export")));
    }
    return std::nullopt;
}

} // namespace

PartExporter::PartExporter(QWidget* dialogParent, QObject* parent)
    : QObject(parent)
    , m_dialogParent(dialogParent)
{
}

PartExporter::~PartExporter()
{
    // Joins every running write; their results are dropped with the exporter.
    m_workers.clear();
}

QString PartExporter::startFolder() const
{
    return dialogFolder(m_dialogParent);
}

QString PartExporter::failureText(const QString& fileName, const QString& reason)
{
    return QStringLiteral("The export “%1” could not be written. %2").arg(fileName, reason);
}

bool PartExporter::start(DocumentExport kind, const EditorModel& model)
{
    const QString suggested = QDir(startFolder())
                                  .filePath(QString::fromUtf8(kind.defaultFilename()) + QLatin1Char('.')
                                      + QString::fromUtf8(kind.fileExtension()));
    const QString caption = QString::fromUtf8(kind.menuTitle()).chopped(1);
    const QString filter = QString::fromUtf8(kind.fileFilter());
    QString path;
    if (m_askPath) {
        path = m_askPath(m_dialogParent, caption, suggested, filter);
    } else {
        QFileDialog dialog(m_dialogParent, caption, suggested, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        path = runFileDialog(dialog).value(0);
    }
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + QString::fromUtf8(kind.fileExtension());
    rememberDialogFolder(path);
    write(kind, model.document(), model.brushModeSettings(), path);
    return true;
}

void PartExporter::write(
    DocumentExport kind, const PixelDocument& document, const BrushModeSettings& options, const QString& path)
{
    QPointer<PartExporter> self(this);
    const uint64_t worker = m_nextWorker++;
    auto work = [self, worker, kind, document, options, path] {
        // Nothing leaves the thread: with no memory left even to say so, the
        // window hears nothing and the thread still ends.
        try {
            const std::optional<QString> error = writeExport(kind, document, options, path);
            // Delivered on the exporter's thread, and dropped if it is gone.
            QMetaObject::invokeMethod(
                self.get(),
                handedOver([self, worker, path, error] {
                    if (!self)
                        return;
                    self->m_workers.remove_if([worker](const auto& entry) { return entry.first == worker; });
                    emit self->finished(path, error);
                }),
                Qt::QueuedConnection);
        } catch (const std::bad_alloc&) {
            std::fputs("Pixmoor: an export ended, and memory ran out telling its window\n", stderr);
        }
    };
    if (m_runner) {
        m_runner(std::move(work));
        return;
    }
    // The worker's place first, then its thread: no memory for the place
    // leaves no thread running.
    std::jthread& thread = m_workers.emplace_back(worker, std::jthread()).second;
    try {
        thread = std::jthread(std::move(work));
    } catch (const std::system_error&) {
        // No thread to be had (no memory for its stack): refused as an
        // export out of memory is, after this call returns.
        m_workers.remove_if([worker](const auto& entry) { return entry.first == worker; });
        const QString name = QFileInfo(path).fileName();
        QMetaObject::invokeMethod(
            this,
            [this, path, name] {
                emit finished(path, failureText(name, QString::fromStdString(memoryRanOut("making the export"))));
            },
            Qt::QueuedConnection);
    }
}

} // namespace pixmoor
