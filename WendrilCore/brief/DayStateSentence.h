#pragma once

#include <QString>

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

}  // namespace wendril::DayStateSentence
