/*
 * Puts a detail or batch panel for tasks in the fixture's database into a top-level window, and
 * gives tests helpers to type into it and read back what was stored. build() selects the task and
 * lays out its panel unseen; show() adds exposure and activation, and showBatch() does the like
 * for several rows. The window owns the panels as child widgets, so the raw pointers hold only as
 * long as it does. A database trigger can make saves fail and then succeed again within one test.
 */
#pragma once

// The detail and batch panels over the fixture's application state (a still
// clock on Tuesday 10 March 2026, 09:00 UTC), shown in a window of their own.

#include "detail/BatchActionsPanel.h"
#include "detail/DetailEditBuffer.h"
#include "detail/DetailMarkerCompletion.h"
#include "detail/DetailNotesSection.h"
#include "detail/DetailPanelView.h"
#include "detail/DetailPropertiesSection.h"
#include "detail/DetailTitleField.h"
#include "detail/DetailTitleRow.h"
#include "detail/PropertyRowButton.h"

#include "app/design/DesignFakes.h"
#include "app/state/AppStateFixture.h"
#include "database/DatabaseManager.h"
#include "design/Popover.h"
#include "editor/NotesNSTextView.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "window/DetailViewSources.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

namespace wendril::test {

class DetailFixture : public AppStateFixture {
protected:
    void TearDown() override
    {
        // Resetting the window deletes the panels as its children, so the pointers to them are
        // cleared first.
        panel = nullptr;
        batch = nullptr;
        window.reset();
        // Lets events still queued run before the base fixture is torn down.
        design::test::spin(10);
        AppStateFixture::TearDown();
    }

    // The panel of `id`, selected, in a window not yet shown.
    ::wendril::detail::DetailPanelView* build(const QString& id)
    {
        state->selection().selectTask(id);
        // A second build in one test deletes the earlier window and its panel here, so pointers
        // taken from the old panel no longer hold.
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        panel = new ::wendril::detail::DetailPanelView(window::detailPanelSources(*state), design.context, id, window.get());
        // Links are recorded in `opened` for the test to compare.
        panel->openURL = [this](const QUrl& url) { opened.append(url); };
        column->addWidget(panel);
        window->resize(520, 720);
        return panel;
    }

    // The panel of `id`, selected and on screen.
    ::wendril::detail::DetailPanelView* show(const QString& id)
    {
        build(id);
        window->show();
        // EXPECT, as ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        design::test::spin(20);
        return panel;
    }

    ::wendril::detail::BatchActionsPanel* showBatch(const QStringList& ids)
    {
        selectRows(ids);
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        batch = new ::wendril::detail::BatchActionsPanel(window::batchActionsSources(*state), design.context, window.get());
        column->addWidget(batch);
        window->resize(420, 640);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        design::test::spin(20);
        return batch;
    }

    void focusTitle()
    {
        window->activateWindow();
        panel->titleField()->setFocus(Qt::OtherFocusReason);
        design::test::spin(10);
        ASSERT_TRUE(panel->titleField()->hasFocus());
    }
    // Types at the end of the title.
    void typeInTitle(const QString& text)
    {
        focusTitle();
        panel->titleField()->moveCursor(QTextCursor::End);
        QTest::keyClicks(panel->titleField(), text);
    }
    QString storedTitle(const QString& id) { return stored(id).value_or(WendrilTask()).title; }
    // Notes that were never set read as an empty string, so tests compare with "".
    QString storedNotes(const QString& id) { return stored(id).value_or(WendrilTask()).description.value_or(QString()); }

    // Every write that would change a task's title or notes fails like a
    // database fault while it is in place.
    void breakTitleWrites()
    {
        state->db().dbWriter().write([](Database& db) {
            // SQLite fires this only for updates that name title or description, so one that sets
            // priority alone still goes through.
            db.execute(QStringLiteral("CREATE TRIGGER detail_test_fault BEFORE UPDATE OF title, description ON task "
                                      "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        });
    }
    void mendTitleWrites()
    {
        // The trigger must be in place: dropping one that does not exist is an SQL error.
        state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DROP TRIGGER detail_test_fault")); });
    }

    // Declared before the window and so destroyed after it, since the panels are built on its
    // context.
    design::test::Design design;
    std::unique_ptr<QWidget> window;
    ::wendril::detail::DetailPanelView* panel = nullptr;
    ::wendril::detail::BatchActionsPanel* batch = nullptr;
    QList<QUrl> opened;
};

}  // namespace wendril::test
