#pragma once

#include "platform/Calendar.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// How one reply's tool calls run: tools that only read may run together,
// every other tool runs alone, all in the order the model asked for them.
namespace wendril::ToolPartition {

struct Batch {
    QStringList names;        // in call order
    bool isParallel = false;  // safe tools that may run at the same time; else one tool alone

    friend bool operator==(const Batch&, const Batch&) = default;
};

// The built-in tools that only read, so several of them may run at once: the
// assistant's read tools in the tool registry. Built once on first use; any
// thread may read it.
const QSet<QString>& defaultSafeTools();

// The batches of `names`, run one after another: each run of safe names
// (by `isSafe`) is one parallel batch, each other name a batch of its own.
// The batches' names joined give `names` back, so a caller maps them to its
// calls by position. `isSafe` is asked once per name, in order.
std::vector<Batch> partition(const QStringList& names, const std::function<bool(const QString&)>& isSafe);

}  // namespace wendril::ToolPartition

// The day a finished weekly review is recorded under.
namespace wendril::WeeklyReviewMark {

// The calendar day of `now`, "yyyy-MM-dd", without the early-morning shift
// of the active day: a review finished at 01:00 counts for that day.
QString reviewedDate(const QDateTime& now, const Calendar& calendar);

}  // namespace wendril::WeeklyReviewMark
