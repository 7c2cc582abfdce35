/*
 * Loads the active day's candidate tasks, reduces them to id, title and deadline, and writes them
 * as a text block for the planning context. `fetch` supplies the items and `contextBlock` renders
 * them without touching the database. `dayPhrase` stands apart and words a day by its distance
 * from the active day.
 */
#include "planning/DatedCandidates.h"

#include "database/TaskRequests.h"
#include "days/DayNavigation.h"

#include <QStringList>

namespace wendril::DatedCandidates {

namespace {

// Every character the platform counts as a line break becomes one blank, so a
// title always stays on its own line of the block.
QString onOneLine(QString title)
{
    // The title is a by-value copy, so the caller's stays unchanged; a carriage return plus line
    // feed becomes two blanks.
    for (QChar& character : title) {
        switch (character.unicode()) {
        case 0x000A:  // line feed
        case 0x000B:  // line tabulation
        case 0x000C:  // form feed
        case 0x000D:  // carriage return
        case 0x0085:  // next line
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
            character = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    return title;
}

}  // namespace

Item::Item(QString id, QString title, std::optional<QDateTime> dueAt)
    : id(std::move(id)), title(std::move(title)), dueAt(std::move(dueAt))
{
}

Item::Item(const WendrilTask& task) : Item(task.id, task.title, task.dueAt) {}

std::vector<Item> fetch(Database& db, const QDateTime& activeDay, const Calendar& calendar)
{
    const QDateTime dayStart = calendar.startOfDay(activeDay);
    const std::optional<QDateTime> dayEnd = DayNavigation::nextDayStart(activeDay, calendar);
    // Without both bounds there is no range to query; the empty result then reads as the none line
    // in `contextBlock`.
    if (!dayStart.isValid() || !dayEnd)
        return {};
    std::vector<Item> items;
    for (const WendrilTask& task : TaskRequests::candidatesRequest(dayStart, *dayEnd, true, calendar).fetchAll(db))
        items.emplace_back(task);
    return items;
}

QString contextBlock(const std::vector<Item>& items, const Calendar& calendar)
{
    if (items.empty())
        return QString::fromLatin1(noneLine);
    QStringList lines{QString::fromLatin1(headerLine)};
    for (const Item& item : items) {
        QStringList details;
        if (item.dueAt)
            details << QStringLiteral("due ") + DayNavigation::dayString(*item.dueAt, calendar);
        details << QStringLiteral("id: ") + item.id;
        lines << QStringLiteral("  - \"") + onOneLine(item.title) + QStringLiteral("\" (")
                + details.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    return lines.join(QLatin1Char('\n'));
}

QString dayPhrase(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    // A distance the calendar cannot give counts as 0 and so reads "today".
    const int days = calendar.daysBetween(activeDay, day).value_or(0);
    if (days == 0)
        return QStringLiteral("today");
    const QDateTime start = calendar.startOfDay(day);
    // With Monday active, Sunday is 6 days ahead and gets its name; the next Monday, at 7, would
    // share the active day's name, so it gets a date, as past days do.
    if (days >= 1 && days <= 6)
        return calendar.format(start, QStringLiteral("dddd"));
    return calendar.format(start, QStringLiteral("d MMM"));
}

}  // namespace wendril::DatedCandidates
