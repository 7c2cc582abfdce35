/*
 * Defines the category behind logApi, under the name "wendril.core.api".
 */
#include "api/ApiLogging.h"

Q_LOGGING_CATEGORY(logApi, "wendril.core.api")
