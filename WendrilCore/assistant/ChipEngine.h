#pragma once

#include "assistant/AISessionType.h"
#include "assistant/ChipContext.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// Which suggestion chips the assistant panel shows: the welcome chips of an
// empty conversation, the one floating nudge above the input of a ritual or
// task session, and the ritual chips both draw on (plan the morning, close
// the day, plan tomorrow, reconnect an integration). It also answers whether
// the morning planning is done and whether the day is closed.
//
// Holds no state and reads nothing: every fact, the current moment included,
// arrives as an argument, chiefly a `ChipContext` and the stored day strings
// of the last morning plan, evening close and weekly review. The engine value
// carries the calendar (time zone and locale) of the device; its hours, done
// tests and meeting times are read in it. The builders do no database or
// network work: they run on every redraw of the panel.
class ChipEngine {
public:
    // From this hour the morning chip may insist.
    static constexpr int insistenceHour = 10;
    // A session whose latest message is younger than this gets no nudge.
    static constexpr double quietSeconds = 300;
    // A task session idle for longer than this is asked for updates.
    static constexpr double staleTaskSeconds = 86400;

    enum class ChipAccent { None, DayStale, WeeklyPending, Attention };

    // What a tap on the chip does.
    struct ChipAction {
        // Start the ritual in the ritual session with the payload.
        struct Ritual {
            AISessionType type = AISessionType::MorningPlanning;
            RitualChipPayload payload;
            friend bool operator==(const Ritual&, const Ritual&) = default;
        };
        // Send the chip's label as the user's message.
        struct Message {
            friend bool operator==(const Message&, const Message&) = default;
        };
        // Show tomorrow's day page.
        struct PlanTomorrow {
            friend bool operator==(const PlanTomorrow&, const PlanTomorrow&) = default;
        };
        // Open the settings on their integrations section.
        struct OpenIntegrationSettings {
            friend bool operator==(const OpenIntegrationSettings&, const OpenIntegrationSettings&) = default;
        };

        std::variant<Ritual, Message, PlanTomorrow, OpenIntegrationSettings> value;

        static ChipAction ritual(AISessionType type, RitualChipPayload payload) { return {Ritual{type, std::move(payload)}}; }
        static ChipAction message() { return {Message{}}; }
        static ChipAction planTomorrow() { return {PlanTomorrow{}}; }
        static ChipAction openIntegrationSettings() { return {OpenIntegrationSettings{}}; }

        // The ritual, for a ritual action.
        const Ritual* asRitual() const { return std::get_if<Ritual>(&value); }

        friend bool operator==(const ChipAction&, const ChipAction&) = default;
    };

    struct ChipState {
        QString label;
        ChipAction action;
        bool isInsistent = false;  // the view gives it extra emphasis
        ChipAccent accent = ChipAccent::None;
    };

    explicit ChipEngine(Calendar calendar) : calendar_(std::move(calendar)) {}

    const Calendar& calendar() const { return calendar_; }

    // Session types are the assistant's session type texts ("task",
    // "ritual", "conversation"). `lastWeeklyReviewDate` and `weeklyReviewDay`
    // decide nothing here: the weekly review arrives through the context.
    std::vector<ChipState> welcomeChips(const QString& sessionType, bool isFirstRun, const ChipContext& context,
        const std::optional<QString>& lastMorningPlanDate, const std::optional<QString>& lastClosedDate,
        const std::optional<QString>& lastWeeklyReviewDate, int weeklyReviewDay, const QDateTime& now) const;

    // `lastMessageAge`: seconds since the session's latest message that is not
    // a recorded tool action; `pendingUserMessageText`: that message's text
    // when the user wrote it and has no answer yet.
    std::optional<ChipState> floatingNudgeChip(const QString& sessionType, bool hasMessages,
        std::optional<double> lastMessageAge, const std::optional<QString>& pendingUserMessageText,
        const ChipContext& context, const std::optional<QString>& lastMorningPlanDate,
        const std::optional<QString>& lastClosedDate, const std::optional<QString>& lastWeeklyReviewDate,
        int weeklyReviewDay, const QDateTime& now) const;

    std::optional<ChipState> taskSessionChip(bool hasMessages, std::optional<double> lastMessageAge,
        bool isOverdue) const;

    // The user's first message of a ritual: "Plan my day", "Close my day",
    // "Help me get set up".
    static QString kickoffText(AISessionType type);

    // Whether the stored day string is exactly the active day's (which keeps
    // the previous calendar day until 05:00).
    static bool isMorningDone(const std::optional<QString>& lastMorningPlanDate, const QDateTime& now,
        const Calendar& calendar);
    static bool isDayClosed(const std::optional<QString>& lastClosedDate, const QDateTime& now,
        const Calendar& calendar);

    // Weekdays 1 (Sunday) to 7 (Saturday). Without a stored review the review
    // is due on the anchor weekday; with one, when it is older than the last
    // anchor day.
    static bool isWeeklyReviewPending(const std::optional<QString>& lastWeeklyReviewDate, int anchorWeekday,
        const QDateTime& now, const Calendar& calendar);
    // The weekday before `reviewDay` when the review is folded into the
    // evening ("evening"), else `reviewDay`.
    static int weeklyReviewAnchorWeekday(int reviewDay, const QString& foldPosition);

    // From the wrap-up hour until 05:00.
    static bool isInWrapUpWindow(const QDateTime& now, int wrapUpHour, const Calendar& calendar);

    static std::optional<ChipState> brokenIntegrationChip(const ChipContext& context);
    // "Plan today", or "Plan today · " and its parts; the meeting time in the
    // calendar's locale and zone.
    static QString planTodayLabel(const ChipContext& context, ChipAccent accent, const Calendar& calendar);
    static QString wrapUpLabel(int openTodayCount);

    // The one "yyyy-MM-dd" formatting of a plain calendar day (no 05:00
    // flip) that the ritual completion dates and the weekly review mark share.
    static QString calendarDayString(const QDateTime& moment, const Calendar& calendar);

    // The calendar's weekday of the moment, 1 (Sunday) to 7 (Saturday).
    static int weekday(const QDateTime& moment, const Calendar& calendar);

private:
    std::vector<ChipState> ritualChips(const ChipContext& context, const std::optional<QString>& lastMorningPlanDate,
        const std::optional<QString>& lastClosedDate, const QDateTime& now) const;

    Calendar calendar_;
};

}  // namespace wendril
