/*
 * Draws the task's properties as rows for what is set and as chips for what can be added. A new
 * task and the stores' signals both end in rebuild(), which asks TaskPropertyLayout what to show
 * and replaces the whole content widget rather than altering it. The buttons never write to task_:
 * a tap calls openPicker_ or the sharing store, a clear calls a store, and the result shows at the
 * next rebuild. rows_ and chips_ describe the latest build, and anchor() and drawnPickers() answer
 * from them.
 */
#include "detail/DetailPropertiesSection.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "detail/DetailTexts.h"
#include "detail/PropertyRowButton.h"
#include "goals/EffectiveGoal.h"
#include "goals/GoalRules.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/ProjectPlacement.h"
#include "models/RecurrenceRule.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "stores/GoalStore.h"
#include "stores/ProjectStore.h"
#include "stores/RecurrenceStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TaskStore.h"
#include "sync/TaskSharing.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "viewlogic/ToastManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QPointer>
#include <QVBoxLayout>

namespace wendril::detail {

using namespace design;

namespace {

// The plain Repeat line: the row's metrics without any action.
class StaticRepeatLine : public QWidget {
public:
    StaticRepeatLine(DesignContext& context, const QString& text, bool accent, QWidget* parent)
        : QWidget(parent), context_(context), text_(text), accent_(accent)
    {
        // Same height as the clickable rows, so the column keeps its rhythm when the Repeat row
        // switches between the two forms.
        setFixedHeight(PropertyRowButton::rowHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The text is only painted, so assistive tools would find nothing to read without this
        // name.
        setAccessibleName(QStringLiteral("Repeat: ") + text);
    }
    QString text() const { return text_; }
    bool isAccent() const { return accent_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = context_.palette();
        const QColor icon = accent_ ? context_.color(palette.accentPrimary) : context_.color(palette.textTertiary);
        Symbols::paint(painter, QRectF(4, (height() - 14) / 2.0, 20, 14), QStringLiteral("repeat"), icon, 14);
        painter.setFont(DSFont::mdRegular());
        painter.setPen(accent_ ? context_.color(palette.textPrimary) : context_.color(palette.textTertiary));
        painter.drawText(QRectF(32, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

private:
    DesignContext& context_;
    QString text_;
    bool accent_;
};

// What one add chip needs: its look and the picker its click opens.
struct ChipKind {
    TaskProperty property;
    const char* symbol;
    const char* label;
    DetailPicker picker;
};
// Move, When and Shared have no entry, so rebuild() makes no chip for them even if the layout
// listed one. The order here does not matter, as the chips follow the order of layout_.chips.
constexpr ChipKind chipKinds[] = {
    {TaskProperty::Deadline, "flag", "Deadline", DetailPicker::Deadline},
    {TaskProperty::Repeat, "repeat", "Repeat", DetailPicker::Repeat},
    {TaskProperty::Goal, "scope", "Goal", DetailPicker::Goal},
    {TaskProperty::Waiting, "person.badge.clock", "Waiting", DetailPicker::Waiting},
};

bool contains(const std::vector<TaskProperty>& list, TaskProperty property)
{
    return std::find(list.begin(), list.end(), property) != list.end();
}

const QString inboxName = QStringLiteral("Inbox");

// A null id and an empty one both mean that the task is filed nowhere.
bool hasHome(const WendrilTask& task)
{
    return task.parentableId && !task.parentableId->isEmpty();
}

}  // namespace

DetailPropertiesSection::DetailPropertiesSection(
    const Sources& sources, DesignContext& context, std::function<void(DetailPicker)> openPicker, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context), openPicker_(std::move(openPicker))
{
    setObjectName(QStringLiteral("detailProperties"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 0, 16, 0);
    column_->setSpacing(0);
    // The stores' signals go through scheduleRebuild() and not straight to rebuild(), since one
    // write can set off several of them and a row may still be inside its own click.
    const auto later = [this] { scheduleRebuild(); };
    connect(&sources_.goals, &GoalStore::goalsChanged, this, later);
    connect(&sources_.followUps, &stores::FollowUpStore::openByTaskIdChanged, this, later);
    connect(&sources_.sharing, &TaskSharing::liveChanged, this, later);
    connect(&sources_.recurrence, &stores::RecurrenceStore::rulesByIdChanged, this, later);
    connect(&sources_.sidebarVM, &stores::SidebarViewModel::foldersChanged, this, later);
    connect(&sources_.projects, &stores::ProjectStore::projectsChanged, this, later);
    connect(&sources_.session, &SessionStatus::isOfflineChanged, this, later);
    // A new appearance changes no property, so a repaint is asked for and the widgets stay. The
    // static Repeat line looks its colours up while painting and so picks up the new ones.
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { update(); });
}

// Keeps a copy and rebuilds at once, so row(), chip() and anchor() already answer for the new task
// on return. A rebuild still pending from a store simply runs once more on this task.
void DetailPropertiesSection::setTask(const WendrilTask& task)
{
    task_ = task;
    rebuild();
}

void DetailPropertiesSection::scheduleRebuild()
{
    // Several stores change after one write: one rebuild on the next turn.
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    // The flag drops before rebuild() runs, so a store change during the rebuild can schedule the
    // next one instead of being swallowed.
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuild();
    });
}

// Null when the property has no clickable row in the latest build. That includes a Repeat drawn as
// a plain line, which is kept in staticRepeat_ and not in rows_.
PropertyRowButton* DetailPropertiesSection::row(TaskProperty property) const
{
    const auto found = rows_.find(property);
    return found == rows_.end() ? nullptr : found->second.data();
}

PropertyAddChip* DetailPropertiesSection::chip(TaskProperty property) const
{
    const auto found = chips_.find(property);
    return found == chips_.end() ? nullptr : found->second.data();
}

// The widget a picker's popover hangs from: the row when the property has one, otherwise its chip.
// For a task without a deadline the row is null and the Deadline chip is returned. Null when
// neither stands, as with a plain Repeat line, so callers have to check.
QWidget* DetailPropertiesSection::anchor(DetailPicker picker) const
{
    const TaskProperty property = [picker] {
        switch (picker) {
        case DetailPicker::Move:
            return TaskProperty::Move;
        case DetailPicker::When:
            return TaskProperty::When;
        case DetailPicker::Deadline:
            return TaskProperty::Deadline;
        case DetailPicker::Repeat:
            return TaskProperty::Repeat;
        case DetailPicker::Goal:
            return TaskProperty::Goal;
        case DetailPicker::Waiting:
            break;
        }
        return TaskProperty::Waiting;
    }();
    if (QWidget* found = row(property))
        return found;
    return chip(property);
}

// Lists the pickers that can be opened now, rows before chips. Being in the layout is not enough:
// a property counts only if its button was really built, so a plain Repeat line, or a Goal whose
// goalRow() gave null, is left out. Shared is skipped because its row opens no picker.
std::vector<DetailPicker> DetailPropertiesSection::drawnPickers() const
{
    const auto pickerOf = [](TaskProperty property) -> std::optional<DetailPicker> {
        switch (property) {
        case TaskProperty::Move: return DetailPicker::Move;
        case TaskProperty::When: return DetailPicker::When;
        case TaskProperty::Deadline: return DetailPicker::Deadline;
        case TaskProperty::Repeat: return DetailPicker::Repeat;
        case TaskProperty::Goal: return DetailPicker::Goal;
        case TaskProperty::Waiting: return DetailPicker::Waiting;
        case TaskProperty::Shared: break;
        }
        return std::nullopt;
    };
    std::vector<DetailPicker> drawn;
    for (const TaskProperty property : layout_.rows)
        if (const std::optional<DetailPicker> picker = pickerOf(property); picker && row(property))
            drawn.push_back(*picker);
    for (const TaskProperty property : layout_.chips)
        if (const std::optional<DetailPicker> picker = pickerOf(property); picker && chip(property))
            drawn.push_back(*picker);
    return drawn;
}

void DetailPropertiesSection::rebuild()
{
    if (!task_)
        return;
    const WendrilTask& task = *task_;
    // Neither fact comes from a field read here: waiting is looked up in the follow-up store and
    // sharing in the sharing store, which is why both stores' signals lead to a rebuild.
    const bool isWaiting = sources_.followUps.openByTaskId().contains(task.id);
    const bool isShared = sources_.sharing.rowText(task).has_value();
    layout_ = TaskPropertyLayout::resolve(task, sources_.goals.goals(), isWaiting, isShared);

    // The row or chip with the keyboard (its picker just closed) keeps it in
    // its new form.
    std::optional<TaskProperty> focused;
    // Asks the window for its focus widget, which it remembers even while another window, such as
    // a popover, is the active one. This has to come before the maps are cleared, as they tell
    // which property the widget stands for.
    for (const auto& [property, row] : rows_)
        if (row && row == window()->focusWidget())
            focused = property;
    for (const auto& [property, added] : chips_)
        if (added && added == window()->focusWidget())
            focused = property;
    // The old rows go once the new ones stand, on the next turn: one of them
    // may be running its click, and one may hold the keyboard, which goes
    // straight to its new form rather than through whatever follows it.
    const QPointer<QWidget> old = content_;
    // Emptied before the new widgets are made, so that a property which lost its row or chip does
    // not keep pointing at the old one.
    rows_.clear();
    chips_.clear();
    staticRepeat_ = nullptr;
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    column_->addWidget(content_);

    // Move and When are drawn without asking the layout, so those two rows stand for every task;
    // the others depend on it.
    stack->addWidget(addRow(TaskProperty::Move, moveRow(task)));
    stack->addWidget(addRow(TaskProperty::When, whenRow(task)));
    if (contains(layout_.rows, TaskProperty::Deadline))
        stack->addWidget(addRow(TaskProperty::Deadline, deadlineRow(task)));
    if (contains(layout_.rows, TaskProperty::Repeat))
        stack->addWidget(repeatRow(task));
    // The layout's word is not final here: goalRow() can still answer null, and a null must not
    // reach addRow(). Waiting and Shared below are handled alike.
    if (contains(layout_.rows, TaskProperty::Goal))
        if (auto* goal = goalRow(task))
            stack->addWidget(addRow(TaskProperty::Goal, goal));
    if (contains(layout_.rows, TaskProperty::Waiting))
        if (auto* waiting = waitingRow(task))
            stack->addWidget(addRow(TaskProperty::Waiting, waiting));
    if (contains(layout_.rows, TaskProperty::Shared))
        if (auto* shared = sharedRow(task))
            stack->addWidget(addRow(TaskProperty::Shared, shared));

    if (!layout_.chips.empty()) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(4, 8, 0, 0);
        line->setSpacing(4);
        for (TaskProperty property : layout_.chips) {
            for (const ChipKind& kind : chipKinds) {
                // The table is searched for the chip's property, so the outer loop alone sets the
                // order from left to right.
                if (kind.property != property)
                    continue;
                const DetailPicker picker = kind.picker;
                auto* chip = new PropertyAddChip(context_, QLatin1String(kind.symbol), QLatin1String(kind.label),
                    [this, picker] { openPicker_(picker); }, content_);
                chips_[property] = chip;
                line->addWidget(chip);
            }
        }
        // Takes up the spare width, which keeps the chips together at the left.
        line->addStretch(1);
        stack->addLayout(line);
    }
    // Children added to a parent already on screen start hidden, and a hidden widget cannot take
    // the keyboard until it is shown. So this comes before setFocus().
    content_->show();
    // The property may have changed its form. Clearing a deadline from its focused row leaves no
    // row for it, so the keyboard goes to the Deadline chip if there is one. When neither form
    // exists, Qt picks the next widget as the old content is hidden.
    if (focused) {
        if (PropertyRowButton* again = row(*focused))
            again->setFocus(Qt::OtherFocusReason);
        else if (PropertyAddChip* added = chip(*focused))
            added->setFocus(Qt::OtherFocusReason);
    }
    // Hiding takes the old content out of the column's layout at once, while its deletion waits
    // for the event loop. On the first build there is nothing to remove.
    if (old) {
        old->hide();
        old->deleteLater();
    }
    // Sent last, so a listener finds the new widgets in the maps and the focus already settled.
    Q_EMIT rebuilt();
}

// Registers the row, which is what lets row(), anchor() and the focus search find it. A row that
// skips this call is drawn but unknown to them.
PropertyRowButton* DetailPropertiesSection::addRow(TaskProperty property, PropertyRowButton* row)
{
    rows_[property] = row;
    return row;
}

// Looks for the home's name from the cheapest source to the dearest: the sidebar's folders, the
// projects inside them, the unassigned projects, then the database. If none has it, the stored
// type stands in for the name, so a task whose type is "Project" reads "Project", and one without
// a type reads "Folder".
QString DetailPropertiesSection::folderDisplayName(const WendrilTask& task) const
{
    if (!hasHome(task))
        return QStringLiteral("None");
    const QString& id = *task.parentableId;
    const auto& folders = sources_.sidebarVM.folders();
    for (const Folder& folder : folders)
        if (folder.id == id)
            return folder.name;
    for (const Folder& folder : folders)
        if (folder.projects)
            for (const Project& project : *folder.projects)
                if (project.id == id)
                    return project.name;
    for (const Project& project : sources_.sidebarVM.unassignedProjects())
        if (project.id == id)
            return project.name;
    try {
        const auto names = sources_.db.dbWriter().read([&](Database& db) {
            std::optional<QString> name;
            // An empty name counts as not found, so the search goes on to the projects and at last
            // to the type word rather than showing a blank row.
            if (const auto folder = Records::fetchByKey<Folder>(db, id); folder && !folder->name.isEmpty())
                name = folder->name;
            else if (const auto project = Records::fetchByKey<Project>(db, id); project && !project->name.isEmpty())
                name = project->name;
            return name;
        });
        if (names)
            return *names;
    } catch (...) {
        // A failed read counts as no row.
    }
    return task.parentableType.value_or(QStringLiteral("Folder"));
}

// The goal the task gets through its project, for display on the Move row. Gives none when the
// task is in no project or when the goal that applies does not come from the project.
std::optional<Goal> DetailPropertiesSection::inheritedProjectGoal(const WendrilTask& task) const
{
    const auto projectId = EffectiveGoal::projectId(task);
    if (!projectId)
        return std::nullopt;
    std::optional<QString> projectGoalId;
    // Kept apart from projectGoalId because a loaded project without a goal is already a full
    // answer; only a project the store does not hold is worth a database read.
    bool found = false;
    for (const Project& project : sources_.projects.projects()) {
        if (project.id == *projectId) {
            projectGoalId = project.goalId;
            found = true;
            break;
        }
    }
    if (!found) {
        try {
            projectGoalId = sources_.db.dbWriter().read([&](Database& db) -> std::optional<QString> {
                const auto project = Records::fetchByKey<Project>(db, *projectId);
                return project ? project->goalId : std::nullopt;
            });
        } catch (...) {
            // A failed read is treated like a project without a goal, so the row is still drawn.
            projectGoalId.reset();
        }
    }
    const auto effective = EffectiveGoal::resolve(task.goalId, projectGoalId, sources_.goals.goals(), false);
    if (effective && effective->source == EffectiveGoal::Source::Project)
        return effective->goal;
    return std::nullopt;
}

PropertyRowButton* DetailPropertiesSection::moveRow(const WendrilTask& task)
{
    PropertyRowButton::Inputs in;
    // A task without a home is in the Inbox, as one filed under the Inbox
    // pillar is: both read "Inbox", with nothing to clear.
    const QString home = hasHome(task) ? folderDisplayName(task) : inboxName;
    // The name alone does not decide: a project that happens to share an Inbox name fails the type
    // check and keeps its own name and its clear button.
    const bool inInbox = !hasHome(task)
        || (task.parentableType == QLatin1String("Folder") && Folder::inboxLikeNames().contains(home));
    in.icon = QStringLiteral("folder");
    in.iconColor = context_.roleColor(&ThemePalette::accentPrimary);
    in.label = QStringLiteral("Move");
    in.value = inInbox ? inboxName : home;
    in.hasValue = true;
    if (const auto goal = inheritedProjectGoal(task))
        in.inheritedGoal = goal->description;
    in.onTap = [this] { openPicker_(DetailPicker::Move); };
    // Clearing means moving to the Inbox, so it is offered only to a task that is elsewhere and
    // that TaskHome lets move there.
    if (!inInbox && TaskHome::canMove(task, TaskHome::Place::inbox())) {
        const QString id = task.id;
        // The id is captured by value, here and in the other rows, because `task` refers to task_,
        // which setTask() may replace before the click. The empty folder id stands for no home, as
        // in hasHome().
        in.onClear = [this, id] { sources_.tasks.updateFolder(id, QString(), ActivityLog::Actor::user); };
    }
    return new PropertyRowButton(context_, std::move(in), content_);
}

// The row stands with or without a date. Without one the icon is muted and no clear action is set.
PropertyRowButton* DetailPropertiesSection::whenRow(const WendrilTask& task)
{
    const auto when = DetailTexts::when(task, sources_.clock.now(), sources_.calendar());
    PropertyRowButton::Inputs in;
    in.icon = when.symbol;
    in.iconColor = when.hasValue ? context_.roleColor(&ThemePalette::accentPrimary)
                                 : context_.roleColor(&ThemePalette::textSecondary);
    in.label = QStringLiteral("When");
    in.value = when.text;
    in.hasValue = when.hasValue;
    in.onTap = [this] { openPicker_(DetailPicker::When); };
    if (when.hasValue) {
        const QString id = task.id;
        in.onClear = [this, id] {
            // The store can turn the change down; its error goes to showRefusal() with the toasts,
            // as for the deadline.
            showRefusal(sources_.toasts, sources_.tasks.unplan(id, true).error);
        };
    }
    return new PropertyRowButton(context_, std::move(in), content_);
}

// Needs task.dueAt to be set, since it is read below without a check. rebuild() calls this only
// when the layout lists a Deadline row.
PropertyRowButton* DetailPropertiesSection::deadlineRow(const WendrilTask& task)
{
    // Read once, so the overdue colour and the date's wording are judged at the same moment, even
    // around midnight.
    const QDateTime now = sources_.clock.now();
    const bool overdue = task.isOverdue(now, sources_.calendar());
    PropertyRowButton::Inputs in;
    in.icon = QStringLiteral("flag.fill");
    in.iconColor = overdue ? context_.roleColor(&ThemePalette::accentDanger)
                           : context_.roleColor(&ThemePalette::accentPrimary);
    in.label = QStringLiteral("Deadline");
    in.value = DetailTexts::deadlineDate(*task.dueAt, now, sources_.calendar());
    if (overdue)
        in.valueColor = context_.roleColor(&ThemePalette::dangerText);
    in.hasValue = true;
    in.onTap = [this] { openPicker_(DetailPicker::Deadline); };
    const QString id = task.id;
    in.onClear = [this, id] {
        showRefusal(sources_.toasts, sources_.tasks.updateDueAt(id, std::nullopt, ActivityLog::Actor::user));
    };
    return new PropertyRowButton(context_, std::move(in), content_);
}

// For a Repeat that cannot be opened or cleared. The line is not entered in rows_, so it is no
// anchor for a picker and does not appear in drawnPickers().
QWidget* DetailPropertiesSection::staticRepeatRow(const QString& text, bool accent)
{
    auto* line = new StaticRepeatLine(context_, text, accent, content_);
    staticRepeat_ = line;
    return line;
}

// Four outcomes, tested in order: a task whose repeat field TaskHome refuses names the source it
// repeats in; a rule without a summary reads just "Repeats"; a task that can no longer be edited
// shows the summary as plain text; otherwise the row can be clicked and cleared.
QWidget* DetailPropertiesSection::repeatRow(const WendrilTask& task)
{
    if (TaskHome::answerFor(TaskHome::Field::RepeatRule, task).isRefused())
        return staticRepeatRow(QStringLiteral("Repeats in ") + DetailTexts::repeatSource(task), false);
    // Points into the store's own map, so it is used only within this call. The clear action below
    // copies the id instead of keeping the pointer.
    const RecurrenceRule* rule = nullptr;
    if (task.recurrenceRuleId) {
        const auto& rules = sources_.recurrence.rulesById();
        if (const auto found = rules.find(*task.recurrenceRuleId); found != rules.end())
            rule = &found->second;
    }
    // One of these states is enough to make the line plain: a completed task with a weekly rule
    // still shows the rule's summary, but without tap or clear.
    const bool editable = !task.completed && !task.canceled && !task.archived && !task.trashedAt && !task.isNote();
    // Empty both when the rule is not in the store and when the rule has no summary. A rule that
    // loads later arrives through rulesByIdChanged and rebuilds the row.
    const std::optional<QString> summary = rule ? rule->summary() : std::nullopt;
    if (!summary)
        return staticRepeatRow(QStringLiteral("Repeats"), true);
    if (!editable)
        return staticRepeatRow(*summary, true);
    PropertyRowButton::Inputs in;
    in.icon = QStringLiteral("repeat");
    in.iconColor = context_.roleColor(&ThemePalette::accentPrimary);
    in.label = QStringLiteral("Repeat");
    in.value = *summary;
    in.hasValue = true;
    in.onTap = [this] { openPicker_(DetailPicker::Repeat); };
    const QString ruleId = rule->id;
    const QString taskId = task.id;
    in.onClear = [this, ruleId, taskId] {
        // Not awaited: a QCoro task starts at once and runs on after its handle is gone, so the
        // click returns without waiting for the stop to finish.
        QCoro::Task<> stopping = sources_.recurrence.stopRecurrence(ruleId, taskId);
        Q_UNUSED(stopping);
    };
    // Registered here and not by rebuild(), unlike the other rows, because this method may also
    // return a plain line, which must stay out of rows_.
    return addRow(TaskProperty::Repeat, new PropertyRowButton(context_, std::move(in), content_));
}

// Shows the goal set on the task itself, and null if displayedGoal() finds none for its id. A goal
// that comes from the project appears on the Move row instead.
PropertyRowButton* DetailPropertiesSection::goalRow(const WendrilTask& task)
{
    const auto goal = GoalRules::displayedGoal(task.goalId, sources_.goals.goals());
    if (!goal)
        return nullptr;
    PropertyRowButton::Inputs in;
    in.icon = QStringLiteral("scope");
    in.iconColor = context_.roleColor(&ThemePalette::accentPrimary);
    in.label = QStringLiteral("Goal");
    in.value = goal->description;
    in.hasValue = true;
    in.onTap = [this] { openPicker_(DetailPicker::Goal); };
    const QString id = task.id;
    in.onClear = [this, id] { sources_.tasks.setGoal(id, std::nullopt, ActivityLog::Actor::user); };
    return new PropertyRowButton(context_, std::move(in), content_);
}

PropertyRowButton* DetailPropertiesSection::waitingRow(const WendrilTask& task)
{
    const auto& open = sources_.followUps.openByTaskId();
    const auto found = open.find(task.id);
    // The entry is looked up again for its person and date. Null tells rebuild() to draw no row.
    if (found == open.end())
        return nullptr;
    PropertyRowButton::Inputs in;
    in.icon = QStringLiteral("person.badge.clock");
    in.iconColor = context_.roleColor(&ThemePalette::accentPrimary);
    in.label = QStringLiteral("Waiting");
    in.value = DetailTexts::waiting(found->second.personName, found->second.followUpOn, sources_.clock.now(), sources_.calendar());
    in.hasValue = true;
    in.onTap = [this] { openPicker_(DetailPicker::Waiting); };
    const QString id = task.id;
    in.onClear = [this, id] { sources_.followUps.clearWaiting(id); };
    return new PropertyRowButton(context_, std::move(in), content_);
}

// The one row whose tap opens no picker: it copies the link.
PropertyRowButton* DetailPropertiesSection::sharedRow(const WendrilTask& task)
{
    const auto text = sources_.sharing.rowText(task);
    if (!text)
        return nullptr;
    PropertyRowButton::Inputs in;
    in.icon = QStringLiteral("link");
    in.iconColor = context_.roleColor(&ThemePalette::accentPrimary);
    in.label = QStringLiteral("Shared");
    in.value = *text;
    in.hasValue = true;
    const QString id = task.id;
    in.onTap = [this, id] { sources_.sharing.copyLink(id); };
    // Stopping is offered only while online. isOfflineChanged schedules a rebuild, so the clear
    // button comes and goes with the connection.
    if (!sources_.session.isOffline())
        in.onClear = [this, id] { sources_.sharing.requestStop(id); };
    return new PropertyRowButton(context_, std::move(in), content_);
}

}  // namespace wendril::detail
