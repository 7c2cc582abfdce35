#pragma once

// The small mark a task row shows for when the task is planned: nothing on
// its own day, a star dot for a section of a day gone by, the section icon,
// or a capsule with the section icon and a short date.

#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace wendril::design {
class DesignContext;
}

namespace wendril::pickers {

// Which of a task's dates a row shows: the plan day, or the day it was
// finished (completion, else cancellation, else the plan day).
enum class TimelineDirection { Forward, Backward };

struct BadgeIndicator {
    enum class Kind { None, Dot, Pin, Date };
    Kind kind = Kind::None;
    QString text;                        // Date only
    std::optional<qint64> pinnedType;    // Pin and Date
    friend bool operator==(const BadgeIndicator&, const BadgeIndicator&) = default;
};

struct ScheduleBadgeInputs {
    WendrilTask task;
    // Rows that hide dates show a section's icon alone, or nothing.
    bool mdHideDate = false;
    TimelineDirection timelineDirection = TimelineDirection::Forward;
    // The day of the plan the row belongs to: a task in one of its sections
    // needs no badge there.
    std::optional<QDateTime> placementDay;
};

BadgeIndicator resolveIndicator(const ScheduleBadgeInputs& inputs, const QDateTime& now, const Calendar& calendar);
// "EEE" within a week of now (in whole days), "d MMM" up to 90 days,
// "MMM yyyy" beyond.
QString formatScheduleDate(const QDateTime& date, const QDateTime& now, const Calendar& calendar);

class ScheduleBadgeView : public QWidget {
    Q_OBJECT

public:
    ScheduleBadgeView(design::DesignContext& context, const Clock& clock, std::function<Calendar()> calendar,
        QWidget* parent = nullptr);

    void setInputs(const ScheduleBadgeInputs& inputs);
    const ScheduleBadgeInputs& inputs() const { return inputs_; }
    // Evaluated afresh from the clock.
    BadgeIndicator indicator() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    design::DesignContext& context_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    ScheduleBadgeInputs inputs_;
    BadgeIndicator shown_;
};

}  // namespace wendril::pickers
