/*
 * Drives the plan screen's model, which publishes the backlog columns, the shown day's plan, the
 * names of its tasks' homes and each pillar's progress for the week. Two days steer it: the shown
 * day selects the plan, the active day selects the week that progress is counted in. Every start
 * reads before it returns, and later commits arrive through Qt events. The collapsed projects are
 * kept apart from this, loaded from the preferences on the first start and written back on each
 * change.
 */
#include "stores/PlanModeViewModel.h"

#include "app/stores/DayModelFixtures.h"
#include "app/stores/StoreFixtures.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

namespace wendril::stores {
namespace {

// Tuesday 10 March 2026 is the active day; the week runs from Monday the 9th.
QDateTime day(int dayOfMonth, int hour = 0)
{
    return test::utc(2026, 3, dayOfMonth, hour, 0, 0);
}

// Counts the writes of the collapsed set.
class CountingPreferences final : public PreferenceStore {
public:
    QVariant value(const QString& key) const override { return inner.value(key); }
    // Counts each call, also one that stores an unchanged value. Tests that seed or overwrite a
    // value go through inner directly, so the count holds just what the model wrote.
    bool setValue(const QString& key, const QVariant& value) override
    {
        ++writes;
        return inner.setValue(key, value);
    }
    void remove(const QString& key) override { inner.remove(key); }

    MemoryPreferenceStore inner;
    int writes = 0;
};

Folder targetPillar(const QString& id, const QString& name, std::optional<double> percentage, double sortIndex)
{
    Folder folder = test::pillar(id, name, sortIndex);
    folder.percentage = percentage;
    return folder;
}

// The model is built on the first call of model(), so a test can fill the database and the
// preferences first. It is declared after both and is therefore destroyed before them.
class PlanModeViewModelTest : public ::testing::Test {
protected:
    PlanModeViewModel& model()
    {
        if (!model_)
            model_ = std::make_unique<PlanModeViewModel>(f.db, preferences, f.calendarSource(), f.clock.now());
        return *model_;
    }

    test::StoreDatabase f;
    CountingPreferences preferences;
    std::unique_ptr<PlanModeViewModel> model_;
};

TEST_F(PlanModeViewModelTest, OneSnapshotHoldsColumnsPlanNamesAndProgress)
{
    Project run = test::project("run", std::nullopt);
    run.folderId = QStringLiteral("health");
    run.sortIndex = 1;
    Project gone = test::project("gone", std::nullopt);
    gone.folderId = QStringLiteral("health");
    gone.deletedAt = day(5);
    WendrilTask emptyHome = test::planned(test::task("empty-home"), day(10, 9), DayPageSection::other);
    emptyHome.parentableType = QStringLiteral("Folder");
    // The type says folder but the id is empty, so the task has a home in form only. It must still
    // be planned, and be named after the Inbox.
    emptyHome.parentableId = QString();
    f.insert(test::pillar("inbox", "Inbox", 0), targetPillar("health", "Health", 20, 1),
        targetPillar("work", "Work", 40, 2), targetPillar("rest", "Rest", 0, 3), run, gone,
        test::task("loose"), test::inPillar(test::task("stretch"), "health"),
        test::inProject(test::task("intervals"), "run"),
        test::inProject(test::planned(test::task("big"), day(10, 9), DayPageSection::big3), "run"),
        test::inProject(test::planned(test::task("orphan"), day(10, 9), DayPageSection::other), "gone"),
        test::inPillar(test::planned(test::task("evening"), day(10, 9), DayPageSection::evening), "work"),
        emptyHome,
        // Finished last week: not read for this week's progress.
        test::completed(test::inPillar(test::task("last-week"), "work"), day(6, 12)),
        test::completed(test::inPillar(test::task("this-week"), "work"), day(9, 12)));

    PlanModeViewModel& m = model();
    EXPECT_FALSE(m.isObserving());
    EXPECT_TRUE(m.columns().empty());  // nothing read before start

    m.start(day(10), day(10), std::nullopt);
    EXPECT_TRUE(m.isObserving());
    QStringList columnIds;
    for (const BacklogColumn& column : m.columns())
        columnIds << column.id();
    // The Inbox column has a bare id, while the other pillars carry the "folder:" prefix; they
    // follow their sort index.
    EXPECT_EQ(columnIds, (QStringList{"inbox", "folder:health", "folder:work", "folder:rest"}));
    EXPECT_EQ(test::ids(m.columns()[0].folderTasks), QStringList{"loose"});
    EXPECT_EQ(test::ids(m.columns()[1].folderTasks), QStringList{"stretch"});
    // Health owns two projects, but the deleted one gets no group. "big" belongs to "run" too and
    // is missing from its tasks because it is already planned.
    ASSERT_EQ(m.columns()[1].projectGroups.size(), 1u);
    EXPECT_EQ(test::ids(m.columns()[1].projectGroups[0].tasks), QStringList{"intervals"});

    EXPECT_EQ(test::ids(m.dayPlan().big3), QStringList{"big"});
    // The expected order is not the order of insertion, where "orphan" comes first.
    EXPECT_EQ(test::ids(m.dayPlan().other), (QStringList{"empty-home", "orphan"}));
    EXPECT_EQ(test::ids(m.dayPlan().evening), QStringList{"evening"});
    // A deleted project still names its task; an empty home is the Inbox.
    EXPECT_EQ(m.projectNames(), (QHash<QString, QString>{{"big", "Project run"}, {"orphan", "Project gone"}}));
    // Names are kept for the day plan's tasks, not for the backlog: "stretch" and "intervals" have
    // homes but no entry here.
    EXPECT_EQ(m.folderNames(),
        (QHash<QString, QString>{{"big", "Health"}, {"orphan", "Health"}, {"empty-home", "Inbox"}, {"evening", "Work"}}));

    // Work has the largest share (all five dots); Rest's 0 % gets none.
    EXPECT_EQ(QStringList(m.pillarProgress().keyBegin(), m.pillarProgress().keyEnd()).size(), 2);
    ASSERT_TRUE(m.pillarProgress().contains("work"));
    ASSERT_TRUE(m.pillarProgress().contains("health"));
    EXPECT_FALSE(m.pillarProgress().contains("rest"));
    const PillarProgressDisplay& work = m.pillarProgress()["work"];
    EXPECT_EQ(work.name, "Work");
    EXPECT_EQ(work.percentage, 40);
    EXPECT_EQ(work.progress.dots.size(), size_t(PillarProgress::maxDots));
    // The week starts on Monday the 9th, so the task finished on the 6th is left out and the one
    // finished on the 9th counts.
    EXPECT_EQ(work.progress.done, 1);     // this week's only
    EXPECT_EQ(work.progress.planned, 1);  // the evening task
    // Through its open project; the deleted project's task counts for nothing.
    EXPECT_EQ(m.pillarProgress()["health"].progress.planned, 1);

    // A plan change elsewhere arrives by itself and moves the task.
    f.db.dbWriter().write([](Database& db) {
        // Written as raw SQL, so the model hears of it from the database alone. The task leaves
        // the Inbox column and joins "big" in the same snapshot.
        db.execute("UPDATE task SET pinned_type = 0, planned_at = '2026-03-10 09:00:00.000' WHERE id = 'loose'");
    });
    ASSERT_TRUE(test::processEventsUntil([&] { return m.dayPlan().big3.size() == 2; }));
    EXPECT_TRUE(m.columns()[0].folderTasks.empty());
}

// The active day stays on the 10th while the shown day goes to the 10th, 11th and 17th. The week
// of the 9th to the 15th holds "today" and "tomorrow", so progress stays at 2 even when the 17th
// is on screen.
TEST_F(PlanModeViewModelTest, FollowsTheShownDayWhileTheWeekFollowsTheActiveDay)
{
    f.insert(targetPillar("work", "Work", 50, 1),
        test::inPillar(test::planned(test::task("today"), day(10, 9), DayPageSection::big3), "work"),
        test::inPillar(test::planned(test::task("tomorrow"), day(11, 9), DayPageSection::other), "work"),
        test::inPillar(test::planned(test::task("next-week"), day(17, 9), DayPageSection::evening), "work"));
    PlanModeViewModel& m = model();
    int planChanges = 0;
    QObject::connect(&m, &PlanModeViewModel::dayPlanChanged, [&] { ++planChanges; });

    struct Case {
        QDateTime shown;
        QStringList big3, other, evening;
    };
    const Case cases[] = {
        {day(10), {"today"}, {}, {}},
        {day(11), {}, {"tomorrow"}, {}},
        {day(17), {}, {}, {"next-week"}},
    };
    for (const Case& c : cases) {
        m.start(day(10), c.shown, std::nullopt);
        EXPECT_EQ(m.shownDay(), c.shown);
        EXPECT_EQ(m.activeDay(), day(10));
        EXPECT_EQ(test::ids(m.dayPlan().big3), c.big3) << c.shown.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(test::ids(m.dayPlan().other), c.other);
        EXPECT_EQ(test::ids(m.dayPlan().evening), c.evening);
        // This week's two planned tasks, whatever day is shown.
        EXPECT_EQ(m.pillarProgress()["work"].progress.planned, 2);
    }
    // One signal for each of the three starts, as each shows a different plan.
    EXPECT_EQ(planChanges, 3);

    // Starting again with the same days reads afresh: a write made while the
    // old observation is gone still shows.
    m.stop();
    EXPECT_FALSE(m.isObserving());
    f.db.dbWriter().write([](Database& db) { db.execute("UPDATE task SET pinned_type = 2 WHERE id = 'next-week'"); });
    m.start(day(10), day(17), std::nullopt);
    EXPECT_EQ(test::ids(m.dayPlan().evening), QStringList{"next-week"});

    // A new active day moves the week: next Monday's week has only its own.
    m.start(day(16), day(17), std::nullopt);
    EXPECT_EQ(m.pillarProgress()["work"].progress.planned, 1);
}

// A missing percentage and one of 0 are treated alike. Pillar "b" has a planned task and still
// gets no progress, and the day plan is filled regardless.
TEST_F(PlanModeViewModelTest, NoPillarWithATargetGivesNoProgress)
{
    f.insert(targetPillar("a", "A", std::nullopt, 1), targetPillar("b", "B", 0, 2),
        test::inPillar(test::planned(test::task("t"), day(10, 9), DayPageSection::big3), "b"));
    model().start(day(10), day(10), std::nullopt);
    EXPECT_TRUE(model().pillarProgress().isEmpty());
    EXPECT_EQ(test::ids(model().dayPlan().big3), QStringList{"t"});
}

TEST_F(PlanModeViewModelTest, CollapsedGroupsAreReadOnceAndWrittenOnEveryChange)
{
    preferences.inner.setValue(PlanModeViewModel::collapsedKey, QStringLiteral("[\"p1\",\"p2\"]"));
    PlanModeViewModel& m = model();
    EXPECT_TRUE(m.collapsedProjectIDs().isEmpty());  // not before the first start
    m.start(day(10), day(10), std::nullopt);
    EXPECT_EQ(m.collapsedProjectIDs(), (QSet<QString>{"p1", "p2"}));
    EXPECT_EQ(preferences.writes, 0);  // loading writes nothing back

    // Stored later by someone else: not read again.
    preferences.inner.setValue(PlanModeViewModel::collapsedKey, QStringLiteral("[]"));
    // The preferences now hold an empty array, but the set in memory wins: just the first start of
    // a model loads it.
    m.start(day(10), day(11), std::nullopt);
    EXPECT_EQ(m.collapsedProjectIDs(), (QSet<QString>{"p1", "p2"}));

    int notices = 0;
    QObject::connect(&m, &PlanModeViewModel::collapsedProjectIDsChanged, [&] { ++notices; });
    // Toggling adds an id that is not in the set and removes one that is. Each of the two calls
    // writes the whole set and sends one signal.
    m.toggleProject("p3");
    EXPECT_EQ(m.collapsedProjectIDs(), (QSet<QString>{"p1", "p2", "p3"}));
    m.toggleProject("p3");
    EXPECT_EQ(m.collapsedProjectIDs(), (QSet<QString>{"p1", "p2"}));
    EXPECT_EQ(preferences.writes, 2);
    EXPECT_EQ(notices, 2);
    // A QSet has no fixed order, so this exact text also requires the ids to be put in order
    // before they are stored.
    EXPECT_EQ(preferences.inner.value(PlanModeViewModel::collapsedKey).toString(), "[\"p1\",\"p2\"]");
    // The same set again is still written, without a notice.
    m.setCollapsedProjectIDs(m.collapsedProjectIDs());
    EXPECT_EQ(preferences.writes, 3);
    EXPECT_EQ(notices, 2);
}

// The cases are text that is not JSON, an object in place of an array, an array of numbers and a
// mixed array. In the last one "p1" is given up as well, as one bad entry voids the whole set.
TEST_F(PlanModeViewModelTest, AMalformedStoredSetStartsEmptyAndIsNotWritten)
{
    // An array with one id that is no text is no set of ids at all.
    for (const char* stored : {"not json", "{\"p1\": true}", "[1, 2]", "[\"p1\", 2]"}) {
        preferences.inner.setValue(PlanModeViewModel::collapsedKey, QString::fromLatin1(stored));
        preferences.writes = 0;
        // A fresh model for each text, because a model that has already started would not read the
        // preferences again.
        PlanModeViewModel m(f.db, preferences, f.calendarSource(), f.clock.now());
        m.start(day(10), day(10), std::nullopt);
        EXPECT_TRUE(m.collapsedProjectIDs().isEmpty()) << stored;
        EXPECT_EQ(preferences.writes, 0) << stored;
    }
}

TEST_F(PlanModeViewModelTest, AFailedReadKeepsWhatWasShownAndSaysSo)
{
    f.insert(test::planned(test::task("big"), day(10, 9), DayPageSection::big3), test::task("loose"));
    PlanModeViewModel& m = model();
    m.start(day(10), day(10), std::nullopt);
    ASSERT_EQ(test::ids(m.dayPlan().big3), QStringList{"big"});
    // A copy taken before the failure, so the comparison at the end does not look at the model's
    // own current state twice.
    const std::vector<BacklogColumn> columns = m.columns();

    test::LogCapture log("wendril.app.DB");
    f.db.dbWriter().write([](Database& db) { db.execute("ALTER TABLE folder RENAME TO folder_gone"); });
    // The days are the same as before, yet this start reads again and so meets the missing table.
    // The error is logged once, and both the plan and the columns stay as they were.
    m.start(day(10), day(10), std::nullopt);
    EXPECT_EQ(log.matching("PlanModeVM observation error: ").size(), 1);
    EXPECT_EQ(test::ids(m.dayPlan().big3), QStringList{"big"});
    EXPECT_EQ(m.columns(), columns);
}

}  // namespace
}  // namespace wendril::stores
