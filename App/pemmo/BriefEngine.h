#pragma once

#include "pemmo/BriefGatherer.h"
#include "providers/AIAnthropicClient.h"

#include "api/AsyncSleep.h"
#include "api/BriefLLMClient.h"
#include "api/Cancellation.h"
#include "assistant/BriefRetryPolicy.h"
#include "database/DatabaseManager.h"
#include "models/DailyBrief.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "sql/DatabaseWriter.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wendril {

class ErrorTracker;
class ModelCatalog;

// Writes each day's morning brief: skips an empty day, asks a one-shot model
// for the rest, stores the outcome row and the brief's suggested tasks,
// retries a transient failure after 30 and then 300 seconds (or when the
// network returns), and keeps the active day's row in `activeBrief`. Main
// thread.
class BriefEngine : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        const Clock* clock = nullptr;
        std::function<Calendar()> calendar;
        PreferenceStore* preferences = nullptr;
        QNetworkAccessManager* network = nullptr;
        ModelCatalog* modelCatalog = nullptr;
        ErrorTracker* errorTracker = nullptr;  // null: the shared tracker
        Sleeper sleeper = sleepFor;             // the retries' waits
        double synthesisDeadline = 45;
        // The one-shot clients; empty: the real ones over `network`.
        std::function<std::shared_ptr<BriefLLMClient>(const QString& apiKey)> anthropicClient;
        std::function<std::shared_ptr<BriefLLMClient>(const QString& model, const QString& effort)> codexClient;
    };

    BriefEngine(DatabaseManager& db, BriefGatherer& gatherer, AIAnthropicClient& anthropicClient,
        const QDateTime& activeDay, Dependencies dependencies, QObject* parent = nullptr);
    ~BriefEngine() override;

    static inline const QString localDataError = QStringLiteral("Couldn't read your local data for the brief.");
    // The failure of a final write, retried as a transient one.
    static const QString& saveFailedText();

    const std::optional<DailyBrief>& activeBrief() const { return activeBrief_; }
    const QDateTime& activeDay() const { return activeDay_; }
    const BriefRetryPolicy& retryPolicy() const { return retry_; }
    bool isPipelineRunning() const { return pipelineRunning_; }
    bool hasPendingRetry() const { return retryCancel_.has_value(); }

    std::function<bool()> isNetworkReachable = [] { return true; };
    std::function<bool()> mayRetry = [] { return true; };

    QCoro::Task<> generateIfNeeded(QDateTime day);
    QCoro::Task<> runPipeline(QDateTime day, QString dayString);
    void dayDidChange(const QDateTime& activeDay);
    void networkBecameReachable();

    // The days `generateIfNeeded` was asked for, in order.
    const std::vector<QDateTime>& requestedDays() const { return requestedDays_; }

Q_SIGNALS:
    void activeBriefChanged();
    void runFinished();

private:
    void startObserving();
    void save(const DailyBrief& row);
    void runEnded(const QDateTime& day, const QString& dayString, const std::optional<QString>& failure);
    void schedule(const BriefRetryPolicy::Decision& decision, const QDateTime& day);
    QCoro::Task<> runRetry(QDateTime day);
    QString dayString(const QDateTime& day) const;
    void cancelRetry();

    DatabaseManager& db_;
    BriefGatherer& gatherer_;
    AIAnthropicClient& anthropicClient_;
    Dependencies deps_;
    const Clock* clock_;
    std::optional<DailyBrief> activeBrief_;
    bool pipelineRunning_ = false;
    QDateTime activeDay_;
    std::optional<Observation> observation_;
    BriefRetryPolicy retry_;
    std::optional<Cancellation> retryCancel_;
    std::vector<QDateTime> requestedDays_;
};

}  // namespace wendril
