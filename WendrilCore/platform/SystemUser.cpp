/*
 * Looks up the account entry of the real user id and picks a display name from it.
 */
#include "platform/SystemUser.h"

#include <pwd.h>
#include <unistd.h>

namespace wendril::SystemUser {

QString fullName()
{
    const passwd* entry = getpwuid(getuid());
    if (!entry)
        return {};
    return fullName(entry->pw_gecos, entry->pw_name);
}

QString fullName(const char* gecos, const char* login)
{
    // GECOS: "Full Name,Room,Work phone,Home phone,Other".
    const QString name = QString::fromLocal8Bit(gecos).section(QLatin1Char(','), 0, 0).trimmed();
    // A null or blank GECOS field, or one such as ",Room 4", gives an empty name here and falls
    // through to the login.
    if (!name.isEmpty())
        return name;
    return QString::fromLocal8Bit(login);
}

}  // namespace wendril::SystemUser
