/*
 * Checks the way from a task's text to the containers offered for it. The text becomes a weighted
 * query, the index and the container names give evidence, and ranking orders the candidates by a
 * score in which frecency also plays a part. A pillar then gives way to a strong project of its
 * own, and the selection step decides whether a candidate may lead and which others may accompany
 * it. Some tests run the whole chain through rank, others feed one step with hand-made entries to
 * reach exact limits.
 */
#include "viewlogic/ContainerSuggester.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using test::utc;
using Kind = SuggestionContainer::Kind;
using namespace ContainerSuggester;

// Passed to rank explicitly and used as the default filing date, so a filing has age zero unless a
// test says otherwise.
const QDateTime now = utc(2026, 5, 10, 12, 0, 0);

SuggestionContainer pillar(const QString& id, const QString& name)
{
    return {id, Kind::Folder, name, std::nullopt, std::nullopt};
}

// The pillar name is made up from the id ("Pillar home"), so it differs from the name the pillar
// itself has in these tests.
SuggestionContainer project(const QString& id, const QString& name, const QString& folderId)
{
    return {id, Kind::Project, name, folderId, QStringLiteral("Pillar ") + folderId};
}

FiledTask filing(const QString& title, const QString& containerId, std::optional<QString> folderId = std::nullopt,
    const QDateTime& filedAt = now)
{
    return {title, std::nullopt, containerId, std::move(folderId), filedAt};
}

QStringList ids(const std::vector<ContainerSuggestion>& entries)
{
    QStringList result;
    for (const ContainerSuggestion& entry : entries)
        result << entry.container.id;
    return result;
}

// A negative score stands for "same as the evidence". Tests pass a score of their own when the
// order by score has to differ from the order by evidence.
ContainerSuggestion entry(const SuggestionContainer& container, double evidence, double score = -1)
{
    return {container, score < 0 ? evidence : score, evidence, false};
}

TEST(ContainerQuery, TitleWordsWeighOneAndTheDescriptionLess)
{
    // "dentist" is in both texts and keeps the title's 1.0; the weights are not added up to 1.5.
    // Grams take over the weight of their word in the same way.
    const Query query("Call dentist", QStringLiteral("dentist appointment on Friday"), Weights::standard());
    EXPECT_EQ(query.words.at("dentist"), 1.0);
    EXPECT_EQ(query.words.at("appointment"), 0.5);
    EXPECT_EQ(query.grams.at("appo"), 0.5);
    EXPECT_EQ(query.grams.at("dent"), 1.0);
    EXPECT_EQ(query.titleWords, (QSet<QString>{"call", "dentist"}));

    // With weight zero the description's words are left out altogether, not stored with a zero.
    Weights noDescription;
    noDescription.descriptionWordWeight = 0;
    EXPECT_FALSE(Query("Call", QStringLiteral("appointment"), noDescription).words.contains("appointment"));
    // The cut is made before the text is split, so it can fall inside a word: six characters of
    // "dentist" leave "dentis".
    Weights shortDescription;
    shortDescription.descriptionPrefix = 6;
    EXPECT_EQ(Query("Call", QStringLiteral("dentist appointment"), shortDescription).words.count("dentis"), 1u);
}

TEST(ContainerRank, NoWordsNoResult)
{
    const ContainerIndex index({pillar("p", "Home")}, {filing("Fix sink", "p")});
    // Neither text holds a word with a letter, so the result equals a default one although the
    // index has learned something. The next check is the reverse: good words, but an empty index.
    const ContainerSuggestionResult result = rank("2024 !!", QStringLiteral("..."), index, now);
    EXPECT_EQ(result, ContainerSuggestionResult{});
    EXPECT_EQ(rank("Fix sink", std::nullopt, ContainerIndex::empty(), now), ContainerSuggestionResult{});
}

TEST(ContainerRank, ANamedPillarIsConfidentOnlyWhenItsSideHasFilings)
{
    // The one filing belongs to "work" and shares no word with the title. It is needed all the
    // same, because names count on a side only once that side has a filing.
    const ContainerIndex learned({pillar("garden", "Garden"), pillar("work", "Work")}, {filing("Quarterly report", "work")});
    const ContainerSuggestionResult result = rank("Garden", std::nullopt, learned, now);
    ASSERT_EQ(ids(result.ranked), QStringList{"garden"});
    EXPECT_NEAR(result.ranked[0].evidence, 0.4, 1e-9);
    EXPECT_TRUE(result.ranked[0].namesContainer);
    EXPECT_TRUE(result.isConfident);
    EXPECT_EQ(ids(result.suggestions), QStringList{"garden"});
    // With a single candidate the margin is its whole evidence, 0.4 - 0. Without candidates it is
    // 0, as checked below.
    EXPECT_NEAR(result.margin(), 0.4, 1e-9);

    const ContainerIndex unlearned({pillar("garden", "Garden"), pillar("work", "Work")}, {});
    const ContainerSuggestionResult none = rank("Garden", std::nullopt, unlearned, now);
    EXPECT_TRUE(none.ranked.empty());
    EXPECT_FALSE(none.isConfident);
    EXPECT_EQ(none.margin(), 0.0);
}

TEST(ContainerNameScore, LongCommonPrefixesName)
{
    // One filing with an unrelated word, so that no name in the table loses weight for being
    // common.
    ContainerIndex::Postings postings;
    postings.add({"other"}, "x");
    struct Row {
        const char* name;
        const char* title;
        bool names;
    };
    // The length of the shared beginning doesn't decide alone. "plan" and "plans" share four
    // letters and match, while "home" and "homework" also share four and don't. "accounting" and
    // "accountability" share seven and still fail. "finance" and "financial" match although
    // neither contains the other.
    for (const Row& row : {Row{"garden", "gardening tools", true}, Row{"finance", "financial plan", true},
             Row{"home", "homework sheet", false}, Row{"home", "home sweet", true}, Row{"taxes", "tax forms", false},
             Row{"plan", "plans due", true}, Row{"accounting", "accountability", false}}) {
        const Query query(QString::fromUtf8(row.title), std::nullopt, Weights::standard());
        EXPECT_EQ(nameScore({QString::fromUtf8(row.name)}, query, postings) > 0, row.names) << row.name << " / " << row.title;
    }
}

TEST(ContainerNameScore, CommonNameWordsScoreLittle)
{
    // Ten filings, nine of them with "home", make it a word that says little about where a task
    // belongs.
    ContainerIndex::Postings postings;
    for (int i = 0; i < 9; ++i)
        postings.add({"home"}, "x");
    postings.add({"other"}, "x");
    const Query query("home repairs", std::nullopt, Weights::standard());
    // ln(10 / 9.5 + 1) / ln(21), against 1 for a word no filing holds.
    EXPECT_NEAR(nameScore({"home"}, query, postings), 0.2362, 0.0005);
    // The score is the mean over the name's words, here (0.2362 + 1) / 2 = 0.618. A name without
    // words gives 0 instead of dividing by zero.
    EXPECT_NEAR(nameScore({"home", "repairs"}, query, postings), (0.2362 + 1) / 2, 0.0005);
    EXPECT_EQ(nameScore({}, query, postings), 0.0);
}

TEST(ContainerRank, LearnedWordsRankAndAStrongProjectHidesItsPillar)
{
    const std::vector<SuggestionContainer> containers = {
        pillar("home", "Home"), pillar("work", "Work"), project("garden", "Garden", "home"),
        project("billing", "Billing", "work")};
    // Each filing goes to a project and also teaches its pillar, so "home" learns the same words
    // as "garden" and would rank beside it if nothing removed it.
    std::vector<FiledTask> history;
    for (int i = 0; i < 4; ++i)
        history.push_back(filing("Prune the roses", "garden", QStringLiteral("home")));
    for (int i = 0; i < 4; ++i)
        history.push_back(filing("Send the invoice", "billing", QStringLiteral("work")));
    const ContainerIndex index(containers, history);

    const ContainerSuggestionResult result = rank("Prune roses", std::nullopt, index, now);
    EXPECT_EQ(ids(result.ranked), QStringList{"garden"}) << "the pillar gives way to its project";
    EXPECT_TRUE(result.isConfident);
    // Both title words occur in the history, so nearly the whole weight of the query is known.
    EXPECT_GT(result.coverage, 0.99);

    // "invoice" is the one title word the history knows; "for" and "march" appear in no filing.
    // The project has to be suggested in spite of that.
    const ContainerSuggestionResult invoice = rank("Invoice for March", std::nullopt, index, now);
    EXPECT_EQ(ids(invoice.suggestions), QStringList{"billing"}) << "its grams carry a word the title shares";
}

TEST(ContainerMostSpecific, AStrongProjectRemovesItsPillarWhateverItsEvidence)
{
    const SuggestionContainer p = pillar("P", "Pillar");
    const SuggestionContainer q = pillar("Q", "Other");
    const SuggestionContainer weak = project("w", "Weak", "Q");
    const SuggestionContainer strong = project("s", "Strong", "P");
    // The limit is 0.25. "s" with 0.3 passes it and removes P, although P has more evidence. "w"
    // with 0.2 stays below, so Q remains. The order of the rest is unchanged.
    const std::vector<ContainerSuggestion> ranked = {entry(p, 0.5), entry(q, 0.4), entry(strong, 0.3), entry(weak, 0.2)};
    EXPECT_EQ(ids(mostSpecific(ranked, 0.25)), (QStringList{"Q", "s", "w"}));

    // Removal comes before selection. Were P still in the list, its 0.5 would let it lead in place
    // of "s".
    ContainerSuggestionResult result;
    result.ranked = mostSpecific({entry(p, 0.5), entry(strong, 0.3)}, 0.25);
    selectSuggestions(result, Weights::standard(), 3);
    EXPECT_EQ(ids(result.suggestions), QStringList{"s"}) << "with no other candidate the project leads";
}

TEST(ContainerCompanions, MustReachHalfTheTopsEvidence)
{
    // The selection reads the ranked list and overwrites the suggestions and the confidence in the
    // same object, so this test can reuse one result throughout.
    ContainerSuggestionResult result;
    // "c" ranks above the top by frecency but has too little evidence to lead.
    result.ranked = {entry(pillar("c", "C"), 0.2, 0.9), entry(pillar("top", "Top"), 0.6, 0.8),
        entry(pillar("d", "D"), 0.3), entry(pillar("e", "E"), 0.29)};
    // Half of 0.6 is 0.3: "d" meets the limit exactly and is taken, "e" with 0.29 is not.
    selectSuggestions(result, Weights::standard(), 3);
    EXPECT_TRUE(result.isConfident);
    EXPECT_EQ(ids(result.suggestions), (QStringList{"top", "d"}));

    // "d" falls short of the minimum evidence yet reaches half the top's.
    result.ranked = {entry(pillar("d", "D"), 0.22, 0.9), entry(pillar("top", "Top"), 0.4, 0.8)};
    selectSuggestions(result, Weights::standard(), 3);
    EXPECT_EQ(ids(result.suggestions), (QStringList{"top", "d"})) << "a companion ranked above the top follows it";

    // A limit of zero empties the suggestions but leaves the confidence alone; the two must be
    // read separately.
    selectSuggestions(result, Weights::standard(), 0);
    EXPECT_TRUE(result.isConfident);
    EXPECT_TRUE(result.suggestions.empty());

    // 0.2 is too little to lead, so the confidence left over from the call before has to be reset.
    result.ranked = {entry(pillar("d", "D"), 0.2)};
    selectSuggestions(result, Weights::standard(), 3);
    EXPECT_FALSE(result.isConfident);
    EXPECT_TRUE(result.isEmpty());
}

TEST(ContainerRank, EqualScoresPutTheGreaterIdFirst)
{
    // "z" is there to give the pillar side a filing, without which no name would count. "a" and
    // "b" each match one title word and have no filings, so nothing but the id separates them.
    const ContainerIndex index({pillar("a", "Alpha"), pillar("b", "Beta"), pillar("z", "Other")}, {filing("Misc stuff", "z")});
    const ContainerSuggestionResult result = rank("alpha beta", std::nullopt, index, now);
    EXPECT_EQ(ids(result.ranked), (QStringList{"b", "a"}));
    EXPECT_EQ(ids(result.suggestions), (QStringList{"b", "a"}));
    EXPECT_EQ(result.margin(), 0.0);
}

TEST(ContainerRank, FrecencyOnlyReorders)
{
    std::vector<FiledTask> history;
    for (int i = 0; i < 20; ++i)
        history.push_back(filing("Weekly sync notes", "busy"));
    // By id alone "b" would come first, as in the test above. One filing 300 days ago leaves "a" a
    // tiny frecency, and that is enough to turn a tie.
    history.push_back(filing("Misc", "a", std::nullopt, now.addDays(-300)));
    const ContainerIndex index({pillar("a", "Alpha"), pillar("b", "Beta"), pillar("busy", "Busy")}, history);
    const ContainerSuggestionResult result = rank("alpha beta", std::nullopt, index, now);
    EXPECT_FALSE(ids(result.ranked).contains("busy")) << "use without evidence never enters";
    EXPECT_EQ(ids(result.ranked), (QStringList{"a", "b"})) << "the recent filing breaks the tie";
}

}  // namespace
}  // namespace wendril
