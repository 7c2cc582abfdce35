#pragma once

#include "mcpserver/ServerTools.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

#include <chrono>

namespace wendril {

// How long one look-up may take, start to end, and how much of an answer is
// read.
struct WebSearchLimits {
    std::chrono::milliseconds timeout{10000};
    qint64 maximumBytes = 2 * 1024 * 1024;
};

// The web_search tool's HTTP client: one GET per search, waited for in a
// local event loop, since the server answers one request at a time. Every
// other request waits meanwhile, so a look-up is bounded: a time limit for
// the whole exchange, a cap on the answer's size, redirects only within the
// service's host, and https unless the service runs on this computer.
class HttpWebSearch final : public WebSearch {
public:
    // The service's base address, e.g. "https://api.duckduckgo.com".
    explicit HttpWebSearch(QString baseAddress, WebSearchLimits limits = WebSearchLimits());

    Result search(const QString& query) override;

    // The base address from the environment ("WENDRIL_WEB_SEARCH_URL"), else
    // the default service.
    static QString configuredBaseAddress();

    // Whether a look-up may go to `url`: https anywhere, plain http only to a
    // loopback address (a service on this computer, such as a test's).
    static bool allowsAddress(const QUrl& url);

    // An address as messages show it: scheme, host and port only. The user,
    // password, path and query (which may hold a key) never appear; an
    // address without a host shows nothing at all.
    static QString shownAddress(const QUrl& url);

private:
    QString baseAddress_;
    WebSearchLimits limits_;
    QNetworkAccessManager network_;
};

}  // namespace wendril
