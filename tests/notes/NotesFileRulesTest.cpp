/*
 * Pins the rules for adding files to a task's notes: which tasks refuse a file and with what
 * sentence, how large a file may be, what the status lines say, and what type and name a file
 * gets. taskOf and projectOf fill in the ids and the fields that tell where a task or project
 * comes from, and the refusal table sends their results through one parameterized test. A project
 * has a say only when its id matches the task's parentableId, so the rows vary both.
 */
#include "notes/FileReference.h"
#include "notes/NotesFileRules.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace wendril;

namespace {

// Passing {} leaves an integration field unset, which differs from an engaged but empty string.
// The two parent fields are set together or not at all, so a task without a project id keeps its
// default parent.
WendrilTask taskOf(std::optional<QString> integrationType, std::optional<QString> integrationId,
    std::optional<QString> projectId = std::nullopt)
{
    WendrilTask task;
    task.id = QStringLiteral("t-1");
    task.integrationType = std::move(integrationType);
    task.integrationId = std::move(integrationId);
    if (projectId) {
        task.parentableType = QStringLiteral("Project");
        task.parentableId = projectId;
    }
    return task;
}

Project projectOf(const QString& id, std::optional<QString> integrationType, std::optional<QString> integrationId)
{
    Project project;
    project.id = id;
    project.integrationType = std::move(integrationType);
    project.integrationId = std::move(integrationId);
    return project;
}

// An expected value of nullopt means the file is accepted; otherwise it holds the full refusal
// sentence.
struct RefusalCase {
    std::string name;
    WendrilTask task;
    std::optional<Project> project;
    bool isOffline;
    std::optional<QString> expected;
};

class FileRefusal : public ::testing::TestWithParam<RefusalCase> {};

}  // namespace

TEST(NotesFileRules, SizeLimitAcceptsExactly25MebibytesAndNoMore)
{
    // 25 x 1024 x 1024 is 26214400, the last accepted byte count; one byte more is refused. An
    // empty file is not too large.
    EXPECT_FALSE(NotesFileRules::isTooLarge(26214400));
    EXPECT_TRUE(NotesFileRules::isTooLarge(26214401));
    EXPECT_FALSE(NotesFileRules::isTooLarge(0));
}

TEST(NotesFileRules, StatusTexts)
{
    EXPECT_EQ(NotesFileRules::failedText(QStringLiteral("a.pdf")), QStringLiteral("a.pdf didn't upload."));
    // One file is shown by name; three files, and an empty list, are shown as a count.
    EXPECT_EQ(NotesFileRules::uploadingText({QStringLiteral("a.pdf")}), QStringLiteral("Uploading a.pdf"));
    EXPECT_EQ(NotesFileRules::uploadingText({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
        QStringLiteral("Uploading 3 files"));
    EXPECT_EQ(NotesFileRules::uploadingText({}), QStringLiteral("Uploading 0 files"));
}

TEST_P(FileRefusal, FollowsTheTasksHome)
{
    const RefusalCase& row = GetParam();
    // Compares the whole optional, so acceptance (nullopt) and an empty sentence would not pass
    // for each other.
    EXPECT_EQ(NotesFileRules::refusal(row.task, row.project, row.isOffline), row.expected);
}

// With no type, no id and no foreign project, only being offline refuses a file. A Linear task is
// accepted online even without its id. Origin is judged before the connection: the asana row is
// offline, yet expects the sentence about the app it came from, not "Needs a connection". The
// project counts only when it is passed and its id equals the task's parentableId, so project p-2
// changes nothing for a task in p-1. An id without a type still marks a task or a project as
// foreign.
INSTANTIATE_TEST_SUITE_P(Rows, FileRefusal,
    ::testing::Values(RefusalCase{"wendril_online", taskOf({}, {}), {}, false, std::nullopt},
        RefusalCase{"wendril_offline", taskOf({}, {}), {}, true, QStringLiteral("Needs a connection")},
        RefusalCase{"ticktick_offline", taskOf(QStringLiteral("ticktick"), QStringLiteral("9")), {}, true,
            QStringLiteral("Needs a connection")},
        RefusalCase{"linear_without_id_online", taskOf(QStringLiteral("linear"), {}), {}, false, std::nullopt},
        RefusalCase{"id_without_type", taskOf({}, QStringLiteral("9")), {}, false,
            QStringLiteral("Add files to this task in the app it came from")},
        RefusalCase{"unknown_provider", taskOf(QStringLiteral("asana"), QStringLiteral("9")), {}, true,
            QStringLiteral("Add files to this task in the app it came from")},
        RefusalCase{"todoist", taskOf(QStringLiteral("todoist"), QStringLiteral("9")), {}, false,
            QStringLiteral("Add files to Todoist tasks in Todoist")},
        RefusalCase{"trello", taskOf(QStringLiteral("trello"), {}), {}, false,
            QStringLiteral("Add files to Trello tasks in Trello")},
        RefusalCase{"things", taskOf(QStringLiteral("things"), {}), {}, false,
            QStringLiteral("Add files to Things 3 tasks in Things 3")},
        RefusalCase{"google_calendar", taskOf(QStringLiteral("google_calendar"), {}), {}, false,
            QStringLiteral("Add files to Google Calendar tasks in Google Calendar")},
        RefusalCase{"in_todoist_project", taskOf({}, {}, QStringLiteral("p-1")),
            projectOf(QStringLiteral("p-1"), QStringLiteral("todoist"), {}), false,
            QStringLiteral("Add files to Todoist tasks in Todoist")},
        RefusalCase{"in_todoist_project_not_passed", taskOf({}, {}, QStringLiteral("p-1")), {}, false, std::nullopt},
        RefusalCase{"other_project_passed", taskOf({}, {}, QStringLiteral("p-1")),
            projectOf(QStringLiteral("p-2"), QStringLiteral("todoist"), {}), false, std::nullopt},
        RefusalCase{"project_with_id_only", taskOf({}, {}, QStringLiteral("p-1")),
            projectOf(QStringLiteral("p-1"), {}, QStringLiteral("77")), false,
            QStringLiteral("Add files to this task in the app it came from")},
        RefusalCase{"own_project", taskOf({}, {}, QStringLiteral("p-1")), projectOf(QStringLiteral("p-1"), {}, {}),
            false, std::nullopt}),
    test::RowName());

TEST(NotesFileRules, OnlyTickTickAndLinearTasksWithoutTheirIdAwaitIt)
{
    EXPECT_TRUE(NotesFileRules::awaitsProviderId(taskOf(QStringLiteral("linear"), {}), {}));
    // QString() fills the optional with a null string, and that must count as a missing id just as
    // an unset optional does.
    EXPECT_TRUE(NotesFileRules::awaitsProviderId(taskOf(QStringLiteral("ticktick"), QString()), {}));
    EXPECT_FALSE(NotesFileRules::awaitsProviderId(taskOf(QStringLiteral("linear"), QStringLiteral("L-1")), {}));
    EXPECT_FALSE(NotesFileRules::awaitsProviderId(taskOf(QStringLiteral("todoist"), {}), {}));
    EXPECT_FALSE(NotesFileRules::awaitsProviderId(taskOf({}, {}), {}));
    // The provider comes from the project here, as the task has no type of its own. The project's
    // id "proj" must not be taken for the task's id, so the task still awaits one.
    EXPECT_TRUE(NotesFileRules::awaitsProviderId(taskOf({}, {}, QStringLiteral("p-1")),
        projectOf(QStringLiteral("p-1"), QStringLiteral("linear"), QStringLiteral("proj"))));
}

TEST(NotesFileRules, AddedWithoutReferenceNamesTheProviderAndItsItem)
{
    // The noun follows the provider: an issue in Linear, a task in Things 3.
    EXPECT_EQ(NotesFileRules::addedWithoutReference(IntegrationProvider::Linear),
        QStringLiteral("Added to Linear. Open the issue in Linear to see it."));
    EXPECT_EQ(NotesFileRules::addedWithoutReference(IntegrationProvider::Things),
        QStringLiteral("Added to Things 3. Open the task in Things 3 to see it."));
    // Without a provider there is no name to insert, so the text speaks of the app in general
    // words.
    EXPECT_EQ(NotesFileRules::addedWithoutReference(std::nullopt),
        QStringLiteral("Added to the app it came from. Open the task there to see it."));
}

TEST(NotesFileRules, PastedImageNameUsesTheCalendarsZone)
{
    const Calendar berlin(QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    // Berlin is one hour ahead of UTC on 7 March, so 08:05:01 UTC becomes 09.05.01. Dots stand
    // between the time parts; a colon is not allowed in Windows file names.
    EXPECT_EQ(NotesFileRules::pastedImageName(test::utc(2025, 3, 7, 8, 5, 1), berlin),
        QStringLiteral("Pasted image 2025-03-07 at 09.05.01.png"));
    const Calendar utc(QTimeZone(QByteArrayLiteral("UTC")));
    // The last second of the year keeps its date in UTC; in Berlin the same moment already falls
    // on 2026-01-01.
    EXPECT_EQ(NotesFileRules::pastedImageName(test::utc(2025, 12, 31, 23, 59, 59), utc),
        QStringLiteral("Pasted image 2025-12-31 at 23.59.59.png"));
}

TEST(NotesFileRules, MimeTypesAndImagesByExtension)
{
    // A missing extension and an unknown one both give the generic binary type, not an empty
    // string.
    EXPECT_EQ(NotesFileRules::mimeType(QStringLiteral("Makefile")), QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(NotesFileRules::isImage(QStringLiteral("Makefile")));
    // Case is ignored and only the last path part counts: b.PNG gives image/png, while the dot in
    // the folder name dir.png gives readme no extension.
    EXPECT_EQ(NotesFileRules::mimeType(QStringLiteral("a/b.PNG")), QStringLiteral("image/png"));
    EXPECT_EQ(NotesFileRules::mimeType(QStringLiteral("plan.pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(NotesFileRules::mimeType(QStringLiteral("x.nosuchext")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(NotesFileRules::mimeType(QStringLiteral("dir.png/readme")), QStringLiteral("application/octet-stream"));
    EXPECT_TRUE(NotesFileRules::isImage(QStringLiteral("photo.jpeg")));
    EXPECT_FALSE(NotesFileRules::isImage(QStringLiteral("plan.pdf")));
    // A name that ends in a dot has an empty extension, which is no image.
    EXPECT_FALSE(NotesFileRules::isImage(QStringLiteral("trailing.")));
}

TEST(NotesFileRules, EveryReferenceImageExtensionIsAnImageInTheDatabaseAndTheTable)
{
    for (const QString& extension : FileReference::imageExtensions()) {
        EXPECT_TRUE(NotesFileRules::isImage(QStringLiteral("x.") + extension)) << extension.toStdString();
        // The table must find the extension in upper case too, whichever case the list holds.
        const std::optional<QString> fallback = NotesFileRules::fallbackMimeType(extension.toUpper());
        // ASSERT leaves the test when the table has no entry, so the next line never dereferences
        // an empty optional. The streamed extension tells which round of the loop failed.
        ASSERT_TRUE(fallback.has_value()) << extension.toStdString();
        EXPECT_TRUE(fallback->startsWith(QStringLiteral("image/"))) << extension.toStdString();
    }
    EXPECT_TRUE(FileReference::hasImageExtension(QStringLiteral("A.HEIC")));
    EXPECT_FALSE(FileReference::hasImageExtension(QStringLiteral("a.pdf")));
}
