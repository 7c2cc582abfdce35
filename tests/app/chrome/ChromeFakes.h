/*
 * Hands a test full control over what the views are told: it sets plain public fields, which the
 * overridden getters return unchanged, then calls announce() to emit changed(). Setting a field by
 * itself emits nothing, so a view already built has no signal to act on until announce(). Calls
 * that take a callback do no work; they store the callback, and the test runs it when the
 * operation is meant to end.
 */
#pragma once

// Fakes of what the status chrome reads: the sync engine's state, the
// connections, the updater and the dialogs the banners open.

#include "chrome/Banners.h"
#include "chrome/ChromeSources.h"
#include "app/design/DesignFakes.h"

#include <deque>

namespace wendril::design::test {

class FakeSyncStatus final : public SyncStatus {
public:
    bool syncing = false;
    bool unreachable = false;
    std::optional<QString> error;
    std::optional<QString> warning;
    std::vector<StuckSyncItem> items;

    // Neither retry runs its callback. Each waits in its own queue, oldest at the front, until the
    // test calls and removes it.
    int retryNowCalls = 0;
    std::deque<std::function<void()>> pendingRetries;
    std::deque<std::function<void()>> pendingQuarantineRetries;
    std::vector<StuckSyncItem> discarded;
    // Grows in step with discarded, so entry i of both belongs to the same call as long as the
    // test has popped nothing from this queue.
    std::deque<std::function<void(DiscardOutcome)>> pendingDiscards;

    bool isSyncing() const override { return syncing; }
    bool isServerUnreachable() const override { return unreachable; }
    std::optional<QString> syncError() const override { return error; }
    std::optional<QString> quarantineWarning() const override { return warning; }
    std::vector<StuckSyncItem> stuckItems() const override { return items; }

    void retryNow(std::function<void()> done) override
    {
        ++retryNowCalls;
        pendingRetries.push_back(std::move(done));
    }
    void retryQuarantined(std::function<void()> done) override { pendingQuarantineRetries.push_back(std::move(done)); }
    void discardLocalChange(const StuckSyncItem& item, std::function<void(DiscardOutcome)> done) override
    {
        discarded.push_back(item);
        pendingDiscards.push_back(std::move(done));
    }

    // The engine's state moved on: the views redraw.
    void announce() { Q_EMIT changed(); }
    // The warning is worked out from the list just stored, because stuck has been moved from by
    // then. Both fields are set before changed() goes out, so a listener reads a matching pair.
    // Assigning items directly leaves the old warning in place.
    void setStuck(std::vector<StuckSyncItem> stuck)
    {
        items = std::move(stuck);
        warning = StuckSyncItem::notice(items);
        announce();
    }
};

class FakeConnections final : public ConnectionStatus {
public:
    bool offline = false;
    QStringList broken;

    bool isOffline() const override { return offline; }
    QStringList brokenProviders() const override { return broken; }
    void announce() { Q_EMIT changed(); }
};

class FakeUpdater final : public UpdateStatus {
public:
    bool ready = false;
    std::optional<QString> version;
    // Counts requests only; ready and version stay as the test left them.
    int installs = 0;

    bool updateReady() const override { return ready; }
    std::optional<QString> readyVersion() const override { return version; }
    void installNow() override { ++installs; }
    void announce() { Q_EMIT changed(); }
};

// Records every dialog and answers it when the test says so.
class FakeDialogs final : public BannerDialogs {
public:
    struct Confirmation {
        StuckSyncItem::Confirmation texts;
        // Held until the test calls it with the user's choice.
        std::function<void(bool)> answer;
    };
    struct Message {
        QString title;
        QString message;
        std::function<void()> closed;
    };
    std::vector<Confirmation> confirmations;
    std::vector<Message> messages;

    // The parent widget is ignored. The texts are copied, so they can be read after the caller's
    // own are gone.
    void confirm(QWidget*, const StuckSyncItem::Confirmation& texts, std::function<void(bool)> answer) override
    {
        confirmations.push_back({texts, std::move(answer)});
    }
    void inform(QWidget*, const QString& title, const QString& message, std::function<void()> closed) override
    {
        messages.push_back({title, message, std::move(closed)});
    }
};

// Fills in a stuck item of kind Task; fields not named here keep the defaults of StuckSyncItem.
inline StuckSyncItem stuckTask(const QString& id, const QString& title, bool neverSynced = false,
    const QString& reason = QStringLiteral("the server refused it"))
{
    StuckSyncItem item;
    item.id = id;
    item.kind = StuckSyncItem::Kind::Task;
    item.title = title;
    item.reason = reason;
    item.neverSynced = neverSynced;
    return item;
}

}  // namespace wendril::design::test
