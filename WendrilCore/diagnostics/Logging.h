#pragma once

#include <QLoggingCategory>

// The core library's log categories, one per area.
Q_DECLARE_LOGGING_CATEGORY(logDatabase)
Q_DECLARE_LOGGING_CATEGORY(logSync)
Q_DECLARE_LOGGING_CATEGORY(logAuth)
Q_DECLARE_LOGGING_CATEGORY(logPreferences)
Q_DECLARE_LOGGING_CATEGORY(logCarryOver)
