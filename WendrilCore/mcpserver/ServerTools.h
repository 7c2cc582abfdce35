#pragma once

#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "writetools/ToolCall.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class DatabaseWriter;

// The instant-answer web search behind the server's web_search tool. The
// core links no HTTP client, so the executable supplies one; tests supply a
// fake.
class WebSearch {
public:
    // What one search gave: the abstract the service found (absent when it
    // found none), or the description of why the request failed.
    struct Result {
        std::optional<QString> abstract;
        std::optional<QString> failure;
    };

    virtual ~WebSearch() = default;
    // Blocks until the service has answered or the request has failed.
    virtual Result search(const QString& query) = 0;
};

// How a search becomes a request and its answer body an abstract, for the
// HTTP implementation of `WebSearch`.
namespace WebSearchRequest {

inline const QString defaultBaseAddress = QStringLiteral("https://api.duckduckgo.com");

// base + "/?q=" + the query's UTF-8 bytes with everything but RFC 3986's
// unreserved characters percent-encoded + "&format=json&no_html=1", so that
// no character of the query can end the value or add a parameter.
QString url(const QString& baseAddress, const QString& query);
// The body's "AbstractText" when the body is a JSON object whose member is
// a non-empty string; absent in every other case.
std::optional<QString> abstract(const QByteArray& body);

}  // namespace WebSearchRequest

// The command-line server's tools: write tools go to the shared dispatcher,
// read tools read the database (or the web) here.
namespace WendrilMCP {

// One tool's answer, as every tool gives it. `isError` tells the protocol
// layer that the text is a failure (a write refused or failed, a read that
// could not run, an unknown tool), so it can flag the result; the text is
// the same either way.
struct ToolAnswer : ToolResult {};

inline const QString taskNotFoundText = QStringLiteral(R"({"error":"Task not found"})");
inline const QString unknownToolPrefix = QStringLiteral("Unknown tool: ");
inline const QString noResultsPrefix = QStringLiteral("No results found for: ");

inline constexpr int listTasksLimit = 50;

// One tool of the server: what "tools/list" shows of it and, for a read tool,
// what answers a call. A write tool has no reader: the shared dispatcher
// answers it, and decides, for every tool, which arguments a call may carry.
struct ServerTool {
    // Never throws for a database failure (that becomes the error object);
    // a web search client's throw passes through.
    using Reader = std::function<ToolAnswer(const QJsonObject& input, DatabaseWriter& writer, WebSearch& webSearch)>;

    QString name;
    QString description;
    QJsonObject properties;  // the input schema's properties, by argument name
    Reader read;
};

// The server's 31 tools, in the order "tools/list" shows them: the tool
// registry's served tools, each read tool with the server's own reader. The
// accepted arguments of every tool, read tools included, are checked by
// LocalMCPTools, and a write tool's handler is the registry's.
const std::vector<ServerTool>& tools();

// The answer to one "tools/call". `calendar` is the caller's current one: its
// zone names the days of day arguments and decides the active day. Never
// throws; the text is never empty.
ToolAnswer executeTool(const QString& name, const QJsonObject& input, DatabaseWriter& writer, const Clock& clock,
    const Calendar& calendar, WebSearch& webSearch);

}  // namespace WendrilMCP

}  // namespace wendril
