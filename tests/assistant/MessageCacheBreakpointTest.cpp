/*
 * Checks where the prompt-cache mark goes in a list of chat messages: on the last content block of
 * the last message, when that message is input and the block can carry a mark. A table of JSON
 * pairs drives one parameterised test that parses both sides and compares them as arrays, so key
 * order has no effect. A separate test covers the untouched input and the two constants.
 */
#include "assistant/MessageCacheBreakpoint.h"

#include "support/TestValues.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Malformed text doesn't fail here: fromJson gives a null document, and its array is empty.
QJsonArray messages(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// The name becomes part of the test's name, so it must be unique in the table and use only
// letters, digits and underscores.
struct Row {
    std::string name;
    const char* input;
    const char* expected;  // null: the input unchanged
};

class MarkingLastBlock : public testing::TestWithParam<Row> {};

TEST_P(MarkingLastBlock, MarksOnlyTheNewestInput)
{
    const QJsonArray input = messages(GetParam().input);
    // Catches a typing error in a row, which would otherwise parse to an empty list and pass as
    // "unchanged". Only the row that really means an empty list may be empty. The std::string
    // makes this a comparison of text, not of pointers.
    ASSERT_TRUE(GetParam().input == std::string("[]") || !input.isEmpty()) << "bad fixture";
    const QJsonArray expected = GetParam().expected ? messages(GetParam().expected) : input;
    EXPECT_EQ(MessageCacheBreakpoint::markingLastBlock(input), expected);
}

// A plain string has no place for a mark, so it is turned into a text block first; in a block list
// only the last block gets one. If that last block is a thinking block, nothing is marked, and the
// mark doesn't move to the text block before it. An existing mark is replaced whole, so its "ttl"
// disappears. Only the assistant role blocks marking: a missing or non-text role is treated as
// input. Marks on earlier messages stay.
INSTANTIATE_TEST_SUITE_P(MessageCacheBreakpoint, MarkingLastBlock,
    testing::Values(
        Row{"UserStringBecomesAMarkedTextBlock",
            R"([{"role":"assistant","content":"Hi"},{"role":"user","content":"Plan my day"}])",
            R"([{"role":"assistant","content":"Hi"},{"role":"user","content":[{"type":"text","text":"Plan my day",
                "cache_control":{"type":"ephemeral"}}]}])"},
        Row{"ToolResultBlockIsMarked",
            R"([{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"},
                {"type":"tool_result","tool_use_id":"t2","content":"done"}]}])",
            R"([{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"ok"},
                {"type":"tool_result","tool_use_id":"t2","content":"done","cache_control":{"type":"ephemeral"}}]}])"},
        Row{"AssistantStringUnchanged", R"([{"role":"user","content":"a"},{"role":"assistant","content":"b"}])", nullptr},
        Row{"AssistantBlocksUnchanged", R"([{"role":"assistant","content":[{"type":"text","text":"b"}]}])", nullptr},
        Row{"ThinkingLastUnchanged",
            R"([{"role":"user","content":[{"type":"text","text":"a"},{"type":"thinking","thinking":"hm"}]}])", nullptr},
        Row{"RedactedThinkingLastUnchanged",
            R"([{"role":"user","content":[{"type":"text","text":"a"},{"type":"redacted_thinking","data":"x"}]}])",
            nullptr},
        Row{"EmptyStringUnchanged", R"([{"role":"user","content":""}])", nullptr},
        Row{"EmptyBlocksUnchanged", R"([{"role":"user","content":[]}])", nullptr},
        Row{"BlockWithoutTypeUnchanged", R"([{"role":"user","content":[{"text":"a"}]}])", nullptr},
        Row{"BlockTypeNotTextUnchanged", R"([{"role":"user","content":[{"type":3,"text":"a"}]}])", nullptr},
        Row{"NoContentUnchanged", R"([{"role":"user"}])", nullptr},
        Row{"NumberContentUnchanged", R"([{"role":"user","content":5}])", nullptr},
        Row{"BlocksThatAreNotObjectsUnchanged", R"([{"role":"user","content":["a"]}])", nullptr},
        Row{"EmptyList", "[]", nullptr},
        Row{"ExistingMarkIsReplaced",
            R"([{"role":"user","content":[{"type":"text","text":"a","cache_control":{"type":"persistent","ttl":"1h"}}]}])",
            R"([{"role":"user","content":[{"type":"text","text":"a","cache_control":{"type":"ephemeral"}}]}])"},
        Row{"MissingRoleIsMarked", R"([{"content":"a"}])",
            R"([{"content":[{"type":"text","text":"a","cache_control":{"type":"ephemeral"}}]}])"},
        Row{"RoleThatIsNotTextIsMarked", R"([{"role":1,"content":"a"}])",
            R"([{"role":1,"content":[{"type":"text","text":"a","cache_control":{"type":"ephemeral"}}]}])"},
        Row{"EarlierMarksAndEntriesStay",
            R"([{"role":"user","content":[{"type":"text","text":"old","cache_control":{"type":"ephemeral"}}]},
                {"role":"assistant","content":"b"},{"role":"user","content":"new","name":"ada"}])",
            R"([{"role":"user","content":[{"type":"text","text":"old","cache_control":{"type":"ephemeral"}}]},
                {"role":"assistant","content":"b"},{"role":"user","name":"ada",
                "content":[{"type":"text","text":"new","cache_control":{"type":"ephemeral"}}]}])"}),
    test::RowName());

TEST(MessageCacheBreakpoint, TheInputIsNotChanged)
{
    const QJsonArray input = messages(R"([{"role":"user","content":"a"}])");
    // QJsonArray shares its data until one side is written to, so this copy keeps the old content
    // if the call were to change the input.
    const QJsonArray copy = input;
    MessageCacheBreakpoint::markingLastBlock(input);
    EXPECT_EQ(input, copy);
    EXPECT_EQ(MessageCacheBreakpoint::ephemeral(), test::object(R"({"type":"ephemeral"})"));
    // These two types are the ones that leave a message unmarked when they come last, as the table
    // above shows.
    EXPECT_EQ(MessageCacheBreakpoint::uncacheableBlockTypes(), (QSet<QString>{"thinking", "redacted_thinking"}));
}

}  // namespace
}  // namespace wendril
