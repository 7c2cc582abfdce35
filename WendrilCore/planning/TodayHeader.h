#pragma once

#include "models/IntegrationProvider.h"
#include "platform/Calendar.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

// The head of the Today page: whether a day opens on the first page (the
// morning question above three Big 3 lines) or on the planned day, the record
// of settled days, the first page's texts and a new user's Day One. The
// suggestion rows and the resolved header are in planning/TodayHeaderRows.h.
namespace wendril::TodayHeader {

// Which face the Today page shows above its lists.
enum class Stage { FirstPage, Settled };

// The numbered lines of the first page.
inline constexpr int lineCount = 3;
// Suggestion rows shown before the "more" foot.
inline constexpr int restRows = 4;

// The hour from which the active day opens settled; callers pass it from the
// setting, or this default when it is unset or below 1.
inline const QString wrapUpHourKey = QStringLiteral("settings.wrapUpHour");
inline constexpr int defaultWrapUpHour = 17;
int wrapUpHour(std::optional<qint64> stored);

// Where the application keeps the settled days, and the older list form that
// it merges in once.
inline const QString settledDaysKey = QStringLiteral("today.settledDays.recorded");
inline const QString legacySettledDaysKey = QStringLiteral("today.settledDays");

// The stage of the shown day. `isSettled`: the day is recorded as settled;
// `isHoldingSettle`: the caller keeps the first page up; `arrival`: when the
// user came to the page.
Stage stage(const QDateTime& day, const QDateTime& activeDay, int big3Rows, bool isSettled, bool isHoldingSettle,
    const QDateTime& arrival, int wrapUpHour, const Calendar& calendar);

// True when a Big 3 of that many rows settles its day.
bool recordsSettle(int big3Rows);

// Which days are settled, when each was recorded, and which undo step filled
// the Big 3 of a day settled that way (so an undo can take the settle back).
struct SettledDays {
    QMap<QString, QString> recordedOn;  // settled day -> active day it was recorded on
    QMap<QString, int> undoSteps;       // settled day -> undo-history step; kept in memory only

    // `recordedOn` as stored, with no undo steps.
    static SettledDays fromStored(const QMap<QString, QString>& stored);
    // The older list form: every day recorded on the empty text, so the next
    // prune drops it.
    static SettledDays fromLegacyDays(const QSet<QString>& days);

    QSet<QString> days() const;
    bool contains(const QString& day) const { return recordedOn.contains(day); }

    // Without an undo step this overwrites any record (a hand settle keeps no
    // step); with one it records only a day not yet settled.
    void settle(const QString& day, const QString& recordedOn, std::optional<int> byUndoStep = std::nullopt);
    // A Big 3 of 3 or more rows settles a day not yet settled.
    void arrive(const QString& day, const QString& recordedOn, int big3Rows, std::optional<int> undoStep);
    // Forgets the days whose undo step lies beyond the history's depth;
    // true when any day was forgotten.
    bool undone(int toDepth);
    // Keeps only the days that are, and were recorded on, the active day or
    // later.
    void prune(const QDateTime& activeDay, const Calendar& calendar);

    friend bool operator==(const SettledDays&, const SettledDays&) = default;
};

// The first page's leave button.
QString settleLabel(int filledLines);
// "TODAY", "TOMORROW", or nothing for any other day.
std::optional<QString> eyebrow(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);
QString question(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);
QString lineLabel(int line);
QString linePlaceholder(bool isDayOne, bool hasSuggestions);
// Whole calendar days from the reference day's start to the day's start; 0
// when the calendar cannot count them.
int dayDistance(const QDateTime& day, const QDateTime& reference, const Calendar& calendar);
// "tomorrow" for the day after the active day, else the dated-candidates
// phrase ("today", a weekday, a short date).
QString dayPhrase(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar);

// A new user's first day.
namespace DayOne {

inline const QString doneDefaultsKey = QStringLiteral("today.dayOneDone");
inline const QString startedDefaultsKey = QStringLiteral("today.dayOneStarted");
inline const QString firstBig3Toast = QStringLiteral("That's today's Big 3. Start with the first one.");
inline const QString connectQuestion = QStringLiteral("Where do your tasks live?");
// Offered under the connect question, in this order.
inline constexpr std::array<IntegrationProvider, 4> providers = {
    IntegrationProvider::TickTick, IntegrationProvider::Todoist, IntegrationProvider::Things,
    IntegrationProvider::Linear};

// The content of the first page's lower slot on Day One.
struct Slot {
    enum class Kind { Importing, Suggestions, Waiting, Connect };
    Kind kind = Kind::Suggestions;
    IntegrationProvider provider = IntegrationProvider::Todoist;  // Importing only
    int count = 0;                                                 // Importing only: imported so far

    static Slot importing(IntegrationProvider provider, int count) { return {Kind::Importing, provider, count}; }
    static Slot suggestions() { return {Kind::Suggestions}; }
    static Slot waiting() { return {Kind::Waiting}; }
    static Slot connect() { return {Kind::Connect}; }

    // Only an import carries a provider and a count.
    friend bool operator==(const Slot& a, const Slot& b)
    {
        if (a.kind != b.kind)
            return false;
        return a.kind != Kind::Importing || (a.provider == b.provider && a.count == b.count);
    }
};

// Runs unless done, or unless the app ran before Day One ever started.
bool isActive(bool hasRunBefore, bool isStarted, bool isDone);
bool ends(int big3Rows, bool placedBig3Before);
// Whether any Big 3 was placed on a day before the active day. Runs inside
// the caller's read; database errors go to the caller.
bool hasPlacedBig3Before(Database& db, const QDateTime& activeDay);
// `importing`: the provider of a running import, if any.
Slot slot(bool isDayOne, bool isAwaitingFirstPull, std::optional<IntegrationProvider> importing, int importedCount,
    bool isImportSettled, bool hasConnectedApp, bool hasTypedTask, int suggestionCount);
// "12 tasks from Things 3".
QString importLine(IntegrationProvider provider, int count);

}  // namespace DayOne

}  // namespace wendril::TodayHeader
