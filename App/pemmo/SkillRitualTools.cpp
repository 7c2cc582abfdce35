// The tools that hand the model a skill's instructions, close a guided
// ritual and store the hour the user's working day winds down.

#include "pemmo/ToolExecutorParts.h"

#include "planning/TodayHeader.h"

#include <cmath>

namespace wendril {

// Matches the name exactly, case included, and only among the enabled skills. The answer is the
// body as loaded, with no JSON around it.
QCoro::Task<QString> AIToolExecutor::Private::invokeSkill(AIToolExecutor& executor, ToolCallInput call)
{
    const QString name = ToolArguments::requiredString(call.input, QStringLiteral("name"));
    const auto skill = std::find_if(executor.enabledSkills_.begin(), executor.enabledSkills_.end(),
        [&](const SkillLoader::DiscoveredSkill& candidate) { return candidate.name == name; });
    if (skill == executor.enabledSkills_.end())
        co_return toolError(QStringLiteral("Skill '%1' not found or disabled").arg(name), QStringLiteral("not_found"), false);
    // The cache goes by path, not by name. While an entry is there the file is not read again, so
    // a later change to it does not show.
    const auto cached = executor.skillBodyCache_.constFind(skill->bodyPath);
    if (cached != executor.skillBodyCache_.constEnd())
        co_return *cached;
    QString body;
    try {
        body = SkillLoader::loadBody(skill->bodyPath);
    } catch (const std::exception& error) {
        // Returning here skips the insert below, so a failed load is not remembered and the next
        // call tries the file again.
        co_return toolError(QStringLiteral("Failed to load skill '%1': %2").arg(name, QString::fromUtf8(error.what())),
            QStringLiteral("io_error"), false);
    }
    executor.skillBodyCache_.insert(skill->bodyPath, body);
    co_return body;
}

// Checks the ritual, the handler and the day in that order, and calls the handler only when all
// three hold, so a refused call records nothing.
QCoro::Task<QString> AIToolExecutor::Private::markRitualComplete(AIToolExecutor& executor, ToolCallInput call)
{
    const QString ritual = ToolArguments::requiredString(call.input, QStringLiteral("ritual"));
    const std::optional<RitualCompletionKind> kind = RitualCompletionKinds::fromRawValue(ritual);
    if (!kind)
        co_return toolError(QStringLiteral("Unknown ritual '%1'. Use one of: morning_planning, evening_review, "
                                           "weekly_review, onboarding.")
                                .arg(ritual),
            QStringLiteral("validation"), false);
    if (!executor.ritualCompletionHandler)
        co_return toolError(QStringLiteral("Ritual completion handler not available"), QStringLiteral("dependency"), false);
    const std::optional<QString> day = ToolArguments::string(call.input, QStringLiteral("day"));
    // Only a day that was given is checked. A missing one goes to the handler as an empty
    // optional, and the handler has to settle the day itself.
    if (day && !RitualCompletionDates::isAcceptableToolDay(*day, now(executor), calendar(executor)))
        co_return toolError(QStringLiteral("Invalid day '%1'. Use yyyy-MM-dd within the last 7 days (never a future "
                                           "day), or omit it to record the current ritual's own day.")
                                .arg(*day),
            QStringLiteral("validation"), false);
    executor.ritualCompletionHandler(*kind, day);
    co_return QStringLiteral("{\"success\": true, \"ritual\": \"") + escapeJSON(RitualCompletionKinds::rawValue(*kind))
        + QStringLiteral("\"}");
}

QCoro::Task<QString> AIToolExecutor::Private::setWrapUpTime(AIToolExecutor& executor, ToolCallInput call)
{
    const std::optional<double> number = ToolArguments::number(call.input, QStringLiteral("hour"));
    // Comparing with the truncated value refuses fractions: 18.5 becomes 18 and differs, while
    // 18.0 passes. NaN fails as well because it equals nothing, and infinity falls to the range
    // test. What is left is a whole number from 12 to 23, so the cast below is exact.
    if (!number || std::trunc(*number) != *number || *number < 12 || *number > 23)
        co_return toolError(
            QStringLiteral("hour must be an integer 12-23 (24-hour clock). Ask the user for a clearer time or skip."),
            QStringLiteral("validation"), false);
    const int hour = int(*number);
    if (PreferenceStore* preferences = executor.environment_.preferences) {
        preferences->setValue(TodayHeader::wrapUpHourKey, qint64(hour));
        preferences->setValue(QStringLiteral("settings.wrapUpTimeAsked"), true);
    }
    co_return QStringLiteral("{\"success\": true, \"hour\": %1}").arg(hour);
}

}  // namespace wendril
