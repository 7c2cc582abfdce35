#pragma once

#include "goals/GoalRules.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace wendril {

// The goal review the user holds every half-year: what became of each goal,
// which goals carry on as focus goals, and the first step of each. Finishing
// the review yields a `Plan`, which the half-year review writer stores.
namespace HalfYearReview {

// One existing goal's edit; a change with no field set changes nothing.
struct GoalUpdate {
    QString goalId;
    GoalChange change;

    friend bool operator==(const GoalUpdate&, const GoalUpdate&) = default;
};

// A goal added during the review. `key` stands for it (next steps name it)
// until the writer gives it an id.
struct GoalCreate {
    QString key;
    QString title;
    std::optional<QString> folderId;  // its pillar
    qint64 year = 0;
    bool isFocus = false;

    friend bool operator==(const GoalCreate&, const GoalCreate&) = default;
};

// The first task of a focus goal. `goalKey` is an existing goal's id or a
// new goal's key.
struct NextStep {
    QString goalKey;
    QString title;

    friend bool operator==(const NextStep&, const NextStep&) = default;
};

// Every change that finishing a review makes.
struct Plan {
    std::vector<GoalUpdate> updates;
    std::vector<GoalCreate> creates;
    std::vector<NextStep> nextSteps;

    friend bool operator==(const Plan&, const Plan&) = default;
};

// What becomes of a goal under review.
enum class Choice { Done, Keep, Later, Drop };

inline constexpr std::array<Choice, 4> allChoices = {Choice::Done, Choice::Keep, Choice::Later, Choice::Drop};

QString rawValue(Choice choice);  // "done", "keep", "later", "drop"
// The choice whose raw text is exactly `raw`, else absent.
std::optional<Choice> choiceFromRawValue(const QString& raw);
QString label(Choice choice);  // "Done", "Keep", "Later", "Drop"

// The titles of the review's three steps, in step order.
inline const QStringList stepTitles = {
    QStringLiteral("What happened to each goal?"),
    QStringLiteral("What is the next half for?"),
    QStringLiteral("What is the next step for each focus goal?"),
};

// A goal added during the review; its key (beginning "new-") stands for it
// until the writer creates it.
struct NewGoal {
    QString key;
    QString title;  // as typed
    std::optional<QString> folderId;

    friend bool operator==(const NewGoal&, const NewGoal&) = default;
};

// One row of the third step: an existing goal's id or a new goal's key.
struct FocusItem {
    QString key;
    QString title;

    friend bool operator==(const FocusItem&, const FocusItem&) = default;
};

// A goal with neither a year nor a focus star starts as `Later`, every
// other goal as `Keep`.
Choice defaultChoice(const Goal& goal);
// The user's choice for the goal, else its default.
Choice choice(const Goal& goal, const std::map<QString, Choice>& choices);

// The goals under review: open, live goals not set for a later year, in list
// order, focus goals first, then those with a year, then those without.
std::vector<Goal> candidates(const std::vector<Goal>& goals, int currentYear);

// The year kept and new goals are given: the year of the day after the review
// date (or `today` without one), so a review on 31 December plans the next year.
int nextHalfYear(const std::optional<QDateTime>& reviewDate, const QDateTime& today, const Calendar& calendar);

// From when finished work counts as evidence: the last review, else the start
// of the review day's year.
QDateTime periodStart(const std::optional<QDateTime>& lastReviewedAt, const QDateTime& reviewDay,
    const Calendar& calendar);

// "Close January to July": the months since the last review (or since
// January) up to the month the review closes.
QString title(const std::optional<QDateTime>& lastReviewedAt, const QDateTime& reviewDay, const Calendar& calendar,
    const QLocale& locale);

// "3 tasks done · last moved 12 days ago" for one goal under review.
QString evidence(const Goal& goal, const std::vector<WendrilTask>& tasks, const std::vector<Project>& projects,
    const std::vector<Goal>& goals, const std::optional<QString>& linksStartDay, const QDateTime& since,
    const QDateTime& activeDay, const Calendar& calendar);

// "last moved today", "last moved yesterday", "last moved N days ago".
QString lastMovedLabel(int days);

// The goals of the second step: the kept candidates, then the other open
// focus goals (those of a later year) in list order.
std::vector<Goal> focusStepGoals(const std::vector<Goal>& candidates, const std::map<QString, Choice>& choices,
    const std::vector<Goal>& allGoals);

// The ids of the first focus goals of the second step, up to the focus limit.
std::set<QString> initialStars(const std::vector<Goal>& focusStepGoals);

// Refuses a star beyond the focus limit.
std::optional<GoalRuleError> starRejection(int starredCount);

// The rows of the third step: starred goals, then starred new goals that have
// a title (trimmed).
std::vector<FocusItem> focusItems(
    const std::vector<Goal>& focusStepGoals, const std::vector<NewGoal>& newGoals, const std::set<QString>& starred);

// The updates in the order they are written: every update that does not
// star its goal first, then those that do, each group in the order given.
// Closing and unstarring goals first frees their places under the focus
// limit before the new stars are counted against it.
std::vector<GoalUpdate> writeOrder(std::vector<GoalUpdate> updates);

// Every change finishing the review makes: one update per candidate (even an
// empty one), star changes of the other second-step goals, the titled new
// goals, and the non-blank next steps of the third step's rows.
Plan plan(const std::vector<Goal>& candidates, const std::map<QString, Choice>& choices,
    const std::vector<Goal>& allGoals, const std::set<QString>& starred, const std::vector<NewGoal>& newGoals,
    const std::map<QString, QString>& nextSteps, int nextHalfYear);

}  // namespace HalfYearReview

}  // namespace wendril
