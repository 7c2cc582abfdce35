#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class PreferenceStore;

// When the weekly review falls due and which seven days it looks back on.
// Weekdays are numbered 1 Sunday to 7 Saturday. Everything works on the
// calendar day of `now`, not the active day: the review falls due at
// midnight, not at the 05:00 flip. Pure apart from `stored`, which reads the
// preference store it is given.
struct WeekReviewSchedule {
    inline static const QString reviewDayKey = QStringLiteral("settings.weeklyReviewDay");
    inline static const QString foldPositionKey = QStringLiteral("settings.weeklyReviewFoldPosition");
    static constexpr int defaultReviewDay = 2;  // Monday
    inline static const QString morning = QStringLiteral("morning");
    inline static const QString evening = QStringLiteral("evening");

    int reviewDay = defaultReviewDay;
    // The ritual the review is folded into. Only the exact text "evening"
    // means the evening close; anything else is the morning planning.
    QString foldPosition = morning;

    friend bool operator==(const WeekReviewSchedule&, const WeekReviewSchedule&) = default;

    // A missing review day, or one of 0 or less, is Monday; a missing fold
    // position is "morning".
    static WeekReviewSchedule stored(const PreferenceStore& preferences);

    bool isEveningFold() const { return foldPosition == evening; }
    // The weekday the review falls due on: the review day, or the day before
    // it when the review is folded into the evening close.
    int anchorWeekday() const;
    static int anchorWeekday(int reviewDay, const QString& foldPosition);
    // Whether the review is due on now's calendar day for that anchor
    // weekday, history aside: before the first recorded review on the anchor
    // weekday only, after it until a review is recorded on or after the
    // latest anchor day.
    static bool isDueFromAnchor(const std::optional<QString>& lastWeeklyReviewDate, int anchorWeekday,
        const QDateTime& now, const Calendar& calendar);

    // The start of the latest anchor weekday on or before now's calendar day.
    QDateTime latestAnchor(const QDateTime& now, const Calendar& calendar) const;
    // The starts of the seven days of the review week, oldest first. The week
    // ends the day before the anchor in the morning, on the anchor itself in
    // the evening.
    std::vector<QDateTime> week(const QDateTime& now, const Calendar& calendar) const;

    // Whether any of the user's history lies on or before the week's last day.
    bool hasHistory(const std::optional<QString>& historyStartDay, const QDateTime& now, const Calendar& calendar) const;
    // Before the first recorded review, due on the anchor weekday only; after
    // it, due until a review is recorded on or after the latest anchor day.
    bool isDue(const std::optional<QString>& lastWeeklyReviewDate, const std::optional<QString>& historyStartDay,
        const QDateTime& now, const Calendar& calendar) const;
    // Whether a review was recorded on or after the latest anchor day.
    bool isReviewed(
        const std::optional<QString>& lastWeeklyReviewDate, const QDateTime& now, const Calendar& calendar) const;
};

}  // namespace wendril
