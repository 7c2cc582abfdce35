/*
 * Checks how one line of notes markdown is sorted into a block, which lines count as code fences,
 * and which link schemes are allowed. The first two are tables of lines run through parameterized
 * tests, where each line is judged alone, without any state from the lines before it. The rows sit
 * mostly in pairs around a limit, such as nine and ten digits or three and four spaces, so moving
 * a limit by one fails a row.
 */
#include "notes/NotesMarkdown.h"

#include "notes/NotesPrinters.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wendril::NotesMarkdown {

namespace {

// The expected block is built with the factory for its kind, for example task(indent, done,
// content) or numbered(indent, marker, content), so the indent and the marker are checked along
// with the text.
struct ClassifyRow {
    std::string name;
    QString line;
    Block expected;
};

class NotesMarkdownClassify : public testing::TestWithParam<ClassifyRow> {};

TEST_P(NotesMarkdownClassify, SortsTheLine)
{
    // When the blocks differ, the PrintTo overload for Block in NotesPrinters.h shows the kind,
    // level, indent, done flag, marker and content of both.
    EXPECT_EQ(classify(GetParam().line), GetParam().expected);
}

// U+00A0, the no-break space. A line of two of them must be blank, so blankness reaches beyond the
// ASCII space and the tab.
const QString nbsp = QString(QChar(0x00A0));

// Several lines fit more than one kind, and the rows fix which wins: "- - -" is a rule and not a
// bullet, while "- [ ]" with no space after the box is a bullet whose content is "[ ]". Rules and
// quotes stop being recognised after four spaces, and a heading already after two. A heading loses
// its trailing spaces but a bullet keeps them, and a quote drops just one space after its mark, so
// ">  Text" keeps " Text". A line that fits no kind stays a paragraph with its spaces intact.
INSTANTIATE_TEST_SUITE_P(Lines, NotesMarkdownClassify,
    testing::Values(
        ClassifyRow{"empty", "", Block::blank()},
        ClassifyRow{"spaces_and_tabs", " \t  \t", Block::blank()},
        ClassifyRow{"no_break_spaces", nbsp + nbsp, Block::blank()},
        ClassifyRow{"heading_trims_trailing_spaces", "# Word  ", Block::heading(1, "Word")},
        ClassifyRow{"heading_without_text", "# ", Block::heading(1, "")},
        ClassifyRow{"heading_level_six_with_tab", "######\tSix", Block::heading(6, "Six")},
        ClassifyRow{"hash_glued_to_word", "#Word", Block::paragraph("#Word")},
        ClassifyRow{"seven_hashes", "####### Word", Block::paragraph("####### Word")},
        ClassifyRow{"indented_heading", "  # Word", Block::paragraph("  # Word")},
        ClassifyRow{"rule_hyphens", "---", Block::rule()},
        ClassifyRow{"rule_asterisks", "***", Block::rule()},
        ClassifyRow{"rule_underscores", "___", Block::rule()},
        ClassifyRow{"rule_spaced_hyphens", "- - -", Block::rule()},
        ClassifyRow{"rule_after_three_spaces", "   ---", Block::rule()},
        ClassifyRow{"rule_after_four_spaces", "    ---", Block::paragraph("    ---")},
        ClassifyRow{"hyphens_then_letter", "---a", Block::paragraph("---a")},
        ClassifyRow{"task_open", "- [ ] Buy milk", Block::task("", false, "Buy milk")},
        ClassifyRow{"task_done_capital", "- [X] Buy milk", Block::task("", true, "Buy milk")},
        ClassifyRow{"task_indented_asterisk", "  * [x] Done", Block::task("  ", true, "Done")},
        ClassifyRow{"box_without_space_after_is_bullet", "- [ ]", Block::bullet("", "[ ]")},
        ClassifyRow{"task_with_empty_content", "- [ ] ", Block::task("", false, "")},
        ClassifyRow{"lone_hyphen", "-", Block::paragraph("-")},
        ClassifyRow{"hyphen_space", "- ", Block::bullet("", "")},
        ClassifyRow{"tab_plus_bullet", "\t+ Text", Block::bullet("\t", "Text")},
        ClassifyRow{"bullet_content_untrimmed", "- Text  ", Block::bullet("", "Text  ")},
        ClassifyRow{"numbered_full_stop", "1. Text", Block::numbered("", "1.", "Text")},
        ClassifyRow{"numbered_parenthesis", "12) Text", Block::numbered("", "12)", "Text")},
        ClassifyRow{"numbered_nine_digits", "123456789. Text", Block::numbered("", "123456789.", "Text")},
        ClassifyRow{"numbered_ten_digits", "1234567890. Text", Block::paragraph("1234567890. Text")},
        ClassifyRow{"numbered_without_text", "1.", Block::paragraph("1.")},
        ClassifyRow{"numbered_indented", "   3. Text", Block::numbered("   ", "3.", "Text")},
        ClassifyRow{"lone_quote", ">", Block::quote("")},
        ClassifyRow{"quote_glued", ">Text", Block::quote("Text")},
        ClassifyRow{"quote_one_space", "> Text", Block::quote("Text")},
        ClassifyRow{"quote_two_spaces", ">  Text", Block::quote(" Text")},
        ClassifyRow{"quote_after_four_spaces", "    > Text", Block::paragraph("    > Text")},
        ClassifyRow{"triple_asterisk_emphasis", "***word***", Block::paragraph("***word***")},
        ClassifyRow{"double_underscore_emphasis", "__word__", Block::paragraph("__word__")},
        ClassifyRow{"plain_prose", "Just words", Block::paragraph("Just words")},
        ClassifyRow{"paragraph_keeps_spaces", "  text  ", Block::paragraph("  text  ")},
        // No pattern's "." crosses a line-break character inside the line.
        ClassifyRow{"bullet_with_form_feed", "- a\u000Cb", Block::paragraph("- a\u000Cb")},
        ClassifyRow{"heading_with_vertical_tab", "# a\u000Bb", Block::paragraph("# a\u000Bb")},
        ClassifyRow{"task_with_next_line", "- [ ] a\u0085b", Block::paragraph("- [ ] a\u0085b")},
        ClassifyRow{"numbered_with_line_separator", "1. a\u2028b", Block::paragraph("1. a\u2028b")},
        ClassifyRow{"quote_with_paragraph_separator", "> a\u2029b", Block::paragraph("> a\u2029b")}),
    test::RowName());

// The flag answers only whether the line looks like a fence; it does not say whether the fence
// opens or closes a block.
struct FenceRow {
    std::string name;
    QString line;
    bool fence;
};

class NotesMarkdownFence : public testing::TestWithParam<FenceRow> {};

TEST_P(NotesMarkdownFence, RecognisesFenceLines)
{
    EXPECT_EQ(isFence(GetParam().line), GetParam().fence);
}

// A fence needs at least three backticks after no more than three spaces, and a tab does not stand
// in for those spaces. Text such as "swift" may follow the backticks, but a line separator or a
// next-line character in it disqualifies the line.
INSTANTIATE_TEST_SUITE_P(Lines, NotesMarkdownFence,
    testing::Values(FenceRow{"three_backticks", "```", true},
        FenceRow{"with_info_string", "```swift", true},
        FenceRow{"more_backticks", "`````", true},
        FenceRow{"after_three_spaces", "   ```", true},
        FenceRow{"after_four_spaces", "    ```", false},
        FenceRow{"after_tab", "\t```", false},
        FenceRow{"two_backticks", "``", false},
        FenceRow{"holding_a_line_break", "```a\u2028b", false},
        FenceRow{"holding_a_next_line", QStringLiteral("```a") + QChar(0x85), false}),
    test::RowName());

TEST(NotesMarkdown, AllowsOnlyWebAndMailLinks)
{
    // Compares the whole set, so an added scheme fails as surely as a lost one. The parentheses
    // around the set keep the preprocessor from splitting the macro's argument at the commas in
    // the braces.
    EXPECT_EQ(allowedLinkSchemes(), (QSet<QString>{"http", "https", "mailto"}));
}

}  // namespace
}  // namespace wendril::NotesMarkdown
