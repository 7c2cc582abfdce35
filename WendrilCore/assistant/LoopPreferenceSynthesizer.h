#pragma once

#include "api/BriefLLMClient.h"
#include "assistant/SuggestionOutcomeSummary.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace wendril {

// How one distillation ended: zero to three preferences in the model's
// order, or the text of the failure. Compared by case and payload.
class LoopOutcome {
public:
    static LoopOutcome distilled(QStringList preferences) { return LoopOutcome(true, std::move(preferences), {}); }
    static LoopOutcome failed(QString error) { return LoopOutcome(false, {}, std::move(error)); }

    bool isDistilled() const { return isDistilled_; }
    const QStringList& preferences() const { return preferences_; }  // empty for a failure
    const QString& error() const { return error_; }                  // empty when distilled

    friend bool operator==(const LoopOutcome&, const LoopOutcome&) = default;

private:
    LoopOutcome(bool isDistilled, QStringList preferences, QString error)
        : isDistilled_(isDistilled), preferences_(std::move(preferences)), error_(std::move(error))
    {
    }

    bool isDistilled_;
    QStringList preferences_;
    QString error_;
};

// The learning loop's prompts and the schema its answer is bound to.
namespace LoopPromptBuilder {

QString systemPrompt();
// The summary's text block inside <aggregate> tags.
QString userMessage(const SuggestionOutcomeSummary& summary);
QJsonObject jsonSchema();

}  // namespace LoopPromptBuilder

// Asks a one-shot model for at most three standing planning preferences
// drawn from a week of suggestion outcomes: validates the answer, asks once
// more with the error when it does not validate, all under one time limit.
// Never throws; every failure is a failed outcome.
struct LoopPreferenceSynthesizer {
    static inline const QString model = QStringLiteral("claude-haiku-4-5-20251001");
    static constexpr double defaultDeadline = 45;
    static constexpr qint64 maxTokens = 512;
    static constexpr int quotedAnswerLength = 1000;  // user-perceived characters
    static constexpr int maxPreferences = 3;

    std::shared_ptr<BriefLLMClient> client;
    // The current time, for the classification of HTTP failures; it must
    // outlive every run.
    const Clock* clock;
    double deadline = defaultDeadline;  // both calls together, in seconds

    LoopPreferenceSynthesizer(
        std::shared_ptr<BriefLLMClient> client, const Clock& clock, double deadline = defaultDeadline);

    QCoro::Task<LoopOutcome> distill(SuggestionOutcomeSummary summary) const;

    // The preferences of one answer: a JSON object whose "preferences" is an
    // array of strings (other keys ignored), each trimmed, blanks dropped,
    // the first three kept. Throws DecodingError for any other text.
    static QStringList parse(const QString& text);
};

}  // namespace wendril
