/*
 * Checks how an attachment id is turned into a local file: the opener asks the backend for a link,
 * then reuses a cached copy or downloads from the link's host. Both requests end at one fake
 * backend, because the network session reroutes the download host to it. A test sets the routes
 * first, then opens, and unpacks the result, which is either a path or a kind of failure. The
 * cancel tests start the open without waiting for its end and run the event loop by hand, so that
 * they can stop it midway.
 */
#include "api/AwaitCall.h"
#include "notes/NoteFileOpener.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeResponse;

namespace {

const QString fileId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QByteArray linkPath = "/api/v1/attachments/0f8fad5b-d9cb-469f-a165-70867728950e";
const QByteArray downloadPath = "/dl/report";

// Sends https requests for the download host to the fake backend over plain
// http, so the opener's https-only rule sees a real https link.
class DownloadHostSession : public QNetworkAccessManager {
public:
    explicit DownloadHostSession(QUrl backend) : backend_(std::move(backend)) {}

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        // The incoming request is const, so a copy is changed. Its headers and attributes carry
        // over and just the URL differs.
        QNetworkRequest routed = request;
        QUrl url = request.url();
        if (url.host() == QStringLiteral("files.test")) {
            url.setScheme(QStringLiteral("http"));
            url.setHost(backend_.host());
            url.setPort(backend_.port());
            routed.setUrl(url);
        }
        return QNetworkAccessManager::createRequest(op, routed, data);
    }

private:
    QUrl backend_;
};

// Builds the backend's answer to a link request. Without a size the key is left out altogether,
// which is how the tests stand for an attachment of unknown size. A double holds whole numbers
// exactly up to 2^53, so the small sizes used here are not altered.
QJsonObject link(const QString& fileName, std::optional<qint64> size, const QString& url)
{
    QJsonObject data{{"id", fileId}, {"filename", fileName}, {"url", url}};
    if (size)
        data.insert("size", double(*size));
    return QJsonObject{{"data", data}};
}

// The order of the members matters: they are built from top to bottom, and the API client, the
// session and the opener use the ones above them. They are destroyed in reverse, so the opener
// goes before the things it was given.
struct OpenerFixture {
    FakeBackend backend;
    test::TemporaryFolder folder;
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("Bearer t")); }};
    DownloadHostSession session{backend.baseURL()};
    NoteFileOpener opener{api, NoteFileCache(folder.filePath(QStringLiteral("cache"))), &session};

    // Sets the link and the download together. The stated size and the body are independent, and a
    // test calls this again to change what the backend offers.
    void serve(const QString& fileName, std::optional<qint64> size, const QByteArray& body,
        const QString& url = QStringLiteral("https://files.test/dl/report"))
    {
        backend.route("GET", linkPath, FakeResponse::json(200, link(fileName, size, url)));
        backend.route("GET", downloadPath, FakeResponse{200, {}, body, 0, false});
    }

    // Runs one open to its end. Tests that must act while it is under way call localCopy
    // themselves.
    NoteFileOpener::Result open() { return test::runTask(opener.localCopy(fileId)); }
};

// An unreadable file gives a marker text and not an empty array, so a missing file cannot pass for
// one with no content.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return file.readAll();
}

std::optional<NoteFileOpener::Failure> failureOf(const NoteFileOpener::Result& result)
{
    if (const auto* failure = std::get_if<NoteFileOpener::Failure>(&result))
        return *failure;
    return std::nullopt;
}

// A failure comes back as an empty string, so tests check for that before they rely on the path.
QString pathOf(const NoteFileOpener::Result& result)
{
    if (const auto* path = std::get_if<QString>(&result))
        return *path;
    return QString();
}

}  // namespace

TEST(NoteFileOpener, FailureMessages)
{
    EXPECT_EQ(NoteFileOpener::message(NoteFileOpener::Failure::NotFound), QStringLiteral("File not found"));
    EXPECT_EQ(NoteFileOpener::message(NoteFileOpener::Failure::Offline), QStringLiteral("Needs a connection"));
    EXPECT_EQ(NoteFileOpener::message(NoteFileOpener::Failure::Cancelled), std::nullopt);
}

TEST(NoteFileOpener, FailureKindsOfErrors)
{
    using Failure = NoteFileOpener::Failure;
    // The generic parameter keeps the concrete type of each error, which make_exception_ptr needs
    // to store the right exception.
    auto of = [](auto error) { return NoteFileOpener::failure(std::make_exception_ptr(error)); };
    EXPECT_EQ(of(OperationCancelled{}), Failure::Cancelled);
    EXPECT_EQ(of(APIError::networkError(TransportError{TransportError::Kind::Cancelled, {}})), Failure::Cancelled);
    EXPECT_EQ(of(APIError::networkError(TransportError{TransportError::Kind::Offline, {}})), Failure::Offline);
    // A timeout counts as being offline, while an answer from the server, even a 500, ends as
    // NotFound.
    EXPECT_EQ(of(APIError::networkError(TransportError{TransportError::Kind::TimedOut, {}})), Failure::Offline);
    EXPECT_EQ(of(APIError::notFound()), Failure::NotFound);
    EXPECT_EQ(of(APIError::unauthorized()), Failure::NotFound);
    EXPECT_EQ(of(APIError::serverError(500)), Failure::NotFound);
    EXPECT_EQ(of(std::runtime_error("disk")), Failure::NotFound);
}

TEST(NoteFileOpener, DownloadsIntoTheCacheAndReusesACopyOfTheSameSize)
{
    OpenerFixture f;
    f.serve(QStringLiteral("report.pdf"), 5, "hello");

    const NoteFileOpener::Result first = f.open();
    const QString target = f.opener.cache().fileURL(fileId, QStringLiteral("report.pdf"));
    EXPECT_EQ(pathOf(first), target);
    EXPECT_EQ(contents(target), QByteArray("hello"));
    EXPECT_EQ(f.backend.count("GET", downloadPath), 1);

    // The link is asked for again, so its count reaches 2. The 5 bytes on disk match the stated
    // size of 5, so the download count stays at 1.
    EXPECT_EQ(pathOf(f.open()), target);
    EXPECT_EQ(f.backend.count("GET", linkPath), 2);
    EXPECT_EQ(f.backend.count("GET", downloadPath), 1);
    EXPECT_EQ(f.opener.runningCount(), 0);
}

TEST(NoteFileOpener, ADifferentSizeOrNoSizeDownloadsAgainAndReplacesTheAttachmentsFolder)
{
    OpenerFixture f;
    f.serve(QStringLiteral("old name.pdf"), 5, "hello");
    const QString oldTarget = pathOf(f.open());
    ASSERT_FALSE(oldTarget.isEmpty());

    // The size is now 3 against 5 bytes on disk, and the name differs too. The old file must be
    // gone afterwards, as the attachment's folder holds one file at a time.
    f.serve(QStringLiteral("report.pdf"), 3, "new");
    const QString target = pathOf(f.open());
    EXPECT_EQ(contents(target), QByteArray("new"));
    EXPECT_FALSE(QFileInfo::exists(oldTarget));
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});

    // The name is the same as before, but without a size there is nothing to compare the copy
    // with, so a third download follows.
    f.serve(QStringLiteral("report.pdf"), std::nullopt, "newer");
    EXPECT_EQ(contents(pathOf(f.open())), QByteArray("newer"));
    EXPECT_EQ(f.backend.count("GET", downloadPath), 3);
}

TEST(NoteFileOpener, OfflineFailsEvenWithTheFileCached)
{
    OpenerFixture f;
    f.serve(QStringLiteral("report.pdf"), 5, "hello");
    ASSERT_FALSE(pathOf(f.open()).isEmpty());

    WendrilAPI offline(FakeBackend::unusedAddress(), nullptr, [] { return std::optional<QString>(QStringLiteral("t")); });
    // Shares the cache that already holds the file and the working session. Only the API client
    // points at an address where nobody answers, so it is the link request that fails.
    NoteFileOpener opener(offline, f.opener.cache(), &f.session);
    const NoteFileOpener::Result result = test::runTask(opener.localCopy(fileId));
    EXPECT_EQ(failureOf(result), NoteFileOpener::Failure::Offline);
}

TEST(NoteFileOpener, UnknownLinkAndFailedDownloadAreNotFound)
{
    OpenerFixture f;
    f.backend.route("GET", linkPath, FakeResponse::json(404, QJsonObject{{"error", "not found"}}));
    EXPECT_EQ(failureOf(f.open()), NoteFileOpener::Failure::NotFound);

    f.serve(QStringLiteral("report.pdf"), 5, "hello");
    // Must come after serve, which sets a working answer for this same path.
    f.backend.route("GET", downloadPath, FakeResponse::empty(404));
    EXPECT_EQ(failureOf(f.open()), NoteFileOpener::Failure::NotFound);
    // A failed download must not even leave an empty files folder behind.
    EXPECT_FALSE(QFileInfo::exists(f.opener.cache().filesDirectory()));

    // The first status past the successful ones, with a body that is not the file.
    f.backend.route("GET", downloadPath, FakeResponse{300, {}, "hello", 0});
    EXPECT_EQ(failureOf(f.open()), NoteFileOpener::Failure::NotFound);
    EXPECT_FALSE(QFileInfo::exists(f.opener.cache().filesDirectory()));
}

TEST(NoteFileOpener, DownloadsOnlyHttpsLinks)
{
    OpenerFixture f;
    // This address would really answer over http, so a download count of 0 shows that the link was
    // turned down before a request went out.
    const QString plain = f.backend.baseURL().toString() + QString::fromLatin1(downloadPath);
    f.serve(QStringLiteral("report.pdf"), 5, "hello", plain);
    EXPECT_EQ(failureOf(f.open()), NoteFileOpener::Failure::NotFound);
    EXPECT_EQ(f.backend.count("GET", downloadPath), 0);

    f.serve(QStringLiteral("report.pdf"), 5, "hello", QStringLiteral("ftp://files.test/dl/report"));
    EXPECT_EQ(failureOf(f.open()), NoteFileOpener::Failure::NotFound);
    EXPECT_FALSE(QFileInfo::exists(f.opener.cache().filesDirectory()));
}

TEST(NoteFileOpener, CancelAllEndsARunningOpenAndLeavesNoFile)
{
    OpenerFixture f;
    f.serve(QStringLiteral("report.pdf"), 5, "hello");
    f.backend.route("GET", downloadPath, FakeResponse{200, {}, "hello", 0, false}.delayed(1500));
    // Both folders are made beforehand, so that their absence later shows that cancelAll deleted
    // them.
    QDir().mkpath(f.opener.cache().outboxDirectory());
    QDir().mkpath(f.opener.cache().filesDirectory());

    QCoro::Task<NoteFileOpener::Result> opening = f.opener.localCopy(fileId);
    // Waits until the download has reached the backend. Cancelling earlier could stop the open at
    // the link step, which the next test covers.
    ASSERT_TRUE(test::processEventsUntil([&] { return f.backend.count("GET", downloadPath) == 1; }, 10000));
    EXPECT_EQ(f.opener.runningCount(), 1);
    f.opener.cancelAll();
    // The count falls to zero at once, before the event loop has run again.
    EXPECT_EQ(f.opener.runningCount(), 0);

    EXPECT_EQ(failureOf(test::runTask(std::move(opening))), NoteFileOpener::Failure::Cancelled);
    EXPECT_FALSE(QFileInfo::exists(f.opener.cache().filesDirectory()));
    EXPECT_FALSE(QFileInfo::exists(f.opener.cache().outboxDirectory()));
    // The answer that was still coming lands nowhere.
    test::processEventsUntil([] { return false; }, 1800);
    // The 1800 ms of waiting outlast the 1500 ms delay of the answer, so a late write would show
    // by now.
    EXPECT_FALSE(QFileInfo::exists(f.opener.cache().filesDirectory()));
}

TEST(NoteFileOpener, CancelAllWhileTheLinkIsAskedForEndsCancelled)
{
    OpenerFixture f;
    f.backend.route("GET", linkPath,
        FakeResponse::json(200, link(QStringLiteral("report.pdf"), 5, QStringLiteral("https://files.test/dl/report")))
            .delayed(1500));
    f.backend.route("GET", downloadPath, FakeResponse{200, {}, "hello", 0, false});

    QCoro::Task<NoteFileOpener::Result> opening = f.opener.localCopy(fileId);
    ASSERT_TRUE(test::processEventsUntil([&] { return f.backend.count("GET", linkPath) == 1; }, 10000));
    f.opener.cancelAll();
    EXPECT_EQ(failureOf(test::runTask(std::move(opening))), NoteFileOpener::Failure::Cancelled);
    // The download route is ready to answer, so a count of 0 shows that the cancelled open never
    // went on to its second step.
    EXPECT_EQ(f.backend.count("GET", downloadPath), 0);
}

TEST(NoteFileOpener, TwoOpensOfOneIdEachDownloadToTheSamePath)
{
    OpenerFixture f;
    f.serve(QStringLiteral("report.pdf"), std::nullopt, "hello");
    // The tasks are taken by value so that they live in this coroutine's frame until both are
    // done. A QCoro task starts when it is created, so the two opens overlap although they are
    // awaited in turn.
    auto both = [](QCoro::Task<NoteFileOpener::Result> a,
                    QCoro::Task<NoteFileOpener::Result> b) -> QCoro::Task<std::pair<QString, QString>> {
        NoteFileOpener::Result first = co_await a;
        NoteFileOpener::Result second = co_await b;
        co_return std::make_pair(pathOf(first), pathOf(second));
    };
    const auto [first, second] = test::runTask(both(f.opener.localCopy(fileId), f.opener.localCopy(fileId)));
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    // The opens do not share one download, and without a size neither can reuse the other's file.
    EXPECT_EQ(f.backend.count("GET", downloadPath), 2);
    EXPECT_EQ(contents(first), QByteArray("hello"));
}

TEST(NoteFileOpener, ByteCount)
{
    test::TemporaryFolder folder;
    const QString path = folder.filePath(QStringLiteral("a.bin"));
    EXPECT_EQ(NoteFileOpener::byteCount(path), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1234");
    // Closing writes out what QFile still buffers; before that the size on disk could be less than
    // 4.
    file.close();
    EXPECT_EQ(NoteFileOpener::byteCount(path), 4);
    // A folder has no byte count, just like the missing file above, so neither can be taken for a
    // file of 0 bytes.
    EXPECT_EQ(NoteFileOpener::byteCount(folder.path()), std::nullopt);
}
