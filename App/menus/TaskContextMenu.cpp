/*
 * Decides which right-click menu a task gets and puts it on screen. The choice between batch and
 * single-task items is made in items, and fill writes the result into a QMenu. The provider handed
 * to a row and the event filter installed by attach both end in fill, so the two kinds of widget
 * show the same menu. No items are kept between openings; each one reads the selection again.
 */
#include "menus/TaskContextMenu.h"

#include "models/WendrilTask.h"
#include "state/AppState.h"
#include "state/SelectionState.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

namespace wendril::menus {

namespace TaskContextMenu {

void build(QMenu& menu, const WendrilTask& task, const ContextMenuActions& actions, const design::DesignContext* design)
{
    // The selection plays no part here: this path gives the single-task menu even when the task is
    // one of several selected.
    ContextMenuContent(task, actions, ContextMenuStyle::RightClick).build(menu, design);
}

}  // namespace TaskContextMenu

namespace MultiSelectContextMenu {

namespace {

const QString openMenuName = QStringLiteral("taskContextMenu");

// Opens the row's menu on a right-click (or the menu key) over the widget.
class MenuOpener : public QObject {
public:
    // The opener is a child of the widget, so it dies with it and widget_ cannot dangle. The
    // design context is held by plain reference and must outlive the widget.
    MenuOpener(QWidget* widget, std::function<std::optional<WendrilTask>()> task, AppState& state,
        design::DesignContext& design, ConfigureMenu configure)
        : QObject(widget)
        , widget_(widget)
        , task_(std::move(task))
        , state_(&state)
        , design_(design)
        , configure_(std::move(configure))
    {
        widget->installEventFilter(this);
    }

protected:
    // Returning false lets the widget handle the event itself; returning true consumes it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != widget_ || event->type() != QEvent::ContextMenu || !state_)
            return false;
        const std::optional<WendrilTask> task = task_ ? task_() : std::nullopt;
        if (!task)
            return false;
        auto* menu = new QMenu(widget_);
        menu->setObjectName(QStringLiteral("taskContextMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        fill(*menu, *task, *state_, &design_, configure_);
        // A menu that is never shown never closes, so delete-on-close would not free it. The click
        // still counts as handled.
        if (menu->isEmpty()) {
            delete menu;
            return true;
        }
        menu->setObjectName(openMenuName);
        // popup returns at once instead of blocking until a choice is made. The cast holds because
        // the event type was checked at the top.
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    QWidget* widget_;
    std::function<std::optional<WendrilTask>()> task_;
    QPointer<AppState> state_;
    design::DesignContext& design_;
    ConfigureMenu configure_;
};

}  // namespace

bool showsBatch(const AppState& state, const QString& taskId)
{
    // With A and B selected, A's row gives true and C's gives false. With only A selected, A's row
    // gives false as well.
    return state.selection().selectedTaskIds().size() >= 2 && state.selection().selectedTaskIds().contains(taskId);
}

std::vector<MenuItem> items(const WendrilTask& task, AppState& state, const ConfigureMenu& configure)
{
    // The batch branch returns before configure is reached, so a row's hook has no effect on the
    // batch menu.
    if (showsBatch(state, task.id))
        return BatchContextMenu(state.selection().selectedTaskIds().size(), BatchContextMenuActions::standard(state)).items();
    ContextMenuActions actions = ContextMenuActions::standard(task, state);
    if (configure)
        configure(actions);
    return ContextMenuContent(task, std::move(actions), ContextMenuStyle::RightClick).items();
}

void fill(QMenu& menu, const WendrilTask& task, AppState& state, const design::DesignContext* design,
    const ConfigureMenu& configure)
{
    MenuItems::fill(menu, items(task, state, configure), design);
}

rows::TaskRowView::ContextMenuProvider provider(AppState& state, design::DesignContext& design, ConfigureMenu configure)
{
    // The provider may outlive the app state, so it holds a weak pointer and leaves the menu
    // untouched once the state is gone. The design context is captured by reference and has no
    // such check.
    return [weak = QPointer<AppState>(&state), &design, configure = std::move(configure)](
               QMenu& menu, const WendrilTask& task) {
        if (weak)
            fill(menu, task, *weak, &design, configure);
    };
}

void attach(QWidget* widget, std::function<std::optional<WendrilTask>()> task, AppState& state,
    design::DesignContext& design, ConfigureMenu configure)
{
    new MenuOpener(widget, std::move(task), state, design, std::move(configure));
}

QMenu* openMenu(const QWidget* widget)
{
    return widget->findChild<QMenu*>(openMenuName, Qt::FindDirectChildrenOnly);
}

}  // namespace MultiSelectContextMenu

}  // namespace wendril::menus
