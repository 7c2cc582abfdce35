/*
 * Checks how a link or image in a note becomes a file chip. One table feeds FileReference::parse
 * with label, destination, image flag and provider, and expects either a chip with label, picture
 * flag and target, or nothing. A second table covers unescaping of labels, and the remaining tests
 * call the helpers for ids, file names and extensions directly, then the tooltip, equality and
 * hash of finished references.
 */
#include "notes/FileReference.h"

#include "notes/NotesPrinters.h"
#include "support/Printers.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <ostream>

namespace wendril {

namespace {

using Opens = FileReference::Opens;

// The id is lower case because parse and wendrilFileID return it that way whatever the case of the
// input. The address below must contain this same id.
const QString fileId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString fileUrl = QStringLiteral("wendrilapp://file/0f8fad5b-d9cb-469f-a165-70867728950e");

struct ParseRow {
    std::string name;
    QString label;
    QString destination;
    bool isImageSyntax;
    std::optional<IntegrationProvider> provider;
    // std::nullopt means that parse declines and the text stays an ordinary link.
    std::optional<FileReference> expected;
};

class FileReferenceParse : public testing::TestWithParam<ParseRow> {};

// Comparing the whole optional checks label, picture flag and target at once, as well as whether
// there is a chip at all.
TEST_P(FileReferenceParse, DecidesTheChip)
{
    const ParseRow& row = GetParam();
    EXPECT_EQ(FileReference::parse(row.label, row.destination, row.isImageSyntax, row.provider), row.expected);
}

FileReference ref(const QString& label, bool isImage, const Opens& opens)
{
    return FileReference{label, isImage, opens};
}

// The last path part, report.pdf, replaces a label that is empty or a bare UUID; a label such as
// "Report" is kept.
const QString linearFile = QStringLiteral("https://uploads.linear.app/a1/b2/report.pdf");

INSTANTIATE_TEST_SUITE_P(Rows, FileReferenceParse,
    testing::Values(
        ParseRow{"app_file_empty_label", "", fileUrl, false, std::nullopt, ref("File", false, Opens::wendrilFile(fileId))},
        ParseRow{"app_file_as_image", "", fileUrl, true, std::nullopt, ref("File", true, Opens::wendrilFile(fileId))},
        ParseRow{"app_file_trimmed_label_with_image_extension", "  photo.PNG ", fileUrl, false, std::nullopt,
            ref("photo.PNG", true, Opens::wendrilFile(fileId))},
        ParseRow{"app_file_in_capitals_gives_lowercase_id", "a.txt",
            "WENDRILAPP://FILE/0F8FAD5B-D9CB-469F-A165-70867728950E", false, std::nullopt,
            ref("a.txt", false, Opens::wendrilFile(fileId))},
        ParseRow{"app_file_label_unescaped", "a\\]b", fileUrl, false, IntegrationProvider::TickTick,
            ref("a]b", false, Opens::wendrilFile(fileId))},
        ParseRow{"app_file_with_query_as_link", "x", fileUrl + "?a=1", false, std::nullopt, std::nullopt},
        ParseRow{"app_file_with_query_as_image", "x.png", fileUrl + "?a=1", true, std::nullopt,
            ref("x.png", true, Opens::nothing())},
        ParseRow{"app_file_with_fragment_as_image", "", fileUrl + "#top", true, std::nullopt,
            ref(fileId, false, Opens::nothing())},
        ParseRow{"app_file_with_port", "x", "wendrilapp://file:80/" + fileId, false, std::nullopt, std::nullopt},
        ParseRow{"app_file_with_user", "x", "wendrilapp://me@file/" + fileId, false, std::nullopt, std::nullopt},
        ParseRow{"app_file_second_segment", "x", fileUrl + "/more", false, std::nullopt, std::nullopt},
        ParseRow{"app_file_trailing_slash", "x", fileUrl + "/", false, std::nullopt, std::nullopt},
        ParseRow{"app_file_bad_id", "x", "wendrilapp://file/0f8fad5b-d9cb-469f-a165", false, std::nullopt, std::nullopt},
        ParseRow{"linear_empty_label_takes_file_name", "", linearFile, false, IntegrationProvider::Linear,
            ref("report.pdf", false, Opens::task(IntegrationProvider::Linear))},
        ParseRow{"linear_uuid_label_takes_file_name", fileId, linearFile, false, IntegrationProvider::Linear,
            ref("report.pdf", false, Opens::task(IntegrationProvider::Linear))},
        ParseRow{"linear_without_extension", "", "https://uploads.linear.app/a1/b2", false,
            IntegrationProvider::Linear, ref("File", false, Opens::task(IntegrationProvider::Linear))},
        ParseRow{"linear_in_other_task_opens_url", "Report", linearFile, false, IntegrationProvider::Todoist,
            ref("Report", false, Opens::link(QUrl(linearFile)))},
        ParseRow{"linear_in_export_opens_url", "", linearFile, false, std::nullopt,
            ref("report.pdf", false, Opens::link(QUrl(linearFile)))},
        ParseRow{"linear_host_in_capitals", "", "https://UPLOADS.LINEAR.APP/a/shot.png", false, std::nullopt,
            ref("shot.png", true, Opens::link(QUrl("https://uploads.linear.app/a/shot.png")))},
        ParseRow{"other_linear_host_is_a_link", "", "https://linear.app/a/report.pdf", false,
            IntegrationProvider::Linear, std::nullopt},
        ParseRow{"ordinary_web_link", "Site", "https://example.com/page", false, std::nullopt, std::nullopt},
        ParseRow{"web_address_as_image", "Site", "https://example.com/page", true, std::nullopt,
            ref("Site", false, Opens::link(QUrl("https://example.com/page")))},
        ParseRow{"ticktick_image_takes_file_name", "image", "a1b2/c3.png", true, IntegrationProvider::TickTick,
            ref("c3.png", true, Opens::task(IntegrationProvider::TickTick))},
        ParseRow{"relative_image_elsewhere", "image", "a1b2/c3.png", true, IntegrationProvider::Todoist,
            ref("image", true, Opens::nothing())},
        ParseRow{"relative_image_percent_decoded", "", "a/b/Screen%20Shot.png?sig=1", true, std::nullopt,
            ref("Screen Shot.png", true, Opens::nothing())},
        ParseRow{"mailto_image_names_itself", "", "mailto:someone@example.com", true, std::nullopt,
            ref("mailto:someone@example.com", false, Opens::link(QUrl("mailto:someone@example.com")))},
        ParseRow{"ftp_image_opens_nothing", "", "ftp://host/pic.png", true, std::nullopt,
            ref("pic.png", true, Opens::nothing())},
        ParseRow{"web_root_image_names_host", "", "https://example.com/", true, std::nullopt,
            ref("example.com", false, Opens::link(QUrl("https://example.com/")))}),
    test::RowName());

// Both strings are C++ literals, so each backslash in the text is written twice here.
struct UnescapeRow {
    std::string name;
    QString raw;
    QString expected;
};

class FileReferenceUnescape : public testing::TestWithParam<UnescapeRow> {};

TEST_P(FileReferenceUnescape, ReversesTheWrittenEscapes)
{
    EXPECT_EQ(FileReference::unescape(GetParam().raw), GetParam().expected);
}

// A backslash is dropped before a bracket, a backtick or another backslash, and stays before a
// letter, before a non-ASCII character and at the end. A doubled one is consumed as a pair: of the
// four characters a, \, \, b three remain.
INSTANTIATE_TEST_SUITE_P(Labels, FileReferenceUnescape,
    testing::Values(UnescapeRow{"no_backslash", "plain", "plain"},
        UnescapeRow{"escaped_bracket", "a\\]b", "a]b"},
        UnescapeRow{"doubled_backslash", "a\\\\b", "a\\b"},
        UnescapeRow{"escaped_backtick", "\\`x\\`", "`x`"},
        UnescapeRow{"backslash_before_letter_stays", "a\\nb", "a\\nb"},
        UnescapeRow{"trailing_backslash_stays", "ab\\", "ab\\"},
        UnescapeRow{"backslash_before_non_ascii_stays", "a\\\u00e9", "a\\\u00e9"}),
    test::RowName());

TEST(FileReference, AppFileUrlRoundTripsItsId)
{
    // Upper case goes in and lower case comes out, so one file has one address however its id was
    // written.
    const QString url = FileReference::wendrilFileURL(fileId.toUpper());
    EXPECT_EQ(url, fileUrl);
    EXPECT_EQ(FileReference::wendrilFileID(url), fileId);
    // The scheme alone is not enough; the host must be "file" as well.
    EXPECT_EQ(FileReference::wendrilFileID("wendrilapp://other/" + fileId), std::nullopt);
    EXPECT_EQ(FileReference::wendrilFileID("not a url"), std::nullopt);
}

TEST(FileReference, LastPathPartAndExtensions)
{
    // The query is cut off before the last part is taken, and percent escapes are decoded after
    // that, giving a space for %20.
    EXPECT_EQ(FileReference::lastPathPart("a/b/Screen%20Shot.png?sig=1"), "Screen Shot.png");
    // With no path part left, the host serves as the name.
    EXPECT_EQ(FileReference::lastPathPart("https://example.com/"), "example.com");
    // %zz is no valid escape, so the name stays as written.
    EXPECT_EQ(FileReference::lastPathPart("x/bad%zzname.png"), "bad%zzname.png");
    // Nothing remains once query and fragment are gone, so the whole input comes back and the name
    // is not empty.
    EXPECT_EQ(FileReference::lastPathPart("?#"), "?#");
    EXPECT_TRUE(FileReference::hasExtension("report.pdf"));
    EXPECT_TRUE(FileReference::hasExtension("a.tiff"));
    // Five letters still pass as an extension; the six of "backup" below do not, nor does one
    // containing a space.
    EXPECT_TRUE(FileReference::hasExtension("page.xhtml"));
    EXPECT_FALSE(FileReference::hasExtension("notes.backup"));
    EXPECT_FALSE(FileReference::hasExtension("a.toolong"));
    EXPECT_FALSE(FileReference::hasExtension("a.b c"));
    EXPECT_FALSE(FileReference::hasExtension("noextension"));
    EXPECT_TRUE(FileReference::isUUID("0F8FAD5B-d9cb-469f-a165-70867728950e"));
    // The check does not trim: one leading space is enough to fail it.
    EXPECT_FALSE(FileReference::isUUID(" 0f8fad5b-d9cb-469f-a165-70867728950e"));
    // A new picture extension has to be added to the set below and to this count, and it changes
    // which chips count as pictures.
    EXPECT_EQ(FileReference::imageExtensions().size(), 11);
    EXPECT_EQ(FileReference::imageExtensions(),
        (QSet<QString>{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
            QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"), QStringLiteral("tif"),
            QStringLiteral("tiff"), QStringLiteral("bmp"), QStringLiteral("svg")}));
}

TEST(FileReference, TooltipAndLeavingFollowWhatItOpens)
{
    const FileReference calendar{"x", false, Opens::task(IntegrationProvider::GoogleCalendar)};
    const FileReference things{"x", false, Opens::task(IntegrationProvider::Things)};
    const FileReference web{"x", false, Opens::link(QUrl("https://example.com/a%20b"))};
    const FileReference app{"x", false, Opens::wendrilFile(fileId)};
    const FileReference none{"x", false, Opens::nothing()};
    EXPECT_EQ(calendar.tooltip(), QStringLiteral("Open in Google Calendar"));
    EXPECT_EQ(things.tooltip(), QStringLiteral("Open in Things 3"));
    // The link is shown in its encoded form, with %20 and not a space.
    EXPECT_EQ(web.tooltip(), QStringLiteral("https://example.com/a%20b"));
    EXPECT_EQ(app.tooltip(), QStringLiteral("Quick Look"));
    EXPECT_EQ(none.tooltip(), std::nullopt);
    // Tasks and web links lead out of the app; an app file and a chip that opens nothing stay
    // inside.
    EXPECT_TRUE(calendar.leavesWendril());
    EXPECT_TRUE(web.leavesWendril());
    EXPECT_FALSE(app.leavesWendril());
    EXPECT_FALSE(none.leavesWendril());
}

// Equal values must hash alike, or a QSet or QHash could store the same reference twice or fail to
// find it.
TEST(FileReference, EqualReferencesHashAlike)
{
    const FileReference a{"x", true, Opens::wendrilFile(fileId)};
    const FileReference b{"x", true, Opens::wendrilFile(fileId)};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, (FileReference{"x", true, Opens::wendrilFile("other")}));
    // Payloads of other cases do not take part.
    Opens task = Opens::task(IntegrationProvider::Linear);
    Opens sameTask = task;
    // The id belongs to the app file case. A task target must ignore it in both equality and hash;
    // if only the hash read it, equal values could end up in different buckets.
    sameTask.id = "ignored";
    EXPECT_EQ(task, sameTask);
    EXPECT_EQ(qHash(task), qHash(sameTask));
}

}  // namespace
}  // namespace wendril
