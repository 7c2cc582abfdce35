#pragma once

#include "sync/PushStage.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace wendril {

// The goal side of the push, one stage per kind it files under: goals, then
// the links of projects to goals, then goal reviews. Each runs only while
// the backend has the goals model and sends one request at a time.

// Goals: deletes, then creates (a created goal moves onto the backend's id
// with everything that links to it), then updates.
class GoalPushStage final : public PushStage {
public:
    struct Hooks {
        // What a goal reply taught about the backend's goals model.
        std::function<void(GoalModelSupport)> supportLearnt;
        // A created goal now has the backend's id.
        std::function<void(const QString& localId, const QString& serverId)> goalRekeyed;
    };

    GoalPushStage(SyncServices services, Hooks hooks);

    const QString& kind() const override;
    QCoro::Task<std::optional<QString>> run(PushContext context) override;

private:
    SyncServices services_;
    Hooks hooks_;
};

// The links of projects to goals. A link the backend refused for good is not
// sent again while it names the same goal; one held because the backend's
// ownership cache is stale waits, with one info line each push.
class ProjectGoalLinkStage final : public PushStage {
public:
    explicit ProjectGoalLinkStage(SyncServices services);

    const QString& kind() const override;
    QCoro::Task<std::optional<QString>> run(PushContext context) override;

private:
    SyncServices services_;
    QSet<QString> rejected_;
};

// Goal reviews, posted once each (the backend gives a review its own id). A
// backend without goal reviews (404) is not asked again while the program
// runs; the review pull shares that knowledge.
class GoalReviewPushStage final : public PushStage {
public:
    explicit GoalReviewPushStage(SyncServices services);

    const QString& kind() const override;
    QCoro::Task<std::optional<QString>> run(PushContext context) override;

    bool reviewsUnavailable() const { return reviewsUnavailable_; }
    void markReviewsUnavailable() { reviewsUnavailable_ = true; }

private:
    SyncServices services_;
    QSet<QString> postsInFlight_;
    // Taken by the backend, though the local mark may not have been stored.
    QSet<QString> accepted_;
    QSet<QString> rejected_;
    bool reviewsUnavailable_ = false;
};

}  // namespace wendril
