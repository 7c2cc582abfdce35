#pragma once

#include <QString>

#include <optional>
#include <variant>

namespace wendril::DayStateSentence {

// What a tap on the day-state line opens.
enum class Action { WeeklyReview, StartGoalReview };

// The one line under the day's header: a tappable link, a plain sentence, or
// the finished day (which carries no text; the line draws its own). Prompts
// compare by case and payload.
struct Prompt {
    struct Link {
        QString label;
        Action action = Action::WeeklyReview;
        friend bool operator==(const Link&, const Link&) = default;
    };
    struct Note {
        QString text;
        friend bool operator==(const Note&, const Note&) = default;
    };
    struct Finish {
        friend bool operator==(const Finish&, const Finish&) = default;
    };

    std::variant<Link, Note, Finish> value;

    static Prompt link(const QString& label, Action action) { return {Link{label, action}}; }
    static Prompt note(const QString& text) { return {Note{text}}; }
    static Prompt finish() { return {Finish{}}; }

    friend bool operator==(const Prompt&, const Prompt&) = default;
};

inline const QString goalReviewLabel = QStringLiteral("Goal review is open \u203A");
inline const QString weeklyReviewLabel = QStringLiteral("Weekly review is due \u203A");
// What the line shows for a finished day.
inline const QString finishLine = QStringLiteral("That's the day");
inline const QString dayClosedLine = QStringLiteral("Day closed. See you tomorrow.");

// The line for the day, first rule that holds: an open goal review window,
// a due weekly review, a finished day, a closed day; else no line.
std::optional<Prompt> resolve(bool isWeeklyReviewPending, bool isDayFinished, bool isDayClosed, bool showsGoalReview);

// The same from the chip context, of which only `isWeeklyReviewPending` counts.
template <class Context>
    requires requires(const Context& context) { bool(context.isWeeklyReviewPending); }
std::optional<Prompt> resolve(const Context& context, bool isDayFinished, bool isDayClosed, bool showsGoalReview)
{
    return resolve(bool(context.isWeeklyReviewPending), isDayFinished, isDayClosed, showsGoalReview);
}

}  // namespace wendril::DayStateSentence
