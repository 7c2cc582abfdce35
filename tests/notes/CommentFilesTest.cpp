/*
 * Drives CommentFiles in two ways: through a WendrilAPI on a FakeBackend, which also covers the
 * request path and JSON decoding, and through ScriptedFetch, which replays set answers and counts
 * calls. In both, test::runTask finishes a refresh() before files() is read for the task. taskOf
 * gives its tasks one shared id, so refreshes within a test act on the same stored list and their
 * order matters.
 */
#include "notes/CommentFiles.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeResponse;

namespace {

// Wrapping the arguments in optionals keeps two cases apart: QString() is a value that is present
// but null, std::nullopt is no value at all.
WendrilTask taskOf(std::optional<QString> integrationType, std::optional<QString> integrationId)
{
    WendrilTask task;
    task.id = QStringLiteral("t-1");
    task.integrationType = std::move(integrationType);
    task.integrationId = std::move(integrationId);
    return task;
}

// Without a type, the file name alone has to decide whether the chip is a picture.
CommentFile file(const QString& name, std::optional<QString> type = std::nullopt)
{
    return CommentFile{QStringLiteral("c-1"), name, std::move(type)};
}

// A fetch that answers from a script, one list or failure per call.
struct ScriptedFetch {
    // std::nullopt scripts a failed request, while an empty vector scripts a successful answer
    // that lists no files.
    std::vector<std::optional<std::vector<CommentFile>>> answers;
    int calls = 0;

    // The returned closure keeps a raw pointer to this object, so the script must outlive the
    // CommentFiles built from it and must not move.
    CommentFiles::Fetch fetch()
    {
        return [this](QString) -> QCoro::Task<std::vector<CommentFile>> {
            // The count rises before the answer is looked at, so failed fetches count too. at()
            // throws when there are more calls than answers.
            const std::optional<std::vector<CommentFile>> answer = answers.at(size_t(calls++));
            // Thrown inside a coroutine, the error is kept in the returned task and reaches
            // whoever awaits it.
            if (!answer)
                throw APIError::serverError(500);
            co_return *answer;
        };
    }
};

}  // namespace

TEST(CommentFiles, OnlyTodoistTasksWithAnIdApply)
{
    EXPECT_TRUE(CommentFiles::applies(taskOf(QStringLiteral("todoist"), QStringLiteral("8"))));
    // A present but empty id counts the same as a missing one.
    EXPECT_FALSE(CommentFiles::applies(taskOf(QStringLiteral("todoist"), QString())));
    EXPECT_FALSE(CommentFiles::applies(taskOf(QStringLiteral("todoist"), std::nullopt)));
    EXPECT_FALSE(CommentFiles::applies(taskOf(QStringLiteral("ticktick"), QStringLiteral("8"))));
    EXPECT_FALSE(CommentFiles::applies(taskOf(QStringLiteral("linear"), QStringLiteral("8"))));
    // The provider name is matched with case, unlike file types and extensions.
    EXPECT_FALSE(CommentFiles::applies(taskOf(QStringLiteral("Todoist"), QStringLiteral("8"))));
    EXPECT_FALSE(CommentFiles::applies(taskOf(std::nullopt, std::nullopt)));
}

TEST(CommentFiles, ChipLabelAndPicture)
{
    // A declared type wins over the name, in both directions: IMAGE/PNG makes a.pdf a picture,
    // application/pdf stops a.png from being one.
    EXPECT_TRUE(file(QStringLiteral("a.pdf"), QStringLiteral("IMAGE/PNG")).reference().isImage);
    EXPECT_FALSE(file(QStringLiteral("a.png"), QStringLiteral("application/pdf")).reference().isImage);
    EXPECT_TRUE(file(QStringLiteral("scan.JPG")).reference().isImage);
    EXPECT_FALSE(file(QStringLiteral("notes.txt")).reference().isImage);
    EXPECT_EQ(file(QStringLiteral("   ")).reference().label, QStringLiteral("File"));
    const FileReference plan = file(QStringLiteral(" plan.pdf\n")).reference();
    EXPECT_EQ(plan.label, QStringLiteral("plan.pdf"));
    EXPECT_EQ(plan.opens, FileReference::Opens::task(IntegrationProvider::Todoist));
    EXPECT_EQ(plan.tooltip(), QStringLiteral("Open in Todoist"));
}

TEST(CommentFiles, WireFormat)
{
    const CommentFile full = CommentFile::fromJson(test::object(R"({"id": "1", "file_name": "a.png", "file_type": "image/png"})"));
    EXPECT_EQ(full, (CommentFile{QStringLiteral("1"), QStringLiteral("a.png"), QStringLiteral("image/png")}));
    EXPECT_EQ(CommentFile::fromJson(test::object(R"({"id": "2", "file_name": "b"})")).fileType, std::nullopt);
    EXPECT_THROW(CommentFile::fromJson(test::object(R"({"file_name": "b"})")), DecodingError);
    EXPECT_THROW(CommentFile::fromJson(test::object(R"({"id": "2"})")), DecodingError);
    // A missing type is left out of the JSON instead of being written as null.
    EXPECT_EQ(file(QStringLiteral("b")).toJson(), test::object(R"({"id": "c-1", "file_name": "b"})"));
    EXPECT_EQ(full.toJson(), test::object(R"({"id": "1", "file_name": "a.png", "file_type": "image/png"})"));
}

TEST(CommentFiles, EndpointReadsBareAndWrappedLists)
{
    // The slash in the id must become %2F, or it would split the path into one segment more.
    const auto request = APIEndpoints::fetchCommentFiles(QStringLiteral("t/1"));
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.path, QStringLiteral("/api/v1/tasks/t%2F1/comment_files"));
    EXPECT_FALSE(request.bypassesURLCache);
    EXPECT_EQ(request.timeout, std::nullopt);
    EXPECT_EQ(request.bodyData, std::nullopt);

    FakeBackend backend;
    WendrilAPI api(backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("t")); });
    CommentFiles comments(api);
    // The route holds the task's own id, t-1, and not its integration id, 8. This answer wraps the
    // list in "data"; the next one is a bare array.
    backend.route("GET", "/api/v1/tasks/t-1/comment_files",
        FakeResponse::json(200, QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "1"}, {"file_name", "a.png"}}}}}));
    test::runTask(comments.refresh(taskOf(QStringLiteral("todoist"), QStringLiteral("8"))));
    ASSERT_EQ(comments.files(QStringLiteral("t-1")).size(), 1u);

    backend.route("GET", "/api/v1/tasks/t-1/comment_files",
        FakeResponse::json(200, QJsonArray{QJsonObject{{"id", "1"}, {"file_name", "a.png"}},
                                    QJsonObject{{"id", "2"}, {"file_name", "b.pdf"}}}));
    test::runTask(comments.refresh(taskOf(QStringLiteral("todoist"), QStringLiteral("8"))));
    EXPECT_EQ(comments.files(QStringLiteral("t-1")).size(), 2u);

    // After a 404 the two files from the previous answer remain.
    backend.route("GET", "/api/v1/tasks/t-1/comment_files", FakeResponse::empty(404));
    test::runTask(comments.refresh(taskOf(QStringLiteral("todoist"), QStringLiteral("8"))));
    EXPECT_EQ(comments.files(QStringLiteral("t-1")).size(), 2u);
}

TEST(CommentFiles, RefreshStoresChangesOnlyAndKeepsTheListOnFailure)
{
    ScriptedFetch script;
    const std::vector<CommentFile> listed{file(QStringLiteral("a.png"))};
    script.answers = {listed, listed, std::nullopt, std::vector<CommentFile>{}};
    CommentFiles comments(script.fetch());
    QStringList announced;
    // With no context object the lambda runs directly during the emit, so announced is up to date
    // once runTask returns.
    QObject::connect(&comments, &CommentFiles::changed, [&](const QString& id) { announced << id; });
    const WendrilTask task = taskOf(QStringLiteral("todoist"), QStringLiteral("8"));

    EXPECT_TRUE(comments.files(task.id).empty());
    test::runTask(comments.refresh(task));
    EXPECT_EQ(comments.files(task.id), listed);
    EXPECT_EQ(announced, QStringList{task.id});

    // The second answer equals the stored list, so no signal follows.
    test::runTask(comments.refresh(task));
    EXPECT_EQ(announced.size(), 1);

    test::runTask(comments.refresh(task));
    EXPECT_EQ(comments.files(task.id), listed);
    EXPECT_EQ(announced.size(), 1);

    // An empty answer is a real change, unlike the failure before it: the list is cleared and
    // announced.
    test::runTask(comments.refresh(task));
    EXPECT_TRUE(comments.files(task.id).empty());
    EXPECT_EQ(announced.size(), 2);
    EXPECT_EQ(script.calls, 4);

    // A task that does not apply never reaches the fetch, so the count stays at 4.
    test::runTask(comments.refresh(taskOf(QStringLiteral("linear"), QStringLiteral("8"))));
    EXPECT_EQ(script.calls, 4);
}
