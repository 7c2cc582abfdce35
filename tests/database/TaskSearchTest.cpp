/*
 * Builds small task databases in memory and checks what the task searches return, in which order
 * and how many, along with which open tasks count as stale. The search tests write rows through
 * the write queue, then call the query builders or the command bar, assistant and server searches
 * inside a read and compare ids or hits. Some databases are migrated only up to a schema without
 * the full-text table, so the same calls have to answer by substring. Where two ways of finding
 * rows must agree, both run over the same rows and their answers are compared. Expected orders
 * rest on insertion order and on the creation day given to each row.
 */
#include "database/TaskSearch.h"

#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "support/TestDatabase.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace wendril {
namespace {

using Ids = std::vector<std::string>;

// The typed text is cut at whitespace and at NUL, and each piece is quoted and followed by a star.
// FTS5 reads phrases standing side by side as an implicit AND, so all pieces have to match.
// Quoting keeps typed punctuation from being read as query syntax.
TEST(TaskSearchQuery, EveryTokenBecomesARequiredQuotedPrefixPhrase)
{
    struct Case {
        QString typed;
        std::optional<QString> query;
    };
    // A quote inside a token is doubled: the token "hi" with its own quotes gets two at each end,
    // then the enclosing pair, which makes three. ё turns into е while letter case stays, so Ёж
    // becomes Еж. A text of nothing but whitespace, the no-break space included, gives nullopt
    // rather than an empty MATCH string, which FTS5 would refuse.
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

// A plain word whose prefix begins few index terms is searched as those
// terms, which the index reads only as far as asked; the rows are the
// prefix query's in every case, in the title or anywhere.
TEST(TaskSearchQuery, FewTermsUnderAPlainWordAreSpelledOutForTheSameRows)
{
    auto queue = test::migratedMemoryDatabase();
    queue->write([](Database& db) {
        // The index terms under "week" are week, weekly and weeknight. Those under "review" are
        // review, reviewed and reviewer, the last coming only from the description of the second
        // row, so the word list covers notes as well as titles.
        QStringList titles{QStringLiteral("Weekly review"), QStringLiteral("week plan"),
            QStringLiteral("Weeknight e-mail"), QStringLiteral("ёлка reviewed"), QStringLiteral("weekly")};
        // Twenty terms under "x": more than a word is spelled out as.
        for (int i = 0; i < 20; ++i)
            titles << QStringLiteral("x%1 week").arg(i);
        for (qsizetype i = 0; i < titles.size(); ++i)
            db.execute(QStringLiteral("INSERT INTO task (id, title, description, created_at) "
                                      "VALUES (?, ?, ?, '2026-03-01 09:00:00.000')"),
                {QStringLiteral("t%1").arg(i), titles[i],
                    i == 1 ? SqlValue(QStringLiteral("reviewer notes")) : SqlValue()});
    });
    // A single term stands without parentheses, several are joined by OR inside them. The explicit
    // AND is needed because FTS5 has no implicit AND next to a parenthesised group. "x1" has
    // eleven terms, x1 and x10 to x19, and is spelled out; "x" has twenty and stays a prefix. A
    // word with no terms, with punctuation or in Cyrillic also keeps the prefix form.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("WEEK"), QStringLiteral("(\"week\" OR \"weekly\" OR \"weeknight\")")},
        {QStringLiteral("weekly Review"),
            QStringLiteral("\"weekly\" AND (\"review\" OR \"reviewed\" OR \"reviewer\")")},
        {QStringLiteral("x week"), QStringLiteral("\"x\"* AND (\"week\" OR \"weekly\" OR \"weeknight\")")},
        {QStringLiteral("x1"), QStringLiteral("(\"x1\" OR \"x10\" OR \"x11\" OR \"x12\" OR \"x13\" OR \"x14\" OR "
                                            "\"x15\" OR \"x16\" OR \"x17\" OR \"x18\" OR \"x19\")")},
        {QStringLiteral("monthly"), QStringLiteral("\"monthly\"*")},
        {QStringLiteral("e-mail ёлка"), QStringLiteral("\"e-mail\"* AND \"елка\"*")},
        {QStringLiteral("say\"week"), QStringLiteral("\"say\"\"week\"*")},
    };
    queue->read([&](Database& db) {
        // Ordering by rowid lets two result lists be compared directly, whatever order the two
        // query shapes visit the rows in.
        const auto rows = [&](const QString& match) {
            return db.fetchColumn<qint64>(
                QStringLiteral("SELECT rowid FROM task_fts WHERE task_fts MATCH ? ORDER BY rowid"), {match});
        };
        for (const auto& [typed, expected] : cases) {
            SCOPED_TRACE(typed.toStdString());
            // A missing query becomes an empty string here, so it shows up as a mismatch with the
            // expected text instead of a dereferenced nullopt.
            const QString query = TaskSearch::termQuery(typed, db).value_or(QString());
            EXPECT_EQ(query, expected);
            const QString prefixes = *TaskSearch::ftsQuery(typed);
            EXPECT_EQ(rows(query), rows(prefixes));
            // The parentheses make the title filter cover the whole expression. Without them it
            // would bind to the first phrase only, and later words could still match in the notes.
            const QString inTitle = QStringLiteral("title : (%1)");
            EXPECT_EQ(rows(inTitle.arg(query)), rows(inTitle.arg(prefixes)));
        }
        EXPECT_FALSE(TaskSearch::termQuery(QStringLiteral(" \n"), db));
    });
}

// One task to insert, with defaults for a plain open task. The strings are borrowed pointers, so
// their storage has to live until insert() has run.
struct TaskRow {
    const char* id;
    const char* title;
    const char* description = nullptr;
    // Day of March 2026, so it must be 1 to 31. Rows with the same day get the same creation time,
    // and only insertion order tells them apart.
    int createdDay = 1;
    bool completed = false;
    bool trashed = false;
    bool canceled = false;  // let go
};

// Plain rows that fit both the current schema and one that predates the
// full-text index; the rowid follows the insertion order.
void insert(DatabaseQueue& queue, const std::vector<TaskRow>& rows)
{
    queue.write([&](Database& db) {
        for (const TaskRow& row : rows) {
            // Each row is created at 09:00 UTC on its day, and a trashed row gets that same moment
            // as its trashing time.
            const QDateTime created(QDate(2026, 3, row.createdDay), QTime(9, 0), QTimeZone::utc());
            db.execute(QStringLiteral("INSERT INTO task (id, title, description, created_at, completed, trashed_at, "
                                      "canceled) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {QString::fromUtf8(row.id), QString::fromUtf8(row.title),
                    row.description ? SqlValue(QString::fromUtf8(row.description)) : SqlValue(),
                    RowTimestamp::format(created), row.completed,
                    row.trashed ? SqlValue(RowTimestamp::format(created)) : SqlValue(), row.canceled});
        }
    });
}

// Rows for the matching test, one per trait: ё against е, a diacritic, a hit in the notes only,
// quotes in the title, a completed task and a trashed one. A row added here can change the
// expected ids of several cases below.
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

// Returns the ids in the order the search gave them, so a caller may check the order or sort it
// away.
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
    // Guards the second half of the test: if the older schema had the index, both databases would
    // take the same path and the fallback would go unchecked.
    ASSERT_FALSE(beforeIndex->read([](Database& db) { return db.tableExists(QStringLiteral("task_fts")); }));
    insert(*indexed, library);
    insert(*beforeIndex, library);

    // One text and the ids it finds in each database. Both lists are written in alphabetical
    // order, because the results are sorted before they are compared.
    struct Case {
        QString typed;
        Ids withIndex;
        Ids withoutIndex;
    };
    // "mil" shows the difference in reach: as a word prefix it also finds notesOnly through its
    // description, while the substring search of the command bar looks at titles alone. For "ilk"
    // no word starts that way, so the indexed database answers by substring too and notesOnly
    // drops out. The completed laterMilk is found, the trashed binnedMilk never.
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
    // Insertion order and creation day disagree on purpose: notesOld goes in first, and notesNew
    // is newer than three of the title rows. A search that sorted by date or rowid alone would put
    // a notes hit ahead of a title hit.
    insert(*queue, {
                       {"notesOld", "Call Ann", "report due", 1},
                       {"titleOld", "Report draft", nullptr, 2},
                       {"notesNew", "Email Bo", "the report", 5},
                       {"titleNew", "Final report", nullptr, 4},
                       {"titleDone", "Report sent", nullptr, 3, true},
                       {"titleLetGo", "Report dropped", nullptr, 6, false, false, true},
                   });
    // Within each group the newest comes first: titles of days 6, 4, 3 and 2, then notes of days 5
    // and 1. Completed and canceled tasks are kept.
    EXPECT_EQ(commandBar(*queue, QStringLiteral("report")),
        (Ids{"titleLetGo", "titleNew", "titleDone", "titleOld", "notesNew", "notesOld"}));

    // The assistant's search keeps insertion order inside each group and leaves out the completed
    // and the canceled task.
    const Ids assistant = queue->read([](Database& db) {
        Ids ids;
        for (const WendrilTask& task : TaskSearch::pemmoTool(QStringLiteral("report"), db))
            ids.push_back(task.id.toStdString());
        return ids;
    });
    EXPECT_EQ(assistant, (Ids{"titleOld", "titleNew", "notesOld", "notesNew"})) << "open tasks only";

    // The server's search also keeps insertion order inside each group, but returns completed and
    // canceled tasks. Its hits carry the title next to the id, and both are compared.
    const std::vector<TaskSearch::Hit> hits =
        queue->read([](Database& db) { return TaskSearch::localMCP(QStringLiteral("report"), db); });
    const std::vector<TaskSearch::Hit> expected = {
        {QStringLiteral("titleOld"), QStringLiteral("Report draft")},
        {QStringLiteral("titleNew"), QStringLiteral("Final report")},
        {QStringLiteral("titleDone"), QStringLiteral("Report sent")},
        {QStringLiteral("titleLetGo"), QStringLiteral("Report dropped")},
        {QStringLiteral("notesOld"), QStringLiteral("Call Ann")},
        {QStringLiteral("notesNew"), QStringLiteral("Email Bo")},
    };
    EXPECT_EQ(hits, expected);
}

// Each search stops at its count: the command bar at 50 (the newest
// first), the assistant's at 20 open tasks, the command-line server's at 20
// untrashed hits, title hits first and notes hits after them when the
// titles alone are too few.
TEST(TaskSearchOrder, EachSearchStopsAtItsCount)
{
    std::vector<std::string> names;
    // The rows keep c_str() pointers into these strings, and a growing vector would move them and
    // leave the pointers dangling. The loops store 60 + 10 + 120 = 190 strings, so 200 is enough;
    // raise it before adding rows.
    names.reserve(200);
    const auto keep = [&](std::string text) { return names.emplace_back(std::move(text)).c_str(); };
    std::vector<TaskRow> rows;
    // The memo rows carry the word only in their notes and go in before the invoice titles, so the
    // titles can come first only if they are ranked that way.
    for (int i = 0; i < 30; ++i)
        rows.push_back({keep("memo" + std::to_string(i)), keep("Memo " + std::to_string(i)), "the invoice", 1});
    for (const char* letter : {"a", "b", "c", "d", "e"})
        rows.push_back({keep(std::string("invoice-") + letter), keep(std::string("Invoice ") + letter), nullptr, 1});
    for (int i = 0; i < 60; ++i) {
        // Three rows share each day, from day 1 for r0 to day 20 for r59. The extra row on day 28
        // is therefore the single newest, and the command bar must start with it although it was
        // inserted last.
        TaskRow row{keep("r" + std::to_string(i)), keep("Report " + std::to_string(i)), nullptr, 1 + i / 3};
        row.completed = i == 5;
        row.trashed = i == 7;
        rows.push_back(row);
    }
    rows.push_back({"newest", "Report of the month", nullptr, 28});
    auto queue = test::migratedMemoryDatabase();
    insert(*queue, rows);

    const Ids bar = commandBar(*queue, QStringLiteral("report"));
    // Of the 61 report rows one is trashed, which leaves 60 matches and so more than the limit.
    // ASSERT stops the test before front() could be called on an empty list.
    ASSERT_EQ(bar.size(), 50u);
    EXPECT_EQ(bar.front(), "newest");

    // Lists the first count ids r0, r1 and so on, passing over the given numbers. first(20, {5,
    // 7}) ends at r21 and first(20, {7}) at r20, so a skipped row has to be made up for by a later
    // one.
    const auto first = [](int count, std::initializer_list<int> without) {
        Ids ids;
        for (int i = 0; ids.size() < size_t(count); ++i)
            if (std::find(without.begin(), without.end(), i) == without.end())
                ids.push_back("r" + std::to_string(i));
        return ids;
    };
    const Ids assistant = queue->read([](Database& db) {
        Ids ids;
        for (const WendrilTask& task : TaskSearch::pemmoTool(QStringLiteral("report"), db))
            ids.push_back(task.id.toStdString());
        return ids;
    });
    EXPECT_EQ(assistant, first(20, {5, 7})) << "open and untrashed";

    const auto server = [&](const char* text) {
        return queue->read([&](Database& db) {
            Ids ids;
            for (const TaskSearch::Hit& hit : TaskSearch::localMCP(QString::fromLatin1(text), db))
                ids.push_back(hit.id.toStdString());
            return ids;
        });
    };
    EXPECT_EQ(server("report"), first(20, {7})) << "done ones too, not the trashed one";
    // Five title hits leave room for fifteen of the thirty notes hits, which makes memo14 the last
    // one returned.
    Ids invoices{"invoice-a", "invoice-b", "invoice-c", "invoice-d", "invoice-e"};
    for (int i = 0; i < 15; ++i)
        invoices.push_back("memo" + std::to_string(i));
    EXPECT_EQ(server("invoice"), invoices);
}

TEST(TaskSearchOrder, ServerSearchLooksForSubstringsInNotesToo)
{
    auto queue = test::memoryDatabaseMigratedUpTo(QStringLiteral("v23_follow_up"));
    // Neither row starts a word of its title with "report": one has "reporting" in its notes, the
    // other has the text inside "Misreported". The notes row goes in first, so the result order
    // shows the title hit being moved ahead.
    insert(*queue, {{"notes", "Call Ann", "the reporting line"}, {"title", "Misreported"}});
    const std::vector<TaskSearch::Hit> hits =
        queue->read([](Database& db) { return TaskSearch::localMCP(QStringLiteral("report"), db); });
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].id, QStringLiteral("title"));
    EXPECT_EQ(hits[1].id, QStringLiteral("notes"));
    // On the same schema the command bar's substring search stays with titles and misses the notes
    // row.
    EXPECT_EQ(commandBar(*queue, QStringLiteral("report")), (Ids{"title"}));
}

// The trigram candidates change how rows are found, never which: every
// search of a generated corpus answers as it does without the trigram table,
// after edits and deletions have gone through the triggers.
TEST(TaskSearchTrigrams, AnswerEveryQueryOfACorpusAsTheScanDoes)
{
    // The pieces mix what substring matching can get wrong: case pairs in ASCII and Cyrillic,
    // diacritics, LIKE wildcards, quotes, an emoji outside the basic plane, ß, İ and a one-letter
    // word.
    const QStringList pieces = {QStringLiteral("Report"), QStringLiteral("report"), QStringLiteral("REPORTING"),
        QStringLiteral("café"), QStringLiteral("CAFÉ"), QStringLiteral("Ёлка"), QStringLiteral("ёлка"),
        QStringLiteral("елка"), QStringLiteral("ПЛАН"), QStringLiteral("план"), QStringLiteral("50%"),
        QStringLiteral("a_b"), QStringLiteral("\"Dune\""), QStringLiteral("🎉party"), QStringLiteral("Straße"),
        QStringLiteral("milk"), QStringLiteral("Milky"), QStringLiteral("x"), QStringLiteral("tax-return"),
        QStringLiteral("İstanbul")};
    auto queue = test::migratedMemoryDatabase();
    QStringList titles;
    queue->write([&](Database& db) {
        for (int i = 0; i < 600; ++i) {
            // Two pieces are joined by a space, and for each fourth row a third is glued on
            // without one, so a word can start in the middle of another. For i = 4 the pieces 4,
            // 11 and 4 give "CAFÉ a_bCAFÉ". Titles repeat after twenty rows, so each is held by
            // thirty tasks at first.
            const QString title = pieces[i % pieces.size()] + QLatin1Char(' ') + pieces[(i * 7 + 3) % pieces.size()]
                + (i % 4 ? QString() : pieces[(i * 11) % pieces.size()]);
            titles << title;
            db.execute(QStringLiteral("INSERT INTO task (id, title, description, created_at, completed, trashed_at) "
                                      "VALUES (?, ?, ?, '2026-03-01 09:00:00.000', ?, ?)"),
                {QStringLiteral("t%1").arg(i, 4, 10, QLatin1Char('0')), title,
                    i % 3 ? SqlValue(pieces[(i * 5) % pieces.size()] + QStringLiteral(" notes")) : SqlValue(),
                    i % 9 == 0, i % 13 == 0 ? SqlValue(QStringLiteral("2026-03-02 09:00:00.000")) : SqlValue()});
        }
        // Edits and deletions reach the index through the triggers.
        db.execute(QStringLiteral("UPDATE task SET title = 'Renamed ' || title WHERE rowid % 5 = 0"));
        // Clearing notes, completing tasks and deleting rows use different divisors, so the
        // changes overlap on some rows and leave others untouched.
        db.execute(QStringLiteral("UPDATE task SET description = NULL WHERE rowid % 7 = 0"));
        db.execute(QStringLiteral("UPDATE task SET completed = 1 WHERE rowid % 11 = 0"));
        db.execute(QStringLiteral("DELETE FROM task WHERE rowid % 17 = 0"));
        // This is an FTS5 command in the form of an insert, not a row. It makes FTS5 check the
        // trigram index, here after the edits and deletions and before a search relies on it.
        db.execute(QStringLiteral("INSERT INTO task_trigram (task_trigram) VALUES ('integrity-check')"));
    });

    // Chosen texts for the edges: bare wildcards, fewer than three characters, an embedded NUL,
    // spaces around a word, and letters whose case LIKE does not fold.
    QStringList corpus = {QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("50%"), QStringLiteral("a_b"),
        QStringLiteral("re%rt"), QStringLiteral("rep_rt"), QStringLiteral("ЁЛКА"), QStringLiteral("елк"),
        QStringLiteral("CAFE"), QStringLiteral("afé"), QStringLiteral("AFÉ"), QStringLiteral("🎉"),
        QStringLiteral("🎉pa"), QStringLiteral("strasse"), QStringLiteral("istanbul"), QStringLiteral("İst"),
        QStringLiteral("\"Dune"), QStringLiteral("milk report"), QStringLiteral("Renamed café"),
        QStringLiteral("notes"), QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), QStringLiteral("x"),
        QStringLiteral("  report  "), QStringLiteral("tax-ret")};
    // Pieces of stored titles with their ASCII case flipped here and there.
    for (int i = 0; i < titles.size(); i += 9) {
        const QString& title = titles[i];
        // The start stays at least three UTF-16 units before the end of the title, and max() keeps
        // the divisor above zero for a very short one.
        const int start = (i * 3) % std::max<int>(1, int(title.size()) - 2);
        // Lengths run from 2 to 10 UTF-16 units, so some pieces are too short for a trigram. Every
        // other unit then changes case, Cyrillic ones included: for i = 9 the title "план ёлка"
        // gives "лка", which becomes "ЛкА". Such a piece may find little, but it must find the
        // same in both runs.
        QString piece = title.mid(start, 2 + (i / 9) % 9);
        for (qsizetype at = 0; at < piece.size(); at += 2)
            piece[at] = piece[at].isUpper() ? piece[at].toLower() : piece[at].toUpper();
        corpus << piece;
    }

    // Results of all three searches in corpus order: entry i of each list belongs to corpus[i].
    struct Answers {
        std::vector<Ids> commandBar;
        std::vector<Ids> assistant;
        std::vector<std::vector<TaskSearch::Hit>> server;
    };
    // Called twice on the same rows, once with the trigram table and once after it is dropped, so
    // a difference can come only from how the rows were found.
    const auto answers = [&] {
        return queue->read([&](Database& db) {
            Answers all;
            for (const QString& text : corpus) {
                Ids bar;
                for (const WendrilTask& task : TaskSearch::commandBar(text, db))
                    bar.push_back(task.id.toStdString());
                Ids assistant;
                for (const WendrilTask& task : TaskSearch::pemmoTool(text, db))
                    assistant.push_back(task.id.toStdString());
                all.commandBar.push_back(bar);
                all.assistant.push_back(assistant);
                all.server.push_back(TaskSearch::localMCP(text, db));
            }
            return all;
        });
    };
    // These answers have to be taken before the drop below; afterwards both runs would be scans
    // and the comparison would prove nothing.
    const Answers indexed = answers();
    const int throughARareWord = queue->read([&](Database& db) {
        // Counts the texts that can use trigrams and also have a rare word to go through. It runs
        // while the trigram table is still in place.
        int rare = 0;
        for (const QString& text : corpus)
            rare += TaskSearch::trigramCandidates(text) && TaskSearch::rareWord(text, db).has_value();
        return rare;
    });
    queue->write([](Database& db) {
        // The triggers go together with the table, since one left behind would make a later write
        // to task fail on the missing table. The word index task_fts stays, so only the substring
        // part of the searches changes.
        db.executeScript(QStringLiteral("DROP TRIGGER task_trigram_ai; DROP TRIGGER task_trigram_ad; "
                                        "DROP TRIGGER task_trigram_au; DROP TABLE task_trigram;"));
    });
    const Answers scanned = answers();

    // These two counts keep the comparison from passing on nothing. The corpus has 24 chosen texts
    // and 67 title pieces, 91 in all, so at least 46 must be able to use trigrams, and the scan
    // must return more than 200 server hits.
    int narrowed = 0;
    std::size_t found = 0;
    for (qsizetype i = 0; i < corpus.size(); ++i) {
        SCOPED_TRACE(corpus[i].toStdString());
        narrowed += TaskSearch::trigramCandidates(corpus[i]);
        found += scanned.server[i].size();
        EXPECT_EQ(indexed.commandBar[i], scanned.commandBar[i]);
        EXPECT_EQ(indexed.assistant[i], scanned.assistant[i]);
        EXPECT_EQ(indexed.server[i], scanned.server[i]);
    }
    // The corpus goes mostly through the trigrams and finds rows.
    EXPECT_GT(narrowed, corpus.size() / 2);
    // Some of it through the trigrams of one rare word of several.
    EXPECT_GE(throughARareWord, 10);
    EXPECT_GT(found, 200u);
    // Part of it has twenty title word hits or more, where the server's
    // search walks the title's candidates in order instead of sorting all.
    const int walked = queue->read([&](Database& db) {
        // Both conditions still work after the drop: trigramCandidates() looks at the text alone,
        // and the count is taken from the word index. A text without tokens has no query and
        // counts as zero.
        int many = 0;
        for (const QString& text : corpus) {
            const std::optional<QString> query = TaskSearch::ftsQuery(text);
            many += query && TaskSearch::trigramCandidates(text)
                && db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task_fts WHERE task_fts MATCH ?"),
                           {QStringLiteral("title : (") + *query + QStringLiteral(")")})
                           .value_or(0)
                    >= 20;
        }
        return many;
    });
    EXPECT_GT(walked, 5);
}

// A text of several words takes its substring candidates through the word
// the fewest tasks hold, when few enough do; the answers are the scan's all
// the same (the corpus test above holds them equal).
TEST(TaskSearchTrigrams, SeveralWordsNarrowThroughTheirRarestWord)
{
    auto queue = test::migratedMemoryDatabase();
    // "zebra" and "crossing" are in three tasks, "fence" in 597 and "paint" in all 600, which puts
    // the words far on either side of what counts as rare.
    queue->write([](Database& db) {
        for (int i = 0; i < 600; ++i)
            db.execute(QStringLiteral("INSERT INTO task (id, title, created_at) VALUES (?, ?, '2026-03-01 09:00:00.000')"),
                {QStringLiteral("c%1").arg(i), i < 3 ? QStringLiteral("zebra crossing paint") : QStringLiteral("paint the fence")});
    });
    // The word comes back as typed, so "ZEBRA" keeps its capitals. Nullopt means no word is worth
    // going through: all are too common or too short, or the text is a single word. A word that no
    // task holds is the rarest possible and is chosen, as "quagga" is.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("paint zebra"), QStringLiteral("zebra")},
        {QStringLiteral("ZEBRA paint"), QStringLiteral("ZEBRA")},
        {QStringLiteral("zebra crossing"), QStringLiteral("zebra")},    // equally rare: the first typed
        {QStringLiteral("paint fence"), std::nullopt},                  // 597 tasks each
        {QStringLiteral("zebra"), std::nullopt},                        // one word: its own trigrams
        {QStringLiteral("the zeb"), std::nullopt},                      // no word of four characters
        {QStringLiteral("zeb%a paint"), std::nullopt},                  // a wildcard is no word
        {QStringLiteral("paint quagga"), QStringLiteral("quagga")},     // held by no task
    };
    queue->read([&](Database& db) {
        for (const auto& [text, word] : cases)
            EXPECT_EQ(TaskSearch::rareWord(text, db), word) << text.toStdString();
    });
    // The second word is only the beginning of "crossing", and the three zebra tasks must all come
    // back.
    EXPECT_EQ(queue->read([](Database& db) { return TaskSearch::localMCP(QStringLiteral("zebra cross"), db).size(); }),
        3u);
}

TEST(TaskSearchTrigrams, NarrowOnlyThroughThreeCharactersBetweenWildcards)
{
    // What counts is the longest run between % and _, in characters and not UTF-16 units. "a%bc_d"
    // has runs of 1, 2 and 1 and fails, "a%bcd" has one of 3 and passes. Two emoji are four units
    // but two characters, so they fail. A NUL rules the text out even with three characters before
    // it.
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("abc"), true},
        {QStringLiteral("ab"), false},
        {QStringLiteral("a%bc_d"), false},
        {QStringLiteral("a%bcd"), true},
        {QStringLiteral("🎉🎉"), false},
        {QStringLiteral("🎉🎉🎉"), true},
        {QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), false},
    };
    for (const auto& [text, narrows] : cases)
        EXPECT_EQ(TaskSearch::trigramCandidates(text), narrows) << text.toStdString();
}

TEST(TaskStalenessTest, OpenTasksUntouchedForSixtyDaysAreStale)
{
    auto queue = test::migratedMemoryDatabase();
    // Taken once, so the ages of all rows are measured from the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Ages are in days before now. An absent update leaves updated_at null, and an absent activity
    // writes no log row.
    struct Case {
        const char* id;
        int createdDaysAgo;
        std::optional<int> updatedDaysAgo = {};
        std::optional<int> activityDaysAgo = {};
        // Pasted into the UPDATE as SQL, since a column name cannot be a bound parameter. Keep it
        // to literals from the table below.
        const char* finished = nullptr;  // a column set to mark the task finished
    };
    // 61 and 59 lie a day to either side of the limit, so the time that passes while the test runs
    // cannot tip a case over. oldActivity has a log entry, but at 70 days it is itself past the
    // limit and does not keep the task fresh.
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
            // The activity goes into the log only. The task row itself stays unchanged, so
            // activityYesterday can be fresh only if the log is consulted.
            if (c.activityDaysAgo)
                Records::insert(db,
                    ActivityLog::makeLocal(id, QStringLiteral("edited"), ActivityLog::Actor::user,
                        ActivityLog::Context::manual, std::nullopt, now.addDays(-*c.activityDaysAgo)));
        }
    });
    const QSet<QString> stale = queue->read([](Database& db) { return TaskStaleness::staleIds(db); });
    EXPECT_EQ(stale, (QSet<QString>{QStringLiteral("untouched61"), QStringLiteral("oldActivity")}));

    // The same rule under the caller's clock: two days on, the task untouched
    // for 59 days has gone past sixty too.
    EXPECT_EQ(queue->read([&](Database& db) { return TaskStaleness::staleIds(db, now); }), stale);
    // The tasks touched yesterday are then three days old and stay out, and the finished ones stay
    // out at any age.
    EXPECT_EQ(queue->read([&](Database& db) { return TaskStaleness::staleIds(db, now.addDays(2)); }),
        (QSet<QString>{QStringLiteral("untouched61"), QStringLiteral("untouched59"), QStringLiteral("oldActivity")}));
}

}  // namespace
}  // namespace wendril
