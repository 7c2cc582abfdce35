#include "assistant/ChipEngine.h"

#include "days/DayNavigation.h"
#include "days/TimeDisplay.h"
#include "models/AISession.h"
#include "models/IntegrationProvider.h"
#include "reviews/WeekReviewSchedule.h"

#include <QStringList>

namespace wendril {

namespace {

using ChipState = ChipEngine::ChipState;
using ChipAction = ChipEngine::ChipAction;
using ChipAccent = ChipEngine::ChipAccent;

const QString separator = QStringLiteral(" \u00B7 ");  // " · "

ChipState messageChip(const QString& label)
{
    return ChipState{label, ChipAction::message(), false, ChipAccent::None};
}

// A ritual payload with the context's counts and meeting, and nothing chosen yet.
RitualChipPayload payload(const ChipContext& context, bool fastVariant, bool foldWeeklyReview)
{
    return RitualChipPayload(context, fastVariant, 0, std::nullopt, foldWeeklyReview);
}

bool isQuiet(std::optional<double> lastMessageAge)
{
    return !lastMessageAge || *lastMessageAge >= ChipEngine::quietSeconds;
}

bool matchesDoneDay(const std::optional<QString>& stored, const QDateTime& now, const Calendar& calendar)
{
    return stored && *stored == DayNavigation::dayString(DayNavigation::activeDay(now, calendar), calendar);
}

}  // namespace

std::vector<ChipState> ChipEngine::welcomeChips(const QString& sessionType, bool isFirstRun,
    const ChipContext& context, const std::optional<QString>& lastMorningPlanDate,
    const std::optional<QString>& lastClosedDate, const std::optional<QString>& /*lastWeeklyReviewDate*/,
    int /*weeklyReviewDay*/, const QDateTime& now) const
{
    if (sessionType == AISession::SessionType::task)
        return {messageChip(QStringLiteral("Break into subtasks")), messageChip(QStringLiteral("Connect to goals")),
            messageChip(QStringLiteral("Suggest a deadline"))};
    if (sessionType == AISession::SessionType::ritual && !isFirstRun)
        return ritualChips(context, lastMorningPlanDate, lastClosedDate, now);
    return {};
}

std::optional<ChipState> ChipEngine::floatingNudgeChip(const QString& sessionType, bool hasMessages,
    std::optional<double> lastMessageAge, const std::optional<QString>& pendingUserMessageText,
    const ChipContext& context, const std::optional<QString>& lastMorningPlanDate,
    const std::optional<QString>& lastClosedDate, const std::optional<QString>& /*lastWeeklyReviewDate*/,
    int /*weeklyReviewDay*/, const QDateTime& now) const
{
    if (sessionType != AISession::SessionType::ritual || !hasMessages || !isQuiet(lastMessageAge))
        return std::nullopt;
    std::vector<ChipState> chips = ritualChips(context, lastMorningPlanDate, lastClosedDate, now);
    if (chips.empty())
        return std::nullopt;
    ChipState first = std::move(chips.front());
    // Never offer what the user has just sent.
    if (pendingUserMessageText) {
        const QString sent = pendingUserMessageText->trimmed();
        if (sent.compare(first.label, Qt::CaseInsensitive) == 0)
            return std::nullopt;
        if (const ChipAction::Ritual* ritual = first.action.asRitual();
            ritual && sent.compare(kickoffText(ritual->type), Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    return first;
}

std::optional<ChipState> ChipEngine::taskSessionChip(bool hasMessages, std::optional<double> lastMessageAge,
    bool isOverdue) const
{
    if (!hasMessages || !isQuiet(lastMessageAge))
        return std::nullopt;
    if (isOverdue)
        return messageChip(QStringLiteral("This is overdue \u2014 reschedule?"));
    if (lastMessageAge && *lastMessageAge > staleTaskSeconds)
        return messageChip(QStringLiteral("Any updates?"));
    return std::nullopt;
}

QString ChipEngine::kickoffText(AISessionType type)
{
    switch (type) {
    case AISessionType::MorningPlanning: return QStringLiteral("Plan my day");
    case AISessionType::EveningReview: return QStringLiteral("Close my day");
    case AISessionType::Onboarding: return QStringLiteral("Help me get set up");
    }
    return {};
}

bool ChipEngine::isMorningDone(const std::optional<QString>& lastMorningPlanDate, const QDateTime& now,
    const Calendar& calendar)
{
    return matchesDoneDay(lastMorningPlanDate, now, calendar);
}

bool ChipEngine::isDayClosed(const std::optional<QString>& lastClosedDate, const QDateTime& now,
    const Calendar& calendar)
{
    return matchesDoneDay(lastClosedDate, now, calendar);
}

bool ChipEngine::isWeeklyReviewPending(const std::optional<QString>& lastWeeklyReviewDate, int anchorWeekday,
    const QDateTime& now, const Calendar& calendar)
{
    return WeekReviewSchedule::isDueFromAnchor(lastWeeklyReviewDate, anchorWeekday, now, calendar);
}

int ChipEngine::weeklyReviewAnchorWeekday(int reviewDay, const QString& foldPosition)
{
    return WeekReviewSchedule::anchorWeekday(reviewDay, foldPosition);
}

bool ChipEngine::isInWrapUpWindow(const QDateTime& now, int wrapUpHour, const Calendar& calendar)
{
    const int hour = calendar.hour(now);
    return hour >= wrapUpHour || hour < DayNavigation::dayFlipHour;
}

std::optional<ChipState> ChipEngine::brokenIntegrationChip(const ChipContext& context)
{
    const QStringList& broken = context.brokenIntegrations;
    if (broken.isEmpty())
        return std::nullopt;
    QString label;
    if (broken.size() == 1) {
        const std::optional<IntegrationProvider> provider = IntegrationProviders::fromRawValue(broken.front());
        label = (provider ? IntegrationProviders::displayName(*provider) : broken.front())
            + QStringLiteral(" disconnected \u00B7 Reconnect");
    } else {
        label = QString::number(broken.size()) + QStringLiteral(" integrations disconnected \u00B7 Reconnect");
    }
    return ChipState{label, ChipAction::openIntegrationSettings(), false, ChipAccent::Attention};
}

QString ChipEngine::planTodayLabel(const ChipContext& context, ChipAccent accent, const Calendar& calendar)
{
    QStringList parts;
    if (accent == ChipAccent::DayStale)
        parts << QStringLiteral("new day");
    if (context.carryCount > 0)
        parts << QString::number(context.carryCount) + QStringLiteral(" from yesterday");
    if (context.firstMeeting)
        parts << QStringLiteral("first meeting ")
                + TimeDisplay::shortTime(*context.firstMeeting, calendar.locale(), calendar.timeZone());
    if (accent == ChipAccent::WeeklyPending)
        parts << QStringLiteral("includes weekly review");
    if (parts.isEmpty())
        return QStringLiteral("Plan today");
    return QStringLiteral("Plan today") + separator + parts.join(QStringLiteral(", "));
}

QString ChipEngine::wrapUpLabel(int openTodayCount)
{
    if (openTodayCount < 1)
        return QStringLiteral("Wrap up");
    return QStringLiteral("Wrap up") + separator + QString::number(openTodayCount) + QStringLiteral(" left from today");
}

QString ChipEngine::calendarDayString(const QDateTime& moment, const Calendar& calendar)
{
    return DayNavigation::dayString(moment, calendar);
}

int ChipEngine::weekday(const QDateTime& moment, const Calendar& calendar)
{
    // Qt counts Monday 1 to Sunday 7.
    return calendar.day(moment).dayOfWeek() % 7 + 1;
}

std::vector<ChipState> ChipEngine::ritualChips(const ChipContext& context,
    const std::optional<QString>& lastMorningPlanDate, const std::optional<QString>& lastClosedDate,
    const QDateTime& now) const
{
    const bool morningDone = isMorningDone(lastMorningPlanDate, now, calendar_);
    const bool dayClosed = isDayClosed(lastClosedDate, now, calendar_);
    const int hour = calendar_.hour(now);

    std::vector<ChipState> chips;
    if (std::optional<ChipState> broken = brokenIntegrationChip(context))
        chips.push_back(std::move(*broken));

    if (dayClosed) {
        chips.push_back(ChipState{QStringLiteral("Plan tomorrow?"), ChipAction::planTomorrow(), false, ChipAccent::None});
        return chips;
    }

    if (!morningDone) {
        const ChipAccent accent = context.isDayStale ? ChipAccent::DayStale
            : context.isWeeklyReviewPending         ? ChipAccent::WeeklyPending
                                                    : ChipAccent::None;
        const bool insistent = !context.planExists && context.carryCount >= 1 && hour >= insistenceHour;
        chips.push_back(ChipState{planTodayLabel(context, accent, calendar_),
            ChipAction::ritual(AISessionType::MorningPlanning, payload(context, false, context.isWeeklyReviewPending)),
            insistent, accent});
        if (insistent)
            chips.push_back(ChipState{QStringLiteral("Just plan it"),
                ChipAction::ritual(AISessionType::MorningPlanning, payload(context, true, false)), false,
                ChipAccent::None});
    }

    if (!context.planExists)
        return chips;
    const int wrapUpHour = context.wrapUpHour.value_or(ChipContext::defaultWrapUpHour);
    if (!isInWrapUpWindow(now, wrapUpHour, calendar_))
        return chips;
    chips.push_back(ChipState{wrapUpLabel(context.openTodayCount),
        ChipAction::ritual(AISessionType::EveningReview, payload(context, false, false)),
        hour == DayNavigation::dayFlipHour - 1, ChipAccent::None});
    return chips;
}

}  // namespace wendril
