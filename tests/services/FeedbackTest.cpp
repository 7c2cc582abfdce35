/*
 * Checks how crash reports are parsed and chosen, and how feedback is posted. The parser tests
 * build reports in memory, each a one-line JSON header followed by a JSON body. The submitter
 * tests read such reports from temporary folders, and run two submissions against a fake backend
 * that records its requests. The same backend also receives the analytics event, so one list of
 * requests shows both what was posted and what was recorded afterwards.
 */
#include "services/Analytics.h"
#include "services/CrashReportSummary.h"
#include "services/FeedbackSubmitter.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/EngineFixture.h"
#include "support/Printers.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Builds a report from its two parts. A null timestamp leaves the key out of the header, and the
// body is added as it stands, so a test can pass text that isn't JSON. The other arguments aren't
// escaped and must hold no quotes.
QString crash(const char* bundle, const char* timestamp, const char* body)
{
    QString header = QStringLiteral(R"({"bundleID":"%1")").arg(QString::fromLatin1(bundle));
    if (timestamp)
        header += QStringLiteral(R"(,"timestamp":"%1")").arg(QString::fromLatin1(timestamp));
    return header + QStringLiteral("}\n") + QString::fromUtf8(body);
}

TEST(CrashReportParser, SummarisesOneFile)
{
    const auto parsed = [](const QString& contents) { return CrashReportParser::parse("a.ips", contents); };
    // The next four checks walk down the fallbacks for the exception type: type with signal, type
    // alone, the termination indicator, and at last "Unknown". A body that can't be parsed still
    // gives a report, as the header alone is enough.
    EXPECT_EQ(parsed(crash("x", nullptr, R"({"exception":{"type":"EXC_BAD_ACCESS","signal":"SIGSEGV"}})"))->exceptionType,
        QStringLiteral("EXC_BAD_ACCESS (SIGSEGV)"));
    EXPECT_EQ(parsed(crash("x", nullptr, R"({"exception":{"type":"EXC_CRASH"}})"))->exceptionType,
        QStringLiteral("EXC_CRASH"));
    EXPECT_EQ(parsed(crash("x", nullptr, R"({"exception":{},"termination":{"indicator":"Abort trap: 6"}})"))->exceptionType,
        QStringLiteral("Abort trap: 6"));
    EXPECT_EQ(parsed(crash("x", nullptr, "not json"))->exceptionType, QStringLiteral("Unknown"));
    // Without a line feed there is no header line to split off, and in the next check the header
    // is an array and not an object; both give no report at all.
    EXPECT_FALSE(parsed(QStringLiteral("no line feed")));
    EXPECT_FALSE(parsed(QStringLiteral("[1]\n{}")));
    // Offsets are applied: 10:23:45 at -0800 is 18:23:45 UTC. In the next check .50 means half a
    // second, so 500 ms and not 50.
    EXPECT_EQ(parsed(crash("x", "2025-01-15 10:23:45 -0800", "{}"))->timestamp, test::utc(2025, 1, 15, 18, 23, 45));
    EXPECT_EQ(parsed(crash("x", "2025-01-15 10:23:45.50 +0100", "{}"))->timestamp,
        test::utc(2025, 1, 15, 9, 23, 45, 500));
    // The ISO form with T and Z isn't read as a timestamp, but the report is kept without one.
    EXPECT_EQ(parsed(crash("x", "2025-01-15T10:23:45Z", "{}"))->timestamp, std::nullopt);
    EXPECT_EQ(parsed(crash("x", nullptr, "{}"))->displayString(), QStringLiteral("a.ips — Unknown"));
}

TEST(CrashReportParser, ChoosesTheNewestOfOurs)
{
    const QStringList ours{"com.wendril.deskapp"};
    // Returns the file name of the chosen report, or an empty string when none qualifies.
    const auto newest = [&](std::vector<std::pair<QString, QString>> reports) {
        const auto found = CrashReportParser::mostRecent(reports, ours);
        return found ? found->fileName : QString();
    };
    const QString dated = crash("com.wendril.deskapp", "2025-01-15 10:00:00 +0000", "{}");
    const QString undated = crash("com.wendril.deskapp", nullptr, "{}");
    // The bundle only begins like ours. It has the newest date of all, so it would win below if
    // ids were matched by prefix.
    const QString foreign = crash("com.wendril.deskapp.staging", "2026-01-01 10:00:00 +0000", "{}");
    // A dated report beats an undated one, even though z.ips comes first in the list and last by
    // name.
    EXPECT_EQ(newest({{"z.ips", undated}, {"a.ips", dated}}), QStringLiteral("a.ips"));
    EXPECT_EQ(newest({{"a.ips", undated}, {"b.ips", undated}}), QStringLiteral("b.ips"));
    // With equal timestamps the report listed first is kept.
    EXPECT_EQ(newest({{"first.ips", dated}, {"second.ips", dated}}), QStringLiteral("first.ips"));
    // The later moment wins in either order; 10:30 at +01:00 is 09:30, before 10:00 UTC.
    const QString later = crash("com.wendril.deskapp", "2025-01-15 11:00:00 +0000", "{}");
    const QString earlierEastward = crash("com.wendril.deskapp", "2025-01-15 10:30:00 +0100", "{}");
    EXPECT_EQ(newest({{"early.ips", dated}, {"late.ips", later}}), QStringLiteral("late.ips"));
    EXPECT_EQ(newest({{"late.ips", later}, {"early.ips", dated}}), QStringLiteral("late.ips"));
    EXPECT_EQ(newest({{"utc.ips", dated}, {"east.ips", earlierEastward}}), QStringLiteral("utc.ips"));
    EXPECT_EQ(newest({{"new.ips", foreign}, {"old.ips", dated}}), QStringLiteral("old.ips"));
    EXPECT_EQ(newest({{"new.ips", foreign}}), QString());
}

TEST(FeedbackSubmitter, ReadsOnlyTheFortyLastNamedCrashFilesUnderTheSizeLimit)
{
    QTemporaryDir folder;
    // ASSERT_TRUE returns from the function it stands in, here the lambda, which therefore has to
    // return nothing. A failed open is reported but doesn't stop the test.
    const auto write = [&](const QString& name, const QByteArray& contents) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    };
    const QByteArray ours = R"({"bundleID":"com.wendril.deskapp.dev"})" "\n" R"({"exception":{"type":"EXC_CRASH"}})";
    // The numbers have two digits throughout, so order by name is order by number and 59 comes
    // last. The reports have no timestamp, so the name decides.
    for (int i = 10; i < 60; ++i)
        write(QStringLiteral("Wendril-%1.ips").arg(i), ours);
    // This name sorts after the others but ends in upper case, and the expected result shows that
    // it isn't picked.
    write(QStringLiteral("Wendril-99.IPS"), ours);
    EXPECT_EQ(FeedbackSubmitter::latestCrashSummary(folder.path()), QStringLiteral("Wendril-59.ips — EXC_CRASH"));

    QTemporaryDir sizes;
    // Pads with spaces after the body. JSON ignores them, so the size changes while the report
    // stays readable.
    const auto padded = [&](qint64 size) { return ours + QByteArray(size - ours.size(), ' '); };
    QFile big(sizes.filePath("Wendril-b.ips"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // A file of exactly the limit is passed over and one a byte shorter is read. The larger one
    // has the later name, so it would be chosen if its size were accepted.
    big.write(padded(FeedbackSubmitter::crashFileLimit));
    big.close();
    QFile fits(sizes.filePath("Wendril-a.ips"));
    ASSERT_TRUE(fits.open(QIODevice::WriteOnly));
    fits.write(padded(FeedbackSubmitter::crashFileLimit - 1));
    fits.close();
    EXPECT_EQ(FeedbackSubmitter::latestCrashSummary(sizes.path()), QStringLiteral("Wendril-a.ips — EXC_CRASH"));
    // A folder that doesn't exist gives no summary and no error.
    EXPECT_EQ(FeedbackSubmitter::latestCrashSummary(sizes.filePath("missing")), std::nullopt);
}

TEST(FeedbackSubmitter, PostsTheFeedbackWithTodaysDiagnosticsAndRecordsOneEvent)
{
    test::EngineFixture<> f;
    // A sync has to finish first, because the clock below is set from the date of the last one.
    f.cycle();
    ASSERT_TRUE(f.engine->lastSyncDate());
    QTemporaryDir crashes;
    // 125 minutes after the sync, which the posted diagnostics must show as "2h 5m ago".
    FixedClock clock(f.engine->lastSyncDate()->addSecs(125 * 60));
    MemoryPreferenceStore defaults;
    QNetworkAccessManager network;
    ErrorTracker errors;
    Analytics::Configuration configuration;
    configuration.captureUrl = f.backend.baseURL().resolved(QUrl("/capture/"));
    Analytics analytics(configuration, defaults, clock, errors, &network);
    analytics.initialize("phc_test", "user-1");
    f.backend.route("POST", "/capture/", test::FakeResponse::json(200, QJsonObject{}));
    // The first post is answered with success and the second with a server error, in the order of
    // the two submissions below.
    f.backend.routeSequence("POST", "/api/v1/feedback",
        {test::FakeResponse::json(201, test::object(R"({"data":{"id":"fb-1","category":"bug","body":"It froze"}})")),
            test::FakeResponse::json(500, QJsonObject{})});

    // The empty build is posted as "unknown". The crash folder is empty, so the diagnostics hold
    // the sync state and nothing else.
    FeedbackSubmitter submitter(f.api, *f.engine, &analytics, {"1.4", "", "Linux 6.1", crashes.path()});
    const FeedbackRecord record = test::runTask(submitter.submit(FeedbackCategory::Bug, "It froze", clock));
    EXPECT_EQ(record.id, QStringLiteral("fb-1"));
    const QList<test::RecordedRequest> posted = [&] {
        QList<test::RecordedRequest> found;
        for (const test::RecordedRequest& request : f.backend.requests())
            if (request.path == "/api/v1/feedback")
                found << request;
        return found;
    }();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.front().jsonBody().toObject(),
        test::object(R"({"category": "bug", "body": "It froze", "app_version": "1.4", "build": "unknown",
            "os_version": "Linux 6.1", "diagnostics": {"sync_state": "OK — synced 2h 5m ago"}})"));
    // The event leaves after submit has returned, so the event loop has to turn until the backend
    // has seen it.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.backend.count("POST", "/capture/") == 1; }));

    EXPECT_THROW(test::runTask(submitter.submit(FeedbackCategory::Idea, "again", clock)), APIError);
    // The condition never holds, so the event loop simply runs for a while. A wrongly sent event
    // would have time to arrive before the count is checked.
    test::processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(f.backend.count("POST", "/capture/"), 1) << "a failed send records nothing";
}

}  // namespace
}  // namespace wendril
