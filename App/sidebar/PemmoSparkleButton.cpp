#include "sidebar/PemmoSparkleButton.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "design/StreamingDot.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "models/ProjectPlacement.h"
#include "pemmo/AISessionManager.h"
#include "state/DayChange.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/TodayViewModel.h"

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

namespace {

// The button's dot, drawn in a widget of its own beside the button so that
// it may reach past the button's edges.
class SparkleBadge final : public QWidget {
public:
    SparkleBadge(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
    {
        setObjectName(QStringLiteral("sparkleBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(dotSide, dotSide);
    }
    void setDot(SparkleDot dot)
    {
        dot_ = dot;
        update();
    }

    static constexpr int dotSide = 6;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (dot_ == SparkleDot::None || dot_ == SparkleDot::StreamingElsewhere)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemePalette palette = context_.palette();
        painter.setPen(Qt::NoPen);
        painter.setBrush(context_.color(dot_ == SparkleDot::WeeklyReview ? palette.accentWarning : palette.accentPrimary));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    DesignContext& context_;
    SparkleDot dot_ = SparkleDot::None;
};

}  // namespace

PemmoSparkleButton::PemmoSparkleButton(Sources sources, DesignContext& context, QWidget* parent)
    : QAbstractButton(parent), sources_(sources), context_(context)
{
    setAccessibleName(QStringLiteral("Pemmo"));
    setFixedSize(28, 28);
    setCursor(Qt::PointingHandCursor);
    iconButtonHover(this, context_);
    tooltip(this, QStringLiteral("Pemmo"), ShortcutId::OpenPemmo);
    badge_ = new SparkleBadge(context_, parent);
    streaming_ = new StreamingDot(context_, true, badge_);
    streaming_->setState(true, false);
    streaming_->setGeometry(0, 0, SparkleBadge::dotSide, SparkleBadge::dotSide);
    streaming_->hide();
    connect(this, &QAbstractButton::clicked, this, [this] { sources_.sidebar.openPemmo(); });
    connect(&sources_.session, &SessionStatus::isPemmoEnabledChanged, this, &PemmoSparkleButton::refresh);
    connect(&sources_.dayChange, &DayChange::isDayStaleChanged, this, &PemmoSparkleButton::refresh);
    connect(&sources_.todayVM, &stores::TodayViewModel::isWeeklyReviewPendingChanged, this, &PemmoSparkleButton::refresh);
    AISessionManager& sessions = sources_.aiSessionManager;
    for (auto signal : {&AISessionManager::unreadSessionIdsChanged, &AISessionManager::currentSessionChanged})
        connect(&sessions, signal, this, &PemmoSparkleButton::refresh);
    connect(&sessions.turns(), &AITurns::activeQueriesChanged, this, &PemmoSparkleButton::refresh);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

PemmoSparkleButton::~PemmoSparkleButton()
{
    // The dot lives outside the button, in a box around it or the window
    // itself, and the button may go while that box or the window shows its
    // children for the first time (the stored choices rebuild the toolbar
    // then). Deleted now, with the button or with the box, it would leave
    // the window showing a child that is gone; taken out and hidden, it is
    // passed over, and goes next.
    if (badge_) {
        badge_->hide();
        badge_->setParent(nullptr);
        badge_->deleteLater();
    }
}

void PemmoSparkleButton::refresh()
{
    // Switched off: no button and no room kept for it.
    setVisible(sources_.session.isPemmoEnabled());
    const AISessionManager& sessions = sources_.aiSessionManager;
    dot_ = sparkleDot(sessions.turns().hasActiveQueries(), sessions.turns().isCurrentSessionStreaming(),
        !sessions.unreadSessionIds().isEmpty(), sources_.dayChange.isDayStale(), sources_.todayVM.isWeeklyReviewPending());
    if (badge_)
        static_cast<SparkleBadge*>(badge_.data())->setDot(dot_);
    streaming_->setVisible(dot_ == SparkleDot::StreamingElsewhere);
    placeBadge();
    update();
}

bool PemmoSparkleButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange: placeBadge(); break;
    default: break;
    }
    return QAbstractButton::event(event);
}

bool PemmoSparkleButton::eventFilter(QObject* watched, QEvent* event)
{
    // A box between the button and the dot's host moved or changed size.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange: placeBadge(); break;
    default: break;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void PemmoSparkleButton::placeBadge()
{
    if (!badge_)
        return;
    // The dot's trailing edge 3 past the button's, its top 3 above it. It
    // overhangs the button, so it lives in the nearest box around the
    // button that holds it whole: a row that ends at the button (the day
    // pages' toolbar) would cut it.
    const int side = SparkleBadge::dotSide;
    const QRect dot(width() - side + 3, -3, side, side);
    QWidget* host = parentWidget();
    while (host && !host->isWindow() && host->parentWidget()
        && !host->rect().contains(QRect(mapTo(host, dot.topLeft()), dot.size())))
        host = host->parentWidget();
    if (!host) {
        badge_->hide();
        return;
    }
    // Those between the button and the host move the button within the host.
    QList<QPointer<QWidget>> between;
    for (QWidget* box = parentWidget(); box && box != host; box = box->parentWidget())
        between << box;
    if (between != watchedBoxes_) {
        for (const QPointer<QWidget>& box : std::as_const(watchedBoxes_))
            if (box)
                box->removeEventFilter(this);
        for (const QPointer<QWidget>& box : std::as_const(between))
            box->installEventFilter(this);
        watchedBoxes_ = between;
    }
    if (badge_->parentWidget() != host)
        badge_->setParent(host);
    badge_->move(mapTo(host, dot.topLeft()));
    badge_->setVisible(isVisibleTo(host) && dot_ != SparkleDot::None);
    badge_->raise();
}

void PemmoSparkleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = context_.palette();
    Symbols::paint(painter, QRectF(rect()), QStringLiteral("sparkle"), context_.color(palette.accentPrimary), 16);
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), context_, 4);
}

}  // namespace wendril::sidebar
