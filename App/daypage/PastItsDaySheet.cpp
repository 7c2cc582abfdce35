/*
 * Runs a window-modal sheet that lists the tasks past their day in groups and moves them on,
 * singly or several at once. The store owns the list: a change there reaches listChanged, which
 * trims the selection and rebuilds the items, while a change of selection alone goes through
 * refreshSelection to the rows already built. Chips, row menus and action keys meet in perform; a
 * day picked for several tasks ends in pickBatchDay. Keys are first resolved to an effect without
 * touching the sheet, then carried out. Whether the sheet is open is decided by a flag in the
 * sidebar state.
 */
#include "daypage/PastItsDaySheet.h"

#include "days/DayNavigation.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/Hover.h"
#include "design/Motion.h"
#include "design/Popover.h"
#include "design/SectionHeaderView.h"
#include "design/Shortcuts.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "lists/LazyTaskList.h"
#include "models/ProjectPlacement.h"
#include "models/WendrilTask.h"
#include "pickers/SharedCalendarView.h"
#include "planning/PastItsDay.h"
#include "rows/PastItsDayRow.h"
#include "state/MenuCommands.h"
#include "state/MenuRules.h"
#include "state/SidebarState.h"
#include "stores/PastItsDayStore.h"
#include "stores/TaskStore.h"
#include "sync/SyncEngine.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace wendril::daypage {

using namespace design;

namespace {

// Theme and scheme changes redraw the view.
void redrawOnAppearance(DesignContext& context, QWidget* view)
{
    QObject::connect(&context, &DesignContext::appearanceChanged, view, qOverload<>(&QWidget::update));
}

}  // namespace
using Action = PastItsDay::Action;

// --- keys -----------------------------------------------------------------------------

PastItsDayKeys::Result PastItsDayKeys::resolve(int key, Qt::KeyboardModifiers modifiers, const Situation& situation)
{
    // Keys meant for another window or an open picker are left alone, Escape included, so Escape
    // there does not close the sheet.
    if (!situation.isOwnWindow || situation.isPickerOpen)
        return {};
    // The comparisons below are exact, so other bits have to go first: on macOS Qt sets the keypad
    // bit on the arrow keys, and a plain Down would not match.
    const Qt::KeyboardModifiers mods
        = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const int step = key == Qt::Key_Down ? 1 : -1;
        if (mods == Qt::NoModifier)
            return {Effect::Move, step, {}};
        if (mods == Qt::ShiftModifier)
            return {Effect::Extend, step, {}};
        // Ctrl+Up does not ask for a selection, unlike the letter keys. With none, perform returns
        // at once and the key is still used up.
        if (key == Qt::Key_Up && mods == Qt::ControlModifier)
            return {Effect::Today, 0, Action::Today};
        return {};
    }
    case Qt::Key_Escape: return {Effect::Close, 0, {}};
    default: break;
    }
    if (key == Qt::Key_Z && mods == (Qt::ShiftModifier | Qt::ControlModifier))
        return {Effect::Redo, 0, {}};
    if (key == Qt::Key_A && mods == Qt::ControlModifier)
        return {Effect::SelectAll, 0, {}};
    if (key == Qt::Key_Z && mods == Qt::ControlModifier)
        return {Effect::Undo, 0, {}};
    // Past this point come plain letters alone. Qt's codes for A to Z are those of the capital
    // letters, so Key_T becomes T and then t for the lookup.
    if (mods != Qt::NoModifier || key < Qt::Key_A || key > Qt::Key_Z)
        return {};
    const std::optional<Action> action = PastItsDay::Actions::forKey(QString(QChar(key)).toLower());
    // A letter whose action cannot run now ends like an unknown letter, with the default result.
    if (!action || !situation.hasSelection || (*action == Action::LetGo && !situation.canLetGo))
        return {};
    return {Effect::Act, 0, action};
}

// --- footer chip ----------------------------------------------------------------------

PastItsDayFooterChip::PastItsDayFooterChip(DesignContext& context, Action action, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , action_(action)
    , hover_(new HoverFade(this, context))
{
    setObjectName(QStringLiteral("footerChip"));
    setText(PastItsDay::Actions::label(action));
    setAccessibleName(action == Action::Today ? QStringLiteral("Add to Today") : PastItsDay::Actions::label(action));
    setAccessibleDescription(QStringLiteral("Key ") + PastItsDay::Actions::keyLabel(action));
    setToolTip(rows::PastItsDayRow::chipHelp(action));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    redrawOnAppearance(context, this);
}

// The widths here are those paintEvent draws by, so the two have to change together. A label of 40
// and a key of 7 give 12 + 40 + 4 + 2 + 7 + 12 = 77, with the key drawn from 58.
QSize PastItsDayFooterChip::sizeHint() const
{
    const int label = QFontMetrics(DSFont::smMedium()).horizontalAdvance(text());
    const int key = QFontMetrics(DSFont::xsRegular()).horizontalAdvance(PastItsDay::Actions::keyLabel(action_));
    return {12 + label + 4 + 2 + key + 12, 26};
}

void PastItsDayFooterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const double lit = isEnabled() ? hover_->amount() : 0.0;
    const ThemePalette& palette = context_.palette();
    QPainterPath capsule;
    // Half a pixel in on each side, so the 1 wide line falls on whole pixels. At a height of 26
    // the frame is 25 high and the ends are rounded by 12.5.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    painter.setPen(QPen(hoverMix(context_.color(palette.borderSubtle), context_.color(palette.borderDefault), lit), 1));
    painter.drawPath(capsule);
    painter.setFont(DSFont::smMedium());
    painter.setPen(hoverMix(context_.color(palette.textSecondary), context_.color(palette.textPrimary), lit));
    const int label = painter.fontMetrics().horizontalAdvance(text());
    painter.drawText(QRect(12, 0, label + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.setFont(DSFont::xsRegular());
    painter.setPen(context_.color(palette.textTertiary));
    painter.drawText(QRect(12 + label + 6, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
        PastItsDay::Actions::keyLabel(action_));
}

// --- the sheet ------------------------------------------------------------------------------

namespace {

QLabel* label(const QString& text, const QFont& font, DesignContext& context, SchemePair ThemePalette::* role,
    QWidget* parent)
{
    auto* line = new QLabel(text, parent);
    line->setFont(font);
    design::colourWidget(line, context, {{QPalette::WindowText, role}});
    return line;
}

}  // namespace

// The header and footer are built once and stay; rebuildList later swaps what is in the body and
// updates the texts.
PastItsDaySheet::PastItsDaySheet(Sources sources, DesignContext& context, QWidget* parent)
    : QDialog(parent)
    , sources_(std::move(sources))
    , context_(context)
{
    setObjectName(QStringLiteral("PastItsDaySheet"));
    setWindowTitle(PastItsDay::title);
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 24, 12);
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = label(PastItsDay::title, DSFont::lgSemibold(), context_, &ThemePalette::textPrimary, this);
    design::setAccessibleRole(title, QAccessible::Heading);
    titles->addWidget(title);
    summary_ = label(QString(), DSFont::smRegular(), context_, &ThemePalette::textSecondary, this);
    summary_->setWordWrap(true);
    titles->addWidget(summary_);
    header->addLayout(titles, 1);
    auto* close = new SymbolButton(QStringLiteral("xmark"), 14, context_.roleColor(&ThemePalette::textSecondary), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    tooltip(close, QStringLiteral("Close (Esc)"));
    iconButtonHover(close, context_);
    // The button clears the flag and nothing more; the connection to the flag below then closes
    // the dialog.
    connect(close, &QAbstractButton::clicked, this, [this] { sources_.sidebar.setPastItsDayPresented(false); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(body_, 1);

    footer_ = new QWidget(this);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setAutoFillBackground(true);
    design::colourWidget(footer_, context_, {{QPalette::Window, &ThemePalette::bgSecondary}});
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(24, 16, 24, 16);
    footerRow->setSpacing(8);
    status_ = label(QString(), DSFont::smRegular(), context_, &ThemePalette::textSecondary, footer_);
    status_->setObjectName(QStringLiteral("footerStatus"));
    // Lets the status shrink below the length of its text, so the chips keep their width.
    status_->setMinimumWidth(40);
    footerRow->addWidget(status_, 1);
    footerRow->addSpacing(8);
    for (Action action : PastItsDay::Actions::allCases) {
        auto* chip = new PastItsDayFooterChip(context_, action, footer_);
        connect(chip, &QAbstractButton::clicked, this,
            [this, action] { perform(action, orderedSelection(), true); });
        chips_.append(chip);
        footerRow->addWidget(chip);
    }
    column->addWidget(footer_);

    stores::PastItsDayStore& store = sources_.pastItsDay;
    // Comes before the connection, so a change sent during this call does not reach a half-built
    // sheet. The first list is taken by hand at the end.
    store.keepList();
    connect(&store, &stores::PastItsDayStore::groupsChanged, this, &PastItsDaySheet::listChanged);
    // The other half of closing: whoever clears the flag, the dialog goes from here. QDialog's own
    // reject is called, as the sheet's would only ask the flag again.
    connect(&sources_.sidebar, &SidebarState::isPastItsDayPresentedChanged, this, [this] {
        if (!sources_.sidebar.isPastItsDayPresented() && isVisible())
            QDialog::reject();
    });
    // listChanged compares against these ids to see the list empty or fill, so they must be set
    // before the first change.
    shownIds_ = orderedIds();
    rebuildList();
}

// Left to QWidget, the list would be deleted after this class's members are gone, and the picker
// signal would write to pickerTaskId_ too late.
PastItsDaySheet::~PastItsDaySheet()
{
    // The rows go while the sheet still is: a row with an open picker
    // reports the picker closing.
    delete list_;
}

QStringList PastItsDaySheet::orderedIds() const
{
    return sources_.pastItsDay.orderedIds();
}

QStringList PastItsDaySheet::orderedSelection() const
{
    return selection_.ordered(orderedIds());
}

// With the flag set this only clears it; the flag's signal then comes back through the
// constructor's connection and ends the dialog.
void PastItsDaySheet::reject()
{
    // Only the application state's flag closes the sheet.
    if (sources_.sidebar.isPastItsDayPresented())
        sources_.sidebar.setPastItsDayPresented(false);
    else
        QDialog::reject();
}

void PastItsDaySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Remembers whether the sheet opened on an empty list, so that listChanged fades in the finish
    // only for a list cleared while it was open.
    wasFinished_ = sources_.pastItsDay.groups().empty();
    // The monitor lives while the sheet is shown, hideEvent ends it, and the check keeps a second
    // from being added.
    if (!keyMonitor_) {
        keyMonitor_ = EventMonitor::keyDown([this](QKeyEvent* key, QWidget* window) {
            return handleKey(key->key(), key->modifiers(), window);
        });
    }
}

void PastItsDaySheet::hideEvent(QHideEvent* event)
{
    keyMonitor_.reset();
    QDialog::hideEvent(event);
}

void PastItsDaySheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgPrimary));
}

QList<rows::PastItsDayRow*> PastItsDaySheet::rows() const
{
    QList<rows::PastItsDayRow*> built;
    if (!list_)
        return built;
    for (QWidget* widget : list_->liveWidgets())
        if (auto* row = qobject_cast<rows::PastItsDayRow*>(widget))
            built << row;
    // The live widgets are sorted into list order. An id the list no longer has gives an empty
    // index, which sorts before every number.
    std::sort(built.begin(), built.end(), [this](rows::PastItsDayRow* a, rows::PastItsDayRow* b) {
        return list_->indexOf(a->task().id) < list_->indexOf(b->task().id);
    });
    return built;
}

// Null for a listed task too, while its row has not been built.
rows::PastItsDayRow* PastItsDaySheet::row(const QString& id) const
{
    return list_ ? qobject_cast<rows::PastItsDayRow*>(list_->widgetFor(id)) : nullptr;
}

PastItsDayFooterChip* PastItsDaySheet::chip(Action action) const
{
    for (PastItsDayFooterChip* chip : chips_)
        if (chip->action() == action)
            return chip;
    return nullptr;
}

void PastItsDaySheet::rebuildList()
{
    const stores::PastItsDayStore& store = sources_.pastItsDay;
    delete finish_;
    const int count = int(store.tasks().size());
    summary_->setVisible(count > 0);
    summary_->setText(PastItsDay::summary(count) + QStringLiteral(" Give each a new day, move it to Someday, or let it go."));
    if (store.groups().empty()) {
        if (list_) {
            list_->setItems({});
            list_->hide();
        }
        EmptyStateView::Options options;
        options.fadesIn = finishFades_;
        options.fillsSpace = true;
        options.bottomInset = 24;
        finish_ = new EmptyStateView(context_, EmptyState::pastItsDayClear(), options, this);
        body_->addWidget(finish_);
        refreshFooter();
        return;
    }
    // Made with the first tasks, so list_ is null until then and its users check for it.
    if (!list_) {
        list_ = new lists::LazyTaskList(this);
        list_->setObjectName(QStringLiteral("pastItsDayList"));
        body_->addWidget(list_);
    }
    // Rows are built as they come near the viewport; each is made afresh
    // with the task, names and selection of the moment it is built.
    std::vector<lists::LazyTaskList::Item> items;
    // One item for each task, one header for each group and the end spacer: 5 tasks in 2 groups
    // make 8.
    items.reserve(store.tasks().size() + store.groups().size() + 1);
    const auto lookup = [](const QHash<QString, QString>& names, const QString& id) {
        return names.contains(id) ? std::optional(names.value(id)) : std::nullopt;
    };
    for (const PastItsDay::DayGroup& group : store.groups()) {
        SectionHeaderView::Options options;
        options.count = int(group.tasks.size());
        lists::LazyTaskList::Item header;
        header.key = QStringLiteral("header:") + group.day;
        header.height = 32;
        header.isHeader = true;
        header.outline = QStringLiteral("%1 (%2)").arg(group.title).arg(group.tasks.size());
        header.make = [this, title = group.title, options](QWidget* parent) {
            return new SectionHeaderView(context_, title, options, parent);
        };
        items.push_back(std::move(header));
        for (const WendrilTask& task : group.tasks) {
            const std::optional<QString> projectName = lookup(store.projectNames(), task.id);
            const std::optional<QString> folderName = lookup(store.folderNames(), task.id);
            lists::LazyTaskList::Item item;
            item.key = task.id;
            item.outline = task.id;
            // The list needs the height before the row exists, so it is worked out from the same
            // names the row is later built with. If the two differed, the rows would not fit their
            // places.
            item.height = rows::TaskRowText::rowHeight(rows::PastItsDayRow::configuration(), projectName, folderName);
            // Task and names are copied in, since the store may have changed its groups by the
            // time the row is built; makeRow reads the selection only when it runs.
            item.make = [this, task, projectName, folderName](QWidget* parent) {
                return makeRow(task, projectName, folderName, parent);
            };
            items.push_back(std::move(item));
        }
    }
    // The list's bottom inset.
    lists::LazyTaskList::Item end;
    end.key = QStringLiteral("end");
    end.height = 8;
    end.make = [](QWidget* parent) { return new QWidget(parent); };
    items.push_back(std::move(end));
    list_->setItems(std::move(items));
    list_->show();
    refreshFooter();
}

QWidget* PastItsDaySheet::makeRow(const WendrilTask& task, const std::optional<QString>& projectName,
    const std::optional<QString>& folderName, QWidget* parent)
{
    const QString id = task.id;
    const rows::RowContext rowContext{context_, sources_.dates.days.clock, sources_.dates.days.calendar,
        &sources_.followUps, &sources_.actions, &sources_.drops};
    rows::PastItsDayRow::Callbacks callbacks;
    callbacks.onTap = [this, id](Qt::KeyboardModifiers modifiers) { tap(id, modifiers); };
    callbacks.onChip = [this, id](Action action) { perform(action, {id}, false); };
    // The menu acts on the whole selection when its row is one of several selected. With A and B
    // selected, Someday on A moves both, and on C only C.
    callbacks.onMenu = [this, id](Action action) {
        if (selection_.contains(id) && selection_.count() > 1)
            perform(action, orderedSelection(), true);
        else
            perform(action, {id}, false);
    };
    const bool selected = selection_.contains(id);
    auto* row = new rows::PastItsDayRow(rowContext, sources_.dates, task, projectName, folderName, selected,
        callbacks, selected && selection_.count() > 1 ? selection_.count() : 1, parent);
    // Closing clears the id only if it is still this row's. When B's picker opens before A reports
    // closing, B's id stays.
    connect(row, &rows::PastItsDayRow::pickerPresentedChanged, this, [this, id](bool presented) {
        if (presented)
            pickerTaskId_ = id;
        else if (pickerTaskId_ == id)
            pickerTaskId_.reset();
    });
    return row;
}

void PastItsDaySheet::listChanged()
{
    const QStringList ids = orderedIds();
    selection_.prune(ids);
    // A single task given a new day through its row's picker has now left the list. The neighbour
    // noted by perform is selected, unless something else is selected by now or the neighbour has
    // gone too.
    if (pickerFollowUp_ && !ids.contains(pickerFollowUp_->taskId)) {
        const PickerFollowUp followUp = *pickerFollowUp_;
        pickerFollowUp_.reset();
        if (selection_.isEmpty() && followUp.next && ids.contains(*followUp.next))
            selection_.select(*followUp.next);
    }
    const bool empty = sources_.pastItsDay.groups().empty();
    const bool wasEmpty = shownIds_.isEmpty();
    // The finish fades in only if the list was not finished, is empty now and no sync is running,
    // so a list emptied during a sync appears without the fade. Before the first show wasFinished_
    // has no value, and nothing is noted.
    if (empty != wasEmpty && wasFinished_) {
        finishFades_ = !*wasFinished_ && empty && !sources_.sync.isSyncing();
        wasFinished_ = empty;
    }
    shownIds_ = ids;
    // A row that left with its picker open could leave its id behind, and handleKey would then
    // pass on every key.
    if (pickerTaskId_ && !ids.contains(*pickerTaskId_))
        pickerTaskId_.reset();
    rebuildList();
}

// Only the built rows are changed here; a row built later takes its state from makeRow.
void PastItsDaySheet::refreshSelection()
{
    const bool several = selection_.count() > 1;
    for (rows::PastItsDayRow* row : rows()) {
        const bool selected = selection_.contains(row->task().id);
        row->setSelected(selected);
        row->setMenuCount(several && selected ? selection_.count() : 1);
    }
    // A new anchor row comes into view with the least scrolling that shows
    // it, eased over 0.1 s; losing the anchor scrolls nothing.
    const std::optional<QString> anchorId = selection_.anchor();
    if (anchorId != scrolledToAnchor_) {
        scrolledToAnchor_ = anchorId;
        if (list_ && anchorId)
            scrollListTo(*anchorId);
    }
    refreshFooter();
}

lists::LazyTaskList* PastItsDaySheet::list() const
{
    return list_;
}

void PastItsDaySheet::scrollListTo(const QString& id)
{
    const std::optional<int> index = list_->indexOf(id);
    if (!index)
        return;
    QScrollBar* bar = list_->verticalScrollBar();
    const int top = list_->offsetOf(*index);
    const int bottom = top + list_->items()[size_t(*index)].height;
    const int view = list_->viewport()->height();
    // A running scroll counts from where it will end, not where it is, so quick steps with the
    // arrow keys add up.
    const int from = listScroll_ ? listScroll_->endValue().toInt() : bar->value();
    int to = from;
    // Moves only as far as needed. With a view of 300 at 100, a row from 380 to 420 gives min(380,
    // 120) = 120, and a row at 60 gives 60. For a row taller than the view the top wins.
    if (top < from)
        to = top;
    else if (bottom > from + view)
        to = std::min(top, bottom - view);
    if (listScroll_)
        listScroll_->stop();
    if (to == bar->value())
        return;
    listScroll_ = Motion::animate(list_, context_, bar->value(), to, DSAnimation::fastAnimation.milliseconds,
        QEasingCurve(QEasingCurve::InOutQuad), [bar](const QVariant& value) { bar->setValue(value.toInt()); });
}

QString PastItsDaySheet::footerStatus() const
{
    if (receipt_)
        return *receipt_ + QLatin1Char(' ') + Shortcuts::caps(ShortcutId::Undo).join(QLatin1Char('+'))
            + QStringLiteral(" undoes it.");
    return footerStatusShort();
}

// The first that applies wins: receipt, count of the selection, hint. With no receipt, selection
// or tasks the line is empty.
QString PastItsDaySheet::footerStatusShort() const
{
    if (receipt_)
        return *receipt_;
    if (!selection_.isEmpty())
        return QStringLiteral("%1 selected").arg(selection_.count());
    if (!sources_.pastItsDay.tasks().empty())
        return QStringLiteral("Click a task, or %1 for all.")
            .arg(Shortcuts::caps(ShortcutId::SelectAll).join(QLatin1Char('+')));
    return {};
}

void PastItsDaySheet::refreshFooter()
{
    const bool hasGroups = !sources_.pastItsDay.groups().empty();
    // After the last task has gone the footer stays for the receipt and its undo hint, with the
    // chips hidden.
    footer_->setVisible(hasGroups || receipt_);
    // A label width of 50 or less is not relied on, as before the first layout, and 300 is taken
    // in its place. The accessible name below carries the long text in both cases.
    const QString full = footerStatus();
    // The long text when it fits, else the short one.
    const int room = status_->width() > 50 ? status_->width() : 300;
    status_->setText(QFontMetrics(status_->font()).horizontalAdvance(full) <= room ? full : footerStatusShort());
    status_->setAccessibleName(full);
    const bool any = !selection_.isEmpty();
    for (PastItsDayFooterChip* chip : std::as_const(chips_)) {
        chip->setVisible(hasGroups);
        // One selected task that can be let go is enough for that chip; the others need a
        // selection alone.
        chip->setEnabled(any && (chip->action() != Action::LetGo || canLetGo(orderedSelection())));
    }
}

void PastItsDaySheet::setReceipt(const QString& sentence)
{
    // The receipt stays until a click on a row, a key that changes the selection, undo or redo
    // clears it, or another replaces it.
    receipt_ = sentence;
    context_.announce(this, sentence);
    refreshFooter();
}

void PastItsDaySheet::tap(const QString& id, Qt::KeyboardModifiers modifiers)
{
    receipt_.reset();
    // The user has chosen a row, so the neighbour noted for an open picker no longer counts.
    pickerFollowUp_.reset();
    if (modifiers & Qt::ControlModifier)
        selection_.toggle(id);
    else if (modifiers & Qt::ShiftModifier)
        selection_.extend(id, orderedIds());
    else
        selection_.select(id);
    refreshSelection();
}

bool PastItsDaySheet::canLetGo(const QStringList& ids) const
{
    for (const WendrilTask& task : sources_.pastItsDay.tasks())
        if (ids.contains(task.id) && !rows::PastItsDayRow::refusesLetGo(task))
            return true;
    return false;
}

void PastItsDaySheet::perform(Action action, const QStringList& ids, bool movingSelection)
{
    if (ids.isEmpty())
        return;
    stores::TaskStore& store = sources_.dates.tasks;
    // Taken before any write: the store may change its list during the call, and the next row has
    // to be found in the order that still holds the leaving tasks.
    const QStringList listed = orderedIds();
    // This branch only opens a picker and writes nothing. Several tasks share one picker at the
    // footer chip; a single task uses the picker of its own row.
    if (action == Action::NewDay) {
        if (ids.size() > 1)
            return openBatchPicker(ids);
        if (movingSelection)
            pickerFollowUp_ = PickerFollowUp{ids.front(), ListSelection::successor({ids.front()}, listed)};
        // The row may not be built yet: it is once it shows.
        if (list_) {
            // A running scroll would move the list on after the jump, so it is stopped first.
            if (listScroll_)
                listScroll_->stop();
            list_->scrollToKey(ids.front());
        }
        // The jump above is what gets the row built; without a row no picker opens.
        if (rows::PastItsDayRow* target = row(ids.front())) {
            pickerTaskId_ = ids.front();
            target->setPickerPresented(true);
        }
        return;
    }
    // The receipt counts what the write changed; a failed write says why.
    int changed = 0;
    // Makes 1 or 0 of a single result: an error and a change that altered nothing both count 0,
    // after the result has been passed to showRefusal.
    const auto single = [this](const stores::TaskStore::TaskResult& result) {
        showRefusal(sources_.dates.toasts, result);
        const auto* change = std::get_if<TaskWrites::Change>(&result);
        return change && change->changed ? 1 : 0;
    };
    switch (action) {
    case Action::Today:
        // One task goes through a call that can say why it failed; the batch call gives back a
        // count alone.
        if (ids.size() == 1) {
            const stores::TaskStore::PlaceOutcome outcome = store.addToTodayTellingWhy(ids.front());
            showRefusal(sources_.dates.toasts, outcome.error);
            changed = outcome.result == stores::TaskStore::PlaceResult::Failed
                    || outcome.result == stores::TaskStore::PlaceResult::Unchanged
                ? 0
                : 1;
        } else {
            changed = store.batchAddToToday(ids);
        }
        break;
    case Action::Someday:
        changed = ids.size() == 1 ? single(store.moveToSomeday(ids.front())) : store.batchMoveToSomeday(ids);
        break;
    case Action::LetGo:
        changed = ids.size() == 1 ? single(store.cancelTask(ids.front())) : store.batchCancel(ids);
        break;
    case Action::NewDay: break;
    }
    if (changed < 1)
        return;
    if (movingSelection) {
        const QSet<QString> leaving(ids.begin(), ids.end());
        // By now listChanged may have pruned the selection, so the next row is found from the old
        // order. With nothing left to move to, the selection is cleared.
        if (const std::optional<QString> next = ListSelection::successor(leaving, listed))
            selection_.select(*next);
        else
            selection_.clear();
        refreshSelection();
    }
    setReceipt(PastItsDay::receipt(action, changed));
}

void PastItsDaySheet::openBatchPicker(const QStringList& ids)
{
    // Kept apart from the selection, so the day goes to the tasks the picker was opened for.
    batchPickerIds_ = ids;
    pickers::SharedCalendarView::Options options;
    options.keyboardNavEnabled = true;
    auto* calendar = new pickers::SharedCalendarView(sources_.dates.days, context_, options);
    calendar->onSelectDate = [this](const QDateTime& day, Qt::KeyboardModifiers) { pickBatchDay(day); };
    delete batchPicker_;
    batchPicker_ = new Popover(context_, calendar, this);
    // Deletion waits for the event loop, as this runs within the popover's own signal.
    connect(batchPicker_, &Popover::closed, this, [this] {
        if (batchPicker_)
            batchPicker_->deleteLater();
    });
    batchPicker_->open(chip(Action::NewDay), Popover::Edge::Bottom);
}

void PastItsDaySheet::pickBatchDay(const QDateTime& day)
{
    const QStringList ids = batchPickerIds_;
    // Emptied first, so a second pick from the same calendar ends at the check below and writes
    // nothing.
    batchPickerIds_.clear();
    if (batchPicker_) {
        batchPicker_->close();
        batchPicker_->deleteLater();
    }
    if (ids.isEmpty())
        return;
    const QStringList listed = orderedIds();
    const int changed = sources_.dates.tasks.batchNominate(ids, day);
    if (changed < 1)
        return;
    const QSet<QString> leaving(ids.begin(), ids.end());
    if (const std::optional<QString> next = ListSelection::successor(leaving, listed))
        selection_.select(*next);
    else
        selection_.clear();
    refreshSelection();
    setReceipt(PastItsDay::receipt(Action::NewDay, changed));
}

bool PastItsDaySheet::handleKey(int key, Qt::KeyboardModifiers modifiers, QWidget* window)
{
    PastItsDayKeys::Situation situation;
    situation.isOwnWindow = window == this;
    // The row pickers report through pickerTaskId_; the shared one is asked directly.
    situation.isPickerOpen = pickerTaskId_.has_value() || (batchPicker_ && batchPicker_->isVisible());
    situation.hasSelection = !selection_.isEmpty();
    situation.canLetGo = canLetGo(orderedSelection());
    const PastItsDayKeys::Result result = PastItsDayKeys::resolve(key, modifiers, situation);
    using Effect = PastItsDayKeys::Effect;
    switch (result.effect) {
    case Effect::PassOn: return false;
    case Effect::Move:
    case Effect::Extend:
        receipt_.reset();
        pickerFollowUp_.reset();
        if (result.effect == Effect::Move)
            selection_.move(result.step, orderedIds());
        else
            selection_.extend(result.step, orderedIds());
        refreshSelection();
        return true;
    case Effect::Today: perform(Action::Today, orderedSelection(), true); return true;
    case Effect::Close: sources_.sidebar.setPastItsDayPresented(false); return true;
    case Effect::Redo:
        receipt_.reset();
        refreshFooter();
        sources_.menus.commandRedo();
        return true;
    case Effect::SelectAll:
        receipt_.reset();
        pickerFollowUp_.reset();
        selection_.selectAll(orderedIds());
        refreshSelection();
        return true;
    case Effect::Undo:
        // Cleared before the undo, since the receipt speaks of the change about to be taken back.
        receipt_.reset();
        refreshFooter();
        sources_.menus.commandUndo();
        return true;
    // resolve gives Act only together with an action, so the value is there.
    case Effect::Act: perform(*result.action, orderedSelection(), true); return true;
    }
    return false;
}

}  // namespace wendril::daypage
