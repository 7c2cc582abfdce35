#pragma once

#include "brief/DayStateSentence.h"
#include "database/FollowUpQueries.h"
#include "models/Goal.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The suggestion rows above a day's plan (left over, due, dated, follow-ups)
// and the header resolved from the stage and the list's open state.
namespace wendril::TodayHeader {

// A pending carry-over suggestion paired with the task it would carry.
struct Leftover {
    TaskSuggestion suggestion;
    WendrilTask task;
    std::optional<int> carriedDays;  // days carried so far, when known
    friend bool operator==(const Leftover&, const Leftover&) = default;
};

// The small label of a row.
struct Tag {
    enum class Kind { Since, Goal, Due, FollowUp };
    Kind kind = Kind::Due;
    QString text;  // Since: how long left over; Goal: the focus goal's title

    static Tag since(const QString& text) { return {Kind::Since, text}; }
    static Tag goal(const QString& title) { return {Kind::Goal, title}; }
    static Tag due() { return {Kind::Due, {}}; }
    static Tag followUp() { return {Kind::FollowUp, {}}; }

    // A goal tag shows no label: the row draws the goal itself.
    std::optional<QString> label() const;

    friend bool operator==(const Tag&, const Tag&) = default;
};

// One row of the list.
struct Suggestion {
    struct LeftoverKind {
        TaskSuggestion suggestion;
        std::optional<int> carriedDays;
        friend bool operator==(const LeftoverKind&, const LeftoverKind&) = default;
    };
    struct FollowUpKind {
        WaitingEntry entry;
        friend bool operator==(const FollowUpKind&, const FollowUpKind&) = default;
    };
    struct DueKind {
        friend bool operator==(const DueKind&, const DueKind&) = default;
    };
    struct DatedKind {
        friend bool operator==(const DatedKind&, const DatedKind&) = default;
    };
    // Why the row is offered.
    using Kind = std::variant<LeftoverKind, FollowUpKind, DueKind, DatedKind>;

    std::optional<WendrilTask> task;  // absent for a follow-up
    Kind kind;
    std::optional<Tag> tag;

    // The row's identity in lists: "followup:" and the follow-up's id, else
    // the task's id (empty without a task).
    QString id() const;
    QString title() const;
    // The carry-over suggestion of a leftover row.
    std::optional<TaskSuggestion> carryRow() const;
    // Carried more than 2 days: such rows get answers instead of a dismiss.
    bool isLongCarried() const;

    friend bool operator==(const Suggestion&, const Suggestion&) = default;
};

// The line above the rows: the first page's question or the day-state
// sentence.
struct Prompt {
    std::variant<QString, DayStateSentence::Prompt> value;

    static Prompt question(const QString& text) { return {text}; }
    static Prompt day(const DayStateSentence::Prompt& prompt) { return {prompt}; }
    bool isQuestion() const { return std::holds_alternative<QString>(value); }

    friend bool operator==(const Prompt&, const Prompt&) = default;
};

struct Status {
    int dueCount = 0;
    friend bool operator==(const Status&, const Status&) = default;
};

// The suggestion list closed, showing its first rows, or showing all.
enum class ListState { AtRest, Open, Expanded };

// The control under the rows.
struct Foot {
    enum class Kind { More, PickFromPlanner, PlannerOnly, Fewer };
    Kind kind = Kind::PlannerOnly;
    int count = 0;  // More only: the rows not shown

    static Foot more(int count) { return {Kind::More, count}; }
    static Foot pickFromPlanner() { return {Kind::PickFromPlanner}; }
    static Foot plannerOnly() { return {Kind::PlannerOnly}; }
    static Foot fewer() { return {Kind::Fewer}; }

    std::optional<QString> label() const;

    friend bool operator==(const Foot&, const Foot&) = default;
};

// The resolved header.
struct Header {
    std::optional<Status> status;
    std::optional<Prompt> prompt;
    std::vector<Suggestion> rows;
    std::optional<Foot> foot;
    std::optional<QString> settledLine;
    bool showsPastItsDayRow = false;
    friend bool operator==(const Header&, const Header&) = default;
};

// The focus-goal title a task serves, if any.
using FocusGoalTitle = std::function<std::optional<QString>(const WendrilTask&)>;

// The rows in their fixed order, each id once: Big 3 leftovers, due or
// overdue candidates, dated candidates serving a focus goal, the other dated
// candidates, the remaining leftovers, then the follow-ups.
std::vector<Suggestion> suggestions(const std::vector<Leftover>& leftovers, const std::vector<WendrilTask>& candidates,
    const std::vector<WaitingEntry>& followUps, const FocusGoalTitle& focusGoal, const QDateTime& day,
    const QDateTime& activeDay, const Calendar& calendar);

// How long a row has been left over: "4 days", a weekday, "3 Mar" or
// "yesterday".
QString leftoverPhrase(const std::optional<QDateTime>& plannedAt, std::optional<int> carriedDays,
    const QDateTime& activeDay, const Calendar& calendar);

// Only a leftover that is neither long carried nor due may be dismissed.
bool canDismiss(const Suggestion& row, const QDateTime& day, const Calendar& calendar);

// Tasks with a deadline before the end of the shown day (overdue included).
int dueCount(const std::vector<WendrilTask>& candidates, const QDateTime& day, const Calendar& calendar);

// The trimmed title of the displayed focus goal the task serves (its own
// goal, else its project's), if any.
std::optional<QString> focusGoalTitle(
    const WendrilTask& task, const std::optional<QString>& projectGoalId, const std::vector<Goal>& goals);
std::optional<QString> focusGoalTitle(
    const WendrilTask& task, const QHash<QString, QString>& projectGoalIds, const std::vector<Goal>& goals);

// "Bring All 3 from Yesterday"; absent below 2.
std::optional<QString> bringAllLabel(int count, const QString& sourcePhrase);

// Nothing open is left and at least one row was completed.
bool isDayFinished(const DayPlanBuckets& buckets);

Header resolve(Stage stage, const QDateTime& day, const QDateTime& activeDay, bool hasEvents, int dueCount,
    const std::vector<Suggestion>& suggestions, ListState list,
    const std::optional<DayStateSentence::Prompt>& dayPrompt, int pastItsDayCount, const Calendar& calendar);

}  // namespace wendril::TodayHeader
