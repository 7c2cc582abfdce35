#pragma once

// The sparkle that opens the assistant's panel, with one dot at its corner
// telling at a glance that the assistant is busy in another conversation,
// that a conversation has unread replies, that the day has turned, or that
// the weekly review is due. Absent (taking no room) while the assistant is
// switched off.

#include <QAbstractButton>
#include <QList>
#include <QPointer>

namespace wendril {

class AISessionManager;
class DayChange;
class SessionStatus;
class SidebarState;

namespace stores {
class TodayViewModel;
}

namespace design {
class DesignContext;
class StreamingDot;
}  // namespace design

namespace sidebar {

enum class SparkleDot { None, StreamingElsewhere, Unread, StaleDay, WeeklyReview };

// The first rule that holds wins, in this order.
SparkleDot sparkleDot(bool hasActiveQueries, bool isCurrentSessionStreaming, bool hasUnreadSessions, bool isDayStale,
    bool isWeeklyReviewPending);

class PemmoSparkleButton : public QAbstractButton {
    Q_OBJECT

public:
    // What the button reads and calls: the panel it opens, the switch, the
    // day and the assistant's sessions.
    struct Sources {
        SidebarState& sidebar;
        SessionStatus& session;
        DayChange& dayChange;
        stores::TodayViewModel& todayVM;
        AISessionManager& aiSessionManager;
    };

    PemmoSparkleButton(Sources sources, design::DesignContext& context, QWidget* parent = nullptr);
    ~PemmoSparkleButton() override;

    SparkleDot dot() const { return dot_; }
    design::StreamingDot* streamingDot() const { return streaming_; }
    // The dot's own widget: over the button's top-trailing corner, 3 out
    // and 3 up, so it overhangs the button; a child of the nearest box
    // around the button that holds it whole.
    QWidget* badge() const { return badge_; }
    QSize sizeHint() const override { return {28, 28}; }
    // Reads the assistant's sessions and the day again.
    void refresh();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void placeBadge();

    Sources sources_;
    design::DesignContext& context_;
    QPointer<QWidget> badge_;
    QList<QPointer<QWidget>> watchedBoxes_;
    design::StreamingDot* streaming_;
    SparkleDot dot_ = SparkleDot::None;
};

}  // namespace sidebar
}  // namespace wendril
