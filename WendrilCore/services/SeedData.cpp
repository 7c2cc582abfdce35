/*
 * Fills an empty database with sample tasks and calendar events placed around the current day. The
 * task and calendar seeders each check their own table first, so one can run without the other,
 * and neither adds to a table that has rows. Both log database errors instead of passing them on.
 * Every date is derived from the given clock and calendar, so the sample looks current whenever it
 * is created. Two further checks decide whether seeding was asked for and whether development
 * credentials may be written; the seeders do not consult them, so the caller must.
 */
#include "services/SeedData.h"

#include "days/DayNavigation.h"
#include "models/ScheduleChangeDetails.h"
#include "diagnostics/Logging.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "sql/SqlText.h"
#include "sql/SqlTraits.h"

#include <QStringList>

namespace wendril {

namespace {

using Values = std::vector<SqlValue>;

// One INSERT of several rows, every value bound.
void insert(Database& db, const QString& table, const QStringList& columns, const std::vector<Values>& rows)
{
    // Tuples and arguments grow in the same row order, which ties each placeholder to its value. A
    // row must have one value per column; the assertion checks this in debug builds only.
    QStringList tuples;
    Arguments arguments;
    for (const Values& row : rows) {
        Q_ASSERT(row.size() == size_t(columns.size()));
        tuples << u'(' + SqlText::placeholders(columns.size()) + u')';
        arguments.insert(arguments.end(), row.begin(), row.end());
    }
    // Table and column names are joined into the statement as text because SQL cannot bind them,
    // so they must stay constants of the code. At least one row is needed, or nothing would follow
    // VALUES.
    db.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES ") + tuples.join(QStringLiteral(", ")),
        arguments);
}

// moments() fills this by position, so a field that is added or moved here needs the same change
// in its return statement.
struct Moments {
    SqlValue now, today, yesterday, tomorrow, twoDaysAgo, threeDaysAgo, inTwoDays, lastWeek, nextWeek, yMorning, yNoon,
        yEvening;
    // The two plan days the history names, for its details.
    QDateTime todayStart, yesterdayStart;
};

// The sample's moments in the database's own date text, so day queries
// compare them like any other stored time.
Moments moments(const QDateTime& now, const Calendar& calendar)
{
    // Day offsets start from the calendar's midnight, not from the current time, so all but `now`
    // and yesterday's three hours fall on the start of a day.
    const QDateTime today = calendar.startOfDay(now);
    // The calendar does the day step; plain date arithmetic is used only if it gives no result.
    const auto day = [&](int days) { return calendar.startOfDayAfter(today, days).value_or(today.addDays(days)); };
    const QDateTime yesterday = day(-1);
    const auto text = [](const QDateTime& moment) { return SqlValue(RowTimestamp::format(moment)); };
    // "Last week" and "next week" are five days back and five days ahead. Yesterday's morning,
    // noon and evening lie 8, 12 and 21 hours after that day began.
    return {text(now), text(today), text(yesterday), text(day(1)), text(day(-2)), text(day(-3)), text(day(2)),
        text(day(-5)), text(day(5)), text(yesterday.addSecs(8 * 3600)), text(yesterday.addSecs(12 * 3600)),
        text(yesterday.addSecs(21 * 3600)), today, yesterday};
}

// Parents are inserted before the rows that name them: folders, then goals and projects, then
// tasks, and the activity log last. The ids are fixed texts that later rows repeat, so renaming
// one means changing each place that refers to it.
void seedTasks(Database& db, const Moments& t)
{
    const SqlValue null;
    // The three target percentages add up to 100; Inbox has neither a target nor a position.
    insert(db, QStringLiteral("folder"), {"id", "name", "percentage", "sort_index", "created_at"},
        {{"f-work", "Work", 40, 1, t.now}, {"f-health", "Health", 30, 2, t.now},
            {"f-personal", "Personal", 30, 3, t.now}, {"f-inbox", "Inbox", null, null, t.now}});

    // Three goals are open and one is done; only the done one has a closing time. Unlike the
    // tasks, goals are stored with is_new and is_dirty set to 1.
    insert(db, QStringLiteral("goal"),
        {"id", "description", "folder_id", "status", "year", "is_focus", "sort_index", "closed_at", "created_at", "is_new",
            "is_dirty"},
        {{"g-work", "Ship Wendril v2 to production this quarter", "f-work", "open", 2026, 1, 1, null, t.now, 1, 1},
            {"g-health", "Run a half marathon in September", "f-health", "open", 2026, 1, 2, null, t.now, 1, 1},
            {"g-personal", "Read 12 books this year", "f-personal", "open", 2026, 0, 3, null, t.now, 1, 1},
            {"g-spanish", "Hold a 10-minute conversation in Spanish", "f-personal", "done", 2026, 0, 4, t.now, t.now, 1,
                1}});

    // Both project inserts share this list. The second appends two columns, so its extra values
    // must come at the end of each row.
    const QStringList projectColumns{"id", "name", "folder_id", "color", "sort_index", "completed", "archived",
        "created_at"};
    insert(db, QStringLiteral("project"), projectColumns,
        {{"p-wendril", "Wendril App", "f-work", "#4B7CF3", 1, 0, 0, t.now},
            {"p-client", "Client Project", "f-work", "#10b981", 2, 0, 0, t.now},
            {"p-running", "Running Plan", "f-health", "#f59e0b", 1, 0, 0, t.now}});
    insert(db, QStringLiteral("project"), projectColumns + QStringList{"integration_type", "integration_id"},
        {{"p-things", "Things Import", "f-personal", "#4B7CF3", 1, 0, 0, t.now, "things", "THINGS-UUID-1"},
            {"p-todoist", "Todoist Import", "f-work", "#ef4444", 3, 0, 0, t.now, "todoist", "100001"},
            {"p-ticktick", "TickTick Import", "f-work", "#10b981", 4, 0, 0, t.now, "ticktick", "tt-abc"},
            {"p-linear", "Linear Issues", "f-work", "#8b5cf6", 5, 0, 0, t.now, "linear", "lin-abc"},
            {"p-trello", "Trello Board", "f-personal", "#0ea5e9", 2, 0, 0, t.now, "trello", "trl-abc"}});

    // Every task: not archived, cancelled, dirty or new; the group's own
    // columns follow.
    const QStringList base{"archived", "canceled", "is_dirty", "is_new", "someday", "completed"};
    // Puts the six shared values in front of each row, in the order of `base`. The rows are taken
    // by value because they are changed here.
    const auto tasks = [&](const QStringList& columns, std::vector<Values> rows, bool someday = false) {
        for (Values& row : rows) {
            // The completed flag is derived from completed_at, so the two cannot disagree: t-bc1
            // has a completion time and gets 1, t-o1 has null there and gets 0. A group without
            // that column is open throughout, and the lookup of its index is never reached.
            const bool completed = columns.contains(QStringLiteral("completed_at"))
                && !row[size_t(columns.indexOf(QStringLiteral("completed_at")))].isNull();
            row.insert(row.begin(), {0, 0, 0, 0, someday ? 1 : 0, completed ? 1 : 0});
        }
        insert(db, QStringLiteral("task"), base + columns, rows);
    };
    const QString project = QStringLiteral("Project");
    const QString folder = QStringLiteral("Folder");

    // Positions 6 and 7 place the imported tasks behind the plain tasks of the same pinned_type
    // for today, which use 0 to 4.
    tasks({"id", "title", "parentable_id", "parentable_type", "integration_type", "integration_id", "planned_at",
              "created_at", "pinned_type", "sort_index_pinned"},
        {{"t-int1", "Things: water the plants", "p-things", project, "things", "THINGS-TASK-1", t.today, t.yesterday, 1,
             6},
            {"t-int2", "Todoist: renew car insurance", "p-todoist", project, "todoist", "200001", t.today, t.yesterday,
                1, 7}});
    // These have pinned_type 0, the Big 3, at positions 1 to 3. Only the first also has a due
    // date.
    tasks({"id", "title", "description", "parentable_id", "parentable_type", "planned_at", "due_at", "created_at",
              "completed_at", "pinned_type", "sort_index_pinned"},
        {{"t-b1", "Ship Wendril v2 design system", "Finalize all tokens and components", "p-wendril", project, t.today,
             t.tomorrow, t.lastWeek, null, 0, 1},
            {"t-b2", "Review client proposal", null, "p-client", project, t.today, null, t.yesterday, null, 0, 2},
            {"t-b3", "Morning run — 5K", null, "p-running", project, t.today, null, t.lastWeek, null, 0, 3}});
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "created_at", "completed_at", "pinned_type",
              "sort_index_pinned"},
        {{"t-bc1", "Completed: Write unit tests", "p-wendril", project, t.today, t.yesterday, t.today, 1, 0},
            {"t-o1", "Reply to team Slack thread", "f-work", folder, t.today, t.yesterday, null, 1, 1},
            {"t-o2", "Buy groceries", "f-personal", folder, t.today, t.today, null, 1, 2},
            {"t-o3", "Schedule dentist appointment", null, null, t.today, t.lastWeek, null, 1, 3},
            {"t-o4", "Update project README", "p-wendril", project, t.today, t.yesterday, null, 1, 4}});
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "created_at", "pinned_type",
              "sort_index_pinned"},
        {{"t-e1", "Read 30 pages", "f-personal", folder, t.today, t.lastWeek, 2, 1},
            {"t-e2", "Journal — gratitude practice", null, null, t.today, t.lastWeek, 2, 2}});
    // These have no planned day. Three have no parent at all and two sit in the Inbox folder, so
    // both forms of an unsorted task occur.
    tasks({"id", "title", "parentable_id", "parentable_type", "created_at"},
        {{"t-i1", "Look into new CI pipeline", null, null, t.today},
            {"t-i2", "Book flights for conference", null, null, t.yesterday},
            {"t-i3", "Research meal prep services", null, null, t.lastWeek},
            {"t-i4", "TickTick import: renew passport", "f-inbox", folder, t.yesterday},
            {"t-i5", "TickTick import: compare gym memberships", "f-inbox", folder, t.lastWeek}});
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "due_at", "created_at"},
        {{"t-u1", "Prepare sprint retro", "p-wendril", project, t.tomorrow, null, t.yesterday},
            {"t-u2", "Quarterly review prep", "f-work", folder, t.nextWeek, t.nextWeek, t.lastWeek}});
    // The trailing `true` sets the someday flag for the whole group; someday_at is a separate
    // column and is given in each row.
    tasks({"id", "title", "parentable_id", "parentable_type", "created_at", "someday_at"},
        {{"t-s1", "Learn Qt Widgets animations deep dive", "p-wendril", project, t.lastWeek, t.lastWeek},
            {"t-s2", "Set up home office standing desk", "f-personal", folder, t.lastWeek, t.yesterday}},
        true);
    // Finished tasks outside any section: one planned for and completed yesterday, one completed
    // today without ever having a planned day.
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "created_at", "completed_at"},
        {{"t-c1", "Fix auth redirect bug", "p-wendril", project, t.yesterday, t.lastWeek, t.yesterday},
            {"t-c2", "Weekly grocery run", "f-personal", folder, null, t.yesterday, t.today}});
    // Both the planned day and the due date are past. The first is still pinned to a section, the
    // second is not, which is why its last two values are null.
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "due_at", "created_at", "pinned_type",
              "sort_index_pinned"},
        {{"t-od1", "Overdue: Submit expense report", "f-work", folder, t.threeDaysAgo, t.twoDaysAgo, t.lastWeek, 1, 5},
            {"t-od2", "Overdue: Call insurance company", "f-personal", folder, t.yesterday, t.threeDaysAgo, t.lastWeek,
                null, null}});
    // Due soon but not planned: tomorrow and in two days.
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "due_at", "created_at"},
        {{"t-d1", "Renew SSL certificate for wendril.app", "p-wendril", project, null, t.tomorrow, t.lastWeek},
            {"t-d2", "Send Q3 budget draft to accountant", "f-work", folder, null, t.inTwoDays, t.lastWeek}});
    // Without any date. The titles suit the half-marathon goal, but no column links them to it.
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "due_at", "created_at"},
        {{"t-g1", "Long training run — 15K (half-marathon build)", "p-running", project, null, null, t.lastWeek},
            {"t-g2", "Book Sunday long-run route + hydration plan", "p-running", project, null, null, t.lastWeek}});
    // Yesterday's plan with its different outcomes: t-y1 was finished at noon, t-y2 was moved to
    // today, and the other three were left open on yesterday. The log rows below tell the same
    // story and must change along with these.
    tasks({"id", "title", "parentable_id", "parentable_type", "planned_at", "created_at", "completed_at", "pinned_type",
              "sort_index_pinned"},
        {{"t-y1", "Write launch announcement", "p-wendril", project, t.yesterday, t.lastWeek, t.yNoon, 0, 1},
            {"t-y2", "Prepare investor deck", "p-client", project, t.today, t.lastWeek, null, 1, 1},
            {"t-y3", "Stretch routine", "p-running", project, t.yesterday, t.lastWeek, null, 2, 1},
            {"t-y4", "Send invoice to Acme", "p-client", project, t.yesterday, t.lastWeek, null, 1, 5},
            {"t-y5", "Refactor sync retry logic", "p-wendril", project, t.yesterday, t.lastWeek, null, 1, 6}});

    // The plan-day history in the form every schedule write records (a first
    // scheduling's "from" is "nil"), so a past day's plan reads back from it.
    const auto details = [](const std::optional<QDateTime>& from, const QDateTime& to) {
        return SqlValue(ScheduleChangeDetails::json(from, to));
    };
    const QDateTime yesterday = t.yesterdayStart;
    // t-y2 has two entries: first scheduled for yesterday in the morning, then moved from
    // yesterday to today in the evening. Its task row knows only today, so yesterday's plan can
    // list it only through this history. The second entry's "from" must equal the first one's "to"
    // for the chain to hold.
    insert(db, QStringLiteral("activity_log"),
        {"id", "task_id", "action", "actor", "context", "details", "timestamp", "is_synced"},
        {{"al-y1", "t-y1", "scheduled", "user", "manual", details(std::nullopt, yesterday), t.yMorning, 0},
            {"al-y2a", "t-y2", "scheduled", "user", "manual", details(std::nullopt, yesterday), t.yMorning, 0},
            {"al-y2b", "t-y2", "scheduled", "user", "manual", details(yesterday, t.todayStart), t.yEvening, 0},
            {"al-y3", "t-y3", "scheduled", "user", "manual", details(std::nullopt, yesterday), t.yMorning, 0},
            {"al-y4", "t-y4", "scheduled", "user", "manual", details(std::nullopt, yesterday), t.yMorning, 0},
            {"al-y5", "t-y5", "scheduled", "user", "manual", details(std::nullopt, yesterday), t.yMorning, 0}});
}

// Counts rows of every kind, so a table that holds only trashed or completed tasks is not empty.
// Database errors pass through to the caller.
bool isEmpty(DatabaseWriter& writer, const QString& table)
{
    return writer.read([&](Database& db) {
        return db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM ") + table).value_or(0) == 0;
    });
}

}  // namespace

// The argument must match exactly, and on its own it is not enough: the environment must be
// Development or the caller must have marked the launch as such.
bool SeedData::isRequested(const QStringList& arguments, AppEnvironment environment, bool markedAsDevelopment)
{
    return arguments.contains(QStringLiteral("--seed-data"))
        && (environment == AppEnvironment::Development || markedAsDevelopment);
}

// Stricter than isRequested: the development mark does not help here, only the environment itself
// counts. A token that is already stored is never replaced.
std::optional<SeedData::Credentials> SeedData::credentialsToWrite(
    bool seedRequested, AppEnvironment environment, bool tokenStored, const QString& tokenSettingValue)
{
    if (!seedRequested || environment != AppEnvironment::Development || tokenStored)
        return std::nullopt;
    // A setting of blanks only counts as missing, and surrounding blanks do not become part of the
    // token.
    const QString token = tokenSettingValue.trimmed();
    if (token.isEmpty()) {
        qCWarning(logAuth).noquote() << "--seed-data: no development token in" << tokenSetting
                                     << "- the launch stays signed out";
        return std::nullopt;
    }
    return Credentials{token, QString::fromLatin1(seedUserId), QString::fromLatin1(seedEmail)};
}

void SeedData::seedTasksIfEmpty(DatabaseWriter& db, const Clock& clock, const Calendar& calendar)
{
    try {
        if (!isEmpty(db, QStringLiteral("task")))
            return;
        // The clock is read once, before the write, so all rows share the same moments even if
        // midnight passes meanwhile.
        const Moments t = moments(clock.now(), calendar);
        db.write([&](Database& database) { seedTasks(database, t); });
        // The counts in this message are written by hand and must follow the rows above; Inbox is
        // one of the 4 pillars.
        qCInfo(logDatabase) << "SeedData: seeded sample tasks, 4 pillars, 8 projects and 4 goals";
    } catch (const std::exception& error) {
        qCCritical(logDatabase).noquote() << "SeedData.seedTasksIfEmpty error:" << error.what();
    }
}

// True as soon as one of the two tables is empty, since either seeder would then have work. It
// only reads and writes nothing.
bool SeedData::wouldSeed(DatabaseWriter& db)
{
    try {
        return isEmpty(db, QStringLiteral("task")) || isEmpty(db, QStringLiteral("calendarEvent"));
    } catch (const std::exception&) {
        // If the tables cannot be read the answer is also true, so true means seeding may happen,
        // not that it will.
        return true;
    }
}

void SeedData::seedCalendarEventsIfEmpty(DatabaseWriter& db, const Clock& clock, const Calendar& calendar)
{
    try {
        if (!isEmpty(db, QStringLiteral("calendarEvent")))
            return;
        const QDateTime today = calendar.startOfDay(clock.now());
        // Sets a wall-clock time in the calendar's zone instead of adding hours to midnight, so
        // 9:00 stays 9:00 on a day when the clocks change.
        const auto at = [&](int hours, int minutes = 0) {
            const QTime time(hours, minutes);
            return SqlValue(RowTimestamp::format(QDateTime(today.date(), time, calendar.timeZone())));
        };
        const SqlValue null;
        db.write([&](Database& database) {
            // An all-day event carries its day in start_date and leaves start and end null; timed
            // events do the reverse. The client call ends at 12:00 just as lunch begins, which
            // gives two events that touch without overlapping.
            insert(database, QStringLiteral("calendarEvent"),
                {"id", "summary", "start_at", "end_at", "all_day", "start_date", "status", "calendar_name",
                    "calendar_color"},
                {{"ce-0", "Alpha feedback week — owner screenshots due", null, null, 1,
                     DayNavigation::dayString(today, calendar), "confirmed", "Personal", "#f59e0b"},
                    {"ce-1", "Team standup", at(9), at(9, 30), 0, null, "confirmed", "Work", "#4B7CF3"},
                    {"ce-2", "Client call", at(11), at(12), 0, null, "confirmed", "Work", "#10b981"},
                    {"ce-3", "Lunch", at(12), at(13), 0, null, "confirmed", "Personal", "#f59e0b"},
                    {"ce-4", "Sprint review", at(15), at(16), 0, null, "confirmed", "Work", "#4B7CF3"},
                    {"ce-5", "Evening sync with US team", at(20), at(20, 45), 0, null, "confirmed", "Work",
                        "#10b981"}});
        });
        qCInfo(logDatabase) << "SeedData: seeded 6 calendar events";
    } catch (const std::exception& error) {
        qCCritical(logDatabase).noquote() << "SeedData.seedCalendarEventsIfEmpty error:" << error.what();
    }
}

}  // namespace wendril
