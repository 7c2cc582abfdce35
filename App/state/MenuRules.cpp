/*
 * Works out the Undo owner, the menu titles and the task counts from the arguments alone, so a
 * result holds only until focus or selection changes.
 */
#include "state/MenuRules.h"

namespace wendril {

UndoOwner UndoMenu::owner(const Situation& situation)
{
    if (situation.textFieldCanAct)
        return UndoOwner::TextField;
    if (situation.isTaskSheetKey)
        return UndoOwner::TaskSheet;
    if (!situation.isMainWindowKey)
        return UndoOwner::None;
    return situation.isSortPassRunning ? UndoOwner::SortPass : UndoOwner::History;
}

QString UndoMenu::title(const QString& verb, bool enabled, const std::optional<QString>& stepName)
{
    // A missing or empty step name gives the bare verb, with no trailing space.
    if (enabled && stepName && !stepName->isEmpty())
        return verb + QLatin1Char(' ') + *stepName;
    return verb;
}

TaskMenuAvailability::Selection taskMenuSelection(
    const std::optional<QString>& selectedTaskId, const QSet<QString>& selectedTaskIds, bool selectionIncludesNote)
{
    // One id in the set is not multi: without selectedTaskId the count is 0, while three ids give
    // 3 and no details.
    const bool multi = selectedTaskIds.size() >= 2;
    TaskMenuAvailability::Selection selection;
    selection.count = multi ? selectedTaskIds.size() : (selectedTaskId ? 1 : 0);
    selection.showsDetails = selectedTaskId.has_value() && !multi;
    selection.includesNote = multi && selectionIncludesNote;
    return selection;
}

QString countedTasks(qsizetype count)
{
    // Zero takes the plural: "0 tasks".
    return count == 1 ? QStringLiteral("1 task") : QString::number(count) + QStringLiteral(" tasks");
}

}  // namespace wendril
