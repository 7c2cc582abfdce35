/*
 * Exercises the WendrilAPI client over HTTP against a local FakeBackend, which records what was
 * sent and plays scripted answers. ClientFixture joins backend, client and a token the test can
 * change at any time, and run() turns the completion-based calls into plain results. Together the
 * tests fix how requests are built, how a status becomes an error, when a 401 is retried and when
 * the auth delegate is told. Later ones cover calls without a token, the closed network, the
 * cache, uploads and what may appear in the log.
 */
#include "api/ApiPath.h"
#include "api/ClosedNetwork.h"
#include "api/KeychainHelper.h"
#include "api/WendrilAPI.h"
#include "platform/MemoryKeychain.h"
#include "support/AwaitCompletion.h"
#include "support/FakeBackend.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeResponse;

namespace {

// A reply type with a required name and an optional date.
struct Greeting {
    QString name;
    std::optional<QDateTime> sentAt;

    static Greeting fromJson(const QJsonValue& value)
    {
        // toObject() gives an empty object for a value of another type, so such a reply fails here
        // for lack of a name.
        const QJsonValue name = value.toObject().value(QLatin1String("name"));
        if (!name.isString())
            throw DecodingError(QStringLiteral("name"), QStringLiteral("expected a string"));
        // sentAt stays empty just when the key is absent; a key that is present goes to
        // decodeDate, which may throw and so fail the whole reply.
        Greeting greeting{name.toString(), std::nullopt};
        if (value.toObject().contains(QLatin1String("sent_at")))
            greeting.sentAt = ApiCoders::decodeDate(value.toObject().value(QLatin1String("sent_at")), QStringLiteral("sent_at"));
        return greeting;
    }
};

const QJsonObject hello{{QStringLiteral("name"), QStringLiteral("hello")}};

// Counts the calls, so a test can tell one notification from none or several. Being a QObject also
// lets a test destroy it while it is registered.
class CountingDelegate : public QObject, public APIAuthDelegate {
public:
    void apiDidReceiveUnauthorized() override { ++calls; }
    int calls = 0;
};

// Waits for the one completion of a call.
template <class Result, class Start>
Result await(Start start)
{
    // The status -1 is no HTTP status, so this placeholder cannot be mistaken for an answer of the
    // backend.
    return test::awaitCompletion<Result>(start, Result(APIError::serverError(-1)));
}

template <class R>
APIResult<R> run(WendrilAPI& api, const Request<R>& request)
{
    return await<APIResult<R>>([&](auto completion) { api.execute(request, completion); });
}

template <class R>
QString describe(const APIResult<R>& result)
{
    // Turns any outcome into text, so a table can list errors, share limits and values in one
    // column. The texts in parentheses are markers of these tests, not messages of the client.
    if (const auto* error = std::get_if<APIError>(&result))
        return error->errorDescription();
    if (std::holds_alternative<ShareLimitError>(result))
        return QStringLiteral("(share limit)");
    return QStringLiteral("(value)");
}

template <class R>
std::optional<APIError::Kind> errorKind(const APIResult<R>& result)
{
    if (const auto* error = std::get_if<APIError>(&result))
        return error->kind();
    return std::nullopt;
}

std::optional<TransportError::Kind> transportKind(const APIResult<Greeting>& result)
{
    // Gives nullopt for a value and for errors that did not come from the network, so a comparison
    // with a kind fails for those too.
    const auto* error = std::get_if<APIError>(&result);
    if (!error || !error->transport())
        return std::nullopt;
    return error->transport()->kind;
}

Request<Greeting> getGreeting(const QString& path = QStringLiteral("/api/v1/greeting"))
{
    return Request<Greeting>::json(QStringLiteral("GET"), path);
}

// A client of the fake backend whose token the test sets.
struct ClientFixture {
    FakeBackend backend;
    std::optional<QString> token = QStringLiteral("Bearer abc");
    int tokenReads = 0;
    // Members are built in order of declaration, so backend has to stand above api, which asks for
    // its address here. The provider captures this and reads token at each call, which lets a test
    // change the token between two attempts; tokenReads counts how often the client asked.
    WendrilAPI api{backend.baseURL(), nullptr, [this] {
                       ++tokenReads;
                       return token;
                   }};
};

}  // namespace

TEST(WendrilAPI, SendsTheRequestAsDescribed)
{
    ClientFixture f;
    f.backend.route("POST", "/prefix/api/v1/items", FakeResponse::json(201, hello));
    // The base address has a path of its own and ends in a slash. Joined with /api/v1/items it
    // must give /prefix/api/v1/items, with neither a lost prefix nor a double slash.
    WendrilAPI api(QUrl(f.backend.baseURL().toString() + QStringLiteral("/prefix/")), nullptr, [] {
        return std::optional<QString>(QStringLiteral("Bearer abc.def"));
    });
    const auto request = Request<Greeting>::json(QStringLiteral("POST"), QStringLiteral("/api/v1/items"),
        QList<QueryItem>{{QStringLiteral("b"), QStringLiteral("x y&z=1+2")}, {QStringLiteral("a"), std::nullopt}},
        HeaderMap{{QStringLiteral("X-Extra"), QStringLiteral("1")}},
        QJsonObject{{QStringLiteral("title"), QStringLiteral("Buy milk")}});

    const APIResult<Greeting> result = run(api, request);

    ASSERT_TRUE(std::holds_alternative<Greeting>(result)) << describe(result).toStdString();
    EXPECT_EQ(std::get<Greeting>(result).name, QStringLiteral("hello"));
    ASSERT_EQ(f.backend.requests().size(), 1);
    const test::RecordedRequest& sent = f.backend.requests().first();
    // Items keep their order. In "x y&z=1+2" the space becomes %20, & %26, = %3D and + %2B; a bare
    // + could be read as a space by the server. The item without a value is sent as "a", with no
    // equals sign.
    EXPECT_EQ(sent.rawQuery, QByteArray("b=x%20y%26z%3D1%2B2&a"));
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer abc.def"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(sent.header("X-Extra"), QByteArray("1"));
    EXPECT_EQ(sent.body, QByteArray(R"({"title":"Buy milk"})"));
}

TEST(WendrilAPI, TheDefaultTokenIsTheOneKeptInTheKeychain)
{
    FakeBackend backend;
    backend.route("GET", "/api/v1/greeting", FakeResponse::json(200, hello));
    auto keychain = std::make_shared<MemoryKeychain>();
    KeychainHelper::setStore(keychain);
    // The default provider has to read from the store set above, not from the user's own keychain.
    WendrilAPI api(backend.baseURL(), nullptr, WendrilAPI::defaultTokenProvider());

    KeychainHelper::saveToken(QStringLiteral("Bearer first"));
    run(api, getGreeting());
    KeychainHelper::saveToken(QStringLiteral("Bearer second"));  // read again on every call
    run(api, getGreeting());
    // Reset before the assertions, because a failing ASSERT leaves the test at once and would keep
    // this store in place for later tests.
    KeychainHelper::setStore(nullptr);

    ASSERT_EQ(backend.requests().size(), 2);
    EXPECT_EQ(backend.requests()[0].header("Authorization"), QByteArray("Bearer first"));
    EXPECT_EQ(backend.requests()[1].header("Authorization"), QByteArray("Bearer second"));
}

namespace {

struct ReviewBody {
    QString goalId;
    QDateTime reviewedAt;

    // Pairs each JSON key with its member; Request::encoding builds the body from this list.
    static auto keys() { return std::make_tuple(field("goal_id", &ReviewBody::goalId), field("reviewed_at", &ReviewBody::reviewedAt)); }
};

}  // namespace

TEST(WendrilAPI, RequestsCarryARecordsWireJsonOrNoBody)
{
    // The 250 ms are there to show that written dates carry whole seconds: the body says
    // 09:30:00Z.
    const ReviewBody body{QStringLiteral("g1"), QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 250), QTimeZone::utc())};
    const auto request = Request<EmptyResponse>::encoding(QStringLiteral("POST"), QStringLiteral("/api/v1/goal_reviews"),
        std::nullopt, std::nullopt, std::optional<ReviewBody>(body));
    EXPECT_EQ(request.bodyData, QByteArray(R"({"goal_id":"g1","reviewed_at":"2025-03-01T09:30:00Z"})"));
    EXPECT_FALSE(request.bypassesURLCache);
    EXPECT_FALSE(request.timeout.has_value());

    // The empty optional still names the record type but yields no body at all, rather than an
    // empty object or null.
    const auto without = Request<EmptyResponse>::encoding(QStringLiteral("POST"), QStringLiteral("/api/v1/goal_reviews"),
        std::nullopt, std::nullopt, std::optional<ReviewBody>());
    EXPECT_FALSE(without.bodyData.has_value());

    // Both calls return an adjusted copy that keeps the body; request itself is const and stays as
    // it was.
    const auto adjusted = request.notCached().timingOut(60);
    EXPECT_TRUE(adjusted.bypassesURLCache);
    EXPECT_EQ(adjusted.timeout, 60.0);
    EXPECT_EQ(adjusted.bodyData, request.bodyData);
}

TEST(WendrilAPI, LeavesTheQueryOutWhenAbsentAndLetsHeadersReplaceItsOwn)
{
    ClientFixture f;
    f.backend.route("GET", "/api/v1/greeting", FakeResponse::json(200, hello));
    auto request = getGreeting();
    // Written in lower case on purpose: header names ignore case, so this must replace the
    // client's own Content-Type instead of adding a second one.
    request.headers = HeaderMap{{QStringLiteral("content-type"), QStringLiteral("text/plain")}};

    ASSERT_TRUE(std::holds_alternative<Greeting>(run(f.api, request)));

    const test::RecordedRequest& sent = f.backend.requests().first();
    // Without query items there must be no query part, which is not the same as an empty one after
    // a question mark.
    EXPECT_FALSE(sent.rawQuery.has_value());
    EXPECT_TRUE(sent.body.isEmpty());
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("text/plain"));
}

TEST(WendrilAPI, PathSegmentsFromIdsCannotChangeTheRequest)
{
    // An id must stay one path segment, so slash, ? and # are escaped. "." and ".." need more,
    // since URL handling also treats %2E as a dot and would resolve the segment away: the percent
    // sign is escaped too, giving %252E. "..." has no special meaning and stays as it is, and so
    // do the dots of "../../users" once its slashes are %2F.
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("a/b"), "/api/v1/tasks/a%2Fb"},
        {QStringLiteral(".."), "/api/v1/tasks/%252E%252E"},
        {QStringLiteral("."), "/api/v1/tasks/%252E"},
        {QStringLiteral("..."), "/api/v1/tasks/..."},
        {QStringLiteral("x?admin=1"), "/api/v1/tasks/x%3Fadmin%3D1"},
        {QStringLiteral("x#top"), "/api/v1/tasks/x%23top"},
        {QStringLiteral("../../users"), "/api/v1/tasks/..%2F..%2Fusers"},
        {QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"), "/api/v1/tasks/3F2504E0-4F89-11D3-9A0C-0305E82C3301"},
    };
    for (const auto& [id, expectedPath] : cases) {
        ClientFixture f;
        f.backend.route("GET", expectedPath, FakeResponse::json(200, hello));
        const APIResult<Greeting> result = run(f.api, getGreeting(QStringLiteral("/api/v1/tasks/") + ApiPath::segment(id)));
        EXPECT_TRUE(std::holds_alternative<Greeting>(result)) << id.toStdString();
        // Exactly one request at the expected path; the check on the query below makes sure that
        // an id with a question mark did not start one.
        ASSERT_EQ(f.backend.requests().size(), 1) << id.toStdString();
        EXPECT_EQ(f.backend.requests().first().path, expectedPath);
        EXPECT_FALSE(f.backend.requests().first().rawQuery.has_value()) << id.toStdString();
    }
}

TEST(WendrilAPI, MapsEveryStatusToItsError)
{
    // On a 429 the message is looked at first and the error key only when there is no message:
    // "slow down" beside share_limit stays an ordinary 429, while either key alone is enough. The
    // comparison is case-sensitive, so Share_Limit does not count.
    const QByteArray shareLimit = R"({"error":"share_limit"})";
    // A 422 shows the body as text, or "Unprocessable" when the bytes are not valid UTF-8, as with
    // ff fe. A success status alone is not enough for a Greeting: an empty body, even with 204, is
    // a decoding error, as is JSON without the name.
    const struct {
        int status;
        QByteArray body;
        const char* expected;
    } cases[] = {
        {404, "", "The server couldn't find a requested resource (404)."},
        {422, R"({"message":"title is blank"})", R"(The server rejected the request: {"message":"title is blank"})"},
        {422, "\xff\xfe", "The server rejected the request: Unprocessable"},
        {429, shareLimit, "(share limit)"},
        {429, R"({"message":"share_limit"})", "(share limit)"},
        {429, R"({"message":"slow down","error":"share_limit"})", "The server returned an error (429)."},
        {429, R"({"error":"Share_Limit"})", "The server returned an error (429)."},
        {429, "", "The server returned an error (429)."},
        {400, "", "The server returned an error (400)."},
        {500, R"({"error":"boom"})", "The server returned an error (500)."},
        {503, "", "The server returned an error (503)."},
        {200, "not json", "Received data from the server in an unexpected format."},
        {200, R"({"title":"no name"})", "Received data from the server in an unexpected format."},
        {200, "", "Received data from the server in an unexpected format."},
        {204, "", "Received data from the server in an unexpected format."},
        {200, R"({"name":"hello"})", "(value)"},
        {201, R"({"name":"hello","sent_at":"2025-03-01T09:30:00.123Z"})", "(value)"},
    };
    for (const auto& c : cases) {
        // A new backend and client for each row, so no route or recorded request carries over.
        ClientFixture f;
        f.backend.route("GET", "/api/v1/greeting", FakeResponse{c.status, {}, c.body, 0});
        EXPECT_EQ(describe(run(f.api, getGreeting())), QString::fromUtf8(c.expected)) << c.status << " " << c.body.constData();
    }
}

TEST(WendrilAPI, KeepsTheDecodersReasonForABadDate)
{
    ClientFixture f;
    f.backend.route("GET", "/api/v1/greeting",
        FakeResponse::json(200, QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}, {QStringLiteral("sent_at"), QStringLiteral("2025-03-01")}}));
    const APIResult<Greeting> result = run(f.api, getGreeting());
    // The date lacks a time and is refused. The message for the user is general, so the decoder's
    // own reason, with the offending text, has to stay reachable through decoding().
    ASSERT_EQ(errorKind(result), APIError::Kind::DecodingError);
    EXPECT_EQ(std::get<APIError>(result).decoding()->reason(), QStringLiteral("Cannot decode date: 2025-03-01"));
}

TEST(WendrilAPI, EmptyResponseReadsNothingButNeedsJsonWhenThereIsABody)
{
    // EmptyResponse accepts an empty body under 200 as well as 204 and ignores what valid JSON
    // contains. A body that is not JSON still fails, so an unexpected text page does not pass as
    // success.
    const struct {
        int status;
        QByteArray body;
        bool decodes;
    } cases[] = {
        {204, "", true},
        {200, "", true},
        {200, R"({"anything":[1,2]})", true},
        {200, "not json", false},
    };
    for (const auto& c : cases) {
        ClientFixture f;
        f.backend.route("DELETE", "/api/v1/goals/1", FakeResponse{c.status, {}, c.body, 0});
        const auto result = run(f.api, Request<EmptyResponse>::json(QStringLiteral("DELETE"), QStringLiteral("/api/v1/goals/1")));
        EXPECT_EQ(std::holds_alternative<EmptyResponse>(result), c.decodes) << c.status << " " << c.body.constData();
        if (!c.decodes) {
            EXPECT_EQ(errorKind(result), APIError::Kind::DecodingError);
        }
    }
}

TEST(WendrilAPI, RetriesA401OnceWithTheTokenReadAgain)
{
    ClientFixture f;
    CountingDelegate delegate;
    f.api.setAuthDelegate(&delegate);
    // The handler answers by the token it receives: "Bearer abc" gets 401 and swaps the token,
    // anything else gets the greeting. A retry that repeated the old header would be refused
    // again.
    f.backend.route("GET", "/api/v1/greeting", [&](const test::RecordedRequest& request) {
        // The token is renewed while the first attempt is being refused.
        if (request.header("Authorization") == QByteArray("Bearer abc")) {
            f.token = QStringLiteral("Bearer renewed");
            return FakeResponse::empty(401);
        }
        return FakeResponse::json(200, hello);
    });

    const APIResult<Greeting> result = run(f.api, getGreeting());

    ASSERT_TRUE(std::holds_alternative<Greeting>(result)) << describe(result).toStdString();
    ASSERT_EQ(f.backend.requests().size(), 2);
    EXPECT_EQ(f.backend.requests().at(1).header("Authorization"), QByteArray("Bearer renewed"));
    // One read per attempt. The renewed token makes the retry succeed, so the delegate must hear
    // nothing of the first refusal.
    EXPECT_EQ(f.tokenReads, 2);
    EXPECT_EQ(delegate.calls, 0);
}

TEST(WendrilAPI, TellsTheDelegateOnlyWhenTheRetryIsRefusedToo)
{
    const struct {
        // Answers for the first attempt and the retry, in that order. The second one decides the
        // result, so a 500 or 404 after a 401 is reported as such and does not sign the user out.
        QList<FakeResponse> answers;
        const char* expected;
        int delegateCalls;
    } cases[] = {
        {{FakeResponse::empty(401), FakeResponse::empty(401)}, "Your session has expired. Please log in again.", 1},
        {{FakeResponse::empty(401), FakeResponse::empty(500)}, "The server returned an error (500).", 0},
        {{FakeResponse::empty(401), FakeResponse::empty(404)}, "The server couldn't find a requested resource (404).", 0},
    };
    for (const auto& c : cases) {
        ClientFixture f;
        CountingDelegate delegate;
        f.api.setAuthDelegate(&delegate);
        f.backend.routeSequence("GET", "/api/v1/greeting", c.answers);
        EXPECT_EQ(describe(run(f.api, getGreeting())), QString::fromUtf8(c.expected));
        EXPECT_EQ(f.backend.requests().size(), 2);
        EXPECT_EQ(delegate.calls, c.delegateCalls) << c.expected;
    }
}

TEST(WendrilAPI, SendsNothingWithoutAToken)
{
    ClientFixture f;
    CountingDelegate delegate;
    f.api.setAuthDelegate(&delegate);
    f.token = std::nullopt;
    // The missing token is noticed before anything is sent, so the backend records no request.
    EXPECT_EQ(errorKind(run(f.api, getGreeting())), APIError::Kind::NoToken);
    EXPECT_TRUE(f.backend.requests().isEmpty());

    // Signed out between the attempt and its retry: no second request.
    f.token = QStringLiteral("Bearer abc");
    // The token disappears while the first request is being answered, so the retry finds none. The
    // result is then "Not logged in." rather than an expired session, and the delegate is not
    // told.
    f.backend.route("GET", "/api/v1/greeting", [&](const test::RecordedRequest&) {
        f.token = std::nullopt;
        return FakeResponse::empty(401);
    });
    EXPECT_EQ(describe(run(f.api, getGreeting())), QStringLiteral("Not logged in."));
    EXPECT_EQ(f.backend.requests().size(), 1);
    EXPECT_EQ(delegate.calls, 0);
}

TEST(WendrilAPI, ADestroyedDelegateIsNotCalled)
{
    ClientFixture f;
    auto delegate = std::make_unique<CountingDelegate>();
    f.api.setAuthDelegate(delegate.get());
    // Destroyed while still registered. The client must notice this, as a plain pointer would
    // dangle and be called after the second 401.
    delegate.reset();
    EXPECT_EQ(f.api.authDelegate(), nullptr);
    // This route answers both the attempt and its retry with 401, the one case in which a living
    // delegate would be called.
    f.backend.route("GET", "/api/v1/greeting", FakeResponse::empty(401));
    EXPECT_EQ(errorKind(run(f.api, getGreeting())), APIError::Kind::Unauthorized);
}

TEST(WendrilAPI, TellsTransportFailuresApart)
{
    {
        // Nothing answers at this address, so the connection itself fails; that counts as Offline.
        WendrilAPI api(FakeBackend::unusedAddress(), nullptr, [] { return std::optional<QString>(QStringLiteral("t")); });
        const APIResult<Greeting> result = run(api, getGreeting());
        EXPECT_EQ(transportKind(result), TransportError::Kind::Offline) << describe(result).toStdString();
        EXPECT_TRUE(describe(result).startsWith(QStringLiteral("Network error: ")));
    }
    {
        ClientFixture f;
        f.backend.route("GET", "/api/v1/greeting", FakeResponse::json(200, hello).delayed(3000));
        // The limit is 0.2 s and the answer comes after 3 s, so the timeout must win.
        const APIResult<Greeting> result = run(f.api, getGreeting().timingOut(0.2));
        EXPECT_EQ(transportKind(result), TransportError::Kind::TimedOut) << describe(result).toStdString();
    }
    {
        ClientFixture f;
        f.backend.route("GET", "/api/v1/greeting", FakeResponse::json(200, hello).delayed(3000));
        const APIResult<Greeting> result = await<APIResult<Greeting>>([&](auto completion) {
            APICall call = f.api.execute(getGreeting(), completion);
            // Wait until the request has reached the backend, so that a call in flight is
            // cancelled and not one that was never sent. The second cancel() must change nothing.
            test::processEventsUntil([&] { return !f.backend.requests().isEmpty(); });
            call.cancel();
            call.cancel();
        });
        EXPECT_EQ(transportKind(result), TransportError::Kind::Cancelled) << describe(result).toStdString();
    }
}

// Over the closed network of a run without a backend nothing is sent: every
// kind of call ends at once with NoBackend, and any other client of the same
// network (a model client) gets its refusal as a failed reply.
TEST(WendrilAPI, OverAClosedNetworkNothingIsSentAndEveryCallSaysThereIsNoBackend)
{
    FakeBackend backend;
    // The routes would answer with success, so a request that got through would show up both in
    // the result and in the backend's record.
    backend.route("GET", "/api/v1/greeting", FakeResponse::json(200, hello));
    backend.route("POST", "/api/v1/files", FakeResponse::json(201, hello));
    ClosedNetwork network;
    // A token is supplied so that NoBackend cannot be hidden behind NoToken.
    WendrilAPI api(backend.baseURL(), &network, [] { return std::optional<QString>(QStringLiteral("Bearer sample")); });
    EXPECT_FALSE(api.hasBackend());
    // The closed network is what makes the difference: with the same address and no network given,
    // the client has a backend.
    EXPECT_TRUE(WendrilAPI(backend.baseURL(), nullptr, {}).hasBackend());

    EXPECT_EQ(errorKind(run(api, getGreeting())), APIError::Kind::NoBackend);
    const auto unauthenticated = await<UnauthenticatedResult<Greeting>>(
        [&](auto completion) { api.executeUnauthenticated(getGreeting().notCached(), completion); });
    ASSERT_TRUE(std::holds_alternative<APIError>(unauthenticated));
    EXPECT_EQ(std::get<APIError>(unauthenticated).kind(), APIError::Kind::NoBackend);
    MultipartFormData form(QStringLiteral("B"));
    ASSERT_FALSE(form.addFile(QStringLiteral("file"), QStringLiteral("a.txt"), QStringLiteral("text/plain"), "a"));
    const APIResult<Greeting> uploaded = await<APIResult<Greeting>>([&](auto completion) {
        api.upload<Greeting>(QStringLiteral("/api/v1/files"), form, WendrilAPI::uploadTimeout, {}, completion);
    });
    EXPECT_EQ(errorKind(uploaded), APIError::Kind::NoBackend);
    EXPECT_EQ(describe(uploaded), "This needs the Wendril backend, which this development run doesn't have.");

    // Uses the network directly, without WendrilAPI, as another client would. Such a caller knows
    // nothing of APIError and has to see the refusal in the reply.
    QNetworkRequest direct(ApiPath::appending(backend.baseURL(), QStringLiteral("/api/v1/greeting")));
    direct.setRawHeader("Authorization", "Bearer sample");
    QNetworkReply* reply = network.get(direct);
    // The reply reports its failure through the event loop, so it has to be awaited before its
    // error is read.
    ASSERT_TRUE(test::processEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->errorString(), ClosedNetwork::refusalText);
    EXPECT_TRUE(reply->readAll().isEmpty());
    reply->deleteLater();

    // Leaves 50 ms for a stray request to arrive before the record is declared empty.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(backend.requests().isEmpty());
    EXPECT_EQ(ClosedNetwork::sentence(QStringLiteral("Feedback needs")),
        "Feedback needs the Wendril backend, which this development run doesn't have.");
}

TEST(WendrilAPI, UnauthenticatedCallsSendNoTokenAndReturnTheResponse)
{
    ClientFixture f;
    CountingDelegate delegate;
    f.api.setAuthDelegate(&delegate);
    // Signing in hands out the token in a response header, which is why these calls return the
    // response along with the decoded value.
    f.backend.route("GET", "/api/v1/users/auth/u1/t1",
        FakeResponse::json(200, hello).withHeader("Authorization", "Bearer issued"));
    f.backend.route("GET", "/api/v1/users/auth/u1/bad", FakeResponse::json(200, QJsonObject{}));
    f.backend.route("GET", "/api/v1/users/auth/u1/expired", FakeResponse::empty(401));

    // The fixture does have a token, so a missing Authorization header shows that the client left
    // it out on purpose.
    const auto call = [&](const QString& path) {
        return await<UnauthenticatedResult<Greeting>>(
            [&](auto completion) { f.api.executeUnauthenticated(getGreeting(path).notCached(), completion); });
    };

    const auto ok = call(QStringLiteral("/api/v1/users/auth/u1/t1"));
    ASSERT_TRUE(std::holds_alternative<UnauthenticatedReply<Greeting>>(ok));
    EXPECT_EQ(std::get<UnauthenticatedReply<Greeting>>(ok).response.header("authorization"), QByteArray("Bearer issued"));
    EXPECT_FALSE(f.backend.requests().first().header("Authorization").has_value());

    // No route matches, so the backend answers 404. Here it gives the general status text, not the
    // "couldn't find" message of an authenticated call.
    const auto missing = call(QStringLiteral("/api/v1/users/auth/u1/unknown"));
    ASSERT_TRUE(std::holds_alternative<APIError>(missing));
    EXPECT_EQ(std::get<APIError>(missing).errorDescription(), QStringLiteral("The server returned an error (404)."));

    // A body that cannot be decoded comes back as a DecodingError of its own, not wrapped in an
    // APIError.
    EXPECT_TRUE(std::holds_alternative<DecodingError>(call(QStringLiteral("/api/v1/users/auth/u1/bad"))));

    const auto expired = call(QStringLiteral("/api/v1/users/auth/u1/expired"));
    ASSERT_TRUE(std::holds_alternative<APIError>(expired));
    EXPECT_EQ(std::get<APIError>(expired).kind(), APIError::Kind::Unauthorized);
    // A 401 is final here: no token was sent that could be renewed, so there is no retry, no token
    // read and no call to the delegate.
    EXPECT_EQ(f.backend.count("GET", "/api/v1/users/auth/u1/expired"), 1);
    EXPECT_EQ(delegate.calls, 0);
    EXPECT_EQ(f.tokenReads, 0);
}

TEST(WendrilAPI, BypassingTheCacheNeverReadsOrWritesIt)
{
    // Declared before session, so the folder is removed only after the session and its cache have
    // been destroyed.
    test::TemporaryFolder folder;
    FakeBackend backend;
    QNetworkAccessManager session;
    auto* cache = new QNetworkDiskCache(&session);
    cache->setCacheDirectory(folder.path());
    session.setCache(cache);
    WendrilAPI api(backend.baseURL(), &session, [] { return std::optional<QString>(QStringLiteral("t")); });
    // max-age=600 lets the cache serve the answer for ten minutes, far longer than the test runs.
    // Without it the repeated read could reach the backend anyway and prove nothing.
    backend.route("GET", "/api/v1/greeting", FakeResponse::json(200, hello).withHeader("Cache-Control", "max-age=600"));
    backend.route("GET", "/api/v1/fresh", FakeResponse::json(200, hello).withHeader("Cache-Control", "max-age=600"));

    run(api, getGreeting());
    run(api, getGreeting());
    EXPECT_EQ(backend.count("GET", "/api/v1/greeting"), 1) << "the second read comes from the cache";

    // The entry from the first call is still fresh, so a count of 2 shows that notCached() did not
    // read it.
    run(api, getGreeting().notCached());
    EXPECT_EQ(backend.count("GET", "/api/v1/greeting"), 2);

    // A path not requested before: had the uncached call stored its answer, the plain call after
    // it would be served from the cache and the count would stay at 1.
    run(api, getGreeting(QStringLiteral("/api/v1/fresh")).notCached());
    run(api, getGreeting(QStringLiteral("/api/v1/fresh")));
    EXPECT_EQ(backend.count("GET", "/api/v1/fresh"), 2) << "an uncached call stores nothing";

    // Once the entry is removed, an ordinary call has to go to the backend again, which raises the
    // count from 2 to 3.
    api.removeCachedResponse(QStringLiteral("/api/v1/greeting"));
    run(api, getGreeting());
    EXPECT_EQ(backend.count("GET", "/api/v1/greeting"), 3);
}

TEST(WendrilAPI, UploadsTheFormWithProgressEndingAtItsSize)
{
    ClientFixture f;
    MultipartFormData form(QStringLiteral("Boundary-77"));
    ASSERT_FALSE(form.addFile(QStringLiteral("file"), QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"),
        QByteArray(256 * 1024, 'x')));
    // Size of the whole body, so boundaries and part headers count as well as the 262,144 bytes of
    // content. Progress is measured against this number.
    const qint64 size = form.body().size();
    // The first attempt is refused, so the complete form has to be sent a second time.
    f.backend.routeSequence("POST", "/api/v1/files", {FakeResponse::empty(401), FakeResponse::json(201, hello)});

    QList<QPair<qint64, qint64>> progress;
    const APIResult<Greeting> result = await<APIResult<Greeting>>([&](auto completion) {
        f.api.upload<Greeting>(QStringLiteral("/api/v1/files"), form, WendrilAPI::uploadTimeout,
            [&](qint64 sent, qint64 expected) { progress.append({sent, expected}); }, completion);
    });

    ASSERT_TRUE(std::holds_alternative<Greeting>(result)) << describe(result).toStdString();
    ASSERT_EQ(f.backend.requests().size(), 2) << "one retry after 401, with the same bytes";
    for (const test::RecordedRequest& sent : f.backend.requests()) {
        EXPECT_EQ(sent.body, form.body());
        EXPECT_EQ(sent.header("Content-Type"), QByteArray("multipart/form-data; boundary=Boundary-77"));
        EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer abc"));
    }
    ASSERT_FALSE(progress.isEmpty());
    // The last report has to say that everything was sent, so a progress bar fills up when the
    // upload succeeds.
    EXPECT_EQ(progress.last(), qMakePair(size, size));
    // The total has to be the full size from the first report on, never unknown, and no report may
    // exceed it, even with the bytes sent twice.
    for (const auto& [sent, expected] : progress) {
        EXPECT_EQ(expected, size);
        EXPECT_LE(sent, expected);
    }
}

TEST(WendrilAPI, AFailedUploadDoesNotReportItsEnd)
{
    ClientFixture f;
    MultipartFormData form(QStringLiteral("B"));
    ASSERT_FALSE(form.addFile(QStringLiteral("file"), QStringLiteral("a.txt"), QStringLiteral("text/plain"), "abc"));
    const qint64 size = form.body().size();
    // The whole body is received before it is rejected, so the network layer itself may already
    // have reported the full size once.
    f.backend.route("POST", "/api/v1/files", FakeResponse::json(422, QJsonObject{{QStringLiteral("message"), QStringLiteral("too big")}}));

    QList<QPair<qint64, qint64>> progress;
    const APIResult<Greeting> result = await<APIResult<Greeting>>([&](auto completion) {
        f.api.upload<Greeting>(QStringLiteral("/api/v1/files"), form, WendrilAPI::uploadTimeout,
            [&](qint64 sent, qint64 expected) { progress.append({sent, expected}); }, completion);
    });

    EXPECT_EQ(errorKind(result), APIError::Kind::Unprocessable);
    // Whatever the network layer reported, the client adds no (n, n) of its own.
    EXPECT_LE(progress.count(qMakePair(size, size)), 1);
}

TEST(WendrilAPI, ReadsTheTokenFromTheKeychain)
{
    MemoryKeychain keychain;
    // Built while the keychain is still empty. The second call finds the token saved in between,
    // so the provider reads at each call and keeps no copy.
    const WendrilAPI::TokenProvider provider = WendrilAPI::keychainTokenProvider(keychain);
    EXPECT_EQ(provider(), std::nullopt);
    keychain.saveValue(QStringLiteral("Bearer stored"), QStringLiteral("auth_token"));
    EXPECT_EQ(provider(), QStringLiteral("Bearer stored"));
}

namespace {

// Qt takes a plain function as message handler, which cannot capture anything, so the list is
// reached through this pointer.
QStringList* capturedLines = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    // The category goes in front of the text so the test can pick out the client's own lines. The
    // pointer is not checked, so it must be set for as long as the handler is installed.
    capturedLines->append(QString::fromUtf8(context.category ? context.category : "") + QLatin1Char(' ') + message);
}

}  // namespace

TEST(WendrilAPI, NoTokenReachesTheLog)
{
    const QString secret = QStringLiteral("s3cr3t-token-value");
    QStringList lines;
    capturedLines = &lines;
    // Debug lines are switched on so that they are examined too, not just warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    {
        // The inner block destroys the clients while the handler and the list are still in place,
        // so anything logged on the way out is captured as well.
        ClientFixture f;
        f.token = secret;
        f.backend.route("GET", "/api/v1/greeting", FakeResponse::empty(401));
        run(f.api, getGreeting());
        // The value is placed in turn in the header, the query and the path, since logging a full
        // address would reveal the last two.
        const auto withQuery = Request<Greeting>::json(QStringLiteral("GET"), QStringLiteral("/api/v1/greeting"),
            QList<QueryItem>{{QStringLiteral("session"), secret}});
        run(f.api, withQuery);
        await<UnauthenticatedResult<Greeting>>([&](auto completion) {
            f.api.executeUnauthenticated(getGreeting(QStringLiteral("/api/v1/users/auth/u1/") + secret), completion);
        });
        // A failed connection takes another way through the client, and its error text could quote
        // the address that was tried.
        WendrilAPI offline(FakeBackend::unusedAddress(), nullptr, [&] { return std::optional<QString>(secret); });
        const APIResult<Greeting> failed = run(offline, withQuery);
        // Error descriptions may be shown or logged by callers, so they are held to the same rule
        // as the log lines.
        lines.append(describe(failed));
        const auto failedSignIn = await<UnauthenticatedResult<Greeting>>([&](auto completion) {
            offline.executeUnauthenticated(getGreeting(QStringLiteral("/api/v1/users/auth/u1/") + secret), completion);
        });
        lines.append(std::get<APIError>(failedSignIn).errorDescription());
    }

    // The handler goes first and the pointer after it; the other way round, a message in between
    // would be written through a null pointer.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    capturedLines = nullptr;
    // Guards against an empty proof: if the client logged nothing, the loop below would pass
    // without checking a line of its log.
    EXPECT_TRUE(lines.filter(QStringLiteral("wendril.core.api")).size() >= 3) << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}
