/*
 * Checks which spans the styler gives for a note, in what order and over which positions, counted
 * in UTF-16 units as QString counts them. describe and styled turn the spans into short strings,
 * and a golden table compares whole lists of them. Two further tables cover punctuation after bare
 * links and lines of about a million units under a time limit. The single tests after them look at
 * line ends, fence blocks, restyling of a part of the text, comparison of styles, and malformed
 * input.
 */
#include "notes/NotesStyler.h"

#include "notes/NotesPrinters.h"
#include "support/FinishesWithin.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendril {
namespace {

// One span as "style text": the style with its payload, then the covered
// text, so a golden list reads like the note.
std::string describe(const QString& text, const NotesSpan& span)
{
    // The kind's number picks the name, so the order must follow NotesStyle::Kind.
    static const char* const names[] = {"symbol", "heading", "bold", "italic", "strikethrough", "inlineCode",
        "codeBlock", "fence", "link", "linkTarget", "listPrefix", "box", "done", "quote", "fileReference"};
    std::string result = names[int(span.style.kind)];
    switch (span.style.kind) {
    case NotesStyle::Kind::Heading:
        result += "(" + std::to_string(span.style.level) + ")";
        break;
    case NotesStyle::Kind::Box:
        result += span.style.done ? "(done)" : "(open)";
        break;
    case NotesStyle::Kind::Link:
        result += "(" + span.style.url.toString(QUrl::FullyEncoded).toStdString() + ")";
        break;
    case NotesStyle::Kind::FileReference:
        // An image gets ", image" after its label, as in "(c3.png, image)"; another file shows its
        // label alone.
        result += "(" + span.style.file->label.toStdString() + (span.style.file->isImage ? ", image" : "") + ")";
        break;
    default:
        break;
    }
    // Cuts the covered text out of the whole note, so a range that is off by one changes the
    // string and fails the comparison.
    return result + " '" + text.mid(span.range.location, span.range.length).toStdString() + "'";
}

// Without a provider the text is styled as a note tied to no integration;
// ProviderReachesTheFileReferenceParser passes one to show the difference.
std::vector<std::string> styled(const QString& text, std::optional<IntegrationProvider> provider = std::nullopt)
{
    std::vector<std::string> result;
    for (const NotesSpan& span : NotesStyler::spans(text, provider))
        result.push_back(describe(text, span));
    return result;
}

using Lines = std::vector<std::string>;

// expected lists the spans in the order the styler returns them, not sorted by position.
struct GoldenRow {
    std::string name;
    QString text;
    Lines expected;
};

class NotesStylerGolden : public testing::TestWithParam<GoldenRow> {};

TEST_P(NotesStylerGolden, GivesTheSpans)
{
    // Compares the ordered lists as a whole, so a missing, extra or moved span fails. Spans of the
    // line come first, then code spans and links, then emphasis: in "*a `c` b*" the code span is
    // listed before the italic that surrounds it.
    EXPECT_EQ(styled(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, NotesStylerGolden,
    testing::Values(
        GoldenRow{"empty", "", {}},
        GoldenRow{"trailing_line_break", "\n", {}},
        GoldenRow{"heading", "## Title *x*",
            {"heading(2) '## Title *x*'", "symbol '## '", "symbol '*'", "italic 'x'", "symbol '*'"}},
        GoldenRow{"task_done", "  - [x] Ship it",
            {"listPrefix '  - [x] '", "symbol '-'", "box(done) '[x]'", "done 'Ship it'"}},
        GoldenRow{"task_open", "- [ ] Ship", {"listPrefix '- [ ] '", "symbol '-'", "box(open) '[ ]'"}},
        GoldenRow{"task_done_empty", "* [X] ", {"listPrefix '* [X] '", "symbol '*'", "box(done) '[X]'"}},
        GoldenRow{"bullet", "- item", {"listPrefix '- '", "symbol '-'"}},
        GoldenRow{"numbered", "12. Twelve", {"listPrefix '12. '", "symbol '12.'"}},
        GoldenRow{"quote", "> said", {"symbol '>'", "quote 'said'"}},
        GoldenRow{"empty_quote", ">", {"symbol '>'"}},
        GoldenRow{"rule", "- - -", {"symbol '- - -'"}},
        GoldenRow{"blank_line_between", "a\n \nb", {}},
        GoldenRow{"fenced_block", "```\n# not heading\n\n- [ ] not task\n```\nafter *x*",
            {"fence '```'", "codeBlock '# not heading'", "codeBlock '- [ ] not task'", "fence '```'", "symbol '*'",
                "italic 'x'", "symbol '*'"}},
        GoldenRow{"unclosed_fence", "```\n# Heading", {"heading(1) '# Heading'", "symbol '# '"}},
        GoldenRow{"two_code_spans", "`a` and `b`",
            {"inlineCode '`a`'", "symbol '`'", "symbol '`'", "inlineCode '`b`'", "symbol '`'", "symbol '`'"}},
        GoldenRow{"double_backtick_holds_single", "``a ` b``", {"inlineCode '``a ` b``'", "symbol '``'", "symbol '``'"}},
        GoldenRow{"lone_backtick", "`a *b*", {"symbol '*'", "italic 'b'", "symbol '*'"}},
        GoldenRow{"emphasis_over_code_span", "*a `c` b*",
            {"inlineCode '`c`'", "symbol '`'", "symbol '`'", "symbol '*'", "italic 'a `c` b'", "symbol '*'"}},
        GoldenRow{"escaped_asterisks", "\\*not\\*", {}},
        GoldenRow{"link", "[Site](https://example.com)",
            {"symbol '['", "link(https://example.com) 'Site'", "symbol ']('", "linkTarget 'https://example.com'",
                "symbol ')'"}},
        GoldenRow{"bold_label_of_link", "[**Site**](https://e.com)",
            {"symbol '['", "link(https://e.com) '**Site**'", "symbol ']('", "linkTarget 'https://e.com'",
                "symbol ')'", "symbol '**'", "bold 'Site'", "symbol '**'"}},
        GoldenRow{"link_empty_destination", "[Site]()", {}},
        GoldenRow{"link_unknown_scheme", "[a](ftp://x/*y*)", {}},
        GoldenRow{"autolink_stops_before_full_stop", "see https://example.com.",
            {"link(https://example.com) 'https://example.com'"}},
        GoldenRow{"autolink_keeps_balanced_parenthesis", "https://e.com/a_(b) and (https://e.com/c)",
            {"link(https://e.com/a_(b)) 'https://e.com/a_(b)'", "link(https://e.com/c) 'https://e.com/c'"}},
        GoldenRow{"lone_scheme", "https:// only", {}},
        GoldenRow{"scheme_glued_to_letter", "xhttps://example.com", {}},
        GoldenRow{"autolink_inside_link_destination", "[a](https://e.com)",
            {"symbol '['", "link(https://e.com) 'a'", "symbol ']('", "linkTarget 'https://e.com'", "symbol ')'"}},
        GoldenRow{"bold", "**word**", {"symbol '**'", "bold 'word'", "symbol '**'"}},
        GoldenRow{"bold_italic", "***word***", {"symbol '***'", "bold 'word'", "italic 'word'", "symbol '***'"}},
        GoldenRow{"nested_italic_in_bold", "**a *b* c**",
            {"symbol '**'", "bold 'a *b* c'", "symbol '**'", "symbol '*'", "italic 'b'", "symbol '*'"}},
        GoldenRow{"snake_case", "snake_case_name", {}},
        GoldenRow{"asterisk_inside_word", "in*sid*e", {"symbol '*'", "italic 'sid'", "symbol '*'"}},
        GoldenRow{"underscore_italic", "_word_", {"symbol '_'", "italic 'word'", "symbol '_'"}},
        GoldenRow{"strikethrough", "~~gone~~", {"symbol '~~'", "strikethrough 'gone'", "symbol '~~'"}},
        GoldenRow{"space_inside_markers", "* word *", {"listPrefix '* '", "symbol '*'"}},
        GoldenRow{"space_inside_inline_markers", "a ** word ** b", {}},
        GoldenRow{"app_file_chip", "![](wendrilapp://file/0f8fad5b-d9cb-469f-a165-70867728950e)",
            {"fileReference(File, image) '![](wendrilapp://file/0f8fad5b-d9cb-469f-a165-70867728950e)'"}},
        GoldenRow{"image_not_a_file_is_still_claimed", "![*a*](ftp)", {"fileReference(*a*) '![*a*](ftp)'"}},
        GoldenRow{"code_span_blocks_image", "`![a](b.png)`",
            {"inlineCode '`![a](b.png)`'", "symbol '`'", "symbol '`'"}},
        GoldenRow{"escape_in_label_allowed", "[a\\]b](wendrilapp://file/0f8fad5b-d9cb-469f-a165-70867728950e)",
            {"fileReference(a]b) '[a\\]b](wendrilapp://file/0f8fad5b-d9cb-469f-a165-70867728950e)'"}}),
    test::RowName());

// Lines of a megabyte whose markers, brackets or parentheses never pair up:
// each would be retried from every opening marker by a naive scan, which
// takes minutes at this length. They finish, with the spans a short line of
// the same kind gets.
// A bare link ends before the marks that close a sentence around it, one
// row per mark, and keeps them where they stand inside the address.
struct TrailingMarkRow {
    std::string name;
    QString mark;
};

class BareLinkTrailingMark : public testing::TestWithParam<TrailingMarkRow> {};

TEST_P(BareLinkTrailingMark, StopsBeforeItAndKeepsItInside)
{
    const QString mark = GetParam().mark;
    // Keeps only the link spans, so emphasis or symbol spans that a mark such as "*" or "_" might
    // cause do not disturb the comparison.
    const auto links = [](const QString& text) {
        Lines found;
        for (const NotesSpan& span : NotesStyler::spans(text, std::nullopt))
            if (span.style.kind == NotesStyle::Kind::Link)
                found.push_back(text.mid(span.range.location, span.range.length).toStdString());
        return found;
    };
    EXPECT_EQ(links("see https://e.com/a" + mark + " then"), Lines{"https://e.com/a"});
    EXPECT_EQ(links("see https://e.com/a" + mark), Lines{"https://e.com/a"}) << "at the end of the line";
    // A run of marks is dropped as a whole and not just its last one: "a..." still ends at "a".
    EXPECT_EQ(links("see https://e.com/a" + mark + mark + mark), Lines{"https://e.com/a"}) << "repeated";
    // A quote is no part of an address, and a lone closing bracket ends one.
    if (mark != "\"" && mark != ")" && mark != "]") {
        EXPECT_EQ(links("https://e.com/a" + mark + "b"), Lines{("https://e.com/a" + mark + "b").toStdString()});
    }
}

// The closing parenthesis is unopened here. One with its partner inside the address stays, as the
// golden row with a_(b) shows.
INSTANTIATE_TEST_SUITE_P(Marks, BareLinkTrailingMark,
    testing::Values(TrailingMarkRow{"FullStop", "."}, TrailingMarkRow{"Comma", ","},
        TrailingMarkRow{"Semicolon", ";"}, TrailingMarkRow{"Colon", ":"}, TrailingMarkRow{"ExclamationMark", "!"},
        TrailingMarkRow{"QuestionMark", "?"}, TrailingMarkRow{"Apostrophe", "'"},
        TrailingMarkRow{"DoubleQuote", "\""}, TrailingMarkRow{"Asterisk", "*"}, TrailingMarkRow{"Underscore", "_"},
        TrailingMarkRow{"Tilde", "~"}, TrailingMarkRow{"UnopenedParenthesis", ")"},
        TrailingMarkRow{"UnopenedBracket", "]"}),
    test::RowName());

struct LongLineRow {
    std::string name;
    QString head;  // once at the start
    QString unit;  // then repeated to a megabyte
    QString tail;  // then once at the end
    size_t spansPerUnit;
    Lines endSpans;  // the spans of the head and the tail, in order
};

class NotesStylerLongLine : public testing::TestWithParam<LongLineRow> {};

TEST_P(NotesStylerLongLine, FinishesWithTheSpansOfAShortLine)
{
    const LongLineRow& row = GetParam();
    // The division rounds down, so the repeated part stays at or just under 1048576 units: "*a "
    // has 3 units and is repeated 349525 times. The unit must not be empty, or this divides by
    // zero.
    const qsizetype units = (1 << 20) / row.unit.size();
    const QString text = row.head + row.unit.repeated(units) + row.tail;
    std::vector<NotesSpan> spans;
    // Guards against work that grows with the square of the length. If each of the 349525
    // asterisks searched the rest of the line, that would be about 180 billion steps. The lambda
    // writes into the outer vector, which the checks below read.
    test::finishesWithin(std::chrono::seconds(60), "styling a line of " + row.name,
        [&] { spans = NotesStyler::spans(text, std::nullopt); });
    // Checks the repeated middle by count alone. For the row of links that is 31775 units x 6
    // spans plus 3 for the tail, or 190653. ASSERT stops the test here on a wrong count.
    ASSERT_EQ(spans.size(), row.spansPerUnit * size_t(units) + row.endSpans.size());
    Lines ends;
    // Picks the spans that start inside the head or reach into the tail. With an empty head no
    // location is below 0, and with an empty tail no valid span ends past the text, so that side
    // then adds nothing.
    for (size_t k = 0; k < spans.size(); ++k)
        if (spans[k].range.location < row.head.size() || spans[k].range.end() > text.size() - row.tail.size())
            ends.push_back(describe(text, spans[k]));
    EXPECT_EQ(ends, row.endSpans);
}

// In the asterisk and underscore rows a proper pair comes first, and it must still be found
// although none of the markers after it closes. In the parenthesis row the whole run of ")" is cut
// from the link. The last row is the one whose units do give spans, and its bold tail proves that
// styling reaches the end of the line.
INSTANTIATE_TEST_SUITE_P(Texts, NotesStylerLongLine,
    testing::Values(LongLineRow{"asterisks", "*b* ", "*a ", {}, 0, {"symbol '*'", "italic 'b'", "symbol '*'"}},
        LongLineRow{"underscores", "_b_ ", "_a ", {}, 0, {"symbol '_'", "italic 'b'", "symbol '_'"}},
        LongLineRow{"tildes", {}, "~~a ", {}, 0, {}}, LongLineRow{"open_brackets", {}, "[", "](", 0, {}},
        LongLineRow{"closing_parentheses", "https://e.com/a", ")", {}, 0, {"link(https://e.com/a) 'https://e.com/a'"}},
        LongLineRow{"links_and_bare_links", {}, "[a](https://e.com) https://e.com ", "**b**", 6,
            {"symbol '**'", "bold 'b'", "symbol '**'"}}),
    test::RowName());

TEST(NotesStyler, CountsPositionsInUtf16Units)
{
    // The emoji takes two units, so the bold span starts at 3.
    const QString text = QStringLiteral("\U0001F600 **b**");
    const std::vector<NotesSpan> spans = NotesStyler::spans(text, std::nullopt);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].range, (NotesRange{3, 2}));
    // The opening ** fills units 3 and 4, so the bold letter is unit 5. Counted in whole
    // characters it would be 4.
    EXPECT_EQ(spans[1].range, (NotesRange{5, 1}));
}

TEST(NotesStyler, EveryLineEndCountsAsALineBreak)
{
    for (const QString& end : {QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
             QString(QChar(0x85)), QString(QChar(0x2028)), QString(QChar(0x2029))}) {
        // A line end that went unseen would leave a single line, and "- b" would lose its list
        // spans. The heading must also stop at A, without the line end.
        const QString text = "# A" + end + "- b";
        // The message shows the last unit of the line end in hex, so the CR LF pair appears as a.
        EXPECT_EQ(styled(text), (Lines{"heading(1) '# A'", "symbol '# '", "listPrefix '- '", "symbol '-'"}))
            << "line end U+" << std::hex << int(end.back().unicode());
    }
}

TEST(NotesStyler, WalksLinesWithTheirTerminators)
{
    std::vector<std::pair<NotesRange, NotesRange>> seen;
    NotesStyler::forEachLine(QStringLiteral("ab\r\ncd\n"), [&](NotesRange line, NotesRange contents) {
        seen.emplace_back(line, contents);
        return true;
    });
    // The final line feed ends the second line and does not open a third, empty one.
    ASSERT_EQ(seen.size(), 2u);
    // The first range takes in the line end and the second leaves it out: "ab" with CR LF has 4
    // units, 2 of them content. The next line therefore starts at 4, with no gap between them.
    EXPECT_EQ(seen[0].first, (NotesRange{0, 4}));
    EXPECT_EQ(seen[0].second, (NotesRange{0, 2}));
    EXPECT_EQ(seen[1].first, (NotesRange{4, 3}));
    EXPECT_EQ(seen[1].second, (NotesRange{4, 2}));
}

TEST(NotesStyler, FenceBlocksCoverClosedBlocksOnly)
{
    const QString text = QStringLiteral("a\n```\ncode\n```\nb\n```\nopen");
    // The first two fence lines form a closed block; the third has no partner and so gives none.
    // The block runs through the line break after its closing fence.
    const std::vector<NotesRange> blocks = NotesStyler::fenceBlocks(text);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(text.mid(blocks[0].location, blocks[0].length), QStringLiteral("```\ncode\n```\n"));
    // Counts fence lines whether or not they are paired, so the unclosed third one is included.
    EXPECT_EQ(NotesStyler::fenceLineCount(text), 3);
    // A line of two units is never a fence line, however it looks.
    EXPECT_EQ(NotesStyler::fenceLineCount(QStringLiteral("``\n```")), 1);
}

TEST(NotesStyler, RestylesOnlyTheLinesTouched)
{
    const QString text = QStringLiteral("# One\n# Two\n# Three");
    // "# Two\n" is 6..12; a range ending exactly at 6 only touches line two.
    const auto firstOnly = NotesStyler::spans(text, std::nullopt, {0, 6});
    ASSERT_EQ(firstOnly.size(), 2u);
    // Two spans come back for a heading, the heading itself and its "# " symbol. The heading
    // covers 5 units, without the line break at position 5.
    EXPECT_EQ(firstOnly[0].range, (NotesRange{0, 5}));

    // Two units inside a line are enough to restyle that whole line. The ranges stay relative to
    // the full text, so the heading starts at 6 and not at 0.
    const auto second = NotesStyler::spans(text, std::nullopt, {7, 2});
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].range, (NotesRange{6, 5}));

    // A caret (empty range) restyles the line it sits in.
    const auto caret = NotesStyler::spans(text, std::nullopt, {14, 0});
    ASSERT_EQ(caret.size(), 2u);
    // "# Three" starts at 12 and has 7 units, so position 14 falls on its first letter.
    EXPECT_EQ(caret[0].range, (NotesRange{12, 7}));
}

TEST(NotesStyler, PartialRestyleStillKnowsCodeBlocks)
{
    const QString text = QStringLiteral("```\n# in code\n```");
    const auto spans = NotesStyler::spans(text, std::nullopt, {5, 1});
    ASSERT_EQ(spans.size(), 1u);
    // The range touches only the middle line, at 4 with 9 units. Seeing it as code and not as a
    // heading depends on the fences outside the range, so the fence search cannot be limited to
    // the lines being restyled. Those fence lines get no spans of their own here.
    EXPECT_EQ(spans[0], (NotesSpan{{4, 9}, NotesStyle::codeBlock()}));
}

TEST(NotesStyler, ProviderReachesTheFileReferenceParser)
{
    // For TickTick the label is the file name at the end of the path, c3.png; without a provider
    // the text in the brackets, "image", is used.
    EXPECT_EQ(styled("![image](a1b2/c3.png)", IntegrationProvider::TickTick),
        (Lines{"fileReference(c3.png, image) '![image](a1b2/c3.png)'"}));
    EXPECT_EQ(styled("![image](a1b2/c3.png)"), (Lines{"fileReference(image, image) '![image](a1b2/c3.png)'"}));
}

TEST(NotesStyler, StylesCompareByCaseAndPayload)
{
    EXPECT_EQ(NotesStyle::heading(2), NotesStyle::heading(2));
    EXPECT_NE(NotesStyle::heading(2), NotesStyle::heading(3));
    EXPECT_NE(NotesStyle::box(true), NotesStyle::box(false));
    EXPECT_NE(NotesStyle::bold(), NotesStyle::italic());
    EXPECT_NE(NotesStyle::link(QUrl("https://a")), NotesStyle::link(QUrl("https://b")));
    // Equal styles must hash alike, or QHash and QSet would miss them. Different styles may share
    // a hash, so no inequality is checked.
    EXPECT_EQ(qHash(NotesStyle::heading(2)), qHash(NotesStyle::heading(2)));
}

TEST(NotesStyler, OddTextNeverCrashes)
{
    // Holds brackets and escapes cut off by the end of the text, an escaped line break, a bare
    // scheme, a lone CR, fences with CR LF, and a high surrogate without its partner.
    for (const QString& text : {QStringLiteral("[](\n"), QStringLiteral("![\\"), QStringLiteral("`\\`"),
             QStringLiteral("\\"), QStringLiteral("***"), QStringLiteral("[\\\n](x)"), QStringLiteral("- [x]\r"),
             QString(QChar(0xD800)) + "**a**", QStringLiteral("mailto:"), QStringLiteral("```\r\n```\r\n")}) {
        const auto spans = NotesStyler::spans(text, std::nullopt);
        for (const NotesSpan& span : spans) {
            // Which spans come back does not matter here, and none at all is fine; each one just
            // has to lie within the text, so that its range can be applied.
            EXPECT_GE(span.range.location, 0);
            EXPECT_LE(span.range.end(), text.size());
        }
    }
}

}  // namespace
}  // namespace wendril
