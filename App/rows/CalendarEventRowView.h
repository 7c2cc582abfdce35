#pragma once

// One cached calendar event as a 28-high line: a dot in the calendar's
// colour, the time in a 110-wide column and the title. An event happening
// now pulses its dot and sets its title in semibold; an event that is over
// is dimmed. A click opens the conference link or else the event's page
// (http and https only). The row reads the event and writes nothing.

#include "models/CalendarEvent.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace wendril::design {
class DesignContext;
}

namespace wendril::rows {

class CalendarEventRowView : public QWidget {
    Q_OBJECT

public:
    CalendarEventRowView(design::DesignContext& context, const Clock& clock, std::function<Calendar()> calendar,
        CalendarEvent event, QWidget* parent = nullptr);

    const CalendarEvent& event() const { return event_; }
    bool isCurrent() const;
    bool isPast() const;
    QString timeText() const;
    QColor titleColor() const;
    QColor dotColor() const;
    bool isPulsing() const { return pulsing_; }
    // The dot swells and fades over `breathMilliseconds`, eased, and comes
    // back the same way; 0 at rest, 1 fully swollen.
    static inline constexpr int breathMilliseconds = 1200;
    double pulseAmount() const { return pulse_; }
    // The breathing loop, for a test to step.
    QVariantAnimation* pulseAnimation() const { return animation_; }
    // Opens a link with the system's handler; tests replace it.
    std::function<void(const QUrl&)> openUrl;

    QSize sizeHint() const override { return {400, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    design::DesignContext& context_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    CalendarEvent event_;
    bool pulsing_ = false;
    double pulse_ = 0;  // 0 at rest, 1 swollen
    QPointer<QVariantAnimation> animation_;
};

}  // namespace wendril::rows
