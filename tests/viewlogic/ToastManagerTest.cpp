/*
 * Exercises the toast list with a hand-driven timer scheduler and a fixed clock, so lifetimes are
 * checked without waiting. Showing a toast puts it at the front, announces its text and arms a
 * timer; a dismissal, a timer that fires, a finished action or a newer toast over the limit
 * removes it. Each change of the list emits a signal that says whether to animate. The closing
 * test covers the helper that turns write errors into toasts.
 */
#include "viewlogic/ToastManager.h"

#include "support/Printers.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The order of the members matters. The manager uses the timers and clock and its callbacks write
// to the fields above it, so it is declared after them and destroyed before them. The lambdas hold
// this, so a fixture must stay where it was built.
struct ToastFixture {
    test::ManualPollScheduler timers;
    FixedClock clock{test::utc(2026, 3, 4, 9, 0, 0)};
    bool reducesMotion = false;
    QStringList announced;
    std::vector<bool> changes;  // each change's animation choice
    std::unique_ptr<ToastManager> manager = std::make_unique<ToastManager>(ToastManager::Dependencies{
        timers, clock, [this] { return reducesMotion; }, [this](const QString& text) { announced << text; }});
    QMetaObject::Connection watch = QObject::connect(
        manager.get(), &ToastManager::toastsChanged, [this](bool animated) { changes.push_back(animated); });

    // Newest first, as the manager keeps them.
    QStringList messages() const
    {
        QStringList result;
        for (const Toast& toast : manager->toasts())
            result << toast.message;
        return result;
    }
};

TEST(ToastManager, AFourthToastPushesOutTheOldestAndStopsItsTimer)
{
    ToastFixture f;
    for (const char* message : {"one", "two", "three", "four"})
        f.manager->show(QString::fromLatin1(message));
    EXPECT_EQ(f.messages(), (QStringList{"four", "three", "two"}));
    // Stopped timers stay in the armed list, so index 0 is still the timer of "one". Were it left
    // running, it would later fire for a toast that is gone.
    EXPECT_FALSE(f.timers.armed[0]->valid);
    EXPECT_EQ(f.timers.valid().size(), 3u);
    EXPECT_EQ(f.announced, (QStringList{"one", "two", "three", "four"}));
    EXPECT_EQ(f.manager->toasts().front().createdAt, f.clock.now());
}

// Five seconds without an action, eight with one. A label by itself doesn't lengthen the life, and
// an action without a label does.
TEST(ToastManager, TheActionAloneDecidesTheLifetime)
{
    ToastFixture f;
    f.manager->show(QStringLiteral("plain"));
    f.manager->show(QStringLiteral("label only"), QStringLiteral("Undo"));
    f.manager->show(QStringLiteral("action only"), std::nullopt, [] {});
    ASSERT_EQ(f.timers.armed.size(), 3u);
    EXPECT_EQ(f.timers.armed[0]->seconds, 5);
    EXPECT_EQ(f.timers.armed[1]->seconds, 5);
    EXPECT_EQ(f.timers.armed[2]->seconds, 8);

    // Firing the middle timer must remove its own toast and leave the neighbours on both sides.
    test::ManualPollScheduler::fire(f.timers.armed[1]);
    EXPECT_EQ(f.messages(), (QStringList{"action only", "plain"}));
}

TEST(ToastManager, DismissingEarlyStopsTheTimerAndAgainChangesNothing)
{
    ToastFixture f;
    f.manager->show(QStringLiteral("same"));
    f.manager->show(QStringLiteral("same"));
    ASSERT_EQ(f.manager->toasts().size(), 2u);  // never deduplicated
    // The oldest toast is at the back. Both texts are equal, so the id is the one thing that tells
    // the two apart.
    const QUuid first = f.manager->toasts().back().id;

    f.manager->dismiss(first);
    EXPECT_FALSE(f.timers.armed[0]->valid);
    f.manager->dismiss(first);
    f.manager->dismiss(QUuid::createUuid());
    EXPECT_EQ(f.changes.size(), 3u);  // two shown, one gone
    EXPECT_EQ(f.manager->toasts().size(), 1u);
}

TEST(ToastManager, AnActionRunsAfterTheHookAndThenTheToastLeaves)
{
    ToastFixture f;
    QStringList order;
    f.manager->willRunAction = [&] { order << QStringLiteral("hook"); };
    // This body runs only at the second runAction below, when "no action" has been shown as well;
    // that is why it expects two toasts.
    f.manager->show(QStringLiteral("Moved to Trash"), QStringLiteral("Undo"), [&] {
        order << QStringLiteral("action");
        EXPECT_EQ(f.manager->toasts().size(), 2u);  // still shown while it runs
    });
    f.manager->show(QStringLiteral("no action"), QStringLiteral("Undo"));

    f.manager->runAction(f.manager->toasts().front().id);  // no action: stays, no hook
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(f.manager->toasts().size(), 2u);

    f.manager->runAction(f.manager->toasts().back().id);
    EXPECT_EQ(order, (QStringList{"hook", "action"}));
    EXPECT_EQ(f.messages(), QStringList{"no action"});
}

// The setting is a callback asked at each change, not a value kept from construction. The signal
// carries its opposite: reduced motion off gives true, on gives false.
TEST(ToastManager, ReduceMotionIsReadAtEveryChange)
{
    ToastFixture f;
    f.manager->show(QStringLiteral("a"));
    f.reducesMotion = true;
    f.manager->show(QStringLiteral("b"));
    EXPECT_EQ(f.changes, (std::vector<bool>{true, false}));
}

TEST(ToastManager, AReleasedManagerStopsItsTimersAndATimerFindsNothing)
{
    ToastFixture f;
    f.manager->show(QStringLiteral("a"));
    // Taken before the reset, so the timer can still be inspected and fired once the manager is
    // gone.
    const auto timer = f.timers.armed[0];
    f.manager.reset();
    EXPECT_FALSE(timer->valid);
    timer->fire();  // a late firing must not touch the released manager
}

// The helper takes an optional error or a result that may hold one. Success, a failed write and a
// read-only store stay silent; only refused and invalid errors carry a reason to show. "Too long."
// comes out ahead of "No." because the newest toast is first.
TEST(ToastManager, ARefusalShowsItsReasonAndADatabaseFailureNothing)
{
    ToastFixture f;
    showRefusal(*f.manager, std::nullopt);
    showRefusal(*f.manager, WriteError::failed());
    showRefusal(*f.manager, std::variant<int, WriteError>(WriteError::readOnly()));
    showRefusal(*f.manager, std::variant<int, WriteError>(1));
    EXPECT_TRUE(f.messages().isEmpty());
    showRefusal(*f.manager, WriteError::refused(QStringLiteral("No.")));
    showRefusal(*f.manager, std::variant<int, WriteError>(WriteError::invalid(QStringLiteral("Too long."))));
    EXPECT_EQ(f.messages(), (QStringList{QStringLiteral("Too long."), QStringLiteral("No.")}));
}

}  // namespace
}  // namespace wendril
