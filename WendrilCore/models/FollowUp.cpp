/*
 * Holds the behaviour of follow-ups: state texts, decoding fallbacks, day arithmetic and name
 * suggestions. Days travel as "yyyy-MM-dd" texts and become moments only while days are being
 * added, with the calendar passed in by the caller. Suggestions reuse the same name rule that the
 * day and name helpers offer to callers, so a name it rejects is never suggested.
 */
#include "models/FollowUp.h"

#include "coding/Graphemes.h"
#include "coding/Hashing.h"

#include "days/DayNavigation.h"
#include "platform/Clock.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>

namespace wendril {

namespace FollowUpStates {

QString rawValue(FollowUpState state)
{
    switch (state) {
    case FollowUpState::Open: return QStringLiteral("open");
    case FollowUpState::Done: return QStringLiteral("done");
    case FollowUpState::Cancelled: return QStringLiteral("cancelled");
    }
    // Only a value outside the enum gets here, and it is written as open.
    return QStringLiteral("open");
}

std::optional<FollowUpState> fromRawValue(const QString& raw)
{
    // Compares with `rawValue`, so each spelling is kept in one place. "Open" and "canceled" both
    // give nothing.
    for (FollowUpState state : allCases) {
        if (raw == rawValue(state))
            return state;
    }
    return std::nullopt;
}

}  // namespace FollowUpStates

FollowUpState ValueCodec<FollowUpState>::read(const FieldInput& in)
{
    const QString raw = Kinds::text(in);
    if (std::optional<FollowUpState> state = FollowUpStates::fromRawValue(raw))
        return *state;
    // No value is returned after this call, so `fail` must not come back.
    in.fail(QStringLiteral("\"%1\" is not a follow-up state").arg(raw));
}

QDateTime FollowUpCodecs::TimestampOrNow::read(const FieldInput& in)
{
    if (std::optional<QDateTime> moment = LenientTimestamp::read(in))
        return *moment;
    // Decoding the same input again gives a later time, which also moves the follow-up forward in
    // `FollowUpPeople::history`.
    return Clock::system().now();
}

bool FollowUp::isDue(const QString& day) const
{
    // Day strings order as texts in calendar order.
    return isOpen() && followUpOn <= day;
}

QString FollowUp::returnRowTitle(const QString& taskTitle) const
{
    return returnRowTitlePrefix + personName + returnRowTitleSeparator + taskTitle;
}

bool FollowUp::hasSamePushedContent(const FollowUp& other) const
{
    // Local flags, `updatedAt` and `createSentAt` are left out, since they can differ without
    // there being anything new to push.
    return taskId == other.taskId && personName == other.personName && followUpOn == other.followUpOn
        && state == other.state && note == other.note && deletedAt == other.deletedAt;
}

size_t qHash(const FollowUp& followUp, size_t seed)
{
    return Coding::hash(followUp, seed);
}

namespace FollowUpRules {

namespace {

int daysInMonth(int year, int month)
{
    switch (month) {
    // Century years are leap only when divisible by 400: 1900 has 28 days, 2000 has 29, and so
    // does year 0.
    case 2: return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    default: return 31;
    }
}

QString dayStringAfter(const QDateTime& dayStart, int days, const Calendar& calendar)
{
    // If the calendar can't find the later day, the start day itself is returned, unshifted.
    return DayNavigation::dayString(calendar.startOfDayAfter(dayStart, days).value_or(dayStart), calendar);
}

}  // namespace

std::optional<QString> normalizedPersonName(const QString& raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty() || Graphemes::longerThan(trimmed, maxPersonNameLength))
        return std::nullopt;
    return trimmed;
}

bool isValidDay(const QString& day)
{
    // Ten characters in pieces of 4, 2 and 2 leave room for just the two dashes, and four digits
    // at most can't overflow an int. "2023-02-29" passes the shape tests and fails on the month's
    // length.
    if (day.size() != 10)
        return false;
    const QStringList pieces = day.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (pieces.size() != 3 || pieces[0].size() != 4 || pieces[1].size() != 2 || pieces[2].size() != 2)
        return false;
    int numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        for (const QChar c : pieces[i]) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            numbers[i] = numbers[i] * 10 + (c.unicode() - '0');
        }
    }
    const auto [year, month, dayOfMonth] = numbers;
    return month >= 1 && month <= 12 && dayOfMonth >= 1 && dayOfMonth <= daysInMonth(year, month);
}

QString defaultDay(const QDateTime& date, int daysOut, const Calendar& calendar)
{
    return dayStringAfter(DayNavigation::activeDay(date, calendar), daysOut, calendar);
}

QString dayAfter(const QString& day, int daysOut, const QDateTime& now, const Calendar& calendar)
{
    if (!isValidDay(day))
        return defaultDay(now, daysOut, calendar);
    const std::optional<QDateTime> start = DayNavigation::date(day, calendar);
    if (!start)
        return defaultDay(now, daysOut, calendar);
    const QDateTime active = DayNavigation::activeDay(now, calendar);
    // With 7 days out and an active day of 2024-03-10, a chase day of 2024-03-01 gives 2024-03-17,
    // and one of 2024-03-20 gives 2024-03-27.
    return dayStringAfter(std::max(*start, active), daysOut, calendar);
}

QString chaseDay(const QString& day, const std::optional<QString>& picked, const QDateTime& now,
    const Calendar& calendar)
{
    if (picked)
        return *picked;
    return dayAfter(day, defaultDaysOut, now, calendar);
}

}  // namespace FollowUpRules

namespace FollowUpPeople {

// Done, cancelled and deleted follow-ups count too, as nothing here looks at the state.
QStringList history(const std::vector<FollowUp>& followUps, int limit)
{
    // Sorts pointers into the caller's vector, so the records are neither copied nor reordered.
    std::vector<const FollowUp*> newestFirst;
    newestFirst.reserve(followUps.size());
    for (const FollowUp& followUp : followUps)
        newestFirst.push_back(&followUp);
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const FollowUp* a, const FollowUp* b) {
        if (a->createdAt != b->createdAt)
            return a->createdAt > b->createdAt;
        return a->id > b->id;
    });

    QStringList names;
    QSet<QString> taken;  // lower-cased
    for (const FollowUp* followUp : newestFirst) {
        // Tested before each name is added, so a limit of zero or less gives an empty list.
        if (names.size() >= limit)
            break;
        const std::optional<QString> name = FollowUpRules::normalizedPersonName(followUp->personName);
        if (!name)
            continue;
        const QString key = name->toLower();
        if (taken.contains(key))
            continue;
        // The newest use comes first and claims the key, so "anna" after a newer "Anna" is
        // dropped.
        taken.insert(key);
        names << *name;
    }
    return names;
}

QStringList matches(const QString& query, const QStringList& names)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return names;
    QStringList prefixed;
    QStringList containing;
    for (const QString& name : names) {
        const QString lowered = name.toLower();
        // A name goes into one group only. The query "an" on Dan, Anna, Bob gives Anna, then Dan.
        if (lowered.startsWith(needle))
            prefixed << name;
        else if (lowered.contains(needle))
            containing << name;
    }
    return prefixed + containing;
}

}  // namespace FollowUpPeople

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::FollowUp);
