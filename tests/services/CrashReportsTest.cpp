/*
 * Feeds hand-written reports to the parser and report names to the ledger, without touching files.
 * The parser fills gaps in the header from the body and then from defaults, and returns nothing
 * for text that is no crash report. The ledger keeps a bounded list of names and tells which of a
 * given list are new.
 */
#include "services/CrashReports.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The newline divides header from body, so the header must not contain one; the body may span
// lines.
QString report(const char* header, const char* body)
{
    return QString::fromUtf8(header) + u'\n' + QString::fromUtf8(body);
}

constexpr const char* ourHeader =
    R"({"app_name":"Wendril","bundleID":"com.wendril.deskapp","app_version":"1.4","build_version":"210","os_version":"Test OS 1","bug_type":"309"})";

TEST(IPSCrashParser, ReadsTheCrashedThreadsFramesAndTheTermination)
{
    // imageIndex counts into usedImages: 2 is libQt6Core.so.6, while 9 is past the end and becomes
    // "?". A frame without a symbol shows its offset in hex, 255 as 0xff; one with a symbol shows
    // "main + 28" instead.
    const std::optional<ParsedCrashReport> parsed = IPSCrashParser::parse(report(ourHeader, R"({
        "exception": {"type": "EXC_BAD_ACCESS", "signal": "SIGSEGV"},
        "termination": {"namespace": "SIGNAL", "code": 11},
        "faultingThread": 7,
        "threads": [{"frames": []}, {"triggered": true, "frames": [
            {"imageIndex": 2, "imageOffset": 255},
            {"imageIndex": 2, "imageOffset": 16, "symbol": "main", "symbolLocation": 28},
            {"imageIndex": 9, "imageOffset": 18446744073709551000}]}, {}],
        "usedImages": [{"name": "Wendril"}, {}, {"name": "libQt6Core.so.6"}]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->appName, QStringLiteral("Wendril"));
    EXPECT_EQ(parsed->exceptionType, QStringLiteral("EXC_BAD_ACCESS"));
    EXPECT_EQ(parsed->terminationReason, QStringLiteral("SIGNAL 11"));
    EXPECT_EQ(parsed->faultingThreadIndex, 1) << "7 indexes nothing: the triggered thread";
    ASSERT_EQ(parsed->frames.size(), 3);
    EXPECT_EQ(parsed->frames[0], QStringLiteral("libQt6Core.so.6\t0xff"));
    EXPECT_EQ(parsed->frames[1], QStringLiteral("libQt6Core.so.6\tmain + 28"));
    // The offset is beyond the signed 64-bit range, so only the start of the text is compared.
    EXPECT_TRUE(parsed->frames[2].startsWith(QStringLiteral("?\t0x"))) << parsed->frames[2].toStdString();
}

TEST(IPSCrashParser, FallsBackToTheBodyAndToDefaults)
{
    // The header holds nothing but the bug type. No thread is marked as triggered, so the only one
    // supplies the frames, and without usedImages its image is "?".
    const std::optional<ParsedCrashReport> parsed = IPSCrashParser::parse(report(R"({"bug_type":"309"})", R"({
        "procName": "Wendril Dev", "termination": {"indicator": "Abort trap: 6"},
        "bundleInfo": {"CFBundleIdentifier": "com.wendril.deskapp.dev", "CFBundleShortVersionString": "2.0"},
        "osVersion": {"train": "Linux 6.1"}, "threads": [{"frames": [{"imageIndex": 0, "imageOffset": 1}]}]})"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->appName, QStringLiteral("Wendril Dev"));
    EXPECT_EQ(parsed->bundleId, QStringLiteral("com.wendril.deskapp.dev"));
    EXPECT_EQ(parsed->appVersion, QStringLiteral("2.0"));
    EXPECT_EQ(parsed->buildVersion, QStringLiteral("unknown"));
    EXPECT_EQ(parsed->osVersion, QStringLiteral("Linux 6.1"));
    EXPECT_EQ(parsed->exceptionType, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(parsed->signal, QStringLiteral("UNKNOWN"));
    EXPECT_EQ(parsed->terminationReason, QStringLiteral("Abort trap: 6"));
    EXPECT_EQ(parsed->frames, QStringList{QStringLiteral("?\t0x1")});
}

TEST(IPSCrashParser, RefusesWhatIsNoCrashReport)
{
    // One flaw per line: no body, another bug type, no threads, a body that isn't JSON.
    EXPECT_FALSE(IPSCrashParser::parse(QStringLiteral("{}")));
    EXPECT_FALSE(IPSCrashParser::parse(report(R"({"bug_type":"288"})", R"({"threads":[{}]})")));
    EXPECT_FALSE(IPSCrashParser::parse(report(ourHeader, R"({"threads":[]})")));
    EXPECT_FALSE(IPSCrashParser::parse(report(ourHeader, "not json")));
    // What follows our id must start with a dot. A bare prefix match would also accept "deskappx".
    EXPECT_TRUE(IPSCrashParser::isOurs(QStringLiteral("com.wendril.deskapp.staging"), "com.wendril.deskapp"));
    EXPECT_TRUE(IPSCrashParser::isOurs(QStringLiteral("com.wendril.deskapp"), "com.wendril.deskapp"));
    EXPECT_FALSE(IPSCrashParser::isOurs(QStringLiteral("com.wendril.deskappx"), "com.wendril.deskapp"));
}

TEST(CrashReportLedger, KeepsTheLastFiftyNamesOnce)
{
    // The names are r0 to r54. Keeping the last 50 drops the first five, so the list starts at r5
    // and r4 counts as unseen again.
    QStringList names;
    for (int i = 0; i < 55; ++i)
        names << QStringLiteral("r%1").arg(i);
    CrashReportLedger ledger(names);
    EXPECT_EQ(ledger.seen().size(), 50);
    EXPECT_EQ(ledger.seen().first(), QStringLiteral("r5"));
    EXPECT_EQ(ledger.unseen({"r4", "r5", "new"}), (QStringList{"r4", "new"}));
    // r54 is already in the list, so it takes no second place and pushes nothing out. The new name
    // below does, leaving r6 first.
    ledger.markSeen(QStringLiteral("r54"));
    EXPECT_EQ(ledger.seen().size(), 50);
    ledger.markSeen(QStringLiteral("new"));
    EXPECT_EQ(ledger.seen().first(), QStringLiteral("r6"));
    EXPECT_EQ(ledger.seen().last(), QStringLiteral("new"));
}

// A deep stack sends its first fifteen frames, from the top.
TEST(IPSCrashParser, KeepsTheFirstFifteenFramesOfADeepStack)
{
    QStringList frames;
    // The offsets run from 1 to 20, so each frame's hex number is its position. The fifteenth is
    // 0xf, and 16 to 20 are cut off.
    for (int i = 0; i < 20; ++i)
        frames << QStringLiteral(R"({"imageIndex": 0, "imageOffset": %1})").arg(i + 1);
    const QString body = QStringLiteral(R"({"threads": [{"triggered": true, "frames": [%1]}], "usedImages": [{"name": "Wendril"}]})")
                             .arg(frames.join(u','));
    const std::optional<ParsedCrashReport> parsed = IPSCrashParser::parse(QString::fromUtf8(ourHeader) + u'\n' + body);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->frames.size(), 15);
    EXPECT_EQ(parsed->frames.first(), QStringLiteral("Wendril\t0x1"));
    EXPECT_EQ(parsed->frames.last(), QStringLiteral("Wendril\t0xf"));
}

}  // namespace
}  // namespace wendril
