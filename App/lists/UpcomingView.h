#pragma once

// The Upcoming page: the open tasks planned after the active day with the
// calendar's events, a group for each of the next seven days (even empty),
// then the later days that hold something up to a month out, then months
// and years. Every day takes dropped tasks as a whole: its header and rows
// light up together, and a drop plans the tasks on that day.

#include "lists/ListPage.h"

#include "models/CalendarEvent.h"
#include "viewlogic/UpcomingTimeline.h"

namespace wendril::lists {

class UpcomingView : public ListPage {
    Q_OBJECT

public:
    UpcomingView(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    const std::vector<UpcomingTimeline::Group>& groups() const { return groups_; }
    const std::optional<QDateTime>& targetedDay() const { return targetedDay_; }
    // Within a day: Big 3, Other, Evening by their order, then the rest by
    // plan time.
    static std::vector<WendrilTask> sortedTasks(const std::vector<WendrilTask>& tasks);
    // The first and last item of a day's group, for the drop highlight.
    std::optional<std::pair<QString, QString>> dayItems(const QDateTime& day) const;

protected:
    void startObserving() override;

private:
    friend class DayDropFilter;
    void rebuild();
    void setTargetedDay(const std::optional<QDateTime>& day);
    bool drop(const QStringList& texts, const QDateTime& day);
    QColor dropTint() const;

    std::vector<WendrilTask> tasks_;
    std::vector<CalendarEvent> events_;
    ListPageRequests::Names names_;
    std::vector<UpcomingTimeline::Group> groups_;
    std::optional<QDateTime> targetedDay_;
    std::map<QDateTime, std::pair<QString, QString>> dayItems_;
};

}  // namespace wendril::lists
