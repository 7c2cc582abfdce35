#pragma once

#include <QJsonArray>
#include <QString>

namespace wendril {

// The tool rounds of one user request: a bounded number, then one grace turn
// in which the model may call no tool and sums up instead.
struct IterationBudget {
    static constexpr int defaultMaxRounds = 24;

    // The notice of the grace turn, sent as the final user turn.
    static inline const QString graceUserMessage = QStringLiteral(
        "[System notice \u2014 not from the user] You have reached the tool-round limit for this request. "
        "Do not call any more tools. Summarize concisely for the user: (1) what you accomplished, "
        "(2) what remains undone, and (3) the single next step if they want to continue.");

    int maxRounds = defaultMaxRounds;
    int roundsUsed = 0;
    bool graceConsumed = false;

    IterationBudget() = default;
    explicit IterationBudget(int maxRounds) : maxRounds(maxRounds) {}

    bool isExhausted() const { return roundsUsed >= maxRounds; }
    // Counts one round and answers true while under the limit; at the limit
    // answers false without counting.
    bool beginRound();
    // True on the first call only: the grace turn is taken once.
    bool consumeGrace();

    friend bool operator==(const IterationBudget&, const IterationBudget&) = default;
};

namespace GraceTurn {

// The messages of the last request with `graceText` as the final user turn.
// A trailing user message (after a tool round, the one carrying the tool
// results) gets the notice as one more text block, since two user messages in
// a row are not a valid request; otherwise a new user message is appended.
// Content of an unexpected type is replaced by the notice block alone.
QJsonArray appendingGrace(const QJsonArray& messages, const QString& graceText);

}  // namespace GraceTurn

}  // namespace wendril
