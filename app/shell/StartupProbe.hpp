#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace pixmoor {

// What start-up costs, for the start-up benchmark: with the environment
// variable PIXMOOR_STARTUP_PROBE set to a number of milliseconds, the program
// writes "shown" to its standard output as soon as its first window is
// exposed, then, after that many idle milliseconds, "memory RSS HWM" (the
// resident size and its peak, in KiB, from /proc/self/status) and quits.
// Header-only, so that the benchmark's minimal Qt program uses the same probe.
class StartupProbe final : public QObject {
public:
    // Installs the probe when the variable is set; call after the
    // application object is made.
    static void installIfAsked()
    {
        bool ok = false;
        const int idle = qEnvironmentVariableIntValue("PIXMOOR_STARTUP_PROBE", &ok);
        if (ok && idle >= 0)
            qApp->installEventFilter(new StartupProbe(idle, qApp));
    }

    // The resident size and its peak so far, in KiB.
    static std::pair<long, long> residentKiB()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        long rss = -1, hwm = -1;
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    rss = line.mid(6).trimmed().split(' ').value(0).toLong();
                else if (line.startsWith("VmHWM:"))
                    hwm = line.mid(6).trimmed().split(' ').value(0).toLong();
            }
        return { rss, hwm };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_shown && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                m_shown = true;
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QTimer::singleShot(m_idle, qApp, [] {
                    const auto [rss, hwm] = residentKiB();
                    std::printf("memory %ld %ld\n", rss, hwm);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    StartupProbe(int idle, QObject* parent)
        : QObject(parent)
        , m_idle(idle)
    {
    }

    int m_idle;
    bool m_shown = false;
};

} // namespace pixmoor
