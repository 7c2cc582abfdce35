#include "api/ApiPath.h"
#include "api/FileUploads.h"
#include "support/FakeBackend.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace wendril;
using test::FakeBackend;
using test::FakeResponse;

namespace {

struct ClientFixture {
    FakeBackend backend;
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("Bearer abc")); }};
};

template <class R>
std::optional<APIResult<R>> awaitResult(const std::function<void(std::function<void(APIResult<R>)>)>& start)
{
    std::optional<APIResult<R>> result;
    start([&](APIResult<R> value) { result = std::move(value); });
    test::processEventsUntil([&] { return result.has_value(); }, 15000);
    return result;
}

template <class R>
std::optional<APIError::Kind> errorKind(const std::optional<APIResult<R>>& result)
{
    if (!result)
        return std::nullopt;
    if (const auto* error = std::get_if<APIError>(&*result))
        return error->kind();
    return std::nullopt;
}

MultipartFormData formOf(const QString& fileName, const QString& mimeType, const QByteArray& data)
{
    auto form = FileUploads::attachmentForm(fileName, mimeType, data);
    if (const auto* refusal = std::get_if<QString>(&form)) {
        ADD_FAILURE() << refusal->toStdString();
        return MultipartFormData(QString());
    }
    return std::get<MultipartFormData>(form);
}

const QJsonObject storedFile = test::object(R"({"id": "f-1", "filename": "plan.pdf", "mime_type": "application/pdf",
    "size": 5, "integration_type": "google_drive", "reference": "drive-9", "url": "https://files.example/f-1"})");

}  // namespace

TEST(FileUploads, UploadedFileDecodesWrappedOrBareWithOptionalsAbsent)
{
    const UploadedFile full{QStringLiteral("f-1"), QStringLiteral("plan.pdf"), QStringLiteral("application/pdf"), 5,
        QStringLiteral("google_drive"), QStringLiteral("drive-9"), QStringLiteral("https://files.example/f-1")};
    const UploadedFile bare{QStringLiteral("f-2"), QStringLiteral("a.txt"), {}, {}, {}, {}, {}};

    EXPECT_EQ(DataOrBare<UploadedFile>::fromJson(QJsonObject{{QStringLiteral("data"), storedFile}}).value, full);
    EXPECT_EQ(DataOrBare<UploadedFile>::fromJson(storedFile).value, full);
    EXPECT_EQ(DataOrBare<UploadedFile>::fromJson(test::object(R"({"id": "f-2", "filename": "a.txt"})")).value, bare);
    EXPECT_EQ(UploadedFile::fromJson(full.toJson()), full);

    for (const char* broken : {R"({"filename": "a.txt"})", R"({"data": {"id": "f-2"}})", R"({"id": 7, "filename": "a"})",
             R"({"id": "f", "filename": "a", "size": "big"})"}) {
        EXPECT_THROW(DataOrBare<UploadedFile>::fromJson(test::object(broken)), DecodingError) << broken;
    }
}

TEST(FileLinks, DecodeNeedsAValidURLAndReadsBothDateForms)
{
    const QJsonObject link = test::object(R"({"id": "f-1", "filename": "plan.pdf", "size": 5,
        "url": "https://files.example/f-1?sig=x%2By", "expires_at": "2025-03-01T09:30:00.250Z"})");
    const FileLink decoded = DataOrBare<FileLink>::fromJson(QJsonObject{{QStringLiteral("data"), link}}).value;
    EXPECT_EQ(decoded, (FileLink{QStringLiteral("f-1"), QStringLiteral("plan.pdf"), std::nullopt, 5,
                           QUrl(QStringLiteral("https://files.example/f-1?sig=x%2By")), test::utc(2025, 3, 1, 9, 30, 0, 250)}));
    EXPECT_EQ(decoded.url.toString(QUrl::FullyEncoded), QStringLiteral("https://files.example/f-1?sig=x%2By"))
        << "the signed link is kept byte for byte";

    EXPECT_EQ(FileLink::fromJson(test::merged(link, R"({"expires_at": "2025-03-01T10:30:00+01:00"})")).expiresAt,
        test::utc(2025, 3, 1, 9, 30, 0));
    QJsonObject withoutExpiry = link;
    withoutExpiry.remove(QStringLiteral("expires_at"));
    EXPECT_EQ(FileLink::fromJson(withoutExpiry).expiresAt, std::nullopt);

    for (const char* changes : {R"({"url": null})", R"({"url": ""})", R"({"url": "http://exa mple.com/x"})",
             R"({"url": 12})", R"({"expires_at": "2025-03-01"})", R"({"expires_at": "tomorrow"})",
             R"({"filename": null})"}) {
        EXPECT_THROW(DataOrBare<FileLink>::fromJson(test::merged(link, changes)), DecodingError) << changes;
    }
    QJsonObject withoutURL = link;
    withoutURL.remove(QStringLiteral("url"));
    EXPECT_THROW(DataOrBare<FileLink>::fromJson(withoutURL), DecodingError);
}

TEST(FileUploads, TheFormHasOneFilePartUnderAFreshBoundary)
{
    const MultipartFormData form = formOf(QStringLiteral("Plan für März.pdf"), QStringLiteral("application/pdf"), "%PDF-");
    const MultipartFormData other = formOf(QStringLiteral("a.txt"), QStringLiteral("text/plain"), "a");

    static const QRegularExpression shape(
        QStringLiteral("^wendril-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(shape.match(form.boundary).hasMatch()) << form.boundary.toStdString();
    EXPECT_NE(form.boundary, other.boundary);

    const QByteArray boundary = form.boundary.toUtf8();
    EXPECT_EQ(form.body(), "--" + boundary + "\r\n"
                  "Content-Disposition: form-data; name=\"file\"; filename=\"" + QStringLiteral("Plan für März.pdf").toUtf8() + "\"\r\n"
                  "Content-Type: application/pdf\r\n"
                  "\r\n"
                  "%PDF-\r\n"
                  "--" + boundary + "--\r\n");
}

TEST(FileUploads, AFileNameOrTypeWithAControlCharacterIsRefused)
{
    struct Case {
        QString fileName;
        QString mimeType;
        QString refusal;
    };
    const QList<Case> cases{
        {QStringLiteral("a.txt\r\nContent-Type: text/html"), QStringLiteral("text/plain"),
            MultipartFormData::controlCharacterInFileName},
        {QStringLiteral("a\u0000.txt"), QStringLiteral("text/plain"), MultipartFormData::controlCharacterInFileName},
        {QStringLiteral("a.txt"), QStringLiteral("text/plain\r\nX-Forged: 1"), MultipartFormData::controlCharacterInMimeType},
    };
    for (const Case& c : cases) {
        const auto form = FileUploads::attachmentForm(c.fileName, c.mimeType, "abc");
        ASSERT_TRUE(std::holds_alternative<QString>(form)) << c.fileName.toStdString();
        EXPECT_EQ(std::get<QString>(form), c.refusal);
    }
}

TEST(FileUploads, UploadsTheFormAsTheTasksAttachment)
{
    ClientFixture f;
    const QByteArray data(300 * 1024, 'x');
    const MultipartFormData form = formOf(QStringLiteral("photo.jpg"), QStringLiteral("image/jpeg"), data);
    const qint64 size = form.body().size();
    f.backend.route("POST", "/api/v1/tasks/T-1/attachments",
        FakeResponse::json(201, QJsonObject{{QStringLiteral("data"), storedFile}}));

    QList<QPair<qint64, qint64>> progress;
    const auto result = awaitResult<UploadedFile>([&](auto completion) {
        FileUploads::uploadFile(f.api, QStringLiteral("T-1"), form,
            [&](qint64 sent, qint64 expected) { progress.append({sent, expected}); }, completion);
    });

    ASSERT_TRUE(result && std::holds_alternative<UploadedFile>(*result));
    EXPECT_EQ(std::get<UploadedFile>(*result), UploadedFile::fromJson(storedFile));
    ASSERT_EQ(f.backend.requests().size(), 1);
    const test::RecordedRequest& sent = f.backend.requests().first();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    EXPECT_EQ(sent.path, QByteArray("/api/v1/tasks/T-1/attachments"));
    EXPECT_EQ(sent.rawQuery, std::nullopt);
    EXPECT_EQ(sent.header("Content-Type"), ("multipart/form-data; boundary=" + form.boundary).toUtf8());
    EXPECT_EQ(sent.header("Authorization"), QByteArray("Bearer abc"));
    EXPECT_EQ(sent.body, form.body());
    EXPECT_TRUE(sent.body.contains("name=\"file\"; filename=\"photo.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + data + "\r\n"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qMakePair(size, size));
}

TEST(FileUploads, HostileIdsStayOneSegment)
{
    ClientFixture f;
    f.backend.routePrefix("POST", "/api/v1/tasks/", [](const test::RecordedRequest&) { return FakeResponse::json(200, storedFile); });
    f.backend.routePrefix("GET", "/api/v1/attachments/", [](const test::RecordedRequest&) {
        return FakeResponse::json(200, test::object(R"({"data": {"id": "f-1", "filename": "a", "url": "https://x.example/a"}})"));
    });
    const MultipartFormData form = formOf(QStringLiteral("a.txt"), QStringLiteral("text/plain"), "a");

    for (const QString& id : {QStringLiteral("../x"), QStringLiteral("a/b?c#d"), QStringLiteral(".."), QStringLiteral("a b%2F")}) {
        f.backend.clearRequests();
        const auto uploaded = awaitResult<UploadedFile>(
            [&](auto completion) { FileUploads::uploadFile(f.api, id, form, {}, completion); });
        const auto link = awaitResult<DataOrBare<FileLink>>(
            [&](auto completion) { f.api.execute(FileUploads::fetchFileLink(id), completion); });

        ASSERT_TRUE(uploaded && std::holds_alternative<UploadedFile>(*uploaded)) << id.toStdString();
        ASSERT_TRUE(link && std::holds_alternative<DataOrBare<FileLink>>(*link)) << id.toStdString();
        EXPECT_EQ(std::get<DataOrBare<FileLink>>(*link).value.url, QUrl(QStringLiteral("https://x.example/a")));
        ASSERT_EQ(f.backend.requests().size(), 2);
        const QByteArray segment = ApiPath::segment(id).toLatin1();
        EXPECT_FALSE(segment.contains('/') || segment.contains('?') || segment.contains('#') || segment == "..");
        EXPECT_EQ(f.backend.requests().at(0).path, "/api/v1/tasks/" + segment + "/attachments");
        EXPECT_EQ(f.backend.requests().at(1).path, "/api/v1/attachments/" + segment);
        EXPECT_EQ(f.backend.requests().at(1).rawQuery, std::nullopt);
    }
    EXPECT_EQ(FileUploads::fileLinkPath(QStringLiteral("a/b?c#d")), QStringLiteral("/api/v1/attachments/a%2Fb%3Fc%23d"));
    EXPECT_EQ(FileUploads::uploadFilePath(QStringLiteral("../x")), QStringLiteral("/api/v1/tasks/..%2Fx/attachments"));
}

TEST(FileLinks, TheRequestIsAnUncachedGetWithoutBody)
{
    const Request<DataOrBare<FileLink>> request = FileUploads::fetchFileLink(QStringLiteral("f-1"));
    RequestParts expected;
    expected.method = QStringLiteral("GET");
    expected.path = QStringLiteral("/api/v1/attachments/f-1");
    expected.bypassesURLCache = true;
    EXPECT_EQ(static_cast<const RequestParts&>(request), expected);
}

TEST(FileUploads, FailuresArriveAsAPIErrors)
{
    ClientFixture f;
    const MultipartFormData form = formOf(QStringLiteral("a.txt"), QStringLiteral("text/plain"), "abc");
    f.backend.route("POST", "/api/v1/tasks/gone/attachments", FakeResponse::json(404, QJsonObject{}));
    f.backend.route("POST", "/api/v1/tasks/T-1/attachments",
        FakeResponse::json(201, test::object(R"({"data": {"id": "f-1"}})")));
    f.backend.route("GET", "/api/v1/attachments/gone", FakeResponse::json(404, QJsonObject{}));
    f.backend.route("GET", "/api/v1/attachments/no-url", FakeResponse::json(200, test::object(R"({"id": "x", "filename": "a"})")));

    const auto upload = [&](const QString& taskId) {
        return awaitResult<UploadedFile>(
            [&](auto completion) { FileUploads::uploadFile(f.api, taskId, form, {}, completion); });
    };
    const auto link = [&](const QString& id) {
        return awaitResult<DataOrBare<FileLink>>(
            [&](auto completion) { f.api.execute(FileUploads::fetchFileLink(id), completion); });
    };

    EXPECT_EQ(errorKind(upload(QStringLiteral("gone"))), APIError::Kind::NotFound);
    EXPECT_EQ(errorKind(upload(QStringLiteral("T-1"))), APIError::Kind::DecodingError) << "no \"filename\"";
    EXPECT_EQ(errorKind(link(QStringLiteral("gone"))), APIError::Kind::NotFound);
    EXPECT_EQ(errorKind(link(QStringLiteral("no-url"))), APIError::Kind::DecodingError);
}
