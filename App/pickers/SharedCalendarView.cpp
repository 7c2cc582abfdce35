/*
 * Shows a run of months as one long scrolling column of Monday-first week rows and hands the
 * picked day to the host through onSelectDate. The rows are worked out once, in the constructor;
 * drawing, hit-testing and scrolling all turn a day into a row index times rowHeight, or back
 * again. Header, grid and month label are painted widgets that keep no state: they read hover,
 * focused day, density and label opacity from SharedCalendarView, and the grid passes pointer and
 * key events back to it. Keys reach handleKey by two routes, the monitor that runs for keyboard
 * navigation or the grid's own key events while it is a Tab stop. Density and the opening scroll
 * wait for the first show, and each scroll step runs through scrolled().
 */
#include "pickers/SharedCalendarView.h"

#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EventMonitors.h"
#include "pickers/DayGridAccessible.h"
#include "pickers/PickerFrame.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTimer>
#include <QVariantAnimation>

namespace wendril::pickers {

namespace {

// Monday comes first because a day's column is dayOfWeek() - 1 throughout, which puts Monday at 0
// and Sunday at 6.
const std::array<QString, 7> weekdaySymbols{QStringLiteral("Mo"), QStringLiteral("Tu"), QStringLiteral("We"),
    QStringLiteral("Th"), QStringLiteral("Fr"), QStringLiteral("Sa"), QStringLiteral("Su")};

// The weekday letters or the hovered day's summary.
class CalendarHeader : public QWidget {
public:
    CalendarHeader(SharedCalendarView& calendar, design::DesignContext& context)
        : QWidget(&calendar), calendar_(calendar), context_(context)
    {
        setFixedHeight(SharedCalendarView::headerHeight);
        setAccessibleName(QStringLiteral("Weekdays"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const auto& palette = context_.palette();
        const QRectF room = QRectF(rect()).adjusted(SharedCalendarView::inset, 0, -SharedCalendarView::inset, 0);
        // A hovered day's summary takes the whole row in place of the letters, cut with an
        // ellipsis when it is wider than the room between the insets.
        if (const auto hovered = calendar_.hoveredDate()) {
            painter.setFont(design::DSFont::smMedium());
            painter.setPen(context_.color(palette.textSecondary));
            const QString text = QFontMetricsF(painter.font())
                                     .elidedText(calendar_.hoverInfoText(*hovered), Qt::ElideRight, room.width());
            painter.drawText(room, Qt::AlignCenter, text);
            return;
        }
        painter.setFont(design::DSFont::smSemibold());
        painter.setPen(context_.color(palette.textTertiary));
        // The same insets and sevenths as the grid uses, so each letter stands over its column.
        const double column = room.width() / 7;
        for (int i = 0; i < 7; ++i)
            painter.drawText(QRectF(room.left() + i * column, 0, column, height()), Qt::AlignCenter, weekdaySymbols[i]);
    }

private:
    SharedCalendarView& calendar_;
    design::DesignContext& context_;
};

// Every week row, painted; only the rows in view are drawn.
class CalendarGrid : public QWidget, public PaintedDays {
public:
    // Made without a parent: the scroll area becomes its owner when the calendar calls setWidget.
    CalendarGrid(SharedCalendarView& calendar, design::DesignContext& context)
        : QWidget(nullptr), calendar_(calendar), context_(context)
    {
        installDayGridAccessible();
        // Without tracking, move events come only while a button is held, and the hover would not
        // follow a free pointer.
        setMouseTracking(true);
        setAccessibleName(QStringLiteral("Month calendar"));
        setFocusPolicy(Qt::NoFocus);
    }

    // The days of the rows in view, in reading order: what a screen reader
    // reaches of the grid.
    std::vector<QDate> daysInView() const override
    {
        std::vector<QDate> days;
        // In grid coordinates, so a scroll offset is already in it; dividing by rowHeight gives
        // week rows directly. The region is empty while the grid is hidden, and then no day is
        // reported.
        const QRect seen = visibleRegion().boundingRect();
        if (seen.isEmpty())
            return days;
        const auto& weeks = calendar_.allWeeks();
        const int first = std::max(0, seen.top() / SharedCalendarView::rowHeight);
        // bottom() is the last pixel inside the rectangle, so a row showing by a single pixel
        // still counts. The clamp keeps the index within weeks_.
        const int last = std::min(int(weeks.size()) - 1, seen.bottom() / SharedCalendarView::rowHeight);
        for (int row = first; row <= last; ++row)
            for (const auto& day : weeks[size_t(row)].days)
                if (day)
                    days.push_back(*day);
        return days;
    }

    QRect dayRect(const QDate& day) const override { return calendar_.cellRect(day); }
    std::optional<QDate> dayAtPoint(const QPoint& point) const override { return calendar_.dayAt(point); }
    std::optional<QDate> keyboardFocusedDay() const override { return calendar_.keyboardFocusedDate(); }
    void pressDay(const QDate& day) override { calendar_.choose(day); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const auto& weeks = calendar_.allWeeks();
        // Works from the rectangle to be repainted, not from the visible part, so a small update
        // draws only the rows it touches out of the many months laid out.
        const int first = std::max(0, event->rect().top() / SharedCalendarView::rowHeight);
        const int last = std::min(int(weeks.size()) - 1, event->rect().bottom() / SharedCalendarView::rowHeight);
        const double column = double(width() - 2 * SharedCalendarView::inset) / 7;
        for (int row = first; row <= last; ++row) {
            const auto& week = weeks[size_t(row)];
            const double top = row * SharedCalendarView::rowHeight;
            for (int d = 0; d < 7; ++d)
                if (week.days[size_t(d)])
                    calendar_.cellFor(*week.days[size_t(d)])
                        .paint(painter,
                            QRectF(SharedCalendarView::inset + d * column, top, column, SharedCalendarView::rowHeight),
                            context_);
            // A month opens on a row of its own, so one line across the full width is enough to
            // part it from the month above.
            if (week.isFirstWeekOfMonth)
                painter.fillRect(QRectF(0, top, width(), 1), context_.color(context_.palette().borderSubtle));
        }
        // Reached by Tab, the grid rings the part of it in view.
        if (hasFocus() && calendar_.isTabStop())
            design::paintFocusRing(painter, QRectF(visibleRegion().boundingRect()).adjusted(2, 2, -2, -2), context_, 6);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Blank slots and the side insets give no day, which ends the hover. The hover is reported
        // whether or not the hand cursor is shown.
        const auto day = calendar_.dayAt(event->position().toPoint());
        setCursor(day && calendar_.pointsOverDays() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        calendar_.hoverChanged(day);
    }
    void leaveEvent(QEvent*) override { calendar_.hoverChanged(std::nullopt); }
    // The toolkit announces the grid itself after this event, also when
    // its window comes forward later than the grid took the keyboard: the
    // day the keys are on is announced after it, so that it is what a
    // screen reader reads.
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        // Comes before the deferred announcement, which reads the focused day that this call may
        // have to set first.
        calendar_.gridTookKeyboard();
        update();
        QTimer::singleShot(0, this, [this] {
            if (hasFocus())
                announceDayState(this, calendar_.keyboardFocusedDate());
        });
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        calendar_.gridLostKeyboard();
        update();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keypad keys, and the arrow keys on macOS, carry KeypadModifier, so it is masked out.
        // With another modifier held, or a key the calendar does not take, the event goes to the
        // base class, which lets it pass on to the parent.
        if (!(event->modifiers() & ~Qt::KeypadModifier) && calendar_.gridKey(event->key())) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // Accepted so that the press stops here and does not pass on to the widgets behind the grid;
    // the pick itself waits for the release.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The day under the release counts, not the one under the press: pressing on the 3rd and
        // letting go over the 5th picks the 5th. Letting go over a blank slot picks nothing.
        if (event->button() != Qt::LeftButton)
            return;
        if (const auto day = calendar_.dayAt(event->position().toPoint()))
            calendar_.choose(*day);
    }

private:
    SharedCalendarView& calendar_;
    design::DesignContext& context_;
};

// The month under the top edge, over the grid while it scrolls.
class MonthLabel : public QWidget {
public:
    MonthLabel(SharedCalendarView& calendar, design::DesignContext& context, QWidget* parent)
        : QWidget(parent), calendar_(calendar), context_(context)
    {
        // The label lies over the grid, so the pointer has to pass through it to reach the days
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        design::dsShadow(this, {QColor(0, 0, 0, 38), 4, 0, 0});
        hide();
    }
    // Fits the label to the month's name, with 12 pixels at each side and 8 above and below, and
    // centres it over the scroll area. A name 100 wide in a parent 300 wide gives a width of 124
    // at x = 88. Has to run after the visible month changes, as the width depends on the name.
    void refresh()
    {
        const QFontMetrics metrics(design::DSFont::mdSemibold());
        const QSize size(metrics.horizontalAdvance(calendar_.visibleMonth()) + 24, metrics.height() + 16);
        resize(size);
        if (parentWidget())
            move((parentWidget()->width() - size.width()) / 2, (parentWidget()->height() - size.height()) / 2);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fade lives in the calendar's animation; each of its steps asks for a repaint, and
        // the opacity read here covers card and text alike.
        painter.setOpacity(calendar_.monthLabelOpacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(context_.color(context_.palette().bgElevated));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
        painter.setFont(design::DSFont::mdSemibold());
        painter.setPen(context_.color(context_.palette().textPrimary));
        painter.drawText(rect(), Qt::AlignCenter, calendar_.visibleMonth());
    }

private:
    SharedCalendarView& calendar_;
    design::DesignContext& context_;
};

}  // namespace

SharedCalendarView::SharedCalendarView(
    CalendarSources sources, design::DesignContext& context, Options options, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , options_(std::move(options))
    , keyboardNavEnabled_(options_.keyboardNavEnabled)
{
    setAccessibleName(QStringLiteral("Calendar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The range is fixed at construction, while today() is asked anew for each cell. A calendar
    // left open into the next day moves its today mark but not its months.
    months_ = computeMonths(today(), monthsBack, monthsAhead);
    weeks_ = computeAllWeeks(months_);
    // The reverse of weeks_, from a day to its row. Blank slots are left out, and no day stands in
    // two rows, so a lookup has one answer.
    for (int row = 0; row < int(weeks_.size()); ++row)
        for (const auto& day : weeks_[size_t(row)].days)
            if (day)
                rowOfDay_.insert(*day, row);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new CalendarHeader(*this, context_);
    layout->addWidget(header_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Both bars are only hidden. The vertical one still holds the scroll position, which
    // scrollToDay() sets and scrolled() listens to.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the grid's width follow the viewport, from which the columns are measured. Its height
    // is fixed below to the full run of weeks; otherwise it could shrink to the viewport and leave
    // nothing to scroll.
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(gridHeight);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    grid_ = new CalendarGrid(*this, context_);
    grid_->setFocusPolicy(isTabStop() ? Qt::TabFocus : Qt::NoFocus);
    grid_->setMinimumHeight(int(weeks_.size()) * rowHeight);
    grid_->setFixedHeight(int(weeks_.size()) * rowHeight);
    // Takes ownership of the grid. The background reset below has to come after this call, which
    // is what turns the fill on.
    scroll_->setWidget(grid_);
    // The scroll area fills its widget by default; the picker's card shows through.
    grid_->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    // A child of the scroll area and not of the grid, so it stays in place while the weeks move
    // beneath it.
    monthLabel_ = new MonthLabel(*this, context_, scroll_);
    monthLabelFade_ = new QVariantAnimation(this);
    // Start and end are both 0, so monthLabelOpacity() reads as fully clear until the first fade.
    monthLabelFade_->setStartValue(0.0);
    monthLabelFade_->setEndValue(0.0);
    connect(monthLabelFade_, &QVariantAnimation::valueChanged, monthLabel_, qOverload<>(&QWidget::update));
    // Runs at the end of the fade in as well as the fade out. While a scroll is still going the
    // label has to stay, so it is hidden only once scrolling_ is false.
    connect(monthLabelFade_, &QVariantAnimation::finished, this, [this] {
        if (!scrolling_)
            monthLabel_->hide();
    });

    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    // Animated steps go through the scroll bar like any other movement, so scrolled() updates
    // month, label and hover for them too.
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { scroll_->verticalScrollBar()->setValue(value.toInt()); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SharedCalendarView::scrolled);
    // The scroll counts as over once 500 ms pass without a step, since scrolled() restarts the
    // timer each time. Only then does hovering work again and the label fade out.
    scrollDebounce_.setSingleShot(true);
    scrollDebounce_.setInterval(500);
    connect(&scrollDebounce_, &QTimer::timeout, this, [this] {
        scrolling_ = false;
        // The label's fade is no motion: reduce motion keeps it.
        design::fadeTo(monthLabelFade_, 0.0, design::DSAnimation::normalAnimation.milliseconds,
            design::DSAnimation::normalAnimation.curve);
    });
    connect(&context_, &design::DesignContext::appearanceChanged, this, [this] {
        header_->update();
        grid_->update();
        monthLabel_->update();
    });
}

SharedCalendarView::~SharedCalendarView() = default;

QSize SharedCalendarView::sizeHint() const
{
    return {preferredWidth, headerHeight + gridHeight};
}

QSize SharedCalendarView::minimumSizeHint() const
{
    return {minimumWidth, headerHeight + gridHeight};
}

double SharedCalendarView::monthLabelOpacity() const
{
    return monthLabelFade_->currentValue().toDouble();
}

// Asks DayNavigation for the active day instead of taking the clock's own date, so the today mark,
// the past days, the keyboard's starting day and the opening scroll all agree on one day.
QDate SharedCalendarView::today() const
{
    const Calendar calendar = sources_.calendar();
    return calendar.day(DayNavigation::activeDay(sources_.clock.now(), calendar));
}

// Gives the first day of each month from back months before today's to forward months after it.
// For 15 March with back 1 and forward 2 that is 1 February, 1 March, 1 April and 1 May. Counting
// from the 1st matters: addMonths() shortens a day the target month lacks, such as the 31st, and
// the range checks elsewhere rely on the entries being first days.
std::vector<QDate> SharedCalendarView::computeMonths(const QDate& today, int back, int forward)
{
    std::vector<QDate> months;
    const QDate first(today.year(), today.month(), 1);
    for (int offset = -back; offset <= forward; ++offset) {
        const QDate month = first.addMonths(offset);
        if (month.isValid())
            months.push_back(month);
    }
    return months;
}

// Lays one month out in Monday-first rows, with blanks before the 1st and after the last day. A
// month of 30 days that starts on a Wednesday fills columns 2 to 6 with 1 to 5, then three full
// rows up to the 26th, then 27 to 30 in columns 0 to 3: five rows.
std::vector<SharedCalendarView::Week> SharedCalendarView::weeksInMonth(const QDate& day)
{
    std::vector<Week> rows;
    const QDate first(day.year(), day.month(), 1);
    if (!first.isValid())
        return rows;
    Week row{};
    int column = first.dayOfWeek() - 1;
    // Tells a row begun from one just emptied. A month that ends on a Sunday has already pushed
    // its last row, and without this flag a blank one would follow.
    bool holdsDay = false;
    for (int d = 1; d <= first.daysInMonth(); ++d) {
        row[size_t(column)] = first.addDays(d - 1);
        holdsDay = true;
        if (column == 6) {
            rows.push_back(row);
            row = Week{};
            column = 0;
            holdsDay = false;
        } else {
            ++column;
        }
    }
    if (holdsDay)
        rows.push_back(row);
    return rows;
}

// Strings the months' rows together without merging the week two months share. The week of 27 May
// 2024 becomes two rows, "2024-5-27" with five days and "2024-6-1" with two, the second marked as
// the first week of its month. The id comes from the first day in the row, so it is unique among
// rows that hold days.
std::vector<SharedCalendarView::WeekEntry> SharedCalendarView::computeAllWeeks(const std::vector<QDate>& months)
{
    std::vector<WeekEntry> entries;
    for (size_t m = 0; m < months.size(); ++m) {
        const auto rows = weeksInMonth(months[m]);
        for (size_t w = 0; w < rows.size(); ++w) {
            QString id = QStringLiteral("empty-%1-%2").arg(m).arg(w);
            for (const auto& day : rows[w])
                if (day) {
                    id = QStringLiteral("%1-%2-%3").arg(day->year()).arg(day->month()).arg(day->day());
                    break;
                }
            entries.push_back({id, rows[w], w == 0});
        }
    }
    return entries;
}

// Gives -1 for a day outside the months laid out; callers take that as nothing to draw or scroll
// to.
int SharedCalendarView::rowOf(const QDate& day) const
{
    return rowOfDay_.value(day, -1);
}

// A day without a density entry passes null, so densitySummary is told that nothing was loaded for
// it.
QString SharedCalendarView::hoverInfoText(const QDate& day) const
{
    const Calendar calendar = sources_.calendar();
    const auto found = density_.find(day);
    return densitySummary(calendar.format(calendar.startOfDay(day), QStringLiteral("ddd MMM d")),
        found == density_.end() ? nullptr : &found->second);
}

// What the header says, as plain text: the summary in full, without the ellipsis the painted one
// may get, or "Mo Tu We Th Fr Sa Su".
QString SharedCalendarView::headerText() const
{
    if (hovered_)
        return hoverInfoText(*hovered_);
    QStringList letters;
    for (const QString& symbol : weekdaySymbols)
        letters << symbol;
    return letters.join(u' ');
}

// Puts together how a day looks from the current state each time it is painted. Nothing is cached,
// so a change of hover, focus, modifiers or density needs only a grid update.
DateCellView SharedCalendarView::cellFor(const QDate& day) const
{
    const QDate now = today();
    const Calendar calendar = sources_.calendar();
    DateCellView cell;
    cell.date = day;
    cell.isToday = day == now;
    cell.isPast = day < now;
    // The selection is a moment in time, so it is first reduced to its day in the app's calendar.
    cell.isSelected = options_.selectedDate && calendar.day(*options_.selectedDate) == day;
    // An empty optional equals no day, so without a hover or a focused day both flags are false.
    cell.isHovered = hovered_ == day;
    cell.isKeyboardFocused = keyboardFocus_ == day;
    cell.isFirstOfMonth = day.day() == 1;
    if (cell.isFirstOfMonth) {
        // The 1st carries its month's name, with the year added outside the clock's current year:
        // "Jan" this year, "Jan 26" if that January lies in another.
        const bool thisYear = day.year() == calendar.day(sources_.clock.now()).year();
        cell.monthLabel = calendar.format(calendar.startOfDay(day), thisYear ? QStringLiteral("MMM") : QStringLiteral("MMM yy"));
    }
    if (const auto found = density_.find(day); found != density_.end())
        cell.density = found->second;
    // Star and moon preview what the held keys would do with the hovered day; in deadline mode the
    // cell goes without them.
    if (!options_.isDeadlineMode) {
        const DayPreview preview = dayPreview(cell.isHovered, cell.isPast, modifiers_);
        cell.showStarOverlay = preview.star;
        cell.showMoonOverlay = preview.moon;
    }
    // The border parts the 1st from the slot to its left. On a Monday it stands in the first
    // column, with no slot before it.
    cell.isLeadingBorderVisible = cell.isFirstOfMonth && day.dayOfWeek() != Qt::Monday;
    cell.focusStyle = DateCellView::FocusStyle::Ring;
    return cell;
}

// In grid coordinates, by the same column arithmetic as the painting; a Wednesday starts two
// columns in from the inset. The rectangle is empty for a day outside the range.
QRect SharedCalendarView::cellRect(const QDate& day) const
{
    const int row = rowOf(day);
    if (row < 0)
        return {};
    const double column = double(grid_->width() - 2 * inset) / 7;
    return QRectF(inset + (day.dayOfWeek() - 1) * column, row * rowHeight, column, rowHeight).toRect();
}

std::optional<QDate> SharedCalendarView::dayAt(const QPoint& point) const
{
    const int row = point.y() / rowHeight;
    const double column = double(grid_->width() - 2 * inset) / 7;
    // Division and the int cast both round towards zero, so a point slightly above the grid or
    // left of the inset would land in row or column 0 without these checks. The column test also
    // prevents a division by zero when the grid is no wider than its insets.
    if (point.y() < 0 || row >= int(weeks_.size()) || column <= 0 || point.x() < inset)
        return std::nullopt;
    const int d = int((point.x() - inset) / column);
    // Past the seventh column lies the right inset, which belongs to no day.
    if (d < 0 || d > 6)
        return std::nullopt;
    return weeks_[size_t(row)].days[size_t(d)];
}

// Keeps Shift and Ctrl alone, so pressing another modifier causes no repaint. The stored value
// feeds both the preview on the hovered day and what choose() reports.
void SharedCalendarView::setModifierFlags(Qt::KeyboardModifiers modifiers)
{
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier;
    if (modifiers == modifiers_)
        return;
    modifiers_ = modifiers;
    grid_->update();
}

// The focus policy follows at once, but the key monitor starts or stops here only after the first
// show; until then showEvent() reads the flag and starts it.
void SharedCalendarView::setKeyboardNavEnabled(bool enabled)
{
    if (enabled == keyboardNavEnabled_)
        return;
    keyboardNavEnabled_ = enabled;
    grid_->setFocusPolicy(isTabStop() ? Qt::TabFocus : Qt::NoFocus);
    if (!appeared_)
        return;
    if (enabled)
        startKeyEventMonitor();
    else
        stopKeyEventMonitor();
}

// Ignored while scrolling, when rows slide under a resting pointer and the hover would flicker
// from day to day. scrolled() has cleared the old hover by then.
void SharedCalendarView::hoverChanged(const std::optional<QDate>& day)
{
    if (scrolling_ || day == hovered_)
        return;
    hovered_ = day;
    header_->update();
    grid_->update();
}

// Click, screen reader press and Return all end here. The host receives the start of the day in
// the app's calendar.
void SharedCalendarView::choose(const QDate& day)
{
    // The host's keys, never the click's or the key's own: a modifier held
    // since before the host opened counts only from its next change.
    if (onSelectDate)
        onSelectDate(sources_.calendar().startOfDay(day), modifiers_);
}

void SharedCalendarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    loadDensityData();
    if (keyboardNavEnabled_) {
        startKeyEventMonitor();
        // Opened for the keys, the grid takes the keyboard once its popover
        // has settled, so that a screen reader reads the focused day; a text
        // field keeps it for what is typed there.
        QTimer::singleShot(0, this, [this] {
            if (keyboardNavEnabled_ && isVisible() && !qobject_cast<QLineEdit*>(QApplication::focusWidget())
                && !qobject_cast<QTextEdit*>(QApplication::focusWidget()) && !qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()))
                takeKeyboard();
        });
    }
    // scrollToDay() clamps to the scroll bar's range, which is right only once the layout has
    // settled; with a range still at 0 the calendar would stay at its top row.
    QTimer::singleShot(100, this, [this] { scrollToDay(today()); });
}

void SharedCalendarView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    scrollDebounce_.stop();
    // The scroll ends with the view: the month label goes with it, rather
    // than wait over the grid for a debounce that no longer runs.
    scrolling_ = false;
    design::fadeTo(monthLabelFade_, 0.0, 0);
    monthLabel_->hide();
    stopKeyEventMonitor();
}

// Loads from the start of the first month to the start of the month after the last: with February
// to May laid out, from 1 February to 1 June. If loading gives no result, the density already held
// stays.
void SharedCalendarView::loadDensityData()
{
    if (months_.empty())
        return;
    const Calendar calendar = sources_.calendar();
    const QDate end = months_.back().addMonths(1);
    if (!end.isValid())
        return;
    if (auto loaded = loadDensity(sources_.db, calendar.startOfDay(months_.front()), calendar.startOfDay(end), calendar,
            "SharedCalendar load density error"))
        density_ = std::move(*loaded);
    grid_->update();
}

void SharedCalendarView::startKeyEventMonitor()
{
    const QDate now = today();
    // The keys start on the selected day unless it is past, then on today. With today the 10th, a
    // selection of the 14th starts there and one of the 7th starts on the 10th.
    if (options_.selectedDate) {
        const QDate selected = sources_.calendar().day(*options_.selectedDate);
        keyboardFocus_ = selected >= now ? selected : now;
    } else {
        keyboardFocus_ = now;
    }
    grid_->update();
    announceDayState(grid_, keyboardFocus_);
    // The monitor's callback holds a guarded pointer, so a key that arrives after the calendar is
    // gone is reported as not handled.
    QPointer<SharedCalendarView> self(this);
    keyMonitor_ = pickerKeyMonitor(this, [self](QKeyEvent* event) { return self && self->handleKey(event->key()); });
}

// Gives the grid a focused day when Tab reaches it, by the same rule as the monitor, and leaves a
// day already focused alone. The scroll is not animated, so that the day is in view when the
// deferred announcement reads it.
void SharedCalendarView::gridTookKeyboard()
{
    if (!isTabStop() || keyboardFocus_)
        return;
    const QDate now = today();
    const std::optional<QDate> selected = options_.selectedDate
        ? std::optional(sources_.calendar().day(*options_.selectedDate)) : std::nullopt;
    keyboardFocus_ = selected && *selected >= now ? *selected : now;
    grid_->update();
    scrollToDay(*keyboardFocus_, false);
}

void SharedCalendarView::gridLostKeyboard()
{
    // Without the keys the grid marks no day as theirs.
    if (!isTabStop() || !keyboardFocus_)
        return;
    // Kept because the announcement needs the day that has just lost its focused state, and the
    // reset comes first.
    const std::optional<QDate> before = keyboardFocus_;
    keyboardFocus_.reset();
    grid_->update();
    announceDayState(grid_, before);
}

// Refuses keys unless the grid is a Tab stop with a focused day, and the grid then hands them to
// the base class.
bool SharedCalendarView::gridKey(int key)
{
    return isTabStop() && keyboardFocus_ && handleKey(key);
}

// The focus policy governs only Tab, clicks and the like; setFocus() works on the grid even when
// its policy is NoFocus.
void SharedCalendarView::takeKeyboard()
{
    grid_->setFocus(Qt::OtherFocusReason);
    announceDayState(grid_, keyboardFocus_);
}

// Only the monitor goes; the focused day stays as it was.
void SharedCalendarView::stopKeyEventMonitor()
{
    retireMonitor(keyMonitor_);
}

// Returns whether the key was taken. Return counts as taken even without a focused day, so it goes
// no further.
bool SharedCalendarView::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
        moveFocusByDays(-1);
        return true;
    case Qt::Key_Right:
        moveFocusByDays(1);
        return true;
    case Qt::Key_Up:
        moveFocusByDays(-7);
        return true;
    case Qt::Key_Down:
        moveFocusByDays(7);
        return true;
    case Qt::Key_Return:
        if (keyboardFocus_) {
            // A copy, because choose() takes a reference and runs the host's callback, which may
            // move the focus or close the calendar.
            const QDate day = *keyboardFocus_;
            choose(day);
        }
        return true;
    default:
        return false;
    }
}

void SharedCalendarView::moveFocusByDays(int days)
{
    if (months_.empty())
        return;
    const QDate target = keyboardFocus_.value_or(today()).addDays(days);
    // A move that would leave the laid out months is dropped whole, not cut short: if the range
    // ends on 31 May, Down on the 28th aims at 4 June and the focus stays. Past days within the
    // range can be reached.
    if (!target.isValid() || target < months_.front() || target >= months_.back().addMonths(1))
        return;
    const std::optional<QDate> before = keyboardFocus_;
    keyboardFocus_ = target;
    grid_->update();
    // Both days are announced, as one loses the focused state and the other gains it.
    announceDayState(grid_, before);
    announceDayState(grid_, keyboardFocus_);
    if (rowOf(target) >= 0)
        scrollToDay(target);
}

void SharedCalendarView::scrollToDay(const QDate& day, bool animated)
{
    const int row = rowOf(day);
    if (row < 0)
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Puts the middle of the row at the middle of the view. If rows were 40 high and the view 240,
    // row 10 would give 400 + 20 - 120 = 300. The clamp lets rows near either end sit off centre.
    const int target = std::clamp(row * rowHeight + rowHeight / 2 - gridHeight / 2, bar->minimum(), bar->maximum());
    // A scroll still running would go on writing its own positions over the new one.
    scrollAnimation_->stop();
    const int duration = animated ? context_.duration(150) : 0;
    if (duration == 0) {
        bar->setValue(target);
        return;
    }
    scrollAnimation_->setDuration(duration);
    scrollAnimation_->setStartValue(bar->value());
    scrollAnimation_->setEndValue(target);
    scrollAnimation_->start();
}

void SharedCalendarView::scrolled(int offset)
{
    // The ring stands round the part in view, wherever that is now.
    if (grid_->hasFocus() && isTabStop())
        grid_->update();
    // A step of one pixel does not count as a scroll. lastOffset_ is left alone here, so slow
    // movement adds up: from 100, an offset of 101 is ignored but 102 counts.
    if (std::abs(offset - lastOffset_) <= 1)
        return;
    lastOffset_ = offset;
    // Has to come before the label's refresh, which measures the month's name.
    updateVisibleMonth(offset);
    // The hovered day has moved away from under the pointer, so the header returns to its letters.
    if (!scrolling_ && hovered_) {
        hovered_.reset();
        header_->update();
        grid_->update();
    }
    // Read before the flag is set, so the fade in starts once per scroll and not again at each
    // step.
    const bool started = !scrolling_;
    scrolling_ = true;
    if (!visibleMonth_.isEmpty()) {
        static_cast<MonthLabel*>(monthLabel_)->refresh();
        monthLabel_->show();
        monthLabel_->raise();
        if (started)
            design::fadeTo(monthLabelFade_, 1.0, design::DSAnimation::normalAnimation.milliseconds,
                design::DSAnimation::normalAnimation.curve);
    }
    scrollDebounce_.start();
}

void SharedCalendarView::updateVisibleMonth(int offset)
{
    if (weeks_.empty())
        return;
    // The topmost row names the month, even when it is partly scrolled out of view. Rows never mix
    // months, so the first day found in it is enough.
    const int row = std::clamp(offset / rowHeight, 0, int(weeks_.size()) - 1);
    for (const auto& day : weeks_[size_t(row)].days)
        if (day) {
            const Calendar calendar = sources_.calendar();
            visibleMonth_ = calendar.format(calendar.startOfDay(*day), QStringLiteral("MMMM yyyy"));
            return;
        }
}

}  // namespace wendril::pickers
