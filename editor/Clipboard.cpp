/*
 * Reads and writes one typed item on the desktop clipboard, looking the clipboard up on each call
 * because it is there only under a GUI application.
 */
#include "editor/Clipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace pixmoor {

namespace {

QClipboard* desktopClipboard()
{
    // The cast gives null for a plain QCoreApplication and for no application at all, and
    // QGuiApplication::clipboard() is then not called.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

QString formatName(std::string_view type)
{
    return QString::fromUtf8(type);
}

} // namespace

std::optional<QByteArray> SystemClipboard::data(std::string_view type) const
{
    QClipboard* clipboard = desktopClipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    const QString format = formatName(type);
    if (!mime || !mime->hasFormat(format))
        return std::nullopt;
    // A format held with no bytes gives an empty array, not none.
    return mime->data(format);
}

void SystemClipboard::setData(std::string_view type, QByteArray bytes)
{
    QClipboard* clipboard = desktopClipboard();
    if (!clipboard)
        return;
    clipboard->clear();
    auto* mime = new QMimeData;
    mime->setData(formatName(type), bytes);
    // The clipboard owns the data from here on.
    clipboard->setMimeData(mime);
}

} // namespace pixmoor
