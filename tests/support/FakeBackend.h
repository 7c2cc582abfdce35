#pragma once

#include "support/Printers.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

class QTcpSocket;

namespace wendril::test {

// One request as the fake backend received it.
struct RecordedRequest {
    QByteArray method;
    // The path as sent, still percent-encoded ("/api/v1/tasks/a%2Fb").
    QByteArray path;
    // The query as sent, without "?"; absent when the target had no "?".
    std::optional<QByteArray> rawQuery;
    // Header fields in arrival order, names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The named field (case-insensitive); absent when missing.
    std::optional<QByteArray> header(const QByteArray& name) const;
    QJsonValue jsonBody() const;
    // The decoded value of the first query item of that name; absent when
    // the query has none.
    std::optional<QString> queryItem(const QString& name) const;
    // For a JSON-RPC "tools/call": the tool's name, else empty.
    QString toolName() const;
};

// What the fake backend answers.
struct FakeResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Milliseconds to wait before answering (time-out tests).
    int delayMilliseconds = 0;
    // Sends the head and half the body, then closes the connection.
    bool dropsMidReply = false;

    static FakeResponse json(int status, const QJsonValue& body);
    static FakeResponse empty(int status) { return FakeResponse{status, {}, {}, 0}; }
    FakeResponse delayed(int milliseconds) const;
    FakeResponse withHeader(const QByteArray& name, const QByteArray& value) const;
};

// A failure switched on for one endpoint (or one backend tool) of the
// stateful backend, for a number of requests or until cleared.
struct FakeFault {
    enum class Kind {
        Status,          // answers `status` with `body`: 404, 422, 429, 5xx
        RpcError,        // a tool call answers a JSON-RPC error object
        DropConnection,  // the connection closes halfway through the reply
        Delay,           // the normal answer, `delayMilliseconds` late
        IncompleteWalk,  // a list page says has_more with no cursor
    };

    Kind kind = Kind::Status;
    int status = 500;
    QByteArray body;
    qint64 rpcCode = 0;
    int delayMilliseconds = 0;
    // Requests it still applies to; negative: every one.
    int remaining = -1;

    static FakeFault notFound();
    static FakeFault unprocessable(const QByteArray& body);
    static FakeFault serverError(int status = 500);
    static FakeFault tooManyRequests();
    static FakeFault rpcError(qint64 code, const QByteArray& message);
    static FakeFault droppedConnection();
    static FakeFault delayed(int milliseconds);
    static FakeFault incompleteWalk();
    // Applies to the next `count` requests only.
    FakeFault times(int count) const;
};

// One change the complete backend accepted (`FakeBackend::serveEverything`),
// in the order it accepted them. A change counts as accepted once the
// backend has stored it, also when its answer then never reached the client
// (a dropped connection, a reply past the client's time-out).
struct AcceptedWrite {
    enum class Kind { Create, Update, Delete };

    Kind kind = Kind::Update;
    // "tasks", "folders", "projects", "goals", "goal_reviews", "follow_ups",
    // "recurrence_rules".
    QString collection;
    QString id;
    // The keys the request set; every key of the record for a create.
    QStringList keys;
    // The record after the change; as it was before, for a delete.
    QJsonObject record;
    // Made by the backend itself as the consequence of another change (the
    // tasks of a deleted pillar moved to the Inbox), not sent by a client.
    bool cascade = false;
    // The "Authorization" header of the request behind it: which client.
    QByteArray client;
    // Its answer went out under a fault that drops it or holds it back: the
    // client may not know that the change was made.
    bool answerLost = false;
};

// A real HTTP/1.1 server on 127.0.0.1 for the client's tests: it records
// every request and answers from routes that the test registers. Bodies are
// read by Content-Length; connections stay open unless the client asks to
// close. Nothing here reaches the network.
//
// Routes come first. Behind them it is a stateful backend for the sync
// tests, switched on piece by piece:
// - collections ("tasks", "folders", "goals", …, created by `collection()`)
//   served at GET /api/v1/<name> with cursor paging (at most `pageSize`
//   records per page, fewer when the request's "limit" says so), tasks
//   filtered by "query[updated_at_gteq]", any list by "session_id", and the wire format's key-presence
//   rules (`wire`), and each record alone at GET /api/v1/<name>/<id>;
// - the JSON-RPC task tools at POST /api/v1/mcp ("create_task",
//   "update_task", "delete_task") over the "tasks" collection, after
//   `serveTaskTools()`;
// - faults per endpoint or per tool, checked before anything else, and a
//   `faultPolicy` asked for every other request;
// - with `serveEverything()`, every write a push sends, answered from and
//   into the collections as the real backend does: pillars (with their
//   projects nested), projects, goals, project goal links, goal reviews and
//   follow-ups over REST, tasks and repeat rules over the JSON-RPC tools,
//   and the assistant's bulk syncs. Each change is stamped "updated_at" by
//   `clock` and logged in `acceptedWrites()`.
// Every request is recorded.
class FakeBackend : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<FakeResponse(const RecordedRequest&)>;

    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    // The base URL to hand to the client ("http://127.0.0.1:<port>").
    QUrl baseURL() const;

    // Routes match the method and the raw path exactly; a later route for
    // the same pair replaces the earlier one.
    void route(const QByteArray& method, const QByteArray& path, const FakeResponse& response);
    void route(const QByteArray& method, const QByteArray& path, Handler handler);
    // Answers in turn; the last one repeats.
    void routeSequence(const QByteArray& method, const QByteArray& path, QList<FakeResponse> responses);
    // Every path starting with `prefix` that has no exact route.
    void routePrefix(const QByteArray& method, const QByteArray& prefix, Handler handler);

    const QList<RecordedRequest>& requests() const { return requests_; }
    // How many requests came for this method and raw path.
    int count(const QByteArray& method, const QByteArray& path) const;
    void clearRequests() { requests_.clear(); }

    // Server-side records the routes keep between requests.
    QJsonObject& state() { return state_; }

    // --- The stateful backend ---

    // Which keys the served records carry: a backend that knows the goals
    // model sends "goal_id" on every task and "status" on every goal; one
    // with the pillar and project endpoints sends "updated_at" on pillars.
    // Off: the key is removed; on: added (null, "open", the creation time)
    // when a stored record lacks it.
    struct WireRules {
        bool tasksCarryGoalId = true;
        bool goalsCarryStatus = true;
        bool foldersCarryUpdatedAt = true;
    };
    WireRules wire;
    // The server's own cap on a page.
    int pageSize = 100;

    // The stored records of a collection, in the order pages list them;
    // creates the collection (served from then on) when new.
    QList<QJsonObject>& collection(const QString& name);
    bool hasCollection(const QString& name) const { return collections_.contains(name); }
    // Empty "tasks", "folders" and "goals": the core lists of a pull.
    void serveCoreCollections();
    // Empty lists for every later step of a pull too (follow-ups, goal
    // reviews, repeat rules, the assistant's records) and an empty calendar.
    // The share list is state()["shares"] (none until set).
    void serveEveryPullList();
    // Answers the task tools over the "tasks" collection.
    void serveTaskTools();
    // Asked first for every task tool call: a result object answers the call
    // in place of the stored tasks; none lets them answer. A test can also
    // change its database here, while the client waits for the reply.
    std::function<std::optional<QJsonObject>(const QString& tool, const QJsonObject& arguments)> toolHook;

    // The whole backend a push talks to, on top of `serveEveryPullList()` and
    // `serveTaskTools()`: the REST writes of pillars, projects, project goal
    // links, goals, goal reviews and follow-ups; the repeat-rule tools
    // ("set_task_recurrence", "update_recurrence", "pause_recurrence",
    // "remove_recurrence") over "recurrence_rules"; the bulk syncs of the
    // assistant's records; richer task tools (a finish, Someday or archive
    // flag stamps its time). It starts with one pillar, the Inbox (`inboxId`).
    // Pillars, projects and follow-ups keep the id the device sent, and a
    // second create of one id (its first answer lost) updates the record;
    // tasks, goals, goal reviews and repeat rules get an id here, so a create
    // sent again makes a second record, as a real backend would.
    // A write that names a record the backend no longer has (sent by a
    // device that had not heard of its delete yet) lands as if that record
    // had gone after it: a task or project under a deleted pillar or project
    // goes to the Inbox, a goal under a deleted pillar to no pillar, a link
    // to a deleted goal is cleared.
    void serveEverything();
    static inline const QString inboxId = QStringLiteral("srv-inbox");
    // Every change accepted since `serveEverything()`, in order.
    const QList<AcceptedWrite>& acceptedWrites() const { return accepted_; }

    // The backend's time; the current time unless set.
    std::function<QDateTime()> clock;
    // The time a change is stamped with: `clock`, moved on where needed so
    // that each stamp is at least a millisecond after the one before. Delta
    // pulls ("query[updated_at_gteq]") thus never miss a change made after
    // the newest one a pull saw.
    QDateTime stamp();

    // Asked for every request that no fault set by `fault` or `faultTool`
    // covers; a fault it returns applies to that one request.
    std::function<std::optional<FakeFault>(const RecordedRequest&)> faultPolicy;
    // Called with every request as it arrives, before it is answered: a test
    // can change its database here while the client waits.
    std::function<void(const RecordedRequest&)> onRequest;

    // A fault on one method and raw path; replaces the one set before.
    void fault(const QByteArray& method, const QByteArray& path, const FakeFault& fault);
    // A fault on one backend tool ("update_task", …).
    void faultTool(const QString& tool, const FakeFault& fault);
    void clearFaults();

    // The requests for this method and raw path, in arrival order.
    QList<RecordedRequest> requests(const QByteArray& method, const QByteArray& path) const;
    // Requests that would change the server: anything but GET.
    QList<RecordedRequest> writes() const;

    // An address where nothing listens (connection refused).
    static QUrl unusedAddress();

protected:
    // The answer to one request; unmatched requests get 404.
    virtual FakeResponse answer(const RecordedRequest& request);

private:
    struct Connection;

    void accept();
    void readFrom(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const FakeResponse& response, bool close);
    std::optional<FakeResponse> applyFault(FakeFault* fault, const RecordedRequest& request);
    std::optional<FakeResponse> answerCollection(const RecordedRequest& request, bool incomplete);
    // GET /api/v1/<collection>/<id>: the stored record, or 404.
    std::optional<FakeResponse> answerRecord(const RecordedRequest& request) const;
    FakeResponse answerTool(const RecordedRequest& request);
    QJsonObject served(const QString& collection, QJsonObject record) const;

    // The complete backend (FakeBackendStore.cpp).
    std::optional<FakeResponse> answerStoreWrite(const RecordedRequest& request);
    std::optional<FakeResponse> answerStoreTool(const QString& tool, const QJsonObject& arguments);
    FakeResponse storeFolder(const RecordedRequest& request, const QString& id);
    FakeResponse storeProject(const RecordedRequest& request, const QString& id);
    FakeResponse storeGoal(const RecordedRequest& request, const QString& id);
    FakeResponse storeGoalReview(const RecordedRequest& request);
    FakeResponse storeFollowUp(const RecordedRequest& request, const QString& id);
    FakeResponse storeBulkSync(const QString& collection, const RecordedRequest& request);
    QJsonObject storeTaskTool(const QString& tool, const QJsonObject& arguments);
    QJsonObject storeRuleTool(const QString& tool, const QJsonObject& arguments);
    qsizetype indexOf(const QString& collection, const QString& id) const;
    // The record with every reference to a record that is gone dropped.
    QJsonObject withLiveReferences(const QString& collection, QJsonObject record) const;
    // Logs the change and stamps the record; returns the stamped record.
    QJsonObject acceptChange(AcceptedWrite::Kind kind, const QString& collection, QJsonObject record, QStringList keys,
        bool cascade = false);
    // Moves every task filed under the parent to the Inbox, as a cascade.
    void rehomeTasks(const QString& parentType, const QString& parentId);

    QTcpServer server_;
    QHash<QString, QList<QJsonObject>> collections_;
    QHash<QByteArray, FakeFault> faults_;
    QHash<QString, FakeFault> toolFaults_;
    bool servesTaskTools_ = false;
    bool servesEverything_ = false;
    // While a fault's own answer is worked out: no fault applies to it.
    bool answeringUnderFault_ = false;
    int createdTasks_ = 0;
    int createdRecords_ = 0;
    QDateTime lastStamp_;
    // The "Authorization" header of the request being answered.
    QByteArray answeringClient_;
    QList<AcceptedWrite> accepted_;
    QHash<QByteArray, Handler> routes_;
    QList<QPair<QByteArray, Handler>> prefixRoutes_;
    QList<RecordedRequest> requests_;
    QJsonObject state_;
    QHash<QTcpSocket*, Connection*> connections_;
};

}  // namespace wendril::test
