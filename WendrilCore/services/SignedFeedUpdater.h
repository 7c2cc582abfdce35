#pragma once

// The application's own update framework: a feed over HTTPS names the
// newest version, its download and an Ed25519 signature over the version
// and the download together; a download is verified against the public key
// the build carries before anything is installed, and nothing unverified,
// and no version that is not newer than the running one, is ever
// installed. Installing replaces the program file in one rename and
// relaunches it. Off when the build has no feed or key, or when the
// system's package manager installed the program (the package manager
// updates it).
//
// The feed: {"version": "1.5.0", "display_version": "1.5", "url": "…",
// "size": 12345, "signature": "<Base64 of the 64-byte signature>"}. The
// signature is Ed25519ph (libsodium's multi-part signing) over the
// version's UTF-8 bytes, one zero byte, then the download's bytes: a
// signed build cannot be offered under another version, so an older build
// never passes for a newer one. `wendril-sign-update` writes the feed.

#include "platform/Clock.h"
#include "services/UpdateFramework.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace wendril {

class SignedFeedUpdater final : public UpdateFramework {
    Q_OBJECT

public:
    struct Configuration {
        QUrl feedUrl;
        QByteArray publicKey;  // the 32-byte Ed25519 key, Base64
        QString currentVersion;
        QString programPath;     // the file an update replaces
        QString downloadFolder;  // where verified downloads wait
        // Starts the new program and ends this one.
        std::function<void(const QString& programPath)> relaunch;
    };

    static constexpr qint64 maximumSize = 512LL * 1024 * 1024;

    SignedFeedUpdater(Configuration configuration, const Clock& clock, QNetworkAccessManager* network,
        QObject* parent = nullptr);

    // Why updates are off for this build and install, or none.
    static std::optional<QString> disabledReason(const Configuration& configuration);
    // https, or http to this computer only (the tests' fake feed).
    static bool isAllowedAddress(const QUrl& url);
    // Whether the signature by the key covers this version with these bytes.
    static bool verify(
        const QString& version, const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);
    // The signature of the version with the bytes by the 64-byte secret key;
    // empty for a key of another size.
    static QByteArray sign(const QString& version, const QByteArray& data, const QByteArray& secretKey);

    bool start(QString* error) override;
    void setAutomaticallyDownloadsUpdates(bool automatic) override { automaticDownloads_ = automatic; }
    bool canCheckForUpdates() const override { return started_ && !busy_; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck_; }
    void checkForUpdatesInBackground() override { check(false); }
    void checkForUpdates() override { check(true); }

    // Installs a verified download that still waits, without relaunching:
    // the application is quitting.
    void installOnQuit() override;

private:
    struct Feed {
        UpdateItem item;
        QUrl url;
        qint64 size = 0;
        QByteArray signature;
    };

    void check(bool userInitiated);
    void download(const Feed& feed, bool userInitiated);
    void fail(const QString& error);
    bool install(bool relaunch);
    void setBusy(bool busy);
    bool isNewer(const QString& version) const;

    Configuration configuration_;
    const Clock& clock_;
    QPointer<QNetworkAccessManager> network_;
    bool started_ = false;
    bool busy_ = false;
    bool automaticDownloads_ = false;
    std::optional<QDateTime> lastCheck_;
    QString verifiedFile_;  // a verified download waiting to be installed
    QString verifiedVersion_;  // its version
};

}  // namespace wendril
