#pragma once

// Keeps the application up to date: silent background checks (when checks
// first become possible, when the main window first shows, on every
// activation and every 600 seconds, each at most once per 540 seconds), the
// user's "Check for Updates…", and the state the update banner and the
// check's alert show. Main thread; lives as long as the application.

#include "platform/Clock.h"
#include "services/UpdateFramework.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace wendril {

class AppUpdater;

// The framework's user driver: each callback becomes AppUpdater state.
class WendrilUpdaterDriver final : public UpdateUserDriver {
public:
    explicit WendrilUpdaterDriver(AppUpdater* owner) : owner_(owner) {}

    bool updateDownloadedInBackground(const UpdateItem& item, std::function<void()> installNow) override;
    void userInitiatedCheckStarted() override;
    void updateFound(const UpdateItem& item, UpdateStage stage, bool userInitiated,
        std::function<void(UpdateChoice)> reply) override;
    void noUpdateFound(const QString& reason) override;
    void updaterError(const QString& error) override;
    void downloadStarted() override;
    void extractionStarted() override;
    void readyToInstall(std::function<void(UpdateChoice)> reply) override;
    void dismissInstallation() override;

    // Installs what waits: the background download at once, else the kept
    // reply; nothing when nothing waits.
    void installNow();

private:
    friend class AppUpdater;
    QPointer<AppUpdater> owner_;
    std::function<void(UpdateChoice)> installReply_;
    std::function<void()> immediateInstall_;
    std::optional<QString> foundVersion_;
    bool isUserInitiatedCheck_ = false;
    bool userAwaitsUpdate_ = false;
};

class AppUpdater : public QObject {
    Q_OBJECT

public:
    enum class CheckAnswer { UpToDate, Failed, InstallFailed };

    static constexpr int checkInterval = 600;    // seconds between timer checks
    static constexpr int checkTolerance = 60;    // seconds the timer may drift
    static constexpr int minimumCheckGap = 540;  // seconds since the last check

    AppUpdater(std::unique_ptr<UpdateFramework> framework, const Clock& clock, QObject* parent = nullptr);

    bool updateReady() const { return updateReady_; }
    const std::optional<QString>& readyVersion() const { return readyVersion_; }
    const std::optional<CheckAnswer>& checkAnswer() const { return checkAnswer_; }
    bool canCheckForUpdates() const { return canCheckForUpdates_; }

    // The banner's Update button.
    void installNow() { driver_.installNow(); }
    // The "Check for Updates…" command.
    void checkForUpdates();
    void checkForUpdatesInBackgroundIfDue();
    // The application became active.
    void applicationBecameActive() { checkForUpdatesInBackgroundIfDue(); }
    // The alert was dismissed.
    void clearCheckAnswer() { setCheckAnswer(std::nullopt); }

    UpdateFramework& framework() { return *framework_; }

Q_SIGNALS:
    void updateReadyChanged();
    void checkAnswerChanged();
    void canCheckForUpdatesChanged();

private:
    friend class WendrilUpdaterDriver;
    // Driver callbacks change the observable state after they return.
    void post(std::function<void(AppUpdater&)> change);
    void setReady(bool ready, const std::optional<QString>& version);
    void setCheckAnswer(const std::optional<CheckAnswer>& answer);
    void updateCanCheck();

    std::unique_ptr<UpdateFramework> framework_;
    const Clock& clock_;
    WendrilUpdaterDriver driver_{this};
    bool updateReady_ = false;
    std::optional<QString> readyVersion_;
    std::optional<CheckAnswer> checkAnswer_;
    bool canCheckForUpdates_ = false;
    QTimer foregroundTimer_;
};

}  // namespace wendril
