#pragma once

// What a paste or a drop offers the notes editor: files, an image or text.
// Reads mime data, never writes it. Images travel as PNG; a TIFF (what some
// programs copy) or any other bitmap Qt can decode is converted.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

class QMimeData;

namespace wendril::editor::NotesPasteboard {

// The bitmap types taken as they are or converted, in order of preference.
const QStringList& imageTypes();
// The types a drag is accepted for: file URLs, then the bitmap types.
QStringList fileDragTypes();

struct Drop {
    // Promised files (written by the source on request) do not occur on this
    // platform: a drag offers its files by URL.
    enum class Kind { Files, Promises, Image, Nothing };
    Kind kind = Kind::Nothing;
    QList<QUrl> files;
    QByteArray png;
};

struct Paste {
    enum class Kind { Files, Image, Text, Nothing };
    Kind kind = Kind::Nothing;
    QList<QUrl> files;
    QByteArray png;
};

// The local files among the offered URLs, in their order.
QList<QUrl> fileUrls(const QMimeData& data);
// The offered image as PNG: PNG data unchanged, anything else decodable
// re-encoded; none when there is no image or it does not decode.
std::optional<QByteArray> pngData(const QMimeData& data);

// Files first, then an image.
Drop drop(const QMimeData& data);
// Files first, then text (the ordinary paste), then an image: a copied file
// whose name also comes as text pastes the file.
Paste paste(const QMimeData& data);

// Whether local files or a bitmap type are offered; reads no image data.
bool hasFilesOrImage(const QMimeData& data);

}  // namespace wendril::editor::NotesPasteboard
