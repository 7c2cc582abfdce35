#pragma once

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "chrome/Banners.h"
#include "database/DatabaseManager.h"
#include "goalviews/GoalsPanelView.h"
#include "models/ActivityLog.h"
#include "models/Goal.h"
#include "sql/Database.h"
#include "stores/GoalStore.h"
#include "stores/TodayViewModel.h"
#include "sync/SyncState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::test {

// Answers the delete confirmation as the test says, keeping its texts.
struct FakeDialogs final : design::BannerDialogs {
    void confirm(QWidget*, const StuckSyncItem::Confirmation& texts, std::function<void(bool)> answer) override
    {
        asked.push_back(texts);
        answer(confirms);
    }
    void inform(QWidget*, const QString&, const QString&, std::function<void()> closed) override { closed(); }

    bool confirms = true;
    std::vector<StuckSyncItem::Confirmation> asked;
};

// A goal of 2026 with this title.
inline Goal yearGoal(const QString& id, const QString& title, bool focus = false, std::optional<double> sortIndex = {})
{
    Goal g = goal(id, GoalStatus::Open, focus);
    g.description = title;
    g.year = 2026;
    g.sortIndex = sortIndex;
    return g;
}

// The application state and the design the goals views draw with.
class GoalsFixture : public AppStateFixture {
protected:
    // The sample data's goals go: each test brings its own.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        state->db().dbWriter().write([](Database& db) {
            db.execute(QStringLiteral("UPDATE task SET goal_id = NULL"));
            db.execute(QStringLiteral("UPDATE project SET goal_id = NULL"));
            db.execute(QStringLiteral("DELETE FROM goal"));
        });
        processEventsUntil([&] { return state->goalStore().goals().empty(); });
    }

    design::test::Design design;
    FakeDialogs dialogs;

    // The user's history starts on 1 February with the task's creation, so
    // every day of the reviewed week counts.
    void historyFrom(const QString& taskId)
    {
        ActivityLog log;
        log.id = QStringLiteral("log-history");
        log.taskId = taskId;
        log.action = ActivityLog::Action::created;
        log.timestamp = utc(2026, 2, 1, 9, 0, 0);
        insert(log);
        state->todayVM().setHistoryStartDay(QStringLiteral("2026-02-01"));
    }

    // Runs queued work until `done` holds.
    static bool until(const std::function<bool()>& done) { return processEventsUntil(done, 5000); }

    // The button washes under the pointer as the kit's icon buttons do: its
    // frame, clear of the symbol, changes colour.
    static void expectIconButtonWash(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        EXPECT_GE(button->width(), 28);
        EXPECT_GE(button->height(), 28);
        const QPoint edge(button->width() / 2, 2);
        const QColor plain = button->grab().toImage().pixelColor(edge);
        QTest::mouseMove(button, button->rect().center());
        EXPECT_TRUE(until([&] { return button->grab().toImage().pixelColor(edge) != plain; }))
            << "no wash under the pointer";
        QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
    }

    std::optional<Goal> storedGoal(const QString& id)
    {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<Goal>(db, id); });
    }

    // The menu's items, separators as "-", submenus by title.
    static QStringList items(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    static void trigger(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no item " << text.toStdString();
    }
};

}  // namespace wendril::test
