/*
 * Checks the bytes MultipartFormData builds for an upload: part order, line endings, escaping and
 * the closing boundary. addFile either appends a finished part to parts or returns a refusal text
 * and adds nothing, and body() joins the parts and closes the form. Expected bodies are spelled
 * out byte for byte, because a receiver finds the parts by these exact separators.
 */
#include "api/MultipartFormData.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace wendril;

TEST(MultipartFormData, WritesPartsInOrderThenTheClosingLine)
{
    MultipartFormData form(QStringLiteral("Boundary-1"));
    // A form without parts is just the closing line.
    EXPECT_EQ(form.body(), QByteArray("--Boundary-1--\r\n"));

    EXPECT_FALSE(form.addFile(QStringLiteral("file"), QStringLiteral("a.txt"), QStringLiteral("text/plain"), "one"));
    // The explicit length keeps the leading zero byte, at which a QByteArray built from the
    // literal alone would stop. The CR LF inside the content must also pass through untouched.
    EXPECT_FALSE(form.addFile(QStringLiteral("file"), QStringLiteral("b.bin"), QStringLiteral("application/octet-stream"),
        QByteArray("\x00\r\n", 3)));
    const QByteArray expected = QByteArray(
        "--Boundary-1\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
        "Content-Type: text/plain\r\n"
        "\r\n"
        "one\r\n"
        "--Boundary-1\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"b.bin\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n")
        + QByteArray("\x00\r\n", 3) + "\r\n"
        + "--Boundary-1--\r\n";
    EXPECT_EQ(form.body(), expected);
    EXPECT_EQ(form.body(), expected) << "body() leaves the form unchanged";
    EXPECT_EQ(form.contentType(), QStringLiteral("multipart/form-data; boundary=Boundary-1"));
}

TEST(MultipartFormData, EscapesQuotesAndLineBreaksInNamesAndKeepsUtf8)
{
    MultipartFormData form(QStringLiteral("B"));
    // In names a quote becomes %22, CR %0D and LF %0A, so fi"e, CR, LF, ld turns into
    // fi%22e%0D%0Ald and cannot end the quoted value or the header line. The é stays as its UTF-8
    // bytes c3 a9, and the quotes in the MIME type are kept as given.
    EXPECT_FALSE(form.addFile(QStringLiteral("fi\"e\r\nld"), QStringLiteral("Caf\u00e9 \"menu\".pdf"),
        QStringLiteral("application/\"pdf\""), "%"));
    EXPECT_EQ(form.parts.value(0),
        QByteArray("--B\r\nContent-Disposition: form-data; name=\"fi%22e%0D%0Ald\"; filename=\"Caf\xc3\xa9 %22menu%22.pdf\"\r\n"
                   "Content-Type: application/\"pdf\"\r\n\r\n%\r\n"));
}

TEST(MultipartFormData, RefusesControlCharactersInFileNameOrMimeType)
{
    // Line breaks are escaped in the field name but refused in the file name and MIME type. The
    // refusal also covers NUL, U+0085 from the upper control range, and a trailing tab.
    const struct {
        QString fileName;
        QString mimeType;
        QString refusal;
    } cases[] = {
        {QStringLiteral("a\nContent-Type: text/html.txt"), QStringLiteral("text/plain"),
            MultipartFormData::controlCharacterInFileName},
        {QStringLiteral("a\r.txt"), QStringLiteral("text/plain"), MultipartFormData::controlCharacterInFileName},
        {QStringLiteral("a\u0000.txt"), QStringLiteral("text/plain"), MultipartFormData::controlCharacterInFileName},
        {QStringLiteral("a\u0085.txt"), QStringLiteral("text/plain"), MultipartFormData::controlCharacterInFileName},
        {QStringLiteral("a.txt"), QStringLiteral("text/plain\r\nX-Injected: 1"), MultipartFormData::controlCharacterInMimeType},
        {QStringLiteral("a.txt"), QStringLiteral("text/plain\t"), MultipartFormData::controlCharacterInMimeType},
    };
    for (const auto& c : cases) {
        MultipartFormData form(QStringLiteral("B"));
        EXPECT_EQ(form.addFile(QStringLiteral("file"), c.fileName, c.mimeType, "x"), c.refusal);
        // A refused file must leave no half-written part behind.
        EXPECT_TRUE(form.parts.isEmpty());
    }
    EXPECT_EQ(MultipartFormData::controlCharacterInFileName, QStringLiteral("The file name contains a control character."));
}
