#include "sync/PushFailure.h"

#include "api/APIError.h"
#include "api/BackendRPCClient.h"
#include "database/DatabaseManager.h"
#include "diagnostics/Logging.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/SyncEngine.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <utility>

namespace wendril {

namespace {

// A report's reason never grows past this.
constexpr qsizetype reportedReasonLimit = 100;

QString capped(const QString& text)
{
    return text.left(reportedReasonLimit);
}

// A code a backend sets for machines: letters, digits and a few joiners,
// no spaces. Anything else may be prose, and prose may quote the user.
bool isMachineCode(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.\\-]+$"));
    return pattern.match(text).hasMatch();
}

// A JSON "code" member that is a machine code or a whole number.
std::optional<QString> codeMember(const QJsonObject& object)
{
    const QJsonValue code = object.value(QLatin1String("code"));
    if (code.isString() && isMachineCode(code.toString()))
        return code.toString();
    if (code.isDouble()) {
        const double number = code.toDouble();
        if (number == double(qint64(number)))
            return QString::number(qint64(number));
    }
    return std::nullopt;
}

// The machine-readable code of a reply body: its JSON "code", else the first
// quoted string value made only of lower-case letters, digits and
// underscores (such as "not_found"; a member's name does not count).
std::optional<QString> bodyCode(const QString& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        if (std::optional<QString> code = codeMember(document.object()))
            return code;
    }
    static const QRegularExpression token(QStringLiteral("\"([a-z0-9_]+)\"(?!\\s*:)"));
    const QRegularExpressionMatch match = token.match(body);
    if (match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

QString withCode(const QString& status, const std::optional<QString>& code)
{
    return capped(code ? status + QLatin1Char(' ') + *code : status);
}

const QString refusedReason = QStringLiteral("the server refused it");

// A held create's reason code in words; a server's own text stands as it is.
QString heldCreateReason(const std::optional<QString>& code)
{
    if (code == QLatin1String("invalid_name"))
        return QStringLiteral("its name can't be saved");
    if (code == QLatin1String("no_inbox"))
        return QStringLiteral("there's no Inbox to put it in yet");
    const QString text = code.value_or(QString()).trimmed();
    return text.isEmpty() ? refusedReason : text;
}

// The never-created pillars (or projects) whose create the push holds back,
// oldest first, with how many of their tasks wait with them.
std::vector<StuckSyncItem> heldCreateItems(
    Database& db, StuckSyncItem::Kind kind, const QSet<QString>& held, const QMap<QString, QString>& reasons)
{
    std::vector<StuckSyncItem> items;
    if (held.isEmpty())
        return items;
    const bool folders = kind == StuckSyncItem::Kind::Folder;
    const QString parentType = folders ? QStringLiteral("Folder") : QStringLiteral("Project");
    const std::vector<Row> rows = db.fetchAll(folders
            ? QStringLiteral(
                "SELECT id, name FROM folder WHERE deleted_at IS NULL AND is_new = 1 ORDER BY created_at, id")
            : QStringLiteral(
                "SELECT id, name FROM project WHERE deleted_at IS NULL AND is_new = 1 ORDER BY created_at, id"));
    for (const Row& row : rows) {
        StuckSyncItem item;
        item.id = row.get<QString>(0);
        if (!held.contains(item.id))
            continue;
        item.kind = kind;
        item.title = row.get<QString>(1);
        item.code = reasons.contains(item.id) ? std::optional(reasons.value(item.id)) : std::nullopt;
        item.reason = heldCreateReason(item.code);
        item.neverSynced = true;
        item.childTaskCount = db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM task\n"
                                                                   "WHERE parentable_type = ? AND parentable_id = ? "
                                                                   "AND trashed_at IS NULL"),
                                  {parentType, item.id})
                                  .value_or(0);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

const QSet<qint64>& PushFailure::terminalJSONRPCCodes()
{
    static const QSet<qint64> codes{-32700, -32600, -32602};
    return codes;
}

bool PushFailure::isTerminal(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const MCPError& mcpError) {
        return MCPClient::isRefusal(MCPFailure(mcpError));
    } catch (const APIError& apiError) {
        return apiError.kind() == APIError::Kind::Unprocessable || apiError.kind() == APIError::Kind::NotFound;
    } catch (...) {
        return false;
    }
}

QString PushFailure::terminalReason(const std::exception_ptr& error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const MCPError& mcpError) {
            if (mcpError.kind == MCPError::Kind::RpcError)
                return mcpError.message;
        } catch (const APIError& apiError) {
            if (apiError.kind() == APIError::Kind::Unprocessable)
                return apiError.body();
        } catch (...) {
        }
    }
    return ErrorTracker::reason(error);
}

QString PushFailure::reportedReason(const std::exception_ptr& error)
{
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const MCPError& mcpError) {
            switch (mcpError.kind) {
            case MCPError::Kind::ServerError:
                if (mcpError.status > 0)
                    return QString::number(mcpError.status);
                break;
            case MCPError::Kind::RpcError:
                return QStringLiteral("rpc ") + QString::number(mcpError.code);
            case MCPError::Kind::Unauthorized:
                return QStringLiteral("401");
            default:
                break;
            }
        } catch (const APIError& apiError) {
            switch (apiError.kind()) {
            case APIError::Kind::Unprocessable:
                return withCode(QStringLiteral("422"), bodyCode(apiError.body()));
            case APIError::Kind::NotFound:
                return QStringLiteral("404");
            case APIError::Kind::ServerError:
                if (apiError.status() > 0)
                    return QString::number(apiError.status());
                break;
            default:
                break;
            }
        } catch (...) {
        }
    }
    return capped(ErrorTracker::reason(error));
}

QString PushFailure::reportedRefusal(const QJsonObject& reply, const QString& fallback)
{
    return capped(codeMember(reply).value_or(fallback));
}

void PushFailure::reportTerminal(ErrorTracker& tracker, const QString& entity, const std::optional<QString>& action,
    const QString& reportedReason)
{
    ErrorTracker::Context context{{QStringLiteral("entity"), entity}, {QStringLiteral("reason"), reportedReason},
        {QStringLiteral("class"), QStringLiteral("terminal")}};
    if (action)
        context.insert(QStringLiteral("action"), *action);
    tracker.trackError(QStringLiteral("sync_push"), nullptr, context);
}

TerminalFailure TerminalFailure::refusal(const QJsonObject& reply, const QString& fallback)
{
    const QString text = MCPClient::toolRefusal(reply).value_or(QString());
    return {text.isEmpty() ? fallback : text, PushFailure::reportedRefusal(reply, fallback)};
}

// --- The engine's failure accounting -----------------------------------------

QCoro::Task<> SyncEngine::recordTerminalRowFailure(QString taskId, TerminalFailure failure)
{
    PushFailure::reportTerminal(errorTracker_, PushKinds::tasks, std::nullopt, failure.reported);

    const int count = rowTerminalFailures_.value(taskId, 0) + 1;
    rowTerminalFailures_.insert(taskId, count);
    Q_EMIT rowTerminalFailuresChanged();
    if (count < rowQuarantineThreshold)
        co_return;

    try {
        const QDateTime now = clock();
        db_.dbWriter().write([&](Database& db) {
            db.execute(QStringLiteral("UPDATE task SET sync_quarantined_at = ?, sync_last_error = ? WHERE id = ?"),
                {SqlTraits<QDateTime>::encode(now), failure.reason, taskId});
        });
    } catch (...) {
        // The count stays, so the next terminal failure tries again.
        qCCritical(logSync, "Failed to quarantine task %s: %s", qUtf8Printable(taskId),
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        co_return;
    }
    clearRowTerminalFailures(taskId);
}

void SyncEngine::recordPushCycle(const PushLedger& ledger)
{
    bool warn = false;
    for (const QString& kind : PushKinds::all()) {
        if (!ledger.failedKinds.contains(kind)) {
            consecutivePushFailureCycles_.insert(kind, 0);
            continue;
        }
        const int streak = consecutivePushFailureCycles_.value(kind, 0) + 1;
        consecutivePushFailureCycles_.insert(kind, streak);
        // A streak is reported once, when it reaches the threshold.
        if (streak == pushFailureThreshold) {
            errorTracker_.trackError(QStringLiteral("sync_push"), nullptr,
                {{QStringLiteral("entity"), kind}, {QStringLiteral("consecutive_cycles"), QString::number(streak)},
                    {QStringLiteral("reason"), ledger.reasons.value(kind, QStringLiteral("unknown"))},
                    {QStringLiteral("class"), QStringLiteral("retryable")}});
        }
    }
    for (const int streak : std::as_const(consecutivePushFailureCycles_))
        warn = warn || streak >= pushFailureThreshold;
    setPushFailureWarning(warn ? std::optional<QString>(pushFailureWarningText) : std::nullopt);
}

void SyncEngine::clearRowTerminalFailures(const QString& taskId)
{
    if (rowTerminalFailures_.remove(taskId) > 0)
        Q_EMIT rowTerminalFailuresChanged();
}

QCoro::Task<int> SyncEngine::retryQuarantined()
{
    int released = 0;
    try {
        released = db_.dbWriter().write([](Database& db) {
            db.execute(QStringLiteral("UPDATE task\nSET sync_quarantined_at = NULL, sync_last_error = NULL\n"
                                      "WHERE sync_quarantined_at IS NOT NULL"));
            return int(db.changes());
        });
    } catch (...) {
        qCWarning(logSync, "Releasing quarantined tasks failed: %s",
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
    if (!rowTerminalFailures_.isEmpty()) {
        rowTerminalFailures_.clear();
        Q_EMIT rowTerminalFailuresChanged();
    }
    rejectedFolderProjectPushes_.clear();
    co_await refreshQuarantineState(clock());

    // A running cycle's push picks the released rows up.
    if (isSyncing_)
        co_return released;
    setIsSyncing(true);
    try {
        co_await pushDirty();
    } catch (...) {
        // The push files its own failures.
    }
    setIsSyncing(false);
    co_await refreshQuarantineState(clock());
    co_return released;
}

// The stuck items are, for now, the pillars and then the projects whose
// create is held back (oldest first), then the quarantined tasks, oldest
// quarantine first. A task's reason is its stored error text.
QCoro::Task<> SyncEngine::refreshQuarantineState(QDateTime)
{
    static const QString untitled = QStringLiteral("Untitled task");
    const QSet<QString> heldFolders = blockedFolderCreateIds_;
    const QSet<QString> heldProjects = blockedProjectCreateIds_;
    const QMap<QString, QString> reasons = blockedCreateReasons_;
    std::vector<StuckSyncItem> items;
    try {
        items = db_.dbWriter().read([&](Database& db) {
            std::vector<StuckSyncItem> found = heldCreateItems(db, StuckSyncItem::Kind::Folder, heldFolders, reasons);
            std::vector<StuckSyncItem> projects
                = heldCreateItems(db, StuckSyncItem::Kind::Project, heldProjects, reasons);
            found.insert(
                found.end(), std::make_move_iterator(projects.begin()), std::make_move_iterator(projects.end()));
            const std::vector<Row> rows = db.fetchAll(QStringLiteral(
                "SELECT id, title, sync_last_error, is_new FROM task\n"
                "WHERE sync_quarantined_at IS NOT NULL\nORDER BY sync_quarantined_at, id"));
            for (const Row& row : rows) {
                StuckSyncItem item;
                item.id = row.get<QString>(0);
                item.kind = StuckSyncItem::Kind::Task;
                item.title = row.get<std::optional<QString>>(1).value_or(QString()).trimmed();
                if (item.title.isEmpty())
                    item.title = untitled;
                item.code = row.get<std::optional<QString>>(2);
                const QString reason = item.code.value_or(QString()).trimmed();
                item.reason = reason.isEmpty() ? refusedReason : reason;
                item.neverSynced = row.get<std::optional<qint64>>(3).value_or(0) != 0;
                found.push_back(std::move(item));
            }
            return found;
        });
    } catch (...) {
        // The previous list stands until a refresh succeeds.
        qCDebug(logSync, "Stuck items not refreshed: %s",
            qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
        co_return;
    }
    std::optional<QString> notice;
    if (items.size() == 1)
        notice = QStringLiteral("'") + items.front().title + QStringLiteral("' couldn't be saved: ")
            + items.front().reason;
    else if (items.size() > 1)
        notice = QString::number(items.size()) + QStringLiteral(" items couldn't be saved");
    setStuckItems(std::move(items), notice);
}

}  // namespace wendril
