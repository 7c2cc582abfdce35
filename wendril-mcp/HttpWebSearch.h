#pragma once

#include "mcpserver/ServerTools.h"

#include <QNetworkAccessManager>
#include <QString>

namespace wendril {

// The web_search tool's HTTP client: one GET per search, waited for in a
// local event loop, since the server answers one request at a time.
class HttpWebSearch final : public WebSearch {
public:
    // The service's base address, e.g. "https://api.duckduckgo.com".
    explicit HttpWebSearch(QString baseAddress);

    Result search(const QString& query) override;

    // The base address from the environment ("WENDRIL_WEB_SEARCH_URL"), else
    // the default service.
    static QString configuredBaseAddress();

    static constexpr int timeoutMilliseconds = 60000;

private:
    QString baseAddress_;
    QNetworkAccessManager network_;
};

}  // namespace wendril
