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

// URL-loading codes that stand for the network client's transport failures
// in reports and in the offline rule.
namespace URLErrorCode {
inline constexpr qint64 cancelled = -999;
inline constexpr qint64 badServerResponse = -1011;
inline constexpr qint64 timedOut = -1001;
inline constexpr qint64 cannotFindHost = -1003;
inline constexpr qint64 cannotConnectToHost = -1004;
inline constexpr qint64 networkConnectionLost = -1005;
inline constexpr qint64 dnsLookupFailed = -1006;
inline constexpr qint64 notConnectedToInternet = -1009;
inline constexpr qint64 internationalRoamingOff = -1018;
inline constexpr qint64 callIsActive = -1019;
inline constexpr qint64 dataNotAllowed = -1020;
}  // namespace URLErrorCode

inline const QString urlErrorDomain = QStringLiteral("URLError");

}  // namespace wendril
