#include "api/FileUploads.h"

#include "api/ApiPath.h"

#include <QUuid>

namespace wendril {

QUrl RequiredWebURL::read(const FieldInput& in)
{
    in.requireValue();
    const QString text = Kinds::text(in);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        in.failExpecting("a valid URL");
    return url;
}

namespace FileUploads {

QString uploadFilePath(const QString& taskId)
{
    return QStringLiteral("/api/v1/tasks/") + ApiPath::segment(taskId) + QStringLiteral("/attachments");
}

QString fileLinkPath(const QString& attachmentId)
{
    return QStringLiteral("/api/v1/attachments/") + ApiPath::segment(attachmentId);
}

Request<DataOrBare<FileLink>> fetchFileLink(const QString& attachmentId)
{
    return Request<DataOrBare<FileLink>>::json(QStringLiteral("GET"), fileLinkPath(attachmentId)).notCached();
}

QString newBoundary()
{
    return boundaryPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::variant<MultipartFormData, QString> attachmentForm(
    const QString& fileName, const QString& mimeType, const QByteArray& data)
{
    MultipartFormData form(newBoundary());
    if (const std::optional<QString> refusal = form.addFile(fileField, fileName, mimeType, data))
        return *refusal;
    return form;
}

APICall uploadFile(WendrilAPI& api, const QString& taskId, const MultipartFormData& form,
    WendrilAPI::ProgressHandler onProgress, std::function<void(APIResult<UploadedFile>)> completion)
{
    return api.upload<DataOrBare<UploadedFile>>(uploadFilePath(taskId), form, WendrilAPI::uploadTimeout,
        std::move(onProgress), [completion = std::move(completion)](APIResult<DataOrBare<UploadedFile>> result) {
            std::visit(
                [&](auto&& outcome) {
                    if constexpr (std::is_same_v<std::decay_t<decltype(outcome)>, DataOrBare<UploadedFile>>)
                        completion(std::move(outcome.value));
                    else
                        completion(std::move(outcome));
                },
                std::move(result));
        });
}

}  // namespace FileUploads

}  // namespace wendril
