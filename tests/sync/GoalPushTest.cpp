/*
 * Runs the goal, project goal link and goal review push stages against a fake backend and a local
 * database, and checks both the requests sent and the rows left behind. A test first lets one pull
 * teach the engine whether the backend has the goals model, then inserts rows flagged new, dirty
 * or deleted, then runs one stage or the whole push. The fake backend's handlers echo what was
 * sent and can run a hook mid-request, which is how a user's edit during a push is imitated. A
 * stage returns a reason only for failures worth retrying; refusals for good go to the error
 * tracker, and some cases just wait. The flags on the rows therefore decide what the next push
 * sends, and many tests push twice to show it.
 */
#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "sync/GoalPushStage.h"
#include "sync/PushLedger.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeFault;
using test::FakeResponse;
using test::RecordedRequest;

namespace {

// The engine with its goal push steps in reach.
class GoalPushEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;
    using SyncEngine::pushDirty;
};

const QByteArray goalsPath = "/api/v1/goals";
const QByteArray reviewsPath = "/api/v1/goal_reviews";

// The backend's copy of a goal it took: what was sent, under `id`, with the
// fields it keeps itself.
QJsonObject serverGoal(const QJsonObject& sent, const QString& id)
{
    // Starting from the sent body means a field the stage leaves out is also missing from the
    // reply, apart from those filled in below.
    QJsonObject goal = sent;
    goal.insert(QStringLiteral("id"), id);
    // A create sends created_at and gets it back unchanged. An update does not send it, so its
    // reply takes the fixed time.
    if (!goal.contains(QLatin1String("created_at")))
        goal.insert(QStringLiteral("created_at"), QStringLiteral("2026-01-05T09:00:00.000Z"));
    goal.insert(QStringLiteral("user_id"), QStringLiteral("u1"));
    // Differs from anything the tests send, so finding it in a row proves that the reply was
    // stored.
    goal.insert(QStringLiteral("updated_at"), QStringLiteral("2026-03-10T12:00:05.000Z"));
    return goal;
}

// Wraps a record the way the backend's replies carry it, as {"data": {...}}. The review cases
// further down also cover replies that lack this wrapper.
QJsonObject data(const QJsonObject& record)
{
    return QJsonObject{{QStringLiteral("data"), record}};
}

// The last path segment of a request, decoded.
QString lastSegment(const RecordedRequest& request)
{
    // Decoding comes after the cut, so an encoded slash inside an id does not split it. For
    // "/api/v1/goals/srv-g" the result is "srv-g".
    return QUrl::fromPercentEncoding(request.path.mid(request.path.lastIndexOf('/') + 1));
}

// Holds the engine, the routes and the helpers shared by the suites below. It does not derive from
// ::testing::Test, because the parameterized suites combine it with TestWithParam, which already
// is a Test. The handlers and the engine callback capture `this`, so the fixture has to stay where
// it was constructed.
struct GoalPushFixture : test::EngineFixture<FakeBackend, GoalPushEngine> {
    // Pairs of old and new id, in the order the engine announced them. It stays empty when a
    // create keeps its id.
    QList<QPair<QString, QString>> rekeyed;
    // The ids the backend gives the next created goals; then "srv-goal-<n>".
    QStringList createdIds;
    // Counts each create this route answers, including those given an id from createdIds. After
    // one listed id, the first generated one is therefore "srv-goal-2".
    int createdCount = 0;
    // Runs while the backend handles a goal, goal link or review request, as
    // if the user edited meanwhile.
    std::function<void(const RecordedRequest&)> whileRequestRuns;

    GoalPushFixture()
    {
        // Set on the engine, so it hears of id changes only from stages the engine owns. The last
        // test builds its own stages and relies on that.
        engine->onGoalIdRekeyed = [this](const QString& from, const QString& to) { rekeyed.append({from, to}); };
        backend.route("POST", goalsPath, [this](const RecordedRequest& request) {
            // The hook runs before the reply is built. The request body is already fixed by then,
            // while the local row has not yet seen an answer, which is exactly the window the
            // mid-request tests need.
            during(request);
            ++createdCount;
            const QString id = createdIds.isEmpty() ? QStringLiteral("srv-goal-%1").arg(createdCount) : createdIds.takeFirst();
            return FakeResponse::json(201, data(serverGoal(request.jsonBody().toObject(), id)));
        });
        // The trailing slash leaves just the id after the prefix, which lastSegment then puts back
        // into the reply.
        backend.routePrefix("PUT", goalsPath + '/', [this](const RecordedRequest& request) {
            during(request);
            QJsonObject goal = serverGoal(request.jsonBody().toObject(), lastSegment(request));
            // The stage does not send closed_at, so a row can get this value only by taking over
            // the reply.
            goal.insert(QStringLiteral("closed_at"), QStringLiteral("2026-03-10T11:00:00.000Z"));
            return FakeResponse::json(200, data(goal));
        });
        // Does not call during(), so whileRequestRuns has no effect on deletes.
        backend.routePrefix("DELETE", goalsPath + '/', [](const RecordedRequest&) { return FakeResponse::empty(204); });
        backend.routePrefix("PUT", "/api/v1/projects/", [this](const RecordedRequest& request) {
            during(request);
            QJsonObject link = request.jsonBody().toObject();
            link.insert(QStringLiteral("id"), lastSegment(request));
            return FakeResponse::json(200, data(link));
        });
        // The reply's id is fixed, so tests that push several reviews install their own answer for
        // this path.
        backend.route("POST", reviewsPath, [this](const RecordedRequest& request) {
            during(request);
            const QJsonObject sent = request.jsonBody().toObject();
            return FakeResponse::json(201,
                data({{QStringLiteral("id"), QStringLiteral("srv-review")},
                    {QStringLiteral("reviewed_at"), sent.value(QLatin1String("reviewed_at"))}}));
        });
    }

    void during(const RecordedRequest& request)
    {
        // An empty std::function throws when called, and most tests leave the hook unset.
        if (whileRequestRuns)
            whileRequestRuns(request);
    }

    // One pull that tells whether the backend has the goals model; the pull's
    // own requests are forgotten.
    void learnGoalsModel(bool present = true)
    {
        // Both signs of the goals model are switched together, so the pull sees a backend that
        // clearly has it or clearly lacks it.
        backend.wire.tasksCarryGoalId = present;
        backend.wire.goalsCarryStatus = present;
        // Gives the pull a task on which goal_id can be present or missing.
        backend.collection(QStringLiteral("tasks")).append(test::wireTask(QStringLiteral("server-task")));
        // A cycle pushes as well as pulls. Tests call this helper before inserting their own rows,
        // so those rows are not sent ahead of time.
        cycle();
        // A failed ASSERT returns from this helper only, so the calling test would still carry on.
        // The macro also requires the helper to return void.
        ASSERT_EQ(engine->pull().goalModelSupport(), present ? GoalModelSupport::Present : GoalModelSupport::Absent);
        backend.clearRequests();
    }

    // This and the two helpers below run a single stage with the engine's current push context,
    // outside pushDirty. The result is nullopt when nothing needs a retry, which includes rows
    // that were refused for good or are waiting; otherwise it is the reason of the last retryable
    // failure.
    std::optional<QString> pushGoals() { return test::runTask(engine->stages().goals->run(engine->pushContext())); }
    std::optional<QString> pushLinks() { return test::runTask(engine->stages().projectGoalLinks->run(engine->pushContext())); }
    std::optional<QString> pushReviews() { return test::runTask(engine->stages().goalReviews->run(engine->pushContext())); }

    template <class Record>
    void insert(const Record& record)
    {
        write([&](Database& db) { Records::insert(db, record); });
    }
    // Changes rows behind the engine's back. The mid-request edits made this way touch content
    // columns and leave the flags alone, so what happens to a flag afterwards is not the
    // statement's own doing.
    void execute(const QString& sql)
    {
        write([&](Database& db) { db.execute(sql); });
    }
    template <class Record>
    std::optional<Record> row(const QString& id)
    {
        // Gives nullopt when no row has this key, which the tests use to show that a row was
        // deleted or moved to another id.
        return read([&](Database& db) { return Records::fetchByKey<Record>(db, id); });
    }

    // A goal the backend has, with an unsent edit.
    static Goal dirtyGoal(const QString& id)
    {
        Goal goal = test::goal(id);
        goal.isDirty = true;
        return goal;
    }
    static Goal newGoal(const QString& id)
    {
        Goal goal = test::goal(id);
        goal.isNew = goal.isDirty = true;
        return goal;
    }
    // A project whose link to a goal still has to be sent. Only goalIdDirty is set, so the link is
    // the one thing marked as changed here.
    static Project linkedProject(const QString& id, const std::optional<QString>& goalId)
    {
        Project project = test::project(id, goalId);
        project.goalIdDirty = true;
        return project;
    }

    // The requests of the goal, project and review endpoints, as
    // "METHOD path".
    QStringList sent() const
    {
        // Lines keep the order in which the backend lists its writes, so comparing the whole list
        // also checks the order of the stages and of the steps inside them.
        QStringList lines;
        for (const RecordedRequest& request : backend.writes())
            lines << QString::fromUtf8(request.method + ' ' + request.path);
        return lines;
    }
    std::vector<test::RecordingErrorTracker::Report> pushReports() const
    {
        std::vector<test::RecordingErrorTracker::Report> reports;
        for (const auto& report : tracker.reports) {
            // Reports from other domains are left out, so the counts in the tests speak only of
            // pushes.
            if (report.domain == QLatin1String("sync_push"))
                reports.push_back(report);
        }
        return reports;
    }
};

// GoogleTest constructs a new object for each test, so every test starts with its own engine,
// backend and database and no state carries over.
class GoalPushTest : public ::testing::Test, public GoalPushFixture {};

// --- What goes out, and in which order ---------------------------------------

TEST_F(GoalPushTest, ThePushSendsEachGoalChangeToItsPathWithItsBodyInOrder)
{
    learnGoalsModel();
    // This pillar is not flagged new, so the goal filed under it may be sent at once.
    insert(test::pillar(QStringLiteral("f1"), QStringLiteral("Health")));
    Goal gone = test::goal(QStringLiteral("g-gone"));
    gone.deletedAt = now;
    insert(gone);
    // Each optional field gets a value here, while g-edit below leaves them unset. Between them
    // the two bodies cover both the filled and the null form.
    Goal created = newGoal(QStringLiteral("g-new"));
    created.description = QStringLiteral("Run a marathon");
    created.folderId = QStringLiteral("f1");
    created.year = 2026;
    created.isFocus = true;
    created.notes = QStringLiteral("Spring race");
    created.sortIndex = 2.5;
    insert(created);
    Goal edited = dirtyGoal(QStringLiteral("g-edit"));
    edited.status = GoalStatus::Done;
    insert(edited);
    insert(linkedProject(QStringLiteral("p-link"), QStringLiteral("g-edit")));
    // Passes a null QString rather than nullopt. The body expected for this project is goal_id
    // null, which removes the link on the backend.
    insert(linkedProject(QStringLiteral("p-unlink"), QString()));
    // The 250 milliseconds are there to show that the time is sent with its fraction, as ".250Z".
    insert(GoalReview{QStringLiteral("r1"), test::utc(2026, 3, 1, 9, 0, 0, 250), true});

    test::runTask(engine->pushDirty());

    QStringList order = sent();
    // Has to be an ASSERT: the sort below reaches up to begin() + 5 and would run past the end of
    // a shorter list.
    ASSERT_EQ(order.size(), 6) << qPrintable(order.join(QLatin1Char('\n')));
    // The two links go in the order their rows are read.
    std::sort(order.begin() + 3, order.begin() + 5);
    EXPECT_EQ(order,
        (QStringList{QStringLiteral("DELETE /api/v1/goals/g-gone"), QStringLiteral("POST /api/v1/goals"),
            QStringLiteral("PUT /api/v1/goals/g-edit"), QStringLiteral("PUT /api/v1/projects/p-link"),
            QStringLiteral("PUT /api/v1/projects/p-unlink"), QStringLiteral("POST /api/v1/goal_reviews")}));

    EXPECT_TRUE(backend.requests("DELETE", "/api/v1/goals/g-gone").front().body.isEmpty());
    // The local id is not part of the body. The backend chooses the id, and the row moves onto it
    // when the reply arrives.
    EXPECT_EQ(backend.requests("POST", goalsPath).front().jsonBody().toObject(),
        test::object(R"({"description": "Run a marathon", "folder_id": "f1", "status": "open", "year": 2026,
            "is_focus": true, "notes": "Spring race", "sort_index": 2.5,
            "created_at": "2026-01-05T09:00:00.000Z"})"));
    // An update sends its unset fields as explicit nulls, so clearing a field locally clears it on
    // the backend too. created_at is absent, as it belongs to the create only.
    EXPECT_EQ(backend.requests("PUT", "/api/v1/goals/g-edit").front().jsonBody().toObject(),
        test::object(R"({"description": "Goal g-edit", "folder_id": null, "status": "done", "year": null,
            "is_focus": false, "notes": null, "sort_index": null})"));
    // The link goes out as goal_id alone, so other unsent edits of the project are not carried
    // along with it.
    EXPECT_EQ(backend.requests("PUT", "/api/v1/projects/p-link").front().jsonBody().toObject(),
        test::object(R"({"goal_id": "g-edit"})"));
    EXPECT_EQ(backend.requests("PUT", "/api/v1/projects/p-unlink").front().jsonBody().toObject(),
        test::object(R"({"goal_id": null})"));
    EXPECT_EQ(backend.requests("POST", reviewsPath).front().jsonBody().toObject(),
        test::object(R"({"reviewed_at": "2026-03-01T09:00:00.250Z"})"));

    EXPECT_FALSE(row<Goal>(QStringLiteral("g-gone")));
    // The goal was created but is no longer found under its local id, because it now lives under
    // the id from the reply. With createdIds empty and one create counted, that is "srv-goal-1".
    EXPECT_FALSE(row<Goal>(QStringLiteral("g-new")));
    EXPECT_FALSE(row<Goal>(QStringLiteral("srv-goal-1"))->isNew);
    EXPECT_FALSE(row<Goal>(QStringLiteral("g-edit"))->isDirty);
    EXPECT_FALSE(row<Project>(QStringLiteral("p-link"))->goalIdDirty);
    EXPECT_FALSE(row<Project>(QStringLiteral("p-unlink"))->goalIdDirty);
    EXPECT_FALSE(row<GoalReview>(QStringLiteral("srv-review"))->isNew);

    // Everything settled: the next push sends nothing.
    backend.clearRequests();
    test::runTask(engine->pushDirty());
    EXPECT_EQ(sent(), QStringList());
}

// One state of knowledge about the goals model. The optional gives three of them: never learnt,
// learnt as absent, and present, which the other tests cover.
struct SupportRow {
    std::string name;
    std::optional<bool> present;  // none: never learnt
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the struct's namespace. Otherwise it falls back to dumping the bytes of the struct.
void PrintTo(const SupportRow& row, std::ostream* out)
{
    *out << row.name;
}

class GoalSupportTest : public ::testing::TestWithParam<SupportRow>, public GoalPushFixture {};

// Not knowing about the goals model has to act like knowing it is absent. Each kind of pending
// change is present, so a stage that skipped the check would show up either in the requests or in
// a changed flag.
TEST_P(GoalSupportTest, WithoutTheGoalsModelNothingIsSentOrChanged)
{
    // Tests whether the optional holds a value, not the value itself. The "Absent" row holds false
    // and so still runs a pull; only "Unknown" skips it.
    if (GetParam().present)
        learnGoalsModel(*GetParam().present);
    Goal gone = test::goal(QStringLiteral("g-gone"));
    gone.deletedAt = now;
    insert(gone);
    insert(newGoal(QStringLiteral("g-new")));
    insert(dirtyGoal(QStringLiteral("g-edit")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("g-edit")));
    insert(GoalReview{QStringLiteral("r1"), now, true});

    // Holding everything back does not count as a failure, so there is no reason to file.
    EXPECT_EQ(pushGoals(), std::nullopt);
    EXPECT_EQ(pushLinks(), std::nullopt);
    EXPECT_EQ(pushReviews(), std::nullopt);

    EXPECT_EQ(sent(), QStringList());
    // Even the deleted goal keeps its row. Dropping it here would lose the delete for a backend
    // that turns out to have goals later.
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-gone")));
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-new"))->isNew);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-edit"))->isDirty);
    EXPECT_TRUE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
    EXPECT_TRUE(row<GoalReview>(QStringLiteral("r1"))->isNew);
}

INSTANTIATE_TEST_SUITE_P(Support, GoalSupportTest,
    ::testing::Values(SupportRow{"Unknown", std::nullopt}, SupportRow{"Absent", false}), test::RowName());

// --- Goal deletes --------------------------------------------------------------

struct DeleteRow {
    // The defaults describe a delete the backend accepts, so each case below names only what
    // differs from that.
    std::string name;
    // The goal was never created on the backend, so there is nothing to delete there and the row
    // can go without a request.
    bool isNew = false;
    std::optional<FakeFault> fault{};
    // Whether the local row is gone after the push. A row that stays keeps the delete pending.
    bool removed = true;
    // What the stage returns. It is set only for a failure that may pass, while a refusal for good
    // shows up in `reported` instead.
    std::optional<QString> reason{};
    // The terminal report's reason, when one is expected.
    std::optional<QString> reported{};
};

void PrintTo(const DeleteRow& row, std::ostream* out)
{
    *out << row.name;
}

class GoalDeleteTest : public ::testing::TestWithParam<DeleteRow>, public GoalPushFixture {};

// A delete has reached its goal when the backend accepts it or says the goal is not there. Any
// other answer has to keep the row, or the delete would be forgotten while the backend still has
// the goal.
TEST_P(GoalDeleteTest, RemovesTheRowOnceTheBackendNoLongerHasTheGoal)
{
    const DeleteRow& testRow = GetParam();
    learnGoalsModel();
    Goal goal = test::goal(QStringLiteral("g1"));
    goal.isNew = testRow.isNew;
    goal.deletedAt = now;
    insert(goal);
    // Without a fault the fixture's own route answers with 204.
    if (testRow.fault)
        backend.fault("DELETE", "/api/v1/goals/g1", *testRow.fault);

    EXPECT_EQ(pushGoals(), testRow.reason);

    EXPECT_EQ(backend.count("DELETE", "/api/v1/goals/g1"), testRow.isNew ? 0 : 1);
    EXPECT_EQ(sent().size(), testRow.isNew ? 0 : 1) << "a deleted goal is never created";
    EXPECT_EQ(!row<Goal>(QStringLiteral("g1")), testRow.removed);
    const auto reports = pushReports();
    // Stops the test before front() is called on an empty vector.
    ASSERT_EQ(reports.size(), testRow.reported ? 1u : 0u);
    if (testRow.reported) {
        // Compares the whole context, so any extra entry, such as the text of the backend's
        // message, would fail the test.
        EXPECT_EQ(reports.front().context,
            (ErrorTracker::Context{{QStringLiteral("entity"), QStringLiteral("goals")},
                {QStringLiteral("action"), QStringLiteral("delete")}, {QStringLiteral("reason"), *testRow.reported},
                {QStringLiteral("class"), QStringLiteral("terminal")}}));
    }
}

// A 422 counts as "not found" when its error is exactly that code. The same word inside a longer
// sentence does not count: that case keeps the row and is reported as plain "422", without the
// sentence. The 503 also keeps the row but gives a reason to retry and no report.
INSTANTIATE_TEST_SUITE_P(Cases, GoalDeleteTest,
    ::testing::Values(DeleteRow{"NeverCreated", true},
        DeleteRow{"Accepted"},
        DeleteRow{"NotFound", false, FakeFault::notFound()},
        DeleteRow{"RefusedAsNotFound", false, FakeFault::unprocessable(R"({"error": "not_found"})")},
        DeleteRow{"RefusedWithABareNotFound", false,
            FakeFault::unprocessable(R"({"error": "Goal of Sam was not_found anywhere"})"), false, std::nullopt,
            QStringLiteral("422")},
        DeleteRow{"ServerError", false, FakeFault::serverError(503), false, QStringLiteral("serverError")}),
    test::RowName());

// --- Goal creates --------------------------------------------------------------

TEST_F(GoalPushTest, BlankGoalsAndGoalsUnderANewPillarWaitWithoutAWord)
{
    learnGoalsModel();
    Folder waiting = test::pillar(QStringLiteral("f-new"), QStringLiteral("Work"));
    // While the pillar is new the backend does not know it, so a goal that names it has to wait,
    // whether the goal itself is new or only edited.
    waiting.isNew = true;
    insert(waiting);
    insert(test::pillar(QStringLiteral("f-synced"), QStringLiteral("Health")));
    Goal blank = newGoal(QStringLiteral("g-blank"));
    // Nothing but whitespace, which counts as blank even though the string is not empty.
    blank.description = QStringLiteral(" \n\t ");
    insert(blank);
    Goal underNew = newGoal(QStringLiteral("g-under-new"));
    underNew.folderId = QStringLiteral("f-new");
    insert(underNew);
    Goal editedUnderNew = dirtyGoal(QStringLiteral("g-edit-under-new"));
    editedUnderNew.folderId = QStringLiteral("f-new");
    insert(editedUnderNew);
    Goal underSynced = newGoal(QStringLiteral("g-under-synced"));
    underSynced.folderId = QStringLiteral("f-synced");
    insert(underSynced);
    insert(newGoal(QStringLiteral("g-no-pillar")));
    // Started after the setup, so only lines written by the push are captured. The check further
    // down expects none.
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(pushGoals(), std::nullopt);

    QStringList created;
    for (const RecordedRequest& request : backend.requests("POST", goalsPath))
        created << request.jsonBody().toObject().value(QLatin1String("description")).toString();
    // Sorted because the order among several creates is not part of what is tested.
    created.sort();
    EXPECT_EQ(created, (QStringList{QStringLiteral("Goal g-no-pillar"), QStringLiteral("Goal g-under-synced")}));
    // Both requests are the creates above, which also proves that no update went out for the
    // edited goal under the new pillar.
    EXPECT_EQ(sent().size(), 2);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-blank"))->isNew);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-under-new"))->isNew);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-edit-under-new"))->isDirty);
    EXPECT_EQ(log.lines(), QStringList());

    // Once its pillar is on the backend, the goal follows.
    execute(QStringLiteral("UPDATE folder SET is_new = 0 WHERE id = 'f-new'"));
    backend.clearRequests();
    createdIds = {QStringLiteral("srv-under-new")};
    pushGoals();
    // Creates go before updates within one push. The blank goal is still missing here, as nothing
    // about it has changed.
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("POST /api/v1/goals"), QStringLiteral("PUT /api/v1/goals/g-edit-under-new")}));
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-blank"))->isNew);
}

// A created goal takes the backend's id, and the rows that refer to it have to follow in the same
// step. A task, a project and a suggestion each point at the local id, so a forgotten table leaves
// a link to a goal that no longer exists.
TEST_F(GoalPushTest, ACreatedGoalMovesOntoTheBackendsIdWithEveryLink)
{
    learnGoalsModel();
    insert(newGoal(QStringLiteral("local-g")));
    WendrilTask task = test::task(QStringLiteral("t1"));
    task.goalId = QStringLiteral("local-g");
    insert(task);
    insert(test::project(QStringLiteral("p1"), QStringLiteral("local-g")));
    execute(QStringLiteral("INSERT INTO task_suggestion (id, title, source, created_at, goal_id) "
                           "VALUES ('s1', 'Stretch', 'brief', '2026-03-01 09:00:00.000', 'local-g')"));
    createdIds = {QStringLiteral("srv-g")};

    EXPECT_EQ(pushGoals(), std::nullopt);

    EXPECT_FALSE(row<Goal>(QStringLiteral("local-g")));
    const Goal created = *row<Goal>(QStringLiteral("srv-g"));
    EXPECT_FALSE(created.isNew);
    EXPECT_FALSE(created.isDirty);
    // The user id comes from the reply, which shows that the backend's copy was stored and not
    // merely its id.
    EXPECT_EQ(created.userId, QStringLiteral("u1"));
    // Joins the three links into one string, so a table that was missed stands out by its
    // position. If only the project were forgotten, the result would be "srv-g,local-g,srv-g".
    const QString links = read([](Database& db) {
        return QStringList{*db.fetchValue<QString>(QStringLiteral("SELECT goal_id FROM task WHERE id = 't1'")),
            *db.fetchValue<QString>(QStringLiteral("SELECT goal_id FROM project WHERE id = 'p1'")),
            *db.fetchValue<QString>(QStringLiteral("SELECT goal_id FROM task_suggestion WHERE id = 's1'"))}
            .join(QLatin1Char(','));
    });
    EXPECT_EQ(links, QStringLiteral("srv-g,srv-g,srv-g"));
    // Exactly one announcement, with the old id first. Anyone holding the local id depends on it
    // to find the goal again.
    EXPECT_EQ(rekeyed, (QList<QPair<QString, QString>>{{QStringLiteral("local-g"), QStringLiteral("srv-g")}}));
}

// When the id stays the same there is nothing to move and the callback must stay quiet, while the
// goal still counts as created.
TEST_F(GoalPushTest, ACreateAnsweredUnderTheSameIdTellsNobody)
{
    learnGoalsModel();
    insert(newGoal(QStringLiteral("g1")));
    createdIds = {QStringLiteral("g1")};

    pushGoals();

    EXPECT_FALSE(row<Goal>(QStringLiteral("g1"))->isNew);
    EXPECT_TRUE(rekeyed.isEmpty());
}

// The POST carries the old text, so the change made while it ran would be lost if the goal simply
// became clean. It has to be sent as an update under the new id, and the same push does this
// because updates come after creates.
TEST_F(GoalPushTest, AGoalEditedDuringItsCreateIsUpdatedInTheSamePush)
{
    learnGoalsModel();
    insert(newGoal(QStringLiteral("local-g")));
    createdIds = {QStringLiteral("srv-g")};
    whileRequestRuns = [this](const RecordedRequest& request) {
        // The edit addresses the local id, since the row has not moved yet. The PUT that follows
        // runs through the same hook, but by then the row is called srv-g.
        if (request.method == "POST")
            execute(QStringLiteral("UPDATE goal SET description = 'Renamed' WHERE id = 'local-g'"));
    };

    pushGoals();

    EXPECT_EQ(sent(), (QStringList{QStringLiteral("POST /api/v1/goals"), QStringLiteral("PUT /api/v1/goals/srv-g")}));
    EXPECT_EQ(backend.requests("PUT", "/api/v1/goals/srv-g").front().jsonBody()[QLatin1String("description")].toString(),
        QStringLiteral("Renamed"));
    EXPECT_FALSE(row<Goal>(QStringLiteral("srv-g"))->isDirty);
}

// A refused create is tried again on every push, unlike a refused link, which waits until it
// changes. It is logged and reported each time, yet gives no reason, so it does not count as a
// failure to retry.
TEST_F(GoalPushTest, ACreateRefusedIsReportedEveryPushAndNeverBecomesTheReason)
{
    learnGoalsModel();
    insert(newGoal(QStringLiteral("g1")));
    // Has no times() limit, so both pushes meet the same refusal.
    backend.fault("POST", goalsPath, FakeFault::unprocessable(R"({"code": "description_too_long", "error": "Goal of Sam"})"));
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(pushGoals(), std::nullopt);
    EXPECT_EQ(pushGoals(), std::nullopt);

    EXPECT_EQ(backend.count("POST", goalsPath), 2);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g1"))->isNew);
    const auto reports = pushReports();
    ASSERT_EQ(reports.size(), 2u);
    // The reason joins the status and the code from the body. The free text next to the code is
    // left out, as it can quote what the user wrote.
    EXPECT_EQ(reports.back().context.value(QStringLiteral("reason")), QStringLiteral("422 description_too_long"));
    EXPECT_EQ(reports.back().context.value(QStringLiteral("action")), QStringLiteral("create"));
    EXPECT_EQ(log.matching(QStringLiteral("Goal create push failed for g1: ")).size(), 2);
    EXPECT_TRUE(rekeyed.isEmpty());
}

// --- Goal updates --------------------------------------------------------------

TEST_F(GoalPushTest, AnAcceptedUpdateCleansTheGoalAndTakesTheBackendsTimes)
{
    learnGoalsModel();
    insert(dirtyGoal(QStringLiteral("g1")));

    EXPECT_EQ(pushGoals(), std::nullopt);

    const Goal settled = *row<Goal>(QStringLiteral("g1"));
    EXPECT_FALSE(settled.isDirty);
    // Neither time was in the request. They come from the fixture's reply: closed_at at 11:00:00
    // and updated_at at 12:00:05.
    EXPECT_EQ(settled.closedAt, test::utc(2026, 3, 10, 11, 0, 0));
    EXPECT_EQ(settled.updatedAt, test::utc(2026, 3, 10, 12, 0, 5));
}

TEST_F(GoalPushTest, AGoalEditedDuringItsUpdateStaysDirtyAndGoesAgain)
{
    learnGoalsModel();
    insert(dirtyGoal(QStringLiteral("g1")));
    whileRequestRuns = [this](const RecordedRequest&) {
        // Changes notes only. The goal was dirty from the start, so the flag still being set
        // afterwards means the push chose not to clear it.
        execute(QStringLiteral("UPDATE goal SET notes = 'later' WHERE id = 'g1'"));
    };

    pushGoals();
    EXPECT_TRUE(row<Goal>(QStringLiteral("g1"))->isDirty);
    // The reply did carry closed_at. That it is missing here shows the backend's copy was not
    // written over a row that had changed in the meantime.
    EXPECT_FALSE(row<Goal>(QStringLiteral("g1"))->closedAt);

    // Without this, the second PUT would again be accompanied by a write to the row it is trying
    // to settle.
    whileRequestRuns = nullptr;
    pushGoals();
    EXPECT_EQ(backend.requests("PUT", "/api/v1/goals/g1").back().jsonBody()[QLatin1String("notes")].toString(),
        QStringLiteral("later"));
    EXPECT_FALSE(row<Goal>(QStringLiteral("g1"))->isDirty);
}

// One way in which the backend says it does not know the goal: a plain 404, or a 422 whose list of
// errors contains the code not_found.
struct MissingRow {
    std::string name;
    FakeFault fault;
};

void PrintTo(const MissingRow& row, std::ostream* out)
{
    *out << row.name;
}

class GoalUpdateNotFoundTest : public ::testing::TestWithParam<MissingRow>, public GoalPushFixture {};

// The local goal is still wanted, so a missing copy on the backend turns the update back into a
// create. The first push only sets the flag, and the POST goes out with the next one.
TEST_P(GoalUpdateNotFoundTest, AGoalTheBackendLostIsCreatedAgainNextPush)
{
    learnGoalsModel();
    insert(dirtyGoal(QStringLiteral("g1")));
    backend.fault("PUT", "/api/v1/goals/g1", GetParam().fault);

    EXPECT_EQ(pushGoals(), std::nullopt);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g1"))->isNew);
    // Losing the goal is something the push repairs by itself, so it is not reported.
    EXPECT_TRUE(pushReports().empty());

    backend.clearRequests();
    createdIds = {QStringLiteral("g1-again")};
    pushGoals();
    // No PUT this time: the goal is flagged new, and the create carries its current fields, the
    // unsent edit among them.
    EXPECT_EQ(sent(), QStringList{QStringLiteral("POST /api/v1/goals")});
    EXPECT_FALSE(row<Goal>(QStringLiteral("g1-again"))->isNew);
}

INSTANTIATE_TEST_SUITE_P(Answers, GoalUpdateNotFoundTest,
    ::testing::Values(MissingRow{"NotFound", FakeFault::notFound()},
        MissingRow{"RefusedAsNotFound", FakeFault::unprocessable(R"({"errors": [{"code": "not_found"}]})")}),
    test::RowName());

TEST_F(GoalPushTest, ATerminalUpdateFailureIsReportedAndLeavesTheReasonAlone)
{
    learnGoalsModel();
    insert(dirtyGoal(QStringLiteral("g1")));
    // The body holds a sentence but no code, so the expected reason is the bare status "422".
    backend.fault("PUT", "/api/v1/goals/g1", FakeFault::unprocessable(R"({"error": "Notes about Sam are too long"})"));
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(pushGoals(), std::nullopt);

    EXPECT_EQ(log.matching(QStringLiteral("Goal update push failed for g1: ")).size(), 1);
    const auto reports = pushReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().context,
        (ErrorTracker::Context{{QStringLiteral("entity"), QStringLiteral("goals")},
            {QStringLiteral("action"), QStringLiteral("update")}, {QStringLiteral("reason"), QStringLiteral("422")},
            {QStringLiteral("class"), QStringLiteral("terminal")}}));
    EXPECT_TRUE(row<Goal>(QStringLiteral("g1"))->isDirty);
    // Only a "not found" answer makes the goal new again. Another 422 must not, or the next push
    // would create a second copy of a goal the backend already has.
    EXPECT_FALSE(row<Goal>(QStringLiteral("g1"))->isNew);
}

// Creates go first and fail with "serverError", then the update fails with "network". The later
// one wins. A failed create also does not keep the updates from being tried.
TEST_F(GoalPushTest, TheLastRetryableFailureIsTheReasonThePushFiles)
{
    learnGoalsModel();
    insert(newGoal(QStringLiteral("g-new")));
    insert(dirtyGoal(QStringLiteral("g-edit")));
    backend.fault("POST", goalsPath, FakeFault::serverError(503));
    backend.fault("PUT", "/api/v1/goals/g-edit", FakeFault::droppedConnection());

    EXPECT_EQ(pushGoals(), QStringLiteral("network"));
    EXPECT_TRUE(pushReports().empty());

    test::runTask(engine->pushDirty());
    // The count is 1 although the stage has now failed twice: pushGoals() runs it outside the
    // engine's accounting, and pushDirty counts one failed cycle however many goals failed in it.
    EXPECT_EQ(engine->stuckList().accounting().consecutivePushFailureCycles().value(PushKinds::goals), 1);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-new"))->isNew);
    EXPECT_TRUE(row<Goal>(QStringLiteral("g-edit"))->isDirty);
}

// --- Project goal links ----------------------------------------------------------

TEST_F(GoalPushTest, ALinkToANewGoalFollowsItsCreateInTheSamePush)
{
    learnGoalsModel();
    insert(newGoal(QStringLiteral("local-g")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("local-g")));
    test::LogCapture log("wendril.core.sync");

    // Before the goal exists on the backend, the link waits silently.
    EXPECT_EQ(pushLinks(), std::nullopt);
    EXPECT_EQ(sent(), QStringList());
    EXPECT_EQ(log.lines(), QStringList());

    createdIds = {QStringLiteral("srv-g")};
    // Works in one push because the goal stage runs before the link stage. By the time the link is
    // read, the project already points at srv-g.
    test::runTask(engine->pushDirty());
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("POST /api/v1/goals"), QStringLiteral("PUT /api/v1/projects/p1")}));
    EXPECT_EQ(backend.requests("PUT", "/api/v1/projects/p1").front().jsonBody().toObject(),
        test::object(R"({"goal_id": "srv-g"})"));
    EXPECT_FALSE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
}

// The goal is known to the backend, so only the state of each project can hold its link back: one
// is deleted, one is itself not created yet, and one has no changed link.
TEST_F(GoalPushTest, OnlyLiveSyncedProjectsWithAChangedLinkAreSent)
{
    learnGoalsModel();
    insert(test::goal(QStringLiteral("g1")));
    Project deleted = linkedProject(QStringLiteral("p-deleted"), QStringLiteral("g1"));
    deleted.deletedAt = now;
    insert(deleted);
    Project unsent = linkedProject(QStringLiteral("p-new"), QStringLiteral("g1"));
    unsent.isNew = true;
    insert(unsent);
    insert(test::project(QStringLiteral("p-clean"), QStringLiteral("g1")));

    EXPECT_EQ(pushLinks(), std::nullopt);

    EXPECT_EQ(sent(), QStringList());
    EXPECT_TRUE(row<Project>(QStringLiteral("p-deleted"))->goalIdDirty);
    // The flag must survive, since it is what lets the link go out once the project exists on the
    // backend.
    EXPECT_TRUE(row<Project>(QStringLiteral("p-new"))->goalIdDirty);
}

// The PUT carried g1 while the project moved on to g2. Clearing the flag on that reply would leave
// the backend with the old goal for good, so it has to stay set until g2 has been sent.
TEST_F(GoalPushTest, ALinkChangedWhileItWentOutStaysDirty)
{
    learnGoalsModel();
    insert(test::goal(QStringLiteral("g1")));
    insert(test::goal(QStringLiteral("g2")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("g1")));
    whileRequestRuns = [this](const RecordedRequest&) {
        execute(QStringLiteral("UPDATE project SET goal_id = 'g2' WHERE id = 'p1'"));
    };

    pushLinks();
    EXPECT_TRUE(row<Project>(QStringLiteral("p1"))->goalIdDirty);

    whileRequestRuns = nullptr;
    pushLinks();
    EXPECT_EQ(backend.requests("PUT", "/api/v1/projects/p1").back().jsonBody().toObject(),
        test::object(R"({"goal_id": "g2"})"));
    EXPECT_FALSE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
}

TEST_F(GoalPushTest, ALinkNeedsOnlyAnAcceptingStatusNotAReadableReply)
{
    learnGoalsModel();
    insert(test::goal(QStringLiteral("g1")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("g1")));
    // Takes the place of the fixture's answer with one that has no body. The link stage gets
    // nothing to read and must settle on the status alone.
    backend.route("PUT", "/api/v1/projects/p1", FakeResponse::empty(204));

    EXPECT_EQ(pushLinks(), std::nullopt);
    EXPECT_FALSE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
}

// This code means the backend's idea of the project's owner lags behind, which may change without
// any edit here. The link is therefore held and sent again with each push, and is neither reported
// nor returned as a reason.
TEST_F(GoalPushTest, AStaleOwnerRefusalHoldsTheLinkAndLogsOncePerPush)
{
    learnGoalsModel();
    insert(test::goal(QStringLiteral("g1")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("g1")));
    backend.fault("PUT", "/api/v1/projects/p1",
        FakeFault::unprocessable(R"({"errors": [{"code": "user_is_not_project_owner"}]})"));
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(pushLinks(), std::nullopt);
    EXPECT_EQ(pushLinks(), std::nullopt);

    EXPECT_EQ(backend.count("PUT", "/api/v1/projects/p1"), 2);
    EXPECT_EQ(log.matching(QStringLiteral("Project goal link for p1 waits: user_is_not_project_owner")).size(), 2);
    // The waiting line replaces the usual failure line and does not come on top of it.
    EXPECT_TRUE(log.matching(QStringLiteral("push failed")).isEmpty());
    EXPECT_TRUE(pushReports().empty());
    EXPECT_TRUE(row<Project>(QStringLiteral("p1"))->goalIdDirty);

    // The backend catches up: the held link goes through.
    backend.clearFaults();
    pushLinks();
    EXPECT_FALSE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
}

// A refusal for good is remembered for the link as it was sent. Sending it again would only repeat
// the report, so it rests until the project points at another goal.
TEST_F(GoalPushTest, ARefusedLinkIsNotSentAgainUntilItChanges)
{
    learnGoalsModel();
    insert(test::goal(QStringLiteral("g1")));
    insert(test::goal(QStringLiteral("g2")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("g1")));
    // Limited to one use, so a second request would be accepted. A count of 1 and a flag that is
    // still set thus prove that nothing was sent, not that it was refused again.
    backend.fault("PUT", "/api/v1/projects/p1", FakeFault::unprocessable(R"({"code": "goal_archived"})").times(1));

    EXPECT_EQ(pushLinks(), std::nullopt);
    EXPECT_EQ(pushLinks(), std::nullopt);

    EXPECT_EQ(backend.count("PUT", "/api/v1/projects/p1"), 1);
    EXPECT_TRUE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
    const auto reports = pushReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.front().context,
        (ErrorTracker::Context{{QStringLiteral("entity"), QStringLiteral("projects")},
            {QStringLiteral("action"), QStringLiteral("goal_link")},
            {QStringLiteral("reason"), QStringLiteral("422 goal_archived")}, {QStringLiteral("class"), QStringLiteral("terminal")}}));

    // Only the goal changes, as the flag is already set. The different goal is what lets the link
    // go out again.
    execute(QStringLiteral("UPDATE project SET goal_id = 'g2' WHERE id = 'p1'"));
    EXPECT_EQ(pushLinks(), std::nullopt);
    EXPECT_EQ(backend.requests("PUT", "/api/v1/projects/p1").back().jsonBody().toObject(),
        test::object(R"({"goal_id": "g2"})"));
    EXPECT_FALSE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
}

TEST_F(GoalPushTest, ALinkThatFailsForNowGoesAgainAndNamesTheReason)
{
    learnGoalsModel();
    insert(test::goal(QStringLiteral("g1")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("g1")));
    // Fails once, so the same link, unchanged, gets through on the second push. Compare the
    // refusal for good, after which an unchanged link is not sent again.
    backend.fault("PUT", "/api/v1/projects/p1", FakeFault::serverError(502).times(1));

    EXPECT_EQ(pushLinks(), QStringLiteral("serverError"));
    EXPECT_TRUE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
    EXPECT_EQ(pushLinks(), std::nullopt);
    EXPECT_FALSE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
    EXPECT_TRUE(pushReports().empty());
}

// --- Goal reviews ----------------------------------------------------------------

struct ReviewRow {
    // One answer to a posted review and what it leaves behind. The defaults fit an accepted
    // review: no reason, no report, and no second POST.
    std::string name;
    FakeResponse answer;
    // The review rows afterwards, as "id:is_new".
    QStringList rows;
    std::optional<QString> reason{};
    std::optional<QString> reported{};
    // Whether the stage has concluded that the backend has no review endpoint at all.
    bool unavailable = false;
    // Posts after a second push by the same engine.
    int postsAfterSecondPush = 1;
};

void PrintTo(const ReviewRow& row, std::ostream* out)
{
    *out << row.name;
}

class GoalReviewOutcomeTest : public ::testing::TestWithParam<ReviewRow>, public GoalPushFixture {};

// The second push is the real test of each outcome. An accepted review is done, a refused or
// unavailable one is still new but must not be posted again by this engine, and only a failure
// that may pass is sent a second time.
TEST_P(GoalReviewOutcomeTest, EachAnswerSettlesTheReviewItsOwnWay)
{
    const ReviewRow& testRow = GetParam();
    learnGoalsModel();
    insert(GoalReview{QStringLiteral("r1"), test::utc(2026, 3, 1, 9, 0, 0), true});
    backend.route("POST", reviewsPath, testRow.answer);

    EXPECT_EQ(pushReviews(), testRow.reason);

    QStringList rows;
    // The flag prints as 0 or 1, so a review r1 that has been settled reads "r1:0".
    for (const GoalReview& review : all<GoalReview>())
        rows << review.id + QLatin1Char(':') + QString::number(review.isNew);
    EXPECT_EQ(rows, testRow.rows);
    EXPECT_EQ(engine->stages().goalReviews->reviewsUnavailable(), testRow.unavailable);
    const auto reports = pushReports();
    ASSERT_EQ(reports.size(), testRow.reported ? 1u : 0u);
    if (testRow.reported) {
        // Review reports have no "action" entry, unlike those of goals and links.
        EXPECT_EQ(reports.front().context,
            (ErrorTracker::Context{{QStringLiteral("entity"), QStringLiteral("goal reviews")},
                {QStringLiteral("reason"), *testRow.reported}, {QStringLiteral("class"), QStringLiteral("terminal")}}));
    }

    pushReviews();
    EXPECT_EQ(backend.count("POST", reviewsPath), testRow.postsAfterSecondPush);
}

// An accepting status settles the review even if the reply has no usable copy. The row then keeps
// its local id, and otherwise it takes the id from the reply. Insisting on a readable copy would
// post a review again that the backend already has.
INSTANTIATE_TEST_SUITE_P(Answers, GoalReviewOutcomeTest,
    ::testing::Values(
        ReviewRow{"AcceptedUnderTheSameId",
            FakeResponse::json(201, test::object(R"({"data": {"id": "r1", "reviewed_at": "2026-03-01T09:00:00.000Z"}})")),
            {QStringLiteral("r1:0")}},
        ReviewRow{"AcceptedUnderANewId",
            FakeResponse::json(201, test::object(R"({"data": {"id": "srv-r", "reviewed_at": "2026-03-01T10:00:00.000Z"}})")),
            {QStringLiteral("srv-r:0")}},
        ReviewRow{"AcceptedWithoutACopy", FakeResponse::json(201, test::object(R"({"ok": true})")), {QStringLiteral("r1:0")}},
        ReviewRow{"AcceptedWithAnUnreadableReply", FakeResponse{201, {}, "<html>created</html>"}, {QStringLiteral("r1:0")}},
        ReviewRow{"Refused",
            FakeResponse::json(422, test::object(R"({"error": "Review by Sam is a duplicate", "code": "duplicate_review"})")),
            {QStringLiteral("r1:1")}, std::nullopt, QStringLiteral("422 duplicate_review")},
        ReviewRow{"Unavailable", FakeResponse::json(404, test::object(R"({"error": "no route"})")), {QStringLiteral("r1:1")},
            std::nullopt, std::nullopt, true},
        ReviewRow{"FailedForNow", FakeResponse::empty(503), {QStringLiteral("r1:1")}, QStringLiteral("serverError"),
            std::nullopt, false, 2}),
    test::RowName());

TEST_F(GoalPushTest, AGoalReview404SwitchesReviewsOffForTheEnginesLife)
{
    learnGoalsModel();
    // Sorted as text, the ids run r10, r11, r9. The 09:00 review going first therefore shows that
    // the order does not come from the id.
    for (int hour : {9, 10, 11})
        insert(GoalReview{QStringLiteral("r%1").arg(hour), test::utc(2026, 3, 1, hour, 0, 0), true});
    backend.route("POST", reviewsPath, FakeResponse::json(404, test::object(R"({"error": "no route"})")));
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(pushReviews(), std::nullopt);
    // One 404 ends the run: the other two reviews are not tried, as the endpoint itself is
    // missing.
    EXPECT_EQ(backend.requests("POST", reviewsPath).size(), 1);
    EXPECT_EQ(backend.requests("POST", reviewsPath).front().jsonBody()[QLatin1String("reviewed_at")].toString(),
        QStringLiteral("2026-03-01T09:00:00.000Z"))
        << "the oldest review goes first";
    EXPECT_TRUE(engine->stages().goalReviews->reviewsUnavailable());
    EXPECT_EQ(log.matching(QStringLiteral("Goal reviews are not on this backend (404)")).size(), 1);

    // Neither the push nor the pull asks again.
    backend.clearRequests();
    cycle();
    EXPECT_EQ(backend.count("POST", reviewsPath), 0);
    // Looks at every request and not just the writes, so a pull that fetches reviews would be
    // caught as well.
    for (const RecordedRequest& request : backend.requests())
        EXPECT_NE(request.path, reviewsPath);
    // All three flags are still set, so the reviews are kept and not dropped with the endpoint.
    EXPECT_EQ(read([](Database& db) { return *db.fetchValue<qint64>(QStringLiteral("SELECT sum(is_new) FROM goal_review")); }), 3);
}

// The backend has the review, but the local row could not be updated. Posting it again would store
// it twice, so the stage has to remember that only the local half is left to do.
TEST_F(GoalPushTest, AReviewStoredButNotSettledIsOnlySettledAgain)
{
    learnGoalsModel();
    insert(GoalReview{QStringLiteral("r1"), test::utc(2026, 3, 1, 9, 0, 0), true});
    // The review row cannot change while the backend answers.
    whileRequestRuns = [this](const RecordedRequest&) {
        // Created while the request runs, so the review is read and sent normally and only the
        // settling fails. All three events are blocked because settling might update the row or
        // replace it under another id.
        for (const char* event : {"UPDATE", "DELETE", "INSERT"})
            execute(QStringLiteral("CREATE TRIGGER hold_review_%1 BEFORE %1 ON goal_review BEGIN "
                                   "SELECT RAISE(ABORT, 'held'); END")
                        .arg(QLatin1String(event)));
    };
    test::LogCapture log("wendril.core.sync");

    // The backend accepted the review, so the local failure is logged but is not a reason for the
    // push.
    EXPECT_EQ(pushReviews(), std::nullopt);
    EXPECT_TRUE(row<GoalReview>(QStringLiteral("r1"))->isNew);
    EXPECT_EQ(log.matching(QStringLiteral("Goal review r1 was stored but is_new did not clear: ")).size(), 1);

    // Cleared before the next push, which could otherwise put the triggers back if it sent a
    // request.
    whileRequestRuns = nullptr;
    for (const char* event : {"UPDATE", "DELETE", "INSERT"})
        execute(QStringLiteral("DROP TRIGGER hold_review_%1").arg(QLatin1String(event)));
    EXPECT_EQ(pushReviews(), std::nullopt);
    // Counts both pushes together, so the second one settled the row without a request.
    EXPECT_EQ(backend.count("POST", reviewsPath), 1);
    // Settled without the server's copy, so under the local id.
    EXPECT_EQ(test::ids(all<GoalReview>()), QStringList{QStringLiteral("r1")});
    EXPECT_FALSE(row<GoalReview>(QStringLiteral("r1"))->isNew);
}

TEST_F(GoalPushTest, TwoReviewsFailingForNowGiveTheReasonOfTheSecond)
{
    learnGoalsModel();
    insert(GoalReview{QStringLiteral("r1"), test::utc(2026, 3, 1, 9, 0, 0), true});
    insert(GoalReview{QStringLiteral("r2"), test::utc(2026, 3, 2, 9, 0, 0), true});
    // The first answer reads as "serverError" and the second as "network". Both are requested, so
    // a failure that may pass does not end the run the way a 404 does.
    backend.routeSequence("POST", reviewsPath, {FakeResponse::empty(503), FakeResponse{200, {}, {}, 0, true}});

    EXPECT_EQ(pushReviews(), QStringLiteral("network"));
    EXPECT_EQ(backend.count("POST", reviewsPath), 2);
}

// The three goal-side stages on their own, with no engine and no pull: what
// they are told about the backend decides whether anything goes, and what
// the engine would hear comes through their hooks.
TEST_F(GoalPushTest, TheStagesAloneSendOnlyToABackendTheyAreToldHasGoals)
{
    std::vector<GoalModelSupport> learnt;
    QList<QPair<QString, QString>> stageRekeyed;
    const SyncServices services{api, db, tracker, clock};
    // The hooks write to the two local lists by reference, so these are declared before the stage
    // and outlive it.
    GoalPushStage goals(services,
        {[&](GoalModelSupport support) { learnt.push_back(support); },
            [&](const QString& from, const QString& to) { stageRekeyed.append({from, to}); }});
    ProjectGoalLinkStage links(services);
    GoalReviewPushStage reviews(services);
    // The kind is the key under which failures are counted, as in the check of PushKinds::goals
    // above.
    EXPECT_EQ(goals.kind(), PushKinds::goals);
    EXPECT_EQ(links.kind(), PushKinds::projects);
    EXPECT_EQ(reviews.kind(), PushKinds::goalReviews);

    insert(newGoal(QStringLiteral("local-g")));
    insert(test::goal(QStringLiteral("g1")));
    insert(linkedProject(QStringLiteral("p1"), QStringLiteral("g1")));
    insert(GoalReview{QStringLiteral("r1"), test::utc(2026, 3, 1, 9, 0, 0), true});
    createdIds = {QStringLiteral("srv-g")};

    PushContext context;
    // The three stages have different types, so the list has to name the common base for the loop
    // to compile. The context is still as constructed, which must not count as having goals.
    for (PushStage* stage : std::initializer_list<PushStage*>{&goals, &links, &reviews})
        EXPECT_EQ(test::runTask(stage->run(context)), std::nullopt);
    EXPECT_TRUE(sent().isEmpty());

    // The only change between the two rounds, so the requests that follow can be due to nothing
    // else.
    context.goalModelSupport = GoalModelSupport::Present;
    for (PushStage* stage : std::initializer_list<PushStage*>{&goals, &links, &reviews})
        EXPECT_EQ(test::runTask(stage->run(context)), std::nullopt);
    EXPECT_EQ(sent(), (QStringList{"POST /api/v1/goals", "PUT /api/v1/projects/p1", "POST /api/v1/goal_reviews"}));
    EXPECT_EQ(stageRekeyed, (QList<QPair<QString, QString>>{{QStringLiteral("local-g"), QStringLiteral("srv-g")}}));
    // Two runs led to a single call of the hook, and only the second run had an answer from the
    // backend to learn from.
    EXPECT_EQ(learnt.size(), 1u);
    EXPECT_TRUE(rekeyed.isEmpty()) << "the engine hears nothing of a stage it did not run";
    EXPECT_FALSE(row<Project>(QStringLiteral("p1"))->goalIdDirty);
    EXPECT_FALSE(row<GoalReview>(QStringLiteral("srv-review"))->isNew);
    EXPECT_FALSE(reviews.reviewsUnavailable());
}

}  // namespace
