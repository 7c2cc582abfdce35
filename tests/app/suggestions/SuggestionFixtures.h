#pragma once

// A published application state over the sample database with its Inbox
// emptied, a main window the views live in and the announcements they post.

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "database/DatabaseManager.h"
#include "database/TaskRequests.h"
#include "days/DayNavigation.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/SidebarState.h"

#include <QTest>

namespace wendril::test {

class SuggestionViews : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        window.resize(720, 480);
        state->sidebar().setMainWindow(&window);
        state->menus().keyWindow = [this] { return &window; };
        state->menus().focusWidget = [] { return nullptr; };
        state->menus().announce = [this](const QString& text) { announced << text; };
        emptyTheInbox();
    }

    // The sample data's Inbox goes to the trash.
    void emptyTheInbox()
    {
        state->db().dbWriter().write([&](Database& db) {
            for (WendrilTask t : TaskRequests::inboxRequest(today()).fetchAll(db)) {
                t.trashedAt = clock.now();
                wendril::Records::save(db, t);
            }
        });
    }
    // Inbox tasks "Task <id>", the first the newest.
    void insertInbox(const QStringList& newestFirst)
    {
        int minute = 30;
        for (const QString& id : newestFirst)
            insert(task(id, QStringLiteral("Task ") + id, utc(2026, 3, 9, 9, minute--, 0)));
    }
    QDateTime today() const { return DayNavigation::activeDay(clock.now(), calendar); }

    design::test::Design design;
    QWidget window;
    QStringList announced;
};

}  // namespace wendril::test
