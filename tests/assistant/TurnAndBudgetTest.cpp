/*
 * Pins down how a PemmoTurn ends, how an IterationBudget counts tool rounds, and how GraceTurn
 * adds a notice to a message list. The turn tests drive fresh turns through their calls and
 * compare the returned Ending, the two state flags and the event kinds still accepted. The budget
 * test runs one budget past its limit and then takes its grace turn. The grace tests pass in JSON
 * message lists and check both the result and that the input list keeps its value.
 */
#include "assistant/IterationBudget.h"
#include "assistant/PemmoTurn.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <vector>

using namespace wendril;

namespace {

using Ending = PemmoTurn::Ending;
using Kind = PemmoTurn::EventKind;

// The order gives the positions in acceptance() and in the accepts column of the state table, so
// reordering or inserting a kind means changing every row there.
const std::vector<Kind> allKinds{Kind::Output, Kind::ToolCompleted, Kind::Reply, Kind::Error};

std::vector<bool> acceptance(const PemmoTurn& turn)
{
    std::vector<bool> accepted;
    for (Kind kind : allKinds)
        accepted.push_back(turn.accepts(kind));
    return accepted;
}

QJsonObject textBlock(const QString& text)
{
    return QJsonObject{{"type", "text"}, {"text", text}};
}

// Takes any JSON value as content, so the tests can also build user messages whose content is a
// number, null or an object.
QJsonObject message(const QString& role, const QJsonValue& content)
{
    return QJsonObject{{"role", role}, {"content", content}};
}

// Differs from graceUserMessage, so the GraceTurn tests show that the text passed in is the one
// inserted.
const QString notice = QStringLiteral("NOTICE");

}  // namespace

TEST(PemmoTurn, StopWithOnlyWhiteSpaceEndsWithoutReplyAndOnlyOnce)
{
    PemmoTurn turn;
    // An end without text still ends the turn: nullopt says that there is no reply to keep.
    EXPECT_EQ(turn.stop(QStringLiteral("  \n ")), Ending::end(std::nullopt));
    EXPECT_TRUE(turn.isStopped);
    EXPECT_TRUE(turn.isEnded);
    // The first ending is final. Later calls return nothing() even with real text, so a stop
    // followed by the stream finishing cannot yield a second reply.
    EXPECT_EQ(turn.stop(QStringLiteral("later text")), Ending::nothing());
    EXPECT_EQ(turn.streamFinished(QStringLiteral("later text")), Ending::nothing());

    // Unicode white space (no-break space, em space, paragraph separator) is not a reply either.
    PemmoTurn unicode;
    EXPECT_EQ(unicode.streamFinished(QStringLiteral("\u00A0\u2003\u2029\t")), Ending::end(std::nullopt));
}

TEST(PemmoTurn, KeptTextIsTheStreamedTextUntrimmed)
{
    PemmoTurn finished;
    // White space only decides whether there is a reply at all; the text that is kept retains its
    // outer spaces.
    EXPECT_EQ(finished.streamFinished(QStringLiteral(" Planned three tasks. ")),
        Ending::end(QStringLiteral(" Planned three tasks. ")));
    EXPECT_FALSE(finished.isStopped);
    EXPECT_TRUE(finished.isEnded);
    EXPECT_EQ(finished.stop(QStringLiteral("x")), Ending::nothing());
    EXPECT_FALSE(finished.isStopped) << "a stop after the end changes nothing";

    PemmoTurn stopped;
    EXPECT_EQ(stopped.stop(QStringLiteral("Half a sen\n")), Ending::end(QStringLiteral("Half a sen\n")));

    // The other tests lean on Ending's equality, so it must tell apart different texts, an end
    // without text, an end with an empty text, and no ending.
    EXPECT_NE(Ending::end(QStringLiteral("a")), Ending::end(QStringLiteral("b")));
    EXPECT_NE(Ending::end(std::nullopt), Ending::end(QString()));
    EXPECT_NE(Ending::end(std::nullopt), Ending::nothing());
}

TEST(PemmoTurn, StateTable)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*drive)(PemmoTurn&);
        bool stopped;
        bool ended;
        std::vector<bool> accepts;  // output, toolCompleted, reply, error
    };
    // A turn that ended by itself still accepts all four kinds. Once isStopped is set, only
    // ToolCompleted gets through, so a tool's completion is still taken after a stop.
    const std::vector<Case> cases{
        {"running", [](PemmoTurn&) {}, false, false, {true, true, true, true}},
        {"streamFinished", [](PemmoTurn& t) { t.streamFinished("x"); }, false, true, {true, true, true, true}},
        {"ended", [](PemmoTurn& t) { t.ended(); }, false, true, {true, true, true, true}},
        {"stop", [](PemmoTurn& t) { t.stop("x"); }, true, true, {false, true, false, false}},
        {"replaced", [](PemmoTurn& t) { t.replaced(); }, true, true, {false, true, false, false}},
        {"replaced after finish",
            [](PemmoTurn& t) {
                // Unlike stop(), which changes nothing after the end, replaced() still sets
                // isStopped on a finished turn and so shuts out its late output.
                t.streamFinished("x");
                t.replaced();
            },
            true, true, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        PemmoTurn turn;
        c.drive(turn);
        EXPECT_EQ(turn.isStopped, c.stopped) << c.name;
        EXPECT_EQ(turn.isEnded, c.ended) << c.name;
        EXPECT_EQ(acceptance(turn), c.accepts) << c.name;
        // The running row is left out because its first stop would really end the turn.
        if (c.ended) {
            EXPECT_EQ(turn.stop("y"), Ending::nothing()) << c.name;
            EXPECT_EQ(turn.streamFinished("y"), Ending::nothing()) << c.name;
        }
    }
}

TEST(IterationBudget, TwentyFourRoundsThenOneGraceTurn)
{
    IterationBudget budget;
    EXPECT_EQ(budget, IterationBudget(IterationBudget::defaultMaxRounds));
    EXPECT_EQ(budget.maxRounds, 24);
    // Before round 24 only 23 rounds are used, so the budget is not yet exhausted; it becomes so
    // once that round has begun.
    for (int round = 1; round <= 24; ++round) {
        EXPECT_FALSE(budget.isExhausted()) << round;
        EXPECT_TRUE(budget.beginRound()) << round;
    }
    EXPECT_TRUE(budget.isExhausted());
    // Refused rounds are not counted: roundsUsed stays at 24 after two more attempts.
    EXPECT_FALSE(budget.beginRound());
    EXPECT_FALSE(budget.beginRound());
    EXPECT_EQ(budget.roundsUsed, 24);

    // Using up the rounds leaves the grace turn untouched; it is granted once and refused from
    // then on.
    EXPECT_FALSE(budget.graceConsumed);
    EXPECT_TRUE(budget.consumeGrace());
    EXPECT_FALSE(budget.consumeGrace());
    EXPECT_TRUE(budget.graceConsumed);

    IterationBudget none(0);
    EXPECT_TRUE(none.isExhausted());
    EXPECT_FALSE(none.beginRound());
    EXPECT_EQ(none.roundsUsed, 0);
}

TEST(IterationBudget, GraceNoticeIsTheExactText)
{
    EXPECT_EQ(IterationBudget::graceUserMessage,
        QString::fromUtf8("[System notice \xE2\x80\x94 not from the user] You have reached the tool-round limit for this "
                          "request. Do not call any more tools. Summarize concisely for the user: (1) what you "
                          "accomplished, (2) what remains undone, and (3) the single next step if they want to "
                          "continue."));
    // The dash takes three bytes in UTF-8 but is one QChar, so 262 bytes correspond to 260
    // characters.
    EXPECT_EQ(IterationBudget::graceUserMessage.toUtf8().size(), 262);
    EXPECT_EQ(IterationBudget::graceUserMessage.count(QChar(0x2014)), 1);
}

TEST(GraceTurn, AppendsANewUserMessageUnlessTheLastIsAUserMessage)
{
    struct Case {
        const char* name;
        QJsonArray messages;
    };
    // None of these lists ends in an object whose role is exactly "user": the bare string "user"
    // is not an object, and "User" differs in case.
    const std::vector<Case> cases{
        {"empty list", {}},
        {"trailing assistant", {message("user", "Plan my day"), message("assistant", "Done.")}},
        {"trailing non-object", {message("user", "Hi"), QJsonValue("user")}},
        {"trailing empty object", {message("user", "Hi"), QJsonObject{}}},
        {"role compared exactly", {message("User", "Hi")}},
    };
    for (const Case& c : cases) {
        const QJsonArray before = c.messages;
        const QJsonArray result = GraceTurn::appendingGrace(c.messages, notice);
        // Must be an ASSERT, since the loop below would index past the end of a result that is too
        // short.
        ASSERT_EQ(result.size(), before.size() + 1) << c.name;
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(result[i], before[i]) << c.name;
        EXPECT_EQ(result.last().toObject(), message("user", notice)) << c.name;
        EXPECT_EQ(c.messages, before) << c.name;
    }
}

TEST(GraceTurn, ExtendsATrailingUserMessage)
{
    const QJsonObject toolResultA{{"type", "tool_result"}, {"tool_use_id", "toolu_1"}, {"content", "ok"}};
    const QJsonObject toolResultB{{"type", "tool_result"}, {"tool_use_id", "toolu_2"}, {"content", "ok"}};
    struct Case {
        const char* name;
        QJsonValue content;
        QJsonArray expectedContent;
    };
    // A string becomes a text block and an array made up only of objects is kept, each followed by
    // the notice. Any other content is dropped, so one stray string in an array also loses the
    // valid tool result beside it.
    const std::vector<Case> cases{
        {"text content", "What now?", {textBlock("What now?"), textBlock(notice)}},
        {"two tool results", QJsonArray{toolResultA, toolResultB}, {toolResultA, toolResultB, textBlock(notice)}},
        {"number content", 42, {textBlock(notice)}},
        {"null content", QJsonValue::Null, {textBlock(notice)}},
        {"array with a non-block", QJsonArray{toolResultA, "stray"}, {textBlock(notice)}},
        {"object content", QJsonObject{{"type", "text"}}, {textBlock(notice)}},
    };
    for (const Case& c : cases) {
        QJsonObject last = message("user", c.content);
        // Members other than content must survive; the expected message is this one with just its
        // content replaced.
        last.insert("cache_marker", "keep me");
        const QJsonArray messages{message("user", "Plan"), message("assistant", "Calling tools"), last};
        const QJsonArray before = messages;

        const QJsonArray result = GraceTurn::appendingGrace(messages, notice);
        // The notice goes into the last message, so the list keeps its three entries.
        ASSERT_EQ(result.size(), 3) << c.name;
        EXPECT_EQ(result[0], before[0]) << c.name;
        EXPECT_EQ(result[1], before[1]) << c.name;
        QJsonObject expected = last;
        expected.insert("content", c.expectedContent);
        EXPECT_EQ(result[2].toObject(), expected) << c.name;
        EXPECT_EQ(messages, before) << c.name;
    }

    // A user message without content gets the notice as its only block.
    const QJsonArray noContent = GraceTurn::appendingGrace({QJsonObject{{"role", "user"}}}, notice);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(noContent, (QJsonArray{QJsonObject{{"role", "user"}, {"content", QJsonArray{textBlock(notice)}}}}));
}
