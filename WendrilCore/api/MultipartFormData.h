#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace wendril {

// A "multipart/form-data" body under construction: one part per file, each
// fully encoded when added. Text is written as UTF-8, lines end with CR LF.
struct MultipartFormData {
    static inline const QString controlCharacterInFileName =
        QStringLiteral("The file name contains a control character.");
    static inline const QString controlCharacterInMimeType =
        QStringLiteral("The MIME type contains a control character.");

    QString boundary;
    QList<QByteArray> parts;

    explicit MultipartFormData(QString boundary) : boundary(std::move(boundary)) {}

    // Appends one file part. A file name or MIME type holding a control
    // character (which could end the header line and forge headers or parts)
    // is refused: the form stays unchanged and the refusal sentence is
    // returned. Quotes, CR and LF in the field name and quotes in the file
    // name are escaped as "%22", "%0D", "%0A".
    [[nodiscard]] std::optional<QString> addFile(
        const QString& field, const QString& fileName, const QString& mimeType, const QByteArray& data);

    // The whole body: the parts in order, then the closing delimiter line.
    QByteArray body() const;

    // The request's Content-Type: the boundary unquoted.
    QString contentType() const { return QStringLiteral("multipart/form-data; boundary=") + boundary; }

    friend bool operator==(const MultipartFormData&, const MultipartFormData&) = default;
};

}  // namespace wendril
