/*
 * Checks how a reference line for a stored file is built and where it lands in a note. The first
 * tests cover label escaping, link checks and the line's form for each provider; the later ones
 * cover placing that line at an anchor or at the end, and moving positions past a replacement. The
 * placement tests use the bare text "L" as the line, so they don't depend on how a real line
 * looks. Ranges are a location and a length.
 */
#include "notes/NotesFileInsertion.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

using namespace wendril;
using namespace wendril::NotesFileInsertion;

namespace {

// Builds a file from the fields the rows vary: provider, reference, url and id. The default id has
// capitals, so a row with the app's own link also shows the lowercasing, F00D-1 becoming f00d-1.
UploadedFile stored(std::optional<QString> integrationType, std::optional<QString> reference,
    std::optional<QString> url, const QString& id = QStringLiteral("F00D-1"))
{
    return UploadedFile{id, QStringLiteral("x.bin"), {}, {}, std::move(integrationType), std::move(reference),
        std::move(url)};
}

struct ProviderLineCase {
    std::string name;
    UploadedFile file;
    bool isImage;
    // Empty means that no line can be made for this file.
    std::optional<QString> expected;
};

class ProviderReferenceLine : public ::testing::TestWithParam<ProviderLineCase> {};

const QString linearFile = QStringLiteral("https://uploads.linear.app/a1/b2/report.pdf");

}  // namespace

TEST(NotesFileInsertion, EscapeLabelEscapesMarkupAndFoldsEachLineBreakToOneSpace)
{
    // The pair \r\n folds to one space, not two.
    EXPECT_EQ(escapeLabel(QStringLiteral("a\rb\nc\r\nd")), QStringLiteral("a b c d"));
    // The backslash, closing bracket and backtick each gain a backslash; the opening bracket stays
    // as it is.
    EXPECT_EQ(escapeLabel(QStringLiteral("a\\b]c`d[e")), QStringLiteral("a\\\\b\\]c\\`d[e"));
    // In this order the two characters are separate breaks, so they give two spaces.
    EXPECT_EQ(escapeLabel(QStringLiteral("\n\r")), QStringLiteral("  "));
    EXPECT_EQ(escapeLabel(QString()), QString());
}

TEST(NotesFileInsertion, AppReferenceLineCarriesTheIdInLowercase)
{
    EXPECT_EQ(referenceLine(QStringLiteral("photo.png"), QStringLiteral("ABCDEF12-0000-4000-8000-00000000000A"), true),
        QStringLiteral("![photo.png](wendrilapp://file/abcdef12-0000-4000-8000-00000000000a)"));
    // The label is escaped on the way in, as a bare closing bracket would end it early.
    EXPECT_EQ(referenceLine(QStringLiteral("a]b"), QStringLiteral("id"), false),
        QStringLiteral("[a\\]b](wendrilapp://file/id)"));
}

TEST(NotesFileInsertion, LinkSafetyRefusesEmptySpacesBreaksParenthesesAndAngles)
{
    EXPECT_TRUE(isLinkSafe(QStringLiteral("https://a.b/c?d=e#f")));
    // Whitespace is refused beyond ASCII too: the last two entries hold a line separator and a
    // no-break space.
    for (const QString& unsafe : {QString(), QStringLiteral("a b"), QStringLiteral("a\tb"), QStringLiteral("a\nb"),
             QStringLiteral("a(b"), QStringLiteral("a)b"), QStringLiteral("a<b"), QStringLiteral("a>b"),
             QStringLiteral("a\u2028b"), QStringLiteral("a\u00a0b")})
        EXPECT_FALSE(isLinkSafe(unsafe)) << unsafe.toStdString();
}

TEST_P(ProviderReferenceLine, FollowsTheProvidersLinkForm)
{
    const ProviderLineCase& row = GetParam();
    // The label comes from the name passed here, not from the "x.bin" inside the file, and its
    // parentheses stay unescaped.
    EXPECT_EQ(referenceLine(row.file, QStringLiteral("report (1).pdf"), row.isImage), row.expected);
}

// For linear, the rows with both a reference and a url expect the reference; a url alone works on
// the upload host over https. A destination with a space, a parenthesis or no host ("https:/path")
// gives no line. For ticktick the label is a fixed "file" or "image", the exclamation mark is
// there even for a document, and a full url as reference is refused.
INSTANTIATE_TEST_SUITE_P(Rows, ProviderReferenceLine,
    ::testing::Values(
        ProviderLineCase{"no_provider_app_line", stored({}, QStringLiteral("r"), QStringLiteral("u")), false,
            QStringLiteral("[report (1).pdf](wendrilapp://file/f00d-1)")},
        ProviderLineCase{"linear_url_on_upload_host", stored(QStringLiteral("linear"), {}, linearFile), false,
            QStringLiteral("[report (1).pdf](") + linearFile + QStringLiteral(")")},
        ProviderLineCase{"linear_upload_host_in_capitals_prefers_reference",
            stored(QStringLiteral("linear"), QStringLiteral("https://linear.app/i/1"),
                QStringLiteral("https://UPLOADS.LINEAR.APP/x.png")),
            true, QStringLiteral("![report (1).pdf](https://linear.app/i/1)")},
        ProviderLineCase{"linear_url_on_other_host_without_reference",
            stored(QStringLiteral("linear"), {}, QStringLiteral("https://cdn.linear.app/x.pdf")), false, std::nullopt},
        ProviderLineCase{"linear_reference_used_when_url_elsewhere",
            stored(QStringLiteral("linear"), QStringLiteral("https://linear.app/r"), QStringLiteral("https://e.x/y")),
            false, QStringLiteral("[report (1).pdf](https://linear.app/r)")},
        ProviderLineCase{"linear_http_refused",
            stored(QStringLiteral("linear"), {}, QStringLiteral("http://uploads.linear.app/x.pdf")), false,
            std::nullopt},
        ProviderLineCase{"linear_destination_with_space",
            stored(QStringLiteral("linear"), QStringLiteral("https://linear.app/a b"), {}), false, std::nullopt},
        ProviderLineCase{"linear_destination_with_parenthesis",
            stored(QStringLiteral("linear"), QStringLiteral("https://linear.app/a(b)"), {}), false, std::nullopt},
        ProviderLineCase{"linear_destination_without_host",
            stored(QStringLiteral("linear"), QStringLiteral("https:/path"), {}), false, std::nullopt},
        ProviderLineCase{"ticktick_document", stored(QStringLiteral("ticktick"), QStringLiteral("a1b2/c3.pdf"), {}),
            false, QStringLiteral("![file](a1b2/c3.pdf)")},
        ProviderLineCase{"ticktick_picture", stored(QStringLiteral("ticktick"), QStringLiteral("a1b2/c3.png"), {}),
            true, QStringLiteral("![image](a1b2/c3.png)")},
        ProviderLineCase{"ticktick_full_url_refused",
            stored(QStringLiteral("ticktick"), QStringLiteral("https://ticktick.com/a.png"), {}), true, std::nullopt},
        ProviderLineCase{"ticktick_without_reference", stored(QStringLiteral("ticktick"), {}, {}), true, std::nullopt},
        ProviderLineCase{"todoist", stored(QStringLiteral("todoist"), QStringLiteral("r"), linearFile), false,
            std::nullopt},
        ProviderLineCase{"trello", stored(QStringLiteral("trello"), QStringLiteral("r"), {}), false, std::nullopt},
        ProviderLineCase{"things", stored(QStringLiteral("things"), QStringLiteral("r"), {}), false, std::nullopt},
        ProviderLineCase{"google_calendar", stored(QStringLiteral("google_calendar"), QStringLiteral("r"), {}), false,
            std::nullopt},
        ProviderLineCase{"unknown_provider", stored(QStringLiteral("dropbox"), QStringLiteral("r"), {}), false,
            std::nullopt}),
    test::RowName());

struct InsertCase {
    std::string name;
    QString text;
    // May lie outside the text; the rows with -4 and 40 expect it to be pulled to the nearest end.
    qsizetype anchor;
    Range selection;
    // Holds the edit with the selection it leaves, then the range of the line itself, both counted
    // in the text after the insertion.
    Placement expected;
};

class InsertReferenceLine : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertReferenceLine, PlacesTheLineOnItsOwnAndCarriesTheSelection)
{
    const InsertCase& row = GetParam();
    const Placement placement = insert(QStringLiteral("L"), row.text, row.anchor, row.selection);
    EXPECT_EQ(placement, row.expected);
    QString after = row.text;
    // Inserting is enough here, because the expected edits all have a range of length 0 and remove
    // nothing.
    after.insert(placement.edit.range.location, placement.edit.replacement);
    // Ties the line range to the real result: it must cover the line without the breaks added
    // around it.
    EXPECT_EQ(after.mid(placement.lineRange.location, placement.lineRange.length), QStringLiteral("L"));
}

// Breaks are added just where the line would otherwise touch other text. In "abcd" at 2 the insert
// is "\nL\n", three units, so the line sits at 3. A caret at 2 moves to 5, a selection {1, 2}
// spanning the point grows to {1, 5}, and {0, 2}, which ends there, is kept. A paragraph separator
// counts as a line break.
INSTANTIATE_TEST_SUITE_P(Rows, InsertReferenceLine,
    ::testing::Values(
        InsertCase{"empty_text", QString(), 0, {0, 0}, {{{0, 0}, QStringLiteral("L"), Range{1, 0}}, {0, 1}}},
        InsertCase{"middle_of_line", QStringLiteral("abcd"), 2, {0, 0},
            {{{2, 0}, QStringLiteral("\nL\n"), Range{0, 0}}, {3, 1}}},
        InsertCase{"empty_last_line", QStringLiteral("ab\n"), 3, {3, 0}, {{{3, 0}, QStringLiteral("L"), Range{4, 0}}, {3, 1}}},
        InsertCase{"before_a_line_start", QStringLiteral("ab\ncd"), 3, {0, 1},
            {{{3, 0}, QStringLiteral("L\n"), Range{0, 1}}, {3, 1}}},
        InsertCase{"after_a_paragraph_separator", QStringLiteral("ab\u2029"), 3, {0, 0},
            {{{3, 0}, QStringLiteral("L"), Range{0, 0}}, {3, 1}}},
        InsertCase{"negative_anchor", QStringLiteral("ab"), -4, {1, 0},
            {{{0, 0}, QStringLiteral("L\n"), Range{3, 0}}, {0, 1}}},
        InsertCase{"anchor_past_end", QStringLiteral("ab"), 40, {1, 0},
            {{{2, 0}, QStringLiteral("\nL"), Range{1, 0}}, {3, 1}}},
        InsertCase{"caret_at_point_moves_after", QStringLiteral("abcd"), 2, {2, 0},
            {{{2, 0}, QStringLiteral("\nL\n"), Range{5, 0}}, {3, 1}}},
        InsertCase{"selection_spanning_point_grows", QStringLiteral("abcd"), 2, {1, 2},
            {{{2, 0}, QStringLiteral("\nL\n"), Range{1, 5}}, {3, 1}}},
        InsertCase{"selection_ending_at_point_kept", QStringLiteral("abcd"), 2, {0, 2},
            {{{2, 0}, QStringLiteral("\nL\n"), Range{0, 2}}, {3, 1}}}),
    test::RowName());

TEST(NotesFileInsertion, ShiftKeepsMovesIntoOrAcrossTheReplacement)
{
    // The replaced range covers 10 and 11, and the third argument is the length of the new text. A
    // position inside, 11, falls back to the start at 10, while the end, 12, moves by 7 - 2 to 17.
    // With a length of 0, 20 moves back to 18.
    const Range replaced{10, 2};
    EXPECT_EQ(shift(5, replaced, 7), 5);
    EXPECT_EQ(shift(10, replaced, 7), 10);
    EXPECT_EQ(shift(11, replaced, 7), 10);
    EXPECT_EQ(shift(12, replaced, 7), 17);
    EXPECT_EQ(shift(20, replaced, 0), 18);
}

TEST(NotesFileInsertion, AppendingPutsTheLineOnALastLineOfItsOwn)
{
    // An empty text gets no leading break. A text already ending in \n or \r gets no second one.
    EXPECT_EQ(appending(QStringLiteral("L"), QString()), QStringLiteral("L"));
    EXPECT_EQ(appending(QStringLiteral("L"), QStringLiteral("a\n")), QStringLiteral("a\nL"));
    EXPECT_EQ(appending(QStringLiteral("L"), QStringLiteral("a\r")), QStringLiteral("a\rL"));
    EXPECT_EQ(appending(QStringLiteral("L"), QStringLiteral("a")), QStringLiteral("a\nL"));
}
