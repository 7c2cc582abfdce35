/*
 * Sorts the mime data of a paste or a drop into local files, an image or text. Both drop() and
 * paste() try fileUrls() first and come to pngData() last, and the first source that yields
 * something decides the kind. No state is kept between calls.
 */
#include "editor/NotesPasteboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include <algorithm>

namespace wendril::editor::NotesPasteboard {

namespace {

const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");
const QString uriListType = QStringLiteral("text/uri-list");
// Qt's own in-process image type, offered by its clipboard for copied bitmaps.
const QString qtImageType = QStringLiteral("application/x-qt-image");

std::optional<QByteArray> encodedPng(const QImage& image)
{
    // QImage::fromData() gives a null image for bytes it cannot decode, so bad data ends here as
    // no image.
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return std::nullopt;
    return png;
}

// Text offered as text: QMimeData::hasText() also counts URLs, which are
// not text to paste.
bool hasPlainText(const QMimeData& data)
{
    const QStringList formats = data.formats();
    // Matches "text/plain" and "text/plain;charset=utf-8", but not another type that merely begins
    // with the same letters.
    return std::any_of(formats.begin(), formats.end(),
        [](const QString& format) { return format == u"text/plain" || format.startsWith(u"text/plain;"); });
}

}  // namespace

const QStringList& imageTypes()
{
    static const QStringList types{pngType, tiffType};
    return types;
}

QStringList fileDragTypes()
{
    return QStringList{uriListType} + imageTypes();
}

QList<QUrl> fileUrls(const QMimeData& data)
{
    QList<QUrl> files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls()) {
        // Web links are dropped, so a list holding only https addresses comes back empty and the
        // callers go on to text or image.
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

std::optional<QByteArray> pngData(const QMimeData& data)
{
    // PNG bytes pass through without being decoded, so a caller cannot take them as proof of a
    // readable image.
    if (data.hasFormat(pngType))
        return data.data(pngType);
    if (data.hasFormat(tiffType))
        return encodedPng(QImage::fromData(data.data(tiffType), "TIFF"));
    if (data.hasImage())
        return encodedPng(qvariant_cast<QImage>(data.imageData()));
    return std::nullopt;
}

Drop drop(const QMimeData& data)
{
    if (QList<QUrl> files = fileUrls(data); !files.isEmpty())
        return {.kind = Drop::Kind::Files, .files = std::move(files), .png = {}};
    if (std::optional<QByteArray> png = pngData(data))
        return {.kind = Drop::Kind::Image, .files = {}, .png = std::move(*png)};
    return {};
}

Paste paste(const QMimeData& data)
{
    if (QList<QUrl> files = fileUrls(data); !files.isEmpty())
        return {.kind = Paste::Kind::Files, .files = std::move(files), .png = {}};
    if (hasPlainText(data))
        return {.kind = Paste::Kind::Text, .files = {}, .png = {}};
    if (std::optional<QByteArray> png = pngData(data))
        return {.kind = Paste::Kind::Image, .files = {}, .png = std::move(*png)};
    return {};
}

bool hasFilesOrImage(const QMimeData& data)
{
    // Checks formats only, so it can be true for a bitmap that pngData() then fails to decode.
    return !fileUrls(data).isEmpty() || data.hasFormat(pngType) || data.hasFormat(tiffType) || data.hasFormat(qtImageType);
}

}  // namespace wendril::editor::NotesPasteboard
