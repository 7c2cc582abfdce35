#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Tasks dated for the active day (or due from a week before it up to its end)
// that are not yet in its plan: the first things the assistant proposes when it
// plans the day. Also the short phrase that names a day relative to today.
namespace wendril::DatedCandidates {

struct Item {
    QString id;
    QString title;
    std::optional<QDateTime> dueAt;

    Item() = default;
    Item(QString id, QString title, std::optional<QDateTime> dueAt = std::nullopt);
    explicit Item(const WendrilTask& task);

    friend bool operator==(const Item&, const Item&) = default;
};

inline constexpr const char* noneLine = "- Dated for today, not yet in the plan: none";
inline constexpr const char* headerLine =
    "- Dated for today, not yet in the plan (propose from these first; ids are ready for pin_task):";

// The candidates of the active day, in the order of the day's candidates
// request with deadlines included; none when the calendar has no next day.
// Inside the caller's read; database errors go to the caller.
std::vector<Item> fetch(Database& db, const QDateTime& activeDay, const Calendar& calendar);

// The planning-context block: one line per item, titles on one line, the
// deadline as a day string of `calendar`, the id last.
QString contextBlock(const std::vector<Item>& items, const Calendar& calendar);

// "today" for the active day, the weekday name for the next six days, else
// the day and short month ("12 Mar"), in the calendar's zone and locale.
// Never "tomorrow" (callers say that themselves) and never a year.
QString dayPhrase(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);

}  // namespace wendril::DatedCandidates
