#pragma once

#include <QLoggingCategory>

#include <utility>

namespace wendril {

// A log category as Q_DECLARE_LOGGING_CATEGORY declares it (logSync, …).
using LogCategory = const QLoggingCategory& (*)();

// Logs under `category` that `what` failed, with the reason of the exception
// being handled; call it only inside a catch block. Each distinct failure is
// logged once while the program runs, so a step that fails on every sync
// cycle does not fill the log.
void logFailureOnce(LogCategory category, const char* what);

// Runs `work` for what it is worth: whatever it throws is logged once
// (`logFailureOnce`) and goes no further. Returns whether `work` finished.
template <typename Work>
bool bestEffort(LogCategory category, const char* what, Work&& work)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        logFailureOnce(category, what);
        return false;
    }
}

}  // namespace wendril
