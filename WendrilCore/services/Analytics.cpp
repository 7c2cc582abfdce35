/*
 * Posts usage events as JSON to the configured capture address. initializeIfEnabled() checks the
 * environment, consent, user id and configuration, then stores the identity and shared properties
 * and connects the error tracker. The named event methods only build properties and hand them to
 * track(), which does the logging and sending. Consent is read from the preferences again for each
 * event, so withdrawing it stops sending without any teardown.
 */
#include "services/Analytics.h"

#include "services/CrashReporter.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimeZone>

namespace wendril {

Q_LOGGING_CATEGORY(logAnalytics, "com.wendril.deskapp.Analytics")

bool AnalyticsConsent::isGranted(const PreferenceStore& defaults)
{
    // A user who has never set the switch gets defaultValue.
    return defaults.boolean(storageKey).value_or(defaultValue);
}

Analytics::Analytics(Configuration configuration, PreferenceStore& defaults, const Clock& clock, ErrorTracker& errors,
    QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , configuration_(std::move(configuration))
    , defaults_(defaults)
    , clock_(clock)
    , errors_(errors)
    , network_(network)
{
}

bool Analytics::isEnvironmentEnabled(const Configuration& configuration)
{
    // Development builds stay silent unless the launch asks for analytics, by the argument or by a
    // variable of exactly "1". Other environments need neither.
    if (configuration.environment != AppEnvironment::Development)
        return true;
    return configuration.arguments.contains(QStringLiteral("--analytics"))
        || configuration.analyticsVariable == QStringLiteral("1");
}

// Returns true only when setup ran. A false result leaves the existing state untouched, so the
// call can be repeated once an id or consent arrives.
bool Analytics::initializeIfEnabled(const std::optional<QString>& userId)
{
    if (!isEnvironmentEnabled(configuration_)) {
        qCInfo(logAnalytics) << "[Analytics] Disabled for this environment/launch";
        return false;
    }
    if (!AnalyticsConsent::isGranted(defaults_)) {
        qCInfo(logAnalytics) << "[Analytics] Turned off in Settings ▸ Privacy";
        return false;
    }
    // The id goes out as distinct_id with each event, so setup waits until there is one.
    if (!userId || userId->isEmpty()) {
        qCInfo(logAnalytics) << "[Analytics] No user id yet — analytics stays off";
        return false;
    }
    // A build without a key or an endpoint has no analytics service to send to.
    if (configuration_.apiKey.isEmpty() || !configuration_.captureUrl.isValid()) {
        qCInfo(logAnalytics) << "[Analytics] Disabled for this environment/launch";
        return false;
    }
    initialize(configuration_.apiKey, *userId);
    return true;
}

void Analytics::initialize(const QString& apiKey, const QString& distinctId)
{
    apiKey_ = apiKey;
    distinctId_ = distinctId;
    const auto orUnknown = [](const QString& text) { return text.isEmpty() ? QStringLiteral("unknown") : text; };
#if defined(Q_OS_MACOS)
    const QString platform = QStringLiteral("macos");
#else
    const QString platform = QStringLiteral("linux");
#endif
    commonProperties_ = QJsonObject{
        {QStringLiteral("platform"), platform},
        {QStringLiteral("environment"), AppEnvironments::name(configuration_.environment)},
        {QStringLiteral("app_version"), orUnknown(configuration_.appVersion)},
        {QStringLiteral("app_build"), orUnknown(configuration_.appBuild)},
    };
    QPointer<Analytics> self(this);
    // Error reports go through track() too, so they face the same consent check and carry the same
    // shared properties as usage events.
    errors_.configure([self](const QString& event, const QJsonObject& properties) {
        // Reports may come from any thread; the event goes out from this one.
        if (self)
            QMetaObject::invokeMethod(self, [self, event, properties] {
                if (self)
                    self->track(event, properties);
            });
    });
    qCInfo(logAnalytics) << "[Analytics] Initialized for user: <private>";
}

void Analytics::track(const QString& event, const QJsonObject& properties)
{
    // The event is logged before the checks below, so a line here does not mean that anything was
    // sent.
    if (properties.isEmpty()) {
        qCInfo(logAnalytics).noquote() << "[Analytics]" << event;
    } else {
        QStringList pairs;
        for (auto it = properties.begin(); it != properties.end(); ++it)
            pairs << it.key() + u'=' + it.value().toVariant().toString();
        qCInfo(logAnalytics).noquote() << "[Analytics]" << event << "[" + pairs.join(QStringLiteral(", ")) + "]";
    }
    if (!isInitialized() || !AnalyticsConsent::isGranted(defaults_) || !network_)
        return;

    // Event properties are inserted over the shared ones, so on an equal key the event's value
    // wins.
    QJsonObject merged = commonProperties_;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        merged.insert(it.key(), it.value());
    const QJsonObject body{
        {QStringLiteral("api_key"), apiKey_},
        {QStringLiteral("event"), event},
        {QStringLiteral("distinct_id"), distinctId_},
        {QStringLiteral("properties"), merged},
        {QStringLiteral("timestamp"), clock_.now().toUTC().toString(Qt::ISODate)},
    };
    // The timeout is in milliseconds: a transfer without progress for 60 seconds is aborted and
    // ends in the finished handler as a failure.
    QNetworkRequest request(configuration_.captureUrl);
    request.setTransferTimeout(60'000);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // The reply is the context object and the event name is captured by value, so the handler does
    // not depend on this object still existing. deleteLater() is needed because the reply is still
    // emitting its signal.
    connect(reply, &QNetworkReply::finished, reply, [reply, event] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status code means that no HTTP answer came, so the network error is reported. An HTTP
        // error such as 404 has a code and is logged below as rejected. Neither is retried here.
        if (!status.isValid()) {
            if (reply->error() != QNetworkReply::NoError)
                qCWarning(logAnalytics).noquote()
                    << QStringLiteral("[Analytics] capture '%1' failed: %2").arg(event, reply->errorString());
            return;
        }
        const int code = status.toInt();
        if (code < 200 || code > 299)
            qCWarning(logAnalytics).noquote() << QStringLiteral("[Analytics] capture '%1' rejected → %2").arg(event).arg(code);
        else
            qCInfo(logAnalytics).noquote() << QStringLiteral("[Analytics] capture '%1' → %2").arg(event).arg(code);
    });
}

// Does not store the choice itself: the caller must have saved it first, because
// initializeIfEnabled() reads consent from the preferences. Turning it off needs only a log line,
// since track() checks consent for each event.
void Analytics::consentChanged(bool granted, const std::optional<QString>& userId, const CrashReports& crashReports)
{
    if (!granted) {
        qCInfo(logAnalytics) << "[Analytics] Turned off in Settings ▸ Privacy";
        return;
    }
    // The last-seen date and the breadcrumb are reset before setup, and so before error reports
    // are connected. The callback is optional.
    CrashReporter::setLastSeenDate(defaults_, clock_.now());
    if (crashReports.clearBreadcrumb)
        crashReports.clearBreadcrumb();
    initializeIfEnabled(userId);
}

void Analytics::trackTaskCompleted(const QString& taskId, const std::optional<QString>& pillar, bool wasBig3)
{
    QJsonObject properties{{QStringLiteral("task_id"), taskId}};
    // A task without a pillar sends no pillar property at all, rather than an empty one.
    if (pillar)
        properties.insert(QStringLiteral("pillar"), *pillar);
    properties.insert(QStringLiteral("was_big3"), wasBig3);
    track(QStringLiteral("task_completed"), properties);
}

void Analytics::trackProjectCreated(const QString& folderId)
{
    track(QStringLiteral("project_created"), {{QStringLiteral("folder_id"), folderId}});
}

void Analytics::trackEveningCloseConfirmed(int completedCount, int totalCount, int letGoCount)
{
    track(QStringLiteral("evening_close_confirmed"),
        {{QStringLiteral("completed_count"), completedCount}, {QStringLiteral("total_count"), totalCount},
            {QStringLiteral("let_go_count"), letGoCount}});
}

void Analytics::trackWeeklyReviewCompleted(
    int staleReleased, int staleKept, const std::optional<WeekReview>& review, const QString& source)
{
    QJsonObject properties{{QStringLiteral("review_version"), 2}, {QStringLiteral("source"), source},
        {QStringLiteral("stale_released"), staleReleased}, {QStringLiteral("stale_kept"), staleKept}};
    // Without a review the four numbers are left out, so a 0 always stands for a real count.
    // big3_rows leaves out let-go rows: 5 rows with 1 let go are sent as 4.
    if (review) {
        properties.insert(QStringLiteral("big3_rows"), review->big3Counted());
        properties.insert(QStringLiteral("big3_done"), review->big3Done());
        properties.insert(QStringLiteral("big3_served_goal"), review->servedGoal());
        properties.insert(QStringLiteral("other_done"), review->otherDone);
    }
    track(QStringLiteral("weekly_review_completed"), properties);
}

}  // namespace wendril
