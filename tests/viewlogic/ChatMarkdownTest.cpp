/*
 * Checks how chat message text is repaired, split into blocks and shown. Short texts go through
 * repaired() and are compared whole, while message files go through blocks() and then outline() to
 * be compared with stored outlines. The remaining tests pin what is left of raw HTML and images,
 * and which links may open in a browser.
 */
#include "viewlogic/ChatMarkdown.h"

#include "support/GoldenFiles.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct RepairCase {
    std::string name;
    QString text;
    QString repaired;
};

class ChatMarkdownRepair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(ChatMarkdownRepair, SplitsABoldLeadInGluedToASentenceMark)
{
    EXPECT_EQ(ChatMarkdown::repaired(GetParam().text), GetParam().repaired);
}

// A blank line goes in where a full stop, question mark or bang touches ** and a plain letter
// follows; a space, a digit or an accented letter there prevents it. The rule doesn't tell opening
// from closing markers, so "bold.**word" is split too. Each result ends in one newline, even for
// empty text.
INSTANTIATE_TEST_SUITE_P(Cases, ChatMarkdownRepair,
    ::testing::Values(RepairCase{"FullStop", "Done.**Next** up", "Done.\n\n**Next** up\n"},
        RepairCase{"QuestionAndBang", "Ready?**Go**! **Stay**!**Now**", "Ready?\n\n**Go**! **Stay**!\n\n**Now**\n"},
        RepairCase{"SpaceBeforeBoldIsLeft", "Done. **Next**", "Done. **Next**\n"},
        RepairCase{"DigitOrAccentIsLeft", "Done.**1** and.**\u00c9t\u00e9**", "Done.**1** and.**\u00c9t\u00e9**\n"},
        RepairCase{"ClosingMarkerGluedToAWord", "A **bold.**word", "A **bold.\n\n**word\n"},
        RepairCase{"FencedLinesUntouched", "```\nx.**Y**\n```\nz.**W**", "```\nx.**Y**\n```\nz.\n\n**W**\n"},
        RepairCase{"UnclosedFenceKeepsTheRest", "```\na.**B**\nc.**D**", "```\na.**B**\nc.**D**\n"},
        RepairCase{"IndentedFenceIsNoFence", "  ```\na.**B**", "  ```\na.\n\n**B**\n"},
        RepairCase{"Empty", "", "\n"}, RepairCase{"OneLetter", "a", "a\n"}),
    [](const auto& info) { return info.param.name; });

// Each message in chat-markdown/ beside the outline of its blocks: quotes,
// fenced code of one and many lines, a line too long for any width, task
// lists, tables, inline styles, raw HTML and images.
TEST(ChatMarkdown, GoldenMessagesParseToTheirBlocks)
{
    const QStringList inputs = test::goldenInputs(QStringLiteral(WENDRIL_CHAT_MARKDOWN_GOLDEN_DIR), QStringLiteral(".md"));
    // With a wrong or empty directory the loop below would have nothing to check and the test
    // would pass, hence the minimum.
    ASSERT_GE(inputs.size(), 7);
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        const QString outline = ChatMarkdown::outline(ChatMarkdown::blocks(test::readGoldenInput(input)));
        const QString problem = test::checkGolden(input, outline);
        EXPECT_TRUE(problem.isEmpty()) << problem.toStdString() << "\n" << outline.toStdString();
    }
}

TEST(ChatMarkdown, NeverKeepsRawHtmlAndShowsImagesAsLinks)
{
    const std::vector<ChatMarkdown::Block> blocks = ChatMarkdown::blocks(QStringLiteral(
        "<script>x()</script>\n\n![a chart](http://127.0.0.1:1/x.png) and <img src=\"http://127.0.0.1:1/a.png\">"));
    ASSERT_EQ(blocks.size(), 1u) << "the HTML block is dropped";
    const ChatMarkdown::Spans& spans = blocks.front().spans;
    // The inline img tag leaves nothing behind, so the text stops at the space before it, while
    // the Markdown image survives as its alt text.
    EXPECT_EQ(ChatMarkdown::plainText(spans), QStringLiteral("a chart and "));
    EXPECT_EQ(spans.front().link, QStringLiteral("http://127.0.0.1:1/x.png"));
}

TEST(ChatMarkdown, LinksOpenOnlyOnTheWeb)
{
    for (const char* url : {"http://a.org", "https://a.org/x", "mailto:me@a.org"})
        EXPECT_TRUE(ChatMarkdown::opensInBrowser(QUrl(QString::fromLatin1(url)))) << url;
    // An empty address has no scheme and is refused like the unlisted ones.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "wendrilapp://x", "", "ftp://a.org"})
        EXPECT_FALSE(ChatMarkdown::opensInBrowser(QUrl(QString::fromLatin1(url)))) << url;
}

}  // namespace
}  // namespace wendril
