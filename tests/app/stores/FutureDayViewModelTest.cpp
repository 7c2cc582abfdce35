/*
 * Checks that FutureDayViewModel gathers one day's plan, planned tasks, home names and events, and
 * keeps them current as the database changes. Each test seeds the database before it builds the
 * model, then changes tables with plain SQL and runs the event loop until the model follows. The
 * plan and the events come from separate observations, and the parameterised test breaks one table
 * at a time to show that the other observation keeps working.
 */
#include "stores/FutureDayViewModel.h"

#include "app/stores/DayModelFixtures.h"
#include "app/stores/StoreFixtures.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

namespace wendril::stores {
namespace {

QDateTime thursday(int hour, int minute = 0)
{
    return test::utc(2026, 3, 12, hour, minute, 0);
}

TEST(FutureDayViewModel, ShowsTheDaysPlanAndPlannedTasksWithTheirHomes)
{
    test::StoreDatabase f;
    Project filed = test::project("p1", QStringLiteral("g1"));
    filed.folderId = QStringLiteral("f1");
    WendrilTask dueOnly = test::task("due-only");
    dueOnly.dueAt = thursday(12);
    // The tasks cover each kind of home: a project inside a pillar, a pillar directly, none, a
    // project id without a row ("missing"), and a project without a pillar.
    f.insert(test::pillar("f1", "Health"), filed, test::project("loose", std::nullopt),
        test::inProject(test::planned(test::task("big"), thursday(10), DayPageSection::big3), "p1"),
        test::inPillar(test::planned(test::task("in-pillar"), thursday(9)), "f1"),
        test::planned(test::task("inbox"), thursday(11)),
        test::inProject(test::planned(test::task("lost"), thursday(12)), "missing"),
        test::inProject(test::planned(test::task("no-pillar"), thursday(13)), "loose"), dueOnly);

    // A date with a time of day shows the day it falls on.
    FutureDayViewModel day(f.db, thursday(18, 30), f.calendarSource());
    EXPECT_EQ(day.date(), thursday(0));
    EXPECT_EQ(test::ids(day.plan().big3), QStringList{"big"});
    // Only the tasks planned for it: a deadline alone belongs to the active day.
    EXPECT_EQ(test::ids(day.candidates()), (QStringList{"in-pillar", "inbox", "lost", "no-pillar"}));
    // "lost" appears in neither name map because its project doesn't exist, and "no-pillar" has
    // only a project name. A task with no home at all is shown under "Inbox".
    EXPECT_EQ(day.folderNames(),
        (QHash<QString, QString>{{"big", "Health"}, {"in-pillar", "Health"}, {"inbox", "Inbox"}}));
    EXPECT_EQ(day.projectNames(), (QHash<QString, QString>{{"big", "Project p1"}, {"no-pillar", "Project loose"}}));
    // Project "loose" has no goal and gets no entry, rather than an empty one.
    EXPECT_EQ(day.projectGoalIds(), (QHash<QString, QString>{{"p1", "g1"}}));

    f.db.dbWriter().write([](Database& db) { db.execute("UPDATE project SET goal_id = NULL WHERE id = 'p1'"); });
    EXPECT_TRUE(test::processEventsUntil([&] { return day.projectGoalIds().isEmpty(); }));
}

TEST(FutureDayViewModel, HasEventsTellsOnlyWhenTheAnswerChanges)
{
    test::StoreDatabase f;
    f.insert(test::event("other-day", test::utc(2026, 3, 13, 9, 0, 0)));
    FutureDayViewModel day(f.db, thursday(0), f.calendarSource());
    int notices = 0;
    QObject::connect(&day, &FutureDayViewModel::hasEventsChanged, [&] { ++notices; });
    EXPECT_FALSE(day.hasEvents());

    f.insert(test::event("first", thursday(9)));
    ASSERT_TRUE(test::processEventsUntil([&] { return day.hasEvents(); }));
    f.insert(test::event("second", thursday(15)));
    // The condition is never true, so this simply runs the event loop until the time limit, giving
    // a wrong second notice the chance to arrive before the count is checked.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(notices, 1);

    // Both events go in one statement, so the answer flips once and the count rises from 1 to 2.
    f.db.dbWriter().write([](Database& db) { db.execute("DELETE FROM calendarEvent WHERE id IN ('first', 'second')"); });
    EXPECT_TRUE(test::processEventsUntil([&] { return !day.hasEvents(); }));
    EXPECT_EQ(notices, 2);
}

struct BrokenTableRow {
    const char* name;
    const char* table;  // renamed away, so the observation reading it fails
    const char* logged;
};

class FutureDayBrokenTable : public ::testing::TestWithParam<BrokenTableRow> {};

TEST_P(FutureDayBrokenTable, OnlyTheObservationReadingItFailsAndSaysWhich)
{
    const QStringList texts{
        QStringLiteral("FutureDayVM observation error: "), QStringLiteral("FutureDayVM event observation error: ")};
    test::StoreDatabase f;
    f.insert(test::planned(test::task("big"), thursday(10), DayPageSection::big3), test::event("gym", thursday(18)));
    f.db.dbWriter().write([&](Database& db) {
        // SQL can't bind a table name as a parameter, so it is put into the text. The rename comes
        // before the model is built, so its very first read fails.
        db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO away").arg(QString::fromUtf8(GetParam().table)));
    });
    test::LogCapture log("wendril.app.DB");

    FutureDayViewModel day(f.db, thursday(0), f.calendarSource());
    test::processEventsUntil([] { return false; }, 50);
    const QString logged = QString::fromUtf8(GetParam().logged) + QStringLiteral(": ");
    for (const QString& text : texts)
        EXPECT_EQ(log.matching(text).size(), text == logged ? 1 : 0) << text.toStdString();
    // The plan is empty exactly when its own observation failed. In the "Events" row "big" must
    // still be there, and in the "Pillars" row the gym event must be.
    EXPECT_EQ(day.plan().big3.empty(), logged == texts[0]);
    EXPECT_EQ(day.hasEvents(), logged != texts[1]);
}

// The logged text has to equal one of the two in the test once ": " is added. With any other
// wording both lines would be expected zero times.
INSTANTIATE_TEST_SUITE_P(FutureDay, FutureDayBrokenTable,
    ::testing::Values(BrokenTableRow{"Pillars", "folder", "FutureDayVM observation error"},
        BrokenTableRow{"Events", "calendarEvent", "FutureDayVM event observation error"}),
    [](const ::testing::TestParamInfo<BrokenTableRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wendril::stores
