#pragma once

#include "editor/DocumentExport.hpp"
#include "formats/project/Project.hpp"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <thread>

class QWidget;

namespace pixmoor {

class EditorModel;

// Carries out a part export: asks where to write it, then makes the bytes and
// writes them atomically off the GUI thread, reporting the outcome here.
// The document is copied when the export starts (a cheap copy-on-write value),
// so editing may go on while it is written.
class PartExporter : public QObject {
    Q_OBJECT
public:
    // Asks for the file to write (the program's own is a save dialog): parent,
    // caption, proposed path, filter. An empty result means cancelled.
    using AskPath = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    // Runs a piece of work off the GUI thread; the program's own starts a thread.
    using Runner = std::function<void(std::function<void()>)>;

    explicit PartExporter(QWidget* dialogParent, QObject* parent = nullptr);
    // Waits for writes still running, so that none outlives the exporter.
    ~PartExporter() override;

    void setAskPath(AskPath ask) { m_askPath = std::move(ask); }
    void setRunner(Runner runner) { m_runner = std::move(runner); }

    // Asks for a file for `kind` of the model's document and, unless cancelled,
    // starts writing it. Returns whether a write started.
    bool start(DocumentExport kind, const EditorModel& model);
    // Writes the document's bytes to `path` without asking.
    void write(
        DocumentExport kind, const PixelDocument& document, const BrushModeSettings& options, const QString& path);

    // The folder the next dialog opens in: the document's, else the last
    // folder used in a file dialog, else the user's documents.
    QString startFolder() const;

    // The text shown when an export failed.
    static QString failureText(const QString& fileName, const QString& reason);

signals:
    // A write ended: `error` holds the alert's text when it failed.
    void finished(const QString& path, const std::optional<QString>& error);

private:
    QWidget* m_dialogParent;
    AskPath m_askPath;
    Runner m_runner;
    // Writes started by the program's own runner, joined when their result
    // arrives (or by the destructor).
    std::list<std::pair<uint64_t, std::jthread>> m_workers;
    uint64_t m_nextWorker = 1;
};

} // namespace pixmoor
