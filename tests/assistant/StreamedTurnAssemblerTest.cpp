/*
 * Checks how a streamed model reply is put together from server-sent event lines. Each line is
 * first parsed to an event or dropped; the assembler consumes the events in order, returns outputs
 * for the chat as it goes, and gathers tool calls, content blocks, stop reason and stream error
 * for reading afterwards. Separate static helpers then choose the next step from the stop reason
 * and build the message list for the next request. Most cases are table rows that run through one
 * shared test body.
 */
#include "assistant/StreamedTurnAssembler.h"

#include "support/TestValues.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Output = StreamedTurnAssembler::Output;
using Step = StreamedTurnAssembler::Step;

// Feeds SSE lines as the streaming provider does and collects the outputs.
struct Fed {
    StreamedTurnAssembler assembler;
    std::vector<Output> outputs;
};

// Lines that give no event are skipped, and the outputs of one event are appended before the next
// is consumed, so their order is that of the stream. The assembler is returned along with them
// because its gathered state is checked after the last line.
Fed feed(const QStringList& lines)
{
    Fed fed;
    for (const QString& line : lines) {
        if (std::optional<QJsonObject> event = StreamedTurnAssembler::event(line)) {
            for (const Output& output : fed.assembler.consume(*event))
                fed.outputs.push_back(output);
        }
    }
    return fed;
}

// Adds the prefix with its one space, which the parser needs: the test below expects the form
// without the space to be refused.
QString data(const char* json) { return QStringLiteral("data: ") + QString::fromUtf8(json); }

TEST(StreamedTurnAssembler, OnlyDataLinesCarryingAnObjectAreEvents)
{
    // The end marker has the right prefix, but what follows is not JSON.
    EXPECT_EQ(StreamedTurnAssembler::event(QStringLiteral("data: [DONE]")), std::nullopt);
    EXPECT_EQ(StreamedTurnAssembler::event(QStringLiteral("data:{\"type\":\"ping\"}")), std::nullopt);
    EXPECT_EQ(StreamedTurnAssembler::event(QStringLiteral("event: message_start")), std::nullopt);
    EXPECT_EQ(StreamedTurnAssembler::event(QString()), std::nullopt);
    // Valid JSON is not enough; a bare number is refused because an event must be an object.
    EXPECT_EQ(StreamedTurnAssembler::event(QStringLiteral("data: 42")), std::nullopt);
    EXPECT_EQ(StreamedTurnAssembler::event(QStringLiteral("DATA: {}")), std::nullopt);
    // An empty object still counts as an event, which differs from no event at all. The assembler
    // must then cope with a missing type, and the check below expects no outputs for it.
    EXPECT_EQ(StreamedTurnAssembler::event(QStringLiteral("data: {}")), QJsonObject());
    StreamedTurnAssembler assembler;
    EXPECT_TRUE(assembler.consume(QJsonObject()).empty());
}

// One streamed reply per row: the lines, then what the chat saw and what
// the next request needs.
struct StreamRow {
    std::string name;
    QStringList lines;
    std::vector<Output> outputs;
    std::vector<StreamedTurnAssembler::ToolCall> toolCalls;
    // Kept as text and parsed in the test body, so spacing and the order of keys within an object
    // do not matter, while the order of the blocks does.
    const char* contentBlocks;  // JSON array
    std::optional<QString> stopReason;
    std::optional<StreamedTurnAssembler::StreamError> streamError;
};

class StreamFixtures : public testing::TestWithParam<StreamRow> {};

TEST_P(StreamFixtures, AssembleTheReply)
{
    const StreamRow& row = GetParam();
    const Fed fed = feed(row.lines);
    // Not every event reaches the chat. Signatures, citations and server tool use give no output,
    // nor does the text delta for index 5, a block that was never started. An empty text delta
    // does give an empty piece.
    EXPECT_EQ(fed.outputs, row.outputs);
    // Input fragments are joined before parsing: {"i then d": then 1} becomes {"id":1}. No single
    // fragment is valid JSON, so parsing must wait. Input cut off by max_tokens, such as
    // {"task_id":"ab, becomes an empty object, and the call is still listed. Server tool use is
    // absent here, as it is not for the client to run.
    EXPECT_EQ(fed.assembler.toolCalls(), row.toolCalls);
    // Blocks come out by index, not by arrival: the thinking row starts index 1 before index 0,
    // yet thinking is expected first. Thinking pieces are appended, but a later signature replaces
    // the earlier one, so s1 then s2 leaves s2. An empty text block is left out unless it carries
    // citations. Blocks that got no stop event are included as well.
    EXPECT_EQ(fed.assembler.contentBlocks(), QJsonDocument::fromJson(row.contentBlocks).array());
    // A later message_delta without a stop reason must not clear an earlier one: the server tool
    // row ends with an empty delta and still expects end_turn.
    EXPECT_EQ(fed.assembler.stopReason(), row.stopReason);
    // Missing parts are filled in: an error without a message gets "Stream error", and an event
    // without an error object also gets an empty type.
    EXPECT_EQ(fed.assembler.streamError(), row.streamError);
}

// Each row gives the lines, then the expected outputs, tool calls, content blocks, stop reason and
// stream error, in the field order of StreamRow. The first row also holds an event: line and a
// message_start, neither of which may leave a trace. In the last row the tool block has neither
// name nor input: the call gets an empty name and an empty input object, and the content block
// gains an input but no name key.
INSTANTIATE_TEST_SUITE_P(StreamedTurnAssembler, StreamFixtures,
    testing::Values(
        StreamRow{"ToolInputInThreePieces",
            {data(R"({"type":"message_start","message":{}})"), QStringLiteral("event: content_block_start"),
                data(R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"tu_1","name":"get_task","input":{}}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"i"}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"d\":"}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"1}"}})"),
                data(R"({"type":"content_block_stop","index":0})"),
                data(R"({"type":"message_delta","delta":{"stop_reason":"tool_use"},"usage":{"output_tokens":9}})"),
                data(R"({"type":"message_stop"})")},
            {Output::toolDetected(QStringLiteral("get_task"))},
            {{QStringLiteral("tu_1"), QStringLiteral("get_task"), test::object(R"({"id":1})")}},
            R"([{"type":"tool_use","id":"tu_1","name":"get_task","input":{"id":1}}])", QStringLiteral("tool_use"),
            std::nullopt},
        StreamRow{"TruncatedToolInputGivesAnEmptyObject",
            {data(R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"tu_2","name":"pin_task","input":{}}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"task_id\":\"ab"}})"),
                data(R"({"type":"content_block_stop","index":0})"),
                data(R"({"type":"message_delta","delta":{"stop_reason":"max_tokens"}})")},
            {Output::toolDetected(QStringLiteral("pin_task"))},
            {{QStringLiteral("tu_2"), QStringLiteral("pin_task"), QJsonObject()}},
            R"([{"type":"tool_use","id":"tu_2","name":"pin_task","input":{}}])", QStringLiteral("max_tokens"),
            std::nullopt},
        StreamRow{"ServerToolUseIsKeptButNotRun",
            {data(R"({"type":"content_block_start","index":0,"content_block":{"type":"server_tool_use","id":"s1","name":"web_search","input":{}}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"query\":\"tides\"}"}})"),
                data(R"({"type":"content_block_stop","index":0})"),
                data(R"({"type":"content_block_start","index":1,"content_block":{"type":"web_search_tool_result","tool_use_id":"s1","content":[]}})"),
                data(R"({"type":"content_block_stop","index":1})"),
                data(R"({"type":"content_block_start","index":2,"content_block":{"type":"text","text":""}})"),
                data(R"({"type":"content_block_delta","index":2,"delta":{"type":"text_delta","text":"High tide at 6."}})"),
                data(R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})"),
                data(R"({"type":"message_delta","delta":{}})")},
            {Output::textBlockStarted(), Output::textPiece(QStringLiteral("High tide at 6."))}, {},
            R"([{"type":"server_tool_use","id":"s1","name":"web_search","input":{"query":"tides"}},
                {"type":"web_search_tool_result","tool_use_id":"s1","content":[]},
                {"type":"text","text":"High tide at 6."}])",
            QStringLiteral("end_turn"), std::nullopt},
        StreamRow{"AnErrorEventIsRecorded",
            {data(R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":""}})"),
                data(R"({"type":"error","error":{"type":"overloaded_error"}})")},
            {Output::textBlockStarted(), Output::textPiece(QString())}, {}, "[]", std::nullopt,
            StreamedTurnAssembler::StreamError{QStringLiteral("overloaded_error"), QStringLiteral("Stream error")}},
        StreamRow{"ThinkingSignatureAndCitationsAccumulate",
            {data(R"({"type":"content_block_start","index":1,"content_block":{"type":"text","text":""}})"),
                data(R"({"type":"content_block_delta","index":1,"delta":{"type":"citations_delta","citation":{"url":"u"}}})"),
                data(R"({"type":"content_block_start","index":0,"content_block":{"type":"thinking","thinking":""}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"Plan "}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"thinking_delta","thinking":"it."}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s1"}})"),
                data(R"({"type":"content_block_delta","index":0,"delta":{"type":"signature_delta","signature":"s2"}})"),
                data(R"({"type":"content_block_delta","index":5,"delta":{"type":"text_delta","text":"lost"}})"),
                data(R"({"type":"error"})")},
            {Output::textBlockStarted(), Output::thinking(QStringLiteral("Plan ")),
                Output::thinking(QStringLiteral("it."))},
            {},
            R"([{"type":"thinking","thinking":"Plan it.","signature":"s2"},
                {"type":"text","text":"","citations":[{"url":"u"}]}])",
            std::nullopt, StreamedTurnAssembler::StreamError{QString(), QStringLiteral("Stream error")}},
        StreamRow{"EmptyTextBlockBeforeAToolIsLeftOut",
            {data(R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})"),
                data(R"({"type":"content_block_start","index":1,"content_block":{"type":"tool_use","id":"t"}})"),
                data(R"({"type":"content_block_stop","index":1})")},
            {Output::textBlockStarted(), Output::toolDetected(QString())},
            {{QStringLiteral("t"), QString(), QJsonObject()}}, R"([{"type":"tool_use","id":"t","input":{}}])",
            std::nullopt, std::nullopt}),
    test::RowName());

struct StepRow {
    std::string name;
    std::optional<QString> stopReason;
    bool hasToolCalls;
    // How many resumes have already been made for this reply, not how many are left.
    qint64 resumes;
    Step step;
};

class NextStep : public testing::TestWithParam<StepRow> {};

TEST_P(NextStep, Decides)
{
    const StepRow& row = GetParam();
    EXPECT_EQ(StreamedTurnAssembler::nextStep(row.stopReason, row.hasToolCalls, row.resumes), row.step);
}

// Tools run only when the reason is tool_use and there are calls; either one alone finishes, as
// the rows for tool_use without calls and end_turn with calls show. A paused turn is resumed with
// a count of 4 but finished at 5, so counting up from 0 allows five resumes and a reply that keeps
// pausing cannot loop forever.
INSTANTIATE_TEST_SUITE_P(StreamedTurnAssembler, NextStep,
    testing::Values(StepRow{"NoStopReason", std::nullopt, true, 0, Step::Finish},
        StepRow{"ToolUseWithCalls", QStringLiteral("tool_use"), true, 0, Step::RunTools},
        StepRow{"ToolUseWithoutCalls", QStringLiteral("tool_use"), false, 0, Step::Finish},
        StepRow{"PauseBelowTheLimit", QStringLiteral("pause_turn"), false, 4, Step::Resume},
        StepRow{"PauseAtTheLimit", QStringLiteral("pause_turn"), false, 5, Step::Finish},
        StepRow{"EndTurn", QStringLiteral("end_turn"), true, 0, Step::Finish},
        StepRow{"MaxTokens", QStringLiteral("max_tokens"), false, 0, Step::Finish}),
    test::RowName());

TEST(StreamedTurnAssembler, FollowUpAndResumeMessagesExtendACopyOfTheHistory)
{
    const QJsonArray history{test::object(R"({"role":"user","content":"Plan my day"})")};
    const QJsonArray content{test::object(R"({"type":"tool_use","id":"a","name":"x","input":{}})")};
    // The second result has an id that matches no call in the content; results are passed on as
    // given, without being matched up.
    const QJsonArray results{test::object(R"({"type":"tool_result","tool_use_id":"a","content":"ok"})"),
        test::object(R"({"type":"tool_result","tool_use_id":"b","content":"done"})")};

    const QJsonArray followUp = StreamedTurnAssembler::followUpMessages(history, content, results);
    // Two messages are added, whatever the number of results: both results share a single user
    // message. The assistant's content comes before it, so each result follows the call it
    // answers.
    ASSERT_EQ(followUp.size(), history.size() + 2);
    EXPECT_EQ(followUp.at(0), history.at(0));
    EXPECT_EQ(followUp.at(1).toObject(), QJsonObject({{"role", "assistant"}, {"content", content}}));
    EXPECT_EQ(followUp.at(2).toObject(), QJsonObject({{"role", "user"}, {"content", results}}));
    // The caller's array must keep its one message, since the same history is used again for the
    // resume below.
    EXPECT_EQ(history.size(), 1);

    // A resume adds only the assistant's content so far and no user message, so the list grows
    // from one to two and ends with the assistant's turn.
    const QJsonArray resumed = StreamedTurnAssembler::resumeMessages(history, content);
    ASSERT_EQ(resumed.size(), 2);
    EXPECT_EQ(resumed.at(1).toObject(), QJsonObject({{"role", "assistant"}, {"content", content}}));
}

}  // namespace
}  // namespace wendril
