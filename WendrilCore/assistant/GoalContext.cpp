/*
 * Turns goals into the text lines that the assistant's planning context carries. Data runs one
 * way: fetchItems reads the rows, items selects, orders and measures them, and formattedBlock
 * writes one line for each through line and lastMovedText. Only fetchItems is handed the database;
 * the others work from their arguments, the active day included. shortTitle stands apart and is
 * not called by the others here.
 */
#include "assistant/GoalContext.h"

#include "coding/Graphemes.h"
#include "coding/Records.h"
#include "database/GoalsModelStart.h"
#include "goals/GoalQueries.h"
#include "goals/GoalRules.h"
#include "goals/GoalSections.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace wendril::GoalContext {

namespace {

// Collects characters until white space ends a word. Empty pieces are never stored, so " a  b "
// gives "a" and "b", and blank text gives an empty list.
QStringList words(const QString& text)
{
    QStringList result;
    QString current;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!current.isEmpty())
                result.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

}  // namespace

std::vector<GoalContextItem> fetchItems(Database& db, const QDateTime& activeDay, const Calendar& calendar)
{
    const GoalPanelQueries::Links links = GoalPanelQueries::links(db);
    // Folders are read whole, whether or not a goal names them; items looks up the ones it needs.
    const std::vector<Folder> folders = Records::fetchAll<Folder>(db);
    const std::optional<QString> linksStartDay = GoalsModelStart::day(db);
    return items(links.goals, folders, links.projects, links.linkedTasks, linksStartDay, activeDay, calendar);
}

std::vector<GoalContextItem> items(const std::vector<Goal>& goals, const std::vector<Folder>& folders,
    const std::vector<Project>& projects, const std::vector<WendrilTask>& tasks,
    const std::optional<QString>& linksStartDay, const QDateTime& activeDay, const Calendar& calendar)
{
    const int currentYear = GoalSections::currentYear(activeDay, calendar);
    const std::vector<Goal> focus = GoalSections::build(goals, currentYear).focus;
    QSet<QString> focusIds;
    for (const Goal& goal : focus)
        focusIds.insert(goal.id);

    std::vector<Goal> others;
    for (const Goal& goal : goals) {
        // The ids of the focus section keep a goal from being listed twice. The linkable test
        // applies to this second group only: focus goals are taken as the section builder returned
        // them.
        if (GoalRules::isLinkable(goal) && !focusIds.contains(goal.id))
            others.push_back(goal);
    }
    // Only this group is sorted here; the focus goals keep the order they were built in.
    others = GoalRules::ordered(std::move(others));

    // A pillar id seen twice keeps its first name.
    QHash<QString, QString> pillarNames;
    for (const Folder& folder : folders) {
        if (!pillarNames.contains(folder.id))
            pillarNames.insert(folder.id, folder.name);
    }

    const auto item = [&](const Goal& goal, bool isFocus) {
        GoalContextItem result;
        result.id = goal.id;
        result.title = goal.description.trimmed();
        result.isFocus = isFocus;
        // No folder id, an id without a folder and a blank name all leave the pillar absent, which
        // line prints as "no pillar".
        if (goal.folderId) {
            const auto found = pillarNames.constFind(*goal.folderId);
            if (found != pillarNames.constEnd() && !found->trimmed().isEmpty())
                result.pillar = found->trimmed();
        }
        result.year = goal.year;
        result.lastMoved = GoalProgress::lastMoved(goal, tasks, projects, goals, linksStartDay, calendar);
        // Derived from the lastMoved set just above, so the two assignments must stay in this
        // order.
        result.daysSinceMoved = GoalProgress::days(result.lastMoved, activeDay, calendar);
        return result;
    };

    std::vector<GoalContextItem> result;
    result.reserve(focus.size() + others.size());
    for (const Goal& goal : focus)
        result.push_back(item(goal, true));
    for (const Goal& goal : others)
        result.push_back(item(goal, false));
    return result;
}

QString formattedBlock(const std::vector<GoalContextItem>& items, const QString& header)
{
    // The header is never returned alone, so an empty result means there are no goals to show.
    if (items.empty())
        return QString();
    QStringList lines{header};
    for (const GoalContextItem& item : items)
        lines.append(line(item));
    return lines.join(QLatin1Char('\n'));
}

QString line(const GoalContextItem& item)
{
    const QStringList parts{
        QStringLiteral("id: ") + item.id,
        QStringLiteral("pillar: ") + item.pillar.value_or(noPillar),
        QStringLiteral("year: ") + (item.year ? QString::number(*item.year) : noYear),
        QStringLiteral("last moved: ") + lastMovedText(item),
    };
    return QStringLiteral("- \"") + item.title + QLatin1Char('"') + (item.isFocus ? focusMark : QString())
        + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString lastMovedText(const GoalContextItem& item)
{
    // Must be tested first: the day count is a plain number even when nothing was finished, and
    // its default of 0 would read as "today".
    if (!item.lastMoved.hasFinished)
        return nothingFinishedYet;
    // A negative count, from a move dated after the active day, also reads as "today".
    if (item.daysSinceMoved <= 0)
        return today;
    if (item.daysSinceMoved == 1)
        return oneDayAgo;
    return QString::number(item.daysSinceMoved) + daysAgoSuffix;
}

QString shortTitle(const QString& title, int limit)
{
    // A negative limit counts as 0: a title with text then becomes the ellipsis alone, while a
    // blank one stays empty.
    const qsizetype maxCount = qMax(limit, 0);
    const QStringList pieces = words(title);
    const QString joined = pieces.join(QLatin1Char(' '));
    if (Graphemes::count(joined) <= maxCount)
        return joined;

    // Counted on the text as built, so a word that merges with the space
    // before it is measured as the reader sees it.
    QString kept;
    // With limit 12, "Write the quarterly report" grows to "Write the" (9); "Write the quarterly"
    // (19) is too long, so the result is "Write the…". The ellipsis is not counted in the limit.
    for (const QString& word : pieces) {
        const QString candidate = kept.isEmpty() ? word : kept + QLatin1Char(' ') + word;
        if (Graphemes::count(candidate) > maxCount)
            break;
        kept = candidate;
    }
    if (kept.isEmpty()) {
        const QList<qsizetype> ends = Graphemes::ends(joined);
        // The joined text has more than maxCount characters here, so the index exists for any
        // limit above 0.
        kept = maxCount > 0 ? joined.left(ends[maxCount - 1]) : QString();
    }
    return kept + ellipsis;
}

}  // namespace wendril::GoalContext
