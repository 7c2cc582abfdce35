#pragma once

#include <QString>

namespace wendril {

// What became of one queued repeat-rule edit sent to the backend.
struct RecurrenceOpResult {
    enum class Kind {
        Failed,   // a passing failure: the edit stays queued
        Refused,  // the backend refused it; it has left the queue
        Sent,     // finished (accepted, or dropped without a call)
        Retry,    // rewritten; read it again at once
        Waiting,  // its rule or task is not on the backend yet
    };

    Kind kind = Kind::Sent;
    // Failed: the reason; Refused: the message for the user.
    QString text;
    // Failed: the whole drain stops (offline, cancelled).
    bool stopsDrain = false;

    static RecurrenceOpResult failed(const QString& reason, bool stopsDrain) { return {Kind::Failed, reason, stopsDrain}; }
    static RecurrenceOpResult refused(const QString& message) { return {Kind::Refused, message, false}; }
    static RecurrenceOpResult sent() { return {Kind::Sent, {}, false}; }
    static RecurrenceOpResult retry() { return {Kind::Retry, {}, false}; }
    static RecurrenceOpResult waiting() { return {Kind::Waiting, {}, false}; }

    friend bool operator==(const RecurrenceOpResult&, const RecurrenceOpResult&) = default;
};

}  // namespace wendril
