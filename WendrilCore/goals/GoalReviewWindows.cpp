/*
 * Works out whether a scheduled goal review is currently asked for, and keeps the answer as JSON
 * text in the preference store. The state maps the day string of a review date to its record. The
 * rule functions take a state and return a changed copy, so a result lasts only once save has
 * written it. opening prunes, moves and creates records; window only reads them, so a review date
 * that has come shows nothing until opening has made its record. window, opening and
 * reviewDateForStart all start from latestReviewDate, so a newer review date takes over from an
 * older one.
 */
#include "goals/GoalReviewWindows.h"

#include "coding/StoredJson.h"
#include "days/DayNavigation.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace wendril {

namespace {

using StoredJson::fromSecondsSinceReferenceDate;
using StoredJson::secondsSinceReferenceDate;
using StoredJson::wholeNumber;

// Reads one record strictly: a missing field arrives as an undefined value and fails its type
// test, just like a field of the wrong type. Only the slot may be left out.
std::optional<GoalReviewWindowRecord> recordFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue openedOn = object.value(QLatin1String("openedOn"));
    const QJsonValue dismissed = object.value(QLatin1String("dismissed"));
    const QJsonValue finished = object.value(QLatin1String("finished"));
    if (!openedOn.isDouble() || !dismissed.isBool() || !finished.isBool())
        return std::nullopt;
    GoalReviewWindowRecord record;
    const std::optional<QDateTime> moment = fromSecondsSinceReferenceDate(openedOn.toDouble());
    if (!moment)
        return std::nullopt;
    record.openedOn = *moment;
    record.dismissed = dismissed.toBool();
    record.finished = finished.toBool();
    const QJsonValue slot = object.value(QLatin1String("slot"));
    // An absent or null slot is a valid record without one. A slot that is present but not a whole
    // number rejects the record, and through fromJson the entire state.
    if (!slot.isUndefined() && !slot.isNull()) {
        record.slot = wholeNumber(slot);
        if (!record.slot)
            return std::nullopt;
    }
    return record;
}

}  // namespace

QByteArray GoalReviewWindowState::toJson() const
{
    QJsonObject recordsObject;
    for (const auto& [key, record] : records) {
        QJsonObject object{
            {QStringLiteral("openedOn"), secondsSinceReferenceDate(record.openedOn)},
            {QStringLiteral("dismissed"), record.dismissed},
            {QStringLiteral("finished"), record.finished},
        };
        // Left out rather than written as null when absent; recordFromJson accepts both forms.
        if (record.slot)
            object.insert(QStringLiteral("slot"), *record.slot);
        recordsObject.insert(key, object);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("records"), recordsObject}}).toJson(QJsonDocument::Compact);
}

std::optional<GoalReviewWindowState> GoalReviewWindowState::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue recordsValue = document.object().value(QLatin1String("records"));
    if (!recordsValue.isObject())
        return std::nullopt;
    GoalReviewWindowState state;
    const QJsonObject recordsObject = recordsValue.toObject();
    // One unreadable record ends the reading, so a caller gets all the records or none and never a
    // partial state.
    for (auto it = recordsObject.begin(); it != recordsObject.end(); ++it) {
        const std::optional<GoalReviewWindowRecord> record = recordFromJson(it.value());
        if (!record)
            return std::nullopt;
        state.records[it.key()] = *record;
    }
    return state;
}

GoalReviewWindowState GoalReviewWindowState::load(const PreferenceStore& defaults)
{
    // The preference store keeps text, not bytes: the JSON is stored as its
    // UTF-8 text.
    const std::optional<QString> text = defaults.string(storageKey);
    // Nothing stored and unreadable text both end as an empty state, so callers cannot tell the
    // two apart, and a later save replaces the unreadable text.
    if (!text)
        return {};
    return fromJson(text->toUtf8()).value_or(GoalReviewWindowState{});
}

void GoalReviewWindowState::save(PreferenceStore& defaults) const
{
    defaults.setValue(storageKey, QString::fromUtf8(toJson()));
}

namespace GoalReviewWindows {

namespace {

// Keys must come from here for writing and for lookup alike, since records are found by exact
// string match and isReviewDateKey turns the same string back into a date.
QString dayKey(const QDateTime& day, const Calendar& calendar)
{
    return DayNavigation::dayString(day, calendar);
}

// The year is left out on purpose of the comparison: a schedule entry recurs, so the record of 1
// March last year still belongs to an entry for 1 March.
bool sameMonthDay(const QDate& day, const ReviewMonthDay& date)
{
    return day.month() == date.month() && day.day() == date.day();
}

// The schedule positions whose month and day are the review day's.
std::vector<int> slotsOf(const QDateTime& reviewDate, const std::vector<ReviewMonthDay>& dates,
    const Calendar& calendar)
{
    const QDate day = calendar.day(reviewDate);
    std::vector<int> slots;
    // Positions are collected in ascending order, and two entries with the same month and day both
    // count. The result is empty when no entry matches.
    for (std::size_t index = 0; index < dates.size(); ++index) {
        if (sameMonthDay(day, dates[index]))
            slots.push_back(int(index));
    }
    return slots;
}

bool isReviewDateKey(const QString& key, const std::vector<ReviewMonthDay>& dates, const Calendar& calendar)
{
    const std::optional<QDateTime> day = DayNavigation::date(key, calendar);
    // A key that cannot be read as a day counts as no review date, which leaves its record open to
    // isMovable.
    if (!day)
        return false;
    const QDate date = calendar.day(*day);
    for (const ReviewMonthDay& entry : dates) {
        if (sameMonthDay(date, entry))
            return true;
    }
    return false;
}

// Whether the record under `key`, whose date is no longer a review date, may
// follow the date to the review day `reviewDate`.
bool isMovable(const QString& key, const GoalReviewWindowRecord& record, const QDateTime& reviewDate,
    const QDateTime& today, const std::vector<ReviewMonthDay>& dates, const std::vector<int>& slots,
    const Calendar& calendar)
{
    if (isReviewDateKey(key, dates, calendar))
        return false;
    // A record made for the second entry (slot 1) stays put when the review day matches only the
    // first (slot 0). A record without a slot is not held back here.
    if (record.slot && std::find(slots.begin(), slots.end(), *record.slot) == slots.end())
        return false;
    if (!record.isClosed()) {
        // Only a window opened since the new date, and still running, is
        // taken along: it was open for this review all along.
        return calendar.startOfDay(record.openedOn) >= reviewDate
            && days(record.openedOn, today, calendar) < openingDays;
    }
    const std::optional<QDateTime> oldDate = DayNavigation::date(key, calendar);
    if (!oldDate)
        return false;
    // Closed records move only between dates less than 42 days apart in either direction: a review
    // finished for 1 March follows a move to 1 April (31 days), but not one to 1 May (61 days),
    // which is asked afresh.
    const int apart = days(*oldDate, reviewDate, calendar);
    return apart > -openingDays && apart < openingDays;
}

// Shared by dismissing and finishing; the member pointer picks the flag to set. The given state is
// left alone and the changed copy returned.
GoalReviewWindowState marking(const QDateTime& reviewDate, const GoalReviewWindowState& state,
    const Calendar& calendar, bool GoalReviewWindowRecord::*flag)
{
    const QDateTime start = calendar.startOfDay(reviewDate);
    GoalReviewWindowState result = state;
    // try_emplace adds a default record only when the key is free. An existing record keeps its
    // opening day, slot and other flag, so a dismissed window can still be finished.
    const auto [entry, inserted] = result.records.try_emplace(dayKey(start, calendar));
    if (inserted)
        entry->second.openedOn = start;
    entry->second.*flag = true;
    return result;
}

}  // namespace

QDateTime latestReviewDate(const QDateTime& onOrBefore, const std::vector<ReviewMonthDay>& dates,
    const Calendar& calendar)
{
    const QDateTime start = calendar.startOfDay(onOrBefore);
    const int year = calendar.day(start).year();
    std::optional<QDateTime> latest;
    // Last year is needed for days before this year's first review date. With entries for 1 March
    // and 1 September, 10 February 2025 finds both 2025 dates still ahead and yields 1 September
    // 2024.
    for (const int candidateYear : {year - 1, year}) {
        for (const ReviewMonthDay& date : GoalReviewSchedule::effectiveDates(dates)) {
            const std::optional<QDateTime> day = GoalReviewSchedule::reviewDay(candidateYear, date, calendar);
            if (day && *day <= start && (!latest || *day > *latest))
                latest = day;
        }
    }
    // If no candidate gives a day, the day passed in stands in as the review date, so callers
    // always have a date to work with.
    return latest.value_or(start);
}

// Both ends are cut to their start of day, so 23:00 on 1 March to 01:00 on 2 March is 1. The
// result is negative when the day of `to` comes first. The fallback of 0 makes a record look
// opened today, so it is kept and not taken as lapsed.
int days(const QDateTime& from, const QDateTime& to, const Calendar& calendar)
{
    return calendar.daysBetween(calendar.startOfDay(from), calendar.startOfDay(to)).value_or(0);
}

bool isCovered(const QDateTime& reviewDate, const std::optional<QDateTime>& lastReviewedAt, const Calendar& calendar)
{
    if (!lastReviewedAt)
        return false;
    // The review time is turned into its active day first, so a review done after midnight but
    // before the day flips counts for the previous date.
    return DayNavigation::activeDay(*lastReviewedAt, calendar) >= calendar.startOfDay(reviewDate);
}

std::optional<GoalReviewWindow> window(const QDateTime& on, const std::vector<ReviewMonthDay>& dates,
    const GoalReviewWindowState& state, const std::optional<QDateTime>& lastReviewedAt, const Calendar& calendar)
{
    const QDateTime today = calendar.startOfDay(on);
    const QDateTime reviewDate = latestReviewDate(today, dates, calendar);
    const auto entry = state.records.find(dayKey(reviewDate, calendar));
    if (entry == state.records.end())
        return std::nullopt;
    const GoalReviewWindowRecord& record = entry->second;
    if (record.isClosed() || isCovered(reviewDate, lastReviewedAt, calendar))
        return std::nullopt;
    // Age runs from the opening day, not from the review date, so a window opened late still gets
    // its full time. Opened on 5 March, it shows the prompt through 11 March (age 6), is last open
    // on 15 April (age 41) and is gone on 16 April.
    const int age = days(record.openedOn, today, calendar);
    if (age >= openingDays)
        return std::nullopt;
    // Filled by position: the first two fields are both date-times, so swapping them in the struct
    // would still compile and exchange their values.
    return GoalReviewWindow{reviewDate, calendar.startOfDay(record.openedOn), age < daySentenceDays};
}

GoalReviewWindowState opening(const QDateTime& on, const std::vector<ReviewMonthDay>& dates,
    const GoalReviewWindowState& state, const std::optional<QDateTime>& lastReviewedAt, bool hasOpenGoals,
    const Calendar& calendar)
{
    const QDateTime today = calendar.startOfDay(on);
    // An empty date list has to be resolved here, because slotsOf and isMovable compare against
    // the entries as given. With an empty list every key would look like an abandoned date.
    const std::vector<ReviewMonthDay> schedule = GoalReviewSchedule::effectiveDates(dates);

    GoalReviewWindowState result;
    for (const auto& [key, record] : state.records) {
        // Pruning comes first, so a dropped record can neither block a new window nor be moved to
        // the new date.
        if (days(record.openedOn, today, calendar) < keepingDays)
            result.records.emplace(key, record);
    }

    const QDateTime reviewDate = latestReviewDate(today, schedule, calendar);
    const QString key = dayKey(reviewDate, calendar);
    // A record of any kind settles the date, closed and lapsed ones included. This makes repeated
    // calls harmless: they neither reopen a window nor restart its days.
    if (result.records.contains(key))
        return result;

    const std::vector<int> slots = slotsOf(reviewDate, schedule, calendar);

    // A record left behind by a review date the user moved: it follows the
    // date with its opening day and flags, so a finished or dismissed review
    // is not asked again and an open window keeps its remaining days.
    std::optional<QString> orphan;
    for (const auto& [candidateKey, record] : result.records) {
        if (!isMovable(candidateKey, record, reviewDate, today, schedule, slots, calendar))
            continue;
        // The most recently opened candidate wins; on a tie the first in key order stays.
        if (!orphan || record.openedOn > result.records.at(*orphan).openedOn)
            orphan = candidateKey;
    }
    if (orphan) {
        // Copied before the erase, which destroys the stored record. The target key is known to be
        // free, so the emplace cannot be ignored.
        const GoalReviewWindowRecord moved = result.records.at(*orphan);
        result.records.erase(*orphan);
        result.records.emplace(key, moved);
        return result;
    }

    // A new window opens only within 42 days of its review date. For 1 March, 11 April (day 41)
    // can still open one and 12 April cannot. Without open goals no record is made, so a later
    // call within that time may still open the window.
    if (days(reviewDate, today, calendar) < openingDays && hasOpenGoals
        && !isCovered(reviewDate, lastReviewedAt, calendar)) {
        GoalReviewWindowRecord record;
        record.openedOn = today;
        if (!slots.empty())
            record.slot = slots.front();
        result.records.emplace(key, record);
    }
    return result;
}

std::optional<QDateTime> reviewDateForStart(const QDateTime& on, const std::vector<ReviewMonthDay>& dates,
    const GoalReviewWindowState& state, const std::optional<QDateTime>& lastReviewedAt, const Calendar& calendar)
{
    // An open window answers first; the lookup below matters only when window has found none.
    if (const std::optional<GoalReviewWindow> open = window(on, dates, state, lastReviewedAt, calendar))
        return open->reviewDate;
    // A dismissed window still names its date for a review the user starts
    // by hand while the window would have run.
    const QDateTime today = calendar.startOfDay(on);
    const QDateTime reviewDate = latestReviewDate(today, dates, calendar);
    const auto entry = state.records.find(dayKey(reviewDate, calendar));
    // A finished review is excluded even if it was dismissed earlier, so another review on the
    // same day is not dated to it again.
    if (entry != state.records.end() && entry->second.dismissed && !entry->second.finished
        && days(reviewDate, today, calendar) < openingDays)
        return reviewDate;
    return std::nullopt;
}

GoalReviewWindowState dismissing(const QDateTime& reviewDate, const GoalReviewWindowState& state,
    const Calendar& calendar)
{
    return marking(reviewDate, state, calendar, &GoalReviewWindowRecord::dismissed);
}

GoalReviewWindowState finishing(const QDateTime& reviewDate, const GoalReviewWindowState& state,
    const Calendar& calendar)
{
    return marking(reviewDate, state, calendar, &GoalReviewWindowRecord::finished);
}

}  // namespace GoalReviewWindows

namespace GoalReviewSchedule {

// Reads dates and windows from the store at each call, so changes made to a state but not yet
// saved are not seen.
bool isReviewOpen(const QDateTime& on, const std::optional<QDateTime>& lastReviewedAt,
    const PreferenceStore& defaults, const Calendar& calendar)
{
    return GoalReviewWindows::window(on, reviewDates(defaults), GoalReviewWindowState::load(defaults),
               lastReviewedAt, calendar)
        .has_value();
}

}  // namespace GoalReviewSchedule

}  // namespace wendril
