#pragma once

// The All page: every open task, newest first, in the groups "Added today",
// "Added this week" and "Older" (with each older task's age), under the
// marker filter bar.

#include "lists/ListPage.h"

#include "viewlogic/MarkerFilter.h"

namespace wendril {

namespace rows {
class MarkerFilterBar;
}

namespace lists {

class AllView : public ListPage {
    Q_OBJECT

public:
    AllView(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    rows::MarkerFilterBar* filterBar() const { return filterBar_; }
    const MarkerFilter& markerFilter() const { return filter_; }
    void setMarkerFilter(const MarkerFilter& filter);
    // Whether "All clear" fades in (the user just finished the last task).
    bool finishFades() const { return finishFades_; }
    // "12d": whole days since the task was added.
    static QString ageText(const WendrilTask& task, const QDateTime& now, const Calendar& calendar);

protected:
    void startObserving() override;

private:
    void applyTasks(const std::vector<WendrilTask>& tasks);
    void rebuild();

    rows::MarkerFilterBar* filterBar_;
    std::vector<WendrilTask> tasks_;
    ListPageRequests::Names names_;
    MarkerIndex index_;
    MarkerFilter filter_;
    bool finishFades_ = false;
};

}  // namespace lists
}  // namespace wendril
