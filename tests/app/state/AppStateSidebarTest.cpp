/*
 * Exercises the sidebar state: the page shown, the viewed day, the right-hand panel, the stored
 * navigation values and the sheets. Choosing a page reaches into other parts, since it empties a
 * batch selection, logs a page view and drops the viewed day on pages that show no day. Pages of
 * pillars and projects depend on stored records, and a deletion reaches the sidebar through the
 * event loop, so those tests wait for it. The panel's content follows from the open assistant or
 * goals together with the current selection.
 */
#include "state/AppState.h"

#include "models/Project.h"

#include "models/ClientIds.h"

#include "app/state/AppStateFixture.h"
#include "database/DatabaseManager.h"
#include "models/Folder.h"
#include "sql/Database.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/TaskStore.h"
#include "stores/TodayViewModel.h"
#include "support/SyncFixtures.h"
#include "viewlogic/PanelRules.h"
#include "viewlogic/SidebarPage.h"
#include "writes/TaskActionHistory.h"

#include <QSignalSpy>

namespace wendril::test {
namespace {

TEST(SidebarSelectionRaw, ReadsAndWritesItsStringForm)
{
    struct Case {
        const char* raw;
        std::optional<SidebarSelection> parsed;
    };
    // Page names have to match exactly, so today is a page and Today is nothing. After folder: or
    // project: the rest is taken as the id without further checks: an empty id is accepted, and
    // folder:today is a folder with the id today, not the Today page. The bare word folder,
    // without its colon, is refused.
    const std::vector<Case> cases = {
        {"today", SidebarSelection(SidebarPage::Today)},
        {"trash", SidebarSelection(SidebarPage::Trash)},
        {"folder:p1", SidebarSelection::folder(QStringLiteral("p1"))},
        {"project:p1", SidebarSelection::project(QStringLiteral("p1"))},
        {"folder:", SidebarSelection::folder(QString())},
        {"folder:today", SidebarSelection::folder(QStringLiteral("today"))},
        {"folder", std::nullopt},
        {"Today", std::nullopt},
        {"", std::nullopt},
        {"goals", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::optional<SidebarSelection> parsed = SidebarSelection::fromRawValue(QString::fromLatin1(c.raw));
        EXPECT_EQ(parsed, c.parsed);
        // What was read has to be written back letter for letter, because this string is the form
        // kept in the preferences.
        if (parsed) {
            EXPECT_EQ(parsed->rawValue(), QString::fromLatin1(c.raw));
        }
    }
    // Takes in the pages the table leaves out, so a page added later is checked as well.
    for (SidebarPage page : SidebarPages::allCases())
        EXPECT_EQ(SidebarSelection::fromRawValue(SidebarPages::rawValue(page)), SidebarSelection(page));
    // The kind is part of the identity: equal ids of a folder and a project, or an id spelled like
    // a page, do not make equal selections.
    EXPECT_NE(SidebarSelection::folder(QStringLiteral("x")), SidebarSelection::project(QStringLiteral("x")));
    EXPECT_NE(SidebarSelection::folder(QStringLiteral("today")), SidebarSelection(SidebarPage::Today));
    EXPECT_EQ(PanelModes::fromRawValue(QStringLiteral("pemmo")), PanelMode::Pemmo);
    // An unknown panel mode falls back to Detail, whereas an unknown selection gives no value at
    // all.
    EXPECT_EQ(PanelModes::fromRawValue(QStringLiteral("other")), PanelMode::Detail);
}

class AppStateSidebar : public AppStateFixture {
protected:
    // The start of the day that many days from today's anchor; negative offsets lie in the past.
    QDateTime day(int offset) const
    {
        return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset);
    }
};

TEST_F(AppStateSidebar, TheFourNavigationValuesAreRestoredAndWrittenBack)
{
    preferences.setValue(SidebarState::sidebarVisibleKey, false);
    preferences.setValue(ClientIds::sidebarSelectionKey, QStringLiteral("planner"));
    preferences.setValue(SidebarState::panelModeKey, QStringLiteral("pemmo"));
    preferences.setValue(ClientIds::collapsedFolderIdsKey, QStringLiteral("[\"p1\",\"p2\"]"));
    // The preferences were changed after the state was made, so they have to be read again by
    // hand.
    state->sidebar().restoreNavigationPreferences();
    EXPECT_FALSE(state->sidebar().isSidebarVisible());
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection(SidebarPage::Planner));
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("pemmo"));
    EXPECT_EQ(state->sidebar().collapsedFolderIDs(), (QSet<QString>{"p1", "p2"}));

    // Unreadable stored values leave what is shown.
    preferences.setValue(ClientIds::sidebarSelectionKey, QStringLiteral("Today"));
    // In turn: an array holding a number, text that is not JSON, an object, a lone string and
    // nothing at all. The first is refused as a whole; p3 is not picked out of it. After each one,
    // p1 and p2 have to be still collapsed.
    for (const char* unreadable : {"[1, \"p3\"]", "p3", "{\"p3\": true}", "\"p3\"", ""}) {
        SCOPED_TRACE(unreadable);
        preferences.setValue(ClientIds::collapsedFolderIdsKey, QString::fromUtf8(unreadable));
        state->sidebar().restoreNavigationPreferences();
        EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection(SidebarPage::Planner));
        EXPECT_EQ(state->sidebar().collapsedFolderIDs(), (QSet<QString>{"p1", "p2"}));
    }

    // From here on the setters are expected to reach the preferences without a further call.
    state->sidebar().mirrorNavigationPreferences();
    // The sidebar was restored as hidden, so one toggle shows it and true is stored.
    state->sidebar().toggleSidebar();
    state->sidebar().setSidebarSelection(SidebarSelection::folder(QStringLiteral("p1")));
    state->sidebar().setPanelModeRaw(QStringLiteral("detail"));
    state->sidebar().setCollapsedFolderIDs({QStringLiteral("p9")});
    EXPECT_EQ(preferences.boolean(SidebarState::sidebarVisibleKey), true);
    EXPECT_EQ(preferences.string(ClientIds::sidebarSelectionKey), QStringLiteral("folder:p1"));
    EXPECT_EQ(preferences.string(SidebarState::panelModeKey), QStringLiteral("detail"));
    // Written as a JSON array in text, the same form the restore reads.
    EXPECT_EQ(preferences.string(ClientIds::collapsedFolderIdsKey), QStringLiteral("[\"p9\"]"));
}

TEST_F(AppStateSidebar, AbsentPreferencesGiveTheDefaults)
{
    // Moved away from the default first, so that the restore can be seen to bring it back. An
    // absent value gives the default, unlike an unreadable one, which leaves what is shown.
    state->sidebar().setSidebarVisible(false);
    state->sidebar().restoreNavigationPreferences();
    EXPECT_TRUE(state->sidebar().isSidebarVisible());
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection(SidebarPage::Today));
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("detail"));
    EXPECT_TRUE(state->sidebar().collapsedFolderIDs().isEmpty());
}

TEST_F(AppStateSidebar, ChoosingAPageClearsAMultiSelectionAndRecordsTheView)
{
    state->selection().selectTask(QStringLiteral("a"));
    state->sidebar().selectSidebarItem(SidebarPage::Inbox);
    // Choosing the page already shown is still a choice and is logged a second time.
    state->sidebar().selectSidebarItem(SidebarPage::Inbox);
    EXPECT_EQ(state->selection().selectedTaskId(), QStringLiteral("a"));
    // The page change empties the set and the anchor, but the single task stays shown.
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
    EXPECT_EQ(state->selection().lastSelectedTaskId(), std::nullopt);

    state->selection().toggleTaskInSelection(QStringLiteral("a"));
    state->selection().toggleTaskInSelection(QStringLiteral("b"));
    state->sidebar().selectSidebarItem(SidebarSelection::project(QStringLiteral("pr")));
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
    // A pillar's page is counted as a pillar's, its id not sent.
    state->sidebar().selectSidebarItem(SidebarSelection::folder(QStringLiteral("p1")));
    EXPECT_EQ(events("page_viewed"), (QStringList{"[Analytics] page_viewed [page=inbox]",
                                         "[Analytics] page_viewed [page=inbox]",
                                         "[Analytics] page_viewed [page=project]",
                                         "[Analytics] page_viewed [page=folder]"}));
}

TEST_F(AppStateSidebar, ADeletedPillarOnScreenGoesToToday)
{
    insert(pillar(QStringLiteral("p1"), QStringLiteral("Work")), pillar(QStringLiteral("p2"), QStringLiteral("Home")));
    state->sidebar().selectSidebarItem(SidebarSelection::folder(QStringLiteral("p1")));
    // Deleting means stamping the row with a time, not removing it, so the sidebar has to go by
    // the stamp. The id must exist, because the fetched record is used without a check.
    auto deletePillar = [this](const char* id) {
        state->db().dbWriter().write([id](Database& db) {
            std::optional<Folder> folder = wendril::Records::fetchByKey<Folder>(db, QString::fromLatin1(id));
            folder->deletedAt = utc(2026, 3, 10, 9, 0, 0);
            wendril::Records::save(db, *folder);
        });
    };
    // The store hears of a change a moment after the write; a busy machine
    // may take longer than any fixed pause.
    auto showsToday = [this] {
        // Comes back as soon as Today is shown, or with false once the wait runs out.
        return processEventsUntil([this] { return state->sidebar().sidebarSelection() == SidebarSelection(SidebarPage::Today); });
    };
    deletePillar("p2");
    // The condition never holds, so this waits out its whole limit and gives a wrong change of
    // page time to show itself. Deleting p2 must not move the page of p1.
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection::folder(QStringLiteral("p1")));
    deletePillar("p1");
    EXPECT_TRUE(showsToday());

    // A restored page of no pillar at all goes back too.
    state->sidebar().setSidebarSelection(SidebarSelection::folder(QString()));
    // No pillar has the empty id, so the page is treated like that of a deleted one.
    EXPECT_TRUE(showsToday());
}

// A project's page is checked against the projects: it stays while its
// project lives, also when no pillar has its id, and leaves when it goes.
TEST_F(AppStateSidebar, AProjectPageStaysWhileItsProjectLivesAndGoesToTodayWhenDeleted)
{
    insert(project(QStringLiteral("pr1"), std::nullopt));
    state->sidebar().selectSidebarItem(SidebarSelection::project(QStringLiteral("pr1")));
    // The check answers at once; a page it finds gone leaves on the next
    // turn of the event loop, which runs here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection::project(QStringLiteral("pr1")));

    // Stamped as deleted like the pillars above. The page was just seen to stay, so a move to
    // Today now comes from this write.
    state->db().dbWriter().write([](Database& db) {
        std::optional<Project> gone = wendril::Records::fetchByKey<Project>(db, QStringLiteral("pr1"));
        gone->deletedAt = utc(2026, 3, 10, 9, 0, 0);
        wendril::Records::save(db, *gone);
    });
    EXPECT_TRUE(processEventsUntil(
        [this] { return state->sidebar().sidebarSelection() == SidebarSelection(SidebarPage::Today); }));
}

TEST_F(AppStateSidebar, NavigateDayMovesTodayBothWaysAndThePlannerNeverBack)
{
    state->sidebar().setSidebarSelection(SidebarPage::Today);
    state->sidebar().navigateDay(-1);
    EXPECT_EQ(state->sidebar().viewedDay(), day(-1));
    EXPECT_EQ(state->sidebar().resolvedViewedDay(), day(-1));
    state->sidebar().navigateDay(1);
    // Back on today the value is nullopt, not day(0): today is held as the absence of a viewed
    // day.
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);
    state->sidebar().navigateDay(2);
    EXPECT_EQ(state->sidebar().viewedDay(), day(2));

    state->sidebar().setViewedDay(std::nullopt);
    state->sidebar().setSidebarSelection(SidebarPage::Planner);
    // The Planner goes no further back than today, so this step is ignored. From tomorrow a step
    // back is allowed and ends at nullopt again.
    state->sidebar().navigateDay(-1);
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);
    state->sidebar().navigateDay(1);
    EXPECT_EQ(state->sidebar().viewedDay(), day(1));
    EXPECT_EQ(state->sidebar().plannerDay(), day(1));
    state->sidebar().navigateDay(-1);
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);

    // A past viewed day shows the active day on the Planner.
    state->sidebar().setViewedDay(day(-3));
    // A day three back may be held from the Today page, but the Planner shows day 0 in its place.
    EXPECT_EQ(state->sidebar().plannerDay(), day(0));

    state->sidebar().setSidebarSelection(SidebarPage::Inbox);
    state->sidebar().navigateDay(1);
    // The Inbox shows no day, so the day three back is gone and stepping forward does not set a
    // new one.
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);
}

TEST_F(AppStateSidebar, TheViewedDayIsKeptBetweenDayPagesAndClearedOffThem)
{
    state->sidebar().setSidebarSelection(SidebarPage::Today);
    state->sidebar().setViewedDay(day(2));
    state->sidebar().setSidebarSelection(SidebarPage::Planner);
    EXPECT_EQ(state->sidebar().viewedDay(), day(2));
    state->sidebar().setSidebarSelection(SidebarSelection::folder(QStringLiteral("p")));
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);
    state->sidebar().setSidebarSelection(SidebarPage::Today);
    // The day was dropped on the folder's page, not merely hidden, so coming back to Today starts
    // at today and not two days ahead.
    EXPECT_EQ(state->sidebar().viewedDay(), std::nullopt);
}

TEST_F(AppStateSidebar, TheAssistantAndGoalsPanelsExcludeEachOther)
{
    // Opened first, so that opening the goals has something to close.
    state->sidebar().setPemmoOpen(true);
    state->sidebar().openGoals();
    EXPECT_TRUE(state->sidebar().isGoalsOpen());
    EXPECT_FALSE(state->sidebar().isPemmoOpen());
    EXPECT_TRUE(state->sidebar().isGoalsVisible());
    EXPECT_EQ(state->sidebar().rightPanel(), PanelVisibility::Content::goals());

    // One selected task: the assistant opens on it.
    state->selection().selectTask(QStringLiteral("a"));
    // The selected task takes the panel over from the goals.
    EXPECT_FALSE(state->sidebar().isGoalsVisible());
    state->sidebar().openPemmo();
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("pemmo"));
    EXPECT_TRUE(state->sidebar().isPemmoOpen());
    EXPECT_FALSE(state->sidebar().isGoalsOpen());
    // Opening the assistant also raises a flag asking for focus in its composer. The last part of
    // this test lowers it and checks that it stays down.
    EXPECT_TRUE(state->sidebar().triggerFocusPemmoComposer());
    EXPECT_EQ(state->sidebar().rightPanel(), PanelVisibility::Content::pemmo());

    // Goals clear the selection; a multi-selection keeps the mode.
    state->sidebar().openGoals();
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
    // Opening the assistant on one task had left the mode at pemmo. It is put back to detail to
    // show that opening it on a batch does not change it.
    state->sidebar().setPanelModeRaw(QStringLiteral("detail"));
    state->selection().toggleTaskInSelection(QStringLiteral("a"));
    state->selection().toggleTaskInSelection(QStringLiteral("b"));
    state->sidebar().openPemmo();
    EXPECT_EQ(state->sidebar().panelModeRaw(), QStringLiteral("detail"));
    // With two tasks selected the panel shows the batch, even though the assistant was just asked
    // for.
    EXPECT_EQ(state->sidebar().rightPanel(), PanelVisibility::Content::batch());

    // Switched off, the assistant does not open.
    state->session().setPemmoEnabled(false);
    // Still raised from the openings above. Left that way, the last check would read the old value
    // and not the effect of these two calls.
    state->sidebar().setTriggerFocusPemmoComposer(false);
    state->sidebar().openPemmo();
    state->sidebar().revealPemmo();
    EXPECT_FALSE(state->sidebar().isPemmoOpen());
    EXPECT_FALSE(state->sidebar().triggerFocusPemmoComposer());
}

TEST_F(AppStateSidebar, OnlyTheRegisteringPanelRemovesTheFlushAndAModeChangeFlushesOnce)
{
    int flushes = 0;
    const QUuid panel = QUuid::createUuid();
    state->sidebar().registerDetailEditsFlush(panel, [&](const std::optional<QString>&) { ++flushes; });
    // The hook belongs to the id it was registered with, and a request under another id is
    // ignored. A panel that goes away late therefore cannot remove the hook of the one that took
    // its place.
    state->sidebar().unregisterDetailEditsFlush(QUuid::createUuid());
    ASSERT_TRUE(state->sidebar().detailEditsFlush);
    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    // The mode is already pemmo, so nothing is flushed and the count stays at 1.
    state->sidebar().setPanelModeRaw(QStringLiteral("pemmo"));
    EXPECT_EQ(flushes, 1);
    state->sidebar().unregisterDetailEditsFlush(panel);
    EXPECT_FALSE(state->sidebar().detailEditsFlush);
}

TEST_F(AppStateSidebar, ThePastItsDaySheetKeepsTheUndoScopeOfItsFirstShowing)
{
    insertTasks({QStringLiteral("a")});
    state->sidebar().setPastItsDayPresented(true);
    ASSERT_TRUE(state->sidebar().taskSheetUndoScope());
    // The base is the depth of the undo history when the sheet first appears, so steps above it
    // are those made while the sheet is up.
    const int base = state->sidebar().taskSheetUndoScope()->baseDepth;
    EXPECT_EQ(base, state->undoHistory().depth());
    state->taskStore().toggleCompleteById(QStringLiteral("a"));
    // Completing the task has added a step above the base. Showing the sheet again while it is up
    // must not move the base, or that step would fall outside the scope.
    state->sidebar().setPastItsDayPresented(true);
    EXPECT_EQ(state->sidebar().taskSheetUndoScope()->baseDepth, base);
    state->sidebar().setPastItsDayPresented(false);
    // Closing ends the scope, so the next showing takes a fresh base.
    EXPECT_FALSE(state->sidebar().taskSheetUndoScope());
}

TEST_F(AppStateSidebar, EqualWritesNotifyNobody)
{
    QSignalSpy page(&state.get()->sidebar(), &SidebarState::sidebarSelectionChanged);
    QSignalSpy window(&state.get()->sidebar(), &SidebarState::mainWindowChanged);
    QSignalSpy viewed(&state.get()->sidebar(), &SidebarState::viewedDayChanged);
    QWidget host;
    state->sidebar().setSidebarSelection(SidebarSelection::folder(QStringLiteral("x")));
    state->sidebar().setSidebarSelection(SidebarSelection::folder(QStringLiteral("x")));
    state->sidebar().setMainWindow(&host);
    state->sidebar().setMainWindow(&host);
    // No day was viewed before, and the move to a folder's page had none to clear either, so this
    // signal is never sent.
    state->sidebar().setViewedDay(std::nullopt);
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(window.count(), 1);
    EXPECT_EQ(viewed.count(), 0);
}

}  // namespace
}  // namespace wendril::test
