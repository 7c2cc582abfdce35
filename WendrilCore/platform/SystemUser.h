#pragma once

#include <QString>

namespace wendril::SystemUser {

// The full name of the user running this program: the account's GECOS name
// up to its first comma, else the login name; empty when the account cannot
// be read.
QString fullName();

// The same from the two fields of an account entry (either may be null).
QString fullName(const char* gecos, const char* login);

}  // namespace wendril::SystemUser
