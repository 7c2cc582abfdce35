/*
 * Draws one day's calendar events as a scrolling row of pills, with an optional chip ahead of them
 * that counts due deadlines. A database observation hands the day's events to `apply`, which
 * rebuilds the pills; a timer moves `now_` forward each minute and only restates the pills already
 * there. A rebuild and a tick both end in `scrollToCurrent`, which measures the row, pads its end
 * and brings the running or next event to the leading edge. `scrolledTo_` holds the event last
 * brought there, and clearing it makes the next placement a jump. Observation and timer stop while
 * the page is off screen and start again on show.
 */
#include "daypage/CalendarStripView.h"

#include "database/CalendarEventRequests.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "days/TimeDisplay.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Motion.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"
#include "models/CalendarEvent.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Database.h"
#include "stores/StoreSupport.h"
#include "viewlogic/AddedBucket.h"
#include "viewlogic/CalendarEventDisplay.h"

#include <QDesktopServices>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace wendril::daypage {

using namespace design;

namespace {

// The band's scroll area, with room before its viewport that the fades
// cover but the pills never scroll into.
class Band : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // `setViewportMargins` is protected in Qt's scroll areas, which is why the band needs a class
    // of its own.
    void setLeadingPadding(int padding) { setViewportMargins(padding, 0, 0, 0); }
};

// Theme and scheme changes redraw the view.
void redrawOnAppearance(DesignContext& context, QWidget* view)
{
    // The view is the connection's context, so the connection ends with it and a later change
    // cannot reach a destroyed widget.
    QObject::connect(&context, &DesignContext::appearanceChanged, view, qOverload<>(&QWidget::update));
}

}  // namespace

// --- rules ------------------------------------------------------------------------

EventPillState EventStrip::pillState(const CalendarEvent& event, const QDateTime& now, const Calendar& calendar)
{
    // An all-day event is either Past or Future, never Current, so its dot does not pulse through
    // the day.
    if (event.allDay)
        return CalendarEventDisplay::isPast(event, now, calendar) ? EventPillState::Past : EventPillState::Future;
    // Without a start there is nothing to compare with `now`; the pill keeps its full strength.
    if (!event.startAt)
        return EventPillState::Future;
    // Asked before `isPast`, so an event that both tests accept shows as running.
    if (CalendarEventDisplay::isCurrent(event, now))
        return EventPillState::Current;
    if (CalendarEventDisplay::isPast(event, now, calendar))
        return EventPillState::Past;
    return EventPillState::Future;
}

// All-day events come first, then timed ones by start, then those without a start: 10:00, no
// start, all-day, 09:00 becomes all-day, 09:00, 10:00, no start. The stable sort keeps the
// incoming order among equals.
std::vector<CalendarEvent> EventStrip::sorted(std::vector<CalendarEvent> events)
{
    std::stable_sort(events.begin(), events.end(), [](const CalendarEvent& a, const CalendarEvent& b) {
        if (a.allDay != b.allDay)
            return a.allDay;
        // With both starts missing this is false either way round, which makes the two equal, as
        // the sort's ordering rule demands.
        if (!a.startAt || !b.startAt)
            return a.startAt.has_value() && !b.startAt.has_value();
        return *a.startAt < *b.startAt;
    });
    return events;
}

// Expects the order `sorted` gives: the first later start found is then the nearest one. A running
// event wins over any that is still to come. With nothing running and no later start there is no
// target, and an overflowing band stays where it is.
std::optional<QString> EventStrip::currentOrNext(const std::vector<CalendarEvent>& sorted, const QDateTime& now)
{
    for (const CalendarEvent& event : sorted)
        if (CalendarEventDisplay::isCurrent(event, now))
            return event.id;
    for (const CalendarEvent& event : sorted)
        if (event.startAt && *event.startAt > now)
            return event.id;
    return std::nullopt;
}

QString EventStrip::dueLabel(int count)
{
    return count == 1 ? QStringLiteral("1 deadline due, not planned")
                      : QStringLiteral("%1 deadlines due, not planned").arg(count);
}

// --- CalendarEventPill --------------------------------------------------------------

namespace {

// `sizeHint` reserves by this limit and `paintEvent` elides by it, so both must read the same
// value.
constexpr int titleMaxWidth = 160;

}  // namespace

CalendarEventPill::CalendarEventPill(DesignContext& context, const CalendarEvent& event, EventPillState state,
    QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , event_(event)
    , state_(state)
{
    setObjectName(QStringLiteral("eventPill"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(22);
    // The texts read as they are.
    setAccessibleName(QStringList{timeText(), titleText()}.join(QLatin1Char(' ')).trimmed());
    // A Tab stop that opens the event's link as a click does; the ring stands
    // round it, clear of the dot.
    setFocusPolicy(Qt::TabFocus);
    ringWhileFocused(this, context, 6);
    addAccessibilityAction(this, QAccessible::Button, QAccessibleActionInterface::pressAction(), [this] { Q_EMIT clicked(); });
    pulse_ = new QVariantAnimation(this);
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(1.0);
    // Out and back within each loop, eased each way: breathing between the
    // two looks.
    pulse_->setDuration(2 * breathMilliseconds);
    // Loops until stopped; `refreshPulse` decides when.
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        static const QEasingCurve eased(QEasingCurve::InOutSine);
        const double t = value.toDouble();
        // Folds one loop into out and back: t = 0.25 gives 0.5, t = 0.5 gives 1, t = 0.75 gives
        // 0.5 again and t = 1 gives 0. Each loop ends where the next begins, so the dot never
        // jumps.
        pulseValue_ = eased.valueForProgress(t < 0.5 ? t * 2 : (1 - t) * 2);
        update();
    });
    // `setState` returns early on an unchanged state, so a pill created as Current would not start
    // breathing without this call. It needs `pulse_` to exist already.
    refreshPulse();
    redrawOnAppearance(context, this);
}

// The minute tick calls this on each pill; the early return keeps an unchanged pill from a new
// layout and repaint.
void CalendarEventPill::setState(EventPillState state)
{
    if (state_ == state)
        return;
    state_ = state;
    refreshPulse();
    // A Current title is set in semibold, so the width the pill asks for changes with its state.
    updateGeometry();
    update();
}

// Starts or ends the breathing to match `state_`. The endless pulse and the one-time settle both
// write `pulseValue_`, so one is stopped before the other starts.
void CalendarEventPill::refreshPulse()
{
    // The one motion reduce motion leaves alone.
    if (state_ == EventPillState::Current) {
        if (settle_)
            settle_->stop();
        if (pulse_->state() != QAbstractAnimation::Running)
            pulse_->start();
    } else if (pulse_->state() == QAbstractAnimation::Running) {
        // The dot settles back from wherever the breath had it.
        pulse_->stop();
        if (settle_)
            settle_->stop();
        // Starts from the value the breath stopped at, say 0.6, and runs down to 0, the plain dot.
        settle_ = Motion::animate(this, context_, pulseValue_, 0.0, DSAnimation::slowAnimation, [this](const QVariant& value) {
            pulseValue_ = value.toDouble();
            update();
        });
    }
}

bool CalendarEventPill::isPulsing() const
{
    return pulse_->state() == QAbstractAnimation::Running;
}

// Empty for a timed event without a start; `sizeHint` and `paintEvent` then leave out the time and
// the gap after it.
QString CalendarEventPill::timeText() const
{
    if (event_.allDay)
        return CalendarEventDisplay::allDayText;
    if (!event_.startAt)
        return {};
    return TimeDisplay::shortTime(*event_.startAt, QLocale());
}

// Only a missing summary becomes "Event"; an empty one stays empty.
QString CalendarEventPill::titleText() const
{
    return event_.summary.value_or(QStringLiteral("Event"));
}

// A missing or blank calendar colour takes the theme's accent here, before the text is handed on
// to be turned into a colour.
QColor CalendarEventPill::dotColor() const
{
    if (!event_.calendarColor || event_.calendarColor->trimmed().isEmpty())
        return context_.color(context_.palette().accentPrimary);
    const CalendarEventDisplay::Rgb rgb = CalendarEventDisplay::dotColor(event_.calendarColor);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

QColor CalendarEventPill::titleColor() const
{
    switch (CalendarEventDisplay::titleTone(event_)) {
    case CalendarEventDisplay::TitleTone::Focus: return context_.color(context_.palette().accentPrimary);
    case CalendarEventDisplay::TitleTone::OutOfOffice: return context_.color(context_.palette().warningText);
    case CalendarEventDisplay::TitleTone::Plain: break;
    }
    return context_.color(context_.palette().textSecondary);
}

// Adds up the same widths that `paintEvent` walks through, so a change to one needs the other. The
// dot takes 6 and its gap 8, then come the time with a gap of 8 and the title. A time 30 wide and
// a title 100 wide give 14 + 38 + 101 = 153; a title 300 wide is held to 160, giving 212.
QSize CalendarEventPill::sizeHint() const
{
    const QFont& titleFont = state_ == EventPillState::Current ? DSFont::smSemibold() : DSFont::smRegular();
    int width = 6 + 8;
    const QString time = timeText();
    if (!time.isEmpty())
        width += QFontMetrics(DSFont::monoXs()).horizontalAdvance(time) + 8;
    // The spare pixel keeps a title that just fits from being elided through rounding.
    width += std::min(titleMaxWidth, QFontMetrics(titleFont).horizontalAdvance(titleText()) + 1);
    return {width, 22};
}

void CalendarEventPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(state_ == EventPillState::Past ? 0.4 : 1.0);
    const double mid = height() / 2.0;
    {
        // At the top of the breath the dot's radius grows from 3 to 4.2 and its opacity drops to
        // 0.6 of the pill's own; at 0 it is drawn plain.
        const double scale = 1 + 0.4 * pulseValue_;
        painter.save();
        // Multiplied into the pill's opacity, so a Past pill whose dot is still settling stays
        // dimmed. The save and restore keep this off the texts.
        painter.setOpacity(painter.opacity() * (1 - 0.4 * pulseValue_));
        painter.setPen(Qt::NoPen);
        painter.setBrush(dotColor());
        painter.drawEllipse(QPointF(3, mid), 3 * scale, 3 * scale);
        painter.restore();
    }
    int x = 6 + 8;
    const QString time = timeText();
    if (!time.isEmpty()) {
        painter.setFont(DSFont::monoXs());
        painter.setPen(context_.color(context_.palette().textSecondary));
        const int w = painter.fontMetrics().horizontalAdvance(time);
        painter.drawText(QRect(x, 0, w + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, time);
        x += w + 8;
    }
    painter.setFont(state_ == EventPillState::Current ? DSFont::smSemibold() : DSFont::smRegular());
    painter.setPen(titleColor());
    // A pill laid out narrower than its hint elides its title to what is left after the dot and
    // time.
    const int room = std::min(titleMaxWidth, width() - x);
    painter.drawText(QRect(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(titleText(), Qt::ElideRight, room));
}

// Qt sends the release to the widget that was pressed, even outside it, so the `rect()` test lets
// a user drag off the pill to cancel.
void CalendarEventPill::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// Keys with a modifier, and all others, go to the base class, so the window's own chords still get
// through.
void CalendarEventPill::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->modifiers() == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

// --- the due chip and the edge fades ---------------------------------------------------

namespace {

// `QAbstractButton` brings the click handling but no look, so the chip paints itself. Its count is
// read once, in the constructor.
class DueChip : public QAbstractButton {
public:
    DueChip(DesignContext& context, int count, QWidget* parent)
        : QAbstractButton(parent)
        , context_(context)
    {
        setObjectName(QStringLiteral("dueChip"));
        setText(QStringLiteral("%1 due").arg(count));
        setAccessibleName(EventStrip::dueLabel(count));
        setAccessibleDescription(QStringLiteral("Shows them in the list under Evening"));
        setCursor(Qt::PointingHandCursor);
        // A Tab stop; Space or Return shows the deadlines as a click does.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        redrawOnAppearance(context, this);
    }
    // Padding 8, flag 10, gap 4, the text and padding 8: a text 40 wide makes a chip 70 wide.
    // `paintEvent` starts the text at 22, the sum of the first three.
    QSize sizeHint() const override
    {
        return {8 + 10 + 4 + QFontMetrics(DSFont::smMedium()).horizontalAdvance(text()) + 8, 20};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = context_.color(context_.palette().accentDanger);
        fill.setAlphaF(0.1);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, fill);
        Symbols::paint(painter, QRectF(8, (height() - 10) / 2.0, 10, 10), QStringLiteral("flag.fill"),
            context_.color(context_.palette().accentDanger), 10);
        painter.setFont(DSFont::smMedium());
        painter.setPen(context_.color(context_.palette().dangerText));
        painter.drawText(rect().adjusted(22, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()), context_, height() / 2.0);
    }
    // The base class answers Space by itself; Return is added here through `click()`, so both end
    // in the same `clicked` signal.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->accept();
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

private:
    DesignContext& context_;
};

// Pills fade out over the band's first and last 12 points.
class EdgeFades : public QWidget {
public:
    // Holds which palette colour to use, not the colour itself, and looks it up at each paint, so
    // a theme change shows at the next redraw.
    EdgeFades(DesignContext& context, SchemePair ThemePalette::* surface, QWidget* parent)
        : QWidget(parent)
        , context_(context)
        , surface_(surface)
    {
        // The fades lie over the pills, so clicks near the edges must pass through to them.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor solid = context_.color(context_.palette().*surface_);
        // The same colour without alpha: over the 12 points only the strength changes, not the
        // hue.
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient lead(0, 0, 12, 0);
        lead.setColorAt(0, solid);
        lead.setColorAt(1, clear);
        painter.fillRect(QRect(0, 0, 12, height()), lead);
        QLinearGradient trail(width() - 12, 0, width(), 0);
        trail.setColorAt(0, clear);
        trail.setColorAt(1, solid);
        painter.fillRect(QRect(width() - 12, 0, 12, height()), trail);
    }

private:
    DesignContext& context_;
    SchemePair ThemePalette::* surface_;
};

QLabel* separator(QWidget* parent, DesignContext& context)
{
    auto* dot = new QLabel(QStringLiteral("·"), parent);
    dot->setFont(DSFont::smRegular());
    design::colourWidget(dot, context, {{QPalette::WindowText, &ThemePalette::textDisabled}});
    // It only separates: not read.
    design::setHiddenFromAccessibility(dot, true);
    return dot;
}

}  // namespace

// --- CalendarStripView ------------------------------------------------------------------

CalendarStripView::CalendarStripView(DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar,
    DesignContext& context, Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , db_(db)
    , clock_(clock)
    , calendar_(std::move(calendar))
    , context_(context)
    , inputs_(std::move(inputs))
    , now_(clock_.now())
    , openUrl_([this](const QUrl& url) { design::openLink(this, url); })
{
    setObjectName(QStringLiteral("CalendarStripView"));
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(12);
    if (inputs_.dueCount >= 1) {
        dueChip_ = new DueChip(context_, inputs_.dueCount, this);
        // The callback may be unset, and calling an empty `std::function` throws.
        connect(dueChip_, &QAbstractButton::clicked, this, [this] {
            if (inputs_.onDueTap)
                inputs_.onDueTap();
        });
        // The 12 points stand before the chip here; without a chip they belong to the band's own
        // leading padding.
        row_->setContentsMargins(12, 0, 0, 0);
        row_->addWidget(dueChip_);
        dueSeparator_ = separator(this, context_);
        row_->addWidget(dueSeparator_);
    }
    auto* band = new Band(this);
    // Without the due chip the band keeps 12 points before its viewport, so
    // a pill scrolled to the leading edge sits clear of the leading fade.
    band->setLeadingPadding(inputs_.dueCount >= 1 ? 0 : 12);
    band_ = band;
    band_->setObjectName(QStringLiteral("band"));
    band_->setFrameShape(QFrame::NoFrame);
    band_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    band_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the size `fitPillsRow` gives it; a resizable scroll area would fit it to the
    // viewport instead.
    band_->setWidgetResizable(false);
    band_->setFixedHeight(30);
    // Left unfilled so that the surface painted by the strip shows behind the pills.
    band_->viewport()->setAutoFillBackground(false);
    // The band scrolls under the pointer only; it is no stop in the Tab walk.
    band_->setFocusPolicy(Qt::NoFocus);
    band_->viewport()->installEventFilter(this);
    row_->addWidget(band_, 1);
    row_->addStretch(0);
    // A child of the band and not of its viewport, so the fades stand still while the pills scroll
    // and also cover the leading margin.
    fades_ = new EdgeFades(context_, inputs_.surface, band_);
    timer_ = new QTimer(this);
    timer_->setInterval(60 * 1000);
    connect(timer_, &QTimer::timeout, this, &CalendarStripView::tick);
    // Started at once, so a page built before it shows has its pills laid
    // out by its first paint; stopped while the page is off screen.
    timer_->start();
    // Comes after the band and the fades exist, since arriving events lead to `rebuildPills` and
    // `scrollToCurrent`, which use both.
    observeEvents();
    redrawOnAppearance(context, this);
}

CalendarStripView::~CalendarStripView() = default;

bool CalendarStripView::isTicking() const
{
    return timer_->isActive();
}

// The constructor has already started both, and a strip that hid itself kept them, so each is
// started only if it is missing.
void CalendarStripView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!observation_)
        observeEvents();
    if (!timer_->isActive())
        timer_->start();
}

void CalendarStripView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The strip hides itself while it has nothing to show; it must still
    // hear the first event come in. Only the page going away stops it.
    if (isHidden())
        return;
    // `isHidden()` is true for a widget hidden by its own call, so reaching this point means
    // something above the strip was hidden.
    observation_.reset();
    timer_->stop();
}

// A given day is cut to its start; without one the day follows `now_`, so the answer can change
// after a tick.
QDateTime CalendarStripView::shownDay() const
{
    const Calendar calendar = calendar_();
    return inputs_.day ? calendar.startOfDay(*inputs_.day) : DayNavigation::activeDay(now_, calendar);
}

void CalendarStripView::observeEvents()
{
    const QDateTime day = shownDay();
    const Calendar calendar = calendar_();
    // Ends the old observation before the new one starts, so two days never feed the same strip.
    observation_.reset();
    // The query works on its own copies of the day and the calendar and does not touch the strip.
    // A new day therefore needs a new observation.
    observation_ = stores::observeFor<std::vector<CalendarEvent>, CalendarStripView>(
        this, db_.dbWriter(),
        [day, calendar](Database& db) {
            return CalendarEventRequests::on(day, calendar).orderedBy(CalendarEventRequests::byStart).fetchAll(db);
        },
        [](CalendarStripView& strip, const std::vector<CalendarEvent>& events) { strip.apply(events); },
        "CalendarStrip observation error");
}

void CalendarStripView::apply(const std::vector<CalendarEvent>& events)
{
    // A first result with no events equals the still empty `events_`; only the missing row lets it
    // through to `rebuildPills`, which then hides what has nothing to show.
    if (events == events_ && pillsRow_)
        return;
    // The old pills give way to the new ones.
    QPixmap before;
    // Taken before the rebuild, which deletes the old pills. A band that is hidden before or after
    // the change skips the crossfade.
    if (pillsRow_ && band_->isVisible())
        before = band_->viewport()->grab();
    events_ = events;
    rebuildPills();
    if (!before.isNull() && band_->isVisible())
        Motion::crossfade(band_->viewport(), band_->viewport()->rect(), before, context_, DSAnimation::normalAnimation);
}

void CalendarStripView::tick()
{
    const Calendar calendar = calendar_();
    // Worked out before `now_` is overwritten, to tell whether this tick crossed into another day.
    const QDateTime before = DayNavigation::activeDay(now_, calendar);
    now_ = clock_.now();
    // `now_` is already the new time here, so `observeEvents` asks for the new day. A strip with a
    // fixed day keeps its observation.
    if (!inputs_.day && DayNavigation::activeDay(now_, calendar) != before)
        observeEvents();
    for (CalendarEventPill* pill : std::as_const(pills_))
        pill->setState(EventStrip::pillState(pill->event(), now_, calendar));
    scrollToCurrent();
}

void CalendarStripView::rebuildPills()
{
    // The pills, separators and spacer are children of the row and go with it, so the pointers to
    // them are cleared straight after.
    delete pillsRow_;
    pills_.clear();
    trailing_ = nullptr;
    band_->setVisible(!events_.empty());
    pillsRow_ = new QWidget(band_->viewport());
    auto* row = new QHBoxLayout(pillsRow_);
    // 4 above and 4 below a pill of 22 fill the band's height of 30.
    row->setContentsMargins(0, 4, 12, 4);
    row->setSpacing(12);
    const Calendar calendar = calendar_();
    const std::vector<CalendarEvent> ordered = EventStrip::sorted(events_);
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (i > 0)
            row->addWidget(separator(pillsRow_, context_));
        auto* pill = new CalendarEventPill(context_, ordered[i], EventStrip::pillState(ordered[i], now_, calendar), pillsRow_);
        // The handler keeps its own copy of the event, so it does not depend on `events_` or the
        // order. A click on an event without a link does nothing.
        connect(pill, &CalendarEventPill::clicked, this, [this, event = ordered[i]] {
            if (const std::optional<QUrl> url = CalendarEventDisplay::link(event))
                openUrl_(*url);
        });
        pills_.append(pill);
        // Lets `eventFilter` see the pill take the focus and scroll it into view.
        pill->installEventFilter(this);
        row->addWidget(pill);
    }
    // Room after the last pill, so it can reach the band's leading edge.
    trailing_ = new QWidget(pillsRow_);
    // `scrollToCurrent` sets the real width once it knows the viewport's.
    trailing_->setFixedWidth(0);
    row->addWidget(trailing_);
    band_->setWidget(pillsRow_);
    fitPillsRow();
    // `QScrollArea::setWidget` turns background filling on for its widget, so this has to come
    // after it.
    pillsRow_->setAutoFillBackground(false);
    if (dueSeparator_)
        dueSeparator_->setVisible(!events_.empty());
    // With neither events nor a due chip the strip hides itself, while its observation goes on.
    setVisible(!events_.empty() || inputs_.dueCount >= 1);
    // The new pills may stand elsewhere even if the target event is the same, so the remembered
    // one is dropped and the band jumps.
    scrolledTo_.reset();
    scrollToCurrent();
    updateGeometry();
}

// Runs after each rebuild, tick and resize, so it must be cheap to repeat and must not undo the
// user's own scrolling.
void CalendarStripView::scrollToCurrent()
{
    fades_->setGeometry(band_->rect());
    // Widgets added to the band later would otherwise lie above the fades.
    fades_->raise();
    if (!pillsRow_ || pills_.isEmpty())
        return;
    const int viewport = band_->viewport()->width();
    // The padding of an earlier run is taken off, or it would count as content and keep itself
    // alive: a row of 700 with 200 of padding is 500 and fits a viewport of 600.
    const int content = pillsRow_->sizeHint().width() - (trailing_ ? trailing_->width() : 0);
    // One pixel of slack for rounding: in a viewport of 600, a row of 601 still fits and one of
    // 602 overflows.
    const bool overflows = content > viewport + 1;
    const int padding = overflows ? int(CalendarStripAnchor::trailingPadding(viewport, pills_.back()->sizeHint().width(), 12)) : 0;
    if (trailing_ && trailing_->width() != padding)
        trailing_->setFixedWidth(padding);
    // The padding changes both the scroll range and the row's width, so the row is laid out again
    // before a position is read or set.
    fitPillsRow();
    band_->horizontalScrollBar()->setEnabled(overflows);
    const std::optional<QString> target = EventStrip::currentOrNext(EventStrip::sorted(events_), now_);
    if (!overflows) {
        scrollBandTo(0, false);
        return;
    }
    // An unchanged target leaves the band alone, so a minute tick does not pull it back from where
    // the user scrolled it.
    if (!target || target == scrolledTo_)
        return;
    // A new current event glides in; a first placement (new pills, a new
    // width) jumps there.
    const bool animated = scrolledTo_.has_value();
    scrolledTo_ = target;
    for (CalendarEventPill* pill : std::as_const(pills_))
        if (pill->event().id == *target)
            scrollBandTo(pill->x(), animated);
}

void CalendarStripView::scrollBandTo(int position, bool animated)
{
    // A glide still running would go on setting the bar and override the new position.
    if (scroll_)
        scroll_->stop();
    QScrollBar* bar = band_->horizontalScrollBar();
    if (!animated) {
        bar->setValue(position);
        return;
    }
    scroll_ = Motion::animate(band_, context_, bar->value(), position, DSAnimation::slowAnimation,
        [bar](const QVariant& value) { bar->setValue(value.toInt()); });
}

void CalendarStripView::fitPillsRow()
{
    // Every pill at its whole width. Sized by hand: adjustSize() bounds a
    // widget that is still a window of its own by two thirds of the screen,
    // which squeezed the pills and cut the band's scroll range short.
    pillsRow_->resize(pillsRow_->sizeHint());
    // The pills take their places now, also while the band is hidden and
    // resize events wait: the scroll reads their positions.
    pillsRow_->layout()->activate();
}

void CalendarStripView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Positions from the old width no longer hold; clearing the target makes the band jump instead
    // of glide during a resize.
    scrolledTo_.reset();
    scrollToCurrent();
}

bool CalendarStripView::eventFilter(QObject* watched, QEvent* event)
{
    // The band's own width settles after the strip's: scroll again then.
    if (watched == band_->viewport() && event->type() == QEvent::Resize) {
        scrolledTo_.reset();
        scrollToCurrent();
    }
    // A pill that Tab reaches comes out from under the fades, ring and all
    // (the window's first Tab stop as it comes forward stays where it is).
    if (event->type() == QEvent::FocusIn
        && (static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason
            || static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason))
        if (auto* pill = qobject_cast<CalendarEventPill*>(watched); pill && pills_.contains(pill)) {
            // A glide towards the current event would carry the focused pill out of view again.
            if (scroll_)
                scroll_->stop();
            // The margin is the fade's 12 points plus the reach of the focus ring.
            band_->ensureWidgetVisible(pill, 12 + focusRingOutset, 0);
        }
    // The events are only watched, not consumed, so the viewport and the pills still handle them.
    return QWidget::eventFilter(watched, event);
}

void CalendarStripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().*inputs_.surface));
}

// 30 is the band's fixed height; with no events and no due chip the strip asks for no height.
QSize CalendarStripView::sizeHint() const
{
    return {400, events_.empty() && inputs_.dueCount < 1 ? 0 : 30};
}

}  // namespace wendril::daypage
