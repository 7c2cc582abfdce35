#pragma once

// The software-update framework as the application uses it: checks in the
// background or on the user's request, and a user driver that it reports to.
// The application shows none of the framework's own windows: its driver
// turns each callback into the state that the banner and alerts show.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace wendril {

struct UpdateItem {
    QString version;         // compared with the running version
    QString displayVersion;  // shown to the user

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

enum class UpdateStage { NotDownloaded, Downloaded, Installing };
enum class UpdateChoice { Install, Dismiss };

// What the framework tells the application, in the order it happens.
class UpdateUserDriver {
public:
    virtual ~UpdateUserDriver() = default;
    // A background check downloaded and verified an update; `installNow`
    // installs it at once and relaunches. Answering true means the
    // application announces it itself.
    virtual bool updateDownloadedInBackground(const UpdateItem& item, std::function<void()> installNow) = 0;
    virtual void userInitiatedCheckStarted() = 0;
    virtual void updateFound(
        const UpdateItem& item, UpdateStage stage, bool userInitiated, std::function<void(UpdateChoice)> reply) = 0;
    virtual void noUpdateFound(const QString& reason) = 0;
    virtual void updaterError(const QString& error) = 0;
    virtual void downloadStarted() = 0;
    virtual void extractionStarted() = 0;
    virtual void readyToInstall(std::function<void(UpdateChoice)> reply) = 0;
    virtual void dismissInstallation() = 0;
};

class UpdateFramework : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void setDriver(UpdateUserDriver* driver) { driver_ = driver; }

    // Starts the updater; false with the reason when it cannot run.
    virtual bool start(QString* error) = 0;
    // Updates found by background checks are downloaded without asking.
    virtual void setAutomaticallyDownloadsUpdates(bool automatic) = 0;
    // Whether a check may start now.
    virtual bool canCheckForUpdates() const = 0;
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    // Silent: tells the driver only of a downloaded update.
    virtual void checkForUpdatesInBackground() = 0;
    // The user asked: the driver hears every step.
    virtual void checkForUpdates() = 0;
    // The application is quitting: a downloaded update still waiting is
    // installed now, without a relaunch.
    virtual void installOnQuit() {}

Q_SIGNALS:
    void canCheckForUpdatesChanged();

protected:
    UpdateUserDriver* driver() const { return driver_; }

private:
    UpdateUserDriver* driver_ = nullptr;
};

}  // namespace wendril
