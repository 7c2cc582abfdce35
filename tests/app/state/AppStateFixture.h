#pragma once

#include "app/state/SessionFixture.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "services/Analytics.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "support/WriteFixtures.h"
#include "sync/ErrorTracker.h"
#include "viewlogic/ToastManager.h"

namespace wendril::test {

// A published application state without sync (the sample-data launch), with
// the usage events it records readable from the log and a helper to put
// rows straight into its database.
class AppStateFixture : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        start(/*seedMode=*/true);
        ASSERT_TRUE(state);
        state->setAnalytics(&analytics);
    }

    template <class... Records>
    void insert(const Records&... records)
    {
        state->db().dbWriter().write([&](Database& db) { (wendril::Records::save(db, records), ...); });
    }

    // Plain open tasks with these ids.
    void insertTasks(const QStringList& ids)
    {
        state->db().dbWriter().write([&](Database& db) {
            for (const QString& id : ids)
                wendril::Records::save(db, task(id));
        });
    }

    // The toasts shown, newest first.
    QStringList toasts() const
    {
        QStringList messages;
        for (const Toast& toast : state->toastManager().toasts())
            messages.append(toast.message);
        return messages;
    }
    // Presses the newest toast's action.
    void pressNewestToastAction()
    {
        ASSERT_FALSE(state->toastManager().toasts().empty());
        state->toastManager().runAction(state->toastManager().toasts().front().id);
    }
    std::optional<WendrilTask> stored(const QString& id)
    {
        return state->db().dbWriter().read(
            [&](Database& db) { return wendril::Records::fetchByKey<WendrilTask>(db, id); });
    }
    // Selects the rows, the first one clicked and the rest Ctrl-clicked.
    void selectRows(const QStringList& ids)
    {
        state->selection().deselectTask();
        for (const QString& id : ids)
            state->selection().toggleTaskInSelection(id);
    }

    // The usage events sent so far, as the analytics log writes them.
    QStringList events(const QString& name) const { return eventLog.matching(QStringLiteral("] ") + name); }

    ErrorTracker errors;
    Analytics analytics{{}, preferences, clock, errors, nullptr};
    LogCapture eventLog{"com.wendril.deskapp.Analytics"};
};

}  // namespace wendril::test
