/*
 * Keeps a count and last-open time per id in a preference store and turns them into scores that
 * fade with time. Reads go through load(), which decodes the stored JSON once and then serves a
 * cached copy; save() replaces that cache and writes the whole set back. Recording an open is
 * therefore a load, change and save of every record, with the oldest trimmed once there are too
 * many. Scoring and sorting only read.
 */
#include "viewlogic/FrecencyTracker.h"

#include "coding/StoredJson.h"
#include "platform/AppEnvironment.h"
#include "platform/FilePreferenceStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace wendril {

namespace {

// Made on first use and shared by every default-constructed tracker. The shared tracker's
// constructor calls this, so the store is finished first and, at exit, destroyed after the tracker
// that refers to it.
PreferenceStore& buildPreferences()
{
    static FilePreferenceStore store(FilePreferenceStore::defaultPath(AppEnvironments::bundleIdentifier(AppEnvironments::current())));
    return store;
}

// A JSON number that is a whole number within the 64-bit range.
std::optional<qint64> wholeCount(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound lies just under 2^63 (about 9.22e18), so the cast below cannot overflow. 3.0
    // passes, 2.5 does not.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    // Doubles are exact only up to 2^53; toInteger returns the stored integer itself where Qt kept
    // one, and the cast value is just the fallback.
    return value.toInteger(qint64(number));
}

}  // namespace

FrecencyTracker& FrecencyTracker::shared()
{
    static FrecencyTracker tracker;
    return tracker;
}

FrecencyTracker::FrecencyTracker() : FrecencyTracker(buildPreferences(), Clock::system()) {}

// Both arguments are held by reference and must outlive the tracker.
FrecencyTracker::FrecencyTracker(PreferenceStore& defaults, const Clock& clock) : defaults_(defaults), clock_(clock) {}

double FrecencyTracker::score(const FrecencyRecord& record, const QDateTime& now)
{
    // Negative when the last open lies after now, which lifts the score above the plain count.
    const double hours = double(record.lastOpenedAt.msecsTo(now)) / 3600000.0;
    // Every 72 hours multiply the score by 1/e, about 0.37: two opens 72 hours ago give 0.74, less
    // than a single open just now (1.0).
    return double(record.openCount) * std::exp(-hours / halfLifeHours);
}

double FrecencyTracker::score(const QString& id) const
{
    const Records records = load();
    const auto found = records.constFind(id);
    return found == records.constEnd() ? 0.0 : score(*found, clock_.now());
}

QStringList FrecencyTracker::sortedByFrecency(const QStringList& ids) const
{
    const Records records = load();
    // With no records every score would be 0 and the stable sort would change nothing.
    if (records.isEmpty())
        return ids;
    const QDateTime now = clock_.now();
    std::vector<double> scores;
    scores.reserve(size_t(ids.size()));
    for (const QString& id : ids) {
        const auto found = records.constFind(id);
        scores.push_back(found == records.constEnd() ? 0.0 : score(*found, now));
    }
    // Sorts positions rather than the ids, so each score stays matched to its id. Scores {0, 2, 0}
    // give the order {1, 0, 2}.
    std::vector<qsizetype> order(size_t(ids.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) { return scores[size_t(a)] > scores[size_t(b)]; });
    QStringList sorted;
    sorted.reserve(ids.size());
    for (qsizetype i : order)
        sorted.append(ids[i]);
    return sorted;
}

void FrecencyTracker::recordOpen(const QString& id)
{
    Records records = load();
    const auto previous = records.constFind(id);
    // Newness and count are taken before the insert, which may invalidate the iterator.
    const bool isNew = previous == records.constEnd();
    const qint64 count = isNew ? 1 : previous->openCount + 1;
    records.insert(id, FrecencyRecord{count, clock_.now()});
    ++writeCount_;
    // A new id beyond the limit trims at once, so 501 records go back to 500. Reopening a known id
    // adds nothing, so a set already too large, as injectRecord can leave it, is sorted and
    // trimmed only on every 50th recorded open.
    if (records.size() > maxEntries && (isNew || writeCount_ % cleanupInterval == 0))
        records = dropOldest(records);
    save(records);
}

qsizetype FrecencyTracker::entryCount() const
{
    return load().size();
}

void FrecencyTracker::injectRecord(const QString& id, qint64 openCount, const QDateTime& lastOpenedAt)
{
    Records records = load();
    records.insert(id, FrecencyRecord{openCount, lastOpenedAt});
    save(records);
}

FrecencyTracker::Records FrecencyTracker::load() const
{
    // Once filled, the cache answers every read and the store is not consulted again by this
    // tracker.
    if (cachedRecords_)
        return *cachedRecords_;
    const std::optional<QString> stored = defaults_.string(storageKey);
    if (!stored)
        return {};
    std::optional<Records> decoded = decode(*stored);
    // Unreadable or empty history is read again next time; the next save
    // replaces it.
    if (!decoded || decoded->isEmpty())
        return {};
    cachedRecords_ = std::move(decoded);
    return *cachedRecords_;
}

void FrecencyTracker::save(const Records& records)
{
    // The cache is set first, so later reads see these records without decoding the text again.
    cachedRecords_ = records;
    defaults_.setValue(storageKey, encode(records));
}

FrecencyTracker::Records FrecencyTracker::dropOldest(const Records& records)
{
    // The loop below indexes exactly maxEntries elements and relies on there being more than that.
    if (records.size() <= maxEntries)
        return records;
    std::vector<std::pair<QString, FrecencyRecord>> byAge(records.constKeyValueBegin(), records.constKeyValueEnd());
    // Newest first. The sort is not stable, so which of several records with equal times survives
    // the cut is unspecified.
    std::sort(byAge.begin(), byAge.end(),
        [](const auto& a, const auto& b) { return a.second.lastOpenedAt > b.second.lastOpenedAt; });
    Records kept;
    for (size_t i = 0; i < size_t(maxEntries); ++i)
        kept.insert(byAge[i].first, byAge[i].second);
    return kept;
}

QString FrecencyTracker::encode(const Records& records)
{
    // QJsonObject keeps its keys sorted, so equal records give the same text whatever the hash
    // order.
    QJsonObject object;
    for (auto it = records.constBegin(); it != records.constEnd(); ++it) {
        object.insert(it.key(), QJsonObject{{QStringLiteral("openCount"), it->openCount},
                                    {QStringLiteral("lastOpenedAt"), StoredJson::secondsSinceReferenceDate(it->lastOpenedAt)}});
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<FrecencyTracker::Records> FrecencyTracker::decode(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    Records records;
    const QJsonObject object = document.object();
    // One malformed member rejects the whole text, not just that entry; members beyond the two
    // read here are ignored.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject member = it->toObject();
        const std::optional<qint64> count = wholeCount(member.value(QStringLiteral("openCount")));
        const QJsonValue seconds = member.value(QStringLiteral("lastOpenedAt"));
        if (!count || !seconds.isDouble())
            return std::nullopt;
        const std::optional<QDateTime> openedAt = StoredJson::fromSecondsSinceReferenceDate(seconds.toDouble());
        if (!openedAt)
            return std::nullopt;
        records.insert(it.key(), FrecencyRecord{*count, *openedAt});
    }
    return records;
}

}  // namespace wendril
