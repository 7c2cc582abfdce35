// The tools that log the user's daily energy and report completions per
// pillar over a week, month or quarter.

#include "pemmo/ToolExecutorParts.h"

#include "coding/Records.h"
#include "database/AssistantStatsQueries.h"
#include "database/FolderQueries.h"
#include "models/AIMemory.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace wendril {

namespace {

// The order matters beyond validation: getTimeStats lists the breakdown in this order and lets the
// earlier entry win a tie for the trend. The error text in logEnergy spells the same four words
// out by hand, so a new level has to be added there too.
const QStringList energyLevels
    = {QStringLiteral("high"), QStringLiteral("medium"), QStringLiteral("low"), QStringLiteral("empty")};

// Makes a complete JSON string, quotes included. Text that goes into the hand-built JSON below,
// such as a pillar name, has to pass through here so that a quote inside it doesn't end the string
// early.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + AIToolExecutor::escapeJSON(text) + QLatin1Char('"');
}

// Each entry must already be a finished key and value pair from member(); nothing is escaped here.
// An empty list gives {}.
QString object(const QStringList& members)
{
    return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Only the key is quoted; json is inserted as it stands. Numbers, arrays and objects go in
// directly, while text must be wrapped in quoted() first: member("active", "3") gives "active": 3.
QString member(const QString& key, const QString& json)
{
    return quoted(key) + QStringLiteral(": ") + json;
}

// The start of the period that holds `today` (a local date). The week
// always starts on Monday.
QDate periodStart(const QString& period, const QDate& today)
{
    // Integer division finds the quarter's first month: August gives ((8 - 1) / 3) * 3 + 1 = 7, so
    // the period starts on 1 July.
    if (period == QStringLiteral("quarter"))
        return QDate(today.year(), ((today.month() - 1) / 3) * 3 + 1, 1);
    if (period == QStringLiteral("month"))
        return QDate(today.year(), today.month(), 1);
    // Qt numbers the days from 1 for Monday to 7 for Sunday, so Monday goes back 0 days and Sunday
    // 6. Any period text other than "quarter" and "month" ends up here as well.
    return today.addDays(-(today.dayOfWeek() - 1));
}

}  // namespace

// Stores the level as one memory row whose id is built from the local day, so each log of the same
// day uses the same id. getTimeStats later finds these rows by that id and parses their content.
QCoro::Task<QString> AIToolExecutor::Private::logEnergy(AIToolExecutor& executor, ToolCallInput call)
{
    // A missing level, or one that isn't text, becomes "medium". Text has to match a level
    // exactly, case included, so "High" is refused.
    const QJsonValue value = call.input.value(QStringLiteral("level"));
    const QString level = value.isString() ? value.toString() : QStringLiteral("medium");
    if (!energyLevels.contains(level))
        co_return toolError(QStringLiteral("Invalid energy level: %1. Use: high, medium, low, empty").arg(level),
            QStringLiteral("validation"), false);
    // The clock is read once, so the id, the stored date and both timestamps agree even when the
    // call runs across midnight.
    const QDateTime moment = now(executor);
    const QString day = isoDay(executor, moment);
    AIMemory row;
    // getTimeStats builds its lower bound with the same prefix and date form. Change either only
    // together with the other.
    row.id = QStringLiteral("daily-energy-") + day;
    row.type = AIMemory::MemoryType::daily;
    // The values need no escaping here: level is one of the four fixed words by now and day is a
    // plain date. Both stay JSON strings because getTimeStats skips a row that holds any other
    // kind of value.
    row.content = QStringLiteral("{\"energy\":\"%1\",\"date\":\"%2\"}").arg(level, day);
    row.createdAt = moment;
    row.updatedAt = moment;
    row.isDirty = true;
    try {
        executor.db_.dbWriter().write([&](Database& db) { Records::save(db, row); });
    } catch (const std::exception& error) {
        co_return toolError(
            QStringLiteral("Failed to log energy: ") + QString::fromUtf8(error.what()), QStringLiteral("database"), true);
    }
    co_return object({member(QStringLiteral("logged"), quoted(level)), member(QStringLiteral("date"), quoted(day))});
}

// Works out the period's first day, gathers all numbers in one database read, then builds the JSON
// from the collected values after the read has ended.
QCoro::Task<QString> AIToolExecutor::Private::getTimeStats(AIToolExecutor& executor, ToolCallInput call)
{
    const QJsonValue value = call.input.value(QStringLiteral("period"));
    const QString period = value.isString() ? value.toString() : QStringLiteral("week");
    const Calendar days = calendar(executor);
    // The moment is moved into the user's zone before its date is taken. Near midnight the date in
    // another zone could be a day off, and with it the week, month or quarter.
    const QDate today = days.inZone(now(executor)).date();
    const QDate startDay = periodStart(period, today);
    const QDateTime start = QDateTime(startDay, QTime(0, 0), days.timeZone());

    struct PillarCounts {
        Folder pillar;
        qint64 completed = 0;
        qint64 active = 0;
    };
    std::vector<PillarCounts> pillars;
    qint64 totalActive = 0;
    std::vector<AIMemory> energyRows;
    try {
        executor.db_.dbWriter().read([&](Database& db) {
            // Completions are counted from start on, but active tasks are counted without a time
            // limit, so the period changes only the first number.
            for (const Folder& folder : FolderQueries::livePillarsInOrder(db))
                pillars.push_back({folder, AssistantStatsQueries::completedInPillarSince(db, folder.id, start),
                    AssistantStatsQueries::activeInPillar(db, folder.id)});
            totalActive = AssistantStatsQueries::totalActive(db);
            // With zero-padded yyyy-MM-dd dates the ids sort as text in date order, so this id
            // marks the period's first day.
            energyRows = AssistantStatsQueries::dailyMemoriesFrom(
                db, QStringLiteral("daily-energy-") + startDay.toString(QStringLiteral("yyyy-MM-dd")));
        });
    } catch (const std::exception& error) {
        co_return toolError(QStringLiteral("Failed to compute stats: ") + QString::fromUtf8(error.what()),
            QStringLiteral("database"), true);
    }

    qint64 totalCompleted = 0;
    QStringList pillarObjects;
    for (const PillarCounts& counts : pillars) {
        // The completed total is the sum over the listed pillars, whereas total_active comes from
        // a query of its own and isn't added up here.
        totalCompleted += counts.completed;
        // An unset, NaN or infinite percentage reads "no target"; the finite check must come
        // before the cast to an integer. Fractions are cut, not rounded: 33.9 gives "33%".
        const QString target = counts.pillar.percentage && std::isfinite(*counts.pillar.percentage)
            ? QString::number(qint64(std::trunc(*counts.pillar.percentage))) + QLatin1Char('%')
            : QStringLiteral("no target");
        pillarObjects << object({member(QStringLiteral("pillar"), quoted(counts.pillar.name)),
            member(QStringLiteral("target"), quoted(target)),
            member(QStringLiteral("completed"), QString::number(counts.completed)),
            member(QStringLiteral("active"), QString::number(counts.active))});
    }
    QStringList members{member(QStringLiteral("period"), quoted(period)),
        member(QStringLiteral("total_completed"), QString::number(totalCompleted)),
        member(QStringLiteral("total_active"), QString::number(totalActive)),
        member(QStringLiteral("pillars"), QLatin1Char('[') + pillarObjects.join(QLatin1Char(',')) + QLatin1Char(']'))};
    // Without a logged day the energy_summary key is left out altogether.
    if (!energyRows.empty()) {
        QMap<QString, int> counts;
        for (const QString& level : energyLevels)
            counts.insert(level, 0);
        for (const AIMemory& row : energyRows) {
            const QJsonDocument content = QJsonDocument::fromJson(row.content.toUtf8());
            if (!content.isObject())
                continue;
            const QJsonObject values = content.object();
            // One value that isn't text disqualifies the whole row: {"energy":"low","date":5} adds
            // nothing to the counts.
            const bool allTexts
                = std::all_of(values.begin(), values.end(), [](const QJsonValue& entry) { return entry.isString(); });
            // A text outside the four levels gets an entry of its own in the map, which the last
            // trend loop takes into account.
            if (allTexts && values.contains(QStringLiteral("energy")))
                counts[values.value(QStringLiteral("energy")).toString()] += 1;
        }
        // The first of the four levels wins a tie.
        QString trend = energyLevels.first();
        for (const QString& level : energyLevels)
            if (counts.value(level) > counts.value(trend))
                trend = level;
        // This pass lets other stored texts win, but only with a strictly higher count: with high
        // 2, low 2 and "great" 3 the trend is "mostly great". The map iterates in key order, so
        // among equal newcomers the alphabetically first stays.
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
            if (it.value() > counts.value(trend))
                trend = it.key();
        QStringList breakdown;
        for (const QString& level : energyLevels)
            breakdown << member(level, QString::number(counts.value(level)));
        // days_logged is the number of rows found, including those skipped above, and breakdown
        // shows just the four known levels. The breakdown can therefore add up to less than
        // days_logged.
        members << member(QStringLiteral("energy_summary"),
            object({member(QStringLiteral("days_logged"), QString::number(energyRows.size())),
                member(QStringLiteral("breakdown"), object(breakdown)),
                member(QStringLiteral("trend"), quoted(QStringLiteral("mostly ") + trend))}));
    }
    co_return object(members);
}

}  // namespace wendril
