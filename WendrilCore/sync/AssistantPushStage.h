#pragma once

#include "sync/PushStage.h"

#include <QString>

#include <optional>

namespace wendril {

// The push of one kind of assistant record: memories, activity logs,
// sessions or messages. The kinds are separate stages because each files its
// failures under its own name; the engine runs them in this order. Nothing
// here is terminal: rows the backend did not take stay unmarked and go again
// next push.
class AssistantPushStage final : public PushStage {
public:
    enum class Records { Memories, ActivityLogs, Sessions, Messages };

    AssistantPushStage(SyncServices services, Records records);

    const QString& kind() const override;
    // Sends the kind batch after batch: each read just before its request,
    // and the rows it carried marked in one write transaction after the
    // backend took them. Batches marked before a failure stay marked.
    QCoro::Task<std::optional<QString>> run(PushContext context) override;

    bool wasCancelled() const override { return wasCancelled_; }

private:
    SyncServices services_;
    Records records_;
    bool wasCancelled_ = false;
};

}  // namespace wendril
