/*
 * Groups the open tasks by how long ago they were added and lists them under one header per group.
 * Two database observations, one for tasks and one for project and folder names, store their
 * results in members and end in the same rebuild, so either may answer first. The rebuild applies
 * the marker filter, sorts tasks into groups, hands the list a fresh set of items and publishes
 * the ids it shows. The filter is pruned against newly arrived tasks before the bar or the rebuild
 * reads it.
 */
#include "lists/AllView.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "rows/MarkerFilterBar.h"
#include "stores/StoreSupport.h"

#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "sync/SyncEngine.h"
#include "viewlogic/AddedBucket.h"
#include "viewlogic/EmptyState.h"

#include <QHBoxLayout>

#include <map>

namespace wendril::lists {

using namespace design;

namespace {

// The age laid over an older row's trailing edge.
class AgeLabel : public QWidget {
public:
    // Covers the whole row as a child widget; the stretch pushes the text to the trailing edge.
    // The row's layout knows nothing of it, so it has to follow the row's size itself through the
    // event filter.
    AgeLabel(DesignContext& context, const QString& text, QWidget* row) : QWidget(row)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 12, 0);
        layout->addStretch();
        label_ = new ElidedLabel(text, DSFont::smRegular(), context.roleColor(&ThemePalette::textTertiary), this);
        label_->setObjectName(QStringLiteral("age"));
        layout->addWidget(label_);
        setObjectName(QStringLiteral("ageOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(row->rect());
        row->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // False lets the row handle its own event as usual; this filter just watches.
        return false;
    }
    ElidedLabel* label_;
};

}  // namespace

AllView::AllView(const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("AllView"), parent)
{
    filterBar_ = new rows::MarkerFilterBar(context, [this](const MarkerFilter& filter) { setMarkerFilter(filter); }, this);
    addTop(filterBar_);
    list()->setPinsHeaders(true);
    showGatedEmptyState(EmptyState::all());
}

QString AllView::ageText(const WendrilTask& task, const QDateTime& now, const Calendar& calendar)
{
    // Whole days gone by: the calendar days between, less one when today's
    // time of day has not yet reached the time it was added.
    int days = calendar.daysBetween(task.createdAt, now).value_or(0);
    // Added Monday 18:00 and read Wednesday 09:00: two calendar days lie between, but Monday plus
    // two days is Wednesday 18:00, still ahead, so the age is 1d.
    if (const auto back = calendar.addingDays(task.createdAt, days); back && *back > now)
        --days;
    // A task whose added time lies later today gets 0 days, then -1 from the step above; the clamp
    // shows it as 0d.
    return QString::number(std::max(0, days)) + QLatin1Char('d');
}

void AllView::setMarkerFilter(const MarkerFilter& filter)
{
    // Stops a rebuild for a filter already in force, also should the bar report back the one it
    // was just given.
    if (filter == filter_)
        return;
    filter_ = filter;
    filterBar_->set(index_.available, filter_);
    rebuild();
}

void AllView::startObserving()
{
    DatabaseWriter& writer = sources().db.dbWriter();
    observations_.push_back(stores::observeFor<std::vector<WendrilTask>, AllView>(
        this, writer, [](Database& db) { return ListPageRequests::allOpen().fetchAll(db); },
        [](AllView& page, const std::vector<WendrilTask>& tasks) { page.applyTasks(tasks); },
        "AllView task observation error"));
    // Names change without the tasks changing, so they have their own observation; the rebuild
    // writes them into the rows again.
    observations_.push_back(stores::observeFor<ListPageRequests::Names, AllView>(
        this, writer, [](Database& db) { return ListPageRequests::names(db); },
        [](AllView& page, const ListPageRequests::Names& names) {
            page.names_ = names;
            page.rebuild();
        },
        "AllView meta observation error"));
}

void AllView::applyTasks(const std::vector<WendrilTask>& tasks)
{
    // Has to be read before tasks_ and the answered flag are overwritten below. A first answer
    // that is empty therefore never counts as finishing the last task.
    const bool hadTasks = hasAnswered() && !tasks_.empty();
    // One task, then none, with no sync running gives true; the same emptying during a sync gives
    // false, since the tasks may have gone elsewhere. A second empty answer resets it to false.
    finishFades_ = hadTasks && tasks.empty() && !sources().sync.isSyncing();
    tasks_ = tasks;
    setHasAnswered(true);
    // Built from the new tasks before pruning, because the pruning and the bar both read its
    // available markers.
    index_ = MarkerIndex(tasks_, sources().calendar().locale());
    const MarkerFilter pruned = filter_.pruned(index_.available);
    if (pruned != filter_)
        filter_ = pruned;
    filterBar_->set(index_.available, filter_);
    rebuild();
}

void AllView::rebuild()
{
    if (tasks_.empty()) {
        // The fade belongs to this one emptying; a placeholder shown before
        // keeps how it came.
        showGatedEmptyState(EmptyState::all(), finishFades_);
        publishVisible({});
        return;
    }
    // An empty filter keeps every task: no copy of the list then.
    std::vector<WendrilTask> filtered;
    if (!filter_.isEmpty())
        filtered = index_.filter(tasks_, filter_);
    // Binds to one of two existing vectors without copying. The groups below point into it, so
    // neither vector may change until the items are built.
    const std::vector<WendrilTask>& shown = filter_.isEmpty() ? tasks_ : filtered;
    if (shown.empty()) {
        showEmptyState(EmptyState::noMatchingTasks());
        publishVisible({});
        return;
    }
    // Read once, so grouping and ages in this pass are measured against the same moment.
    const QDateTime now = this->now();
    const Calendar calendar = sources().calendar();
    std::map<AddedBucket, std::vector<const WendrilTask*>> groups;
    for (const WendrilTask& task : shown)
        groups[AddedBuckets::bucket(task.createdAt, now, calendar)].push_back(&task);

    std::vector<LazyTaskList::Item> items;
    // Exact: one header per non-empty group and one row per shown task.
    items.reserve(shown.size() + groups.size());
    QStringList visible;
    visible.reserve(qsizetype(shown.size()));
    const rows::TaskRowConfiguration configuration{rows::TaskRowHeight::Md, true, false, false,
        rows::TimelineDirection::Forward};
    // Section order comes from this list of buckets, and within a bucket tasks keep the order of
    // the query. A bucket without tasks gets no header.
    for (const AddedBucket bucket : AddedBuckets::allCases) {
        const auto group = groups.find(bucket);
        if (group == groups.end())
            continue;
        // The title serves as the header's key too, so changing the wording changes the key.
        items.push_back(headerItem(AddedBuckets::title(bucket), AddedBuckets::title(bucket),
            SectionHeaderView::Options{int(group->second.size()), {}, {}, {}, false, false}, {}, true));
        for (const WendrilTask* shownTask : group->second) {
            const WendrilTask& task = *shownTask;
            RowOptions options;
            options.projectName = names_.projectName(task);
            options.folderName = names_.folderName(task);
            if (bucket == AddedBucket::Older) {
                const QString age = ageText(task, now, calendar);
                LazyTaskList::Item item = taskItem(task, configuration, options);
                // The age sits over the row's trailing edge, not in its
                // hover accessory: it always shows and takes no clicks.
                const auto bind = item.bind;
                // A kind of its own keeps rows that carry an age label from being reused for plain
                // rows, where nothing here would hide the label.
                item.kind += QStringLiteral("/aged");
                // Wraps the copy of the original bind taken above, which fills the row first. The
                // age is captured as text, so it stays as computed until the next rebuild.
                item.bind = [this, bind, age](QWidget* row) {
                    bind(row);
                    // Looked up by name because AgeLabel has no Q_OBJECT of its own to search by.
                    // The unchecked cast relies on no other direct child of the row using that
                    // name.
                    auto* label = static_cast<AgeLabel*>(
                        row->findChild<QWidget*>(QStringLiteral("ageOverlay"), Qt::FindDirectChildrenOnly));
                    if (!label)
                        label = new AgeLabel(design(), age, row);
                    label->label_->setText(age);
                    // A child added to a row that is already on screen stays hidden until it is
                    // shown explicitly.
                    label->show();
                };
                items.push_back(std::move(item));
            } else {
                items.push_back(taskItem(task, configuration, options));
            }
            visible << task.id;
        }
    }
    list()->setItems(std::move(items));
    showList();
    publishVisible(visible);
}

}  // namespace wendril::lists
