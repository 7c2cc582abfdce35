/*
 * Merges repeated requests into one zero-delay timer, using a flag that must live as long as the
 * owner.
 */
#include "utilities/NextTurn.h"

#include <QTimer>

namespace wendril::utilities {

void onNextTurn(QObject* owner, bool& pending, std::function<void()> work)
{
    if (pending)
        return;
    pending = true;
    QTimer::singleShot(0, owner, [&pending, work = std::move(work)] {
        // Cleared first, so a request made by the work itself schedules another turn.
        pending = false;
        work();
    });
}

}  // namespace wendril::utilities
