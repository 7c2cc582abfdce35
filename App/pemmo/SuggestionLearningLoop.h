#pragma once

#include "providers/AIAnthropicClient.h"

#include "api/BriefLLMClient.h"
#include "database/DatabaseManager.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace wendril {

class ErrorTracker;
class ModelCatalog;

// Once a week, when enough suggestions were resolved, has a small model
// distil the last seven days of outcomes into at most three planning
// preferences and stores them for the prompts and the brief. Main thread.
class SuggestionLearningLoop {
public:
    struct Dependencies {
        const Clock* clock = nullptr;
        QNetworkAccessManager* network = nullptr;
        ModelCatalog* modelCatalog = nullptr;
        ErrorTracker* errorTracker = nullptr;  // null: the shared tracker
        double deadline = 45;
        std::function<std::shared_ptr<BriefLLMClient>(const QString& apiKey)> anthropicClient;
        std::function<std::shared_ptr<BriefLLMClient>(const QString& model, const QString& effort)> codexClient;
    };

    // The time of the last finished run, as ISO 8601 text (the preference
    // store keeps no times).
    static inline const QString lastRunKey = QStringLiteral("wendril.learningLoop.lastRunAt");

    SuggestionLearningLoop(DatabaseManager& db, AIAnthropicClient& anthropicClient, PreferenceStore& defaults,
        Dependencies dependencies);

    bool isRunning() const { return running_; }
    QCoro::Task<> runIfDue(QDateTime now);

private:
    QCoro::Task<> run(QDateTime now);

    DatabaseManager& db_;
    AIAnthropicClient& anthropicClient_;
    PreferenceStore& defaults_;
    Dependencies deps_;
    bool running_ = false;
    // A run that outlives the loop (sign-out mid-run) notices at its next step.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace wendril
