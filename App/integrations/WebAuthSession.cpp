#include "integrations/WebAuthSession.h"

#include "api/AwaitCall.h"

#include <QDesktopServices>

namespace wendril {

WebAuthSession::Opener WebAuthSession::systemOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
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
    if (!opener_ || !opener_(url_))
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
