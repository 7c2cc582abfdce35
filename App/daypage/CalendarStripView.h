#pragma once

// The band of one day's calendar events above the plan: a chip for the
// deadlines due and not planned, then the events as pills in time order,
// separated by middle dots, with fading edges. Its own minute clock moves
// the pills between future, current and past and follows the 05:00 day flip
// when it is shown without a day.

#include "sql/DatabaseWriter.h"
#include "models/CalendarEvent.h"
#include "models/Theme.h"
#include "platform/Calendar.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QScrollArea;
class QTimer;
class QVariantAnimation;

namespace wendril {

class Calendar;
class Clock;
class DatabaseManager;

namespace design {
class DesignContext;
}

namespace daypage {

enum class EventPillState { Current, Future, Past };

namespace EventStrip {

// Against the strip's clock, by the rules every event view shares
// (CalendarEventDisplay): an all-day event is past once its day is over,
// never current; a timed event without a start is future; one without an end
// is never current nor past.
EventPillState pillState(const CalendarEvent& event, const QDateTime& now, const Calendar& calendar);
// All-day events first, then by start (no start last); ties keep their order.
std::vector<CalendarEvent> sorted(std::vector<CalendarEvent> events);
// The event in progress, else the next to start; none when the day is over.
std::optional<QString> currentOrNext(const std::vector<CalendarEvent>& sorted, const QDateTime& now);
// The due chip's accessibility label.
QString dueLabel(int count);

}  // namespace EventStrip

class CalendarEventPill : public QWidget {
    Q_OBJECT

public:
    CalendarEventPill(design::DesignContext& context, const CalendarEvent& event, EventPillState state,
        QWidget* parent = nullptr);

    const CalendarEvent& event() const { return event_; }
    EventPillState state() const { return state_; }
    void setState(EventPillState state);
    bool isPulsing() const;
    // How far the dot is into its pulsed look (0 at rest, 1 fully pulsed);
    // the breath takes `breathMilliseconds` each way.
    static inline constexpr int breathMilliseconds = 1200;
    double pulseAmount() const { return pulseValue_; }
    // The breathing loop, for a test to step.
    QVariantAnimation* pulseAnimation() const { return pulse_; }
    // The dot's way back to rest once the event is no longer current, while
    // it runs.
    QVariantAnimation* settleAnimation() const { return settle_; }
    QString timeText() const;
    QString titleText() const;
    QColor dotColor() const;
    QColor titleColor() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Return or Space opens the event's link as a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refreshPulse();

    design::DesignContext& context_;
    CalendarEvent event_;
    EventPillState state_;
    QVariantAnimation* pulse_;
    QPointer<QVariantAnimation> settle_;
    double pulseValue_ = 0;
};

class CalendarStripView : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        // None: the active day, followed across the day flip.
        std::optional<QDateTime> day;
        int dueCount = 0;
        std::function<void()> onDueTap;
        // The surface the strip sits on, which its fill and edge fades
        // continue: the toolbar above the settled plan, the page in the hero.
        SchemePair ThemePalette::* surface = &ThemePalette::bgSecondary;
    };

    CalendarStripView(DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar,
        design::DesignContext& context, Inputs inputs, QWidget* parent = nullptr);
    ~CalendarStripView() override;

    const std::vector<CalendarEvent>& events() const { return events_; }
    QList<CalendarEventPill*> pills() const { return pills_; }
    QAbstractButton* dueChip() const { return dueChip_; }
    QScrollArea* band() const { return band_; }
    const QDateTime& now() const { return now_; }
    // What a pill's click opens; the desktop's handler by default.
    void setOpenUrl(std::function<void(const QUrl&)> open) { openUrl_ = std::move(open); }
    // One tick of the minute clock.
    void tick();
    // The events are watched and the minute clock runs while the strip is
    // on screen (also while it hides itself for want of events).
    bool isObserving() const { return observation_.has_value(); }
    bool isTicking() const;
    // The band glides to a new current event.
    bool isScrolling() const { return !scroll_.isNull(); }
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void observeEvents();
    void apply(const std::vector<CalendarEvent>& events);
    void rebuildPills();
    void scrollToCurrent();
    void scrollBandTo(int position, bool animated);
    void fitPillsRow();
    QDateTime shownDay() const;

    DatabaseManager& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    design::DesignContext& context_;
    Inputs inputs_;
    std::vector<CalendarEvent> events_;
    std::optional<Observation> observation_;
    QDateTime now_;
    QTimer* timer_;
    QHBoxLayout* row_;
    QAbstractButton* dueChip_ = nullptr;
    QWidget* dueSeparator_ = nullptr;
    QScrollArea* band_;
    QWidget* pillsRow_ = nullptr;
    QWidget* fades_;
    QWidget* trailing_ = nullptr;
    QList<CalendarEventPill*> pills_;
    std::optional<QString> scrolledTo_;
    QPointer<QVariantAnimation> scroll_;
    std::function<void(const QUrl&)> openUrl_;
};

}  // namespace daypage
}  // namespace wendril
