/*
 * Reads goals, and the projects and tasks tied to them, from the database handed in by the caller.
 * The panel's reads build on the plain goal reads: goals come first, then projects with a goal,
 * whose ids then widen the search for tasks.
 */
#include "goals/GoalQueries.h"

#include "coding/Records.h"
#include "database/GoalsModelStart.h"
#include "goals/GoalRules.h"

#include <QStringList>

namespace wendril {

namespace GoalQueries {

std::vector<Goal> live(Database& db)
{
    return Records::fetchAll<Goal>(db, QStringLiteral("WHERE deleted_at IS NULL"));
}

std::vector<Goal> fetchOrdered(Database& db)
{
    return GoalRules::ordered(live(db));
}

std::optional<Goal> linkable(Database& db, const std::optional<QString>& goalId)
{
    if (!goalId || goalId->isEmpty())
        return std::nullopt;
    // The row is fetched by key alone, so the rule check must follow to refuse a goal that may not
    // be linked.
    std::optional<Goal> goal = Records::fetchByKey<Goal>(db, *goalId);
    if (!goal || !GoalRules::isLinkable(*goal))
        return std::nullopt;
    return goal;
}

std::optional<QDateTime> latestReviewedAt(Database& db)
{
    std::optional<GoalReview> newest =
        Records::fetchOne<GoalReview>(db, QStringLiteral("ORDER BY reviewed_at DESC LIMIT 1"));
    if (!newest)
        return std::nullopt;
    return newest->reviewedAt;
}

bool hasOpenGoals(Database& db)
{
    // A missing description is left out as well, since comparing NULL with a text is not true in
    // SQL.
    return db.fetchValue<bool>(QStringLiteral("SELECT EXISTS(\n"
                                              "    SELECT 1 FROM goal\n"
                                              "    WHERE deleted_at IS NULL AND status = 'open' AND trim(description) <> ''\n"
                                              ")"))
        .value_or(false);
}

}  // namespace GoalQueries

namespace GoalPanelQueries {

Links links(Database& db)
{
    Links result;
    result.goals = GoalQueries::fetchOrdered(db);
    result.projects =
        Records::fetchAll<Project>(db, QStringLiteral("WHERE goal_id IS NOT NULL AND goal_id != ''"));

    // One bound argument per project id; the placeholders alone go into the text.
    QString tail = QStringLiteral("WHERE trashed_at IS NULL AND ((goal_id IS NOT NULL AND goal_id != '')");
    Arguments arguments;
    // Without projects the whole clause is dropped, so the IN list is never empty.
    if (!result.projects.empty()) {
        QStringList placeholders;
        // The type is bound before the ids because its placeholder comes first in the clause; two
        // projects make three arguments.
        arguments.push_back(QStringLiteral("Project"));
        for (const Project& project : result.projects) {
            placeholders << QStringLiteral("?");
            arguments.push_back(project.id);
        }
        tail += QStringLiteral(" OR (parentable_type = ? AND parentable_id IN (%1))")
                    .arg(placeholders.join(QStringLiteral(", ")));
    }
    // Closes the bracket around both alternatives, which keeps the trashed test in force for tasks
    // found through a project too.
    tail += QLatin1Char(')');
    result.linkedTasks = Records::fetchAll<WendrilTask>(db, tail, arguments);
    return result;
}

Snapshot snapshot(Database& db)
{
    Links current = links(db);
    return Snapshot{std::move(current.goals), std::move(current.projects), std::move(current.linkedTasks),
        GoalsModelStart::day(db)};
}

}  // namespace GoalPanelQueries

}  // namespace wendril
