#pragma once

// A design context over an in-memory preference store with reduce motion
// switched on or off, and the event loop runners the kit's tests share.

#include "design/DesignContext.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QStringList>

#include <cmath>
#include <optional>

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

// The question on screen titled `title`, or none.
inline QMessageBox* shownQuestion(const QString& title)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->text() == title)
            return box;
    return nullptr;
}

// A text that needs a little more than a whole number of pixels in `font`
// (0.05 to 0.45 more), with that whole number: given exactly that width it
// overruns by less than half a point. None where the font's widths are
// whole.
struct JustOver {
    QString text;
    int width = 0;
};
inline std::optional<JustOver> textJustOverAWholeWidth(const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QStringList words{QStringLiteral("Call"), QStringLiteral("Prepare"), QStringLiteral("Renew"),
        QStringLiteral("Quarterly"), QStringLiteral("Errands"), QStringLiteral("Garden"), QStringLiteral("Taxes"),
        QStringLiteral("Board"), QStringLiteral("Numbers"), QStringLiteral("Invoice"), QStringLiteral("Passport")};
    for (const QString& first : words) {
        for (const QString& second : words) {
            const QString text = first + u' ' + second.toLower();
            const qreal full = metrics.horizontalAdvance(text);
            const qreal over = full - std::floor(full);
            if (over >= 0.05 && over <= 0.45)
                return JustOver{text, int(std::floor(full))};
        }
    }
    return std::nullopt;
}

// Animations run on the loop's timers, which a busy machine delays: tests
// wait for them with the shared loop runner.
using wendril::test::processEventsUntil;

}  // namespace wendril::design::test
