/*
 * Counts resolved suggestions by outcome, overall and per source and section, finds items declined
 * repeatedly, and renders the result as text. summarize() tallies into hashes in one pass and then
 * sorts into vectors, so that hash order does not reach the output; formattedBlock() prints those
 * vectors in the order they have. SuggestionLoopGate separately tells whether a run is due and
 * where its window starts. summarize() does not look at dates: windowDays is carried along for the
 * heading, and the caller has to pass suggestions from that window.
 */
#include "assistant/SuggestionOutcomeSummary.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace wendril {

namespace {

// Keys order by Unicode code point, so text outside the Basic Multilingual
// Plane sorts after it, as it would character by character.
bool keyLess(const QString& a, const QString& b)
{
    // QString's own comparison works on UTF-16 units, where a surrogate pair starting with D83D
    // would sort before U+FF01. As code points, U+1F600 comes after it.
    const QList<uint> left = a.toUcs4();
    const QList<uint> right = b.toUcs4();
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

// accepted / decisions as a whole percent, halves away from zero, without
// the rounding of floating point on the way.
qint64 percent(qint64 accepted, qint64 decisions) { return (200 * accepted + decisions) / (2 * decisions); }

QString groupLine(const SuggestionOutcomeSummary::GroupStat& group)
{
    // arg() applies to the literal alone, before the key is joined on, so a key containing "%1" is
    // left untouched.
    QString line = group.key + QStringLiteral(": %1 accepted, %2 declined").arg(group.accepted).arg(group.declined);
    if (group.expired > 0)
        line += QStringLiteral(", %1 expired").arg(group.expired);
    if (group.superseded > 0)
        line += QStringLiteral(", %1 superseded").arg(group.superseded);
    // The check also keeps percent() from dividing by zero. For 1 accepted of 8 decisions it
    // computes (200 + 8) / 16 = 13, so 12.5 rounds up; 1 of 3 gives 203 / 6 = 33.
    if (group.decisionCount() > 0)
        line += QStringLiteral(" (accept rate %1%)").arg(percent(group.accepted, group.decisionCount()));
    return line;
}

// The title in lower case with its words joined by single spaces.
QString titleKey(const QString& title) { return title.toLower().simplified(); }

struct DeclineEntry {
    QString title;
    QString source;
    qint64 count = 0;
};

void count(SuggestionStatus status, qint64& accepted, qint64& declined, qint64& expired, qint64& superseded)
{
    // Pending has a case of its own and no default exists, so compilers can warn when a new status
    // is not handled.
    switch (status) {
    case SuggestionStatus::Accepted: ++accepted; break;
    case SuggestionStatus::Declined: ++declined; break;
    case SuggestionStatus::Expired: ++expired; break;
    case SuggestionStatus::Superseded: ++superseded; break;
    case SuggestionStatus::Pending: break;
    }
}

void count(SuggestionStatus status, SuggestionOutcomeSummary::GroupStat& group)
{
    count(status, group.accepted, group.declined, group.expired, group.superseded);
}

std::vector<SuggestionOutcomeSummary::GroupStat> byTotal(const QHash<QString, SuggestionOutcomeSummary::GroupStat>& groups)
{
    // Iterating a QHash yields its values, which is enough because each group carries its own key.
    std::vector<SuggestionOutcomeSummary::GroupStat> sorted(groups.cbegin(), groups.cend());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.total() != b.total())
            return a.total() > b.total();
        // Keys are unique, so this tie-break fixes the order completely. Without it, groups with
        // equal totals could change places between runs, as QHash order is not stable.
        return keyLess(a.key, b.key);
    });
    return sorted;
}

}  // namespace

std::optional<double> SuggestionOutcomeSummary::GroupStat::acceptRate() const
{
    if (decisionCount() == 0)
        return std::nullopt;
    return double(accepted) / double(decisionCount());
}

QString SuggestionOutcomeSummary::formattedBlock() const
{
    // These two lines are there even when nothing was resolved; each list below appears with its
    // heading or not at all.
    QStringList lines{QStringLiteral("Resolved suggestions in the last %1 days: %2").arg(windowDays).arg(totalResolved),
        QStringLiteral("Overall: %1 accepted, %2 declined, %3 expired, %4 superseded")
            .arg(accepted)
            .arg(declined)
            .arg(expired)
            .arg(superseded)};
    if (!bySource.empty()) {
        lines << QStringLiteral("By source:");
        for (const GroupStat& group : bySource)
            lines << QStringLiteral("- ") + groupLine(group);
    }
    if (!bySection.empty()) {
        lines << QStringLiteral("By section:");
        for (const GroupStat& group : bySection)
            lines << QStringLiteral("- ") + groupLine(group);
    }
    if (!declinedSources.empty()) {
        lines << QStringLiteral("Frequently declined sources:");
        for (const GroupStat& group : declinedSources)
            lines << QStringLiteral("- %1: %2 declines of %3 decisions")
                         .arg(group.key)
                         .arg(group.declined)
                         .arg(group.decisionCount());
    }
    if (!repeatedDeclinePatterns.empty()) {
        lines << QStringLiteral("Repeated declines (same item/source seen \u22652\u00D7):");
        for (const DeclinePattern& pattern : repeatedDeclinePatterns)
            lines << QStringLiteral("- \"") + pattern.exampleTitle + QStringLiteral("\" (") + pattern.source
                    + QStringLiteral("): declined %1\u00D7").arg(pattern.count);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace SuggestionLoopGate {

bool shouldRun(const QDateTime& now, const std::optional<QDateTime>& lastRunAt, qint64 resolvedCount,
    qint64 cadenceDays, qint64 minResolved)
{
    // Tested first, so even the very first run waits for enough resolved suggestions.
    if (resolvedCount < minResolved)
        return false;
    if (!lastRunAt)
        return true;
    const qint64 elapsedMilliseconds = lastRunAt->msecsTo(now);
    // A last run later than now, as after the clock was set back, does not count as due.
    if (elapsedMilliseconds < 0)
        return false;
    // Compared in milliseconds, so days are not rounded: with a cadence of 7 the limit is
    // 604,800,000 ms, and 6 days 23 hours is still too early.
    return elapsedMilliseconds >= cadenceDays * 86400 * 1000;
}

// A day is a fixed 86,400 seconds here, so in local time the start can fall an hour off now's time
// of day when daylight saving changes in between.
QDateTime windowStart(const QDateTime& now, qint64 windowDays) { return now.addSecs(-windowDays * 86400); }

}  // namespace SuggestionLoopGate

namespace SuggestionOutcomeSummarizer {

SuggestionOutcomeSummary summarize(const std::vector<TaskSuggestion>& resolved, qint64 windowDays)
{
    SuggestionOutcomeSummary summary;
    summary.windowDays = windowDays;
    QHash<QString, SuggestionOutcomeSummary::GroupStat> sources;
    QHash<QString, SuggestionOutcomeSummary::GroupStat> sections;
    QHash<QString, DeclineEntry> declines;

    for (const TaskSuggestion& suggestion : resolved) {
        // Skipped before any counter or group is touched, so the total matches the four outcome
        // counts and no group arises from pending suggestions alone.
        if (suggestion.status == SuggestionStatus::Pending)
            continue;
        ++summary.totalResolved;
        // Suggestions without a section share one group with those whose section is literally
        // "inbox".
        const QString sectionKey = suggestion.targetSection.value_or(QStringLiteral("inbox"));
        auto source = sources.find(suggestion.source);
        // The group is created with its key filled in, since sorting and printing later read the
        // key from the group and not from the hash.
        if (source == sources.end())
            source = sources.insert(suggestion.source, {suggestion.source});
        auto section = sections.find(sectionKey);
        if (section == sections.end())
            section = sections.insert(sectionKey, {sectionKey});
        count(suggestion.status, summary.accepted, summary.declined, summary.expired, summary.superseded);
        count(suggestion.status, *source);
        count(suggestion.status, *section);

        if (suggestion.status == SuggestionStatus::Declined) {
            // A non-empty sourceRef identifies the item even if its title was reworded. Otherwise
            // the normalized title does, so "Buy  Milk" and "buy milk" count as the same item.
            const QString key = suggestion.sourceRef && !suggestion.sourceRef->isEmpty() ? *suggestion.sourceRef
                                                                                         : titleKey(suggestion.title);
            auto entry = declines.find(key);
            if (entry == declines.end())
                declines.insert(key, DeclineEntry{suggestion.title, suggestion.source, 1});
            else
                ++entry->count;
        }
    }

    summary.bySource = byTotal(sources);
    summary.bySection = byTotal(sections);
    for (const auto& group : summary.bySource) {
        if (group.declined >= 1)
            summary.declinedSources.push_back(group);
    }
    // Ranks by number of declines and not by their share: a source with 5 declines in 50 decisions
    // comes before one with 4 in 4.
    std::stable_sort(summary.declinedSources.begin(), summary.declinedSources.end(), [](const auto& a, const auto& b) {
        if (a.declined != b.declined)
            return a.declined > b.declined;
        return keyLess(a.key, b.key);
    });
    for (auto it = declines.cbegin(); it != declines.cend(); ++it) {
        // A single decline is no pattern; the second one under the same key makes it one.
        if (it->count >= 2)
            summary.repeatedDeclinePatterns.push_back({it.key(), it->title, it->source, it->count});
    }
    // The loop above ran in hash order, so this sort is what makes the list repeatable: most
    // declines first, then by key.
    std::sort(summary.repeatedDeclinePatterns.begin(), summary.repeatedDeclinePatterns.end(),
        [](const auto& a, const auto& b) {
            if (a.count != b.count)
                return a.count > b.count;
            return keyLess(a.key, b.key);
        });
    return summary;
}

}  // namespace SuggestionOutcomeSummarizer

}  // namespace wendril
