#pragma once

#include "goals/GoalReviewSchedule.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace wendril {

// The open review window that callers show.
struct GoalReviewWindow {
    QDateTime reviewDate;     // start of the review day the window belongs to
    QDateTime openedOn;       // start of the day it opened
    bool showsDaySentence = false;  // the day page's prompt, during the first days

    friend bool operator==(const GoalReviewWindow&, const GoalReviewWindow&) = default;
};

// What is kept of one review date's window.
struct GoalReviewWindowRecord {
    QDateTime openedOn;  // kept as given; the rules use its start of day
    bool dismissed = false;
    bool finished = false;
    // Which schedule entry (0 first, 1 second) the review date was when the
    // record was made, so a moved date takes along only its own window.
    std::optional<int> slot;

    bool isClosed() const { return dismissed || finished; }

    friend bool operator==(const GoalReviewWindowRecord&, const GoalReviewWindowRecord&) = default;
};

// Every kept window, by the day string of its review date.
struct GoalReviewWindowState {
    std::map<QString, GoalReviewWindowRecord> records;

    static inline const QString storageKey = QStringLiteral("settings.goalReview.windows");

    // The stored state; empty when nothing readable is stored (one bad
    // record discards the whole value).
    static GoalReviewWindowState load(const PreferenceStore& defaults);
    // Replaces the stored value with this state's JSON text.
    void save(PreferenceStore& defaults) const;

    // The stored JSON form, and its reading (absent when unreadable).
    QByteArray toJson() const;
    static std::optional<GoalReviewWindowState> fromJson(const QByteArray& json);

    friend bool operator==(const GoalReviewWindowState&, const GoalReviewWindowState&) = default;
};

// When a review date opens a window, how long it stays, and how it closes.
// `today` throughout is the start of the day passed in (the caller's active
// day); an empty date list stands for the two default dates.
namespace GoalReviewWindows {

// A window is open on days 0..41 after it opened.
inline constexpr int openingDays = 42;
// The day page's prompt shows on days 0..6.
inline constexpr int daySentenceDays = 7;
// The goals panel's open line lasts as long as the window.
inline constexpr int footerDays = 42;
// Records are kept for this many days after they opened.
inline constexpr int keepingDays = 400;

// The start of the latest review day on or before the day of the moment.
QDateTime latestReviewDate(const QDateTime& onOrBefore, const std::vector<ReviewMonthDay>& dates,
    const Calendar& calendar);

// Whole calendar days from the day of `from` to the day of `to`; 0 when the
// calendar gives no count.
int days(const QDateTime& from, const QDateTime& to, const Calendar& calendar);

// True when the last review, on its active day (05:00 flip), was on or after
// the review date's day.
bool isCovered(const QDateTime& reviewDate, const std::optional<QDateTime>& lastReviewedAt, const Calendar& calendar);

// The window shown on the day: only the latest review date's, while neither
// closed nor covered nor lapsed.
std::optional<GoalReviewWindow> window(const QDateTime& on, const std::vector<ReviewMonthDay>& dates,
    const GoalReviewWindowState& state, const std::optional<QDateTime>& lastReviewedAt, const Calendar& calendar);

// The state after dropping old records and, when the latest review date has
// no record yet, moving an orphaned record of a changed date to it or opening
// a new window. Flags are never changed.
GoalReviewWindowState opening(const QDateTime& on, const std::vector<ReviewMonthDay>& dates,
    const GoalReviewWindowState& state, const std::optional<QDateTime>& lastReviewedAt, bool hasOpenGoals,
    const Calendar& calendar);

// The review date that a review started on the day belongs to: the open
// window's, or a recently dismissed one's; absent for an undated review.
std::optional<QDateTime> reviewDateForStart(const QDateTime& on, const std::vector<ReviewMonthDay>& dates,
    const GoalReviewWindowState& state, const std::optional<QDateTime>& lastReviewedAt, const Calendar& calendar);

// The state with the date's window dismissed or finished; a date without a
// record gets one opened on the review date itself, without a slot.
GoalReviewWindowState dismissing(const QDateTime& reviewDate, const GoalReviewWindowState& state,
    const Calendar& calendar);
GoalReviewWindowState finishing(const QDateTime& reviewDate, const GoalReviewWindowState& state,
    const Calendar& calendar);

}  // namespace GoalReviewWindows

namespace GoalReviewSchedule {

// Whether the stored dates and stored windows show a window on the day;
// opens nothing.
bool isReviewOpen(const QDateTime& on, const std::optional<QDateTime>& lastReviewedAt,
    const PreferenceStore& defaults, const Calendar& calendar);

}  // namespace GoalReviewSchedule

}  // namespace wendril
