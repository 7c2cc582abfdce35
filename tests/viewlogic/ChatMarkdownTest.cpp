#include "viewlogic/ChatMarkdown.h"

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

TEST(ChatMarkdown, RendersTablesCodeStrikethroughTaskListsAndLineBreaks)
{
    const QString html = ChatMarkdown::toHtml(QStringLiteral(
        "| Day | Plan |\n|---|---|\n| Mon | Gym |\n\n```\nlet x = 1;\n```\n\n~~gone~~ and https://example.org\n\n"
        "- [x] done\n- [ ] open\n\nfirst\nsecond"));
    EXPECT_TRUE(html.contains(QLatin1String("<table border=\"1\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QLatin1String("<th>Day</th>")));
    EXPECT_TRUE(html.contains(QLatin1String("<pre><code>let x = 1;")));
    EXPECT_TRUE(html.contains(QLatin1String("<del>gone</del>")));
    EXPECT_TRUE(html.contains(QLatin1String("<a href=\"https://example.org\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("\u2611 done")));
    EXPECT_TRUE(html.contains(QStringLiteral("\u2610 open")));
    EXPECT_TRUE(html.contains(QLatin1String("first<br />\nsecond")));
}

TEST(ChatMarkdown, NeverPassesRawHtmlOrImages)
{
    const QString html = ChatMarkdown::toHtml(QStringLiteral(
        "<img src=\"http://127.0.0.1:1/a.png\"><script>x()</script>\n\n![a chart](http://127.0.0.1:1/x.png) and "
        "![](http://127.0.0.1:1/y.png)\n\n[bad](javascript:alert(1))"));
    EXPECT_FALSE(html.contains(QLatin1String("<img"), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_FALSE(html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
    EXPECT_TRUE(html.contains(QLatin1String("<a href=\"http://127.0.0.1:1/x.png\">a chart</a>")));
    EXPECT_TRUE(html.contains(QLatin1String("<a href=\"http://127.0.0.1:1/y.png\">http://127.0.0.1:1/y.png</a>")));
    EXPECT_FALSE(html.contains(QLatin1String("javascript:")));
}

TEST(ChatMarkdown, StyleFollowsTheSchemeAndLinksOpenOnlyOnTheWeb)
{
    const ThemePalette& palette = ThemePalette::minimal();
    EXPECT_NE(ChatMarkdown::styleSheet(palette, false), ChatMarkdown::styleSheet(palette, true));
    EXPECT_TRUE(ChatMarkdown::document(QStringLiteral("**hi**"), palette, true).contains(QLatin1String("<strong>hi</strong>")));
    for (const char* url : {"http://a.org", "https://a.org/x", "mailto:me@a.org"})
        EXPECT_TRUE(ChatMarkdown::opensInBrowser(QUrl(QString::fromLatin1(url)))) << url;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "wendrilapp://x", "", "ftp://a.org"})
        EXPECT_FALSE(ChatMarkdown::opensInBrowser(QUrl(QString::fromLatin1(url)))) << url;
}

}  // namespace
}  // namespace wendril
