#pragma once

#include "viewlogic/ContainerHistory.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace wendril {

// How texts are cut for the container suggestions. Characters are
// user-perceived ones; letters and numbers follow Unicode.
namespace ContainerText {

// Lower-cased runs of letters and numbers, in text order with repeats; a run
// needs 2 characters and a letter ("2024" and "x" are no words).
QStringList words(const QString& text);
// The distinct 4-character windows of a word from its start, at most 8.
QSet<QString> grams(const QString& word);
// The text's first `count` characters.
QString prefix(const QString& text, qsizetype count);
qsizetype length(const QString& text);

}  // namespace ContainerText

// What the pillars and projects learned from past filings: an inverted index
// of words and one of 4-character grams per side, and the filing dates per
// container. Immutable once built; built off the main thread, read often.
struct ContainerIndex {
    // Each filing is one document.
    struct Postings {
        enum class Normalisation { WholeQuery, KnownTerms };
        struct Scores {
            QHash<QString, double> byContainer;  // between 0 and 1
            double coverage = 0;                 // the query weight this index knows, as a share
        };

        QHash<QString, QHash<QString, int>> byTerm;  // term → container id → documents holding it
        QHash<QString, int> documentFrequency;
        QHash<QString, int> documentsByContainer;
        int documentCount = 0;

        void add(const QSet<QString>& terms, const QString& containerId);
        // A term counts for a container only as far as it is more
        // concentrated in that container's documents than the container's
        // share of all documents.
        Scores scores(const std::map<QString, double>& query, Normalisation normalisation) const;
    };

    struct Side {
        Postings tokens;
        Postings grams;
        QHash<QString, std::vector<QDateTime>> filings;  // in history order

        // Decayed filing counts (e^(−days ÷ halfLifeDays)) relative to the
        // largest, so the container filed into most and latest has 1.
        QHash<QString, double> frecencies(const QDateTime& now, double halfLifeDays) const;
    };

    std::vector<SuggestionContainer> containers;
    QHash<QString, QStringList> nameWords;  // words of 3 characters or more
    Side folderSide;
    Side projectSide;
    int historyCount = 0;  // filings that taught at least one side

    ContainerIndex() = default;
    // A filing into a project teaches the project and its pillar; one into a
    // pillar the pillar alone; one into an unknown container nothing.
    ContainerIndex(const std::vector<SuggestionContainer>& containers, const std::vector<FiledTask>& history);

    static const ContainerIndex& empty();

    // Characters of a filing's notes that count; fixed, whatever the weights.
    static constexpr qsizetype notesPrefix = 200;
};

}  // namespace wendril
