#pragma once

// The sparkle that opens the assistant's panel, with one dot at its corner
// telling at a glance that the assistant is busy in another conversation,
// that a conversation has unread replies, that the day has turned, or that
// the weekly review is due. Absent (taking no room) while the assistant is
// switched off.

#include <QAbstractButton>

#include <functional>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
class StreamingDot;
}  // namespace design

namespace sidebar {

// What the assistant's sessions report to the button; each empty until the
// session manager answers it.
struct SessionActivity {
    std::function<bool()> hasActiveQueries;
    std::function<bool()> isCurrentSessionStreaming;
    std::function<bool()> hasUnreadSessions;
};

enum class SparkleDot { None, StreamingElsewhere, Unread, StaleDay, WeeklyReview };

// The first rule that holds wins, in this order.
SparkleDot sparkleDot(bool hasActiveQueries, bool isCurrentSessionStreaming, bool hasUnreadSessions, bool isDayStale,
    bool isWeeklyReviewPending);

class PemmoSparkleButton : public QAbstractButton {
    Q_OBJECT

public:
    PemmoSparkleButton(AppState& state, design::DesignContext& context, SessionActivity activity = {},
        QWidget* parent = nullptr);

    SparkleDot dot() const { return dot_; }
    design::StreamingDot* streamingDot() const { return streaming_; }
    QSize sizeHint() const override { return {28, 28}; }
    // Asks the sources again (the session manager has no signals yet).
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AppState& state_;
    design::DesignContext& context_;
    SessionActivity activity_;
    design::StreamingDot* streaming_;
    SparkleDot dot_ = SparkleDot::None;
};

}  // namespace sidebar
}  // namespace wendril
