#pragma once

#include "goals/GoalIdRedirects.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace wendril {

class DatabaseManager;
class SidebarState;

// The task selection and keyboard navigation through the shown page's rows.
// The selection is a multi-selection while `selectedTaskIds` has two or
// more members; otherwise it is the single task `selectedTaskId`.
class SelectionState : public QObject {
    Q_OBJECT

public:
    // The database gives the rows' kinds and the next open row; the sidebar
    // takes the detail panel's edits and opens it.
    SelectionState(DatabaseManager& db, SidebarState& sidebar);

    enum class NavigationDirection { Up, Down };

    const std::optional<QString>& selectedTaskId() const { return selectedTaskId_; }
    // A change saves the detail panel's pending edits first.
    void setSelectedTaskId(const std::optional<QString>& id);
    const QSet<QString>& selectedTaskIds() const { return selectedTaskIds_; }
    void setSelectedTaskIds(const QSet<QString>& ids);
    // The anchor of Shift-click ranges and the moving end of Shift-arrows.
    const std::optional<QString>& lastSelectedTaskId() const { return lastSelectedTaskId_; }
    void setLastSelectedTaskId(const std::optional<QString>& id);
    // The shown page's task rows, top to bottom; written by the pages.
    const QStringList& visibleTaskIds() const { return visibleTaskIds_; }
    void setVisibleTaskIds(const QStringList& ids);
    bool selectionIncludesNote() const { return selectionIncludesNote_; }
    bool selectionIsAllNotes() const { return selectionIsAllNotes_; }
    bool isMultiSelection() const { return selectedTaskIds_.size() >= 2; }
    // Task ids the server replaced, for code that may still hold an old one.
    const GoalIdRedirects& taskIdRedirects() const { return taskIdRedirects_; }

    void selectTask(const QString& id);
    void toggleTaskInSelection(const QString& id);
    void selectRange(const QString& to);
    void extendSelection(NavigationDirection direction);
    void selectAll();
    void deselectTask();
    // The same as `deselectTask`, for callers whose closing panel animates:
    // while it runs `isClearing` holds, and the panel that closes takes the
    // slower panel motion.
    void clearSelection();
    bool isClearing() const { return clearing_; }
    void removeFromSelection(const QString& id);
    void navigateToNextTask();
    void navigateToPreviousTask();
    // The row to select once `ids` leave the page: only when the single
    // selected task is among them.
    std::optional<QString> nextSelection(const QSet<QString>& ids) const;
    // A task that just ended moves a single selection to the next open row.
    void moveSelection(const QSet<QString>& ids);
    // A created task got another id from the server.
    void remapTaskSelection(const QString& from, const QString& to);
    void recordTaskRekey(const QString& from, const QString& to);
    // Runs the detail panel's hook that saves its pending edits.
    void flushDetailEdits(const std::optional<QString>& taskId);

Q_SIGNALS:
    void selectedTaskIdChanged();
    void selectedTaskIdsChanged();
    void lastSelectedTaskIdChanged();
    void visibleTaskIdsChanged();
    void selectionIncludesNoteChanged();
    void selectionIsAllNotesChanged();
    void taskIdRedirectsChanged();

private:
    void updateNoteFlags();

    DatabaseManager& db_;
    SidebarState& sidebar_;
    std::optional<QString> selectedTaskId_;
    QSet<QString> selectedTaskIds_;
    std::optional<QString> lastSelectedTaskId_;
    QStringList visibleTaskIds_;
    bool selectionIncludesNote_ = false;
    bool selectionIsAllNotes_ = false;
    GoalIdRedirects taskIdRedirects_;
    bool isRemappingSelection_ = false;
    bool clearing_ = false;
};

}  // namespace wendril
