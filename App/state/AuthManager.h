#pragma once

#include "api/APIAuthDelegate.h"
#include "api/ClosedNetwork.h"
#include "api/WendrilAPI.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace wendril {

// The sign-in state of the program: whether a session token is stored, the
// e-mailed sign-in link, its verification, sign-out and an expired session.
// Main thread only; every property tells its observers only of a change.
class AuthManager : public QObject, public APIAuthDelegate {
    Q_OBJECT

public:
    struct Options {
        // The database a different account must not open.
        QString databasePath;
        // Sample-data launches keep their session whatever the server says.
        bool seedMode = false;
        // Empties the note attachment cache at sign-out.
        std::function<void()> clearAttachmentCache;
    };

    static inline const QString sendFailedMessage =
        QStringLiteral("Failed to send magic link. Check your email and try again.");
    // Either sign-in call in a run without a backend.
    static inline const QString noBackendMessage = ClosedNetwork::sentence(QStringLiteral("Signing in needs"));
    static inline const QString verifyFailedMessage = QStringLiteral("Authentication failed. Please try again.");
    static inline const QString noTokenMessage = QStringLiteral("Authentication failed: no token received.");
    static inline const QString sessionExpiredText = QStringLiteral("Your session expired. Please log in again.");
    // The only scheme whose links may sign in.
    static inline const QString linkScheme = QStringLiteral("wendrilapp");

    // Signed out until `restoreStoredSession` has read the keychain.
    AuthManager(WendrilAPI& api, PreferenceStore& preferences, const Clock& clock, Options options,
        QObject* parent = nullptr);

    // Reads the stored session off the window's thread (the keychain may ask
    // the user for its password first): signed in when a token is stored (no
    // request is made), and the stored user then counts as the last one when
    // none is recorded.
    QCoro::Task<> restoreStoredSession();
    // The keychain read of `restoreStoredSession` is under way.
    bool isRestoring() const { return isRestoring_; }

    bool isAuthenticated() const { return isAuthenticated_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool showCheckEmail() const { return showCheckEmail_; }
    const std::optional<QString>& sessionExpiredMessage() const { return sessionExpiredMessage_; }
    const std::optional<QString>& pendingEmail() const { return pendingEmail_; }
    // Said once after a different account signed in while the previous one
    // still had unsent changes (where they were kept).
    const std::optional<QString>& accountNotice() const { return accountNotice_; }
    WendrilAPI& api() const { return api_; }

    // Asks the backend to e-mail a sign-in link to `email` (sent as typed).
    QCoro::Task<> sendMagicLink(QString email);
    // Checks the pair of a sign-in link and signs in with the session token
    // the backend answers in its "Authorization" header.
    QCoro::Task<> verifyToken(QString userId, QString token);
    // A sign-in link: "wendrilapp:…?userId=…&token=…" or
    // "wendrilapp:…/auth/<user id>/<token>". Ignored (and logged) while
    // signed in, for another scheme and for any other shape.
    QCoro::Task<> handleDeepLink(QUrl url);
    // The user id and token of a sign-in link, or none.
    static std::optional<std::pair<QString, QString>> signInPair(const QUrl& url);

    void logout();
    // Back from "Check your email" to the address step; the pending address
    // and the messages stay.
    void useDifferentEmail() { setShowCheckEmail(false); }
    void handleSessionExpired();
    void apiDidReceiveUnauthorized() override;

Q_SIGNALS:
    void isAuthenticatedChanged();
    void isRestoringChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void showCheckEmailChanged();
    void sessionExpiredMessageChanged();
    void pendingEmailChanged();
    void accountNoticeChanged();

private:
    void setAuthenticated(bool value);
    void setLoading(bool value);
    void setErrorMessage(std::optional<QString> value);
    void setShowCheckEmail(bool value);
    void setSessionExpiredMessage(std::optional<QString> value);
    void setPendingEmail(std::optional<QString> value);
    void setAccountNotice(std::optional<QString> value);
    void forgetSession();

    WendrilAPI& api_;
    PreferenceStore& preferences_;
    const Clock& clock_;
    Options options_;
    bool isAuthenticated_ = false;
    bool isRestoring_ = false;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
    bool showCheckEmail_ = false;
    std::optional<QString> sessionExpiredMessage_;
    std::optional<QString> pendingEmail_;
    std::optional<QString> accountNotice_;
};

}  // namespace wendril
