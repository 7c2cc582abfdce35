#pragma once

#include "api/MultipartFormData.h"
#include "api/Request.h"
#include "api/ResponseEnvelopes.h"
#include "api/WendrilAPI.h"
#include "coding/Codecs.h"
#include "coding/KeyList.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace wendril {

// A required web address: a text that QUrl refuses in strict mode, or an
// empty one, fails the record. The refused text stays out of the error, since
// a download link may carry a signature.
struct RequiredWebURL {
    using Value = QUrl;
    static QUrl read(const FieldInput& in);
    static SqlValue writeRow(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }
    static std::optional<QJsonValue> writeJson(const QUrl& url) { return QJsonValue(url.toString(QUrl::FullyEncoded)); }
};

// The backend's record of one file stored as a task attachment. The notes
// read `id`, `integrationType`, `reference` and `url` to write their file
// reference; `url` stays text.
struct UploadedFile {
    QString id;
    QString filename;
    std::optional<QString> mimeType;
    std::optional<qint64> size;
    // The provider's raw name when the file went to an integration.
    std::optional<QString> integrationType;
    std::optional<QString> reference;
    std::optional<QString> url;

    static auto keys()
    {
        using F = UploadedFile;
        return std::make_tuple(jsonOnly("id", &F::id), jsonOnly("filename", &F::filename), jsonOnly("size", &F::size),
            jsonOnly("reference", &F::reference), jsonOnly("url", &F::url), jsonOnly("mime_type", &F::mimeType),
            jsonOnly("integration_type", &F::integrationType));
    }
    static UploadedFile fromJson(const QJsonValue& value) { return Wire::decodeRecord<UploadedFile>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const UploadedFile&, const UploadedFile&) = default;
};

// A short-lived download link of one stored attachment.
struct FileLink {
    QString id;
    QString filename;
    std::optional<QString> mimeType;
    std::optional<qint64> size;
    QUrl url;
    std::optional<QDateTime> expiresAt;

    static auto keys()
    {
        using F = FileLink;
        return std::make_tuple(jsonOnly("id", &F::id), jsonOnly("filename", &F::filename), jsonOnly("size", &F::size),
            jsonOnly<RequiredWebURL>("url", &F::url), jsonOnly("mime_type", &F::mimeType),
            jsonOnly("expires_at", &F::expiresAt));
    }
    static FileLink fromJson(const QJsonValue& value) { return Wire::decodeRecord<FileLink>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const FileLink&, const FileLink&) = default;
};

// Task attachments: one file per multipart form, and download links of
// stored files. Every id goes into its path as one escaped segment: attachment
// ids are read back from note text, which the user can edit.
namespace FileUploads {

// The form's one part is named "file"; boundaries are "wendril-" and a fresh
// upper-case UUID.
inline const QString fileField = QStringLiteral("file");
inline const QString boundaryPrefix = QStringLiteral("wendril-");

// "/api/v1/tasks/" + task id + "/attachments".
QString uploadFilePath(const QString& taskId);
// "/api/v1/attachments/" + attachment id; also the path whose cached answer
// the file opener drops when it cancels its downloads.
QString fileLinkPath(const QString& attachmentId);

// GET of the attachment's link, always from the server: the link expires.
Request<DataOrBare<FileLink>> fetchFileLink(const QString& attachmentId);

// "wendril-" followed by a new UUID in its 36-character upper-case form.
QString newBoundary();

// The form that carries one file under a fresh boundary, or the form's
// refusal sentence (a file name or MIME type holding a control character).
std::variant<MultipartFormData, QString> attachmentForm(
    const QString& fileName, const QString& mimeType, const QByteArray& data);

// Posts the form as an attachment of the task (time-out uploadTimeout) and
// completes with the stored file's record, the envelope taken off. Errors of
// the upload arrive unchanged; progress is passed through as the client
// reports it.
APICall uploadFile(WendrilAPI& api, const QString& taskId, const MultipartFormData& form,
    WendrilAPI::ProgressHandler onProgress, std::function<void(APIResult<UploadedFile>)> completion);

}  // namespace FileUploads

}  // namespace wendril
