/*
 * Checks how local changes to pillars and projects become requests, and what the answers do to the
 * local rows. The first part calls the rules directly with tables of values. The second runs the
 * push steps against a fake backend whose pillar and project routes keep their own records. A
 * typical test there serves records, calls learn() so that the engine has synced rows and copies
 * of the server's values, edits the rows by SQL, pushes, and compares requests, rows and stuck
 * entries. Until a pull has shown that the endpoints exist, the engine sends nothing.
 */
#include "api/APIError.h"
#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "sync/FolderProjectPushRules.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeFault;
using test::FakeResponse;
using test::RecordedRequest;
namespace Rules = FolderProjectPushRules;

namespace {

// A pillar or project id as this device makes them.
QString uuid(int n)
{
    // Pads the number with zeros to the twelve digits of the last group: uuid(2) ends in
    // 000000000002. The result is a lower-case UUID, the form that the rules for creates ask for.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Number 1 is taken by the Inbox, so the tests number their own rows from 2.
const QString inboxId = uuid(1);

// The rules take an exception_ptr, as a caller has it after catching an error. make_exception_ptr
// builds one without the test having to throw and catch.
std::exception_ptr unprocessable(const char* body)
{
    return std::make_exception_ptr(APIError::unprocessable(QString::fromUtf8(body)));
}

// --- What an update sends ---------------------------------------------------------

struct UpdateFieldsRow {
    std::string name;
    Folder local;
    // Empty when no server copy is known. There is nothing to compare with then, and the dirty
    // parts are sent in full.
    std::optional<FolderServerCopy> server;
    // The percentage is an optional inside an optional: std::nullopt leaves the field out of the
    // request, while an empty std::optional<qint64>() sends it as null, which clears it on the
    // server. Mixing up the two would lose a clear or wipe a value.
    FolderUpdateFields expected;
};

class FolderPushFieldsTest : public ::testing::TestWithParam<UpdateFieldsRow> {};

TEST_P(FolderPushFieldsTest, SendsOnlyWhatDiffersFromTheServer)
{
    EXPECT_EQ(Rules::folderPushFields(GetParam().local, GetParam().server), GetParam().expected);
}

// Sets the two flags apart, as the row does: the name and the percentage share isDirty, the order
// has sortDirty. Passing a sort value also marks the order as changed.
Folder changedPillar(std::optional<double> percentage, bool nameAndPercentage = true, std::optional<double> sort = {})
{
    Folder folder = test::pillar(uuid(7), QStringLiteral("Health"), sort);
    folder.percentage = percentage;
    folder.isDirty = nameAndPercentage;
    folder.sortDirty = sort.has_value();
    return folder;
}

// The percentage of 40 equals the one in serverHealth, so the name is the one difference, and a
// row in the table shows purely whether the name may be sent. An empty area id still makes it a
// Things area; a JSON null does not.
Folder thingsArea(const QJsonValue& areaId)
{
    Folder folder = changedPillar(40);
    folder.name = QStringLiteral("Renamed here");
    folder.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable::fromJson(areaId)}};
    return folder;
}

// The server's name, percentage and order. The rows below choose values just on either side of 40
// and 2.
const FolderServerCopy serverHealth{QStringLiteral("Health"), 40, 2};

INSTANTIATE_TEST_SUITE_P(Cases, FolderPushFieldsTest,
    ::testing::Values(UpdateFieldsRow { "NoServerCopySendsNameAndRoundedPercentage", changedPillar(33.5), std::nullopt,
                          FolderUpdateFields { QStringLiteral("Health"), std::optional<qint64>(34), std::nullopt } },
        UpdateFieldsRow { "NoServerCopyAndNoPercentageSendsAClear", changedPillar(std::nullopt), std::nullopt,
            FolderUpdateFields { QStringLiteral("Health"), std::optional<qint64>(), std::nullopt } },
        UpdateFieldsRow { "SameWholePercentageIsNotSent", changedPillar(40.4), serverHealth, FolderUpdateFields {} },
        UpdateFieldsRow { "ClearedPercentageIsSentAsAClear", changedPillar(std::nullopt), serverHealth,
            FolderUpdateFields { std::nullopt, std::optional<qint64>(), std::nullopt } },
        UpdateFieldsRow {
            "ThingsAreaNeverSendsItsName", thingsArea(QStringLiteral("")), serverHealth, FolderUpdateFields {} },
        UpdateFieldsRow { "NullThingsAreaIdIsNoThingsArea", thingsArea(QJsonValue::Null), serverHealth,
            FolderUpdateFields { QStringLiteral("Renamed here"), std::nullopt, std::nullopt } },
        UpdateFieldsRow {
            "OrderEqualToTheServersIsNotSent", changedPillar(40, false, 2.4), serverHealth, FolderUpdateFields {} },
        UpdateFieldsRow { "NewOrderIsSentAsAWholeNumber", changedPillar(40, false, 2.5), serverHealth,
            FolderUpdateFields { std::nullopt, std::nullopt, 3 } },
        UpdateFieldsRow { "OnlyTheDirtyPartsCount", changedPillar(12, false), serverHealth, FolderUpdateFields {} }),
    test::RowName());

// --- Where a project goes, and which rows may be created ---------------------------

TEST(FolderProjectPushRules, APendingPillarPlacesNothingAndNoPillarMeansTheInbox)
{
    // Ids of pillars that have not reached the server yet. A project cannot name one of them in a
    // request, so the rule gives no place and the project has to wait, instead of falling back to
    // the Inbox.
    const QSet<QString> pending{QStringLiteral("new-pillar")};
    const std::optional<QString> inbox = QStringLiteral("inbox");
    EXPECT_EQ(Rules::wirePlacement(QStringLiteral("work"), inbox, pending), QStringLiteral("work"));
    EXPECT_EQ(Rules::wirePlacement(QStringLiteral("new-pillar"), inbox, pending), std::nullopt);
    EXPECT_EQ(Rules::wirePlacement(std::nullopt, inbox, pending), inbox);
    // An empty id counts as no pillar, just like a missing one.
    EXPECT_EQ(Rules::wirePlacement(QString(), inbox, pending), inbox);
    // With neither a pillar nor an Inbox the result is also empty. The caller has to tell this
    // case from the pending pillar, since the value is the same.
    EXPECT_EQ(Rules::wirePlacement(std::nullopt, std::nullopt, pending), std::nullopt);
}

struct CreatableRow {
    std::string name;
    QString id;
    QString title;
    // The two answers differ for the name Inbox, which a pillar may not take but a project may. In
    // the other rows pillar and project agree.
    bool pillar;
    bool project;
};

class CreatableTest : public ::testing::TestWithParam<CreatableRow> {};

TEST_P(CreatableTest, OnlyLowerCaseUuidsWithANameTheBackendTakes)
{
    const CreatableRow& row = GetParam();
    // The same id and name go into both records, so a difference between the results can come only
    // from the rules.
    Folder folder = test::pillar(row.id, row.title);
    Project project = test::project(row.id, std::nullopt);
    project.name = row.title;
    EXPECT_EQ(Rules::folderCanBeCreated(folder), row.pillar);
    EXPECT_EQ(Rules::projectCanBeCreated(project), row.project);
}

// 255 letters and three spaces make 258 characters, and the name is still accepted, so the limit
// counts the name without the spaces around it. In the table, 256 letters without spaces are
// refused.
const QString longest = QStringLiteral("  ") + QString(255, QLatin1Char('x')) + QStringLiteral(" ");

INSTANTIATE_TEST_SUITE_P(Cases, CreatableTest,
    ::testing::Values(CreatableRow{"Plain", uuid(2), QStringLiteral("Health"), true, true},
        CreatableRow{"UpperCaseId", QStringLiteral("ABCDEF00-0000-4000-8000-000000000002"), QStringLiteral("Health"),
            false, false},
        CreatableRow{"NotAUuid", QStringLiteral("pillar-1"), QStringLiteral("Health"), false, false},
        CreatableRow{"BlankName", uuid(2), QStringLiteral(" \n\t"), false, false},
        CreatableRow{"LongestNameWithSpacesAround", uuid(2), longest, true, true},
        CreatableRow{"NameTooLong", uuid(2), QString(256, QLatin1Char('x')), false, false},
        CreatableRow{"InboxInAnyCase", uuid(2), QStringLiteral(" inBOX "), false, true}),
    test::RowName());

TEST(FolderProjectPushRules, RenamesOfIntegrationProjectsGoOutOnlyWhereTheProviderAllowsThem)
{
    Project own = test::project(uuid(3), std::nullopt);
    // Each variant is a copy of an earlier one with one thing changed, so all but the last keep
    // the id "team-1", and the type alone explains a different answer.
    Project linear = own;
    linear.integrationType = QStringLiteral("linear");
    linear.integrationId = QStringLiteral("team-1");
    Project todoist = linear;
    // The capital letter is deliberate: the type is recognised in another case as well.
    todoist.integrationType = QStringLiteral("Todoist");
    Project unknown = linear;
    // A provider the rule does not know is treated as one that forbids renames, so new providers
    // have to be added before their renames go out.
    unknown.integrationType = QStringLiteral("asana");
    Project typeWithoutId = linear;
    // Without an integration id the project counts as the user's own, even though its type says
    // "linear".
    typeWithoutId.integrationId = QString();
    EXPECT_TRUE(Rules::projectRenameIsSent(own));
    EXPECT_FALSE(Rules::projectRenameIsSent(linear));
    EXPECT_TRUE(Rules::projectRenameIsSent(todoist));
    EXPECT_FALSE(Rules::projectRenameIsSent(unknown));
    EXPECT_TRUE(Rules::projectRenameIsSent(typeWithoutId));
}

// --- How refusals read ---------------------------------------------------------------

struct RefusalRow {
    std::string name;
    // Copies of an exception_ptr share one error, and it can be rethrown repeatedly, so the three
    // checks of a row can all read it.
    std::exception_ptr error;
    bool isProtected;
    bool staleOwner;
    std::optional<IntegrationRenameRefusal> rename;
};

class RefusalTest : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(RefusalTest, ReadsOnlyTheCodesOfA422)
{
    const RefusalRow& row = GetParam();
    EXPECT_EQ(Rules::isProtectedRefusal(row.error), row.isProtected);
    EXPECT_EQ(Rules::isStaleOwnerRefusal(row.error), row.staleOwner);
    EXPECT_EQ(Rules::renameRefusal(row.error), row.rename);
}

// The protected and stale-owner codes count just with the closing quote behind them, while the
// rename codes are also found as bare text. When a body holds several rename codes, the fixed
// order of the rules decides, not the position in the text: Missing wins although the failed code
// stands first.
INSTANTIATE_TEST_SUITE_P(Cases, RefusalTest,
    ::testing::Values(RefusalRow{"ProtectedCode", unprocessable(R"({"code":"inbox_protected"})"), true, false, {}},
        RefusalRow{"ProtectedWithoutClosingQuote", unprocessable("inbox_protected"), false, false, {}},
        RefusalRow{"ReservedName", unprocessable(R"({"error":"folder_name_reserved"})"), true, false, {}},
        RefusalRow{"StaleOwner", unprocessable(R"({"code":"user_is_not_project_owner"})"), false, true, {}},
        RefusalRow{"StaleOwnerUnquoted", unprocessable("user_is_not_project_owner"), false, false, {}},
        RefusalRow{"FirstRenameCodeInOrderWins",
            unprocessable(R"({"errors":["integration_rename_failed","integration_project_missing"]})"), false,
            false, IntegrationRenameRefusal::Missing},
        RefusalRow{"RenameCodeUnquoted", unprocessable("integration_rename_not_owner"), false, false,
            IntegrationRenameRefusal::NotOwner},
        RefusalRow{"NotFoundIsNoRefusal", std::make_exception_ptr(APIError::notFound()), false, false, {}},
        RefusalRow{"ServerErrorIsNoRefusal", std::make_exception_ptr(APIError::serverError(500)), false, false, {}}),
    test::RowName());

struct RenameMessageRow {
    std::string name;
    IntegrationRenameRefusal refusal;
    // The provider's type, or empty when it is not known. The message then speaks of "its app"
    // instead of naming one.
    std::optional<QString> slug;
    QString expected;
};

class RenameMessageTest : public ::testing::TestWithParam<RenameMessageRow> {};

TEST_P(RenameMessageTest, NamesTheProviderAndItsWordForAProject)
{
    EXPECT_EQ(Rules::renameRefusalMessage(GetParam().refusal, GetParam().slug), GetParam().expected);
    // The refusal also has a raw text form. Turning it into that form and back must give the same
    // value, or a stored refusal would be read as a different one.
    EXPECT_EQ(Rules::renameRefusalFromRaw(Rules::rawValue(GetParam().refusal)), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenameMessageTest,
    ::testing::Values(RenameMessageRow{"MissingWithoutSlug", IntegrationRenameRefusal::Missing, std::nullopt,
                          QStringLiteral("its app no longer has this project. It will disappear after the next sync.")},
        RenameMessageRow{"NotOwnerTickTickList", IntegrationRenameRefusal::NotOwner, QStringLiteral("ticktick"),
            QStringLiteral("Only the owner can rename this list in TickTick.")},
        RenameMessageRow{"UnsupportedTodoistInCapitals", IntegrationRenameRefusal::Unsupported,
            QStringLiteral("TODOIST"), QStringLiteral("Rename this sub-project in Todoist.")},
        RenameMessageRow{"UnsupportedLinear", IntegrationRenameRefusal::Unsupported, QStringLiteral("linear"),
            QStringLiteral("Rename it in Linear. Your whole workspace shares this team.")},
        RenameMessageRow{"UnsupportedOther", IntegrationRenameRefusal::Unsupported, QStringLiteral("things"),
            QStringLiteral("Rename it in Things.")},
        RenameMessageRow{"Failed", IntegrationRenameRefusal::Failed, QStringLiteral("trello"),
            QStringLiteral("Couldn't rename it in Trello. Try again later.")}),
    test::RowName());

TEST(FolderProjectPushRules, AttemptKeysChangeWithEveryValueSent)
{
    // A key stands for one attempt with its exact values. An attempt refused for good is
    // remembered by its key and not repeated, so two different requests with one key would hold
    // back an edit that was never tried.
    Folder folder = test::pillar(uuid(2), QStringLiteral("Health"));
    Folder withPercentage = folder;
    // A percentage of 0 is a value and must not give the same key as no percentage.
    withPercentage.percentage = 0;
    Folder renamed = folder;
    // The name ends in the character that separates the parts of a key, and the key must still
    // differ from that of the plain name.
    renamed.name = QStringLiteral("Health|");
    // A set drops duplicates, so its size of 3 shows that the three keys differ from one another.
    const QSet<QString> creates{Rules::folderCreateKey(folder), Rules::folderCreateKey(withPercentage),
        Rules::folderCreateKey(renamed)};
    EXPECT_EQ(creates.size(), 3);
    EXPECT_TRUE(Rules::folderCreateKey(folder).startsWith(
        QStringLiteral("folder-create|") + uuid(2) + QStringLiteral("|Health|")));

    const QString id = uuid(2);
    // The five cases are: no field, a cleared percentage, a percentage of 0, an order of 0, and a
    // name. The second and third are easily confused, as are the third and fourth, which both
    // carry a 0.
    const QSet<QString> updates{Rules::folderUpdateKey(id, {}),
        Rules::folderUpdateKey(id, {std::nullopt, std::optional<qint64>(), std::nullopt}),
        Rules::folderUpdateKey(id, {std::nullopt, std::optional<qint64>(0), std::nullopt}),
        Rules::folderUpdateKey(id, {std::nullopt, std::nullopt, 0}),
        Rules::folderUpdateKey(id, {QStringLiteral("Health"), std::nullopt, std::nullopt})};
    EXPECT_EQ(updates.size(), 5);

    Project project = test::project(uuid(3), std::nullopt);
    // test::project() names a project "Project " followed by its id, which is why the id shows up
    // twice in the key.
    EXPECT_EQ(Rules::projectCreateKey(project, inboxId),
        QStringLiteral("project-create|") + uuid(3) + QStringLiteral("|Project ") + uuid(3) + QLatin1Char('|')
            + inboxId);
    // A name that is not sent leaves its place empty, hence the two bars in a row. The pillar
    // keeps its position and cannot be taken for a name.
    EXPECT_EQ(Rules::projectUpdateKey(uuid(3), std::nullopt, inboxId),
        QStringLiteral("project-update|") + uuid(3) + QStringLiteral("||") + inboxId);
    EXPECT_EQ(Rules::projectDeleteKey(uuid(3)), QStringLiteral("project-delete|") + uuid(3));
    EXPECT_EQ(Rules::folderDeleteKey(uuid(2)), QStringLiteral("folder-delete|") + uuid(2));
}

// --- The pushes through the fake backend -----------------------------------------

// The engine with its push steps in reach.
class PushEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;
    using SyncEngine::pushDirty;
};

// Answers with four keys of the record under "data". A key the record lacks has an undefined
// value, and inserting that into a QJsonObject leaves the key out, so the reply does not invent
// nulls.
QJsonObject folderReply(const QJsonObject& record)
{
    QJsonObject data;
    for (const char* key : {"id", "name", "percentage", "sort_index"})
        data.insert(QLatin1String(key), record.value(QLatin1String(key)));
    return {{QStringLiteral("data"), data}};
}

// Carries the pillar and the order as well, since the client takes both from the answer to a
// create.
QJsonObject projectReply(const QJsonObject& record)
{
    QJsonObject data;
    for (const char* key : {"id", "name", "folder_id", "sort_index"})
        data.insert(QLatin1String(key), record.value(QLatin1String(key)));
    return {{QStringLiteral("data"), data}};
}

// The fake backend with the pillar and project endpoints: pillars live in its
// "folders" collection, projects beside them and nested in their pillar for
// the pull.
struct FolderPushFixture : test::EngineFixture<FakeBackend, PushEngine> {
    // The projects by id, and the one place where the routes change them. The nested copies in the
    // pillars are derived from this map by nestProjects().
    QMap<QString, QJsonObject> serverProjects;
    // Runs while a write request waits for its answer (the user edits then).
    std::function<void(const RecordedRequest&)> duringWrite;
    // The messages that the engine would show to the user when a provider refuses a rename.
    QStringList refusedRenames;

    // Adds the Inbox and the routes that play the server. The write routes call noteWrite() first,
    // so an edit made in duringWrite comes after the engine has sent its values and before it sees
    // the answer.
    FolderPushFixture()
    {
        serveFolder(inboxId, QStringLiteral("Inbox"));
        engine->onIntegrationRenameRefused = [this](const QString& message) { refusedRenames.append(message); };

        backend.route("POST", "/api/v1/folders", [this](const RecordedRequest& request) {
            noteWrite(request);
            QJsonObject record = request.jsonBody().toObject();
            record.insert(QStringLiteral("created_at"), QStringLiteral("2026-03-10T12:00:00.000Z"));
            folders().append(record);
            return FakeResponse::json(201, folderReply(record));
        });
        // Finds the record after noteWrite() has run, since the hook could change the list and
        // leave an earlier pointer dangling.
        backend.routePrefix("PUT", "/api/v1/folders/", [this](const RecordedRequest& request) {
            noteWrite(request);
            QJsonObject* record = folderRecord(tail(request));
            if (!record)
                return FakeResponse::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not_found")}});
            // Merges the sent keys into the record and leaves the others as they were. A null is
            // stored as null, so a cleared percentage differs from one that was not sent.
            const QJsonObject changes = request.jsonBody().toObject();
            for (auto it = changes.begin(); it != changes.end(); ++it)
                record->insert(it.key(), it.value());
            return FakeResponse::json(200, folderReply(*record));
        });
        // A second delete of the same id removes nothing and is answered with 404, as is one for a
        // pillar the server never had.
        backend.routePrefix("DELETE", "/api/v1/folders/", [this](const RecordedRequest& request) {
            noteWrite(request);
            const qsizetype removed = folders().removeIf([&](const QJsonObject& record) {
                return record.value(QStringLiteral("id")).toString() == tail(request);
            });
            return removed ? FakeResponse::empty(204) : FakeResponse::json(404, QJsonObject{});
        });
        backend.route("POST", "/api/v1/projects", [this](const RecordedRequest& request) {
            noteWrite(request);
            QJsonObject record = request.jsonBody().toObject();
            // The client did not send this value. A test can therefore find the 5 in the local row
            // and know that the server's order was taken over.
            record.insert(QStringLiteral("sort_index"), 5);
            serverProjects.insert(record.value(QStringLiteral("id")).toString(), record);
            nestProjects();
            return FakeResponse::json(201, projectReply(record));
        });
        backend.routePrefix("PUT", "/api/v1/projects/", [this](const RecordedRequest& request) {
            noteWrite(request);
            // Checked first because operator[] on a QMap would add an empty record for an unknown
            // id, and the update would then succeed.
            if (!serverProjects.contains(tail(request)))
                return FakeResponse::json(404, QJsonObject{});
            QJsonObject& record = serverProjects[tail(request)];
            const QJsonObject changes = request.jsonBody().toObject();
            for (auto it = changes.begin(); it != changes.end(); ++it)
                record.insert(it.key(), it.value());
            nestProjects();
            return FakeResponse::json(200, projectReply(record));
        });
        backend.routePrefix("DELETE", "/api/v1/projects/", [this](const RecordedRequest& request) {
            noteWrite(request);
            if (serverProjects.remove(tail(request)) == 0)
                return FakeResponse::json(404, QJsonObject{});
            nestProjects();
            return FakeResponse::empty(204);
        });
    }

    // One cycle, so the engine learns what the backend supports and takes
    // the served pillars and projects as synced rows with their server copies.
    void learn(bool endpointsPresent = true)
    {
        // The engine judges by this key in the pulled pillars whether the pillar and project
        // endpoints exist. Turning it off makes the same backend look like one without them.
        backend.wire.foldersCarryUpdatedAt = endpointsPresent;
        cycle();
        // Drops what the cycle sent and fetched, so that the counts and writeLines() in a test
        // start from zero.
        backend.clearRequests();
    }

    // A reference to the backend's own list, so changes made through it show in the next pull.
    QList<QJsonObject>& folders() { return backend.collection(QStringLiteral("folders")); }
    static QString tail(const RecordedRequest& request)
    {
        return QString::fromUtf8(request.path.mid(request.path.lastIndexOf('/') + 1));
    }
    // Points into the list, so it is valid until records are added or removed. Gives a null
    // pointer for an unknown id, which the PUT route turns into a 404.
    QJsonObject* folderRecord(const QString& id)
    {
        for (QJsonObject& record : folders()) {
            if (record.value(QStringLiteral("id")).toString() == id)
                return &record;
        }
        return nullptr;
    }
    void noteWrite(const RecordedRequest& request)
    {
        // An empty std::function throws when called, and most tests leave the hook unset.
        if (duringWrite)
            duringWrite(request);
    }
    // Builds the nested lists anew for each pillar, so a project that moved leaves its old pillar
    // and a deleted one disappears. It has to run after a change to serverProjects, or the next
    // pull still sees the old state.
    void nestProjects()
    {
        for (QJsonObject& folder : folders()) {
            QJsonArray nested;
            for (const QJsonObject& project : std::as_const(serverProjects)) {
                if (project.value(QStringLiteral("folder_id")) == folder.value(QStringLiteral("id")))
                    nested.append(project);
            }
            folder.insert(QStringLiteral("projects"), nested);
        }
    }

    void serveFolder(const QString& id, const QString& name, const QJsonValue& percentage = QJsonValue::Null,
        const QJsonValue& sortIndex = QJsonValue::Null)
    {
        folders().append(QJsonObject{{"id", id}, {"name", name}, {"percentage", percentage}, {"sort_index", sortIndex},
            {"created_at", "2026-01-01T09:00:00.000Z"}});
    }
    // Serve the pillar before its project: the project is nested into the pillars that exist at
    // this moment, and without a nested copy the pull does not bring it.
    void serveProject(const QString& id, const QString& name, const QString& folderId,
        const QJsonValue& integrationType = QJsonValue::Null, const QJsonValue& integrationId = QJsonValue::Null)
    {
        serverProjects.insert(id, QJsonObject{{"id", id}, {"name", name}, {"folder_id", folderId},
                                      {"created_at", "2026-01-01T09:00:00.000Z"}, {"completed", false},
                                      {"archived", false}, {"integration_type", integrationType},
                                      {"integration_id", integrationId}});
        nestProjects();
    }

    // This and the next three run one push step by itself, with the engine's present knowledge of
    // the backend. The result is empty when nothing has to be reported to the cycle, which
    // includes refusals for good, and names the reason after a passing failure such as a 503.
    std::optional<QString> pushFolders() { return test::runTask(engine->stages().folderProjects->pushFolders(engine->pushContext())); }
    std::optional<QString> pushProjects() { return test::runTask(engine->stages().folderProjects->pushProjects(engine->pushContext())); }
    std::optional<QString> pushProjectDeletes() { return test::runTask(engine->stages().folderProjects->pushProjectDeletes(engine->pushContext())); }
    std::optional<QString> pushFolderDeletes() { return test::runTask(engine->stages().folderProjects->pushFolderDeletes(engine->pushContext())); }
    // Runs the whole push in the engine's own order, in contrast to the single steps above.
    void push() { test::runTask(engine->pushDirty()); }
    // Rebuilds the list of stuck items. Tests that run single steps call it before they read that
    // list.
    void refresh() { test::runTask(engine->stuckList().refreshQuarantineState(now)); }

    template <class Record>
    void insert(const Record& record)
    {
        write([&](Database& db) { Records::insert(db, record); });
    }
    // Edits a row behind the engine's back. No flag is set on the way, so the statement has to
    // mark the change itself when the test means an edit by the user.
    void sql(const QString& statement)
    {
        write([&](Database& db) { db.execute(statement); });
    }
    std::optional<Folder> folder(const QString& id)
    {
        return read([&](Database& db) { return Records::fetchByKey<Folder>(db, id); });
    }
    std::optional<Project> project(const QString& id)
    {
        return read([&](Database& db) { return Records::fetchByKey<Project>(db, id); });
    }
    WendrilTask task(const QString& id)
    {
        return read([&](Database& db) { return test::stored(db, id); });
    }

    // A pillar made on this device that the server has not confirmed. The create time and
    // createSentAt are left as test::pillar() sets them.
    static Folder newPillar(const QString& id, const QString& name)
    {
        Folder folder = test::pillar(id, name);
        folder.isNew = true;
        return folder;
    }
    // An empty folderId means a project without a pillar, which the push places in the Inbox.
    static Project newProject(const QString& id, const QString& name, const std::optional<QString>& folderId)
    {
        Project project = test::project(id, std::nullopt);
        project.name = name;
        project.folderId = folderId;
        project.isNew = true;
        return project;
    }
    // A dirty task filed under a pillar ("Folder") or a project ("Project"). With isNew set it
    // still needs a create; otherwise it stands for a task the server knows.
    static WendrilTask under(const QString& type, const QString& parentId, const QString& id, bool isNew)
    {
        WendrilTask task = test::task(id);
        task.parentableType = type;
        task.parentableId = parentId;
        task.isNew = isNew;
        task.isDirty = true;
        return task;
    }

    // The writes in order, as "METHOD path".
    QStringList writeLines() const
    {
        QStringList lines;
        for (const RecordedRequest& request : backend.writes())
            lines.append(QString::fromUtf8(request.method + ' ' + request.path));
        return lines;
    }
    // Gives the body of the latest matching request. When none was sent it returns an empty
    // object, so a comparison fails with a readable message instead of reading past an empty list.
    QJsonObject lastBody(const QByteArray& method, const QByteArray& path) const
    {
        const QList<RecordedRequest> requests = backend.requests(method, path);
        return requests.isEmpty() ? QJsonObject() : requests.back().jsonBody().toObject();
    }
    // Picks the reports about refusals for good out of what the error tracker received, so reports
    // of another class do not disturb the counts.
    QList<test::RecordingErrorTracker::Report> terminalReports() const
    {
        QList<test::RecordingErrorTracker::Report> found;
        for (const auto& report : tracker.reports) {
            if (report.context.value(QStringLiteral("class")) == QLatin1String("terminal"))
                found.append(report);
        }
        return found;
    }
};

class FolderPushTest : public ::testing::Test, public FolderPushFixture {};

QByteArray pathOf(const char* collection, const QString& id)
{
    return QByteArray("/api/v1/") + collection + '/' + id.toUtf8();
}

TEST_F(FolderPushTest, WithTheEndpointsUnknownOrAbsentNothingIsReadOrSent)
{
    // This id can never be sent. It would be put on the blocked list if the step looked at it, so
    // an empty list shows that the rows were not even read.
    insert(newPillar(QStringLiteral("Bad Id"), QStringLiteral("Health")));
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    Project deleted = newProject(uuid(3), QStringLiteral("Gone"), std::nullopt);
    // A project that was never sent and is already deleted would need no request to go away. That
    // it stays shows that the delete step does nothing at all while the endpoints are not known to
    // exist.
    deleted.deletedAt = now;
    insert(deleted);

    // Unknown: no pull has told yet.
    for (int round = 0; round < 2; ++round) {
        // The first round runs before a pull has told anything, the second after learn(false) at
        // the end of the first. Both must behave alike.
        EXPECT_EQ(pushFolders(), std::nullopt);
        EXPECT_EQ(pushProjects(), std::nullopt);
        EXPECT_EQ(pushProjectDeletes(), std::nullopt);
        EXPECT_EQ(pushFolderDeletes(), std::nullopt);
        EXPECT_TRUE(backend.writes().isEmpty());
        EXPECT_TRUE(engine->stuckList().accounting().blockedFolderCreateIds().isEmpty());
        EXPECT_TRUE(project(uuid(3)).has_value());
        EXPECT_TRUE(folder(uuid(2))->isNew);
        // Absent: the pulled pillars carry no "updated_at".
        learn(false);
        ASSERT_EQ(engine->pull().folderProjectAPISupport(), FolderProjectAPISupport::Absent);
    }

    // A blocked set learnt while present stays as it was once they are gone.
    learn(true);
    // learn() runs a complete cycle, so it has also pushed: the valid pillar went out, and the
    // other was put on the list.
    EXPECT_EQ(engine->stuckList().accounting().blockedFolderCreateIds(), QSet<QString>{QStringLiteral("Bad Id")});
    learn(false);
    // The row could now be created, so a step that read it would empty the list. The list stays,
    // and this shows that nothing is read once the endpoints are gone.
    sql(QStringLiteral("UPDATE folder SET name = 'Fixed', id = '") + uuid(9) + QStringLiteral("' WHERE id = 'Bad Id'"));
    EXPECT_EQ(pushFolders(), std::nullopt);
    EXPECT_EQ(engine->stuckList().accounting().blockedFolderCreateIds(), QSet<QString>{QStringLiteral("Bad Id")});
    EXPECT_TRUE(backend.writes().isEmpty());
}

TEST_F(FolderPushTest, APillarCreateSendsItsValuesAsStoredAndSettles)
{
    learn();
    Folder health = newPillar(uuid(2), QStringLiteral("Health "));
    health.percentage = 33.5;
    insert(health);

    EXPECT_EQ(pushFolders(), std::nullopt);

    ASSERT_EQ(writeLines(), QStringList{QStringLiteral("POST /api/v1/folders")});
    // The name keeps its trailing space, 33.5 is rounded to 34, and the missing order goes as an
    // explicit null.
    EXPECT_EQ(lastBody("POST", "/api/v1/folders"),
        test::object(R"({"id": "00000000-0000-4000-8000-000000000002", "name": "Health ", "percentage": 34,
                         "sort_index": null})"));
    const Folder settled = *folder(uuid(2));
    EXPECT_FALSE(settled.isNew);
    EXPECT_FALSE(settled.isDirty);
    EXPECT_EQ(settled.createSentAt, now);
    // The copy holds the values that were sent, with the rounded 34. Later updates are compared
    // with it, so the 33.5 in the row does not count as a change.
    EXPECT_EQ(engine->stages().folderProjects->serverFolderCopies().value(uuid(2)),
        (FolderServerCopy { QStringLiteral("Health "), 34, std::nullopt }));
    EXPECT_TRUE(engine->stuckList().accounting().blockedFolderCreateIds().isEmpty());
}

// The stage on its own, with its own accounting and no engine: what it is
// told about the backend decides whether anything goes, and the creates it
// holds back land in the accounting it was given.
TEST_F(FolderPushTest, TheStageAloneSendsOnlyWhenToldThePillarAPIIsThere)
{
    int stuckNotices = 0;
    // Separate from the accounting in the engine, with callbacks of its own; the third one counts
    // the notices about stuck items.
    PushAccounting accounting(SyncServices{api, db, tracker, clock}, [] { return Calendar(QTimeZone::utc()); },
        PushAccounting::Notify{[] {}, [] {}, [&] { ++stuckNotices; }});
    FolderProjectPushStage stage(SyncServices{api, db, tracker, clock}, accounting, {});
    ASSERT_EQ(stage.steps().size(), 4u);
    EXPECT_EQ(stage.steps().front()->kind(), PushKinds::folders);
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    insert(newPillar(QStringLiteral("Bad Id"), QStringLiteral("Health")));

    // A fresh context does not say that the endpoints are present, and the step must take that as
    // a reason to send nothing.
    PushContext context;
    EXPECT_EQ(test::runTask(stage.steps().front()->run(context)), std::nullopt);
    EXPECT_TRUE(backend.writes().isEmpty());

    context.folderProjectAPISupport = FolderProjectAPISupport::Present;
    EXPECT_EQ(test::runTask(stage.steps().front()->run(context)), std::nullopt);
    EXPECT_EQ(writeLines(), QStringList{QStringLiteral("POST /api/v1/folders")});
    // One run creates the valid pillar and holds back the other, so a row that cannot go does not
    // stop the ones beside it.
    EXPECT_FALSE(folder(uuid(2))->isNew);
    EXPECT_EQ(stage.serverFolderCopies().keys(), QStringList{uuid(2)});
    EXPECT_EQ(accounting.blockedFolderCreateIds(), QSet<QString>{QStringLiteral("Bad Id")});
    EXPECT_TRUE(engine->stuckList().accounting().blockedFolderCreateIds().isEmpty());

    // The step itself just records the blocked id. The stuck item and the single notice come from
    // this refresh.
    test::runTask(accounting.refresh(now));
    ASSERT_EQ(accounting.stuckItems().size(), 1u);
    EXPECT_EQ(accounting.stuckItems().front().id, QStringLiteral("Bad Id"));
    EXPECT_EQ(stuckNotices, 1);
}

TEST_F(FolderPushTest, CreateSentAtIsStampedOnceBeforeTheFirstPost)
{
    learn();
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    // The first create fails with a 503, which is worth another try, so the step returns the
    // reason and the row stays new without a report.
    backend.fault("POST", "/api/v1/folders", FakeFault::serverError(503).times(1));
    const QDateTime firstTry = now;

    EXPECT_EQ(pushFolders(), QStringLiteral("serverError"));
    EXPECT_TRUE(folder(uuid(2))->isNew);
    EXPECT_EQ(folder(uuid(2))->createSentAt, firstTry);

    // Time moves on by ten minutes, so a second stamp would differ from the first and show below.
    // The stamp has to tell when a create may first have reached the server.
    now = now.addSecs(600);
    EXPECT_EQ(pushFolders(), std::nullopt);
    EXPECT_EQ(backend.count("POST", "/api/v1/folders"), 2);
    EXPECT_FALSE(folder(uuid(2))->isNew);
    EXPECT_EQ(folder(uuid(2))->createSentAt, firstTry);
    EXPECT_TRUE(terminalReports().isEmpty());
}

TEST_F(FolderPushTest, PillarsThatCannotGoToTheServerAreHeldAndLoggedOnce)
{
    learn();
    test::LogCapture log("wendril.core.sync");
    // Four ways to be unfit: upper-case letters in the id, an id that is no UUID, a blank name,
    // and a name that reads Inbox once spaces and case are ignored.
    const QStringList ids{QStringLiteral("ABCDEF00-0000-4000-8000-000000000002"), QStringLiteral("pillar-3"), uuid(4),
        uuid(5)};
    insert(newPillar(ids[0], QStringLiteral("Health")));
    insert(newPillar(ids[1], QStringLiteral("Health")));
    insert(newPillar(ids[2], QStringLiteral("  \n")));
    insert(newPillar(ids[3], QStringLiteral(" InBox ")));

    // Pushed twice, since the log line must come once per pillar and not with each push.
    pushFolders();
    pushFolders();

    EXPECT_TRUE(backend.writes().isEmpty());
    EXPECT_EQ(engine->stuckList().accounting().blockedFolderCreateIds(), QSet<QString>(ids.begin(), ids.end()));
    for (const QString& id : ids) {
        // The rows with a bad id get the same reason as those with a bad name, so this code does
        // not tell which of the two was wrong.
        EXPECT_EQ(engine->stuckList().accounting().blockedCreateReasons().value(id), QStringLiteral("invalid_name"));
        EXPECT_EQ(log.matching(QStringLiteral("Folder ") + id
                         + QStringLiteral(" is never created: its id or name can't go to the server"))
                      .size(),
            1)
            << qPrintable(id);
    }
    refresh();
    ASSERT_EQ(engine->stuckList().stuckItems().size(), 4u);
    EXPECT_EQ(engine->stuckList().stuckItems().front().kind, StuckSyncItem::Kind::Folder);
    EXPECT_EQ(engine->stuckList().stuckItems().front().reason, QStringLiteral("its name can't be saved"));
    EXPECT_EQ(engine->stuckList().stuckItems().front().code, QStringLiteral("invalid_name"));
    EXPECT_TRUE(engine->stuckList().stuckItems().front().neverSynced);
}

TEST_F(FolderPushTest, ARefusedCreateIsNotSentAgainUntilItsNameChanges)
{
    learn();
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    const QByteArray body = R"({"code":"name_taken","message":"Health is taken"})";
    // Without times() the fault stays until clearFaults(), so the single POST counted below is due
    // to the push holding back and not to the fault running out.
    backend.fault("POST", "/api/v1/folders", FakeFault::unprocessable(body));

    // A refusal for good gives no reason to the cycle: trying again soon would not help, so it
    // must not count as a failed push.
    EXPECT_EQ(pushFolders(), std::nullopt);
    EXPECT_EQ(pushFolders(), std::nullopt);

    EXPECT_EQ(backend.count("POST", "/api/v1/folders"), 1);
    EXPECT_TRUE(folder(uuid(2))->isNew);
    EXPECT_EQ(engine->stuckList().accounting().blockedFolderCreateIds(), QSet<QString>{uuid(2)});
    EXPECT_EQ(engine->stuckList().accounting().blockedCreateReasons().value(uuid(2)), QString::fromUtf8(body));
    ASSERT_EQ(terminalReports().size(), 1);
    const auto context = terminalReports().front().context;
    EXPECT_EQ(context.value(QStringLiteral("entity")), QStringLiteral("folders"));
    EXPECT_EQ(context.value(QStringLiteral("action")), QStringLiteral("create"));
    // The report is built from the status and the code found in the body, leaving out the message,
    // which holds the user's name for the pillar.
    EXPECT_EQ(context.value(QStringLiteral("reason")), QStringLiteral("422 name_taken"));

    backend.clearFaults();
    // The name is part of the attempt's key, so the changed name makes a new attempt, and the
    // remembered refusal no longer applies.
    sql(QStringLiteral("UPDATE folder SET name = 'Body' WHERE id = '") + uuid(2) + QLatin1Char('\''));
    EXPECT_EQ(pushFolders(), std::nullopt);
    EXPECT_EQ(backend.count("POST", "/api/v1/folders"), 2);
    EXPECT_FALSE(folder(uuid(2))->isNew);
    EXPECT_TRUE(engine->stuckList().accounting().blockedFolderCreateIds().isEmpty());
}

TEST_F(FolderPushTest, RetryingStuckItemsSendsRefusedAttemptsAgain)
{
    learn();
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    insert(newProject(uuid(3), QStringLiteral("Run"), std::nullopt));
    backend.fault("POST", "/api/v1/folders", FakeFault::unprocessable(R"({"code":"nope"})"));
    backend.fault("POST", "/api/v1/projects", FakeFault::unprocessable(R"({"code":"nope"})"));
    // The second push must add no request, since both refusals are remembered. That makes the
    // later count of 2 the work of the retry alone.
    push();
    push();
    ASSERT_EQ(backend.count("POST", "/api/v1/folders"), 1);
    ASSERT_EQ(backend.count("POST", "/api/v1/projects"), 1);
    EXPECT_EQ(engine->stuckList().quarantinedCount(), 2);

    backend.clearFaults();
    // Forgets the remembered refusals and pushes again. The values are unchanged, so without
    // forgetting them the same keys would hold both rows back.
    test::runTask(engine->retryQuarantined());

    EXPECT_EQ(backend.count("POST", "/api/v1/folders"), 2);
    EXPECT_EQ(backend.count("POST", "/api/v1/projects"), 2);
    EXPECT_TRUE(engine->stages().folderProjects->rejected().isEmpty());
    EXPECT_FALSE(folder(uuid(2))->isNew);
    EXPECT_FALSE(project(uuid(3))->isNew);
    EXPECT_EQ(engine->stuckList().quarantinedCount(), 0);
}

// A create answered 404 holds the row: the pillar or project stays, with its
// tasks, and shows as stuck.
struct NotFoundCreateRow {
    std::string name;
    bool pillar;
};

class NotFoundCreateTest : public ::testing::TestWithParam<NotFoundCreateRow>, public FolderPushFixture {};

TEST_P(NotFoundCreateTest, KeepsTheRowItsTasksAndAStuckEntry)
{
    const bool pillar = GetParam().pillar;
    learn();
    const QString id = uuid(2);
    const QString type = pillar ? QStringLiteral("Folder") : QStringLiteral("Project");
    if (pillar)
        insert(newPillar(id, QStringLiteral("Health")));
    else
        insert(newProject(id, QStringLiteral("Health"), std::nullopt));
    // A new task filed under the row that cannot be created. It cannot go out before its parent
    // has.
    insert(under(type, id, QStringLiteral("t1"), true));
    backend.serveTaskTools();
    const QByteArray path = pillar ? "/api/v1/folders" : "/api/v1/projects";
    backend.fault("POST", path, FakeFault::notFound());

    push();
    push();

    EXPECT_EQ(backend.count("POST", path), 1);
    // Creating the task would name a parent that the server does not have, so no tool is called
    // while the parent is held.
    EXPECT_EQ(backend.count("POST", "/api/v1/mcp"), 0);
    const bool stillNew = pillar ? folder(id)->isNew : project(id)->isNew;
    EXPECT_TRUE(stillNew);
    EXPECT_EQ(task(QStringLiteral("t1")).parentableId, id);
    EXPECT_EQ(task(QStringLiteral("t1")).parentableType, type);
    // The held row, then the task that waits for it.
    ASSERT_EQ(engine->stuckList().stuckItems().size(), 2u);
    const StuckSyncItem& item = engine->stuckList().stuckItems().front();
    EXPECT_EQ(item.id, id);
    EXPECT_EQ(item.kind, pillar ? StuckSyncItem::Kind::Folder : StuckSyncItem::Kind::Project);
    EXPECT_EQ(item.title, QStringLiteral("Health"));
    EXPECT_EQ(item.childTaskCount, 1);
    // A 404 to a create cannot mean that the row is gone, since it was never there. It is shown as
    // a refused request, and the row is kept, while a 404 to an update removes the row.
    EXPECT_EQ(item.code, QStringLiteral("invalidRequest"));
    EXPECT_EQ(item.reason, QStringLiteral("the server refused it (invalidRequest)"));
    const StuckSyncItem& waiting = engine->stuckList().stuckItems().back();
    EXPECT_EQ(waiting.id, QStringLiteral("t1"));
    EXPECT_EQ(waiting.reason, pillar ? QStringLiteral("its pillar hasn't reached the server yet")
                                     : QStringLiteral("its project hasn't reached the server yet"));
    ASSERT_EQ(terminalReports().size(), 1);
    EXPECT_EQ(terminalReports().front().context.value(QStringLiteral("reason")), QStringLiteral("404"));
    // The refusal does not count as a failed cycle, so one held row does not make the whole kind
    // look broken.
    EXPECT_EQ(engine->stuckList().accounting().consecutivePushFailureCycles().value(
                  pillar ? PushKinds::folders : PushKinds::projects),
        0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotFoundCreateTest,
    ::testing::Values(NotFoundCreateRow{"Pillar", true}, NotFoundCreateRow{"Project", false}), test::RowName());

TEST_F(FolderPushTest, TasksWaitingForACreatedPillarGoInTheSamePushAndHeldOnesAreReleased)
{
    learn();
    backend.serveTaskTools();
    // The backend has to know this task for update_task to succeed. The new draft needs no such
    // record.
    backend.collection(QStringLiteral("tasks")).append(test::wireTask(QStringLiteral("held")));
    const QString id = uuid(2);
    insert(newPillar(id, QStringLiteral("Health")));
    insert(under(QStringLiteral("Folder"), id, QStringLiteral("draft"), true));
    // A task the server knows, with just its title changed, that was set aside because its parent
    // did not exist there. Creating the parent removes the cause, so the mark must go without the
    // user's doing.
    WendrilTask held = under(QStringLiteral("Folder"), id, QStringLiteral("held"), false);
    held.dirtyFields = TaskSyncFields::title;
    held.syncQuarantinedAt = now;
    held.syncLastError = QStringLiteral("parentable must exist");
    insert(held);
    // A clean task that carries no mark in its row, just a failure remembered in the accounting.
    // It shows that this record is cleared as well when the parent arrives.
    WendrilTask counted = under(QStringLiteral("Folder"), id, QStringLiteral("counted"), false);
    counted.isDirty = false;
    insert(counted);
    test::runTask(engine->stuckList().accounting().recordTerminalRowFailure(
        QStringLiteral("counted"), TerminalFailure{QStringLiteral("refused"), QStringLiteral("422")}));
    ASSERT_TRUE(engine->stuckList().rowTerminalFailures().contains(QStringLiteral("counted")));

    push();

    // The tool calls as "tool id parent".
    QStringList tools;
    for (const RecordedRequest& request : backend.requests("POST", "/api/v1/mcp")) {
        const QJsonObject arguments =
            request.jsonBody()[QLatin1String("params")][QLatin1String("arguments")].toObject();
        tools.append(request.toolName() + QLatin1Char(' ') + arguments.value(QLatin1String("id")).toString()
            + QLatin1Char(' ') + arguments.value(QLatin1String("parentable_id")).toString());
    }
    // Sorted because the order between the tool calls does not matter here. That the pillar goes
    // first is checked with writeLines().
    tools.sort();
    EXPECT_EQ(writeLines().front(), QStringLiteral("POST /api/v1/folders"));
    // The blanks are meaningful. The create carries no id, which leaves two spaces in a row, and
    // the update carries no parent because just its title is dirty.
    EXPECT_EQ(tools, (QStringList{QStringLiteral("create_task  ") + id, QStringLiteral("update_task held ")}));
    EXPECT_FALSE(task(QStringLiteral("held")).syncQuarantinedAt);
    EXPECT_FALSE(task(QStringLiteral("held")).syncLastError);
    EXPECT_FALSE(engine->stuckList().rowTerminalFailures().contains(QStringLiteral("counted")));
}

TEST_F(FolderPushTest, AnEditMadeWhileTheCreateRanGoesOutAsAnUpdateInTheSamePush)
{
    learn();
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    // The edit falls between the sending of the old name and the answer. Settling the row without
    // looking at it again would mark the new name as sent.
    duringWrite = [this](const RecordedRequest& request) {
        if (request.method == "POST")
            sql(QStringLiteral("UPDATE folder SET name = 'Body', is_dirty = 1 WHERE id = '") + uuid(2)
                + QLatin1Char('\''));
    };

    EXPECT_EQ(pushFolders(), std::nullopt);

    EXPECT_EQ(writeLines(), (QStringList{QStringLiteral("POST /api/v1/folders"),
                                QStringLiteral("PUT /api/v1/folders/") + uuid(2)}));
    // The fresh server copy holds the name that was sent, so the name is the one field that
    // differs, and the percentage stays out of the request.
    EXPECT_EQ(lastBody("PUT", pathOf("folders", uuid(2))), test::object(R"({"name": "Body"})"));
    const Folder settled = *folder(uuid(2));
    EXPECT_FALSE(settled.isNew);
    EXPECT_FALSE(settled.isDirty);
    EXPECT_EQ(settled.name, QStringLiteral("Body"));
}

TEST_F(FolderPushTest, APillarRemovedWhileItsCreateRanComesBackAsAPendingDelete)
{
    learn();
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    // The row disappears while the server is storing it. Without further steps the next pull would
    // bring the pillar back to a user who had removed it.
    duringWrite = [this](const RecordedRequest& request) {
        if (request.method == "POST")
            sql(QStringLiteral("DELETE FROM folder WHERE id = '") + uuid(2) + QLatin1Char('\''));
    };

    pushFolders();
    const Folder pending = *folder(uuid(2));
    // The row is put back from what was sent, as one the server knows and with a delete pending,
    // so the delete step has something to work from.
    EXPECT_EQ(pending.deletedAt, now);
    EXPECT_FALSE(pending.isNew);
    EXPECT_EQ(pending.name, QStringLiteral("Health"));

    duringWrite = nullptr;
    EXPECT_EQ(pushFolderDeletes(), std::nullopt);
    EXPECT_EQ(writeLines().back(), QStringLiteral("DELETE /api/v1/folders/") + uuid(2));
    EXPECT_FALSE(folder(uuid(2)).has_value());
}

// --- Pillar updates ----------------------------------------------------------------

struct FolderUpdateRow {
    std::string name;
    // Includes the flag that belongs to the change, because SQL does not set it by itself.
    QString change;  // SQL SET clause on the synced pillar
    QJsonObject body;
};

class FolderUpdateTest : public ::testing::TestWithParam<FolderUpdateRow>, public FolderPushFixture {};

TEST_P(FolderUpdateTest, SendsOnlyTheChangedFieldsAndSettles)
{
    serveFolder(uuid(2), QStringLiteral("Health"), 40, 2);
    learn();
    sql(QStringLiteral("UPDATE folder SET ") + GetParam().change + QStringLiteral(" WHERE id = '") + uuid(2)
        + QLatin1Char('\''));

    EXPECT_EQ(pushFolders(), std::nullopt);

    // One request per row, also when the name and the order changed together.
    ASSERT_EQ(writeLines(), QStringList{QStringLiteral("PUT /api/v1/folders/") + uuid(2)});
    EXPECT_EQ(lastBody("PUT", pathOf("folders", uuid(2))), GetParam().body);
    EXPECT_FALSE(folder(uuid(2))->isDirty);
    EXPECT_FALSE(folder(uuid(2))->sortDirty);
}

// 55.5 goes out as 56 and 7.2 as 7. A cleared percentage is sent as null, because a missing key
// would leave the old value on the server.
INSTANTIATE_TEST_SUITE_P(Cases, FolderUpdateTest,
    ::testing::Values(FolderUpdateRow { "Rename", QStringLiteral("name = 'Body', is_dirty = 1"),
                          test::object(R"({"name": "Body"})") },
        FolderUpdateRow { "ClearedPercentage", QStringLiteral("percentage = NULL, is_dirty = 1"),
            test::object(R"({"percentage": null})") },
        FolderUpdateRow {
            "NewPercentage", QStringLiteral("percentage = 55.5, is_dirty = 1"), test::object(R"({"percentage": 56})") },
        FolderUpdateRow {
            "NewOrder", QStringLiteral("sort_index = 7.2, sort_dirty = 1"), test::object(R"({"sort_index": 7})") },
        FolderUpdateRow { "RenameAndOrder",
            QStringLiteral("name = 'Body', is_dirty = 1, sort_index = 0, sort_dirty = 1"),
            test::object(R"({"name": "Body", "sort_index": 0})") }),
    test::RowName());

TEST_F(FolderPushTest, ChangesThatSendNothingOnlyClearTheirFlags)
{
    serveFolder(uuid(2), QStringLiteral("Health"), 40, 2);
    // Counts as an Inbox although its id is another one: spaces and case are ignored.
    serveFolder(uuid(3), QStringLiteral(" INBOX"));
    learn();
    // 2.3 rounds to the server's 2 and 40.4 to its 40. The flags have to be cleared even so, or
    // the row would be looked at again in each push.
    sql(QStringLiteral(
            "UPDATE folder SET sort_index = 2.3, sort_dirty = 1, percentage = 40.4, is_dirty = 1 WHERE id = '")
        + uuid(2) + QLatin1Char('\''));
    // Both rows are now called Mine, so the local name no longer shows that they are Inboxes.
    // Their edits are still not sent.
    sql(QStringLiteral("UPDATE folder SET name = 'Mine', is_dirty = 1, sort_dirty = 1 WHERE id IN ('") + inboxId
        + QStringLiteral("', '") + uuid(3) + QStringLiteral("')"));

    EXPECT_EQ(pushFolders(), std::nullopt);

    EXPECT_TRUE(backend.writes().isEmpty());
    for (const QString& id : {uuid(2), uuid(3), inboxId}) {
        EXPECT_FALSE(folder(id)->isDirty) << qPrintable(id);
        EXPECT_FALSE(folder(id)->sortDirty) << qPrintable(id);
    }
}

TEST_F(FolderPushTest, RefusedUpdatesFollowTheirKindOfRefusal)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveFolder(uuid(3), QStringLiteral("Work"));
    serveFolder(uuid(4), QStringLiteral("Home"));
    learn();
    insert(under(QStringLiteral("Folder"), uuid(4), QStringLiteral("t1"), false));
    // Changes the three served pillars in one statement, so a single push meets the three kinds of
    // refusal.
    sql(QStringLiteral("UPDATE folder SET name = name || ' 2', is_dirty = 1 WHERE id != '") + inboxId
        + QLatin1Char('\''));
    const QByteArray reserved = R"({"code":"folder_name_reserved"})";
    backend.fault("PUT", pathOf("folders", uuid(2)), FakeFault::unprocessable(reserved));
    backend.fault("PUT", pathOf("folders", uuid(3)), FakeFault::unprocessable(R"({"code":"invalid"})"));
    backend.fault("PUT", pathOf("folders", uuid(4)), FakeFault::notFound());
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(pushFolders(), std::nullopt);
    // The first refusal left the row clean. Marking it dirty again sends the same name a second
    // time, which tests that the log line is not repeated while the request is.
    sql(QStringLiteral("UPDATE folder SET is_dirty = 1 WHERE id = '") + uuid(2) + QLatin1Char('\''));
    EXPECT_EQ(pushFolders(), std::nullopt);

    // Protected: the edit stays here, the row is clean, logged once.
    EXPECT_FALSE(folder(uuid(2))->isDirty);
    EXPECT_EQ(folder(uuid(2))->name, QStringLiteral("Health 2"));
    EXPECT_EQ(log.matching(QStringLiteral("Folder ") + uuid(2) + QStringLiteral(" edit refused for good: ")
                  + QString::fromUtf8(reserved))
                  .size(),
        1);
    EXPECT_EQ(backend.count("PUT", pathOf("folders", uuid(2))), 2);
    // Any other refusal: remembered, the row stays dirty and is not sent again.
    EXPECT_TRUE(folder(uuid(3))->isDirty);
    // One request in two pushes: the row is still dirty, and the remembered refusal is what keeps
    // it from going again.
    EXPECT_EQ(backend.count("PUT", pathOf("folders", uuid(3))), 1);
    // Gone on the server: removed here, its task to the Inbox.
    EXPECT_FALSE(folder(uuid(4)).has_value());
    EXPECT_EQ(task(QStringLiteral("t1")).parentableId, inboxId);
    // Just the plain refusal is reported. The protected name and the vanished pillar are settled
    // on this device.
    ASSERT_EQ(terminalReports().size(), 1);
    EXPECT_EQ(terminalReports().front().context.value(QStringLiteral("action")), QStringLiteral("update"));

    // A new value is a new attempt.
    backend.clearFaults();
    // The row is still dirty from before, so changing the name is enough to make it go.
    sql(QStringLiteral("UPDATE folder SET name = 'Office' WHERE id = '") + uuid(3) + QLatin1Char('\''));
    pushFolders();
    EXPECT_EQ(backend.count("PUT", pathOf("folders", uuid(3))), 2);
    EXPECT_FALSE(folder(uuid(3))->isDirty);
}

TEST_F(FolderPushTest, AnEditMadeWhileTheUpdateRanStaysDirty)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    learn();
    sql(QStringLiteral("UPDATE folder SET name = 'Body', is_dirty = 1 WHERE id = '") + uuid(2) + QLatin1Char('\''));
    // The request carries Body while the row already says Mind. Clearing the flag on success would
    // leave Mind unsent, so the row must be compared with what was sent before it is settled.
    duringWrite = [this](const RecordedRequest&) {
        sql(QStringLiteral("UPDATE folder SET name = 'Mind' WHERE id = '") + uuid(2) + QLatin1Char('\''));
    };

    pushFolders();
    EXPECT_TRUE(folder(uuid(2))->isDirty);

    duringWrite = nullptr;
    pushFolders();
    EXPECT_EQ(lastBody("PUT", pathOf("folders", uuid(2))), test::object(R"({"name": "Mind"})"));
    EXPECT_FALSE(folder(uuid(2))->isDirty);
}

// --- Projects ------------------------------------------------------------------------

TEST_F(FolderPushTest, AProjectCreateNamesItsPillarOrTheInbox)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    learn();
    Project own = newProject(uuid(3), QStringLiteral("Run "), uuid(2));
    own.color = QStringLiteral("#4B7CF3");
    insert(own);
    Project homeless = newProject(uuid(4), QStringLiteral("Inbox"), std::nullopt);
    // An empty colour is sent as "transparent", as the first body below shows.
    homeless.color = QString();
    // An age of sixty seconds more puts this project first, so creates go out by creation time and
    // posts[0] is the one without a pillar.
    homeless.createdAt = own.createdAt.addSecs(-60);
    insert(homeless);

    EXPECT_EQ(pushProjects(), std::nullopt);

    const QList<RecordedRequest> posts = backend.requests("POST", "/api/v1/projects");
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].jsonBody().toObject(),
        test::object(R"({"id": "00000000-0000-4000-8000-000000000004", "name": "Inbox", "color": "transparent",
                         "folder_id": "00000000-0000-4000-8000-000000000001"})"));
    EXPECT_EQ(posts[1].jsonBody().toObject(),
        test::object(R"({"id": "00000000-0000-4000-8000-000000000003", "name": "Run ", "color": "#4B7CF3",
                         "folder_id": "00000000-0000-4000-8000-000000000002"})"));
    const Project placed = *project(uuid(4));
    EXPECT_FALSE(placed.isNew);
    // The row had no pillar and now names the Inbox, so it agrees with the server, and no move is
    // left to send.
    EXPECT_EQ(placed.folderId, inboxId);
    EXPECT_FALSE(placed.placementDirty);
    EXPECT_FALSE(placed.nameDirty);
    // This is the order that the fake gave when it stored the project, not a value from this
    // device.
    EXPECT_EQ(placed.sortIndex, 5.0);
    EXPECT_EQ(placed.createSentAt, now);
    EXPECT_EQ(engine->stages().folderProjects->serverProjectCopies().value(uuid(3)), (ProjectServerCopy{QStringLiteral("Run "), uuid(2)}));
}

TEST_F(FolderPushTest, AProjectWithoutAPillarGoesToTheOldestInboxNotTheOneSortedFirst)
{
    learn();
    // The server's Inbox sorts after a younger one made here since.
    write([](Database& d) { d.execute(QStringLiteral("UPDATE folder SET sort_index = 5 WHERE id = ?"), {inboxId}); });
    // It has the lower order, 0 against 5, but was created in February while the served Inbox
    // dates from January. Choosing by order would pick this one and send an id that the server may
    // not know.
    Folder younger = test::pillar(uuid(5), QStringLiteral("Inbox"), 0);
    younger.createdAt = test::utc(2026, 2, 1, 9, 0, 0);
    insert(younger);
    insert(newProject(uuid(4), QStringLiteral("Errands"), std::nullopt));

    EXPECT_EQ(pushProjects(), std::nullopt);

    EXPECT_EQ(lastBody("POST", "/api/v1/projects").value(QLatin1String("folder_id")).toString(), inboxId);
}

TEST_F(FolderPushTest, AProjectWaitsSilentlyForItsNewPillarAndFollowsItInThePush)
{
    learn();
    test::LogCapture log("wendril.core.sync");
    insert(newPillar(uuid(2), QStringLiteral("Health")));
    insert(newProject(uuid(3), QStringLiteral("Run"), uuid(2)));

    // The project step runs alone, so the pillar is still new. Waiting for it is the normal
    // course: no log line and no blocked entry, unlike a project that has no Inbox to go to.
    EXPECT_EQ(pushProjects(), std::nullopt);
    EXPECT_TRUE(backend.writes().isEmpty());
    EXPECT_TRUE(engine->stuckList().accounting().blockedProjectCreateIds().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());

    // The full push creates the pillar first, so the project can name it a moment later in the
    // same push.
    push();
    EXPECT_EQ(writeLines(),
        (QStringList { QStringLiteral("POST /api/v1/folders"), QStringLiteral("POST /api/v1/projects") }));
    EXPECT_EQ(lastBody("POST", "/api/v1/projects").value(QLatin1String("folder_id")).toString(), uuid(2));
}

TEST_F(FolderPushTest, AProjectWithoutAPillarWaitsForAnInboxOnTheServer)
{
    learn();
    // Makes the Inbox look as if the server had not confirmed it. It exists here but cannot be
    // named in a request.
    sql(QStringLiteral("UPDATE folder SET is_new = 1 WHERE id = '") + inboxId + QLatin1Char('\''));
    insert(newProject(uuid(3), QStringLiteral("Run"), std::nullopt));
    test::LogCapture log("wendril.core.sync");

    // Two pushes, since the wait has to be logged once and not with each of them.
    pushProjects();
    pushProjects();
    refresh();

    EXPECT_EQ(backend.count("POST", "/api/v1/projects"), 0);
    EXPECT_EQ(engine->stuckList().accounting().blockedProjectCreateIds(), QSet<QString>{uuid(3)});
    EXPECT_EQ(engine->stuckList().accounting().blockedCreateReasons().value(uuid(3)), QStringLiteral("no_inbox"));
    EXPECT_EQ(
        log.matching(QStringLiteral("Project ") + uuid(3) + QStringLiteral(" waits: no Inbox folder to place it in"))
            .size(),
        1);
    ASSERT_EQ(engine->stuckList().stuckItems().size(), 1u);
    EXPECT_EQ(engine->stuckList().stuckItems().front().reason, QStringLiteral("there's no Inbox to put it in yet"));

    sql(QStringLiteral("UPDATE folder SET is_new = 0"));
    pushProjects();
    EXPECT_EQ(lastBody("POST", "/api/v1/projects").value(QLatin1String("folder_id")).toString(), inboxId);
    // The blocked entry goes as soon as the project can be placed, without a retry by the user.
    EXPECT_TRUE(engine->stuckList().accounting().blockedProjectCreateIds().isEmpty());
}

TEST_F(FolderPushTest, AProjectEditedOrRemovedWhileItsCreateRanIsSettledAgainstTheServer)
{
    learn();
    insert(newProject(uuid(3), QStringLiteral("Run"), std::nullopt));
    Project removed = newProject(uuid(4), QStringLiteral("Walk"), std::nullopt);
    // A minute younger, so the creates go out in a known order: uuid(3) first, then uuid(4).
    removed.createdAt = removed.createdAt.addSecs(60);
    insert(removed);
    duringWrite = [this](const RecordedRequest& request) {
        const QString id = request.jsonBody()[QLatin1String("id")].toString();
        if (request.method != "POST")
            return;
        // One project is renamed and the other removed while its own create is on the way. The
        // rename sets no flag, so the push has to find it by comparing the row with what it sent.
        if (id == uuid(3))
            sql(QStringLiteral("UPDATE project SET name = 'Sprint' WHERE id = '") + id + QLatin1Char('\''));
        else
            sql(QStringLiteral("DELETE FROM project WHERE id = '") + id + QLatin1Char('\''));
    };

    // The step returns with the rename already sent as an update. The removed project is left as a
    // pending delete, which goes out with the delete step that follows.
    EXPECT_EQ(pushProjects(), std::nullopt);
    duringWrite = nullptr;
    EXPECT_EQ(pushProjectDeletes(), std::nullopt);

    EXPECT_EQ(writeLines(),
        (QStringList { QStringLiteral("POST /api/v1/projects"), QStringLiteral("POST /api/v1/projects"),
            QStringLiteral("PUT /api/v1/projects/") + uuid(3), QStringLiteral("DELETE /api/v1/projects/") + uuid(4) }));
    EXPECT_EQ(lastBody("PUT", pathOf("projects", uuid(3))), test::object(R"({"name": "Sprint"})"));
    const Project renamed = *project(uuid(3));
    EXPECT_FALSE(renamed.isNew);
    EXPECT_FALSE(renamed.nameDirty);
    EXPECT_FALSE(project(uuid(4)).has_value());
    EXPECT_FALSE(serverProjects.contains(uuid(4)));
}

// Moved to a pillar while its create (to the Inbox) ran: the server's copy
// is in the Inbox, so the same push sends the new pillar.
TEST_F(FolderPushTest, AProjectMovedWhileItsCreateRanIsSentToItsNewPillar)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    learn();
    insert(newProject(uuid(3), QStringLiteral("Run"), std::nullopt));
    // Changes the pillar without setting placement_dirty, so the move is found by comparison with
    // the values sent.
    duringWrite = [this](const RecordedRequest& request) {
        if (request.method == "POST")
            sql(QStringLiteral("UPDATE project SET folder_id = '") + uuid(2) + QStringLiteral("' WHERE id = '")
                + uuid(3) + QLatin1Char('\''));
    };

    EXPECT_EQ(pushProjects(), std::nullopt);
    duringWrite = nullptr;

    EXPECT_EQ(writeLines(),
        (QStringList{QStringLiteral("POST /api/v1/projects"), QStringLiteral("PUT /api/v1/projects/") + uuid(3)}));
    // The name is the same as in the create and is left out; just the new pillar goes.
    EXPECT_EQ(lastBody("PUT", pathOf("projects", uuid(3))),
        test::object(R"({"folder_id": "00000000-0000-4000-8000-000000000002"})"));
    EXPECT_EQ(serverProjects.value(uuid(3)).value(QStringLiteral("folder_id")).toString(), uuid(2));
    const Project moved = *project(uuid(3));
    EXPECT_EQ(moved.folderId, uuid(2));
    EXPECT_FALSE(moved.placementDirty);
}

TEST_F(FolderPushTest, AProjectRenamedWhileItsUpdateRanStaysDirtyWithTheNewName)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveProject(uuid(3), QStringLiteral("Run"), uuid(2));
    learn();
    sql(QStringLiteral("UPDATE project SET name = 'Jog', name_dirty = 1 WHERE id = '") + uuid(3) + QLatin1Char('\''));
    // Changes the name a second time while Jog is on its way.
    duringWrite = [this](const RecordedRequest&) {
        sql(QStringLiteral("UPDATE project SET name = 'Sprint' WHERE id = '") + uuid(3) + QLatin1Char('\''));
    };

    EXPECT_EQ(pushProjects(), std::nullopt);
    // Unlike an edit during a create, this one is not sent in the same push. The flag stays set,
    // and the next push sends the new name.
    EXPECT_EQ(lastBody("PUT", pathOf("projects", uuid(3))), test::object(R"({"name": "Jog"})"));
    const Project renamed = *project(uuid(3));
    EXPECT_TRUE(renamed.nameDirty);
    EXPECT_EQ(renamed.name, QStringLiteral("Sprint"));

    duringWrite = nullptr;
    pushProjects();
    EXPECT_EQ(lastBody("PUT", pathOf("projects", uuid(3))), test::object(R"({"name": "Sprint"})"));
    EXPECT_FALSE(project(uuid(3))->nameDirty);
}

struct ProjectUpdateRow {
    std::string name;
    // Follows "UPDATE project SET", and carries its own WHERE where the change is meant for one
    // project.
    QString change;
    QJsonObject body;  // empty: nothing is sent
};

class ProjectUpdateTest : public ::testing::TestWithParam<ProjectUpdateRow>, public FolderPushFixture {};

TEST_P(ProjectUpdateTest, SendsWhatDiffersFromTheServerCopyAndSettles)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveProject(uuid(3), QStringLiteral("Run"), uuid(2), QStringLiteral("linear"), QStringLiteral("team-1"));
    serveProject(uuid(4), QStringLiteral("Walk"), uuid(2));
    learn();
    sql(QStringLiteral("UPDATE project SET ") + GetParam().change);

    EXPECT_EQ(pushProjects(), std::nullopt);

    QJsonObject sent;
    // Gathers the bodies by project id, so a row can state both what was sent and for which
    // project, and an empty object means that no write went out.
    for (const RecordedRequest& request : backend.writes())
        sent.insert(QString::fromUtf8(request.path.mid(request.path.lastIndexOf('/') + 1)), request.jsonBody());
    EXPECT_EQ(sent, GetParam().body);
    // Both flags must be clear for both projects, also where nothing was sent; a flag left behind
    // would bring the row up again in later pushes.
    for (const Project& row : all<Project>()) {
        EXPECT_FALSE(row.nameDirty) << qPrintable(row.id);
        EXPECT_FALSE(row.placementDirty) << qPrintable(row.id);
    }
}

// A rename that the provider forbids is dropped and its flag cleared. The last row has no WHERE
// and marks both projects without changing a value, so the comparison finds nothing to send.
// Moving to no pillar is sent as the id of the Inbox.
INSTANTIATE_TEST_SUITE_P(Cases, ProjectUpdateTest,
    ::testing::Values(
        ProjectUpdateRow{"Rename", QStringLiteral("name = 'Sprint', name_dirty = 1 WHERE name = 'Walk'"),
            test::object(R"({"00000000-0000-4000-8000-000000000004": {"name": "Sprint"}})")},
        ProjectUpdateRow{"MoveToTheInbox", QStringLiteral("folder_id = NULL, placement_dirty = 1 WHERE name = 'Walk'"),
            test::object(R"({"00000000-0000-4000-8000-000000000004":
                              {"folder_id": "00000000-0000-4000-8000-000000000001"}})")},
        ProjectUpdateRow{"RenameAndMove",
            QStringLiteral("name = 'Sprint', name_dirty = 1, folder_id = '") + inboxId
                + QStringLiteral("', placement_dirty = 1 WHERE name = 'Walk'"),
            test::object(R"({"00000000-0000-4000-8000-000000000004":
                              {"name": "Sprint", "folder_id": "00000000-0000-4000-8000-000000000001"}})")},
        ProjectUpdateRow{"LinearRenameIsDropped", QStringLiteral("name = 'Team', name_dirty = 1 WHERE name = 'Run'"),
            QJsonObject()},
        ProjectUpdateRow{"SameAsTheServer", QStringLiteral("name_dirty = 1, placement_dirty = 1"), QJsonObject()}),
    test::RowName());

// Another device moved the project and renamed the pillar after this one's
// last pillar pull; the user here then chose the values that pull saw. With
// this cycle's pillar pull failed, those old copies cannot excuse a field.
TEST_F(FolderPushTest, CopiesAFailedPillarPullCouldNotRenewDoNotHoldBackAChange)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveProject(uuid(3), QStringLiteral("Run"), uuid(2));
    learn();
    // Changes the server's records directly, so the copies that the engine took in learn() are now
    // out of date.
    serverProjects[uuid(3)].insert(QStringLiteral("folder_id"), inboxId);
    nestProjects();
    folderRecord(uuid(2))->insert(QStringLiteral("name"), QStringLiteral("Fitness"));
    // Just the flags are set: the rows still hold the values of the last pull, and these equal the
    // old copies. A comparison with those copies would find no change and drop what the user
    // chose.
    sql(QStringLiteral("UPDATE project SET placement_dirty = 1"));
    sql(QStringLiteral("UPDATE folder SET is_dirty = 1 WHERE name = 'Health'"));
    backend.fault("GET", "/api/v1/folders", FakeFault::serverError());

    cycle();

    EXPECT_EQ(lastBody("PUT", "/api/v1/projects/" + uuid(3).toUtf8()),
        test::object(R"({"folder_id": "00000000-0000-4000-8000-000000000002"})"));
    // The name and the percentage share one flag, so both go out, the percentage as null, although
    // no more than the name was different.
    EXPECT_EQ(lastBody("PUT", "/api/v1/folders/" + uuid(2).toUtf8()), test::object(R"({"name": "Health", "percentage": null})"));
    EXPECT_EQ(serverProjects.value(uuid(3)).value(QStringLiteral("folder_id")).toString(), uuid(2));
    EXPECT_EQ(folderRecord(uuid(2))->value(QStringLiteral("name")).toString(), QStringLiteral("Health"));
}

TEST_F(FolderPushTest, AProviderRefusingARenamePutsTheServersNameBackAndSaysWhy)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveProject(uuid(3), QStringLiteral("Groceries"), uuid(2), QStringLiteral("todoist"), QStringLiteral("td-1"));
    learn();
    // Renames and moves the project in one edit, so the refused request holds a part that the
    // provider would have had no objection to.
    sql(QStringLiteral("UPDATE project SET name = 'Food', name_dirty = 1, folder_id = '") + inboxId
        + QStringLiteral("', placement_dirty = 1"));
    backend.fault("PUT", pathOf("projects", uuid(3)),
        FakeFault::unprocessable(R"({"code":"integration_rename_not_owner"})").times(1));

    EXPECT_EQ(pushProjects(), std::nullopt);

    EXPECT_EQ(lastBody("PUT", pathOf("projects", uuid(3))),
        test::object(R"({"name": "Food", "folder_id": "00000000-0000-4000-8000-000000000001"})"));
    Project restored = *project(uuid(3));
    // The name comes from the server copy. Keeping Food here would show a name that the provider
    // will not take.
    EXPECT_EQ(restored.name, QStringLiteral("Groceries"));
    EXPECT_FALSE(restored.nameDirty);
    // The move was in the refused request, so the server has not seen it, and its flag must
    // survive.
    EXPECT_TRUE(restored.placementDirty);
    EXPECT_EQ(refusedRenames, QStringList{QStringLiteral("Only the owner can rename this project in Todoist.")});
    // The user is told through the message, so no report goes to the error tracker.
    EXPECT_TRUE(terminalReports().isEmpty());

    // The move goes out alone next time.
    EXPECT_EQ(pushProjects(), std::nullopt);
    EXPECT_EQ(lastBody("PUT", pathOf("projects", uuid(3))),
        test::object(R"({"folder_id": "00000000-0000-4000-8000-000000000001"})"));
    EXPECT_FALSE(project(uuid(3))->placementDirty);
}

TEST_F(FolderPushTest, AStaleOwnershipRefusalIsLoggedOnceAndSentEveryPush)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveProject(uuid(3), QStringLiteral("Run"), uuid(2));
    learn();
    // No WHERE is needed, since this is the only project.
    sql(QStringLiteral("UPDATE project SET name = 'Sprint', name_dirty = 1"));
    backend.fault(
        "PUT", pathOf("projects", uuid(3)), FakeFault::unprocessable(R"({"code":"user_is_not_project_owner"})"));
    test::LogCapture log("wendril.core.sync");

    EXPECT_EQ(pushProjects(), std::nullopt);
    EXPECT_EQ(pushProjects(), std::nullopt);

    // The refusal can end by itself once the backend catches up, so the update goes out again with
    // the next push. That is why it is not kept among the rejected attempts, which would hold it
    // back.
    EXPECT_EQ(backend.count("PUT", pathOf("projects", uuid(3))), 2);
    EXPECT_EQ(log.matching(QStringLiteral("Project ") + uuid(3)
                           + QStringLiteral(" update waits: the backend's ownership cache is stale"))
                  .size(),
        1);
    EXPECT_TRUE(project(uuid(3))->nameDirty);
    EXPECT_TRUE(engine->stages().folderProjects->rejected().isEmpty());
}

TEST_F(FolderPushTest, AProjectGoneOnTheServerIsRemovedWithItsTasksToTheInbox)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveProject(uuid(3), QStringLiteral("Run"), uuid(2));
    learn();
    // Filed under the project that is about to vanish. The task has to outlive it.
    insert(under(QStringLiteral("Project"), uuid(3), QStringLiteral("t1"), false));
    sql(QStringLiteral("UPDATE project SET name = 'Sprint', name_dirty = 1"));
    // The PUT route looks in this map, so the update below is answered with 404.
    serverProjects.clear();

    EXPECT_EQ(pushProjects(), std::nullopt);

    EXPECT_FALSE(project(uuid(3)).has_value());
    EXPECT_EQ(task(QStringLiteral("t1")).parentableId, inboxId);
    // The type has to change along with the id: the task was under a project and is now under a
    // pillar, the Inbox.
    EXPECT_EQ(task(QStringLiteral("t1")).parentableType, QStringLiteral("Folder"));
}

// --- Deletes ---------------------------------------------------------------------------

TEST_F(FolderPushTest, DeletesGoOutWithTheirExactRequestsAndRemoveTheRows)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveProject(uuid(3), QStringLiteral("Run"), uuid(2));
    learn();
    // Never sent, with no createSentAt, so the server cannot know it. The row is removed without a
    // request, and writeLines() below does not list it.
    Project neverSent = newProject(uuid(4), QStringLiteral("Draft"), std::nullopt);
    neverSent.deletedAt = now;
    insert(neverSent);
    sql(QStringLiteral("UPDATE folder SET deleted_at = '2026-03-10 12:00:00.000' WHERE id = '") + uuid(2)
        + QLatin1Char('\''));
    sql(QStringLiteral("UPDATE project SET deleted_at = '2026-03-10 12:00:00.000'"));

    // The projects go before the pillars, so a pillar is empty of deleted projects by the time it
    // is removed.
    EXPECT_EQ(pushProjectDeletes(), std::nullopt);
    EXPECT_EQ(pushFolderDeletes(), std::nullopt);

    EXPECT_EQ(writeLines(), (QStringList{QStringLiteral("DELETE /api/v1/projects/") + uuid(3),
                                QStringLiteral("DELETE /api/v1/folders/") + uuid(2)}));
    const RecordedRequest projectDelete = backend.requests("DELETE", pathOf("projects", uuid(3))).front();
    // Asks the server to keep the tasks of the project. Without it the choice of what happens to
    // them would be left to the server.
    EXPECT_EQ(projectDelete.rawQuery, QByteArray("keep_tasks=true"));
    EXPECT_TRUE(projectDelete.body.isEmpty());
    const RecordedRequest folderDelete = backend.requests("DELETE", pathOf("folders", uuid(2))).front();
    // Holds both when there is no query and when there is an empty one.
    EXPECT_FALSE(folderDelete.rawQuery.has_value() && !folderDelete.rawQuery->isEmpty());
    EXPECT_TRUE(folderDelete.body.isEmpty());
    EXPECT_TRUE(all<Project>().empty());
    EXPECT_FALSE(folder(uuid(2)).has_value());
    // The copies are dropped with the rows, so no later comparison uses values of something that
    // is gone.
    EXPECT_FALSE(engine->stages().folderProjects->serverProjectCopies().contains(uuid(3)));
    EXPECT_FALSE(engine->stages().folderProjects->serverFolderCopies().contains(uuid(2)));
}

TEST_F(FolderPushTest, ADeleteOfACreateThatLeftIsSentAndA404CountsAsDone)
{
    learn();
    Project sent = newProject(uuid(3), QStringLiteral("Run"), std::nullopt);
    // The create has left this device but its answer never came, so the row is still new though
    // the server may hold the project. The stamp is what tells this row from one never sent, and
    // the delete must therefore go out.
    sent.createSentAt = now.addSecs(-60);
    sent.deletedAt = now;
    insert(sent);

    EXPECT_EQ(pushProjectDeletes(), std::nullopt);

    // The fake does not know the project and answers 404. The aim of the delete is met all the
    // same, so the row goes and nothing is reported.
    EXPECT_EQ(backend.count("DELETE", pathOf("projects", uuid(3))), 1);
    EXPECT_FALSE(project(uuid(3)).has_value());
    EXPECT_TRUE(terminalReports().isEmpty());
}

TEST_F(FolderPushTest, RefusedDeletesFollowTheirKindOfRefusal)
{
    serveFolder(uuid(2), QStringLiteral("Health"));
    serveFolder(uuid(5), QStringLiteral("Work"));
    serveProject(uuid(3), QStringLiteral("Run"), uuid(2));
    serveProject(uuid(4), QStringLiteral("Walk"), uuid(2));
    serveProject(uuid(6), QStringLiteral("Swim"), uuid(2));
    learn();
    // The statements below mark three projects and two pillars as deleted, and the five faults
    // then give each of them its own answer.
    const QString deleted = QStringLiteral("deleted_at = '2026-03-10 12:00:00.000'");
    sql(QStringLiteral("UPDATE project SET ") + deleted);
    sql(QStringLiteral("UPDATE folder SET ") + deleted + QStringLiteral(" WHERE id IN ('") + uuid(2)
        + QStringLiteral("', '") + uuid(5) + QStringLiteral("')"));
    backend.fault("DELETE", pathOf("folders", uuid(2)), FakeFault::unprocessable(R"({"code":"pillar_protected"})"));
    backend.fault("DELETE", pathOf("folders", uuid(5)), FakeFault::unprocessable(R"({"code":"in_use"})"));
    backend.fault(
        "DELETE", pathOf("projects", uuid(3)), FakeFault::unprocessable(R"({"code":"user_is_not_project_owner"})"));
    backend.fault("DELETE", pathOf("projects", uuid(4)), FakeFault::unprocessable(R"({"code":"linear_protected"})"));
    backend.fault("DELETE", pathOf("projects", uuid(6)), FakeFault::serverError(503));
    test::LogCapture log("wendril.core.sync");

    // Two rounds show which deletes are sent again and which are held back.
    for (int round = 0; round < 2; ++round) {
        // The reason comes from the 503 alone; the two other refusals in this step do not count as
        // failures. The 503 also does not keep the step from dealing with the other projects.
        EXPECT_EQ(pushProjectDeletes(), QStringLiteral("serverError"));
        EXPECT_EQ(pushFolderDeletes(), std::nullopt);
    }

    // Protected: restored, logged once, not sent again as nothing is pending.
    EXPECT_FALSE(folder(uuid(2))->deletedAt);
    EXPECT_FALSE(project(uuid(4))->deletedAt);
    EXPECT_EQ(
        log.matching(QStringLiteral("Folder ") + uuid(2) + QStringLiteral(" delete refused for good: ")).size(), 1);
    EXPECT_EQ(
        log.matching(QStringLiteral("Project ") + uuid(4) + QStringLiteral(" delete refused for good: ")).size(), 1);
    EXPECT_EQ(backend.count("DELETE", pathOf("projects", uuid(4))), 1);
    // Stale ownership: stays pending, sent each push, logged once.
    EXPECT_TRUE(project(uuid(3))->deletedAt);
    EXPECT_EQ(backend.count("DELETE", pathOf("projects", uuid(3))), 2);
    EXPECT_EQ(log.matching(QStringLiteral("Project ") + uuid(3) + QStringLiteral(" delete waits")).size(), 1);
    // Transient: sent each push; the reason goes to the cycle.
    EXPECT_EQ(backend.count("DELETE", pathOf("projects", uuid(6))), 2);
    // Refused for good: remembered, not sent again until stuck items are retried.
    EXPECT_TRUE(folder(uuid(5))->deletedAt);
    EXPECT_EQ(backend.count("DELETE", pathOf("folders", uuid(5))), 1);
    // One report for five refusals over two rounds: the protected, the stale and the passing ones
    // are not reported, and the plain one is reported when it is first met.
    ASSERT_EQ(terminalReports().size(), 1);
    EXPECT_EQ(terminalReports().front().context.value(QStringLiteral("reason")), QStringLiteral("422 in_use"));

    backend.clearFaults();
    // With the faults gone, the retry clears the remembered refusal of uuid(5) and sends it again,
    // along with the two project deletes that were still pending.
    test::runTask(engine->retryQuarantined());
    EXPECT_FALSE(folder(uuid(5)).has_value());
    EXPECT_FALSE(project(uuid(3)).has_value());
    EXPECT_FALSE(project(uuid(6)).has_value());
}

}  // namespace
