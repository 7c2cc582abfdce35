/*
 * Exercises the queue of pending writes and acks that is kept in a JSON file: when it saves, what
 * it reads back, and what becomes of a file it can't use. Each test has its own folder and looks
 * at the result from two sides, through the queue in memory and through the file, either as raw
 * JSON from onDisk() or by opening another ThingsWriteQueue on the same path. Warnings arrive
 * through a handler shared by the whole process, so the fixture installs it before each test and
 * takes it away afterwards.
 */
#include "things/ThingsWriteQueue.h"

#include "support/MomentClock.h"
#include "support/TestDatabase.h"
#include "things/AppLoggerProxy.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace wendril {
namespace {

using Action = WriteQueueItem::Action;

// Declaration order matters here: ticking is initialised from clock and path from folder, so each
// must come after the member it needs.
class ThingsWriteQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        AppLoggerProxy::setWarnHandler([this](const QString& text) { warnings.append(text); });
    }
    // The handler holds a pointer to this fixture, so it has to go before the fixture does.
    // Otherwise a later warning would append to a destroyed list.
    void TearDown() override { AppLoggerProxy::setWarnHandler({}); }

    // A missing or malformed file gives an empty object, so lookups yield zeros and empty texts,
    // and a test fails on its expectations instead of crashing.
    QJsonObject onDisk() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void write(const QByteArray& bytes) const
    {
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the calling test. The bytes reach the disk
        // when the QFile is destroyed at the end, before the caller opens a queue.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The 250 milliseconds are there to be dropped: the stored timestamp is expected as 10:00:05Z.
    QDateTime clock = QDateTime(QDate(2025, 3, 4), QTime(10, 0, 5, 250), QTimeZone::utc());
    test::MomentClock ticking{clock};
    test::TemporaryFolder folder;
    QString path = folder.filePath(QStringLiteral("things-write-queue.json"));
    QStringList warnings;
};

TEST_F(ThingsWriteQueueTest, ANewQueueIsEmptyAndTheFirstChangeCreatesTheFile)
{
    ThingsWriteQueue queue(path, ticking);
    EXPECT_EQ(queue.length(), 0);
    EXPECT_TRUE(queue.pendingAcks().isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    queue.enqueue(Action::Complete, R"({"uuid":"A"})");
    ASSERT_TRUE(QFile::exists(path));
    const QJsonObject file = onDisk();
    EXPECT_EQ(file.value("schema_version").toInt(), 1);
    const QJsonObject item = file.value("items").toArray().at(0).toObject();
    EXPECT_EQ(item.value("action").toString(), QStringLiteral("complete"));
    EXPECT_EQ(item.value("timestamp").toString(), QStringLiteral("2025-03-04T10:00:05Z"));
    EXPECT_EQ(QByteArray::fromBase64(item.value("payload").toString().toLatin1()), QByteArray(R"({"uuid":"A"})"));
    // An id equal to its own upper-case form and 36 characters long fits a UUID without braces: 32
    // hex digits and four hyphens.
    EXPECT_EQ(item.value("id").toString(), item.value("id").toString().toUpper());
    EXPECT_EQ(item.value("id").toString().size(), 36);
}

TEST_F(ThingsWriteQueueTest, KeepsTheNewest500)
{
    ThingsWriteQueue queue(path, ticking);
    // One item over the limit: "1" falls out, so the front is "2" and the back "501". Dropping the
    // newest instead would leave "1" to "500".
    for (int i = 1; i <= 501; ++i)
        queue.enqueue(Action::Complete, QByteArray::number(i));
    EXPECT_EQ(queue.length(), 500);
    const std::vector<WriteQueueItem> items = queue.items();
    EXPECT_EQ(items.front().payload, QByteArray("2"));
    EXPECT_EQ(items.back().payload, QByteArray("501"));
    ThingsWriteQueue reloaded(path, ticking);
    EXPECT_EQ(reloaded.length(), 500);
}

TEST_F(ThingsWriteQueueTest, AcksKeepOrderWithoutRepeats)
{
    ThingsWriteQueue queue(path, ticking);
    queue.addAcks({"a", "b"});
    queue.addAcks({"b", "c"});
    EXPECT_EQ(queue.pendingAcks(), (QStringList{"a", "b", "c"}));
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // With the file gone, a save would show up as a new file. The acks outlive it in the queue, so
    // the next real removal writes b and c afresh; "x" was never owed and is ignored.
    QFile::remove(path);
    queue.removeAcks({});
    EXPECT_FALSE(QFile::exists(path));  // an empty removal writes nothing
    queue.removeAcks({"a", "x"});
    EXPECT_EQ(queue.pendingAcks(), (QStringList{"b", "c"}));
    EXPECT_EQ(ThingsWriteQueue(path, ticking).pendingAcks(), (QStringList{"b", "c"}));
    EXPECT_FALSE(before.isEmpty());
}

TEST_F(ThingsWriteQueueTest, InstructionsQueueOneItemPerEntryInListOrder)
{
    ThingsWriteQueue queue(path, ticking);
    WriteInstruction instruction;
    WriteInstructionUpdate update;
    update.uuid = QStringLiteral("B");
    update.title = QStringLiteral("New");
    instruction.update = {update};
    instruction.complete = {QStringLiteral("A")};
    queue.enqueueInstructions(instruction);
    const std::vector<WriteQueueItem> items = queue.items();
    ASSERT_EQ(items.size(), 2u);
    // The update was assigned first but the completion is queued first, so the order comes from
    // the kind of entry and not from the order of assignment.
    EXPECT_EQ(items[0].action, Action::Complete);
    const QJsonObject uuidOnly = QJsonDocument::fromJson(items[0].payload).object();
    EXPECT_EQ(uuidOnly.keys(), QStringList{"uuid"});
    EXPECT_EQ(uuidOnly.value("uuid").toString(), QStringLiteral("A"));
    EXPECT_EQ(items[1].action, Action::Update);
    EXPECT_EQ(WriteInstructionUpdate::fromJson(QJsonDocument::fromJson(items[1].payload).object()), update);
}

TEST_F(ThingsWriteQueueTest, AnItemWrittenLeavesTheFileAndTheRestKeepTheirOrderAndTheAcks)
{
    ThingsWriteQueue queue(path, ticking);
    queue.enqueue(Action::Complete, "1");
    queue.enqueue(Action::UpdateProject, "2");
    queue.enqueue(Action::Delete, "3");
    queue.addAcks({"a"});
    const QString first = queue.items().front().id;
    // Items and acks share one file, so a removal rewrites both. The checks below cover memory and
    // disk, as well as the ack that must survive.
    queue.removeAll([&](const WriteQueueItem& item) { return item.id == first; });
    const QJsonArray stored = onDisk().value("items").toArray();
    ASSERT_EQ(stored.size(), 2);
    ASSERT_EQ(queue.length(), 2);
    EXPECT_EQ(queue.items()[0].payload, QByteArray("2"));
    EXPECT_EQ(queue.items()[1].payload, QByteArray("3"));
    EXPECT_EQ(onDisk().value("write_back_acks").toArray().size(), 1);
}

TEST_F(ThingsWriteQueueTest, ANewerFileIsKeptAsideBeforeTheNextSave)
{
    const QByteArray newer = R"({"schema_version":2,"items":[],"write_back_acks":["z"]})";
    write(newer);
    ThingsWriteQueue queue(path, ticking);
    EXPECT_EQ(queue.length(), 0);
    EXPECT_TRUE(queue.pendingAcks().isEmpty());
    // The first change writes a version 1 file over the path. The newer file has to be moved away
    // byte for byte before that, or its ack "z", which this queue doesn't take in, would be lost.
    queue.enqueue(Action::UpdateProject, "{}");
    EXPECT_EQ(onDisk().value("schema_version").toInt(), 1);
    QFile aside(path + QStringLiteral(".version-2"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), newer);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("ThingsWriteQueue: kept the newer queue file as ")));
}

TEST_F(ThingsWriteQueueTest, AnUnreadableFileIsKeptAsideAndAcksStay)
{
    write("{not json");
    ThingsWriteQueue queue(path, ticking);
    queue.addAcks({"a"});
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".unreadable")));
    EXPECT_EQ(ThingsWriteQueue(path, ticking).pendingAcks(), QStringList{"a"});
    // Only the first save after loading moves a file aside.
    queue.addAcks({"b"});
    // The two files are the queue itself and the .unreadable one.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

// Two queues over one file (a bridge replaced while the old one's replay
// still writes). The folder goes while the first queues P2, so its save
// fails; it is back when the second queues P9 and owes "b". The first
// queue's next change keeps what the second saved, with P2 in the order the
// two were asked for.
TEST_F(ThingsWriteQueueTest, AQueueWhoseSaveFailedKeepsWhatAnotherSavedMeanwhile)
{
    const QString queueFolder = folder.filePath(QStringLiteral("queue"));
    const QString away = folder.filePath(QStringLiteral("away"));
    ASSERT_TRUE(QDir().mkpath(queueFolder));
    const QString file = QDir(queueFolder).filePath(QStringLiteral("things-write-queue.json"));
    // Opens a new queue on each call, so the result is what the file holds and not what first or
    // second remember.
    const auto payloads = [&file, this] {
        QList<QByteArray> stored;
        for (const WriteQueueItem& item : ThingsWriteQueue(file, ticking).items())
            stored << item.payload;
        return stored;
    };
    ThingsWriteQueue first(file, ticking);
    ThingsWriteQueue second(file, ticking);
    first.addAcks({"a"});

    // Renaming the folder makes saves fail without losing the file: it comes back below with the
    // ack "a" still in it.
    ASSERT_TRUE(QDir().rename(queueFolder, away));
    first.enqueue(Action::UpdateProject, "P2");
    first.addAcks({"c"});
    first.removeAcks({"a"});
    ASSERT_FALSE(QFile::exists(file));
    ASSERT_TRUE(QDir().rename(away, queueFolder));

    // The clock moves on a minute before each of the next two items, from 10:00:05 to 10:01:05 and
    // then 10:02:05, so P2, P9 and P5 are asked for at distinct times.
    clock = clock.addSecs(60);
    second.enqueue(Action::UpdateProject, "P9");
    second.addAcks({"b"});
    // P2 is still missing because only the first queue's memory holds it.
    EXPECT_EQ(payloads(), QList<QByteArray>{"P9"});

    clock = clock.addSecs(60);
    first.enqueue(Action::Complete, "P5");
    EXPECT_EQ(payloads(), (QList<QByteArray>{"P2", "P9", "P5"}));
    // The file held a and b after the second queue's save. The first queue's pending changes take
    // a out and put c in, which leaves b and c.
    EXPECT_EQ(ThingsWriteQueue(file, ticking).pendingAcks(), (QStringList{"b", "c"}))
        << "the first queue's removal of a and addition of c, over the second's b";
    EXPECT_EQ(second.length(), 3);

    // Saved again, the first queue reads the file as every queue does: an
    // item the second one wrote and removed stays gone.
    const QString p9 = second.items()[1].id;
    // The first queue has saved since, so it owes the file nothing. If it wrote back its own
    // remembered list instead, P9 would return with the next ack.
    second.removeAll([&](const WriteQueueItem& item) { return item.id == p9; });
    first.addAcks({"d"});
    EXPECT_EQ(payloads(), (QList<QByteArray>{"P2", "P5"}));
}

}  // namespace
}  // namespace wendril
