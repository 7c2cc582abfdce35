/*
 * Sorts sync errors into offline, server problem or error, and decides when each one is shown.
 * SyncFailure::kindOf unpacks an error by its type; a SyncError goes to pullFailureKind, which
 * calls kindOf again for each failed pull and weighs the results together. What is neither a
 * SyncError nor an APIError is judged by the domain and code in its ErrorDetails.
 * SyncFailure::next carries the start time along a run of failures, and showsBanner measures from
 * it.
 */
#include "sync/SyncFailure.h"

#include "api/APIError.h"
#include "api/TransportError.h"
#include "sync/ErrorDetails.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace wendril {

namespace {

// The URL-loading codes that mean the device itself cannot reach the network.
constexpr std::array offlineCodes{
    UrlErrorCode::notConnectedToInternet,
    UrlErrorCode::networkConnectionLost,
    UrlErrorCode::cannotFindHost,
    UrlErrorCode::cannotConnectToHost,
    UrlErrorCode::dnsLookupFailed,
    UrlErrorCode::internationalRoamingOff,
    UrlErrorCode::dataNotAllowed,
    UrlErrorCode::callIsActive,
};

SyncFailure::Kind pullFailureKind(const std::vector<SyncPullFailure>& failures)
{
    // Without this return an empty list would skip the loop and come out as Offline, the mildest
    // kind.
    if (failures.empty())
        return SyncFailure::Kind::Error;
    QSet<QString> entities;
    bool allOffline = true;
    SyncFailure::Kind worst = SyncFailure::Kind::Offline;
    for (const SyncPullFailure& failure : failures) {
        entities.insert(failure.entity);
        SyncFailure::Kind kind = SyncFailure::kindOf(failure.underlying);
        if (kind != SyncFailure::Kind::Offline)
            allOffline = false;
        // Some pulls got through, so the network itself works.
        if (kind == SyncFailure::Kind::Offline)
            kind = SyncFailure::Kind::Server;
        // Relies on the declared order of Kind. If only the tasks pull failed, and was offline,
        // its kind was raised to Server above, so the result is Server.
        worst = std::max(worst, kind);
    }
    // Offline needs all three core entities in the set; the same entity listed twice counts once.
    if (allOffline && entities.contains(SyncPullFailure::coreEntities()))
        return SyncFailure::Kind::Offline;
    return worst;
}

SyncFailure::Kind urlErrorKind(const ErrorDetails& details)
{
    if (details.domain != urlErrorDomain)
        return SyncFailure::Kind::Error;
    if (std::find(offlineCodes.begin(), offlineCodes.end(), details.code) != offlineCodes.end())
        return SyncFailure::Kind::Offline;
    return SyncFailure::Kind::Server;
}

}  // namespace

const QSet<QString>& SyncPullFailure::coreEntities()
{
    static const QSet<QString> entities{tasks, folders, goals};
    return entities;
}

SyncError::SyncError(Kind kind, std::vector<SyncPullFailure> failures, const QString& description)
    : std::runtime_error(description.toStdString()), kind_(kind), failures_(std::move(failures))
{
}

SyncError SyncError::pullFailed(std::vector<SyncPullFailure> failures)
{
    QStringList names;
    for (const SyncPullFailure& failure : failures)
        names.append(failure.entity);
    // Built before the next statement moves the list into the error.
    const QString description = QStringLiteral("Couldn't sync %1 from the server.").arg(names.join(QStringLiteral(", ")));
    return SyncError(Kind::PullFailed, std::move(failures), description);
}

QString SyncError::errorDescription() const
{
    return QString::fromStdString(what());
}

SyncFailure::Kind SyncFailure::kindOf(const std::exception_ptr& error)
{
    if (!error)
        return Kind::Error;
    try {
        // Rethrowing lets the handlers pick by type; the catch-all must stay last.
        std::rethrow_exception(error);
    } catch (const SyncError& syncError) {
        return pullFailureKind(syncError.failures());
    } catch (const APIError& apiError) {
        switch (apiError.kind()) {
        case APIError::Kind::ServerError: {
            const int status = apiError.status();
            // Status 503 or 429 gives Server, while 404 gives Error and so a banner at once.
            const bool transient = status == 0 || status == 408 || status == 429 || (status >= 500 && status <= 599);
            return transient ? Kind::Server : Kind::Error;
        }
        case APIError::Kind::NetworkError:
            // A wrapped transport error is judged by its own domain and code, so it can still turn
            // out to be Offline.
            return apiError.transport() ? kindOf(std::make_exception_ptr(*apiError.transport())) : Kind::Server;
        default:
            return Kind::Error;
        }
    } catch (...) {
        return urlErrorKind(ErrorDetails::of(error));
    }
}

SyncFailure SyncFailure::next(const SyncFailure* previous, const std::exception_ptr& error, const QDateTime& now)
{
    SyncFailure failure;
    failure.kind = kindOf(error);
    // Offline at 10:00 and again at 10:05 keeps 10:00; a Server failure at 10:06 starts at 10:06.
    failure.since = previous && previous->kind == failure.kind ? previous->since : now;
    failure.message = ErrorDetails::of(error).message;
    return failure;
}

bool SyncFailure::isCancellation(const std::exception_ptr& error)
{
    return ErrorDetails::of(error).isCancellation;
}

bool SyncFailure::showsBanner(const QDateTime& now) const
{
    switch (kind) {
    case Kind::Offline: return false;
    case Kind::Error: return true;
    // The limit is 120 * 1000 = 120,000 ms: hidden at 119,999, shown at 120,000.
    case Kind::Server: return since.msecsTo(now) >= persistentAfter * 1000;
    }
    return true;
}

}  // namespace wendril
