/*
 * Gives a list page its common machinery: a stack showing either the lazy list or a placeholder,
 * and builders that turn tasks and sections into list items. Being shown starts the page's
 * observations and being hidden cancels them; a change of day while observing restarts them.
 * Selection lives in the shared selection state: taps write to it, and its signals come back to
 * restyle the live rows and scroll to the selected task. The ids in view are held until the page
 * is first shown, then passed on as they change.
 */
#include "lists/ListPage.h"

#include "design/DesignContext.h"
#include "design/EmptyStateViews.h"
#include "design/FocusRing.h"
#include "models/ActivityLog.h"
#include "models/WendrilTask.h"
#include "platform/Clock.h"
#include "sql/DatabaseWriter.h"
#include "state/SessionStatus.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/EmptyState.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace wendril::lists {

using namespace design;

namespace {

// A header on the page's ground: it fills that ground itself, so a pinned
// one hides the rows beneath it, and then the list's drop band, so a lit
// day's header lights with its rows.
class GroundedHeader : public SectionHeaderView {
public:
    GroundedHeader(DesignContext& context, const QString& title, Options options, const LazyTaskList* list, QWidget* parent)
        : SectionHeaderView(context, title, options, parent), context_(context), list_(list)
    {
        // Qt no longer clears the background before painting, so paintEvent has to cover the whole
        // rect itself, as its fillRect does.
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner scope ends this painter before the base class paints: a widget takes only
            // one active painter at a time. The order matters too, since ground, band and header
            // text are laid over one another.
            QPainter painter(this);
            painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
            list_->paintBandUnder(painter, this);
        }
        SectionHeaderView::paintEvent(event);
    }

private:
    DesignContext& context_;
    const LazyTaskList* list_;
};

}  // namespace

ListPage::ListPage(const Sources& sources, DesignContext& context, const QString& pageType, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context)
{
    setObjectName(pageType);
    setAccessibleName(pageType);
    // A page with no row to give the keyboard to holds it itself, ringed.
    ringInsideWhileFocused(this, context_, 6);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    stack_ = new QStackedWidget(this);
    list_ = new LazyTaskList(stack_);
    list_->setObjectName(QStringLiteral("taskList"));
    stack_->addWidget(list_);
    // The stack takes all spare height and stays the last entry of the column, which addTop relies
    // on.
    column_->addWidget(stack_, 1);
    // A page that isn't observing skips the change, because showEvent starts its observations
    // afresh anyway.
    connect(&sources_.today, &stores::TodayViewModel::todayAnchorChanged, this, [this] {
        if (isObserving())
            dayChanged();
    });
    connect(&sources_.selection, &SelectionState::selectedTaskIdsChanged, this, &ListPage::selectionChanged);
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this, [this] {
        selectionChanged();
        // The selected task may not be among this page's items; scrollToKey does nothing for an
        // unknown key.
        if (const std::optional<QString>& id = sources_.selection.selectedTaskId())
            list_->scrollToKey(*id);
    });
}

QWidget* ListPage::placeholder() const
{
    return isShowingList() ? nullptr : placeholder_.data();
}

bool ListPage::isShowingList() const
{
    return stack_->currentWidget() == list_;
}

// Looks at the observations themselves and not just at the vector, which may hold ones that are no
// longer active.
bool ListPage::isObserving() const
{
    for (const Observation& observation : observations_)
        if (observation.isActive())
            return true;
    return false;
}

void ListPage::stopObserving()
{
    for (Observation& observation : observations_)
        observation.cancel();
    observations_.clear();
}

void ListPage::dayChanged()
{
    stopObserving();
    startObserving();
}

// Touches only the rows built now. A row scrolled into view later gets its selected state from the
// item's bind, so both paths have to use isSelected. The cast skips headers.
void ListPage::selectionChanged()
{
    for (QWidget* widget : list_->liveWidgets())
        if (auto* row = qobject_cast<rows::TaskRowView*>(widget))
            row->setSelected(isSelected(row->task().id));
}

void ListPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. hideEvent ignores them as well, so observation runs on through them.
    if (event->spontaneous())
        return;
    stopObserving();
    startObserving();
    // Sends the ids stored while the page was hidden. If startObserving has just led to a
    // publishVisible call, hasPublished_ is already set and nothing is sent twice.
    if (!hasPublished_) {
        hasPublished_ = true;
        sources_.selection.setVisibleTaskIds(published_);
    }
}

void ListPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        stopObserving();
}

void ListPage::addTop(QWidget* widget)
{
    // Inserts just above the stack, so widgets appear in the order they were added. With one
    // already there the count is 2 and the new one goes in at index 1, between it and the stack.
    column_->insertWidget(column_->count() - 1, widget);
}

void ListPage::showList()
{
    stack_->setCurrentWidget(list_);
    if (placeholder_) {
        stack_->removeWidget(placeholder_);
        // Deleted from the event loop, so a call that began inside the placeholder can still
        // return through it.
        placeholder_->deleteLater();
        placeholder_ = nullptr;
        placeholderKey_.clear();
    }
}

// The key decides whether the placeholder on hand is kept. With an equal key build isn't called
// and the widget keeps its state; with another key the old widget is dropped and a new one built.
void ListPage::showPlaceholder(const QString& key, const std::function<QWidget*()>& build)
{
    if (placeholder_ && placeholderKey_ == key) {
        stack_->setCurrentWidget(placeholder_);
        return;
    }
    if (placeholder_) {
        stack_->removeWidget(placeholder_);
        placeholder_->deleteLater();
    }
    placeholder_ = build();
    placeholderKey_ = key;
    stack_->addWidget(placeholder_);
    stack_->setCurrentWidget(placeholder_);
}

void ListPage::showGatedEmptyState(const EmptyState& empty, bool fadesIn)
{
    // The prefix keeps a gated and a plain empty state with the same title from being taken for
    // each other.
    showPlaceholder(QStringLiteral("gated:") + empty.title, [this, empty, fadesIn] {
        auto* gate = new GatedEmptyState(context_, [this, empty, fadesIn] {
            return new EmptyStateView(context_, empty, EmptyStateView::Options{{}, fadesIn, true, 48});
        });
        gate->setObjectName(QStringLiteral("emptyGate"));
        gate->followFirstPull(sources_.status);
        gate->setHasAnswered(hasAnswered_);
        return gate;
    });
    // A kept gate didn't go through the builder above, so it is given the current answer here.
    if (auto* gate = qobject_cast<GatedEmptyState*>(placeholder_.data()))
        gate->setHasAnswered(hasAnswered_);
}

void ListPage::showEmptyState(const EmptyState& empty)
{
    showPlaceholder(QStringLiteral("plain:") + empty.title, [this, empty] {
        return new EmptyStateView(context_, empty, EmptyStateView::Options{{}, false, true, 48});
    });
}

void ListPage::setHasAnswered(bool answered)
{
    // Once true it stays true: a later call with false changes nothing.
    hasAnswered_ = hasAnswered_ || answered;
    if (auto* gate = qobject_cast<GatedEmptyState*>(placeholder_.data()))
        gate->setHasAnswered(hasAnswered_);
}

LazyTaskList::Item ListPage::taskItem(const WendrilTask& task, const rows::TaskRowConfiguration& configuration,
    RowOptions options)
{
    LazyTaskList::Item item;
    item.key = task.id;
    item.outline = task.id;
    item.height = rows::TaskRowText::rowHeight(configuration, options.projectName, options.folderName);
    // Rows built alike are interchangeable; what the constructor fixes
    // names the kind.
    item.kind = QStringLiteral("task/%1/%2/%3/%4/%5/%6/%7")
                    .arg(int(configuration.height))
                    .arg(configuration.showIntegrationIcon)
                    .arg(configuration.mdShowProjectOnly)
                    .arg(configuration.mdHideDate)
                    .arg(int(configuration.timelineDirection))
                    .arg(options.dayMarker.value_or(QString()))
                    .arg(bool(options.onRestore));
    // One copy of the task serves the item's make and bind.
    const auto shared = std::make_shared<const WendrilTask>(task);
    item.make = [this, shared, configuration, restore = options.onRestore, dimmed = options.dimmed,
                    marker = options.dayMarker](QWidget* parent) {
        rows::TaskRowView::Inputs inputs;
        inputs.task = *shared;
        inputs.configuration = configuration;
        inputs.dayMarker = marker;
        inputs.faint = dimmed;
        // The restore callback has to be handed over before the row exists, so it holds a shared
        // slot that is filled after construction. It reads the row's task when invoked, so a
        // reused row restores the task it shows then, not the one it was made for. The slot turns
        // null when the row is destroyed.
        auto shown = std::make_shared<QPointer<rows::TaskRowView>>();
        if (restore)
            inputs.onRestore = [shown, restore] {
                if (*shown)
                    restore((*shown)->task());
            };
        auto* row = new rows::TaskRowView(rowContext(), std::move(inputs), parent);
        *shown = row;
        return row;
    };
    // Runs for new and reused rows alike, so handlers left from an earlier task are replaced here.
    // The static_cast holds because the kind is shared only by items whose make builds a
    // TaskRowView. Options are moved away here, so every other use of them has to come first.
    item.bind = [this, shared, options = std::move(options)](QWidget* widget) {
        const WendrilTask& task = *shared;
        auto* row = static_cast<rows::TaskRowView*>(widget);
        row->setTask(task);
        row->setProperty(ScrollsSelectionIntoView::taskIdProperty, task.id);
        row->setNames(options.projectName, options.folderName);
        row->setSelected(isSelected(task.id));
        const QString id = task.id;
        row->setOnTap([this, id](Qt::KeyboardModifiers modifiers) { tap(id, modifiers); });
        // A row with a restore action gets an empty toggle, even if onToggle is set too;
        // toggleComplete is the fallback when neither is given.
        if (options.onRestore)
            row->setOnToggle([] {});
        else if (options.onToggle)
            row->setOnToggle([toggle = options.onToggle, shared] { toggle(*shared); });
        else
            row->setOnToggle([this, shared] { toggleComplete(*shared); });
        row->setContextMenuProvider(options.menu ? options.menu : sharedMenu(options.configure));
        if (options.accessory) {
            row->setHoverAccessory(options.accessory(task));
            row->setKeepsAccessoryVisible(options.keepsAccessoryVisible);
        }
    };
    return item;
}

LazyTaskList::Item ListPage::taskItem(const WendrilTask& task, const rows::TaskRowConfiguration& configuration)
{
    return taskItem(task, configuration, RowOptions());
}

LazyTaskList::Item ListPage::headerItem(const QString& key, const QString& title, SectionHeaderView::Options options,
    std::function<void(bool)> onCollapse, bool onBackground)
{
    LazyTaskList::Item item;
    // The prefix keeps a section's key apart from task ids in the list's single key space. Calls
    // that name this header to the list need the prefixed form.
    item.key = QStringLiteral("header:") + key;
    // A label wins over a count: title "Later" with label "2 left" reads "Later 2 left", with
    // count 3 "Later (3)", and with neither just "Later".
    item.outline = options.countLabel ? title + QLatin1Char(' ') + *options.countLabel
        : options.count                ? QStringLiteral("%1 (%2)").arg(title).arg(*options.count)
                                       : title;
    item.height = 32;
    item.isHeader = true;
    options.isCollapsible = bool(onCollapse);
    // The item's kind stays empty, so a header is never reused for another section. That is why
    // title and onCollapse can be fixed here while bind refreshes only the count and the fold.
    item.make = [this, title, options, onCollapse, onBackground](QWidget* parent) {
        SectionHeaderView* header = onBackground ? new GroundedHeader(context_, title, options, list_, parent)
                                                 : new SectionHeaderView(context_, title, options, parent);
        if (onCollapse) {
            // Set up before onCollapse is connected, so the list already follows the header when a
            // flip makes onCollapse bring new items.
            list_->followFold(header, context_);
            connect(header, &SectionHeaderView::collapsedChanged, header, onCollapse);
        }
        return header;
    };
    item.bind = [options](QWidget* widget) {
        auto* header = static_cast<SectionHeaderView*>(widget);
        if (options.countLabel)
            header->setCountLabel(options.countLabel);
        else
            header->setCount(options.count);
        // After the user's own flip the header is normally in the wanted state already, and is
        // left alone.
        if (header->isCollapsible() && header->isCollapsed() != options.isCollapsed)
            header->setCollapsed(options.isCollapsed);
    };
    return item;
}

void ListPage::tap(const QString& taskId, Qt::KeyboardModifiers modifiers)
{
    // Ctrl is looked at first, so Ctrl-Shift toggles.
    if (modifiers & Qt::ControlModifier)
        sources_.selection.toggleTaskInSelection(taskId);
    else if (modifiers & Qt::ShiftModifier)
        sources_.selection.selectRange(taskId);
    else
        sources_.selection.selectTask(taskId);
}

bool ListPage::isSelected(const QString& taskId) const
{
    // A task counts as selected through either the set or the single selection. An empty
    // selectedTaskId equals no id.
    return sources_.selection.selectedTaskIds().contains(taskId) || sources_.selection.selectedTaskId() == taskId;
}

// Before the first show, ids are only stored and showEvent sends them. After that, an equal list
// is dropped and a changed one goes out at once.
void ListPage::publishVisible(const QStringList& ids)
{
    if (hasPublished_ && ids == published_)
        return;
    published_ = ids;
    if (!isVisible() && !hasPublished_)
        return;  // published when first shown
    hasPublished_ = true;
    sources_.selection.setVisibleTaskIds(ids);
}

void ListPage::toggleComplete(const WendrilTask& task)
{
    sources_.tasks.toggleComplete(task, ActivityLog::Actor::user);
}

rows::TaskRowView::ContextMenuProvider ListPage::sharedMenu(menus::ConfigureMenu configure) const
{
    return menus::MultiSelectContextMenu::provider(sources_.session, context_, std::move(configure));
}

rows::RowContext ListPage::rowContext() const
{
    return {context_, sources_.clock, sources_.calendar, &sources_.followUps, &sources_.taskActions, &sources_.drops};
}

// Reads the same clock that rowContext hands to the rows, so page and rows agree on the time.
QDateTime ListPage::now() const
{
    return sources_.clock.now();
}

}  // namespace wendril::lists
