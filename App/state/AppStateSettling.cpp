// Which days the user settled (kept in the preferences, rolled back when
// the settling step is undone), the first-day experience, the stale-day
// flag, the rituals' day strings and the one-time fix of the stored last
// close day.

#include "state/AppState.h"

#include "brief/BriefContent.h"
#include "days/DayNavigation.h"
#include "planning/DayResolution.h"
#include "state/StateLogging.h"
#include "stores/StoreSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace wendril {

using stores::publish;

namespace {

// The recorded days as the preferences keep them: a JSON object of day
// strings, since the store holds no maps.
QMap<QString, QString> readRecorded(const PreferenceStore& preferences)
{
    QMap<QString, QString> recorded;
    const std::optional<QString> text = preferences.string(TodayHeader::settledDaysKey);
    if (!text)
        return recorded;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isObject())
        return recorded;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        recorded.insert(it.key(), it.value().toString());
    }
    return recorded;
}

void writeRecorded(PreferenceStore& preferences, const QMap<QString, QString>& recorded)
{
    QJsonObject object;
    for (auto it = recorded.begin(); it != recorded.end(); ++it)
        object.insert(it.key(), it.value());
    preferences.setValue(
        TodayHeader::settledDaysKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

}  // namespace

TodayHeader::SettledDays AppState::storedSettledDays(
    PreferenceStore& preferences, const QDateTime& now, const Calendar& calendar)
{
    TodayHeader::SettledDays days = TodayHeader::SettledDays::fromStored(readRecorded(preferences));
    if (const std::optional<QStringList> legacy = preferences.stringList(TodayHeader::legacySettledDaysKey)) {
        for (const QString& day : QSet<QString>(legacy->begin(), legacy->end())) {
            if (!days.contains(day))
                days.settle(day, QString());
        }
        preferences.remove(TodayHeader::legacySettledDaysKey);
    }
    days.prune(DayNavigation::activeDay(now, calendar), calendar);
    writeRecorded(preferences, days.recordedOn);
    return days;
}

void AppState::setSettledDays(const TodayHeader::SettledDays& days)
{
    const TodayHeader::SettledDays before = settledDays_;
    if (!publish(this, settledDays_, days, &AppState::settledDaysChanged))
        return;
    persistSettledDays(before);
}

void AppState::persistSettledDays(const TodayHeader::SettledDays& before)
{
    if (before.recordedOn != settledDays_.recordedOn)
        writeRecorded(environment_.preferences, settledDays_.recordedOn);
}

void AppState::settleDay(const QDateTime& day)
{
    const Calendar cal = calendar();
    TodayHeader::SettledDays days = settledDays_;
    days.settle(DayNavigation::dayString(day, cal), DayNavigation::dayString(parts_.todayVM->todayAnchor(), cal));
    setSettledDays(days);
}

void AppState::recordFullBig3(const QDateTime& day, int big3Rows, std::optional<int> undoStep)
{
    const Calendar cal = calendar();
    TodayHeader::SettledDays days = settledDays_;
    days.arrive(DayNavigation::dayString(day, cal), DayNavigation::dayString(parts_.todayVM->todayAnchor(), cal),
        big3Rows, undoStep);
    setSettledDays(days);
}

std::optional<int> AppState::undoStep(const QStringList& touching) const
{
    const TaskActionHistory& history = *parts_.undoHistory;
    if (history.undoStack().empty())
        return std::nullopt;
    for (const TaskActionHistory::Change& change : history.undoStack().back().changes) {
        if (touching.contains(change.taskId))
            return history.depth();
    }
    return std::nullopt;
}

void AppState::settledDaysAfterUndo()
{
    TodayHeader::SettledDays days = settledDays_;
    if (days.undone(parts_.undoHistory->depth()))
        setSettledDays(days);
}

void AppState::pruneSettledDays()
{
    TodayHeader::SettledDays days = settledDays_;
    days.prune(parts_.todayVM->todayAnchor(), calendar());
    setSettledDays(days);
}

void AppState::endDayOne(bool announcingFirstBig3)
{
    if (!isDayOne_)
        return;
    isDayOne_ = false;
    Q_EMIT isDayOneChanged();
    environment_.preferences.setValue(TodayHeader::DayOne::doneDefaultsKey, true);
    if (announcingFirstBig3)
        parts_.toastManager->show(TodayHeader::DayOne::firstBig3Toast);
}

void AppState::setDayOneImport(const std::optional<DayOneImport>& running)
{
    publish(this, dayOneImport_, running, &AppState::dayOneImportChanged);
}

void AppState::acknowledgeDayStale()
{
    if (!isDayStale_)
        return;
    isDayStale_ = false;
    Q_EMIT isDayStaleChanged();
    if (dayBoundaryMonitor_)
        dayBoundaryMonitor_->setLastKnownDate(DayNavigation::activeDay(clock().now(), calendar()));
}

void AppState::setLastClosedDate(const std::optional<QString>& day)
{
    publish(this, lastClosedDate, day, &AppState::lastClosedDateChanged);
    // Every assignment reaches the past-its-day list, changed or not.
    parts_.pastItsDay->closedDateDidChange(day);
}

void AppState::setLastMorningPlanDate(const std::optional<QString>& day)
{
    publish(this, lastMorningPlanDate, day, &AppState::lastMorningPlanDateChanged);
}

void AppState::setLastWeeklyReviewDate(const std::optional<QString>& day)
{
    publish(this, lastWeeklyReviewDate, day, &AppState::lastWeeklyReviewDateChanged);
}

std::optional<BriefMarkerPayload> AppState::briefMarkerPayload() const
{
    const std::optional<DailyBrief>& brief = briefEngine_->activeBrief();
    if (!brief || brief->status != BriefStatus::Generated || !brief->content || brief->content->isEmpty())
        return std::nullopt;
    try {
        return BriefMarkerPayload(BriefContent::parse(*brief->content));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void AppState::normalizeLifecycleStateIfNeeded(
    PreferenceStore& preferences, const QDateTime& now, const Calendar& calendar)
{
    if (preferences.boolean(lifecycleNormalizedKey).value_or(false))
        return;
    std::optional<QString> old = preferences.string(lastClosedDateKey);
    const std::optional<QString> morning = preferences.string(lastMorningPlanDateKey);
    const std::optional<QString> normalized =
        LifecycleMigration::normalizedLastClosedDate(old, morning, now, calendar);
    if (old != normalized) {
        preferences.setValue(lastClosedDateKey, normalized.value_or(QString()));
        qCInfo(logAppUI).noquote() << QStringLiteral("Lifecycle S4 normalization: lastClosedDate %1 → %2")
                                          .arg(old.value_or(QStringLiteral("nil")),
                                              normalized.value_or(QStringLiteral("nil")));
    }
    preferences.setValue(lifecycleNormalizedKey, true);
}

}  // namespace wendril
