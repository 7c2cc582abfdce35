#pragma once

#include "api/AsyncSleep.h"
#include "api/BriefLLMClient.h"

#include <QJsonObject>
#include <QString>

#include <deque>
#include <exception>
#include <stdexcept>
#include <variant>
#include <vector>

namespace wendril::test {

// A one-shot client that answers from a script, one entry per call: a text,
// an error to throw, or a hang that only the caller's cancellation (or its
// own end) stops. Records every call.
class ScriptedLLMClient : public BriefLLMClient {
public:
    struct Hang {
        double seconds;
    };
    using Answer = std::variant<QString, std::exception_ptr, Hang>;

    struct Call {
        QString system;
        QString user;
        QString model;
        qint64 maxTokens;
        QJsonObject schema;
    };

    explicit ScriptedLLMClient(std::deque<Answer> answers) : answers_(std::move(answers)) {}

    QCoro::Task<QString> completeJSON(QString systemPrompt, QString userMessage, QString model,
        qint64 maxTokens, QJsonObject schema, Cancellation cancellation) override
    {
        calls.push_back({systemPrompt, userMessage, model, maxTokens, schema});
        if (answers_.empty())
            throw std::logic_error("the script has no more answers");
        const Answer answer = answers_.front();
        answers_.pop_front();
        if (const Hang* hang = std::get_if<Hang>(&answer)) {
            CancellableSleep sleep(hang->seconds, cancellation);
            co_await sleep;
            co_return QStringLiteral("too late");
        }
        if (const auto* error = std::get_if<std::exception_ptr>(&answer))
            std::rethrow_exception(*error);
        co_return std::get<QString>(answer);
    }

    std::vector<Call> calls;

private:
    std::deque<Answer> answers_;
};

}  // namespace wendril::test
