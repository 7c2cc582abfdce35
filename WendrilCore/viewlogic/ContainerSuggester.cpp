/*
 * Ranks containers for a task's title and description and picks those worth offering. rank turns
 * the texts into a weighted Query and scores pillars and projects separately, each against its own
 * side of the index. It adds name, word and gram matches up to evidence, and recent use on top of
 * that gives the score. The score decides the order, while evidence decides in mostSpecific and
 * selectSuggestions what is hidden or offered.
 */
#include "viewlogic/ContainerSuggester.h"

#include "coding/Graphemes.h"

#include <algorithm>
#include <cmath>

namespace wendril {

namespace {

// A text as its user-perceived characters.
QStringList characters(const QString& text)
{
    QStringList result;
    qsizetype from = 0;
    for (qsizetype end : Graphemes::ends(text)) {
        result.append(text.mid(from, end - from));
        from = end;
    }
    return result;
}

// A name word that is not in the title may still name it by a long common
// prefix: "garden" in "gardening", not "home" in "homework".
bool sharesPrefix(const QStringList& name, const QStringList& title)
{
    // Counts user-perceived characters. "garden" and "gardening" differ by 3 in length and share
    // 6, so they match; "home" and "homework" differ by 4 and are turned away here.
    if (name.size() < 4 || title.size() < 4 || std::abs(name.size() - title.size()) > 3)
        return false;
    const qsizetype shorter = std::min(name.size(), title.size());
    qsizetype common = 0;
    while (common < shorter && name[common] == title[common])
        ++common;
    return common >= 4 || (shorter > 6 && common >= shorter - 3);
}

}  // namespace

// Measures evidence although the list is ordered by score, so it can fall below zero when recent
// use lifted the first entry past one with stronger evidence. A single entry has no rival and
// keeps its whole evidence.
double ContainerSuggestionResult::margin() const
{
    if (ranked.empty())
        return 0;
    if (ranked.size() == 1)
        return ranked.front().evidence;
    return ranked[0].evidence - ranked[1].evidence;
}

namespace ContainerSuggester {

Query::Query(const QString& title, const std::optional<QString>& description, const Weights& weights)
{
    // Only the title's words are kept in titleWords, so a container name mentioned in the
    // description alone earns no name score. The description still adds to words and grams.
    titleWords = absorb(title, 1.0);
    if (description && !description->isEmpty() && weights.descriptionWordWeight > 0)
        absorb(ContainerText::prefix(*description, weights.descriptionPrefix), weights.descriptionWordWeight);
}

QSet<QString> Query::absorb(const QString& text, double weight)
{
    QSet<QString> seen;
    for (const QString& word : ContainerText::words(text)) {
        seen.insert(word);
        double& wordWeight = words[word];
        // Takes the larger weight instead of adding, so repeats gain nothing. A word with 1.0 from
        // the title stays at 1.0 when the description brings it again with 0.5.
        wordWeight = std::max(wordWeight, weight);
        for (const QString& gram : ContainerText::grams(word)) {
            double& gramWeight = grams[gram];
            gramWeight = std::max(gramWeight, weight);
        }
    }
    return seen;
}

double nameScore(const QStringList& nameWords, const Query& query, const ContainerIndex::Postings& postings)
{
    const int n = postings.documentCount;
    if (nameWords.isEmpty() || n < 1)
        return 0;
    // The weight of a word found in no filing: n / 0.5 + 1 is 2n + 1. Dividing by it keeps the
    // score within 1. With n = 10, a one-word name found in 3 filings scores ln(3.86) / ln(21),
    // about 0.44; one found in none scores 1.
    const double greatestIdf = std::log(2.0 * n + 1);
    if (greatestIdf <= 0)
        return 0;
    // The title words are split once here, as each name word without an exact match is compared
    // with all of them.
    std::vector<QStringList> titleCharacters;
    for (const QString& word : query.titleWords)
        titleCharacters.push_back(characters(word));

    double sum = 0;
    for (const QString& nameWord : nameWords) {
        bool matched = query.titleWords.contains(nameWord);
        if (!matched) {
            const QStringList name = characters(nameWord);
            matched = std::any_of(titleCharacters.begin(), titleCharacters.end(),
                [&](const QStringList& title) { return sharesPrefix(name, title); });
        }
        if (matched)
            sum += std::log(n / (postings.documentFrequency.value(nameWord, 0) + 0.5) + 1);
    }
    // Unmatched name words still count in the divisor, so a two-word name with one match reaches
    // at most 0.5.
    return std::min(1.0, sum / (greatestIdf * double(nameWords.size())));
}

// Needs two passes, because a pillar may stand ahead of the project that hides it. A project below
// minEvidence hides nothing, and the order of the remaining entries is kept.
std::vector<ContainerSuggestion> mostSpecific(const std::vector<ContainerSuggestion>& ranked, double minEvidence)
{
    QSet<QString> hiddenPillars;
    for (const ContainerSuggestion& entry : ranked) {
        if (entry.container.kind == SuggestionContainer::Kind::Project && entry.evidence >= minEvidence
            && entry.container.folderId)
            hiddenPillars.insert(*entry.container.folderId);
    }
    std::vector<ContainerSuggestion> kept;
    for (const ContainerSuggestion& entry : ranked) {
        if (entry.container.kind == SuggestionContainer::Kind::Folder && hiddenPillars.contains(entry.container.id))
            continue;
        kept.push_back(entry);
    }
    return kept;
}

// Clears the earlier choice first, so it can run again on the same result with other weights or
// another limit. Only suggestions and isConfident change; ranked is just read.
void selectSuggestions(ContainerSuggestionResult& result, const Weights& weights, int limit)
{
    result.suggestions.clear();
    result.isConfident = false;
    // Takes the first entry in rank order with enough evidence, which need not be the front one:
    // recent use can put a weaker entry ahead of it.
    const auto top = std::find_if(result.ranked.begin(), result.ranked.end(),
        [&](const ContainerSuggestion& entry) { return entry.evidence >= weights.minEvidence; });
    if (top == result.ranked.end())
        return;
    std::vector<ContainerSuggestion> offered{*top};
    for (const ContainerSuggestion& entry : result.ranked) {
        // Companions are measured against the top entry, not against minEvidence: with a
        // companionShare of 0.5 and a top evidence of 0.6 they need 0.3.
        if (entry.container.id != top->container.id && entry.evidence >= weights.companionShare * top->evidence)
            offered.push_back(entry);
    }
    // A negative limit is treated as 0. isConfident is set all the same, as it depends on the top
    // entry and not on how many are offered.
    if (qsizetype(offered.size()) > std::max(0, limit))
        offered.resize(size_t(std::max(0, limit)));
    result.suggestions = std::move(offered);
    result.isConfident = true;
}

ContainerSuggestionResult rank(const QString& title, const std::optional<QString>& description,
    const ContainerIndex& index, const QDateTime& now, const Weights& weights, int limit)
{
    ContainerSuggestionResult result;
    const Query query(title, description, weights);
    if (query.words.empty() || index.containers.empty())
        return result;

    using Normalisation = ContainerIndex::Postings::Normalisation;
    std::vector<ContainerSuggestion> entries;
    for (const auto& [side, kind] : {std::pair{&index.folderSide, SuggestionContainer::Kind::Folder},
             std::pair{&index.projectSide, SuggestionContainer::Kind::Project}}) {
        // Words are judged against the whole query, so unfamiliar words lower the score. Grams are
        // judged by the known ones alone, so the unfamiliar parts of a word do not count against
        // it.
        const ContainerIndex::Postings::Scores wordScores = side->tokens.scores(query.words, Normalisation::WholeQuery);
        const ContainerIndex::Postings::Scores gramScores = side->grams.scores(query.grams, Normalisation::KnownTerms);
        const QHash<QString, double> frecencies = side->frecencies(now, weights.frecencyHalfLifeDays);
        for (const SuggestionContainer& container : index.containers) {
            if (container.kind != kind)
                continue;
            const double name = nameScore(index.nameWords.value(container.id), query, side->tokens);
            const double evidence = name * weights.nameMention
                + wordScores.byContainer.value(container.id, 0) * weights.word
                + gramScores.byContainer.value(container.id, 0) * weights.gram;
            // Recent use alone does not bring a container in; it only raises one that the text
            // already points to.
            if (evidence <= 0)
                continue;
            entries.push_back({container, evidence + frecencies.value(container.id, 0) * weights.frecency, evidence,
                name > 0});
        }
        result.coverage = std::max(result.coverage, wordScores.coverage);
    }

    // Equal scores are ordered by descending id, so ties between containers do not depend on the
    // order in which they were listed.
    std::stable_sort(entries.begin(), entries.end(), [](const ContainerSuggestion& a, const ContainerSuggestion& b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.container.id > b.container.id;
    });
    result.ranked = mostSpecific(entries, weights.minEvidence);

    selectSuggestions(result, weights, limit);
    return result;
}

}  // namespace ContainerSuggester

}  // namespace wendril
