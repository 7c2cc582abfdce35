#pragma once

#include <QLoggingCategory>

// The signed-in session's log categories: its interface, database and sync.
Q_DECLARE_LOGGING_CATEGORY(logAppUI)
Q_DECLARE_LOGGING_CATEGORY(logAppDB)
Q_DECLARE_LOGGING_CATEGORY(logAppSync)
