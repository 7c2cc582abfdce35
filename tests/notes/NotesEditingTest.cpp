/*
 * Runs table rows through three editing calls, toggleBox, newline and wrap, and compares the text
 * each edit would produce. The calls return an edit, not a new text, so the tests carry it out
 * with apply before comparing. toggleBox and newline may return no edit, and their rows state that
 * as an empty expected value. Positions count QString's UTF-16 units, and an edit's selection
 * refers to the text after the replacement.
 */
#include "notes/NotesEditing.h"

#include "notes/NotesPrinters.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wendril {

namespace {

// The text after an edit and the selected text (or "|" for a caret there).
struct Applied {
    QString text;
    QString selected;
};

// Replaces the edit's range in a copy, then reads the selection from the result, because its
// offsets count the inserted text. An edit without a selection leaves selected empty, while a
// caret gives "|@" and its position, so the two stay distinguishable.
Applied apply(const QString& text, const NotesEdit& edit)
{
    QString result = text;
    result.replace(edit.range.location, edit.range.length, edit.replacement);
    QString selected;
    if (edit.selection) {
        selected = edit.selection->length == 0 ? QStringLiteral("|@") + QString::number(edit.selection->location)
                                               : result.mid(edit.selection->location, edit.selection->length);
    }
    return {result, selected};
}

struct ToggleRow {
    std::string name;
    QString text;
    NotesRange box;
    // Empty means that toggleBox must refuse the box and return no edit.
    std::optional<QString> after;
};

class NotesEditingToggle : public testing::TestWithParam<ToggleRow> {};

TEST_P(NotesEditingToggle, TicksOrUnticksOnlyTheMark)
{
    const ToggleRow& row = GetParam();
    const auto edit = NotesEditing::toggleBox(row.text, row.box);
    // Stops on a mismatch, so that past the next check both optionals hold a value and may be
    // dereferenced.
    ASSERT_EQ(edit.has_value(), row.after.has_value());
    if (!edit)
        return;
    // The edit must touch one unit, the mark just after the opening bracket: a box at {2, 3} gives
    // the range {3, 1}.
    EXPECT_EQ(edit->range, (NotesRange{row.box.location + 1, 1}));
    EXPECT_EQ(edit->selection, std::nullopt);
    EXPECT_EQ(apply(row.text, *edit).text, *row.after);
}

// The refused rows cover a mark other than space or x, a box not three units long, one reaching
// past the text (2 + 3 is beyond the 4 units of "- [ "), a negative start and the wrong brackets.
INSTANTIATE_TEST_SUITE_P(Boxes, NotesEditingToggle,
    testing::Values(ToggleRow{"space_becomes_x", "- [ ] a", {2, 3}, QStringLiteral("- [x] a")},
        ToggleRow{"capital_x_becomes_space", "- [X] a", {2, 3}, QStringLiteral("- [ ] a")},
        ToggleRow{"small_x_becomes_space", "- [x] a", {2, 3}, QStringLiteral("- [ ] a")},
        ToggleRow{"dash_is_no_box", "- [-] a", {2, 3}, std::nullopt},
        ToggleRow{"two_units", "- [ ] a", {2, 2}, std::nullopt},
        ToggleRow{"past_the_end", "- [ ", {2, 3}, std::nullopt},
        ToggleRow{"negative_location", "[ ]", {-1, 3}, std::nullopt},
        ToggleRow{"not_brackets", "- ( ) a", {2, 3}, std::nullopt}),
    test::RowName());

struct NewlineRow {
    std::string name;
    QString text;
    NotesRange selection;
    std::optional<QString> after;  // the text after the edit, "|" standing for the new caret
};

class NotesEditingNewline : public testing::TestWithParam<NewlineRow> {};

TEST_P(NotesEditingNewline, ContinuesOrEndsTheList)
{
    const NewlineRow& row = GetParam();
    const auto edit = NotesEditing::newline(row.text, row.selection);
    ASSERT_EQ(edit.has_value(), row.after.has_value()) << (edit ? apply(row.text, *edit).text.toStdString() : "none");
    if (!edit)
        return;
    ASSERT_TRUE(edit->selection.has_value());
    ASSERT_EQ(edit->selection->length, 0);
    QString shown = apply(row.text, *edit).text;
    // Offsets are those of the edited text, so the caret sign goes in after the edit. For "- ab"
    // with the caret at 3, the result is "- a\n- b" with the caret at 6, shown as "- a\n- |b".
    shown.insert(edit->selection->location, u'|');
    EXPECT_EQ(shown, *row.after);
}

// A new item repeats indent, marker and spacing, counts a number up (9 to 10) and starts unticked.
// Return on an item without words removes its marker instead. The two fence rows share their text
// up to the caret at 10; only the closing fence turns the item into code. In caret_in_crlf, 7 lies
// between \r and \n, where no edit is given.
INSTANTIATE_TEST_SUITE_P(Returns, NotesEditingNewline,
    testing::Values(NewlineRow{"bullet_at_end", "- some words", {12, 0}, QStringLiteral("- some words\n- |")},
        NewlineRow{"ticked_task_indented", "  * [x] done", {12, 0}, QStringLiteral("  * [x] done\n  * [ ] |")},
        NewlineRow{"ticked_task_capital", "- [X] done", {10, 0}, QStringLiteral("- [X] done\n- [ ] |")},
        NewlineRow{"numbered_nine", "9. nine", {7, 0}, QStringLiteral("9. nine\n10. |")},
        NewlineRow{"numbered_parenthesis_spacing", " 3)  three", {10, 0}, QStringLiteral(" 3)  three\n 4)  |")},
        NewlineRow{"splits_the_item", "- ab", {3, 0}, QStringLiteral("- a\n- |b")},
        NewlineRow{"second_line", "x\n- a\ny", {5, 0}, QStringLiteral("x\n- a\n- |\ny")},
        NewlineRow{"empty_bullet_ends_list", "- a\n- ", {6, 0}, QStringLiteral("- a\n|")},
        NewlineRow{"empty_numbered_ends_list", "1. a\n2. \nb", {8, 0}, QStringLiteral("1. a\n|\nb")},
        NewlineRow{"empty_task_ends_list", "- [ ]  ", {7, 0}, QStringLiteral("|")},
        NewlineRow{"quote_is_plain", "> quoted", {8, 0}, std::nullopt},
        NewlineRow{"heading_is_plain", "# Title", {7, 0}, std::nullopt},
        NewlineRow{"paragraph_is_plain", "words", {5, 0}, std::nullopt},
        NewlineRow{"inside_code_block", "```\n- item\n```", {10, 0}, std::nullopt},
        NewlineRow{"after_a_code_block_continues", "```\nx\n```\n- item", {16, 0},
            QStringLiteral("```\nx\n```\n- item\n- |")},
        NewlineRow{"unclosed_fence_still_continues", "```\n- item", {10, 0}, QStringLiteral("```\n- item\n- |")},
        NewlineRow{"caret_in_marker", "- item", {1, 0}, std::nullopt},
        NewlineRow{"selection", "- item", {2, 2}, std::nullopt},
        NewlineRow{"caret_past_end", "- item", {7, 0}, std::nullopt},
        NewlineRow{"caret_in_crlf", "- item\r\nx", {7, 0}, std::nullopt},
        NewlineRow{"crlf_line", "- a\r\n- b", {8, 0}, QStringLiteral("- a\r\n- b\n- |")}),
    test::RowName());

struct WrapRow {
    std::string name;
    QString text;
    NotesRange selection;
    QString marker;
    QString after;
    QString selected;  // "|@n" for a caret at n
};

class NotesEditingWrap : public testing::TestWithParam<WrapRow> {};

TEST_P(NotesEditingWrap, WrapsEachLinesWords)
{
    const WrapRow& row = GetParam();
    // Unlike the other two calls, wrap returns a plain edit, so a selection with nothing to wrap
    // still needs one that leaves the text as it was.
    const NotesEdit edit = NotesEditing::wrap(row.text, row.selection, row.marker);
    const Applied applied = apply(row.text, edit);
    EXPECT_EQ(applied.text, row.after);
    EXPECT_EQ(applied.selected, row.selected);
}

// With words on one line, the new selection narrows to the words inside the markers: {1, 8} over "
// word  " ends as "word". Over several lines it covers the markers too. Wrapping again nests and
// doesn't unwrap, and a selected line ending stays outside the markers.
INSTANTIATE_TEST_SUITE_P(Selections, NotesEditingWrap,
    testing::Values(WrapRow{"caret_bold", "ab", {1, 0}, "**", "a****b", "|@3"},
        WrapRow{"one_line_keeps_spaces", "x  word  y", {1, 8}, "*", "x  *word*  y", "word"},
        WrapRow{"two_lines", "one\ntwo", {0, 7}, "*", "*one*\n*two*", "*one*\n*two*"},
        WrapRow{"blank_line_stays", "one\n \ntwo\n", {0, 10}, "**", "**one**\n \n**two**\n", "**one**\n \n**two**\n"},
        WrapRow{"only_blank_lines", "a\n \t\n\nb", {2, 4}, "*", "a\n \t\n\nb", " \t\n\n"},
        WrapRow{"already_wrapped_wraps_again", "*a*", {0, 3}, "*", "**a**", "*a*"},
        WrapRow{"one_line_and_terminator", "word\r\nnext", {0, 6}, "**", "**word**\r\nnext", "word"}),
    test::RowName());

}  // namespace
}  // namespace wendril
