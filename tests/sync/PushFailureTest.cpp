/*
 * Checks how a failed push is judged, worded and counted. Tables of errors, 422 bodies and tool
 * replies go through the PushFailure and TerminalFailure functions, which give a verdict and two
 * texts: a full one for the task row and a short one for reports. The later tests drive the
 * engine's own accounting over a fixture database and tracker: a row is quarantined at its third
 * terminal failure, and a kind of data brings a warning and one report at its third failing cycle
 * in a row. The user's words may reach the row but not a report, so the inputs are seeded with the
 * name Anna.
 */
#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/BackendRPCClient.h"
#include "api/TransportError.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "sql/DatabaseError.h"
#include "sync/PushFailure.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonParseError>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace wendril;

namespace {

// Wraps an error in an exception_ptr without a throw. E is deduced from the argument's static type
// and stored as exactly that type, so an error passed through a base reference would be sliced and
// then classified as the base.
template <class E>
std::exception_ptr thrown(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// The words of a user's own task, as a backend might echo them back.
const QString userText = QStringLiteral("Call Anna about the biopsy results");

// --- Classification ---------------------------------------------------------

struct FailureCase {
    std::string name;
    // Called anew by each test, so no exception object is shared between them. It may return a
    // null exception_ptr, as the no_error row does.
    std::function<std::exception_ptr()> error;
    bool terminal;
    QString stored;    // terminalReason: what the quarantined row shows
    QString reported;  // reportedReason: what a report carries
};

class PushFailureClassification : public testing::TestWithParam<FailureCase> {};

TEST_P(PushFailureClassification, IsTerminalOnlyForRefusalsAResendCannotFix)
{
    EXPECT_EQ(PushFailure::isTerminal(GetParam().error()), GetParam().terminal);
}

TEST_P(PushFailureClassification, StoresTheRowReason)
{
    EXPECT_EQ(PushFailure::terminalReason(GetParam().error()), GetParam().stored);
}

// The Anna check repeats part of the equality on purpose: if a table row were given an expected
// text that holds the user's words, the equality would pass and this check would still fail.
TEST_P(PushFailureClassification, ReportsOnlyTheStatusAndCode)
{
    const QString reported = PushFailure::reportedReason(GetParam().error());
    EXPECT_EQ(reported, GetParam().reported);
    EXPECT_FALSE(reported.contains(QStringLiteral("Anna")));
}

// The rows sit on both sides of each limit: MCPError 399 and 500 can be retried, 400 and 499 are
// terminal, and unauthorized() stays retryable although it is reported as 401. The error type
// matters as well as the number, since APIError::serverError(400) is retryable where
// MCPError::serverError(400) is terminal. Among the RPC codes -32601 is the exception that may be
// resent. A status of 0 has no number worth reporting, so the report falls back to the word
// serverError. A null exception_ptr has to be accepted and gives "unknown" for both texts.
INSTANTIATE_TEST_SUITE_P(PushFailure, PushFailureClassification,
    testing::Values(
        FailureCase{"mcp_399", [] { return thrown(MCPError::serverError(399)); }, false, "unknown", "399"},
        FailureCase{"mcp_400", [] { return thrown(MCPError::serverError(400)); }, true, "unknown", "400"},
        FailureCase{"mcp_499", [] { return thrown(MCPError::serverError(499)); }, true, "unknown", "499"},
        FailureCase{"mcp_500", [] { return thrown(MCPError::serverError(500)); }, false, "unknown", "500"},
        FailureCase{"mcp_unauthorized", [] { return thrown(MCPError::unauthorized()); }, false, "unknown", "401"},
        FailureCase{"mcp_no_token", [] { return thrown(MCPError::noToken()); }, false, "unknown", "unknown"},
        FailureCase{"mcp_invalid_response", [] { return thrown(MCPError::invalidResponse()); }, false, "unknown",
            "unknown"},
        FailureCase{"rpc_method_not_found_32601",
            [] { return thrown(MCPError::rpcError(-32601, QStringLiteral("Method not found"))); }, false,
            "Method not found", "rpc -32601"},
        FailureCase{"rpc_invalid_params_32602",
            [] { return thrown(MCPError::rpcError(-32602, QStringLiteral("title can't be ") + userText)); }, true,
            QStringLiteral("title can't be ") + userText, "rpc -32602"},
        FailureCase{"rpc_parse_error_32700", [] { return thrown(MCPError::rpcError(-32700, QStringLiteral("Parse"))); },
            true, "Parse", "rpc -32700"},
        FailureCase{"rpc_invalid_request_32600",
            [] { return thrown(MCPError::rpcError(-32600, QStringLiteral("Invalid"))); }, true, "Invalid",
            "rpc -32600"},
        FailureCase{"api_server_error_400", [] { return thrown(APIError::serverError(400)); }, false, "serverError",
            "400"},
        FailureCase{"api_server_error_503", [] { return thrown(APIError::serverError(503)); }, false, "serverError",
            "503"},
        FailureCase{"api_not_http", [] { return thrown(APIError::serverError(0)); }, false, "serverError",
            "serverError"},
        FailureCase{"api_unprocessable",
            [] {
                // The user's task title sits in the message member beside the machine-readable
                // not_found. The row keeps this body unchanged, while the report takes just the
                // status and the token: "422 not_found".
                return thrown(APIError::unprocessable(
                    QStringLiteral(R"({"error":"not_found","message":"No task named )") + userText
                    + QStringLiteral(R"("})")));
            },
            true, QStringLiteral(R"({"error":"not_found","message":"No task named )") + userText + QStringLiteral(R"("})"),
            "422 not_found"},
        FailureCase{"api_not_found", [] { return thrown(APIError::notFound()); }, true, "invalidRequest", "404"},
        FailureCase{"api_unauthorized", [] { return thrown(APIError::unauthorized()); }, false, "auth", "auth"},
        FailureCase{"api_offline",
            [] { return thrown(APIError::networkError({TransportError::Kind::Offline, QStringLiteral("down")})); },
            false, "network", "network"},
        FailureCase{"transport_timed_out",
            [] { return thrown(TransportError{TransportError::Kind::TimedOut, QStringLiteral("slow")}); }, false,
            "timeout", "timeout"},
        FailureCase{"json_parse_error", [] { return thrown(QJsonParseError{3, QJsonParseError::IllegalValue}); },
            false, "decoding", "decoding"},
        FailureCase{"database_error", [] { return thrown(DatabaseError(5, QStringLiteral("database is locked"))); },
            false, "unknown", "unknown"},
        FailureCase{"cancelled", [] { return thrown(OperationCancelled{}); }, false, "cancelled", "cancelled"},
        FailureCase{"anything_else", [] { return thrown(std::runtime_error("boom")); }, false, "unknown", "unknown"},
        FailureCase{"no_error", [] { return std::exception_ptr(); }, false, "unknown", "unknown"}),
    test::RowName());

TEST(PushFailure, TheTerminalRpcCodesAreExactlyTheMalformedRequestOnes)
{
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(PushFailure::terminalJSONRPCCodes(), (QSet<qint64>{-32700, -32600, -32602}));
    // Walks 811 neighbouring codes so that a range check in place of the set would show up:
    // treating -32700 to -32600 as one block, for example, would fail at -32699.
    for (qint64 code = -32800; code <= -31990; ++code) {
        EXPECT_EQ(PushFailure::isTerminal(thrown(MCPError::rpcError(code, QString()))),
            PushFailure::terminalJSONRPCCodes().contains(code))
            << code;
    }
}

// --- What a report carries of a 422 body ------------------------------------

struct BodyCase {
    std::string name;
    QString body;
    QString reported;
};

class UnprocessableReport : public testing::TestWithParam<BodyCase> {};

TEST_P(UnprocessableReport, CarriesTheCodeAndNeverTheBody)
{
    const QString reported = PushFailure::reportedReason(thrown(APIError::unprocessable(GetParam().body)));
    EXPECT_EQ(reported, GetParam().reported);
    // The limit is the four characters of "422 " plus at most 96 of the code. In the overlong_code
    // row 200 letters x are cut to 96, which gives exactly 100.
    EXPECT_LE(reported.size(), 100);
    EXPECT_FALSE(reported.contains(QStringLiteral("Anna")));
}

// A usable code member wins wherever it stands: with "error":"invalid" ahead of "code":"not_found"
// the result is not_found. A code with spaces is prose and is passed over, so "Call Anna now"
// gives way to the later value "blocked". Without a code, the first quoted value that looks like a
// token is taken, even from a nested list or from a body that is not JSON, but member names such
// as "message" do not count. The escaped "anna" is lower case and would slip past the
// case-sensitive Anna check, so that row relies on the exact comparison with "422".
INSTANTIATE_TEST_SUITE_P(PushFailure, UnprocessableReport,
    testing::Values(
        BodyCase{"json_code", QStringLiteral(R"({"code":"title_too_long","message":"Call Anna"})"), "422 title_too_long"},
        BodyCase{"json_code_beats_an_earlier_token",
            QStringLiteral(R"({"error":"invalid","code":"not_found","detail":"Anna"})"), "422 not_found"},
        BodyCase{"numeric_code", QStringLiteral(R"({"code":1042,"message":"Call Anna"})"), "422 1042"},
        BodyCase{"quoted_token_value", QStringLiteral(R"({"error":"not_found","message":"Call Anna"})"),
            "422 not_found"},
        BodyCase{"token_inside_a_list",
            QStringLiteral(R"({"errors":[{"detail":"Call Anna tomorrow","reason":"too_long"}]})"), "422 too_long"},
        BodyCase{"member_names_are_not_codes", QStringLiteral(R"({"message":"Call Anna"})"), "422"},
        BodyCase{"prose_code_is_skipped", QStringLiteral(R"({"code":"Call Anna now","error":"blocked"})"),
            "422 blocked"},
        BodyCase{"escaped_quotes_in_prose", QStringLiteral(R"({"message":"Title \"anna\" is taken"})"), "422"},
        BodyCase{"plain_text", QStringLiteral("Task Call Anna was not found"), "422"},
        BodyCase{"quoted_word_in_plain_text", QStringLiteral(R"(Validation failed: "blank" title for Anna)"),
            "422 blank"},
        BodyCase{"empty_body", QString(), "422"},
        BodyCase{"overlong_code", QStringLiteral(R"({"code":")") + QString(200, QLatin1Char('x'))
                + QStringLiteral(R"("})"),
            QStringLiteral("422 ") + QString(96, QLatin1Char('x'))}),
    test::RowName());

// --- Refusals inside a successful reply -------------------------------------

struct RefusalCase {
    std::string name;
    const char* reply;
    QString stored;
    QString reported;
};

class ToolRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ToolRefusal, KeepsTheTextOnTheRowAndReportsOnlyTheCode)
{
    // The second argument is the fallback for both texts. It is used for the row when the reply
    // has no usable message, and for the report when it has no usable code.
    const TerminalFailure failure = TerminalFailure::refusal(test::object(GetParam().reply), "update rejected");
    EXPECT_EQ(failure.reason, GetParam().stored);
    EXPECT_EQ(failure.reported, GetParam().reported);
    // The report text can also be had without building a TerminalFailure, and the two ways must
    // agree for the same reply.
    EXPECT_EQ(PushFailure::reportedRefusal(test::object(GetParam().reply), "update rejected"), GetParam().reported);
}

// The error member decides the row text as soon as it is present: in empty_error it is an empty
// string, so the fallback is used and "ignored" is not picked up from message. A message counts
// when error is absent. For the report, a code with a space in it is refused as prose, while the
// number 409 becomes the text "409".
INSTANTIATE_TEST_SUITE_P(PushFailure, ToolRefusal,
    testing::Values(
        RefusalCase{"error_and_code", R"({"success":false,"error":"Call Anna is too long","code":"too_long"})",
            "Call Anna is too long", "too_long"},
        RefusalCase{"message_without_code", R"({"success":false,"message":"Call Anna is a duplicate"})",
            "Call Anna is a duplicate", "update rejected"},
        RefusalCase{"nothing_but_false", R"({"success":false})", "update rejected", "update rejected"},
        RefusalCase{"empty_error", R"({"success":false,"error":"","message":"ignored"})", "update rejected",
            "update rejected"},
        RefusalCase{"prose_code", R"({"success":false,"error":"no","code":"Call Anna"})", "no", "update rejected"},
        RefusalCase{"numeric_code", R"({"success":false,"error":"no","code":409})", "no", "409"}),
    test::RowName());

// --- The engine's accounting ------------------------------------------------

// The engine with its failure accounting in reach and a push that counts
// its runs (and can run a hook while it is under way).
class AccountingEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;

    int pushes = 0;
    // One entry for each push, holding isSyncing() as it was when the push began.
    std::vector<bool> syncingDuringPush;
    // Stays set after use, so each later push fails too until a test clears it.
    std::exception_ptr pushThrows;
    std::function<QCoro::Task<>()> duringPush;

protected:
    QCoro::Task<> pushDirty() override
    {
        // The run is counted before the hook and the throw, so a push that fails or is re-entered
        // still shows up in the count.
        ++pushes;
        syncingDuringPush.push_back(isSyncing());
        if (duringPush) {
            // The member is emptied before the hook starts, so a push begun from within the hook
            // would not run it again. The local copy also has to live until the await is over,
            // because a coroutine lambda reads its captures from the closure object held here.
            auto hook = std::exchange(duringPush, nullptr);
            co_await hook();
        }
        if (pushThrows)
            std::rethrow_exception(pushThrows);
    }
};

using Fixture = test::EngineFixture<test::FakeBackend, AccountingEngine>;

TerminalFailure failure(const QString& reason, const QString& reported = QStringLiteral("rpc -32602"))
{
    return {reason, reported};
}

class PushFailureAccounting : public testing::Test {
protected:
    Fixture f;

    void SetUp() override
    {
        f.write([](Database& db) {
            for (const char* id : {"t1", "t2", "t3"})
                Records::save(db, test::task(QString::fromLatin1(id)));
        });
    }

    // Runs the coroutine to its end, so any quarantine write has been tried before the next check
    // reads the row.
    void fail(const QString& taskId, const TerminalFailure& failure)
    {
        test::runTask(f.engine->stuckList().accounting().recordTerminalRowFailure(taskId, failure));
    }

    WendrilTask row(const QString& id)
    {
        return f.read([&](Database& db) { return test::stored(db, id); });
    }

    // Writes the two columns directly, without passing through the failure count. Tests that look
    // at the stuck list call refreshQuarantineState afterwards to have it read these rows.
    void quarantine(const QString& id, const QString& reason, const QDateTime& at)
    {
        f.write([&](Database& db) {
            db.execute(QStringLiteral("UPDATE task SET sync_quarantined_at = ?, sync_last_error = ? WHERE id = ?"),
                {SqlTraits<QDateTime>::encode(at), reason, id});
        });
    }

    // Hands the accounting the result of one finished cycle without running the engine, unlike
    // f.cycle(). An empty set means that nothing failed, which ends the streaks.
    void cycle(QSet<QString> failed, QMap<QString, QString> reasons = {})
    {
        f.engine->stuckList().accounting().recordPushCycle(PushLedger{std::move(failed), std::move(reasons)});
    }

    std::vector<ErrorTracker::Context> contexts() const
    {
        std::vector<ErrorTracker::Context> result;
        for (const auto& report : f.tracker.reports) {
            // Domain and error type are the same for all reports expected here, so they are
            // checked in passing and callers compare just the contexts.
            EXPECT_EQ(report.domain, QStringLiteral("sync_push"));
            EXPECT_EQ(report.error.type, QStringLiteral("none"));
            result.push_back(report.context);
        }
        return result;
    }
};

TEST_F(PushFailureAccounting, TheThirdTerminalFailureQuarantinesWithItsOwnReason)
{
    fail("t1", failure("first"));
    fail("t1", failure("second"));
    EXPECT_EQ(f.engine->stuckList().rowTerminalFailures().value("t1"), 2);
    EXPECT_FALSE(row("t1").syncQuarantinedAt.has_value());

    // The clock is moved on before the third failure, so the stored time shows that the quarantine
    // dates from that failure and not from the first.
    f.now = test::utc(2026, 3, 10, 12, 5, 0);
    fail("t1", failure("third"));
    const WendrilTask quarantined = row("t1");
    EXPECT_EQ(quarantined.syncQuarantinedAt, f.now);
    EXPECT_EQ(quarantined.syncLastError, QStringLiteral("third"));
    // Once the quarantine is written the row's count is dropped, so a released row would start
    // again from zero.
    EXPECT_FALSE(f.engine->stuckList().rowTerminalFailures().contains("t1"));
    EXPECT_FALSE(row("t2").syncQuarantinedAt.has_value());

    const ErrorTracker::Context expected{
        {"entity", "tasks"}, {"reason", "rpc -32602"}, {"class", "terminal"}};
    // Each of the three failures is reported, not just the one that quarantines. The contexts are
    // identical because "first", "second" and "third" are row texts and stay out of them.
    EXPECT_EQ(contexts(), std::vector<ErrorTracker::Context>(3, expected));
}

TEST_F(PushFailureAccounting, ASuccessInBetweenStartsTheCountAgain)
{
    int changes = 0;
    QObject::connect(&f.engine->stuckList(), &SyncStuckList::rowTerminalFailuresChanged, [&] { ++changes; });
    fail("t1", failure("a"));
    fail("t1", failure("b"));
    f.engine->stuckList().accounting().clearRowTerminalFailures("t1");
    // Two failures and one clear make three signals. The second clear finds no count left to
    // remove and must stay silent.
    EXPECT_EQ(changes, 3);
    f.engine->stuckList().accounting().clearRowTerminalFailures("t1");
    EXPECT_EQ(changes, 3);

    // The count goes 1, 2, cleared, 1, 2, 3. Had the clear not worked, "c" would already have been
    // the third failure and the row would hold that text instead of "e".
    fail("t1", failure("c"));
    fail("t1", failure("d"));
    EXPECT_FALSE(row("t1").syncQuarantinedAt.has_value());
    EXPECT_EQ(f.engine->stuckList().rowTerminalFailures().value("t1"), 2);
    fail("t1", failure("e"));
    EXPECT_EQ(row("t1").syncLastError, QStringLiteral("e"));
}

TEST_F(PushFailureAccounting, AFailedQuarantineWriteKeepsTheCountAndTriesAgain)
{
    // The trigger aborts updates that name sync_quarantined_at and leaves other writes alone, so
    // the quarantine step is the one that fails.
    f.write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_quarantine BEFORE UPDATE OF sync_quarantined_at ON task\n"
                                  "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    });
    for (int i = 0; i < 3; ++i)
        fail("t1", failure("refused"));
    // The refused write does not escape as an exception, and the count stays at 3 instead of being
    // dropped as after a successful quarantine.
    EXPECT_EQ(f.engine->stuckList().rowTerminalFailures().value("t1"), 3);
    EXPECT_FALSE(row("t1").syncQuarantinedAt.has_value());

    f.write([](Database& db) { db.execute(QStringLiteral("DROP TRIGGER refuse_quarantine")); });
    // This is the fourth failure, so the limit has to be tested as "three or more". A check for
    // exactly three would leave the row unquarantined for good.
    fail("t1", failure("refused again"));
    EXPECT_EQ(row("t1").syncLastError, QStringLiteral("refused again"));
    EXPECT_FALSE(f.engine->stuckList().rowTerminalFailures().contains("t1"));
}

TEST_F(PushFailureAccounting, AReplyBodyWithTheUsersTextNeverReachesAReport)
{
    const QString body = QStringLiteral(R"({"error":"not_found","message":"No task ')") + userText
        + QStringLiteral(R"('"})");
    // Both texts come from the same exception: the whole body for the row, "422 not_found" for the
    // reports.
    const TerminalFailure refusal = TerminalFailure::of(thrown(APIError::unprocessable(body)));
    for (int i = 0; i < 3; ++i)
        fail("t1", refusal);

    // An ASSERT, because with no reports at all the loop below would pass without checking
    // anything.
    ASSERT_EQ(f.tracker.reports.size(), 3u);
    for (const auto& report : f.tracker.reports) {
        EXPECT_EQ(report.context.value("reason"), QStringLiteral("422 not_found"));
        for (const QString& value : report.context)
            EXPECT_FALSE(value.contains(QStringLiteral("Anna"))) << value.toStdString();
    }
    // The row, which stays on this device, keeps the whole answer for the user.
    EXPECT_EQ(row("t1").syncLastError, body);
}

TEST_F(PushFailureAccounting, ThreeFailingCyclesWarnAndReportOnce)
{
    int warnings = 0;
    QObject::connect(&f.engine->stuckList(), &SyncStuckList::pushFailureWarningChanged, [&] { ++warnings; });
    const QSet<QString> goals{PushKinds::goals};
    const QMap<QString, QString> reasons{{PushKinds::goals, QStringLiteral("serverError")}};

    cycle(goals, reasons);
    cycle(goals, reasons);
    // Two failing cycles are taken as passing trouble: no warning and no report.
    EXPECT_FALSE(f.engine->stuckList().pushFailureWarning().has_value());
    EXPECT_TRUE(f.tracker.reports.empty());

    cycle(goals, reasons);
    EXPECT_EQ(f.engine->stuckList().pushFailureWarning(), SyncEngine::pushFailureWarningText);
    EXPECT_EQ(contexts(), (std::vector<ErrorTracker::Context>{{{"entity", "goals"}, {"consecutive_cycles", "3"},
                              {"reason", "serverError"}, {"class", "retryable"}}}));

    // The fourth failing cycle raises the streak to 4 but adds no report, since the report belongs
    // to the moment the streak reaches three.
    cycle(goals, reasons);
    EXPECT_EQ(f.tracker.reports.size(), 1u);
    EXPECT_EQ(f.engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::goals), 4);
    EXPECT_EQ(f.engine->stuckList().pushFailureWarning(), SyncEngine::pushFailureWarningText);

    cycle({});
    EXPECT_FALSE(f.engine->stuckList().pushFailureWarning().has_value());
    EXPECT_EQ(f.engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::goals), 0);
    // The warning changed twice, on at the third failing cycle and off at the good one. The fourth
    // failing cycle left it as it was and sent no signal.
    EXPECT_EQ(warnings, 2);

    // A new streak is reported again when it reaches three.
    for (int i = 0; i < 3; ++i)
        cycle(goals, reasons);
    EXPECT_EQ(f.tracker.reports.size(), 2u);
}

TEST_F(PushFailureAccounting, EveryKindGetsAStreakAndUnknownKindsNone)
{
    cycle({PushKinds::tasks, QStringLiteral("pillars")});
    // Kinds that did not fail are listed too, with a streak of 0, while "pillars", which is not
    // among the known kinds, gets no entry. The expected list is sorted because the lists are
    // compared in order.
    EXPECT_EQ(f.engine->stuckList().accounting().consecutivePushFailureCycles().keys(), [] {
        QStringList kinds = PushKinds::all();
        kinds.sort();
        return kinds;
    }());
    EXPECT_EQ(f.engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::tasks), 1);
    EXPECT_EQ(f.engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::folders), 0);
}

TEST_F(PushFailureAccounting, OneKindRecoveringKeepsTheWarningOfAnother)
{
    const QSet<QString> both{PushKinds::followUps, PushKinds::memories};
    for (int i = 0; i < 3; ++i)
        cycle(both);
    // Each kind has its own streak, so two kinds reaching three in the same cycle make two
    // reports, although they share one warning.
    EXPECT_EQ(f.tracker.reports.size(), 2u);

    // followUps falls back to 0 here while memories goes on to 4, which is enough to keep the
    // shared warning up.
    cycle({PushKinds::memories});
    EXPECT_EQ(f.engine->stuckList().pushFailureWarning(), SyncEngine::pushFailureWarningText);
    cycle({});
    EXPECT_FALSE(f.engine->stuckList().pushFailureWarning().has_value());
}

TEST_F(PushFailureAccounting, AKindWithoutAReasonIsReportedAsUnknown)
{
    // The ledger carries a reason, but for tasks. It must not be borrowed for repeats, the kind
    // that failed.
    for (int i = 0; i < 3; ++i)
        cycle({PushKinds::repeats}, {{PushKinds::tasks, QStringLiteral("timeout")}});
    ASSERT_EQ(f.tracker.reports.size(), 1u);
    EXPECT_EQ(f.tracker.reports.front().context.value("entity"), PushKinds::repeats);
    EXPECT_EQ(f.tracker.reports.front().context.value("reason"), QStringLiteral("unknown"));
}

TEST_F(PushFailureAccounting, RetryReleasesEveryQuarantineForgetsTheCountsAndPushesOnce)
{
    quarantine("t1", "too_long", test::utc(2026, 3, 9, 8, 0, 0));
    quarantine("t2", "not_found", test::utc(2026, 3, 9, 9, 0, 0));
    fail("t3", failure("x"));
    test::runTask(f.engine->stuckList().refreshQuarantineState(f.now));
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 2);

    // The result counts the released rows, t1 and t2. t3 had one failure on record but no
    // quarantine, so its count is cleared without being part of the 2.
    EXPECT_EQ(test::runTask(f.engine->retryQuarantined()), 2);
    EXPECT_EQ(f.engine->pushes, 1);
    // The push started by a retry runs with the syncing flag raised, and the flag is down again
    // once the retry returns.
    EXPECT_EQ(f.engine->syncingDuringPush, std::vector<bool>{true});
    EXPECT_FALSE(f.engine->isSyncing());
    EXPECT_TRUE(f.engine->stuckList().rowTerminalFailures().isEmpty());
    EXPECT_EQ(f.read([](Database& db) {
        return *db.fetchValue<qint64>(QStringLiteral(
            "SELECT count(*) FROM task WHERE sync_quarantined_at IS NOT NULL OR sync_last_error IS NOT NULL"));
    }),
        0);
    EXPECT_TRUE(f.engine->stuckList().stuckItems().empty());
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 0);
    EXPECT_FALSE(f.engine->stuckList().quarantineWarning().has_value());
}

TEST_F(PushFailureAccounting, RetryWithNothingQuarantinedStillClearsAndPushes)
{
    fail("t1", failure("x"));
    // A result of 0 does not cut the retry short: the single failure counted for t1 is forgotten
    // and the push still runs.
    EXPECT_EQ(test::runTask(f.engine->retryQuarantined()), 0);
    EXPECT_TRUE(f.engine->stuckList().rowTerminalFailures().isEmpty());
    EXPECT_EQ(f.engine->pushes, 1);
}

TEST_F(PushFailureAccounting, RetryDropsAFailedPushAndNeverThrows)
{
    quarantine("t1", "too_long", f.now);
    // The push error must end inside retryQuarantined. The row still counts as released, and the
    // syncing flag must come down on this path too, or the engine would go on looking busy.
    f.engine->pushThrows = thrown(TransportError{TransportError::Kind::Offline, QStringLiteral("down")});
    EXPECT_EQ(test::runTask(f.engine->retryQuarantined()), 1);
    EXPECT_FALSE(f.engine->isSyncing());
}

TEST_F(PushFailureAccounting, RetryDuringACycleDoesNotPushASecondTime)
{
    quarantine("t1", "too_long", f.now);
    fail("t2", failure("x"));
    std::optional<int> released;
    // Calls the retry from inside a running push. It releases the row and clears the counts, but
    // as a cycle is under way it starts no push of its own.
    f.engine->duringPush = [&]() -> QCoro::Task<> { released = co_await f.engine->retryQuarantined(); };

    f.cycle();
    // An empty optional would mean that the hook did not run to its end, which a plain int
    // starting at 0 could not tell from a retry that released nothing.
    EXPECT_EQ(released, 1);
    EXPECT_EQ(f.engine->pushes, 1);
    EXPECT_FALSE(row("t1").syncQuarantinedAt.has_value());
    EXPECT_TRUE(f.engine->stuckList().rowTerminalFailures().isEmpty());
    EXPECT_FALSE(f.engine->isSyncing());
}

TEST_F(PushFailureAccounting, TheStuckItemsAreTheQuarantinedTasksOldestFirst)
{
    int changes = 0;
    QObject::connect(&f.engine->stuckList(), &SyncStuckList::stuckItemsChanged, [&] { ++changes; });
    // Refreshing an empty list leaves it empty, so no change is signalled.
    test::runTask(f.engine->stuckList().refreshQuarantineState(f.now));
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(f.engine->stuckList().quarantineWarning().has_value());

    quarantine("t2", "not_found", test::utc(2026, 3, 9, 9, 0, 0));
    test::runTask(f.engine->stuckList().refreshQuarantineState(f.now));
    // A single stuck item is named by its title, with its reason in brackets. From two items on,
    // the warning gives just their number.
    EXPECT_EQ(f.engine->stuckList().quarantineWarning(),
        QStringLiteral("'Book the dentist' couldn't be saved: the server refused it (not_found)"));

    f.write([](Database& db) {
        // A title made of nothing but white space is shown as "Untitled task".
        WendrilTask untitled = test::task(QStringLiteral("t4"), QStringLiteral("  \n"));
        untitled.isNew = true;
        Records::save(db, untitled);
    });
    // t4 is stored after t2 but dated an hour earlier, 8:00 against 9:00, so the list must follow
    // the quarantine time and not the order of insertion.
    quarantine("t4", "too_long", test::utc(2026, 3, 9, 8, 0, 0));
    test::runTask(f.engine->stuckList().refreshQuarantineState(f.now));
    const std::vector<StuckSyncItem> expected{
        {"t4", StuckSyncItem::Kind::Task, "Untitled task", "the server refused it (too_long)",
            QStringLiteral("too_long"), true, 0},
        {"t2", StuckSyncItem::Kind::Task, "Book the dentist", "the server refused it (not_found)",
            QStringLiteral("not_found"), false, 0}};
    EXPECT_EQ(f.engine->stuckList().stuckItems(), expected);
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 2);
    EXPECT_EQ(f.engine->stuckList().quarantineWarning(), QStringLiteral("2 items couldn't be saved"));
    EXPECT_EQ(changes, 2);

    // The third refresh with nothing altered reads the same two items, so the signal count stays
    // at 2, one for each refresh that changed the list.
    test::runTask(f.engine->stuckList().refreshQuarantineState(f.now));
    EXPECT_EQ(changes, 2);
}

}  // namespace
