#pragma once

// The one sender of user feedback: it gathers the diagnostics that travel
// with it (versions, a line on sync, a line on the newest crash), posts it
// to the backend and records "feedback_submitted". Main thread.

#include "api/EndpointModels.h"
#include "api/WireModels.h"
#include "platform/Clock.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace wendril {

class Analytics;
class SyncEngine;
class WendrilAPI;

class FeedbackSubmitter : public QObject {
    Q_OBJECT

public:
    // The crashes of these builds count as this application's; the staging
    // build's are never mentioned.
    static inline const QStringList crashBundleIDs{
        QStringLiteral("com.wendril.deskapp"), QStringLiteral("com.wendril.deskapp.dev")};
    static constexpr int crashFilesRead = 40;
    static constexpr qint64 crashFileLimit = 2'000'000;  // bytes; a file this large is skipped

    struct Build {
        QString appVersion;  // "unknown" when empty
        QString build;       // "unknown" when empty
        QString osVersion;
        QString crashFolder;  // where crash reports are written
    };

    FeedbackSubmitter(WendrilAPI& api, SyncEngine& syncEngine, Analytics* analytics, Build build,
        QObject* parent = nullptr);

    FeedbackDiagnostics currentDiagnostics(const QDateTime& now) const;
    // Posts the text as given, with the diagnostics of this moment; throws
    // the REST client's error unchanged and then records nothing.
    QCoro::Task<FeedbackRecord> submit(FeedbackCategory category, QString body, const Clock& clock);

    // The newest crash of this application among the 40 last-named reports.
    static std::optional<QString> latestCrashSummary(const QString& crashFolder);

private:
    WendrilAPI& api_;
    SyncEngine& syncEngine_;
    QPointer<Analytics> analytics_;
    Build build_;
};

}  // namespace wendril
