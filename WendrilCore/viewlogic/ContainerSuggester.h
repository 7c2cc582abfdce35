#pragma once

#include "viewlogic/ContainerIndex.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace wendril {

// One ranked container.
struct ContainerSuggestion {
    SuggestionContainer container;
    double score = 0;      // evidence plus the weighted frecency; orders the list
    double evidence = 0;   // weighted name, word and gram scores
    bool namesContainer = false;

    friend bool operator==(const ContainerSuggestion&, const ContainerSuggestion&) = default;
};

struct ContainerSuggestionResult {
    std::vector<ContainerSuggestion> ranked;  // every container with evidence, most specific first
    double coverage = 0;
    bool isConfident = false;
    std::vector<ContainerSuggestion> suggestions;  // the top and its companions

    // The first's evidence less the second's (the first's alone when single).
    double margin() const;
    bool isEmpty() const { return suggestions.empty(); }

    friend bool operator==(const ContainerSuggestionResult&, const ContainerSuggestionResult&) = default;
};

// Ranks the pillars and projects of an index for one task: the title naming
// a container, the task's words and grams concentrated in a container's past
// filings, and a recency-weighted filing frequency that only breaks near
// ties. Pure; callable from any thread.
namespace ContainerSuggester {

struct Weights {
    double nameMention = 0.4;
    double word = 1.0;
    double gram = 0.6;
    double frecency = 0.15;
    double minEvidence = 0.25;
    double frecencyHalfLifeDays = 30;
    qsizetype descriptionPrefix = 200;
    double descriptionWordWeight = 0.5;
    double companionShare = 0.5;

    static Weights standard() { return {}; }

    friend bool operator==(const Weights&, const Weights&) = default;
};

inline constexpr int maxSuggestions = 3;

// The weighted query of one task.
struct Query {
    std::map<QString, double> words;
    std::map<QString, double> grams;
    QSet<QString> titleWords;

    Query(const QString& title, const std::optional<QString>& description, const Weights& weights);

    // Raises the words and grams of the text to at least the weight; returns
    // its words.
    QSet<QString> absorb(const QString& text, double weight);
};

ContainerSuggestionResult rank(const QString& title, const std::optional<QString>& description,
    const ContainerIndex& index, const QDateTime& now, const Weights& weights = Weights::standard(),
    int limit = maxSuggestions);

// How strongly the title names a container: its name words found in the
// title (or sharing a long prefix with a title word), each by its rarity.
double nameScore(const QStringList& nameWords, const Query& query, const ContainerIndex::Postings& postings);

// Fills in what to offer from `result.ranked`: the first entry reaching
// `minEvidence`, then the others reaching `companionShare` of its evidence,
// at most `limit`; confident when there is such a first entry.
void selectSuggestions(ContainerSuggestionResult& result, const Weights& weights, int limit);

// A project strong enough on its own hides its pillar.
std::vector<ContainerSuggestion> mostSpecific(const std::vector<ContainerSuggestion>& ranked, double minEvidence);

}  // namespace ContainerSuggester

}  // namespace wendril
