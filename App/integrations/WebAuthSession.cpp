#include "integrations/WebAuthSession.h"

#include "api/AwaitCall.h"

#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace wendril {

namespace {

// The desktop's opener, then the browser the user named, then the system's
// graphical browser. `sensible-browser` is left out: it is always installed
// and fails only later.
QString browserProgram()
{
    QStringList candidates{QStringLiteral("xdg-open")};
    candidates += qEnvironmentVariable("BROWSER").split(u':', Qt::SkipEmptyParts);
    candidates.append(QStringLiteral("x-www-browser"));
    for (const QString& candidate : candidates) {
        const QString program = QStandardPaths::findExecutable(candidate.trimmed());
        if (!program.isEmpty())
            return program;
    }
    return {};
}

}  // namespace

WebAuthSession::Opener WebAuthSession::systemOpener()
{
    // The address carries the token. The toolkit's opener prints it when no
    // browser exists, and a browser's launcher prints it when it fails; so
    // the browser is found first and started with its output discarded.
    return [](const QUrl& url, std::function<void()> failed) {
        const QString program = browserProgram();
        if (program.isEmpty()) {
            // A handler the program registered may still take it; the
            // toolkit's line about a missing browser is dropped.
            const QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext&, const QString&) {});
            const bool opened = QDesktopServices::openUrl(url);
            qInstallMessageHandler(previous);
            return opened;
        }
        // The launcher belongs to no sign-in: a browser that runs in the
        // foreground is never stopped with the sign-in that started it.
        auto* browser = new QProcess;
        browser->setProgram(program);
        browser->setArguments({QString::fromLatin1(url.toEncoded())});
        browser->setStandardInputFile(QProcess::nullDevice());
        browser->setStandardOutputFile(QProcess::nullDevice());
        browser->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(browser, &QProcess::finished, browser,
            [browser, failed = std::move(failed)](int status, QProcess::ExitStatus exit) {
                // Its exit status is the only word a launcher gives of a
                // page that nothing opened.
                if ((exit != QProcess::NormalExit || status != 0) && failed)
                    failed();
                browser->deleteLater();
            });
        browser->start();
        if (!browser->waitForStarted()) {
            delete browser;
            return false;
        }
        return true;
    };
}

WebAuthSession::WebAuthSession(
    QUrl url, QString callbackScheme, Opener opener, std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), url_(std::move(url)), scheme_(std::move(callbackScheme)), opener_(std::move(opener))
{
    limit_.setSingleShot(true);
    limit_.setInterval(limit);
    QObject::connect(&limit_, &QTimer::timeout, this, &WebAuthSession::cancel);
}

QCoro::Task<WebAuthSession::Result> WebAuthSession::start()
{
    QPointer<WebAuthSession> self(this);
    const auto failed = [self] {
        if (self && self->isWaiting())
            self->finish(Result{Outcome::OpenFailed, {}});
    };
    if (!opener_ || !opener_(url_, failed))
        co_return Result{Outcome::OpenFailed, {}};
    auto ending = awaitCompletion<Result>(
        [this](std::function<void(Result)> done) {
            finish_ = std::move(done);
            limit_.start();
        },
        this);
    Result result = co_await ending;
    co_return result;
}

bool WebAuthSession::complete(const QUrl& link)
{
    if (!isWaiting() || link.scheme().compare(scheme_, Qt::CaseInsensitive) != 0)
        return false;
    finish(Result{Outcome::Callback, link});
    return true;
}

void WebAuthSession::cancel()
{
    if (isWaiting())
        finish(Result{Outcome::Cancelled, {}});
}

void WebAuthSession::finish(Result result)
{
    limit_.stop();
    // Taken out first: the waiting flow resumes inside this call.
    auto done = std::move(finish_);
    finish_ = {};
    done(std::move(result));
}

}  // namespace wendril
