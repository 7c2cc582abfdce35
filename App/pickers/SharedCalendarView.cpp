#include "pickers/SharedCalendarView.h"

#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EventMonitors.h"
#include "pickers/PickerFrame.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <map>

namespace wendril::pickers {

namespace {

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
        const double column = room.width() / 7;
        for (int i = 0; i < 7; ++i)
            painter.drawText(QRectF(room.left() + i * column, 0, column, height()), Qt::AlignCenter, weekdaySymbols[i]);
    }

private:
    SharedCalendarView& calendar_;
    design::DesignContext& context_;
};

// Every week row, painted; only the rows in view are drawn.
class CalendarGrid : public QWidget {
public:
    CalendarGrid(SharedCalendarView& calendar, design::DesignContext& context)
        : QWidget(nullptr), calendar_(calendar), context_(context)
    {
        installAccessibleFactory();
        setMouseTracking(true);
        setAccessibleName(QStringLiteral("Month calendar"));
        setFocusPolicy(Qt::NoFocus);
    }

    SharedCalendarView& calendar() const { return calendar_; }

    // The days of the rows in view, in reading order: what a screen reader
    // reaches of the grid.
    std::vector<QDate> daysInView() const
    {
        std::vector<QDate> days;
        const QRect seen = visibleRegion().boundingRect();
        if (seen.isEmpty())
            return days;
        const auto& weeks = calendar_.allWeeks();
        const int first = std::max(0, seen.top() / SharedCalendarView::rowHeight);
        const int last = std::min(int(weeks.size()) - 1, seen.bottom() / SharedCalendarView::rowHeight);
        for (int row = first; row <= last; ++row)
            for (const auto& day : weeks[size_t(row)].days)
                if (day)
                    days.push_back(*day);
        return days;
    }

    static void installAccessibleFactory();

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const auto& weeks = calendar_.allWeeks();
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
            if (week.isFirstWeekOfMonth)
                painter.fillRect(QRectF(0, top, width(), 1), context_.color(context_.palette().borderSubtle));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const auto day = calendar_.dayAt(event->position().toPoint());
        setCursor(day ? Qt::PointingHandCursor : Qt::ArrowCursor);
        calendar_.hoverChanged(day);
    }
    void leaveEvent(QEvent*) override { calendar_.hoverChanged(std::nullopt); }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (const auto day = calendar_.dayAt(event->position().toPoint()))
            calendar_.choose(*day, event->modifiers());
    }

private:
    SharedCalendarView& calendar_;
    design::DesignContext& context_;
};

// One day of the grid as a screen reader meets it: a button named by its
// date that picks the day, selected while it has the keyboard's focus.
class CalendarDayAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CalendarDayAccessible(CalendarGrid* grid, const QDate& day) : grid_(grid), day_(day) {}

    bool isValid() const override { return grid_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? day_.toString(QStringLiteral("dddd d MMMM yyyy")) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!grid_)
            return {};
        const QRect local = grid_->calendar().cellRect(day_);
        return QRect(grid_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = grid_ && grid_->calendar().keyboardFocusedDate() == day_;
        s.invisible = !grid_ || !grid_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && grid_)
            grid_->calendar().choose(day_, {});
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QDate& day() const { return day_; }

private:
    QPointer<CalendarGrid> grid_;
    QDate day_;
};

// The grid: a container named "Month calendar" whose children are the days
// in view, each made once and kept while the grid lives.
class CalendarGridAccessible : public QAccessibleWidget {
public:
    explicit CalendarGridAccessible(CalendarGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~CalendarGridAccessible() override
    {
        for (const auto& [day, id] : days_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(grid()->daysInView().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QDate> days = grid()->daysInView();
        if (index < 0 || index >= int(days.size()))
            return nullptr;
        return dayInterface(days[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto* day = dynamic_cast<const CalendarDayAccessible*>(child);
        if (!day)
            return -1;
        const std::vector<QDate> days = grid()->daysInView();
        const auto found = std::find(days.begin(), days.end(), day->day());
        return found == days.end() ? -1 : int(found - days.begin());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const auto day = grid()->calendar().dayAt(grid()->mapFromGlobal(QPoint(x, y)));
        return day ? dayInterface(*day) : nullptr;
    }

    QAccessibleInterface* dayInterface(const QDate& day) const
    {
        auto found = days_.find(day);
        if (found == days_.end())
            found = days_.emplace(day, QAccessible::registerAccessibleInterface(
                                            new CalendarDayAccessible(grid(), day))).first;
        return QAccessible::accessibleInterface(found->second);
    }

private:
    CalendarGrid* grid() const { return static_cast<CalendarGrid*>(widget()); }

    mutable std::map<QDate, QAccessible::Id> days_;
};

QAccessibleInterface* calendarGridAccessibleFactory(const QString&, QObject* object)
{
    if (auto* grid = dynamic_cast<CalendarGrid*>(object))
        return new CalendarGridAccessible(grid);
    return nullptr;
}

void CalendarGrid::installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(calendarGridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Tells a screen reader that the day's selected state changed.
void announceDayState(QWidget* grid, const std::optional<QDate>& day)
{
    if (!day || !QAccessible::isActive())
        return;
    auto* gridInterface = dynamic_cast<CalendarGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    if (!gridInterface)
        return;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(gridInterface->dayInterface(*day), changed);
    QAccessible::updateAccessibility(&event);
}

// The month under the top edge, over the grid while it scrolls.
class MonthLabel : public QWidget {
public:
    MonthLabel(SharedCalendarView& calendar, design::DesignContext& context, QWidget* parent)
        : QWidget(parent), calendar_(calendar), context_(context)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        design::dsShadow(this, {QColor(0, 0, 0, 38), 4, 0, 0});
        hide();
    }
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
    months_ = computeMonths(today(), monthsBack, monthsAhead);
    weeks_ = computeAllWeeks(months_);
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
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(gridHeight);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    grid_ = new CalendarGrid(*this, context_);
    grid_->setMinimumHeight(int(weeks_.size()) * rowHeight);
    grid_->setFixedHeight(int(weeks_.size()) * rowHeight);
    scroll_->setWidget(grid_);
    // The scroll area fills its widget by default; the picker's card shows through.
    grid_->setAutoFillBackground(false);
    layout->addWidget(scroll_);
    monthLabel_ = new MonthLabel(*this, context_, scroll_);
    monthLabelFade_ = new QVariantAnimation(this);
    monthLabelFade_->setStartValue(0.0);
    monthLabelFade_->setEndValue(0.0);
    connect(monthLabelFade_, &QVariantAnimation::valueChanged, monthLabel_, qOverload<>(&QWidget::update));
    connect(monthLabelFade_, &QVariantAnimation::finished, this, [this] {
        if (!scrolling_)
            monthLabel_->hide();
    });

    scrollAnimation_ = new QVariantAnimation(this);
    scrollAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { scroll_->verticalScrollBar()->setValue(value.toInt()); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SharedCalendarView::scrolled);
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

QDate SharedCalendarView::today() const
{
    const Calendar calendar = sources_.calendar();
    return calendar.day(DayNavigation::activeDay(sources_.clock.now(), calendar));
}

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

std::vector<SharedCalendarView::Week> SharedCalendarView::weeksInMonth(const QDate& day)
{
    std::vector<Week> rows;
    const QDate first(day.year(), day.month(), 1);
    if (!first.isValid())
        return rows;
    Week row{};
    int column = first.dayOfWeek() - 1;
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

int SharedCalendarView::rowOf(const QDate& day) const
{
    return rowOfDay_.value(day, -1);
}

QString SharedCalendarView::hoverInfoText(const QDate& day) const
{
    const Calendar calendar = sources_.calendar();
    const auto found = density_.find(day);
    return densitySummary(calendar.format(calendar.startOfDay(day), QStringLiteral("ddd MMM d")),
        found == density_.end() ? nullptr : &found->second);
}

QString SharedCalendarView::headerText() const
{
    if (hovered_)
        return hoverInfoText(*hovered_);
    QStringList letters;
    for (const QString& symbol : weekdaySymbols)
        letters << symbol;
    return letters.join(u' ');
}

DateCellView SharedCalendarView::cellFor(const QDate& day) const
{
    const QDate now = today();
    const Calendar calendar = sources_.calendar();
    DateCellView cell;
    cell.date = day;
    cell.isToday = day == now;
    cell.isPast = day < now;
    cell.isSelected = options_.selectedDate && calendar.day(*options_.selectedDate) == day;
    cell.isHovered = hovered_ == day;
    cell.isKeyboardFocused = keyboardFocus_ == day;
    cell.isFirstOfMonth = day.day() == 1;
    if (cell.isFirstOfMonth) {
        const bool thisYear = day.year() == calendar.day(sources_.clock.now()).year();
        cell.monthLabel = calendar.format(calendar.startOfDay(day), thisYear ? QStringLiteral("MMM") : QStringLiteral("MMM yy"));
    }
    if (const auto found = density_.find(day); found != density_.end())
        cell.density = found->second;
    if (!options_.isDeadlineMode) {
        const DayPreview preview = dayPreview(cell.isHovered, cell.isPast, modifiers_);
        cell.showStarOverlay = preview.star;
        cell.showMoonOverlay = preview.moon;
    }
    cell.isLeadingBorderVisible = cell.isFirstOfMonth && day.dayOfWeek() != Qt::Monday;
    cell.focusStyle = DateCellView::FocusStyle::Ring;
    return cell;
}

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
    if (point.y() < 0 || row >= int(weeks_.size()) || column <= 0 || point.x() < inset)
        return std::nullopt;
    const int d = int((point.x() - inset) / column);
    if (d < 0 || d > 6)
        return std::nullopt;
    return weeks_[size_t(row)].days[size_t(d)];
}

void SharedCalendarView::setModifierFlags(Qt::KeyboardModifiers modifiers)
{
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier;
    if (modifiers == modifiers_)
        return;
    modifiers_ = modifiers;
    grid_->update();
}

void SharedCalendarView::setKeyboardNavEnabled(bool enabled)
{
    if (enabled == keyboardNavEnabled_)
        return;
    keyboardNavEnabled_ = enabled;
    if (!appeared_)
        return;
    if (enabled)
        startKeyEventMonitor();
    else
        stopKeyEventMonitor();
}

void SharedCalendarView::hoverChanged(const std::optional<QDate>& day)
{
    if (scrolling_ || day == hovered_)
        return;
    hovered_ = day;
    header_->update();
    grid_->update();
}

void SharedCalendarView::choose(const QDate& day, Qt::KeyboardModifiers modifiers)
{
    if (onSelectDate)
        onSelectDate(sources_.calendar().startOfDay(day), modifiers | modifiers_);
}

void SharedCalendarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (appeared_)
        return;
    appeared_ = true;
    loadDensityData();
    if (keyboardNavEnabled_)
        startKeyEventMonitor();
    QTimer::singleShot(100, this, [this] { scrollToDay(today()); });
}

void SharedCalendarView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    scrollDebounce_.stop();
    stopKeyEventMonitor();
}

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
    if (options_.selectedDate) {
        const QDate selected = sources_.calendar().day(*options_.selectedDate);
        keyboardFocus_ = selected >= now ? selected : now;
    } else {
        keyboardFocus_ = now;
    }
    grid_->update();
    announceDayState(grid_, keyboardFocus_);
    QPointer<SharedCalendarView> self(this);
    keyMonitor_ = design::EventMonitor::keyDown([self](QKeyEvent* event, QWidget*) {
        return self && self->handleKey(event->key(), event->modifiers());
    });
}

void SharedCalendarView::stopKeyEventMonitor()
{
    retireMonitor(keyMonitor_);
}

bool SharedCalendarView::handleKey(int key, Qt::KeyboardModifiers modifiers)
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
    case Qt::Key_Enter:
        if (keyboardFocus_) {
            const QDate day = *keyboardFocus_;
            choose(day, modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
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
    if (!target.isValid() || target < months_.front() || target >= months_.back().addMonths(1))
        return;
    const std::optional<QDate> before = keyboardFocus_;
    keyboardFocus_ = target;
    grid_->update();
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
    const int target = std::clamp(row * rowHeight + rowHeight / 2 - gridHeight / 2, bar->minimum(), bar->maximum());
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
    if (std::abs(offset - lastOffset_) <= 1)
        return;
    lastOffset_ = offset;
    updateVisibleMonth(offset);
    if (!scrolling_ && hovered_) {
        hovered_.reset();
        header_->update();
        grid_->update();
    }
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
    const int row = std::clamp(offset / rowHeight, 0, int(weeks_.size()) - 1);
    for (const auto& day : weeks_[size_t(row)].days)
        if (day) {
            const Calendar calendar = sources_.calendar();
            visibleMonth_ = calendar.format(calendar.startOfDay(*day), QStringLiteral("MMMM yyyy"));
            return;
        }
}

}  // namespace wendril::pickers
