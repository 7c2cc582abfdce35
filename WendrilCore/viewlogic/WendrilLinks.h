#pragma once

#include <QString>
#include <QUrl>

namespace wendril {

// The product's fixed outside links, so every screen opens the same
// addresses. The web site and the support address are given to the build.
namespace WendrilLinks {

const QUrl& website();
const QUrl& terms();    // the web site's "/terms"
const QUrl& privacy();  // the web site's "/privacy"
const QString& supportEmail();
// mailto:<support address>?subject=Delete%20my%20Wendril%20account
const QUrl& deleteAccountMail();

inline const QString deleteAccountSubject = QStringLiteral("Delete my Wendril account");

}  // namespace WendrilLinks

}  // namespace wendril
