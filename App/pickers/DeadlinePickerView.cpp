/*
 * Builds the card in which a task's deadline is set, moved or cleared. Typing goes through
 * parseDeadlineSearch to readTypedDay, and refreshSections then shows either the suggestions or
 * the quick rows with the calendar. Every choice, by click, Return or calendar, ends in
 * setDeadline, which writes to the task store and dismisses the picker. While the picker is shown,
 * a key monitor passes keys to handleKey first, which takes a key by returning true. The
 * highlighted quick row, the selected suggestion and whether the calendar has the keys decide what
 * Return and the arrows do.
 */
#include "pickers/DeadlinePickerView.h"

#include "days/DayNavigation.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EventMonitors.h"
#include "models/ActivityLog.h"
#include "models/WendrilTask.h"
#include "pickers/PickerFrame.h"
#include "pickers/SharedCalendarView.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "stores/TaskStore.h"
#include "viewlogic/ToastManager.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::pickers {

// Single days are tested before the ranges, so the plural wordings never meet a 1. Three days back
// is "Overdue by 3 days", six ahead "Due in 6 days", and from the seventh the date is written. By
// the test for six, just 2 to 6 are left.
QString relativeDeadlineText(const QDateTime& deadline, const QDateTime& now, const Calendar& calendar)
{
    const int days = DayNavigation::daysFromActiveDay(deadline, now, calendar);
    if (days == -1)
        return QStringLiteral("Overdue by 1 day");
    if (days == 0)
        return QStringLiteral("Due today");
    if (days == 1)
        return QStringLiteral("Due tomorrow");
    if (days <= -2)
        return QStringLiteral("Overdue by %1 days").arg(-days);
    if (days <= 6)
        return QStringLiteral("Due in %1 days").arg(days);
    return QStringLiteral("Due ") + calendar.format(deadline, QStringLiteral("d MMM"));
}

DeadlinePickerView::DeadlinePickerView(DatePickerSources sources, design::DesignContext& context,
    const WendrilTask& task, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , task_(task)
    , onDismiss_(std::move(onDismiss))
{
    setAccessibleName(QStringLiteral("Deadline"));
    setFixedWidth(pickerWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Worked out once and captured by value, so the flag and the label agree for as long as the
    // picker is open.
    const bool overdue = task_.isOverdue(sources_.days.clock.now(), sources_.days.calendar());
    auto* header = new QWidget(this);
    header->setFixedHeight(36);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 0, 12, 0);
    headerRow->setSpacing(8);
    design::ColorFn flagColor = [this, overdue] {
        if (!task_.dueAt)
            return context_.color(context_.palette().textSecondary);
        return overdue ? context_.color(context_.palette().accentDanger)
                       : context_.color(context_.palette().accentPrimary);
    };
    headerRow->addWidget(new design::SymbolView(QStringLiteral("flag.fill"), 14, flagColor));
    if (task_.dueAt)
        headerLabel_ = new design::ElidedLabel(
            relativeDeadlineText(*task_.dueAt, sources_.days.clock.now(), sources_.days.calendar()),
            design::DSFont::smSemibold(),
            overdue ? context_.roleColor(&ThemePalette::dangerText) : context_.roleColor(&ThemePalette::textPrimary));
    else
        headerLabel_ = new design::ElidedLabel(
            QStringLiteral("Set deadline"), design::DSFont::mdMedium(), context_.roleColor(&ThemePalette::textSecondary));
    headerRow->addWidget(headerLabel_, 1);
    closeButton_ = new design::SymbolButton(QStringLiteral("xmark"), 10, context_.roleColor(&ThemePalette::textTertiary));
    closeButton_->setFixedSize(20, 20);
    closeButton_->setAccessibleName(QStringLiteral("Close deadline picker"));
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setCursor(Qt::PointingHandCursor);
    connect(closeButton_, &QAbstractButton::clicked, this, &DeadlinePickerView::dismiss);
    headerRow->addWidget(closeButton_);
    column->addWidget(header);
    column->addWidget(new PickerDivider(context_));

    const SearchHeader search =
        makeSearchHeader(context_, QStringLiteral("magnifyingglass"), QStringLiteral("When"), QString(), this, 12);
    // The picker's own header already has a close button.
    search.close->hide();
    searchField_ = search.field;
    // textEdited comes from the user's edits alone. Code that changes the text, as Escape does in
    // handleKey, has to call parseDeadlineSearch itself.
    connect(searchField_, &QLineEdit::textEdited, this, &DeadlinePickerView::parseDeadlineSearch);
    column->addWidget(search.widget);
    column->addWidget(new PickerDivider(context_));

    suggestionsBox_ = new QWidget(this);
    suggestionsLayout_ = new QVBoxLayout(suggestionsBox_);
    suggestionsLayout_->setContentsMargins(0, 4, 0, 4);
    suggestionsLayout_->setSpacing(0);
    column->addWidget(suggestionsBox_);

    // Ties a row to its focus value. Hovering only moves the highlight; clicking also chooses. The
    // order of the calls is the order in rows_, so rows have to be made from top to bottom.
    auto makeRow = [this](const QString& icon, auto iconRole, const QString& label, auto labelRole,
                       DeadlinePickerFocus focus) {
        auto* row = new HoverablePickerRow(
            context_, icon, context_.roleColor(iconRole), label, context_.roleColor(labelRole));
        row->onHoverChange = [this, focus](bool entered) {
            if (entered)
                mouseDidHover(focus);
        };
        connect(row, &QAbstractButton::clicked, this, [this, focus] {
            // activateCurrentFocus acts on focus_, which may still name another row when the click
            // comes.
            focus_ = focus;
            activateCurrentFocus();
        });
        rows_.emplace_back(focus, row);
        return row;
    };
    quickBox_ = new QWidget(this);
    auto* quick = new QVBoxLayout(quickBox_);
    quick->setContentsMargins(0, 0, 0, 0);
    quick->setSpacing(0);
    auto* options = new QWidget(quickBox_);
    auto* optionRows = new QVBoxLayout(options);
    optionRows->setContentsMargins(0, 4, 0, 4);
    optionRows->setSpacing(0);
    optionRows->addWidget(makeRow(QStringLiteral("calendar"), &ThemePalette::accentStar, QStringLiteral("Today"),
        &ThemePalette::textPrimary, DeadlinePickerFocus::Today));
    optionRows->addWidget(makeRow(QStringLiteral("calendar"), &ThemePalette::accentPrimary, QStringLiteral("Tomorrow"),
        &ThemePalette::textPrimary, DeadlinePickerFocus::Tomorrow));
    optionRows->addWidget(makeRow(QStringLiteral("calendar"), &ThemePalette::accentPrimary, QStringLiteral("Next week"),
        &ThemePalette::textPrimary, DeadlinePickerFocus::NextWeek));
    optionRows->addWidget(makeRow(QStringLiteral("calendar"), &ThemePalette::textSecondary, QStringLiteral("In 2 weeks"),
        &ThemePalette::textPrimary, DeadlinePickerFocus::InTwoWeeks));
    quick->addWidget(options);
    quick->addWidget(new PickerDivider(context_));
    calendar_ = new SharedCalendarView(sources_.days, context_, {task_.dueAt, true, false}, quickBox_);
    // The modifiers are dropped: a deadline is just a day here.
    calendar_->onSelectDate = [this](const QDateTime& day, Qt::KeyboardModifiers) { setDeadline(day); };
    quick->addWidget(calendar_);
    column->addWidget(quickBox_);

    column->addWidget(new PickerDivider(context_));
    // Without a deadline there is no Clear row, so row() gives null for it. handleKey tells
    // moveDeadlineFocus the same condition, which keeps the arrows in step with the rows that
    // exist.
    if (task_.dueAt) {
        auto* clearBox = new QWidget(this);
        auto* clearColumn = new QVBoxLayout(clearBox);
        clearColumn->setContentsMargins(0, 4, 0, 4);
        clearColumn->addWidget(makeRow(QStringLiteral("xmark.circle"), &ThemePalette::textSecondary,
            QStringLiteral("Clear deadline"), &ThemePalette::textSecondary, DeadlinePickerFocus::Clear));
        column->addWidget(clearBox);
    }
    // Both calls need the search field, the two boxes and the rows, so they come last.
    refreshSections();
    setFocusValue(focus_);
}

DeadlinePickerView::~DeadlinePickerView() = default;

QString DeadlinePickerView::headerText() const
{
    return headerLabel_->text();
}

HoverablePickerRow* DeadlinePickerView::row(DeadlinePickerFocus focus) const
{
    for (const auto& [which, row] : rows_)
        if (which == focus)
            return row;
    return nullptr;
}

// None clears the deadline. The result of the update goes to showRefusal, and the picker closes
// whether or not the store accepted the change.
void DeadlinePickerView::setDeadline(const std::optional<QDateTime>& date)
{
    showRefusal(sources_.toasts, sources_.tasks.updateDueAt(task_.id, date, ActivityLog::Actor::user));
    dismiss();
}

void DeadlinePickerView::dismiss()
{
    if (dismissed_)
        return;
    // Set before the callback runs, so a dismiss that comes back through it returns at once. It
    // also keeps showEvent from adding a key monitor again.
    dismissed_ = true;
    retireMonitor(keyMonitor_);
    if (onDismiss_)
        onDismiss_();
}

// Counts from the active day, which need not be the date on the clock. Days are added to the date
// and only then turned into a start of day, so a change of clock time in between does not shift
// the result. Clear shares Today's answer merely to complete the switch; activateCurrentFocus
// handles it before asking.
QDateTime DeadlinePickerView::quickDate(DeadlinePickerFocus focus) const
{
    const Calendar calendar = sources_.days.calendar();
    const QDate today = calendar.day(DayNavigation::activeDay(sources_.days.clock.now(), calendar));
    switch (focus) {
    case DeadlinePickerFocus::Tomorrow:
        return calendar.startOfDay(today.addDays(1));
    case DeadlinePickerFocus::NextWeek:
        return calendar.startOfDay(nextMondayAfter(today));
    case DeadlinePickerFocus::InTwoWeeks:
        return calendar.startOfDay(today.addDays(14));
    case DeadlinePickerFocus::Today:
    case DeadlinePickerFocus::Clear:
        break;
    }
    return calendar.startOfDay(today);
}

void DeadlinePickerView::activateCurrentFocus()
{
    if (focus_ == DeadlinePickerFocus::Clear)
        setDeadline(std::nullopt);
    else
        setDeadline(quickDate(focus_));
}

void DeadlinePickerView::parseDeadlineSearch(const QString& text)
{
    suggestions_ = readTypedDay(DateReader::Deadline, text, sources_.days.clock.now(), sources_.days.calendar());
    // The new list may be shorter than the old one, so the old index cannot be kept.
    selectedSuggestion_ = 0;
    // True for a text like "xyz" that gives no day, false for an empty or blank field. Return then
    // does nothing, where it would otherwise set the highlighted quick row.
    typedWithoutADay_ = suggestions_.empty() && !text.trimmed().isEmpty();
    refreshSections();
}

void DeadlinePickerView::refreshSections()
{
    // The old rows are deleted once control is back in the event loop. The list is cleared right
    // away, so no later highlight reaches them.
    for (HoverablePickerRow* row : suggestionRows_)
        row->deleteLater();
    suggestionRows_.clear();
    const bool listing = !searchField_->text().isEmpty() && !suggestions_.empty();
    if (listing)
        for (size_t i = 0; i < suggestions_.size(); ++i) {
            const DateSuggestion& suggestion = suggestions_[i];
            auto* row = new HoverablePickerRow(context_, suggestion.icon,
                context_.roleColor(&ThemePalette::accentPrimary), suggestion.label,
                context_.roleColor(&ThemePalette::textPrimary), suggestionsBox_);
            row->setSquare(true);
            row->setTrailingText(suggestion.relativeText);
            row->setHighlighted(int(i) == selectedSuggestion_);
            // The click gets its own copy, as suggestions_ is replaced with every edit. The action
            // can be ignored because the Deadline reader makes ScheduleDate rows only.
            const QDateTime date = suggestion.date;
            connect(row, &QAbstractButton::clicked, this, [this, date] { setDeadline(date); });
            suggestionsLayout_->addWidget(row);
            row->show();
            suggestionRows_.push_back(row);
        }
    suggestionsBox_->setVisible(listing);
    quickBox_->setVisible(!listing);
    // Resizing waits for the event loop, so the changed rows and boxes are in place before the
    // window is measured. With the window as context, the call is dropped if the window goes
    // first. During construction the view is not visible and nothing is scheduled.
    if (isVisible())
        if (QWidget* top = window(); top && top != this)
            QTimer::singleShot(0, top, [top] { top->adjustSize(); });
}

// The one place that changes the highlight among the quick rows: it repaints them all, so just one
// is lit, and passes them on with the search field to followHighlight.
void DeadlinePickerView::setFocusValue(DeadlinePickerFocus focus)
{
    focus_ = focus;
    std::vector<HoverablePickerRow*> quick;
    for (const auto& [which, row] : rows_) {
        row->setHighlighted(which == focus_);
        quick.push_back(row);
    }
    followHighlight(searchField_, quick);
}

void DeadlinePickerView::mouseDidHover(DeadlinePickerFocus focus)
{
    // An arrow press stores where the pointer was. As long as hoverIsResting finds that it has not
    // moved since, a row that appears under it must not take the highlight from the keyboard. The
    // first real move forgets the position, and hovering works again.
    if (hoverIsResting(lastMouseAtKeyPress_, QCursor::pos()))
        return;
    lastMouseAtKeyPress_.reset();
    setFocusValue(focus);
}

void DeadlinePickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // One monitor at a time, and none once the picker is dismissed.
    if (keyMonitor_ || dismissed_)
        return;
    // The monitor's callback checks this pointer, so a key that arrives after the view is gone is
    // left alone.
    QPointer<DeadlinePickerView> self(this);
    keyMonitor_ = pickerKeyMonitor(this, [self](QKeyEvent* event) { return self && self->handleKey(event); });
}

void DeadlinePickerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A hidden picker must not go on taking keys; showing it again adds a new monitor.
    retireMonitor(keyMonitor_);
}

// True keeps the key from going further, false lets it go on to the widget with the focus.
bool DeadlinePickerView::handleKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // With text in the field, the first Escape only empties it and brings the quick rows back;
        // the next one closes the picker.
        if (!searchField_->text().isEmpty()) {
            searchField_->clear();
            parseDeadlineSearch(QString());
        } else {
            dismiss();
        }
        return true;
    }
    // The keypad's Enter is not Return here: it goes on to the field.
    if (key == Qt::Key_Return) {
        if (!suggestions_.empty()) {
            // The index is in range: parseDeadlineSearch resets it to 0 with each new list, and
            // the arrows clamp it.
            setDeadline(suggestions_[size_t(selectedSuggestion_)].date);
            return true;
        }
        // Once the calendar has the keyboard its focused day is the choice.
        if (calendarHasFocus_)
            return false;
        // The highlighted row, not a day the text does not give.
        if (!typedWithoutADay_)
            activateCurrentFocus();
        // Return is taken even when nothing was chosen, so it does not reach the field.
        return true;
    }
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    if (!suggestions_.empty()) {
        const int last = int(suggestions_.size()) - 1;
        // Stops at the ends instead of wrapping: with three suggestions, Down on index 2 stays at
        // 2.
        selectedSuggestion_ = std::clamp(selectedSuggestion_ + (key == Qt::Key_Down ? 1 : -1), 0, last);
        for (size_t i = 0; i < suggestionRows_.size(); ++i)
            suggestionRows_[i]->setHighlighted(int(i) == selectedSuggestion_);
        followHighlight(searchField_, suggestionRows_);
        return true;
    }
    if (calendarHasFocus_)
        return false;
    // Remembered for mouseDidHover, so that a pointer lying still over a row does not undo this
    // move.
    lastMouseAtKeyPress_ = QCursor::pos();
    // Moving the highlight is a choice of its own, so the next Return sets the highlighted row
    // even if the text gives no day.
    typedWithoutADay_ = false;
    // No next row means that the move leaves the rows, and the calendar takes over the keyboard.
    if (const auto next = moveDeadlineFocus(focus_, key == Qt::Key_Down, task_.dueAt.has_value())) {
        setFocusValue(*next);
        return true;
    }
    calendarHasFocus_ = true;
    // The calendar takes the keys from the next one on; this Down goes on
    // to the field.
    QTimer::singleShot(0, calendar_, [calendar = calendar_] { calendar->setKeyboardNavEnabled(true); });
    return false;
}

void DeadlinePickerView::paintEvent(QPaintEvent*)
{
    paintPickerCard(*this, context_);
}

}  // namespace wendril::pickers
