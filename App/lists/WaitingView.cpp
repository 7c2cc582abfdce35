/*
 * Shows the follow-up store's entries as a list grouped by person and runs one chase popover above
 * it. Starting to observe and a change of entries both end in rebuild, which computes the groups,
 * publishes the task ids and replaces the list's items. A change of the active day only binds the
 * rows again. The row callbacks hold copies of their entry and lead to chaseAgain or letGo, while
 * chasingId_, chaseDay_ and chasePopover_ together describe the popover that is open.
 */
#include "lists/WaitingView.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Popover.h"
#include "suggestions/FollowUpChasePicker.h"
#include "rows/FollowUpDayPicker.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"

#include "database/FollowUpQueries.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "models/FollowUp.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/InboxLetGo.h"
#include "viewlogic/WaitingList.h"


namespace wendril::lists {

using namespace design;

WaitingView::WaitingView(const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("WaitingView"), parent)
{
    setHasAnswered(true);
    // Both connections last as long as the page, so observing_ gates them. A change that arrives
    // off screen is skipped, and startObserving catches up with a full rebuild.
    connect(&sources.followUps, &stores::FollowUpStore::entriesChanged, this, [this] {
        if (observing_)
            rebuild();
    });
    // The grouping takes no day, but a row's label colour does depend on it, so binding the rows
    // again is enough.
    connect(&sources.followUps, &stores::FollowUpStore::activeDayChanged, this, [this] {
        if (observing_)
            list()->rebindAll();
    });
    showGatedEmptyState(EmptyState::waiting());
}

void WaitingView::startObserving()
{
    // The follow-up store observes for as long as the user is signed in;
    // the page only follows it while it is on screen.
    observing_ = true;
    rebuild();
}

void WaitingView::stopObserving()
{
    observing_ = false;
    ListPage::stopObserving();
}

QWidget* WaitingView::dayLabel(const WaitingEntry& entry) const
{
    const Calendar calendar = sources().calendar();
    const QString text = rows::FollowUpDayFormat::shortPhrase(entry.followUpOn(), now(), calendar);
    // The comparison below is between strings, so both sides must have the same form, one that
    // sorts in day order. Equal strings give ahead = false, which makes a follow-up due on the
    // active day red already.
    const QString today = DayNavigation::dayString(sources().followUps.activeDay(), calendar);
    // Still ahead: quiet; today or past: red.
    const bool ahead = today < entry.followUpOn();
    auto* label = new ElidedLabel(text, DSFont::smRegular(),
        ahead ? design().roleColor(&ThemePalette::textTertiary) : design().roleColor(&ThemePalette::dangerText));
    label->setObjectName(QStringLiteral("followUpDay"));
    label->setAccessibleName(QStringLiteral("follow up ") + text);
    // Fixed at the width the label asks for, so the row's layout cannot squeeze the phrase.
    label->setFixedWidth(label->sizeHint().width());
    return label;
}

void WaitingView::chaseAgain(const WaitingEntry& entry)
{
    chaseDay_ = FollowUpRules::chaseDay(entry.followUpOn(), std::nullopt, now(), sources().calendar());
    // Set before the old popover is closed. With "a" open and "b" chosen, this already holds "b"
    // when the old popover reports closing with "a", so chaseClosed finds no match and keeps "b".
    chasingId_ = entry.id();
    // One popover at a time: choosing another row moves it there.
    if (chasePopover_)
        chasePopover_->close();
    const QString id = entry.id();
    auto* picker = new suggestions::FollowUpChasePicker(
        entry, sources().followUps, sources().db, sources().clock, sources().calendar, design(),
        chaseDay_, [this](const QString& day) { chaseDay_ = day; },
        [this, id] {
            // The picker may finish after another row was chosen; the id check keeps it from
            // closing that row's popover.
            if (chasePopover_ && chasingId_ == id)
                chasePopover_->close();
            chaseClosed(id);
        });
    auto* popover = new Popover(design(), picker, window());
    chasePopover_ = popover;
    // Closing from the picker reaches chaseClosed twice, and the second call finds nothing to
    // clear. The popover is still emitting its signal here, so it is deleted later; the QPointer
    // then turns null by itself.
    connect(popover, &Popover::closed, this, [this, id, popover] {
        chaseClosed(id);
        popover->deleteLater();
    });
    // A row out of view may have no widget, so the list scrolls to it first. If there is still
    // none, the popover opens on the page itself.
    list()->scrollToKey(entry.taskId());
    QWidget* row = list()->widgetFor(entry.taskId());
    popover->open(row ? row : this, Popover::Edge::Bottom);
}

void WaitingView::chaseClosed(const QString& followUpId)
{
    // A popover closing late never closes a newer one.
    if (chasingId_ == followUpId)
        chasingId_.reset();
}

bool WaitingView::canLetGo(const WendrilTask& task) const
{
    return !task.isNote() && !TaskHome::answerFor(TaskHome::Field::Cancel, task).isRefused();
}

void WaitingView::letGo(const WendrilTask& task)
{
    // Checked again here because this method is public and can be called without the menu's own
    // test.
    if (canLetGo(task))
        sources().tasks.cancelTask(task.id, ActivityLog::Actor::user);
}

void WaitingView::rebuild()
{
    groups_ = WaitingList::groups(sources().followUps.entries(), sources().calendar().locale());
    QStringList visible;
    for (const WaitingGroup& group : groups_)
        for (const WaitingEntry& entry : group.entries)
            visible << entry.taskId();
    // Comes before the empty check, so a page that has become empty publishes an empty list too,
    // not the ids of the last rebuild.
    publishVisible(visible);
    if (groups_.empty()) {
        showGatedEmptyState(EmptyState::waiting());
        return;
    }
    std::vector<LazyTaskList::Item> items;
    const rows::TaskRowConfiguration configuration{
        rows::TaskRowHeight::Sm, true, false, false, rows::TimelineDirection::Forward};
    for (const WaitingGroup& group : groups_) {
        items.push_back(headerItem(QStringLiteral("person:") + group.id(), group.person.toUpper(),
            SectionHeaderView::Options{int(group.entries.size()), {}, {}, {}, false, false}));
        for (const WaitingEntry& entry : group.entries) {
            // An entry whose task is gone still counts in the header.
            if (!entry.task)
                continue;
            RowOptions options;
            // Captures the entry by value: the loop variable refers into groups_, which the next
            // rebuild replaces while a row or menu may still hold this callback.
            options.accessory = [this, entry](const WendrilTask&) { return dayLabel(entry); };
            options.keepsAccessoryVisible = true;
            options.configure = [this, entry, task = *entry.task](menus::ContextMenuActions& actions) {
                actions.onChaseAgain = [this, entry] { chaseAgain(entry); };
                if (canLetGo(task))
                    actions.onDropLeftover = [this, task] { letGo(task); };
                else
                    actions.onDropLeftover = nullptr;
            };
            items.push_back(taskItem(*entry.task, configuration, options));
        }
    }
    list()->setItems(std::move(items));
    showList();
}

}  // namespace wendril::lists
