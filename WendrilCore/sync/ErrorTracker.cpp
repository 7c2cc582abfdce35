#include "sync/ErrorTracker.h"

#include "sync/ErrorDetails.h"

namespace wendril {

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
    QJsonObject properties{{QStringLiteral("domain"), domain}};
    if (error) {
        const ErrorDetails details = ErrorDetails::of(error);
        properties.insert(QStringLiteral("error_type"), details.type);
        properties.insert(QStringLiteral("error_domain"), details.domain);
        properties.insert(QStringLiteral("error_code"), details.code);
        properties.insert(QStringLiteral("reason"), details.reason);
    }
    for (auto it = context.cbegin(); it != context.cend(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

void ErrorTracker::trackError(const QString& domain, const std::exception_ptr& error, const Context& context)
{
    const ErrorDetails details = ErrorDetails::of(error);
    if (details.isCancellation)
        return;
    const QJsonObject event = properties(domain, error, context);
    const QString reasonText = error ? details.reason : context.value(QStringLiteral("reason"));
    const QString signature = domain + QLatin1Char('|') + reasonText + QLatin1Char('|') + details.type;
    Sender sender;
    {
        std::lock_guard lock(mutex_);
        if (!sender_ || sent_ >= reportsPerRun || sentBySignature_[signature] >= reportsPerSignature)
            return;
        ++sent_;
        ++sentBySignature_[signature];
        sender = sender_;
    }
    sender(eventName, event);
}

}  // namespace wendril
