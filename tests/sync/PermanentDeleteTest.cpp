/*
 * Checks the rules of permanent deletion on plain values, with no engine, database or network. A
 * reply or an exception is sorted into an Outcome, either deleted or kept with a KeepReason. One
 * outcome and a title then give the sentence for a single task, while a batch gives counts plus
 * its most common reason, whose tie-breaking has a table of its own. The last tests cover
 * equality, hashing, counting and the text for the log.
 */
#include "api/BackendRPCClient.h"
#include "api/TransportError.h"
#include "sql/DatabaseError.h"
#include "sync/PermanentDelete.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace wendril;
using namespace wendril::PermanentDelete;

namespace {

const Outcome deleted = Outcome::deleted();

Outcome kept(KeepReason reason)
{
    return Outcome::keptFor(std::move(reason));
}

// The text is part of the outcome, so a row that expects a refusal also fixes its exact wording.
Outcome refused(const QString& text)
{
    return kept(KeepReason::refused(text));
}

// Outcomes are keyed by id, so each one needs its own: the first gets t01, the second t02. Two
// digits are a minimum width, so a batch of 1,234 runs on to t1234 without a clash.
BatchResult batch(const std::vector<Outcome>& outcomes)
{
    BatchResult result;
    int n = 0;
    for (const Outcome& outcome : outcomes)
        result.outcomes.insert(QStringLiteral("t%1").arg(++n, 2, 10, QLatin1Char('0')), outcome);
    return result;
}

// --- Replies ----------------------------------------------------------------

struct ReplyCase {
    std::string name;
    QJsonObject reply;
    Outcome expected;
};

class ReplyOutcomeTest : public testing::TestWithParam<ReplyCase> {};

// Only the boolean false keeps a task. The text "false", the number 0, null and a missing field
// all count as deleted, and an error beside a success of true is ignored.
TEST_P(ReplyOutcomeTest, OnlyFalseSuccessKeepsTheTask)
{
    EXPECT_EQ(outcomeForResponse(GetParam().reply), GetParam().expected);
}

const QJsonObject trashedTask{{"id", "t1"}, {"trashed", true}};

// With success false, signs of Trash come first: a task whose trashed flag is the boolean true, or
// the message "Task is in Trash". Next comes error if it is text, then message if it is text, then
// "no reason given". So the Trash message wins over the error "Locked", while "Locked" wins over
// "Try later". The text is passed on untrimmed, spaces and newline included.
INSTANTIATE_TEST_SUITE_P(Replies, ReplyOutcomeTest,
    testing::Values(ReplyCase{"EmptyReply", {}, deleted},
        ReplyCase{"SuccessTrue", {{"success", true}}, deleted},
        ReplyCase{"SuccessAsText", {{"success", "false"}}, deleted},
        ReplyCase{"SuccessAsNumber", {{"success", 0}}, deleted},
        ReplyCase{"SuccessNull", {{"success", QJsonValue::Null}}, deleted},
        ReplyCase{"SuccessTrueWithAnError", {{"success", true}, {"error", "odd"}}, deleted},
        ReplyCase{"TrashedTask", {{"success", false}, {"task", trashedTask}}, kept(KeepReason::serverKeepsTrash())},
        ReplyCase{"InTrashMessage", {{"success", false}, {"message", "Task is in Trash"}},
            kept(KeepReason::serverKeepsTrash())},
        ReplyCase{"InTrashMessageBeatsAnError",
            {{"success", false}, {"message", "Task is in Trash"}, {"error", "Locked"}},
            kept(KeepReason::serverKeepsTrash())},
        ReplyCase{"TrashedAsTextIsNoTrash", {{"success", false}, {"task", QJsonObject{{"trashed", "true"}}}},
            refused("no reason given")},
        ReplyCase{"UntrashedTaskWithError", {{"success", false}, {"task", QJsonObject{{"trashed", false}}}, {"error", "Locked"}},
            refused("Locked")},
        ReplyCase{"ErrorBeatsMessage", {{"success", false}, {"error", "Locked"}, {"message", "Try later"}},
            refused("Locked")},
        ReplyCase{"MessageOnly", {{"success", false}, {"message", "Try later"}}, refused("Try later")},
        ReplyCase{"ErrorNotTextFallsToMessage",
            {{"success", false}, {"error", QJsonObject{{"code", 3}}}, {"message", "Try later"}}, refused("Try later")},
        ReplyCase{"TextKeptAsSent", {{"success", false}, {"error", "  Locked\n"}}, refused("  Locked\n")},
        ReplyCase{"NoReason", {{"success", false}}, refused("no reason given")},
        ReplyCase{"NoTextReason", {{"success", false}, {"error", 42}, {"message", QJsonArray{}}},
            refused("no reason given")}),
    test::RowName());

// --- Errors -----------------------------------------------------------------

struct ErrorCase {
    std::string name;
    // An exception_ptr can hold errors of unrelated types, so one table covers TransportError,
    // MCPError, a Qt parse error and a standard exception.
    std::exception_ptr error;
    Outcome expected;
};

class ErrorOutcomeTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorOutcomeTest, SortsTheFailure)
{
    EXPECT_EQ(outcomeForError(GetParam().error), GetParam().expected);
}

std::exception_ptr transport(TransportError::Kind kind)
{
    // The text is the same for each kind and appears in none of the expected outcomes: a transport
    // error is sorted without it.
    return std::make_exception_ptr(TransportError{kind, QStringLiteral("Connection refused")});
}

QJsonParseError parseFailure()
{
    // QJsonParseError is a plain struct and not a std::exception, so a handler for standard
    // exceptions alone would miss it. The table takes the expected text from an equal value's
    // errorString, so it doesn't depend on Qt's wording.
    QJsonParseError error;
    error.error = QJsonParseError::IllegalValue;
    error.offset = 0;
    return error;
}

// Each transport kind listed, even Server and Cancelled, reads as offline. A missing token and an
// unauthorized reply both become signedOut. The rest are refusals with a text: serverError(503)
// gives "server error 503", an RPC error gives its message without the number, and a standard
// exception gives its what().
INSTANTIATE_TEST_SUITE_P(Errors, ErrorOutcomeTest,
    testing::Values(ErrorCase{"Offline", transport(TransportError::Kind::Offline), kept(KeepReason::offline())},
        ErrorCase{"TimedOut", transport(TransportError::Kind::TimedOut), kept(KeepReason::offline())},
        ErrorCase{"ConnectionLost", transport(TransportError::Kind::ConnectionLost), kept(KeepReason::offline())},
        ErrorCase{"BrokenHttp", transport(TransportError::Kind::Server), kept(KeepReason::offline())},
        ErrorCase{"Cancelled", transport(TransportError::Kind::Cancelled), kept(KeepReason::offline())},
        ErrorCase{"ServerError", std::make_exception_ptr(MCPError::serverError(503)), refused("server error 503")},
        ErrorCase{"NotHttp", std::make_exception_ptr(MCPError::serverError(0)), refused("server error 0")},
        ErrorCase{"RpcError", std::make_exception_ptr(MCPError::rpcError(-32000, "Task is locked")),
            refused("Task is locked")},
        ErrorCase{"NoToken", std::make_exception_ptr(MCPError::noToken()), kept(KeepReason::signedOut())},
        ErrorCase{"Unauthorized", std::make_exception_ptr(MCPError::unauthorized()), kept(KeepReason::signedOut())},
        ErrorCase{"InvalidResponse", std::make_exception_ptr(MCPError::invalidResponse()), refused("an unreadable reply")},
        ErrorCase{"BodyNotJson", std::make_exception_ptr(parseFailure()), refused(parseFailure().errorString())},
        ErrorCase{"OtherError", std::make_exception_ptr(std::runtime_error("disk on fire")), refused("disk on fire")}),
    test::RowName());

// --- One task's sentence ----------------------------------------------------

struct SentenceCase {
    std::string name;
    Outcome outcome;
    QString title;
    // Empty for a deleted task, which needs no sentence.
    std::optional<QString> expected;
};

class TaskSentenceTest : public testing::TestWithParam<SentenceCase> {};

TEST_P(TaskSentenceTest, NamesTheTaskAndTheReason)
{
    EXPECT_EQ(message(GetParam().outcome, GetParam().title), GetParam().expected);
}

const QString thirtyLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyz1234");

// The title is trimmed and cut, while the server's text is quoted untouched. Thirty characters
// stay whole; 31 become the first 29 plus the ellipsis, which makes 30 again. Length is counted in
// characters as seen: a flag takes four UTF-16 units, so a limit of 30 units would end inside the
// eighth flag. A title of white space alone gives "This task" without quotes. Advice follows only
// offline and signedOut.
INSTANTIATE_TEST_SUITE_P(Sentences, TaskSentenceTest,
    testing::Values(SentenceCase{"Deleted", deleted, "Buy milk", std::nullopt},
        SentenceCase{"OfflineTrimmed", kept(KeepReason::offline()), " Buy milk ",
            QStringLiteral("“Buy milk” is still in Trash: Wendril couldn't reach the server. Try again later.")},
        SentenceCase{"SignedOut", kept(KeepReason::signedOut()), "Buy milk",
            QStringLiteral("“Buy milk” is still in Trash: you're signed out. Sign in and try again.")},
        SentenceCase{"ServerKeepsTrash", kept(KeepReason::serverKeepsTrash()), "Buy milk",
            QStringLiteral("“Buy milk” is still in Trash: the server can't delete tasks for good yet.")},
        SentenceCase{"NotSavedHereGetsNoAdvice", kept(KeepReason::notSavedHere()), "Buy milk",
            QStringLiteral("“Buy milk” is still in Trash: Wendril couldn't save the change on this computer.")},
        SentenceCase{"RefusalQuotedAsSent", refused(" Task is locked "), "Buy milk",
            QStringLiteral("“Buy milk” is still in Trash: the server said “ Task is locked ”.")},
        SentenceCase{"BlankTitle", kept(KeepReason::offline()), "   ",
            QStringLiteral("This task is still in Trash: Wendril couldn't reach the server. Try again later.")},
        SentenceCase{"NewlinesOnlyTitle", refused("Locked"), "\n\t\n",
            QStringLiteral("This task is still in Trash: the server said “Locked”.")},
        SentenceCase{"ThirtyCharactersStayWhole", refused("Locked"), thirtyLetters,
            QStringLiteral("“") + thirtyLetters + QStringLiteral("” is still in Trash: the server said “Locked”.")},
        SentenceCase{"ThirtyOneCharactersCut", refused("Locked"), thirtyLetters + "5",
            QStringLiteral("“abcdefghijklmnopqrstuvwxyz123…” is still in Trash: the server said “Locked”.")},
        // 30 user-perceived characters in 31 UTF-16 units (an accent that
        // combines) are not cut; a flag counts once and is never split.
        SentenceCase{"CombiningAccentCountsOnce", refused("Locked"), thirtyLetters.left(29) + "e\u0301",
            QStringLiteral("“") + thirtyLetters.left(29) + QStringLiteral("e\u0301” is still in Trash: the server said “Locked”.")},
        SentenceCase{"EmojiCutWhole", refused("Locked"), QStringLiteral("🇩🇪").repeated(31),
            QStringLiteral("“") + QStringLiteral("🇩🇪").repeated(29) + QStringLiteral("…” is still in Trash: the server said “Locked”.")}),
    test::RowName());

// --- A batch's sentence -----------------------------------------------------

struct BatchCase {
    std::string name;
    std::vector<Outcome> outcomes;
    // Not optional, unlike the sentence for one task: a batch gets a text even when it is empty or
    // fully deleted.
    QString expected;
};

class BatchSentenceTest : public testing::TestWithParam<BatchCase> {};

TEST_P(BatchSentenceTest, CountsAndNamesTheCommonReason)
{
    EXPECT_EQ(message(batch(GetParam().outcomes)), GetParam().expected);
}

const Outcome offline = kept(KeepReason::offline());
const Outcome signedOut = kept(KeepReason::signedOut());
const Outcome notSaved = kept(KeepReason::notSavedHere());

// The sentence has three forms, for all, some or none deleted; an empty batch takes the first. The
// number that stays counts every kept task, but only the most common reason is named: with "a:
// Locked" once and "b: Busy" twice, 3 stay and "b: Busy" is quoted. The %1 in a refusal has to
// come out as it went in, so the server's text must not pass through a later round of
// QString::arg.
INSTANTIATE_TEST_SUITE_P(Batches, BatchSentenceTest,
    testing::Values(BatchCase{"Empty", {}, "Deleted 0 tasks for good."},
        BatchCase{"OneDeleted", {deleted}, "Deleted 1 task for good."},
        BatchCase{"ThreeDeleted", {deleted, deleted, deleted}, "Deleted 3 tasks for good."},
        BatchCase{"ThreeOfFiveSignedOut", {deleted, signedOut, deleted, signedOut, deleted},
            "Deleted 3 of 5. 2 stay in Trash: you're signed out. Sign in and try again."},
        BatchCase{"OneStays", {deleted, refused("Locked")}, "Deleted 1 of 2. 1 stays in Trash: the server said “Locked”."},
        BatchCase{"NothingDeletedOneTask", {notSaved},
            "Nothing deleted. 1 task stays in Trash: Wendril couldn't save the change on this computer."},
        BatchCase{"NothingDeletedThreeTasks", {offline, offline, refused("Locked")},
            "Nothing deleted. 3 tasks stay in Trash: Wendril couldn't reach the server. Try again later."},
        BatchCase{"OfflineBeatsSignedOut", {signedOut, offline},
            "Nothing deleted. 2 tasks stay in Trash: Wendril couldn't reach the server. Try again later."},
        BatchCase{"TwiceBeatsOnce", {refused("a: Locked"), refused("b: Busy"), refused("b: Busy"), deleted},
            "Deleted 1 of 4. 3 stay in Trash: the server said “b: Busy”."},
        BatchCase{"EqualRefusalsSortByText", {refused("b: Busy"), refused("a: Locked")},
            "Nothing deleted. 2 tasks stay in Trash: the server said “a: Locked”."},
        BatchCase{"CountBeatsTheOrderOfKinds", {offline, notSaved, notSaved},
            "Nothing deleted. 3 tasks stay in Trash: Wendril couldn't save the change on this computer."},
        BatchCase{"NoDigitGrouping", std::vector<Outcome>(1234, deleted), "Deleted 1234 tasks for good."},
        BatchCase{"PercentInRefusal", {refused("100% full %1")},
            "Nothing deleted. 1 task stays in Trash: the server said “100% full %1”."}),
    test::RowName());

// --- The most common reason -------------------------------------------------

struct TieCase {
    std::string name;
    QList<KeepReason> reasons;
    KeepReason expected;
};

class MostCommonTest : public testing::TestWithParam<TieCase> {};

// Every order of the same reasons gives the same answer.
TEST_P(MostCommonTest, BreaksTiesByAFixedOrder)
{
    QList<KeepReason> reasons = GetParam().reasons;
    // next_permutation steps from the sorted order to the last one and then returns false, so an
    // unsorted start would skip the orders before it. Both calls need the same comparison, kind
    // first and then text. Equal reasons aren't told apart: the row with "z" twice runs 4! / 2 =
    // 12 orders, the row with all five kinds 5! = 120.
    std::sort(reasons.begin(), reasons.end(),
        [](const KeepReason& a, const KeepReason& b) { return std::tie(a.kind, a.text) < std::tie(b.kind, b.text); });
    do {
        EXPECT_EQ(mostCommon(reasons), GetParam().expected);
    } while (std::next_permutation(reasons.begin(), reasons.end(),
        [](const KeepReason& a, const KeepReason& b) { return std::tie(a.kind, a.text) < std::tie(b.kind, b.text); }));
}

// The count decides first. On a tie the order is offline, signedOut, serverKeepsTrash,
// notSavedHere, refused. Refusals with equal counts go by their text, capitals before small
// letters, so "B" wins over "ab" and "b".
INSTANTIATE_TEST_SUITE_P(Ties, MostCommonTest,
    testing::Values(TieCase{"OfflineOverSignedOut", {KeepReason::signedOut(), KeepReason::offline()}, KeepReason::offline()},
        TieCase{"SignedOutOverServerTrash", {KeepReason::serverKeepsTrash(), KeepReason::signedOut()},
            KeepReason::signedOut()},
        TieCase{"ServerTrashOverLocalFailure", {KeepReason::notSavedHere(), KeepReason::serverKeepsTrash()},
            KeepReason::serverKeepsTrash()},
        TieCase{"LocalFailureOverAnyRefusal", {KeepReason::refused(""), KeepReason::notSavedHere()},
            KeepReason::notSavedHere()},
        TieCase{"RefusalsByText", {KeepReason::refused("b"), KeepReason::refused("B"), KeepReason::refused("ab")},
            KeepReason::refused("B")},
        TieCase{"HigherCountFirst",
            {KeepReason::offline(), KeepReason::refused("z"), KeepReason::refused("z"), KeepReason::signedOut()},
            KeepReason::refused("z")},
        TieCase{"AllKindsOnce",
            {KeepReason::refused("a"), KeepReason::notSavedHere(), KeepReason::serverKeepsTrash(), KeepReason::signedOut(),
                KeepReason::offline()},
            KeepReason::offline()}),
    test::RowName());

TEST(PermanentDeleteTest, NoReasonsHaveNoMostCommon)
{
    // An empty list gives an empty optional, so a caller has to check the result before using it.
    EXPECT_EQ(mostCommon({}), std::nullopt);
}

TEST(PermanentDeleteTest, RefusalsAreEqualByTheirText)
{
    // Case matters, so "Locked" and "locked" are two different reasons. Equal reasons must hash
    // alike, or a hash table would keep them apart; one text is joined from two pieces to show
    // that the content decides, not the string object.
    EXPECT_EQ(KeepReason::refused("Locked"), KeepReason::refused("Locked"));
    EXPECT_NE(KeepReason::refused("Locked"), KeepReason::refused("locked"));
    EXPECT_EQ(qHash(KeepReason::refused("Locked")), qHash(KeepReason::refused(QStringLiteral("Lock") + "ed")));
    EXPECT_NE(kept(KeepReason::offline()), deleted);
}

TEST(PermanentDeleteTest, BatchCountsDeletedAndListsKeptReasons)
{
    const BatchResult result = batch({deleted, offline, refused("Locked"), deleted, offline});
    EXPECT_EQ(result.deletedCount(), 2);
    // A reason is repeated once for each kept task, which a count of the most common one needs:
    // two offline and one refusal give three entries. The checks count entries and leave their
    // order open.
    QList<KeepReason> reasons = result.keptReasons();
    EXPECT_EQ(reasons.size(), 3);
    EXPECT_EQ(reasons.count(KeepReason::offline()), 2);
    EXPECT_EQ(reasons.count(KeepReason::refused("Locked")), 1);
}

TEST(PermanentDeleteTest, DescribesOutcomesForTheLog)
{
    // The engine tests look for this text in the log, for example "kept(notSavedHere)", so a
    // change of wording shows there too. A refusal also carries the server's words after the
    // colon.
    EXPECT_EQ(describe(deleted), "deleted");
    EXPECT_EQ(describe(offline), "kept(offline)");
    EXPECT_EQ(describe(signedOut), "kept(signedOut)");
    EXPECT_EQ(describe(kept(KeepReason::serverKeepsTrash())), "kept(serverKeepsTrash)");
    EXPECT_EQ(describe(notSaved), "kept(notSavedHere)");
    EXPECT_EQ(describe(refused("Locked")), "kept(refused: Locked)");
}

}  // namespace
