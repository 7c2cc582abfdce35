/*
 * Keeps the session list in step with the backend and runs the flows that change it. A connect
 * goes either through a browser sign-in or through a local Things 3 database and its bridge, and
 * both end in refreshSessions, whose list decides what counts as connected. Flows are coroutines
 * on one thread, so the manager can be destroyed at a co_await; QPointer guards stand where a flow
 * goes on using it. Views learn of changes through the signals, failures become an error sentence
 * or a log line, and calendar changes queue per account in toggles_.
 */
#include "integrations/IntegrationManager.h"

#include "integrations/IntegrationLogging.h"

#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "api/KeychainHelper.h"
#include "api/ThingsBridgeAdapter.h"
#include "models/ThingsWriteBack.h"
#include "services/Analytics.h"
#include "sync/ErrorDetails.h"
#include "things/AppLoggerProxy.h"
#include "things/ThingsReader.h"
#include "things/ThingsWriteQueue.h"
#include "things/ThingsWriter.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <stdexcept>

namespace wendril {

namespace {

// Turns a caught exception into the text for log lines; the sentences shown to the user come from
// IntegrationErrors instead.
QString describe(const std::exception_ptr& error)
{
    return ErrorDetails::of(error).message;
}

// Why a browser sign-in failed, for the log and the error report.
std::exception_ptr signInFailure(WebAuthSession::Outcome outcome)
{
    return std::make_exception_ptr(std::runtime_error(outcome == WebAuthSession::Outcome::OpenFailed
            ? "No browser could open the sign-in page."
            : "The sign-in page ended without coming back to Wendril."));
}

}  // namespace

// The comparison is exact and case-sensitive. A status in neither this set nor the broken one,
// such as "pending", counts as neither connected nor broken.
bool IntegrationManager::isConnectedStatus(const QString& status)
{
    return status == QLatin1String("connected") || status == QLatin1String("active");
}

bool IntegrationManager::isBrokenStatus(const QString& status)
{
    return status == QLatin1String("broken") || status == QLatin1String("expired");
}

IntegrationManager::IntegrationManager(WendrilAPI& api, QObject* parent) : IntegrationManager(api, Options{}, parent) {}

IntegrationManager::IntegrationManager(WendrilAPI& api, Options options, QObject* parent)
    : QObject(parent), api_(api), options_(std::move(options))
{
    // Empty options are filled once here, so connectOAuth can call loadToken and pass openURL on
    // without testing them.
    if (!options_.loadToken)
        options_.loadToken = [] { return KeychainHelper::loadToken(); };
    if (!options_.openURL)
        options_.openURL = WebAuthSession::systemOpener();
    // From now on the core's Things 3 code logs into the application's log.
    AppLoggerProxy::setWarnHandler([](const QString& text) { qCCritical(logIntegrationsSync).noquote() << text; });
    // Both handlers capture nothing, so they stay valid after this manager is gone.
    AppLoggerProxy::setInfoHandler([](const QString& text) { qCInfo(logIntegrationsSync).noquote() << text; });
}

IntegrationManager::~IntegrationManager()
{
    // Polling stops before any member is destroyed, since the bridge's adapter works on api_ and
    // its reader and writer are still in use until then.
    if (thingsBridge_)
        thingsBridge_->stopPolling();
}

std::optional<QString> IntegrationManager::error(const QString& provider) const
{
    if (const auto found = errors_.constFind(provider); found != errors_.constEnd())
        return *found;
    return std::nullopt;
}

void IntegrationManager::clearError(const QString& provider)
{
    // remove() returns how many entries went, so clearing a provider that has no error emits
    // nothing.
    if (errors_.remove(provider) > 0)
        Q_EMIT errorsChanged(provider);
}

void IntegrationManager::setError(const QString& provider, const QString& sentence)
{
    errors_.insert(provider, sentence);
    // Emitted even when the same sentence is set again, so a repeated failure reaches the views
    // too.
    Q_EMIT errorsChanged(provider);
}

void IntegrationManager::setConnecting(const QString& provider, bool connecting)
{
    // The contains() test lets the first call for a provider through even when it passes false: an
    // unknown provider already reads as false, yet its entry is stored and the signal sent. After
    // that, only a real change emits.
    if (isConnecting(provider) == connecting && isConnecting_.contains(provider))
        return;
    isConnecting_.insert(provider, connecting);
    Q_EMIT connectingChanged(provider);
}

void IntegrationManager::track(const QString& event, const QString& provider)
{
    // The analytics object is asked for at each event, not kept, so it may come and go while the
    // manager lives. With none, the event is dropped.
    if (Analytics* analytics = options_.analytics ? options_.analytics() : nullptr)
        analytics->track(event, QJsonObject{{QStringLiteral("type"), provider}});
}

ErrorTracker& IntegrationManager::errorTracker() const
{
    return options_.errorTracker ? *options_.errorTracker : ErrorTracker::shared();
}

bool IntegrationManager::hasBackend() const
{
    return api_.hasBackend();
}

bool IntegrationManager::isThingsInstalled() const
{
    return ThingsDetector(options_.things).detect().installed;
}

bool IntegrationManager::isWaitingForSignIn(const QString& provider) const
{
    for (const auto& [id, session] : signIns_) {
        // An entry can outlive its session, in which case the QPointer is null; both tests are
        // needed before the provider counts as waiting.
        if (id == provider && session && session->isWaiting())
            return true;
    }
    return false;
}

std::optional<IntegrationSession> IntegrationManager::session(const QString& provider) const
{
    for (const IntegrationSession& session : sessions_) {
        if (session.provider == provider)
            return session;
    }
    return std::nullopt;
}

std::vector<IntegrationSession> IntegrationManager::sessions(const QString& provider) const
{
    std::vector<IntegrationSession> found;
    for (const IntegrationSession& session : sessions_) {
        if (session.provider == provider)
            found.push_back(session);
    }
    return found;
}

bool IntegrationManager::isConnected(const QString& provider) const
{
    // Only the first session counts here. With two Google accounts, the first "expired" and the
    // second "active", this returns false, while brokenProviders looks at all of them.
    const auto first = session(provider);
    return first && isConnectedStatus(first->status);
}

QStringList IntegrationManager::brokenProviders() const
{
    QStringList broken;
    for (const IntegrationSession& session : sessions_) {
        if (isBrokenStatus(session.status) && !broken.contains(session.provider))
            broken.append(session.provider);
    }
    return broken;
}

QCoro::Task<> IntegrationManager::refreshSessions()
{
    // A run without a backend has no sessions to list.
    if (!api_.hasBackend())
        co_return;
    try {
        auto call = awaitCall(api_, APIEndpoints::fetchIntegrationSessions(), this);
        auto page = co_await call;
        // Assigned only once the whole answer has arrived, so a failed call leaves the old list
        // untouched.
        sessions_ = std::move(page.data);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // A 404 is the one failure that goes on below: the list empties and the views are told.
        // Any other returns before the signal, as nothing changed.
        if (!APIError::isNotFound(error)) {
            qCCritical(logIntegrationsSync).noquote() << "IntegrationManager: refreshSessions failed:" << describe(error);
            co_return;
        }
        sessions_.clear();
    }
    // A fresh list holds every change sent so far.
    for (auto& [id, chain] : toggles_) {
        // A running chain keeps its choices, because some may still be queued and missing from
        // this list. If calendar A is being sent while B waits, the refresh after A must not
        // forget B.
        if (!chain.running)
            chain.wanted.clear();
    }
    Q_EMIT sessionsChanged();
}

bool IntegrationManager::offersSignIn(const QString& provider)
{
    // TickTick signs in only on its own web pages inside the program, which
    // this system does not offer.
    return provider != IntegrationProviders::ticktick;
}

QCoro::Task<> IntegrationManager::connect(QString provider)
{
    // No co_await lies between this test and setConnecting(true), so a second call made during the
    // flow's wait finds the flag set and leaves.
    if (!offersSignIn(provider) || isConnecting(provider))
        co_return;
    track(QStringLiteral("integration_connect_clicked"), provider);
    clearError(provider);
    // Every connect makes its session at the backend (the browser's pages
    // are the backend's too): a run without one says so at once.
    if (!api_.hasBackend()) {
        setError(provider, IntegrationErrors::noBackend);
        co_return;
    }
    setConnecting(provider, true);
    // The flows below can wait for minutes on the user. If the manager is destroyed meanwhile, the
    // flag must not be touched afterwards.
    QPointer<IntegrationManager> self(this);
    if (provider == IntegrationProviders::things) {
        auto flow = connectThings();
        co_await flow;
    } else {
        auto flow = connectOAuth(provider);
        co_await flow;
    }
    if (self)
        setConnecting(provider, false);
}

QCoro::Task<> IntegrationManager::connectThings()
{
    const QString things = IntegrationProviders::things;
    // The local checks come before the backend call, so a computer where Things 3 can't be read
    // gets no session at the backend.
    const ThingsDetector::DetectionResult detected = ThingsDetector(options_.things).detect();
    if (!detected.installed) {
        setError(things, IntegrationErrors::thingsNotInstalled);
        co_return;
    }
    if (!detected.databasePath) {
        setError(things, IntegrationErrors::thingsDatabaseNotFound);
        co_return;
    }
    if (detected.error == ThingsDetector::DetectionError::PermissionDenied) {
        setError(things, IntegrationErrors::thingsDatabaseUnreadable);
        co_return;
    }

    QString sessionId;
    try {
        auto call = awaitCall(api_, APIEndpoints::createThingsSession(), this);
        auto created = co_await call;
        sessionId = created.data.id;
    } catch (...) {
        setError(things, IntegrationErrors::thingsFailed);
        qCCritical(logIntegrationsSync).noquote()
            << "IntegrationManager: Things connect failed:" << describe(std::current_exception());
        co_return;
    }
    qCInfo(logIntegrationsSync).noquote() << "IntegrationManager: Things session created:" << sessionId;

    // Opened here, before the bridge exists, so an unreadable database ends the connect with an
    // error instead of starting a bridge on it.
    auto reader = std::make_shared<ThingsReader>(*detected.databasePath);
    try {
        reader->open();
    } catch (...) {
        // The backend's new session stays; the next connect makes another.
        setError(things, IntegrationErrors::thingsFailed);
        qCCritical(logIntegrationsSync).noquote()
            << "IntegrationManager: Things connect failed:" << describe(std::current_exception());
        co_return;
    }
    // The bridge starts before the list is reloaded. refreshSessions handles its own failures, so
    // a failed reload neither stops the bridge nor reaches the user as a connect error.
    startBridge(reader, sessionId);

    // Brings up the system's question whether Wendril may control Things 3,
    // without waiting for the answer.
    auto ping = [](std::shared_ptr<ThingsWriter> writer) -> QCoro::Task<> {
        // The writer is a by-value parameter, so the coroutine's frame keeps it alive until the
        // answer comes, even after connectThings has returned.
        auto asking = writer->pingPermission();
        co_await asking;
    };
    [[maybe_unused]] auto asking = ping(std::make_shared<ThingsWriter>());

    auto refresh = refreshSessions();
    co_await refresh;
    track(QStringLiteral("integration_connected"), things);
}

void IntegrationManager::startBridge(std::shared_ptr<ThingsBridgeReader> reader, const QString& sessionId)
{
    ThingsBridge::Configuration configuration;
    configuration.api = std::make_shared<WendrilAPIThingsBridgeAdapter>(api_);
    configuration.reader = std::move(reader);
    configuration.writer = std::make_shared<ThingsWriter>();
    configuration.sessionId = sessionId;
    configuration.writeQueuePath = ThingsWriteQueue::defaultFilePath();
    configuration.defaults = options_.thingsDefaults;
    configuration.executesTodoInstructions = true;
    configuration.contract = ThingsBackendContract::sharedPointer();
    // The clock is a plain pointer: one given in the options must outlive this manager and its
    // bridge.
    configuration.clock = options_.clock ? options_.clock : &Clock::system();
    // The old bridge must stop first: the new one is built while the old still exists, and both
    // use the same write queue path.
    if (thingsBridge_)
        thingsBridge_->stopPolling();
    thingsBridge_ = std::make_unique<ThingsBridge>(std::move(configuration));
    thingsBridge_->startPolling();
    // Sent last, so a listener that calls thingsBridge() finds the new bridge already polling.
    Q_EMIT thingsBridgeChanged();
}

QCoro::Task<> IntegrationManager::connectOAuth(QString provider)
{
    const std::optional<QString> token = options_.loadToken();
    // A missing token and an empty one are treated alike: the user is asked to log in and no
    // browser opens.
    if (!token || token->isEmpty()) {
        setError(provider, IntegrationErrors::notAuthenticated);
        co_return;
    }
    const QUrl url = APIEndpoints::integrationConnectURL(api_.baseURL(), provider, *token);
    // A QUrl can be valid without a host: a relative "connect/linear" passes isValid() but leads
    // nowhere in a browser, hence the second test.
    if (!url.isValid() || url.host().isEmpty()) {
        setError(provider, IntegrationErrors::badURL);
        co_return;
    }
    // The address carries the token: only the provider is logged.
    qCInfo(logIntegrationsUI).noquote() << "IntegrationManager: Opening OAuth URL for" << provider;

    QPointer<IntegrationManager> self(this);
    auto* signIn = new WebAuthSession(url, callbackScheme, options_.openURL, options_.signInLimit, this);
    // Listed before start(), so a link that arrives during the wait can be matched to this sign-in
    // by completeSignIn.
    signIns_.emplace_back(provider, signIn);
    Q_EMIT connectingChanged(provider);
    auto waiting = signIn->start();
    const WebAuthSession::Result result = co_await waiting;
    // The session is a child of the manager, so when the manager is gone signIn is gone too and
    // neither may be used.
    if (!self)
        co_return;
    // Matched by pointer, so sign-ins of other providers that wait at the same time stay listed.
    std::erase_if(signIns_, [signIn](const auto& entry) { return entry.second == signIn; });
    // Deleted later rather than at once, since the session's own code may still be on the call
    // stack that resumed this coroutine.
    signIn->deleteLater();
    // isConnecting stays true until connect() finishes; what has changed here is the waiting state
    // that isWaitingForSignIn reports.
    Q_EMIT connectingChanged(provider);

    switch (result.outcome) {
    case WebAuthSession::Outcome::Callback: {
        // The callback is not logged: nothing is read out of it.
        qCInfo(logIntegrationsUI).noquote() << "IntegrationManager: OAuth callback received for" << provider;
        // Coming back from the browser proves nothing by itself; whether the provider is connected
        // is read from the reloaded list.
        auto refresh = refreshSessions();
        co_await refresh;
        track(QStringLiteral("integration_connected"), provider);
        break;
    }
    // A cancel sets no error, and connect() has already cleared any older one, so the views return
    // to their plain state.
    case WebAuthSession::Outcome::Cancelled:
        qCInfo(logIntegrationsUI).noquote() << "IntegrationManager: OAuth cancelled for" << provider;
        break;
    case WebAuthSession::Outcome::OpenFailed: {
        const std::exception_ptr failure = signInFailure(result.outcome);
        // Trying again cannot help until a browser is installed.
        setError(provider, IntegrationErrors::noBrowser);
        qCCritical(logIntegrationsSync).noquote()
            << "IntegrationManager: OAuth" << provider << "error:" << describe(failure);
        errorTracker().trackError(QStringLiteral("oauth"), failure, {{QStringLiteral("provider"), provider}});
        break;
    }
    }
}

bool IntegrationManager::completeSignIn(const QUrl& link)
{
    if (link.scheme().compare(callbackScheme, Qt::CaseInsensitive) != 0)
        return false;
    // Works on a copy, because complete() can resume connectOAuth, which erases its entry from
    // signIns_.
    std::vector<std::pair<QString, QPointer<WebAuthSession>>> waiting;
    for (const auto& entry : signIns_) {
        if (entry.second && entry.second->isWaiting())
            waiting.push_back(entry);
    }
    if (waiting.empty())
        return false;
    // A link that names a waiting provider ends that one; otherwise the
    // latest sign-in, the one the user just finished.
    const QString text = link.toString(QUrl::FullyDecoded);
    QPointer<WebAuthSession> chosen = waiting.back().second;
    for (const auto& [provider, session] : waiting) {
        const QStringList words = text.split(QRegularExpression(QStringLiteral("[/?&=#:]")), Qt::SkipEmptyParts);
        if (words.contains(provider))
            chosen = session;
    }
    return chosen && chosen->complete(link);
}

void IntegrationManager::cancelSignIn(const QString& provider)
{
    for (const auto& [id, session] : signIns_) {
        if (id == provider && session) {
            session->cancel();
            // Returns at once: cancel() can resume connectOAuth, which changes signIns_ and would
            // invalidate this loop.
            return;
        }
    }
}

QCoro::Task<> IntegrationManager::disconnect(QString provider)
{
    clearError(provider);
    // Local sync stops before the backend is asked, so it stays stopped even if that call fails.
    if (provider == IntegrationProviders::things)
        disconnectThings();
    setConnecting(provider, true);
    QPointer<IntegrationManager> self(this);
    try {
        auto call = awaitCall(api_, APIEndpoints::disconnectIntegration(provider), this);
        co_await call;
        auto refresh = refreshSessions();
        co_await refresh;
        track(QStringLiteral("integration_disconnected"), provider);
    } catch (...) {
        // Reached when the disconnect call itself fails; a failed reload is dealt with inside
        // refreshSessions.
        setError(provider, IntegrationErrors::disconnectFailed);
        qCCritical(logIntegrationsSync).noquote()
            << "IntegrationManager: disconnect" << provider << "failed:" << describe(std::current_exception());
    }
    if (self)
        setConnecting(provider, false);
}

void IntegrationManager::disconnectThings()
{
    if (thingsBridge_) {
        thingsBridge_->stopPolling();
        thingsBridge_.reset();
        Q_EMIT thingsBridgeChanged();
    }
    // The contract is shared rather than owned by the bridge, so it is reset separately, even when
    // no bridge was running.
    ThingsBackendContract::shared().reset();
    qCInfo(logIntegrationsSync).noquote() << "IntegrationManager: Things sync stopped";
}

QCoro::Task<> IntegrationManager::resumeThingsSync()
{
    if (thingsBridge_)
        co_return;
    // The session's id and status come from the list, so it is loaded first. If that fails, the
    // list already held decides, and an empty one ends the resume.
    auto refresh = refreshSessions();
    co_await refresh;
    const auto things = session(IntegrationProviders::things);
    if (!things || !isConnectedStatus(things->status))
        co_return;
    const ThingsDetector::DetectionResult detected = ThingsDetector(options_.things).detect();
    // Stricter than connectThings: any detector error stops the resume, not just a denied
    // permission. Failures here go to the log alone, with no error sentence for the views.
    if (!detected.installed || !detected.databasePath || detected.error) {
        const QString why = detected.error ? ThingsDetector::text(*detected.error) : QStringLiteral("path_not_found");
        qCCritical(logIntegrationsSync).noquote()
            << "IntegrationManager: cannot resume Things sync — detector returned" << why;
        co_return;
    }
    auto reader = std::make_shared<ThingsReader>(*detected.databasePath);
    try {
        reader->open();
    } catch (...) {
        qCCritical(logIntegrationsSync).noquote()
            << "IntegrationManager: Things resume failed:" << describe(std::current_exception());
        co_return;
    }
    // Reuses the id of the listed session, so resuming creates no new one at the backend.
    startBridge(reader, things->id);
    qCInfo(logIntegrationsSync).noquote() << "IntegrationManager: Things sync resumed for session" << things->id;
}

QCoro::Task<> IntegrationManager::toggleGoogleCalendar(
    QString sessionIdIn, QString calendarIdIn, bool selected)
{
    // Copies: the caller's texts may not outlive the first suspension.
    const QString sessionId = sessionIdIn;
    const QString calendarId = calendarIdIn;
    const auto hasCalendars = [this, &sessionId] {
        for (const IntegrationSession& session : sessions_) {
            if (session.id == sessionId)
                return session.integrationCalendars.has_value();
        }
        return false;
    };
    // An unknown session, or one without a calendar list, is ignored before toggles_ gets an entry
    // for it.
    if (!hasCalendars())
        co_return;

    QPointer<IntegrationManager> self(this);
    // Recorded before queueing, so a call that builds its selection later includes this choice.
    // Say A is on and B off; the user turns A off, then B on while the first request runs. The
    // first sends A off, B off; the second sends A off, B on.
    toggles_[sessionId].wanted[calendarId] = selected;
    if (toggles_[sessionId].running) {
        // One change of an account at a time: wait for the turn.
        auto turn = awaitCompletion<bool>(
            [this, sessionId](std::function<void(bool)> go) { toggles_[sessionId].waiting.push_back(std::move(go)); },
            this);
        // Resumes when the call before it invokes the stored callback at the end of this function.
        co_await turn;
    }
    toggles_[sessionId].running = true;

    // Built after the wait, from the list as it is now. Each request carries all of the account's
    // calendars, not just the changed one.
    std::vector<GoogleCalendarSelection> selection;
    for (const IntegrationSession& session : sessions_) {
        if (session.id != sessionId || !session.integrationCalendars)
            continue;
        const std::map<QString, bool>& wanted = toggles_[sessionId].wanted;
        for (const IntegrationSession::IntegrationCalendar& calendar : *session.integrationCalendars) {
            const auto change = wanted.find(calendar.id);
            // A pending choice wins over the listed state, and a calendar the backend gave no
            // state for counts as off.
            selection.push_back({calendar.id, change != wanted.end() ? change->second : calendar.selected.value_or(false)});
        }
        break;
    }

    // Empty when the session vanished during the wait or has no calendars. Nothing is sent then,
    // but the turn is still passed on below.
    if (!selection.empty()) {
        try {
            auto call = awaitCall(api_, APIEndpoints::updateGoogleCalendarSelection(sessionId, selection), this);
            co_await call;
            auto refresh = refreshSessions();
            co_await refresh;
        } catch (...) {
            if (!self)
                co_return;
            auto& wanted = toggles_[sessionId].wanted;
            // Withdraws the failed choice unless a newer one replaced it. If "on" fails after the
            // user has already switched back to "off", the stored "off" must stay for its own
            // request.
            if (const auto change = wanted.find(calendarId); change != wanted.end() && change->second == selected)
                wanted.erase(change);
            setError(IntegrationProviders::googleCalendar, IntegrationErrors::selectionFailed);
            qCCritical(logIntegrationsSync).noquote()
                << "IntegrationManager: toggleGoogleCalendar failed:" << describe(std::current_exception());
        }
    }
    if (!self)
        co_return;

    // Reached after success and failure alike; otherwise one failed request would block the
    // account's queue for good.
    ToggleChain& chain = toggles_[sessionId];
    if (chain.waiting.empty()) {
        chain.running = false;
        co_return;
    }
    // Taken out of the queue before it is called, because the call may resume the next toggle,
    // which uses the same chain. running stays true during the handover, so a new toggle queues up
    // instead of cutting in.
    auto next = std::move(chain.waiting.front());
    chain.waiting.pop_front();
    next(true);
}

// Ends one session and leaves the other Google accounts alone. It doesn't set the connecting flag,
// which is kept per provider, but a failure does show under Google Calendar as a whole.
QCoro::Task<> IntegrationManager::disconnectGoogleCalendarAccount(QString sessionIdIn)
{
    const QString sessionId = sessionIdIn;
    const QString provider = IntegrationProviders::googleCalendar;
    clearError(provider);
    try {
        auto call = awaitCall(api_, APIEndpoints::disconnectGoogleCalendarSession(sessionId), this);
        co_await call;
        auto refresh = refreshSessions();
        co_await refresh;
        track(QStringLiteral("integration_disconnected"), provider);
    } catch (...) {
        setError(provider, IntegrationErrors::accountRemovalFailed);
        qCCritical(logIntegrationsSync).noquote()
            << "IntegrationManager: disconnectGoogleCalendarAccount failed:" << describe(std::current_exception());
    }
}

}  // namespace wendril
