#pragma once

#include "sync/PushStage.h"

#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace wendril {

struct FollowUp;

// The follow-up push: deletes first, then creates, then updates, one
// request at a time, and only to a backend known to have follow-ups. A
// refused row is remembered by its attempt key and not sent again until it
// changes.
class FollowUpPushStage final : public PushStage {
public:
    explicit FollowUpPushStage(SyncServices services);

    const QString& kind() const override;
    QCoro::Task<std::optional<QString>> run(PushContext context) override;

    // What a follow-up push is remembered by once refused: its id, task,
    // person, day and state word joined by "|". A change to any of them (not
    // to the note) lets the follow-up go out again.
    static QString attemptKey(const FollowUp& followUp);
    const QSet<QString>& rejected() const { return rejected_; }

private:
    // Logs a failed call ("create", "update" or "delete"). A terminal
    // failure is reported and the row's attempt key refused, and gives none;
    // any other gives its reason.
    std::optional<QString> recordFailure(const std::exception_ptr& error, const QString& id, const QString& action);
    // Stamps the row's first create before it goes; false when it is no
    // longer a live new row or the stamp could not be stored.
    bool markCreateSent(const QString& id);
    QCoro::Task<std::optional<QString>> pushDeletes();
    QCoro::Task<std::optional<QString>> pushCreatesAndUpdates();

    SyncServices services_;
    QSet<QString> rejected_;
};

}  // namespace wendril
