#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <mutex>

namespace wendril {

// Reports of non-fatal errors, sent as "app_error" analytics events. One
// run sends at most 20 reports, and at most 3 of one signature (domain,
// reason and error type), so an error that repeats every poll cannot flood
// the analytics service. Cancellations are never reported.
//
// Nothing is sent until the analytics client configures a sender; until
// then reports are dropped without using the budget.
class ErrorTracker {
public:
    using Context = QMap<QString, QString>;
    using Sender = std::function<void(const QString& event, const QJsonObject& properties)>;

    static constexpr int reportsPerRun = 20;
    static constexpr int reportsPerSignature = 3;
    static inline const QString eventName = QStringLiteral("app_error");

    ErrorTracker() = default;
    virtual ~ErrorTracker() = default;
    ErrorTracker(const ErrorTracker&) = delete;
    ErrorTracker& operator=(const ErrorTracker&) = delete;

    // The process-wide tracker that the application hands to its services.
    static ErrorTracker& shared();

    // The analytics client's sender; an empty one stops sending.
    void configure(Sender sender);

    // Reports `error` (may be null) under `domain` with the given context;
    // never throws. Callers do not depend on whether it was sent.
    virtual void trackError(const QString& domain, const std::exception_ptr& error = nullptr, const Context& context = {});

    // A short machine word for an error, never empty: "timeout",
    // "cancelled" or "network" for transport failures (also wrapped in
    // APIError), "serverError", "decoding", "invalidRequest", "auth",
    // "cancelled", else "unknown".
    static QString reason(const std::exception_ptr& error);

    // The event's properties: the domain, the error's type, domain, code and
    // reason, then the context.
    static QJsonObject properties(const QString& domain, const std::exception_ptr& error, const Context& context);

private:
    std::mutex mutex_;
    Sender sender_;
    int sent_ = 0;
    std::map<QString, int> sentBySignature_;
};

}  // namespace wendril
