/*
 * Feeds scripted streams to the joiner and compares the concatenated output with the expected chat
 * text. A block start writes nothing itself; it only records that a line feed is owed, and the
 * next chunk with text returns that line feed in front of its own characters. The table tests see
 * just the output, while the tests at the end read the joiner's two state fields directly.
 */
#include "viewlogic/StreamTextJoiner.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// A stream as the provider sees it: "|" starts a text block, every other
// entry is a chunk; the expected text is what the chat shows in the end.
struct JoinCase {
    std::string name;
    std::vector<QString> stream;
    QString shown;
};

const QString block = QStringLiteral("|");

// A line feed is owed only when the text so far ends in something other than white space. "Let me
// check" owes one, "Checking " does not, and a tab or no-break space counts like a space. The
// emoji takes two UTF-16 units, so a tail cut in the middle of it must still count as text.
const std::vector<JoinCase> joinCases = {
    {"FirstBlockOwesNothing", {block, "Hello", " there"}, "Hello there"},
    {"AfterALetter", {block, "Let me check", block, "Found it"}, "Let me check\nFound it"},
    {"AfterASpace", {block, "Checking ", block, "done"}, "Checking done"},
    {"AfterALineFeed", {block, "Checking\n", block, "done"}, "Checking\ndone"},
    {"AfterATab", {block, "a\t", block, "b"}, "a\tb"},
    {"AfterANoBreakSpace", {block, QStringLiteral("a\u00a0"), block, "b"}, QStringLiteral("a\u00a0b")},
    {"TwoStartsOweOneLineFeed", {block, "one", block, block, "two"}, "one\ntwo"},
    {"EmptyChunksKeepItOwed", {block, "one", block, "", "", "two"}, "one\ntwo"},
    {"OnlyTheFirstChunkOfABlock", {block, "one.", block, "two", " three"}, "one.\ntwo three"},
    {"AfterAnEmoji", {block, QStringLiteral("ok \U0001F44D"), block, "next"}, QStringLiteral("ok \U0001F44D\nnext")},
    {"NoTextNoBlocks", {}, ""},
};

class StreamTextJoinerStream : public testing::TestWithParam<JoinCase> {};

TEST_P(StreamTextJoinerStream, JoinsBlocksWithOneLineFeed)
{
    StreamTextJoiner joiner;
    QString shown;
    for (const QString& entry : GetParam().stream) {
        if (entry == block)
            joiner.textBlockStarted();
        else
            shown += joiner.consume(entry);
    }
    EXPECT_EQ(shown, GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamTextJoinerStream, testing::ValuesIn(joinCases), test::RowName());

TEST(StreamTextJoiner, EmptyChunkChangesNothing)
{
    // The snapshot is taken while a line feed is owed, so an empty chunk that cleared the debt or
    // the tail would show up as a difference.
    StreamTextJoiner joiner;
    joiner.consume(QStringLiteral("word"));
    joiner.textBlockStarted();
    const StreamTextJoiner before = joiner;
    EXPECT_EQ(joiner.consume(QString()), QString());
    EXPECT_EQ(joiner, before);
    EXPECT_EQ(joiner.consume(QStringLiteral("x")), QStringLiteral("\nx"));
    EXPECT_EQ(joiner.lastTail, QStringLiteral("x"));
    EXPECT_FALSE(joiner.pendingSeparator);
}

TEST(StreamTextJoiner, BlockStartBeforeAnyTextOwesNothing)
{
    StreamTextJoiner joiner;
    joiner.textBlockStarted();
    EXPECT_FALSE(joiner.pendingSeparator);
    EXPECT_FALSE(joiner.lastTail);
}

}  // namespace
}  // namespace wendril
