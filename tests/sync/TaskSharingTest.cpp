/*
 * Checks TaskSharing, which makes, copies, turns off and restores the links of tasks, against a
 * real database and fakes for everything else. FakeServices fills the Dependencies with functions
 * that record what was called, and its gates decide when an answer arrives. A test seeds rows and
 * flags, calls start() to build the controller, makes requests and lets settle() wait for the
 * background work; then it compares calls, toasts and rows as short strings. Rows stored before
 * start() are in the live map at once, while later ones arrive through the event loop. The last
 * group builds the standard dependencies and checks their HTTP requests.
 */
#include "sync/TaskSharing.h"

#include "api/APIError.h"
#include "api/KeychainHelper.h"
#include "api/ShareLimitError.h"
#include "api/TransportError.h"
#include "api/WendrilAPI.h"
#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/SystemUser.h"
#include "support/FakeBackend.h"
#include "support/MomentClock.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <utility>

namespace wendril {
namespace {

// The moment at which the fake clock starts. Link ages, expiry times and the expected dates are
// all reckoned from it, so no result depends on the day the tests run.
const QDateTime now = test::utc(2026, 3, 10, 12, 0, 0);
// The address of a link made by link() with its default token, and that of the first link the fake
// backend makes, whose number is 1.
const QString oldUrl = QStringLiteral("https://share.example/tok-old");
const QString firstNewUrl = QStringLiteral("https://share.example/tok-new-1");

// Where the fake backend's answers wait. Open, it answers on the next turn
// of the event loop, as a network reply would; closed, it holds every answer
// until the test opens it.
class Gate {
public:
    struct Waiter {
        Gate& gate;
        // Saying "not ready" makes the caller suspend even when the gate is open. An answer
        // therefore cannot arrive inside the call that asked for it, and code that relies on an
        // immediate reply is found out.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting)
        {
            // With the gate open the coroutine is queued for the event loop; closed, its handle is
            // kept until open().
            if (gate.open_)
                resumeFromLoop(awaiting);
            else
                gate.held_.push_back(awaiting);
        }
        void await_resume() const noexcept {}
    };

    Waiter wait() { return Waiter{*this}; }
    void close() { open_ = false; }
    void open()
    {
        // The flag is set first, so a coroutine that waits again after being resumed passes
        // through. std::exchange empties the list before the loop, and each handle is queued
        // exactly once.
        open_ = true;
        for (std::coroutine_handle<> awaiting : std::exchange(held_, {}))
            resumeFromLoop(awaiting);
    }
    // Tells how many calls are out and unanswered, which is how tests show that two calls run side
    // by side or that a second one was not made.
    size_t held() const { return held_.size(); }

private:
    static void resumeFromLoop(std::coroutine_handle<> awaiting)
    {
        // A queued call on the application object runs on a later turn of the event loop, so
        // opening a gate resumes nothing by itself. The test has to process events, for instance
        // through settle().
        QMetaObject::invokeMethod(QCoreApplication::instance(), [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    }

    bool open_ = true;
    std::vector<std::coroutine_handle<>> held_;
};

struct Toast {
    QString message;
    std::optional<QString> actionTitle;
    TaskSharing::ToastAction action;

    // "Link copied [Undo]"
    std::string text() const
    {
        // A toast without an action title is just its message; with one, "Link copied" and "Undo"
        // give "Link copied [Undo]".
        return (actionTitle ? message + QStringLiteral(" [") + *actionTitle + QLatin1Char(']') : message).toStdString();
    }
};

// Everything outside the database: a backend that records its calls, the
// clipboard, the toasts, the preferences and the clock.
struct FakeServices {
    // Links and the byline have a gate each, so that a test can answer one while the other is
    // held.
    Gate backend;
    Gate profile;
    // "create t1", "create t1 restoring tok-old", "delete t1", "name Jane Doe"
    std::vector<std::string> calls;
    // A null pointer means success. The errors are looked at after the gate, so one set while a
    // call is held still decides how that call ends.
    std::exception_ptr createError;
    std::exception_ptr deleteError;
    std::exception_ptr saveError;
    // A revocation time the backend's answer carries along.
    std::optional<QDateTime> answeredRevokedAt;
    // Counts successful creates only, as it is raised after the error check. It numbers both ids
    // and tokens, starting at 1.
    int linksMade = 0;

    bool offline = false;
    QStringList copied;
    // Runs inside the copy, in the middle of an operation, so that a test can start another one at
    // that very moment.
    std::function<void()> afterCopy;
    std::vector<Toast> toasts;
    QString fullName = QStringLiteral("Jane Doe");
    std::optional<QString> account = QStringLiteral("acct-1");
    MemoryPreferenceStore preferences;
    // Tests move the time by assigning to this; the clock handed to the controller follows it.
    QDateTime clock = now;
    test::MomentClock ticking{clock};

    // A new link gets a fresh id; a restored one keeps the token it was
    // asked for.
    QCoro::Task<Share> create(QString taskId, std::optional<QString> token)
    {
        // The call is recorded before the wait, so it is listed even if its answer is held, fails
        // or comes after the controller is gone.
        calls.push_back(("create " + taskId + (token ? " restoring " + *token : QString())).toStdString());
        auto answer = backend.wait();
        co_await answer;
        if (createError)
            std::rethrow_exception(createError);
        // The first create gives id new-1 with token tok-new-1. If the first create is a restore
        // of tok-old, it gives id new-1 with token tok-old, so the id changes but the address does
        // not.
        const QString n = QString::number(++linksMade);
        const QString linkToken = token.value_or(QStringLiteral("tok-new-") + n);
        co_return Share{QStringLiteral("new-") + n, taskId, linkToken, QStringLiteral("https://share.example/") + linkToken,
            clock, std::nullopt, answeredRevokedAt, std::nullopt};
    }

    // An answered delete has no value; a missing link or a server failure is told by deleteError.
    QCoro::Task<> remove(QString taskId)
    {
        calls.push_back(("delete " + taskId).toStdString());
        auto answer = backend.wait();
        co_await answer;
        if (deleteError)
            std::rethrow_exception(deleteError);
    }

    QCoro::Task<> saveName(QString name)
    {
        calls.push_back(("name " + name).toStdString());
        auto answer = profile.wait();
        co_await answer;
        if (saveError)
            std::rethrow_exception(saveError);
    }

    TaskSharing::Dependencies dependencies()
    {
        // The functions capture this and two members are passed by address, so the services must
        // outlive the controller. The fixture sees to that by declaring them before it.
        TaskSharing::Dependencies d;
        d.createShare = [this](QString taskId, std::optional<QString> token) {
            return create(std::move(taskId), std::move(token));
        };
        d.deleteShare = [this](QString taskId) { return remove(std::move(taskId)); };
        d.saveName = [this](QString name) { return saveName(std::move(name)); };
        d.isOffline = [this] { return offline; };
        d.copy = [this](const QString& text) {
            copied << text;
            if (afterCopy)
                afterCopy();
        };
        d.showToast = [this](const QString& message, const std::optional<QString>& title, TaskSharing::ToastAction action) {
            toasts.push_back({message, title, std::move(action)});
        };
        d.fullName = [this] { return fullName; };
        d.accountId = [this] { return account; };
        d.defaults = &preferences;
        d.clock = &ticking;
        // A fixed time zone and locale, because the row text contains a date such as "16 Mar".
        d.calendar = [] { return Calendar(QTimeZone::utc(), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom)); };
        return d;
    }

    std::vector<std::string> toastTexts() const
    {
        std::vector<std::string> texts;
        for (const Toast& toast : toasts)
            texts.push_back(toast.text());
        return texts;
    }
};

// A task that may be shared: not new, not trashed and not completed.
WendrilTask task(const char* id = "t1")
{
    WendrilTask t;
    t.id = QString::fromLatin1(id);
    t.title = QStringLiteral("Book the dentist");
    return t;
}

// A live link: made a day ago, with no expiry, no revocation and no touched time. The address is
// built from the token, so links that must differ need different tokens.
Share link(const char* id, const char* taskId, const char* token = "tok-old")
{
    return Share{QString::fromLatin1(id), QString::fromLatin1(taskId), QString::fromLatin1(token),
        QStringLiteral("https://share.example/") + QString::fromLatin1(token), now.addDays(-1), std::nullopt,
        std::nullopt, std::nullopt};
}

// Takes a copy, so it can wrap a call of link(). The revocation lies a minute before the start
// time.
Share revoked(Share share)
{
    share.revokedAt = now.addSecs(-60);
    return share;
}

// Takes the error by value with its own type, so that a catch or a type check in the controller
// sees that type and not a base.
std::exception_ptr errorOf(auto error)
{
    return std::make_exception_ptr(error);
}

// A function and not a value, so that the case tables can list it by name next to their lambdas.
std::exception_ptr networkError()
{
    return errorOf(APIError::networkError(TransportError{TransportError::Kind::Offline, QStringLiteral("down")}));
}

class TaskSharingTest : public testing::Test {
protected:
    // Members are destroyed in reverse order: the controller goes first, then the services it
    // points to, then the database, and the folder with the file last.
    test::TemporaryFolder folder;
    DatabaseManager db{folder.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt};
    FakeServices services;
    std::unique_ptr<TaskSharing> sharing;

    // Sharing is on unless a test switches it off. The capability is a row in the database, so it
    // must be written before start() if the controller is to begin with it.
    void SetUp() override { setCapability(true); }

    // Kept apart from SetUp so that a test can store links and set flags or errors before the
    // controller first reads them.
    void start() { sharing = std::make_unique<TaskSharing>(db, services.dependencies()); }

    void setCapability(bool present)
    {
        db.dbWriter().write(
            [&](Database& d) { BackendCapabilities::record(BackendCapability::TaskSharing, present, d, now); });
    }

    void insert(const Share& share)
    {
        db.dbWriter().write([&](Database& d) { Records::save(d, share); });
    }

    void execute(const char* sql)
    {
        db.dbWriter().write([&](Database& d) { d.execute(QString::fromLatin1(sql)); });
    }

    // Runs until the controller has no operation left, including ones started meanwhile. Comparing
    // rows or toasts earlier would catch an operation halfway.
    void settle() { test::runTask(sharing->waitUntilIdle()); }

    // "id task token live|revoked[ touched]", by id.
    std::vector<std::string> rows()
    {
        const std::vector<Share> all =
            db.dbWriter().read([](Database& d) { return Records::fetchAll<Share>(d, QStringLiteral("ORDER BY id"), {}); });
        std::vector<std::string> lines;
        for (const Share& row : all) {
            QString line = row.id + QLatin1Char(' ') + row.taskId + QLatin1Char(' ') + row.token
                + (row.revokedAt ? QStringLiteral(" revoked") : QStringLiteral(" live"));
            // A touched time equal to the fake clock means that the row was written at the current
            // moment of the test. After the clock is moved, a stale time shows as
            // "touched-earlier".
            if (row.touchedAt)
                line += row.touchedAt == services.clock ? QStringLiteral(" touched") : QStringLiteral(" touched-earlier");
            lines.push_back(line.toStdString());
        }
        return lines;
    }

    // Presses the button of a toast. The index is checked first, and a toast without an action
    // fails with its text rather than by calling an empty function.
    void tap(size_t toastIndex)
    {
        ASSERT_LT(toastIndex, services.toasts.size());
        ASSERT_TRUE(services.toasts[toastIndex].action) << services.toasts[toastIndex].text();
        services.toasts[toastIndex].action();
    }

    // The prefix ends in a dot and the account id follows, which gives "sharing.introSeen.acct-1".
    void setFlag(const QString& prefix, bool value) { services.preferences.setValue(prefix + "acct-1", value); }
    // An empty optional means that the flag was not written at all, which tests keep apart from
    // false.
    std::optional<bool> flag(const QString& prefix) const { return services.preferences.boolean(prefix + "acct-1"); }
};

// --- The observation ----------------------------------------------------------

TEST_F(TaskSharingTest, FillsTheLiveMapAndCapabilityBeforeConstructionReturns)
{
    // Five links for four tasks. For t1 the one made 60 seconds later wins; t2's ended a second
    // ago and t3's was revoked, so both are left out. That leaves t1 and t4.
    Share older = link("a-old", "t1", "tok-a");
    Share newer = link("b-new", "t1", "tok-b");
    newer.createdAt = older.createdAt.addSecs(60);
    Share expired = link("c", "t2", "tok-c");
    expired.expiresAt = now.addSecs(-1);
    insert(older);
    insert(newer);
    insert(expired);
    insert(revoked(link("d", "t3", "tok-d")));
    insert(link("e", "t4", "tok-e"));

    start();

    // No events are processed before these checks, so the map and the flag must have been filled
    // in the constructor. A view built right after it would otherwise show no links for a moment.
    EXPECT_TRUE(sharing->isCapable());
    ASSERT_EQ(sharing->live().size(), 2);
    EXPECT_EQ(sharing->live().value("t1").id, "b-new");
    EXPECT_EQ(sharing->live().value("t4").id, "e");
}

TEST_F(TaskSharingTest, FollowsTheTablesAndNotifiesOnlyOnChange)
{
    start();
    int liveChanges = 0;
    int capabilityChanges = 0;
    QObject::connect(sharing.get(), &TaskSharing::liveChanged, [&] { ++liveChanges; });
    QObject::connect(sharing.get(), &TaskSharing::isCapableChanged, [&] { ++capabilityChanges; });

    // Stored after the start, so the map learns of it through the event loop and the test has to
    // wait for it.
    insert(link("s1", "t1"));
    ASSERT_TRUE(test::processEventsUntil([&] { return sharing->live().contains("t1"); }));
    EXPECT_EQ(liveChanges, 1);

    // Rewriting the row with only a new touched_at is the same link.
    execute("UPDATE share SET touched_at = '2026-03-10 12:00:00.000'");
    // The write above gives no signal to wait for. This second change does, and once it has
    // arrived the count of link changes must still be 1.
    setCapability(false);
    ASSERT_TRUE(test::processEventsUntil([&] { return !sharing->isCapable(); }));
    EXPECT_EQ(liveChanges, 1);
    EXPECT_EQ(capabilityChanges, 1);

    // A revocation changes the live map, unlike a new touched time, so the second signal comes
    // here.
    execute("UPDATE share SET revoked_at = '2026-03-10 11:00:00.000'");
    ASSERT_TRUE(test::processEventsUntil([&] { return sharing->live().isEmpty(); }));
    EXPECT_EQ(liveChanges, 2);
}

TEST_F(TaskSharingTest, MenuAndRowReadTheLiveMapTheNetworkAndTheClock)
{
    Share ending = link("s1", "t1");
    // The link ends an hour after the start, which the later part of the test steps past.
    ending.expiresAt = now.addSecs(3600);
    insert(ending);
    start();
    WendrilTask finished = task();
    finished.completed = true;
    finished.completedAt = test::utc(2026, 3, 9, 8, 0, 0);

    services.offline = true;
    const std::optional<ShareMenu> menu = sharing->menu(task());
    ASSERT_TRUE(menu);
    // Copying needs no network, as the address is stored. Stopping does, so its entry stays
    // visible but is disabled and gives the reason.
    EXPECT_EQ(menu->items,
        (std::vector<ShareMenu::Item>{{ShareMenu::Entry::CopyLink, "Copy Link", true},
            {ShareMenu::Entry::StopSharing, "Stop Sharing \u00B7 Needs a connection", false}}));
    // The task was completed on 9 March and its link lasts seven days from then: 9 + 7 gives 16
    // March.
    EXPECT_EQ(sharing->rowText(finished), "Off on 16 Mar");
    EXPECT_EQ(sharing->rowText(task()), "Copy link");
    EXPECT_EQ(sharing->rowText(task("t2")), std::nullopt);

    // The link ends while still listed: the row and the menu see it.
    services.clock = now.addSecs(7200);
    services.offline = false;
    ASSERT_TRUE(sharing->live().contains("t1"));
    EXPECT_EQ(sharing->rowText(task()), std::nullopt);
    EXPECT_EQ(sharing->menu(task()),
        (ShareMenu{{{ShareMenu::Entry::ShareLink, "Share Link", true}}}));
}

// --- Share Link ---------------------------------------------------------------

enum class OwnLink { None, Live, Revoked, Expired };

struct RequestCase {
    std::string name;
    // The namespace is spelled out because the member is itself called task and hides the function
    // inside the struct. The defaults describe a first share: online, capable, no links, no flags.
    std::function<WendrilTask()> task = [] { return wendril::task(); };
    OwnLink ownLink = OwnLink::None;
    bool liveLinkElsewhere = false;
    bool introSeen = false;
    bool nameUnsaved = false;
    bool offline = false;
    bool capable = true;

    // From here on the members are expectations. Left out of a row, each means "nothing happened",
    // so a row states only its effects.
    std::vector<std::string> calls = {};
    QStringList copied = {};
    std::vector<std::string> toasts = {};
    std::optional<QString> intro = {};
};

class RequestShare : public TaskSharingTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(RequestShare, DecidesBetweenCopyIntroductionAndCreate)
{
    const RequestCase& c = GetParam();
    // Seeds the task's own link in the state asked for. This happens before start(), so the
    // decision is made on a map that is already filled.
    switch (c.ownLink) {
    case OwnLink::None:
        break;
    case OwnLink::Live:
        insert(link("old", "t1"));
        break;
    case OwnLink::Revoked:
        insert(revoked(link("old", "t1")));
        break;
    case OwnLink::Expired: {
        Share expired = link("old", "t1");
        expired.expiresAt = now.addSecs(-3600);
        insert(expired);
        break;
    }
    }
    if (c.liveLinkElsewhere)
        insert(link("other", "t9", "tok-other"));
    if (c.introSeen)
        setFlag(TaskSharing::introSeenKey, true);
    if (c.nameUnsaved)
        setFlag(TaskSharing::nameUnsavedKey, true);
    services.offline = c.offline;
    // Written after SetUp has recorded true and before the controller reads it, so the row's value
    // is the one that counts.
    setCapability(c.capable);
    start();

    sharing->requestShare(c.task());
    settle();

    EXPECT_EQ(services.calls, c.calls);
    EXPECT_EQ(services.copied, c.copied);
    EXPECT_EQ(services.toastTexts(), c.toasts);
    EXPECT_EQ(sharing->introTaskId(), c.intro);
}

WendrilTask newTask()
{
    WendrilTask t = task();
    t.isNew = true;
    return t;
}

// Trashed a day before the start time; being in the trash is enough for the request to be ignored,
// even with a live link.
WendrilTask trashedTask()
{
    WendrilTask t = task();
    t.trashedAt = now.addDays(-1);
    return t;
}

// Eight days is just past the seven for which a completed task keeps its link.
WendrilTask finishedLongAgo()
{
    WendrilTask t = task();
    t.completed = true;
    t.completedAt = now.addDays(-8);
    return t;
}

const std::vector<std::string> created = {"create t1"};
const std::vector<std::string> copiedWithUndo = {"Link copied [Undo]"};

// Together the rows fix the order of the checks. Capability and the task's own state come first,
// then a live link of its own, which is copied even offline. Next comes the connection, and then
// the introduction. That is skipped once seen, or when another link is live and no byline is
// waiting to be saved. Only then is a link created. The initializers must keep the order in which
// the members are declared.
INSTANTIATE_TEST_SUITE_P(TaskSharing, RequestShare,
    testing::Values(
        RequestCase{.name = "existing_link_is_copied", .ownLink = OwnLink::Live, .copied = {oldUrl},
            .toasts = {"Link copied"}},
        RequestCase{.name = "existing_link_is_copied_offline", .ownLink = OwnLink::Live, .offline = true,
            .copied = {oldUrl}, .toasts = {"Link copied"}},
        RequestCase{.name = "first_share_opens_the_introduction", .intro = "t1"},
        RequestCase{.name = "live_link_elsewhere_shares_at_once", .liveLinkElsewhere = true, .calls = created,
            .copied = {firstNewUrl}, .toasts = copiedWithUndo},
        RequestCase{.name = "unsaved_byline_brings_the_introduction_back", .liveLinkElsewhere = true,
            .nameUnsaved = true, .intro = "t1"},
        RequestCase{.name = "seen_introduction_shares_at_once", .introSeen = true, .calls = created,
            .copied = {firstNewUrl}, .toasts = copiedWithUndo},
        RequestCase{.name = "seen_introduction_outweighs_an_unsaved_byline", .introSeen = true, .nameUnsaved = true,
            .calls = created, .copied = {firstNewUrl}, .toasts = copiedWithUndo},
        RequestCase{.name = "revoked_link_counts_as_none", .ownLink = OwnLink::Revoked, .introSeen = true,
            .calls = created, .copied = {firstNewUrl}, .toasts = copiedWithUndo},
        RequestCase{.name = "expired_link_counts_as_none", .ownLink = OwnLink::Expired, .introSeen = true,
            .calls = created, .copied = {firstNewUrl}, .toasts = copiedWithUndo},
        RequestCase{.name = "offline_without_a_link", .introSeen = true, .offline = true,
            .toasts = {"Needs a connection"}},
        RequestCase{.name = "offline_comes_before_the_introduction", .offline = true,
            .toasts = {"Needs a connection"}},
        RequestCase{.name = "new_task_is_ignored", .task = newTask, .introSeen = true},
        RequestCase{.name = "trashed_task_is_ignored", .task = trashedTask, .ownLink = OwnLink::Live,
            .introSeen = true},
        RequestCase{.name = "task_finished_over_a_week_ago_is_ignored", .task = finishedLongAgo,
            .ownLink = OwnLink::Live, .introSeen = true},
        RequestCase{.name = "without_capability_nothing_happens", .ownLink = OwnLink::Live, .introSeen = true,
            .capable = false}),
    test::RowName());

// The new link replaces the revoked row of t1, so a task does not gather old links, and the link
// of t2 is left as it was.
TEST_F(TaskSharingTest, CreatedLinkIsStoredAsTheTasksOnlyRowAndCopied)
{
    insert(revoked(link("old", "t1")));
    insert(link("other", "t2", "tok-other"));
    setFlag(TaskSharing::introSeenKey, true);
    start();

    sharing->requestShare(task());
    settle();

    EXPECT_EQ(rows(), (std::vector<std::string>{"new-1 t1 tok-new-1 live touched", "other t2 tok-other live"}));
    EXPECT_EQ(sharing->live().value("t1").url, firstNewUrl);
    EXPECT_EQ(services.copied, QStringList{firstNewUrl});
}

TEST_F(TaskSharingTest, TwoQuickRequestsMakeOneLink)
{
    setFlag(TaskSharing::introSeenKey, true);
    start();
    // With the answer held, the first request is still running when the second is made. Otherwise
    // the second could find a stored link and would test something else.
    services.backend.close();

    sharing->requestShare(task());
    sharing->requestShare(task());  // busy: ends without a word
    ASSERT_EQ(services.backend.held(), 1u);
    services.backend.open();
    settle();
    // The third request finds the stored link and copies it without a call. Its toast has no Undo,
    // since undoing would turn off a link that this request did not make.
    sharing->requestShare(task());  // stored by now: copied

    EXPECT_EQ(services.calls, created);
    EXPECT_EQ(services.copied, (QStringList{firstNewUrl, firstNewUrl}));
    EXPECT_EQ(services.toastTexts(), (std::vector<std::string>{"Link copied [Undo]", "Link copied"}));
    EXPECT_EQ(rows(), std::vector<std::string>{"new-1 t1 tok-new-1 live touched"});
}

TEST_F(TaskSharingTest, OneBackendCallPerTaskAtATime)
{
    insert(link("a", "t1", "tok-a"));
    insert(link("b", "t2", "tok-b"));
    start();
    services.backend.close();

    // The guard is kept for each task: the second stop for t1 is dropped while the first is out,
    // but t2 goes ahead, so two calls are held and not three.
    sharing->requestStop("t1");
    sharing->requestStop("t1");  // busy: ends without a word
    sharing->requestStop("t2");  // another task is not held up
    ASSERT_EQ(services.backend.held(), 2u);
    services.backend.open();
    settle();

    EXPECT_EQ(services.calls, (std::vector<std::string>{"delete t1", "delete t2"}));
    EXPECT_EQ(services.toastTexts(), (std::vector<std::string>{"Link turned off [Undo]", "Link turned off [Undo]"}));
}

TEST_F(TaskSharingTest, UndoOfACopiedLinkTurnsItOffQuietly)
{
    setFlag(TaskSharing::introSeenKey, true);
    start();
    sharing->requestShare(task());
    settle();

    // Moving the clock makes the last check sharper: "touched" now means written 30 seconds later,
    // by the turn-off, and not left over from the create.
    services.clock = now.addSecs(30);
    tap(0);
    settle();

    EXPECT_EQ(services.calls, (std::vector<std::string>{"create t1", "delete t1"}));
    // Still the one toast. The user pressed Undo and needs no second message, nor an Undo of the
    // Undo.
    EXPECT_EQ(services.toastTexts(), copiedWithUndo);
    EXPECT_EQ(rows(), std::vector<std::string>{"new-1 t1 tok-new-1 revoked touched"});
    EXPECT_TRUE(sharing->live().isEmpty());
}

TEST_F(TaskSharingTest, UndoOfACopiedLinkThatCannotBeTurnedOffSaysSo)
{
    setFlag(TaskSharing::introSeenKey, true);
    start();
    sharing->requestShare(task());
    settle();

    // Set after the create has settled, so only the turn-off fails. Silence would be wrong here,
    // as the link still works, so this toast does appear and the row stays live.
    services.deleteError = errorOf(APIError::serverError(500));
    tap(0);
    settle();

    EXPECT_EQ(services.toastTexts(), (std::vector<std::string>{"Link copied [Undo]", "Couldn't turn off the link"}));
    EXPECT_EQ(rows(), std::vector<std::string>{"new-1 t1 tok-new-1 live touched"});
}

// --- Stop Sharing and its Undo ----------------------------------------------------

struct StopCase {
    std::string name;
    // A function, so that each test makes its own exception. A null pointer stands for a delete
    // that succeeds.
    std::function<std::exception_ptr()> deleteError;
};

class TurnOff : public TaskSharingTest, public testing::WithParamInterface<StopCase> {};

// Both answers must end alike: the row is kept but marked revoked, because its token is needed if
// the user presses Undo.
TEST_P(TurnOff, MarksTheRowRevokedAndOffersUndo)
{
    insert(link("old", "t1"));
    start();
    services.deleteError = GetParam().deleteError();

    sharing->requestStop("t1");
    settle();

    EXPECT_EQ(services.calls, std::vector<std::string>{"delete t1"});
    EXPECT_EQ(services.toastTexts(), std::vector<std::string>{"Link turned off [Undo]"});
    EXPECT_EQ(rows(), std::vector<std::string>{"old t1 tok-old revoked touched"});
    EXPECT_TRUE(sharing->live().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(TaskSharing, TurnOff,
    testing::Values(StopCase{"answered", [] { return std::exception_ptr(); }},
        // The backend no longer has the link: what was asked for.
        StopCase{"answered_not_found", [] { return errorOf(APIError::notFound()); }}),
    test::RowName());

// The restore asks for the old token, so an address already handed out works again. The row gets
// the new id new-1 and keeps tok-old.
TEST_F(TaskSharingTest, UndoOfATurnOffBringsTheLinkBackWithItsToken)
{
    insert(link("old", "t1"));
    start();
    sharing->requestStop("t1");
    settle();

    // Stored as live whatever the answer says of the old revocation.
    services.answeredRevokedAt = now;
    tap(0);
    settle();

    EXPECT_EQ(services.calls, (std::vector<std::string>{"delete t1", "create t1 restoring tok-old"}));
    // The backend's answer replaces the revoked row; no copy, no toast.
    EXPECT_EQ(rows(), std::vector<std::string>{"new-1 t1 tok-old live touched"});
    EXPECT_EQ(sharing->live().value("t1").url, oldUrl);
    EXPECT_TRUE(services.copied.isEmpty());
    EXPECT_EQ(services.toastTexts(), std::vector<std::string>{"Link turned off [Undo]"});
}

// The same work as requestStop, for a caller who wants to wait for its end. Running the returned
// task is enough here, with no settle().
TEST_F(TaskSharingTest, StopSharingIsTheTurnOffAwaited)
{
    insert(link("old", "t1"));
    start();

    test::runTask(sharing->stopSharing("t1"));

    EXPECT_EQ(rows(), std::vector<std::string>{"old t1 tok-old revoked touched"});
    EXPECT_EQ(services.toastTexts(), std::vector<std::string>{"Link turned off [Undo]"});
}

// t1 has a link that is already revoked and t2 has none. Neither is live, so there is no call and
// also no toast that would offer an Undo for nothing.
TEST_F(TaskSharingTest, TurningOffATaskWithoutALinkDoesNothing)
{
    insert(revoked(link("old", "t1")));
    start();

    sharing->requestStop("t1");
    sharing->requestStop("t2");
    settle();

    EXPECT_TRUE(services.calls.empty());
    EXPECT_TRUE(services.toasts.empty());
}

// --- Failures -----------------------------------------------------------------------

enum class Step { Create, TurnOff, Restore };

struct FailureCase {
    std::string name;
    // Says which operation fails. The same error can read differently in each, so the toast is
    // given along with it.
    Step step;
    std::function<std::exception_ptr()> error;
    std::string toast;
};

class Failure : public TaskSharingTest, public testing::WithParamInterface<FailureCase> {};

// For each step the toast, the rows and one log line are checked. A failed operation leaves the
// database as it was before.
TEST_P(Failure, ShowsItsToastLogsAndKeepsTheRow)
{
    const FailureCase& c = GetParam();
    test::LogCapture log("wendril.core.sharing");
    std::vector<std::string> toasts;
    std::vector<std::string> rowsAfter;
    QString logLine;
    switch (c.step) {
    case Step::Create:
        // Skips the introduction, so the request goes straight to the create. rowsAfter stays
        // empty, since no row may be stored for a link that was not made.
        setFlag(TaskSharing::introSeenKey, true);
        start();
        services.createError = c.error();
        sharing->requestShare(task());
        toasts = {c.toast};
        logLine = QStringLiteral("Share failed: ");
        break;
    case Step::TurnOff:
        insert(link("old", "t1"));
        start();
        services.deleteError = c.error();
        sharing->requestStop("t1");
        toasts = {c.toast};
        rowsAfter = {"old t1 tok-old live"};
        logLine = QStringLiteral("Stop sharing failed: ");
        break;
    case Step::Restore:
        insert(link("old", "t1"));
        start();
        sharing->requestStop("t1");
        // The turn-off has to end first: its toast carries the Undo that tap(0) presses. The error
        // is set after it, so that only the restore fails.
        settle();
        services.createError = c.error();
        tap(0);
        toasts = {"Link turned off [Undo]", c.toast};
        rowsAfter = {"old t1 tok-old revoked touched"};
        logLine = QStringLiteral("Restoring the link failed: ");
        break;
    }
    // One wait serves all three steps, as each of them leaves its last operation running.
    settle();

    EXPECT_EQ(services.toastTexts(), toasts);
    EXPECT_EQ(rows(), rowsAfter);
    EXPECT_TRUE(services.copied.isEmpty());
    EXPECT_EQ(log.matching(logLine).size(), 1) << log.lines().join('\n').toStdString();
}

// A lost connection reads the same in every step. The daily limit has its own text for create and
// restore, which both make a link, but a turn-off does not count towards it, so there the same
// error falls back to the general message.
INSTANTIATE_TEST_SUITE_P(TaskSharing, Failure,
    testing::Values(
        FailureCase{"create_at_the_daily_limit", Step::Create, [] { return errorOf(ShareLimitError{}); },
            "50 links shared today. Try again tomorrow."},
        FailureCase{"create_without_network", Step::Create, networkError, "Needs a connection"},
        FailureCase{"create_refused_by_the_server", Step::Create, [] { return errorOf(APIError::serverError(500)); },
            "Couldn't share"},
        FailureCase{"turn_off_without_network", Step::TurnOff, networkError, "Needs a connection"},
        FailureCase{"turn_off_refused_by_the_server", Step::TurnOff,
            [] { return errorOf(APIError::serverError(500)); }, "Couldn't turn off the link"},
        FailureCase{"turn_off_at_the_daily_limit", Step::TurnOff, [] { return errorOf(ShareLimitError{}); },
            "Couldn't turn off the link"},
        FailureCase{"restore_at_the_daily_limit", Step::Restore, [] { return errorOf(ShareLimitError{}); },
            "50 links shared today. Try again tomorrow."},
        FailureCase{"restore_without_network", Step::Restore, networkError, "Needs a connection"},
        FailureCase{"restore_refused_by_the_server", Step::Restore,
            [] { return errorOf(APIError::serverError(503)); }, "Couldn't share"}),
    test::RowName());

// The link exists on the backend at this point, so the user should get it even if the local row
// cannot be written. The failure goes to the log and not into a toast.
TEST_F(TaskSharingTest, CreatedLinkIsCopiedEvenWhenStoringItFails)
{
    setFlag(TaskSharing::introSeenKey, true);
    start();
    // The trigger refuses each insert into the table, which fails the storing while the fake
    // backend still answers normally.
    execute("CREATE TRIGGER refuse_share BEFORE INSERT ON share BEGIN SELECT RAISE(ABORT, 'refused'); END");
    test::LogCapture log("wendril.core.sharing");

    sharing->requestShare(task());
    settle();

    EXPECT_EQ(services.copied, QStringList{firstNewUrl});
    EXPECT_EQ(services.toastTexts(), copiedWithUndo);
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(log.matching("Storing a share failed: ").size(), 1);
}

TEST_F(TaskSharingTest, TurnedOffLinkIsAnnouncedEvenWhenMarkingItFails)
{
    insert(link("old", "t1"));
    start();
    // Refuses updates only, so the row stored above stays as it is. Marking a link as stopped is
    // an update of that row.
    execute("CREATE TRIGGER refuse_share BEFORE UPDATE ON share BEGIN SELECT RAISE(ABORT, 'refused'); END");
    test::LogCapture log("wendril.core.sharing");

    sharing->requestStop("t1");
    settle();

    EXPECT_EQ(services.toastTexts(), std::vector<std::string>{"Link turned off [Undo]"});
    // The backend has turned the link off but the row still says live, so the database lags behind
    // here. The toast follows the backend's answer.
    EXPECT_EQ(rows(), std::vector<std::string>{"old t1 tok-old live"});
    EXPECT_EQ(log.matching("Marking a share stopped failed: ").size(), 1);
}

// --- Offline and without sharing ---------------------------------------------------

TEST_F(TaskSharingTest, OfflineTurnOffAndRestoreSayTheyNeedAConnection)
{
    insert(link("old", "t1"));
    start();
    sharing->requestStop("t1");
    settle();
    // Taken offline after the first stop, so there is an Undo to press and one call on record.
    // Both later attempts must end before they reach the backend.
    services.offline = true;
    tap(0);  // the Undo: a restore
    settle();
    insert(link("other", "t2", "tok-other"));
    sharing->requestStop("t2");
    settle();

    EXPECT_EQ(services.calls, std::vector<std::string>{"delete t1"});
    EXPECT_EQ(services.toastTexts(),
        (std::vector<std::string>{"Link turned off [Undo]", "Needs a connection", "Needs a connection"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"old t1 tok-old revoked touched", "other t2 tok-other live"}));
}

TEST_F(TaskSharingTest, WithoutSharingOnTheBackendOnlyCopyingWorks)
{
    insert(link("old", "t1"));
    insert(link("other", "t2", "tok-other"));
    start();
    // Done while sharing is still on, to have an Undo whose press can be tested once it is off.
    sharing->requestStop("t2");
    settle();
    setCapability(false);
    // The change arrives through the event loop; without this wait the calls below might still see
    // sharing as available.
    ASSERT_TRUE(test::processEventsUntil([&] { return !sharing->isCapable(); }));

    tap(0);  // the Undo of t2's turn-off
    sharing->requestShare(task("t3"));
    sharing->requestStop("t1");
    test::runTask(sharing->stopSharing("t1"));
    sharing->requestShare(task());  // t1 has a link, but sharing is off
    test::runTask(sharing->confirmIntro(task("t3"), QStringLiteral("Jane")));
    // Copying uses the stored address and asks nothing of the backend, so it is the one action
    // that still works and the source of the single "Link copied".
    sharing->copyLink("t1");
    settle();

    EXPECT_EQ(services.calls, std::vector<std::string>{"delete t2"});
    EXPECT_EQ(services.copied, QStringList{oldUrl});
    EXPECT_EQ(services.toastTexts(), (std::vector<std::string>{"Link turned off [Undo]", "Link copied"}));
    EXPECT_EQ(sharing->menu(task()), std::nullopt);
    EXPECT_EQ(sharing->rowText(task()), std::nullopt);
    // Confirming the introduction without sharing must leave no trace, or the introduction would
    // be skipped when sharing comes back.
    EXPECT_EQ(flag(TaskSharing::introSeenKey), std::nullopt);
}

// The revoked link of t1 must not be copied, as its address no longer leads anywhere, and t2 has
// no link at all.
TEST_F(TaskSharingTest, CopyLinkWithoutALiveLinkDoesNothing)
{
    insert(revoked(link("old", "t1")));
    start();

    sharing->copyLink("t1");
    sharing->copyLink("t2");

    EXPECT_TRUE(services.copied.isEmpty());
    EXPECT_TRUE(services.toasts.empty());
}

// --- The introduction -------------------------------------------------------------

struct ConfirmCase {
    std::string name;
    std::optional<QString> saved = {};  // the byline under "sharing.name."
    QString entered = {};
    bool saveFails = false;

    std::vector<std::string> calls = {};
    // What the preferences should hold afterwards. An empty optional means that the key is not
    // there, which differs from an empty name or a false flag.
    std::optional<QString> storedName = {};
    std::optional<bool> introSeen = {};
    bool nameUnsaved = false;
};

class ConfirmIntro : public TaskSharingTest, public testing::WithParamInterface<ConfirmCase> {};

// Whatever becomes of the byline, the link is made and copied. The outcome of the save decides
// only what is stored and whether the introduction counts as seen.
TEST_P(ConfirmIntro, CreatesTheLinkAndRecordsHowTheBylineWent)
{
    const ConfirmCase& c = GetParam();
    if (c.saved)
        services.preferences.setValue(TaskSharing::nameKey + "acct-1", *c.saved);
    if (c.saveFails)
        services.saveError = errorOf(APIError::serverError(500));
    start();
    sharing->requestShare(task());
    // Makes sure that the introduction is open, so that the check after confirming shows it being
    // closed.
    ASSERT_EQ(sharing->introTaskId(), "t1");

    test::runTask(sharing->confirmIntro(task(), c.entered));

    EXPECT_EQ(sharing->introTaskId(), std::nullopt);
    EXPECT_EQ(services.calls, c.calls);
    EXPECT_EQ(services.copied, QStringList{firstNewUrl});
    EXPECT_EQ(services.toastTexts(), copiedWithUndo);
    EXPECT_EQ(services.preferences.string(TaskSharing::nameKey + "acct-1"), c.storedName);
    EXPECT_EQ(flag(TaskSharing::introSeenKey), c.introSeen);
    EXPECT_EQ(flag(TaskSharing::nameUnsavedKey), c.nameUnsaved);
}

// Names are cleaned before they are compared: "  Jane Doe " equals the saved "Jane Doe" and causes
// no call. In " Jane\tQ. Doe\n" the tab is removed and not turned into a space, which gives
// "JaneQ. Doe". Blanks become the empty name, which is sent, as the saved one was "Jane". After a
// failed save neither the name nor the seen flag is stored, and nameUnsaved becomes true.
INSTANTIATE_TEST_SUITE_P(TaskSharing, ConfirmIntro,
    testing::Values(
        ConfirmCase{.name = "name_unchanged_sends_nothing", .saved = "Jane Doe", .entered = "  Jane Doe ",
            .calls = {"create t1"}, .storedName = "Jane Doe", .introSeen = true, .nameUnsaved = false},
        ConfirmCase{.name = "new_name_is_saved_normalized", .entered = " Jane\tQ. Doe\n",
            .calls = {"name JaneQ. Doe", "create t1"}, .storedName = "JaneQ. Doe", .introSeen = true,
            .nameUnsaved = false},
        ConfirmCase{.name = "changed_name_replaces_the_saved_one", .saved = "Jane", .entered = "J. Doe",
            .calls = {"name J. Doe", "create t1"}, .storedName = "J. Doe", .introSeen = true, .nameUnsaved = false},
        ConfirmCase{.name = "emptied_field_sends_the_empty_name", .saved = "Jane", .entered = "  ",
            .calls = {"name ", "create t1"}, .storedName = "", .introSeen = true, .nameUnsaved = false},
        ConfirmCase{.name = "failed_save_still_shares", .entered = "Jane", .saveFails = true,
            .calls = {"name Jane", "create t1"}, .storedName = std::nullopt, .introSeen = std::nullopt,
            .nameUnsaved = true}),
    test::RowName());

TEST_F(TaskSharingTest, ConfirmingSavesTheBylineWhileTheLinkIsMade)
{
    start();
    services.backend.close();
    services.profile.close();

    // The coroutine starts at once and runs until both calls are out, without being awaited here.
    // It is kept in a variable so that the test can wait for its end later.
    QCoro::Task<> confirming = sharing->confirmIntro(task(), QStringLiteral("Jane"));
    // Both calls are out before either is answered.
    EXPECT_EQ(services.backend.held(), 1u);
    EXPECT_EQ(services.profile.held(), 1u);
    services.backend.open();
    // The link is copied while the byline is still held, so a slow save does not delay the user.
    ASSERT_TRUE(test::processEventsUntil([&] { return !services.copied.isEmpty(); }));
    EXPECT_EQ(flag(TaskSharing::introSeenKey), std::nullopt);  // the byline is still out
    services.profile.open();
    // Awaited last, when both answers are free to arrive; only then is it known that the name was
    // saved and the flag can be set.
    test::runTask(std::move(confirming));

    EXPECT_EQ(flag(TaskSharing::introSeenKey), true);
}

// t1 has a live link by now, which would normally let t2 be shared at once. The flag left by the
// failed save outweighs that, so the user gets another chance to enter the name.
TEST_F(TaskSharingTest, AfterAFailedBylineSaveTheIntroductionComesBack)
{
    services.saveError = errorOf(APIError::serverError(500));
    start();
    test::LogCapture log("wendril.core.sharing");
    test::runTask(sharing->confirmIntro(task(), QStringLiteral("Jane")));
    ASSERT_EQ(rows(), std::vector<std::string>{"new-1 t1 tok-new-1 live touched"});

    sharing->requestShare(task("t2"));

    EXPECT_EQ(sharing->introTaskId(), "t2");
    EXPECT_EQ(log.matching("Saving the byline name failed: ").size(), 1);
}

// Offline, confirming closes the introduction and says why. Neither flag is written and the name
// is not kept, so the next request starts from the same point as this one.
TEST_F(TaskSharingTest, ConfirmingOfflineNeitherSharesNorSaves)
{
    start();
    sharing->requestShare(task());
    services.offline = true;

    test::runTask(sharing->confirmIntro(task(), QStringLiteral("Someone Else")));

    EXPECT_EQ(sharing->introTaskId(), std::nullopt);
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(services.toastTexts(), std::vector<std::string>{"Needs a connection"});
    EXPECT_EQ(flag(TaskSharing::introSeenKey), std::nullopt);
    EXPECT_EQ(flag(TaskSharing::nameUnsavedKey), std::nullopt);
    EXPECT_FALSE(services.preferences.contains(TaskSharing::nameKey + "acct-1"));
}

// One introduction is open at a time, and the later request takes it over. That gives three
// signals: to t1, to t2 and to none.
TEST_F(TaskSharingTest, ALaterTaskTakesTheIntroductionAndDismissingClearsIt)
{
    start();
    int changes = 0;
    QObject::connect(sharing.get(), &TaskSharing::introTaskIdChanged, [&] { ++changes; });

    sharing->requestShare(task("t1"));
    sharing->requestShare(task("t2"));
    EXPECT_EQ(sharing->introTaskId(), "t2");
    sharing->dismissIntro();

    EXPECT_EQ(sharing->introTaskId(), std::nullopt);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(services.calls.empty());
}

struct NameCase {
    std::string name;
    std::optional<QString> saved;
    QString fullName;
    QString proposed;
};

class IntroName : public TaskSharingTest, public testing::WithParamInterface<NameCase> {};

// The proposal fills the name field of the introduction. It is read from the preferences of the
// current account, with the system's full name as the fallback.
TEST_P(IntroName, ProposesTheSavedBylineElseTheFullName)
{
    if (GetParam().saved)
        services.preferences.setValue(TaskSharing::nameKey + "acct-1", *GetParam().saved);
    services.fullName = GetParam().fullName;
    start();

    EXPECT_EQ(sharing->introName(), GetParam().proposed);
}

// A saved byline wins over the full name, the full name is trimmed, and a byline of one blank
// counts as none.
INSTANTIATE_TEST_SUITE_P(TaskSharing, IntroName,
    testing::Values(NameCase{"saved_byline", "J. Doe", "Jane Doe", "J. Doe"},
        NameCase{"no_saved_byline", std::nullopt, " Jane Doe ", "Jane Doe"},
        NameCase{"blank_saved_byline", " ", "Jane Doe", "Jane Doe"}),
    test::RowName());

// --- Per-account preferences ------------------------------------------------------

TEST_F(TaskSharingTest, EachAccountHasItsOwnIntroductionAndByline)
{
    start();
    test::runTask(sharing->confirmIntro(task(), QStringLiteral("Jane")));
    EXPECT_EQ(services.preferences.boolean("sharing.introSeen.acct-1"), true);
    EXPECT_EQ(services.preferences.boolean("sharing.nameUnsaved.acct-1"), false);
    EXPECT_EQ(services.preferences.string("sharing.name.acct-1"), "Jane");

    // Switched while the controller lives on, so the account has to be asked for at each use and
    // not remembered from the start.
    services.account = QStringLiteral("acct-2");
    // The link made for the first account would count as a live link elsewhere and skip the
    // introduction, so it is removed first.
    execute("DELETE FROM share");
    sharing->requestShare(task("t2"));

    EXPECT_EQ(sharing->introTaskId(), "t2");
    EXPECT_EQ(sharing->introName(), "Jane Doe");
}

// Without an account the id part is empty and the keys are just the prefixes. The values are still
// stored and found again, apart from those of any account.
TEST_F(TaskSharingTest, WithoutAnAccountTheKeysEndAtTheDot)
{
    services.account = std::nullopt;
    start();

    test::runTask(sharing->confirmIntro(task(), QStringLiteral("Jane")));

    EXPECT_EQ(services.preferences.boolean("sharing.introSeen."), true);
    EXPECT_EQ(services.preferences.boolean("sharing.nameUnsaved."), false);
    EXPECT_EQ(services.preferences.string("sharing.name."), "Jane");
}

// --- Background operations ------------------------------------------------------------

TEST_F(TaskSharingTest, WaitUntilIdleWaitsForOperationsStartedWhileItWaits)
{
    setFlag(TaskSharing::introSeenKey, true);
    start();
    insert(link("other", "t2", "tok-other"));
    // Turning another link off the moment the new one is copied starts a
    // second operation before the first has ended.
    services.afterCopy = [&] { sharing->requestStop("t2"); };

    // The copy happens inside this operation and starts the stop of t2 from there. A wait that
    // looked only at the operations known when it began would return before the delete was
    // answered.
    sharing->requestShare(task());
    settle();

    EXPECT_EQ(services.calls, (std::vector<std::string>{"create t1", "delete t2"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"new-1 t1 tok-new-1 live touched", "other t2 tok-other revoked touched"}));
}

TEST_F(TaskSharingTest, DestroyedControllerLeavesItsOperationsWithoutTrace)
{
    setFlag(TaskSharing::introSeenKey, true);
    start();
    services.backend.close();
    // The create is out and held when the controller is destroyed, so its answer arrives with
    // nobody left to receive it.
    sharing->requestShare(task());
    sharing.reset();

    services.backend.open();
    // The first round delivers the resume queued by the gate, and the second anything queued by
    // that in turn. settle() cannot be used, as it needs the controller.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    // The call itself was recorded before the wait. What must be missing is everything after the
    // answer: the copy, the toast and the row.
    EXPECT_EQ(services.calls, created);
    EXPECT_TRUE(services.copied.isEmpty());
    EXPECT_TRUE(services.toasts.empty());
    EXPECT_TRUE(rows().empty());
}

// A toast can stay on screen longer than the controller lives. Its action is kept in the list of
// toasts, so pressing it afterwards must do nothing rather than reach for an object that is gone.
TEST_F(TaskSharingTest, UndoAfterTheControllerIsGoneDoesNothing)
{
    insert(link("old", "t1"));
    start();
    sharing->requestStop("t1");
    settle();
    sharing.reset();

    tap(0);
    QCoreApplication::processEvents();

    EXPECT_EQ(services.calls, std::vector<std::string>{"delete t1"});
}

// --- The application's dependencies ------------------------------------------------------

class StandardDependencies : public testing::Test {
protected:
    // Members are built in order, and the dependencies come last because they are made from the
    // API client and the preferences above them.
    test::FakeBackend backend;
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    MemoryPreferenceStore preferences;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    TaskSharing::Dependencies dependencies =
        TaskSharing::Dependencies::standard(api, preferences, Clock::system(),
            [] { return Calendar(QTimeZone::utc()); }, [](const QString&) {}, [](auto&&...) {});

    // The keychain store is shared by the whole process. It is replaced for each test and taken
    // out again, so that one test's user id does not show up in another.
    void SetUp() override { KeychainHelper::setStore(keychain); }
    void TearDown() override { KeychainHelper::setStore(nullptr); }
};

// A share as the backend writes it. The keys for expiry and revocation are left out, so decoding
// has to cope without them.
QJsonObject wireShare(const char* token)
{
    return {{"id", "s1"}, {"task_id", "t1"}, {"token", token},
        {"url", QStringLiteral("https://share.example/") + QString::fromLatin1(token)},
        {"created_at", "2026-03-10T12:00:00.000Z"}};
}

TEST_F(StandardDependencies, CreateShareSendsTheTokenOnlyWhenRestoring)
{
    // The two answers are given in turn and differ in shape: the first has "share" at the top, the
    // second wraps it in "data". Both must decode to the same kind of link.
    backend.routeSequence("POST", "/api/v1/tasks/t1/share",
        {test::FakeResponse::json(201, QJsonObject{{"share", wireShare("tok-new")}}),
            test::FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"share", wireShare("tok-old")}}}})});

    const Share made = test::runTask(dependencies.createShare(QStringLiteral("t1"), std::nullopt));
    const Share restored = test::runTask(dependencies.createShare(QStringLiteral("t1"), QStringLiteral("tok-old")));

    EXPECT_EQ(made.url, "https://share.example/tok-new");
    EXPECT_EQ(restored.token, "tok-old");
    const QList<test::RecordedRequest> sent = backend.requests("POST", "/api/v1/tasks/t1/share");
    ASSERT_EQ(sent.size(), 2);
    // A plain create has no body at all, not even an empty object; only the restore names a token.
    EXPECT_TRUE(sent[0].body.isEmpty()) << sent[0].body.toStdString();
    EXPECT_EQ(sent[1].jsonBody(), (QJsonObject{{"restore_token", "tok-old"}}));
}

// A 404 has to arrive as an error that isNotFound recognises, because the controller treats that
// one as a link already turned off. Any other error would show a failure toast.
TEST_F(StandardDependencies, DeleteShareOfAMissingLinkThrowsNotFound)
{
    backend.route("DELETE", "/api/v1/tasks/t1/share", test::FakeResponse::empty(404));

    std::exception_ptr error;
    try {
        test::runTask(dependencies.deleteShare(QStringLiteral("t1")));
    } catch (...) {
        error = std::current_exception();
    }

    EXPECT_TRUE(APIError::isNotFound(error));
}

// The account id comes from the user id in the keychain and the full name from the system user.
// The preferences are checked by address, as they must be the very object passed in.
TEST_F(StandardDependencies, SaveNamePatchesTheProfileAndTheRestComesFromTheSystem)
{
    backend.route("PATCH", "/api/v1/users/profile", test::FakeResponse::empty(204));
    KeychainHelper::saveUserId(QStringLiteral("user-7"));

    test::runTask(dependencies.saveName(QStringLiteral("Jane")));

    const QList<test::RecordedRequest> sent = backend.requests("PATCH", "/api/v1/users/profile");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].jsonBody(), (QJsonObject{{"name", "Jane"}}));
    EXPECT_EQ(dependencies.accountId(), "user-7");
    EXPECT_EQ(dependencies.fullName(), SystemUser::fullName());
    EXPECT_EQ(dependencies.defaults, &preferences);
    // This is the real clock, so the comparison allows five seconds in either direction instead of
    // asking for an equal time.
    EXPECT_LE(qAbs(dependencies.clock->now().secsTo(QDateTime::currentDateTimeUtc())), 5);
}

}  // namespace
}  // namespace wendril
