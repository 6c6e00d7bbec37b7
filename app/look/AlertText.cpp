#include "app/look/AlertText.hpp"

#include "app/look/ElidedText.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace pixmoor {

namespace {

// The lines a message may take before it is cut.
constexpr int messageLines = 10;

// A message box wraps its text at half its screen's width, at most 500
// pixels, less the icon beside the text and the margins: the width of a line
// of its text.
int lineWidth(QMessageBox* alert, QLabel* label)
{
    const QScreen* screen = alert->screen() ? alert->screen() : QGuiApplication::primaryScreen();
    const int boxWidth = std::min(screen ? screen->availableGeometry().width() / 2 : 960, 500);
    int beside = 0;
    if (QLayout* layout = alert->layout()) {
        // What the layout needs beside a message of a known width.
        constexpr int probe = 10000;
        const int least = label->minimumWidth();
        label->setMinimumWidth(probe);
        layout->invalidate();
        beside = std::max(0, layout->minimumSize().width() - probe);
        label->setMinimumWidth(least);
        layout->invalidate();
    }
    return std::max(label->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 8, boxWidth - beside);
}

// Lives as the alert's child: keeps the texts as given, and makes copies of
// them from what the alert's labels show.
class AlertCopier : public QObject {
public:
    static constexpr const char* name = "Alert copier";

    explicit AlertCopier(QMessageBox* alert)
        : QObject(alert)
        , m_alert(alert)
    {
        setObjectName(QString::fromLatin1(name));
        alert->installEventFilter(this);
    }

    // Shows `given` in `label`, laid out `width` pixels a line.
    void show(QLabel* label, const QString& given, int width, bool message)
    {
        Text& text = message ? m_message : m_detail;
        text.label = label;
        text.given = given;
        text.shown = elided::layOutParagraph(label->fontMetrics(), given, width, messageLines);
        if (message)
            m_alert->setText(text.shown.text);
        else
            m_alert->setInformativeText(text.shown.text);
        label->setTextFormat(Qt::PlainText);
        label->installEventFilter(this);
    }

    // The alert has no detail.
    void forgetDetail() { m_detail = {}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Ctrl+C is the alert's, wherever the keyboard is in it.
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
                copy();
                return true;
            }
            return false;
        case QEvent::ContextMenu:
            if (watched == m_message.label || watched == m_detail.label) {
                showMenu(static_cast<QLabel*>(watched), static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            return false;
        default: return false;
        }
    }

private:
    struct Text {
        QPointer<QLabel> label;
        QString given;
        elided::ShownParagraph shown;

        // The given text that the label's selection shows, or none.
        std::optional<QString> selected() const
        {
            if (!label || !label->hasSelectedText())
                return std::nullopt;
            const qsizetype from = label->selectionStart();
            const qsizetype to = from + label->selectedText().size();
            // Text set on the label since it was laid out is copied as it shows.
            if (label->text() != shown.text)
                return label->selectedText();
            return shown.given(given, from, to);
        }
    };

    void copy()
    {
        QString copied;
        if (const auto part = m_message.selected())
            copied = *part;
        else if (const auto detail = m_detail.selected())
            copied = *detail;
        else
            copied = m_detail.given.isEmpty() ? m_message.given
                                              : m_message.given + QStringLiteral("\n\n") + m_detail.given;
        QGuiApplication::clipboard()->setText(copied);
    }

    void showMenu(QLabel* label, QPoint where)
    {
        auto* menu = new QMenu(label);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction* copyAction = menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
        copyAction->setShortcut(QKeySequence::Copy);
        copyAction->setEnabled(label->hasSelectedText());
        menu->addAction(
            QStringLiteral("Select All"), label, [label] { label->setSelection(0, int(label->text().size())); });
        menu->popup(where);
    }

    QMessageBox* m_alert;
    Text m_message;
    Text m_detail;
};

} // namespace

void setAlertText(QMessageBox* alert, const QString& text, const QString& detail)
{
    auto* copier = static_cast<AlertCopier*>(alert->findChild<QObject*>(AlertCopier::name, Qt::FindDirectChildrenOnly));
    if (!copier)
        copier = new AlertCopier(alert);
    // A name is never taken for markup.
    alert->setTextFormat(Qt::PlainText);
    // The detail's label is made as it is first set, and goes when it is emptied.
    alert->setInformativeText(detail.isEmpty() ? QString() : QStringLiteral(" "));
    auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        alert->setText(text);
        alert->setInformativeText(detail);
        return;
    }
    const int width = lineWidth(alert, label);
    copier->show(label, text, width, true);
    copier->forgetDetail();
    if (!detail.isEmpty())
        if (auto* detailLabel = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            copier->show(detailLabel, detail, width, false);
}

} // namespace pixmoor
