/*
 * Checks which open editor gets the line of a finished upload, what happens to the anchors of an
 * editor that closes, and what the queue reports while uploads run. Uploads are held back until a
 * test lets them go, so it can change editors or ids between the drop and the end. A finished line
 * goes to a registered editor, or is appended to the note if no editor takes it. Anchors of a
 * closing editor pass to another open one or wait in a stash, and the next editor registered for
 * the task gets them.
 */
#include "notes/NoteFileUploads.h"

#include "api/APIError.h"
#include "notes/NoteUploadsFixture.h"

#include <gtest/gtest.h>

using namespace wendril;
using test::HeldUploads;
using test::UploadsFixture;
using State = NoteFileUploads::Upload::State;

namespace {

// An editor that keeps what it is given.
class RecordingEditor final : public NotesFileEditor {
public:
    // When false, the editor records nothing and returns false, which tells the queue that the
    // line still needs a place.
    bool takesLines = true;
    // The snapshot this editor gives out. Tests fill it before unregistering, because that is when
    // the queue asks for it.
    NotesFileAnchorSnapshot current;
    QList<QPair<QString, QUuid>> inserted;
    QList<NotesFileAnchorSnapshot> restored;

    bool insertFileReference(const QString& line, const QUuid& anchor) override
    {
        if (takesLines)
            inserted.append({line, anchor});
        return takesLines;
    }
    NotesFileAnchorSnapshot fileAnchorSnapshot() const override { return current; }
    void restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot) override { restored.append(snapshot); }
};

struct RegistryFixture : UploadsFixture {
    HeldUploads held;

    // Puts the holding upload in place before a test can drop anything, and adds the task that
    // drop uses by default.
    RegistryFixture()
    {
        upload = held.function();
        addTask(QStringLiteral("T"));
    }

    // Uses EXPECT because a function that returns a value cannot use ASSERT. If nothing was
    // accepted, value(0) gives a null id and does not read past the end of the list.
    QUuid drop(const QString& taskId = QStringLiteral("T"))
    {
        const auto ids = queue->receive({NotesIncomingFile::image("x")}, taskId);
        EXPECT_EQ(ids.size(), 1);
        return ids.value(0);
    }

    // Lets the held uploads go and waits until the queue is empty. Callers first wait for their
    // own upload to be held, since one that has not got that far could miss the release. Uploads
    // that fail stay in the queue, so this suits successful ones only.
    void finishAll()
    {
        const qsizetype expected = held.held.size();
        test::processEventsUntil([&] { return held.held.size() >= expected; });
        held.releaseAll();
        settle();
        test::processEventsUntil([&] { return queue->uploads().isEmpty(); }, 10000);
    }
};

}  // namespace

TEST(NoteFileEditorRegistry, TheLineGoesToTheLatestLiveEditorOfTheTask)
{
    RegistryFixture f;
    auto first = std::make_shared<RecordingEditor>();
    auto second = std::make_shared<RecordingEditor>();
    f.queue->registerEditor(first, QStringLiteral("T"));
    f.queue->registerEditor(second, QStringLiteral("T"));

    const QUuid one = f.drop();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 1; }));
    f.finishAll();
    // The editor gets the finished line along with the id that the drop returned, which serves as
    // the anchor for where the line belongs.
    EXPECT_EQ(second->inserted, (QList<QPair<QString, QUuid>>{{QStringLiteral("![Pasted image 2025-03-07 at 09.05.01.png](wendrilapp://file/f-pasted image 2025-03-07 at 09.05.01.png)"), one}}));
    EXPECT_TRUE(first->inserted.isEmpty());

    // Torn down without unregistering: the other editor takes over.
    second.reset();
    const QUuid two = f.drop();
    // Released uploads stay in the held list, so the second one brings its size to 2, not back to
    // 1.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 2; }));
    f.finishAll();
    ASSERT_EQ(first->inserted.size(), 1);
    EXPECT_EQ(first->inserted[0].second, two);
    EXPECT_TRUE(f.appended.isEmpty());
}

TEST(NoteFileEditorRegistry, AnEditorThatRefusesTheLineLeavesItToTheNote)
{
    RegistryFixture f;
    auto editor = std::make_shared<RecordingEditor>();
    editor->takesLines = false;
    f.queue->registerEditor(editor, QStringLiteral("T"));
    f.drop();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 1; }));
    f.finishAll();
    // The refused line is not lost: it is appended to the note, as if no editor were open.
    EXPECT_EQ(f.appended.size(), 1);
}

TEST(NoteFileEditorRegistry, RegisteringForAnotherTaskMovesTheEditor)
{
    RegistryFixture f;
    f.addTask(QStringLiteral("B"));
    auto editor = std::make_shared<RecordingEditor>();
    f.queue->registerEditor(editor, QStringLiteral("T"));
    // There is no unregistering in between. The second call must take the editor away from T, or
    // the line for T would still go into it.
    f.queue->registerEditor(editor, QStringLiteral("B"));
    f.drop(QStringLiteral("T"));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 1; }));
    f.finishAll();
    EXPECT_TRUE(editor->inserted.isEmpty());
    ASSERT_EQ(f.appended.size(), 1);
    EXPECT_EQ(f.appended[0].first, QStringLiteral("T"));
}

TEST(NoteFileEditorRegistry, ARekeyedTaskMatchesEitherId)
{
    RegistryFixture f;
    auto editor = std::make_shared<RecordingEditor>();
    f.queue->registerEditor(editor, QStringLiteral("old"));
    f.addTask(QStringLiteral("old"));
    const QUuid id = f.drop(QStringLiteral("old"));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 1; }));
    // The redirect arrives while the upload is held. The editor and the upload are both known
    // under "old", yet the status must be found under "new" and the line must still reach the
    // editor.
    f.redirects[QStringLiteral("old")] = QStringLiteral("new");
    f.addTask(QStringLiteral("new"));

    EXPECT_TRUE(f.queue->hasStatus(QStringLiteral("new")));
    EXPECT_EQ(f.queue->status(QStringLiteral("new")).uploadingText,
        QStringLiteral("Uploading Pasted image 2025-03-07 at 09.05.01.png"));
    f.finishAll();
    ASSERT_EQ(editor->inserted.size(), 1);
    EXPECT_EQ(editor->inserted[0].second, id);
}

TEST(NoteFileEditorRegistry, UnregisteringKeepsOnlyTheAnchorsOfPendingUploads)
{
    RegistryFixture f;
    auto editor = std::make_shared<RecordingEditor>();
    f.queue->registerEditor(editor, QStringLiteral("T"));

    // Nothing pending: nothing is kept.
    editor->current = {QStringLiteral("text"), {{QUuid::createUuid(), 0, 1}}};
    // The only anchor in the snapshot belongs to no upload in the queue, so there is no reason to
    // keep the snapshot.
    f.queue->unregisterEditor(editor, QStringLiteral("T"));
    EXPECT_TRUE(f.queue->stashed().empty());

    f.queue->registerEditor(editor, QStringLiteral("T"));
    const QUuid failing = f.drop();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 1; }));
    // The error is set before the release, so the held upload ends as failed. It stays in the
    // queue and can be retried, which is why its anchor still counts as pending below.
    f.held.fail(std::make_exception_ptr(APIError::serverError(500)));
    f.held.releaseAll();
    ASSERT_TRUE(f.settle());
    // Clears the error, so that it does not carry over to the next upload.
    f.held.fail(nullptr);
    const QUuid uploading = f.drop();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 2; }));

    const NotesFileAnchor finished{QUuid::createUuid(), 2, 1};
    // Three anchors go in: one of no known upload, one of the failed upload and one of the running
    // upload. The first is dropped, while the text and the order of the other two stay as they
    // were.
    editor->current = {QStringLiteral("note\ntext"), {finished, {failing, 4, 2}, {uploading, 4, 3}}};
    f.queue->unregisterEditor(editor, QStringLiteral("T"));
    const NotesFileAnchorSnapshot kept{QStringLiteral("note\ntext"), {{failing, 4, 2}, {uploading, 4, 3}}};
    ASSERT_EQ(f.queue->stashed().size(), 1u);
    EXPECT_EQ(f.queue->stashed().at(QStringLiteral("T")), kept);

    // Unregistering again with nothing pending leaves the stash alone.
    auto other = std::make_shared<RecordingEditor>();
    // This editor's snapshot is empty. Storing it would wipe out the anchors that are waiting for
    // the real editor.
    f.queue->unregisterEditor(other, QStringLiteral("T"));
    EXPECT_EQ(f.queue->stashed().at(QStringLiteral("T")), kept);

    // The editor comes back: the stash is handed over and used up.
    f.queue->registerEditor(editor, QStringLiteral("T"));
    // The editor gets the snapshot once, during registration, and the stash is empty after that,
    // so the same anchors are not restored twice.
    EXPECT_EQ(editor->restored, QList<NotesFileAnchorSnapshot>{kept});
    EXPECT_TRUE(f.queue->stashed().empty());
}

TEST(NoteFileEditorRegistry, AnotherOpenEditorOfTheTaskTakesTheAnchorsAtOnce)
{
    RegistryFixture f;
    auto leaving = std::make_shared<RecordingEditor>();
    auto staying = std::make_shared<RecordingEditor>();
    f.queue->registerEditor(staying, QStringLiteral("T"));
    f.queue->registerEditor(leaving, QStringLiteral("T"));
    const QUuid id = f.drop();
    leaving->current = {QStringLiteral("a"), {{id, 1, 1}}};

    // The editor that stays was registered first, so it is not the latest one, but it still gets
    // the snapshot directly and no stash is made.
    f.queue->unregisterEditor(leaving, QStringLiteral("T"));
    EXPECT_EQ(staying->restored, (QList<NotesFileAnchorSnapshot>{{QStringLiteral("a"), {{id, 1, 1}}}}));
    EXPECT_TRUE(f.queue->stashed().empty());
}

TEST(NoteFileEditorRegistry, AStashGoesWhenItsLastUploadFinishes)
{
    RegistryFixture f;
    auto editor = std::make_shared<RecordingEditor>();
    f.queue->registerEditor(editor, QStringLiteral("T"));
    const QUuid first = f.drop();
    const QUuid second = f.drop();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 2; }));
    editor->current = {QStringLiteral("a"), {{first, 0, 1}, {second, 0, 2}}};
    f.queue->unregisterEditor(editor, QStringLiteral("T"));

    // Opens the gate of the first upload alone. It finishes normally, and its line goes to the
    // note because no editor is registered any more.
    f.held.held[0]->gate.cancel();
    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->uploads().size() == 1; }));
    EXPECT_EQ(f.appended.size(), 1);
    // The finished upload's anchor has left the stash, while the anchor of the one still held
    // remains.
    EXPECT_EQ(f.queue->stashed().at(QStringLiteral("T")).anchors, (QList<NotesFileAnchor>{{second, 0, 2}}));

    // Dismissing counts as an end too: the last pending anchor goes, and the stash entry goes with
    // it.
    f.queue->dismiss(second);
    EXPECT_TRUE(f.queue->stashed().empty());
}

TEST(NoteFileUploadStatus, FractionWeighsEachUploadBySize)
{
    RegistryFixture f;
    const QString small = f.writeFile(QStringLiteral("small.txt"), QByteArray(100, 's'));
    const QString large = f.writeFile(QStringLiteral("large.txt"), QByteArray(300, 'l'));
    const auto ids = f.queue->receive(
        {NotesIncomingFile::file(small), NotesIncomingFile::file(large)}, QStringLiteral("T"));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 2; }));
    f.held.held[0]->progress(1.0);
    // A progress report takes effect through the event loop, so the test waits for it before it
    // reads the status.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->progress().contains(ids[0]); }));

    const NoteFileUploads::Status status = f.queue->status(QStringLiteral("T"));
    // The 100 bytes of the small file are done and the 300 of the large one are not, which gives
    // 100 / 400 = 0.25. A plain average of the two files would give 0.5.
    EXPECT_DOUBLE_EQ(status.fraction, 0.25);
    EXPECT_EQ(status.uploadingText, QStringLiteral("Uploading 2 files"));
    EXPECT_TRUE(status.failures.isEmpty());
    EXPECT_FALSE(status.isEmpty());
}

TEST(NoteFileUploadStatus, AnEmptyFileWeighsLikeOneByte)
{
    RegistryFixture f;
    const QString empty = f.writeFile(QStringLiteral("empty.txt"), "");
    const QString one = f.writeFile(QStringLiteral("one.txt"), "1");
    const auto ids = f.queue->receive({NotesIncomingFile::file(empty), NotesIncomingFile::file(one)}, QStringLiteral("T"));
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 2; }));
    // The real size stays 0; the one byte is counted only when the fraction is worked out.
    EXPECT_EQ(f.queue->uploads()[0].byteCount, 0);
    f.held.held[0]->progress(0.5);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.queue->progress().contains(ids[0]); }));
    // Both files weigh 1, so half of the first gives 0.5 / 2 = 0.25. With a weight of 0 the empty
    // file's progress would not show at all.
    EXPECT_DOUBLE_EQ(f.queue->status(QStringLiteral("T")).fraction, 0.25);
}

TEST(NoteFileUploadStatus, OnlyFailuresOrNothingAtAll)
{
    RegistryFixture f;
    EXPECT_TRUE(f.queue->status(QStringLiteral("T")).isEmpty());
    EXPECT_FALSE(f.queue->hasStatus(QStringLiteral("T")));

    const QString photo = f.writeFile(QStringLiteral("photo.png"), "png");
    const QUuid id = f.queue->receive({NotesIncomingFile::file(photo)}, QStringLiteral("T")).at(0);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.held.held.size() == 1; }));
    f.held.fail(std::make_exception_ptr(APIError::serverError(502)));
    f.held.releaseAll();
    ASSERT_TRUE(f.settle());

    const NoteFileUploads::Status status = f.queue->status(QStringLiteral("T"));
    // A failed upload is not counted as uploading, so there is no text and no fraction. The status
    // still is not empty, because the failure has to be shown.
    EXPECT_EQ(status.uploadingText, std::nullopt);
    EXPECT_EQ(status.fraction, 0.0);
    EXPECT_EQ(status.failures, (QList<NoteFileUploads::Status::Failure>{
                                   {id, QStringLiteral("photo.png"), QStringLiteral("photo.png didn't upload.")}}));
    EXPECT_FALSE(status.isEmpty());
    EXPECT_TRUE(f.queue->hasStatus(QStringLiteral("T")));
    EXPECT_FALSE(f.queue->hasStatus(QStringLiteral("other")));
}
