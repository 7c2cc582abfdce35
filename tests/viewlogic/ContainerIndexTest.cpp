/*
 * Checks how filed tasks become the word statistics that suggestions are scored from. Text is
 * split into words and four-character grams, filings are posted as documents under their
 * container, and a weighted query turns those postings into a score per container. The index keeps
 * a project side and a pillar side, and one filing can teach both. The same sides hold the filing
 * dates from which the usage weight of a container is worked out.
 */
#include "viewlogic/ContainerIndex.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using Kind = SuggestionContainer::Kind;
using Normalisation = ContainerIndex::Postings::Normalisation;

// Fixed clock, also the default date of a filing. Frecency takes the current time as an argument,
// so the results don't depend on the day of the run.
const QDateTime now = utc(2026, 5, 10, 12, 0, 0);

SuggestionContainer pillar(const QString& id, const QString& name)
{
    return {id, Kind::Folder, name, std::nullopt, std::nullopt};
}

SuggestionContainer project(const QString& id, const QString& name, const QString& folderId, const QString& folderName)
{
    return {id, Kind::Project, name, folderId, folderName};
}

FiledTask filing(const QString& title, const QString& containerId, std::optional<QString> folderId = std::nullopt,
    const QDateTime& filedAt = now, std::optional<QString> notes = std::nullopt)
{
    return {title, std::move(notes), containerId, std::move(folderId), filedAt};
}

TEST(ContainerTextWords, RunsOfLettersAndNumbersWithALetter)
{
    // "2024" has no letter and "x" is a single character, so both drop out while "q3" stays. The
    // hyphen ends a word. Splitting lowercases and keeps repeats, as the two "café" below show.
    EXPECT_EQ(ContainerText::words("Q3 report 2024 x-ray"), (QStringList{"q3", "report", "ray"}));
    EXPECT_EQ(ContainerText::words("Ärzte & Café, café"), (QStringList{"ärzte", "café", "café"}));
    EXPECT_EQ(ContainerText::words("Cafe\u0301s"), QStringList{"cafe\u0301s"}) << "an accent stays with its letter";
    EXPECT_TRUE(ContainerText::words("1 2 3 ... !!").isEmpty());
}

TEST(ContainerTextGrams, FirstWindowsOfFourCharactersAtMostEight)
{
    // A word of n characters has n - 3 windows: three for "report", none for "ray".
    EXPECT_EQ(ContainerText::grams("report"), (QSet<QString>{"repo", "epor", "port"}));
    EXPECT_TRUE(ContainerText::grams("ray").isEmpty());
    EXPECT_EQ(ContainerText::grams("abcd"), QSet<QString>{"abcd"});
    // Twenty letters have 17 windows. The eighth starts at "h", so "hijk" is the last one kept.
    const QSet<QString> grams = ContainerText::grams("abcdefghijklmnopqrst");
    EXPECT_EQ(grams.size(), 8);
    EXPECT_TRUE(grams.contains("hijk"));
    EXPECT_FALSE(grams.contains("ijkl"));
    EXPECT_EQ(ContainerText::grams("aaaaaaaaaaaaaaaa"), QSet<QString>{"aaaa"}) << "repeats count once";
}

TEST(ContainerPostings, WorkedExample)
{
    // Ten documents in all: A gets four, two of them with "dentist", and B gets six.
    ContainerIndex::Postings postings;
    for (int i = 0; i < 2; ++i)
        postings.add({"dentist"}, "A");
    for (int i = 0; i < 2; ++i)
        postings.add({"teeth"}, "A");
    for (int i = 0; i < 6; ++i)
        postings.add({"meeting"}, "B");
    const std::map<QString, double> query = {{"dentist", 1}, {"call", 1}};

    // Coverage is the known share of the query's weight. "dentist" is in two of ten documents and
    // weighs ln(10 / 2.5 + 1) = 1.609; "call" is in none and weighs ln(21) = 3.045. That gives
    // 1.609 / 4.654 = 0.346.
    const auto whole = postings.scores(query, Normalisation::WholeQuery);
    ASSERT_EQ(whole.byContainer.keys(), QList<QString>{"A"});
    EXPECT_NEAR(whole.byContainer.value("A"), 0.154, 0.0005);
    EXPECT_NEAR(whole.coverage, 0.346, 0.0005);
    // Leaving the unknown "call" out of the divisor raises the score, and coverage links the two
    // modes: 0.444 * 0.346 = 0.154. Coverage itself is the same in both.
    const auto known = postings.scores(query, Normalisation::KnownTerms);
    EXPECT_NEAR(known.byContainer.value("A"), 0.444, 0.0005);
    EXPECT_NEAR(known.coverage, 0.346, 0.0005);
}

TEST(ContainerPostings, AContainerHoldingEveryDocumentScoresNothing)
{
    ContainerIndex::Postings postings;
    postings.add({"dentist"}, "A");
    postings.add({"dentist", "call"}, "A");
    // A has no rival here, so the word can't set it apart, and A gets no entry rather than a zero.
    // The word is still known, hence full coverage.
    const auto scores = postings.scores({{"dentist", 1}}, Normalisation::KnownTerms);
    EXPECT_TRUE(scores.byContainer.isEmpty());
    EXPECT_DOUBLE_EQ(scores.coverage, 1.0);
    EXPECT_EQ(ContainerIndex::Postings().scores({{"dentist", 1}}, Normalisation::WholeQuery).coverage, 0.0);
}

TEST(ContainerIndexBuild, AProjectFilingTeachesTheProjectAndItsPillar)
{
    // "gone" is the pillar of "orphan" but isn't in this list, so a filing there can teach the
    // project side alone.
    const std::vector<SuggestionContainer> containers = {pillar("home", "Home"), pillar("work", "Work"),
        project("garden", "Garden", "home", "Home"), project("orphan", "Side gig", "gone", "Gone pillar")};
    const ContainerIndex index(containers,
        {filing("Plant roses", "garden", QStringLiteral("home")), filing("Fix the sink", "home"),
            filing("Invoice client", "orphan", QStringLiteral("gone")), filing("2024 !!", "work"),
            filing("Unknown place", "elsewhere"), filing("Pay taxes", "nowhere", QStringLiteral("work"))});

    EXPECT_EQ(index.projectSide.tokens.documentCount, 2);
    EXPECT_EQ(index.projectSide.tokens.documentsByContainer.value("garden"), 1);
    EXPECT_EQ(index.projectSide.tokens.documentsByContainer.value("orphan"), 1);
    // The project's filing, the pillar's own, and a filing whose container is
    // unknown but whose pillar is known.
    EXPECT_EQ(index.folderSide.tokens.documentCount, 3);
    EXPECT_EQ(index.folderSide.tokens.documentsByContainer.value("home"), 2);
    EXPECT_EQ(index.folderSide.tokens.byTerm.value("roses").value("home"), 1);
    EXPECT_FALSE(index.folderSide.tokens.documentsByContainer.contains("gone"));
    // "Plant roses" is posted on both sides but counts once: 2 project documents + 3 pillar
    // documents - 1 shared = 4.
    EXPECT_EQ(index.historyCount, 4) << "the filing without a word and the unknown one taught nothing";
    EXPECT_EQ(index.nameWords.value("orphan"), (QStringList{"side", "gig"}));
    EXPECT_EQ(index.folderSide.grams.byTerm.value("rose").value("home"), 1);
}

TEST(ContainerIndexBuild, NameWordsKeepThreeCharactersOrMore)
{
    // "q4" is too short to keep. "nhs" would be long enough, so its absence shows that the second
    // name replaces the first instead of adding to it.
    const ContainerIndex index({pillar("a", "To do at the NHS"), pillar("a", "Q4 tax prep")}, {});
    EXPECT_EQ(index.nameWords.value("a"), (QStringList{"tax", "prep"})) << "the later container with an id stands";
}

TEST(ContainerIndexBuild, NotesCountForTheirFirst200Characters)
{
    // 195 letters, one blank and "near" make exactly 200 characters, so the cut falls right behind
    // "near".
    const QString notes = QString(195, QLatin1Char('x')) + QStringLiteral(" near faraway");
    const ContainerIndex index({pillar("p", "Pillar")}, {filing("Title", "p", std::nullopt, now, notes)});
    EXPECT_TRUE(index.folderSide.tokens.byTerm.contains("near"));
    EXPECT_FALSE(index.folderSide.tokens.byTerm.contains("faraway"));
}

TEST(ContainerIndexBuild, NoUsableHistoryLeavesEverythingEmpty)
{
    // A filing in an unknown container must leave the same state as no history, and both queries
    // must cope with it by returning nothing.
    for (const std::vector<FiledTask>& history :
        {std::vector<FiledTask>{}, std::vector<FiledTask>{filing("Plant roses", "elsewhere")}}) {
        const ContainerIndex index({pillar("home", "Home")}, history);
        EXPECT_EQ(index.historyCount, 0);
        EXPECT_TRUE(index.folderSide.tokens.scores({{"plant", 1}}, Normalisation::WholeQuery).byContainer.isEmpty());
        EXPECT_TRUE(index.folderSide.frecencies(now, 30).isEmpty());
    }
    EXPECT_TRUE(ContainerIndex::empty().containers.empty());
}

TEST(ContainerSideFrecency, DecaysByTheNaturalExponentialRelativeToTheLargest)
{
    ContainerIndex::Side side;
    // A filing weighs e^(-age / 30), so 30 is not a half-life: after 30 days 0.368 is left. "busy"
    // sums to 1.368, the largest, which divides all the others.
    side.filings["fresh"] = {now};
    side.filings["old"] = {now.addDays(-30)};
    side.filings["future"] = {now.addDays(3)};
    side.filings["busy"] = {now, now.addDays(-30)};
    const QHash<QString, double> frecencies = side.frecencies(now, 30);
    EXPECT_NEAR(frecencies.value("busy"), 1.0, 1e-9);
    EXPECT_NEAR(frecencies.value("fresh"), 1 / 1.368, 0.0005);
    EXPECT_NEAR(frecencies.value("old"), 0.368 / 1.368, 0.0005);
    EXPECT_NEAR(frecencies.value("future"), frecencies.value("fresh"), 1e-9) << "a date after now counts fully";
}

}  // namespace
}  // namespace wendril
