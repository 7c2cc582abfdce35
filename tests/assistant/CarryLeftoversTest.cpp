/*
 * Checks how the pending carry-over rows of a day become leftovers, how leftovers become text, and
 * which rows may not be dropped. The database tests store one shared fixture in a fresh in-memory
 * database, read it back through fetch and pass the result on to formattedBlock. The other tests
 * hand rows, tasks and carry lengths straight to the functions, so they need no database. Moments
 * are given in Berlin time in March 2026, so the expected day strings are local days.
 */
#include "assistant/CarryLeftovers.h"

#include "coding/Records.h"
#include "models/IntegrationProvider.h"
#include "support/TestDatabase.h"
#include "support/WriteFixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

namespace wendril {

// GoogleTest finds this overload through the namespace of its argument, so it has to stay outside
// the unnamed namespace below. Titles that differ only in a line break against a space print alike
// here, because line flattens breaks.
void PrintTo(const CarryLeftover& leftover, std::ostream* out)
{
    *out << CarryLeftovers::line(leftover).toStdString();
}

namespace {

// Berlin, so that a day's string and its UTC date differ around midnight.
const Calendar berlin(QTimeZone("Europe/Berlin"));

// Berlin is one hour ahead of UTC in early March, so on(5, 0) is 23:00 UTC on the 4th.
QDateTime on(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), berlin.timeZone());
}

QString march(int day)
{
    return QString::asprintf("2026-03-%02d", day);
}

// Day and creation moment are separate arguments because the day string selects a row while
// createdAt orders it within that day. The title is built from the row id, so an expected "Row
// title b-gone" proves that the text came from the row and not from a task.
TaskSuggestion row(const QString& id, int day, std::optional<QString> taskId, const QDateTime& createdAt,
    SuggestionStatus status = SuggestionStatus::Pending, SuggestionSource source = SuggestionSource::carryOver())
{
    return TaskSuggestion::make(id, march(day), QStringLiteral("Row title ") + id, std::nullopt, source, taskId,
        TaskSuggestion::TargetSection::other, std::nullopt, std::nullopt, status, createdAt, std::nullopt,
        std::nullopt, std::nullopt);
}

WendrilTask task(const QString& id, const QString& title, std::optional<qint64> pinnedType,
    std::optional<QDateTime> plannedAt)
{
    WendrilTask t = test::task(id, title, on(1, 9).addDays(-20));
    t.pinnedType = pinnedType;
    t.plannedAt = plannedAt;
    return t;
}

// The leftovers of 5 March 2026 and the rows around them that are none.
void storeFixture(Database& db)
{
    // Planned in the Evening of 3 March and offered on four engine days in a row.
    Records::save(db, task("T1", "Renew passport", 2, on(3, 20)));
    // Offered on two days; its title holds a line break.
    Records::save(db, task("T2", "Call\nthe bank", 0, std::nullopt));
    // Together with a-t1 below, T1 has rows on the 2nd, 3rd, 4th and 5th, hence the expected carry
    // of 4.
    for (int day = 2; day <= 4; ++day)
        Records::save(db, row(QStringLiteral("t1-%1").arg(day), day, QStringLiteral("T1"), on(day, 5, 30)));
    // With c-t2 this makes two days for T2, and the expected leftover still has no carry length:
    // two days are too few to be reported.
    Records::save(db, row("t2-4", 4, QStringLiteral("T2"), on(4, 5, 30)));

    // Day 5: same moment for three rows, so the row ids decide their order.
    Records::save(db, row("c-t2", 5, QStringLiteral("T2"), on(5, 5, 30)));
    // No task with this id is stored, so the leftover keeps the id but has to take its title from
    // the row.
    Records::save(db, row("b-gone", 5, QStringLiteral("gone"), on(5, 5, 30)));
    // One minute later than the other three: a-t1 comes last although its id sorts first, so
    // creation time counts before the id.
    Records::save(db, row("a-t1", 5, QStringLiteral("T1"), on(5, 5, 31)));
    Records::save(db, row("d-noref", 5, std::nullopt, on(5, 5, 30)));

    // Not leftovers: decided, from the brief, or of another day.
    Records::save(db, row("x-declined", 5, QStringLiteral("T1"), on(5, 5), SuggestionStatus::Declined));
    Records::save(db, row("x-brief", 5, QStringLiteral("T1"), on(5, 5), SuggestionStatus::Pending,
                          SuggestionSource::brief()));
    Records::save(db, row("x-tomorrow", 6, QStringLiteral("T2"), on(6, 5)));
}

TEST(CarryLeftovers, FetchReadsThePendingCarryOversOfTheActiveDay)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) { storeFixture(db); });
    // This moment is still 4 March in UTC, so finding the rows of the 5th depends on the calendar
    // passed in.
    const auto leftovers = queue->read([](Database& db) { return CarryLeftovers::fetch(db, on(5, 0), berlin); });
    const std::vector<CarryLeftover> expected{
        {"gone", "Row title b-gone", std::nullopt, std::nullopt, std::nullopt},
        {"T2", "Call\nthe bank", "Big 3", std::nullopt, std::nullopt},
        {"d-noref", "Row title d-noref", std::nullopt, std::nullopt, std::nullopt},
        {"T1", "Renew passport", "Evening", march(3), 4},
    };
    EXPECT_EQ(leftovers, expected);
    // Ordered by creation, then row id: b-gone, c-t2 and d-noref share a moment.
    EXPECT_EQ(test::ids(queue->read([](Database& db) { return CarryLeftovers::pendingRows(march(5)).fetchAll(db); })),
        (QStringList{"b-gone", "c-t2", "d-noref", "a-t1"}));

    // The title of T2 still held its line break in the fetched leftovers; it turns into a space
    // only in the text.
    EXPECT_EQ(CarryLeftovers::formattedBlock(leftovers),
        "Leftovers (all 4 carry-overs, as on the Today page; ids are ready for pin_task):\n"
        "- \"Row title b-gone\" (id: gone)\n"
        "- \"Call the bank\" (Big 3, id: T2)\n"
        "- \"Row title d-noref\" (id: d-noref)\n"
        "- \"Renew passport\" (Evening, planned 2026-03-03, carried 4 days, id: T1)");
}

TEST(CarryLeftovers, ADayWithoutPendingCarryOversHasNoLeftoversAndNoBlock)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) { storeFixture(db); });
    // The whole fixture is stored, but its latest row is of 6 March, so the 7th finds nothing.
    const auto leftovers = queue->read([](Database& db) { return CarryLeftovers::fetch(db, on(7, 12), berlin); });
    EXPECT_TRUE(leftovers.empty());
    EXPECT_EQ(CarryLeftovers::formattedBlock(leftovers), QString());
}

TEST(CarryLeftovers, ItemsTakeTheTasksFactsAndTheCarryOfTheRowsOwnId)
{
    const std::vector<TaskSuggestion> rows{row("r1", 5, QStringLiteral("T1"), on(5, 6)),
        row("r2", 5, QStringLiteral("T2"), on(5, 6))};
    QHash<QString, WendrilTask> tasks;
    // Planned at 23:30 Berlin on 3 March: 22:30 UTC, still the 3rd in Berlin.
    tasks.insert("T1", task("T1", "Renew passport", 7, on(3, 23, 30)));
    // Carry lengths are keyed by the row's id, not by the task's.
    const QHash<QString, int> carried{{"T1", 9}, {"r2", 5}};
    const auto items = CarryLeftovers::items(rows, tasks, carried, berlin);
    ASSERT_EQ(items.size(), 2u);
    // Pinned type 7 has no section name, and the 9 stored under "T1" is ignored because the row's
    // id is r1.
    EXPECT_EQ(items[0], (CarryLeftover{"T1", "Renew passport", std::nullopt, march(3), std::nullopt}));
    // T2 is not in the task map, so the title is the row's, while the 5 is found under r2.
    EXPECT_EQ(items[1], (CarryLeftover{"T2", "Row title r2", std::nullopt, std::nullopt, 5}));
}

TEST(CarryLeftovers, SectionNames)
{
    EXPECT_EQ(CarryLeftovers::sectionName(std::nullopt), std::nullopt);
    EXPECT_EQ(CarryLeftovers::sectionName(-1), std::nullopt);
    EXPECT_EQ(CarryLeftovers::sectionName(0), "Big 3");
    EXPECT_EQ(CarryLeftovers::sectionName(1), "Other");
    EXPECT_EQ(CarryLeftovers::sectionName(2), "Evening");
    EXPECT_EQ(CarryLeftovers::sectionName(3), std::nullopt);
}

TEST(CarryLeftovers, LinePutsEveryLineBreakOnOneLine)
{
    const auto titled = [](const QString& title) {
        return CarryLeftovers::line(CarryLeftover{"T", title, std::nullopt, std::nullopt, std::nullopt});
    };
    EXPECT_EQ(titled("a\nb"), "- \"a b\" (id: T)");
    // A carriage return with its line feed is one break and gives one space; two line feeds in a
    // row give two.
    EXPECT_EQ(titled("a\r\nb"), "- \"a b\" (id: T)");
    EXPECT_EQ(titled("a\rb\u2028c\u0085d"), "- \"a b c d\" (id: T)");
    EXPECT_EQ(titled("a\n\nb"), "- \"a  b\" (id: T)");
    EXPECT_EQ(CarryLeftovers::line(CarryLeftover{"T", "x", "Other", std::nullopt, 3}),
        "- \"x\" (Other, carried 3 days, id: T)");
}

TEST(CarryLeftovers, DropRefusalsAreReportedByRowId)
{
    const std::vector<TaskSuggestion> rows{row("row-a", 5, QStringLiteral("T1"), on(5, 6)),
        row("row-b", 5, QStringLiteral("T2"), on(5, 6)), row("row-c", 5, std::nullopt, on(5, 6)),
        row("row-d", 5, QStringLiteral("T9"), on(5, 6))};
    const std::vector<WendrilTask> tasks{task("T1", "a", 1, std::nullopt), task("T2", "b", 1, std::nullopt)};
    const auto refusesT1AndT9 = [](const WendrilTask& t) { return t.id == "T1" || t.id == "T9"; };
    // T9 would be refused too, but it is not among the tasks, so row-d is not reported.
    EXPECT_EQ(CarryLeftovers::dropRefusedIds(rows, tasks, refusesT1AndT9), QSet<QString>{"row-a"});
    // Even a rule that refuses everything never names a row without a task.
    EXPECT_EQ(CarryLeftovers::dropRefusedIds(rows, tasks, [](const WendrilTask&) { return true; }),
        (QSet<QString>{"row-a", "row-b"}));
}

TEST(CarryLeftovers, EveryAppLetsATaskBeCancelledSoNothingIsRefusedToday)
{
    std::vector<WendrilTask> tasks{task("W", "wendril", 1, std::nullopt)};
    std::vector<TaskSuggestion> rows{row("row-W", 5, QStringLiteral("W"), on(5, 6))};
    // Going through allCases also covers a provider that is added there later.
    for (const IntegrationProvider provider : IntegrationProviders::allCases) {
        WendrilTask t = task(IntegrationProviders::rawValue(provider), "outside", 1, std::nullopt);
        t.integrationType = IntegrationProviders::rawValue(provider);
        t.integrationId = QStringLiteral("ext-1");
        tasks.push_back(t);
        rows.push_back(row("row-" + t.id, 5, t.id, on(5, 6)));
    }
    // Without a third argument the default rule applies, which must refuse none of these tasks.
    EXPECT_TRUE(CarryLeftovers::dropRefusedIds(rows, tasks).isEmpty());
}

}  // namespace
}  // namespace wendril
