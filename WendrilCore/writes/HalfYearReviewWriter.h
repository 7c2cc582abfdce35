#pragma once

#include "goals/HalfYearReview.h"
#include "platform/Calendar.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace wendril {

// Stores a finished half-year review in one pass: the goal updates, the new
// goals, a first task for each next step and the review's own row. It runs
// inside the caller's write transaction, so a database error undoes the
// whole review. The review may have gone stale while its sheet was open, so
// goals deleted since are skipped, and stars past the focus limit are
// refused while the rest of the change still applies; both are reported
// rather than failing the review.
namespace HalfYearReviewWriter {

struct Outcome {
    std::map<QString, QString> goalIds;  // a new goal's plan key to its id
    std::vector<QString> taskIds;        // the next-step tasks, in plan order
    QString reviewId;
    std::vector<QString> refusedStars;  // goals left unstarred by the focus limit, in writing order
    std::vector<QString> skippedSteps;  // the plan's goal key of each step whose goal is gone

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// `newId` gives a fresh id on each call, for new goals and tasks; `calendar`
// dates a follow-up that a waiting marker in a step's title opens. A pillar
// deleted since the review began is left out of the goals that name it: an
// updated goal keeps its pillar, a new goal gets none. Throws the first
// database error, also for a `reviewId` that is already stored.
Outcome write(const HalfYearReview::Plan& plan, const QDateTime& reviewedAt, const std::optional<QString>& userId,
    const QString& reviewId, const std::function<QString()>& newId, const Calendar& calendar, Database& db);

}  // namespace HalfYearReviewWriter

}  // namespace wendril
