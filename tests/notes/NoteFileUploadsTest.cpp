/*
 * Follows dropped and pasted files through the upload queue, from acceptance to their end.
 * Accepted files are copied into an outbox folder and uploaded once their task is known to the
 * backend. A finished upload adds a line to the note and removes its copy, while a failed one
 * normally stays with its copy until it is retried or dismissed. Most of the behaviour is tested
 * with uploads that the test controls, and the last tests run the REST upload against a fake
 * backend.
 */
#include "notes/NoteFileUploads.h"

#include "api/APIError.h"
#include "notes/NoteUploadsFixture.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

using namespace wendril;
using test::FakeBackend;
using test::FakeResponse;
using test::HeldUploads;
using test::UploadsFixture;
using State = NoteFileUploads::Upload::State;

namespace {

// The largest accepted size in bytes: 25 * 1024 * 1024 = 26214400.
const qint64 limit = 26214400;

QList<NotesIncomingFile> files(std::initializer_list<NotesIncomingFile> items)
{
    return QList<NotesIncomingFile>(items);
}

}  // namespace

TEST(NoteFileUploads, AnEmptyBatchDoesNothingEvenWhereFilesAreRefused)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T")).integrationType = QStringLiteral("todoist");

    // The task belongs to a service whose tasks refuse files, but an empty batch ends before that
    // is looked at, so no notice appears.
    EXPECT_TRUE(f.queue->receive({}, QStringLiteral("T")).isEmpty());
    EXPECT_TRUE(f.toasts.isEmpty());
}

TEST(NoteFileUploads, ARefusedHomeQueuesNothingAndSaysWhy)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("P-task")).parentableType = QStringLiteral("Project");
    // The task has no service of its own. The refusal has to come from the project it belongs to,
    // which is found through this id.
    f.tasks[QStringLiteral("P-task")].parentableId = QStringLiteral("P");
    Project project;
    project.id = QStringLiteral("P");
    project.integrationType = QStringLiteral("todoist");
    f.projects[QStringLiteral("P")] = project;

    // Asking already shows the notice when the answer is no. Together with the receive below, that
    // puts the same text in the list twice.
    EXPECT_FALSE(f.queue->mayReceiveFiles(QStringLiteral("P-task")));
    const auto ids = f.queue->receive(files({NotesIncomingFile::image("png")}), QStringLiteral("P-task"));

    EXPECT_TRUE(ids.isEmpty());
    EXPECT_EQ(f.toasts, QStringList({QStringLiteral("Add files to Todoist tasks in Todoist"),
                            QStringLiteral("Add files to Todoist tasks in Todoist")}));
    // A refused batch must not even create the outbox folder.
    EXPECT_FALSE(QDir(f.outbox).exists());
}

TEST(NoteFileUploads, ABatchWithOneFileTooLargeQueuesTheOthersAndSaysSoOnce)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    const QString first = f.writeFile(QStringLiteral("a.txt"), "aaa");
    const QString big = f.writeFile(QStringLiteral("big.bin"), "");
    // Grows the empty file to one byte past the limit, which saves building that much data in
    // memory.
    ASSERT_TRUE(QFile::resize(big, limit + 1));
    const QString third = f.writeFile(QStringLiteral("c.png"), "ccc");

    const auto ids = f.queue->receive(
        files({NotesIncomingFile::file(first), NotesIncomingFile::file(big), NotesIncomingFile::file(third)}),
        QStringLiteral("T"));

    // The file that is too large takes no place in the result, so the second id belongs to c.png,
    // the third file of the batch.
    ASSERT_EQ(ids.size(), 2);
    // The notice appears once, and the files before and after the large one are still queued.
    EXPECT_EQ(f.toasts, QStringList{QStringLiteral("Files up to 25 MB")});
    ASSERT_EQ(f.queue->uploads().size(), 2);
    EXPECT_EQ(f.queue->uploads()[0].id, ids[0]);
    EXPECT_EQ(f.queue->uploads()[0].name, QStringLiteral("a.txt"));
    EXPECT_FALSE(f.queue->uploads()[0].isImage);
    EXPECT_EQ(f.queue->uploads()[0].mimeType, QStringLiteral("text/plain"));
    EXPECT_EQ(f.queue->uploads()[0].byteCount, 3);
    EXPECT_EQ(f.queue->uploads()[1].id, ids[1]);
    EXPECT_TRUE(f.queue->uploads()[1].isImage);

    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->uploads().isEmpty(); }));
    // An image's line starts with "!" and another file's line is a plain link. The lines arrive in
    // the order of the batch.
    EXPECT_EQ(f.appended, (QList<QPair<QString, QString>>{
                              {QStringLiteral("T"), QStringLiteral("[a.txt](wendrilapp://file/f-a.txt)")},
                              {QStringLiteral("T"), QStringLiteral("![c.png](wendrilapp://file/f-c.png)")}}));
    // Finished uploads leave no copy behind.
    EXPECT_TRUE(f.outboxFolders().isEmpty());
}

TEST(NoteFileUploads, APastedImageMayBeExactlyTwentyFiveMegabytes)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    HeldUploads held;
    f.upload = held.function();

    // The limit itself is allowed: 26214400 bytes pass here, and one byte more is refused below.
    const auto atLimit = f.queue->receive(files({NotesIncomingFile::image(QByteArray(limit, 'x'))}), QStringLiteral("T"));
    EXPECT_EQ(atLimit.size(), 1);
    EXPECT_TRUE(f.toasts.isEmpty());

    const auto over = f.queue->receive(files({NotesIncomingFile::image(QByteArray(limit + 1, 'x'))}), QStringLiteral("T"));
    EXPECT_TRUE(over.isEmpty());
    EXPECT_EQ(f.toasts, QStringList{QStringLiteral("Files up to 25 MB")});
}

TEST(NoteFileUploads, EachUploadKeepsItsCopyInAFolderNamedByItsId)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    HeldUploads held;
    f.upload = held.function();

    // Two pictures pasted in the same second share a name, not a folder.
    const auto ids = f.queue->receive(
        files({NotesIncomingFile::image("one"), NotesIncomingFile::image("two")}), QStringLiteral("T"));

    ASSERT_EQ(ids.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto& upload = f.queue->uploads()[i];
        // QUuid writes an id with braces and in lower case by default, so both changes are needed
        // to get the name of the folder on disk.
        const QString folder = ids[i].toString(QUuid::WithoutBraces).toUpper();
        EXPECT_EQ(upload.name, QStringLiteral("Pasted image 2025-03-07 at 09.05.01.png"));
        EXPECT_TRUE(upload.isImage);
        EXPECT_EQ(upload.localFile, QDir(f.outbox).filePath(folder + "/" + upload.name));
        // Each folder holds exactly one file, so the second picture has not replaced the first,
        // although their names are equal.
        EXPECT_EQ(QDir(f.outbox + "/" + folder).entryList(QDir::Files), QStringList{upload.name});
        QFile copy(upload.localFile);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        // The content also shows that each copy belongs to its own id and that the two were not
        // swapped.
        EXPECT_EQ(copy.readAll(), i == 0 ? QByteArray("one") : QByteArray("two"));
    }
    EXPECT_EQ(f.outboxFolders().size(), 2);
}

TEST(NoteFileUploads, AFolderOrAMissingFileIsSkippedWithoutANotice)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    QDir().mkpath(f.root.filePath(QStringLiteral("folder")));

    // Neither entry can be read as a file. Both are passed over silently, unlike a file that is
    // too large, which brings a notice.
    const auto ids = f.queue->receive(files({NotesIncomingFile::file(f.root.filePath(QStringLiteral("folder"))),
                                          NotesIncomingFile::file(f.root.filePath(QStringLiteral("gone.txt")))}),
        QStringLiteral("T"));

    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_TRUE(f.queue->uploads().isEmpty());
}

TEST(NoteFileUploads, ANewQueueAndSignOutEmptyTheOutbox)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    HeldUploads held;
    f.upload = held.function();
    ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).size(), 1);
    // Waits until the upload is really under way, so that the sign-out below has a running one to
    // end.
    ASSERT_TRUE(test::processEventsUntil([&] { return held.held.size() == 1; }));

    // The uploads, their progress and the outbox folder are all gone as soon as this returns,
    // without a turn of the event loop.
    f.queue->cancelAll();
    EXPECT_FALSE(QDir(f.outbox).exists());
    EXPECT_TRUE(f.queue->uploads().isEmpty());
    EXPECT_TRUE(f.queue->progress().isEmpty());
    // The upload's answer after sign-out changes nothing.
    held.releaseAll();
    // The condition never holds, so this simply runs the event loop for 50 ms and gives the late
    // answer time to arrive.
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(f.appended.isEmpty());

    // The next accepted file makes the folder again.
    EXPECT_EQ(f.queue->receive(files({NotesIncomingFile::image("b")}), QStringLiteral("T")).size(), 1);
    EXPECT_EQ(f.outboxFolders().size(), 1);

    // Plays the part of a copy left over from an earlier run. Building a queue on the same folder
    // must be enough to remove it.
    QDir().mkpath(f.outbox + "/LEFTOVER");
    NoteFileUploads::Dependencies again;
    // Just the clock is filled in, because this queue is built and never given a file.
    again.clock = &f.clock;
    NoteFileUploads fresh(f.outbox, again);
    EXPECT_FALSE(QDir(f.outbox).exists());
}

TEST(NoteFileUploads, AReceiverAnswersNothingForAGoneTaskOrAGoneQueue)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    // A receiver can be made for an id that has no task. It then says no and accepts nothing, and
    // it shows no notice either.
    const NotesFileReceiver missing = f.queue->receiver(QStringLiteral("nope"));
    EXPECT_FALSE(missing.mayReceive());
    EXPECT_TRUE(missing.receive(files({NotesIncomingFile::image("a")})).isEmpty());
    EXPECT_TRUE(f.toasts.isEmpty());

    const NotesFileReceiver receiver = f.queue->receiver(QStringLiteral("T"));
    EXPECT_TRUE(receiver.mayReceive());
    // The receiver outlives the queue here. It has to notice that the queue is gone and answer no,
    // as a plain pointer would lead to a destroyed object.
    f.queue.reset();
    EXPECT_FALSE(receiver.mayReceive());
    EXPECT_TRUE(receiver.receive(files({NotesIncomingFile::image("a")})).isEmpty());
}

TEST(NoteFileUploads, AFileForAnUnsentTaskWaitsAndGoesToTheIdTheBackendGave)
{
    // A bound far beyond the few turns this test waits.
    UploadsFixture f([](NoteFileUploads::Dependencies& d) { d.newTaskGrace = 1e9; });
    f.addTask(QStringLiteral("local")).isNew = true;
    ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("local")).size(), 1);

    // Three waits show that the upload keeps looking at the task and has not been sent under the
    // local id.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.waits.size() >= 3; }));
    EXPECT_TRUE(f.uploadedTo.isEmpty());
    // Sync creates the task and re-keys it.
    f.tasks.erase(QStringLiteral("local"));
    f.addTask(QStringLiteral("server"));
    // The old task goes, the new one comes and the redirect is set without a turn of the event
    // loop in between, so the upload sees the three changes together. It must then use the new id
    // both for the request and for the line in the note.
    f.redirects[QStringLiteral("local")] = QStringLiteral("server");

    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->uploads().isEmpty(); }));
    EXPECT_EQ(f.uploadedTo, QStringList{QStringLiteral("server")});
    ASSERT_EQ(f.appended.size(), 1);
    EXPECT_EQ(f.appended[0].first, QStringLiteral("server"));
}

// An upload must not show "Uploading" for ever for a task that the sync
// engine gave up on, or one that never leaves this machine.
TEST(NoteFileUploads, AnUploadOfATaskThatNeverReachesTheBackendFails)
{
    {
        UploadsFixture f;
        WendrilTask& task = f.addTask(QStringLiteral("T"));
        task.isNew = true;
        // A task that sync has set aside gives no reason to wait. The upload fails at once, so the
        // list of waits stays empty.
        task.syncQuarantinedAt = test::utc(2025, 3, 7, 9, 0, 0);
        ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).size(), 1);
        ASSERT_TRUE(f.settle());
        EXPECT_EQ(f.queue->uploads()[0].state, State::Failed);
        EXPECT_TRUE(f.waits.isEmpty());
        EXPECT_EQ(f.queue->status(QStringLiteral("T")).failures[0].text,
            QStringLiteral("Pasted image 2025-03-07 at 09.05.01.png didn't upload."));
    }
    {
        // This task is new but not set aside, so the upload waits for it. With a grace of 5 it
        // waits five times and then fails without having sent anything.
        UploadsFixture f([](NoteFileUploads::Dependencies& d) { d.newTaskGrace = 5; });
        f.addTask(QStringLiteral("T")).isNew = true;
        ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).size(), 1);
        ASSERT_TRUE(f.settle());
        EXPECT_EQ(f.queue->uploads()[0].state, State::Failed);
        EXPECT_EQ(f.waits.size(), 5);
        EXPECT_TRUE(f.uploadedTo.isEmpty());
    }
}

TEST(NoteFileUploads, AMissingTaskIsLookedForElevenTimesThenTheUploadFails)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).size(), 1);
    // The task is deleted right after the drop.
    f.tasks.clear();
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.queue->uploads()[0].state, State::Failed);
    // The first look comes before the first wait, so ten waits of 1.0 lie between eleven looks.
    EXPECT_EQ(f.waits, QList<double>(10, 1.0));
    EXPECT_TRUE(f.uploadedTo.isEmpty());
    // The copy stays for a retry, which waits for the task again and fails.
    EXPECT_TRUE(QFileInfo::exists(f.queue->uploads()[0].localFile));

    f.queue->retry(f.queue->uploads()[0].id);
    // The state changes during the call to retry itself, before the upload has had a chance to
    // run.
    EXPECT_EQ(f.queue->uploads()[0].state, State::Uploading);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.queue->uploads()[0].state, State::Failed);
    // The retry starts counting afresh: ten more waits bring the total to 20.
    EXPECT_EQ(f.waits.size(), 20);
}

TEST(NoteFileUploads, ATaskWithoutItsServicesIdFailsAfterTheProviderGrace)
{
    UploadsFixture f;
    // The task names a service but has no id there yet. It exists, so it gets the longer grace of
    // 60 waits, against 10 for a task that is missing.
    f.addTask(QStringLiteral("T")).integrationType = QStringLiteral("linear");
    ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).size(), 1);
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.queue->uploads()[0].state, State::Failed);
    EXPECT_EQ(f.waits.size(), 60);
    EXPECT_TRUE(f.uploadedTo.isEmpty());
}

TEST(NoteFileUploads, ProgressIsPublishedOnlyAtANewWholePercent)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    HeldUploads held;
    f.upload = held.function();
    const QUuid id = f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).at(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return held.held.size() == 1; }));
    int published = 0;
    QObject::connect(f.queue.get(), &NoteFileUploads::progressChanged, [&] { ++published; });
    const auto report = [&](double fraction) {
        held.held[0]->progress(fraction);
        // A report takes effect through the event loop, so each one is given 10 ms before the test
        // looks at the result.
        test::processEventsUntil([] { return false; }, 10);
    };

    // Fractions are compared as rounded percents. 0.004 rounds to 0 and brings nothing new, 0.006
    // rounds to 1 and is published as it is, and 0.0061 rounds to 1 again, so the stored value
    // stays 0.006.
    report(0.004);
    EXPECT_FALSE(f.queue->progress().contains(id));
    report(0.006);
    EXPECT_EQ(f.queue->progress().value(id), 0.006);
    report(0.0061);
    EXPECT_EQ(f.queue->progress().value(id), 0.006);
    // A value above 1 is cut to 1.0, which is 100 percent. The 0.996 that follows also rounds to
    // 100 and is dropped, so the signal has been sent twice in all.
    report(1.7);
    EXPECT_EQ(f.queue->progress().value(id), 1.0);
    report(0.996);
    EXPECT_EQ(f.queue->progress().value(id), 1.0);
    EXPECT_EQ(published, 2);

    // A report from another thread arrives on the main thread.
    std::thread([&] { held.held[0]->progress(0.5); }).join();
    // The thread has already ended, so the value can only arrive through the main event loop. It
    // also shows that progress may go down, as 50 percent is different from 100.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->progress().value(id) == 0.5; }));

    held.fail(std::make_exception_ptr(APIError::serverError(503)));
    held.releaseAll();
    ASSERT_TRUE(f.settle());
    // Failing removes the progress entry, and the late report below must not bring it back.
    EXPECT_FALSE(f.queue->progress().contains(id));
    report(0.7);
    EXPECT_FALSE(f.queue->progress().contains(id));
}

TEST(NoteFileUploads, ADismissedUploadIgnoresTheBackendsLateAnswer)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    HeldUploads held;
    f.upload = held.function();
    const QUuid id = f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).at(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return held.held.size() == 1; }));

    // The upload is still held at this point. Its entry and its copy go at once, without waiting
    // for the backend.
    f.queue->dismiss(id);
    EXPECT_TRUE(f.queue->uploads().isEmpty());
    EXPECT_TRUE(f.outboxFolders().isEmpty());
    // The answer now comes for an id the queue no longer knows, so it must neither add a line nor
    // show a notice.
    held.releaseAll();
    test::processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(f.appended.isEmpty());
    EXPECT_TRUE(f.toasts.isEmpty());
}

TEST(NoteFileUploads, RetryRestartsOnlyAFailedUploadWhileOnline)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    HeldUploads held;
    f.upload = held.function();
    const QUuid id = f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T")).at(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return held.held.size() == 1; }));

    f.queue->retry(id);  // still uploading: nothing
    // Gives a second upload 20 ms to turn up in the held list, in case the retry had started one.
    test::processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(held.held.size(), 1);

    held.fail(std::make_exception_ptr(APIError::networkError(TransportError{})));
    held.releaseAll();
    ASSERT_TRUE(f.settle());
    ASSERT_EQ(f.queue->uploads()[0].state, State::Failed);

    f.offline = true;
    // While offline the upload keeps its failed state and the user is told why, so it can be tried
    // again later.
    f.queue->retry(id);
    EXPECT_EQ(f.toasts, QStringList{QStringLiteral("Needs a connection")});
    EXPECT_EQ(f.queue->uploads()[0].state, State::Failed);

    f.offline = false;
    // Takes back the network error set above; otherwise the retried upload would fail in the same
    // way.
    held.fail(nullptr);
    f.queue->retry(id);
    EXPECT_EQ(f.queue->uploads()[0].state, State::Uploading);
    // The retry calls the upload function a second time, and the held list counts both calls.
    ASSERT_TRUE(test::processEventsUntil([&] { return held.held.size() == 2; }));
    held.releaseAll();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->uploads().isEmpty(); }));
    EXPECT_EQ(f.appended.size(), 1);

    // A home that refuses files by now removes the failed upload on retry.
    const QUuid second = f.queue->receive(files({NotesIncomingFile::image("b")}), QStringLiteral("T")).at(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return held.held.size() == 3; }));
    held.fail(std::make_exception_ptr(APIError::serverError(500)));
    held.releaseAll();
    ASSERT_TRUE(f.settle());
    // The task changes after the file was accepted, so this passes only if retry checks the home
    // again and does not rely on the first answer.
    f.tasks[QStringLiteral("T")].integrationType = QStringLiteral("todoist");
    f.queue->retry(second);
    EXPECT_TRUE(f.queue->uploads().isEmpty());
    EXPECT_EQ(f.toasts.last(), QStringLiteral("Add files to Todoist tasks in Todoist"));
}

TEST(NoteFileUploads, AStoredFileWithoutAReferenceIsReportedAndRemoved)
{
    UploadsFixture f;
    f.addTask(QStringLiteral("T"));
    // The upload succeeds and names the service, but the other fields of the result stay empty, so
    // there is no line to put into the note. The queue treats it as done, removes it and tells the
    // user where the file can be found.
    f.upload = [](QString, QString, QString name, QString, std::function<void(double)>) -> QCoro::Task<UploadedFile> {
        co_return UploadedFile{QStringLiteral("F"), name, {}, {}, QStringLiteral("linear"), {}, {}};
    };
    f.queue->receive(files({NotesIncomingFile::image("a")}), QStringLiteral("T"));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->uploads().isEmpty(); }));
    EXPECT_EQ(f.toasts, QStringList{QStringLiteral("Added to Linear. Open the issue in Linear to see it.")});
    EXPECT_TRUE(f.appended.isEmpty());
}

// The application's upload over the REST client, against a fake backend.
struct BackendCase {
    std::string name;
    FakeResponse reply;
    // True when the upload leaves the queue, be it stored or refused for good. False means that it
    // stays as failed, with its copy, and can be retried.
    bool removed;
    QStringList toasts;
    bool appended;
};

class NoteFileUploadsBackend : public testing::TestWithParam<BackendCase> {};

TEST_P(NoteFileUploadsBackend, TheBackendsAnswerDecidesTheUploadsEnd)
{
    const BackendCase& row = GetParam();
    FakeBackend backend;
    // The backend and the client are declared before the fixture, so they are destroyed after the
    // queue that uses them.
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("Bearer abc")); }};
    backend.route("POST", "/api/v1/tasks/T/attachments", row.reply);
    UploadsFixture f;
    f.upload = NoteFileUploads::restUpload(api);
    f.addTask(QStringLiteral("T"));

    const QString path = f.writeFile(QStringLiteral("notes.txt"), "hello");
    ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::file(path)}), QStringLiteral("T")).size(), 1);
    ASSERT_TRUE(f.settle(15000));

    EXPECT_EQ(f.queue->uploads().isEmpty(), row.removed);
    if (!row.removed) {
        EXPECT_EQ(f.queue->uploads()[0].state, State::Failed);
        // The copy has to stay on disk, because a retry sends it again.
        EXPECT_TRUE(QFileInfo::exists(f.queue->uploads()[0].localFile));
    } else {
        EXPECT_TRUE(f.outboxFolders().isEmpty());
    }
    EXPECT_EQ(f.toasts, row.toasts);
    EXPECT_EQ(f.appended.size(), row.appended ? 1 : 0);
    if (row.appended) {
        // The backend's "ATT-1" appears in lower case in the link.
        EXPECT_EQ(f.appended[0].second, QStringLiteral("[notes.txt](wendrilapp://file/att-1)"));
    }
    // One request in every case: a failed upload is not repeated on its own.
    ASSERT_EQ(backend.requests().size(), 1);
    // Checks the bytes of the form part: the field and file names, the type, the blank line and
    // then the content.
    EXPECT_TRUE(backend.requests()[0].body.contains(
        "name=\"file\"; filename=\"notes.txt\"\r\nContent-Type: text/plain\r\n\r\nhello\r\n"));
}

// A 413, or a 422 with a readable message, removes the upload and shows a notice. A 422 without
// such a message, a 500 and a 404 leave it in the queue as failed and show none.
INSTANTIATE_TEST_SUITE_P(Replies, NoteFileUploadsBackend,
    testing::Values(
        BackendCase{"stored",
            FakeResponse::json(201, test::object(R"({"data": {"id": "ATT-1", "filename": "notes.txt"}})")), true, {},
            true},
        BackendCase{"too_large", FakeResponse::json(413, test::object(R"({"error": "big"})")), true,
            {QStringLiteral("Files up to 25 MB")}, false},
        BackendCase{"refused_with_message",
            FakeResponse::json(422, test::object(R"({"errors": [{"detail": "Not this kind of file"}]})")), true,
            {QStringLiteral("Not this kind of file")}, false},
        BackendCase{"refused_without_message", FakeResponse{422, {}, "not json", 0}, false, {}, false},
        BackendCase{"server_error", FakeResponse::json(500, test::object("{}")), false, {}, false},
        BackendCase{"not_found", FakeResponse::json(404, test::object("{}")), false, {}, false}),
    test::RowName());

// A file whose open succeeds and whose read then fails (reading this process's
// memory from address 0 is an I/O error) is never sent as an empty attachment.
TEST(NoteFileUploads, AFileWhoseReadFailsAfterItsOpenFailsTheUpload)
{
    FakeBackend backend;
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("Bearer abc")); }};
    backend.route("POST", "/api/v1/tasks/T/attachments",
        FakeResponse::json(201, test::object(R"({"data": {"id": "ATT-1", "filename": "notes.txt"}})")));
    UploadsFixture f;
    // Wraps the real upload and changes nothing but the path. The queue accepts and copies an
    // ordinary file, so the failure can only come from the read inside the upload.
    f.upload = [real = NoteFileUploads::restUpload(api)](QString taskId, QString, QString name, QString mimeType,
                   std::function<void(double)> progress) {
        return real(std::move(taskId), QStringLiteral("/proc/self/mem"), std::move(name), std::move(mimeType),
            std::move(progress));
    };
    f.addTask(QStringLiteral("T"));

    const QString path = f.writeFile(QStringLiteral("notes.txt"), "hello");
    ASSERT_EQ(f.queue->receive(files({NotesIncomingFile::file(path)}), QStringLiteral("T")).size(), 1);
    ASSERT_TRUE(f.settle(15000));

    ASSERT_EQ(f.queue->uploads().size(), 1);
    EXPECT_EQ(f.queue->uploads()[0].state, State::Failed);
    EXPECT_TRUE(f.appended.isEmpty());
    // The read fails before a request is made, so the backend never sees an attachment.
    EXPECT_TRUE(backend.requests().isEmpty());
}

// A read that returns less than the file's size (a kernel file that says it
// holds a page and reads as a line) is not sent, and says why in words.
TEST(NoteFileUploads, AReadShorterThanTheFileSaysTheFileChanged)
{
    const QString shortFile = QStringLiteral("/sys/devices/system/cpu/online");
    QFile probe(shortFile);
    // The open is tried first, so a system without this file skips the test, as does one where the
    // file reads as long as its stated size.
    if (!probe.open(QIODevice::ReadOnly) || probe.size() <= probe.readAll().size())
        GTEST_SKIP() << "no file here reads shorter than its size";
    FakeBackend backend;
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("Bearer abc")); }};
    const NoteFileUploads::UploadFunction upload = NoteFileUploads::restUpload(api);
    try {
        // Calls the upload without a queue, so that the exception itself can be examined. The
        // empty last argument means that nobody listens for progress.
        test::runTask(upload(QStringLiteral("T"), shortFile, QStringLiteral("online"), QStringLiteral("text/plain"), {}));
        ADD_FAILURE() << "sent";
    } catch (const std::runtime_error& error) {
        // The text is compared word for word, so a change of wording in the upload has to be made
        // here too.
        EXPECT_STREQ(error.what(), "The file changed while it was read.");
    }
    EXPECT_TRUE(backend.requests().isEmpty());
}
