/*
 * Finds the skills the assistant may use and runs its connectors' connects and disconnects
 * strictly in sequence. Skills are read from preferences and the sources on disk, filtered by the
 * disabled ids, then published by signal and passed to the manager's tool executor. Each connector
 * request updates a wanted flag and a generation number, then chains a coroutine step behind the
 * latest one. A step checks that state again after its wait, since newer requests may have come
 * in. The manager's preferences, database and tool executor must exist before this object is
 * constructed, because the constructor already uses them.
 */
#include "pemmo/AISkillsAndConnectors.h"

#include "pemmo/AISessionManager.h"

#include "providers/ProviderLogging.h"

#include "assistant/AssistantRows.h"
#include "services/AppUtilities.h"
#include "stores/StoreSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include <coroutine>

namespace wendril {

AISkillsAndConnectors::AISkillsAndConnectors(AISessionManager& sessions) : manager_(sessions)
{
    refreshSkills();
    if (PemmoAvailability::isEnabled(manager_.preferences_)) {
        // The manager's own start is not a request of the switch.
        connectMCPConnectorsIfNeeded();
        // The call above raised the counter by one even if it returned early, so taking one off
        // brings it back to zero.
        --connectRequests_;
    }
}

AISkillsAndConnectors::~AISkillsAndConnectors() = default;

// --- Skills -----------------------------------------------------------------

namespace {

// Unreadable or missing settings end up as an empty array rather than an error, so the loaders
// below need no failure path.
QJsonArray storedArray(const PreferenceStore& preferences, const QString& key)
{
    const QVariant value = preferences.value(key);
    const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return QJsonDocument::fromJson(bytes).array();
}

}  // namespace

std::vector<SkillSource> AISkillsAndConnectors::loadSkillSources() const
{
    std::vector<SkillSource> stored;
    for (const QJsonValue& value : storedArray(manager_.preferences_, QStringLiteral("settings.skillSources"))) {
        if (const std::optional<SkillSource> source = SkillSource::fromJson(value.toObject()))
            stored.push_back(*source);
    }
    const QString& home = manager_.deps_.home;
    std::vector<SkillSource> sources = SkillLoader::autoDetectSources(stored, home.isEmpty() ? QDir::homePath() : home);
    // Only sources not flagged as auto-detected are added from storage; adding the flagged ones
    // too could list a detected source twice or bring back one that detection left out.
    for (const SkillSource& source : stored) {
        if (!source.isAutoDetected)
            sources.push_back(source);
    }
    return sources;
}

QSet<QString> AISkillsAndConnectors::loadDisabledSkills() const
{
    QSet<QString> disabled;
    for (const QJsonValue& value : storedArray(manager_.preferences_, QStringLiteral("settings.disabledSkills"))) {
        // Entries that are not strings are ignored and repeated ids collapse in the set. An id
        // disables a skill only if it equals the skill's `stableId()`.
        if (value.isString())
            disabled.insert(value.toString());
    }
    return disabled;
}

void AISkillsAndConnectors::refreshSkills()
{
    const std::vector<SkillSource> sources = loadSkillSources();
    const QSet<QString> disabled = loadDisabledSkills();
    std::vector<SkillLoader::DiscoveredSkill> kept;
    for (const SkillLoader::DiscoveredSkill& skill : SkillLoader::discoverAll(sources)) {
        if (!disabled.contains(skill.stableId()))
            kept.push_back(skill);
    }
    enabledSkills_ = kept;
    Q_EMIT enabledSkillsChanged();
    manager_.toolExecutor_->setEnabledSkills(std::move(kept));
}

// --- Connector lifecycle ----------------------------------------------------

// One connect or disconnect step; the next step waits until it finished.
struct AISkillsAndConnectors::LifecycleStep : std::enable_shared_from_this<LifecycleStep> {
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Call it once the step's work is over or skipped; a step that does not reach it keeps its
    // successors suspended.
    void finish()
    {
        finished = true;
        for (std::coroutine_handle<> waiter : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    struct Awaiter {
        std::shared_ptr<LifecycleStep> step;
        bool await_ready() const noexcept { return !step || step->finished; }
        void await_suspend(std::coroutine_handle<> handle) { step->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
};

void AISkillsAndConnectors::connectMCPConnectorsIfNeeded()
{
    ++connectRequests_;
    // While connectors are wanted, a repeated request starts no second step. The flag tells what
    // was asked for, not whether any connector is connected yet.
    if (mcpConnectorsWanted_ || !manager_.toolExecutor_->mcpRegistry)
        return;
    mcpConnectorsWanted_ = true;
    startLifecycleTask(true, ++mcpLifecycleGeneration_);
}

void AISkillsAndConnectors::disconnectMCPConnectors()
{
    ++disconnectRequests_;
    // A disconnect with nothing wanted only counts the request; the generation stays the same and
    // no step is queued.
    if (!mcpConnectorsWanted_)
        return;
    mcpConnectorsWanted_ = false;
    ++mcpLifecycleGeneration_;
    if (!manager_.toolExecutor_->mcpRegistry)
        return;
    startLifecycleTask(false, mcpLifecycleGeneration_);
}

void AISkillsAndConnectors::startLifecycleTask(bool connect, qint64 generation)
{
    auto step = std::make_shared<LifecycleStep>();
    std::shared_ptr<LifecycleStep> previous = std::exchange(mcpLifecycleTask_, step);
    // The step can outlive this object, so the coroutine gets a weak pointer and tests it before
    // each use.
    QPointer<AISkillsAndConnectors> weak(this);
    QPointer<MCPServerRegistry> registry = manager_.toolExecutor_->mcpRegistry;
    DatabaseWriter* writer = &manager_.db_.dbWriter();
    auto body = [](std::shared_ptr<LifecycleStep> step, std::shared_ptr<LifecycleStep> previous,
                    QPointer<AISkillsAndConnectors> weak, QPointer<MCPServerRegistry> registry, DatabaseWriter* writer,
                    bool connect, qint64 generation) -> QCoro::Task<> {
        LifecycleStep::Awaiter waiting{previous};
        co_await waiting;
        if (connect) {
            if (!weak || !weak->mcpConnectorsWanted_ || !registry) {
                step->finish();
                co_return;
            }
            AssistantRows::ConnectorRows rows;
            try {
                QCoro::Task<AssistantRows::ConnectorRows> reading
                    = stores::readInBackground<AssistantRows::ConnectorRows>(
                        *writer, [](Database& db) { return AssistantRows::enabledConnectors(db); });
                rows = co_await reading;
            } catch (const std::exception& error) {
                if (weak && weak->mcpLifecycleGeneration_ == generation)
                    weak->mcpConnectorsWanted_ = false;
                qCCritical(logAI).noquote() << "Failed to load MCP connectors:" << QString::fromUtf8(error.what());
                step->finish();
                co_return;
            }
            // A disconnect requested during the read does not cut this step short. Its own step
            // waits for this one and then closes what was connected here.
            if (registry) {
                for (const AssistantRows::ConnectorRows::Unreadable& row : rows.unreadable)
                    registry->markUnreadable(row.standIn.id);
            }
            if (!rows.readable.empty() && registry) {
                QCoro::Task<> connecting
                    = registry->connectAll(QList<MCPConnector>(rows.readable.begin(), rows.readable.end()));
                co_await connecting;
            }
        } else if (registry) {
            QCoro::Task<> disconnecting = registry->disconnectAll();
            co_await disconnecting;
        }
        step->finish();
    };
    QCoro::Task<> task = body(step, previous, weak, registry, writer, connect, generation);
    Q_UNUSED(task);
}

QCoro::Task<> AISkillsAndConnectors::mcpLifecycleSettled()
{
    for (;;) {
        std::shared_ptr<LifecycleStep> step = mcpLifecycleTask_;
        LifecycleStep::Awaiter waiting{step};
        co_await waiting;
        // Compares against the member as it is after the wait. If step A was awaited and B was
        // queued meanwhile, the pointers differ and the next pass waits for B.
        if (step == mcpLifecycleTask_)
            co_return;
    }
}

}  // namespace wendril
