/*
 * Builds the fixed links on first use and hands out references to function-local statics, so later
 * calls return the same object and callers need not copy it.
 */
#include "viewlogic/WendrilLinks.h"

#include <QUrlQuery>

namespace wendril {

namespace {

QUrl onWebsite(const QString& path)
{
    // Works on a copy, so the shared web site address stays unchanged. Setting the path replaces a
    // path the base may have; it does not extend it.
    QUrl url = WendrilLinks::website();
    url.setPath(path);
    return url;
}

}  // namespace

const QUrl& WendrilLinks::website()
{
    static const QUrl url(QStringLiteral(WENDRIL_WEBSITE_URL));
    return url;
}

const QUrl& WendrilLinks::terms()
{
    static const QUrl url = onWebsite(QStringLiteral("/terms"));
    return url;
}

const QUrl& WendrilLinks::privacy()
{
    static const QUrl url = onWebsite(QStringLiteral("/privacy"));
    return url;
}

const QString& WendrilLinks::supportEmail()
{
    static const QString address = QStringLiteral(WENDRIL_SUPPORT_EMAIL);
    return address;
}

const QUrl& WendrilLinks::deleteAccountMail()
{
    // Built inside a lambda so that the static can be const and is complete before it is first
    // returned.
    static const QUrl url = [] {
        QUrl mail;
        mail.setScheme(QStringLiteral("mailto"));
        mail.setPath(supportEmail());
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), deleteAccountSubject);
        mail.setQuery(query);
        return mail;
    }();
    return url;
}

}  // namespace wendril
