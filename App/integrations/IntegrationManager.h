#pragma once

// The one owner of the user's connections to outside services: the sessions
// the backend lists, a busy flag and an error sentence per provider for the
// views, and the running Things 3 bridge. Todoist, Linear, Trello and Google
// Calendar connect through the backend's pages in the browser
// (`WebAuthSession`); Things 3 through the local bridge; TickTick's own web
// sign-in is not offered on this system, but a TickTick session made
// elsewhere still shows and can be removed. Nothing here throws to its
// caller: every failure ends in `error()` and the log. Main thread only.

#include "integrations/WebAuthSession.h"

#include "api/ClosedNetwork.h"

#include "models/IntegrationSession.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "sync/ErrorTracker.h"
#include "things/ThingsBridge.h"
#include "things/ThingsDetector.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace wendril {

class Analytics;
class WendrilAPI;

namespace IntegrationProviders {
inline const QString things = QStringLiteral("things");
inline const QString todoist = QStringLiteral("todoist");
inline const QString ticktick = QStringLiteral("ticktick");
inline const QString linear = QStringLiteral("linear");
inline const QString trello = QStringLiteral("trello");
inline const QString googleCalendar = QStringLiteral("google_calendar");
}  // namespace IntegrationProviders

namespace IntegrationErrors {
inline const QString thingsNotInstalled = QStringLiteral("Things 3 is not installed on this computer.");
inline const QString thingsDatabaseNotFound = QStringLiteral("Things 3 database not found.");
inline const QString thingsDatabaseUnreadable =
    QStringLiteral("Wendril can't read the Things 3 database. Check the file's permissions.");
inline const QString thingsFailed = QStringLiteral("Failed to connect Things 3. Please try again.");
inline const QString notAuthenticated = QStringLiteral("Not authenticated. Please log in again.");
inline const QString badURL = QStringLiteral("Failed to build OAuth URL.");
// Every connect of a run without a backend.
inline const QString noBackend = ClosedNetwork::sentence(QStringLiteral("Integrations need"));
inline const QString noBrowser = QStringLiteral("No web browser could open the sign-in page.");
inline const QString disconnectFailed = QStringLiteral("Failed to disconnect. Please try again.");
inline const QString selectionFailed = QStringLiteral("Failed to update calendar selection.");
inline const QString accountRemovalFailed = QStringLiteral("Failed to disconnect account.");
}  // namespace IntegrationErrors

class IntegrationManager : public QObject {
    Q_OBJECT

public:
    // The program's link scheme, on which the backend's pages end.
    static inline const QString callbackScheme = QStringLiteral("wendrilapp");

    struct Options {
        // The stored sign-in token (the keychain's when unset).
        std::function<std::optional<QString>()> loadToken;
        // Opens the backend's page (the default browser when unset).
        WebAuthSession::Opener openURL;
        // How long a browser sign-in may wait for its callback.
        std::chrono::milliseconds signInLimit = WebAuthSession::waitLimit;
        // Where Things 3 is looked for.
        ThingsDetector::Environment things = ThingsDetector::systemEnvironment();
        // The usage analytics of the moment (none: no events).
        std::function<Analytics*()> analytics;
        // Error reports (the process's tracker when null).
        ErrorTracker* errorTracker = nullptr;
        // The bridge's preference store and clock.
        std::shared_ptr<PreferenceStore> thingsDefaults;
        const Clock* clock = nullptr;
    };

    // Statuses of a working connection and of one that needs reconnecting.
    static bool isConnectedStatus(const QString& status);
    static bool isBrokenStatus(const QString& status);

    explicit IntegrationManager(WendrilAPI& api, QObject* parent = nullptr);
    IntegrationManager(WendrilAPI& api, Options options, QObject* parent = nullptr);
    ~IntegrationManager() override;

    // --- What the views read ---
    // False in a run without a backend: nothing connects there.
    bool hasBackend() const;
    const std::vector<IntegrationSession>& sessions() const { return sessions_; }
    // True while a connect or disconnect of the provider runs.
    bool isConnecting(const QString& provider) const { return isConnecting_.value(provider, false); }
    std::optional<QString> error(const QString& provider) const;
    void clearError(const QString& provider);
    // The running Things 3 bridge; null while Things 3 does not sync.
    ThingsBridge* thingsBridge() const { return thingsBridge_.get(); }
    // Things 3 exists on this computer (checked afresh each call).
    bool isThingsInstalled() const;
    // Whether a connect of the provider can start on this computer: every
    // provider but TickTick, whose sign-in is not offered here (Things 3
    // needs the app as well: `isThingsInstalled`).
    static bool offersSignIn(const QString& provider);
    // A browser sign-in of the provider waits for its callback.
    bool isWaitingForSignIn(const QString& provider) const;

    // The provider's first session, every one of its sessions, whether its
    // first is working, and the providers with a broken session (each once,
    // in order of appearance).
    std::optional<IntegrationSession> session(const QString& provider) const;
    std::vector<IntegrationSession> sessions(const QString& provider) const;
    bool isConnected(const QString& provider) const;
    QStringList brokenProviders() const;

    // --- Operations ---
    // Reloads the sessions (first page). A 404 empties them silently; any
    // other failure is logged and keeps the old list.
    QCoro::Task<> refreshSessions();
    // Runs the provider's connect flow; a second call while one runs returns
    // at once.
    QCoro::Task<> connect(QString provider);
    // Removes every session of the provider (for Things 3, stops its sync first).
    QCoro::Task<> disconnect(QString provider);
    // Restarts Things 3 sync for a connected Things session (after the first
    // sync at start-up).
    QCoro::Task<> resumeThingsSync();
    // Shows or hides one calendar of a Google account. Changes of one account
    // are sent one after the other, each carrying the earlier ones.
    QCoro::Task<> toggleGoogleCalendar(QString sessionId, QString calendarId, bool selected);
    // Removes one Google account.
    QCoro::Task<> disconnectGoogleCalendarAccount(QString sessionId);

    // A program link ("wendrilapp:…") that may end a browser sign-in: true
    // when a waiting sign-in took it.
    bool completeSignIn(const QUrl& link);
    // The user asked again while the provider's browser sign-in waits: it
    // ends as a cancel.
    void cancelSignIn(const QString& provider);

Q_SIGNALS:
    void sessionsChanged();
    void connectingChanged(const QString& provider);
    void errorsChanged(const QString& provider);
    void thingsBridgeChanged();

private:
    struct ToggleChain {
        bool running = false;
        // Changes queued or sent since the account's list was last read.
        std::map<QString, bool> wanted;
        std::deque<std::function<void(bool)>> waiting;
    };

    QCoro::Task<> connectThings();
    QCoro::Task<> connectOAuth(QString provider);
    void disconnectThings();
    void startBridge(std::shared_ptr<ThingsBridgeReader> reader, const QString& sessionId);
    void setConnecting(const QString& provider, bool connecting);
    void setError(const QString& provider, const QString& sentence);
    void track(const QString& event, const QString& provider);
    ErrorTracker& errorTracker() const;

    WendrilAPI& api_;
    Options options_;
    std::vector<IntegrationSession> sessions_;
    QHash<QString, bool> isConnecting_;
    QHash<QString, QString> errors_;
    std::unique_ptr<ThingsBridge> thingsBridge_;
    // The browser sign-ins that wait, by provider, in the order started.
    std::vector<std::pair<QString, QPointer<WebAuthSession>>> signIns_;
    std::map<QString, ToggleChain> toggles_;
};

}  // namespace wendril
