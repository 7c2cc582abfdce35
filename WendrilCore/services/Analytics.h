#pragma once

// Usage analytics: each event goes as one JSON request to the analytics
// service's capture endpoint, tagged with the signed-in user's id and the
// build's common properties, and only while the build allows analytics and
// the user consents. Nothing is queued or retried: a lost event is lost.

#include "platform/AppEnvironment.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "reviews/WeekReview.h"
#include "sync/ErrorTracker.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace wendril {

// The user's choice to share usage and crash reports.
namespace AnalyticsConsent {

inline const QString storageKey = QStringLiteral("settings.shareAnalytics");
inline constexpr bool defaultValue = true;
inline const QString toggleLabel = QStringLiteral("Share usage and crash reports");
inline const QString disclosure =
    QStringLiteral("They help fix bugs. They include your account id, never what you write.");

// A stored Bool, else (absent or another type) granted.
bool isGranted(const PreferenceStore& defaults);

}  // namespace AnalyticsConsent

class Analytics : public QObject {
    Q_OBJECT

public:
    // Fixed when the program starts: the build's values and switches.
    struct Configuration {
        // The capture endpoint ("/capture/" on the service's host); empty
        // keeps analytics off.
        QUrl captureUrl;
        // The project key; empty keeps analytics off.
        QString apiKey;
        AppEnvironment environment = AppEnvironment::Production;
        // The launch's switches for development builds.
        QStringList arguments;
        std::optional<QString> analyticsVariable;  // WENDRIL_ANALYTICS
        QString appVersion;  // "unknown" when empty
        QString appBuild;    // "unknown" when empty
    };

    // The crash reporter's part in a change of consent.
    struct CrashReports {
        std::function<void()> clearBreadcrumb;
    };

    Analytics(Configuration configuration, PreferenceStore& defaults, const Clock& clock, ErrorTracker& errors,
        QNetworkAccessManager* network, QObject* parent = nullptr);

    // Production and staging; development only with "--analytics" among the
    // arguments or WENDRIL_ANALYTICS exactly "1".
    static bool isEnvironmentEnabled(const Configuration& configuration);

    // Starts sending when the build allows it, the user consents and a user
    // is signed in; true when it started.
    bool initializeIfEnabled(const std::optional<QString>& userId);
    // Keeps the key and user, builds the common properties and becomes the
    // error tracker's sender.
    void initialize(const QString& apiKey, const QString& distinctId);
    bool isInitialized() const { return !apiKey_.isEmpty() && !distinctId_.isEmpty(); }

    // Logs the event always; sends it when initialised and consented. The
    // event's own properties win over the common ones.
    void track(const QString& event, const QJsonObject& properties = {});

    // The privacy switch was flipped. Turning it on moves the crash
    // watermark to now, so older crashes are never sent.
    void consentChanged(bool granted, const std::optional<QString>& userId, const CrashReports& crashReports = {});

    void trackTaskCompleted(const QString& taskId, const std::optional<QString>& pillar, bool wasBig3);
    void trackProjectCreated(const QString& folderId);
    void trackEveningCloseConfirmed(int completedCount, int totalCount, int letGoCount);
    // "source" is "screen" from the review sheet, "pemmo" from the assistant.
    void trackWeeklyReviewCompleted(
        int staleReleased, int staleKept, const std::optional<WeekReview>& review, const QString& source);

    const QJsonObject& commonProperties() const { return commonProperties_; }

private:
    Configuration configuration_;
    PreferenceStore& defaults_;
    const Clock& clock_;
    ErrorTracker& errors_;
    QNetworkAccessManager* network_;
    QString apiKey_;
    QString distinctId_;
    QJsonObject commonProperties_;
};

}  // namespace wendril
