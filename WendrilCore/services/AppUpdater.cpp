/*
 * Turns the update framework's callbacks into the state that the banner and the alert show, and
 * paces the silent checks. The driver holds the framework's pending install callbacks and posts
 * state changes to the updater, whose setters emit a signal only when a value really changes. Both
 * ways the updater starts a check pass through canCheckForUpdates_, which follows the framework.
 * Two flags in the driver tell a check still open from an update the user waits for, and so decide
 * which answer an error gives.
 */
#include "services/AppUpdater.h"

#include <QLoggingCategory>

namespace wendril {

Q_LOGGING_CATEGORY(logUpdater, "wendril.ui.updater")

bool WendrilUpdaterDriver::updateDownloadedInBackground(const UpdateItem& item, std::function<void()> installNow)
{
    qCInfo(logUpdater).noquote() << "Updater: downloaded" << item.version << "in the background; banner shown";
    // Held until installNow() runs it or the installation is dismissed; it goes before a kept
    // reply.
    immediateInstall_ = std::move(installNow);
    // The posted lambda runs after this callback has returned, so it carries its own copy of the
    // version instead of the reference `item`.
    const QString version = item.version;
    if (owner_)
        owner_->post([version](AppUpdater& updater) { updater.setReady(true, version); });
    return true;
}

// The first flag stands for the open question whether there is an update, the second for the wait
// until it can be installed. updateFound() ends the first and leaves the second, so a later error
// can be told from a failed check.
void WendrilUpdaterDriver::userInitiatedCheckStarted()
{
    qCInfo(logUpdater) << "Updater: user-initiated check";
    isUserInitiatedCheck_ = true;
    userAwaitsUpdate_ = true;
}

void WendrilUpdaterDriver::updateFound(
    const UpdateItem& item, UpdateStage stage, bool userInitiated, std::function<void(UpdateChoice)> reply)
{
    qCInfo(logUpdater).noquote() << "Updater: found" << item.displayVersion << "(" + item.version + ")"
                                 << "stage" << int(stage) << "user-initiated" << userInitiated;
    isUserInitiatedCheck_ = false;
    // readyToInstall() is given no item, so the version for its banner is remembered here.
    foundVersion_ = item.version;
    // An update still to be downloaded is accepted on the spot, and the banner waits for
    // readyToInstall(). At a later stage the reply is kept unanswered until installNow().
    if (stage == UpdateStage::NotDownloaded) {
        if (reply)
            reply(UpdateChoice::Install);  // downloads it
        return;
    }
    installReply_ = std::move(reply);
    const QString version = item.version;
    if (owner_)
        owner_->post([version](AppUpdater& updater) { updater.setReady(true, version); });
}

void WendrilUpdaterDriver::noUpdateFound(const QString& reason)
{
    qCInfo(logUpdater).noquote() << "Updater: no update:" << reason;
    // The answer of a silent check is only logged; the alert is for a check the user asked for.
    if (isUserInitiatedCheck_) {
        isUserInitiatedCheck_ = false;
        if (owner_)
            owner_->post([](AppUpdater& updater) { updater.setCheckAnswer(AppUpdater::CheckAnswer::UpToDate); });
    }
}

// With the check still open the answer is Failed; after updateFound() it is InstallFailed; with
// neither flag set the error is only logged. For example, a user's check finds a version and its
// download breaks: the first flag is already down, the second still up, so the alert tells of a
// failed install.
void WendrilUpdaterDriver::updaterError(const QString& error)
{
    qCWarning(logUpdater).noquote() << "Updater: error:" << error;
    std::optional<AppUpdater::CheckAnswer> answer;
    if (isUserInitiatedCheck_) {
        isUserInitiatedCheck_ = false;
        userAwaitsUpdate_ = false;
        answer = AppUpdater::CheckAnswer::Failed;
    } else if (userAwaitsUpdate_) {
        userAwaitsUpdate_ = false;
        answer = AppUpdater::CheckAnswer::InstallFailed;
    }
    if (answer && owner_)
        owner_->post([answer](AppUpdater& updater) { updater.setCheckAnswer(answer); });
}

void WendrilUpdaterDriver::downloadStarted()
{
    qCInfo(logUpdater) << "Updater: download started";
}

void WendrilUpdaterDriver::extractionStarted()
{
    qCInfo(logUpdater) << "Updater: extracting";
}

void WendrilUpdaterDriver::readyToInstall(std::function<void(UpdateChoice)> reply)
{
    qCInfo(logUpdater) << "Updater: ready to install";
    userAwaitsUpdate_ = false;
    installReply_ = std::move(reply);
    const std::optional<QString> version = foundVersion_;
    if (owner_)
        owner_->post([version](AppUpdater& updater) { updater.setReady(true, version); });
}

// Drops the kept callbacks without calling them, so a later installNow() does nothing, and takes
// the banner down.
void WendrilUpdaterDriver::dismissInstallation()
{
    qCInfo(logUpdater) << "Updater: installation dismissed";
    installReply_ = nullptr;
    immediateInstall_ = nullptr;
    foundVersion_.reset();
    isUserInitiatedCheck_ = false;
    userAwaitsUpdate_ = false;
    if (owner_)
        owner_->post([](AppUpdater& updater) { updater.setReady(false, std::nullopt); });
}

void WendrilUpdaterDriver::installNow()
{
    if (immediateInstall_) {
        // The member is emptied before the call: a second press finds nothing to run, and a
        // callback that leads back to dismissInstallation() cannot destroy the function being
        // executed.
        const std::function<void()> install = std::exchange(immediateInstall_, nullptr);
        install();
    } else if (installReply_) {
        const std::function<void(UpdateChoice)> reply = std::exchange(installReply_, nullptr);
        reply(UpdateChoice::Install);
    }
}

AppUpdater::AppUpdater(std::unique_ptr<UpdateFramework> framework, const Clock& clock, QObject* parent)
    : QObject(parent)
    , framework_(std::move(framework))
    , clock_(clock)
{
    // The driver is set before start(), so callbacks from then on have a receiver. A failed start
    // is only logged.
    framework_->setDriver(&driver_);
    QString error;
    if (!framework_->start(&error))
        qCWarning(logUpdater).noquote() << "Updater: failed to start:" << error;
    framework_->setAutomaticallyDownloadsUpdates(true);
    connect(framework_.get(), &UpdateFramework::canCheckForUpdatesChanged, this, &AppUpdater::updateCanCheck,
        Qt::QueuedConnection);
    // The connection reports later changes only; this call reads the present state and makes the
    // first silent check if checks are already possible.
    updateCanCheck();
    foregroundTimer_.setInterval(std::chrono::seconds(checkInterval));
    foregroundTimer_.setTimerType(Qt::VeryCoarseTimer);  // the tolerance: a minute either way is fine
    connect(&foregroundTimer_, &QTimer::timeout, this, &AppUpdater::checkForUpdatesInBackgroundIfDue);
    foregroundTimer_.start();
}

void AppUpdater::checkForUpdates()
{
    if (canCheckForUpdates_)
        framework_->checkForUpdates();
}

void AppUpdater::checkForUpdatesInBackgroundIfDue()
{
    if (!canCheckForUpdates_)
        return;
    const std::optional<QDateTime> last = framework_->lastUpdateCheckDate();
    // The gap equals the timer's 600 seconds less the tolerance of 60, so a tick a minute early
    // still passes: 539 seconds since the last check skips, 540 checks. A last date in the future
    // gives a negative count and skips too.
    if (last && last->secsTo(clock_.now()) < minimumCheckGap)
        return;
    qCInfo(logUpdater) << "Updater: silent background check";
    framework_->checkForUpdatesInBackground();
}

// Queues the change on the updater's event loop, so a driver callback returns to the framework
// before a signal reaches the views.
void AppUpdater::post(std::function<void(AppUpdater&)> change)
{
    QPointer<AppUpdater> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, change = std::move(change)] {
            if (self)
                change(*self);
        },
        Qt::QueuedConnection);
}

void AppUpdater::setReady(bool ready, const std::optional<QString>& version)
{
    if (updateReady_ == ready && readyVersion_ == version)
        return;
    updateReady_ = ready;
    readyVersion_ = version;
    Q_EMIT updateReadyChanged();
}

void AppUpdater::setCheckAnswer(const std::optional<CheckAnswer>& answer)
{
    if (checkAnswer_ == answer)
        return;
    checkAnswer_ = answer;
    Q_EMIT checkAnswerChanged();
}

void AppUpdater::updateCanCheck()
{
    const bool before = canCheckForUpdates_;
    canCheckForUpdates_ = framework_->canCheckForUpdates();
    if (before != canCheckForUpdates_)
        Q_EMIT canCheckForUpdatesChanged();
    // Only the step from impossible to possible starts a check. The member begins as false, so the
    // constructor's call can be such a step.
    if (!before && canCheckForUpdates_)
        checkForUpdatesInBackgroundIfDue();
}

}  // namespace wendril
