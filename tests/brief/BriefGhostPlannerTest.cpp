/*
 * Runs BriefGhostPlanner against a migrated in-memory database and checks which TaskSuggestion
 * rows a brief leaves behind. Small helpers build the BriefContent, syncGhosts runs inside a write
 * on the queue, and the table is read back to compare ids, status, goal and date. Where a test
 * syncs several times the order of the calls matters, because later briefs are judged against the
 * rows that earlier ones left. The returned count covers newly written rows only, so a pick that
 * is kept or blocked adds nothing to it. Title folding is checked on its own, without a database.
 */
#include "brief/BriefGhostPlanner.h"

#include "coding/Records.h"
#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using Big3 = BriefContent::Big3Item;
using Capture = BriefContent::CaptureItem;

// Default day of sync(). Both run times fall on it, so two syncs can differ in time while the
// planned day stays the same.
const QString day = QStringLiteral("2025-03-10");
const QDateTime firstRun = utc(2025, 3, 10, 6, 0, 0);
// Three hours after firstRun, so createdAt and resolvedAt tell which run touched a row.
const QDateTime secondRun = utc(2025, 3, 10, 9, 0, 0);

// A pick that refers to a task. The id becomes the ghost's sourceRef: existing("t1") gives the
// title "Task t1" and the ref "t1".
Big3 existing(const QString& taskId, const std::optional<QString>& goalId = std::nullopt)
{
    return Big3{QStringLiteral("Task ") + taskId, QStringLiteral("overdue 3 days"), taskId, QStringLiteral("big3"), goalId};
}

// A pick without a task id. Its ghost has no sourceRef, so only the title can match it with
// earlier rows.
Big3 newTitle(const QString& title)
{
    return Big3{title, QStringLiteral("asked by Ana"), std::nullopt, QStringLiteral("other"), std::nullopt};
}

// Only picks and captures vary between tests. Picks end up as dated ghosts, captures as undated
// ones.
BriefContent brief(std::vector<Big3> picks, std::vector<Capture> capture = {})
{
    return BriefContent{QStringLiteral("v"), std::move(picks), {}, std::move(capture), QStringLiteral("r"), std::nullopt};
}

class BriefGhostPlannerTest : public testing::Test {
protected:
    // The two goals differ by the focus flag, so a test can tell whether a proposed goal is kept
    // on the ghost or dropped.
    void SetUp() override
    {
        queue_ = test::migratedMemoryDatabase();
        queue_->write([](Database& db) {
            Records::insert(db, test::goal(QStringLiteral("focus"), GoalStatus::Open, true));
            Records::insert(db, test::goal(QStringLiteral("plain")));
        });
    }

    // The planned day is separate from the clock time, so a test can plan for 9 or 11 March with
    // either run time.
    int sync(const BriefContent& content, const QDateTime& now, const QString& forDay = day)
    {
        return queue_->write([&](Database& db) { return BriefGhostPlanner::syncGhosts(db, content, forDay, now); });
    }

    // Ghosts of one run share created_at, so the title settles their order.
    std::vector<TaskSuggestion> rows()
    {
        return queue_->read([](Database& db) {
            return Records::fetchAll<TaskSuggestion>(db, QStringLiteral("ORDER BY created_at, title"));
        });
    }

    // Plays the user's decision directly in the table. A row whose source_ref is NULL is not
    // reached, since SQL equality does not match NULL; ghosts of new titles need a statement of
    // their own.
    void setStatus(const QString& sourceRef, const QString& status)
    {
        queue_->write([&](Database& db) {
            db.execute(QStringLiteral("UPDATE task_suggestion SET status = ? WHERE source_ref = ?"), {status, sourceRef});
        });
    }

    std::unique_ptr<DatabaseQueue> queue_;
};

TEST_F(BriefGhostPlannerTest, WritesPendingGhostsWithUpperCaseIdsAndTheFocusGoalOnly)
{
    // Three picks plus one capture make four new rows.
    EXPECT_EQ(sync(brief({existing(QStringLiteral("t1"), QStringLiteral("focus")),
                           existing(QStringLiteral("t2"), QStringLiteral("plain")), newTitle(QStringLiteral("Call Ana"))},
                  {Capture{QStringLiteral("Review PR"), QStringLiteral("assigned"), QStringLiteral("PR-12")}}),
                  firstRun),
        4);
    const std::vector<TaskSuggestion> all = rows();
    ASSERT_EQ(all.size(), 4u);
    // Lower-case hex digits do not match, so this pins the case of the ids as well as their shape.
    static const QRegularExpression upperUuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const TaskSuggestion& row : all) {
        EXPECT_TRUE(upperUuid.match(row.id).hasMatch()) << row.id.toStdString();
        EXPECT_EQ(row.source, QStringLiteral("brief"));
        EXPECT_EQ(row.status, SuggestionStatus::Pending);
        EXPECT_EQ(row.createdAt, firstRun);
    }
    // The title must be one of those written above, since the search result is dereferenced
    // directly.
    const auto byTitle = [&](const QString& title) {
        return *std::find_if(all.begin(), all.end(), [&](const TaskSuggestion& r) { return r.title == title; });
    };
    EXPECT_EQ(byTitle(QStringLiteral("Task t1")).goalId, QStringLiteral("focus"));
    EXPECT_EQ(byTitle(QStringLiteral("Task t1")).date, day);
    EXPECT_EQ(byTitle(QStringLiteral("Task t1")).targetSection, QStringLiteral("big3"));
    // t2 proposed "plain", which lacks the focus flag: the ghost is written, but without the goal.
    EXPECT_EQ(byTitle(QStringLiteral("Task t2")).goalId, std::nullopt);
    EXPECT_EQ(byTitle(QStringLiteral("Call Ana")).sourceRef, std::nullopt);
    const TaskSuggestion capture = byTitle(QStringLiteral("Review PR"));
    // A capture ghost has neither day nor section. Later tests show that such rows are neither
    // superseded nor expired.
    EXPECT_EQ(capture.date, std::nullopt);
    EXPECT_EQ(capture.targetSection, std::nullopt);
    EXPECT_EQ(capture.sourceRef, QStringLiteral("PR-12"));
    EXPECT_EQ(capture.goalId, std::nullopt);
}

// The second brief picks t1 and t2 again with the goal moved from one to the other, and leaves out
// Call Ana and the capture. The four rows so cover kept, superseded and untouched ghosts.
TEST_F(BriefGhostPlannerTest, ARegeneratedBriefKeepsWhatItPicksAgainAndSupersedesTheRest)
{
    sync(brief({existing(QStringLiteral("t1"), QStringLiteral("focus")), existing(QStringLiteral("t2")),
             newTitle(QStringLiteral("Call Ana"))},
            {Capture{QStringLiteral("Review PR"), QStringLiteral("assigned"), QStringLiteral("PR-12")}}),
        firstRun);
    // Read before the second sync so that ids can be compared: a kept ghost must be the same row,
    // not a new one with equal content.
    const std::vector<TaskSuggestion> before = rows();
    const auto keptRow = [&](const char* ref) {
        return *std::find_if(before.begin(), before.end(),
            [&](const TaskSuggestion& r) { return r.sourceRef == QString::fromLatin1(ref); });
    };
    const TaskSuggestion kept = keptRow("t1");
    const TaskSuggestion keptWithoutGoal = keptRow("t2");

    // Zero, because both picks match pending rows. Their goal changes are updates and do not
    // count.
    EXPECT_EQ(sync(brief({existing(QStringLiteral("t1")), existing(QStringLiteral("t2"), QStringLiteral("focus"))}),
                  secondRun),
        0);
    for (const TaskSuggestion& row : rows()) {
        if (row.sourceRef == QStringLiteral("t1")) {
            EXPECT_EQ(row.id, kept.id);
            EXPECT_EQ(row.createdAt, firstRun);
            EXPECT_EQ(row.status, SuggestionStatus::Pending);
            EXPECT_EQ(row.goalId, std::nullopt) << "the goal follows the latest brief";
        } else if (row.sourceRef == QStringLiteral("t2")) {
            EXPECT_EQ(row.id, keptWithoutGoal.id);
            EXPECT_EQ(row.status, SuggestionStatus::Pending);
            EXPECT_EQ(row.goalId, QStringLiteral("focus")) << "the goal follows the latest brief";
        } else if (row.sourceRef == QStringLiteral("PR-12")) {
            EXPECT_EQ(row.status, SuggestionStatus::Pending) << "capture ghosts are never superseded";
        } else {
            // Call Ana arrives here, the one row without a sourceRef.
            EXPECT_EQ(row.status, SuggestionStatus::Superseded) << row.title.toStdString();
            EXPECT_EQ(row.resolvedAt, secondRun);
        }
    }

    // Only new titles: the short statement supersedes every dated ghost.
    EXPECT_EQ(sync(brief({newTitle(QStringLiteral("Water plants"))}), utc(2025, 3, 10, 10, 0, 0)), 1);
    int pendingDated = 0;
    for (const TaskSuggestion& row : rows())
        pendingDated += row.date && row.status == SuggestionStatus::Pending;
    // The one left is Water plants. t1 and t2 are now superseded, and the pending PR-12 is not
    // counted because it has no date.
    EXPECT_EQ(pendingDated, 1);
}

TEST_F(BriefGhostPlannerTest, DeclinedIsNeverRepeatedAcceptedTitlesOnlyThatDay)
{
    // Planned for the day before, so the next sync has to look beyond its own day to find the
    // declined t1.
    sync(brief({existing(QStringLiteral("t1")), newTitle(QStringLiteral("call Mom"))},
            {Capture{QStringLiteral("Reply"), QStringLiteral("r"), QStringLiteral("msg-1")},
                Capture{QStringLiteral("File"), QStringLiteral("r"), QStringLiteral("msg-2")}}),
        firstRun, QStringLiteral("2025-03-09"));
    setStatus(QStringLiteral("t1"), QStringLiteral("declined"));
    setStatus(QStringLiteral("msg-1"), QStringLiteral("declined"));
    // Selected by title because this row has no source_ref. The date moves to the day of the next
    // sync, where an accepted title blocks a new ghost.
    queue_->write([](Database& db) {
        db.execute(QStringLiteral("UPDATE task_suggestion SET status = 'accepted', date = ? WHERE title = 'call Mom'"),
            {day});
    });

    // t1 declined on an earlier day, msg-1 declined, msg-2 still pending,
    // "Call  mom" accepted today: nothing new.
    EXPECT_EQ(sync(brief({existing(QStringLiteral("t1")), newTitle(QStringLiteral("Call  mom"))},
                      {Capture{QStringLiteral("Reply"), QStringLiteral("r"), QStringLiteral("msg-1")},
                          Capture{QStringLiteral("File"), QStringLiteral("r"), QStringLiteral("msg-2")}}),
                  secondRun),
        0);
    // The next day the title comes back; the declined task does not.
    EXPECT_EQ(sync(brief({existing(QStringLiteral("t1")), newTitle(QStringLiteral("Call  mom"))}), secondRun,
                  QStringLiteral("2025-03-11")),
        1);

    // Expired and superseded rows block nothing.
    setStatus(QStringLiteral("msg-2"), QStringLiteral("expired"));
    // The same capture gave no new row while msg-2 was pending.
    EXPECT_EQ(sync(brief({}, {Capture{QStringLiteral("File"), QStringLiteral("r"), QStringLiteral("msg-2")}}), secondRun),
        1);
}

TEST_F(BriefGhostPlannerTest, PicksOfOneBriefAreNotComparedWithEachOther)
{
    // A repeated task id and a repeated capture ref still give 2 + 2 = 4 rows: duplicates within
    // one brief do not block each other.
    EXPECT_EQ(sync(brief({existing(QStringLiteral("t1")), existing(QStringLiteral("t1"))},
                      {Capture{QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("x")},
                          Capture{QStringLiteral("b"), QStringLiteral("r"), QStringLiteral("x")}}),
                  firstRun),
        4);
}

TEST_F(BriefGhostPlannerTest, ExpireStaleEndsOnlyPendingDatedGhostsOfEarlierDays)
{
    sync(brief({existing(QStringLiteral("old"))}, {Capture{QStringLiteral("c"), QStringLiteral("r"), QStringLiteral("u")}}),
        firstRun, QStringLiteral("2025-03-09"));
    // Syncing another day must leave the ghost of the 9th pending, or the expiry below would find
    // nothing to end.
    sync(brief({existing(QStringLiteral("today"))}), firstRun, QStringLiteral("2025-03-10"));
    sync(brief({existing(QStringLiteral("later"))}), firstRun, QStringLiteral("2025-03-11"));

    const Calendar calendar(QTimeZone("Europe/Berlin"));
    // Midnight in Berlin on this date is 23:00 UTC on 9 March, so the day has to be taken through
    // the calendar. Read as a UTC date it would be the 9th, and "old" would not count as earlier.
    const QDateTime activeDay = calendar.startOfDay(QDate(2025, 3, 10));
    const auto expire = [&] {
        return queue_->write(
            [&](Database& db) { return BriefGhostPlanner::expireStale(db, activeDay, secondRun, calendar); });
    };
    EXPECT_EQ(expire(), 1);
    for (const TaskSuggestion& row : rows()) {
        const bool expired = row.sourceRef == QStringLiteral("old");
        EXPECT_EQ(row.status, expired ? SuggestionStatus::Expired : SuggestionStatus::Pending) << row.title.toStdString();
        if (expired) {
            EXPECT_EQ(row.resolvedAt, secondRun);
        }
    }
    // A second run changes nothing, as the ghost is no longer pending.
    EXPECT_EQ(expire(), 0);
}

TEST_F(BriefGhostPlannerTest, GhostsCommitOrRollBackWithTheCallersTransaction)
{
    EXPECT_THROW(queue_->write([&](Database& db) {
        // Goes first, so that its work is done when the next statement throws. An empty table
        // afterwards shows that the ghost shared the transaction of the write.
        BriefGhostPlanner::syncGhosts(db, brief({existing(QStringLiteral("t1"))}), day, firstRun);
        db.execute(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
    }),
        std::exception);
    EXPECT_TRUE(rows().empty());
}

TEST(BriefGhostPlanner, TitleKeyFoldsCaseAndWhiteSpace)
{
    EXPECT_EQ(BriefGhostPlanner::titleKey(QStringLiteral("Write\treport")), QStringLiteral("write report"));
    EXPECT_EQ(BriefGhostPlanner::titleKey(QStringLiteral("  write report  ")), QStringLiteral("write report"));
    // Runs of white space shrink to one space, the ends are trimmed and letters are lowered. This
    // is how "Call  mom" met the accepted "call Mom" above.
    EXPECT_EQ(BriefGhostPlanner::titleKey(QStringLiteral("  Call   Mom\n")), QStringLiteral("call mom"));
    // Punctuation stays, so "Call, Mom!" and "Call Mom" remain different titles.
    EXPECT_EQ(BriefGhostPlanner::titleKey(QStringLiteral("Call, Mom!")), QStringLiteral("call, mom!"));
    EXPECT_EQ(BriefGhostPlanner::titleKey(QString()), QString());
}

}  // namespace
}  // namespace wendril
