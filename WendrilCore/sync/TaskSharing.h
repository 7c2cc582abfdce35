#pragma once

#include "models/Share.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/DatabaseWriter.h"
#include "sync/ShareRules.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class Database;
class DatabaseManager;
class PreferenceStore;
class WendrilAPI;

// The one long-lived object of task sharing in a signed-in session. It keeps,
// for the views, each task's live link and whether the backend offers
// sharing, both from a live observation of table "share" and the backend
// capability "task_sharing" (which the share pull writes); it carries out the
// share menu's actions with their toasts and Undo actions, and runs the
// introduction before an account's first share, where the user confirms the
// byline name published with shared tasks.
//
// Everything outside the database comes through `Dependencies`, so the
// controller runs in tests without a backend, clipboard or window.
//
// Main thread only. Actions that need the backend run as coroutines on the
// main loop; while one waits, further actions arrive and are sorted out by
// the per-task busy set and by reading the database again. Destroying the
// controller abandons the operations in flight: each ends at its next
// resumption without touching anything.
class TaskSharing : public QObject {
    Q_OBJECT

public:
    using ToastAction = std::function<void()>;

    // The controller's outside world. Every member is set when the record is
    // built (`standard` gives the application's); `defaults` and `now` can be
    // replaced later through the controller's setters.
    struct Dependencies {
        // Creates the task's link on the backend, or with a token brings back
        // the turned-off link with that token. Throws the client's errors,
        // ShareLimitError for the daily limit.
        std::function<QCoro::Task<Share>(QString taskId, std::optional<QString> restoreToken)> createShare;
        // Turns the task's link off on the backend; a link the backend no
        // longer has throws APIError NotFound.
        std::function<QCoro::Task<>(QString taskId)> deleteShare;
        // Stores the byline name on the user's profile.
        std::function<QCoro::Task<>(QString name)> saveName;
        // True while the device has no usable network.
        std::function<bool()> isOffline;
        // Puts the text on the clipboard.
        std::function<void(const QString& text)> copy;
        // A short notice with at most one action button, whose action runs on
        // the main thread.
        std::function<void(const QString& message, const std::optional<QString>& actionTitle, ToastAction action)>
            showToast;
        // The full name of this computer's user.
        std::function<QString()> fullName;
        // The signed-in account; it separates the preferences of accounts.
        std::function<std::optional<QString>()> accountId;
        // Holds the per-account flags and the byline; must outlive the
        // controller.
        PreferenceStore* defaults = nullptr;
        // The current time for every rule; must outlive the controller.
        const Clock* clock = nullptr;
        // The calendar and locale of the share row.
        std::function<Calendar()> calendar;

        // The application's record: the share and profile requests through
        // `api`, the keychain's user id, the network state and the account's
        // full name. The clock, the calendar, the clipboard and the toasts
        // belong to the application, which passes them in. `api`, `defaults`
        // and `clock` must outlive the record.
        static Dependencies standard(WendrilAPI& api, PreferenceStore& defaults, const Clock& clock,
            std::function<Calendar()> calendar, std::function<void(const QString& text)> copy,
            std::function<void(const QString&, const std::optional<QString>&, ToastAction)> showToast);
    };

    // What the observation reads in one database read.
    struct Snapshot {
        QHash<QString, Share> live;
        bool isCapable = false;
        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // Preference keys, each followed directly by the account id (by nothing
    // when there is no account).
    static inline const QString introSeenKey = QStringLiteral("sharing.introSeen.");
    static inline const QString nameUnsavedKey = QStringLiteral("sharing.nameUnsaved.");
    static inline const QString nameKey = QStringLiteral("sharing.name.");

    // Starts the observation; `live` and `isCapable` are filled before this
    // returns. `db` must outlive the controller.
    TaskSharing(DatabaseManager& db, Dependencies dependencies, QObject* parent = nullptr);
    ~TaskSharing() override;

    // --- Observed by the views ---------------------------------------------

    // Each task's newest live link. Refreshed only when the tables change, so
    // a link may expire while still listed: the menu and the row check
    // liveness again at the current time.
    const QHash<QString, Share>& live() const { return live_; }
    bool isCapable() const { return isCapable_; }
    // The task whose first share waits for the introduction.
    const std::optional<QString>& introTaskId() const { return introTaskId_; }

    // --- Read by the views, without side effects ---------------------------

    std::optional<ShareMenu> menu(const WendrilTask& task) const;
    std::optional<QString> rowText(const WendrilTask& task) const;
    // The name proposed in the introduction: the saved byline, else the
    // account's full name.
    QString introName() const;

    // --- Actions -------------------------------------------------------------

    // "Share Link": copies an existing link, opens the introduction before an
    // account's first share, or creates a link in the background.
    void requestShare(const WendrilTask& task);
    // "Copy Link": copies the task's live link, if it has one.
    void copyLink(const QString& taskId);
    // "Stop Sharing": turns the link off in the background, offering Undo.
    void requestStop(const QString& taskId);
    // The introduction's "Copy Link" with the name in its field: saves the
    // byline while the link is created, then records how the save went.
    QCoro::Task<> confirmIntro(WendrilTask task, QString name);
    // The introduction was closed without confirming.
    void dismissIntro();
    // The same turn-off as requestStop, awaited.
    QCoro::Task<> stopSharing(QString taskId);
    // Returns once no background operation is left, including those started
    // while it waits.
    QCoro::Task<> waitUntilIdle();

    // --- Replaceable dependencies ------------------------------------------

    void setDefaults(PreferenceStore& defaults) { dependencies_.defaults = &defaults; }

Q_SIGNALS:
    void liveChanged();
    void isCapableChanged();
    void introTaskIdChanged();

private:
    void apply(const Snapshot& snapshot);
    void setLive(const QHash<QString, Share>& live);
    void setIsCapable(bool capable);
    void setIntroTaskId(const std::optional<QString>& taskId);

    // Starts the operation on the main loop and keeps it in `pending_` until
    // it ends.
    void spawn(std::function<QCoro::Task<>()> operation);
    QCoro::Task<> runSpawned(QUuid id, std::function<QCoro::Task<>()> operation);

    QCoro::Task<> shareAndCopy(WendrilTask task);
    QCoro::Task<> stop(QString taskId, bool announce);
    QCoro::Task<> restore(QString taskId, QString token);
    // Success when there was nothing to save or the profile took the name.
    QCoro::Task<bool> saveByline(std::optional<QString> name);

    QDateTime now() const;
    bool readCapability() const;
    std::optional<Share> currentShare(const QString& taskId) const;
    bool hasLiveShares() const;
    // Neither new nor past its link's life: a share request may go on.
    bool mayShare(const WendrilTask& task) const;
    void store(const Share& share);
    void markStopped(const Share& share);
    void toast(const QString& message, const std::optional<QString>& actionTitle = std::nullopt,
        ToastAction action = {});

    QString accountKey(const QString& prefix) const;
    bool flag(const QString& prefix) const;
    void setFlag(const QString& prefix, bool value);
    std::optional<QString> savedName() const;

    DatabaseManager& db_;
    Dependencies dependencies_;

    QHash<QString, Share> live_;
    bool isCapable_ = false;
    std::optional<QString> introTaskId_;
    std::optional<Snapshot> lastSnapshot_;

    // Tasks with a create, turn-off or restore in flight: one at a time each.
    QSet<QString> busy_;
    QSet<QUuid> pending_;
    // Coroutines in waitUntilIdle, resumed from the event loop once
    // `pending_` has emptied.
    std::vector<std::coroutine_handle<>> idleWaiters_;

    // Last, so that it stops first.
    Observation observation_;
};

}  // namespace wendril
