/*
 * Runs the writer that stores proposals from a chat as pending suggestions, against a migrated
 * in-memory database. A batch first reads the references that block, then filters and inserts the
 * proposals, and returns how many rows it wrote. The tests seed earlier suggestions, write through
 * the same queue and read back the new rows by source and creation time. They also cover the
 * filtering step without a database, and a batch that fails halfway.
 */
#include "assistant/CaptureGhostWriter.h"

#include "coding/Records.h"
#include "sql/Database.h"
#include "sql/DatabaseQueue.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using CaptureGhostWriter::Proposed;
using test::utc;

// Fixed so that created_at can be compared exactly. written() also uses it to pick out the
// writer's rows.
const QDateTime now = utc(2026, 3, 9, 10, 30, 0);

// An earlier suggestion holding a reference, in any state and place.
TaskSuggestion earlier(const QString& id, const QString& sourceRef, SuggestionStatus status,
    const std::optional<QString>& date = std::nullopt, const std::optional<QString>& section = std::nullopt,
    const QString& source = QStringLiteral("connector:github"))
{
    TaskSuggestion row;
    row.id = id;
    row.date = date;
    row.title = QStringLiteral("Earlier ") + id;
    row.source = source;
    row.sourceRef = sourceRef;
    row.targetSection = section;
    row.status = status;
    // Differs from now, so seeded rows stay out of written() even if their source were chat.
    row.createdAt = utc(2026, 3, 1, 9, 0, 0);
    return row;
}

class CaptureGhostWriterTest : public testing::Test {
protected:
    // GoogleTest creates a new fixture object per test, so each test begins with its own database
    // and no rows from another.
    void SetUp() override { queue_ = test::migratedMemoryDatabase(); }

    // Inserts directly, bypassing the writer's filter, so states such as expired or dated can be
    // set up.
    void seed(const std::vector<TaskSuggestion>& rows)
    {
        queue_->write([&](Database& db) {
            for (const TaskSuggestion& row : rows)
                Records::insert(db, row);
        });
    }

    // The batch runs inside one queue write, which is also the unit that is rolled back when an
    // insert throws.
    int write(const std::vector<Proposed>& proposed)
    {
        return queue_->write([&](Database& db) { return CaptureGhostWriter::write(db, proposed, now); });
    }

    // The rows this writer made: source "chat", created now.
    std::vector<TaskSuggestion> written()
    {
        return queue_->read([](Database& db) {
            // Ordering by rowid gives insertion order, so rows[0] belongs to the first proposal.
            // The time is bound through the codec so that it has the stored form; equality would
            // miss a differently formatted value.
            return Records::fetchAll<TaskSuggestion>(
                db, QStringLiteral("WHERE source = 'chat' AND created_at = ? ORDER BY rowid"),
                {ValueCodec<QDateTime>::writeRow(now)});
        });
    }

    std::unique_ptr<DatabaseQueue> queue_;
};

TEST_F(CaptureGhostWriterTest, WritesTrimmedUndatedPendingChatSuggestions)
{
    EXPECT_EQ(write({Proposed{"  Review PR #42 \n", QStringLiteral("  asked in #eng "), QStringLiteral("gh:pr/42")},
                  Proposed{"Reply to Ana", std::nullopt, std::nullopt}}),
        2);
    const std::vector<TaskSuggestion> rows = written();
    ASSERT_EQ(rows.size(), 2u);

    const TaskSuggestion& first = rows[0];
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(first.id)
                    .hasMatch())
        << first.id.toStdString();
    EXPECT_NE(first.id, rows[1].id);
    // The title is trimmed before it is stored, while the reason below keeps its surrounding
    // spaces.
    EXPECT_EQ(first.title, "Review PR #42");
    EXPECT_EQ(first.reason, QStringLiteral("  asked in #eng "));  // as given
    EXPECT_EQ(first.sourceRef, QStringLiteral("gh:pr/42"));
    EXPECT_EQ(first.source, "chat");
    EXPECT_EQ(first.date, std::nullopt);
    EXPECT_EQ(first.targetSection, std::nullopt);
    EXPECT_EQ(first.suggestedTaskType, std::nullopt);
    EXPECT_EQ(first.parentableId, std::nullopt);
    EXPECT_EQ(first.status, SuggestionStatus::Pending);
    EXPECT_EQ(first.createdAt, now);
    EXPECT_EQ(first.resolvedAt, std::nullopt);
    EXPECT_EQ(first.acceptedTaskId, std::nullopt);
    EXPECT_EQ(first.goalId, std::nullopt);
    EXPECT_EQ(rows[1].reason, std::nullopt);
    EXPECT_EQ(rows[1].sourceRef, std::nullopt);
}

TEST_F(CaptureGhostWriterTest, BlankTitlesAreSkippedAndEmptyListsWriteNothing)
{
    EXPECT_EQ(write({}), 0);
    // The first title becomes empty by trimming, the second already is. The count of 0 shows that
    // skipped proposals are not included in the result.
    EXPECT_EQ(write({Proposed{" \n\t", std::nullopt, QStringLiteral("gh:1")}, Proposed{"", std::nullopt, std::nullopt}}),
        0);
    EXPECT_TRUE(written().empty());
    // A skipped proposal leaves no trace: its reference blocks nothing.
    EXPECT_EQ(write({Proposed{"Now with a title", std::nullopt, QStringLiteral("gh:1")}}), 1);
}

struct BlockRow {
    std::string name;
    TaskSuggestion earlierRow;
    // True means the new proposal is dropped because this earlier row already holds its reference.
    bool blocks;
};

// A separate fixture, because TEST_P needs a class derived from TestWithParam.
class Blocking : public testing::TestWithParam<BlockRow> {
protected:
    void SetUp() override { queue_ = test::migratedMemoryDatabase(); }
    std::unique_ptr<DatabaseQueue> queue_;
};

TEST_P(Blocking, OnlyUndatedSectionlessLiveOrDismissedRowsBlock)
{
    // The earlier row is inserted in the same queue write, so the writer has to see it before that
    // write has finished.
    const int count = queue_->write([&](Database& db) {
        Records::insert(db, GetParam().earlierRow);
        return CaptureGhostWriter::write(db, {Proposed{"Review PR", std::nullopt, QStringLiteral("ref-1")}}, now);
    });
    EXPECT_EQ(count, GetParam().blocks ? 0 : 1);
}

// Declined without date or section is the blocking baseline. Dated, WithSection and OtherReference
// each change one field of it and stop blocking, so the result can be traced to that field.
// Expired and Superseded free a reference again.
INSTANTIATE_TEST_SUITE_P(CaptureGhostWriter, Blocking,
    testing::Values(BlockRow{"Declined", earlier("a", "ref-1", SuggestionStatus::Declined), true},
        BlockRow{"Pending", earlier("a", "ref-1", SuggestionStatus::Pending), true},
        BlockRow{"Accepted", earlier("a", "ref-1", SuggestionStatus::Accepted), true},
        BlockRow{"AnySourceBlocks", earlier("a", "ref-1", SuggestionStatus::Declined, {}, {}, "brief"), true},
        BlockRow{"Expired", earlier("a", "ref-1", SuggestionStatus::Expired), false},
        BlockRow{"Superseded", earlier("a", "ref-1", SuggestionStatus::Superseded), false},
        BlockRow{"Dated", earlier("a", "ref-1", SuggestionStatus::Declined, QStringLiteral("2026-03-08")), false},
        BlockRow{"WithSection",
            earlier("a", "ref-1", SuggestionStatus::Declined, std::nullopt, QStringLiteral("big3")), false},
        BlockRow{"OtherReference", earlier("a", "ref-2", SuggestionStatus::Declined), false}),
    test::RowName());

TEST_F(CaptureGhostWriterTest, BlockedReferencesAreReadOnceBeforeTheBatch)
{
    seed({earlier("a", "old", SuggestionStatus::Declined), earlier("b", "old", SuggestionStatus::Pending),
        earlier("c", "gone", SuggestionStatus::Expired)});
    // The two rows holding "old" collapse into one entry, and "gone" is absent because its row has
    // expired.
    EXPECT_EQ(queue_->read([](Database& db) { return CaptureGhostWriter::blockedRefs(db); }), QSet<QString>{"old"});

    // Two proposals of one new reference in one call are both written; the
    // next call sees them.
    EXPECT_EQ(write({Proposed{"One", std::nullopt, QStringLiteral("new")}, Proposed{"Two", std::nullopt, QStringLiteral("new")},
                  Proposed{"Old", std::nullopt, QStringLiteral("old")}, Proposed{"Gone", std::nullopt, QStringLiteral("gone")}}),
        3);
    // The rows written by the previous call are pending now, so they block "new" just as a seeded
    // row would.
    EXPECT_EQ(write({Proposed{"Again", std::nullopt, QStringLiteral("new")}}), 0);
    // Without a reference there is nothing to deduplicate by.
    EXPECT_EQ(write({Proposed{"Again", std::nullopt, std::nullopt}, Proposed{"Again", std::nullopt, QString()}}), 2);
    const std::vector<TaskSuggestion> rows = written();
    // Three rows from the first batch, none from the second and two from the third. The last one
    // came in with a null reference.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].sourceRef, std::nullopt);  // an empty reference is stored as none
}

// The filtering step takes the blocked references and the time as arguments, so it can be checked
// without a database: "x" is blocked and "y" passes.
TEST(CaptureGhostWriter, RowsArePure)
{
    const std::vector<TaskSuggestion> rows = CaptureGhostWriter::rows(
        {Proposed{"a", std::nullopt, QStringLiteral("x")}, Proposed{"b", std::nullopt, QStringLiteral("y")}},
        {QStringLiteral("x")}, now);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "b");
}

TEST_F(CaptureGhostWriterTest, AFailingInsertStopsTheBatchAndRollsBackWithTheCaller)
{
    // A trigger that refuses the second row stands in for a failing insert.
    queue_->write([](Database& db) {
        // In SQLite, RAISE(ABORT) undoes just the failing statement and keeps earlier changes of
        // the transaction. "Good" is therefore still present when the error is raised.
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON task_suggestion WHEN NEW.title = 'Bad' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    EXPECT_ANY_THROW(write({Proposed{"Good", std::nullopt, std::nullopt}, Proposed{"Bad", std::nullopt, std::nullopt}}));
    // "Good" disappears because the exception passes through the writer and leaves the enclosing
    // queue write, which rolls back. Catching it inside the writer would leave half a batch
    // stored.
    EXPECT_TRUE(written().empty());
}

}  // namespace
}  // namespace wendril
