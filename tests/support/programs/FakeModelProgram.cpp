// A fake model API as a program of its own, for the acceptance journeys that
// talk to the assistant: a streamed turn with no tool result yet is answered
// with one call of the "set_wrap_up_time" tool (hour 21), a turn that carries
// the tool's result with a short text reply. Any other request to the
// Messages API (a session's summary) gets a short non-streamed text; the
// model list is empty, so the program keeps its own.
// Listens on 127.0.0.1 only. Prints "port <n>" when listening; appends every
// request to the log file as one line ("<method> <target> <body>").
//
//   wendril-test-fake-model [--log <file>]
//
// Ends on SIGTERM or SIGINT.
#include "support/FakeStreamServer.h"
#include "support/ModelStreamEvents.h"
#include "support/programs/FakeServerProcess.h"

#include <QJsonArray>

using namespace wendril::test;

namespace {

StreamScript json(const QJsonObject& body)
{
    StreamScript script;
    script.headers = {{"Content-Type", "application/json"}};
    script.pieces = {QJsonDocument(body).toJson(QJsonDocument::Compact)};
    return script;
}

StreamScript answer(const RecordedRequest& request)
{
    if (request.method == "GET" && request.path.startsWith("/v1/models"))
        return json({{"data", QJsonArray()}, {"has_more", false}});
    if (request.method != "POST" || request.path != "/v1/messages") {
        StreamScript missing = json({{"type", "error"}});
        missing.status = 404;
        return missing;
    }
    const QJsonObject body = request.jsonBody().toObject();
    if (!body.value(QStringLiteral("stream")).toBool()) {
        return json({{"id", "msg-fake"}, {"type", "message"}, {"role", "assistant"}, {"stop_reason", "end_turn"},
            {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Wrap-up time"}}}}});
    }
    if (request.body.contains("\"tool_result\""))
        return sse::text(QStringLiteral("Done: your wrap-up is at 9 PM now."));
    return sse::toolCall(QStringLiteral("set_wrap_up_time"), QStringLiteral("{\"hour\": 21}"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QString logPath;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("--log")) {
        logPath = arguments.at(2);
    } else if (arguments.size() != 1) {
        std::fputs("Usage: wendril-test-fake-model [--log <file>]\n", stderr);
        return 1;
    }
    QFile log;
    if (!openRequestLog(log, logPath))
        return 1;

    FakeStreamServer server([&log](const RecordedRequest& request) {
        if (log.isOpen())
            log.write(request.method + ' ' + request.path + ' ' + QByteArray(request.body).replace('\n', ' ') + '\n');
        return answer(request);
    });

    if (!quitOnTermination(application))
        return 2;

    const QByteArray port = "port " + QByteArray::number(server.baseURL().port()) + '\n';
    std::fputs(port.constData(), stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
