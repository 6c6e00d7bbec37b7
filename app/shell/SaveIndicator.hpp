#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace pixmoor {


// Shows in the corner of a document window's menu bar that a save is
// running and what it writes: "Saving “Big.pixmoor”…" beside a busy bar
// ("Saving “Big.pixmoor”, then closing…" while the window waits for it to
// close), then "Saved “Big.pixmoor”." for a few seconds once it is done. It
// keeps its width whatever it shows, so that the menu bar never lays itself
// out again; a name too long for it loses its middle to "…".
class SaveIndicator : public QWidget {
    Q_OBJECT
public:
    // How long "Saved …" stays.
    static constexpr int savedMilliseconds = 4000;

    explicit SaveIndicator(QWidget* parent = nullptr);

    void showSaving(const QString& fileName, bool thenClosing);
    void showSaved(const QString& fileName);
    void clear();

    // The whole text shown (empty when nothing is).
    QString text() const;
    bool isBusy() const;

    // Its fixed width, whatever it shows: the menu bar lays out its corner by this.
    QSize sizeHint() const override;

signals:
    // What it shows changed.
    void changed();

private:
    // Shows `pattern` with the file's name in it, the name shortened to fit.
    void showText(const QString& pattern, const QString& fileName);

    QString m_whole;
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer m_savedTimer;
};

} // namespace pixmoor
