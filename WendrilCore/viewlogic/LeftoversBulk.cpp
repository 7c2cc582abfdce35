/*
 * Picks the suggestions for a bulk run and puts the outcome into words. For bringing, the tasks
 * come from bringTargets, each result is added with record, and bringToast reads the finished
 * tally. Dismissing has its own tally, worded by dismissToast. Both toasts gather clauses that
 * apply and join them into one line. The landings also convert to and from fixed text names.
 */
#include "viewlogic/LeftoversBulk.h"

#include "planning/CarryOverAnswers.h"
#include "planning/LongCarry.h"

namespace wendril {

namespace CarryLandings {

QString rawValue(CarryLanding landing)
{
    switch (landing) {
    case CarryLanding::Big3: return QStringLiteral("big3");
    case CarryLanding::OtherOverflow: return QStringLiteral("otherOverflow");
    case CarryLanding::Other: return QStringLiteral("other");
    case CarryLanding::Evening: return QStringLiteral("evening");
    case CarryLanding::AlreadyToday: return QStringLiteral("alreadyToday");
    case CarryLanding::Failed: return QStringLiteral("failed");
    }
    return {};
}

// Searches by way of rawValue, so the names are spelled in one place and both directions agree. A
// new landing must also be added to allCases, or its name will not be recognised here. The
// comparison is case-sensitive: "Big3" gives nullopt.
std::optional<CarryLanding> fromRawValue(const QString& raw)
{
    for (CarryLanding landing : allCases) {
        if (rawValue(landing) == raw)
            return landing;
    }
    return std::nullopt;
}

}  // namespace CarryLandings

namespace LeftoversBulk {

namespace {

const QString clauseSeparator = QStringLiteral(" \u00B7 ");

// No clauses means no toast at all, not a toast with empty text.
std::optional<QString> joined(const QStringList& clauses)
{
    if (clauses.isEmpty())
        return std::nullopt;
    return clauses.join(clauseSeparator);
}

}  // namespace

void BringResult::record(CarryLanding landing, const QString& title)
{
    switch (landing) {
    case CarryLanding::Big3:
    case CarryLanding::Other:
    case CarryLanding::Evening: ++moved; break;
    // An overflow raises both counters, so overflowedToOther never outgrows moved through this
    // method. Recording Big3, OtherOverflow and AlreadyToday gives moved 2, overflowedToOther 1,
    // alreadyOnToday 1.
    case CarryLanding::OtherOverflow:
        ++moved;
        ++overflowedToOther;
        break;
    case CarryLanding::AlreadyToday: ++alreadyOnToday; break;
    case CarryLanding::Failed: failedTitles.append(title); break;
    }
}

std::vector<TaskSuggestion> bringTargets(const std::vector<TaskSuggestion>& suggestions)
{
    std::vector<TaskSuggestion> targets;
    for (const TaskSuggestion& suggestion : suggestions) {
        // Both conditions are needed: an answered suggestion must not run again, and one without a
        // sourceRef has no task to bring back.
        if (suggestion.status == SuggestionStatus::Pending && suggestion.sourceRef)
            targets.push_back(suggestion);
    }
    return CarryOverTriage::bringAllOrder(std::move(targets));
}

std::optional<QString> bringToast(const BringResult& result)
{
    QStringList clauses;
    // "Already there" leans on the words "to today" in the first clause. When nothing moved that
    // clause is missing, so the other branch has to name today itself.
    if (result.moved >= 1) {
        clauses << QStringLiteral("Brought %1 to today").arg(result.moved);
        if (result.overflowedToOther > 0)
            clauses << QStringLiteral("Big 3 was full, %1 went to Other").arg(result.overflowedToOther);
        if (result.alreadyOnToday == 1)
            clauses << QStringLiteral("1 was already there");
        else if (result.alreadyOnToday > 1)
            clauses << QStringLiteral("%1 were already there").arg(result.alreadyOnToday);
    } else {
        if (result.alreadyOnToday == 1)
            clauses << QStringLiteral("1 was already on today");
        else if (result.alreadyOnToday > 1)
            clauses << QStringLiteral("%1 were already on today").arg(result.alreadyOnToday);
    }
    // A single failure is named by its title; from two on only the number is given, which keeps
    // the toast short.
    if (result.failedTitles.size() == 1)
        clauses << QStringLiteral("\u201C") + result.failedTitles.front()
                + QStringLiteral("\u201D could not be saved and stayed");
    else if (result.failedTitles.size() > 1)
        clauses << QString::number(result.failedTitles.size()) + QStringLiteral(" could not be saved and stayed");
    return joined(clauses);
}

std::optional<QString> dismissToast(const DismissResult& result)
{
    QStringList clauses;
    if (result.dismissed >= 1)
        clauses << QStringLiteral("Dismissed ") + QString::number(result.dismissed);
    // The summary is worded from the tasks kept back, and without one the clause is dropped. The
    // verb follows the number of tasks, not the days carried: one task "needs", two "need".
    if (const std::optional<QString> summary = LongCarry::waitingSummary(result.keptBack)) {
        clauses << *summary + (result.keptBack.size() == 1 ? QStringLiteral(" needs") : QStringLiteral(" need"))
                + QStringLiteral(" an answer");
    }
    return joined(clauses);
}

}  // namespace LeftoversBulk

}  // namespace wendril
