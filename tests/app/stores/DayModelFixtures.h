#pragma once

// Rows that the day view models' tests plant: tasks on a day's plan, carry
// suggestions and cached calendar events.

#include "models/CalendarEvent.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "support/WriteFixtures.h"

#include <QDateTime>

#include <optional>

namespace wendril::test {

// The task planned at the moment, in the section when one is given.
inline WendrilTask planned(
    WendrilTask t, const QDateTime& at, std::optional<DayPageSection> section = std::nullopt)
{
    t.plannedAt = at;
    if (section)
        t.pinnedType = qint64(*section);
    return t;
}

// A carry-over suggestion of `day` for the task `ref` (none for no task).
inline TaskSuggestion carry(const QString& id, const QString& day, const std::optional<QString>& ref,
    const QDateTime& createdAt, SuggestionStatus status = SuggestionStatus::Pending)
{
    TaskSuggestion s;
    s.id = id;
    s.date = day;
    s.title = QStringLiteral("Carried ") + id;
    s.source = SuggestionSource::carryOver().rawValue();
    s.sourceRef = ref;
    s.targetSection = QStringLiteral("other");
    s.status = status;
    s.createdAt = createdAt;
    return s;
}

// A timed event of one hour starting at the moment.
inline CalendarEvent event(const QString& id, const QDateTime& startAt)
{
    CalendarEvent e;
    e.id = id;
    e.summary = QStringLiteral("Event ") + id;
    e.startAt = startAt;
    e.endAt = startAt.addSecs(3600);
    return e;
}

}  // namespace wendril::test
