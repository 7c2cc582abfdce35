#pragma once

// The small round state indicator of an assistant conversation: it pulses
// in the accent colour while a reply streams, glows steadily when an unread
// reply waits, and is a faint small dot when idle. Streaming wins over
// unread. A bare (standalone) dot is a badge; otherwise it sits centred in
// an 18 × 18 cell, so rows line up, and carries an accessible name.

#include <QWidget>

class QVariantAnimation;

namespace wendril::design {

class DesignContext;

class StreamingDot : public QWidget {
    Q_OBJECT

public:
    inline static const QString streamingLabel = QStringLiteral("streaming");
    inline static const QString unreadLabel = QStringLiteral("unread response");
    inline static const QString idleLabel = QStringLiteral("idle");

    StreamingDot(DesignContext& context, bool standalone, QWidget* parent = nullptr);

    // `activeSession` is kept for the caller; the look does not depend on it.
    void setState(bool streaming, bool unread, bool activeSession = false);
    bool isStreaming() const { return streaming_; }
    bool isUnread() const { return unread_; }
    bool isActiveSession() const { return activeSession_; }
    bool isPulsing() const { return pulsing_; }

    double dotSize() const;
    QColor dotColor() const;
    // The opacity drawn now (mid-pulse while it runs).
    double dotOpacity() const;
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void setPulsing(bool pulsing);
    void updateAccessibleName();

    DesignContext& context_;
    bool standalone_;
    bool streaming_ = false;
    bool unread_ = false;
    bool activeSession_ = false;
    bool pulsing_ = false;
    QVariantAnimation* pulse_;
};

}  // namespace wendril::design
