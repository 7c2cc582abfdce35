/*
 * Checks a feed for a newer version, downloads it, verifies its signature and swaps it in for the
 * program file. One run goes from check() through download() to install(), each step begun by the
 * network reply or the driver's answer to the one before. The busy_ flag spans check and download,
 * so a second run cannot start in between, and every path that ends a run must clear it, directly
 * or through fail(). verifiedFile_ and verifiedVersion_ carry the result from download() to
 * install(), which may come much later, at quit. start() must succeed before a check does
 * anything.
 */
#include "services/SignedFeedUpdater.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QVersionNumber>

#include <sodium.h>

namespace wendril {

namespace {

// The names are compared as text with no lookup, so another name that resolves to this computer
// does not count.
bool isLoopback(const QString& host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

// The signed message, streamed into the signing state: the version, a zero
// byte, the download.
crypto_sign_state signingState(const QString& version, const QByteArray& data)
{
    crypto_sign_state state;
    crypto_sign_init(&state);
    // The zero byte is part of the label, so version "1.5" adds four bytes. It marks where the
    // version ends: without it, "1.5" followed by "0x" would sign the same as "1.50" followed by
    // "x".
    const QByteArray label = version.toUtf8() + '\0';
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(label.constData()), quint64(label.size()));
    crypto_sign_update(&state, reinterpret_cast<const unsigned char*>(data.constData()), quint64(data.size()));
    return state;
}

}  // namespace

SignedFeedUpdater::SignedFeedUpdater(
    Configuration configuration, const Clock& clock, QNetworkAccessManager* network, QObject* parent)
    : UpdateFramework(parent)
    , configuration_(std::move(configuration))
    , clock_(clock)
    , network_(network)
{
}

// The first reason that applies wins. Only the key's length is checked here; a wrong key of the
// right length shows up later, when verify() rejects the download.
std::optional<QString> SignedFeedUpdater::disabledReason(const Configuration& configuration)
{
    if (!configuration.feedUrl.isValid() || configuration.feedUrl.isEmpty())
        return QStringLiteral("this build has no update feed");
    if (!isAllowedAddress(configuration.feedUrl))
        return QStringLiteral("the update feed is not an https address");
    if (QByteArray::fromBase64(configuration.publicKey).size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("this build has no update signing key");
    // Links are resolved first, so a link in the home folder that points into /usr/ counts as a
    // system install. The result is empty when the file does not exist, which the last check
    // catches.
    const QString program = QFileInfo(configuration.programPath).canonicalFilePath();
    if (program.startsWith(QStringLiteral("/usr/")))
        return QStringLiteral("the system's package manager keeps this program up to date");
    if (program.isEmpty() || !QFileInfo(program).isWritable())
        return QStringLiteral("the program file cannot be replaced");
    return std::nullopt;
}

bool SignedFeedUpdater::isAllowedAddress(const QUrl& url)
{
    return url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && isLoopback(url.host()));
}

bool SignedFeedUpdater::verify(
    const QString& version, const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    // sodium_init() may be called again and is negative only on failure. The sizes must be checked
    // here because libsodium reads a fixed number of bytes through the bare pointers: 64 for the
    // signature, 32 for the key.
    if (sodium_init() < 0 || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    crypto_sign_state state = signingState(version, data);
    // The signature is only read; the API takes it as writable.
    QByteArray copy = signature;
    return crypto_sign_final_verify(&state, reinterpret_cast<unsigned char*>(copy.data()),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

QByteArray SignedFeedUpdater::sign(const QString& version, const QByteArray& data, const QByteArray& secretKey)
{
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    crypto_sign_state state = signingState(version, data);
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The signature's length is fixed, so the optional length output is passed as null.
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char*>(signature.data()), nullptr,
        reinterpret_cast<const unsigned char*>(secretKey.constData()));
    return signature;
}

bool SignedFeedUpdater::start(QString* error)
{
    if (const std::optional<QString> reason = disabledReason(configuration_)) {
        if (error)
            *error = *reason;
        return false;
    }
    QDir().mkpath(configuration_.downloadFolder);
    // From here canCheckForUpdates() can be true, so the signal follows the assignment.
    started_ = true;
    Q_EMIT canCheckForUpdatesChanged();
    return true;
}

bool SignedFeedUpdater::isNewer(const QString& version) const
{
    // Segments compare as numbers, so 1.10.0 is newer than 1.9.0. Text after the numbers is
    // ignored: 1.5.0-beta counts as 1.5.0. A version with no leading number is null and never
    // newer.
    const QVersionNumber offered = QVersionNumber::fromString(version);
    return !offered.isNull() && offered > QVersionNumber::fromString(configuration_.currentVersion);
}

void SignedFeedUpdater::setBusy(bool busy)
{
    if (busy_ == busy)
        return;
    busy_ = busy;
    Q_EMIT canCheckForUpdatesChanged();
}

void SignedFeedUpdater::fail(const QString& error)
{
    // Cleared before the driver hears of the error, so the driver may start another check from its
    // callback.
    setBusy(false);
    if (driver())
        driver()->updaterError(error);
}

void SignedFeedUpdater::check(bool userInitiated)
{
    if (!canCheckForUpdates() || !network_)
        return;
    setBusy(true);
    // Set when the check starts, so a check that fails counts as the last one too.
    lastCheck_ = clock_.now();
    if (userInitiated && driver())
        driver()->userInitiatedCheckStarted();
    QNetworkRequest request(configuration_.feedUrl);
    request.setTransferTimeout(30'000);
    // Redirects are followed, but never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return fail(QStringLiteral("The update feed could not be read: ") + reply->errorString());
        // Text that is not JSON gives an empty object, so its version is empty and the check for a
        // null version below rejects it. A missing size becomes -1 and is rejected further down.
        const QJsonObject feed = QJsonDocument::fromJson(reply->readAll()).object();
        Feed entry{{feed.value(QStringLiteral("version")).toString(),
                       feed.value(QStringLiteral("display_version")).toString()},
            QUrl(feed.value(QStringLiteral("url")).toString()), feed.value(QStringLiteral("size")).toInteger(-1),
            QByteArray::fromBase64(feed.value(QStringLiteral("signature")).toString().toLatin1())};
        if (entry.item.displayVersion.isEmpty())
            entry.item.displayVersion = entry.item.version;
        const QVersionNumber offered = QVersionNumber::fromString(entry.item.version);
        if (offered.isNull() || !entry.url.isValid())
            return fail(QStringLiteral("The update feed is not readable"));
        // Tested before the address, signature and size, so a feed that names the running version
        // ends as "no update" whatever its other fields hold.
        if (!isNewer(entry.item.version)) {
            setBusy(false);
            if (driver())
                driver()->noUpdateFound(QStringLiteral("%1 is the newest version").arg(configuration_.currentVersion));
            return;
        }
        if (!isAllowedAddress(entry.url))
            return fail(QStringLiteral("The update's address is not an https address"));
        if (entry.signature.size() != crypto_sign_BYTES)
            return fail(QStringLiteral("The update is not signed"));
        if (entry.size <= 0 || entry.size > maximumSize)
            return fail(QStringLiteral("The update's size is not readable"));

        if (userInitiated) {
            if (!driver())
                return setBusy(false);
            // The updater stays busy until the driver answers; a reply that is never called would
            // block all later checks.
            driver()->updateFound(entry.item, UpdateStage::NotDownloaded, true,
                [this, entry](UpdateChoice choice) {
                    if (choice == UpdateChoice::Install)
                        download(entry, true);
                    else
                        setBusy(false);
                });
        } else if (automaticDownloads_) {
            download(entry, false);
        } else {
            // With automatic downloads off, a background check ends here without telling the
            // driver of the newer version.
            setBusy(false);
        }
    });
}

void SignedFeedUpdater::download(const Feed& feed, bool userInitiated)
{
    if (userInitiated && driver())
        driver()->downloadStarted();
    QNetworkRequest request(feed.url);
    request.setTransferTimeout(120'000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    // Stops an oversized transfer while it runs, whatever size the feed gave. The abort ends in
    // the finished handler as an error, which reports it and clears busy_.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, feed, userInitiated] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return fail(QStringLiteral("The update could not be downloaded: ") + reply->errorString());
        const QByteArray data = reply->readAll();
        if (userInitiated && driver())
            driver()->extractionStarted();
        // The feed's version goes into the signed message, so a genuine download offered under
        // another version fails here.
        if (data.size() != feed.size
            || !verify(feed.item.version, data, feed.signature, QByteArray::fromBase64(configuration_.publicKey)))
            return fail(QStringLiteral("The update's signature does not match; it was not installed"));

        // The bytes go to a temporary file that takes this name only on commit, so a partial write
        // never looks like a finished download.
        QSaveFile file(QDir(configuration_.downloadFolder).filePath(QStringLiteral("update-") + feed.item.version));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            return fail(QStringLiteral("The update could not be kept: ") + file.errorString());
        verifiedFile_ = file.fileName();
        verifiedVersion_ = feed.item.version;
        // The run ends here, not at installation, so new checks may start while this download
        // waits; a later one replaces the remembered file.
        setBusy(false);
        if (!driver())
            return;
        // Dismissing keeps the file and its version, so installOnQuit() still installs it.
        if (userInitiated) {
            driver()->readyToInstall([this](UpdateChoice choice) {
                if (choice == UpdateChoice::Install)
                    install(true);
            });
        } else {
            driver()->updateDownloadedInBackground(feed.item, [this] { install(true); });
        }
    });
}

bool SignedFeedUpdater::install(bool relaunch)
{
    if (verifiedFile_.isEmpty())
        return false;
    // Repeated at the last step before the program changes. The file is deleted and forgotten, so
    // quitting does not try it again.
    if (!isNewer(verifiedVersion_)) {
        QFile::remove(verifiedFile_);
        verifiedFile_.clear();
        fail(QStringLiteral("The update is not newer than this version; it was not installed"));
        return false;
    }
    QFile waiting(verifiedFile_);
    if (!waiting.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("The downloaded update is gone"));
        return false;
    }
    // The file was verified when it arrived; it sits in this user's private
    // folder, and it is read once more into the program's place.
    QSaveFile program(QFileInfo(configuration_.programPath).canonicalFilePath());
    const QFile::Permissions permissions = QFileInfo(configuration_.programPath).permissions();
    // Until commit() renames the new file into place the old program is untouched, so a failure in
    // an earlier step leaves it working. Permissions are set before that, so the new program is
    // executable as soon as it appears.
    if (!program.open(QIODevice::WriteOnly) || program.write(waiting.readAll()) < 0
        || !program.setPermissions(permissions) || !program.commit()) {
        fail(QStringLiteral("The update could not be installed: ") + program.errorString());
        return false;
    }
    // Settled before the relaunch, which ends this process. With the name cleared, a second
    // install() returns false without an error.
    waiting.remove();
    verifiedFile_.clear();
    if (relaunch && configuration_.relaunch)
        configuration_.relaunch(configuration_.programPath);
    return true;
}

void SignedFeedUpdater::installOnQuit()
{
    install(false);
}

}  // namespace wendril
