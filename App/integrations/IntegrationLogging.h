#pragma once

#include <QLoggingCategory>

// The integration manager's lines go to the application log's "Sync" and
// "UI" categories, the same names the state's lines use.
Q_DECLARE_LOGGING_CATEGORY(logIntegrationsSync)
Q_DECLARE_LOGGING_CATEGORY(logIntegrationsUI)
