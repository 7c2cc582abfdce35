#pragma once

#include "mcpserver/ServerTools.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>

namespace wendril {

class DatabaseWriter;
class ServedDatabase;
class ThingsBackendContract;

namespace WendrilMCP {

inline const QString usageText = QStringLiteral("Usage: wendril-mcp --db-path <path>");
inline const QString openFailurePrefix = QStringLiteral("Failed to open database at: ");
inline const QString invalidJsonPrefix = QStringLiteral("Invalid JSON: ");
inline const QString methodNotFoundPrefix = QStringLiteral("Method not found: ");
inline constexpr int methodNotFoundCode = -32601;
// JSON-RPC's answers to a line that is not a request: one that does not
// parse (bad JSON, bytes that are not UTF-8, a line cut at the size limit),
// and well-formed JSON that is not a request object. Their id is null: none
// can be read from the line.
inline constexpr int parseErrorCode = -32700;
inline constexpr int invalidRequestCode = -32600;
inline const QString parseErrorMessage = QStringLiteral("Parse error");
inline const QString invalidRequestMessage = QStringLiteral("Invalid Request");
inline const QString protocolVersion = QStringLiteral("2024-11-05");

// The value after the first "--db-path" among the arguments (the program's
// own path included), unchanged even when empty or starting with hyphens;
// none when the option is missing or last.
std::optional<QString> databasePathArgument(const QStringList& arguments);

// A message for standard error as one whole line: control characters (NUL,
// line breaks, escape sequences, C1 codes) written as "\u001B"-style escapes,
// so no byte of the input can cut, split or restyle it; ends in a line feed.
QByteArray diagnosticLine(const QString& message);

// The reply envelopes. `id` is the request's "id" member as parsed, or none
// when the request had none; the reply carries it exactly then. A reply
// line carries the id as the request wrote it (see `ServerSession`).
QJsonObject makeResponse(const std::optional<QJsonValue>& id, const QJsonObject& result);
QJsonObject makeErrorResponse(const std::optional<QJsonValue>& id, int code, const QString& message);

// The text as a JSON string, quotes included, byte for byte as a compact
// QJsonDocument writes it: a tool's answer goes into its reply without a
// document being built around it.
void appendJsonString(QByteArray& out, QStringView text);

}  // namespace WendrilMCP

// The JSON-RPC side of the server: one request line in, at most one reply
// line out. Holds nothing between lines, so "initialize" may come late, twice
// or never. A reply carries the request's id as the bytes the request wrote
// (a number beyond what a double holds exactly comes back unchanged), and a
// lone surrogate escape in any string of a request reads as U+FFFD.
class ServerSession {
public:
    struct Dependencies {
        DatabaseWriter& database;
        const Clock& clock;
        // Asked at every call, so a change of the device's zone counts at once.
        std::function<Calendar()> calendar;
        WebSearch& webSearch;
        // Whose stored Things write-back version each tool call runs under.
        const ThingsBackendContract& thingsContract;
        // The file behind `database` when the server follows one by its path:
        // checked before and after every tool call, so that no call answers
        // success for a change made to a file deleted or replaced meanwhile.
        ServedDatabase* servedFile = nullptr;
    };

    // What one line gives: the reply to write on standard output (compact
    // JSON without its line feed), and a message for standard error.
    struct Outcome {
        std::optional<QByteArray> reply;
        std::optional<QString> diagnostic;
    };

    explicit ServerSession(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

    // What the program serves with: the device's calendar, its zone and
    // locale read again at every call, so a change of zone while the server
    // runs counts from the next call.
    static Dependencies onThisComputer(DatabaseWriter& database, const Clock& clock, WebSearch& webSearch,
        const ThingsBackendContract& thingsContract, ServedDatabase* servedFile = nullptr);

    Outcome handleLine(QByteArrayView line);

    // The "Invalid JSON: " message for a line: at most its first 100
    // characters, never cutting a character in half.
    static QString invalidJsonMessage(QByteArrayView trimmedLine);
    // A line that is not a request: the error reply JSON-RPC gives it (a
    // client that sent an id must not wait for ever), and the line on
    // standard error. `parses` tells a line that is JSON from one that is not.
    static Outcome notARequest(QByteArrayView trimmedLine, bool parses);

private:
    WendrilMCP::ToolAnswer callTool(const QJsonObject& params);

    Dependencies dependencies_;
};

// Reads standard input as lines and answers each one, until the input ends.
namespace ServerLoop {

// Lines longer than this are refused as invalid JSON without being kept
// whole, so one endless line cannot exhaust memory.
inline constexpr qsizetype maximumLineBytes = 64 * 1024 * 1024;

// Splits bytes into lines at a line feed, a carriage return or both; the
// break is not part of the line, and a last line without one still counts.
class LineSplitter {
public:
    // Feeds a chunk; calls `line` for every line it completes. A line longer
    // than `maximumLineBytes` is delivered cut to that length with
    // `truncated` set, and the rest of it is skipped.
    void feed(QByteArrayView chunk, const std::function<void(QByteArrayView line, bool truncated)>& line);
    // The end of input: delivers the unfinished last line, if any.
    void finish(const std::function<void(QByteArrayView line, bool truncated)>& line);

private:
    QByteArray pending_;
    bool afterCarriageReturn_ = false;
    bool skippingRest_ = false;
    bool truncated_ = false;
};

// Serves until the input (a file descriptor, normally 0) ends; replies go to
// `output`, flushed one by one, messages to `errors`. Returns the exit status:
// 0 at the end of input, 1 when reading fails or a reply cannot be written
// (the reader closed its end: the call was made, but no later one would be
// answered). Writing to a closed pipe must not raise SIGPIPE: the caller
// ignores that signal.
int run(ServerSession& session, int inputDescriptor, std::FILE* output, std::FILE* errors);

}  // namespace ServerLoop

}  // namespace wendril
