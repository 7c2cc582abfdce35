/*
 * Tests a view model that publishes one day's plan, events and carried-over tasks from a database,
 * with the clock and preferences supplied by a fixture. A test fills the database, builds the
 * model and compares ids and maps. Rows present before the model is built are checked straight
 * away, while later writes arrive through observations and need the event loop to run first.
 * Checks after a late write therefore sit behind a wait. The cases cover the change of day,
 * pairing carries with tasks, the weekly review, commits from a second connection and the failure
 * of a single observation.
 */
#include "stores/TodayViewModel.h"

#include "app/stores/DayModelFixtures.h"
#include "app/stores/StoreFixtures.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace wendril::stores {
namespace {

// Every model built here shares the fixture's database, clock and preferences, so a test steers it
// by changing those. Tests declare the fixture before the model, so the model is destroyed first.
struct TodayFixture : test::StoreDatabase {
    MemoryPreferenceStore preferences;

    std::unique_ptr<TodayViewModel> model()
    {
        return std::make_unique<TodayViewModel>(db, clock, calendarSource(), preferences);
    }
};

// The condition is never true, so this runs the event loop until the limit of 50 ends it. It suits
// checks that something did not happen, where there is no state to wait for.
void settle()
{
    test::processEventsUntil([] { return false; }, 50);
}

TEST(TodayViewModel, FollowsTheActiveDayAcrossTheFiveOClockFlip)
{
    TodayFixture f;
    f.clock.set(test::utc(2026, 3, 10, 3, 0, 0));
    WendrilTask due = test::task("due");
    due.dueAt = test::utc(2026, 3, 10, 12, 0, 0);
    // The date string on a carry decides its day, not the timestamp: "for-tuesday" is stamped
    // 02:00 on the 10th, an hour before the clock's time, yet must stay hidden until the flip.
    f.insert(test::planned(test::task("monday"), test::utc(2026, 3, 9, 10, 0, 0), DayPageSection::big3),
        test::planned(test::task("tuesday"), test::utc(2026, 3, 10, 10, 0, 0), DayPageSection::other), due,
        test::event("meeting", test::utc(2026, 3, 10, 11, 0, 0)),
        test::planned(test::task("sunday"), test::utc(2026, 3, 8, 10, 0, 0)),
        test::carry("for-monday", "2026-03-09", "sunday", test::utc(2026, 3, 9, 6, 0, 0)),
        test::carry("for-tuesday", "2026-03-10", "monday", test::utc(2026, 3, 10, 2, 0, 0)));

    const auto today = f.model();
    int anchorNotices = 0;
    QObject::connect(today.get(), &TodayViewModel::todayAnchorChanged, [&] { ++anchorNotices; });

    // Before 05:00 the day is still Monday's, and so is everything shown.
    EXPECT_EQ(today->todayAnchor(), test::utc(2026, 3, 9, 0, 0, 0));
    EXPECT_EQ(test::ids(today->plan().big3), QStringList{"monday"});
    EXPECT_TRUE(today->plan().other.empty());
    EXPECT_TRUE(today->candidates().empty());
    EXPECT_FALSE(today->hasEvents());
    EXPECT_FALSE(today->hasEarlierBig3());
    EXPECT_EQ(test::ids(today->carrySuggestions()), QStringList{"for-monday"});

    // One second short of the flip the active day is unchanged, so the call must not emit the
    // signal.
    f.clock.set(test::utc(2026, 3, 10, 4, 59, 59));
    today->dayDidChange();
    EXPECT_EQ(anchorNotices, 0);
    EXPECT_EQ(test::ids(today->plan().big3), QStringList{"monday"});

    // The flip is inclusive: 05:00:00 already belongs to the new day. The anchor is that day's
    // midnight, not 05:00. No events are processed before the checks below, so dayDidChange()
    // itself has to bring in the new day's values.
    f.clock.set(test::utc(2026, 3, 10, 5, 0, 0));
    today->dayDidChange();
    EXPECT_EQ(anchorNotices, 1);
    EXPECT_EQ(today->todayAnchor(), test::utc(2026, 3, 10, 0, 0, 0));
    EXPECT_TRUE(today->plan().big3.empty());
    EXPECT_EQ(test::ids(today->plan().other), QStringList{"tuesday"});
    EXPECT_EQ(test::ids(today->candidates()), QStringList{"due"});  // due today: offered on the active day
    EXPECT_TRUE(today->hasEvents());
    EXPECT_TRUE(today->hasEarlierBig3());
    EXPECT_EQ(test::ids(today->carrySuggestions()), QStringList{"for-tuesday"});
    EXPECT_EQ(today->carryTasks().keys(), QStringList{"monday"});

    // The restarted observations follow the new day.
    f.insert(test::planned(test::task("later"), test::utc(2026, 3, 10, 15, 0, 0), DayPageSection::evening),
        test::planned(test::task("stale"), test::utc(2026, 3, 9, 15, 0, 0), DayPageSection::evening));
    // Evening also fills if the observation is still on Monday, but then with "stale", so the id
    // check is what tells the two days apart.
    ASSERT_TRUE(test::processEventsUntil([&] { return !today->plan().evening.empty(); }));
    EXPECT_EQ(test::ids(today->plan().evening), QStringList{"later"});
}

TEST(TodayViewModel, LeftoversPairEachPendingCarryWithItsTask)
{
    TodayFixture f;
    const auto today = f.model();
    EXPECT_EQ(today->carrySourcePhrase(), QStringLiteral("from yesterday"));
    EXPECT_TRUE(today->leftovers().empty());

    // The clock is left at the fixture's own time, so the carries dated 2026-03-10 are the ones
    // that count as today's. Their timestamps rise by a second each, matching the order expected
    // below.
    const QDateTime morning = test::utc(2026, 3, 10, 6, 0, 0);
    f.insert(test::planned(test::task("long"), test::utc(2026, 3, 7, 9, 0, 0)),
        test::completed(test::planned(test::task("done"), test::utc(2026, 3, 9, 9, 0, 0)), morning),
        test::planned(test::task("fresh"), test::utc(2026, 3, 9, 9, 0, 0)),
        // "long" was offered on each of the last three days.
        test::carry("long-8", "2026-03-08", "long", test::utc(2026, 3, 8, 6, 0, 0), SuggestionStatus::Expired),
        test::carry("long-9", "2026-03-09", "long", test::utc(2026, 3, 9, 6, 0, 0), SuggestionStatus::Expired),
        test::carry("s-long", "2026-03-10", "long", morning),
        test::carry("s-none", "2026-03-10", std::nullopt, morning.addSecs(1)),
        test::carry("s-gone", "2026-03-10", "gone", morning.addSecs(2)),
        test::carry("s-done", "2026-03-10", "done", morning.addSecs(3)),
        test::carry("s-fresh", "2026-03-10", "fresh", morning.addSecs(4)),
        test::carry("s-declined", "2026-03-10", "fresh", morning.addSecs(5), SuggestionStatus::Declined));
    ASSERT_TRUE(test::processEventsUntil([&] { return !today->carrySuggestions().empty(); }));

    // Declined and expired carries drop out here. leftovers() then also drops "s-none", which
    // names no task, and "s-gone", whose task is not in the database, so five suggestions give
    // three pairs.
    EXPECT_EQ(test::ids(today->carrySuggestions()), (QStringList{"s-long", "s-none", "s-gone", "s-done", "s-fresh"}));
    const std::vector<TodayHeader::Leftover> leftovers = today->leftovers();
    ASSERT_EQ(leftovers.size(), 3u);
    EXPECT_EQ(leftovers[0].suggestion.id, QStringLiteral("s-long"));
    EXPECT_EQ(leftovers[0].task.id, QStringLiteral("long"));
    // Expired offers count towards the run: 8, 9 and 10 March make 3.
    EXPECT_EQ(leftovers[0].carriedDays, 3);
    EXPECT_EQ(leftovers[1].task.id, QStringLiteral("done"));
    EXPECT_EQ(leftovers[1].carriedDays, std::nullopt);  // finished tasks are not counted
    EXPECT_EQ(leftovers[2].task.id, QStringLiteral("fresh"));
    EXPECT_EQ(leftovers[2].carriedDays, std::nullopt);  // carried fewer than three days
    EXPECT_EQ(today->carriedDays().size(), 1);
    EXPECT_TRUE(today->dropRefusedIds().isEmpty());
    // Planned on Saturday and on Monday: two different days back.
    EXPECT_EQ(today->carrySourcePhrase(), QStringLiteral("from the past 3 days"));
}

// One model and one preference store serve all rows. Both day markers are replaced for each row,
// but a stored review day stays, so the row that sets it has to come last.
TEST(TodayViewModel, WeeklyReviewIsPendingByTheStoredScheduleAndTheDayMarkers)
{
    // 2026-03-10 is a Tuesday; the review falls on Monday unless the
    // preferences say otherwise.
    struct Row {
        const char* name;
        // Empty leaves the preference untouched; 3 selects Tuesday. With a last review on 9 March,
        // a Monday schedule is satisfied, but a Tuesday one falls due on the 10th and makes the
        // review pending again.
        std::optional<qint64> reviewDay;
        // Without a start day nothing is pending, even when the last review is as old as in the
        // second row.
        std::optional<QString> historyStart;
        std::optional<QString> lastReview;
        bool pending;
    };
    const Row rows[] = {
        {"no history yet", std::nullopt, std::nullopt, QStringLiteral("2026-03-01"), false},
        {"reviewed before Monday", std::nullopt, QStringLiteral("2026-02-01"), QStringLiteral("2026-03-01"), true},
        {"reviewed on Monday", std::nullopt, QStringLiteral("2026-02-01"), QStringLiteral("2026-03-09"), false},
        {"review day moved to Tuesday", 3, QStringLiteral("2026-02-01"), QStringLiteral("2026-03-09"), true},
    };
    TodayFixture f;
    const auto today = f.model();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.reviewDay)
            f.preferences.setValue(QStringLiteral("settings.weeklyReviewDay"), *row.reviewDay);
        today->setHistoryStartDay(row.historyStart);
        today->setLastWeeklyReviewDate(row.lastReview);
        EXPECT_EQ(today->isWeeklyReviewPending(), row.pending);
    }
}

TEST(TodayViewModel, AnotherConnectionsCommitIsPublished)
{
    TodayFixture f;
    const auto today = f.model();
    EXPECT_TRUE(today->plan().big3.empty());
    EXPECT_FALSE(today->hasEvents());

    Project filed = test::project("p1", QStringLiteral("g1"));
    filed.folderId = QStringLiteral("f1");
    const std::unique_ptr<DatabaseManager> other = f.otherConnection();
    other->dbWriter().write([&](Database& db) {
        Records::insert(db, test::pillar("f1", "Health"));
        Records::insert(db, filed);
        Records::insert(db, test::project("p2", std::nullopt));
        Records::insert(db,
            test::inProject(test::planned(test::task("run"), test::utc(2026, 3, 10, 7, 0, 0), DayPageSection::big3),
                "p1"));
        Records::insert(db, test::event("gym", test::utc(2026, 3, 10, 18, 0, 0)));
    });

    // Plan and events come from separate observations and may arrive at different times, so the
    // wait covers both.
    ASSERT_TRUE(test::processEventsUntil([&] { return !today->plan().big3.empty() && today->hasEvents(); }));
    EXPECT_EQ(test::ids(today->plan().big3), QStringList{"run"});
    // Folder and project names are keyed by task id, the folder being reached through the task's
    // project. Goal ids are keyed by project id, and "p2" is left out because it has no goal.
    EXPECT_EQ(today->folderNames(), (QHash<QString, QString>{{"run", "Health"}}));
    EXPECT_EQ(today->projectNames(), (QHash<QString, QString>{{"run", "Project p1"}}));
    EXPECT_EQ(today->projectGoalIds(), (QHash<QString, QString>{{"p1", "g1"}}));
}

// The name becomes part of the generated test name, so it must be unique and alphanumeric. The
// logged text omits the closing colon and space, which the test adds before comparing.
struct BrokenTableRow {
    const char* name;
    const char* table;  // renamed away, so the observation reading it fails
    const char* logged;
};

class TodayBrokenTable : public ::testing::TestWithParam<BrokenTableRow> {};

TEST_P(TodayBrokenTable, OnlyTheObservationReadingItFailsAndSaysWhich)
{
    // None of these texts contains another, so a logged message can match only one of them.
    const QStringList texts{QStringLiteral("TodayVM observation error: "),
        QStringLiteral("TodayVM event observation error: "), QStringLiteral("TodayVM suggestion observation error: ")};
    TodayFixture f;
    f.insert(test::planned(test::task("run"), test::utc(2026, 3, 10, 7, 0, 0), DayPageSection::big3),
        test::planned(test::task("left"), test::utc(2026, 3, 9, 7, 0, 0)),
        test::carry("s-left", "2026-03-10", "left", test::utc(2026, 3, 10, 6, 0, 0)),
        test::event("gym", test::utc(2026, 3, 10, 18, 0, 0)));
    // The rename follows the inserts, which still need the table, and precedes the model, so that
    // its first read already fails. A table name cannot be a bound SQL parameter, hence the text
    // substitution.
    f.db.dbWriter().write([&](Database& db) {
        db.execute(QStringLiteral("ALTER TABLE %1 RENAME TO away").arg(QString::fromUtf8(GetParam().table)));
    });
    // Capture starts before the model exists, so errors raised during construction are counted
    // too.
    test::LogCapture log("wendril.app.DB");

    const auto today = f.model();
    settle();
    const QString logged = QString::fromUtf8(GetParam().logged) + QStringLiteral(": ");
    for (const QString& text : texts)
        EXPECT_EQ(log.matching(text).size(), text == logged ? 1 : 0) << text.toStdString();
    // The others still deliver; the failed one keeps its first values.
    EXPECT_EQ(today->plan().big3.empty(), logged == texts[0]);
    // This flag is true when events arrive, whereas the checks around it test for emptiness, hence
    // the opposite comparison.
    EXPECT_EQ(today->hasEvents(), logged != texts[1]);
    EXPECT_EQ(today->leftovers().empty(), logged == texts[2]);
}

// "run" has no project here, yet losing the folder table still empties the plan, because the
// plan's observation reads folders as well.
INSTANTIATE_TEST_SUITE_P(Today, TodayBrokenTable,
    ::testing::Values(BrokenTableRow{"Pillars", "folder", "TodayVM observation error"},
        BrokenTableRow{"Events", "calendarEvent", "TodayVM event observation error"},
        BrokenTableRow{"Suggestions", "task_suggestion", "TodayVM suggestion observation error"}),
    [](const ::testing::TestParamInfo<BrokenTableRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wendril::stores
