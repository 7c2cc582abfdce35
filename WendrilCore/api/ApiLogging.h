#pragma once

#include <QLoggingCategory>

// The backend client's log lines: method, path and outcome only. Never a
// query, a header, a body or a sign-in call's path (they can carry tokens).
Q_DECLARE_LOGGING_CATEGORY(logApi)
