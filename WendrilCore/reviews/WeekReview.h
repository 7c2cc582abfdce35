#pragma once

#include "goals/GoalProgress.h"
#include "planning/PastDay.h"
#include "platform/Calendar.h"
#include "reviews/WeekReviewSchedule.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// The weekly review of the seven days of a `Schedule`'s week: each day's
// Big 3 and what became of them, the tasks finished in the week and their
// spread over the pillars, the focus goals' dots and the tasks past their
// day. Loaded in one read; every count, sentence and tooltip that the review
// shows or the assistant reads out is derived from the value alone.
struct WeekReview {
    using Schedule = WeekReviewSchedule;

    // A let-go row is shown but never counted.
    enum class Mark { Done, Missed, LetGo };

    // One Big 3 task of a day. Identified by `id`.
    struct Big3Row {
        QString id;
        QString title;  // the current title
        DayOutcome outcome;
        Mark mark = Mark::Missed;
        bool servesGoal = false;

        friend bool operator==(const Big3Row&, const Big3Row&) = default;
    };

    // Identified by its date.
    struct Day {
        QDateTime date;  // start of the day
        // On or after the history start day; earlier days belong to no
        // history, have no rows and count for nothing.
        bool isCounted = false;
        std::vector<Big3Row> big3;  // in plan order

        friend bool operator==(const Day&, const Day&) = default;
    };

    // A listed pillar and its finished tasks. Identified by `id`.
    struct Pillar {
        QString id;
        QString name;
        int count = 0;
        double share = 0;                     // of all listed pillars' counts, 0 to 1
        std::optional<double> targetPercent;  // the pillar's percentage when above 0
        std::optional<double> target;         // min(targetPercent, 100) / 100

        // share as a whole percentage, halves away from zero.
        int sharePercent() const;

        friend bool operator==(const Pillar&, const Pillar&) = default;
    };

    // Identified by `id`.
    struct FocusGoal {
        QString id;
        QString title;
        std::vector<GoalDot> dots;  // one per day of the week, oldest first

        friend bool operator==(const FocusGoal&, const FocusGoal&) = default;
    };

    std::vector<Day> days;  // the week, oldest first
    std::vector<Pillar> pillars;  // in pillar order
    int noPillarCount = 0;  // finished in no listed pillar
    int otherDone = 0;      // finished and not a done Big 3 row of the week
    bool hasGoals = false;  // some goal is undeleted and titled
    std::vector<FocusGoal> focus;
    int pastItsDayCount = 0;
    Calendar calendar;  // every date and text of the review uses it

    friend bool operator==(const WeekReview& a, const WeekReview& b);

    // ---- Loading

    // The review of `schedule.week(now, calendar)`. Throws the first database
    // error; there is no partial review.
    static WeekReview load(Database& db, const Schedule& schedule, const QDateTime& now,
        const std::optional<QString>& lastClosedDate, const Calendar& calendar);
    // The day string of the active day of the earliest activity-log event:
    // the day the user's history begins. Absent for an empty log.
    static std::optional<QString> historyStartDay(Database& db, const Calendar& calendar);
    // Every table `load` reads.
    static const QStringList& tablesRead();
    // Reads no row, but names each table of `tablesRead`: as the fetch of an
    // observation it wakes on every commit that touches one of them, without
    // the cost of a load. Throws the database's errors.
    static void touchTablesRead(Database& db);
    // 05:00 on the calendar day of the moment, where the planner's day starts;
    // the next existing time when 05:00 is skipped that day, the first when it
    // occurs twice, and the moment itself when the day has no time at all.
    static QDateTime wendrilDayStart(const QDateTime& moment, const Calendar& calendar);

    // ---- Counts (Big 3 counts cover the counted days only)

    int big3Done() const;
    int big3Counted() const;  // rows not let go
    int big3LetGo() const;
    int servedGoal() const;   // done rows that serve a goal
    int finishedInPillars() const;
    int finished() const;     // all finished tasks of the week
    QSet<QString> uncountedDays() const;  // day strings
    int big3Slots() const;    // the most rows on one day, at least 3

    // ---- State

    bool isFirstWeek() const;  // the history started within this week
    bool showsBig3() const;
    bool showsPillars() const;
    bool showsFocus() const;
    bool showsPastItsDay() const;
    bool isEmpty() const;  // nothing planned or finished

    // ---- Texts

    inline static const QString reviewEyebrow = QStringLiteral("Weekly review");
    inline static const QString firstWeekEyebrow = QStringLiteral("First week");
    inline static const QString noPillarTitle = QStringLiteral("No pillar");

    QString eyebrow() const;
    QString title() const;  // the week's range, starting where the history starts
    QString receipt() const;
    QString receiptTooltip() const;
    QString noPillarTooltip() const;
    std::optional<QString> pastItsDayLine() const;
    std::optional<QString> big3Sentence() const;
    std::optional<QString> pillarSentence() const;
    std::optional<QString> finishedSentence() const;
    // What the assistant says of the week, in order, and the same as a
    // bullet block for its prompt.
    QStringList pemmoLines() const;
    QString pemmoBlock() const;

    QString dayLetter(const Day& day) const;
    QString dayTooltip(const Day& day) const;
    QString pillarTooltip(const Pillar& pillar) const;
    QString focusTooltip(const FocusGoal& goal) const;

private:
    std::vector<Big3Row> rows() const;
    static QString outcomeText(const Big3Row& row, const QDateTime& date, const Calendar& calendar);
};

}  // namespace wendril
