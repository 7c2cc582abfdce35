/*
 * Runs crash scans over a temporary folder and checks what is sent and what is remembered. The
 * fixture gives each report a chosen modification time, because the scan selects and orders
 * reports by it. The preference store carries the last seen date and the seen names from one scan
 * to the next. A separate breadcrumb file adds the details of an uncaught exception to a report
 * close to it in time. The last test uses the files of a child process that really crashes.
 */
#include "services/CrashReporter.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The header is one JSON line, which write() joins to the body with a newline. A report counts as
// ours by its bundle id; a matching file name alone is not enough.
const QByteArray ours =
    R"({"app_name":"Wendril","bundleID":"com.wendril.deskapp","app_version":"1.4","bug_type":"309"})";
const QByteArray body = R"({"exception":{"type":"EXC_CRASH","signal":"SIGABRT"},"threads":[{"frames":[]}]})";

struct ScanFixture {
    QTemporaryDir folder;
    MemoryPreferenceStore defaults;
    FixedClock clock{test::utc(2026, 3, 20, 12, 0, 0)};
    bool consent = true;
    QList<QJsonObject> sent;

    QString breadcrumb() const { return folder.filePath(CrashReporter::breadcrumbFileName); }

    // A failed ASSERT returns only from this helper, so the calling test runs on.
    void write(const QString& name, const QDateTime& modified, const QByteArray& header = ours)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(header + '\n' + body);
        file.flush();  // a later flush would stamp the time again
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Returns the number of events sent. The list of sent events grows over several scans, so
    // tests clear it in between.
    int scan()
    {
        return CrashReporter::scanAndReport({folder.path(), breadcrumb(), defaults, clock, [this] { return consent; },
            [this](const QString& event, const QJsonObject& properties) {
                EXPECT_EQ(event, QStringLiteral("$exception"));
                sent << properties;
            }});
    }
    QStringList sentNames() const
    {
        QStringList names;
        for (const QJsonObject& event : sent)
            names << event.value("report_name").toString();
        return names;
    }
};

TEST(CrashReporter, WithoutConsentNothingIsSentStoredOrCleared)
{
    ScanFixture f;
    f.consent = false;
    f.write(QStringLiteral("Wendril-1.ips"), f.clock.now().addSecs(-60));
    CrashReporter::writeBreadcrumb(f.breadcrumb(), "E", "r", {}, f.clock.now());
    EXPECT_EQ(f.scan(), 0);
    // A date stored now would move the cutoff past this report, and it could no longer be sent
    // once consent is given.
    EXPECT_FALSE(f.defaults.contains(CrashReporter::lastSeenDateKey));
    EXPECT_TRUE(QFile::exists(f.breadcrumb()));
}

TEST(CrashReporter, TheFirstScanLooksBackSevenDaysAndDrainsFiveAtATime)
{
    ScanFixture f;
    // Eight days old, so outside the first scan's window of seven.
    f.write(QStringLiteral("Wendril-old.ips"), f.clock.now().addDays(-8));
    // Report 1 is 9 hours old and report 8 is 2 hours old, so the numbers run from oldest to
    // newest, the order in which they must be sent.
    for (int i = 1; i <= 8; ++i)
        f.write(QStringLiteral("Wendril-%1.ips").arg(i), f.clock.now().addSecs(-3600 * (10 - i)));
    // Two reports that must not be sent: one with a foreign name, one with a fitting name but a
    // foreign bundle id.
    f.write(QStringLiteral("Other-9.ips"), f.clock.now().addSecs(-60));
    f.write(QStringLiteral("Wendril Dev-foreign.ips"), f.clock.now().addSecs(-30),
        R"({"bundleID":"com.example.other","bug_type":"309"})");

    EXPECT_EQ(f.scan(), 5);
    EXPECT_EQ(f.sentNames(), (QStringList{"Wendril-1.ips", "Wendril-2.ips", "Wendril-3.ips", "Wendril-4.ips",
                                 "Wendril-5.ips"}));
    // The date stops at the fifth report, 10 - 5 = 5 hours ago, and not at the present time.
    // Otherwise reports 6 to 8 would be lost to the next scan.
    EXPECT_EQ(f.defaults.string(CrashReporter::lastSeenDateKey),
        f.clock.now().addSecs(-3600 * 5).toUTC().toString(Qt::ISODateWithMs));

    f.sent.clear();
    EXPECT_EQ(f.scan(), 3);
    EXPECT_EQ(f.sentNames(), (QStringList{"Wendril-6.ips", "Wendril-7.ips", "Wendril-8.ips"}));
    // The foreign report was skipped and remembered; nothing is read again.
    f.sent.clear();
    EXPECT_EQ(f.scan(), 0);
    EXPECT_TRUE(f.defaults.stringList(CrashReporter::seenReportsKey)->contains("Wendril Dev-foreign.ips"));
}

TEST(CrashReporter, NothingQualifyingStoresTheSevenDayCutoff)
{
    ScanFixture f;
    EXPECT_EQ(f.scan(), 0);
    // Storing the cutoff instead of the present time keeps the window open for a report from these
    // seven days that turns up later.
    EXPECT_EQ(f.defaults.string(CrashReporter::lastSeenDateKey),
        f.clock.now().addDays(-7).toUTC().toString(Qt::ISODateWithMs));
}

TEST(CrashReporter, ABreadcrumbWithinFifteenMinutesIsAttachedAndAlwaysCleared)
{
    ScanFixture f;
    const QDateTime crashed = f.clock.now().addSecs(-60);
    f.write(QStringLiteral("Wendril-a.ips"), crashed);
    // Written 600 seconds before the crash, so within the 900 allowed. The reason has 600
    // characters, of which 500 are sent.
    CrashReporter::writeBreadcrumb(f.breadcrumb(), "std::runtime_error", QString(600, u'x'), {"one", "two"},
        crashed.addSecs(-600));
    EXPECT_EQ(f.scan(), 1);
    ASSERT_EQ(f.sent.size(), 1);
    EXPECT_EQ(f.sent[0].value("uncaught_exception_name").toString(), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(f.sent[0].value("uncaught_exception_reason").toString().size(), 500);
    EXPECT_EQ(f.sent[0].value("uncaught_exception_stack").toString(), QStringLiteral("one\ntwo"));
    EXPECT_FALSE(QFile::exists(f.breadcrumb()));

    ScanFixture late;
    late.write(QStringLiteral("Wendril-b.ips"), crashed);
    // 1200 seconds are too many: the report goes out without the breadcrumb, yet the file is
    // removed.
    CrashReporter::writeBreadcrumb(late.breadcrumb(), "E", "r", {}, crashed.addSecs(-1200));
    EXPECT_EQ(late.scan(), 1);
    EXPECT_FALSE(late.sent[0].contains("uncaught_exception_name"));
    EXPECT_FALSE(QFile::exists(late.breadcrumb()));
}

TEST(CrashReporter, ABreadcrumbTimestampOutOfRangeCountsAsAbsent)
{
    // Absent is the epoch itself, not a null QDateTime. The breadcrumb still loads and keeps its
    // name; only its time is lost.
    const QDateTime absent = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    // 1e300 doesn't fit a 64-bit millisecond count, and casting such a double to an integer is
    // undefined in C++, so the range has to be checked first. Fractions survive: 1773000000.5
    // seconds give 1773000000500 ms.
    const std::vector<std::pair<QByteArray, QDateTime>> rows{
        {"1e300", absent},
        {"-1e300", absent},
        {"1e16", absent},  // beyond the year 9999
        {"\"soon\"", absent},
        {"1773000000.5", QDateTime::fromMSecsSinceEpoch(1773000000500, QTimeZone::utc())},
    };
    QTemporaryDir folder;
    const QString path = folder.filePath(CrashReporter::breadcrumbFileName);
    for (const auto& [timestamp, expected] : rows) {
        QFile file(path);
        // WriteOnly truncates, so each row replaces the one before.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"name":"E","reason":"r","timestamp":)" + timestamp + "}");
        // Closing writes out the buffered bytes before loadBreadcrumb() opens the same path.
        file.close();
        const std::optional<CrashReporter::Breadcrumb> breadcrumb = CrashReporter::loadBreadcrumb(path);
        ASSERT_TRUE(breadcrumb) << timestamp.toStdString();
        EXPECT_EQ(breadcrumb->timestamp, expected) << timestamp.toStdString();
        EXPECT_EQ(breadcrumb->name, QStringLiteral("E"));
    }
}

TEST(CrashReporter, EventPropertiesNameTheCrash)
{
    ParsedCrashReport report;
    report.exceptionType = QStringLiteral("EXC_BAD_ACCESS");
    report.signal = QStringLiteral("SIGSEGV");
    report.terminationReason = QStringLiteral("SIGNAL 11");
    report.frames = {QStringLiteral("Wendril\t0x10"), QStringLiteral("libc.so.6\t0x20")};
    const QJsonObject properties = CrashReporter::eventProperties(report, "Wendril-1.ips", QDateTime(), std::nullopt);
    EXPECT_EQ(properties.value("crashed_thread_frames").toString(), QStringLiteral("Wendril\t0x10\nlibc.so.6\t0x20"));
    const QJsonObject exception = properties.value("$exception_list").toArray().first().toObject();
    // The value joins the signal, the termination reason and the top frame only; the full list of
    // frames is in crashed_thread_frames.
    EXPECT_EQ(exception.value("value").toString(), QStringLiteral("SIGSEGV · SIGNAL 11 · Wendril\t0x10"));
    EXPECT_EQ(exception.value("mechanism").toObject(), (QJsonObject{{"handled", false}, {"synthetic", false}}));
}

// The real thing: a child process crashes and leaves a report that the
// scan reads.
TEST(CrashReporter, ARealCrashLeavesAReportTheScanSends)
{
    for (const char* mode : {"segv", "throw"}) {
        ScanFixture f;
        // The clock runs a minute ahead and the last seen date lies a minute back, so a report
        // written now falls between them even if file times are a little coarse.
        f.clock.set(QDateTime::currentDateTimeUtc().addSecs(60));
        f.defaults.setValue(CrashReporter::lastSeenDateKey, QDateTime::currentDateTimeUtc().addSecs(-60).toString(Qt::ISODateWithMs));
        QProcess child;
        child.start(QStringLiteral(WENDRIL_CRASHER), {QString::fromLatin1(mode), f.folder.path()});
        ASSERT_TRUE(child.waitForFinished(20000));
        // The child must still die by its signal after writing the report, rather than exit
        // normally.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << mode;

        EXPECT_EQ(f.scan(), 1) << mode << ": " << QDir(f.folder.path()).entryList().join(", ").toStdString();
        ASSERT_EQ(f.sent.size(), 1);
        const QJsonObject& event = f.sent[0];
        EXPECT_EQ(event.value("bundle_id").toString(), QStringLiteral("com.wendril.deskapp.dev"));
        EXPECT_EQ(event.value("app_version").toString(), QStringLiteral("1.4"));
        // Wrapping mode in a QByteArray compares the text; two bare char pointers would compare
        // addresses.
        if (QByteArray(mode) == "segv") {
            EXPECT_EQ(event.value("exception_type").toString(), QStringLiteral("EXC_BAD_ACCESS"));
            EXPECT_EQ(event.value("signal").toString(), QStringLiteral("SIGSEGV"));
            EXPECT_TRUE(event.value("crashed_thread_frames").toString().contains(QStringLiteral("wendril-test-crasher\t0x")))
                << event.value("crashed_thread_frames").toString().toStdString();
        } else {
            // An uncaught exception ends in abort(), so the signal alone can't tell what was
            // thrown. The name and reason come from the breadcrumb the child left.
            EXPECT_EQ(event.value("signal").toString(), QStringLiteral("SIGABRT"));
            EXPECT_EQ(event.value("uncaught_exception_name").toString(), QStringLiteral("std::runtime_error"));
            EXPECT_EQ(event.value("uncaught_exception_reason").toString(), QStringLiteral("the plan could not be saved"));
        }
    }
}

}  // namespace
}  // namespace wendril
