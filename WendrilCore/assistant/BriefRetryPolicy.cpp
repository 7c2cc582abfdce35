/*
 * Decides on retries by comparing a failure's sentence with a set of sentences produced through
 * ErrorClassifier. runFailed grants a retry without counting it, retryDue counts it when it may
 * run, and networkBecameReachable revives one that was waiting. The count belongs to a single day,
 * and a run reported for another day starts it afresh. The wake gate functions below keep no
 * state.
 */
#include "assistant/BriefRetryPolicy.h"

#include "api/ErrorClassifier.h"
#include "api/TransportError.h"

#include <QTimeZone>

namespace wendril {

namespace {

QSet<QString> buildTransientMessages()
{
    QSet<QString> texts{ErrorClassifier::unreachableWendril};
    // No Retry-After value is passed, so the moment plays no part in the texts.
    const QDateTime anyMoment = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    const QString overloadedBody
        = QStringLiteral(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})");
    // The key mode is an input to the classification and may change the wording, so both modes are
    // collected; the set absorbs sentences that come out the same.
    for (const PemmoKeyMode mode : {PemmoKeyMode::customKey, PemmoKeyMode::managed}) {
        texts.insert(ErrorClassifier::interruptedText);
        for (const qint64 code :
            {UrlErrorCode::timedOut, UrlErrorCode::notConnectedToInternet, UrlErrorCode::networkConnectionLost})
            texts.insert(ErrorClassifier::classifyURLError(code, mode).userMessage);
        // Status 500 appears twice because the body is also an input to the classification.
        const std::pair<qint64, QString> replies[]
            = {{429, QString()}, {500, QString()}, {529, QString()}, {500, overloadedBody}};
        for (const auto& [status, body] : replies)
            texts.insert(ErrorClassifier::classify(status, body, std::nullopt, anyMoment, mode).userMessage);
    }
    return texts;
}

}  // namespace

const QSet<QString>& BriefRetryPolicy::transientMessages()
{
    static const QSet<QString> texts = buildTransientMessages();
    return texts;
}

bool BriefRetryPolicy::isTransient(const QString& failure)
{
    return transientMessages().contains(failure);
}

BriefRetryPolicy::Decision BriefRetryPolicy::runFailed(const QString& runDay, const QString& failure,
    bool networkReachable)
{
    // An unset day differs from any string, so the first report also starts a count.
    if (day != runDay) {
        day = runDay;
        retriesUsed = 0;
    }
    waitingForNetwork = false;
    if (isTransient(failure) && retriesUsed < maxRetries) {
        // With 0 retries used the delay is 30, with 1 it is 300. At 2 the test above fails, which
        // also keeps the index inside the array.
        if (networkReachable)
            return Decision::retry(delays[size_t(retriesUsed)]);
        waitingForNetwork = true;
        return Decision::waitForNetwork();
    }
    return Decision::stop();
}

void BriefRetryPolicy::runSucceeded(const QString& runDay)
{
    if (day != runDay) {
        day = runDay;
        retriesUsed = 0;
    }
    waitingForNetwork = false;
}

bool BriefRetryPolicy::retryDue(const QString& retryDay, const QString& activeDay, bool networkReachable)
{
    // A retry of a day that has passed, of a day the policy no longer counts,
    // or beyond the allowance does nothing.
    if (retryDay != activeDay || day != retryDay || retriesUsed >= maxRetries)
        return false;
    // Still offline when due: the retry is not used up, and networkBecameReachable can grant it
    // again with the same delay.
    if (!networkReachable) {
        waitingForNetwork = true;
        return false;
    }
    ++retriesUsed;
    return true;
}

BriefRetryPolicy::Decision BriefRetryPolicy::networkBecameReachable(const QString& activeDay)
{
    if (!waitingForNetwork || day != activeDay || retriesUsed >= maxRetries)
        return Decision::stop();
    // Cleared so that a second network signal does not grant the same retry twice.
    waitingForNetwork = false;
    return Decision::retry(delays[size_t(retriesUsed)]);
}

namespace BriefWakeGate {

bool shouldGenerate(const Input& input)
{
    return input.plannedTodayCount > 0 || input.overdueCount > 0 || input.eventsTodayCount > 0
        || input.connectedMCPCount > 0 || input.pendingSuggestionCount > 0;
}

bool hasChipWakeSignal(bool plannedToday, qint64 dueTodayCount, qint64 overdueCount, qint64 eventCount,
    qint64 pendingCarryCount)
{
    return plannedToday || dueTodayCount > 0 || overdueCount > 0 || eventCount > 0 || pendingCarryCount > 0;
}

}  // namespace BriefWakeGate

}  // namespace wendril
