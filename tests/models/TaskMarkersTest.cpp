/*
 * Exercises the marker grammar: finding #action and @person markers in a text, hiding them for
 * display, and completing the one at a caret. Parsing and caret handling run from tables; the
 * other tests spell out single behaviours. For a completion, query finds the marker around the
 * caret and its result goes to insert with the same text, because the range it carries is an
 * offset into that text. Offsets count UTF-16 units.
 */
#include "models/TaskMarkers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    QStringList actions;
    QStringList people;
};

class TaskMarkersParse : public testing::TestWithParam<ParseCase> {};

TEST_P(TaskMarkersParse, FindsTheMarkersOfTheGrammar)
{
    const ParseCase& c = GetParam();
    const TaskMarkers markers = TaskMarkers::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(markers.actions, c.actions) << c.text;
    EXPECT_EQ(markers.people, c.people) << c.text;
}

const QStringList none;
// Dots and hyphens stay in a name when more of it follows: "#rev2.1." gives rev2.1 and "#a-.b"
// gives a-.b, but "#a-" gives a. Digits alone name a person, not an action, so "@2024" is found
// and "#2024" is not. "#plumber's" gives nothing rather than the shorter plumber. Of spellings
// that differ in case, the first is kept.
INSTANTIATE_TEST_SUITE_P(Table, TaskMarkersParse,
    testing::Values(ParseCase{"Plain", "plain title", none, none},
        ParseCase{"ActionAndPerson", "#call @Editor", {"call"}, {"Editor"}},
        ParseCase{"EmailAddress", "mail me at desk@example.com", none, none},
        ParseCase{"SigilInsideWords", "a#b and ##a and x/#y and 1#z", none, none},
        ParseCase{"InBrackets", "(#call) [@Editor] {#read}", {"call", "read"}, {"Editor"}},
        ParseCase{"OnALaterLine", "first line\n#errand", {"errand"}, none},
        ParseCase{"InsideLinks", "see https://host/page(#section) and www.Host.org/(@me)", none, none},
        ParseCase{"NotNames", "#plumber's #plumber\u2019s # # call #-x #2024 #1.2", none, none},
        ParseCase{"DigitsOnlyPerson", "@2024", none, {"2024"}},
        ParseCase{"TrailingPunctuation", "#rev2.1. #a- #a-.b #call-- #follow-up @team_lead",
            {"rev2.1", "a", "a-.b", "call", "follow-up"}, {"team_lead"}},
        ParseCase{"Adjacent", "#a#b @editor@plumber", {"a"}, {"editor"}},
        ParseCase{"CaseFolded", "#call #Call #CALL", {"call"}, none},
        ParseCase{"NonAscii", "#Café @Zoë", {"Café"}, {"Zoë"}},
        ParseCase{"RomanNumeralIsALetter", "#Ⅻ #²", {"Ⅻ"}, none},
        // Letters by the Other_Alphabetic property only.
        ParseCase{"CircledAndSquaredLetters", "#Ⓐ #ⓩb @\U0001F130 #\U0001F189", {"Ⓐ", "ⓩb", "\U0001F189"},
            {"\U0001F130"}}),
    test::RowName());

TEST(TaskMarkers, TokensCoverSigilAndName)
{
    const QString text = QStringLiteral("Ring #call @Editor");
    const TaskMarkers markers = TaskMarkers::parse(text);
    ASSERT_EQ(markers.tokens.size(), 2u);
    // The end of a range is exclusive, so end minus start is the length: "#call" covers 5 to 10,
    // "@Editor" 11 to 18.
    const auto covered = [&](const TaskMarkers::Token& t) { return text.mid(t.range.start, t.range.end - t.range.start); };
    EXPECT_EQ(covered(markers.tokens[0]), "#call");
    EXPECT_EQ(markers.tokens[0].kind, TaskMarkers::Kind::Action);
    EXPECT_EQ(covered(markers.tokens[1]), "@Editor");
    EXPECT_EQ(markers.tokens[1].key, "editor");
}

TEST(TaskMarkers, WaitingPersonIsTheFirstPersonWithTheWaitingAction)
{
    EXPECT_EQ(TaskMarkers::waitingAction, QStringLiteral("waiting"));
    EXPECT_EQ(TaskMarkers::suggestedActions,
        (QStringList{"waiting", "discuss", "call", "buy", "errand", "read", "schedule"}))
        << "the seven actions offered first, in this order";
    EXPECT_EQ(TaskMarkers::parse("Waiting on #waiting @Editor @Plumber").waitingPerson(), QString("Editor"));
    EXPECT_EQ(TaskMarkers::parse("@Editor #WAITING").waitingPerson(), QString("Editor"));
    EXPECT_EQ(TaskMarkers::parse("@Editor #call").waitingPerson(), std::nullopt);
    // Without a person there is nobody to wait for, yet the title still counts as waiting, so the
    // two calls answer different questions.
    EXPECT_EQ(TaskMarkers::parse("#waiting alone").waitingPerson(), std::nullopt);
    EXPECT_TRUE(TaskMarkers::parse("#waiting alone").hasWaiting());
}

TEST(TaskMarkers, DisplayTitleDropsMarkersAndClosesUpPunctuation)
{
    // A title without markers comes back untouched, spaces included; tidying starts once a marker
    // is removed. A matching bracket pair that held just a marker goes with it, though a space
    // before it can remain, as in "Call , then". In the last row the outer line breaks go, the
    // inner one stays and the tab becomes a space.
    const std::vector<std::pair<QString, QString>> cases = {
        {"  no  markers here ", "  no  markers here "},
        {"Call @Editor about the offer", "Call about the offer"},
        {"Ask @Plumber, then decide", "Ask, then decide"},
        {"#waiting @Editor: contract", ": contract"},
        {"Buy milk #errand.", "Buy milk."},
        {"Buy milk (#errand)", "Buy milk"},
        {"x ( #errand ) y", "x y"},
        {"Read [#later] soon", "Read soon"},
        {"Pay {@Ana} rent", "Pay rent"},
        {"Buy (#errand] now", "Buy (] now"},  // only a bracket's own pair goes with it
        {"Call @Editor (#call), then", "Call , then"},
        {"#call", ""},
        {"\n#call first\n\tsecond #x\n", "first\n second"},
    };
    for (const auto& [title, shown] : cases)
        EXPECT_EQ(TaskMarkers::displayTitle(title), shown) << title.toStdString();
}

TEST(TaskMarkers, QueryFindsTheMarkerBeingTyped)
{
    const QString text = QStringLiteral("see @Editor");
    // The prefix runs from the sigil to the caret at 7, but the range runs on to the end of the
    // name, 4 to 11. A completion thus replaces the whole word instead of leaving "itor" behind.
    const auto q = TaskMarkers::query(text, 7);  // after "@Ed"
    ASSERT_TRUE(q);
    EXPECT_EQ(q->kind, TaskMarkers::Kind::Person);
    EXPECT_EQ(q->prefix, "Ed");
    EXPECT_EQ(text.mid(q->range.start, q->range.end - q->range.start), "@Editor");
    const auto inserted = TaskMarkers::insert("Editorial", *q, text);
    EXPECT_EQ(inserted.text, "see @Editorial ");
    EXPECT_EQ(inserted.caretUTF16, inserted.text.size());

    // A sigil alone already counts as a marker being typed: its empty prefix is not the same as no
    // result.
    const auto bare = TaskMarkers::query("go #", 4);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->prefix, "");
    EXPECT_EQ(bare->range, (TaskMarkers::Range{3, 4}));

    EXPECT_FALSE(TaskMarkers::query("mail desk@exa", 13));
    EXPECT_FALSE(TaskMarkers::query("#call me", 8));
    EXPECT_FALSE(TaskMarkers::query("#call", 0));
    // A caret past the end, 6 in a text of five units, gives no result.
    EXPECT_FALSE(TaskMarkers::query("#call", 6));
    EXPECT_FALSE(TaskMarkers::query("https://h/(#sec", 15));
}

TEST(TaskMarkers, InsertDoesNotDoubleTheFollowingSpace)
{
    const QString text = QStringLiteral("#ca tomorrow");
    const auto q = TaskMarkers::query(text, 3);
    ASSERT_TRUE(q);
    // The space already there is reused and the caret moves past it, to offset 6.
    const auto inserted = TaskMarkers::insert("call", *q, text);
    EXPECT_EQ(inserted.text, "#call tomorrow");
    EXPECT_EQ(inserted.text.mid(inserted.caretUTF16), "tomorrow");

    const auto atEnd = TaskMarkers::insert("call", *TaskMarkers::query("#ca", 3), "#ca");
    EXPECT_EQ(atEnd.text, "#call ");
    EXPECT_EQ(atEnd.caretUTF16, 6);
}

TEST(TaskMarkers, NamesRunOverWholeUserPerceivedCharacters)
{
    // "e" with a combining accent is one character: the accent, no letter by
    // itself, must not cut the name short.
    const QString decomposed = QStringLiteral("#cafe\u0301 @Zoe\u0308");
    const TaskMarkers markers = TaskMarkers::parse(decomposed);
    EXPECT_EQ(markers.actions, QStringList({QStringLiteral("cafe\u0301")}));
    EXPECT_EQ(markers.people, QStringList({QStringLiteral("Zoe\u0308")}));

    const auto q = TaskMarkers::query(QStringLiteral("#cafe\u0301"), 6);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->prefix, QStringLiteral("cafe\u0301"));
    // The chosen name has its accent built into one unit, unlike the text it replaces, so the
    // caret must be counted from the inserted name.
    const auto inserted = TaskMarkers::insert(QStringLiteral("caf\u00e9s"), *q, QStringLiteral("#cafe\u0301"));
    EXPECT_EQ(inserted.caretUTF16, 7);  // "#", five letters and the space
}

// Typing at a caret and inserting a completion, with carets in UTF-16 units
// as the text views count them; "|" marks the caret in both texts.
struct CaretCase {
    std::string name;
    QString before;  // the text with the caret
    std::optional<QString> prefix;  // none: no marker is being typed
    QString replaced;               // the text the completion replaces
    QString chosen;
    QString after;  // the text with the caret after the insertion
};

class TaskMarkersCaret : public testing::TestWithParam<CaretCase> {};

TEST_P(TaskMarkersCaret, QueriesAndInsertsAtTheCaret)
{
    const CaretCase& c = GetParam();
    // Each row needs one bar in this text. Its index is the caret once the bar is taken out: "see
    // @Ed|itor" gives 7 and "see @Editor". The removal works on a copy because remove changes the
    // string in place.
    const qsizetype caret = c.before.indexOf(QLatin1Char('|'));
    const QString text = QString(c.before).remove(caret, 1);
    const auto query = TaskMarkers::query(text, caret);
    ASSERT_EQ(query.has_value(), c.prefix.has_value());
    // Rows that expect no marker end here; their last text has no bar to look for.
    if (!query)
        return;
    EXPECT_EQ(query->prefix, *c.prefix);
    EXPECT_EQ(text.mid(query->range.start, query->range.end - query->range.start), c.replaced);
    const auto inserted = TaskMarkers::insert(c.chosen, *query, text);
    const qsizetype expectedCaret = c.after.indexOf(QLatin1Char('|'));
    EXPECT_EQ(inserted.text, QString(c.after).remove(expectedCaret, 1));
    EXPECT_EQ(inserted.caretUTF16, expectedCaret);
}

// Just a space is reused after the marker; before a tab or a closing bracket a new one is put in.
// The hyphen of "#follow-" belongs to prefix and range here, although parse leaves trailing
// joiners out of a name. One emoji counts as two units, so in "AfterEmoji" the sigil is at 3 and
// the caret at 6.
INSTANTIATE_TEST_SUITE_P(Table, TaskMarkersCaret,
    testing::Values(CaretCase{"MiddleOfAName", "see @Ed|itor", "Ed", "@Editor", "Editorial", "see @Editorial |"},
        CaretCase{"RightAfterTheSigil", "go #|", "", "#", "call", "go #call |"},
        CaretCase{"SigilBeforeAWord", "go #|errand now", "", "#errand", "buy", "go #buy |now"},
        CaretCase{"SpaceNotDoubled", "#ca| tomorrow", "ca", "#ca", "call", "#call |tomorrow"},
        CaretCase{"OnlySpacesDropped", "#ca|\tnext", "ca", "#ca", "call", "#call |\tnext"},
        CaretCase{"AtTheEnd", "#ca|", "ca", "#ca", "call", "#call |"},
        CaretCase{"TrailingJoinersCovered", "#follow-|", "follow-", "#follow-", "follow-up", "#follow-up |"},
        CaretCase{"AfterAnOpeningBracket", "(#ca|)", "ca", "#ca", "call", "(#call |)"},
        CaretCase{"AfterEmoji", QStringLiteral("\U0001F4DE #ca| x"), "ca", "#ca", "call",
            QStringLiteral("\U0001F4DE #call |x")},
        CaretCase{"EmojiInserted", "@an|", "an", "@an", QStringLiteral("Ann\U0001F600"),
            QStringLiteral("@Ann\U0001F600 |")},
        CaretCase{"CombiningAccent", QStringLiteral("#cafe\u0301|"), QStringLiteral("cafe\u0301"),
            QStringLiteral("#cafe\u0301"), QStringLiteral("caf\u00e9s"), QStringLiteral("#caf\u00e9s |")},
        CaretCase{"NotAtAWordStart", "mail desk@exa|", std::nullopt, "", "", ""},
        CaretCase{"SpaceBetween", "#call me|", std::nullopt, "", "", ""},
        CaretCase{"AtTheStart", "|#call", std::nullopt, "", "", ""},
        CaretCase{"InsideALink", "https://h/(#sec|", std::nullopt, "", "", ""}),
    test::RowName());

TEST(TaskMarkers, MergedKeepsOwnTokensAndAddsOtherNames)
{
    const TaskMarkers title = TaskMarkers::parse("#call @Ann");
    const TaskMarkers notes = TaskMarkers::parse("#CALL #buy @Bob");
    const TaskMarkers both = title.merged(notes);
    // Tokens come from the title alone: their ranges are offsets into its text, and those of the
    // notes would point at the wrong characters.
    EXPECT_EQ(both.tokens, title.tokens);
    // "#CALL" matches the title's "#call" regardless of case and adds nothing, while "buy" is new
    // and goes behind the title's names.
    EXPECT_EQ(both.actions, QStringList({"call", "buy"}));
    EXPECT_EQ(both.people, QStringList({"Ann", "Bob"}));

    const TaskMarkers fromNotesOnly = TaskMarkers::empty.merged(notes);
    EXPECT_TRUE(fromNotesOnly.tokens.empty());
    EXPECT_EQ(fromNotesOnly.actions, notes.actions);
    EXPECT_EQ(title.merged(TaskMarkers::empty), title);
}

}  // namespace
}  // namespace wendril
