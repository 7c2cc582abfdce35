/*
 * Checks how a caught sync error turns into what the user sees and what the error reports carry.
 * One half feeds exception pointers to SyncFailure and SyncError: the error is sorted into a kind,
 * its sentence becomes the message, and the previous failure decides whether the run keeps its
 * start time. The other half feeds errors to ErrorTracker, whose sender is replaced by one that
 * collects events in memory. Small factories build the errors, and the table-driven tests call
 * them inside the test body. Times are passed in as values, so nothing here waits for a clock.
 */
#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/BackendRPCClient.h"
#include "sql/DatabaseError.h"
#include "sync/ErrorTracker.h"
#include "sync/SyncFailure.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace wendril;

namespace wendril {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// SyncFailure; otherwise a failed comparison would not show the kind by name.
void PrintTo(SyncFailure::Kind kind, std::ostream* out)
{
    // Indexed by the enum's numeric value: the names must stay in the order of the enumerators,
    // and a new kind needs a name here too, or the lookup would run past the array.
    const char* names[] = {"offline", "server", "error"};
    *out << names[int(kind)];
}
}  // namespace wendril

namespace {

using Kind = SyncFailure::Kind;

// Gives the wrapped form, a transport error inside an APIError. The cases named bare_transport
// build the TransportError directly, because both forms have to be understood.
std::exception_ptr network(TransportError::Kind kind)
{
    return std::make_exception_ptr(APIError::networkError({kind, QStringLiteral("transport")}));
}

std::exception_ptr status(int code)
{
    return std::make_exception_ptr(APIError::serverError(code));
}

// Taken by value and moved on, so a brace list at the call is enough. An empty list is accepted
// and has a case of its own.
std::exception_ptr pullFailed(std::vector<SyncPullFailure> failures)
{
    return std::make_exception_ptr(SyncError::pullFailed(std::move(failures)));
}

// A callable rather than a stored exception: it fits the std::function fields as it stands, and
// each call makes a new exception pointer.
const auto offline = [] { return network(TransportError::Kind::Offline); };

struct KindCase {
    std::string name;
    // Called in the test body, so the exception is made when the case runs and not while the table
    // is built.
    std::function<std::exception_ptr()> error;
    Kind expected;
};

// Needs no members: TEST_P ties a test to a fixture type, and a separate type keeps this table
// apart from those of the other suites.
class SyncFailureKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(SyncFailureKindTest, SortsTheError)
{
    EXPECT_EQ(SyncFailure::kindOf(GetParam().error()), GetParam().expected);
}

// The status rows mark the edges: 500 and 599 are server problems and 600 is not, while 0, 408 and
// 429 count as server problems although they lie outside that range. 400 and 404 are errors. Of
// the transport kinds, a lost connection counts as offline, but a timeout or a broken reply counts
// against the server.
INSTANTIATE_TEST_SUITE_P(Errors, SyncFailureKindTest,
    testing::Values(
        KindCase{"status_0_is_server", [] { return status(0); }, Kind::Server},
        KindCase{"status_408_is_server", [] { return status(408); }, Kind::Server},
        KindCase{"status_429_is_server", [] { return status(429); }, Kind::Server},
        KindCase{"status_500_is_server", [] { return status(500); }, Kind::Server},
        KindCase{"status_599_is_server", [] { return status(599); }, Kind::Server},
        KindCase{"status_400_is_error", [] { return status(400); }, Kind::Error},
        KindCase{"status_404_is_error", [] { return status(404); }, Kind::Error},
        KindCase{"status_600_is_error", [] { return status(600); }, Kind::Error},
        KindCase{"network_offline_is_offline", offline, Kind::Offline},
        KindCase{"network_connection_lost_is_offline", [] { return network(TransportError::Kind::ConnectionLost); },
            Kind::Offline},
        KindCase{"network_timed_out_is_server", [] { return network(TransportError::Kind::TimedOut); }, Kind::Server},
        KindCase{"network_broken_reply_is_server", [] { return network(TransportError::Kind::Server); }, Kind::Server},
        KindCase{"bare_transport_offline_is_offline",
            [] { return std::make_exception_ptr(TransportError{TransportError::Kind::Offline, {}}); }, Kind::Offline},
        KindCase{"unauthorized_is_error", [] { return std::make_exception_ptr(APIError::unauthorized()); }, Kind::Error},
        KindCase{"not_found_is_error", [] { return std::make_exception_ptr(APIError::notFound()); }, Kind::Error},
        KindCase{"no_token_is_error", [] { return std::make_exception_ptr(APIError::noToken()); }, Kind::Error},
        KindCase{"unprocessable_is_error",
            [] { return std::make_exception_ptr(APIError::unprocessable(QStringLiteral("{}"))); }, Kind::Error},
        KindCase{"decoding_is_error",
            [] { return std::make_exception_ptr(APIError::decodingError(DecodingError(QStringLiteral("id"), QStringLiteral("missing")))); },
            Kind::Error},
        KindCase{"database_error_is_error",
            [] { return std::make_exception_ptr(DatabaseError(5, QStringLiteral("database is locked"))); }, Kind::Error},
        KindCase{"tool_error_is_error", [] { return std::make_exception_ptr(MCPError::serverError(503)); }, Kind::Error},
        KindCase{"all_three_pulls_offline_is_offline",
            [] {
                // Offline needs all three lists to have failed offline. The next case has tasks
                // alone offline and gives Server, since nothing says that the other two lists were
                // out of reach.
                return pullFailed({{SyncPullFailure::tasks, offline()}, {SyncPullFailure::folders, offline()},
                    {SyncPullFailure::goals, offline()}});
            },
            Kind::Offline},
        KindCase{"only_tasks_offline_is_server", [] { return pullFailed({{SyncPullFailure::tasks, offline()}}); },
            Kind::Server},
        KindCase{"offline_offline_and_503_is_server",
            [] {
                // Two offline entries do not outvote the third: one entry that is a server problem
                // makes the whole pull a server problem.
                return pullFailed({{SyncPullFailure::tasks, offline()}, {SyncPullFailure::folders, offline()},
                    {SyncPullFailure::goals, status(503)}});
            },
            Kind::Server},
        KindCase{"any_error_entry_is_error",
            [] {
                // Error outranks both other kinds. With one entry of each kind, offline, 503 and
                // unauthorized, the result is Error, so a refused login is not hidden behind a
                // weak connection.
                return pullFailed({{SyncPullFailure::tasks, offline()}, {SyncPullFailure::folders, status(503)},
                    {SyncPullFailure::goals, std::make_exception_ptr(APIError::unauthorized())}});
            },
            Kind::Error},
        KindCase{"no_entries_is_error", [] { return pullFailed({}); }, Kind::Error}),
    test::RowName());

// The sentence joins the names of the failed lists with a comma and a space, in the order of the
// entries. The causes do not show in it.
TEST(SyncErrorTest, DescriptionNamesTheFailedPullsInOrder)
{
    EXPECT_EQ(SyncError::pullFailed({{SyncPullFailure::tasks, offline()}}).errorDescription(),
        QStringLiteral("Couldn't sync tasks from the server."));
    EXPECT_EQ(SyncError::pullFailed({{SyncPullFailure::tasks, offline()}, {SyncPullFailure::goals, offline()}})
                  .errorDescription(),
        QStringLiteral("Couldn't sync tasks, goals from the server."));
    EXPECT_EQ(SyncError::pullFailed({{SyncPullFailure::tasks, offline()}, {SyncPullFailure::folders, offline()},
                                        {SyncPullFailure::goals, offline()}})
                  .errorDescription(),
        QStringLiteral("Couldn't sync tasks, folders, goals from the server."));
}

// A run of failures of one kind keeps its start; the message of a server
// problem shows from 120 seconds on.
struct RunCase {
    std::string name;
    std::optional<Kind> previousKind;  // absent: no previous failure
    std::function<std::exception_ptr()> error;
    // Distance from the previous failure's start to the new failure, in seconds.
    qint64 secondsLater;
    // True when the new failure must take over the previous start time; false when its own time
    // begins a new run.
    bool keepsSince;
    bool shows;
};

class SyncFailureRunTest : public testing::TestWithParam<RunCase> {};

// Builds the previous failure with a fixed start, derives the next one from it and asks for the
// banner at the very moment of the new failure. The banner thus depends on the kind and on the
// time from since to now.
TEST_P(SyncFailureRunTest, KeepsTheRunAndShowsAfterItsTime)
{
    const RunCase& c = GetParam();
    const QDateTime start = test::utc(2025, 3, 1, 9, 0, 0);
    const QDateTime now = start.addSecs(c.secondsLater);
    std::optional<SyncFailure> previous;
    if (c.previousKind)
        previous = SyncFailure{*c.previousKind, QStringLiteral("before"), start};
    // A null pointer stands for no previous failure; otherwise the pointer goes to the value
    // inside the local optional, which outlives the call.
    const SyncFailure next = SyncFailure::next(previous ? &*previous : nullptr, c.error(), now);
    // In rows with 0 seconds both instants are the same, so keepsSince makes a difference in the
    // later rows.
    EXPECT_EQ(next.since, c.keepsSince ? start : now);
    EXPECT_EQ(next.showsBanner(now), c.shows);
}

// Traced for offline_after_server: the run began at 09:00:00 and the offline failure comes at
// 09:05:00. The kind has changed, so since becomes 09:05:00 and the banner stays hidden although
// 300 seconds have passed. For two server failures since stays at 09:00:00, so 119 seconds hide
// the banner and 120 show it. An error needs no waiting time.
INSTANTIATE_TEST_SUITE_P(Runs, SyncFailureRunTest,
    testing::Values(RunCase{"first_server_failure_is_hidden", std::nullopt, [] { return status(503); }, 0, false, false},
        RunCase{"server_at_119_seconds_is_hidden", Kind::Server, [] { return status(503); }, 119, true, false},
        RunCase{"server_at_120_seconds_shows", Kind::Server, [] { return status(503); }, 120, true, true},
        RunCase{"offline_after_server_starts_again", Kind::Server, offline, 300, false, false},
        RunCase{"server_after_offline_starts_again", Kind::Offline, [] { return status(503); }, 300, false, false},
        RunCase{"error_shows_at_once", std::nullopt, [] { return std::make_exception_ptr(APIError::unauthorized()); }, 0,
            false, true}),
    test::RowName());

TEST(SyncFailureTest, MessageIsTheErrorsSentence)
{
    const SyncFailure failure = SyncFailure::next(nullptr, status(503), test::utc(2025, 3, 1, 9, 0, 0));
    EXPECT_EQ(failure.message, APIError::serverError(503).errorDescription());
    // A failed pull is described by its own sentence, which names the list and not the 503
    // underneath.
    const SyncFailure pull = SyncFailure::next(
        nullptr, pullFailed({{SyncPullFailure::goals, status(503)}}), test::utc(2025, 3, 1, 9, 0, 0));
    EXPECT_EQ(pull.message, QStringLiteral("Couldn't sync goals from the server."));
}

TEST(SyncFailureTest, CancellationsAreRecognised)
{
    // A cancellation can arrive in three forms: as OperationCancelled, as a transport error inside
    // an APIError, and as a bare transport error. A timeout has the same wrapping as the second
    // but remains a real failure.
    EXPECT_TRUE(SyncFailure::isCancellation(std::make_exception_ptr(OperationCancelled{})));
    EXPECT_TRUE(SyncFailure::isCancellation(network(TransportError::Kind::Cancelled)));
    EXPECT_TRUE(SyncFailure::isCancellation(std::make_exception_ptr(TransportError{TransportError::Kind::Cancelled, {}})));
    EXPECT_FALSE(SyncFailure::isCancellation(network(TransportError::Kind::TimedOut)));
    EXPECT_FALSE(SyncFailure::isCancellation(status(500)));
}

// --- ErrorTracker ---------------------------------------------------------------

struct ReasonCase {
    std::string name;
    std::function<std::exception_ptr()> error;
    QString reason;
};

class ErrorTrackerReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(ErrorTrackerReasonTest, GivesTheShortReason)
{
    EXPECT_EQ(ErrorTracker::reason(GetParam().error()), GetParam().reason);
}

// Wrapped and bare forms of the same error must give the same word. Unprocessable and not found
// share "invalidRequest", and unauthorized and a missing token share "auth". The thrown int at the
// end shows that a value outside the std::exception family still gets an answer, "unknown".
INSTANTIATE_TEST_SUITE_P(Errors, ErrorTrackerReasonTest,
    testing::Values(ReasonCase{"timed_out", [] { return network(TransportError::Kind::TimedOut); }, "timeout"},
        ReasonCase{"cancelled_call", [] { return network(TransportError::Kind::Cancelled); }, "cancelled"},
        ReasonCase{"offline", offline, "network"},
        ReasonCase{"connection_lost", [] { return network(TransportError::Kind::ConnectionLost); }, "network"},
        ReasonCase{"bare_transport_timed_out",
            [] { return std::make_exception_ptr(TransportError{TransportError::Kind::TimedOut, {}}); }, "timeout"},
        ReasonCase{"server_error", [] { return status(502); }, "serverError"},
        ReasonCase{"decoding",
            [] { return std::make_exception_ptr(APIError::decodingError(DecodingError(QStringLiteral("id"), QStringLiteral("x")))); },
            "decoding"},
        ReasonCase{"bare_decoding_error",
            [] { return std::make_exception_ptr(DecodingError(QStringLiteral("id"), QStringLiteral("x"))); }, "decoding"},
        ReasonCase{"unprocessable", [] { return std::make_exception_ptr(APIError::unprocessable(QStringLiteral("no"))); },
            "invalidRequest"},
        ReasonCase{"not_found", [] { return std::make_exception_ptr(APIError::notFound()); }, "invalidRequest"},
        ReasonCase{"unauthorized", [] { return std::make_exception_ptr(APIError::unauthorized()); }, "auth"},
        ReasonCase{"no_token", [] { return std::make_exception_ptr(APIError::noToken()); }, "auth"},
        ReasonCase{"operation_cancelled", [] { return std::make_exception_ptr(OperationCancelled{}); }, "cancelled"},
        ReasonCase{"database", [] { return std::make_exception_ptr(DatabaseError(1, QStringLiteral("x"))); }, "unknown"},
        ReasonCase{"anything_else", [] { return std::make_exception_ptr(42); }, "unknown"}),
    test::RowName());

// Collects what the tracker sends. The sender captures this, so the object must neither move nor
// go away while the tracker may still call it.
struct SentEvents {
    std::vector<QJsonObject> events;
    ErrorTracker::Sender sender()
    {
        return [this](const QString& event, const QJsonObject& properties) {
            // Checked on each delivery, so the tests below need to look at the properties alone.
            EXPECT_EQ(event, QStringLiteral("app_error"));
            events.push_back(properties);
        };
    }
};

TEST(ErrorTrackerTest, SendsTheErrorWithItsContext)
{
    ErrorTracker tracker;
    SentEvents sent;
    tracker.configure(sent.sender());
    tracker.trackError(QStringLiteral("sync_pull"), status(503), {{QStringLiteral("entities"), QStringLiteral("goals")}});
    ASSERT_EQ(sent.events.size(), 1u);
    // The context entries lie flat beside the error's own properties. Whole objects are compared,
    // so an additional property would fail the test as well.
    const QJsonObject expected{{"domain", "sync_pull"}, {"error_type", "APIError"}, {"error_domain", "APIError"},
        {"error_code", 503}, {"reason", "serverError"}, {"entities", "goals"}};
    EXPECT_EQ(sent.events.front(), expected);
}

TEST(ErrorTrackerTest, KeepsToItsBudgetOfThreePerSignatureAndTwentyPerRun)
{
    ErrorTracker tracker;
    SentEvents sent;
    tracker.configure(sent.sender());
    // Same domain and same error five times: the first three go out and the last two are dropped.
    for (int i = 0; i < 5; ++i)
        tracker.trackError(QStringLiteral("sync_cycle"), status(500));
    EXPECT_EQ(sent.events.size(), 3u) << "one signature sends three";
    // Another reason is another signature; so is another domain.
    for (int i = 0; i < 5; ++i)
        tracker.trackError(QStringLiteral("sync_cycle"), std::make_exception_ptr(APIError::unauthorized()));
    EXPECT_EQ(sent.events.size(), 6u);
    // Six are already sent, so 14 places remain: domain_0 to domain_13 go out and the last six
    // find the run's budget used up, although each is a new signature.
    for (int domain = 0; domain < 20; ++domain)
        tracker.trackError(QStringLiteral("domain_%1").arg(domain), status(500));
    EXPECT_EQ(sent.events.size(), 20u) << "twenty per run";
}

TEST(ErrorTrackerTest, DropsCancellationsAndSendsNothingWithoutASender)
{
    ErrorTracker tracker;
    tracker.trackError(QStringLiteral("sync_cycle"), status(500));  // no sender yet: dropped, not counted
    SentEvents sent;
    tracker.configure(sent.sender());
    tracker.trackError(QStringLiteral("sync_cycle"), std::make_exception_ptr(OperationCancelled{}));
    tracker.trackError(QStringLiteral("sync_cycle"), network(TransportError::Kind::Cancelled));
    EXPECT_TRUE(sent.events.empty());
    // The same domain and error as the report made before configure. Had that one been counted,
    // two would arrive here instead of three.
    for (int i = 0; i < 3; ++i)
        tracker.trackError(QStringLiteral("sync_cycle"), status(500));
    EXPECT_EQ(sent.events.size(), 3u) << "the dropped report used none of the budget";
}

TEST(ErrorTrackerTest, ReportWithoutAnErrorCarriesOnlyDomainAndContext)
{
    ErrorTracker tracker;
    SentEvents sent;
    tracker.configure(sent.sender());
    // A null exception pointer is a valid report: the properties that describe an error are left
    // out instead of being sent empty.
    tracker.trackError(QStringLiteral("sync_push"), nullptr,
        {{QStringLiteral("entity"), QStringLiteral("tasks")}, {QStringLiteral("class"), QStringLiteral("terminal")}});
    ASSERT_EQ(sent.events.size(), 1u);
    EXPECT_EQ(sent.events.front(), (QJsonObject{{"domain", "sync_push"}, {"entity", "tasks"}, {"class", "terminal"}}));
}

TEST(ErrorTrackerTest, CutsLongTextsAndKeepsTwelveContextEntriesWhereTheErrorWins)
{
    // Ten characters over the limit of 120: the first 120 stay and one ellipsis character is
    // added.
    const QString longDomain = QString(130, u'd');
    ErrorTracker::Context context;
    for (int i = 0; i < 15; ++i)
        context.insert(QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0')), QString(125, u'v'));
    context.insert(QStringLiteral("domain"), QStringLiteral("ignored"));  // sorts among the first twelve
    context.insert(QStringLiteral("reason"), QStringLiteral("mine"));
    context.insert(QString(41, u'a'), QStringLiteral("first"));
    // Cut to 40 characters, this key and the one before it become equal. The run of a's sorts
    // first, so its value "first" is the one that stays, yet both keys use up a place among the
    // twelve.
    context.insert(QString(40, u'a') + u'b', QStringLiteral("second"));

    // Builds the properties without sending, so neither a sender nor the budget plays a part.
    const QJsonObject properties = ErrorTracker::properties(longDomain, status(500), context);
    // The domain passed as an argument wins over the context entry of the same name.
    EXPECT_EQ(properties.value("domain").toString(), QString(120, u'd') + QChar(0x2026));
    EXPECT_EQ(properties.value("reason").toString(), QStringLiteral("serverError"));
    EXPECT_EQ(properties.value(QString(40, u'a') + QChar(0x2026)).toString(), QStringLiteral("first"));
    EXPECT_EQ(properties.value("k00").toString(), QString(120, u'v') + QChar(0x2026));
    // Two long keys, "domain", then k00…k08 fill the twelve places; k09 on is left.
    EXPECT_TRUE(properties.contains("k08"));
    EXPECT_FALSE(properties.contains("k09"));

    ErrorTracker tracker;
    SentEvents sent;
    tracker.configure(sent.sender());
    // Without an error there is no reason to override the context's, so "network" is sent and also
    // counts towards the signature. The fourth report is over the limit of three.
    for (int i = 0; i < 4; ++i)
        tracker.trackError(longDomain, nullptr, {{QStringLiteral("reason"), QStringLiteral("network")}});
    EXPECT_EQ(sent.events.size(), 3u) << "the signature takes the whole domain and the context's reason";
    EXPECT_EQ(sent.events.front().value("reason").toString(), QStringLiteral("network"));
}

}  // namespace
