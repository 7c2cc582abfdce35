/*
 * Checks how clipboard and drag data is sorted into files, image, text or nothing for the notes
 * editor. Each table row fills a fresh QMimeData and states what is expected of it, and one
 * parameterised test puts the same data to the paste, drop, file list and files-or-image
 * questions. A separate test looks at the PNG bytes made from a bitmap offer. Nothing touches the
 * system clipboard, so the rows do not depend on each other or on the desktop.
 */
#include "editor/NotesPasteboard.h"

#include "support/TestValues.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <functional>

namespace wendril::editor {
namespace {

using Drop = NotesPasteboard::Drop;
using Paste = NotesPasteboard::Paste;

// Returns a 4 by 3 red picture encoded in the named Qt image format. TIFF comes from Qt's separate
// image formats plugin, so the TIFF cases need that plugin at run time.
QByteArray encoded(const char* format)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

const QUrl report = QUrl::fromLocalFile(QStringLiteral("/home/ada/report.pdf"));
const QUrl photo = QUrl::fromLocalFile(QStringLiteral("/home/ada/photo one.jpg"));
const QUrl web = QUrl(QStringLiteral("https://example.com/page"));

// Paste and drop have separate expectations because one offer can give two answers: a caption with
// a picture pastes as text but drops as an image.
struct Offer {
    const char* name;
    std::function<void(QMimeData&)> fill;
    Paste::Kind paste;
    Drop::Kind drop;
    // Local files in the order they were offered; a web link does not count, so the web rows leave
    // this empty.
    QList<QUrl> files;
    // Tells what is offered, not whether it can be decoded: the broken TIFF row expects true here
    // although both kinds are Nothing.
    bool filesOrImage;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in a failure, where
// it would otherwise dump the struct's bytes.
void PrintTo(const Offer& offer, std::ostream* out)
{
    *out << offer.name;
}

class NotesPasteboardOffers : public testing::TestWithParam<Offer> {};

TEST_P(NotesPasteboardOffers, ClassifyPasteAndDrop)
{
    QMimeData data;
    GetParam().fill(data);
    const Paste paste = NotesPasteboard::paste(data);
    const Drop drop = NotesPasteboard::drop(data);
    EXPECT_EQ(paste.kind, GetParam().paste);
    EXPECT_EQ(drop.kind, GetParam().drop);
    EXPECT_EQ(NotesPasteboard::fileUrls(data), GetParam().files);
    EXPECT_EQ(NotesPasteboard::hasFilesOrImage(data), GetParam().filesOrImage);
    if (paste.kind == Paste::Kind::Files) {
        EXPECT_EQ(paste.files, GetParam().files);
    }
    // The bytes must decode as PNG whatever was offered, so the TIFF row passes only if the drop
    // re-encoded its picture.
    if (drop.kind == Drop::Kind::Image) {
        EXPECT_FALSE(QImage::fromData(drop.png, "PNG").isNull());
    }
}

INSTANTIATE_TEST_SUITE_P(Offers, NotesPasteboardOffers,
    testing::Values(
        Offer{"two_copied_files_with_their_names_as_text",
            [](QMimeData& data) {
                // File managers offer names as text beside the URLs; the files must win, or a
                // paste would insert two bare names.
                data.setUrls({report, photo});
                data.setText(QStringLiteral("report.pdf\nphoto one.jpg"));
            },
            Paste::Kind::Files, Drop::Kind::Files, {report, photo}, true},
        Offer{"web_links_also_as_text",
            [](QMimeData& data) {
                data.setUrls({web});
                data.setText(web.toString());
            },
            Paste::Kind::Text, Drop::Kind::Nothing, {}, false},
        Offer{"web_links_alone", [](QMimeData& data) { data.setUrls({web}); }, Paste::Kind::Nothing,
            Drop::Kind::Nothing, {}, false},
        Offer{"text_and_a_tiff_image",
            [](QMimeData& data) {
                data.setText(QStringLiteral("caption"));
                data.setData(QStringLiteral("image/tiff"), encoded("TIFF"));
            },
            Paste::Kind::Text, Drop::Kind::Image, {}, true},
        Offer{"text_and_a_copied_image",
            [](QMimeData& data) {
                QImage image(4, 3, QImage::Format_RGB32);
                image.fill(Qt::red);
                // Stores a QImage object rather than encoded bytes, which is how Qt itself carries
                // a copied picture.
                data.setImageData(image);
                data.setText(QStringLiteral("caption"));
            },
            Paste::Kind::Text, Drop::Kind::Image, {}, true},
        Offer{"a_png_alone",
            [](QMimeData& data) { data.setData(QStringLiteral("image/png"), encoded("PNG")); },
            Paste::Kind::Image, Drop::Kind::Image, {}, true},
        Offer{"an_undecodable_tiff_alone",
            [](QMimeData& data) { data.setData(QStringLiteral("image/tiff"), QByteArray("not an image")); },
            Paste::Kind::Nothing, Drop::Kind::Nothing, {}, true},
        Offer{"text_alone", [](QMimeData& data) { data.setText(QStringLiteral("hello")); }, Paste::Kind::Text,
            Drop::Kind::Nothing, {}, false},
        Offer{"nothing", [](QMimeData&) {}, Paste::Kind::Nothing, Drop::Kind::Nothing, {}, false}),
    test::RowName{});

TEST(NotesPasteboard, PngIsTakenAsItIsAndOtherBitmapsAreReencoded)
{
    QMimeData png;
    // These bytes are no decodable picture, so getting them back unchanged proves that a PNG offer
    // is passed on without decoding.
    png.setData(QStringLiteral("image/png"), QByteArray("\x89PNG as offered"));
    EXPECT_EQ(NotesPasteboard::pngData(png), QByteArray("\x89PNG as offered"));

    QMimeData tiff;
    tiff.setData(QStringLiteral("image/tiff"), encoded("TIFF"));
    const std::optional<QByteArray> converted = NotesPasteboard::pngData(tiff);
    ASSERT_TRUE(converted);
    EXPECT_EQ(QImage::fromData(*converted, "PNG").size(), QSize(4, 3));

    QMimeData copied;  // a bitmap copied inside this program
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    copied.setImageData(image);
    ASSERT_TRUE(NotesPasteboard::pngData(copied));
    EXPECT_EQ(QImage::fromData(*NotesPasteboard::pngData(copied), "PNG").pixelColor(0, 0), QColor(Qt::blue));
}

}  // namespace
}  // namespace wendril::editor
