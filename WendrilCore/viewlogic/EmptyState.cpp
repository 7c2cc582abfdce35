/*
 * Builds the placeholder texts of empty pages and holds the small decisions around them: whether a
 * page may claim to be empty, how the Inbox is laid out, and when a search found nothing.
 * FirstPull::isAwaiting yields the kind of answer EmptyStateGate::phase takes as its second
 * argument, and InboxEmptyLayouts::isFinished reads the layout chosen by of. Apart from the one
 * query in atLaunch, results depend on the arguments, the stored flag and fixed texts.
 */
#include "viewlogic/EmptyState.h"

#include "goals/GoalRules.h"
#include "sql/Database.h"
#include "viewlogic/CommandBarListBuilder.h"

namespace wendril {

namespace {

EmptyState state(const char* symbol, const char* title, EmptyState::Style style)
{
    return EmptyState{QString::fromUtf8(symbol), QString::fromUtf8(title), style, std::nullopt, std::nullopt};
}

}  // namespace

// Each generated accessor builds its value on the first call and returns a reference to that same
// object from then on, so callers may hold the reference. Style resolves without a qualifier
// because the expansion sits inside a member of EmptyState.
#define WENDRIL_SHARED_EMPTY_STATE(name, symbol, title, style)          \
    const EmptyState& EmptyState::name()                                \
    {                                                                   \
        static const EmptyState value = state(symbol, title, style);    \
        return value;                                                   \
    }

WENDRIL_SHARED_EMPTY_STATE(inbox, "tray", "Inbox zero", Style::Finish)
WENDRIL_SHARED_EMPTY_STATE(all, "square.stack", "All clear", Style::Finish)
WENDRIL_SHARED_EMPTY_STATE(someday, "archivebox", "Nothing parked", Style::Page)
WENDRIL_SHARED_EMPTY_STATE(notes, "note.text", "No notes yet", Style::Page)
WENDRIL_SHARED_EMPTY_STATE(logbook, "book.closed", "No history yet", Style::Page)
WENDRIL_SHARED_EMPTY_STATE(trash, "trash", "Trash is empty", Style::Page)
WENDRIL_SHARED_EMPTY_STATE(waiting, "person.badge.clock", "Nothing waiting", Style::Page)
WENDRIL_SHARED_EMPTY_STATE(noMatchingTasks, "line.3.horizontal.decrease", "No matching tasks", Style::Page)
WENDRIL_SHARED_EMPTY_STATE(pastItsDayClear, "checkmark.circle", "Nothing left behind", Style::Finish)

#undef WENDRIL_SHARED_EMPTY_STATE

const EmptyState& EmptyState::goals()
{
    static const EmptyState value{QStringLiteral("scope"), QStringLiteral("No goals yet"), Style::Page, std::nullopt,
        QStringLiteral("Add a goal")};
    return value;
}

EmptyState EmptyState::pillar(const QString& name)
{
    return {QStringLiteral("folder"), QStringLiteral("Nothing in ") + name + QStringLiteral(" yet"), Style::Page,
        std::nullopt, std::nullopt};
}

EmptyState EmptyState::project(const QString& name)
{
    return {QStringLiteral("rectangle.stack"), QStringLiteral("Nothing in ") + name + QStringLiteral(" yet"),
        Style::Page, std::nullopt, std::nullopt};
}

EmptyState EmptyState::pastDay(bool isBeforeHistory)
{
    EmptyState value = state("moon.zzz", "Nothing planned", Style::Page);
    if (isBeforeHistory)
        value.note = QStringLiteral("Days before Wendril kept history may be incomplete.");
    return value;
}

const QString& EmptyStateCopy::focusGoalsHint()
{
    static const QString hint =
        QStringLiteral("Star up to ") + QString::number(GoalRules::focusLimit) + QStringLiteral(" goals.");
    return hint;
}

QString EmptyStateCopy::linkSent(const std::optional<QString>& address)
{
    // An address of only white space is treated like a missing one.
    const QString trimmed = address ? address->trimmed() : QString();
    return trimmed.isEmpty() ? QStringLiteral("Link sent") : QStringLiteral("Link sent to ") + trimmed;
}

EmptyStateGate::Phase EmptyStateGate::phase(bool hasAnswered, bool awaitingFirstPull)
{
    return hasAnswered && !awaitingFirstPull ? Phase::Empty : Phase::Waiting;
}

FirstPull FirstPull::atLaunch(Database& db)
{
    // The inner LIMIT 1 stops at the first row, so the count is 0 or 1 and a large table is not
    // scanned.
    const std::optional<qint64> rows =
        db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM task LIMIT 1)"));
    return FirstPull{rows.value_or(0) > 0};
}

bool FirstPull::isAwaiting(const std::optional<QDateTime>& lastSyncDate, bool pullFailed) const
{
    // Tested first, so a failed pull ends the wait even on a machine that started empty and has
    // never synced.
    if (pullFailed)
        return false;
    return !lastSyncDate && !hadTasksAtLaunch;
}

bool FinishFade::fadesIn(std::optional<bool> wasFinished, bool isFinished, bool duringSync)
{
    // An empty wasFinished means there is no earlier state to change from: false to true fades,
    // empty to true does not.
    return isFinished && wasFinished.has_value() && !*wasFinished && !duringSync;
}

InboxEmptyLayout InboxEmptyLayouts::of(int undatedOpenCount, int scheduledCount, int completedCount, int suggestionCount)
{
    if (undatedOpenCount > 0 || suggestionCount > 0)
        return InboxEmptyLayout::Rows;
    // Widened before adding, so two large counts can't overflow int. With no undated tasks or
    // suggestions, 2 scheduled and 1 completed give 3, and the placeholder goes above those rows.
    if (qint64(scheduledCount) + qint64(completedCount) <= 0)
        return InboxEmptyLayout::InboxZero;
    return InboxEmptyLayout::InboxZeroAboveRows;
}

bool InboxEmptyLayouts::isFinished(InboxEmptyLayout layout)
{
    return layout != InboxEmptyLayout::Rows;
}

bool NoResults::showsRow(const QString& query, int matchCount)
{
    return !CommandBarListBuilder::trimmedQuery(query).isEmpty() && matchCount == 0;
}

bool NoResults::matches(const QString& text, const QString& query, const QLocale& locale)
{
    const QString trimmed = CommandBarListBuilder::trimmedQuery(query);
    if (trimmed.isEmpty())
        return true;
    // Both sides are lowered by the same locale's rules, which can decide a match: in Turkish, "I"
    // lowers to a dotless i, so "TITLE" doesn't contain "title".
    return locale.toLower(text).contains(locale.toLower(trimmed));
}

}  // namespace wendril
