#include "sidebar/PemmoSparkleButton.h"

#include "design/DesignContext.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "design/StreamingDot.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "state/AppState.h"

#include <QPainter>

namespace wendril::sidebar {

using namespace design;

SparkleDot sparkleDot(bool hasActiveQueries, bool isCurrentSessionStreaming, bool hasUnreadSessions, bool isDayStale,
    bool isWeeklyReviewPending)
{
    if (hasActiveQueries && !isCurrentSessionStreaming)
        return SparkleDot::StreamingElsewhere;
    if (hasUnreadSessions)
        return SparkleDot::Unread;
    if (isDayStale)
        return SparkleDot::StaleDay;
    if (isWeeklyReviewPending)
        return SparkleDot::WeeklyReview;
    return SparkleDot::None;
}

PemmoSparkleButton::PemmoSparkleButton(AppState& state, DesignContext& context, SessionActivity activity, QWidget* parent)
    : QAbstractButton(parent), state_(state), context_(context), activity_(std::move(activity))
{
    setAccessibleName(QStringLiteral("Pemmo"));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    iconButtonHover(this, context_);
    tooltip(this, QStringLiteral("Pemmo"), ShortcutId::OpenPemmo);
    streaming_ = new StreamingDot(context_, true, this);
    streaming_->setState(true, false);
    streaming_->hide();
    connect(this, &QAbstractButton::clicked, this, [this] { state_.openPemmo(); });
    connect(&state_, &AppState::isPemmoEnabledChanged, this, &PemmoSparkleButton::refresh);
    connect(&state_, &AppState::isDayStaleChanged, this, &PemmoSparkleButton::refresh);
    connect(&state_.todayVM(), &stores::TodayViewModel::lastWeeklyReviewDateChanged, this, &PemmoSparkleButton::refresh);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

void PemmoSparkleButton::refresh()
{
    // Switched off: no button and no room kept for it.
    setVisible(state_.isPemmoEnabled());
    auto ask = [](const std::function<bool()>& source) { return source ? source() : false; };
    dot_ = sparkleDot(ask(activity_.hasActiveQueries), ask(activity_.isCurrentSessionStreaming),
        ask(activity_.hasUnreadSessions), state_.isDayStale(), state_.todayVM().isWeeklyReviewPending());
    streaming_->setVisible(dot_ == SparkleDot::StreamingElsewhere);
    const QSize dotSize = streaming_->sizeHint();
    // Over the top-trailing corner, 3 out and 3 up.
    streaming_->setGeometry(width() - dotSize.width(), 0, dotSize.width(), dotSize.height());
    update();
}

void PemmoSparkleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = context_.palette();
    Symbols::paint(painter, QRectF(rect()), QStringLiteral("sparkle"), context_.color(palette.accentPrimary), 16);
    if (dot_ == SparkleDot::None || dot_ == SparkleDot::StreamingElsewhere)
        return;
    const QColor color = context_.color(dot_ == SparkleDot::WeeklyReview ? palette.accentWarning : palette.accentPrimary);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The dot overhangs the button's corner by 3 across and 3 up; the
    // button's own area holds what stays inside it.
    painter.drawEllipse(QRectF(width() - 6, 0, 6, 6));
}

}  // namespace wendril::sidebar
