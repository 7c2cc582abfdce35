/*
 * Builds an event from an error and hands it to the configured sender within fixed limits.
 * Cancellations are dropped first, the properties are built without the lock, and the lock then
 * covers checking the limits, counting the report and copying the sender. The counts last as long
 * as the tracker.
 */
#include "sync/ErrorTracker.h"

#include "coding/Graphemes.h"
#include "sync/ErrorDetails.h"

namespace wendril {

namespace {

constexpr qsizetype valueLength = 120;
constexpr qsizetype keyLength = 40;
constexpr int contextEntries = 12;

// The first `length` user-perceived characters and "…"; a text of exactly
// that length stays whole.
QString cut(const QString& text, qsizetype length)
{
    // The kept text is a prefix, so equal sizes mean that nothing was cut.
    const QString kept = Graphemes::leading(text, length);
    return kept.size() == text.size() ? text : kept + QChar(0x2026);
}

}  // namespace

ErrorTracker& ErrorTracker::shared()
{
    static ErrorTracker tracker;
    return tracker;
}

void ErrorTracker::configure(Sender sender)
{
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
}

QString ErrorTracker::reason(const std::exception_ptr& error)
{
    return ErrorDetails::of(error).reason;
}

QJsonObject ErrorTracker::properties(const QString& domain, const std::exception_ptr& error, const Context& context)
{
    QJsonObject properties{{QStringLiteral("domain"), cut(domain, valueLength)}};
    if (error) {
        const ErrorDetails details = ErrorDetails::of(error);
        properties.insert(QStringLiteral("error_type"), cut(details.type, valueLength));
        properties.insert(QStringLiteral("error_domain"), cut(details.domain, valueLength));
        properties.insert(QStringLiteral("error_code"), details.code);
        properties.insert(QStringLiteral("reason"), details.reason);
    }
    // The first twelve keys in order; the error's own fields, and a key seen
    // before once cut, win (a skipped entry still takes its place).
    int considered = 0;
    // QMap iterates in key order, so the choice of twelve does not depend on insertion order. A
    // context key "domain" is skipped but still uses one of the twelve places.
    for (auto it = context.cbegin(); it != context.cend() && considered < contextEntries; ++it, ++considered) {
        const QString key = cut(it.key(), keyLength);
        if (!properties.contains(key))
            properties.insert(key, cut(it.value(), valueLength));
    }
    return properties;
}

void ErrorTracker::trackError(const QString& domain, const std::exception_ptr& error, const Context& context)
{
    const ErrorDetails details = ErrorDetails::of(error);
    if (details.isCancellation)
        return;
    const QJsonObject event = properties(domain, error, context);
    const QString reasonText = event.value(QStringLiteral("reason")).toString();
    // A null error adds no reason, so without one in the context the signature looks like
    // "sync||none".
    const QString signature = domain + QLatin1Char('|') + reasonText + QLatin1Char('|') + details.type;
    Sender sender;
    {
        std::lock_guard lock(mutex_);
        // The map lookup adds a zero entry for a new signature. It comes last, so dropped reports
        // add none and the map holds at most 20 entries.
        if (!sender_ || sent_ >= reportsPerRun || sentBySignature_[signature] >= reportsPerSignature)
            return;
        ++sent_;
        ++sentBySignature_[signature];
        sender = sender_;
    }
    // Called after the lock is released, so a sender that itself reports an error does not
    // deadlock on the mutex.
    sender(eventName, event);
}

}  // namespace wendril
