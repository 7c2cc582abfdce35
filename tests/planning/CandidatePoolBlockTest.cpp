/*
 * Pins down the text block that presents a pool of candidate tasks. The tests build a pool by hand
 * or run it through assemble, pass it to formattedBlock with the two counts, and compare the whole
 * text or its telling parts. Due times are printed as local days, so the calendar's zone is fixed
 * for all of them.
 */
#include "planning/CandidatePool.h"

#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Bucket = CandidateTask::Bucket;

const Calendar calendar(QTimeZone("Europe/Berlin"));

// The defaults describe a task with no pillar, no due time and age 0, which prints only its age
// and id in the brackets.
CandidateTask candidate(const QString& id, Bucket bucket, std::optional<QString> pillar = std::nullopt,
    std::optional<QDateTime> dueAt = std::nullopt, int age = 0)
{
    return CandidateTask{id, QStringLiteral("Task ") + id, std::move(pillar), dueAt, age, bucket};
}

const QString header = QStringLiteral(
    "Candidate task pool (propose the Big 3 and Other tasks FROM these; ids are ready for pin_task):");

TEST(CandidatePoolBlock, EmptyPoolSaysNothingOrOnlyTheStaleLine)
{
    EXPECT_EQ(CandidatePool::formattedBlock({}, 0, 0, calendar), QString());
    // The second argument counts the tasks cut off, the third the stale ones. With an empty pool
    // the 4 does not appear in the text.
    EXPECT_EQ(CandidatePool::formattedBlock({}, 4, 3, calendar),
        QStringLiteral("Candidate task pool: empty. 3 open task(s) untouched for 60+ days are left out \u2014 cleanup "
                       "material, not priorities; the weekly review handles them."));
}

TEST(CandidatePoolBlock, GroupsInBucketOrderWithTheirFacts)
{
    // The input is out of order, while the output follows the buckets. o1 is due at 23:30 UTC on 3
    // March, which is 00:30 on the 4th in Berlin, so the 4th is printed. p1 has an empty pillar
    // name, which is left out like a missing one.
    const std::vector<CandidateTask> pool = {candidate(QStringLiteral("i1"), Bucket::InboxTop),
        candidate(QStringLiteral("t1"), Bucket::OpenTail, QStringLiteral("Work"), std::nullopt, 2),
        candidate(QStringLiteral("o1"), Bucket::Overdue, QStringLiteral("Health"), test::utc(2025, 3, 3, 23, 30, 0), 12),
        candidate(QStringLiteral("p1"), Bucket::PillarTop, QString(), std::nullopt, 4),
        candidate(QStringLiteral("s1"), Bucket::DeadlineSoon, std::nullopt, test::utc(2025, 3, 9, 12, 0, 0), 1)};
    // The closing lines take their numbers, 5 and 2, from the arguments and not from the pool.
    EXPECT_EQ(CandidatePool::formattedBlock(pool, 5, 2, calendar),
        QStringList({header, QStringLiteral("Overdue:"),
                        QStringLiteral("- \"Task o1\" (Health, 12d, due 2025-03-04, id: o1)"),
                        QStringLiteral("Due within 7 days:"), QStringLiteral("- \"Task s1\" (1d, due 2025-03-09, id: s1)"),
                        QStringLiteral("Unfinished from recent days:"), QStringLiteral("- \"Task t1\" (Work, 2d, id: t1)"),
                        QStringLiteral("Pillar backlog (newest first):"), QStringLiteral("- \"Task p1\" (4d, id: p1)"),
                        QStringLiteral("Inbox (newest):"), QStringLiteral("- \"Task i1\" (0d, id: i1)"),
                        QStringLiteral("(+5 more not shown \u2014 use search_tasks if none of the above fit)"),
                        QStringLiteral("(2 open task(s) untouched for 60+ days are left out \u2014 cleanup material, "
                                       "not priorities; the weekly review handles them)")})
            .join(QLatin1Char('\n')));
}

TEST(CandidatePoolBlock, FortyFiveTasksShowFortyAndCountTheRest)
{
    std::vector<CandidateTask> inbox;
    for (int i = 0; i < 45; ++i)
        inbox.push_back(candidate(QString::number(i), Bucket::InboxTop));
    // With the default limit of 40, assemble keeps 40 of the 45 and reports 5, which is handed on
    // to the text.
    const CandidatePool::Assembly assembly = CandidatePool::assemble({}, {}, {}, {}, inbox);
    const QString block = CandidatePool::formattedBlock(assembly.pool, assembly.truncatedCount, 0, calendar);
    // Each task line starts with a dash after a line break, so this counts tasks and no headings.
    EXPECT_EQ(block.count(QStringLiteral("\n- ")), 40);
    EXPECT_TRUE(block.endsWith(QStringLiteral("(+5 more not shown \u2014 use search_tasks if none of the above fit)")));
    // A group without tasks gets no heading.
    EXPECT_FALSE(block.contains(QStringLiteral("Overdue:")));

    // Exactly forty: all shown, and no line counts a rest.
    inbox.resize(40);
    const CandidatePool::Assembly full = CandidatePool::assemble({}, {}, {}, {}, inbox);
    EXPECT_EQ(full.truncatedCount, 0);
    const QString fullBlock = CandidatePool::formattedBlock(full.pool, full.truncatedCount, 0, calendar);
    EXPECT_EQ(fullBlock.count(QStringLiteral("\n- ")), 40);
    EXPECT_FALSE(fullBlock.contains(QStringLiteral("more not shown"))) << fullBlock.right(120).toStdString();
    // Ids run from 0, so the fortieth task is 39. With both counts at zero its line ends the
    // block.
    EXPECT_TRUE(fullBlock.endsWith(QStringLiteral("- \"Task 39\" (0d, id: 39)")));
}

}  // namespace
}  // namespace wendril
