/*
 * Runs the planning tools by name with JSON arguments and compares their answers, and the rows
 * they leave, with fixed expectations. A test stores its rows with insert, sends a call, and
 * either matches the answer text whole or parses it with json to look at single values. Several
 * tests are one sequence against one database, so later expectations rest on earlier calls: a pin
 * fills a section, and a logged energy level shows up in the statistics. The day comes from the
 * fixture's clock, which stands on 10 March 2026 until a test moves it.
 */
#include "app/pemmo/ExecutorFixture.h"

#include "models/AIMemory.h"
#include "models/CalendarEvent.h"
#include "models/TaskSuggestion.h"

namespace wendril {
namespace {

class PlanToolsTest : public test::ExecutorFixture {
protected:
    // Builds the task without storing it, planned for the clock's day. The section goes raw into
    // pinnedType, where 0 is the Big 3 that the pin test fills.
    WendrilTask placed(const QString& id, qint64 section)
    {
        WendrilTask task = test::task(id, QStringLiteral("Task ") + id);
        task.plannedAt = test::utc(2026, 3, 10, 0, 0, 0);
        task.pinnedType = section;
        return task;
    }
    // Builds an unstored event on 10 March. The accepted response keeps unanswered at 0 in the
    // calendar answer, and 0 guests makes the event the user's own focus block.
    CalendarEvent event(const QString& id, const QString& summary, int startHour, int startMinute, int endHour,
        int endMinute, qint64 guests)
    {
        CalendarEvent e;
        e.id = id;
        e.summary = summary;
        e.startAt = test::utc(2026, 3, 10, startHour, startMinute, 0);
        e.endAt = test::utc(2026, 3, 10, endHour, endMinute, 0);
        e.attendeesCount = guests;
        e.selfResponseStatus = QStringLiteral("accepted");
        return e;
    }
};

TEST_F(PlanToolsTest, PinPlacesIntoTheNamedSectionAndAFullBig3SendsToOther)
{
    // Two of the Big 3 places are taken before the first call, so pinning a takes the third and c
    // finds the section full.
    for (const char* id : {"b1", "b2"})
        insert(placed(QString::fromLatin1(id), 0));
    insert(test::task("a"));
    insert(test::task("c"));
    WendrilTask note = test::task("note");
    note.taskType = 0;
    insert(note);

    // No date is given, so the day is the clock's. Matching the text whole also fixes the key
    // order and spacing.
    EXPECT_EQ(call("pin_task", R"({"task_id": "a", "section": "big3"})"),
        R"({"changed":true,"date":"2026-03-10","section":"big3","success":true})");
    // A full section is no error: the answer names the section the task really went to, not the
    // one asked for.
    const QJsonObject full = json(call("pin_task", R"({"task_id": "c", "section": "big3"})"));
    EXPECT_EQ(full.value("section").toString(), "other");
    EXPECT_TRUE(full.value("big3_full").toBool());
    EXPECT_EQ(full.value("message").toString(), "Big 3 is full, so it went to the top of Other.");
    // A full timestamp is accepted and cut to its day, while the day-first form below is a
    // validation error.
    EXPECT_EQ(json(call("pin_task", R"({"task_id": "c", "section": "Big3", "date": "2026-09-23T08:00:00Z"})")).value("date"),
        "2026-09-23");
    EXPECT_EQ(call("pin_task", R"({"task_id": "c", "date": "23/09/2026"})"),
        R"({"error": "date must be a day written as YYYY-MM-DD, such as 2026-09-23.", "code": "validation", "retryable": false})");
    EXPECT_EQ(json(call("pin_task", R"({"task_id": "note"})")).value("reason"), "A note has no day or place in the plan.");
    // Neither the pins that went through nor the refused ones leave an undo step.
    EXPECT_EQ(undoSteps(), 0u);

    // Before 05:00 today is still the day before.
    clock.set(test::utc(2026, 3, 11, 2, 0, 0));
    EXPECT_EQ(json(call("pin_task", R"({"task_id": "a", "section": "evening"})")).value("date"), "2026-03-10");
}

TEST_F(PlanToolsTest, SuggestionsSkipReferencesTheUserAlreadySawOnce)
{
    // A declined suggestion stays in the table, and its sourceRef keeps the same reference from
    // being offered again.
    TaskSuggestion dismissed;
    dismissed.id = QStringLiteral("old");
    dismissed.title = QStringLiteral("Old");
    dismissed.source = QStringLiteral("chat");
    dismissed.sourceRef = QStringLiteral("ISSUE-1");
    dismissed.status = SuggestionStatus::Declined;
    dismissed.createdAt = test::utc(2026, 3, 1, 9, 0, 0);
    insert(dismissed);

    // An array holding no objects, such as [1, 2], gets the same message as an empty one; an
    // object without a title gets its own.
    const std::pair<const char*, const char*> failures[] = {
        {R"({"suggestions": []})", "suggest_tasks requires a non-empty suggestions array"},
        {R"({"suggestions": [1, 2]})", "suggest_tasks requires a non-empty suggestions array"},
        {R"({"suggestions": {"title": "x"}})", "suggest_tasks requires a non-empty suggestions array"},
        {R"({"suggestions": [{"reason": "x"}]})", "each suggestion needs a title"},
    };
    for (const auto& [arguments, message] : failures)
        EXPECT_EQ(json(call("suggest_tasks", arguments)).value("error").toString(), message) << arguments;

    // Five entries give two rows and two skips: Again repeats PR-7 from this same call, and Old
    // carries the declined ISSUE-1. The fifth entry is in neither count, and the blank and numeric
    // titles do not fail the call.
    EXPECT_EQ(call("suggest_tasks",
                  R"({"suggestions": [{"title": " Review PR ", "reason": 3, "source_ref": "PR-7"}, {"title": "Again", "source_ref": "PR-7"},)"
                  R"( {"title": "Old", "source_ref": "ISSUE-1"}, {"title": "   "}, {"title": 5}]})"),
        QStringLiteral("{\"suggested\": 2, \"skipped_duplicates\": 2, \"note\": \"Added to the Inbox Suggested group "
                       "\u2014 tell the user they can Accept or Dismiss each.\"}"));
    const auto rows = db.dbWriter().read([](Database& d) {
        return Records::fetchAll<TaskSuggestion>(d, QStringLiteral("WHERE id <> 'old' ORDER BY title"));
    });
    ASSERT_EQ(rows.size(), 2u);
    // The spaces around the title are trimmed, and the numeric reason is dropped rather than
    // stored as text.
    EXPECT_EQ(rows[1].title, "Review PR");
    EXPECT_FALSE(rows[1].reason);
    EXPECT_FALSE(rows[1].date);
}

TEST_F(PlanToolsTest, CalendarEventsCountTheWorkingWindowOnce)
{
    EXPECT_EQ(call("get_calendar_events"),
        R"({"date": "2026-03-10", "count": 0, "busy_hours": 0.00, "focus_hours": 0.00, "free_hours": 9.00, "unanswered": 0, "events": []})");
    insert(event("m1", "Standup", 9, 0, 10, 0, 3));
    insert(event("m2", "Plan \"Q2\"", 9, 30, 11, 0, 2));
    insert(event("early", "Breakfast sync", 7, 0, 9, 0, 2));
    insert(event("focus", "Write report", 13, 0, 15, 0, 0));
    CalendarEvent cancelled = event("gone", "Cancelled one", 16, 0, 17, 0, 2);
    cancelled.status = QStringLiteral("cancelled");
    cancelled.location = QStringLiteral("");  // a location, empty: still given, unlike the focus block's missing one
    insert(cancelled);
    // Wrapping up at 18:00 makes the window ten hours, from 08:00. Breakfast sync counts from
    // 08:00 only, and 09:00 to 11:00 counts once although two meetings overlap there, so busy is
    // 3.00 and free is 10 - 3 = 7.00. Focus time is not taken off the free hours.
    preferences.setValue("settings.wrapUpHour", qint64(18));
    const QString answer = call("get_calendar_events", R"({"ignored": true})");
    EXPECT_TRUE(answer.startsWith(
        R"({"date": "2026-03-10", "count": 5, "busy_hours": 3.00, "focus_hours": 2.00, "free_hours": 7.00, "unanswered": 0, "events": [)"))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(R"({"start": "13:00", "end": "15:00", "title": "Write report", "kind": "focus", "note": "own block, no guests"})"));
    // The cancelled event is still listed and is one of the 5, but its hour is not in busy_hours.
    EXPECT_TRUE(answer.contains(R"({"start": "16:00", "end": "17:00", "title": "Cancelled one", "location": ""})"))
        << answer.toStdString();
    EXPECT_TRUE(answer.contains(R"(same time as Plan \"Q2\")")) << answer.toStdString();
    json(answer.toUtf8());
}

// A write the database refuses is answered as a database error the model may
// retry, in each tool's own words, and leaves the rows as they were.
TEST_F(PlanToolsTest, AWriteTheDatabaseRefusesIsARetryableDatabaseErrorInTheToolsWords)
{
    insert(placed("a", 1));
    // The table and event are put into the trigger's SQL, so they must name the table and the kind
    // of write the tool really uses.
    struct Case {
        const char* tool;
        const char* arguments;
        const char* table;
        const char* event;
        const char* error;  // the whole sentence, or its start when it ends with ": "
    };
    const Case cases[] = {
        {"log_energy", R"({"level": "low"})", "ai_memory", "INSERT", "Failed to log energy: "},
        {"suggest_tasks", R"({"suggestions": [{"title": "Call Ana"}]})", "task_suggestion", "INSERT",
            "Couldn't write suggestions"},
        {"pin_task", R"({"task_id": "a", "section": "evening"})", "task", "UPDATE", "Failed to place the task"},
        {"schedule_task", R"({"task_id": "a", "planned_at": "2026-03-12"})", "task", "UPDATE", "Failed to date the task"},
        {"unpin_task", R"({"task_id": "a"})", "task", "UPDATE", "Failed to take the task out of the plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        // The trigger aborts the tool's own statement, so the failure comes from SQLite itself and
        // not from a check made before the write.
        db.dbWriter().write([&](Database& d) {
            d.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                          .arg(QString::fromLatin1(c.event), QString::fromLatin1(c.table)));
        });
        const QJsonObject answer = json(call(c.tool, c.arguments));
        // Dropped in every round, since the next one creates a trigger of the same name and SQLite
        // refuses a second while the first exists.
        db.dbWriter().write([](Database& d) { d.execute(QStringLiteral("DROP TRIGGER refuse")); });
        const QString error = answer.value("error").toString();
        const QString expected = QString::fromUtf8(c.error);
        // A sentence ending in ": " has further detail after it, so its start is compared and the
        // detail must not be empty.
        if (expected.endsWith(": "))
            EXPECT_TRUE(error.startsWith(expected) && error.size() > expected.size()) << error.toStdString();
        else
            EXPECT_EQ(error, expected);
        EXPECT_EQ(answer.value("code").toString(), "database");
        EXPECT_EQ(answer.value("retryable"), QJsonValue(true));
    }
    EXPECT_EQ(stored("a").pinnedType, 1);
    EXPECT_EQ(stored("a").plannedAt, test::utc(2026, 3, 10, 0, 0, 0));
    EXPECT_TRUE(db.dbWriter().read([](Database& d) { return Records::fetchAll<AIMemory>(d); }).empty());
    EXPECT_TRUE(db.dbWriter().read([](Database& d) { return Records::fetchAll<TaskSuggestion>(d); }).empty());
}

TEST_F(PlanToolsTest, EnergyIsOneRowADayAndStatisticsCountFromThePeriodStart)
{
    // Levels are matched by case, so High is refused, while a level that is not a string falls
    // back to medium.
    EXPECT_EQ(call("log_energy", R"({"level": "High"})"),
        R"({"error": "Invalid energy level: High. Use: high, medium, low, empty", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("log_energy", R"({"level": 3})"), R"({"logged": "medium", "date": "2026-03-10"})");
    EXPECT_EQ(call("log_energy", R"({"level": "high"})"), R"({"logged": "high", "date": "2026-03-10"})");
    const auto rows = db.dbWriter().read([](Database& d) { return Records::fetchAll<AIMemory>(d); });
    // The row's id is made from the day, so the second log replaces medium with high instead of
    // adding a row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "daily-energy-2026-03-10");
    EXPECT_TRUE(rows[0].isDirty);

    Folder work = test::pillar("p", "Wo\"rk", 1);
    // Shown as 33% below: the fraction is cut off, not rounded.
    work.percentage = 33.9;
    insert(work);
    WendrilTask inPillar = test::completed(test::task("a"), test::utc(2026, 3, 9, 12, 0, 0));
    inPillar.parentableId = QStringLiteral("p");
    inPillar.parentableType = QStringLiteral("Folder");
    insert(inPillar);
    WendrilTask before = inPillar;
    before.id = QStringLiteral("b");
    before.completedAt = test::utc(2026, 3, 8, 12, 0, 0);  // the Sunday before
    insert(before);
    WendrilTask open = inPillar;
    open.id = QStringLiteral("c");
    open.completed = false;
    open.completedAt.reset();
    insert(open);
    insert(test::task("inbox"));
    // The quarter began on 1 January: February counts, last December does not.
    for (const auto& [id, day] : {std::pair("feb", test::utc(2026, 2, 20, 12, 0, 0)),
             std::pair("dec", test::utc(2025, 12, 31, 12, 0, 0))}) {
        WendrilTask earlier = inPillar;
        earlier.id = QString::fromLatin1(id);
        earlier.completedAt = day;
        insert(earlier);
    }

    // A period that is not a string means week. The week starts on Monday 9 March, so a is its one
    // completion. The active tasks are c and inbox, of which the pillar has c. The energy part
    // reads the row logged above.
    EXPECT_EQ(call("get_time_stats", R"({"period": 7})"),
        R"({"period": "week", "total_completed": 1, "total_active": 2, "pillars": [{"pillar": "Wo\"rk", "target": "33%", "completed": 1, "active": 1}], )"
        R"("energy_summary": {"days_logged": 1, "breakdown": {"high": 1, "medium": 0, "low": 0, "empty": 0}, "trend": "mostly high"}})");
    // The month takes in 8 March as well, giving 2. The year keeps its name in the answer but
    // totals 1, as the week does.
    EXPECT_TRUE(call("get_time_stats", R"({"period": "month"})").contains(R"("total_completed": 2)"));
    EXPECT_TRUE(call("get_time_stats", R"({"period": "quarter"})").startsWith(R"({"period": "quarter", "total_completed": 3)"));
    EXPECT_TRUE(call("get_time_stats", R"({"period": "year"})").startsWith(R"({"period": "year", "total_completed": 1)"));
}

}  // namespace
}  // namespace wendril
