/*
 * Checks how backlog tasks are sorted into an inbox column and one column per pillar, and how wide
 * and high such columns are. Small builders make pillars, projects and tasks around one fixed
 * active day in Berlin time. BacklogColumnBuilder::build turns them into columns, and describe
 * flattens those to text, so one comparison covers column order, grouping and task order. The
 * candidate rule and the list of visible ids are also tested directly. The ColumnFocusLayout tests
 * need only numbers.
 */
#include "planning/BacklogColumns.h"

#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendril {
namespace {

// Globals in one source file are initialized from top to bottom, and dayStart is computed from
// this calendar through start(), so the calendar must stay above it.
const Calendar berlin(QTimeZone("Europe/Berlin"), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));

QDateTime at(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), berlin.timeZone());
}

QDateTime start(int month, int day)
{
    return berlin.startOfDay(QDate(2026, month, day));
}

// Thursday 5 March 2026 is the active day.
const QDateTime dayStart = start(3, 5);
const std::optional<QDateTime> none;

Folder pillar(const char* id, const char* name, std::optional<double> sortIndex = std::nullopt)
{
    Folder f;
    f.id = QString::fromLatin1(id);
    f.name = QString::fromLatin1(name);
    f.sortIndex = sortIndex;
    return f;
}

// folderId has no default, so each caller must state the home: nullopt for none, a pillar's id, or
// an id that matches no pillar to make an orphan.
Project project(const char* id, std::optional<QString> folderId, std::optional<double> sortIndex = std::nullopt)
{
    Project p = test::project(QString::fromLatin1(id), std::nullopt);
    p.folderId = folderId;
    p.sortIndex = sortIndex;
    return p;
}

// A task filed at a home; created on `createdDay` of February, so a later
// day is a newer task.
WendrilTask task(const char* id, std::optional<QString> type = std::nullopt, std::optional<QString> home = std::nullopt,
    int createdDay = 1)
{
    WendrilTask t = test::task(QString::fromLatin1(id));
    t.parentableType = type;
    t.parentableId = home;
    t.createdAt = at(2, createdDay);
    return t;
}

// Homes match these spellings exactly: a backlog task typed "folder" in lower case is dropped
// below.
const QString folder = QStringLiteral("Folder");
const QString inProject = QStringLiteral("Project");

// One line per column: its id, its loose tasks, then each group.
std::vector<std::string> describe(const std::vector<BacklogColumn>& columns)
{
    std::vector<std::string> lines;
    for (const BacklogColumn& column : columns) {
        // A column without tasks still yields a line that ends at the colon. Ids are appended in
        // stored order, so a wrong order fails the comparison just as a missing task does.
        std::string line = column.id().toStdString() + " \"" + column.title.toStdString() + "\":";
        for (const WendrilTask& t : column.folderTasks)
            line += " " + t.id.toStdString();
        for (const BacklogProjectGroup& group : column.projectGroups) {
            line += " | " + group.project.id.toStdString() + ":";
            for (const WendrilTask& t : group.tasks)
                line += " " + t.id.toStdString();
        }
        lines.push_back(line);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(BacklogColumns, NoPillarsGiveOneEmptyInboxColumn)
{
    const auto columns = BacklogColumnBuilder::build({}, {}, {}, dayStart, none, {}, {}, berlin);
    // ASSERT stops the test here on a wrong count, because the checks below index columns[0].
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].kind, BacklogColumn::Kind::inbox());
    EXPECT_EQ(columns[0].id(), "inbox");
    EXPECT_EQ(columns[0].title, "Inbox");
    EXPECT_TRUE(columns[0].isEmpty());
}

TEST(BacklogColumns, CandidateTestTable)
{
    // section goes into pinnedType: going by the rows below, 0 is the Big 3 and 2 the Evening.
    // Without a value the task is unplaced.
    auto planned = [](std::optional<QDateTime> plannedAt, std::optional<qint64> section = std::nullopt) {
        WendrilTask t = test::task(QStringLiteral("t"));
        t.plannedAt = plannedAt;
        t.pinnedType = section;
        return t;
    };
    // Starts from the same open, undated task as the first row, which is a candidate, so a false
    // result can come only from the one field changed.
    auto with = [&](auto change) {
        WendrilTask t = planned(std::nullopt);
        change(t);
        return t;
    };
    const QDateTime tomorrow = start(3, 6);
    // Closed, trashed, someday and note tasks are out. A plan day before today keeps a task in,
    // placed or not. From today on a placed task is out, and an unplaced one is in only if the
    // shown day is later than its plan day: planned on the 6th, it is out with the 6th shown and
    // in with the 7th.
    struct Case {
        const char* name;
        WendrilTask task;
        std::optional<QDateTime> shown;
        bool candidate;
    } cases[] = {
        {"open, no plan day", planned(std::nullopt), none, true},
        {"completed", with([](WendrilTask& t) { t.completed = true; }), none, false},
        {"canceled", with([](WendrilTask& t) { t.canceled = true; }), none, false},
        {"archived", with([](WendrilTask& t) { t.archived = true; }), none, false},
        {"trashed", with([](WendrilTask& t) { t.trashedAt = at(3, 1); }), none, false},
        {"someday", with([](WendrilTask& t) { t.someday = true; }), none, false},
        {"note", with([](WendrilTask& t) { t.taskType = 0; }), none, false},
        {"another task type, not a note", with([](WendrilTask& t) { t.taskType = 3; }), none, true},
        {"yesterday, placed", planned(at(3, 4), 0), none, true},
        {"yesterday, unplaced", planned(at(3, 4)), tomorrow, true},
        {"last moment before today, placed", planned(dayStart.addMSecs(-1), 2), none, true},
        {"today's Big 3", planned(at(3, 5), 0), none, false},
        {"today's Evening, tomorrow shown", planned(at(3, 5), 2), tomorrow, false},
        {"today, unplaced, today shown", planned(at(3, 5)), dayStart, false},
        {"today, unplaced, no shown day", planned(at(3, 5)), none, false},
        {"today's first moment, unplaced", planned(dayStart), none, false},
        {"today, unplaced, tomorrow shown", planned(at(3, 5)), tomorrow, true},
        {"tomorrow, unplaced, tomorrow shown", planned(at(3, 6)), tomorrow, false},
        {"tomorrow, unplaced, the day after shown", planned(at(3, 6)), start(3, 7), true},
        {"tomorrow, placed, the day after shown", planned(at(3, 6), 1), start(3, 7), false},
        {"a shown day before today counts as today", planned(at(3, 4)), start(3, 1), true},
    };
    // The two dates bound the active day, and the first belongs to it: a task planned at dayStart
    // is today's, one planned a millisecond earlier has passed.
    for (const Case& c : cases)
        EXPECT_EQ(BacklogColumnBuilder::isCandidate(c.task, dayStart, start(3, 6), c.shown), c.candidate) << c.name;
}

TEST(BacklogColumns, BuildPlacesEachTaskByItsHome)
{
    // Work is listed first but its index 2 puts it last; the pillars without an index come before
    // it in list order. The pillar named exactly "Inbox" gets no column, since its content joins
    // the inbox, while "inbox" in lower case keeps its own.
    const std::vector<Folder> folders = {pillar("work", "Work", 2), pillar("inbox-pillar", "Inbox", 0),
        pillar("home", "Home"), pillar("health", "Health"), pillar("lower-inbox", "inbox")};
    // No pillar, the pillar named Inbox and a blank id all lead to the inbox column. p-empty-home
    // has no tasks and so gets no group, and p-orphan is not shown because its pillar is not
    // listed. The work projects come b before a, so only their indexes can put a first.
    const std::vector<Project> projects = {
        project("p-work-b", QStringLiteral("work"), 2),
        project("p-inbox", std::nullopt),
        project("p-work-a", QStringLiteral("work"), 1),
        project("p-inbox-pillar", QStringLiteral("inbox-pillar")),
        project("p-empty-home", QStringLiteral("home")),
        project("p-orphan", QStringLiteral("gone-pillar")),
        project("p-blank", QString()),
    };
    // Both closed projects have homes that would be shown if they were open, so being closed is
    // the only reason their backlog tasks appear nowhere.
    std::vector<Project> withClosed = projects;
    Project done = project("p-done", QStringLiteral("work"));
    done.completed = true;
    Project archived = project("p-archived", std::nullopt);
    archived.archived = true;
    withClosed.push_back(done);
    withClosed.push_back(archived);

    // The home is a listed pillar, so only the candidate rule can drop this task: it already has a
    // section today.
    WendrilTask placedToday = task("placed-today", folder, QStringLiteral("work"));
    placedToday.plannedAt = at(3, 5);
    placedToday.pinnedType = 0;
    const std::vector<WendrilTask> backlog = {
        task("loose-inbox", std::nullopt, std::nullopt, 3),
        task("inbox-pillar-task", folder, QStringLiteral("inbox-pillar"), 5),
        task("empty-home", folder, QString(), 4),
        task("in-p-inbox", inProject, QStringLiteral("p-inbox")),
        task("in-p-inbox-pillar", inProject, QStringLiteral("p-inbox-pillar")),
        task("in-p-blank", inProject, QStringLiteral("p-blank")),
        task("work-loose", folder, QStringLiteral("work")),
        task("in-p-work-a", inProject, QStringLiteral("p-work-a")),
        task("in-p-work-b", inProject, QStringLiteral("p-work-b")),
        task("in-p-done", inProject, QStringLiteral("p-done")),
        task("in-p-archived", inProject, QStringLiteral("p-archived")),
        task("in-p-orphan", inProject, QStringLiteral("p-orphan")),
        task("typeless", std::nullopt, QStringLiteral("work")),
        task("gone-pillar-task", folder, QStringLiteral("gone-pillar")),
        task("lower-inbox-task", folder, QStringLiteral("lower-inbox")),
        task("odd-type", QStringLiteral("folder"), QStringLiteral("work")),
        task("dated-work", folder, QStringLiteral("work")),  // also dated: shows once
        placedToday,
    };
    // Homes that drop a backlog task send a dated one to the inbox instead: a closed or orphaned
    // project, a missing type, an unknown type. dated-work is in both lists and must show once, in
    // its dated place ahead of work-loose.
    const std::vector<WendrilTask> dated = {
        task("dated-done-project", inProject, QStringLiteral("p-done")),
        task("dated-orphan", inProject, QStringLiteral("p-orphan")),
        task("dated-typeless", std::nullopt, QStringLiteral("work")),
        task("dated-inbox-pillar", folder, QStringLiteral("inbox-pillar")),
        task("dated-work", folder, QStringLiteral("work")),
        task("dated-in-p-work-a", inProject, QStringLiteral("p-work-a")),
        task("dated-odd-type", QStringLiteral("Area"), QStringLiteral("work")),
    };

    const auto columns =
        BacklogColumnBuilder::build(folders, withClosed, backlog, dayStart, start(3, 6), dated, {}, berlin);
    // In the inbox the five dated tasks keep their given order, then the backlog follows by
    // creation day 5, 4, 3, then the project groups. Home and Health stay as empty columns.
    EXPECT_EQ(describe(columns),
        (Lines{
            "inbox \"Inbox\": dated-done-project dated-orphan dated-typeless dated-inbox-pillar dated-odd-type "
            "inbox-pillar-task empty-home loose-inbox | p-inbox: in-p-inbox | p-inbox-pillar: in-p-inbox-pillar "
            "| p-blank: in-p-blank",
            "folder:home \"Home\":",
            "folder:health \"Health\":",
            "folder:lower-inbox \"inbox\": lower-inbox-task",
            "folder:work \"Work\": dated-work work-loose | p-work-a: dated-in-p-work-a in-p-work-a "
            "| p-work-b: in-p-work-b",
        }));
    EXPECT_EQ(columns[4].kind, BacklogColumn::Kind::folder(QStringLiteral("work")));
}

TEST(BacklogColumns, ListsShowDatedThenPastItsDayThenNewestFirst)
{
    // The two days pull in opposite directions: Wednesday's task was created on the 2nd, Monday's
    // on the 27th. Wednesday's coming first shows that the latest plan day ranks these tasks, not
    // their creation.
    auto passed = [](const char* id, int plannedDay, int createdDay) {
        WendrilTask t = task(id, std::nullopt, std::nullopt, createdDay);
        t.plannedAt = at(3, plannedDay);
        return t;
    };
    // yesterday-not-listed shares its plan day with passed-wednesday, but its id is not in
    // pastItsDay, so it ranks by creation day 28 among the rest. The two tasks created on the 10th
    // keep their input order.
    const std::vector<WendrilTask> backlog = {
        task("oldest", std::nullopt, std::nullopt, 1),
        passed("passed-monday", 2, 27),
        task("newest", std::nullopt, std::nullopt, 20),
        passed("passed-wednesday", 4, 2),
        task("tie-first", std::nullopt, std::nullopt, 10),
        task("tie-second", std::nullopt, std::nullopt, 10),
        passed("yesterday-not-listed", 4, 28),
    };
    const std::vector<WendrilTask> dated = {task("dated", std::nullopt, std::nullopt, 1)};
    const QSet<QString> pastItsDay = {QStringLiteral("passed-monday"), QStringLiteral("passed-wednesday")};
    const auto columns = BacklogColumnBuilder::build({}, {}, backlog, dayStart, none, dated, pastItsDay, berlin);
    EXPECT_EQ(describe(columns),
        (Lines{"inbox \"Inbox\": dated passed-wednesday passed-monday yesterday-not-listed newest tie-first "
               "tie-second oldest"}));
}

TEST(BacklogColumns, ShownDayDecidesWhetherTodaysUnplacedTasksAreOffered)
{
    WendrilTask today = task("today-unplaced");
    today.plannedAt = at(3, 5);
    for (const auto& [shown, expected] : std::vector<std::pair<std::optional<QDateTime>, Lines>>{
             {none, {"inbox \"Inbox\":"}},
             {dayStart, {"inbox \"Inbox\":"}},
             {start(3, 6), {"inbox \"Inbox\": today-unplaced"}},
         })
        EXPECT_EQ(describe(BacklogColumnBuilder::build({}, {}, {today}, dayStart, shown, {}, {}, berlin)), expected);
}

TEST(BacklogColumns, VisibleIdsSkipCollapsedGroupsAndColumnsAreFoundByTask)
{
    const std::vector<Folder> folders = {pillar("work", "Work")};
    const std::vector<Project> projects = {project("p-inbox", std::nullopt), project("p-work", QStringLiteral("work"))};
    const std::vector<WendrilTask> backlog = {
        task("loose", std::nullopt, std::nullopt, 2),
        task("in-inbox-project", inProject, QStringLiteral("p-inbox")),
        task("work-loose", folder, QStringLiteral("work")),
        task("in-work-project", inProject, QStringLiteral("p-work")),
    };
    const auto columns = BacklogColumnBuilder::build(folders, projects, backlog, dayStart, none, {}, {}, berlin);

    // Ids run column by column, loose tasks before groups. The second argument holds ids of
    // collapsed projects, which hide only their own group's tasks.
    EXPECT_EQ(BacklogColumnBuilder::visibleTaskIds(columns, {}),
        (QStringList{"loose", "in-inbox-project", "work-loose", "in-work-project"}));
    EXPECT_EQ(BacklogColumnBuilder::visibleTaskIds(columns, {QStringLiteral("p-work")}),
        (QStringList{"loose", "in-inbox-project", "work-loose"}));
    EXPECT_EQ(BacklogColumnBuilder::visibleTaskIds(columns, {QStringLiteral("p-work"), QStringLiteral("p-inbox")}),
        (QStringList{"loose", "work-loose"}));

    EXPECT_EQ(columns[1].taskCount(), 2);
    EXPECT_TRUE(columns[1].contains(QStringLiteral("in-work-project")));
    EXPECT_FALSE(columns[1].contains(QStringLiteral("loose")));
    EXPECT_EQ(BacklogColumn::idContaining(QStringLiteral("in-work-project"), columns), "folder:work");
    EXPECT_EQ(BacklogColumn::idContaining(QStringLiteral("in-inbox-project"), columns), "inbox");
    // An unknown id and no id both give no column, rather than falling back to the inbox.
    EXPECT_EQ(BacklogColumn::idContaining(QStringLiteral("missing"), columns), std::nullopt);
    EXPECT_EQ(BacklogColumn::idContaining(std::nullopt, columns), std::nullopt);
}

TEST(ColumnFocusLayout, WidthsTable)
{
    // Three plain columns and a hovered one 1.25 times as wide make 4.25 shares of 960: about
    // 225.88 each, and 282.35 for the hovered one.
    const double base = 960 / 4.25;
    // Columns share the space while each can have 240. Five would need 1200, more than 960, so
    // each keeps 240 and the hovered one grows to 300 without narrowing the others. An index
    // outside the columns counts as no hover, and a count of zero or less gives no widths.
    struct Case {
        const char* name;
        int count;
        double available;
        std::optional<int> hovered;
        std::vector<double> widths;
    } cases[] = {
        {"fit, column 1 hovered", 4, 960, 1, {base, base * 1.25, base, base}},
        {"too many, column 0 hovered", 5, 960, 0, {300, 240, 240, 240, 240}},
        {"too many, none hovered", 5, 960, std::nullopt, {240, 240, 240, 240, 240}},
        {"fit, none hovered", 3, 900, std::nullopt, {300, 300, 300}},
        {"hovered beyond the columns", 3, 900, 7, {300, 300, 300}},
        {"negative hovered index", 3, 900, -1, {300, 300, 300}},
        {"exactly fitting", 4, 960, std::nullopt, {240, 240, 240, 240}},
        {"one column, hovered", 1, 500, 0, {500}},
        {"no columns", 0, 900, 0, {}},
        {"negative count", -2, 900, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> widths = ColumnFocusLayout::widths(c.count, c.available, c.hovered);
        // Must stop on a mismatch, because the loop reads c.widths at the same index.
        ASSERT_EQ(widths.size(), c.widths.size()) << c.name;
        double sum = 0;
        for (size_t i = 0; i < widths.size(); ++i) {
            EXPECT_NEAR(widths[i], c.widths[i], 1e-9) << c.name << " column " << i;
            sum += widths[i];
        }
        // Widths fill the space exactly only when the columns fit. Zero columns also fit, yet sum
        // to 0 rather than 900, hence the check on count.
        if (ColumnFocusLayout::fits(c.count, c.available) && c.count > 0) {
            EXPECT_NEAR(sum, c.available, 1e-9) << c.name;
        }
    }
    EXPECT_TRUE(ColumnFocusLayout::fits(0, 0));
    // The limit is inclusive: 4 columns of 240 need exactly 960.
    EXPECT_TRUE(ColumnFocusLayout::fits(4, 960));
    EXPECT_FALSE(ColumnFocusLayout::fits(4, 959.5));
}

TEST(ColumnFocusLayout, RowHeightMakesRoomForALegacyScrollBarOnlyWhenTheRowScrolls)
{
    // The bar's 15 comes off only when the second argument is false and the third true: 400 - 15 =
    // 385. Results below zero, from 10 - 15 or a height of -5, become 0.
    EXPECT_EQ(ColumnFocusLayout::rowHeight(400, false, true, 15), 385);
    EXPECT_EQ(ColumnFocusLayout::rowHeight(400, true, true, 15), 400);
    EXPECT_EQ(ColumnFocusLayout::rowHeight(400, false, false, 15), 400);
    EXPECT_EQ(ColumnFocusLayout::rowHeight(10, false, true, 15), 0);
    EXPECT_EQ(ColumnFocusLayout::rowHeight(-5, true, false, 15), 0);
}

}  // namespace
}  // namespace wendril
