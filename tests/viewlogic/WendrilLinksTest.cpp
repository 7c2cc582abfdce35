/*
 * Checks the website pages and the support mail of WendrilLinks by taking each URL apart with
 * QUrl, so a failure shows which part is off: scheme, host, path or subject.
 */
#include "viewlogic/WendrilLinks.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(WendrilLinksTable, PagesLiveOnTheWebsite)
{
    ASSERT_TRUE(WendrilLinks::website().isValid());
    EXPECT_EQ(WendrilLinks::website().scheme(), "https");
    for (const auto& [url, path] : {std::pair{WendrilLinks::terms(), "/terms"}, std::pair{WendrilLinks::privacy(), "/privacy"}}) {
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(url.host(), WendrilLinks::website().host());
        EXPECT_EQ(url.path(), path);
    }
}

TEST(WendrilLinksTable, DeleteAccountMailCarriesTheEncodedSubject)
{
    const QUrl& mail = WendrilLinks::deleteAccountMail();
    ASSERT_TRUE(mail.isValid());
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), WendrilLinks::supportEmail());
    EXPECT_TRUE(WendrilLinks::supportEmail().contains('@'));
    // The subject is compared encoded and, below, decoded. Spaces must be %20: mail programs need
    // not read a plus sign in a mailto link as a space.
    EXPECT_TRUE(mail.toString(QUrl::FullyEncoded).endsWith("?subject=Delete%20my%20Wendril%20account"))
        << mail.toString(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), "Delete my Wendril account");
}

}  // namespace
}  // namespace wendril
