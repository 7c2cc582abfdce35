/*
 * Cuts texts into words and 4-character grams and learns from past filings which of them go with
 * which container. The constructor turns each filing into sets of terms and files them under a
 * project, a pillar or both, each kind having its own Side. Postings::scores later weighs a query
 * against those counts, and Side::frecencies rates containers by how much and how recently they
 * were used. Word and gram postings of a side are fed together, so their document counts agree.
 */
#include "viewlogic/ContainerIndex.h"

#include "coding/Graphemes.h"

#include <algorithm>
#include <cmath>

namespace wendril {

namespace {

// Joins a surrogate pair into one code point. A lone surrogate comes back as it is and counts as
// no letter, so it ends a word.
char32_t firstScalar(const QString& text, qsizetype at)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(at + 1));
    return unit.unicode();
}

}  // namespace

QStringList ContainerText::words(const QString& text)
{
    const QString lower = text.toLower();
    QStringList words;
    qsizetype start = 0;
    qsizetype characters = 0;
    bool hasLetter = false;
    // Ends the current run and keeps it if it qualifies. start needs no reset, since the next run
    // sets it while characters is 0. "Plan 2024 b2" yields "plan" and "b2".
    auto close = [&](qsizetype end) {
        if (characters >= 2 && hasLetter)
            words.append(lower.mid(start, end - start));
        characters = 0;
        hasLetter = false;
    };
    qsizetype at = 0;
    for (qsizetype end : Graphemes::ends(lower)) {
        // The first code point decides for the whole character, so a letter followed by a
        // combining accent stays one letter inside its word.
        const char32_t scalar = firstScalar(lower, at);
        if (QChar::isLetterOrNumber(scalar)) {
            if (characters == 0)
                start = at;
            ++characters;
            hasLetter = hasLetter || QChar::isLetter(scalar);
        } else {
            close(at);
        }
        at = end;
    }
    // A run that reaches the end of the text has no separator after it and is closed here.
    close(at);
    return words;
}

QSet<QString> ContainerText::grams(const QString& word)
{
    const QList<qsizetype> ends = Graphemes::ends(word);
    QSet<QString> grams;
    if (ends.size() < 4)
        return grams;
    // "garden" gives "gard", "arde" and "rden". The limit counts distinct windows, so a repeated
    // one does not use up a place.
    for (qsizetype i = 0; i + 4 <= ends.size() && grams.size() < 8; ++i) {
        const qsizetype from = i == 0 ? 0 : ends[i - 1];
        grams.insert(word.mid(from, ends[i + 3] - from));
    }
    return grams;
}

QString ContainerText::prefix(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;  // never more characters than code units
    const QList<qsizetype> ends = Graphemes::ends(text);
    if (ends.size() <= count)
        return text;
    return count <= 0 ? QString() : text.left(ends[count - 1]);
}

qsizetype ContainerText::length(const QString& text)
{
    return Graphemes::count(text);
}

// Terms come as a set, so a word repeated in one filing counts once. An empty set still counts as
// a document, which keeps the container shares right for filings whose words are too short for
// grams.
void ContainerIndex::Postings::add(const QSet<QString>& terms, const QString& containerId)
{
    ++documentCount;
    ++documentsByContainer[containerId];
    for (const QString& term : terms) {
        ++byTerm[term][containerId];
        ++documentFrequency[term];
    }
}

ContainerIndex::Postings::Scores ContainerIndex::Postings::scores(
    const std::map<QString, double>& query, Normalisation normalisation) const
{
    Scores result;
    if (documentCount < 1)
        return result;
    const double n = documentCount;
    double totalWeight = 0;
    double knownWeight = 0;
    QHash<QString, double> raw;
    for (const auto& [term, weight] : query) {
        const int df = documentFrequency.value(term, 0);
        // Rare terms weigh more, and a term never seen weighs most, so unknown words pull coverage
        // down strongly.
        const double termWeight = weight * std::log(n / (df + 0.5) + 1);
        totalWeight += termWeight;
        const auto holders = byTerm.constFind(term);
        if (df < 1 || holders == byTerm.constEnd())
            continue;
        knownWeight += termWeight;
        for (auto it = holders->constBegin(); it != holders->constEnd(); ++it) {
            // With 10 documents, 2 of them in this container, and a term found in 3, 2 of them
            // here: share is 2 / 4 = 0.5, prior is 0.2, and the term counts with 0.3 / 0.8 = 0.375
            // of its weight. Adding 1 to df keeps a term seen once at a share of 0.5 at most.
            const double share = double(it.value()) / (df + 1);
            const double prior = documentsByContainer.value(it.key(), 0) / n;
            if (prior < 1 && prior < share)
                raw[it.key()] += termWeight * (share - prior) / (1 - prior);
        }
    }
    if (totalWeight <= 0 || knownWeight <= 0)
        return result;
    // WholeQuery lets unknown terms lower each score; KnownTerms leaves them out of the divisor.
    const double divisor = normalisation == Normalisation::WholeQuery ? totalWeight : knownWeight;
    for (auto it = raw.constBegin(); it != raw.constEnd(); ++it)
        result.byContainer.insert(it.key(), std::min(1.0, it.value() / divisor));
    result.coverage = knownWeight / totalWeight;
    return result;
}

QHash<QString, double> ContainerIndex::Side::frecencies(const QDateTime& now, double halfLifeDays) const
{
    QHash<QString, double> sums;
    double largest = 0;
    for (auto it = filings.constBegin(); it != filings.constEnd(); ++it) {
        double sum = 0;
        for (const QDateTime& date : it.value()) {
            // A filing dated after now counts as age 0. With a halfLifeDays of 30, one from 30
            // days ago adds e^-1, about 0.37.
            const double age = std::max(0.0, double(date.msecsTo(now)) / 1000.0 / 86400.0);
            sum += std::exp(-(age / halfLifeDays));
        }
        sums.insert(it.key(), sum);
        largest = std::max(largest, sum);
    }
    if (largest <= 0)
        return {};
    for (auto it = sums.begin(); it != sums.end(); ++it)
        it.value() = std::min(1.0, it.value() / largest);
    return sums;
}

ContainerIndex::ContainerIndex(const std::vector<SuggestionContainer>& containers, const std::vector<FiledTask>& history)
    : containers(containers)
{
    QSet<QString> folderIds;
    QSet<QString> projectIds;
    for (const SuggestionContainer& container : containers) {
        QStringList longWords;
        for (const QString& word : ContainerText::words(container.name)) {
            if (ContainerText::length(word) >= 3)
                longWords.append(word);
        }
        nameWords.insert(container.id, longWords);
        (container.kind == SuggestionContainer::Kind::Folder ? folderIds : projectIds).insert(container.id);
    }

    auto teach = [](Side& side, const QString& id, const QSet<QString>& terms, const QSet<QString>& grams,
                     const QDateTime& filedAt) {
        side.tokens.add(terms, id);
        side.grams.add(grams, id);
        side.filings[id].push_back(filedAt);
    };

    for (const FiledTask& filing : history) {
        QString text = filing.title;
        // The space keeps the title's last word and the first word of the notes from running
        // together.
        if (filing.notes)
            text += QLatin1Char(' ') + ContainerText::prefix(*filing.notes, notesPrefix);
        // A filing without words is skipped entirely, so it adds nothing to the frecencies either.
        const QStringList words = ContainerText::words(text);
        if (words.isEmpty())
            continue;
        const QSet<QString> terms(words.begin(), words.end());
        QSet<QString> grams;
        for (const QString& term : terms)
            grams.unite(ContainerText::grams(term));

        bool taught = false;
        if (projectIds.contains(filing.containerId)) {
            teach(projectSide, filing.containerId, terms, grams, filing.filedAt);
            taught = true;
        }
        // A project that is not among the containers can still teach its pillar here, through the
        // folderId that the filing carries.
        const std::optional<QString> pillar =
            folderIds.contains(filing.containerId) ? std::optional<QString>(filing.containerId) : filing.folderId;
        if (pillar && folderIds.contains(*pillar)) {
            teach(folderSide, *pillar, terms, grams, filing.filedAt);
            taught = true;
        }
        if (taught)
            ++historyCount;
    }
}

const ContainerIndex& ContainerIndex::empty()
{
    static const ContainerIndex index(std::vector<SuggestionContainer>{}, std::vector<FiledTask>{});
    return index;
}

}  // namespace wendril
