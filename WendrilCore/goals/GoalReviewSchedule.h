#pragma once

#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QLocale>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

// A day of the year on which the goal review falls due. February always
// counts 28 days, so every value names a real day in every year; the only way
// to get one is through the checked factories.
class ReviewMonthDay {
public:
    // The month's length in the fixed table; 0 for a month outside 1..12.
    static constexpr int dayCount(int month)
    {
        constexpr std::array<int, 12> lengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return month >= 1 && month <= 12 ? lengths[std::size_t(month - 1)] : 0;
    }

    // Absent unless the month lies in 1..12 and the day within its length.
    static constexpr std::optional<ReviewMonthDay> create(int month, int day)
    {
        if (day < 1 || day > dayCount(month))
            return std::nullopt;
        return ReviewMonthDay(month, day);
    }

    // Parses the stored form "MM-DD" (each part exactly two characters; a
    // leading plus sign is read as part of the number, so "+8-01" is 1 August).
    static std::optional<ReviewMonthDay> fromStorageValue(const QString& text);

    constexpr int month() const { return month_; }
    constexpr int day() const { return day_; }

    // "%02d-%02d": 31 December is "12-31".
    QString storageValue() const;

    // The same day in another month, clamped to that month's length; absent
    // for a month outside 1..12.
    std::optional<ReviewMonthDay> movingTo(int month) const;

    friend constexpr bool operator==(const ReviewMonthDay&, const ReviewMonthDay&) = default;

private:
    constexpr ReviewMonthDay(int month, int day) : month_(month), day_(day) {}

    int month_;
    int day_;
};

inline size_t qHash(const ReviewMonthDay& value, size_t seed = 0)
{
    return qHashMulti(seed, value.month(), value.day());
}

// The two yearly goal review dates: where they are stored, their defaults,
// the review days they give around any day, and the texts shown about them.
// Date lists are always first date, then second date, unsorted; an empty list
// stands for the two defaults.
namespace GoalReviewSchedule {

inline const QString firstDateKey = QStringLiteral("settings.goalReview.firstDate");
inline const QString secondDateKey = QStringLiteral("settings.goalReview.secondDate");

inline constexpr ReviewMonthDay defaultFirstDate = *ReviewMonthDay::create(12, 31);
inline constexpr ReviewMonthDay defaultSecondDate = *ReviewMonthDay::create(8, 1);

inline const QString startReviewLabel = QStringLiteral("Start review");
inline const QString reviewOpenLabel = QStringLiteral("Goal review is open");
inline const QString settingsHint =
    QStringLiteral("A date that feels like a fresh start works best, such as your birthday.");
inline const QString nextReviewPrefix = QStringLiteral("Next review ");

// The dates to use for a list: the two defaults when it is empty.
std::vector<ReviewMonthDay> effectiveDates(const std::vector<ReviewMonthDay>& dates);

// The stored dates, first then second; each one that is missing or does not
// parse falls back to its own default.
std::vector<ReviewMonthDay> reviewDates(const PreferenceStore& defaults);
void setReviewDate(const ReviewMonthDay& date, const QString& key, PreferenceStore& defaults);

// The start of the review day of that date in the year, in the calendar's
// zone; absent when the calendar cannot build it.
std::optional<QDateTime> reviewDay(int year, const ReviewMonthDay& date, const Calendar& calendar);

// The start of the earliest review day strictly after the day of `after`: on
// a review day itself it is the following one.
QDateTime nextReviewDate(const QDateTime& after, const std::vector<ReviewMonthDay>& dates, const Calendar& calendar);
QDateTime nextReviewDate(const QDateTime& after, const PreferenceStore& defaults, const Calendar& calendar);

// "Next review " and the date written "d MMMM" in the locale (Next review 1 August).
QString nextReviewLabel(const QDateTime& date, const Calendar& calendar, const QLocale& locale);

}  // namespace GoalReviewSchedule

}  // namespace wendril
