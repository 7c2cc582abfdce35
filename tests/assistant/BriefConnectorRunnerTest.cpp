/*
 * Runs the connector runner against fake sources whose delay, answer and failure are scripted,
 * using real timers and an event loop. The runner asks a list of sources for findings under one
 * time limit and returns the sorted findings together with the ids of the sources that failed or
 * ran out of time. The tests check that this result stays the same whatever order the answers
 * arrive in, and that a late answer cannot change it. Timing checks use wide upper limits so that
 * a slow machine does not fail them.
 */
#include "assistant/BriefConnectorRunner.h"

#include "api/AsyncSleep.h"
#include "support/SyncFixtures.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace wendril {

// Lets GoogleTest print a finding as source/text in failure messages. It stands outside the
// unnamed namespace because GoogleTest finds it by argument-dependent lookup, which searches the
// namespace of the finding's type and does not follow into unnamed ones.
void PrintTo(const BriefInput::ConnectorFinding& finding, std::ostream* out)
{
    *out << finding.source.toStdString() << "/" << finding.text.toStdString();
}

namespace {

using Finding = BriefInput::ConnectorFinding;
using Findings = std::vector<Finding>;

// A source that answers after `delay` seconds with its findings, or fails.
// By default it stops waiting when its time is up; a deaf one keeps waiting
// and answers late anyway.
class FakeSource final : public BriefConnectorSource {
public:
    // Fail throws inside the coroutine once the delay is over, whereas ThrowAtOnce throws out of
    // gather itself, before any task exists. The runner has to handle both.
    enum class Outcome { Answer, Fail, ThrowAtOnce };

    FakeSource(QString id, double delay, Findings findings, Outcome outcome = Outcome::Answer, bool deaf = false)
        : id_(std::move(id)), delay_(delay), findings_(std::move(findings)), outcome_(outcome), deaf_(deaf)
    {
    }

    QString id() const override { return id_; }

    QCoro::Task<Findings> gather(Cancellation cancellation) override
    {
        if (outcome_ == Outcome::ThrowAtOnce)
            throw std::runtime_error("connector not running");
        // A deaf source gets a fresh Cancellation unconnected to the caller's, so the runner's
        // signal never reaches its sleep.
        return answer(deaf_ ? Cancellation() : cancellation);
    }

    // Goes up once the wait is over and before a scripted failure is thrown, so it counts finished
    // waits, not only successful answers.
    int answered = 0;

private:
    // The coroutine reads members after it resumes, so the source object has to outlive the wait.
    QCoro::Task<Findings> answer(Cancellation cancellation)
    {
        CancellableSleep sleep(delay_, cancellation);
        co_await sleep;
        ++answered;
        if (outcome_ == Outcome::Fail)
            throw std::runtime_error("tool call failed");
        co_return findings_;
    }

    QString id_;
    double delay_;
    Findings findings_;
    Outcome outcome_;
    bool deaf_;
};

std::shared_ptr<FakeSource> source(const QString& id, double delay, Findings findings = {},
    FakeSource::Outcome outcome = FakeSource::Outcome::Answer, bool deaf = false)
{
    return std::make_shared<FakeSource>(id, delay, std::move(findings), outcome, deaf);
}

BriefConnectorRunner::Result run(std::vector<std::shared_ptr<BriefConnectorSource>> sources, double timeout)
{
    return test::runTask(BriefConnectorRunner::run(std::move(sources), timeout));
}

TEST(BriefConnectorRunner, NoSourcesGiveTwoEmptyListsAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    const BriefConnectorRunner::Result result = run({}, 10);
    EXPECT_TRUE(result.findings.empty());
    EXPECT_TRUE(result.dropped.isEmpty());
    // The limit passed is 10 seconds, so finishing within one second shows that an empty list does
    // not wait for it.
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(BriefConnectorRunner, TheResultDoesNotDependOnTheOrderOfAnswers)
{
    const Findings expected{{"issues", "y"}, {"mail", "a"}, {"mail", "z"}};
    // Must start in ascending order: next_permutation returns false after the last ordering, so
    // only a sorted start visits all six.
    std::vector<double> delays{0.0, 0.03, 0.06};
    do {
        // "mail-1" gives mail/z, "mail-2" gives mail/a and issues/y, "broken" fails, each after its delay.
        const auto result = run({source("mail-1", delays[0], {{"mail", "z"}}),
                                    source("mail-2", delays[1], {{"mail", "a"}, {"issues", "y"}}),
                                    source("broken", delays[2], {}, FakeSource::Outcome::Fail)},
            5);
        EXPECT_EQ(result.findings, expected) << "delays " << delays[0] << " " << delays[1] << " " << delays[2];
        EXPECT_EQ(result.dropped, QStringList{"broken"});
    } while (std::next_permutation(delays.begin(), delays.end()));
}

TEST(BriefConnectorRunner, FailuresAndTimeOutsAreDroppedAndAnswersInTimeKept)
{
    auto silent = source("a-silent", 60, {{"silent", "never seen"}});
    QElapsedTimer clock;
    clock.start();
    const auto result = run({silent, source("b-failing", 0, {}, FakeSource::Outcome::ThrowAtOnce),
                                source("ok", 0.05, {{"calendar", "Invite from Ana"}}), source("empty", 0.02)},
        0.4);
    // The silent source would take 60 seconds, so the run ends at the 0.4 second limit. The 10 ms
    // of slack allows for a timer that fires slightly early.
    EXPECT_GE(clock.elapsed(), 390);
    EXPECT_LT(clock.elapsed(), 5000);
    // An empty answer is a success: neither dropped nor contributing.
    EXPECT_EQ(result.findings, (Findings{{"calendar", "Invite from Ana"}}));
    // The failing source drops out at once and the silent one only at the limit, yet the silent
    // one is listed first: the list does not follow the time of failure.
    EXPECT_EQ(result.dropped, (QStringList{"a-silent", "b-failing"}));
}

TEST(BriefConnectorRunner, ALateAnswerHasNoEffect)
{
    // This source ignores the cancellation and answers after its limit.
    auto deaf = source("late", 0.3, {{"late", "too late"}}, FakeSource::Outcome::Answer, true);
    const auto result = run({deaf, source("fast", 0, {{"fast", "in time"}})}, 0.1);
    EXPECT_EQ(result.findings, (Findings{{"fast", "in time"}}));
    EXPECT_EQ(result.dropped, QStringList{"late"});
    // Keeps the event loop going until the source has really answered, at about 0.3 seconds
    // against a limit of 0.1. Otherwise the test could end before the late answer happened.
    test::processEventsUntil([&] { return deaf->answered == 1; }, 10000);
    EXPECT_EQ(deaf->answered, 1);
}

TEST(BriefConnectorRunner, DuplicatesAreKeptAndSortingIsStable)
{
    const auto result = run({source("b", 0.02, {}, FakeSource::Outcome::Fail),
                                source("b", 0, {}, FakeSource::Outcome::Fail),
                                source("x", 0.01, {{"mail", "same"}, {"mail", "same"}}),
                                source("y", 0, {{"Mail", "upper case sorts first"}})},
        5);
    // Upper-case M (U+004D) sorts before lower-case m (U+006D), so the comparison is
    // case-sensitive. Equal findings both stay, and so do equal ids in the dropped list.
    EXPECT_EQ(result.findings, (Findings{{"Mail", "upper case sorts first"}, {"mail", "same"}, {"mail", "same"}}));
    EXPECT_EQ(result.dropped, (QStringList{"b", "b"}));
}

TEST(BriefConnectorRunner, SortsByCodePointsNotByUtf16Units)
{
    // U+FF21 (fullwidth A) comes before U+1F600 by code point, after it by UTF-16 unit.
    const QString fullwidth = QString(QChar(0xFF21));
    // In UTF-16 this is the pair D83D DE00, whose first unit is below FF21, so a plain
    // unit-by-unit comparison would put it first.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // Passed with the emoji first, so the expected order appears only if the sort really swaps the
    // two.
    const auto result = run({source("s", 0, {{"m", emoji}, {"m", fullwidth}})}, 5);
    EXPECT_EQ(result.findings, (Findings{{"m", fullwidth}, {"m", emoji}}));
}

}  // namespace
}  // namespace wendril
