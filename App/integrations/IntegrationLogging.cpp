/*
 * Defines the two logging categories that the integration manager writes to.
 */
#include "integrations/IntegrationLogging.h"

Q_LOGGING_CATEGORY(logIntegrationsSync, "wendril.app.Sync")
Q_LOGGING_CATEGORY(logIntegrationsUI, "wendril.app.UI")
