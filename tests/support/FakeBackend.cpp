/*
 * Answers HTTP requests on a loopback socket from state held in memory, so a test controls both
 * the replies and the failures its client meets. Bytes gather per connection in readFrom, which
 * cuts them into requests, records them and passes them to answer; respond then writes the reply.
 * Faults are looked at first, then exact routes, prefix routes, stored collections, single records
 * and tool calls. The work runs on the event loop of the owning thread, so that loop has to turn
 * for a request to be served.
 */
#include "FakeBackend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace wendril::test {

namespace {

// The same string, such as "GET /api/v1/tasks", keys exact routes, prefix routes and faults, so
// method and path must match to the letter. The query string takes no part.
QByteArray routeKey(const QByteArray& method, const QByteArray& path)
{
    return method + ' ' + path;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

const QByteArray apiPrefix = "/api/v1/";
const QByteArray toolPath = "/api/v1/mcp";

// Anything but a valid date string gives nullopt, which answerCollection takes as a reason to keep
// a record.
std::optional<QDateTime> parseTime(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The JSON-RPC reply that carries a tool's result object as text.
FakeResponse toolResult(const QJsonObject& result)
{
    // The result becomes a string inside the content entry, so a client parses the reply and then
    // the text within it.
    const QJsonObject content{{QStringLiteral("type"), QStringLiteral("text")},
        {QStringLiteral("text"), QString::fromUtf8(compact(result))}};
    return FakeResponse::json(200, QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                       {QStringLiteral("id"), 1},
                                       {QStringLiteral("result"), QJsonObject{{QStringLiteral("content"), QJsonArray{content}}}}});
}

}  // namespace

// These factories set remaining, the last field, to -1, which applyFault reads as no limit;
// times() narrows it.
FakeFault FakeFault::notFound()
{
    return {Kind::Status, 404, R"({"error":"not_found"})", 0, 0, -1};
}

FakeFault FakeFault::unprocessable(const QByteArray& body)
{
    return {Kind::Status, 422, body, 0, 0, -1};
}

FakeFault FakeFault::serverError(int status)
{
    return {Kind::Status, status, R"({"error":"server error"})", 0, 0, -1};
}

FakeFault FakeFault::tooManyRequests()
{
    return {Kind::Status, 429, R"({"error":"rate_limited"})", 0, 0, -1};
}

FakeFault FakeFault::rpcError(qint64 code, const QByteArray& message)
{
    return {Kind::RpcError, 200, message, code, 0, -1};
}

FakeFault FakeFault::droppedConnection()
{
    return {Kind::DropConnection, 200, {}, 0, 0, -1};
}

FakeFault FakeFault::delayed(int milliseconds)
{
    return {Kind::Delay, 200, {}, 0, milliseconds, -1};
}

// Makes a list page claim has_more while its cursor is null, so a walk through the pages cannot go
// on. A request that is not for a stored list gets its usual answer.
FakeFault FakeFault::incompleteWalk()
{
    return {Kind::IncompleteWalk, 200, {}, 0, 0, -1};
}

// Works on a copy, so serverError(503).times(2) fails two matching requests and lets the third
// through. A count of 0 is spent from the start.
FakeFault FakeFault::times(int count) const
{
    FakeFault copy = *this;
    copy.remaining = count;
    return copy;
}

// The first pair with the name wins. Absence gives nullopt, while a name without a value gives an
// empty string, so "?after" differs from no after at all. Names are compared decoded, which is how
// query%5Bupdated_at_gteq%5D is found; a plus sign stays a plus sign.
std::optional<QString> RecordedRequest::queryItem(const QString& name) const
{
    if (!rawQuery)
        return std::nullopt;
    for (const QByteArray& pair : rawQuery->split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        if (QUrl::fromPercentEncoding(key) != name)
            continue;
        return equals < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(equals + 1));
    }
    return std::nullopt;
}

// Empty for anything but a tools/call request. A body that is not JSON ends up here too, since
// toObject() turns the array from jsonBody into an empty object.
QString RecordedRequest::toolName() const
{
    const QJsonObject body = jsonBody().toObject();
    if (body.value(QStringLiteral("method")).toString() != QLatin1String("tools/call"))
        return {};
    return body.value(QStringLiteral("params")).toObject().value(QStringLiteral("name")).toString();
}

// Bytes received on one connection and whether an answer is still pending
// (requests on one connection are answered in order).
struct FakeBackend::Connection {
    QByteArray buffer;
    bool busy = false;
};

std::optional<QByteArray> RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [field, value] : headers) {
        if (field.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// A body that does not parse comes out as an empty array, not as null or an error.
QJsonValue RecordedRequest::jsonBody() const
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Meant for an object or an array; a scalar takes the array branch and is sent as [].
FakeResponse FakeResponse::json(int status, const QJsonValue& body)
{
    const QByteArray bytes = body.isObject() ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                             : QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    return FakeResponse{status, {{"Content-Type", "application/json"}}, bytes, 0};
}

FakeResponse FakeResponse::delayed(int milliseconds) const
{
    FakeResponse copy = *this;
    copy.delayMilliseconds = milliseconds;
    return copy;
}

FakeResponse FakeResponse::withHeader(const QByteArray& name, const QByteArray& value) const
{
    FakeResponse copy = *this;
    copy.headers.append({name, value});
    return copy;
}

FakeBackend::FakeBackend(QObject* parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &FakeBackend::accept);
    // Port 0 lets the system pick a free port, so several backends can run side by side; baseURL()
    // reports the one chosen.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeBackend could not listen on 127.0.0.1");
}

FakeBackend::~FakeBackend()
{
    server_.close();
    for (QTcpSocket* socket : connections_.keys()) {
        // Cutting the signals first keeps the disconnected handler from accept() out of the way,
        // so abort() leaves the Connection to be freed here.
        socket->disconnect(this);
        socket->abort();
        delete connections_.value(socket);
    }
}

QUrl FakeBackend::baseURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

void FakeBackend::route(const QByteArray& method, const QByteArray& path, const FakeResponse& response)
{
    route(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeBackend::route(const QByteArray& method, const QByteArray& path, Handler handler)
{
    // Registering the same method and path again replaces the earlier handler.
    routes_.insert(routeKey(method, path), std::move(handler));
}

void FakeBackend::routeSequence(const QByteArray& method, const QByteArray& path, QList<FakeResponse> responses)
{
    // The counter is shared because copying a handler copies its captures, and the copies must
    // advance one count. The last response repeats: two responses are served as index 0, 1, 1 and
    // so on. The list must hold at least one response, or the index would be -1.
    auto next = std::make_shared<qsizetype>(0);
    route(method, path, [responses = std::move(responses), next](const RecordedRequest&) {
        const FakeResponse& response = responses.at(qMin(*next, responses.size() - 1));
        ++*next;
        return response;
    });
}

// Prefixes are tried in the order they were added, so a narrow one has to be registered before a
// wider one that also matches.
void FakeBackend::routePrefix(const QByteArray& method, const QByteArray& prefix, Handler handler)
{
    prefixRoutes_.append({routeKey(method, prefix), std::move(handler)});
}

int FakeBackend::count(const QByteArray& method, const QByteArray& path) const
{
    return int(std::count_if(requests_.cbegin(), requests_.cend(),
        [&](const RecordedRequest& request) { return request.method == method && request.path == path; }));
}

// Listening for a moment makes the system name a free port; closing the probe leaves that port
// without a listener.
QUrl FakeBackend::unusedAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

// Asking for a new name creates its list, and that alone starts serving it: answerCollection and
// answerRecord go by whether the name exists. An empty list therefore gives an empty page, while
// an unknown name falls through to the later steps of answer().
QList<QJsonObject>& FakeBackend::collection(const QString& name)
{
    return collections_[name];
}

void FakeBackend::serveCoreCollections()
{
    // Called just to create the lists; records already in them stay.
    collection(QStringLiteral("tasks"));
    collection(QStringLiteral("folders"));
    collection(QStringLiteral("goals"));
}

void FakeBackend::serveEveryPullList()
{
    serveCoreCollections();
    for (const char* name : {"follow_ups", "goal_reviews", "recurrence_rules", "ai_memories", "activity_logs",
             "ai_sessions", "ai_messages"})
        collection(QString::fromLatin1(name));
    // The reply is an object keyed by date rather than a page, so it needs its own route. It
    // echoes the range asked for, with an empty string for an absent bound.
    route("GET", "/api/v1/calendar_events", [](const RecordedRequest& request) {
        return FakeResponse::json(200,
            QJsonObject{{QStringLiteral("events_by_date"), QJsonObject{}},
                {QStringLiteral("start_date"), request.queryItem(QStringLiteral("start_date")).value_or(QString())},
                {QStringLiteral("end_date"), request.queryItem(QStringLiteral("end_date")).value_or(QString())}});
    });
    // The user's share links: the array in state()["shares"], empty until set.
    route("GET", "/api/v1/shares", [this](const RecordedRequest&) {
        return FakeResponse::json(
            200, QJsonObject{{QStringLiteral("shares"), state_.value(QStringLiteral("shares")).toArray()}});
    });
}

void FakeBackend::serveTaskTools()
{
    servesTaskTools_ = true;
    collection(QStringLiteral("tasks"));
}

// One fault is held per method and path; a second call replaces the first together with its
// remaining count.
void FakeBackend::fault(const QByteArray& method, const QByteArray& path, const FakeFault& fault)
{
    faults_.insert(routeKey(method, path), fault);
}

// Consulted for a POST to the tool endpoint when that path has no fault of its own. An entry set
// there with fault() wins, even once its count is used up.
void FakeBackend::faultTool(const QString& tool, const FakeFault& fault)
{
    toolFaults_.insert(tool, fault);
}

// Leaves faultPolicy in place; a test that set one has to reset it separately.
void FakeBackend::clearFaults()
{
    faults_.clear();
    toolFaults_.clear();
}

QList<RecordedRequest> FakeBackend::requests(const QByteArray& method, const QByteArray& path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : requests_) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

// Goes by method alone, so a tool call counts even if it changes nothing, because tools are
// reached by POST.
QList<RecordedRequest> FakeBackend::writes() const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : requests_) {
        if (request.method != "GET")
            matching.append(request);
    }
    return matching;
}

// The order of the steps decides who answers. A fault that yields no response, being spent or not
// applicable, falls through to the ordinary steps. Exact routes come before stored collections, so
// a test can override one list and leave the others served from memory. A request that nothing
// claims gets a 404 instead of an empty success.
FakeResponse FakeBackend::answer(const RecordedRequest& request)
{
    const QByteArray key = routeKey(request.method, request.path);
    FakeFault* fault = nullptr;
    if (auto found = faults_.find(key); found != faults_.end())
        fault = &*found;
    else if (request.path == toolPath && request.method == "POST") {
        if (auto tool = toolFaults_.find(request.toolName()); tool != toolFaults_.end())
            fault = &*tool;
    }
    if (fault) {
        if (std::optional<FakeResponse> response = applyFault(fault, request))
            return *response;
    } else if (faultPolicy && !answeringUnderFault_) {
        // The policy is asked where no fault is registered, and not while a fault is fetching the
        // normal answer, or it would be asked about the same request again. times(1) on a local
        // copy limits the choice to this request, whatever count it came with.
        if (std::optional<FakeFault> chosen = faultPolicy(request)) {
            FakeFault once = chosen->times(1);
            if (std::optional<FakeResponse> response = applyFault(&once, request))
                return *response;
        }
    }

    if (const auto found = routes_.constFind(key); found != routes_.cend())
        return (*found)(request);
    for (const auto& [prefix, handler] : prefixRoutes_) {
        if (key.startsWith(prefix))
            return handler(request);
    }
    if (std::optional<FakeResponse> page = answerCollection(request, false))
        return *page;
    if (std::optional<FakeResponse> record = answerRecord(request))
        return *record;
    if (servesEverything_) {
        if (std::optional<FakeResponse> response = answerStoreWrite(request))
            return *response;
    }
    if (servesTaskTools_ && request.method == "POST" && request.path == toolPath)
        return answerTool(request);
    return FakeResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("no route")}});
}

std::optional<FakeResponse> FakeBackend::applyFault(FakeFault* fault, const RecordedRequest& request)
{
    if (fault->remaining == 0)
        return std::nullopt;
    // A negative count is not lowered, so such a fault lasts until it is cleared or replaced.
    if (fault->remaining > 0)
        --fault->remaining;
    const FakeFault applied = *fault;
    // The answer without this fault, for the faults that change its delivery.
    auto normal = [&] {
        // answer() will find this same fault again, so its count is set to 0 for the inner call;
        // otherwise the two would call each other without end. The flag does the same for
        // faultPolicy. Both are put back afterwards: with times(3), the first use lowers the count
        // to 2, the inner call sees 0, and 2 is restored.
        const FakeFault saved = *fault;
        fault->remaining = 0;
        const bool nested = answeringUnderFault_;
        answeringUnderFault_ = true;
        FakeResponse response = answer(request);
        answeringUnderFault_ = nested;
        *fault = saved;
        return response;
    };
    switch (applied.kind) {
    case FakeFault::Kind::Status:
        // Returned without running a handler, so a write refused this way leaves the stored
        // records as they were.
        return FakeResponse{applied.status, {{"Content-Type", "application/json"}}, applied.body, 0, false};
    case FakeFault::Kind::RpcError:
        return FakeResponse::json(200, QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
                                           {QStringLiteral("id"), 1},
                                           {QStringLiteral("error"),
                                               QJsonObject{{QStringLiteral("code"), applied.rpcCode},
                                                   {QStringLiteral("message"), QString::fromUtf8(applied.body)}}}});
    case FakeFault::Kind::DropConnection: {
        // The request is carried out in full and just its reply is lost, so a client that retries
        // meets the state its first try left. Entries that accepted_ gains during the call are
        // found by the size before it and marked.
        const qsizetype before = accepted_.size();
        FakeResponse response = normal();
        for (qsizetype i = before; i < accepted_.size(); ++i)
            accepted_[i].answerLost = true;
        response.dropsMidReply = true;
        return response;
    }
    case FakeFault::Kind::Delay: {
        const qsizetype before = accepted_.size();
        // State changes at once and the reply alone waits. A delay set by the route itself is
        // replaced, not added to.
        FakeResponse response = normal().delayed(applied.delayMilliseconds);
        for (qsizetype i = before; i < accepted_.size(); ++i)
            accepted_[i].answerLost = true;
        return response;
    }
    case FakeFault::Kind::IncompleteWalk:
        return answerCollection(request, true);
    }
    return std::nullopt;
}

// The record is taken by value, so these changes shape the reply and leave the stored one alone.
QJsonObject FakeBackend::served(const QString& collection, QJsonObject record) const
{
    // With the flag off, even a stored value is removed. With it on, the fallback fills in a
    // missing key, so a stored null stays null.
    auto rule = [&](const QString& key, bool carry, const QJsonValue& fallback) {
        if (!carry)
            record.remove(key);
        else if (!record.contains(key))
            record.insert(key, fallback);
    };
    if (collection == QLatin1String("tasks"))
        rule(QStringLiteral("goal_id"), wire.tasksCarryGoalId, QJsonValue::Null);
    else if (collection == QLatin1String("goals"))
        rule(QStringLiteral("status"), wire.goalsCarryStatus, QStringLiteral("open"));
    else if (collection == QLatin1String("folders")) {
        rule(QStringLiteral("updated_at"), wire.foldersCarryUpdatedAt, record.value(QStringLiteral("created_at")));
        // The complete backend lists each pillar with its projects.
        if (servesEverything_) {
            QJsonArray projects;
            const QString id = record.value(QStringLiteral("id")).toString();
            for (const QJsonObject& project : collections_.value(QStringLiteral("projects"))) {
                if (project.value(QStringLiteral("folder_id")).toString() == id)
                    projects.append(project);
            }
            // Replaces any projects held in the folder record itself; without a match the list is
            // an empty array.
            record.insert(QStringLiteral("projects"), projects);
        }
    }
    return record;
}

// Gives nullopt unless the request is a GET of a known name with no further slash. Filters run
// before paging, so a cursor counts positions in the filtered list and has to come back with the
// same filters. The list is rebuilt for each request, so records added or removed between two
// pages shift what the next one holds.
std::optional<FakeResponse> FakeBackend::answerCollection(const RecordedRequest& request, bool incomplete)
{
    if (request.method != "GET" || !request.path.startsWith(apiPrefix))
        return std::nullopt;
    const QString name = QString::fromUtf8(request.path.mid(apiPrefix.size()));
    if (name.contains(QLatin1Char('/')) || !collections_.contains(name))
        return std::nullopt;

    QList<QJsonObject> records = collections_.value(name);
    if (const std::optional<QString> since = request.queryItem(QStringLiteral("query[updated_at_gteq]"))) {
        const std::optional<QDateTime> cutoff = parseTime(*since);
        // The comparison is strict, so a record updated exactly at the cutoff is kept. If either
        // time cannot be read, the record stays too.
        records.removeIf([&](const QJsonObject& record) {
            const std::optional<QDateTime> updated = parseTime(record.value(QStringLiteral("updated_at")));
            return cutoff && updated && *updated < *cutoff;
        });
    }
    // Messages are listed per session.
    if (const std::optional<QString> session = request.queryItem(QStringLiteral("session_id"))) {
        records.removeIf([&](const QJsonObject& record) {
            return record.value(QStringLiteral("session_id")).toString() != *session;
        });
    }
    qsizetype start = 0;
    // The cursor is an offset written as text: "cursor-2" cut at the dash gives 2. One without a
    // number gives 0 and starts again at the first record.
    if (const std::optional<QString> after = request.queryItem(QStringLiteral("after")))
        start = after->section(QLatin1Char('-'), 1).toLongLong();
    // A client's limit can shrink the page but not raise it above pageSize; zero, negative and
    // unreadable limits are ignored.
    qsizetype size = pageSize;
    if (const std::optional<QString> limit = request.queryItem(QStringLiteral("limit")); limit && limit->toLongLong() > 0)
        size = qMin<qsizetype>(size, limit->toLongLong());
    QJsonArray list;
    for (qsizetype i = start; i < records.size() && i < start + size; ++i)
        list.append(served(name, records.at(i)));
    // Five records at size 2 go out as 0 and 1 with cursor-2, 2 and 3 with cursor-4, then 4 alone
    // with a null cursor, since 4 + 2 is not below 5.
    const bool hasMore = start + size < records.size();
    QJsonObject page{{QStringLiteral("list"), list}, {QStringLiteral("has_more"), hasMore || incomplete},
        {QStringLiteral("before"), QJsonValue::Null}};
    page.insert(QStringLiteral("after"),
        hasMore && !incomplete ? QJsonValue(QStringLiteral("cursor-%1").arg(start + size)) : QJsonValue(QJsonValue::Null));
    return FakeResponse::json(200, QJsonObject{{QStringLiteral("data"), page}});
}

// A known collection settles the request here: an id it lacks gets 404 instead of falling through.
// The id is decoded after the split, so an encoded slash inside it does not add a part.
std::optional<FakeResponse> FakeBackend::answerRecord(const RecordedRequest& request) const
{
    if (request.method != "GET" || !request.path.startsWith(apiPrefix))
        return std::nullopt;
    const QStringList parts = QString::fromUtf8(request.path.mid(apiPrefix.size())).split(QLatin1Char('/'));
    if (parts.size() != 2 || !collections_.contains(parts.first()))
        return std::nullopt;
    const QString id = QUrl::fromPercentEncoding(parts.last().toUtf8());
    for (const QJsonObject& record : collections_.value(parts.first())) {
        if (record.value(QStringLiteral("id")).toString() == id)
            return FakeResponse::json(200, QJsonObject{{QStringLiteral("data"), served(parts.first(), record)}});
    }
    return FakeResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
}

// The hook is asked first and may decline with nullopt; a result from it skips the change to the
// stored tasks. A missing task is still HTTP 200 with success false in the text, whereas an
// unknown tool gets a JSON-RPC error.
FakeResponse FakeBackend::answerTool(const RecordedRequest& request)
{
    const QString tool = request.toolName();
    const QJsonObject arguments =
        request.jsonBody().toObject().value(QStringLiteral("params")).toObject().value(QStringLiteral("arguments")).toObject();
    if (toolHook) {
        if (const std::optional<QJsonObject> result = toolHook(tool, arguments))
            return toolResult(*result);
    }
    if (servesEverything_) {
        if (std::optional<FakeResponse> response = answerStoreTool(tool, arguments))
            return *response;
    }
    QList<QJsonObject>& tasks = collections_[QStringLiteral("tasks")];
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    auto indexOf = [&](const QString& id) {
        for (qsizetype i = 0; i < tasks.size(); ++i) {
            if (tasks.at(i).value(QStringLiteral("id")).toString() == id)
                return i;
        }
        return qsizetype(-1);
    };
    const QJsonObject notFound{{QStringLiteral("success"), false}, {QStringLiteral("error"), QStringLiteral("Task not found")}};

    if (tool == QLatin1String("create_task")) {
        QJsonObject task = arguments;
        // The counter just goes up, so ids stay distinct after deletions: srv-task-1, srv-task-2.
        // These inserts come after the arguments are copied and so override an id or timestamp the
        // client sent.
        task.insert(QStringLiteral("id"), QStringLiteral("srv-task-%1").arg(++createdTasks_));
        task.insert(QStringLiteral("created_at"), now);
        task.insert(QStringLiteral("updated_at"), now);
        tasks.append(task);
        return toolResult({{QStringLiteral("success"), true}, {QStringLiteral("id"), task.value(QStringLiteral("id"))},
            {QStringLiteral("task"), task}});
    }
    if (tool == QLatin1String("update_task")) {
        const qsizetype index = indexOf(arguments.value(QStringLiteral("id")).toString());
        if (index < 0)
            return toolResult(notFound);
        QJsonObject task = tasks.at(index);
        // Keys that were not sent keep their values, and an explicit null is stored as null. The
        // timestamp follows the loop so that the server's time wins over one in the arguments.
        for (auto it = arguments.begin(); it != arguments.end(); ++it)
            task.insert(it.key(), it.value());
        task.insert(QStringLiteral("updated_at"), now);
        tasks[index] = task;
        return toolResult({{QStringLiteral("success"), true}, {QStringLiteral("task"), task}});
    }
    if (tool == QLatin1String("delete_task")) {
        const qsizetype index = indexOf(arguments.value(QStringLiteral("id")).toString());
        if (index < 0)
            return toolResult(notFound);
        tasks.removeAt(index);
        return toolResult({{QStringLiteral("success"), true}});
    }
    return FakeResponse::json(200, QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), 1},
                                       {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32601},
                                                                     {QStringLiteral("message"), QStringLiteral("Unknown tool")}}}});
}

void FakeBackend::accept()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The Connection belongs to connections_ until the disconnected handler or the destructor
        // frees it.
        connections_.insert(socket, new Connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete connections_.take(socket);
            // Deleted later because disconnected can be emitted from inside respond(), while the
            // socket is still in use.
            socket->deleteLater();
        });
    }
}

// A request may arrive in pieces, or several at once. Incomplete ones stay in the buffer until
// more data comes; the loop takes whole ones until none is left or a delayed reply is pending.
void FakeBackend::readFrom(QTcpSocket* socket)
{
    Connection* connection = connections_.value(socket);
    if (!connection)
        return;
    connection->buffer += socket->readAll();
    while (!connection->busy) {
        const qsizetype headerEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = connection->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        RecordedRequest request;
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype questionMark = target.indexOf('?');
        request.path = questionMark < 0 ? target : target.left(questionMark);
        if (questionMark >= 0)
            request.rawQuery = target.mid(questionMark + 1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = line.mid(colon + 1).trimmed().toLongLong();
        }
        const qsizetype bodyStart = headerEnd + 4;
        // If the body starts at 120 and Content-Length is 30, nothing is taken until 150 bytes are
        // there. The buffer is still uncut, so the next call parses the head again from its start.
        if (connection->buffer.size() < bodyStart + contentLength)
            return;
        request.body = connection->buffer.mid(bodyStart, contentLength);
        connection->buffer.remove(0, bodyStart + contentLength);

        // Recorded before the answer is worked out, so requests that are then faulted, delayed or
        // dropped are listed too. onRequest also runs first and can still change what the answer
        // will be.
        requests_.append(request);
        if (onRequest)
            onRequest(request);
        answeringClient_ = request.header("Authorization").value_or(QByteArray());
        const FakeResponse response = answer(request);
        const bool close = response.dropsMidReply
            || request.header("Connection").value_or(QByteArray()).compare("close", Qt::CaseInsensitive) == 0;
        if (response.delayMilliseconds <= 0) {
            respond(socket, response, close);
            // The Connection may be freed by now, since abort() runs the disconnected handler at
            // once, so the loop must not look at it again.
            if (close)
                return;
            continue;
        }
        // Holds back later requests on this connection so that replies keep their order; their
        // bytes go on gathering in the buffer.
        connection->busy = true;
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delayMilliseconds, this, [this, guarded, response, close] {
            // The socket may go before the timer fires. Disconnecting takes it out of connections_
            // at once, while deleteLater() can leave the object alive a little longer, so the
            // pointer alone does not tell.
            if (!guarded || !connections_.contains(guarded.data()))
                return;
            connections_.value(guarded.data())->busy = false;
            respond(guarded.data(), response, close);
            // Requests that arrived during the wait were buffered but not parsed, and no further
            // readyRead may come for them.
            if (!close)
                readFrom(guarded.data());
        });
    }
}

// Content-Length and Connection are written here, so handlers should leave them out of their
// headers.
void FakeBackend::respond(QTcpSocket* socket, const FakeResponse& response, bool close)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        bytes += name + ": " + value + "\r\n";
    if (response.dropsMidReply) {
        // The head promises more than ever comes.
        bytes += "Content-Length: " + QByteArray::number(response.body.size() + 64) + "\r\n\r\n";
        // A 100-byte body is announced as 164 bytes and cut after 50, so the client sees a broken
        // transfer and not a short valid reply.
        bytes += response.body.left(response.body.size() / 2);
        socket->write(bytes);
        // Pushes the half reply out first, as abort() discards what is still waiting to be
        // written.
        socket->flush();
        socket->abort();
        return;
    }
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    bytes += "\r\n" + response.body;
    socket->write(bytes);
    // Unlike abort(), this lets pending bytes go out before the connection closes.
    if (close)
        socket->disconnectFromHost();
}

}  // namespace wendril::test
