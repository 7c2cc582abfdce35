/*
 * Builds the Inbox page from one database observation, the capture suggestions and the state of
 * the sorting pass. An answer of the observation lands in apply(), which splits the tasks, groups
 * the open ones and then runs refreshSorting(), refreshVisible() and rebuild() in that order.
 * rebuild() turns the groups into list items and leaves the building of their widgets to the list.
 * Folding, new suggestions and moves of the pass work from the groups already held, without a new
 * query. Code that changes the groups, the folds or the pass has to call these refreshers itself.
 */
#include "lists/InboxView.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "rows/GhostTaskRow.h"
#include "state/InboxSortSession.h"
#include "stores/StoreSupport.h"
#include "stores/SuggestionStore.h"
#include "stores/TodayViewModel.h"
#include "suggestions/InboxSortCard.h"

#include "database/DatabaseManager.h"
#include "database/TaskSearch.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/CarryOverAction.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/TaskActions.h"
#include "sync/SyncEngine.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/InboxLetGo.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QScopedValueRollback>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QPainterPath>

namespace wendril::lists {

using namespace design;

namespace {

// The capsule after the untouched header that lets all of them go.
class LetGoPill : public QAbstractButton {
public:
    LetGoPill(DesignContext& context, QWidget* parent) : QAbstractButton(parent), context_(context)
    {
        setObjectName(QStringLiteral("letGoPill"));
        setText(LetGoWording::action);
        setCursor(Qt::PointingHandCursor);
        connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    void setCount(int count)
    {
        setToolTip(QStringLiteral("Let go of all %1").arg(count));
        setAccessibleName(count == 1 ? QStringLiteral("Let go of 1 untouched task")
                                     : QStringLiteral("Let go of %1 untouched tasks").arg(count));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(DSFont::xsMedium());
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The capsule keeps its own size even when the layout makes the widget taller, centred by
        // height at the left edge. With a hint 18 pixels high in a widget of 32 it starts at y =
        // 7, with corners of radius 9.
        const QSize size = sizeHint();
        const QRectF capsule(0, (height() - size.height()) / 2.0, size.width(), size.height());
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(path, context_.color(context_.palette().bgTertiary));
        painter.setFont(DSFont::xsMedium());
        painter.setPen(context_.color(context_.palette().textSecondary));
        painter.drawText(capsule, Qt::AlignCenter, text());
    }

private:
    DesignContext& context_;
};

// The untouched section's header with its pill.
class UntouchedHeader : public QWidget {
public:
    UntouchedHeader(DesignContext& context, int count, bool collapsed, std::function<void(bool)> onCollapse,
        std::function<void()> onLetGo, QWidget* parent)
        : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 12, 0);
        row->setSpacing(8);
        header = new SectionHeaderView(context, InboxGroups::title(InboxGroup::Untouched),
            SectionHeaderView::Options{count, {}, {}, {}, true, collapsed}, this);
        row->addWidget(header, 1);
        pill = new LetGoPill(context, this);
        row->addWidget(pill);
        connect(header, &SectionHeaderView::collapsedChanged, this, std::move(onCollapse));
        connect(pill, &QAbstractButton::clicked, this, std::move(onLetGo));
    }
    SectionHeaderView* header;
    LetGoPill* pill;
};

}  // namespace

InboxView::InboxView(
    const Sources& sources, suggestions::InboxSortCard::Sources sortCard, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("InboxView"), parent), sortCardSources_(std::move(sortCard))
{
    PreferenceStore& preferences = sources.preferences;
    staleCollapsed_ = preferences.boolean(InboxGroups::untouchedFoldedKey).value_or(true);
    completedCollapsed_ = preferences.boolean(InboxGroups::finishedFoldedKey).value_or(true);
    // Suggestions count towards layout(), so a change in them can finish or reopen the page.
    // Before the first database answer the groups are merely empty, and judging them would record
    // a finish that the data has not shown.
    connect(&sources.suggestions, &stores::SuggestionStore::captureGhostsChanged, this, [this] {
        if (hasAnswered())
            updateFinish();
        rebuild();
    });
    connect(&sources.menus, &MenuCommands::inboxSortChanged, this, [this] {
        refreshSorting();
        refreshVisible();
        rebuild();
    });
    // Selecting a task ends the sorting pass.
    connect(&sources.selection, &SelectionState::selectedTaskIdChanged, this, [this] {
        // Spelled with `this->` because the constructor's parameter `sources` hides the method of
        // that name. Clearing the selection leaves the pass running.
        if (this->sources().selection.selectedTaskId())
            this->sources().menus.stopInboxSort();
    });
    showGatedEmptyState(EmptyState::inbox());
}

bool InboxView::isSorting() const
{
    return sources().menus.inboxSort() != nullptr;
}

bool InboxView::isListDimmed() const
{
    return dim_ && dim_->isEnabled();
}

// Looks among the widgets the list has built, so the result is null when the untouched section is
// empty and also when its header is scrolled too far away to have a widget. The key and the object
// name have to match those in rebuild() and LetGoPill.
QAbstractButton* InboxView::letGoPill() const
{
    QWidget* header = list()->widgetFor(QStringLiteral("header:untouched"));
    return header ? header->findChild<QAbstractButton*>(QStringLiteral("letGoPill")) : nullptr;
}

InboxEmptyLayout InboxView::layout() const
{
    return InboxEmptyLayouts::of(groups_.undatedCount(), int(groups_.scheduled.size()), int(completed_.size()),
        int(sources().suggestions.captureGhosts().size()));
}

void InboxView::setStaleCollapsed(bool collapsed)
{
    // Returning early on the same value also ends an echo: bind may set the header's fold during
    // rebuild(), and whatever the header then reports already equals staleCollapsed_.
    if (staleCollapsed_ == collapsed)
        return;
    staleCollapsed_ = collapsed;
    sources().preferences.setValue(InboxGroups::untouchedFoldedKey, collapsed);
    refreshVisible();
    rebuild();
}

void InboxView::setCompletedCollapsed(bool collapsed)
{
    if (completedCollapsed_ == collapsed)
        return;
    completedCollapsed_ = collapsed;
    sources().preferences.setValue(InboxGroups::finishedFoldedKey, collapsed);
    refreshVisible();
    rebuild();
}

void InboxView::startObserving()
{
    // The start of today is fixed when observing starts, while the clock is read on each fetch.
    // Tasks and stale ids come out of the same fetch as one Result, so apply() can match them by
    // id.
    const QDateTime todayStart = sources().today.todayAnchor();
    const Clock& clock = sources().clock;
    observations_.push_back(stores::observeFor<Result, InboxView>(
        this, sources().db.dbWriter(),
        [todayStart, &clock](Database& db) {
            return Result{TaskRequests::inboxRequest(todayStart).fetchAll(db), TaskStaleness::staleIds(db, clock.now())};
        },
        [](InboxView& page, const Result& result) { page.apply(result); }, "InboxView observation error"));
    refreshSorting();
}

void InboxView::stopObserving()
{
    ListPage::stopObserving();
}

// A spontaneous hide comes from the window system, such as minimising the window, and leaves the
// pass running. A hide by the program itself, such as a change of page, ends it.
void InboxView::hideEvent(QHideEvent* event)
{
    ListPage::hideEvent(event);
    // Leaving the Inbox ends the sorting pass.
    if (!event->spontaneous())
        sources().menus.stopInboxSort();
}

void InboxView::apply(const Result& result)
{
    // Canceled tasks are kept with the completed ones, so both show in the finished section and
    // neither is grouped for sorting. The groups have to be in place before updateFinish(), which
    // reads their sizes through layout().
    active_.clear();
    completed_.clear();
    for (const WendrilTask& task : result.tasks)
        (task.completed || task.canceled ? completed_ : active_).push_back(task);
    staleIds_ = result.staleIds;
    groups_ = InboxSortQueue::groups(active_, staleIds_);
    setHasAnswered(true);
    updateFinish();
    // The pass hears of the new Inbox first: which task the card holds (and
    // so which rows the list under it shows) follows from it. What it says
    // back waits for the one rebuild below.
    if (InboxSortSession* session = sources().menus.inboxSort()) {
        // While this flag is up, the slots connected in refreshSorting() return at once, so the
        // pass cannot set off a rebuild halfway through. The rollback restores the flag at the end
        // of the block.
        const QScopedValueRollback applying(applying_, true);
        session->inboxChanged(groups_.toTriage);
    }
    refreshSorting();
    refreshVisible();
    rebuild();
}

void InboxView::updateFinish()
{
    // wasFinished_ is empty until the first call, so the first answer can be told from a change
    // between unfinished and finished. It may be overwritten only after fadesIn() has been given
    // the old value.
    const bool finished = InboxEmptyLayouts::isFinished(layout());
    finishFades_ = FinishFade::fadesIn(wasFinished_, finished, sources().sync.isSyncing());
    wasFinished_ = finished;
}

void InboxView::refreshSorting()
{
    // followedPass_ keeps the signals from being connected twice to the same pass. As a QPointer
    // it turns null when the pass is destroyed, so a later pass is followed even if it lands at
    // the same address.
    if (InboxSortSession* pass = sources().menus.inboxSort(); pass && pass != followedPass_) {
        followedPass_ = pass;
        // The card's task moves with the queue and with the tasks still to
        // sort (an undo brings one back).
        for (auto signal : {&InboxSortSession::queueChanged, &InboxSortSession::toSortChanged})
            connect(pass, signal, this, [this] {
                if (applying_)
                    return;
                refreshSorting();
                rebuild();
            });
    }
    // A card is made once the pass has a current task, but taken away only when the pass itself
    // ends. A pass that runs out of tasks therefore keeps its card.
    const bool sorting = isSorting() && sources().menus.inboxSort()->currentTask().has_value();
    if (sorting && !sortCard_) {
        // The card above the list, 12 pixels in from the sides and the top
        // and 8 above the list.
        sortCard_ = new QWidget(this);
        sortCard_->setObjectName(QStringLiteral("sortCard"));
        auto* frame = new QVBoxLayout(sortCard_);
        frame->setContentsMargins(12, 12, 12, 8);
        frame->addWidget(new suggestions::InboxSortCard(
            *sources().menus.inboxSort(), sortCardSources_, design(), sortCard_));
        addTop(sortCard_);
    } else if (!isSorting() && sortCard_) {
        // Deletion is deferred because a click inside the card may have led here; the pointer is
        // cleared at once so that the next pass gets a card of its own.
        sortCard_->deleteLater();
        sortCard_ = nullptr;
    }
    // While sorting, the list behind the card is dimmed and out of reach.
    if (!dim_) {
        dim_ = new QGraphicsOpacityEffect(list());
        dim_->setOpacity(dimmedListOpacity);
        list()->setGraphicsEffect(dim_);
    }
    // Dimming, clicks and the screen reader follow the pass rather than the card, so the list is
    // out of reach even in a pass without a current task.
    dim_->setEnabled(isSorting());
    list()->setAttribute(Qt::WA_TransparentForMouseEvents, isSorting());
    list()->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents, isSorting());
    design::setHiddenFromAccessibility(list(), isSorting());
}

std::vector<WendrilTask> InboxView::toSortRows() const
{
    // The task on the card is left out so that it does not show twice. Without one `current` stays
    // empty, and an empty optional differs from every id, so all rows are kept.
    std::optional<QString> current;
    if (InboxSortSession* session = sources().menus.inboxSort())
        if (const std::optional<WendrilTask> task = session->currentTask())
            current = task->id;
    std::vector<WendrilTask> rows;
    for (const WendrilTask& task : groups_.toTriage)
        if (task.id != current)
            rows.push_back(task);
    return rows;
}

void InboxView::refreshVisible()
{
    // The ids go out in the order the sections are drawn, without the folded ones, whose rows are
    // not in the list. During a pass none go out, since the rows cannot be reached.
    if (isSorting()) {
        publishVisible({});
        return;
    }
    QStringList ids;
    for (const WendrilTask& task : groups_.toTriage)
        ids << task.id;
    for (const WendrilTask& task : groups_.scheduled)
        ids << task.id;
    if (!staleCollapsed_)
        for (const WendrilTask& task : groups_.stale)
            ids << task.id;
    if (!completedCollapsed_)
        for (const WendrilTask& task : completed_)
            ids << task.id;
    publishVisible(ids);
}

void InboxView::rebuild()
{
    const InboxEmptyLayout shape = layout();
    if (shape == InboxEmptyLayout::InboxZero) {
        showGatedEmptyState(EmptyState::inbox(), finishFades_);
        return;
    }
    const rows::TaskRowConfiguration configuration{
        rows::TaskRowHeight::Sm, true, false, false, rows::TimelineDirection::Forward};
    std::vector<LazyTaskList::Item> items;
    const auto plainHeader = [&](InboxGroup group) {
        items.push_back(headerItem(InboxGroups::title(group), InboxGroups::title(group),
            SectionHeaderView::Options{InboxGroups::headerCount(group, 0), {}, {}, {}, false, false}));
    };
    const auto taskRows = [&](const std::vector<WendrilTask>& tasks) {
        for (const WendrilTask& task : tasks)
            items.push_back(taskItem(task, configuration));
    };
    const auto finishedSection = [&] {
        if (completed_.empty())
            return;
        items.push_back(headerItem(QStringLiteral("finished"), InboxGroups::title(InboxGroup::FinishedToday),
            SectionHeaderView::Options{int(completed_.size()), {}, {}, {}, true, completedCollapsed_},
            [this](bool collapsed) {
                // Queued because setCompletedCollapsed() replaces the list's items, which could
                // rebind or delete the very header that is still sending this signal.
                QMetaObject::invokeMethod(
                    this, [this, collapsed] { setCompletedCollapsed(collapsed); }, Qt::QueuedConnection);
            }));
        if (!completedCollapsed_)
            taskRows(completed_);
    };

    if (shape == InboxEmptyLayout::InboxZeroAboveRows) {
        // The inbox-zero block on top, not filling the page, then what is left.
        LazyTaskList::Item zero;
        zero.key = QStringLiteral("inboxZero");
        zero.outline = EmptyState::inbox().title;
        // Measured once on a throwaway view and kept for the rest of the run, as the list needs
        // heights before any widget exists. The 32 and 8 added below have to match the margins set
        // in make.
        static const int blockHeight = [this] {
            EmptyStateView probe(design(), EmptyState::inbox());
            return probe.sizeHint().height();
        }();
        zero.height = blockHeight + 32 + 8;
        zero.make = [this](QWidget* parent) {
            auto* holder = new QWidget(parent);
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 32, 0, 8);
            column->addWidget(new EmptyStateView(
                design(), EmptyState::inbox(), EmptyStateView::Options{{}, finishFades_, false, 48}, holder));
            holder->setObjectName(QStringLiteral("inboxZero"));
            return holder;
        };
        items.push_back(std::move(zero));
        if (!groups_.scheduled.empty()) {
            plainHeader(InboxGroup::Scheduled);
            taskRows(groups_.scheduled);
        }
        finishedSection();
    } else {
        const std::vector<TaskSuggestion>& ghosts = sources().suggestions.captureGhosts();
        if (!ghosts.empty()) {
            items.push_back(headerItem(QStringLiteral("suggested"), QStringLiteral("Suggested"), {}));
            for (const TaskSuggestion& suggestion : ghosts) {
                LazyTaskList::Item ghost;
                ghost.key = QStringLiteral("suggestion:") + suggestion.id;
                ghost.outline = ghost.key;
                ghost.height = rows::GhostTaskRow::rowHeight(
                    suggestion, rows::GhostTaskRow::Style::Capture, std::nullopt, std::nullopt);
                // The suggestion is captured by value, since the row may be made long after this
                // loop, when the store's own vector has changed.
                ghost.make = [this, suggestion](QWidget* parent) {
                    stores::SuggestionStore& store = sources().suggestions;
                    return new rows::GhostTaskRow(design(), suggestion, rows::GhostTaskRow::Style::Capture,
                        std::nullopt, true, std::nullopt,
                        [&store, suggestion](CarryOverAction) { store.acceptCapture(suggestion); },
                        [&store, suggestion] { store.decline(suggestion); }, parent);
                };
                items.push_back(std::move(ghost));
            }
        }
        const std::vector<WendrilTask> toSort = toSortRows();
        // With nothing scheduled the tasks to sort need no header to set them apart. With
        // scheduled tasks present they get one, unless the card holds the last of them and no row
        // is left.
        if (groups_.scheduled.empty()) {
            taskRows(toSort);
        } else {
            if (!toSort.empty()) {
                plainHeader(InboxGroup::ToSort);
                taskRows(toSort);
            }
            plainHeader(InboxGroup::Scheduled);
            taskRows(groups_.scheduled);
        }
        if (!groups_.stale.empty()) {
            LazyTaskList::Item header;
            header.key = QStringLiteral("header:untouched");
            header.outline = QStringLiteral("%1 (%2)").arg(InboxGroups::title(InboxGroup::Untouched)).arg(groups_.stale.size());
            header.isHeader = true;
            header.height = 32;
            const int count = int(groups_.stale.size());
            const QStringList ids = InboxLetGo::ids(groups_.stale);
            header.make = [this, count](QWidget* parent) {
                auto* untouched = new UntouchedHeader(
                    design(), count, staleCollapsed_,
                    [this](bool collapsed) {
                        QMetaObject::invokeMethod(
                            this, [this, collapsed] { setStaleCollapsed(collapsed); }, Qt::QueuedConnection);
                    },
                    [this] {
                        // The ids are taken at the click and not from the ones captured for the
                        // count, because the widget outlives rebuilds: later items only rebind it,
                        // and the tasks may have changed since it was made.
                        const QStringList letGo = InboxLetGo::ids(groups_.stale);
                        if (!letGo.isEmpty())
                            sources().taskActions.letGoTasks(QSet<QString>(letGo.begin(), letGo.end()));
                    },
                    parent);
                list()->followFold(untouched->header, design());
                return untouched;
            };
            // Having a bind is what lets the list keep this widget, which has no kind, across
            // rebuilds. The fold is set only when it differs, so a header that was just clicked is
            // not told what it already shows.
            header.bind = [this, count, ids](QWidget* widget) {
                auto* untouched = static_cast<UntouchedHeader*>(widget);
                untouched->header->setCount(count);
                if (untouched->header->isCollapsed() != staleCollapsed_)
                    untouched->header->setCollapsed(staleCollapsed_);
                // Only the tasks that may be let go count; none: no pill.
                untouched->pill->setCount(int(ids.size()));
                untouched->pill->setVisible(!ids.isEmpty());
            };
            items.push_back(std::move(header));
            if (!staleCollapsed_)
                taskRows(groups_.stale);
        }
        finishedSection();
    }
    list()->setItems(std::move(items));
    showList();
}

}  // namespace wendril::lists
