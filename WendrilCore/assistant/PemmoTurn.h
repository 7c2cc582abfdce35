#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace wendril {

// The state of one streamed assistant reply, as the session manager keeps it:
// whether the user stopped it and whether it has ended. Decides which late
// stream events still count after a stop, and what text survives an early end.
struct PemmoTurn {
    // The kinds of event a streamed turn delivers.
    enum class EventKind { Output, ToolCompleted, Reply, Error };

    // How the session manager closes a turn.
    struct Ending {
        enum class Kind {
            End,      // end the turn, storing `keep` as its reply when present
            Nothing,  // the turn had already ended
        };
        Kind kind = Kind::Nothing;
        std::optional<QString> keep;  // only for `End`

        static Ending end(std::optional<QString> keep) { return Ending{Kind::End, std::move(keep)}; }
        static Ending nothing() { return Ending{}; }

        friend bool operator==(const Ending& a, const Ending& b)
        {
            return a.kind == b.kind && (a.kind == Kind::Nothing || a.keep == b.keep);
        }
    };

    bool isStopped = false;  // the user stopped the reply, or a newer request replaced it
    bool isEnded = false;    // nothing may end the turn again

    // The user stopped the reply; `partialText` is what streamed so far.
    Ending stop(const QString& partialText);
    // The stream ended by itself.
    Ending streamFinished(const QString& partialText);
    // Marks the turn ended where the session manager closes it on its own path.
    void ended();
    // A newer request of the same session replaced this turn.
    void replaced();
    // Whether an event of `kind` is still taken in. After a stop only finished
    // tool calls are: their writes happened and must be recorded.
    bool accepts(EventKind kind) const;

    friend bool operator==(const PemmoTurn&, const PemmoTurn&) = default;

private:
    Ending finish(const QString& partialText);
};

}  // namespace wendril
