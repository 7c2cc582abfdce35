/*
 * Checks the rules for a task that waits on a person: whether it keeps its place in the day plan,
 * what notice appears when the wait begins, and which follow-up rows are listed next to a plan.
 * Small builders make tasks and follow-ups dated in March 2026, Berlin time, and the tests hand
 * them to WaitingQuiet. One test goes through a database instead, where FollowUpWrites::setWaiting
 * stores the follow-up that the notice then reads back.
 */
#include "writes/WaitingMarkers.h"

#include "coding/Records.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"
#include "writes/FollowUpWrites.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

const Calendar berlin(QTimeZone("Europe/Berlin"));
const QLocale english(QLocale::English, QLocale::UnitedKingdom);

QDateTime march(int day, int hour = 12)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), berlin.timeZone());
}

WendrilTask task(const QString& id, std::optional<qint64> pinned = {}, std::optional<QDateTime> planned = {})
{
    WendrilTask t = test::task(id, "Task " + id, march(1));
    t.pinnedType = pinned;
    t.plannedAt = planned;
    return t;
}

FollowUp openFollowUp(const QString& taskId, const QString& day)
{
    // The state keeps its default, which the notice test relies on to count as open. The day stays
    // plain text, so a test can pass an impossible one such as 2026-13-01.
    FollowUp f;
    f.id = "f-" + taskId;
    f.taskId = taskId;
    f.personName = "Ann";
    f.followUpOn = day;
    f.createdAt = march(1);
    return f;
}

TEST(WaitingQuiet, StaysInPlanOnlyWhenPlacedInTheActiveDayOrLater)
{
    // The time is 09:00 so that task b, planned for 00:00, lies before this moment and still
    // stays: the comparison is by day, not by instant.
    const QDateTime today = march(10, 9);
    EXPECT_FALSE(WaitingQuiet::staysInPlan(task("a", 0, march(9)), today, berlin));
    EXPECT_TRUE(WaitingQuiet::staysInPlan(task("b", 2, march(10, 0)), today, berlin));
    EXPECT_FALSE(WaitingQuiet::staysInPlan(task("c"), today, berlin));
    WendrilTask note = task("d", 1, march(10));
    note.taskType = 0;
    EXPECT_FALSE(WaitingQuiet::staysInPlan(note, today, berlin));
    WendrilTask anotherType = task("f", 1, march(10));
    anotherType.taskType = 3;  // a task type of any kind: not an ordinary task
    EXPECT_FALSE(WaitingQuiet::staysInPlan(anotherType, today, berlin));
    WendrilTask trashed = task("e", 1, march(10));
    trashed.trashedAt = march(10);
    EXPECT_FALSE(WaitingQuiet::staysInPlan(trashed, today, berlin));
}

TEST(WaitingQuiet, NoticeTellsWhereATaskThatStartsWaitingWent)
{
    const WendrilTask t = task("t");
    const QDateTime today = march(10);
    const auto notice = [&](const std::optional<FollowUp>& f, bool wasWaiting = false, const WendrilTask& of = task("t")) {
        return WaitingQuiet::notice(wasWaiting, of, f, today, berlin, english);
    };
    // 13 March falls in the active day's month, so weekday and day number are enough; 1 April
    // below needs the month as well.
    EXPECT_EQ(notice(openFollowUp("t", "2026-03-13")), QString("Waiting on Ann until Fri 13 · in Waiting"));
    EXPECT_EQ(notice(openFollowUp("t", "2026-04-01")), QString("Waiting on Ann until Wed 1 Apr · in Waiting"));
    EXPECT_EQ(notice(openFollowUp("t", "2027-03-13")), QString("Waiting on Ann until Sat 13 Mar · in Waiting"))
        << "the active day's month of another year";
    // There is no month 13, so the stored text is shown unchanged instead of a formatted day.
    EXPECT_EQ(notice(openFollowUp("t", "2026-13-01")), QString("Waiting on Ann until 2026-13-01 · in Waiting"));

    // Each case from here on departs in one respect from the first one above, and that alone must
    // silence the notice.
    FollowUp done = openFollowUp("t", "2026-03-13");
    done.state = FollowUpState::Done;
    EXPECT_EQ(notice(done), std::nullopt);
    EXPECT_EQ(notice(openFollowUp("t", "2026-03-13"), true), std::nullopt);
    EXPECT_EQ(notice(openFollowUp("other", "2026-03-13")), std::nullopt);
    EXPECT_EQ(notice(std::nullopt), std::nullopt);
    EXPECT_EQ(notice(openFollowUp("t", "2026-03-13"), false, task("t", 2, march(10))), std::nullopt);
}

TEST(WaitingQuiet, NoticeFromTheDatabaseReadsTheOpenFollowUp)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        Records::save(db, task("t"));
        EXPECT_EQ(WaitingQuiet::notice(db, "t", false, march(10), berlin, english), std::nullopt);
        FollowUpWrites::setWaiting(
            db, "t", "Ann", "2026-03-13", std::nullopt, FollowUpWrites::WaitingSource::byHand, march(10));
        EXPECT_EQ(WaitingQuiet::notice(db, "t", false, march(10), berlin, english),
            QString("Waiting on Ann until Fri 13 · in Waiting"));
        EXPECT_EQ(WaitingQuiet::notice(db, "missing", false, march(10), berlin, english), std::nullopt);
    });
}

TEST(WaitingQuiet, FollowUpRowsLeaveOutTasksAlreadyInThePlan)
{
    struct Plan {
        std::vector<WendrilTask> big3, other, evening, openBig3;
    };
    // The last list is openBig3. Being in it does not hide a row, so "openOnly" is still shown
    // along with "free", in the order of the entries.
    const Plan plan{{task("big")}, {task("other")}, {task("evening")}, {task("openOnly")}};
    std::vector<WaitingEntry> entries;
    for (const char* id : {"evening", "free", "openOnly", "big"})
        entries.push_back(WaitingEntry{openFollowUp(id, "2026-03-12"), QString(id), task(id)});
    QStringList shown;
    for (const WaitingEntry& entry : WaitingQuiet::followUpRows(entries, plan))
        shown << entry.followUp.taskId;
    EXPECT_EQ(shown, QStringList({"free", "openOnly"}));
}

}  // namespace
}  // namespace wendril
