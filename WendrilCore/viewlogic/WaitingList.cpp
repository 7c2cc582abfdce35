/*
 * Groups waiting follow-ups by person, maps the answers of a follow-up row to stored names, labels
 * and closing states, and words the summary of leftovers. The grouping sorts the entries inside
 * each group first, because the order of the groups and the name shown for a person both come from
 * a group's first entry.
 */
#include "viewlogic/WaitingList.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace wendril {

namespace WaitingList {

std::vector<WaitingGroup> groups(const std::vector<WaitingEntry>& entries, const QLocale& locale)
{
    std::vector<std::vector<WaitingEntry>> buckets;
    QHash<QString, size_t> bucketByPerson;
    for (const WaitingEntry& entry : entries) {
        // "Anna" and "anna" share a bucket; the spelling shown is chosen later.
        const QString key = entry.personName().toLower();
        const auto found = bucketByPerson.constFind(key);
        if (found != bucketByPerson.constEnd()) {
            buckets[*found].push_back(entry);
            continue;
        }
        // The size is read before the new bucket is added, so it is that bucket's index.
        bucketByPerson.insert(key, buckets.size());
        buckets.push_back({entry});
    }

    std::vector<WaitingGroup> result;
    for (std::vector<WaitingEntry>& bucket : buckets) {
        std::stable_sort(bucket.begin(), bucket.end(), [](const WaitingEntry& a, const WaitingEntry& b) {
            // The days are compared as text, so latest first holds only while they are written in
            // a form that sorts like dates, such as year-month-day.
            if (a.followUpOn() != b.followUpOn())
                return a.followUpOn() > b.followUpOn();
            return a.followUp.createdAt > b.followUp.createdAt;
        });
        // Taken after the sort, so it is the latest entry's spelling, and before the bucket is
        // moved into the group.
        const QString person = bucket.front().personName();
        result.push_back(WaitingGroup{person, std::move(bucket)});
    }

    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&](const WaitingGroup& a, const WaitingGroup& b) {
        const QString aDay = a.newestDay();
        const QString bDay = b.newestDay();
        if (aDay != bDay)
            return aDay > bDay;
        // Groups equal in day and name order keep the order in which their people first appeared
        // in the input.
        return collator.compare(a.person, b.person) < 0;
    });
    return result;
}

}  // namespace WaitingList

namespace FollowUpRowActions {

QString rawValue(FollowUpRowAction action)
{
    switch (action) {
    case FollowUpRowAction::Done: return QStringLiteral("done");
    case FollowUpRowAction::ChaseAgain: return QStringLiteral("chaseAgain");
    case FollowUpRowAction::TakeItBack: return QStringLiteral("takeItBack");
    case FollowUpRowAction::Drop: return QStringLiteral("drop");
    }
    return {};
}

// Searches by way of rawValue, so the spellings are kept in one place. An action left out of
// allCases could be written but not read back; unknown or empty text gives nothing.
std::optional<FollowUpRowAction> fromRawValue(const QString& raw)
{
    for (FollowUpRowAction action : allCases) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

QString label(FollowUpRowAction action)
{
    switch (action) {
    case FollowUpRowAction::Done: return QStringLiteral("Done");
    case FollowUpRowAction::ChaseAgain: return QStringLiteral("Chase again");
    case FollowUpRowAction::TakeItBack: return QStringLiteral("Take it back");
    case FollowUpRowAction::Drop: return QStringLiteral("Let go");
    }
    return {};
}

// Taking a task back and letting it go close with the same state, so the state alone does not tell
// which was chosen.
std::optional<FollowUpState> closingState(FollowUpRowAction action)
{
    switch (action) {
    case FollowUpRowAction::Done: return FollowUpState::Done;
    case FollowUpRowAction::ChaseAgain: return std::nullopt;
    case FollowUpRowAction::TakeItBack:
    case FollowUpRowAction::Drop: return FollowUpState::Cancelled;
    }
    return std::nullopt;
}

}  // namespace FollowUpRowActions

namespace LeftoversSummary {

std::optional<QString> carryPhrase(int count, const QString& sourcePhrase)
{
    if (count < 1)
        return std::nullopt;
    return QString::number(count) + QStringLiteral(" left ") + sourcePhrase;
}

std::optional<QString> followUpPhrase(int count)
{
    if (count < 1)
        return std::nullopt;
    return QString::number(count) + QStringLiteral(" to follow up");
}

// With 3 carried "from Monday", no follow-ups and no waiting summary, a closed summary reads "3
// left from Monday, collapsed". The last part is added in any case, so the label is not empty.
QString accessibilityLabel(int carryCount, const QString& sourcePhrase, int followUpCount,
    const std::optional<QString>& waitingSummary, bool isExpanded)
{
    QStringList parts;
    if (const std::optional<QString> carry = carryPhrase(carryCount, sourcePhrase))
        parts << *carry;
    if (const std::optional<QString> followUps = followUpPhrase(followUpCount))
        parts << *followUps;
    if (waitingSummary)
        parts << *waitingSummary;
    parts << (isExpanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    return parts.join(QStringLiteral(", "));
}

}  // namespace LeftoversSummary

}  // namespace wendril
