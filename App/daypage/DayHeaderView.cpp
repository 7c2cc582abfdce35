/*
 * Shows one day's date with an eyebrow, chevrons to the neighbouring days and, away from the
 * active day, a pill that leads back to it. The constructor lays the same parts out in one of two
 * ways, for the toolbar or the hero, and derives all texts once from the date it is given. Clicks
 * leave through the callbacks in actions_; the header does not change its own date. If a date
 * callback is set, the title also opens a month calendar in a popover, and a picked day goes
 * through pick() to that callback.
 */
#include "daypage/DayHeaderView.h"

#include "days/DayNavigation.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Hover.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "design/Tooltip.h"
#include "pickers/SharedCalendarView.h"
#include "planning/PastItsDay.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"
#include "viewlogic/EmptyState.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <limits>

namespace wendril::daypage {

using namespace design;

namespace {

// The hero's date: one line that shrinks to half its size before the tail
// is cut off.
class FittingTitle : public QWidget {
public:
    // The font must be sized in pixels, because painting scales pixelSize(), which Qt reports as
    // -1 for a font sized in points.
    FittingTitle(DesignContext& context, const QString& text, const QFont& font, QWidget* parent)
        : QWidget(parent)
        , context_(context)
        , text_(text)
    {
        setFont(font);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumWidth(40);
    }
    QSize sizeHint() const override
    {
        // The spare two pixels cover the rounding of the advance, so at its hinted width the title
        // is drawn at full size.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
    }
    // Far below the text's width, so a layout short of room can squeeze the title and let scale()
    // take effect.
    QSize minimumSizeHint() const override { return {40, QFontMetrics(font()).height()}; }
    // The share of the full font size that fits the present width, held between 0.5 and 1. Text
    // needing 400 pixels in a width of 300 gives 0.75; in a width of 100 the ratio 0.25 is raised
    // to 0.5. Empty text needs nothing and gives 1, which also avoids dividing by zero.
    double scale() const
    {
        const double needed = QFontMetricsF(font()).horizontalAdvance(text_);
        return needed <= 0 ? 1.0 : std::clamp(width() / needed, 0.5, 1.0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont shrunk = font();
        // Truncated, so the size never rounds up past the scale: 45 pixels at 0.75 is 33.75 and
        // becomes 33. The floor of 1 is there because Qt rejects a pixel size of zero.
        shrunk.setPixelSize(std::max(1, int(font().pixelSize() * scale())));
        painter.setFont(shrunk);
        painter.setPen(context_.color(context_.palette().textPrimary));
        // Measured with the shrunk font, so the tail is cut only where the reduced text is still
        // too wide.
        const QString shown = QFontMetrics(shrunk).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

private:
    DesignContext& context_;
    QString text_;
};

// The "Today" pill: accent text on a faint accent capsule.
class TodayPill : public QAbstractButton {
public:
    TodayPill(DesignContext& context, QWidget* parent)
        : QAbstractButton(parent)
        , context_(context)
    {
        setText(QStringLiteral("Today"));
        setFont(DSFont::smSemibold());
        setAccessibleName(QStringLiteral("Jump to today"));
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    // The padding comes to 8 pixels at each side and 4 above and below, as the text is centred.
    // Text of 40 by 16 gives a pill of 56 by 24, whose ends are drawn with a radius of 12.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = context_.color(context_.palette().accentPrimary);
        // Scales the accent's own alpha instead of replacing it, so an accent that is already
        // translucent gets fainter still.
        fill.setAlphaF(fill.alphaF() * 0.12f);
        const QRectF shape = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.setFont(font());
        painter.setPen(context_.color(context_.palette().accentText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus())
            paintFocusRing(painter, shape, context_, shape.height() / 2);
    }

private:
    DesignContext& context_;
};

}  // namespace

// Works from its arguments alone, so the constructor can call it in the initialiser list. A day
// without an eyebrow gets a single space, which still gives the label a line of text.
QString DayHeaderView::eyebrow(Style style, const QDateTime& date, const QDateTime& activeDay, const Calendar& calendar)
{
    const std::optional<QString> text = style == Style::Toolbar
        ? DayNavigation::eyebrow(date, activeDay, calendar)
        : TodayHeader::eyebrow(date, activeDay, calendar);
    return text.value_or(QStringLiteral(" "));
}

// The callbacks are moved into actions_, so the body must read them from there and not from the
// parameter. onNext must be set, as must onPrevious when canGoBack is true and onJumpToToday when
// the pill is shown, because they are called without a check; onSelectDate may be empty.
DayHeaderView::DayHeaderView(DesignContext& context, pickers::CalendarSources days, const Calendar& calendar,
    const QDateTime& date, const QDateTime& activeDay, Actions actions, bool canGoBack, Style style,
    std::optional<QString> titleNamespace, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , days_(std::move(days))
    , calendar_zone_(calendar)
    , date_(date)
    , actions_(std::move(actions))
    , style_(style)
    , eyebrow_(eyebrow(style, date, activeDay, calendar))
    , title_(DayNavigation::editorialTitle(date, calendar))
{
    setObjectName(QStringLiteral("DayHeaderView"));

    const auto chevron = [&](const QString& symbol, const QString& label, ShortcutId shortcut, bool enabled,
                             const std::function<void()>& action) {
        auto* button = new SymbolButton(symbol, 14,
            enabled ? context.roleColor(&ThemePalette::textSecondary) : context.roleColor(&ThemePalette::textDisabled),
            this);
        button->setAccessibleName(label);
        button->setEnabled(enabled);
        button->setMinimumSize(28, 28);
        if (enabled) {
            // A disabled chevron ignores the pointer: no wash, no tooltip.
            iconButtonHover(button, context);
            tooltip(button, label, shortcut);
            // The callback is captured by value: the click comes long after this helper and its
            // reference parameter are gone.
            connect(button, &QAbstractButton::clicked, this, [action] { action(); });
        } else {
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        return button;
    };
    previous_ = chevron(QStringLiteral("chevron.left"), QStringLiteral("Previous day"), ShortcutId::PreviousDay,
        canGoBack, actions_.onPrevious);
    next_ = chevron(QStringLiteral("chevron.right"), QStringLiteral("Next day"), ShortcutId::NextDay, true,
        actions_.onNext);
    // Decided once here. On the active day pill_ stays null, which both layouts check before
    // adding it.
    if (DayNavigation::relation(date, activeDay, calendar) != DayRelation::Active) {
        pill_ = new TodayPill(context, this);
        connect(pill_, &QAbstractButton::clicked, this, [this] { actions_.onJumpToToday(); });
    }

    auto* eyebrowLabel = new ElidedLabel(eyebrow_, DSFont::editorialEyebrowTracked(), context.roleColor(&ThemePalette::textTertiary), this);
    eyebrowLabel->setObjectName(QStringLiteral("eyebrow"));
    const bool picks = bool(actions_.onSelectDate);

    if (style == Style::Toolbar) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* block = new QWidget(this);
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        eyebrowLabel->setParent(block);
        column->addWidget(eyebrowLabel);
        auto* title = new ElidedLabel(title_, DSFont::editorialTitle(), context.roleColor(&ThemePalette::textPrimary), block);
        title->setObjectName(QStringLiteral("title"));
        // Wraps rather than cuts the day's name when the bar is narrow.
        title->setMaxLines(std::numeric_limits<int>::max());
        // It takes the height its lines need (a fixed one would hold one).
        QSizePolicy grows(QSizePolicy::Preferred, QSizePolicy::Minimum);
        grows.setHeightForWidth(true);
        title->setSizePolicy(grows);
        column->addWidget(title);
        titleView_ = title;
        // titleElement_ is what the user presses, here the eyebrow and title together, while
        // titleView_ is the title alone, which carries the shared frame. In the hero both are the
        // same widget.
        titleElement_ = block;
        row->addWidget(previous_);
        row->addWidget(block);
        row->addWidget(next_);
        if (pill_)
            row->addWidget(pill_);
        row->addStretch(1);
    } else {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(eyebrowLabel);
        auto* line = new QWidget(this);
        line->setFixedHeight(46);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* title = new FittingTitle(context, title_, DSFont::editorialHero(), line);
        title->setObjectName(QStringLiteral("title"));
        titleView_ = title;
        titleElement_ = title;
        // The chevrons follow the date; the date shrinks before they move off.
        row->addWidget(title, 0);
        row->addWidget(previous_);
        row->addWidget(next_);
        if (pill_)
            row->addWidget(pill_);
        // Takes all the spare width, which keeps the chevrons right beside the date instead of at
        // the far edge.
        row->addStretch(1);
        column->addWidget(line);
    }
    // The first page and the settled page carry the date title across under
    // this id: the title alone, the eyebrow, chevrons and pill stay behind.
    if (titleNamespace)
        titleView_->setProperty("sharedFrame", *titleNamespace + QLatin1Char('/') + dateFrameId);
    titleElement_->setAccessibleName(title_);
    // The hero's date heads the page; where it opens the calendar it is a
    // button too, pressed as a click is.
    const QAccessible::Role role = style == Style::Hero ? QAccessible::Heading : QAccessible::Button;
    if (picks) {
        titleElement_->setCursor(Qt::PointingHandCursor);
        titleElement_->installEventFilter(this);
        // A Tab stop: Return or Space opens the calendar, ringed round.
        titleElement_->setFocusPolicy(Qt::TabFocus);
        ringWhileFocused(titleElement_, context, 6);
        addAccessibilityAction(titleElement_, role, QAccessibleActionInterface::pressAction(), [this] { toggleCalendar(true); });
    } else if (style == Style::Hero) {
        setAccessibleRole(titleElement_, role);
    }
    // The title and the pill look their colours up each time they paint, so a repaint is enough to
    // follow a new appearance.
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

DayHeaderView::~DayHeaderView()
{
    // The calendar hangs on the window: it goes with the header.
    if (calendar_)
        calendar_->deleteLater();
}

// FittingTitle has no Q_OBJECT, so dynamic_cast tells it apart where qobject_cast could not. The
// toolbar's title wraps instead of shrinking and reports 1.
double DayHeaderView::titleScale() const
{
    if (const auto* fitting = dynamic_cast<const FittingTitle*>(titleView_))
        return fitting->scale();
    return 1.0;
}

bool DayHeaderView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleElement_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the bounds check lets the user cancel by dragging off the title.
        if (mouse->button() == Qt::LeftButton && titleElement_->rect().contains(mouse->position().toPoint()))
            toggleCalendar();
        return true;
    }
    if (watched == titleElement_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key with a modifier held is not taken and goes on to the title widget.
        if (key->modifiers() == Qt::NoModifier
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space)) {
            toggleCalendar(true);
            return true;
        }
    }
    return false;
}

// Opens the calendar, or closes it if it is open. byKeys is true for the keyboard and for the
// accessibility press, and hands the arrow keys to the calendar.
void DayHeaderView::toggleCalendar(bool byKeys)
{
    if (!actions_.onSelectDate)
        return;
    if (isCalendarOpen()) {
        calendar_->close();
        return;
    }
    // A fresh month calendar each time it opens.
    if (calendar_)
        calendar_->deleteLater();
    pickers::SharedCalendarView::Options options;
    options.selectedDate = date_;
    // Opened by the pointer, the arrow keys stay the window's.
    options.keyboardNavEnabled = byKeys;
    auto* month = new pickers::SharedCalendarView(days_, context_, options);
    month->setObjectName(QStringLiteral("monthCalendar"));
    month->onSelectDate = [this](const QDateTime& day, Qt::KeyboardModifiers) { pick(day); };
    // The calendar keeps its own size, whole inside the popover's fixed frame.
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("monthCalendarFrame"));
    frame->setFixedSize(calendarFrameSize);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(month, 0, Qt::AlignHCenter | Qt::AlignTop);
    calendar_ = new Popover(context_, frame, window());
    calendar_->setFill(context_.roleColor(&ThemePalette::bgPrimary));
    calendar_->open(titleElement_, Popover::Edge::Bottom);
}

// Null in the hero layout, whose title is a FittingTitle.
ElidedLabel* DayHeaderView::toolbarTitle() const
{
    return dynamic_cast<ElidedLabel*>(titleView_);
}

// Searched for inside the popover, as no separate pointer to the month view is kept; null when
// there is no popover.
pickers::SharedCalendarView* DayHeaderView::monthCalendar() const
{
    return calendar_ ? calendar_->findChild<pickers::SharedCalendarView*>() : nullptr;
}

void DayHeaderView::pick(const QDateTime& day)
{
    if (!actions_.onSelectDate)
        return;
    // Closed before the caller moves the page.
    if (calendar_)
        calendar_->close();
    // The picked moment is first moved into the calendar's time zone and only then cut to its
    // date. Tuesday 22:30 UTC in a zone two hours ahead is already Wednesday 00:30, so the
    // callback gets Wednesday 00:00 in that zone.
    const QDateTime start = QDateTime(day.toTimeZone(calendar_zone_.timeZone()).date(), QTime(0, 0),
        calendar_zone_.timeZone());
    actions_.onSelectDate(start);
}

}  // namespace wendril::daypage
