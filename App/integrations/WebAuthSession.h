#pragma once

// One sign-in at an outside service through the backend's pages, shown in
// the user's default browser. The desktop has no sign-in sheet that tells
// the program when the user gives up, so the session ends in one of three
// ways: the page opens the program's own link (the shell hands it here), the
// user asks again (a second click cancels), or the wait limit passes (also
// a cancel), so a provider is never left busy for good.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace wendril {

class WebAuthSession : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Callback,    // the page came back through the program's link
        Cancelled,   // a second click or the wait limit
        OpenFailed,  // no browser took the page
    };
    struct Result {
        Outcome outcome = Outcome::Cancelled;
        QUrl callback;
    };
    // Hands the page to the browser; false when nothing could open it.
    // `failed` is called (at most once, later, from the event loop) when the
    // program that took the page ends without having opened it.
    using Opener = std::function<bool(const QUrl& url, std::function<void()> failed)>;

    static constexpr std::chrono::minutes waitLimit{10};
    // The system's default browser; false when none is installed, and a
    // failure once its launcher exits with a failure (`xdg-open` with no
    // browser behind it). Nothing it or the toolkit prints carries the
    // address.
    static Opener systemOpener();

    // `url` carries the sign-in token: it is handed to the opener only and
    // never kept in a log or elsewhere.
    WebAuthSession(QUrl url, QString callbackScheme, Opener opener,
        std::chrono::milliseconds limit = waitLimit, QObject* parent = nullptr);

    // Opens the page and waits for its end. Call once.
    QCoro::Task<Result> start();
    bool isWaiting() const { return static_cast<bool>(finish_); }

    // A link that reached the program: ends the wait when it has the
    // callback scheme. True when the link was taken.
    bool complete(const QUrl& link);
    // The user gave up.
    void cancel();

private:
    void finish(Result result);

    QUrl url_;
    QString scheme_;
    Opener opener_;
    QTimer limit_;
    std::function<void(Result)> finish_;
};

}  // namespace wendril
