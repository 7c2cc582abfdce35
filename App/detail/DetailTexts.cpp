/*
 * Turns a task's dates, source app and age into the English phrases the panel shows, with no state
 * of its own. Day wording starts from the signed distance DayNavigation counts from the active
 * day, while the age is plain elapsed seconds. dateWithWeekday is the shared fallback of
 * deadlineDate and when, and providerName leans on repeatSource for the names the two have in
 * common.
 */
#include "detail/DetailTexts.h"

#include "days/DayNavigation.h"
#include "models/IntegrationProvider.h"
#include "rows/FollowUpDayPicker.h"

#include <cstdlib>

namespace wendril::detail::DetailTexts {

QString dateWithWeekday(const QDateTime& date, const QDateTime& now, const Calendar& calendar)
{
    // Seven days off falls on the active day's own weekday, so the bare name stops at six. With
    // Monday, March 3, 2025 active, March 9 gives "Sunday", March 10 gives "Mon, Mar 10" and New
    // Year's Day gives "Thu, Jan 1, 2026".
    const int days = std::abs(DayNavigation::daysFromActiveDay(date, now, calendar));
    if (days <= 6)
        return calendar.format(date, QStringLiteral("dddd"));
    const bool sameYear = calendar.day(date).year() == calendar.day(now).year();
    return calendar.format(date, QStringLiteral("ddd")) + QStringLiteral(", ")
        + calendar.format(date, sameYear ? QStringLiteral("MMM d") : QStringLiteral("MMM d, yyyy"));
}

QString deadlineDate(const QDateTime& date, const QDateTime& now, const Calendar& calendar)
{
    switch (DayNavigation::daysFromActiveDay(date, now, calendar)) {
    case -1:
        return QStringLiteral("Yesterday");
    case 0:
        return QStringLiteral("Today");
    case 1:
        return QStringLiteral("Tomorrow");
    default:
        return dateWithWeekday(date, now, calendar);
    }
}

// The order of the checks decides: Someday wins over a planned date, and hasValue is false just
// for "None". A past day gets no word of its own, so a task planned for yesterday, a Monday, reads
// "Monday" here, where deadlineDate says "Yesterday".
When when(const WendrilTask& task, const QDateTime& now, const Calendar& calendar)
{
    if (task.someday)
        return {QStringLiteral("archivebox.fill"), QStringLiteral("Someday"), true};
    if (!task.plannedAt)
        return {QStringLiteral("calendar"), QStringLiteral("None"), false};
    const int days = DayNavigation::daysFromActiveDay(*task.plannedAt, now, calendar);
    if (days == 1)
        return {QStringLiteral("calendar"), QStringLiteral("Tomorrow"), true};
    if (days != 0)
        return {QStringLiteral("calendar"), dateWithWeekday(*task.plannedAt, now, calendar), true};
    // The evening mark counts on the active day alone; a task planned for tomorrow with the same
    // mark has already returned "Tomorrow".
    if (task.pinnedType == 2)
        return {QStringLiteral("moon.fill"), QStringLiteral("This Evening"), true};
    return {QStringLiteral("star.fill"), QStringLiteral("Today"), true};
}

QString repeatSource(const WendrilTask& task)
{
    const auto provider = task.integrationProvider();
    if (!provider)
        return QStringLiteral("the source app");
    switch (*provider) {
    case IntegrationProvider::Todoist:
        return QStringLiteral("Todoist");
    case IntegrationProvider::TickTick:
        return QStringLiteral("TickTick");
    case IntegrationProvider::Linear:
        return QStringLiteral("Linear");
    case IntegrationProvider::Trello:
        return QStringLiteral("Trello");
    case IntegrationProvider::Things:
        return QStringLiteral("Things");
    case IntegrationProvider::GoogleCalendar:
        return QStringLiteral("Google Calendar");
    }
    // Reached when the value matches none of the cases. The switch has no default, so a compiler
    // can warn when a new provider lacks a name.
    return QStringLiteral("the source app");
}

QString providerName(const std::optional<QString>& integrationType)
{
    // A scratch task carries the slug through integrationProvider(), so slugs are read by the same
    // rule as on real tasks.
    WendrilTask task;
    task.integrationType = integrationType;
    const auto provider = task.integrationProvider();
    // Comparing an empty optional with a value is simply false, so this may come before the check
    // for no provider.
    if (provider == IntegrationProvider::Things)
        return QStringLiteral("Things 3");
    if (!provider)
        return QStringLiteral("Integration");
    return repeatSource(task);
}

bool sourceLinkOpens(const WendrilTask& task, bool thingsInstalled)
{
    const auto provider = task.integrationProvider();
    if (!provider || *provider == IntegrationProvider::GoogleCalendar)
        return false;
    if (!task.integrationId || task.integrationId->isEmpty())
        return false;
    return *provider != IntegrationProvider::Things || thingsInstalled;
}

std::optional<DeadlineStatus> deadlineStatus(const WendrilTask& task, const QDateTime& now, const Calendar& calendar)
{
    if (!task.dueAt || task.completed || task.canceled)
        return std::nullopt;
    if (task.isOverdue(now, calendar)) {
        const int n = std::abs(DayNavigation::daysFromActiveDay(*task.dueAt, now, calendar));
        // An overdue deadline can lie less than a whole day back, so 0 is shown as 1: n of 0 or 1
        // gives "Overdue by 1 day", 3 gives "Overdue by 3 days".
        const int shown = n < 2 ? 1 : n;
        return DeadlineStatus{
            QStringLiteral("Overdue by %1 day%2").arg(shown).arg(n >= 2 ? QStringLiteral("s") : QString()),
            DeadlineStatus::Tone::Danger};
    }
    if (calendar.day(*task.dueAt) == calendar.day(DayNavigation::activeDay(now, calendar)))
        return DeadlineStatus{QStringLiteral("Due today"), DeadlineStatus::Tone::Warning};
    return std::nullopt;
}

QString created(const QDateTime& createdAt, const QDateTime& now)
{
    const qint64 seconds = createdAt.secsTo(now);
    const qint64 span = std::llabs(seconds);
    struct Unit {
        qint64 seconds;
        const char* name;
    };
    // Must run from largest to smallest, since the loop stops at the first unit that fits. Months
    // and years are fixed at 30 and 365 days and the division drops the rest: 90 minutes give "1
    // hour", 364 days "12 months".
    static constexpr Unit units[] = {{365 * 86400, "year"}, {30 * 86400, "month"}, {7 * 86400, "week"},
        {86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
    QString amount = QStringLiteral("0 seconds");
    for (const Unit& unit : units) {
        if (span >= unit.seconds) {
            const qint64 n = span / unit.seconds;
            amount = QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit.name)).arg(n == 1 ? "" : "s");
            break;
        }
    }
    // A creation time ahead of now, as when two clocks differ, reads "Created in 2 hours"; equal
    // times give "Created 0 seconds ago".
    return QStringLiteral("Created ") + (seconds < 0 ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago"));
}

QString waiting(const QString& personName, const QString& followUpOn, const QDateTime& now, const Calendar& calendar)
{
    return personName + QStringLiteral(" \u00B7 ") + rows::FollowUpDayFormat::shortPhrase(followUpOn, now, calendar);
}

QString countPhrase(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 task") : QStringLiteral("%1 tasks").arg(count);
}

QString titleChangedElsewhere(const QString& otherTitle)
{
    // The title is inserted in a single arg pass, so a "%1" typed in it stays as it is.
    return QStringLiteral("The title was changed elsewhere to “%1” while you typed.").arg(otherTitle);
}

}  // namespace wendril::detail::DetailTexts
