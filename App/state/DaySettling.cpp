// Which days the user settled (kept in the preferences, rolled back when
// the settling step is undone), the first-day experience, the stale-day
// flag, the rituals' day strings and the one-time fix of the stored last
// close day.

#include "state/DaySettling.h"

#include "assistant/ChipContext.h"
#include "brief/BriefContent.h"
#include "days/DayNavigation.h"
#include "models/DailyBrief.h"
#include "pemmo/BriefEngine.h"
#include "planning/DayResolution.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "state/StateLogging.h"
#include "stores/PastItsDayStore.h"
#include "stores/StoreSupport.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace wendril {

// Each change to the settled days is made on a copy and handed to setSettledDays, which publishes
// it and writes the preferences only when the recorded map differs. The constructor loads,
// migrates and prunes the stored days, then decides the first-day flag, and both steps may already
// write to the preferences. The setters of the day strings publish and pass on but do not write
// the preferences themselves. The one-time normalization is static and works on the stored strings
// alone, not on an instance's fields.
const QString& DaySettling::lastClosedDateKey = stores::PastItsDayStore::lastClosedDateKey;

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
        // One value that is not a string discards the entries read so far too, so a caller gets
        // either the whole record or an empty one.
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
    // An empty map is stored as an empty JSON object, which reads back as an empty map.
    preferences.setValue(
        TodayHeader::settledDaysKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

}  // namespace

// The later initializers read `sources_`, so it has to stay declared before `settledDays_` and
// `isDayOne_`.
DaySettling::DaySettling(Sources sources, bool hasRunBefore)
    : sources_(std::move(sources)),
      settledDays_(storedSettledDays(sources_.preferences, sources_.clock.now(), sources_.calendar())),
      isDayOne_(decideDayOne(sources_.preferences, hasRunBefore))
{
}

// The started flag carries Day One across launches: a first run stores it, and the next, with
// hasRunBefore now true, still counts as Day One because started is true. Only the done flag ends
// it from there.
bool DaySettling::decideDayOne(PreferenceStore& preferences, bool hasRunBefore)
{
    const bool started = preferences.boolean(TodayHeader::DayOne::startedDefaultsKey).value_or(false);
    const bool done = preferences.boolean(TodayHeader::DayOne::doneDefaultsKey).value_or(false);
    const bool over = done || (!started && hasRunBefore);
    if (!over)
        preferences.setValue(TodayHeader::DayOne::startedDefaultsKey, true);
    return !over;
}

TodayHeader::SettledDays DaySettling::storedSettledDays(
    PreferenceStore& preferences, const QDateTime& now, const Calendar& calendar)
{
    TodayHeader::SettledDays days = TodayHeader::SettledDays::fromStored(readRecorded(preferences));
    // Days already in the new record keep their entry, and the set drops duplicates from the old
    // list. Removing the old key is what makes the migration run once.
    if (const std::optional<QStringList> legacy = preferences.stringList(TodayHeader::legacySettledDaysKey)) {
        for (const QString& day : QSet<QString>(legacy->begin(), legacy->end())) {
            if (!days.contains(day))
                days.settle(day, QString());
        }
        preferences.remove(TodayHeader::legacySettledDaysKey);
    }
    // Pruning follows the migration so that days from the old list are pruned as well. The active
    // day comes from the clock passed in, since this is static and has no view model to ask.
    days.prune(DayNavigation::activeDay(now, calendar), calendar);
    writeRecorded(preferences, days.recordedOn);
    return days;
}

void DaySettling::setSettledDays(const TodayHeader::SettledDays& days)
{
    // Publishing overwrites the member, so the old value is kept for the comparison in
    // persistSettledDays.
    const TodayHeader::SettledDays before = settledDays_;
    if (!publish(this, settledDays_, days, &DaySettling::settledDaysChanged))
        return;
    persistSettledDays(before);
}

void DaySettling::persistSettledDays(const TodayHeader::SettledDays& before)
{
    // A change outside `recordedOn` is published but not written, so it does not outlive the run.
    if (before.recordedOn != settledDays_.recordedOn)
        writeRecorded(sources_.preferences, settledDays_.recordedOn);
}

void DaySettling::settleDay(const QDateTime& day)
{
    const Calendar cal = sources_.calendar();
    TodayHeader::SettledDays days = settledDays_;
    // The first string is the day being settled, the second the day Today shows now; they differ
    // when another day is settled.
    days.settle(DayNavigation::dayString(day, cal), DayNavigation::dayString(sources_.todayVM.todayAnchor(), cal));
    setSettledDays(days);
}

void DaySettling::recordFullBig3(const QDateTime& day, int big3Rows, std::optional<int> undoStep)
{
    const Calendar cal = sources_.calendar();
    TodayHeader::SettledDays days = settledDays_;
    // The step is a history depth as undoStep() returns it, which lets settledDaysAfterUndo match
    // it against the depth later.
    days.arrive(DayNavigation::dayString(day, cal), DayNavigation::dayString(sources_.todayVM.todayAnchor(), cal),
        big3Rows, undoStep);
    setSettledDays(days);
}

std::optional<int> DaySettling::undoStep(const QStringList& touching) const
{
    const TaskActionHistory& history = sources_.undoHistory;
    if (history.undoStack().empty())
        return std::nullopt;
    // Only the newest step counts. At depth 3, a task changed by the third step gives 3; one
    // changed only by the second gives none.
    for (const TaskActionHistory::Change& change : history.undoStack().back().changes) {
        if (touching.contains(change.taskId))
            return history.depth();
    }
    return std::nullopt;
}

void DaySettling::settledDaysAfterUndo()
{
    TodayHeader::SettledDays days = settledDays_;
    // The depth is read at the call, so this has to run once the history has taken the step back.
    if (days.undone(sources_.undoHistory.depth()))
        setSettledDays(days);
}

void DaySettling::pruneSettledDays()
{
    TodayHeader::SettledDays days = settledDays_;
    // DayChange::dayDidChange moves the Today view model first, so the anchor read here is already
    // the new day.
    days.prune(sources_.todayVM.todayAnchor(), sources_.calendar());
    setSettledDays(days);
}

void DaySettling::endDayOne(bool announcingFirstBig3)
{
    if (!isDayOne_)
        return;
    // Cleared before the signal, so observers already see Day One over and a second call does
    // nothing, which keeps the toast to one showing.
    isDayOne_ = false;
    Q_EMIT isDayOneChanged();
    sources_.preferences.setValue(TodayHeader::DayOne::doneDefaultsKey, true);
    if (announcingFirstBig3)
        sources_.toastManager.show(TodayHeader::DayOne::firstBig3Toast);
}

void DaySettling::setDayOneImport(const std::optional<DayOneImport>& running)
{
    publish(this, dayOneImport_, running, &DaySettling::dayOneImportChanged);
}

void DaySettling::setLastClosedDate(const std::optional<QString>& day)
{
    publish(this, lastClosedDate, day, &DaySettling::lastClosedDateChanged);
    // Every assignment reaches the past-its-day list, changed or not.
    sources_.pastItsDay.closedDateDidChange(day);
}

void DaySettling::setLastMorningPlanDate(const std::optional<QString>& day)
{
    publish(this, lastMorningPlanDate, day, &DaySettling::lastMorningPlanDateChanged);
}

void DaySettling::setLastWeeklyReviewDate(const std::optional<QString>& day)
{
    publish(this, lastWeeklyReviewDate, day, &DaySettling::lastWeeklyReviewDateChanged);
}

std::optional<BriefMarkerPayload> DaySettling::briefMarkerPayload() const
{
    const std::optional<DailyBrief>& brief = sources_.briefEngine.activeBrief();
    if (!brief || brief->status != BriefStatus::Generated || !brief->content || brief->content->isEmpty())
        return std::nullopt;
    try {
        return BriefMarkerPayload(BriefContent::parse(*brief->content));
    } catch (const std::exception&) {
        // Content that does not parse counts as no brief, like a missing, unfinished or empty one.
        return std::nullopt;
    }
}

void DaySettling::normalizeLifecycleStateIfNeeded(
    PreferenceStore& preferences, const QDateTime& now, const Calendar& calendar)
{
    if (preferences.boolean(lifecycleNormalizedKey).value_or(false))
        return;
    std::optional<QString> old = preferences.string(lastClosedDateKey);
    const std::optional<QString> morning = preferences.string(lastMorningPlanDateKey);
    const std::optional<QString> normalized =
        LifecycleMigration::normalizedLastClosedDate(old, morning, now, calendar);
    if (old != normalized) {
        // No close day is stored as an empty string, which DayChange::refreshCarrySuggestions
        // reads as none again.
        preferences.setValue(lastClosedDateKey, normalized.value_or(QString()));
        qCInfo(logAppUI).noquote() << QStringLiteral("Lifecycle S4 normalization: lastClosedDate %1 → %2")
                                          .arg(old.value_or(QStringLiteral("nil")),
                                              normalized.value_or(QStringLiteral("nil")));
    }
    // Set even when nothing had to change, and last, so a run cut short before this point
    // normalizes again at the next start.
    preferences.setValue(lifecycleNormalizedKey, true);
}

}  // namespace wendril
