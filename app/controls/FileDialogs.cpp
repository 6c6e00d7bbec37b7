#include "app/controls/FileDialogs.hpp"

#include "app/controls/SheetHost.hpp"
#include "app/look/SheetPlacer.hpp"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLayout>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace pixmoor {

namespace {

// The settings key of the last folder a file dialog was used in.
constexpr auto lastFolderKey = "fileDialogFolder";

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Gives the details view of Qt's own dialog columns as wide as what they
// show: the size, type and date whole, the name taking the rest (and the
// dialog widened, within its screen, to leave the name room).
class DetailColumns : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            fit(static_cast<QFileDialog*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    // The name stretches, the others take their contents' width; again
    // whenever the model's columns come anew (a reset forgets the modes of
    // single columns, not the header's own).
    static void setModes(QHeaderView* header)
    {
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        if (header->count() > 0)
            header->setSectionResizeMode(0, QHeaderView::Stretch);
    }

    void fit(QFileDialog* dialog)
    {
        if (dialog->testAttribute(Qt::WA_DontShowOnScreen))
            return;
        resizeSheetWithinScreen(dialog, dialog->size());
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (!details)
            return;
        QHeaderView* header = details->header();
        setModes(header);
        if (!m_following) {
            m_following = true;
            connect(header, &QHeaderView::sectionCountChanged, this, [header] { setModes(header); });
        }
        // The folder's rows arrive after the dialog shows: until then the
        // room is reckoned from what the columns commonly hold.
        const QFontMetrics metrics(details->font());
        const int padding = 2 * details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 12;
        const std::array<QString, 3> common { QStringLiteral("999.9 KiB"), QStringLiteral("PNG image"),
            QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) };
        int others = 0;
        for (int column = 1; column < header->count(); ++column) {
            const int held = size_t(column - 1) < common.size()
                ? metrics.horizontalAdvance(common[size_t(column - 1)]) + padding
                : 0;
            others += std::max({ header->sectionSizeHint(column),
                static_cast<const QAbstractItemView*>(details)->sizeHintForColumn(column), held });
        }
        // Room for a name beside them, as much again as half of them take.
        if (QLayout* layout = dialog->layout())
            layout->activate();
        const int wanted = dialog->width() - details->viewport()->width() + others + others / 2;
        if (dialog->width() < wanted)
            resizeSheetWithinScreen(dialog, QSize(std::min(wanted, dialog->maximumWidth()), dialog->height()));
    }

    bool m_following = false;
};

// Where Qt's platform theme or the desktop's portal gives a file dialog of
// its own, Qt shows that one, window-modal over its window, and places it as
// the desktop does. Qt's own dialog, where it is the one used, is laid out
// within the screen and placed over its window before it shows, as a sheet
// (the placer leaves a dialog that does not show on screen alone).
void makeFileSheet(QFileDialog* dialog)
{
    makeSheet(dialog);
    const QString name = QStringLiteral("Detail columns");
    if (!dialog->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* columns = new DetailColumns(dialog);
        columns->setObjectName(name);
        dialog->installEventFilter(columns);
    }
}

} // namespace

QStringList runFileDialog(QFileDialog& dialog)
{
    makeFileSheet(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QStringList files = dialog.selectedFiles();
    rememberDialogFolder(files.front());
    return files;
}

void openFileDialog(QFileDialog* dialog, std::function<void(std::optional<QString> path)> chosen)
{
    makeFileSheet(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto shared = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(chosen));
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, shared](int result) {
        if (!*shared)
            return;
        const QStringList files = dialog->selectedFiles();
        const bool accepted = result == QDialog::Accepted && !files.isEmpty();
        if (accepted)
            rememberDialogFolder(files.front());
        std::exchange(*shared, nullptr)(accepted ? std::optional(files.front()) : std::nullopt);
    });
    dialog->open();
}

QString dialogFolder(const QWidget* context)
{
    for (const QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (!widget->isWindow() || widget->windowFilePath().isEmpty())
            continue;
        const QString folder = QFileInfo(widget->windowFilePath()).absolutePath();
        if (isFolder(folder))
            return folder;
    }
    const QString last = QSettings().value(QString::fromLatin1(lastFolderKey)).toString();
    if (isFolder(last))
        return last;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void rememberDialogFolder(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return;
    const QFileInfo chosen(chosenPath);
    QSettings().setValue(QString::fromLatin1(lastFolderKey), chosen.absolutePath());
}

void startInFolder(QFileDialog& dialog, const QWidget* context, const QString& name)
{
    const QString folder = dialogFolder(context);
    if (name.isEmpty())
        dialog.setDirectory(folder);
    else
        dialog.selectFile(QDir(folder).filePath(name));
}

} // namespace pixmoor
