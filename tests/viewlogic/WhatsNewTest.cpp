/*
 * Runs WhatsNew and UpdateNotice against tables of input and expected output. Release notes go
 * from Markdown through parse into entries, whose ids are hashes of their content; launchAction
 * compares such an id with the last seen one to choose between a banner, a silent record and
 * nothing. A single bullet line goes through render into styled runs, which then give HTML or
 * plain text. The cases share no state, so a new rule usually needs just one more table row.
 */
#include "viewlogic/WhatsNew.h"

#include "support/TestValues.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace wendril {
namespace {

using Kind = WhatsNewSection::Kind;
using Action = WhatsNew::LaunchAction;

// Leaves the name empty, which fits the known kinds; a section with a name of its own is built
// with other() below.
WhatsNewSection section(Kind kind, QStringList lines)
{
    return {kind, {}, std::move(lines)};
}

WhatsNewSection other(const QString& name, QStringList lines)
{
    return {Kind::Other, name, std::move(lines)};
}

struct ParseCase {
    std::string name;
    QString markdown;
    std::vector<WhatsNewEntry> entries;
};

// Two hashes open a release, three a section, and a dash with a plain space a bullet; other lines
// are ignored. Bullets with no section yet go to Improved. A blank "###" drops its bullets until
// the next section, a blank "##" drops everything until the next release, and a release left
// without bullets yields no entry. A comment must begin its line and swallows whole lines: in
// CommentOverLines even " and this", after the closing mark, is gone, while "- B" on the next line
// counts again.
const std::vector<ParseCase> parseCases = {
    {"OneRelease", "## 1.4\n### New\n- A\n- B\n", {WhatsNewEntry("1.4", {section(Kind::New, {"A", "B"})})}},
    {"BulletsBeforeASectionAreImproved", "## 1.4\n- A\n- B",
        {WhatsNewEntry("1.4", {section(Kind::Improved, {"A", "B"})})}},
    {"NoSpaceAfterTheHashes", "##1.4\n###Fixed\n- A", {WhatsNewEntry("1.4", {section(Kind::Fixed, {"A"})})}},
    {"KnownNamesIgnoreCase", "## 2\n### FIXED\n- A\n### fixed\n- B\n### Fixed\n- C",
        {WhatsNewEntry("2", {section(Kind::Fixed, {"A"}), section(Kind::Fixed, {"B"}), section(Kind::Fixed, {"C"})})}},
    {"OtherNamesAsWritten", "## 2\n### Under the Hood \n- A", {WhatsNewEntry("2", {other("Under the Hood", {"A"})})}},
    {"EmptySectionHeadingDropsItsBullets", "## 2\n### New\n- A\n###\n- dropped\n### Fixed\n- B",
        {WhatsNewEntry("2", {section(Kind::New, {"A"}), section(Kind::Fixed, {"B"})})}},
    {"DeeperHeadingsAndTitlesIgnored", "# Wendril\n## 2\n#### Deep\n- A\n##### x\n- B",
        {WhatsNewEntry("2", {section(Kind::Improved, {"A", "B"})})}},
    {"BeforeTheFirstRelease", "### New\n- early\n## 2\n- A", {WhatsNewEntry("2", {section(Kind::Improved, {"A"})})}},
    {"ReleaseWithoutHeading", "## 3\n- A\n##   \n### New\n- dropped\n## 2\n- B",
        {WhatsNewEntry("3", {section(Kind::Improved, {"A"})}), WhatsNewEntry("2", {section(Kind::Improved, {"B"})})}},
    {"ReleaseWithoutBulletsIsDropped", "## 3\n### New\n### Fixed\n-\n- \n## 2\n- B",
        {WhatsNewEntry("2", {section(Kind::Improved, {"B"})})}},
    {"CommentOverLines", "## 3\n- A\n<!-- hidden\n## 9\n### New\n- gone --> and this\n- B",
        {WhatsNewEntry("3", {section(Kind::Improved, {"A", "B"})})}},
    {"OneLineComment", "## 3\n  <!-- note -->\n- A", {WhatsNewEntry("3", {section(Kind::Improved, {"A"})})}},
    {"CommentMustBeginTheLine", "## 3\n- A <!-- not a comment\n- B",
        {WhatsNewEntry("3", {section(Kind::Improved, {"A <!-- not a comment", "B"})})}},
    {"NestedAndIndentedBullets", "## 3\n  - A\n\t- B  \n* star\n+ plus\n-no space\nparagraph",
        {WhatsNewEntry("3", {section(Kind::Improved, {"A", "B"})})}},
    {"EveryLineBreak", QStringLiteral("## 3\r\n- A\r- B\u2028- C\u0085- D\f- E\v- F\u2029- G"),
        {WhatsNewEntry("3", {section(Kind::Improved, {"A", "B", "C", "D", "E", "F", "G"})})}},
    {"OtherSpacesTrimmed", QStringLiteral("##\u00a01.4\u2003\n- \u00a0A\u3000\n-\u00a0not a bullet"),
        {WhatsNewEntry("1.4", {section(Kind::Improved, {"A"})})}},
    {"Empty", "", {}},
};

class WhatsNewParse : public testing::TestWithParam<ParseCase> {};

// Entries are compared whole and in order, so repeated sections must stay apart:
// KnownNamesIgnoreCase expects three Fixed sections with one bullet each, not one section with
// three.
TEST_P(WhatsNewParse, ReadsReleasesSectionsAndBullets)
{
    EXPECT_EQ(WhatsNew::parse(GetParam().markdown), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Table, WhatsNewParse, testing::ValuesIn(parseCases), test::RowName());

TEST(WhatsNew, IdIsTheStartOfTheSha256OfTheContent)
{
    // The hashed text is the heading, then for each section "### " with its label and its bullets
    // without dashes, joined by single line feeds with none at the end. Sixteen hex digits keep
    // the first 8 of the digest's 32 bytes.
    const WhatsNewEntry entry("1.4 — March", {section(Kind::New, {"A", "B"}), other("Pro", {"C"})});
    const QByteArray digest = QCryptographicHash::hash(
        QStringLiteral("1.4 — March\n### New\nA\nB\n### Pro\nC").toUtf8(), QCryptographicHash::Sha256);
    EXPECT_EQ(entry.id(), QString::fromLatin1(digest.toHex().left(16)));
    EXPECT_EQ(entry.id().size(), 16);
    EXPECT_EQ(entry.lines(), QStringList({"A", "B", "C"}));
}

TEST(WhatsNew, IdsFollowTheContentOfTheirReleaseOnly)
{
    const QString notes = "## 2\n### New\n- A\n## 1\n### Fixed\n- B";
    const auto first = WhatsNew::parse(notes);
    const auto again = WhatsNew::parse(notes);
    // Stops the test here if a release is missing, since the lines below index both entries.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first, again);
    EXPECT_NE(first[0].id(), first[1].id());

    const auto bulletChanged = WhatsNew::parse("## 2\n### New\n- A!\n## 1\n### Fixed\n- B");
    EXPECT_NE(bulletChanged[0].id(), first[0].id());
    EXPECT_EQ(bulletChanged[1].id(), first[1].id());

    // A known section is hashed by its label, not as typed, so "### NEW" gives the same id as "###
    // New". Correcting the case of such a heading therefore doesn't make notes look new.
    const auto caseChanged = WhatsNew::parse("## 2\n### NEW\n- A\n## 1\n### fixed\n- B");
    EXPECT_EQ(caseChanged[0].id(), first[0].id());
    EXPECT_EQ(caseChanged[1].id(), first[1].id());

    const auto kindChanged = WhatsNew::parse("## 2\n### Improved\n- A\n## 1\n### Fixed\n- B");
    EXPECT_NE(kindChanged[0].id(), first[0].id());
    const auto headingChanged = WhatsNew::parse("## 2.0\n### New\n- A\n## 1\n### Fixed\n- B");
    EXPECT_NE(headingChanged[0].id(), first[0].id());
}

TEST(WhatsNew, SectionLabels)
{
    EXPECT_EQ(section(Kind::New, {}).label(), "New");
    EXPECT_EQ(section(Kind::Improved, {}).label(), "Improved");
    EXPECT_EQ(section(Kind::Fixed, {}).label(), "Fixed");
    // Only a section of kind Other shows its name, and in the case it was written in.
    EXPECT_EQ(other("under the HOOD", {}).label(), "under the HOOD");
}

struct LaunchCase {
    std::string name;
    std::optional<QString> newest;
    std::optional<QString> lastSeen;
    bool hasRunBefore;
    Action action;
};

// The rows fix the order of the checks. Without notes, or when the newest id equals the last seen
// one, nothing happens, whatever hasRunBefore says. A different last seen id shows the banner.
// With no last seen id, hasRunBefore decides: true shows the banner, false only records the newest
// id, so "b" on a fresh install comes back as recordSilently("b").
const std::vector<LaunchCase> launchCases = {
    {"NoNotesFirstRun", std::nullopt, std::nullopt, false, Action::nothing()},
    {"NoNotesSeenBefore", std::nullopt, "a", true, Action::nothing()},
    {"AlreadySeen", "a", "a", true, Action::nothing()},
    {"AlreadySeenFirstRun", "a", "a", false, Action::nothing()},
    {"NewNotes", "b", "a", true, Action::showBanner()},
    {"NewNotesOddFirstRun", "b", "a", false, Action::showBanner()},
    {"NotesShippedForTheFirstTime", "b", std::nullopt, true, Action::showBanner()},
    {"FreshInstall", "b", std::nullopt, false, Action::recordSilently("b")},
    {"EmptyStoredIdFreshInstall", "b", "", false, Action::recordSilently("b")},
    {"EmptyStoredIdExistingUser", "b", "", true, Action::showBanner()},
};

class WhatsNewLaunch : public testing::TestWithParam<LaunchCase> {};

TEST_P(WhatsNewLaunch, DecidesTheBanner)
{
    const LaunchCase& c = GetParam();
    EXPECT_EQ(WhatsNew::launchAction(c.newest, c.lastSeen, c.hasRunBefore), c.action);
}

INSTANTIATE_TEST_SUITE_P(Table, WhatsNewLaunch, testing::ValuesIn(launchCases), test::RowName());

using Run = WhatsNew::StyledText::Run;

Run plain(const QString& text)
{
    return Run::plain(text);
}

// Each letter in styles sets one flag: i emphasis, b strong, c code, s strikethrough. Letters
// combine, so "ib" expects a single run that is both emphasised and strong.
Run styled(const QString& text, const char* styles, std::optional<QString> link = std::nullopt)
{
    Run run = Run::plain(text);
    const QString s = QString::fromLatin1(styles);
    run.emphasis = s.contains('i');
    run.strong = s.contains('b');
    run.code = s.contains('c');
    run.strikethrough = s.contains('s');
    run.link = link;
    return run;
}

struct RenderCase {
    std::string name;
    QString line;
    std::vector<Run> runs;
};

// Only inline marks are styled. Marks that would start a block in Markdown, such as "#", "-", "1."
// or a fence, stay in the text, yet inline marks after them still work: "> quoted *a*" gives plain
// "> quoted " and an emphasised "a". An unclosed mark stays as typed and doesn't split its run,
// and HTML tags are kept as text.
const std::vector<RenderCase> renderCases = {
    {"Plain", "Faster sync", {plain("Faster sync")}},
    {"Inline", "A *new* **bold** `code` ~~old~~ [site](https://wendril.app)",
        {plain("A "), styled("new", "i"), plain(" "), styled("bold", "b"), plain(" "), styled("code", "c"), plain(" "),
            styled("old", "s"), plain(" "), styled("site", "", "https://wendril.app")}},
    {"Nested", "***both*** _under_", {styled("both", "ib"), plain(" "), styled("under", "i")}},
    {"SpacesKept", "  two  spaces\tand tab ", {plain("  two  spaces\tand tab ")}},
    {"LineBreakKept", "one\ntwo", {plain("one\ntwo")}},
    {"HeadingIsText", "# not a heading", {plain("# not a heading")}},
    {"ListIsText", "- not a list", {plain("- not a list")}},
    {"OrderedListIsText", "1. first", {plain("1. first")}},
    {"QuoteIsText", "> quoted *a*", {plain("> quoted "), styled("a", "i")}},
    {"RuleIsText", "---", {plain("---")}},
    {"FenceIsText", "```", {plain("```")}},
    {"IndentIsNoCode", "        code?", {plain("        code?")}},
    {"ReferenceDefinitionIsText", "[a]: https://x.org", {plain("[a]: https://x.org")}},
    {"HtmlAsWritten", "<b>x</b> & y", {plain("<b>x</b> & y")}},
    {"Unclosed", "*open and `tick", {plain("*open and `tick")}},
    {"Empty", "", {}},
};

class WhatsNewRender : public testing::TestWithParam<RenderCase> {};

TEST_P(WhatsNewRender, StylesInlineMarkdownOnly)
{
    EXPECT_EQ(WhatsNew::render(GetParam().line).runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(Table, WhatsNewRender, testing::ValuesIn(renderCases), test::RowName());

// The pre-wrap style keeps runs of spaces visible, which HTML would otherwise collapse. Text must
// be escaped before the tags go round it, or "<i>" in a note would turn into markup.
TEST(WhatsNew, RenderedHtmlEscapesText)
{
    EXPECT_EQ(WhatsNew::render("a <i> & **b**\nc").toHtml(),
        "<span style=\"white-space: pre-wrap\">a &lt;i&gt; &amp; <b>b</b><br>c</span>");
    EXPECT_EQ(WhatsNew::render("**b** `c`").plainText(), "b c");
    // What the notes window draws: struck text struck, a link as a link to its address.
    EXPECT_EQ(WhatsNew::render("~~old~~ [site](https://wendril.app/?a=1&b=2)").toHtml(),
        "<span style=\"white-space: pre-wrap\"><s>old</s> <a href=\"https://wendril.app/?a=1&amp;b=2\">site</a></span>");
}

TEST(UpdateNotice, Sentences)
{
    // The version is trimmed before use, and one that is blank, null or absent gives the sentence
    // without a number.
    EXPECT_EQ(UpdateNotice::bannerTitle(QStringLiteral("  1.4.2\t")), "Wendril 1.4.2 is ready");
    EXPECT_EQ(UpdateNotice::bannerTitle(QStringLiteral("   ")), "A new version is ready");
    EXPECT_EQ(UpdateNotice::bannerTitle(QString()), "A new version is ready");
    EXPECT_EQ(UpdateNotice::bannerTitle(std::nullopt), "A new version is ready");
    EXPECT_EQ(UpdateNotice::upToDate, "Wendril is up to date.");
    EXPECT_EQ(UpdateNotice::checkFailed, "Couldn't check for updates.");
    EXPECT_EQ(UpdateNotice::checkFailedDetail, "Check your connection and try again.");
    EXPECT_EQ(UpdateNotice::installFailed, "Couldn't install the update.");
    EXPECT_EQ(UpdateNotice::installFailedDetail, QStringLiteral("Try Check for Updates\u2026 again later."));
    // The key is spelled out so that renaming it fails here: an id stored under the old key would
    // no longer be found.
    EXPECT_EQ(WhatsNew::lastSeenDefaultsKey, "whatsNewLastSeenId");
}

}  // namespace
}  // namespace wendril
