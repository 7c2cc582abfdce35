/*
 * Defines the categories declared in the header, each under the name that logging rules match.
 */
#include "diagnostics/Logging.h"

Q_LOGGING_CATEGORY(logDatabase, "wendril.core.database")
Q_LOGGING_CATEGORY(logSync, "wendril.core.sync")
Q_LOGGING_CATEGORY(logAuth, "wendril.core.auth")
Q_LOGGING_CATEGORY(logPreferences, "wendril.core.preferences")
Q_LOGGING_CATEGORY(logCarryOver, "wendril.core.CarryOver")
