#pragma once

#include <QObject>

#include <functional>

namespace wendril::utilities {

// Runs `work` once on the next turn of the event loop however many times it
// is asked for before then (`pending` is the owner's flag), so a burst of
// changes redraws a view once; nothing runs once `owner` is gone.
void onNextTurn(QObject* owner, bool& pending, std::function<void()> work);

}  // namespace wendril::utilities
