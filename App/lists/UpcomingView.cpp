/*
 * Shows the days after the active one as a timeline of tasks and calendar events, and lets tasks
 * be dropped on a day. Three observations (tasks, events, names) each replace their part of the
 * data and call `rebuild`, which regroups everything and hands the list a fresh set of items.
 * Binding an item also gives its widget a drop filter naming the day. The filters report to one
 * targeted day on the page, which is drawn as a band from the day's first item to its last, using
 * the keys that `rebuild` records.
 */
#include "lists/UpcomingView.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "rows/CalendarEventRowView.h"
#include "stores/StoreSupport.h"

#include "database/CalendarEventRequests.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/CalendarEvent.h"
#include "models/WendrilTask.h"
#include "planning/CalendarEventWindow.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "state/Drops.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace wendril::lists {

using namespace design;

// Makes one widget of a day group a drop target of that day; every target
// of the day reports to the page's one targeted day.
class DayDropFilter : public QObject {
public:
    // The target widget owns the filter, so the two go away together.
    DayDropFilter(UpcomingView* page, QWidget* target) : QObject(target), page_(page), target_(target)
    {
        // `dropFilterOf` finds the filter by this name and casts without a check, so no other
        // child of a target may carry it.
        setObjectName(QStringLiteral("dayDropTarget"));
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    // Set at each binding. None turns the filter off, and events then pass on to the widget.
    std::optional<QDateTime> day;

    // Answers a drag event over the target; false for any other event.
    bool take(QEvent* event)
    {
        if (!day)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt's drag enter event derives from its drag move event, so one cast serves both.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!drag->mimeData() || !drag->mimeData()->hasText()) {
                drag->ignore();
                return true;
            }
            drag->acceptProposedAction();
            page_->setTargetedDay(day);
            return true;
        }
        case QEvent::DragLeave:
            // Only the day it names: entering the next day first keeps that one lit.
            if (page_->targetedDay() == day)
                page_->setTargetedDay(std::nullopt);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // The drop may change the tasks and rebuild the list, taking this filter's widget with
            // it. The day is copied, the page is held by a guarded pointer, and no member is read
            // after the call.
            const QDateTime target = *day;
            QPointer<UpcomingView> page(page_);
            const bool taken = drop->mimeData() && drop->mimeData()->hasText()
                && page_->drop(QStringList{drop->mimeData()->text()}, target);
            if (page)
                page->setTargetedDay(std::nullopt);
            if (taken)
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default: return false;
        }
    }

protected:
    // True keeps the event from the widget's own handlers, which could otherwise change the answer
    // given here.
    bool eventFilter(QObject* watched, QEvent* event) override { return watched == target_ && take(event); }

private:
    UpcomingView* page_;
    QWidget* target_;
};

namespace {

// Looks at direct children only, so a filter on some nested widget is not mistaken for this one's.
// Gives null when the widget has none.
DayDropFilter* dropFilterOf(QWidget* widget)
{
    return static_cast<DayDropFilter*>(
        widget->findChild<QObject*>(QStringLiteral("dayDropTarget"), Qt::FindDirectChildrenOnly));
}

// A day's header is disabled (it is no button), and Qt hands a disabled
// widget's drag to the nearest enabled parent that takes drops: the list's
// content, which passes it on to the day under the pointer.
class DisabledTargetDrops : public QObject {
public:
    explicit DisabledTargetDrops(QWidget* content) : QObject(content), content_(content)
    {
        content->setAcceptDrops(true);
        content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != content_)
            return false;
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Enter and move events both derive from the drop event, which holds the position in
            // the content's coordinates.
            DayDropFilter* under = targetAt(static_cast<QDropEvent*>(event)->position().toPoint());
            // The old day is left before the new one is entered. Going from the header of 11 June
            // to that of 12 June clears the 11th, then `take` lights the 12th.
            if (under != lit_)
                leave();
            if (!under) {
                event->ignore();
                return true;
            }
            lit_ = under;
            return under->take(event);
        }
        case QEvent::DragLeave:
            leave();
            return true;
        case QEvent::Drop: {
            DayDropFilter* under = targetAt(static_cast<QDropEvent*>(event)->position().toPoint());
            // No leave is sent here: on a drop, `take` clears the targeted day itself.
            lit_ = nullptr;
            if (!under) {
                event->ignore();
                return true;
            }
            return under->take(event);
        }
        default: return false;
        }
    }

private:
    // The drop target of the disabled item under `point`, if it names a day.
    DayDropFilter* targetAt(QPoint point) const
    {
        // `childAt` gives the innermost widget, perhaps a label inside a header, so the loop
        // climbs to the direct child of the content, where the filter sits. Between items there is
        // no child and the result is null.
        QWidget* item = content_->childAt(point);
        while (item && item->parentWidget() != content_)
            item = item->parentWidget();
        // Enabled items get their drag events from Qt directly.
        if (!item || item->isEnabled())
            return nullptr;
        DayDropFilter* filter = dropFilterOf(item);
        return filter && filter->day ? filter : nullptr;
    }
    void leave()
    {
        if (!lit_)
            return;
        // A made-up leave event takes the same path as a real one, so the day is cleared only if
        // it is still the targeted one.
        QDragLeaveEvent leave;
        lit_->take(&leave);
        lit_ = nullptr;
    }

    QWidget* content_;
    // Becomes null when a rebuild deletes the lit widget, and `leave` then has nothing to do.
    QPointer<DayDropFilter> lit_;
};

// A day with nothing on it: its label in small capitals, 24 pixels high.
class EmptyDayRow : public QWidget {
public:
    EmptyDayRow(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
    {
        // Must agree with the item height that `rebuild` gives an empty day.
        setFixedHeight(24);
        // The colour is looked up at each painting, so a repaint is enough to follow a new
        // appearance.
        connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }
    void setLabel(const QString& label)
    {
        // Stored as given; capitals are applied only in painting, so the accessible name keeps the
        // normal spelling.
        label_ = label;
        setAccessibleName(label);
        update();
    }
    QString label_;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont font = DSFont::xsRegular();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        painter.setFont(font);
        painter.setPen(context_.color(context_.palette().textTertiary));
        painter.drawText(rect().adjusted(12, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, label_.toUpper());
    }

private:
    DesignContext& context_;
};

}  // namespace

UpcomingView::UpcomingView(const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("UpcomingView"), parent)
{
    list()->setPinsHeaders(true);
    // Owned by the list's content widget, its parent.
    new DisabledTargetDrops(list()->widget());
    // Fills the list before any read has answered; `rebuild` ends by showing the list, with or
    // without tasks.
    rebuild();
}

// Pinned tasks come first, by pin type and then pin index, followed by the others by plan date.
// Pins of one type with indexes 2, none and 0.5 come out as 0.5, 2, none; after them, plans for
// 09:00 and 14:00, then tasks without a plan.
std::vector<WendrilTask> UpcomingView::sortedTasks(const std::vector<WendrilTask>& tasks)
{
    std::vector<WendrilTask> pinned;
    std::vector<WendrilTask> unpinned;
    for (const WendrilTask& task : tasks)
        (task.pinnedType ? pinned : unpinned).push_back(task);
    const double last = std::numeric_limits<double>::infinity();
    std::stable_sort(pinned.begin(), pinned.end(), [last](const WendrilTask& a, const WendrilTask& b) {
        if (*a.pinnedType != *b.pinnedType)
            return *a.pinnedType < *b.pinnedType;
        return a.sortIndexPinned.value_or(last) < b.sortIndexPinned.value_or(last);
    });
    std::stable_sort(unpinned.begin(), unpinned.end(), [](const WendrilTask& a, const WendrilTask& b) {
        // A task with a plan goes before one without. Two without compare as equal, which the sort
        // needs for a consistent order.
        if (!a.plannedAt || !b.plannedAt)
            return a.plannedAt.has_value() && !b.plannedAt.has_value();
        return *a.plannedAt < *b.plannedAt;
    });
    pinned.insert(pinned.end(), unpinned.begin(), unpinned.end());
    return pinned;
}

// The keys of the day's first and last list items, or none if the day has no group in the current
// list.
std::optional<std::pair<QString, QString>> UpcomingView::dayItems(const QDateTime& day) const
{
    const auto found = dayItems_.find(day);
    if (found == dayItems_.end())
        return std::nullopt;
    return found->second;
}

void UpcomingView::startObserving()
{
    DatabaseWriter& writer = sources().db.dbWriter();
    const Calendar calendar = sources().calendar();
    const QDateTime activeDay = DayNavigation::activeDay(now(), calendar);
    // With 10 June as the active day, reading starts at the beginning of 11 June. The bounds are
    // fixed when observing starts, so a move of the active day needs new observations.
    const QDateTime from = calendar.startOfDayAfter(activeDay, 1).value_or(activeDay);
    // Bounds the events only; the task request has a start and no end.
    const QDateTime end = CalendarEventWindow::range(activeDay, calendar).replaceEnd;
    observations_.push_back(stores::observeFor<std::vector<WendrilTask>, UpcomingView>(
        this, writer, [from](Database& db) { return TaskRequests::upcomingRequest(from).fetchAll(db); },
        [](UpcomingView& page, const std::vector<WendrilTask>& tasks) {
            page.tasks_ = tasks;
            page.setHasAnswered(true);
            page.rebuild();
        },
        "UpcomingView task observation error"));
    observations_.push_back(stores::observeFor<std::vector<CalendarEvent>, UpcomingView>(
        this, writer,
        [from, end, calendar](Database& db) { return CalendarEventRequests::covering(from, end, calendar).fetchAll(db); },
        [](UpcomingView& page, const std::vector<CalendarEvent>& events) {
            page.events_ = events;
            page.rebuild();
        },
        "UpcomingView event observation error"));
    observations_.push_back(stores::observeFor<ListPageRequests::Names, UpcomingView>(
        this, writer, [](Database& db) { return ListPageRequests::names(db); },
        [](UpcomingView& page, const ListPageRequests::Names& names) {
            page.names_ = names;
            page.rebuild();
        },
        "UpcomingView meta observation error"));
}

void UpcomingView::setTargetedDay(const std::optional<QDateTime>& day)
{
    // Drag moves arrive in a stream over the same day, and this keeps them from setting the band
    // again each time.
    if (targetedDay_ == day)
        return;
    targetedDay_ = day;
    // No day, or a day not in the list, passes none and so leaves no band.
    list()->setBand(day ? dayItems(*day) : std::nullopt, [this] { return dropTint(); });
}

QColor UpcomingView::dropTint() const
{
    QColor tint = design().color(design().palette().accentPrimary);
    // Scales the accent's own opacity: an opaque accent gives 0.15, one at 0.5 gives 0.075.
    tint.setAlphaF(tint.alphaF() * 0.15);
    return tint;
}

bool UpcomingView::drop(const QStringList& texts, const QDateTime& day)
{
    // The result tells the drag's source whether the drop was accepted.
    return sources().drops.dropTasks(texts, day);
}

void UpcomingView::rebuild()
{
    groups_ = UpcomingTimeline::groups(tasks_, events_, now(), sources().calendar());
    // The recorded keys belong to the previous items and are filled in again below.
    dayItems_.clear();
    std::vector<LazyTaskList::Item> items;
    QStringList visible;
    const rows::TaskRowConfiguration configuration{
        rows::TaskRowHeight::Md, true, false, true, rows::TimelineDirection::Forward};
    // Every widget of a day group takes drops for that day; a month or year
    // group takes none.
    const auto dayTarget = [this](std::function<void(QWidget*)> bind, std::optional<QDateTime> day) {
        // Runs the item's own binding first, then points the widget's filter at the day. A widget
        // bound again keeps its one filter and only gets a new day.
        return [this, bind = std::move(bind), day](QWidget* widget) {
            if (bind)
                bind(widget);
            DayDropFilter* filter = dropFilterOf(widget);
            if (!filter)
                filter = new DayDropFilter(this, widget);
            filter->day = day;
            // Comes after the filter is made, since its constructor turns drops on even where
            // there is no day.
            widget->setAcceptDrops(day.has_value());
        };
    };
    for (const UpcomingTimeline::Group& group : groups_) {
        // The key under which the band looks for the day's start, so the header item has to carry
        // the same one.
        const QString first = QStringLiteral("header:") + group.label;
        if (group.isEmptyDay()) {
            LazyTaskList::Item row;
            row.key = first;
            row.outline = group.label.toUpper();
            row.kind = QStringLiteral("emptyDay");
            row.height = 24;
            // It ends the section above it, as any day does.
            row.isHeader = true;
            row.make = [this](QWidget* parent) { return new EmptyDayRow(design(), parent); };
            row.bind = dayTarget([label = group.label](QWidget* widget) { static_cast<EmptyDayRow*>(widget)->setLabel(label); },
                group.day);
            items.push_back(std::move(row));
            // An empty day is its own first and last item, so its band covers just this row.
            if (group.day)
                dayItems_[*group.day] = {first, first};
            continue;
        }
        LazyTaskList::Item header = headerItem(group.label, group.label, SectionHeaderView::Options{}, {}, true);
        header.bind = dayTarget(header.bind, group.day);
        items.push_back(std::move(header));
        QString lastKey = first;
        for (const CalendarEvent& event : group.events) {
            LazyTaskList::Item row;
            row.key = QStringLiteral("event:") + event.id;
            row.outline = row.key;
            row.height = 28;
            // The event is copied into the row when it is made, which leaves only the drop target
            // for the binding.
            row.make = [this, event](QWidget* parent) {
                return new rows::CalendarEventRowView(design(), sources().clock,
                    [this] { return sources().calendar(); }, event, parent);
            };
            row.bind = dayTarget({}, group.day);
            lastKey = row.key;
            items.push_back(std::move(row));
        }
        for (const WendrilTask& task : sortedTasks(group.tasks)) {
            RowOptions options;
            options.projectName = names_.projectName(task);
            options.folderName = names_.folderName(task);
            LazyTaskList::Item row = taskItem(task, configuration, options);
            row.bind = dayTarget(row.bind, group.day);
            // Ends as the key of the group's last row: the last task, or the last event when there
            // are no tasks.
            lastKey = row.key;
            items.push_back(std::move(row));
            // Only tasks join the published order; headers, empty days and events are skipped by
            // the keyboard.
            visible << task.id;
        }
        if (group.day)
            dayItems_[*group.day] = {first, lastKey};
    }
    list()->setItems(std::move(items));
    // The day may now start or end at other items, or be gone, so the band is set again during a
    // drag. `setTargetedDay` would return early here, as the day itself is unchanged.
    if (targetedDay_)
        list()->setBand(dayItems(*targetedDay_), [this] { return dropTint(); });
    showList();
    publishVisible(visible);
}

}  // namespace wendril::lists
