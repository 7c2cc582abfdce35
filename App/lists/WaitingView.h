#pragma once

// The Waiting page: every open follow-up grouped by the person it waits on,
// each row with the day to follow up at its trailing edge (red once that
// day has come). A row's menu chases the person again on a new day or lets
// the task go.

#include "lists/ListPage.h"

#include "viewlogic/WaitingList.h"

class QLabel;

namespace wendril::lists {

class WaitingView : public ListPage {
    Q_OBJECT

public:
    WaitingView(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    const std::vector<WaitingGroup>& groups() const { return groups_; }
    // The follow-up whose chase popover is open, and the day it offers.
    const std::optional<QString>& chasingId() const { return chasingId_; }
    const QString& chaseDay() const { return chaseDay_; }
    // Opens the chase for the entry (the menu's "Chase again…").
    void chaseAgain(const WaitingEntry& entry);
    // Lets the entry's task go, when it may be let go.
    bool canLetGo(const WendrilTask& task) const;
    void letGo(const WendrilTask& task);
    // The popover closed; only the entry it was opened for is cleared.
    void chaseClosed(const QString& followUpId);

    // The chase popover while open.
    QWidget* chasePopover() const { return chasePopover_; }

protected:
    void startObserving() override;
    void stopObserving() override;

private:
    void rebuild();
    QWidget* dayLabel(const WaitingEntry& entry) const;

    std::vector<WaitingGroup> groups_;
    std::optional<QString> chasingId_;
    QString chaseDay_;
    QPointer<QWidget> chasePopover_;
    bool observing_ = false;
};

}  // namespace wendril::lists
