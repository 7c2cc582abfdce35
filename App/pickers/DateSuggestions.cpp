/*
 * Reads a typed text in every form the pickers know and collects a row for each form that fits.
 * readTypedDay tries the forms in a fixed order, which is also the order of the rows, and they do
 * not exclude each other, so one text can give several. Reading gathers the rows and holds the
 * active day, worked out once, so that all rows of a reading count from the same day. The small
 * parsers answer with none when the text is not of their form, and the next form is tried.
 */
#include "pickers/DateSuggestions.h"

#include "days/DayFormats.h"
#include "days/DayNavigation.h"

#include <QRegularExpression>

#include <array>
#include <limits>

namespace wendril::pickers {

namespace {

// Matched in both directions by readTypedDay, so "eve" also covers longer texts such as "evening".
const std::array<QString, 3> eveningWords{
    QStringLiteral("this evening"), QStringLiteral("tonight"), QStringLiteral("eve")};

struct WeekdayName {
    const char* name;
    int number;
};
// Three letters already tell these names apart, so the order of the entries does not change what
// whenWeekday finds.
const std::array<WeekdayName, 14> whenWeekdays{{{"monday", 2}, {"mon", 2}, {"tuesday", 3}, {"tue", 3},
    {"wednesday", 4}, {"wed", 4}, {"thursday", 5}, {"thu", 5}, {"friday", 6}, {"fri", 6}, {"saturday", 7},
    {"sat", 7}, {"sunday", 1}, {"sun", 1}}};
const std::array<WeekdayName, 7> fullWeekdays{{{"sunday", 1}, {"monday", 2}, {"tuesday", 3}, {"wednesday", 4},
    {"thursday", 5}, {"friday", 6}, {"saturday", 7}}};
const std::array<WeekdayName, 7> shortWeekdays{
    {{"sun", 1}, {"mon", 2}, {"tue", 3}, {"wed", 4}, {"thu", 5}, {"fri", 6}, {"sat", 7}}};

// Qt counts 1 Monday to 7 Sunday. Every weekday number in this code starts at Sunday, so a Monday
// has to go from 1 to 2 before it is compared.
int sundayFirst(const QDate& day)
{
    return DayFormats::sundayFirstWeekday(day.dayOfWeek());
}

QString inDaysLabel(qint64 days)
{
    return QStringLiteral("In %1 day%2").arg(days).arg(days == 1 ? QString() : QStringLiteral("s"));
}

class Reading {
public:
    Reading(DateReader reader, const QDateTime& now, const Calendar& calendar)
        : reader_(reader), now_(now), calendar_(calendar),
          today_(calendar.day(DayNavigation::activeDay(now, calendar)))
    {
    }

    const QDate& today() const { return today_; }
    bool isWhen() const { return reader_ == DateReader::When; }
    std::optional<int> weekday(const QString& text) const
    {
        return isWhen() ? whenWeekday(text) : deadlineWeekday(text);
    }

    // The Deadline picker shows the calendar icon on every row, whatever icon is passed in.
    void add(const QString& icon, const QString& label, const QDate& day,
        DateSuggestionAction action = DateSuggestionAction::ScheduleDate)
    {
        const QDateTime start = calendar_.startOfDay(day);
        rows.push_back({QUuid::createUuid(), isWhen() ? icon : QStringLiteral("calendar"), label, relative(start),
            start, action});
    }
    // The date is the start of today even for Someday, so the action and not the date tells what
    // such a row means.
    void addWhenOnly(const QString& icon, const QString& label, const QString& relativeText, DateSuggestionAction action)
    {
        rows.push_back({QUuid::createUuid(), icon, label, relativeText, calendar_.startOfDay(today_), action});
    }
    // The weekday, day-of-month and month rows name the day in full in the
    // When picker, as "d MMM" in the Deadline picker.
    QString dayLabel(const QDate& day) const
    {
        return calendar_.format(calendar_.startOfDay(day),
            isWhen() ? QStringLiteral("dddd, MMM d") : QStringLiteral("d MMM"));
    }
    QString weekdayName(const QDate& day) const
    {
        return calendar_.format(calendar_.startOfDay(day), QStringLiteral("dddd"));
    }
    // Compares local days and not labels, since two forms may word the same day differently.
    bool listsDay(const QDate& day) const
    {
        for (const DateSuggestion& row : rows)
            if (calendar_.day(row.date) == day)
                return true;
        return false;
    }

    std::vector<DateSuggestion> rows;

private:
    QString relative(const QDateTime& start) const
    {
        return isWhen() ? relativeDayText(start, now_, calendar_) : calendar_.format(start, QStringLiteral("d MMM"));
    }

    DateReader reader_;
    QDateTime now_;
    // Held by reference, so the calendar has to outlive the Reading; readTypedDay keeps its
    // Reading on the stack.
    const Calendar& calendar_;
    QDate today_;
};

// A month and day this year, or next year once it has passed.
std::optional<QDate> comingMonthDay(const std::pair<int, int>& monthDay, const QDate& today)
{
    QDate day(today.year(), monthDay.first, monthDay.second);
    // monthAndDay lets any day up to 31 through, so "april 31" is turned away here.
    if (!day.isValid())
        return std::nullopt;
    // Typed on 10 March 2025, "march 5" means 5 March 2026, while "march 10" is still today.
    if (day < today)
        day = day.addYears(1);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

}  // namespace

// The name has to start with the text, so "frid" gives 6 and "fridge" none. The comparison is
// case-sensitive and expects lower case, as readTypedDay passes it. The trimming lets "next  fri"
// with two spaces be read, where the rest begins with a space.
std::optional<int> whenWeekday(const QString& text)
{
    QString trimmed = text;
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    if (trimmed.size() < 3)
        return std::nullopt;
    for (const WeekdayName& entry : whenWeekdays)
        if (QString::fromLatin1(entry.name).startsWith(trimmed))
            return entry.number;
    return std::nullopt;
}

// Here the text has to start with the abbreviation, the reverse of whenWeekday, and it is not
// trimmed: a leading space gives none. It expects lower case too.
std::optional<int> deadlineWeekday(const QString& text)
{
    for (const WeekdayName& entry : fullWeekdays)
        if (text == QLatin1String(entry.name))
            return entry.number;
    if (text.size() < 3)
        return std::nullopt;
    for (const WeekdayName& entry : shortWeekdays)
        if (text.startsWith(QLatin1String(entry.name)))
            return entry.number;
    return std::nullopt;
}

std::optional<QDate> nextWeekday(int weekday, const QDate& from)
{
    if (!from.isValid() || weekday < 1 || weekday > 7)
        return std::nullopt;
    // From a Wednesday (4), Monday (2) is -2 and becomes 5 days; Wednesday itself is 0 and becomes
    // 7, so the result is never `from`.
    int days = weekday - sundayFirst(from);
    if (days <= 0)
        days += 7;
    const QDate next = from.addDays(days);
    return next.isValid() ? std::optional(next) : std::nullopt;
}

QString relativeDayText(const QDateTime& day, const QDateTime& now, const Calendar& calendar)
{
    const int days = DayNavigation::daysFromActiveDay(day, now, calendar);
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Tomorrow");
    // Stops at six because the seventh day has the same weekday name as today.
    if (days <= 6)
        return calendar.format(day, QStringLiteral("dddd"));
    return calendar.format(day, QStringLiteral("d MMM"));
}

std::optional<qint64> wholeNumber(const QString& text)
{
    // The pattern settles the form, so the conversion below can fail just on size: twenty nines
    // match but give none.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = (text.startsWith(u'+') ? text.mid(1) : text).toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

std::optional<std::pair<int, int>> monthAndDay(const QString& text, bool shortNames)
{
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z]+) +([0-9]{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(1);
    for (int month = 1; month <= 12; ++month) {
        const QString known = shortNames ? DayFormats::shortMonthName(month) : DayFormats::monthName(month);
        // The whole name has to match, so "marc 5" is neither a full nor a short month.
        if (name.compare(known, Qt::CaseInsensitive) == 0) {
            const int day = match.captured(2).toInt();
            // Two digits allow 0 and 32 to 99, which no month has. Whether this month has the day
            // is left to comingMonthDay.
            if (day < 1 || day > 31)
                return std::nullopt;
            return std::pair(month, day);
        }
    }
    return std::nullopt;
}

std::vector<DateSuggestion> readTypedDay(
    DateReader reader, const QString& text, const QDateTime& now, const Calendar& calendar)
{
    const QString trimmed = text.trimmed();
    const QString key = trimmed.toLower();
    // Every word starts with the empty string, so without this an empty field would list Today,
    // Tomorrow and more.
    if (key.isEmpty())
        return {};
    Reading reading(reader, now, calendar);
    const QDate& today = reading.today();

    if (reading.isWhen()) {
        for (const QString& word : eveningWords) {
            // A beginning such as "ton" fits, and so does a longer text such as "tonight at 8".
            // "t" fits both "this evening" and "tonight"; the break keeps that to one row.
            if (word.startsWith(key) || key.startsWith(word)) {
                reading.addWhenOnly(QStringLiteral("moon.fill"), QStringLiteral("This Evening"),
                    QStringLiteral("Today"), DateSuggestionAction::ThisEvening);
                break;
            }
        }
        if (QStringLiteral("someday").startsWith(key))
            reading.addWhenOnly(QStringLiteral("archivebox"), QStringLiteral("Someday"), QStringLiteral("No date"),
                DateSuggestionAction::Someday);
    }
    if (QStringLiteral("today").startsWith(key))
        reading.add(QStringLiteral("star.fill"), QStringLiteral("Today"), today);
    if (QStringLiteral("tomorrow").startsWith(key))
        reading.add(QStringLiteral("calendar"), QStringLiteral("Tomorrow"), today.addDays(1));

    // The key is trimmed, so a text that gets in here has something after the space. The rest is
    // never empty and cannot match "week" by being nothing.
    if (key.startsWith(QLatin1String("next "))) {
        const QString rest = key.mid(5);
        if (const auto weekday = reading.weekday(rest))
            if (const auto day = nextWeekday(*weekday, today))
                reading.add(QStringLiteral("calendar"), QStringLiteral("Next ") + reading.weekdayName(*day), *day);
        // Next week is its Monday; typed on a Monday, it is seven days ahead.
        if (QStringLiteral("week").startsWith(rest))
            if (const auto monday = nextWeekday(2, today))
                reading.add(QStringLiteral("calendar"), QStringLiteral("Next Week"), *monday);
    }

    if (key.startsWith(QLatin1String("in "))) {
        const QStringList pieces = key.mid(3).split(u' ', Qt::SkipEmptyParts);
        // "in 3" and "in 3 d…" count days; "in 3 weeks" is not read as days.
        const QString unit = pieces.mid(1).join(u' ');
        if (!pieces.isEmpty() && (unit.isEmpty() || QStringLiteral("days").startsWith(unit)))
            if (const auto days = wholeNumber(pieces.front()); days && *days >= 1) {
                // A count at or beyond the int maximum becomes an invalid date, which the next
                // check drops without a row.
                const QDate day = *days < std::numeric_limits<int>::max() ? today.addDays(*days) : QDate();
                if (day.isValid())
                    reading.add(QStringLiteral("calendar"), inDaysLabel(*days), day);
            }
    }

    if (const auto weekday = reading.weekday(key))
        if (const auto day = nextWeekday(*weekday, today); day && !reading.listsDay(*day))
            reading.add(QStringLiteral("calendar"), reading.weekdayName(*day), *day);

    // A bare number is read twice, as a count of days and as a day of the month. On 10 March, "12"
    // offers 22 March and 12 March; "5" offers 15 March and, the 5th being over, 5 April.
    if (const auto number = wholeNumber(key); number && *number >= 1 && *number <= 99) {
        reading.add(QStringLiteral("calendar"), inDaysLabel(*number), today.addDays(*number));
        if (*number <= 31) {
            QDate day(today.year(), today.month(), int(*number));
            if (day.isValid()) {
                if (day < today)
                    day = day.addMonths(1);
                // addMonths shortens a day the next month lacks: on 31 January, "30" would land on
                // the last day of February. Such a day is not the one typed and gets no row.
                if (day.day() == *number)
                    reading.add(QStringLiteral("calendar"), reading.dayLabel(day), day);
            }
        }
    }

    if (const auto monthDay = monthAndDay(trimmed, false))
        if (const auto day = comingMonthDay(*monthDay, today))
            reading.add(QStringLiteral("calendar"), reading.dayLabel(*day), *day);
    // May is spelled alike in full and in short, so "may 5" matches both readings; listsDay keeps
    // it to one row.
    if (const auto monthDay = monthAndDay(trimmed, true))
        if (const auto day = comingMonthDay(*monthDay, today); day && !reading.listsDay(*day))
            reading.add(QStringLiteral("calendar"), reading.dayLabel(*day), *day);

    // rows is a member of a local object, which a plain return would copy.
    return std::move(reading.rows);
}

}  // namespace wendril::pickers
