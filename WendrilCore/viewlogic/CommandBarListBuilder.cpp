/*
 * Builds the command bar's rows from sessions, tasks and places, and words the age labels beside
 * them. `tasks` and `taskInputs` fetch the candidates from the database; `build` then works on
 * plain values alone. It folds the query and takes one of two paths: a fixed layout for an empty
 * query, or groups of matches placed one after another, each sorted by `byFrecency`. Titles and
 * query must both go through `fold` before they are compared, and most comparisons also respect
 * whole characters by way of `boundaries`. `RelativeTimeFormatter` stands apart and shares no
 * state with the list.
 */
#include "viewlogic/CommandBarListBuilder.h"

#include "coding/Graphemes.h"
#include "coding/Records.h"
#include "database/TaskSearch.h"
#include "models/WendrilTask.h"
#include "viewlogic/EmptyState.h"

#include <QLocale>
#include <QSet>

#include <algorithm>

namespace wendril {

namespace {

// The offsets where a character may start or end: 0 and the end of each grapheme. Callers search
// the list with `binary_search`, so it must stay in ascending order.
QList<qsizetype> boundaries(const QString& text)
{
    QList<qsizetype> result{0};
    result.append(Graphemes::ends(text));
    return result;
}

// Whole-character containment: a hit must not start or end inside a
// character of the text (an accent joined to a letter, an emoji sequence).
bool containsWhole(const QString& text, const QString& part)
{
    if (part.isEmpty())
        return true;
    qsizetype at = text.indexOf(part);
    // Most titles don't contain the query at all, so this test comes before the costlier split
    // into characters.
    if (at < 0)
        return false;
    const QList<qsizetype> cuts = boundaries(text);
    while (at >= 0) {
        // Both ends of the hit must be cuts. For "x" followed by a combining accent the cuts are 0
        // and 2, so a search for "x", which ends at 1, is refused.
        if (std::binary_search(cuts.begin(), cuts.end(), at)
            && std::binary_search(cuts.begin(), cuts.end(), at + part.size()))
            return true;
        // Moves on by one unit, not by the length of the part, so that a hit overlapping a refused
        // one is tried too.
        at = text.indexOf(part, at + 1);
    }
    return false;
}

bool startsWhole(const QString& text, const QString& part)
{
    if (!text.startsWith(part))
        return false;
    // Offset 0 and the full length are boundaries in any case, so these need no split.
    if (part.isEmpty() || part.size() == text.size())
        return true;
    const QList<qsizetype> cuts = boundaries(text);
    return std::binary_search(cuts.begin(), cuts.end(), part.size());
}

// Reads a surrogate pair as one code point, so letters outside the 16-bit range are classified
// correctly. `at` must lie inside the text; a lone surrogate is returned as it is.
char32_t firstScalar(const QString& text, qsizetype at)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(at + 1));
    return unit.unicode();
}

bool isLetterOrNumber(const QString& text, qsizetype at)
{
    return QChar::isLetterOrNumber(firstScalar(text, at));
}

// Orders rows by the frecency of their ids; each sorted id stands for the
// first row of the group with that id.
template <class Row>
std::vector<Row> byFrecency(const std::vector<Row>& rows, const FrecencyTracker& frecency)
{
    QStringList ids;
    for (const Row& row : rows)
        ids.append(row.id);
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const QString& id : frecency.sortedByFrecency(ids)) {
        // The result is used without a check, so the tracker must return only ids taken from
        // `ids`.
        const auto first = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.id == id; });
        sorted.push_back(*first);
    }
    return sorted;
}

using namespace CommandBarListBuilder;

// The first ritual session leads whatever its frecency, and further ritual sessions are dropped.
// The others follow by frecency.
std::vector<SessionInput> shownSessions(
    const std::vector<SessionInput>& sessions, bool includeSessions, int maxSessions, const FrecencyTracker& frecency)
{
    if (!includeSessions)
        return {};
    std::optional<SessionInput> ritual;
    std::vector<SessionInput> others;
    for (const SessionInput& session : sessions) {
        if (!session.isRitual)
            others.push_back(session);
        else if (!ritual)
            ritual = session;
    }
    // The ritual takes one of the places: with `maxSessions` 3 two others fit. With 0 the ritual
    // is still shown, and the lower bound keeps the budget from becoming -1.
    const qsizetype budget = std::max<qsizetype>(0, qsizetype(maxSessions) - (ritual ? 1 : 0));
    std::vector<SessionInput> shown;
    if (ritual)
        shown.push_back(*ritual);
    const std::vector<SessionInput> ordered = byFrecency(others, frecency);
    for (qsizetype i = 0; i < budget && i < qsizetype(ordered.size()); ++i)
        shown.push_back(ordered[size_t(i)]);
    return shown;
}

// `excluding` holds the tasks that a session row already stands for, so the same work isn't listed
// twice.
std::vector<TaskInput> sortedTasks(
    const std::vector<TaskInput>& tasks, const QSet<QString>& excluding, const FrecencyTracker& frecency)
{
    std::vector<TaskInput> kept;
    for (const TaskInput& task : tasks) {
        if (!excluding.contains(task.id))
            kept.push_back(task);
    }
    return byFrecency(kept, frecency);
}

QSet<QString> sessionTaskIds(const std::vector<SessionInput>& sessions)
{
    QSet<QString> ids;
    for (const SessionInput& session : sessions) {
        if (session.taskId)
            ids.insert(*session.taskId);
    }
    return ids;
}

// One group of the title matches, sessions and tasks mixed, keeping order.
struct TitleRow {
    // `byFrecency` needs a member named `id`; the finished row travels beside it, which lets
    // sessions and tasks be sorted together.
    QString id;
    ResultItem item;
};

}  // namespace

// Lower case comes first, so the single replacement also catches the capital letter. Composing
// makes "e" with a separate accent equal to the one-character form, whichever way the title or the
// query was typed.
QString CommandBarListBuilder::fold(const QString& text)
{
    QString folded = text.toLower();
    folded.replace(QChar(0x0451), QChar(0x0435));
    return folded.normalized(QString::NormalizationForm_C);
}

std::vector<WendrilTask> CommandBarListBuilder::tasks(Database& db, const QString& query)
{
    // The choice is made on the trimmed text, so a query of spaces alone gives the recent tasks
    // and no search.
    const QString text = trimmedQuery(query);
    static const QString recentTail = QStringLiteral(
        "WHERE trashed_at IS NULL AND completed = 0 AND canceled = 0 AND archived = 0 ORDER BY created_at DESC LIMIT ?");
    return text.isEmpty() ? Records::fetchAll<WendrilTask>(db, recentTail, {recentTaskLimit})
                          : TaskSearch::commandBar(text, db);
}

std::vector<TaskInput> CommandBarListBuilder::taskInputs(const std::vector<WendrilTask>& tasks, bool foundBySearch)
{
    std::vector<TaskInput> inputs;
    inputs.reserve(tasks.size());
    for (const WendrilTask& task : tasks)
        inputs.push_back({task.id, task.title, task.isTerminal(), foundBySearch});
    return inputs;
}

// Uses the same trimmed test as `tasks`; the two must agree, or recent tasks would be marked as
// search hits and pass the filter in `build` without a title match.
std::vector<TaskInput> CommandBarListBuilder::taskInputs(Database& db, const QString& query)
{
    return taskInputs(tasks(db, query), !trimmedQuery(query).isEmpty());
}

std::vector<ResultItem> CommandBarListBuilder::build(const std::vector<SessionInput>& sessions,
    const std::vector<TaskInput>& tasks, const QString& query, const FrecencyTracker& frecency, int maxSessions,
    int maxTasks, bool includeSessions, const std::vector<PlaceInput>& places, bool offersWeeklyReview)
{
    const QString folded = fold(query);
    const std::vector<SessionInput> shown = shownSessions(sessions, includeSessions, maxSessions, frecency);
    std::vector<ResultItem> items;

    // Without a query neither places nor the weekly review are offered. `maxTasks` applies only on
    // this path.
    if (folded.isEmpty()) {
        qsizetype taken = 0;
        for (const SessionInput& session : shown)
            items.push_back(ResultItem::session(session.id, session.title));
        if (includeSessions)
            items.push_back(ResultItem::newConversation());
        for (const TaskInput& task : sortedTasks(tasks, sessionTaskIds(shown), frecency)) {
            // Skipped before the count, so finished tasks don't use up any of the `maxTasks`
            // places.
            if (task.isTerminal)
                continue;
            if (taken >= maxTasks)
                break;
            items.push_back(ResultItem::task(task.id, task.title));
            ++taken;
        }
        items.push_back(ResultItem::goals());
        items.push_back(ResultItem::newTask());
        return items;
    }

    std::vector<SessionInput> matchingSessions;
    // Searches only the sessions that passed the `maxSessions` cut, so one beyond it is not found
    // by its title.
    for (const SessionInput& session : shown) {
        if (containsWhole(fold(session.title), folded))
            matchingSessions.push_back(session);
    }
    // Only sessions that match hide their task. A task whose session has a different title can
    // still be found by its own.
    const std::vector<TaskInput> ordered = sortedTasks(tasks, sessionTaskIds(matchingSessions), frecency);
    QSet<QString> titleHits;
    for (const TaskInput& task : ordered) {
        if (containsWhole(fold(task.title), folded))
            titleHits.insert(task.id);
    }

    std::vector<TaskInput> openTitleMatches;
    std::vector<TaskInput> searchOnly;
    std::vector<TaskInput> terminal;
    for (const TaskInput& task : ordered) {
        const bool titleHit = titleHits.contains(task.id);
        // A task needs a title match or a hit from the caller's search. The second keeps tasks
        // that the search found although the title lacks the query.
        if (!titleHit && !task.foundBySearch)
            continue;
        // Tested first, so a finished task goes to the late group even when its title matches.
        if (task.isTerminal)
            terminal.push_back(task);
        else if (titleHit)
            openTitleMatches.push_back(task);
        else
            searchOnly.push_back(task);
    }

    std::vector<TitleRow> prefixGroup;
    std::vector<TitleRow> restGroup;
    // For the query "pla", "Plan trip" goes to the prefix group and "Trip plan" to the rest.
    auto place = [&](const QString& id, const QString& title, const ResultItem& item) {
        (startsWhole(fold(title), folded) ? prefixGroup : restGroup).push_back({id, item});
    };
    for (const SessionInput& session : matchingSessions)
        place(session.id, session.title, ResultItem::session(session.id, session.title));
    for (const TaskInput& task : openTitleMatches)
        place(task.id, task.title, ResultItem::task(task.id, task.title));

    const bool goalsMatch = goalsTitle.toLower().startsWith(folded);
    const bool weeklyReviewMatches = offersWeeklyReview && startsAWord(weeklyReviewTitle, folded);
    // Counted in characters as the user sees them. "goa" puts Goals at the top, while "go" leaves
    // it near the end, where it doesn't push title matches down.
    const bool leads = Graphemes::count(folded) >= goalsLeadLength;

    if (goalsMatch && leads)
        items.push_back(ResultItem::goals());
    if (weeklyReviewMatches && leads)
        items.push_back(ResultItem::weeklyReview());
    // Sorted again because `place` was fed all sessions before all tasks; this mixes the two by
    // frecency within each group.
    for (const std::vector<TitleRow>& group : {prefixGroup, restGroup}) {
        for (const TitleRow& row : byFrecency(group, frecency))
            items.push_back(row.item);
    }
    for (const TaskInput& task : byFrecency(searchOnly, frecency))
        items.push_back(ResultItem::task(task.id, task.title));
    for (const PlaceInput& match : matchingPlaces(places, query))
        items.push_back(ResultItem::place(match.id, match.title));
    for (const TaskInput& task : byFrecency(terminal, frecency))
        items.push_back(ResultItem::task(task.id, task.title));
    if (goalsMatch && !leads)
        items.push_back(ResultItem::goals());
    if (weeklyReviewMatches && !leads)
        items.push_back(ResultItem::weeklyReview());
    // Offers to create a task from the query as typed, not folded, when no open task has it in its
    // title. Matching sessions, places, finished tasks or search-only hits don't prevent the
    // offer.
    items.push_back(openTitleMatches.empty() ? ResultItem::createWithTitle(query) : ResultItem::newTask());
    return items;
}

// For a query of blanks alone `start` reaches `end`, the second loop doesn't run, and the result
// is empty.
QString CommandBarListBuilder::trimmedQuery(const QString& query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    auto blank = [&](qsizetype i) { return query.at(i) == QLatin1Char(' ') || query.at(i) == QLatin1Char('\t'); };
    while (start < end && blank(start))
        ++start;
    while (end > start && blank(end - 1))
        --end;
    return query.mid(start, end - start);
}

std::vector<PlaceInput> CommandBarListBuilder::matchingPlaces(const std::vector<PlaceInput>& places, const QString& query)
{
    const QString folded = fold(trimmedQuery(query));
    if (folded.isEmpty())
        return {};
    std::vector<PlaceInput> prefix;
    std::vector<PlaceInput> wordStart;
    for (const PlaceInput& place : places) {
        const QString title = fold(place.title);
        if (startsWhole(title, folded)) {
            prefix.push_back(place);
            continue;
        }
        const QList<qsizetype> cuts = boundaries(title);
        // Starts at 1 because offset 0 was tried above, and stops before the last cut, which is
        // the end of the title and has no character to read.
        for (qsizetype i = 1; i + 1 < cuts.size(); ++i) {
            const qsizetype at = cuts[i];
            // A word starts at a letter or digit whose preceding character is neither, so "plan"
            // finds "Q3 (Plans)" although no space stands before the word.
            if (isLetterOrNumber(title, at) && !isLetterOrNumber(title, cuts[i - 1])
                && startsWhole(title.mid(at), folded)) {
                wordStart.push_back(place);
                break;
            }
        }
    }
    prefix.insert(prefix.end(), wordStart.begin(), wordStart.end());
    // Cut after joining, so titles that start with the query take the places before word matches
    // do.
    if (qsizetype(prefix.size()) > maxPlaces)
        prefix.resize(size_t(maxPlaces));
    return prefix;
}

// The remaining words are joined again with single spaces, so a query may run over several words.
// The title is only lowered here, not passed through `fold`.
bool CommandBarListBuilder::startsAWord(const QString& title, const QString& query)
{
    if (query.isEmpty())
        return false;
    const QStringList words = title.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words.mid(i).join(QLatin1Char(' ')).startsWith(query))
            return true;
    }
    return false;
}

// Rows that create something don't count as results; Goals and Weekly Review do.
bool CommandBarListBuilder::showsNoResults(const QString& query, const std::vector<ResultItem>& items)
{
    const auto results = std::count_if(items.begin(), items.end(), [](const ResultItem& item) {
        return item.kind != ResultItem::Kind::CreateWithTitle && item.kind != ResultItem::Kind::NewConversation
            && item.kind != ResultItem::Kind::NewTask;
    });
    return NoResults::showsRow(query, int(results));
}

namespace {

QString dateLabel(const QDateTime& date, const QDateTime& now, const QTimeZone& zone, bool verbose)
{
    const QDateTime local = date.toTimeZone(zone);
    // Both years are read in the same zone, so around New Year the label follows the local date.
    // March 4 gives "Mar 4" within the current year and "Mar 2024" when 2024 is another year.
    const bool sameYear = local.date().year() == now.toTimeZone(zone).date().year();
    const QString pattern = sameYear ? (verbose ? QStringLiteral("MMMM d") : QStringLiteral("MMM d"))
                                     : (verbose ? QStringLiteral("MMMM yyyy") : QStringLiteral("MMM yyyy"));
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(local, pattern);
}

QString ago(qint64 count, const char* unit)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit) + (count == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" ago");
}

}  // namespace

// Each unit is rounded down: 119 seconds give "1m", and 6 days and 23 hours give "6d". A date in
// the future has negative seconds and reads "now". From 7 days (604800 seconds) on, the date
// itself is shown.
QString RelativeTimeFormatter::shortLabel(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    const qint64 seconds = date.msecsTo(now) / 1000;
    if (seconds < 60)
        return QStringLiteral("now");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QLatin1Char('m');
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QLatin1Char('h');
    if (seconds < 604800)
        return QString::number(seconds / 86400) + QLatin1Char('d');
    return dateLabel(date, now, zone, false);
}

// The limits must match those of `shortLabel`, so that the spoken form tells the same age as the
// visible one.
QString RelativeTimeFormatter::verboseLabel(const QDateTime& date, const QDateTime& now, const QTimeZone& zone)
{
    const qint64 seconds = date.msecsTo(now) / 1000;
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return ago(seconds / 60, "minute");
    if (seconds < 86400)
        return ago(seconds / 3600, "hour");
    if (seconds < 604800)
        return ago(seconds / 86400, "day");
    return dateLabel(date, now, zone, true);
}

}  // namespace wendril
