#pragma once

#include "assistant/SkillLoader.h"

#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace wendril {

class AISessionManager;

// The assistant's skills (found in their sources, less the disabled ones)
// and the lifecycle of its connectors: one connect or disconnect at a time,
// each waiting for the one before. Owned by the session manager.
class AISkillsAndConnectors : public QObject {
    Q_OBJECT

public:
    explicit AISkillsAndConnectors(AISessionManager& sessions);
    ~AISkillsAndConnectors() override;

    const std::vector<SkillLoader::DiscoveredSkill>& enabledSkills() const { return enabledSkills_; }
    void refreshSkills();

    bool mcpConnectorsWanted() const { return mcpConnectorsWanted_; }
    qint64 mcpLifecycleGeneration() const { return mcpLifecycleGeneration_; }
    void connectMCPConnectorsIfNeeded();
    void disconnectMCPConnectors();
    // Resolves once the latest connect or disconnect has finished.
    QCoro::Task<> mcpLifecycleSettled();
    // Requests from outside the manager (the application state's switch).
    int connectRequests() const { return connectRequests_; }
    int disconnectRequests() const { return disconnectRequests_; }

Q_SIGNALS:
    void enabledSkillsChanged();

private:
    struct LifecycleStep;

    std::vector<SkillSource> loadSkillSources() const;
    QSet<QString> loadDisabledSkills() const;
    void startLifecycleTask(bool connect, qint64 generation);

    AISessionManager& manager_;
    std::vector<SkillLoader::DiscoveredSkill> enabledSkills_;
    bool mcpConnectorsWanted_ = false;
    std::shared_ptr<LifecycleStep> mcpLifecycleTask_;
    qint64 mcpLifecycleGeneration_ = 0;
    int connectRequests_ = 0;
    int disconnectRequests_ = 0;
};

}  // namespace wendril
