/*
 * Lets the provider tests run a chat stream to its end, compare the events it gave, and stand in
 * for real tools. collect drives readAll, which asks the stream for one event after another until
 * an empty one comes, and PrintTo makes a failed comparison of events readable. RecordingExecutor
 * hands out a tool executor that answers at once or after a set delay, and shares its record of
 * calls with the fixture.
 */
#pragma once

#include "providers/ChatEvent.h"

#include "api/AsyncSleep.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ostream>
#include <vector>

namespace wendril {

inline void PrintTo(const ChatEvent& event, std::ostream* out)
{
    // Picked by the numeric value of event.kind, so the order here has to follow the enumerators.
    static const char* const names[] = {"tokenReceived", "thinkingReceived", "toolDetected", "toolExecuting",
        "toolCompleted", "messageCompleted", "error", "turnComplete"};
    *out << names[int(event.kind)] << "(";
    for (const QString& part : {event.text, event.name, event.input, event.result}) {
        if (!part.isEmpty())
            *out << '"' << part.toStdString() << "\" ";
    }
    *out << ")";
}

namespace test {

// Reads the stream to its end.
inline QCoro::Task<std::vector<ChatEvent>> readAll(ChatEventStream stream)
{
    std::vector<ChatEvent> events;
    for (;;) {
        QCoro::Task<std::optional<ChatEvent>> next = stream.next();
        std::optional<ChatEvent> event = co_await next;
        if (!event)
            co_return events;
        events.push_back(std::move(*event));
    }
}

inline std::vector<ChatEvent> collect(ChatEventStream stream)
{
    return runTask(readAll(std::move(stream)));
}

inline QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The tool calls a turn made, with an answer of "result of <name>".
struct RecordingExecutor {
    struct Call {
        QString name;
        QJsonObject input;
        std::optional<QString> sessionId;
    };
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    // Milliseconds each call of a name takes.
    std::shared_ptr<QMap<QString, int>> delays = std::make_shared<QMap<QString, int>>();
    // Told about each call as it starts; may be set after the executor was handed out.
    std::shared_ptr<std::function<void(const QString&)>> onCall = std::make_shared<std::function<void(const QString&)>>();

    ToolExecutor executor() const
    {
        // Captures the pointers, not this, so it still works once the fixture is gone. Being no
        // coroutine itself, it records the call and tells onCall before the task is handed back to
        // be awaited.
        return [calls = calls, delays = delays, onCall = onCall](
                   QString name, QJsonObject input, std::optional<QString> sessionId) -> QCoro::Task<QString> {
            calls->push_back(Call{name, input, sessionId});
            if (*onCall)
                (*onCall)(name);
            // A name with no entry in delays gives 0 and is answered without a sleep.
            return answer(name, delays->value(name));
        };
    }

    static QCoro::Task<QString> answer(QString name, int delay)
    {
        if (delay > 0) {
            // Milliseconds to seconds: 250 becomes 0.25.
            QCoro::Task<> wait = sleepFor(delay / 1000.0, Cancellation());
            co_await wait;
        }
        co_return QStringLiteral("result of ") + name;
    }
};

}  // namespace test

}  // namespace wendril
