#include "database/TaskSearch.h"

#include "sql/SqlTraits.h"

#include <algorithm>

namespace wendril {

namespace {

// Tokens split at white space (line breaks included) and NUL; FTS5 treats
// NUL as the end of the text, so a token must never carry one.
QStringList tokens(const QString& text)
{
    QStringList pieces;
    QString current;
    for (const QChar character : text) {
        if (character.isSpace() || character.isNull()) {
            if (!current.isEmpty())
                pieces << current;
            current.clear();
        } else {
            current += character;
        }
    }
    if (!current.isEmpty())
        pieces << current;
    return pieces;
}

TaskPredicate anyOf(const TaskPredicate& first, const TaskPredicate& second)
{
    Arguments arguments = first.arguments;
    arguments.insert(arguments.end(), second.arguments.begin(), second.arguments.end());
    return TaskPredicate{QStringLiteral("(%1) OR (%2)").arg(first.sql, second.sql), arguments};
}

TaskPredicate raw(const char* sql)
{
    return TaskPredicate{QString::fromLatin1(sql), {}};
}

// Title hits first, then `tieBreak`.
TaskRequest searchRequest(
    const TaskSearch& search, const std::vector<TaskPredicate>& conditions, const QString& tieBreak)
{
    TaskRequest request{{}, {}, QStringLiteral("(%1) DESC, %2").arg(search.titleHit.sql, tieBreak),
        search.titleHit.arguments};
    for (const TaskPredicate& condition : conditions)
        request = request.filtered(condition);
    return request;
}

const QStringList titleOnly{QStringLiteral("title")};

// A word the index's tokenizer keeps whole and only folds to lower case:
// ASCII letters and digits. Its prefix query matches exactly the index terms
// that begin with its lower-case spelling.
bool plainWord(const QString& word)
{
    return std::all_of(word.begin(), word.end(), [](QChar character) {
        const char16_t c = character.unicode();
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

// The full-text index's terms, one row for each place a term stands, read
// from the index in term order. The table lives in the connection's own
// temporary schema, so the file's schema is left as it is.
constexpr const char* termTable = "temp.task_fts_terms";

// The terms of the index that begin with `prefix` (a plain word in lower
// case), at most `most`; absent when there are more. Each term is found by
// one seek past the one before, whatever the number of its rows.
std::optional<QStringList> termsUnder(Database& db, const QString& prefix, qsizetype most)
{
    db.executeScript(QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS ") + QString::fromLatin1(termTable)
        + QStringLiteral(" USING fts5vocab(main, ") + QString::fromLatin1(TaskSearch::ftsTable)
        + QStringLiteral(", instance)"));
    const QString next = QStringLiteral("SELECT term FROM ") + QString::fromLatin1(termTable)
        + QStringLiteral(" WHERE term >= ? AND term < ? LIMIT 1");
    // The first string past every term that begins with the prefix: its
    // last character, a letter or digit, raised by one.
    QString end = prefix;
    end.back() = QChar(char16_t(end.back().unicode() + 1));
    QStringList terms;
    QString from = prefix;
    while (const std::optional<QString> term = db.fetchValue<QString>(next, {from, end})) {
        if (terms.size() == most)
            return std::nullopt;
        terms << *term;
        // Terms hold no control characters: the next one is at least this.
        from = *term + QChar(1);
    }
    return terms;
}

// One word of a full-text query, quoted as a phrase.
QString phrase(QString word)
{
    word.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + word + QLatin1Char('"');
}

QString prefixPhrase(const QString& word)
{
    return phrase(word) + QLatin1Char('*');
}

}  // namespace

QString TaskSearch::foldingYo(const QString& text)
{
    QString folded = text;
    folded.replace(QChar(0x0451), QChar(0x0435));  // ё → е
    folded.replace(QChar(0x0401), QChar(0x0415));  // Ё → Е
    return folded;
}

std::optional<QString> TaskSearch::ftsQuery(const QString& text)
{
    const QStringList words = tokens(foldingYo(text));
    if (words.isEmpty())
        return std::nullopt;
    QStringList phrases;
    for (const QString& word : words)
        phrases << prefixPhrase(word);
    return phrases.join(QLatin1Char(' '));
}

std::optional<QString> TaskSearch::termQuery(const QString& text, Database& db)
{
    return WordTerms(db).query(text);
}

std::optional<QString> TaskSearch::WordTerms::query(const QString& text)
{
    const QStringList words = tokens(foldingYo(text));
    if (words.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const QString& word : words) {
        std::optional<QStringList> terms;
        if (plainWord(word)) {
            const QString lower = word.toLower();
            auto found = terms_.constFind(lower);
            if (found == terms_.constEnd())
                found = terms_.insert(lower, termsUnder(db_, lower, mostTermsOfAWord));
            terms = *found;
        }
        if (!terms || terms->isEmpty()) {
            parts << prefixPhrase(word);
            continue;
        }
        QStringList choices;
        for (const QString& term : *terms)
            choices << phrase(term);
        parts << (choices.size() == 1 ? choices.front()
                                      : QLatin1Char('(') + choices.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    // A group in parentheses takes an explicit AND.
    return parts.join(QStringLiteral(" AND "));
}

TaskPredicate TaskSearch::indexHit(const QString& match)
{
    const QString table = QString::fromLatin1(ftsTable);
    return TaskPredicate{
        QStringLiteral("rowid IN (SELECT rowid FROM ") + table + QStringLiteral(" WHERE ") + table
            + QStringLiteral(" MATCH ?)"),
        {match},
    };
}

std::optional<TaskSearch> TaskSearch::make(const QString& text, const QStringList& substringColumns, Database& db)
{
    WordTerms terms(db);
    return make(text, substringColumns, db, terms);
}

std::optional<TaskSearch> TaskSearch::make(
    const QString& text, const QStringList& substringColumns, Database& db, WordTerms& terms)
{
    if (!ftsQuery(text))
        return std::nullopt;

    // The text as typed: "%" and "_" keep their LIKE meaning on purpose.
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    QStringList likes;
    Arguments likeArguments;
    for (const QString& column : substringColumns) {
        likes << column + QStringLiteral(" LIKE ?");
        likeArguments.push_back(pattern);
    }
    const TaskPredicate substring{likes.isEmpty() ? QStringLiteral("0") : likes.join(QStringLiteral(" OR ")),
        likeArguments};
    const TaskPredicate titleLike{QStringLiteral("title LIKE ?"), {pattern}};

    if (!db.tableExists(QString::fromLatin1(ftsTable)))
        return TaskSearch{substring, titleLike};
    const QString query = *terms.query(text);
    const TaskPredicate wordHit = indexHit(query);
    const TaskPredicate titleHit =
        anyOf(indexHit(QStringLiteral("title : (") + query + QStringLiteral(")")), titleLike);
    if (likes.isEmpty() || !trigramCandidates(text) || !db.tableExists(QString::fromLatin1(trigramTable)))
        return TaskSearch{anyOf(wordHit, substring), titleHit};

    // The same rows as "word hit OR substring", found through the indexes: the
    // trigram candidates hold every substring match, so the rows come from
    // the two indexes and the LIKE only checks them.
    QStringList sources{QStringLiteral("SELECT rowid FROM ") + QString::fromLatin1(ftsTable) + QStringLiteral(" WHERE ")
        + QString::fromLatin1(ftsTable) + QStringLiteral(" MATCH ?")};
    Arguments arguments{query};
    // A superset of the substring matches will do: `exact` decides.
    const std::optional<QString> rare = rareWord(text, db, terms);
    const QString candidatePattern = rare ? QLatin1Char('%') + *rare + QLatin1Char('%') : pattern;
    for (const QString& column : substringColumns) {
        sources << QStringLiteral("SELECT rowid FROM ") + QString::fromLatin1(trigramTable) + QStringLiteral(" WHERE ")
                + column + QStringLiteral(" LIKE ?");
        arguments.push_back(candidatePattern);
    }
    const TaskPredicate candidates{
        QStringLiteral("rowid IN (") + sources.join(QStringLiteral(" UNION ")) + QStringLiteral(")"), arguments};
    const TaskPredicate exact = anyOf(wordHit, substring);
    Arguments all = candidates.arguments;
    all.insert(all.end(), exact.arguments.begin(), exact.arguments.end());
    return TaskSearch{TaskPredicate{QStringLiteral("(%1) AND (%2)").arg(candidates.sql, exact.sql), all}, titleHit};
}

std::optional<TaskSearch::TitleWalk> TaskSearch::titleWalk(
    const QString& text, const QStringList& substringColumns, Database& db, WordTerms& terms)
{
    // A title hit may otherwise be a title LIKE that no listed index holds.
    if (!substringColumns.contains(QStringLiteral("title")) || !trigramCandidates(text))
        return std::nullopt;
    if (!ftsQuery(text) || !db.tableExists(QString::fromLatin1(ftsTable))
        || !db.tableExists(QString::fromLatin1(trigramTable)))
        return std::nullopt;
    const QString query = *terms.query(text);
    // Both indexes hand out rowids in ascending order, so a compound with
    // ORDER BY merges them without sorting. Title hits come from the title's
    // word index and the title's trigrams.
    const TaskPredicate titleWords{QStringLiteral("SELECT rowid FROM ") + QString::fromLatin1(ftsTable)
            + QStringLiteral(" WHERE ") + QString::fromLatin1(ftsTable) + QStringLiteral(" MATCH ?"),
        {QStringLiteral("title : (") + query + QStringLiteral(")")}};
    TaskPredicate orderedTitle = titleWords;
    orderedTitle.sql += QStringLiteral(" UNION SELECT rowid FROM ") + QString::fromLatin1(trigramTable)
        + QStringLiteral(" WHERE title LIKE ? ORDER BY 1");
    // The text as typed, as the search's own substring match takes it.
    orderedTitle.arguments.push_back(QLatin1Char('%') + text + QLatin1Char('%'));
    return TitleWalk{orderedTitle, titleWords};
}

bool TaskSearch::trigramCandidates(const QString& text)
{
    // The trigram index narrows a LIKE only through a run of three characters
    // between wildcards; a NUL ends SQLite's pattern early, where the index
    // would read on.
    int run = 0;
    int longest = 0;
    for (const char32_t character : text.toUcs4()) {
        if (character == 0)
            return false;
        run = character == U'%' || character == U'_' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest >= 3;
}

std::optional<QString> TaskSearch::rareWord(const QString& text, Database& db)
{
    WordTerms terms(db);
    return rareWord(text, db, terms);
}

std::optional<QString> TaskSearch::rareWord(const QString& text, Database& db, WordTerms& terms)
{
    const QStringList words = tokens(text);
    if (words.size() < 2)
        return std::nullopt;
    const QString count = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM ") + QString::fromLatin1(ftsTable)
        + QStringLiteral(" WHERE ") + QString::fromLatin1(ftsTable) + QStringLiteral(" MATCH ? LIMIT ?)");
    std::optional<QString> rarest;
    qint64 fewest = rareWordTasks + 1;
    for (const QString& word : words) {
        // Shorter words are prefixes of too many index terms to count cheaply.
        if (word.toUcs4().size() < 4 || word.contains(QLatin1Char('%')) || word.contains(QLatin1Char('_')))
            continue;
        const std::optional<QString> query = terms.query(word);
        if (!query)
            continue;
        const qint64 tasks = db.fetchValue<qint64>(count, {*query, fewest}).value_or(0);
        if (tasks < fewest) {
            fewest = tasks;
            rarest = word;
        }
    }
    return rarest;
}

std::vector<WendrilTask> TaskSearch::commandBar(const QString& text, Database& db)
{
    const std::optional<TaskSearch> search = make(text, titleOnly, db);
    if (!search)
        return {};
    return searchRequest(*search, {raw("trashed_at IS NULL"), search->filter},
        QStringLiteral("created_at DESC"))
        .fetchAll(db, 50);
}

std::vector<WendrilTask> TaskSearch::pemmoTool(const QString& text, Database& db)
{
    const std::optional<TaskSearch> search = make(text, titleOnly, db);
    if (!search)
        return {};
    return searchRequest(*search,
        {search->filter, raw("completed = 0"), raw("canceled = 0"), raw("trashed_at IS NULL")},
        QStringLiteral("rowid ASC"))
        .fetchAll(db, 20);
}

namespace {

constexpr int localMCPLimit = 20;

void appendHits(std::vector<TaskSearch::Hit>& hits, const std::vector<Row>& rows)
{
    for (const Row& row : rows)
        hits.push_back(TaskSearch::Hit{row.get<QString>(0), row.get<QString>(1)});
}

// The first `limit` rows, by rowid, of those that `candidates` lists and
// `condition` accepts. The candidates are read in order and only until
// enough rows have passed; the condition runs on one row at a time. An ORDER
// BY beside the LIMIT would make SQLite sort every candidate first, so the
// order is the compound's own (a merge of the two indexes' ascending rowids);
// the search identity test compares this walk with the scan.
std::vector<Row> orderedWalk(
    Database& db, const TaskPredicate& candidates, const TaskPredicate& condition, qsizetype limit)
{
    Arguments arguments = candidates.arguments;
    arguments.insert(arguments.end(), condition.arguments.begin(), condition.arguments.end());
    arguments.push_back(qint64(limit));
    return db.fetchAll(QStringLiteral("SELECT id, title FROM task WHERE rowid IN (WITH c(candidate) AS (")
            + candidates.sql
            + QStringLiteral(") SELECT c.candidate FROM c WHERE EXISTS (SELECT 1 FROM task WHERE rowid = c.candidate "
                             "AND ")
            + condition.sql + QStringLiteral(") LIMIT ?) ORDER BY rowid"),
        arguments);
}

}  // namespace

std::vector<TaskSearch::Hit> TaskSearch::localMCP(const QString& text, Database& db)
{
    const QStringList columns{QStringLiteral("title"), QStringLiteral("description")};
    std::vector<Hit> hits;
    // Title hits come first, by rowid: when there are enough of them (a
    // common word), they are the answer, found by walking the title's
    // candidates in order, before the whole search is made (its rare-word
    // counts read the index too). Otherwise every candidate is checked and
    // sorted. The word index counts the title's word hits at little cost:
    // with fewer than the limit, the walk would likely read every candidate
    // only to be done again below (a rare phrase made of common trigrams).
    // Every title candidate is a match and a title hit already: it is either
    // a row of the title's word query, which `titleHit` and the word hit
    // repeat, or a row whose title is LIKE the text, which the trigram table
    // reads from the task row itself. So the walk checks only the trash;
    // checking the rest again would build both index lists in full.
    WordTerms terms(db);
    if (const std::optional<TitleWalk> walk = titleWalk(text, columns, db, terms)) {
        const bool manyTitleWordHits =
            db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM (") + walk->wordHits.sql
                    + QStringLiteral(" LIMIT ?)"),
                  {walk->wordHits.arguments.at(0), qint64(localMCPLimit)})
                .value_or(0)
            >= localMCPLimit;
        if (manyTitleWordHits) {
            appendHits(hits, orderedWalk(db, walk->orderedCandidates, raw("trashed_at IS NULL"), localMCPLimit));
            if (qsizetype(hits.size()) == localMCPLimit)
                return hits;
            hits.clear();
        }
    }
    const std::optional<TaskSearch> search = make(text, columns, db, terms);
    if (!search)
        return {};
    const TaskRequest request =
        searchRequest(*search, {raw("trashed_at IS NULL"), search->filter}, QStringLiteral("rowid ASC"));
    appendHits(hits, db.fetchAll(QStringLiteral("SELECT id, title FROM task ") + request.tail(localMCPLimit),
                         request.allArguments()));
    return hits;
}

namespace TaskStaleness {

namespace {

QString staleIdsBefore(const QString& cutoff)
{
    return QStringLiteral(
               "SELECT t.id\nFROM task t\nLEFT JOIN activity_log al ON al.task_id = t.id\n"
               "WHERE t.completed = 0 AND t.canceled = 0 AND t.trashed_at IS NULL\nGROUP BY t.id\n"
               "HAVING MAX(COALESCE(MAX(al.timestamp), ''), COALESCE(t.updated_at, ''), t.created_at)\n"
               "       < ")
        + cutoff;
}

QString recentlyActiveSince(const QString& cutoff)
{
    return QStringLiteral("created_at >= %1 OR updated_at >= %1 OR id IN (SELECT task_id FROM activity_log "
                          "WHERE timestamp >= %1)")
        .arg(cutoff);
}

// Created or edited since the cutoff.
QString touchedSince(const QString& cutoff)
{
    return QStringLiteral("created_at >= %1 OR updated_at >= %1").arg(cutoff);
}

// Open tasks with activity since the cutoff, as a list of rowids. The recent
// activity is matched against the index of open tasks, so the list holds
// only open tasks and a row is checked against it by its rowid.
QString openWithActivitySince(const QString& cutoff)
{
    return QStringLiteral(
        "rowid IN (SELECT t.rowid FROM activity_log a JOIN task t INDEXED BY idx_task_open ON t.id = a.task_id "
        "WHERE a.timestamp >= %1 AND t.completed = 0 AND t.canceled = 0 AND t.trashed_at IS NULL)")
        .arg(cutoff);
}

QString databaseClockCutoff()
{
    return QStringLiteral("datetime('now', '-") + QString::number(staleAfterDays) + QStringLiteral(" days')");
}

}  // namespace

QString recentlyActiveSQL()
{
    return recentlyActiveSince(databaseClockCutoff());
}

TaskPredicate recentlyActiveSQL(const QDateTime& now)
{
    const SqlValue cutoff = RowTimestamp::bound(now.toUTC().addDays(-staleAfterDays));
    return TaskPredicate{recentlyActiveSince(QStringLiteral("?")), {cutoff, cutoff, cutoff}};
}

QString recentlyActiveOpenSQL()
{
    const QString cutoff = databaseClockCutoff();
    return touchedSince(cutoff) + QStringLiteral(" OR ") + openWithActivitySince(cutoff);
}

TaskPredicate recentlyActiveOpenSQL(const QDateTime& now)
{
    const SqlValue cutoff = RowTimestamp::bound(now.toUTC().addDays(-staleAfterDays));
    return TaskPredicate{touchedSince(QStringLiteral("?")) + QStringLiteral(" OR ")
            + openWithActivitySince(QStringLiteral("?")),
        {cutoff, cutoff, cutoff}};
}

TaskPredicate recentlyTouchedSQL(const QDateTime& now)
{
    const SqlValue cutoff = RowTimestamp::bound(now.toUTC().addDays(-staleAfterDays));
    return TaskPredicate{touchedSince(QStringLiteral("?")), {cutoff, cutoff}};
}

TaskPredicate openWithRecentActivitySQL(const QDateTime& now)
{
    return TaskPredicate{openWithActivitySince(QStringLiteral("?")),
        {RowTimestamp::bound(now.toUTC().addDays(-staleAfterDays))}};
}

TaskPredicate recentlyActiveRowSQL(const QDateTime& now)
{
    // task_id is NOT NULL, so the probe answers exactly as the IN list does.
    const SqlValue cutoff = RowTimestamp::bound(now.toUTC().addDays(-staleAfterDays));
    return TaskPredicate{
        QStringLiteral("created_at >= ? OR updated_at >= ? OR EXISTS (SELECT 1 FROM activity_log "
                       "WHERE activity_log.task_id = task.id AND activity_log.timestamp >= ?)"),
        {cutoff, cutoff, cutoff}};
}

QString staleIdsSQL()
{
    return staleIdsBefore(databaseClockCutoff());
}

TaskPredicate staleIdsSQL(const QDateTime& now)
{
    return TaskPredicate{
        staleIdsBefore(QStringLiteral("?")), {RowTimestamp::bound(now.toUTC().addDays(-staleAfterDays))}};
}

QSet<QString> staleIds(Database& db)
{
    QSet<QString> ids;
    for (const QString& id : db.fetchColumn<QString>(staleIdsSQL()))
        ids.insert(id);
    return ids;
}

QSet<QString> staleIds(Database& db, const QDateTime& now)
{
    const TaskPredicate stale = staleIdsSQL(now);
    QSet<QString> ids;
    for (const QString& id : db.fetchColumn<QString>(stale.sql, stale.arguments))
        ids.insert(id);
    return ids;
}

}  // namespace TaskStaleness

}  // namespace wendril
