#pragma once

#include "assistant/AISessionType.h"
#include "assistant/CarryLeftovers.h"
#include "brief/BriefContent.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

// The facts of the active day behind the assistant's chips. The chip
// context store fills one for each chip evaluation, so the chip engine does
// no database work of its own.
struct ChipContext {
    // The wrap-up hour wherever `wrapUpHour` is absent.
    static constexpr int defaultWrapUpHour = 17;

    int carryCount = 0;                  // leftovers pending as carry-overs for the active day
    int dueTodayCount = 0;               // tasks due on the active day
    int overdueCount = 0;                // tasks whose deadline has passed
    std::optional<QDateTime> firstMeeting;  // the first meeting of the day not begun yet
    bool planExists = false;             // the active day has a plan
    std::optional<int> wrapUpHour;       // from this hour the wrap-up is offered; absent: the default
    int openTodayCount = 0;              // open tasks planned for the active day
    bool isDayStale = false;             // the day turned over and the user has not acknowledged it
    bool isWeeklyReviewPending = false;
    QStringList brokenIntegrations;      // provider slugs whose connection needs repair, in order

    friend bool operator==(const ChipContext&, const ChipContext&) = default;
};

// Today's morning brief in the short form a morning ritual carries, so the
// assistant starts from the brief the user already sees.
struct BriefMarkerPayload {
    static constexpr int verdictLimit = 200;
    static constexpr int titleLimit = 80;
    static constexpr int rationaleLimit = 200;
    static constexpr size_t big3Limit = 3;

    QString verdict;         // at most 200 characters
    QStringList big3Titles;  // at most 3, each at most 80 characters
    QString rationale;       // at most 200 characters

    BriefMarkerPayload() = default;
    BriefMarkerPayload(QString verdict, QStringList big3Titles, QString rationale)
        : verdict(std::move(verdict)), big3Titles(std::move(big3Titles)), rationale(std::move(rationale))
    {
    }
    // Cuts by user-perceived characters, never inside one.
    explicit BriefMarkerPayload(const BriefContent& content);

    friend bool operator==(const BriefMarkerPayload&, const BriefMarkerPayload&) = default;
};

// What a ritual chip carries into the ritual's trigger message: the counts of
// the chip context and the choices made for this ritual.
struct RitualChipPayload {
    int carryCount = 0;
    int dueTodayCount = 0;
    int overdueCount = 0;
    std::optional<QDateTime> firstMeeting;
    bool fastVariant = false;   // the short form ("Just plan it")
    int unresolvedDayCount = 0;  // unresolved days to mention; 0 for none
    std::optional<BriefMarkerPayload> brief;
    bool foldWeeklyReview = false;
    // Absent until the session manager attaches them; an attached empty list
    // is a different state (the trigger then counts 0, not `carryCount`).
    std::optional<std::vector<CarryLeftover>> leftovers;

    RitualChipPayload() = default;
    RitualChipPayload(int carryCount, int dueTodayCount, int overdueCount, std::optional<QDateTime> firstMeeting,
        bool fastVariant, int unresolvedDayCount, std::optional<BriefMarkerPayload> brief, bool foldWeeklyReview,
        std::optional<std::vector<CarryLeftover>> leftovers);
    // The counts and first meeting of the context; no leftovers yet.
    RitualChipPayload(const ChipContext& context, bool fastVariant, int unresolvedDayCount,
        std::optional<BriefMarkerPayload> brief, bool foldWeeklyReview);

    // A morning payload without a brief takes the one `brief` yields; any
    // other payload comes back unchanged and `brief` is not called.
    RitualChipPayload frontLoadingBrief(AISessionType kind,
        const std::function<std::optional<BriefMarkerPayload>()>& brief) const;
    // The same rule for the leftovers.
    RitualChipPayload attachingLeftovers(AISessionType kind,
        const std::function<std::optional<std::vector<CarryLeftover>>()>& leftovers) const;

    friend bool operator==(const RitualChipPayload&, const RitualChipPayload&) = default;
};

}  // namespace wendril
