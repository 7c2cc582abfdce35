// The task selection: which task the right-hand panel shows, which tasks a
// batch action applies to, and how clicks and arrow keys move through the
// shown page's rows.

#include "state/SelectionState.h"

#include "state/SidebarState.h"

#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "planning/BatchSelectionRules.h"
#include "sql/Database.h"
#include "state/SidebarSelection.h"
#include "state/StateLogging.h"
#include "stores/StoreSupport.h"
#include "viewlogic/ListSelection.h"

#include <QScopedValueRollback>

namespace wendril {

using stores::publish;

namespace {

// The selected id when exactly one task is selected, else none.
std::optional<QString> soleMember(const QSet<QString>& ids)
{
    if (ids.size() == 1)
        return *ids.begin();
    return std::nullopt;
}

}  // namespace

SelectionState::SelectionState(DatabaseManager& db, SidebarState& sidebar) : db_(db), sidebar_(sidebar) {}

void SelectionState::flushDetailEdits(const std::optional<QString>& taskId)
{
    if (sidebar_.detailEditsFlush)
        sidebar_.detailEditsFlush(taskId);
}

void SelectionState::setSelectedTaskId(const std::optional<QString>& id)
{
    if (selectedTaskId_ == id)
        return;
    // The panel saves what it holds of the task it is leaving, except while
    // a re-key moves the selection, which saved under the new id already.
    if (!isRemappingSelection_)
        flushDetailEdits(std::nullopt);
    selectedTaskId_ = id;
    Q_EMIT selectedTaskIdChanged();
}

void SelectionState::setSelectedTaskIds(const QSet<QString>& ids)
{
    if (publish(this, selectedTaskIds_, ids, &SelectionState::selectedTaskIdsChanged))
        updateNoteFlags();
}

void SelectionState::setLastSelectedTaskId(const std::optional<QString>& id)
{
    publish(this, lastSelectedTaskId_, id, &SelectionState::lastSelectedTaskIdChanged);
}

void SelectionState::setVisibleTaskIds(const QStringList& ids)
{
    publish(this, visibleTaskIds_, ids, &SelectionState::visibleTaskIdsChanged);
}

void SelectionState::updateNoteFlags()
{
    bool includesNote = false;
    bool allNotes = false;
    // One read, and only for a multi-selection: single clicks never touch
    // the database.
    if (selectedTaskIds_.size() >= 2) {
        try {
            const QSet<QString> ids = selectedTaskIds_;
            std::tie(includesNote, allNotes) = db_.dbWriter().read([&ids](Database& db) {
                return std::pair{BatchSelectionRules::includesNote(db, ids), BatchSelectionRules::allNotes(db, ids)};
            });
        } catch (const std::exception& error) {
            qCWarning(logAppDB).noquote() << "Selection note flags read error:" << error.what();
            includesNote = false;
            allNotes = false;
        }
    }
    publish(this, selectionIncludesNote_, includesNote, &SelectionState::selectionIncludesNoteChanged);
    publish(this, selectionIsAllNotes_, allNotes, &SelectionState::selectionIsAllNotesChanged);
}

void SelectionState::selectTask(const QString& id)
{
    // A fresh selection always opens the task's details.
    if (!selectedTaskId_)
        sidebar_.setPanelModeRaw(PanelModes::rawValue(PanelMode::Detail));
    setSelectedTaskId(id);
    setSelectedTaskIds({id});
    setLastSelectedTaskId(id);
}

void SelectionState::toggleTaskInSelection(const QString& id)
{
    QSet<QString> ids = selectedTaskIds_;
    if (!ids.remove(id))
        ids.insert(id);
    setSelectedTaskIds(ids);
    setLastSelectedTaskId(id);
    setSelectedTaskId(soleMember(selectedTaskIds_));
}

void SelectionState::selectRange(const QString& to)
{
    const qsizetype anchor = lastSelectedTaskId_ ? visibleTaskIds_.indexOf(*lastSelectedTaskId_) : -1;
    const qsizetype target = visibleTaskIds_.indexOf(to);
    if (anchor < 0 || target < 0) {
        selectTask(to);
        return;
    }
    // Repeated Shift-clicks from the same anchor accumulate; the anchor
    // stays where it is.
    QSet<QString> ids = selectedTaskIds_;
    for (qsizetype i = std::min(anchor, target); i <= std::max(anchor, target); ++i)
        ids.insert(visibleTaskIds_.at(i));
    setSelectedTaskIds(ids);
    setSelectedTaskId(soleMember(selectedTaskIds_));
}

void SelectionState::extendSelection(NavigationDirection direction)
{
    if (visibleTaskIds_.isEmpty())
        return;
    const qsizetype anchor = lastSelectedTaskId_ ? visibleTaskIds_.indexOf(*lastSelectedTaskId_) : -1;
    if (anchor < 0) {
        selectTask(visibleTaskIds_.first());
        return;
    }
    const qsizetype target = direction == NavigationDirection::Down ? anchor + 1 : anchor - 1;
    if (target < 0 || target >= visibleTaskIds_.size())
        return;
    // Only grows: stepping back toward the start keeps the rows passed.
    const QString& id = visibleTaskIds_.at(target);
    QSet<QString> ids = selectedTaskIds_;
    ids.insert(id);
    setSelectedTaskIds(ids);
    setLastSelectedTaskId(id);
    setSelectedTaskId(std::nullopt);
}

void SelectionState::selectAll()
{
    if (visibleTaskIds_.isEmpty())
        return;
    setSelectedTaskIds(QSet<QString>(visibleTaskIds_.begin(), visibleTaskIds_.end()));
    // Even one visible row shows the batch panel: Select All means a batch.
    setSelectedTaskId(std::nullopt);
    setLastSelectedTaskId(visibleTaskIds_.last());
}

void SelectionState::deselectTask()
{
    setSelectedTaskId(std::nullopt);
    setSelectedTaskIds({});
    setLastSelectedTaskId(std::nullopt);
}

void SelectionState::clearSelection()
{
    // The panel's closing animates in the views as it follows these values.
    const QScopedValueRollback clearing(clearing_, true);
    setSelectedTaskIds({});
    setSelectedTaskId(std::nullopt);
    setLastSelectedTaskId(std::nullopt);
}

void SelectionState::removeFromSelection(const QString& id)
{
    QSet<QString> ids = selectedTaskIds_;
    ids.remove(id);
    setSelectedTaskIds(ids);
    if (ids.size() == 1)
        setSelectedTaskId(*ids.begin());
    else if (ids.isEmpty())
        setSelectedTaskId(std::nullopt);
}

void SelectionState::navigateToNextTask()
{
    if (visibleTaskIds_.isEmpty())
        return;
    const qsizetype at = selectedTaskId_ ? visibleTaskIds_.indexOf(*selectedTaskId_) : -1;
    if (at < 0)
        selectTask(visibleTaskIds_.first());
    else if (at + 1 < visibleTaskIds_.size())
        selectTask(visibleTaskIds_.at(at + 1));
}

void SelectionState::navigateToPreviousTask()
{
    if (visibleTaskIds_.isEmpty())
        return;
    const qsizetype at = selectedTaskId_ ? visibleTaskIds_.indexOf(*selectedTaskId_) : -1;
    if (at < 0)
        selectTask(visibleTaskIds_.first());
    else if (at > 0)
        selectTask(visibleTaskIds_.at(at - 1));
}

std::optional<QString> SelectionState::nextSelection(const QSet<QString>& ids) const
{
    if (selectedTaskIds_.size() >= 2 || !selectedTaskId_ || !ids.contains(*selectedTaskId_))
        return std::nullopt;
    const QStringList visible = visibleTaskIds_;
    QSet<QString> open;
    try {
        open = db_.dbWriter().read([&visible](Database& db) { return NextSelection::openIds(db, visible); });
    } catch (const std::exception& error) {
        // Unknown states count as open: a row to land on beats none.
        qCWarning(logAppDB).noquote() << "Next selection read error:" << error.what();
        open = QSet<QString>(visible.begin(), visible.end());
    }
    return NextSelection::after(ids, *selectedTaskId_, visible, open);
}

void SelectionState::moveSelection(const QSet<QString>& ids)
{
    if (selectedTaskIds_.size() >= 2 || !selectedTaskId_ || !ids.contains(*selectedTaskId_)
        || !visibleTaskIds_.contains(*selectedTaskId_))
        return;
    if (const std::optional<QString> next = nextSelection(ids))
        selectTask(*next);
    else
        deselectTask();
}

void SelectionState::remapTaskSelection(const QString& from, const QString& to)
{
    if (selectedTaskId_ == from) {
        // The panel saves its pending edits under the new id, once.
        flushDetailEdits(to);
        isRemappingSelection_ = true;
        setSelectedTaskId(to);
        isRemappingSelection_ = false;
    }
    if (selectedTaskIds_.contains(from)) {
        QSet<QString> ids = selectedTaskIds_;
        ids.remove(from);
        ids.insert(to);
        setSelectedTaskIds(ids);
    }
    if (lastSelectedTaskId_ == from)
        setLastSelectedTaskId(to);
}

void SelectionState::recordTaskRekey(const QString& from, const QString& to)
{
    if (from == to)
        return;
    GoalIdRedirects redirects = taskIdRedirects_;
    redirects.record(from, to);
    publish(this, taskIdRedirects_, redirects, &SelectionState::taskIdRedirectsChanged);
}

}  // namespace wendril
