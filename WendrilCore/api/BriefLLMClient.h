#pragma once

#include "api/Cancellation.h"

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace wendril {

// The reply of one non-streaming model call.
struct PemmoResponse {
    struct ToolCall {
        QString id;
        QString name;
        QJsonObject input;
        friend bool operator==(const ToolCall&, const ToolCall&) = default;
    };

    QString text;
    std::vector<ToolCall> toolCalls;  // in the order the reply lists them
    QString stopReason;

    friend bool operator==(const PemmoResponse&, const PemmoResponse&) = default;
};

// One question, one JSON answer: what the morning brief and the learning
// loop ask of a model. The answer text is returned as the model wrote it
// (the caller parses and validates it). Failures are thrown as the
// implementation's own errors or as TransportError. Firing the cancellation
// stops the call; it then ends with an error the caller drops.
class BriefLLMClient {
public:
    virtual ~BriefLLMClient() = default;

    virtual QCoro::Task<QString> completeJSON(QString systemPrompt, QString userMessage,
        QString model, qint64 maxTokens, QJsonObject schema, Cancellation cancellation) = 0;
};

}  // namespace wendril
