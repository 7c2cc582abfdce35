/*
 * Defines the three logging categories that the session's code writes to.
 */
#include "state/StateLogging.h"

Q_LOGGING_CATEGORY(logAppUI, "wendril.app.UI")
Q_LOGGING_CATEGORY(logAppDB, "wendril.app.DB.state")
Q_LOGGING_CATEGORY(logAppSync, "wendril.app.Sync")
