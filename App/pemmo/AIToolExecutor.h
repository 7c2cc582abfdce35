#pragma once

// Runs every tool call the assistant's model makes during a turn: the
// confirmation gate first, then one of the built-in tools by its exact name,
// then the user's connected MCP servers, and "Unknown tool" for the rest.
// Every built-in write goes through the same stores and core writes as the
// user's own changes, as the assistant's (actor "ai") and outside the user's
// undo history. Every answer is one text the model reads; nothing throws.
// Main thread; one executor per session manager.

#include "assistant/ActiveRitual.h"
#include "assistant/SkillLoader.h"
#include "assistant/ToolGate.h"
#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "writes/DayPlanWrites.h"
#include "writes/FolderProjectWrites.h"
#include "writes/TaskWrites.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

class Analytics;
class FeedbackSubmitter;
class GoalStore;
class MCPServerRegistry;
namespace stores {
class FolderStore;
class ProjectStore;
class TaskStore;
}  // namespace stores

// What the executor reads besides the database. Every member has a
// working default, so a test names only what it pins.
struct ToolExecutorEnvironment {
    const Clock* clock = nullptr;           // null: the machine's clock
    std::function<Calendar()> calendar;     // empty: the system calendar
    PreferenceStore* preferences = nullptr; // null: the wrap-up and knowledge settings read as unset and are not written
    std::function<std::optional<QString>()> userId;  // empty: the keychain's signed-in user
    QPointer<Analytics> analytics;          // "send_feedback"'s usage event
};

class AIToolExecutor final : public QObject {
    Q_OBJECT

public:
    using Environment = ToolExecutorEnvironment;

    explicit AIToolExecutor(DatabaseManager& db, Environment environment = {}, QObject* parent = nullptr);
    ~AIToolExecutor() override;

    // The one entry point: the answer text of one tool call. `input` is the
    // call's arguments (empty when they are not a JSON object); `sessionId`
    // the chat session the turn belongs to. Never throws.
    QCoro::Task<QString> executeTool(QString name, QJsonObject input, std::optional<QString> sessionId);

    // The application's clock, calendar and preferences, once it has them.
    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    // Whether the executor itself answers this exact name.
    static bool isBuiltIn(const QString& name);

    // --- Wiring -------------------------------------------------------------

    MCPServerRegistry* mcpRegistry = nullptr;  // owned by the session manager
    QPointer<FeedbackSubmitter> feedbackSubmitter;
    QPointer<stores::TaskStore> taskStoreRef;
    QPointer<GoalStore> goalStoreRef;  // empty until the goal store is wired
    QPointer<stores::FolderStore> folderStoreRef;
    QPointer<stores::ProjectStore> projectStoreRef;
    std::function<std::optional<ActiveRitual>()> activeRitualProvider;
    std::function<void(RitualCompletionKind, std::optional<QString> toolDay)> ritualCompletionHandler;

    // The skills "invoke_skill" may load; set on each reload of the skills,
    // which also empties the body cache.
    const std::vector<SkillLoader::DiscoveredSkill>& enabledSkills() const { return enabledSkills_; }
    void setEnabledSkills(std::vector<SkillLoader::DiscoveredSkill> skills);

    // What each session's user has been asked to confirm; the key of a call
    // without a session is the empty text. The session manager tells the
    // session's requests when the user sends a message.
    PemmoToolGate::ConfirmationRequests& confirmationRequests(const std::optional<QString>& sessionId);
    void userSentMessage(const std::optional<QString>& sessionId);
    void forgetSession(const QString& sessionId);

    // The knowledge folder the file tools are confined to: the
    // "settings.knowledgeFolderPath" preference with "~" expanded, else
    // Documents/Wendril/Knowledge in the home folder.
    QString knowledgeFolder() const;

    // The actor every write of the executor records.
    static inline const QString actor = QStringLiteral("ai");

    // --- Shared answers and guards (also read by the tests) -----------------

    // {"error": "...", "code": "...", "retryable": ...}, keys in that order.
    static QString toolError(const QString& message, const QString& code, bool retryable);
    // The inside of a JSON string: every control character escaped.
    static QString escapeJSON(const QString& text);
    static QString folderProjectToolError(
        const FolderProjectWrites::WriteError& error, const QString& entity, const QString& id);

    QCoro::Task<std::optional<QString>> requireExistingTask(QString id);
    QCoro::Task<std::optional<QString>> requireExistingGoal(QString id);
    QCoro::Task<std::optional<QString>> parentExistsError(QString id, QString type);
    QString resolvedGoalId(const QString& id) const;
    QCoro::Task<std::optional<QString>> goalLinkError(QString goalId);

    // The tools themselves and their shared pieces (the executor's own sources).
    struct Private;

private:
    DatabaseManager& db_;
    Environment environment_;
    std::vector<SkillLoader::DiscoveredSkill> enabledSkills_;
    QHash<QString, QString> skillBodyCache_;
    QHash<QString, PemmoToolGate::ConfirmationRequests> confirmationRequests_;
};

}  // namespace wendril
