/*
 * Decides whether a failed page is asked for again, and after what wait.
 */
#include "sync/PullPageRetry.h"

#include "api/TransportError.h"
#include "sync/ErrorDetails.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace wendril {

bool PullPageRetry::isRetryable(const std::exception_ptr& error)
{
    const ErrorDetails details = ErrorDetails::of(error);
    return details.domain == urlErrorDomain && details.code == UrlErrorCode::networkConnectionLost;
}

double PullPageRetry::delay(int retry)
{
    // Retry 3 gives a base of 8 and a wait of 4 to 12 seconds; retry 0 counts as 1.
    const double base = std::min(std::pow(2.0, std::max(retry, 1)), 30.0);
    const double factor = 0.5 + QRandomGenerator::global()->generateDouble();
    return std::min(base * factor, 30.0);
}

}  // namespace wendril
