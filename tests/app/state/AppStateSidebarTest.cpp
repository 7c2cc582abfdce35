#include "state/AppState.h"

#include "models/ClientIds.h"

#include "app/state/AppStateFixture.h"
#include "state/SidebarSelection.h"
#include "support/SyncFixtures.h"

#include <QSignalSpy>

namespace wendril::test {
namespace {

TEST(SidebarSelectionRaw, ReadsAndWritesItsStringForm)
{
    struct Case {
        const char* raw;
        std::optional<SidebarSelection> parsed;
    };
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
        if (parsed) {
            EXPECT_EQ(parsed->rawValue(), QString::fromLatin1(c.raw));
        }
    }
    for (SidebarPage page : SidebarPages::allCases())
        EXPECT_EQ(SidebarSelection::fromRawValue(SidebarPages::rawValue(page)), SidebarSelection(page));
    EXPECT_NE(SidebarSelection::folder(QStringLiteral("x")), SidebarSelection::project(QStringLiteral("x")));
    EXPECT_NE(SidebarSelection::folder(QStringLiteral("today")), SidebarSelection(SidebarPage::Today));
    EXPECT_EQ(PanelModes::fromRawValue(QStringLiteral("pemmo")), PanelMode::Pemmo);
    EXPECT_EQ(PanelModes::fromRawValue(QStringLiteral("other")), PanelMode::Detail);
}

class AppStateSidebar : public AppStateFixture {
protected:
    QDateTime day(int offset) const
    {
        return *calendar.startOfDayAfter(state->todayVM().todayAnchor(), offset);
    }
};

TEST_F(AppStateSidebar, TheFourNavigationValuesAreRestoredAndWrittenBack)
{
    preferences.setValue(AppState::sidebarVisibleKey, false);
    preferences.setValue(ClientIds::sidebarSelectionKey, QStringLiteral("planner"));
    preferences.setValue(AppState::panelModeKey, QStringLiteral("pemmo"));
    preferences.setValue(ClientIds::collapsedFolderIdsKey, QStringLiteral("[\"p1\",\"p2\"]"));
    state->restoreNavigationPreferences();
    EXPECT_FALSE(state->isSidebarVisible());
    EXPECT_EQ(state->sidebarSelection(), SidebarSelection(SidebarPage::Planner));
    EXPECT_EQ(state->panelModeRaw(), QStringLiteral("pemmo"));
    EXPECT_EQ(state->collapsedFolderIDs(), (QSet<QString>{"p1", "p2"}));

    // Unreadable stored values leave what is shown.
    preferences.setValue(ClientIds::sidebarSelectionKey, QStringLiteral("Today"));
    preferences.setValue(ClientIds::collapsedFolderIdsKey, QStringLiteral("[1, \"p3\"]"));
    state->restoreNavigationPreferences();
    EXPECT_EQ(state->sidebarSelection(), SidebarSelection(SidebarPage::Planner));
    EXPECT_EQ(state->collapsedFolderIDs(), (QSet<QString>{"p1", "p2"}));

    state->mirrorNavigationPreferences();
    state->toggleSidebar();
    state->setSidebarSelection(SidebarSelection::folder(QStringLiteral("p1")));
    state->setPanelModeRaw(QStringLiteral("detail"));
    state->setCollapsedFolderIDs({QStringLiteral("p9")});
    EXPECT_EQ(preferences.boolean(AppState::sidebarVisibleKey), true);
    EXPECT_EQ(preferences.string(ClientIds::sidebarSelectionKey), QStringLiteral("folder:p1"));
    EXPECT_EQ(preferences.string(AppState::panelModeKey), QStringLiteral("detail"));
    EXPECT_EQ(preferences.string(ClientIds::collapsedFolderIdsKey), QStringLiteral("[\"p9\"]"));
}

TEST_F(AppStateSidebar, AbsentPreferencesGiveTheDefaults)
{
    state->setSidebarVisible(false);
    state->restoreNavigationPreferences();
    EXPECT_TRUE(state->isSidebarVisible());
    EXPECT_EQ(state->sidebarSelection(), SidebarSelection(SidebarPage::Today));
    EXPECT_EQ(state->panelModeRaw(), QStringLiteral("detail"));
    EXPECT_TRUE(state->collapsedFolderIDs().isEmpty());
}

TEST_F(AppStateSidebar, ChoosingAPageClearsAMultiSelectionAndRecordsTheView)
{
    state->selectTask(QStringLiteral("a"));
    state->selectSidebarItem(SidebarPage::Inbox);
    state->selectSidebarItem(SidebarPage::Inbox);
    EXPECT_EQ(state->selectedTaskId(), QStringLiteral("a"));
    EXPECT_TRUE(state->selectedTaskIds().isEmpty());
    EXPECT_EQ(state->lastSelectedTaskId(), std::nullopt);

    state->toggleTaskInSelection(QStringLiteral("a"));
    state->toggleTaskInSelection(QStringLiteral("b"));
    state->selectSidebarItem(SidebarSelection::project(QStringLiteral("pr")));
    EXPECT_TRUE(state->selectedTaskIds().isEmpty());
    EXPECT_EQ(events("page_viewed"), (QStringList{"[Analytics] page_viewed [page=inbox]",
                                         "[Analytics] page_viewed [page=inbox]",
                                         "[Analytics] page_viewed [page=project]"}));
}

TEST_F(AppStateSidebar, ADeletedPillarOnScreenGoesToToday)
{
    insert(pillar(QStringLiteral("p1"), QStringLiteral("Work")), pillar(QStringLiteral("p2"), QStringLiteral("Home")));
    state->selectSidebarItem(SidebarSelection::folder(QStringLiteral("p1")));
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
        return processEventsUntil([this] { return state->sidebarSelection() == SidebarSelection(SidebarPage::Today); });
    };
    deletePillar("p2");
    processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(state->sidebarSelection(), SidebarSelection::folder(QStringLiteral("p1")));
    deletePillar("p1");
    EXPECT_TRUE(showsToday());

    // A restored page of no pillar at all goes back too.
    state->setSidebarSelection(SidebarSelection::folder(QString()));
    EXPECT_TRUE(showsToday());
}

TEST_F(AppStateSidebar, NavigateDayMovesTodayBothWaysAndThePlannerNeverBack)
{
    state->setSidebarSelection(SidebarPage::Today);
    state->navigateDay(-1);
    EXPECT_EQ(state->viewedDay(), day(-1));
    EXPECT_EQ(state->resolvedViewedDay(), day(-1));
    state->navigateDay(1);
    EXPECT_EQ(state->viewedDay(), std::nullopt);
    state->navigateDay(2);
    EXPECT_EQ(state->viewedDay(), day(2));

    state->setViewedDay(std::nullopt);
    state->setSidebarSelection(SidebarPage::Planner);
    state->navigateDay(-1);
    EXPECT_EQ(state->viewedDay(), std::nullopt);
    state->navigateDay(1);
    EXPECT_EQ(state->viewedDay(), day(1));
    EXPECT_EQ(state->plannerDay(), day(1));
    state->navigateDay(-1);
    EXPECT_EQ(state->viewedDay(), std::nullopt);

    // A past viewed day shows the active day on the Planner.
    state->setViewedDay(day(-3));
    EXPECT_EQ(state->plannerDay(), day(0));

    state->setSidebarSelection(SidebarPage::Inbox);
    state->navigateDay(1);
    EXPECT_EQ(state->viewedDay(), std::nullopt);
}

TEST_F(AppStateSidebar, TheViewedDayIsKeptBetweenDayPagesAndClearedOffThem)
{
    state->setSidebarSelection(SidebarPage::Today);
    state->setViewedDay(day(2));
    state->setSidebarSelection(SidebarPage::Planner);
    EXPECT_EQ(state->viewedDay(), day(2));
    state->setSidebarSelection(SidebarSelection::folder(QStringLiteral("p")));
    EXPECT_EQ(state->viewedDay(), std::nullopt);
    state->setSidebarSelection(SidebarPage::Today);
    EXPECT_EQ(state->viewedDay(), std::nullopt);
}

TEST_F(AppStateSidebar, TheAssistantAndGoalsPanelsExcludeEachOther)
{
    state->setPemmoOpen(true);
    state->openGoals();
    EXPECT_TRUE(state->isGoalsOpen());
    EXPECT_FALSE(state->isPemmoOpen());
    EXPECT_TRUE(state->isGoalsVisible());
    EXPECT_EQ(state->rightPanel(), PanelVisibility::Content::goals());

    // One selected task: the assistant opens on it.
    state->selectTask(QStringLiteral("a"));
    EXPECT_FALSE(state->isGoalsVisible());
    state->openPemmo();
    EXPECT_EQ(state->panelModeRaw(), QStringLiteral("pemmo"));
    EXPECT_TRUE(state->isPemmoOpen());
    EXPECT_FALSE(state->isGoalsOpen());
    EXPECT_TRUE(state->triggerFocusPemmoComposer());
    EXPECT_EQ(state->rightPanel(), PanelVisibility::Content::pemmo());

    // Goals clear the selection; a multi-selection keeps the mode.
    state->openGoals();
    EXPECT_EQ(state->selectedTaskId(), std::nullopt);
    state->setPanelModeRaw(QStringLiteral("detail"));
    state->toggleTaskInSelection(QStringLiteral("a"));
    state->toggleTaskInSelection(QStringLiteral("b"));
    state->openPemmo();
    EXPECT_EQ(state->panelModeRaw(), QStringLiteral("detail"));
    EXPECT_EQ(state->rightPanel(), PanelVisibility::Content::batch());

    // Switched off, the assistant does not open.
    state->setPemmoEnabled(false);
    state->setTriggerFocusPemmoComposer(false);
    state->openPemmo();
    state->revealPemmo();
    EXPECT_FALSE(state->isPemmoOpen());
    EXPECT_FALSE(state->triggerFocusPemmoComposer());
}

TEST_F(AppStateSidebar, OnlyTheRegisteringPanelRemovesTheFlushAndAModeChangeFlushesOnce)
{
    int flushes = 0;
    const QUuid panel = QUuid::createUuid();
    state->registerDetailEditsFlush(panel, [&](const std::optional<QString>&) { ++flushes; });
    state->unregisterDetailEditsFlush(QUuid::createUuid());
    ASSERT_TRUE(state->detailEditsFlush);
    state->setPanelModeRaw(QStringLiteral("pemmo"));
    state->setPanelModeRaw(QStringLiteral("pemmo"));
    EXPECT_EQ(flushes, 1);
    state->unregisterDetailEditsFlush(panel);
    EXPECT_FALSE(state->detailEditsFlush);
}

TEST_F(AppStateSidebar, ThePastItsDaySheetKeepsTheUndoScopeOfItsFirstShowing)
{
    insertTasks({QStringLiteral("a")});
    state->setPastItsDayPresented(true);
    ASSERT_TRUE(state->taskSheetUndoScope());
    const int base = state->taskSheetUndoScope()->baseDepth;
    EXPECT_EQ(base, state->undoHistory().depth());
    state->taskStore().toggleCompleteById(QStringLiteral("a"));
    state->setPastItsDayPresented(true);
    EXPECT_EQ(state->taskSheetUndoScope()->baseDepth, base);
    state->setPastItsDayPresented(false);
    EXPECT_FALSE(state->taskSheetUndoScope());
}

TEST_F(AppStateSidebar, EqualWritesNotifyNobody)
{
    QSignalSpy page(state.get(), &AppState::sidebarSelectionChanged);
    QSignalSpy window(state.get(), &AppState::mainWindowChanged);
    QSignalSpy viewed(state.get(), &AppState::viewedDayChanged);
    QWidget host;
    state->setSidebarSelection(SidebarSelection::folder(QStringLiteral("x")));
    state->setSidebarSelection(SidebarSelection::folder(QStringLiteral("x")));
    state->setMainWindow(&host);
    state->setMainWindow(&host);
    state->setViewedDay(std::nullopt);
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(window.count(), 1);
    EXPECT_EQ(viewed.count(), 0);
}

}  // namespace
}  // namespace wendril::test
