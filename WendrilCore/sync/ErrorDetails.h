#pragma once

#include <QString>

#include <exception>

namespace wendril {

// What the sync engine and the error reports read of any error that an
// operation threw: its type, a domain and code in the manner of the
// platform's error records, the sentence for the user, and a short reason.
struct ErrorDetails {
    QString type;     // "APIError", "TransportError", "DatabaseError", …
    QString domain;   // "APIError", "URLError", "SQLite", …
    qint64 code = 0;  // the case's number, the URL-loading code, SQLite's code
    QString message;  // the localized description
    QString reason;   // a short machine word (see ErrorTracker::reason)
    bool isCancellation = false;

    // `error` may be null: an empty record of type "none".
    static ErrorDetails of(const std::exception_ptr& error);
};

inline const QString urlErrorDomain = QStringLiteral("URLError");

}  // namespace wendril
