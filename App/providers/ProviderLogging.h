#pragma once

#include <QLoggingCategory>

// The assistant's log category on the application side: providers, the
// configuration client, the model catalog and the connectors.
Q_DECLARE_LOGGING_CATEGORY(logAI)
