#pragma once

#include "database/TaskRequests.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// A search of tasks by typed text: `filter` selects the matching rows and
// `titleHit` tells whether the match lies in the title, so title hits can be
// listed first. The full-text index answers whole-word prefixes; a substring
// match over chosen columns catches matches inside words, takes its candidates
// from a trigram index when the text allows, and serves databases whose
// migrations predate the indexes.
struct TaskSearch {
    TaskPredicate filter;
    TaskPredicate titleHit;

    // The title hits of a search, when the indexes can list them. A search
    // whose first rows are all title hits walks these in order and stops once
    // it has them, instead of checking every candidate of a common word.
    struct TitleWalk {
        // A compound SELECT in rowid order of the title's word query and the
        // title's trigram LIKE, each of whose rows the search's `filter` and
        // `titleHit` accept.
        TaskPredicate orderedCandidates;
        // The rowids of the title's word hits (a SELECT), counted cheaply to
        // tell whether the walk is likely to find enough.
        TaskPredicate wordHits;
    };

    // One result of the command-line server's search.
    struct Hit {
        QString id;
        QString title;
        friend bool operator==(const Hit&, const Hit&) = default;
    };

    static constexpr const char* ftsTable = "task_fts";
    // Trigrams of the raw title and notes: the candidates of a substring
    // match.
    static constexpr const char* trigramTable = "task_trigram";

    // A word whose tasks are at most this many narrows a substring match of
    // several words on its own.
    static constexpr qint64 rareWordTasks = 256;

    // The index terms of the plain words of a search, looked up once for
    // all the queries one search makes of them.
    class WordTerms {
    public:
        explicit WordTerms(Database& db) : db_(db) {}
        // `termQuery` of the text.
        std::optional<QString> query(const QString& text);

    private:
        Database& db_;
        // By word in lower case; absent when more than `mostTermsOfAWord`.
        QHash<QString, std::optional<QStringList>> terms_;
    };

    // Whether the trigram index can narrow the substring match of `text`.
    static bool trigramCandidates(const QString& text);
    // Of a text of several words, the word of four characters or more,
    // without wildcards, that the fewest tasks hold as a word (by the
    // full-text index), when at most `rareWordTasks` do. Every task whose
    // text is LIKE the whole text holds it, so its trigrams alone give the
    // substring match's candidates: a word's trigrams are far fewer than the
    // whole text's, whose common ones (those across the spaces among them)
    // cost the most to intersect.
    static std::optional<QString> rareWord(const QString& text, Database& db);
    static std::optional<QString> rareWord(const QString& text, Database& db, WordTerms& terms);

    // The search text with ё folded into е and Ё into Е, as the full-text
    // triggers fold stored titles and descriptions, so a word matches however
    // it was typed. Full-text queries are built from the folded text.
    static QString foldingYo(const QString& text);

    // The full-text query of the typed text: every token a quoted prefix
    // phrase, all of them required. Absent when the text holds no token.
    static std::optional<QString> ftsQuery(const QString& text);

    // A plain word whose prefix begins at most this many index terms is
    // searched as those whole terms.
    static constexpr qsizetype mostTermsOfAWord = 16;

    // The full-text query of the typed text that finds the same rows as
    // `ftsQuery`'s, for a database with the full-text index: each word of
    // ASCII letters and digits whose prefix begins few index terms becomes
    // the choice of those terms. The index reads a whole term's rows in
    // order and only as far as asked, while a prefix gathers all the rows
    // of all its terms first, so a search that stops after its first rows
    // reads only those.
    static std::optional<QString> termQuery(const QString& text, Database& db);

    // The task rows whose full-text entry matches `match` (bound, never
    // spliced into the SQL).
    static TaskPredicate indexHit(const QString& match);

    // Absent when the text holds no token. Throws the database error of
    // looking for the full-text table.
    static std::optional<TaskSearch> make(const QString& text, const QStringList& substringColumns, Database& db);
    static std::optional<TaskSearch> make(
        const QString& text, const QStringList& substringColumns, Database& db, WordTerms& terms);
    // The title walk of the search `make` makes of the same text and columns:
    // absent when the text holds no token, the indexes are missing, or the
    // substring match is not narrowed by the title's trigrams. Reads no more
    // than whether the index tables exist and the terms `termQuery` spells
    // out.
    static std::optional<TitleWalk> titleWalk(
        const QString& text, const QStringList& substringColumns, Database& db, WordTerms& terms);

    // Untrashed tasks, title hits first, newest created first; at most 50.
    static std::vector<WendrilTask> commandBar(const QString& text, Database& db);
    // Open, untrashed tasks, title hits first; at most 20.
    static std::vector<WendrilTask> pemmoTool(const QString& text, Database& db);
    // Untrashed tasks matched in title or notes, title hits first; at most 20.
    // A row without an id or title text fails the search.
    static std::vector<Hit> localMCP(const QString& text, Database& db);
};

// Open tasks nobody has touched for a long time: no activity, edit or
// creation within `staleAfterDays` days of the database's clock, or of a
// given moment.
namespace TaskStaleness {

inline constexpr int staleAfterDays = 60;

QString staleIdsSQL();
// The same ids, untouched within `staleAfterDays` days before `now`: the
// cutoff is one bound argument.
TaskPredicate staleIdsSQL(const QDateTime& now);
// Throws database errors.
QSet<QString> staleIds(Database& db);
// The same ids with the cutoff `staleAfterDays` days before `now`.
QSet<QString> staleIds(Database& db, const QDateTime& now);
// A row condition on `task` true exactly for the open tasks not among the
// stale ids: created, edited or with activity since the cutoff. It reads
// only the recent activity instead of every open task's last activity.
QString recentlyActiveSQL();
// The same, the cutoff bound `staleAfterDays` days before `now`.
TaskPredicate recentlyActiveSQL(const QDateTime& now);
// The same condition for a task known to be open (not completed, canceled or
// trashed), which is all it may be used for: the recent activity is first
// matched to the open tasks, so each row is checked against a short list of
// rowids instead of every recent activity's task id.
QString recentlyActiveOpenSQL();
TaskPredicate recentlyActiveOpenSQL(const QDateTime& now);
// Its two halves, for reading each from what narrows it: created or edited
// since the cutoff; open with activity since the cutoff, which a read
// answers quickest by the listed rowids (`FROM task NOT INDEXED`).
TaskPredicate recentlyTouchedSQL(const QDateTime& now);
TaskPredicate openWithRecentActivitySQL(const QDateTime& now);
// The same condition probing each row's own activity instead of listing the
// recent activity first: cheaper for a few rows, dearer for many.
TaskPredicate recentlyActiveRowSQL(const QDateTime& now);

}  // namespace TaskStaleness

}  // namespace wendril
