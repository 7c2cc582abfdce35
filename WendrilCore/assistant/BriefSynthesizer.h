#pragma once

#include "api/BriefLLMClient.h"
#include "assistant/BriefInput.h"
#include "brief/BriefContent.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace wendril {

// How one brief run ended: the validated brief, or one line saying why not.
class BriefOutcome {
public:
    BriefOutcome() = default;  // a failure without text
    static BriefOutcome generated(BriefContent content)
    {
        BriefOutcome outcome;
        outcome.content_ = std::move(content);
        return outcome;
    }
    static BriefOutcome failed(QString error)
    {
        BriefOutcome outcome;
        outcome.error_ = std::move(error);
        return outcome;
    }

    bool isGenerated() const { return content_.has_value(); }
    const BriefContent* content() const { return content_ ? &*content_ : nullptr; }
    const QString* failure() const { return content_ ? nullptr : &error_; }

    friend bool operator==(const BriefOutcome&, const BriefOutcome&) = default;

private:
    std::optional<BriefContent> content_;
    QString error_;
};

// Writes one morning brief: sends the snapshot with the brief prompts to a
// one-shot client, validates the answer, asks once more with the error when
// it does not validate, and keeps only the focus goals' links. Everything
// runs under one time limit; it never throws.
struct BriefSynthesizer {
    static inline const QString defaultModel = QStringLiteral("claude-sonnet-4-6");
    static constexpr double defaultDeadline = 45;
    static constexpr qint64 maxTokens = 4096;
    static constexpr int quotedAnswerLength = 2000;  // user-perceived characters

    std::shared_ptr<BriefLLMClient> client;
    // The current time, for the classification of HTTP failures; it must
    // outlive every synthesis.
    const Clock* clock;
    // The user's calendar, which writes the snapshot's days into the prompt.
    Calendar calendar;
    QString model = defaultModel;
    double deadline = defaultDeadline;

    BriefSynthesizer(std::shared_ptr<BriefLLMClient> client, const Clock& clock, Calendar calendar,
        QString model = defaultModel, double deadline = defaultDeadline);

    QCoro::Task<BriefOutcome> synthesize(BriefInput input) const;

    // The one line a failed model call leaves, whichever client failed: an
    // Anthropic failure in the classification's own-key words, a failure of
    // any other client in that client's own words.
    static QString failureText(std::exception_ptr error, const QDateTime& now);

    // The user message of the corrective call, quoting at most `quoteLength`
    // user-perceived characters of the rejected answer.
    static QString correctiveMessage(const QString& userMessage, const QString& error, const QString& rejected,
        int quoteLength = quotedAnswerLength);
};

}  // namespace wendril
