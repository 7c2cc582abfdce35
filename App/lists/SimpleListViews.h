#pragma once

// The flat and dated history pages: the Trash (restore only), Someday (the
// parked tasks) and the Logbook (finished work in dated sections, read 200
// at a time as the user scrolls to the end).

#include "lists/ListPage.h"

#include "viewlogic/LogbookTimeline.h"

namespace wendril::lists {

class TrashView : public ListPage {
    Q_OBJECT

public:
    TrashView(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);
    // Whether the page offers deleting for good (only where the server does).
    static bool offersPermanentDelete();
    const std::vector<WendrilTask>& tasks() const { return tasks_; }

protected:
    void startObserving() override;

private:
    void apply(const std::vector<WendrilTask>& tasks);
    void restore(const WendrilTask& task);

    std::vector<WendrilTask> tasks_;
};

class SomedayView : public ListPage {
    Q_OBJECT

public:
    SomedayView(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);
    const std::vector<WendrilTask>& tasks() const { return tasks_; }

protected:
    void startObserving() override;

private:
    void rebuild();

    std::vector<WendrilTask> tasks_;
    ListPageRequests::Names names_;
};

class LogbookView : public ListPage {
    Q_OBJECT

public:
    LogbookView(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);
    const std::vector<WendrilTask>& tasks() const { return tasks_; }
    const std::vector<LogbookTimeline::Group>& groups() const { return groups_; }
    int limit() const { return limit_; }
    bool hasMore() const { return hasMore_; }

protected:
    void startObserving() override;
    void stopObserving() override;
    void dayChanged() override;

private:
    void observeWindow();
    void grow();
    void rebuild();

    std::vector<WendrilTask> tasks_;
    std::vector<LogbookTimeline::Group> groups_;
    ListPageRequests::Names names_;
    int limit_ = LogbookWindow::pageSize;
    bool hasMore_ = false;
    Observation window_;
};

}  // namespace wendril::lists
