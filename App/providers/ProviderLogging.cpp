/*
 * Defines the logAI category that filter rules address as wendril.app.AI.
 */
#include "providers/ProviderLogging.h"

Q_LOGGING_CATEGORY(logAI, "wendril.app.AI")
