/*
 * Keeps at most one row per event in goals_model_start, keyed by the event's text form, and reads
 * the days back.
 */
#include "database/GoalsModelStart.h"

namespace wendril::GoalsModelStart {

QString rawValue(Event event)
{
    return event == Event::Migrated ? QStringLiteral("migrated") : QStringLiteral("backend");
}

std::optional<Event> eventFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("migrated"))
        return Event::Migrated;
    if (raw == QLatin1String("backend"))
        return Event::Backend;
    return std::nullopt;
}

void record(Event event, const QString& day, Database& db)
{
    // The event is the primary key, so OR IGNORE drops a second insert: once 2025-01-01 is stored
    // for Migrated, recording 2025-02-01 changes nothing.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO goals_model_start (event, day) VALUES (?, ?)"),
        {rawValue(event), day});
}

std::optional<QString> day(Database& db)
{
    // The column is TEXT, so MAX compares characters; that finds the latest day only for
    // year-first forms such as yyyy-MM-dd.
    return db.fetchValue<QString>(QStringLiteral("SELECT MAX(day) FROM goals_model_start"));
}

std::optional<QString> day(Event event, Database& db)
{
    return db.fetchValue<QString>(QStringLiteral("SELECT day FROM goals_model_start WHERE event = ?"), {rawValue(event)});
}

}  // namespace wendril::GoalsModelStart
