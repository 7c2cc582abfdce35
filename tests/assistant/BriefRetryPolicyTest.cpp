/*
 * Checks the retry policy as a small state machine and the wake gate as a yes-or-no function. The
 * policy's state is a day, a count of used retries and a waiting flag; a table feeds one event
 * into a given state and compares both the resulting state and the answer. Two longer tests chain
 * events, because runFailed proposes a delay and retryDue later decides whether the retry really
 * runs and counts it. A retry refused for lack of network sets the flag, which
 * networkBecameReachable turns back into a delay. Two more tests fix which failure texts count as
 * transient.
 */
#include "assistant/BriefRetryPolicy.h"

#include "api/ErrorClassifier.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <ostream>
#include <variant>

namespace wendril {

// GoogleTest finds PrintTo by argument-dependent lookup, which searches wendril but not the
// unnamed namespace below, so both overloads have to stay out here. Without them a failed
// comparison would not print in this readable form.
void PrintTo(const BriefRetryPolicy::Decision& decision, std::ostream* out)
{
    switch (decision.kind) {
    case BriefRetryPolicy::Decision::Kind::Retry: *out << "retry after " << decision.delaySeconds; break;
    case BriefRetryPolicy::Decision::Kind::WaitForNetwork: *out << "waitForNetwork"; break;
    case BriefRetryPolicy::Decision::Kind::Stop: *out << "stop"; break;
    }
}

void PrintTo(const BriefRetryPolicy& policy, std::ostream* out)
{
    *out << "{day " << (policy.day ? policy.day->toStdString() : "none") << ", retriesUsed " << policy.retriesUsed
         << (policy.waitingForNetwork ? ", waiting}" : ", not waiting}");
}

namespace {

using Decision = BriefRetryPolicy::Decision;

const QString today = QStringLiteral("2025-03-14");
const QString yesterday = QStringLiteral("2025-03-13");
const QString interrupted = QStringLiteral("Response interrupted.");
const QString invalidKey = QStringLiteral("Invalid API key. Check your key in Settings.");

// Sets the state directly, so a row can start from a situation such as two used retries without
// replaying the events that lead there. The defaults describe a policy that has no day yet.
BriefRetryPolicy policy(std::optional<QString> day = std::nullopt, qint64 used = 0, bool waiting = false)
{
    BriefRetryPolicy p;
    p.day = day;
    p.retriesUsed = used;
    p.waitingForNetwork = waiting;
    return p;
}

// Carries the day the failed run was for. The policy adopts it when it differs from its own day,
// and then counts from zero.
struct Failed {
    QString day;
    QString failure;
    bool reachable;
};
struct Succeeded {
    QString day;
};
// Holds two days because a retry can come due after the active day has moved on. The policy's own
// day is a third value, and the rows show the retry granted just when the three agree.
struct Due {
    QString retryDay;
    QString activeDay;
    bool reachable;
};
struct NetworkBack {
    QString activeDay;
};
using Event = std::variant<Failed, Succeeded, Due, NetworkBack>;

// The answer of an event: a decision, a run-now answer, or nothing.
using Answer = std::variant<std::monostate, Decision, bool>;

struct TransitionRow {
    // GoogleTest needs parameter names that are unique within the suite and made of letters,
    // digits and underscores, hence the run-together words.
    std::string name;
    BriefRetryPolicy before;
    Event event;
    BriefRetryPolicy after;
    // Left as monostate for runSucceeded, which returns nothing to compare.
    Answer answer;
};

// Turns an event into the matching policy call and wraps the result, so a single test body can
// serve the four entry points. The policy is changed in place.
Answer apply(BriefRetryPolicy& p, const Event& event)
{
    if (const auto* e = std::get_if<Failed>(&event))
        return p.runFailed(e->day, e->failure, e->reachable);
    if (const auto* e = std::get_if<Succeeded>(&event)) {
        p.runSucceeded(e->day);
        return std::monostate{};
    }
    if (const auto* e = std::get_if<Due>(&event))
        return p.retryDue(e->retryDay, e->activeDay, e->reachable);
    // The last alternative is taken without a test. If Event gains a type that has no branch
    // above, std::get throws std::bad_variant_access here instead of passing the event over.
    return p.networkBecameReachable(std::get<NetworkBack>(event).activeDay);
}

class RetryTransitions : public testing::TestWithParam<TransitionRow> {};

TEST_P(RetryTransitions, ChangeThePolicyAndAnswer)
{
    const TransitionRow& row = GetParam();
    // GetParam returns a const reference, so the transition works on a copy.
    BriefRetryPolicy p = row.before;
    const Answer answer = apply(p, row.event);
    // Compares the whole policy, so a row also fails when an event changes a field it should have
    // left alone.
    EXPECT_EQ(p, row.after);
    // The expected answer selects the check. If the policy gave the other kind of answer, std::get
    // throws and the test fails rather than skipping the comparison.
    if (const auto* decision = std::get_if<Decision>(&row.answer)) {
        EXPECT_EQ(std::get<Decision>(answer), *decision);
    } else if (const auto* runNow = std::get_if<bool>(&row.answer)) {
        EXPECT_EQ(std::get<bool>(answer), *runNow);
    }
}

const bool online = true;
const bool offline = false;

// The delay follows from retriesUsed: 0 gives 30 seconds, 1 gives 300, and 2 stops. A failure
// leaves the count of its day unchanged; a granted retryDue raises it, as in DueOnline from 0 to
// 1. The limit comes before the network: offline with two used retries stops and clears the flag
// instead of waiting. A day mismatch is handled differently by event: runFailed and runSucceeded
// move the policy to the new day with a zero count, while retryDue and networkBecameReachable
// refuse and leave the old state as it was.
INSTANTIATE_TEST_SUITE_P(BriefRetryPolicy, RetryTransitions,
    testing::Values(
        // runFailed
        TransitionRow{"FirstTransientFailureOnline", policy(), Failed{today, interrupted, online}, policy(today),
            Decision::retry(30)},
        TransitionRow{"TransientAfterOneRetryOnline", policy(today, 1), Failed{today, interrupted, online},
            policy(today, 1), Decision::retry(300)},
        TransitionRow{"TransientAfterTwoRetries", policy(today, 2), Failed{today, interrupted, online},
            policy(today, 2), Decision::stop()},
        TransitionRow{"TransientOffline", policy(today), Failed{today, interrupted, offline}, policy(today, 0, true),
            Decision::waitForNetwork()},
        TransitionRow{"TransientOfflineAfterTwoRetries", policy(today, 2, true), Failed{today, interrupted, offline},
            policy(today, 2), Decision::stop()},
        TransitionRow{"InvalidKeyStops", policy(), Failed{today, invalidKey, online}, policy(today),
            Decision::stop()},
        TransitionRow{"OtherFailureClearsWaiting", policy(today, 1, true), Failed{today, invalidKey, offline},
            policy(today, 1), Decision::stop()},
        TransitionRow{"ValidationFailureStops", policy(),
            Failed{today, "Brief didn't validate after retry: verdict is empty", online}, policy(today),
            Decision::stop()},
        TransitionRow{"NewDayStartsAgainAt30Seconds", policy(yesterday, 2, true), Failed{today, interrupted, online},
            policy(today), Decision::retry(30)},
        // retryDue
        TransitionRow{"DueOnline", policy(today), Due{today, today, online}, policy(today, 1), true},
        TransitionRow{"DueOnlineKeepsTheWaitingFlag", policy(today, 0, true), Due{today, today, online},
            policy(today, 1, true), true},
        TransitionRow{"DueOffline", policy(today, 1), Due{today, today, offline}, policy(today, 1, true), false},
        TransitionRow{"DueForYesterdayAfterTheDayChanged", policy(yesterday), Due{yesterday, today, online},
            policy(yesterday), false},
        TransitionRow{"DueForADayThePolicyDoesNotCount", policy(yesterday), Due{today, today, online},
            policy(yesterday), false},
        TransitionRow{"DueWithoutADay", policy(), Due{today, today, online}, policy(), false},
        TransitionRow{"DueAfterTwoRetries", policy(today, 2), Due{today, today, online}, policy(today, 2), false},
        TransitionRow{"DueOfflineAfterTwoRetries", policy(today, 2), Due{today, today, offline}, policy(today, 2),
            false},
        // networkBecameReachable
        TransitionRow{"NetworkBackWhileWaiting", policy(today, 0, true), NetworkBack{today}, policy(today),
            Decision::retry(30)},
        TransitionRow{"NetworkBackAfterOneRetry", policy(today, 1, true), NetworkBack{today}, policy(today, 1),
            Decision::retry(300)},
        TransitionRow{"NetworkBackNotWaiting", policy(today), NetworkBack{today}, policy(today), Decision::stop()},
        TransitionRow{"NetworkBackAfterTheDayMovedOn", policy(yesterday, 0, true), NetworkBack{today},
            policy(yesterday, 0, true), Decision::stop()},
        TransitionRow{"NetworkBackAfterTwoRetries", policy(today, 2, true), NetworkBack{today},
            policy(today, 2, true), Decision::stop()},
        TransitionRow{"NetworkBackWithoutADay", policy(), NetworkBack{today}, policy(), Decision::stop()},
        // runSucceeded
        TransitionRow{"SuccessSameDayKeepsTheCount", policy(today, 1, true), Succeeded{today}, policy(today, 1),
            std::monostate{}},
        TransitionRow{"SuccessOnAnotherDayResets", policy(yesterday, 2, true), Succeeded{today}, policy(today),
            std::monostate{}},
        TransitionRow{"SuccessWithoutADay", policy(), Succeeded{today}, policy(today), std::monostate{}}),
    test::RowName());

// Three runs are the first one plus the retries after 30 and 300 seconds. The count persists
// through success, so a later failure on the same day still stops.
TEST(BriefRetryPolicy, ADayRunsAtMostThreeTimesForTransientFailures)
{
    BriefRetryPolicy p;
    EXPECT_EQ(p.runFailed(today, interrupted, online), Decision::retry(30));
    // Proposing a retry costs nothing yet; the count rises when retryDue grants it.
    EXPECT_EQ(p.retriesUsed, 0);
    EXPECT_TRUE(p.retryDue(today, today, online));
    EXPECT_EQ(p.retriesUsed, 1);
    EXPECT_EQ(p.runFailed(today, interrupted, online), Decision::retry(300));
    EXPECT_TRUE(p.retryDue(today, today, online));
    EXPECT_EQ(p.retriesUsed, 2);
    EXPECT_EQ(p.runFailed(today, interrupted, online), Decision::stop());
    // A success does not give the retries back.
    p.runSucceeded(today);
    EXPECT_EQ(p.runFailed(today, interrupted, online), Decision::stop());
}

TEST(BriefRetryPolicy, OfflineRetryWaitsForTheNetworkWithTheDelayOfRetriesUsed)
{
    BriefRetryPolicy p;
    EXPECT_EQ(p.runFailed(today, interrupted, online), Decision::retry(30));
    EXPECT_TRUE(p.retryDue(today, today, online));
    EXPECT_EQ(p.runFailed(today, interrupted, online), Decision::retry(300));
    // The refused retry is not counted. retriesUsed stays at 1, so the return of the network
    // offers 300 seconds again instead of stopping.
    EXPECT_FALSE(p.retryDue(today, today, offline));
    EXPECT_TRUE(p.waitingForNetwork);
    EXPECT_EQ(p.networkBecameReachable(today), Decision::retry(300));
    EXPECT_FALSE(p.waitingForNetwork);
    // The previous call consumed the flag, so a repeated network report does not schedule a second
    // retry.
    EXPECT_EQ(p.networkBecameReachable(today), Decision::stop());
}

// Whole sets are compared, so adding, dropping or rewording a sentence on one side fails here.
// Five sentences are spelled out because the policy matches on their exact text.
TEST(BriefRetryPolicy, TransientTextsAreTheClassifiersSevenSentences)
{
    const QSet<QString> expected{ErrorClassifier::unreachableWendril, ErrorClassifier::interruptedText,
        QStringLiteral("Couldn't reach Wendril. Check your internet connection and try again."),
        QStringLiteral("Can't reach the Anthropic API (") + ErrorClassifier::apiHost
            + QStringLiteral("). Check your internet connection and try again."),
        QStringLiteral("Rate limit reached. Wait a moment and try again."),
        QStringLiteral("Anthropic is experiencing issues. Try again in a moment."),
        QStringLiteral("Anthropic is overloaded right now. Try again in a moment.")};
    EXPECT_EQ(BriefRetryPolicy::transientMessages(), expected);
}

TEST(BriefRetryPolicy, TransientIsAnExactWholeTextMatch)
{
    EXPECT_TRUE(BriefRetryPolicy::isTransient(interrupted));
    EXPECT_TRUE(BriefRetryPolicy::isTransient(QStringLiteral("Couldn't reach Wendril")));
    // One trailing space, a change of case or an added suffix is enough to make a text
    // non-transient, so wording changes affect retries.
    EXPECT_FALSE(BriefRetryPolicy::isTransient(interrupted + QLatin1Char(' ')));
    EXPECT_FALSE(BriefRetryPolicy::isTransient(interrupted.toLower()));
    EXPECT_FALSE(BriefRetryPolicy::isTransient(QStringLiteral("Couldn't reach Wendril (error 500)")));
    EXPECT_FALSE(BriefRetryPolicy::isTransient(invalidKey));
    EXPECT_FALSE(BriefRetryPolicy::isTransient(ErrorClassifier::billingText(PemmoKeyMode::customKey)));
    EXPECT_FALSE(BriefRetryPolicy::isTransient(ErrorClassifier::badRequestText));
    // A null text is not transient, so a failure without a message is not retried.
    EXPECT_FALSE(BriefRetryPolicy::isTransient(QString()));
}

struct WakeRow {
    std::string name;
    // Filled by position in the table: planned, overdue, events, connected connectors, pending
    // suggestions. Reordering the fields of Input would silently change what the rows test.
    BriefWakeGate::Input input;
    bool expected;
};

class WakeGate : public testing::TestWithParam<WakeRow> {};

TEST_P(WakeGate, GeneratesOnlyForADayWithSomethingInIt)
{
    EXPECT_EQ(BriefWakeGate::shouldGenerate(GetParam().input), GetParam().expected);
}

// One positive count is enough, and zero or negative counts add nothing. NegativeBesideOne shows
// that the counts are judged separately: -5 and 1 sum to -4, yet the answer is true.
INSTANTIATE_TEST_SUITE_P(BriefWakeGate, WakeGate,
    testing::Values(WakeRow{"AllZero", {0, 0, 0, 0, 0}, false},
        WakeRow{"AllNegative", {-1, -2, -3, -4, -5}, false},
        WakeRow{"OnlyPlanned", {1, 0, 0, 0, 0}, true},
        WakeRow{"OnlyOverdue", {0, 1, 0, 0, 0}, true},
        WakeRow{"OnlyEvents", {0, 0, 1, 0, 0}, true},
        WakeRow{"OnlyConnectedConnector", {0, 0, 0, 1, 0}, true},
        WakeRow{"OnlyPendingSuggestion", {0, 0, 0, 0, 1}, true},
        WakeRow{"NegativeBesideOne", {-5, 0, 0, 0, 1}, true}),
    test::RowName());

// The flag suffices with four zero counts. Without it, one positive count in whichever position is
// needed, and negative counts are treated like zero.
TEST(BriefWakeGate, ChipWakeSignal)
{
    EXPECT_TRUE(BriefWakeGate::hasChipWakeSignal(true, 0, 0, 0, 0));
    EXPECT_FALSE(BriefWakeGate::hasChipWakeSignal(false, 0, 0, 0, 0));
    EXPECT_FALSE(BriefWakeGate::hasChipWakeSignal(false, -1, -1, -1, -1));
    EXPECT_TRUE(BriefWakeGate::hasChipWakeSignal(false, 1, 0, 0, 0));
    EXPECT_TRUE(BriefWakeGate::hasChipWakeSignal(false, 0, 1, 0, 0));
    EXPECT_TRUE(BriefWakeGate::hasChipWakeSignal(false, 0, 0, 1, 0));
    EXPECT_TRUE(BriefWakeGate::hasChipWakeSignal(false, 0, 0, 0, 1));
}

}  // namespace
}  // namespace wendril
