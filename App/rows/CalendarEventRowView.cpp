/*
 * Paints one calendar event as a fixed-height line and opens its link on a click. The judgements
 * about the event (current, past, time text, tone, link) come from CalendarEventDisplay; the
 * methods here hand it the clock and calendar and turn its answers into colours and text. Painting
 * asks again on each repaint, so no time-dependent answer is cached. The moving state is pulse_,
 * written by the animation that showEvent starts and read by paintEvent.
 */
#include "rows/CalendarEventRowView.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Surfaces.h"

#include "viewlogic/CalendarEventDisplay.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace wendril::rows {

using namespace design;

CalendarEventRowView::CalendarEventRowView(
    DesignContext& context, const Clock& clock, std::function<Calendar()> calendar, CalendarEvent event, QWidget* parent)
    : QWidget(parent), context_(context), clock_(clock), calendar_(std::move(calendar)), event_(std::move(event))
{
    // A default that the owner may replace; the release handler tests it first, so an empty
    // function only makes clicks do nothing.
    openUrl = [this](const QUrl& url) { design::openLink(this, url); };
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(event_.summary.value_or(QString()));
    // The event is not replaced after construction, so the cursor is decided once, by the same
    // link test the click uses.
    if (CalendarEventDisplay::link(event_))
        setCursor(Qt::PointingHandCursor);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

bool CalendarEventRowView::isCurrent() const
{
    return CalendarEventDisplay::isCurrent(event_, clock_.now());
}

// Takes the calendar as well as the clock, unlike isCurrent. It is fetched on each call, so a
// changed calendar counts from the next paint.
bool CalendarEventRowView::isPast() const
{
    return CalendarEventDisplay::isPast(event_, clock_.now(), calendar_());
}

QString CalendarEventRowView::timeText() const
{
    // One copy supplies both locale and zone, so the text cannot mix two calendars.
    const Calendar calendar = calendar_();
    return CalendarEventDisplay::timeText(event_, calendar.locale(), calendar.timeZone());
}

QColor CalendarEventRowView::titleColor() const
{
    const ThemePalette& palette = context_.palette();
    switch (CalendarEventDisplay::titleTone(event_)) {
    case CalendarEventDisplay::TitleTone::Focus:
        return context_.color(palette.accentPrimary);
    case CalendarEventDisplay::TitleTone::OutOfOffice:
        return context_.color(palette.warningText);
    case CalendarEventDisplay::TitleTone::Plain:
        break;
    }
    return context_.color(palette.textSecondary);
}

QColor CalendarEventRowView::dotColor() const
{
    const auto rgb = CalendarEventDisplay::dotColor(event_.calendarColor);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

void CalendarEventRowView::showEvent(QShowEvent* event)
{
    // A pulse starts only when the row comes on screen during the event.
    if (!pulsing_ && isCurrent()) {
        // Stays set from here on, so hiding and showing the row again does not start a second loop
        // writing pulse_.
        pulsing_ = true;
        // Out and back within each loop, eased each way: the ease starts
        // and ends at both looks, not only at rest.
        auto* animation = new QVariantAnimation(this);
        animation->setDuration(2 * breathMilliseconds);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setLoopCount(-1);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            static const QEasingCurve eased(QEasingCurve::InOutSine);
            const double t = value.toDouble();
            // Folds the animation's linear run into a way out and back: t of 0.25 and 0.75 both
            // give 0.5 before easing, 0.5 gives 1, and both ends give 0, so the endless loop
            // restarts without a jump.
            pulse_ = eased.valueForProgress(t < 0.5 ? t * 2 : (1 - t) * 2);
            update();
        });
        animation_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    QWidget::showEvent(event);
}

void CalendarEventRowView::paintEvent(QPaintEvent*)
{
    const ThemePalette& palette = context_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so dot, time and title dim together; it multiplies with the
    // dot's own alpha.
    painter.setOpacity(isPast() ? 0.4 : 1.0);
    const double mid = height() / 2.0;
    double x = 0;
    // The dot swells to 1.4 and fades to 0.6 while it pulses.
    const double scale = 1 + 0.4 * pulse_;
    QColor dot = dotColor();
    dot.setAlphaF(float(1 - 0.4 * pulse_));
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(QPointF(x + 3, mid), 3 * scale, 3 * scale);
    // The resting dot's 6 plus a gap of 8 puts the time at 14, and the title follows at 14 + 110 +
    // 8 = 132. The pulse does not enter into this, so the text stands still.
    x += 6 + 8;
    painter.setFont(DSFont::monoXs());
    painter.setPen(context_.color(palette.textSecondary));
    painter.drawText(QRectF(x, 0, 110, height()), Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(DSFont::monoXs()).elidedText(timeText(), Qt::ElideRight, 110));
    x += 110 + 8;
    const QFont& font = isCurrent() ? DSFont::smSemibold() : DSFont::smRegular();
    painter.setFont(font);
    painter.setPen(titleColor());
    // In a row narrower than 132 the remaining width would be negative; it is held at 0.
    const QRectF title(x, 0, std::max(0.0, width() - x), height());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font).elidedText(event_.summary.value_or(QString()), Qt::ElideRight, title.width()));
}

void CalendarEventRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the row and released outside opens nothing.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return QWidget::mouseReleaseEvent(event);
    if (const auto url = CalendarEventDisplay::link(event_); url && openUrl)
        openUrl(*url);
}

}  // namespace wendril::rows
