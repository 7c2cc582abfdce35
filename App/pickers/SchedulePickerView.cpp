/*
 * Lets a person say when a task is planned, through quick rows, a four-week grid, a month calendar
 * or a typed day, and writes the choice to the task store before closing. The picker holds one
 * highlight, focus_, which arrow keys and hover both move; the four-week grid keeps no copy and
 * asks the picker for it when it paints. Typed text becomes suggestions that take the place of the
 * quick rows and the grid. The key and modifier monitors start when the picker is shown and stop
 * when it is hidden or dismissed, and the modifiers they track decide how a picked day is filed.
 */
#include "pickers/SchedulePickerView.h"

#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EventMonitors.h"
#include "design/Symbols.h"
#include "models/ActivityLog.h"
#include "models/WendrilTask.h"
#include "pickers/PickerFrame.h"
#include "pickers/SharedCalendarView.h"
#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Row.h"
#include "stores/TaskStore.h"
#include "viewlogic/ToastManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::pickers {

namespace {

// Entry i is drawn over column i of the grid, so this Monday-first order has to match the order of
// days in the weeks that fourWeeksFrom returns.
const std::array<QString, 7> weekdayLetters{QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"),
    QStringLiteral("Th"), QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};

// A button without a face of its own: the calendar paints the arrow under it.
class CalendarArrowButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // Plain callbacks, since a class without Q_OBJECT cannot declare signals of its own. Either
    // may stay empty; the handlers check before calling.
    std::function<void(bool)> onHoverChange;
    std::function<void(bool)> onFocusChange;

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an empty body is needed.
    // InlineCalendarView::paintEvent draws the chevron, the hover fill and the focus ring in the
    // same slot.
    void paintEvent(QPaintEvent*) override {}
    void focusInEvent(QFocusEvent* event) override
    {
        // The base class goes first, so the button's own focus state is settled before the
        // callback moves the picker's highlight.
        QAbstractButton::focusInEvent(event);
        if (onFocusChange)
            onFocusChange(true);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractButton::focusOutEvent(event);
        if (onFocusChange)
            onFocusChange(false);
    }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        if (onHoverChange)
            onHoverChange(true);
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        if (onHoverChange)
            onHoverChange(false);
    }
};

}  // namespace

SchedulePickerView::SchedulePickerView(DatePickerSources sources, design::DesignContext& context,
    const WendrilTask& task, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , task_(task)
    , onDismiss_(std::move(onDismiss))
{
    setAccessibleName(QStringLiteral("When"));
    setFixedWidth(pickerWidth);
    build();
}

SchedulePickerView::~SchedulePickerView() = default;

// Builds both modes once, one above the other in the same layout, with the month mode hidden. The
// month calendar itself is not made here but each time setShowFullCalendar opens it.
void SchedulePickerView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    inlineMode_ = new QWidget(this);
    auto* column = new QVBoxLayout(inlineMode_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const SearchHeader header = makeSearchHeader(
        context_, QStringLiteral("calendar"), QStringLiteral("When"), QStringLiteral("Close schedule picker"), inlineMode_);
    searchField_ = header.field;
    closeButton_ = header.close;
    // textEdited fires for the user's typing only, not for clear() or setText(). Code that changes
    // the text itself has to call parseSearchInput afterwards, as Escape does in handleKey.
    connect(searchField_, &QLineEdit::textEdited, this, &SchedulePickerView::parseSearchInput);
    connect(closeButton_, &QAbstractButton::clicked, this, &SchedulePickerView::dismiss);
    column->addWidget(header.widget);
    column->addWidget(new PickerDivider(context_));

    suggestionsBox_ = new QWidget(inlineMode_);
    suggestionsLayout_ = new QVBoxLayout(suggestionsBox_);
    suggestionsLayout_->setContentsMargins(0, 4, 0, 4);
    suggestionsLayout_->setSpacing(0);
    column->addWidget(suggestionsBox_);

    // Makes a row whose click runs the given member function and whose hover moves the highlight.
    // Only entering counts: when the pointer leaves, the highlight stays, so Return still has a
    // row to act on. The row has no parent until it is added to a layout, which hands it to that
    // layout's widget.
    auto makeRow = [this](const QString& icon, auto iconRole, const QString& label, auto labelRole, QuickOptionRow which,
                       void (SchedulePickerView::*action)()) {
        auto* row = new HoverablePickerRow(context_, icon, context_.roleColor(iconRole), label,
            context_.roleColor(labelRole));
        connect(row, &QAbstractButton::clicked, this, action);
        row->onHoverChange = [this, which](bool entered) {
            if (entered)
                mouseDidHover(PickerFocus::onRow(which));
        };
        return row;
    };
    quickBox_ = new QWidget(inlineMode_);
    auto* quick = new QVBoxLayout(quickBox_);
    quick->setContentsMargins(0, 4, 0, 4);
    quick->setSpacing(0);
    todayRow_ = makeRow(QStringLiteral("star.fill"), &ThemePalette::accentStar, QStringLiteral("Add to Today"),
        &ThemePalette::textPrimary, QuickOptionRow::Today, &SchedulePickerView::addToToday);
    eveningRow_ = makeRow(QStringLiteral("moon.fill"), &ThemePalette::accentPrimary, QStringLiteral("This Evening"),
        &ThemePalette::textPrimary, QuickOptionRow::Evening, &SchedulePickerView::scheduleThisEvening);
    quick->addWidget(todayRow_);
    quick->addWidget(eveningRow_);
    auto* quickAndCalendar = new QWidget(inlineMode_);
    auto* quickColumn = new QVBoxLayout(quickAndCalendar);
    quickColumn->setContentsMargins(0, 0, 0, 0);
    quickColumn->setSpacing(0);
    quickColumn->addWidget(quickBox_);
    quickColumn->addWidget(new PickerDivider(context_));
    auto* calendarBox = new QWidget(quickAndCalendar);
    auto* calendarMargins = new QVBoxLayout(calendarBox);
    calendarMargins->setContentsMargins(8, 8, 8, 8);
    inlineCalendar_ = new InlineCalendarView(*this, context_, calendarBox);
    calendarMargins->addWidget(inlineCalendar_);
    setDayGridFocusHolder(inlineCalendar_, searchField_);
    quickColumn->addWidget(calendarBox);
    // From here on quickBox_ means the wrapper around the two quick rows, the divider and the
    // calendar, so that refreshSections hides them all with one call. Someday and Clear schedule
    // lie outside it and stay visible while suggestions are listed.
    quickBox_ = quickAndCalendar;
    column->addWidget(quickBox_);

    // Someday and Clear schedule stand right on their dividers: unlike the
    // quick options above, they are no padded group.
    column->addWidget(new PickerDivider(context_));
    somedayRow_ = makeRow(QStringLiteral("archivebox.fill"), &ThemePalette::accentStar, QStringLiteral("Someday"),
        &ThemePalette::textPrimary, QuickOptionRow::Someday, &SchedulePickerView::moveToSomeday);
    column->addWidget(somedayRow_);
    // Decided once, while building. For a task with neither a day nor Someday, clearRow_ stays
    // null, and row(), setFocusValue and handleKey all have to allow for that.
    if (task_.plannedAt || task_.someday) {
        column->addWidget(new PickerDivider(context_));
        clearRow_ = makeRow(QStringLiteral("xmark.circle"), &ThemePalette::textSecondary,
            QStringLiteral("Clear schedule"), &ThemePalette::textSecondary, QuickOptionRow::Clear,
            &SchedulePickerView::clearSchedule);
        column->addWidget(clearRow_);
    }
    outer->addWidget(inlineMode_);

    monthMode_ = new QWidget(this);
    monthLayout_ = new QVBoxLayout(monthMode_);
    monthLayout_->setContentsMargins(0, 0, 0, 0);
    monthLayout_->setSpacing(0);
    auto* backRow = new QWidget(monthMode_);
    auto* backLayout = new QHBoxLayout(backRow);
    backLayout->setContentsMargins(12, 8, 12, 8);
    backButton_ = new design::SymbolButton(
        QStringLiteral("chevron.left"), 12, context_.roleColor(&ThemePalette::textSecondary), backRow);
    backButton_->setAccessibleName(QStringLiteral("Back"));
    backButton_->setToolTip(QStringLiteral("Back"));
    backButton_->setCursor(Qt::PointingHandCursor);
    connect(backButton_, &QAbstractButton::clicked, this, [this] { setShowFullCalendar(false); });
    backLayout->addWidget(backButton_);
    backLayout->addStretch(1);
    monthLayout_->addWidget(backRow);
    monthMode_->hide();
    outer->addWidget(monthMode_);

    // These two come last because they use what was built above: refreshSections reads the search
    // field and both boxes, and setFocusValue asks the inline calendar for its keyboard day.
    refreshSections();
    setFocusValue(focus_);
}

// Returns null for Clear when the task had nothing to clear, so callers check the result.
HoverablePickerRow* SchedulePickerView::row(QuickOptionRow which) const
{
    switch (which) {
    case QuickOptionRow::Today:
        return todayRow_;
    case QuickOptionRow::Evening:
        return eveningRow_;
    case QuickOptionRow::Someday:
        return somedayRow_;
    case QuickOptionRow::Clear:
        return clearRow_;
    }
    return nullptr;
}

// The day that counts as today here comes from DayNavigation, not straight from the clock's date.
// The grid, the evening row and the density query all start from the same function, so they agree
// on it.
QDate SchedulePickerView::activeDay() const
{
    const Calendar calendar = sources_.days.calendar();
    return calendar.day(DayNavigation::activeDay(sources_.days.clock.now(), calendar));
}

// Empty for a task without a plan day. Comparing an empty optional with a date gives false, so
// cellAt then marks no cell as selected.
std::optional<QDate> SchedulePickerView::plannedDay() const
{
    if (!task_.plannedAt)
        return std::nullopt;
    return sources_.days.calendar().day(*task_.plannedAt);
}

QString SchedulePickerView::hoverInfoText(const QDate& day) const
{
    const Calendar calendar = sources_.days.calendar();
    // A day without an entry in the loaded map is passed on as null rather than as an empty
    // density.
    const auto found = inlineDensity_.find(day);
    return densitySummary(calendar.format(calendar.startOfDay(day), QStringLiteral("ddd MMM d")),
        found == inlineDensity_.end() ? nullptr : &found->second);
}

// --- Writing -------------------------------------------------------------------

void SchedulePickerView::selectDate(const QDateTime& date)
{
    // Clicks, typed dates and the month calendar all end here. The time of day is dropped first,
    // and the modifiers are read before dismiss(), because dismissing stops the monitors and
    // clears them.
    const Calendar calendar = sources_.days.calendar();
    const QDateTime day = calendar.startOfDay(date);
    stores::TaskStore& store = sources_.tasks;
    // Only the keys the monitor has seen change count, for a click, Return
    // and a suggestion alike: a Shift held since before the popover opened
    // shows no star, so it files nothing into Big 3 either.
    switch (dayChoice(modifiers_)) {
    case DayChoice::Big3: {
        const stores::TaskStore::PlaceOutcome placed = store.placeTellingWhy(task_.id, DayPageSection::big3, day);
        // Overflowing Big 3 has a message of its own, apart from the error that showRefusal is
        // given below.
        if (placed.result == stores::TaskStore::PlaceResult::Overflowed)
            sources_.toasts.show(big3FullMessage);
        showRefusal(sources_.toasts, placed.error);
        break;
    }
    case DayChoice::Evening:
        showRefusal(sources_.toasts, store.placeTellingWhy(task_.id, DayPageSection::evening, day).error);
        break;
    case DayChoice::Date:
        showRefusal(sources_.toasts, store.nominate(task_.id, day).error);
        break;
    }
    // The picker closes whether or not the store took the change; a refusal is reported through
    // the toasts, not by keeping the picker open.
    dismiss();
}

// The grid's click, pressDay and Return on a highlighted day all come through here, so held
// modifiers act the same for each of them.
void SchedulePickerView::selectDay(const QDate& day)
{
    selectDate(sources_.days.calendar().startOfDay(day));
}

// Places the task in the evening of the active day. Unlike selectDate it ignores held modifiers,
// so Shift does not turn this row into a Big 3 choice.
void SchedulePickerView::scheduleThisEvening()
{
    const Calendar calendar = sources_.days.calendar();
    showRefusal(sources_.toasts, sources_.tasks.placeTellingWhy(task_.id, DayPageSection::evening,
                                      DayNavigation::activeDay(sources_.days.clock.now(), calendar))
                                      .error);
    dismiss();
}

void SchedulePickerView::addToToday()
{
    showRefusal(sources_.toasts, sources_.tasks.addToTodayTellingWhy(task_.id).error);
    dismiss();
}

void SchedulePickerView::moveToSomeday()
{
    showRefusal(sources_.toasts, sources_.tasks.moveToSomeday(task_.id, ActivityLog::Actor::user));
    dismiss();
}

void SchedulePickerView::clearSchedule()
{
    showRefusal(sources_.toasts, sources_.tasks.unplan(task_.id, true).error);
    dismiss();
}

void SchedulePickerView::dismiss()
{
    // The flag is set before anything else, so a second call, even one made from inside
    // onDismiss_, does nothing and the callback runs at most once. It also keeps startMonitoring
    // from listening again if the picker is shown afterwards.
    if (dismissed_)
        return;
    dismissed_ = true;
    stopMonitoring();
    // The callback runs last, after the monitors have stopped, and nothing in this method touches
    // the picker after it.
    if (onDismiss_)
        onDismiss_();
}

// --- Typed days ----------------------------------------------------------------

void SchedulePickerView::parseSearchInput(const QString& text)
{
    // Read again on every edit, against the current time. The selection returns to the first
    // suggestion because an old index could lie beyond a shorter new list.
    suggestions_ = readTypedDay(DateReader::When, text, sources_.days.clock.now(), sources_.days.calendar());
    selectedSuggestion_ = 0;
    // Remembers text that gives no day, so that Return does not fall through to the highlighted
    // row. Text of blanks alone does not count as typed: it puts the highlight back on Add to
    // Today.
    typedWithoutADay_ = suggestions_.empty() && !text.trimmed().isEmpty();
    if (text.trimmed().isEmpty())
        setFocusValue(PickerFocus::onRow(QuickOptionRow::Today));
    refreshSections();
}

void SchedulePickerView::applySuggestion(const DateSuggestion& suggestion)
{
    switch (suggestion.action) {
    // Only this action uses the suggestion's date. The other two run the same code as their rows.
    case DateSuggestionAction::ScheduleDate:
        selectDate(suggestion.date);
        break;
    case DateSuggestionAction::ThisEvening:
        scheduleThisEvening();
        break;
    case DateSuggestionAction::Someday:
        moveToSomeday();
        break;
    }
}

void SchedulePickerView::refreshSections()
{
    // The rows are rebuilt on each call. deleteLater leaves the old ones alive until the event
    // loop runs again, so a row is not destroyed in the middle of its own event.
    for (HoverablePickerRow* row : suggestionRows_)
        row->deleteLater();
    suggestionRows_.clear();
    const bool listing = !searchField_->text().isEmpty() && !suggestions_.empty();
    if (listing) {
        for (size_t i = 0; i < suggestions_.size(); ++i) {
            const DateSuggestion& suggestion = suggestions_[i];
            auto* row = new HoverablePickerRow(context_, suggestion.icon,
                context_.roleColor(&ThemePalette::accentPrimary), suggestion.label,
                context_.roleColor(&ThemePalette::textPrimary), suggestionsBox_);
            row->setSquare(true);
            row->setTrailingText(suggestion.relativeText);
            row->setHighlighted(int(i) == selectedSuggestion_);
            // The suggestion is captured by value, so the row does not depend on suggestions_,
            // which the next edit replaces.
            connect(row, &QAbstractButton::clicked, this, [this, suggestion] { applySuggestion(suggestion); });
            suggestionsLayout_->addWidget(row);
            row->show();
            suggestionRows_.push_back(row);
        }
    }
    suggestionsBox_->setVisible(listing);
    quickBox_->setVisible(!listing);
    // The window is resized on the next turn of the event loop, after the visibility changes
    // above. Using top as the timer's context drops the call if the window is destroyed first.
    if (isVisible())
        if (QWidget* top = window(); top && top != this)
            QTimer::singleShot(0, top, [top] { top->adjustSize(); });
}

// --- Modes and monitors -----------------------------------------------------------

void SchedulePickerView::setShowFullCalendar(bool show)
{
    // Switches between the four weeks and the month. Asking for the current mode does nothing, so
    // opening twice does not create a second month calendar.
    if (show == showFullCalendar_)
        return;
    showFullCalendar_ = show;
    if (show) {
        SharedCalendarView::Options options{task_.plannedAt, false, true};
        monthCalendar_ = new SharedCalendarView(sources_.days, context_, options, monthMode_);
        // A new calendar knows nothing of keys already held. setModifierFlags passes on only what
        // it is called with, so the current state is handed over once here.
        monthCalendar_->setModifierFlags(modifiers_);
        // The modifiers the calendar passes along are dropped on purpose of one rule: selectDate
        // goes by modifiers_, the keys the monitor has seen.
        monthCalendar_->onSelectDate = [this](const QDateTime& day, Qt::KeyboardModifiers) { selectDate(day); };
        monthLayout_->addWidget(monthCalendar_);
        inlineMode_->hide();
        monthMode_->show();
        monthCalendar_->takeKeyboard();
    } else {
        if (monthCalendar_) {
            // Hidden at once because deleteLater takes effect only later; otherwise it would still
            // take up room when the window is resized below.
            monthCalendar_->hide();
            monthCalendar_->deleteLater();
        }
        monthMode_->hide();
        inlineMode_->show();
        // The keys go back to the field, as when the picker opened.
        if (isVisible())
            searchField_->setFocus(Qt::OtherFocusReason);
        // showEvent skips this query while the month is open, so it is made on the way back.
        loadInlineDensity();
    }
    if (QWidget* top = window(); top && top != this)
        top->adjustSize();
}

void SchedulePickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    startMonitoring();
    if (!showFullCalendar_)
        loadInlineDensity();
}

void SchedulePickerView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    stopMonitoring();
}

void SchedulePickerView::startMonitoring()
{
    // An existing key monitor means both are already running, so a repeated show event does not
    // install a second pair.
    if (keyMonitor_ || dismissed_)
        return;
    // The callbacks hold a QPointer, which turns null when the picker is destroyed. The key
    // callback then returns false, as for a key the picker does not handle.
    QPointer<SchedulePickerView> self(this);
    modifierMonitor_ = std::make_unique<ModifierMonitor>([self](Qt::KeyboardModifiers modifiers) {
        if (self)
            self->setModifierFlags(modifiers);
    });
    keyMonitor_ = pickerKeyMonitor(this, [self](QKeyEvent* event) { return self && self->handleKey(event); });
}

// Return or Escape can lead here from within the key monitor's own callback, by way of handleKey
// and dismiss. That is why this monitor is handed to retireMonitor while the other is simply
// reset. Clearing the flags last removes any star or moon preview, since no later key release
// would be seen.
void SchedulePickerView::stopMonitoring()
{
    retireMonitor(keyMonitor_);
    modifierMonitor_.reset();
    setModifierFlags({});
}

void SchedulePickerView::setModifierFlags(Qt::KeyboardModifiers modifiers)
{
    // Other modifiers are masked out, so Alt or the keypad flag cannot affect the choice of day or
    // the preview.
    modifiers_ = modifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    inlineCalendar_->setModifierFlags(modifiers_);
    if (monthCalendar_)
        monthCalendar_->setModifierFlags(modifiers_);
}

void SchedulePickerView::loadInlineDensity()
{
    const Calendar calendar = sources_.days.calendar();
    const QDateTime start = DayNavigation::activeDay(sources_.days.clock.now(), calendar);
    // Covers 28 calendar days from the active day, with the end taken as a start of day rather
    // than by adding hours. If the calendar gives no end, the density already loaded stays.
    const auto end = calendar.startOfDayAfter(start, 28);
    if (!end)
        return;
    // A failed load gives nothing and leaves the previous map in place, so the dots do not vanish
    // on an error.
    if (auto loaded = loadDensity(sources_.days.db, start, *end, calendar, "SchedulePicker inline density error"))
        inlineDensity_ = std::move(*loaded);
    inlineCalendar_->update();
}

// --- Keys ----------------------------------------------------------------------------

bool SchedulePickerView::handleKey(QKeyEvent* event)
{
    // Returns true when the key is used up and false when it should go on to the widget with the
    // keyboard. In month mode only Escape is taken, to go back to the four weeks; the rest is left
    // to the month calendar.
    const int key = event->key();
    if (showFullCalendar_) {
        if (key != Qt::Key_Escape)
            return false;
        setShowFullCalendar(false);
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Empties the typed text first, then closes.
        if (!searchField_->text().isEmpty()) {
            searchField_->clear();
            // clear() does not emit textEdited, so the suggestions and the flag for unread text
            // are reset by hand.
            parseSearchInput(QString());
        } else {
            dismiss();
        }
        return true;
    }
    // The keypad's Enter is not Return here: it goes on to the field.
    if (key == Qt::Key_Return) {
        // Return is used up in all cases. With suggestions it applies the selected one; with text
        // that gives no day it does nothing; otherwise it runs the highlighted row, day or arrow.
        if (!suggestions_.empty()) {
            const DateSuggestion suggestion = suggestions_[size_t(selectedSuggestion_)];
            if (suggestion.action == DateSuggestionAction::ScheduleDate)
                selectDate(suggestion.date);
            else
                applySuggestion(suggestion);
        } else if (!typedWithoutADay_) {
            // The highlighted row, not a day the text does not give.
            activateCurrentFocus();
        }
        return true;
    }
    if (!suggestions_.empty()) {
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int last = int(suggestions_.size()) - 1;
            // The index stays within the list and does not wrap. With three suggestions last is 2,
            // so Down at 2 stays at 2 and Up at 0 stays at 0. Return relies on this range when it
            // indexes the list.
            selectedSuggestion_ = std::clamp(selectedSuggestion_ + (key == Qt::Key_Down ? 1 : -1), 0, last);
            for (size_t i = 0; i < suggestionRows_.size(); ++i)
                suggestionRows_[i]->setHighlighted(int(i) == selectedSuggestion_);
            followHighlight(searchField_, suggestionRows_);
            return true;
        }
        // While suggestions are listed, Left and Right go on to the field and move its cursor.
        // Without them, the same keys move the highlight.
        return false;
    }
    std::optional<ArrowDirection> direction;
    switch (key) {
    case Qt::Key_Up:
        direction = ArrowDirection::Up;
        break;
    case Qt::Key_Down:
        direction = ArrowDirection::Down;
        break;
    case Qt::Key_Left:
        direction = ArrowDirection::Left;
        break;
    case Qt::Key_Right:
        direction = ArrowDirection::Right;
        break;
    default:
        return false;
    }
    // Remembered so that mouseDidHover can tell a pointer that has not moved from one that has.
    // Otherwise a row or cell under a resting pointer could take the highlight back from the keys.
    lastMouseAtKeyPress_ = QCursor::pos();
    WeekGrid grid = inlineCalendar_->grid();
    // Clear schedule is not there to go to without a day or Someday.
    std::optional<PickerFocus> next = moveFocus(focus_, *direction, grid);
    if (!next)
        return false;
    // The highlight stays where it is, but the key still counts as used and does not reach the
    // field.
    if (next->kind == PickerFocus::Kind::Row && next->row == QuickOptionRow::Clear && !clearRow_)
        next = focus_;
    // Moving the highlight is a deliberate choice, so Return may act on it again even though the
    // text still gives no day.
    typedWithoutADay_ = false;
    // From a button that Tab gave the keyboard (the calendar's arrow, the
    // header's), the highlight moves on and the keyboard goes back to the
    // field, where typing goes and whose highlight is followed.
    if (*next != PickerFocus::onArrow() && !searchField_->hasFocus())
        searchField_->setFocus(Qt::OtherFocusReason);
    setFocusValue(*next);
    return true;
}

void SchedulePickerView::arrowTookKeyboard()
{
    typedWithoutADay_ = false;
    setFocusValue(PickerFocus::onArrow());
}

void SchedulePickerView::setFocusValue(const PickerFocus& focus)
{
    // Read before focus_ changes, because keyboardDay() works from the picker's current highlight.
    // After the assignment the old day could no longer be announced.
    const std::optional<QDate> before = inlineCalendar_->keyboardDay();
    focus_ = focus;
    std::vector<HoverablePickerRow*> quick;
    for (QuickOptionRow which : {QuickOptionRow::Today, QuickOptionRow::Evening, QuickOptionRow::Someday,
             QuickOptionRow::Clear})
        if (HoverablePickerRow* r = row(which)) {
            r->setHighlighted(focus_ == PickerFocus::onRow(which));
            quick.push_back(r);
        }
    // A day the keys are on is followed as the grid's (below); the field is
    // not heard again on the way.
    if (focus_.kind == PickerFocus::Kind::Calendar)
        design::setAccessibleHighlightFollowed(searchField_, nullptr, nullptr, false);
    else if (focus_.kind == PickerFocus::Kind::Arrow && searchField_->hasFocus())
        design::setAccessibleHighlightFollowed(searchField_, inlineCalendar_, inlineCalendar_->arrowButton());
    else
        followHighlight(searchField_, quick);
    inlineCalendar_->update();
    // The day that lost or took the keyboard reads its new selected state.
    if (const std::optional<QDate> after = inlineCalendar_->keyboardDay(); after != before) {
        announceDayState(inlineCalendar_, before);
        announceDayState(inlineCalendar_, after);
    }
}

void SchedulePickerView::mouseDidHover(const PickerFocus& focus)
{
    // A hover is ignored while the pointer rests where it was at the last arrow key. The first
    // real move forgets that place, and from then on hovering moves the highlight again.
    if (hoverIsResting(lastMouseAtKeyPress_, QCursor::pos()))
        return;
    lastMouseAtKeyPress_.reset();
    setFocusValue(focus);
}

void SchedulePickerView::activateCurrentFocus()
{
    switch (focus_.kind) {
    case PickerFocus::Kind::Row:
        switch (focus_.row) {
        case QuickOptionRow::Today:
            addToToday();
            return;
        case QuickOptionRow::Evening:
            scheduleThisEvening();
            return;
        case QuickOptionRow::Someday:
            moveToSomeday();
            return;
        case QuickOptionRow::Clear:
            clearSchedule();
            return;
        }
        return;
    case PickerFocus::Kind::Calendar:
        // Empty when the highlighted slot holds no day; Return then changes nothing and the picker
        // stays open.
        if (const std::optional<QDate> day = inlineCalendar_->keyboardDay())
            selectDay(*day);
        return;
    case PickerFocus::Kind::Arrow:
        setShowFullCalendar(true);
        return;
    }
}

// --- The four weeks -------------------------------------------------------------------

InlineCalendarView::InlineCalendarView(SchedulePickerView& picker, design::DesignContext& context, QWidget* parent)
    : QWidget(parent), picker_(picker), context_(context)
{
    installDayGridAccessible();
    // Without tracking, Qt sends move events only while a button is held, and the hover text and
    // preview would not follow the pointer.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Next four weeks"));
    setFixedHeight(headerHeight + 4 * rowHeight);
    auto* arrow = new CalendarArrowButton(this);
    arrow->setAccessibleName(QStringLiteral("Show full calendar"));
    arrow->setCursor(Qt::PointingHandCursor);
    // The last stop of Tab in the picker, after the field and its close
    // button, as it is drawn below them; with the keyboard it also holds
    // the picker's highlight, so Return and the arrows go on from it.
    arrow->setFocusPolicy(Qt::TabFocus);
    arrow->onHoverChange = [this](bool entered) { setArrowHovered(entered); };
    // Gaining the keyboard moves the picker's highlight to the arrow; losing it leaves the
    // highlight alone. Both repaint, because the grid draws the focus ring.
    arrow->onFocusChange = [this](bool focused) {
        if (focused)
            picker_.arrowTookKeyboard();
        update();
    };
    connect(arrow, &QAbstractButton::clicked, this, [this] { picker_.setShowFullCalendar(true); });
    arrow_ = arrow;
    connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize InlineCalendarView::sizeHint() const
{
    // The 16 are the 8 point margins left and right of the calendar in build().
    return {pickerWidth - 16, headerHeight + 4 * rowHeight};
}

WeekGrid InlineCalendarView::grid() const
{
    // Worked out afresh from the active day on each call, so it can change while the picker is
    // open. Methods that look up several slots take one copy and use it throughout.
    return fourWeeksFrom(picker_.activeDay());
}

void InlineCalendarView::setModifierFlags(Qt::KeyboardModifiers modifiers)
{
    modifiers_ = modifiers;
    update();
}

QString InlineCalendarView::headerText() const
{
    if (hovered_)
        return picker_.hoverInfoText(*hovered_);
    QStringList letters;
    for (const QString& letter : weekdayLetters)
        letters << letter;
    return letters.join(u' ');
}

QRect InlineCalendarView::slotRect(int week, int column) const
{
    // The column width stays fractional so that seven columns fill the widget. At a width of 300,
    // whole numbers would give 42 each and leave 6 unused at the right edge. slotAt divides by the
    // same width, so painting and hit testing agree.
    const double width = double(this->width()) / 7;
    return QRectF(column * width, headerHeight + week * rowHeight, width, rowHeight).toRect();
}

QRect InlineCalendarView::cellRect(const QDate& day) const
{
    const WeekGrid weeks = grid();
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 7; ++d)
            if (weeks[size_t(w)][size_t(d)] == day)
                return slotRect(w, d);
    // A day outside the four weeks gets a null rectangle.
    return {};
}

std::vector<QDate> InlineCalendarView::daysInView() const
{
    std::vector<QDate> days;
    for (const auto& week : grid())
        for (const auto& day : week)
            if (day)
                days.push_back(*day);
    return days;
}

std::optional<QDate> InlineCalendarView::dayAtPoint(const QPoint& point) const
{
    const Slot slot = slotAt(point);
    if (slot.week < 0)
        return std::nullopt;
    return grid()[size_t(slot.week)][size_t(slot.column)];
}

std::optional<QDate> InlineCalendarView::keyboardDay() const
{
    const PickerFocus focus = picker_.pickerFocus();
    // Only a highlight inside the grid has a day; the bounds are checked here because the indices
    // go straight into the grid. The result can still be empty for a slot without a day.
    if (focus.kind != PickerFocus::Kind::Calendar || focus.week < 0 || focus.week > 3 || focus.day < 0 || focus.day > 6)
        return std::nullopt;
    return grid()[size_t(focus.week)][size_t(focus.day)];
}

void InlineCalendarView::pressDay(const QDate& day)
{
    picker_.selectDay(day);
}

DateCellView InlineCalendarView::cellAt(int week, int column) const
{
    const WeekGrid weeks = grid();
    DateCellView cell;
    const auto& day = weeks[size_t(week)][size_t(column)];
    // A slot without a day gives a default cell; paintEvent skips such slots before asking.
    if (!day)
        return cell;
    const QDate today = picker_.activeDay();
    cell.date = *day;
    cell.isToday = *day == today;
    cell.isPast = *day < today;
    cell.isSelected = picker_.plannedDay() == *day;
    cell.isHovered = hovered_ == *day;
    cell.isKeyboardFocused = picker_.pickerFocus() == PickerFocus::onCell(week, column);
    const auto& density = picker_.inlineDensityData();
    if (const auto found = density.find(*day); found != density.end())
        cell.density = found->second;
    // The star or moon shows what a click would do with the modifiers now held, worked out from
    // the hover, whether the day is past, and the keys.
    const DayPreview preview = dayPreview(cell.isHovered, cell.isPast, modifiers_);
    cell.showStarOverlay = preview.star;
    cell.showMoonOverlay = preview.moon;
    cell.focusStyle = DateCellView::FocusStyle::Fill;
    return cell;
}

void InlineCalendarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    const QRectF header(0, 0, width(), headerHeight);
    // While a day is hovered, its summary replaces the weekday letters in the same strip,
    // shortened at the right if it is too wide.
    if (hovered_) {
        painter.setFont(design::DSFont::xsMedium());
        painter.setPen(context_.color(palette.textSecondary));
        painter.drawText(header, Qt::AlignCenter,
            QFontMetricsF(painter.font()).elidedText(headerText(), Qt::ElideRight, width()));
    } else {
        painter.setFont(design::DSFont::xsSemibold());
        painter.setPen(context_.color(palette.textTertiary));
        const double column = double(width()) / 7;
        for (int i = 0; i < 7; ++i)
            painter.drawText(QRectF(i * column, 0, column, headerHeight), Qt::AlignCenter, weekdayLetters[size_t(i)]);
    }
    const WeekGrid weeks = grid();
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 7; ++d)
            if (weeks[size_t(w)][size_t(d)])
                cellAt(w, d).paint(painter, slotRect(w, d), context_);
    // The arrow to the month calendar.
    const QRectF arrowSlot = slotRect(3, 6);
    const QRectF square(arrowSlot.center().x() - 13, arrowSlot.center().y() - 13, 26, 26);
    // The fill shows the picker's highlight or the pointer, while the ring below needs real
    // keyboard focus. With the field focused and the highlight moved here by arrow keys, only the
    // fill appears.
    if (arrowHovered_ || picker_.pickerFocus() == PickerFocus::onArrow()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(context_.color(palette.bgElevated));
        painter.drawRoundedRect(square, 4, 4);
    }
    if (arrow_->hasFocus())
        design::paintFocusRing(painter, square.adjusted(-2, -2, 2, 2), context_, 6);
    design::Symbols::paint(painter, square, QStringLiteral("chevron.right"), context_.color(palette.textSecondary), 10);
}

void InlineCalendarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The button has to cover exactly the last slot, week 3 and column 6, where paintEvent draws
    // the chevron and the mouse handlers expect the arrow.
    arrow_->setGeometry(slotRect(3, 6));
}

void InlineCalendarView::setArrowHovered(bool hovered)
{
    if (hovered == arrowHovered_)
        return;
    // Qt sends no leave event to the grid when the pointer moves onto its own child button, so the
    // hovered day is cleared here. Otherwise its summary would stay in the header.
    if (hovered) {
        picker_.mouseDidHover(PickerFocus::onArrow());
        hovered_.reset();
    }
    arrowHovered_ = hovered;
    update();
}

InlineCalendarView::Slot InlineCalendarView::slotAt(const QPoint& point) const
{
    // The header has to be ruled out before dividing. Integer division rounds toward zero, so a
    // point one above the first row would give -1 / rowHeight = 0 and count as week 0. The default
    // Slot has a negative week, which callers test for.
    if (point.y() < headerHeight || point.x() < 0 || point.x() >= width())
        return {};
    const int week = (point.y() - headerHeight) / rowHeight;
    const int column = int(point.x() / (double(width()) / 7));
    if (week > 3 || column > 6)
        return {};
    return {week, column};
}

void InlineCalendarView::pointerAt(const QPoint& point)
{
    const Slot slot = slotAt(point);
    const WeekGrid weeks = grid();
    const bool onArrow = slot.week == 3 && slot.column == 6;
    std::optional<QDate> day;
    if (slot.week >= 0 && !onArrow)
        day = weeks[size_t(slot.week)][size_t(slot.column)];
    setCursor(day || onArrow ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Comes before the comparison below: moving onto the arrow already empties hovered_, and day
    // is empty there too, so no further change is reported.
    setArrowHovered(onArrow);
    if (day != hovered_) {
        // Reported only on entering another day, not on each move within it. hovered_ is updated
        // even if the picker ignores the hover, so the header and preview follow the pointer while
        // the highlight may stay with the keys.
        if (day)
            picker_.mouseDidHover(PickerFocus::onCell(slot.week, slot.column));
        hovered_ = day;
    }
    update();
}

void InlineCalendarView::mouseMoveEvent(QMouseEvent* event)
{
    pointerAt(event->position().toPoint());
}

void InlineCalendarView::leaveEvent(QEvent*)
{
    // Only the hover is cleared. The picker's highlight stays on the last cell, so Return still
    // works after the pointer has left.
    hovered_.reset();
    arrowHovered_ = false;
    update();
}

void InlineCalendarView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps it from passing to the parent and makes sure the release comes to
    // this widget, where the day is chosen.
    event->accept();
}

void InlineCalendarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The slot under the release decides, not the one pressed. Dragging off the grid before
    // letting go therefore picks nothing, and dragging to another day picks that one.
    const Slot slot = slotAt(event->position().toPoint());
    if (slot.week < 0)
        return;
    if (slot.week == 3 && slot.column == 6) {
        picker_.setShowFullCalendar(true);
        return;
    }
    const WeekGrid weeks = grid();
    if (const auto& day = weeks[size_t(slot.week)][size_t(slot.column)])
        picker_.selectDay(*day);
}

void SchedulePickerView::paintEvent(QPaintEvent*)
{
    paintPickerCard(*this, context_);
}

}  // namespace wendril::pickers
