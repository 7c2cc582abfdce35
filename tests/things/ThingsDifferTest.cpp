/*
 * Feeds hand-built snapshots to a differ that compares each new snapshot with a stored baseline.
 * Calling diff() only reports and leaves the baseline alone; advance() replaces it and reset()
 * drops it, so the order of these calls decides what a test sees. Results are compared by uuid,
 * with areas and headings checked separately because they are passed along even when nothing
 * changed.
 */
#include "things/ThingsDiffer.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The defaults describe an unchanged open row, so a test passes only the field it wants to differ.
// Type 1 is used for projects and 2 for headings.
ThingsTask row(const char* uuid, qint64 type = 0, double modified = 1, qint64 status = 0, qint64 trashed = 0)
{
    ThingsTask task;
    task.uuid = QString::fromLatin1(uuid);
    task.title = QStringLiteral("Row");
    task.type = type;
    task.userModificationDate = modified;
    task.status = status;
    task.trashed = trashed;
    return task;
}

QStringList uuids(const std::vector<ThingsTask>& tasks)
{
    QStringList list;
    for (const ThingsTask& task : tasks)
        list.append(task.uuid);
    return list;
}

// Each snapshot gets the same area and heading, so differences between two snapshots come from the
// tasks and projects alone.
ThingsSnapshot snapshotOf(std::vector<ThingsTask> tasks, std::vector<ThingsTask> projects = {})
{
    ThingsSnapshot snapshot;
    snapshot.tasks = std::move(tasks);
    snapshot.projects = std::move(projects);
    snapshot.areas = {{QStringLiteral("A"), QStringLiteral("Home")}};
    snapshot.headings = {row("H", 2)};
    return snapshot;
}

// The last check matters most: producing a diff must not set a baseline by itself.
TEST(ThingsDiffer, WithoutABaselineEverythingIsCreatedToDosFirst)
{
    ThingsDiffer differ;
    const ThingsDiff diff = differ.diff(snapshotOf({row("T1"), row("T2"), row("T3")}, {row("P1", 1), row("P2", 1)}), false);
    EXPECT_EQ(uuids(diff.created), (QStringList{"T1", "T2", "T3", "P1", "P2"}));
    EXPECT_TRUE(diff.updated.empty());
    EXPECT_TRUE(diff.deleted.isEmpty());
    EXPECT_EQ(diff.areas.size(), 1u);
    EXPECT_EQ(uuids(diff.headings), QStringList{"H"});
    EXPECT_FALSE(differ.hasBaseline());
}

TEST(ThingsDiffer, IdenticalSnapshotsStillCarryAreasAndHeadings)
{
    ThingsDiffer differ;
    differ.advance(snapshotOf({row("T1")}));
    const ThingsDiff diff = differ.diff(snapshotOf({row("T1")}), true);
    EXPECT_TRUE(diff.created.empty() && diff.updated.empty() && diff.deleted.isEmpty());
    EXPECT_EQ(diff.areas.size(), 1u);
    EXPECT_EQ(diff.headings.size(), 1u);
}

// TITLE has a new title and notes but keeps modification date 1, so it is not reported. DATE moves
// from 1 to 1.0000001 and is, which rules out comparing with a coarse tolerance or in whole
// seconds.
TEST(ThingsDiffer, OnlyModificationStatusAndTrashCountAsChange)
{
    ThingsDiffer differ;
    differ.advance(snapshotOf({row("TITLE"), row("DATE"), row("STATUS"), row("TRASH")}));
    ThingsTask retitled = row("TITLE");
    retitled.title = QStringLiteral("Other");
    retitled.notes = QStringLiteral("new notes");
    const ThingsDiff diff =
        differ.diff(snapshotOf({retitled, row("DATE", 0, 1.0000001), row("STATUS", 0, 1, 3), row("TRASH", 0, 1, 0, 1)}), false);
    EXPECT_EQ(uuids(diff.updated), (QStringList{"DATE", "STATUS", "TRASH"}));
    EXPECT_TRUE(diff.deleted.isEmpty());
}

// SWITCH moves from the tasks to the projects under the same uuid, so it is deleted as one kind
// and created as the other.
TEST(ThingsDiffer, GoneRowsAreDeletedAndKindChangesAreBoth)
{
    ThingsDiffer differ;
    differ.advance(snapshotOf({row("GONE"), row("SWITCH")}));
    const ThingsDiff diff = differ.diff(snapshotOf({}, {row("SWITCH", 1)}), false);
    QStringList deleted = diff.deleted;
    // Sorted first, so the test does not depend on the order of deletions.
    deleted.sort();
    EXPECT_EQ(deleted, (QStringList{"GONE", "SWITCH"}));
    EXPECT_EQ(uuids(diff.created), QStringList{"SWITCH"});
}

// T1 changes its modification date from 1 to 2 and T2 is new. Both stay reported until advance()
// takes the snapshot as baseline; after reset() the same snapshot counts as entirely new.
TEST(ThingsDiffer, WithoutAdvanceChangesRepeatUntilTheBaselineMoves)
{
    ThingsDiffer differ;
    differ.advance(snapshotOf({row("T1")}));
    const ThingsSnapshot next = snapshotOf({row("T1", 0, 2), row("T2")});
    EXPECT_EQ(uuids(differ.diff(next, false).updated), QStringList{"T1"});
    EXPECT_EQ(uuids(differ.diff(next, false).created), QStringList{"T2"});
    differ.advance(next);
    const ThingsDiff quiet = differ.diff(next, false);
    EXPECT_TRUE(quiet.created.empty() && quiet.updated.empty());
    differ.reset();
    EXPECT_EQ(uuids(differ.diff(next, false).created), (QStringList{"T1", "T2"}));
}

}  // namespace
}  // namespace wendril
