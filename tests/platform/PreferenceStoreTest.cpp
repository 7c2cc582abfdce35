/*
 * Checks what preference stores promise and how the file store treats its file. The first half
 * runs the same tests against a memory store and two kinds of file store, writing through one
 * instance and reading through another that has nothing but the file to go by. The second half
 * lets two file stores share one path, as two programs would, and covers lost writes, stale reads,
 * corrupt content and places that cannot be written. Several tests look at the raw JSON as well,
 * since its form is shared between the programs.
 */
#include "platform/AppEnvironment.h"
#include "platform/FilePreferenceStore.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace wendril {
namespace {

// A file that cannot be opened reads as empty, so a comparison with expected content fails instead
// of stopping the test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failure here ends the helper but not the calling
// test. The file is flushed and closed when it goes out of scope, before the caller reads it.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Text that is not a JSON object gives an empty object.
QJsonObject fileObject(const QString& path)
{
    return QJsonDocument::fromJson(readAll(path)).object();
}

// Collects the preference store's warnings while it lives, instead of
// printing them; other messages go on as before.
class CapturedWarnings {
public:
    // Qt takes a plain function as its handler, so what it collects has to be static. For that
    // reason just one instance may live at a time: a second would remember collect as the previous
    // handler, and collect would then call itself. Clearing the list keeps an earlier test's
    // warnings out of this one.
    CapturedWarnings()
    {
        std::lock_guard lock(mutex());
        messages().clear();
        previous() = qInstallMessageHandler(&collect);
    }
    ~CapturedWarnings() { qInstallMessageHandler(previous()); }

    // Joined into one text so that tests can search it for a path or key without knowing which
    // message holds it. The lock is there because messages may arrive from other threads.
    QString all() const
    {
        std::lock_guard lock(mutex());
        return messages().join(QLatin1Char('\n'));
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static QStringList& messages()
    {
        static QStringList instance;
        return instance;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler instance = nullptr;
        return instance;
    }
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Both the level and the category must match. If the store logged under another category
        // name, nothing would be collected and the tests that look for warnings would fail.
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("wendril.core.preferences")) {
            std::lock_guard lock(mutex());
            messages().append(message);
        } else if (previous()) {
            // Called without holding the mutex, which is taken only in the branch above.
            previous()(type, context, message);
        }
    }
};

// ---------------------------------------------------------------------------
// What every store promises, run against the memory store and, through a
// fresh instance that reads the file written by another, the file store.

class PreferenceStoreContract : public ::testing::TestWithParam<const char*> {
protected:
    // Any parameter other than memory means a file store, and refresh() treats any but
    // file_read_once as reading each time. A new parameter name therefore needs a look at both.
    bool isFileStore() const { return QLatin1String(GetParam()) != QLatin1String("memory"); }
    FilePreferenceStore::Refresh refresh() const
    {
        return QLatin1String(GetParam()) == QLatin1String("file_read_once") ? FilePreferenceStore::Refresh::AtStartOnly
                                                                            : FilePreferenceStore::Refresh::OnEachRead;
    }
    QString path() const { return folder_.filePath(QStringLiteral("prefs.json")); }

    // Made on first use and then kept, so writes within a test go through one instance.
    PreferenceStore& store()
    {
        if (!store_) {
            if (isFileStore())
                store_ = std::make_unique<FilePreferenceStore>(path(), refresh());
            else
                store_ = std::make_unique<MemoryPreferenceStore>();
        }
        return *store_;
    }

    // What a later launch (or the other program) sees.
    PreferenceStore& reopened()
    {
        // A memory store has nothing to reopen, so the writing instance is read back.
        if (!isFileStore())
            return store();
        // Replaces the instance made by the last call, so a reference from an earlier reopened()
        // must not be used after this.
        reopened_ = std::make_unique<FilePreferenceStore>(path(), refresh());
        return *reopened_;
    }

private:
    // Declared before the stores so that it is destroyed after them, when nothing uses the file
    // any more.
    test::TemporaryFolder folder_;
    std::unique_ptr<PreferenceStore> store_;
    std::unique_ptr<PreferenceStore> reopened_;
};

TEST_P(PreferenceStoreContract, ValuesKeepTheirType)
{
    struct Case {
        const char* key;
        QVariant stored;
        // May differ from the stored type: an int 18 and an unsigned 5 both come back as LongLong.
        QMetaType::Type readType;
        QVariant read;
    };
    const qint64 maxInteger = std::numeric_limits<qint64>::max();
    const qint64 minInteger = std::numeric_limits<qint64>::min();
    // The rows aim at what JSON tends to lose. A whole double such as 2.0 must not turn into an
    // integer, and infinity has no JSON number. 9007199254740993 is 2^53 + 1, which a double would
    // round to 9007199254740992. The texts true and 7 must stay texts, and an empty list differs
    // from a list with one empty string.
    const Case cases[] = {
        // A consent switched off must read back as a Bool, or it reads as the
        // default (on).
        {"settings.shareAnalytics", false, QMetaType::Bool, false},
        {"flag.on", true, QMetaType::Bool, true},
        {"text.true", QStringLiteral("true"), QMetaType::QString, QStringLiteral("true")},
        {"text.number", QStringLiteral("7"), QMetaType::QString, QStringLiteral("7")},
        {"text.empty", QString(), QMetaType::QString, QString()},
        {"text.unicode", QStringLiteral("Zoë \"quoted\"\n\tüñí 日本"), QMetaType::QString,
            QStringLiteral("Zoë \"quoted\"\n\tüñí 日本")},
        {"settings.wrapUpHour", 18, QMetaType::LongLong, qint64(18)},
        {"int.unsigned", 5u, QMetaType::LongLong, qint64(5)},
        {"int.negative", qint64(-3), QMetaType::LongLong, qint64(-3)},
        {"int.max", maxInteger, QMetaType::LongLong, maxInteger},
        {"int.min", minInteger, QMetaType::LongLong, minInteger},
        {"int.beyondDoublePrecision", qint64(9007199254740993), QMetaType::LongLong, qint64(9007199254740993)},
        {"double.whole", 2.0, QMetaType::Double, 2.0},
        {"double.zero", 0.0, QMetaType::Double, 0.0},
        {"double.fraction", 0.1, QMetaType::Double, 0.1},
        {"double.large", 1e300, QMetaType::Double, 1e300},
        {"double.negative", -2.5, QMetaType::Double, -2.5},
        {"double.infinite", -std::numeric_limits<double>::infinity(), QMetaType::Double,
            -std::numeric_limits<double>::infinity()},
        {"list.ids", QStringList{QStringLiteral("a1"), QStringLiteral("b2")}, QMetaType::QStringList,
            QStringList{QStringLiteral("a1"), QStringLiteral("b2")}},
        {"list.empty", QStringList(), QMetaType::QStringList, QStringList()},
        {"list.emptyString", QStringList{QString()}, QMetaType::QStringList, QStringList{QString()}},
        // A data value, such as the bytes of a JSON text, stays data.
        {"settings.skillSources", QByteArray("[{\"path\":\"/s\"}]"), QMetaType::QByteArray,
            QByteArray("[{\"path\":\"/s\"}]")},
        {"data.binary", QByteArray("\0\xff\n", 3), QMetaType::QByteArray, QByteArray("\0\xff\n", 3)},
        {"data.empty", QByteArray(), QMetaType::QByteArray, QByteArray()},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(store().setValue(QString::fromLatin1(c.key), c.stored)) << c.key;

    PreferenceStore& reader = reopened();
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        const QVariant value = reader.value(key);
        // The type is checked on its own because QVariant converts between numbers when comparing,
        // so 2 read for 2.0 would pass the next line.
        EXPECT_EQ(value.metaType().id(), int(c.readType)) << c.key << " read as " << value.metaType().name();
        EXPECT_EQ(value, c.read) << c.key;
        // The typed readers do not convert: the text true is no boolean and the text 7 no integer.
        // number() is the exception, taking an integer as well as a double.
        EXPECT_EQ(reader.boolean(key).has_value(), c.readType == QMetaType::Bool) << c.key;
        EXPECT_EQ(reader.string(key).has_value(), c.readType == QMetaType::QString) << c.key;
        EXPECT_EQ(reader.integer(key).has_value(), c.readType == QMetaType::LongLong) << c.key;
        EXPECT_EQ(reader.stringList(key).has_value(), c.readType == QMetaType::QStringList) << c.key;
        EXPECT_EQ(reader.number(key).has_value(), c.readType == QMetaType::LongLong || c.readType == QMetaType::Double)
            << c.key;
    }
    // A stored false must come back as a value that is false. An absent value would not equal
    // false here, so the two cannot be confused.
    EXPECT_EQ(reader.boolean(QStringLiteral("settings.shareAnalytics")), false);
    EXPECT_EQ(reader.number(QStringLiteral("settings.wrapUpHour")), 18.0);
}

// Kept out of the table above because NaN is not equal to itself; it has to be tested with isnan.
TEST_P(PreferenceStoreContract, NotANumberSurvives)
{
    ASSERT_TRUE(store().setValue(QStringLiteral("ratio"), std::numeric_limits<double>::quiet_NaN()));
    const std::optional<double> read = reopened().number(QStringLiteral("ratio"));
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(std::isnan(*read));
}

// A refusal is reported by the result and must leave the old value in place, not remove it. A
// float is refused although a double is accepted, and so is a list of anything but strings, which
// arrives as a QVariantList.
TEST_P(PreferenceStoreContract, UnsupportedTypesAreRefusedAndKeepTheStoredValue)
{
    const QString key = QStringLiteral("sidebar.selection");
    ASSERT_TRUE(store().setValue(key, QStringLiteral("today")));
    const QVariant refused[] = {
        QVariant(),
        QVariant(QDate(2026, 3, 5)),
        QVariant(QVariantMap{{QStringLiteral("a"), 1}}),
        QVariant(QVariantList{1, 2}),
        QVariant(1.5f),
    };
    for (const QVariant& value : refused)
        EXPECT_FALSE(store().setValue(key, value)) << value.metaType().name();
    EXPECT_EQ(reopened().string(key), QStringLiteral("today"));
}

TEST_P(PreferenceStoreContract, ReplacingAndRemovingAValue)
{
    ASSERT_TRUE(store().setValue(QStringLiteral("mode"), true));
    // The new value has another type than the old one, so the type must be replaced along with it.
    ASSERT_TRUE(store().setValue(QStringLiteral("mode"), QStringLiteral("compact")));
    ASSERT_TRUE(store().setValue(QStringLiteral("kept"), 1));
    EXPECT_EQ(reopened().value(QStringLiteral("mode")), QVariant(QStringLiteral("compact")));

    store().remove(QStringLiteral("mode"));
    // Removing a key that was never stored has no effect, and the other keys survive.
    store().remove(QStringLiteral("never.stored"));
    PreferenceStore& reader = reopened();
    EXPECT_FALSE(reader.contains(QStringLiteral("mode")));
    EXPECT_FALSE(reader.value(QStringLiteral("mode")).isValid());
    EXPECT_EQ(reader.integer(QStringLiteral("kept")), 1);
}

TEST_P(PreferenceStoreContract, KeysAreKeptExactlyAsGiven)
{
    const char* keys[] = {"settings.wrapUpHour", "wendril.lastAuthenticatedUserId", "sidebar.selection", "a/b",
        "/leading", "trailing/", "a//b", "a\\b", "Case", "case", " spaced ", ""};
    // The running number is the stored value, so two keys treated as one, such as Case and case or
    // a/b and a//b, would show up as a wrong number. The empty key is a key like the others.
    int index = 0;
    for (const char* key : keys)
        ASSERT_TRUE(store().setValue(QString::fromLatin1(key), index++)) << key;
    PreferenceStore& reader = reopened();
    index = 0;
    for (const char* key : keys)
        EXPECT_EQ(reader.integer(QString::fromLatin1(key)), index++) << key;
    // Dots and slashes do not form groups, so the part in front of one is not a key itself.
    EXPECT_FALSE(reader.contains(QStringLiteral("settings")));
    EXPECT_FALSE(reader.contains(QStringLiteral("a")));
}

// The parameter is also the name shown for the test, so it must keep to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreContract, ::testing::Values("memory", "file", "file_read_once"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---------------------------------------------------------------------------
// The file itself, shared by the application and wendril-mcp.

class FilePreferenceStoreTest : public ::testing::Test {
protected:
    // Nothing exists at this path until a test writes there.
    QString path() const { return folder_.filePath(QStringLiteral("prefs.json")); }
    test::TemporaryFolder folder_;
};

TEST_F(FilePreferenceStoreTest, DefaultPathIsTheBundlesFileInTheConfigurationFolder)
{
    const QString bundle = AppEnvironments::bundleIdentifier(AppEnvironment::Development);
    // The generic configuration folder has no application name in it, so two programs given the
    // same bundle identifier arrive at the same file.
    EXPECT_EQ(FilePreferenceStore::defaultPath(bundle),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/com.wendril.deskapp.dev.json"));
}

TEST_F(FilePreferenceStoreTest, FileIsAFlatOwnerOnlyObject)
{
    const QString nested = folder_.filePath(QStringLiteral("not/yet/there/prefs.json"));
    // Creating a store writes nothing. The first setValue makes the absent folders and the file.
    FilePreferenceStore store(nested);
    EXPECT_FALSE(QFile::exists(nested));
    ASSERT_TRUE(store.setValue(QStringLiteral("settings.wrapUpHour"), 18));
    ASSERT_TRUE(store.setValue(QStringLiteral("ratio"), 2.0));

    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(nested).constData(), &status), 0);
    // Reading and writing for the owner and nothing for anyone else; the mask removes the file
    // type bits.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // Dotted keys sit at the top level, not in groups.
    const QJsonObject object = fileObject(nested);
    // QJsonObject lists its keys sorted, so the order in which they were written does not matter.
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("ratio"), QStringLiteral("settings.wrapUpHour")}));
    EXPECT_EQ(object.value(QStringLiteral("settings.wrapUpHour")).toInteger(), 18);
    // The lock used for writing must not stay behind next to the file.
    EXPECT_FALSE(QFile::exists(nested + QStringLiteral(".lock")));
}

TEST_F(FilePreferenceStoreTest, SecondStoreSeesTheFirstOnesWrites)
{
    FilePreferenceStore app(path());
    FilePreferenceStore server(path());
    ASSERT_TRUE(app.setValue(QStringLiteral("things.writeBackVersion"), 2));
    server.sync();
    EXPECT_EQ(server.integer(QStringLiteral("things.writeBackVersion")), 2);

    // Replacements of the same size are noticed without an explicit sync,
    // even when the file system gives them the same time stamp (it keeps
    // only a few milliseconds' precision).
    const QDateTime sameTime = QDateTime::currentDateTimeUtc().addSecs(-60);
    // The values 3 to 9 have one digit each, so the file keeps its size, and the time stamp is
    // forced to be equal as well. A store that compared just size and time would go on returning
    // the old version.
    for (int version = 3; version <= 9; ++version) {
        ASSERT_TRUE(app.setValue(QStringLiteral("things.writeBackVersion"), version));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(file.setFileTime(sameTime, QFileDevice::FileModificationTime));
        file.close();
        EXPECT_EQ(server.integer(QStringLiteral("things.writeBackVersion")), version);
    }
    // The other store must notice a removal just like a changed value.
    app.remove(QStringLiteral("things.writeBackVersion"));
    EXPECT_FALSE(server.contains(QStringLiteral("things.writeBackVersion")));

    // A file deleted by hand means no preferences.
    ASSERT_TRUE(app.setValue(QStringLiteral("k"), true));
    ASSERT_TRUE(QFile::remove(path()));
    EXPECT_FALSE(server.contains(QStringLiteral("k")));
}

// A store read once keeps what the file held when it was made, whatever
// another store writes later or wherever the file goes; its own writes
// still keep the other store's keys.
TEST_F(FilePreferenceStoreTest, StoreReadOnceSeesOnlyTheFileItStartedWithAndItsOwnWrites)
{
    FilePreferenceStore app(path());
    ASSERT_TRUE(app.setValue(QStringLiteral("things.writeBackVersion"), 2));
    // The file is read here, on construction, so this store holds version 2 before anyone asks for
    // it.
    FilePreferenceStore server(path(), FilePreferenceStore::Refresh::AtStartOnly);
    EXPECT_EQ(server.integer(QStringLiteral("things.writeBackVersion")), 2);

    ASSERT_TRUE(app.setValue(QStringLiteral("things.writeBackVersion"), 3));
    ASSERT_TRUE(app.setValue(QStringLiteral("other"), true));
    EXPECT_EQ(server.integer(QStringLiteral("things.writeBackVersion")), 2);
    EXPECT_FALSE(server.contains(QStringLiteral("other")));
    // An explicit sync is the one way for this store to take in what the other has written.
    server.sync();
    EXPECT_EQ(server.integer(QStringLiteral("things.writeBackVersion")), 3);

    // Its write starts from the file as it is now, so the app's key other is still there
    // afterwards.
    ASSERT_TRUE(server.setValue(QStringLiteral("own"), 7));
    EXPECT_EQ(server.integer(QStringLiteral("own")), 7);
    EXPECT_EQ(app.boolean(QStringLiteral("other")), true);
    EXPECT_EQ(app.integer(QStringLiteral("own")), 7);

    ASSERT_TRUE(QFile::remove(path()));
    // With the file gone this store answers from memory, while the app's store looks at the file
    // again and finds nothing.
    EXPECT_EQ(server.integer(QStringLiteral("own")), 7);
    EXPECT_FALSE(app.contains(QStringLiteral("own")));
}

TEST_F(FilePreferenceStoreTest, WritesOfTwoStoresAreBothKept)
{
    FilePreferenceStore app(path());
    FilePreferenceStore server(path());
    ASSERT_TRUE(app.setValue(QStringLiteral("from.app"), 1));
    // The server has not read the app's key, yet its write must not drop it.
    ASSERT_TRUE(server.setValue(QStringLiteral("from.server"), 2));
    // The same in the other direction: the app must keep the key that the server wrote after the
    // app's first write.
    ASSERT_TRUE(app.setValue(QStringLiteral("from.app.again"), 3));

    FilePreferenceStore later(path());
    EXPECT_EQ(later.integer(QStringLiteral("from.app")), 1);
    EXPECT_EQ(later.integer(QStringLiteral("from.server")), 2);
    EXPECT_EQ(later.integer(QStringLiteral("from.app.again")), 3);
}

// A write reads the file, changes a key and replaces the file. If two writers overlapped, the
// later one would put back a version without the other's key; the 16 keys at the end show that
// they take turns.
TEST_F(FilePreferenceStoreTest, ConcurrentWritersLoseNothing)
{
    constexpr int writesEach = 8;
    auto writer = [this](const QString& prefix) {
        // Each thread has a store of its own, so they meet only at the file, as two programs do.
        FilePreferenceStore store(path());
        for (int i = 0; i < writesEach; ++i)
            EXPECT_TRUE(store.setValue(prefix + QString::number(i), i));
    };
    std::thread first(writer, QStringLiteral("first."));
    std::thread second(writer, QStringLiteral("second."));
    // Both threads must end before the file is checked and before the fixture they point to is
    // gone.
    first.join();
    second.join();

    FilePreferenceStore later(path());
    for (int i = 0; i < writesEach; ++i) {
        EXPECT_EQ(later.integer(QStringLiteral("first.") + QString::number(i)), i);
        EXPECT_EQ(later.integer(QStringLiteral("second.") + QString::number(i)), i);
    }
}

TEST_F(FilePreferenceStoreTest, UnsignedBeyondTheIntegerRangeIsRefused)
{
    FilePreferenceStore store(path());
    // Stored as a signed 64-bit integer this would turn into another number. A small unsigned
    // value such as 5 fits and is accepted. The refusal comes before anything touches the disk, so
    // there is no file.
    EXPECT_FALSE(store.setValue(QStringLiteral("big"), std::numeric_limits<quint64>::max()));
    EXPECT_FALSE(store.contains(QStringLiteral("big")));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(FilePreferenceStoreTest, CorruptFileIsReportedAndKeptAside)
{
    // An object cut off in the middle, two valid JSON texts that are not objects, and bytes that
    // are no JSON at all.
    const QByteArray corruptContents[] = {"{\"settings.wrapUpHour\": 18,", "[1, 2]", "\"text\"", "\xff\xfe{}"};
    for (const QByteArray& bad : corruptContents) {
        // A new folder for each content, or the copy set aside in one round would already be there
        // in the next.
        test::TemporaryFolder folder;
        const QString file = folder.filePath(QStringLiteral("prefs.json"));
        writeAll(file, bad);

        // Installed before the store is made, so a warning given during construction is caught
        // too.
        CapturedWarnings warnings;
        FilePreferenceStore store(file);
        EXPECT_FALSE(store.contains(QStringLiteral("settings.wrapUpHour"))) << bad.constData();
        EXPECT_TRUE(warnings.all().contains(file)) << warnings.all().toStdString();
        // Reading alone leaves the file as it is.
        EXPECT_EQ(readAll(file), bad);

        // The first write moves the bad file aside and starts a new one, which holds just the new
        // key because there were no earlier good values.
        ASSERT_TRUE(store.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("inbox")));
        EXPECT_EQ(readAll(file + QStringLiteral(".corrupt")), bad);
        EXPECT_EQ(fileObject(file),
            (QJsonObject{{QStringLiteral("sidebar.selection"), QStringLiteral("inbox")}}));
        EXPECT_TRUE(warnings.all().contains(file + QStringLiteral(".corrupt"))) << warnings.all().toStdString();
    }
}

TEST_F(FilePreferenceStoreTest, CorruptionAfterAGoodReadKeepsTheValuesReadBefore)
{
    FilePreferenceStore store(path());
    ASSERT_TRUE(store.setValue(QStringLiteral("settings.wrapUpHour"), 18));

    writeAll(path(), "garbage one");
    // A file that turns bad does not clear what the store already knows. The next write saves
    // those values again, so the wrap-up hour outlives the damage.
    EXPECT_EQ(store.integer(QStringLiteral("settings.wrapUpHour")), 18);
    ASSERT_TRUE(store.setValue(QStringLiteral("sidebar.selection"), QStringLiteral("today")));
    EXPECT_EQ(readAll(path() + QStringLiteral(".corrupt")), QByteArray("garbage one"));

    // A second bad file does not replace the first one kept aside.
    writeAll(path(), "garbage two");
    // A removal rewrites the file too, and so sets the bad one aside. The name .corrupt is taken,
    // hence .corrupt.1.
    store.remove(QStringLiteral("sidebar.selection"));
    EXPECT_EQ(readAll(path() + QStringLiteral(".corrupt")), QByteArray("garbage one"));
    EXPECT_EQ(readAll(path() + QStringLiteral(".corrupt.1")), QByteArray("garbage two"));

    FilePreferenceStore later(path());
    EXPECT_EQ(later.integer(QStringLiteral("settings.wrapUpHour")), 18);
    EXPECT_FALSE(later.contains(QStringLiteral("sidebar.selection")));
}

TEST_F(FilePreferenceStoreTest, EntriesOfUnknownFormStayInTheFile)
{
    // Valid JSON with entries the store cannot turn into a value: null, a mixed list and an
    // object. The plain 1.5 is readable although no store wrote it.
    writeAll(path(), R"({
        "nothing": null,
        "mixed": [1, "a"],
        "nested": {"x": 1},
        "byHand": 1.5,
        "ok": true
    })");
    CapturedWarnings warnings;
    FilePreferenceStore store(path());
    EXPECT_EQ(store.boolean(QStringLiteral("ok")), true);
    EXPECT_EQ(store.value(QStringLiteral("byHand")), QVariant(1.5));
    // To readers these entries do not exist, yet the write below has to carry them over unchanged.
    for (const char* key : {"nothing", "mixed", "nested"})
        EXPECT_FALSE(store.contains(QString::fromLatin1(key))) << key;
    EXPECT_TRUE(warnings.all().contains(QStringLiteral("\"nested\""))) << warnings.all().toStdString();

    ASSERT_TRUE(store.setValue(QStringLiteral("new"), 1));
    const QJsonObject object = fileObject(path());
    EXPECT_TRUE(object.value(QStringLiteral("nothing")).isNull());
    EXPECT_EQ(object.value(QStringLiteral("nested")), (QJsonObject{{QStringLiteral("x"), 1}}));
    EXPECT_EQ(object.value(QStringLiteral("mixed")).toArray().size(), 2);
    // Unknown entries do not make a file corrupt, so nothing is moved aside.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".corrupt")));
}

TEST_F(FilePreferenceStoreTest, EmptyFileHoldsNoPreferences)
{
    // Blank text is not valid JSON either, but it counts as an empty store and leaves no .corrupt
    // copy.
    writeAll(path(), "  \n");
    FilePreferenceStore store(path());
    ASSERT_TRUE(store.setValue(QStringLiteral("k"), 1));
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".corrupt")));
    EXPECT_EQ(FilePreferenceStore(path()).integer(QStringLiteral("k")), 1);
}

TEST_F(FilePreferenceStoreTest, UnreadableOrUnwritablePlaceFailsWithoutHarm)
{
    // A folder where the file should be cannot be read or replaced (also as
    // root); what is inside it stays.
    ASSERT_TRUE(QDir().mkpath(path()));
    writeAll(path() + QStringLiteral("/inside"), "keep");
    CapturedWarnings warnings;
    FilePreferenceStore store(path());
    EXPECT_FALSE(store.contains(QStringLiteral("k")));
    EXPECT_FALSE(store.setValue(QStringLiteral("k"), 1));
    // remove has no result to report a failure with, so it must return quietly and leave the
    // folder and its content alone.
    store.remove(QStringLiteral("k"));
    EXPECT_EQ(readAll(path() + QStringLiteral("/inside")), QByteArray("keep"));
    EXPECT_TRUE(warnings.all().contains(QStringLiteral("Could not save the preference \"k\"")))
        << warnings.all().toStdString();

    // A file where the folder should be.
    writeAll(folder_.filePath(QStringLiteral("plain")), "x");
    // The parent is a regular file, so the folder cannot be created and the write reports failure
    // instead of replacing it.
    FilePreferenceStore misplaced(folder_.filePath(QStringLiteral("plain/prefs.json")));
    EXPECT_FALSE(misplaced.setValue(QStringLiteral("k"), 1));
}

}  // namespace
}  // namespace wendril
