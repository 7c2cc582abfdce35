#pragma once

// The block of property rows between the detail panel's title and notes:
// where the task is filed (Move) and when it is planned (When) always, a
// row for each further property it has (deadline, repeat, goal, waiting,
// share link) in that fixed order, and a line of add chips for those it may
// still get. Rows and chips only ask the panel to open a picker; the
// section keeps no state and is rebuilt from the task and the stores it
// watches.

#include "detail/DetailPicker.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "viewlogic/TaskMenuAvailability.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace wendril {
class SessionStatus;
class Calendar;
class Clock;
class DatabaseManager;
class GoalStore;
class TaskSharing;
class ToastManager;
namespace design {
class DesignContext;
}
namespace stores {
class FollowUpStore;
class ProjectStore;
class RecurrenceStore;
class SidebarViewModel;
class TaskStore;
}  // namespace stores
}  // namespace wendril

namespace wendril::detail {

class PropertyAddChip;
class PropertyRowButton;

class DetailPropertiesSection : public QWidget {
    Q_OBJECT

public:
    // What the rows read and their clear buttons write.
    struct Sources {
        stores::TaskStore& tasks;
        GoalStore& goals;
        stores::FollowUpStore& followUps;
        TaskSharing& sharing;
        stores::RecurrenceStore& recurrence;
        stores::SidebarViewModel& sidebarVM;
        stores::ProjectStore& projects;
        DatabaseManager& db;
        ToastManager& toasts;
        const Clock& clock;
        std::function<Calendar()> calendar;
        // The offline flag.
        SessionStatus& session;
    };

    // `openPicker` opens a property's picker in the panel, anchored where
    // the section shows that property.
    DetailPropertiesSection(const Sources& sources, design::DesignContext& context,
        std::function<void(DetailPicker)> openPicker, QWidget* parent = nullptr);

    void setTask(const WendrilTask& task);
    const TaskPropertyLayout& propertyLayout() const { return layout_; }

    PropertyRowButton* row(TaskProperty property) const;
    PropertyAddChip* chip(TaskProperty property) const;
    // The plain Repeat line of a task that cannot edit its repeat here.
    QWidget* staticRepeatLine() const { return staticRepeat_; }
    // Where a picker opens: the property's row, else its chip; none when
    // the task shows neither.
    QWidget* anchor(DetailPicker picker) const;
    // The pickers of the rows and chips shown, in the order drawn: the rows
    // down the section, then the chips along their line.
    std::vector<DetailPicker> drawnPickers() const;

    // The Move row's value: the pillar's or project's name, found in the
    // sidebar first, then in the database, else the home's type.
    QString folderDisplayName(const WendrilTask& task) const;
    // The goal the task serves through its project, when it has no
    // displayed goal of its own.
    std::optional<Goal> inheritedProjectGoal(const WendrilTask& task) const;

Q_SIGNALS:
    // The rows were built anew (after a task or a watched store changed).
    void rebuilt();

private:
    void scheduleRebuild();
    void rebuild();
    PropertyRowButton* addRow(TaskProperty property, PropertyRowButton* row);
    PropertyRowButton* moveRow(const WendrilTask& task);
    PropertyRowButton* whenRow(const WendrilTask& task);
    PropertyRowButton* deadlineRow(const WendrilTask& task);
    QWidget* repeatRow(const WendrilTask& task);
    PropertyRowButton* goalRow(const WendrilTask& task);
    PropertyRowButton* waitingRow(const WendrilTask& task);
    PropertyRowButton* sharedRow(const WendrilTask& task);
    QWidget* staticRepeatRow(const QString& text, bool accent);

    Sources sources_;
    design::DesignContext& context_;
    std::function<void(DetailPicker)> openPicker_;
    std::optional<WendrilTask> task_;
    TaskPropertyLayout layout_;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    std::map<TaskProperty, QPointer<PropertyRowButton>> rows_;
    std::map<TaskProperty, QPointer<PropertyAddChip>> chips_;
    QPointer<QWidget> staticRepeat_;
    bool rebuildPending_ = false;
};

}  // namespace wendril::detail
