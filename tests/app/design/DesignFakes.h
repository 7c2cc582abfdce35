#pragma once

// A design context over an in-memory preference store with reduce motion
// switched on or off, and the event loop runners the kit's tests share.

#include "design/DesignContext.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace wendril::design::test {

struct Design {
    explicit Design(bool reduceMotion = true, ColorScheme scheme = ColorScheme::Light)
        : reduceMotion(reduceMotion)
        , context(themes, scheme, DesignContext::Platform{[this] { return this->reduceMotion; },
                                      [this](QWidget*, const QString& text) { announcements << text; }})
    {
    }

    MemoryPreferenceStore defaults;
    ThemeStore themes{defaults};
    bool reduceMotion;
    QStringList announcements;
    DesignContext context;
};

// Runs the event loop for a while (for deleteLater and queued calls).
inline void spin(int milliseconds = 0)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
}

// Animations run on the loop's timers, which a busy machine delays: tests
// wait for them with the shared loop runner.
using wendril::test::processEventsUntil;

}  // namespace wendril::design::test
