#pragma once

#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

// How often and how recently one thing was opened from the command bar.
struct FrecencyRecord {
    qint64 openCount = 0;
    QDateTime lastOpenedAt;

    friend bool operator==(const FrecencyRecord&, const FrecencyRecord&) = default;
};

// Remembers the opens of assistant sessions and tasks by id and scores them
// by a count that decays with time, so the command bar can put what the user
// reaches for first. The records live in the preferences as one JSON object,
// {"<id>": {"openCount": n, "lastOpenedAt": seconds since 2001-01-01 UTC}},
// kept as a string value. Main thread only; no locks.
class FrecencyTracker {
public:
    using Records = QHash<QString, FrecencyRecord>;

    static constexpr double halfLifeHours = 72.0;
    static constexpr qsizetype maxEntries = 500;
    static constexpr qint64 cleanupInterval = 50;
    static inline const QString storageKey = QStringLiteral("com.wendril.frecency");

    // The process-wide tracker over the build's preference file and the
    // system clock, made on first use.
    static FrecencyTracker& shared();

    // Over the build's preference file.
    FrecencyTracker();
    FrecencyTracker(PreferenceStore& defaults, const Clock& clock);

    FrecencyTracker(const FrecencyTracker&) = delete;
    FrecencyTracker& operator=(const FrecencyTracker&) = delete;

    // openCount × e^(−hours since the last open ÷ 72); 0 for an unknown id.
    double score(const QString& id) const;
    // Highest score first; equal scores (unknown ids among them) keep their
    // input order. Scores are taken once, against one reading of the clock.
    QStringList sortedByFrecency(const QStringList& ids) const;

    // One more open of the id, now; saved at once.
    void recordOpen(const QString& id);
    qsizetype entryCount() const;
    // Sets an id's record and saves; neither counts as an open nor cleans up.
    void injectRecord(const QString& id, qint64 openCount, const QDateTime& lastOpenedAt);

    // The stored form, and back; absent for anything that is not exactly it.
    static QString encode(const Records& records);
    static std::optional<Records> decode(const QString& text);

private:
    Records load() const;
    void save(const Records& records);
    static Records dropOldest(const Records& records);
    static double score(const FrecencyRecord& record, const QDateTime& now);

    PreferenceStore& defaults_;
    const Clock& clock_;
    qint64 writeCount_ = 0;
    mutable std::optional<Records> cachedRecords_;
};

}  // namespace wendril
