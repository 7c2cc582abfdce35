#pragma once

// The Inbox page: suggested captures, the tasks to sort, the ones already
// given a day, the ones nobody touched for 60 days (folded, with a one-click
// let-go) and the ones finished today (folded), or the inbox-zero state.
// While the Inbox is sorted one task at a time the sorting card sits above
// the list, which dims and takes no clicks.

#include "lists/ListPage.h"
#include "suggestions/InboxSortCard.h"

#include "viewlogic/EmptyState.h"
#include "viewlogic/InboxSortQueue.h"

#include <QPointer>
#include <QSet>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace wendril {
class InboxSortSession;
}

namespace wendril::lists {

class InboxView : public ListPage {
    Q_OBJECT

public:
    // `sortCard`: what the sorting card reads and writes through.
    InboxView(const Sources& sources, suggestions::InboxSortCard::Sources sortCard, design::DesignContext& context,
        QWidget* parent = nullptr);

    InboxEmptyLayout layout() const;
    const InboxSortQueue::Groups& groups() const { return groups_; }
    const std::vector<WendrilTask>& completedTasks() const { return completed_; }
    bool isStaleCollapsed() const { return staleCollapsed_; }
    bool isCompletedCollapsed() const { return completedCollapsed_; }
    void setStaleCollapsed(bool collapsed);
    void setCompletedCollapsed(bool collapsed);
    bool finishFades() const { return finishFades_; }
    // The "Let go" pill of the untouched section, while it shows.
    QAbstractButton* letGoPill() const;
    // The sorting card while a sorting pass shows one.
    QWidget* sortCard() const { return sortCard_; }
    bool isListDimmed() const;

protected:
    void startObserving() override;
    void stopObserving() override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Result {
        std::vector<WendrilTask> tasks;
        QSet<QString> staleIds;
        friend bool operator==(const Result&, const Result&) = default;
    };
    void apply(const Result& result);
    void updateFinish();
    void refreshSorting();
    void refreshVisible();
    void rebuild();
    bool isSorting() const;
    std::vector<WendrilTask> toSortRows() const;

    suggestions::InboxSortCard::Sources sortCardSources_;
    std::vector<WendrilTask> active_;
    std::vector<WendrilTask> completed_;
    QSet<QString> staleIds_;
    InboxSortQueue::Groups groups_;
    bool staleCollapsed_ = true;
    bool completedCollapsed_ = true;
    std::optional<bool> wasFinished_;
    bool finishFades_ = false;
    QPointer<QWidget> sortCard_;
    // The pass the list follows: its card's task stays out of the list
    // wherever the pass moves, also when an undo takes it back.
    QPointer<InboxSortSession> followedPass_;
    bool applying_ = false;  // while the pass hears of a new Inbox
    QGraphicsOpacityEffect* dim_ = nullptr;
};

}  // namespace wendril::lists
