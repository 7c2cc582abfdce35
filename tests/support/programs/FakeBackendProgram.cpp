// The fake backend as a program of its own, for the acceptance journeys that
// drive the real desktop program: the complete stateful backend with two
// pillars and a few tasks for today, plus sign-in, the user's settings, the
// integration sessions, the assistant's configuration and feedback.
// Listens on 127.0.0.1 only. Prints "port <n>" when listening and
// "link <url>" for every sign-in link it "mails"; appends every request to
// the log file as one line ("<method> <target> <body>").
//
//   wendril-test-fake-backend [--log <file>] [--first-pull-delay <ms>] [--ai-key <key>]
//
// --first-pull-delay holds back the answer to the first task list, so that
// the program's first sync is under way for that long. --ai-key is the
// model API key the assistant's configuration hands out (none by default).
// Ends on SIGTERM or SIGINT.
#include "support/FakeBackend.h"
#include "support/programs/FakeServerProcess.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonArray>
#include <QTimeZone>

#include <cstdio>

using namespace wendril::test;

namespace {

// The one user the sign-in routes know, and the session token they hand out.
const QString userId = QStringLiteral("fake-user-1");
const QString linkToken = QStringLiteral("fake-link-token");
const QByteArray sessionToken = "fake-session-token";

void say(const QByteArray& line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

QString isoTime(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

QJsonObject pillar(const QString& id, const QString& name, int sortIndex)
{
    const QString created = QStringLiteral("2025-01-01T00:00:00.000Z");
    return {{"id", id}, {"name", name}, {"percentage", QJsonValue::Null}, {"sort_index", sortIndex},
        {"created_at", created}, {"updated_at", created}};
}

// A task in today's plan (noon, local time) in a pillar: section 0 is the
// Big 3, 1 Other.
QJsonObject plannedTask(const QString& id, const QString& title, const QString& pillarId, int section)
{
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    const QString created = QStringLiteral("2025-01-01T00:00:00.000Z");
    return {{"id", id}, {"title", title}, {"completed", false}, {"archived", false}, {"canceled", false},
        {"someday", false}, {"sort_index", 1}, {"parentable_type", "Folder"}, {"parentable_id", pillarId},
        {"planned_at", isoTime(noon)}, {"pinned_type", section}, {"sort_index_pinned", 1},
        {"goal_id", QJsonValue::Null}, {"created_at", created}, {"updated_at", created}};
}

QByteArray logLine(const RecordedRequest& request)
{
    QByteArray line = request.method + ' ' + request.path;
    if (request.rawQuery)
        line += '?' + *request.rawQuery;
    if (!request.body.isEmpty())
        line += ' ' + QByteArray(request.body).replace('\n', ' ');
    return line + '\n';
}

QJsonObject emptyPage()
{
    return {{"data", QJsonObject{{"list", QJsonArray()}, {"has_more", false}}}};
}

void serveAccount(FakeBackend& backend, const QString& aiKey)
{
    const QJsonObject user{{"id", userId}, {"email", "someone@example.com"}};
    // The "mail": the link the desktop opens, printed for the driver.
    backend.route("POST", "/api/v1/users/auth/generate_code", [user](const RecordedRequest& request) {
        const QString email = request.jsonBody().toObject().value(QStringLiteral("email")).toString();
        say("link wendrilapp:///auth/" + userId.toUtf8() + '/' + linkToken.toUtf8());
        QJsonObject answer = user;
        answer.insert(QStringLiteral("email"), email);
        return FakeResponse::json(200, QJsonObject{{"data", answer}});
    });
    backend.route("GET", "/api/v1/users/auth/" + userId.toUtf8() + '/' + linkToken.toUtf8(),
        FakeResponse::json(200, QJsonObject{{"data", user}}).withHeader("Authorization", sessionToken));
    backend.route("PUT", "/api/v1/users/settings", [](const RecordedRequest& request) {
        const QString zone = request.jsonBody().toObject().value(QStringLiteral("timezone")).toString();
        return FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"timezone", zone}}}});
    });
    backend.route("PATCH", "/api/v1/users/profile", FakeResponse::json(200, QJsonObject{}));
    backend.route("GET", "/api/v1/integrations/sessions", FakeResponse::json(200, emptyPage()));
    backend.route("GET", "/api/v1/ai_config", FakeResponse::json(200, QJsonObject{{"api_key", aiKey}, {"model", ""}}));
    backend.route("POST", "/api/v1/feedback", [](const RecordedRequest& request) {
        const QJsonObject sent = request.jsonBody().toObject();
        return FakeResponse::json(201, QJsonObject{{"data", QJsonObject{{"id", "fake-feedback-1"},
                                               {"category", sent.value(QStringLiteral("category"))},
                                               {"body", sent.value(QStringLiteral("body"))}}}});
    });
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QString logPath;
    int firstPullDelay = 0;
    QString aiKey;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        bool valid = i + 1 < arguments.size();
        if (valid && arguments.at(i) == QLatin1String("--log"))
            logPath = arguments.at(++i);
        else if (valid && arguments.at(i) == QLatin1String("--first-pull-delay"))
            firstPullDelay = arguments.at(++i).toInt(&valid);
        else if (valid && arguments.at(i) == QLatin1String("--ai-key"))
            aiKey = arguments.at(++i);
        else
            valid = false;
        if (!valid || firstPullDelay < 0) {
            std::fputs("Usage: wendril-test-fake-backend [--log <file>] [--first-pull-delay <ms>] [--ai-key <key>]\n", stderr);
            return 1;
        }
    }

    QFile log;
    if (!openRequestLog(log, logPath))
        return 1;

    FakeBackend backend;
    backend.serveEverything();
    backend.collection(QStringLiteral("folders"))
        .append({pillar("fake-health", "Health", 1), pillar("fake-craft", "Craft", 2)});
    backend.collection(QStringLiteral("tasks"))
        .append({plannedTask("fake-task-1", "Stretch for ten minutes", "fake-health", 0),
            plannedTask("fake-task-2", "Sand the oak shelf", "fake-craft", 1)});
    serveAccount(backend, aiKey);
    if (firstPullDelay > 0)
        backend.fault("GET", "/api/v1/tasks", FakeFault::delayed(firstPullDelay).times(1));
    backend.onRequest = [&log](const RecordedRequest& request) {
        if (log.isOpen())
            log.write(logLine(request));
    };

    if (!quitOnTermination(application))
        return 2;

    say("port " + QByteArray::number(backend.baseURL().port()));
    return QCoreApplication::exec();
}
