#pragma once

#include "assistant/ActiveRitual.h"
#include "assistant/ChipContext.h"
#include "models/AISession.h"

#include <QObject>

#include <optional>
#include <vector>

namespace wendril {

class AISessionManager;
struct CarryLeftover;

// The rituals of the planning thread: its session, the ritual in progress
// and the one that just expired, starting a ritual and recording that one
// was completed. Owned by the session manager.
class AIRituals : public QObject {
    Q_OBJECT

public:
    explicit AIRituals(AISessionManager& sessions);
    ~AIRituals() override;

    const std::optional<ActiveRitual>& activeRitual() const { return activeRitual_; }
    void setActiveRitual(const std::optional<ActiveRitual>& ritual);
    const std::optional<ActiveRitual>& lastExpiredRitual() const { return lastExpiredRitual_; }
    void setLastExpiredRitual(const std::optional<ActiveRitual>& ritual);

    void loadOrCreateRitualSession();
    void popToRitual();
    void triggerRitual(AISessionType type, bool skipIfMidConversation = false,
        const std::optional<QString>& targetDay = std::nullopt,
        const std::optional<RitualChipPayload>& payload = std::nullopt);
    void recordRitualCompletion(RitualCompletionKind kind, const std::optional<QString>& toolDay, const QDateTime& now);
    bool shouldFoldWeeklyReview(AISessionType type) const;

Q_SIGNALS:
    void activeRitualChanged();
    void lastExpiredRitualChanged();

private:
    std::optional<std::vector<CarryLeftover>> carryLeftovers() const;

    AISessionManager& manager_;
    std::optional<ActiveRitual> activeRitual_;
    std::optional<ActiveRitual> lastExpiredRitual_;
};

}  // namespace wendril
