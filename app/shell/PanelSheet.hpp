#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace pixmoor {

// While one exists, the address space held back for alerts is given up, and
// taken again as the outermost of them goes. An alert often says that memory ran out, and Qt
// needs some to build it: without any it fails inside its own code, not
// always by throwing. makeAlert builds every alert within one.
class AlertMemory {
public:
    AlertMemory();
    AlertMemory(const AlertMemory&) = delete;
    AlertMemory& operator=(const AlertMemory&) = delete;
    ~AlertMemory();

private:
    // Takes the reserve again, where none is held and as much again is free
    // beside it (memory is no longer short): what was given up is kept free
    // while memory is still short, for the windows' own drawing.
    static void retake() noexcept;
};

// A window-modal warning with the single button OK over `parent`, deleted
// when closed, not yet open. `title` names the window only: the message starts
// with `text`, never with the title again, and `detail` follows it.
QMessageBox* makeAlert(
    QWidget* parent, const QString& objectName, const QString& title, const QString& text, const QString& detail = {});
// The same titled "Pixmoor", open.
QMessageBox* openAlert(QWidget* parent, const QString& objectName, const QString& text, const QString& detail = {});

// A window-modal sheet around a panel, shown while some model value asks for
// it. Closing it from the model runs nothing; the user closing it runs the
// dismissal action, which is how the model learns of it.
class PanelSheet {
public:
    PanelSheet() = default;
    PanelSheet(const PanelSheet&) = delete;
    PanelSheet& operator=(const PanelSheet&) = delete;
    ~PanelSheet() { close(); }

    // Shows `panel` in a new sheet over `parent`, its window titled `title`
    // (what the sheet does, as the menu item that opens it says); nothing
    // while one is shown. A valid `size` is the sheet's from its first frame
    // (else it takes its content's): a resize just after showing can reach
    // the window system after it framed the sheet at its first size, and
    // then not at all.
    void show(QWidget* parent, const QString& objectName, const QString& title, QWidget* panel,
        std::function<void()> dismissed, QSize size = {});
    // The model no longer asks for the sheet.
    void close();
    QDialog* dialog() const { return m_dialog; }

private:
    QPointer<QDialog> m_dialog;
};

} // namespace pixmoor
