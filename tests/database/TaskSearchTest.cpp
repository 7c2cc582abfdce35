#include "database/TaskSearch.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "support/TestDatabase.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wendril {
namespace {

using Ids = std::vector<std::string>;

TEST(TaskSearchQuery, EveryTokenBecomesARequiredQuotedPrefixPhrase)
{
    struct Case {
        QString typed;
        std::optional<QString> query;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Buy  milk"), QStringLiteral("\"Buy\"* \"milk\"*")},
        {QStringLiteral("\tёлка\nЁж "), QStringLiteral("\"елка\"* \"Еж\"*")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say\"* \"\"\"hi\"\"\"*")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("\"a\"* \"b\"*")},
        {QStringLiteral(" \n\t\u00a0"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TaskSearch::ftsQuery(c.typed), c.query) << c.typed.toStdString();
}

struct TaskRow {
    const char* id;
    const char* title;
    const char* description = nullptr;
    int createdDay = 1;
    bool completed = false;
    bool trashed = false;
};

// Plain rows that fit both the current schema and one that predates the
// full-text index; the rowid follows the insertion order.
void insert(DatabaseQueue& queue, const std::vector<TaskRow>& rows)
{
    queue.write([&](Database& db) {
        for (const TaskRow& row : rows) {
            const QDateTime created(QDate(2026, 3, row.createdDay), QTime(9, 0), QTimeZone::utc());
            db.execute(QStringLiteral("INSERT INTO task (id, title, description, created_at, completed, trashed_at) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                {QString::fromUtf8(row.id), QString::fromUtf8(row.title),
                    row.description ? SqlValue(QString::fromUtf8(row.description)) : SqlValue(),
                    RowTimestamp::format(created), row.completed,
                    row.trashed ? SqlValue(RowTimestamp::format(created)) : SqlValue()});
        }
    });
}

const std::vector<TaskRow> library = {
    {"yoPlain", "Елка на площади"},
    {"yoDotted", "ёлка дома"},
    {"milk", "Buy milk"},
    {"cafe", "Café au lait", nullptr, 2},
    {"notesOnly", "Call Ann", "about the milk run", 3},
    {"quoted", "Read \"Dune\"", nullptr, 4},
    {"laterMilk", "Milk the goat", nullptr, 5, true},
    {"binnedMilk", "Milk in the bin", nullptr, 6, false, true},
};

Ids commandBar(DatabaseQueue& queue, const QString& text)
{
    return queue.read([&](Database& db) {
        Ids ids;
        for (const WendrilTask& task : TaskSearch::commandBar(text, db))
            ids.push_back(task.id.toStdString());
        return ids;
    });
}

TEST(TaskSearchCommandBar, MatchesThroughTheIndexAndTheSubstringFallback)
{
    auto indexed = test::migratedMemoryDatabase();
    auto beforeIndex = test::memoryDatabaseMigratedUpTo(QStringLiteral("v23_follow_up"));
    ASSERT_FALSE(beforeIndex->read([](Database& db) { return db.tableExists(QStringLiteral("task_fts")); }));
    insert(*indexed, library);
    insert(*beforeIndex, library);

    struct Case {
        QString typed;
        Ids withIndex;
        Ids withoutIndex;
    };
    const std::vector<Case> cases = {
        // ё is folded on both sides of the index; LIKE compares as typed.
        {QStringLiteral("ёлка"), {"yoDotted", "yoPlain"}, {"yoDotted"}},
        {QStringLiteral("ЁЛКА"), {"yoDotted", "yoPlain"}, {}},
        // The index folds case and drops diacritics; SQLite's LIKE folds ASCII case only.
        {QStringLiteral("CAFE"), {"cafe"}, {}},
        {QStringLiteral("café"), {"cafe"}, {"cafe"}},
        // Prefixes match whole words; a match inside a word needs the substring.
        {QStringLiteral("mil"), {"laterMilk", "milk", "notesOnly"}, {"laterMilk", "milk"}},
        {QStringLiteral("ilk"), {"laterMilk", "milk"}, {"laterMilk", "milk"}},
        // Both tokens anywhere for the index; the whole text as typed for LIKE.
        {QStringLiteral("milk buy"), {"milk"}, {}},
        // "%" keeps its LIKE meaning.
        {QStringLiteral("B%k"), {"milk"}, {"milk"}},
        // Quotes and punctuation never break the query.
        {QStringLiteral("\"Dune"), {"quoted"}, {"quoted"}},
        {QStringLiteral("Dune\""), {"quoted"}, {"quoted"}},
        {QStringLiteral("!!!"), {}, {}},
        {QStringLiteral(" \n "), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Ids found = commandBar(*indexed, c.typed);
        Ids fallback = commandBar(*beforeIndex, c.typed);
        std::sort(found.begin(), found.end());
        std::sort(fallback.begin(), fallback.end());
        EXPECT_EQ(found, c.withIndex);
        EXPECT_EQ(fallback, c.withoutIndex);
    }
}

TEST(TaskSearchOrder, TitleHitsComeFirstInEverySearch)
{
    auto queue = test::migratedMemoryDatabase();
    insert(*queue, {
                       {"notesOld", "Call Ann", "report due", 1},
                       {"titleOld", "Report draft", nullptr, 2},
                       {"notesNew", "Email Bo", "the report", 5},
                       {"titleNew", "Final report", nullptr, 4},
                       {"titleDone", "Report sent", nullptr, 3, true},
                   });
    EXPECT_EQ(commandBar(*queue, QStringLiteral("report")), (Ids{"titleNew", "titleDone", "titleOld", "notesNew",
                                                                 "notesOld"}));

    const Ids assistant = queue->read([](Database& db) {
        Ids ids;
        for (const WendrilTask& task : TaskSearch::pemmoTool(QStringLiteral("report"), db))
            ids.push_back(task.id.toStdString());
        return ids;
    });
    EXPECT_EQ(assistant, (Ids{"titleOld", "titleNew", "notesOld", "notesNew"}));

    const std::vector<TaskSearch::Hit> hits =
        queue->read([](Database& db) { return TaskSearch::localMCP(QStringLiteral("report"), db); });
    const std::vector<TaskSearch::Hit> expected = {
        {QStringLiteral("titleOld"), QStringLiteral("Report draft")},
        {QStringLiteral("titleNew"), QStringLiteral("Final report")},
        {QStringLiteral("titleDone"), QStringLiteral("Report sent")},
        {QStringLiteral("notesOld"), QStringLiteral("Call Ann")},
        {QStringLiteral("notesNew"), QStringLiteral("Email Bo")},
    };
    EXPECT_EQ(hits, expected);
}

TEST(TaskSearchOrder, ServerSearchLooksForSubstringsInNotesToo)
{
    auto queue = test::memoryDatabaseMigratedUpTo(QStringLiteral("v23_follow_up"));
    insert(*queue, {{"notes", "Call Ann", "the reporting line"}, {"title", "Misreported"}});
    const std::vector<TaskSearch::Hit> hits =
        queue->read([](Database& db) { return TaskSearch::localMCP(QStringLiteral("report"), db); });
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].id, QStringLiteral("title"));
    EXPECT_EQ(hits[1].id, QStringLiteral("notes"));
    EXPECT_EQ(commandBar(*queue, QStringLiteral("report")), (Ids{"title"}));
}

TEST(TaskStalenessTest, OpenTasksUntouchedForSixtyDaysAreStale)
{
    auto queue = test::migratedMemoryDatabase();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* id;
        int createdDaysAgo;
        std::optional<int> updatedDaysAgo = {};
        std::optional<int> activityDaysAgo = {};
        const char* finished = nullptr;  // a column set to mark the task finished
    };
    const std::vector<Case> cases = {
        {"untouched61", 61},
        {"untouched59", 59},
        {"activityYesterday", 61, {}, 1},
        {"oldActivity", 90, {}, 70},
        {"editedYesterday", 61, 1},
        {"completed", 61, {}, {}, "completed = 1"},
        {"canceled", 61, {}, {}, "canceled = 1"},
        {"trashed", 61, {}, {}, "trashed_at = created_at"},
    };
    queue->write([&](Database& db) {
        for (const Case& c : cases) {
            const QString id = QString::fromLatin1(c.id);
            db.execute(QStringLiteral("INSERT INTO task (id, title, created_at, updated_at) VALUES (?, 'T', ?, ?)"),
                {id, RowTimestamp::format(now.addDays(-c.createdDaysAgo)),
                    c.updatedDaysAgo ? SqlValue(RowTimestamp::format(now.addDays(-*c.updatedDaysAgo))) : SqlValue()});
            if (c.finished)
                db.execute(QStringLiteral("UPDATE task SET ") + QString::fromLatin1(c.finished)
                        + QStringLiteral(" WHERE id = ?"),
                    {id});
            if (c.activityDaysAgo)
                Records::insert(db,
                    ActivityLog::makeLocal(id, QStringLiteral("edited"), ActivityLog::Actor::user,
                        ActivityLog::Context::manual, std::nullopt, now.addDays(-*c.activityDaysAgo)));
        }
    });
    const QSet<QString> stale = queue->read([](Database& db) { return TaskStaleness::staleIds(db); });
    EXPECT_EQ(stale, (QSet<QString>{QStringLiteral("untouched61"), QStringLiteral("oldActivity")}));
}

}  // namespace
}  // namespace wendril
