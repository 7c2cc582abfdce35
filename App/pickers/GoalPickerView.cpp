/*
 * Fills the shared list picker with goals and writes the chosen link back to the task store.
 * options() narrows the goals by the search text, populate() draws them and fills items_ in the
 * same order, and choose() turns a row index back into a goal id. The rows and items_ must stay in
 * step, because a click or Return hands over only a position.
 */
#include "pickers/GoalPickerView.h"

#include "design/DesignContext.h"
#include "goals/GoalRules.h"
#include "models/ActivityLog.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "pickers/PickerFrame.h"
#include "stores/GoalStore.h"
#include "stores/TaskStore.h"

namespace wendril::pickers {

GoalPickerView::GoalPickerView(GoalStore& goals, stores::TaskStore& tasks, design::DesignContext& context,
    const WendrilTask& task, std::function<void()> onDismiss, QWidget* parent)
    : ListPicker(context, QStringLiteral("scope"), QStringLiteral("Set goal..."), QStringLiteral("Close goal picker"),
        std::move(onDismiss), parent)
    , goals_(goals)
    , tasks_(tasks)
    , task_(task)
{
    setAccessibleName(QStringLiteral("Goal"));
    // Runs after the base constructor, so it replaces the common picker width set there.
    setFixedWidth(goalPickerWidth);
    connect(&goals_, &GoalStore::goalsChanged, this, &GoalPickerView::rebuild);
    rebuild();
}

// Matches anywhere in the text and ignores case, so "run" keeps both "Run a marathon" and "Prune
// the roses". Each group keeps its order.
GoalPickerView::Options GoalPickerView::options() const
{
    const GoalRules::LinkOptions all = GoalRules::linkOptions(goals_.goals());
    const QString query = searchText().toLower();
    if (query.isEmpty())
        return {all.focus, all.other};
    Options narrowed;
    for (const Goal& goal : all.focus)
        if (goal.description.toLower().contains(query))
            narrowed.focus.push_back(goal);
    for (const Goal& goal : all.other)
        if (goal.description.toLower().contains(query))
            narrowed.other.push_back(goal);
    return narrowed;
}

void GoalPickerView::populate()
{
    const Options shown = options();
    // Looked up among all the goals, not the narrowed ones, so a search that hides the linked goal
    // does not put the checkmark on "No goal".
    const std::optional<Goal> displayed = GoalRules::displayedGoal(task_.goalId, goals_.goals());
    items_.clear();
    auto goalRow = [&](const Goal& goal, bool focus) {
        HoverablePickerRow* row = addRow(focus ? QStringLiteral("star.fill") : QStringLiteral("scope"),
            focus ? context_.roleColor(&ThemePalette::accentStar) : context_.roleColor(&ThemePalette::textSecondary), goal.description);
        // Selected as the task's goal, not for the keyboard's highlight.
        row->setSelectedReads(HoverablePickerRow::SelectedReads::Choice);
        row->setCheckmark(displayed && displayed->id == goal.id);
        // One item per row keeps items_[i] on row i; labels and dividers take no index.
        items_.emplace_back(goal);
    };
    if (!shown.focus.empty())
        addLabel(QStringLiteral("Focus goals"));
    for (const Goal& goal : shown.focus)
        goalRow(goal, true);
    // The second heading only sets the groups apart: without focus goals the others stand under no
    // label.
    if (!shown.focus.empty() && !shown.other.empty())
        addLabel(QStringLiteral("Other goals"));
    for (const Goal& goal : shown.other)
        goalRow(goal, false);
    if (!items_.empty())
        addDivider(true);
    HoverablePickerRow* none = addRow(
        QStringLiteral("minus.circle"), context_.roleColor(&ThemePalette::textTertiary), QStringLiteral("No goal"));
    none->setSelectedReads(HoverablePickerRow::SelectedReads::Choice);
    none->setCheckmark(!displayed);
    // With 4 goals shown this is index 4, so the list is never empty, even when the search matches
    // nothing.
    items_.emplace_back(std::nullopt);
}

void GoalPickerView::choose(int index)
{
    if (index < 0 || index >= int(items_.size()))
        return;
    // The id is copied out before the write, since a rebuild clears items_.
    const auto& item = items_[size_t(index)];
    chooseGoal(item ? std::optional(item->id) : std::nullopt);
}

void GoalPickerView::chooseGoal(const std::optional<QString>& goalId)
{
    if (goalId) {
        // A goal re-keyed by sync since the list was drawn is linked under its new id.
        const QString resolved = goals_.idRedirects().resolve(*goalId);
        // Choosing the goal the task already has writes nothing and only closes the picker.
        if (task_.goalId != resolved)
            tasks_.setGoal(task_.id, resolved, ActivityLog::Actor::user);
    } else if (task_.goalId) {
        tasks_.setGoal(task_.id, std::nullopt, ActivityLog::Actor::user);
    }
    dismiss();
}

}  // namespace wendril::pickers
