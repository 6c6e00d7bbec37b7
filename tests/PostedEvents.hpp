#pragma once

#include "EventCeiling.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

namespace pixmoor {

// Delivers what the event loop has already been asked to do (posted layout
// requests, queued calls, zero-time timers, and whatever those post in turn)
// until a whole pass delivers no event at all: layout that was pending has then
// run, however late a busy machine runs it. No quiet period is taken as a sign;
// timers still to come are not waited for. False only if events kept coming
// up to the event ceiling.
inline bool flushPostedEvents()
{
    struct Counter : QObject {
        int delivered = 0;
        bool eventFilter(QObject*, QEvent*) override
        {
            ++delivered;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    do {
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } while (counter.delivered > 0 && clock.elapsed() < eventCeilingMs);
    QCoreApplication::instance()->removeEventFilter(&counter);
    return counter.delivered == 0;
}

} // namespace pixmoor
