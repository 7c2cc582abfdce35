// Every chord of the shortcut table, pressed once on the program's own
// window over a signed-in session, and checked for what its row says it
// does: the page shown, the panel or sheet opened, the task changed in the
// database. Each row starts where the chord and no chord (or a plain key)
// would leave different things behind. A second table presses the chords a
// text field keeps for itself with the keyboard in a task's title.

#include "shell/WendrilMainApp.h"

#include "api/KeychainHelper.h"
#include "coding/Records.h"
#include "commandbar/CommandBarView.h"
#include "database/DatabaseManager.h"
#include "design/Motion.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "detail/DetailPanelView.h"
#include "detail/DetailTitleField.h"
#include "feedback/FeedbackSheet.h"
#include "models/AISession.h"
#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "sql/Database.h"
#include "state/AppState.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "stores/FollowUpStore.h"
#include "support/FakeBackend.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "sync/SyncEngine.h"
#include "viewlogic/SidebarPage.h"
#include "window/MainContentRouter.h"
#include "window/MainView.h"
#include "window/PanelCard.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace wendril::test {
namespace {

using design::ShortcutId;

// Declared ahead because the two need each other: a row's functions take the window, and the
// window is a test parameterised by rows.
class ChordWindow;

// One chord of the table: how the window is made ready for it, and what
// pressing it must have done.
struct ChordRow {
    const char* name;
    ShortcutId chord;
    // The page the window opens on.
    const char* startPage = "inbox";
    // Does nothing by default, so the test can call it without asking whether it is set. It may
    // use fatal assertions; the test stops before the press when one fails.
    std::function<void(ChordWindow&)> prepare = [](ChordWindow&) {};
    // Called once before the press, where it must be false, and then again and again until it is
    // true. So it only looks and changes nothing.
    std::function<bool(ChordWindow&)> done;
};

// Declared ahead for the test that compares the rows with the shortcut table, which stands before
// their definition.
const std::vector<ChordRow>& chordRows();

// Found by GoogleTest through the row's namespace, so a failing row is printed by its name and not
// as the bytes of the struct.
void PrintTo(const ChordRow& row, std::ostream* out)
{
    *out << row.name;
}

// Starts the whole program anew for each row, on a memory keychain, a fake backend and a fixed
// clock. Rows share no session or database; the clipboard is the one thing that carries over, so
// rows that read it set it first.
class ChordWindow : public ::testing::TestWithParam<ChordRow> {
public:
    static inline const QString first = QStringLiteral("chord-1");
    static inline const QString second = QStringLiteral("chord-2");

    void SetUp() override
    {
        // The memory store goes in before the token is saved, so the token never reaches the
        // system's keychain.
        KeychainHelper::setStore(keychain);
        backend.serveEverything();
        // Saved before the program is made, so that it finds a token at its start and opens signed
        // in.
        KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
        // The start page is passed as the remembered selection, so it too has to be written before
        // the program reads it.
        preferences.setValue(QStringLiteral("sidebar.selection"), QString::fromLatin1(GetParam().startPage));
        WendrilMainApp::Options options{folder.filePath(QStringLiteral("wendril.sqlite3")), backend.baseURL(),
            preferences, clock, [] { return Calendar(QTimeZone::utc()); }};
        // Counts instead of ending the process, which lets the row for the quit chord look at the
        // result.
        options.terminate = [this] { ++terminations; };
        options.modelCatalog.codexOrigin = backend.baseURL();
        options.modelBaseURL = backend.baseURL();
        options.isNetworkUsable = [] { return true; };
        app = std::make_unique<WendrilMainApp>(std::move(options));
        app->show();
        // The order matters: the session is asked for first, and view() stays null until the main
        // view is the one in front. The helpers below rely on all three being there.
        ASSERT_TRUE(processEventsUntil([&] { return app->appState() && !app->isStarting() && view(); }, 10000));
        // Written into the running session, so a page may list the tasks a little later. Rows that
        // need them wait for visibleTaskIds().
        state().db().dbWriter().write([](Database& db) {
            Records::save(db, task(first, QStringLiteral("Chord alpha"), utc(2026, 3, 1, 9, 0, 0)));
            Records::save(db, task(second, QStringLiteral("Chord beta"), utc(2026, 3, 2, 9, 0, 0)));
        });
        app->mainWindow().activateWindow();
        // Without an active window no widget would have the keyboard, and press() would have
        // nothing sure to send its keys to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->mainWindow()));
    }
    void TearDown() override
    {
        // The program goes while the memory store is still in place; only then is the store taken
        // away, so that the next test doesn't inherit it.
        app.reset();
        KeychainHelper::setStore(nullptr);
    }

    // Valid only once SetUp() has seen the session; before that there is nothing to dereference.
    AppState& state() const { return *app->appState(); }
    MainView* view() const
    {
        // Null while the stack shows anything but the main view, since the cast fails then.
        return qobject_cast<MainView*>(qobject_cast<QStackedWidget*>(app->mainWindow().centralWidget())->currentWidget());
    }
    SidebarState& sidebar() const { return state().sidebar(); }
    SelectionState& selection() const { return state().selection(); }
    bool onPage(SidebarPage page) const { return sidebar().sidebarSelection().isPage(page); }
    std::optional<WendrilTask> stored(const QString& id) const
    {
        // Read from the database and not from what the window shows, so a row passes only when the
        // change was written. Empty for an unknown id; rows dereference it only for tasks they
        // know are saved.
        return state().db().dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
    }
    int taskCount() const
    {
        // Counts every row of the table, whatever the task's state, so a completed or trashed task
        // doesn't hide a new one.
        return state().db().dbWriter().read(
            [](Database& db) { return db.fetchOne(QStringLiteral("SELECT COUNT(*) FROM task"))->get<int>(0); });
    }

    // A key as a person presses it: to the widget with the keyboard, else
    // to the window in front.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Asked at each press, because the one before it may have moved the keyboard to a panel, a
        // field or another window.
        QWidget* to = QApplication::focusWidget();
        if (!to)
            to = QApplication::activeWindow() ? QApplication::activeWindow() : &app->mainWindow();
        QTest::keyClick(to, key, modifiers);
    }
    void press(ShortcutId chord)
    {
        // Takes the first combination alone, which is the whole chord as long as a shortcut is a
        // single press.
        const QKeyCombination combination = design::Shortcuts::keys(chord)[0];
        press(combination.key(), combination.keyboardModifiers());
    }
    // The keyboard on the window itself: no text field has it.
    void focusWindow()
    {
        app->mainWindow().activateWindow();
        app->mainWindow().setFocus();
        // A fatal failure here leaves only this helper; the caller goes on unless it wraps the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == &app->mainWindow(); }, 10000));
    }
    // Both tasks listed on the page, then Down: the first of them selected,
    // its details in the panel.
    void selectFirstTask(int listed = 2)
    {
        // `listed` is how many tasks the page must show first: 2 for the inbox, 1 for today's page
        // with its single planned task. Pressing Down on a half-filled list could select another
        // task than the final first one.
        ASSERT_TRUE(processEventsUntil([&] { return selection().visibleTaskIds().size() >= listed; }, 10000));
        focusWindow();
        press(Qt::Key_Down);
        ASSERT_TRUE(processEventsUntil([&] { return detailPanel() != nullptr; }, 10000));
        ASSERT_EQ(selection().selectedTaskId(), selection().visibleTaskIds().front());
        // Noted now, because a chord may clear the selection or change the title before the row is
        // checked.
        selected = *selection().selectedTaskId();
        selectedTitle = stored(selected)->title;
        // Back on the window, so that the chord starts outside any text field even if the panel
        // took the keyboard.
        focusWindow();
    }
    // The selected task's title field with the keyboard, clicked as a
    // person does, the caret where asked.
    void clickTitleField(QTextCursor::MoveOperation caret)
    {
        ASSERT_TRUE(processEventsUntil([&] { return titleField() && titleField()->isVisible(); }, 10000));
        // Sent to the viewport, which is the part of a QPlainTextEdit that takes the mouse, near
        // its left edge and halfway down.
        QTest::mouseClick(titleField()->viewport(), Qt::LeftButton, {}, QPoint(8, titleField()->viewport()->height() / 2));
        ASSERT_TRUE(processEventsUntil([&] { return titleField()->hasFocus(); }, 10000));
        // After the click, because the click itself puts the caret where it landed.
        titleField()->moveCursor(caret);
    }
    // Null without a detail panel. The three helpers below turn that into a plain value, so a
    // chord that closed the panel fails its row instead of crashing the run.
    QPlainTextEdit* titleField() const { return detailPanel() ? detailPanel()->titleField() : nullptr; }
    // The field may go with its panel, when a chord reached the page.
    QString titleText() const { return titleField() ? titleField()->toPlainText() : QString(); }
    QString titleSelection() const { return titleField() ? titleField()->textCursor().selectedText() : QString(); }
    // -1 is no position a caret can have, so a missing field never passes for one.
    int caret() const { return titleField() ? titleField()->textCursor().position() : -1; }
    wendril::detail::DetailPanelView* detailPanel() const
    {
        // Null when the panel is hidden, even if it still holds its last contents, and null when
        // it shows something other than a task's details.
        if (!view()->isPanelShown())
            return nullptr;
        return qobject_cast<wendril::detail::DetailPanelView*>(view()->panelCard()->contentView());
    }
    bool pickerShown(wendril::detail::DetailPicker picker) const
    {
        // Wants both the panel's own record of the open picker and a popover that is really
        // visible; either alone could be left over or not shown yet.
        wendril::detail::DetailPanelView* panel = detailPanel();
        return panel && panel->presentedPicker() == picker && panel->pickerPopover()
            && panel->pickerPopover()->isVisible();
    }
    commandbar::CommandBarView* commandBar() const { return view()->findChild<commandbar::CommandBarView*>(); }
    bool commandBarShown() const
    {
        // The menus' state and the widget have to agree, so a flag set without a visible bar
        // doesn't count.
        return state().menus().isCommandBarOpen() && commandBar() && commandBar()->isVisible();
    }
    // The command bar open, its field holding this text with the keyboard.
    void typeInCommandBar(const QString& text)
    {
        // Opens the bar by its chord, which must reach the window and not a field. An empty text
        // just leaves the bar open with the keyboard in it, as the paste row needs.
        focusWindow();
        press(ShortcutId::Search);
        ASSERT_TRUE(processEventsUntil([&] { return commandBar() && commandBar()->searchField()->hasFocus(); }, 10000));
        QTest::keyClicks(commandBar()->searchField(), text);
    }
    QString commandBarText() const { return commandBar()->searchField()->text(); }
    // The viewed day, as days from today.
    qint64 viewedDayOffset() const
    {
        // The clock stands at 10 March 2026, so a viewed 9 March gives -1 and 11 March gives 1.
        // Read in UTC, the zone of the calendar given to the program.
        return QDate(2026, 3, 10).daysTo(sidebar().resolvedViewedDay().toTimeZone(QTimeZone::utc()).date());
    }
    // The selection may change before the page is built, so the router's page has to be visible as
    // well.
    bool mainPageIs(SidebarPage page) const { return onPage(page) && view()->router()->page()->isVisible(); }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    MemoryPreferenceStore preferences;
    // Never moves, so "today" is 10 March 2026 in every row, whenever the tests run.
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    TemporaryFolder folder;
    FakeBackend backend;
    // Declared after the preferences, clock, folder and backend it is given, so it would go before
    // them even without the reset in TearDown().
    std::unique_ptr<WendrilMainApp> app;
    int terminations = 0;
    // The task the row selected, and its title then; the one selected
    // before it.
    QString selected;
    // Filled by withSecondTaskSelected() alone, and empty in the other rows.
    QString other;
    QString selectedTitle;
    // What a row noted before the press.
    int before = 0;
};

TEST(ShortcutChordRows, EveryChordOfTheTableHasOneRow)
{
    // A multiset, so that a chord with two rows counts as 2 and fails, where a set would swallow
    // the second one.
    std::multiset<ShortcutId> rows;
    for (const ChordRow& row : chordRows())
        rows.insert(row.chord);
    for (const design::Shortcut& shortcut : design::Shortcuts::all())
        EXPECT_EQ(rows.count(shortcut.id), 1u) << shortcut.name.toStdString();
    // Catches what the loop can't: a row whose chord is not in the table leaves every count at 1
    // but makes the rows one too many.
    EXPECT_EQ(rows.size(), design::Shortcuts::all().size());
}

TEST_P(ChordWindow, PressedOnceDoesWhatItsRowSays)
{
    const ChordRow& row = GetParam();
    // Without this a failed preparation would go on to the press and report a wrong chord instead
    // of a window that wasn't ready.
    ASSERT_NO_FATAL_FAILURE(row.prepare(*this));
    // Proves that the row can fail: were its effect there already, the check after the press would
    // pass with a dead chord.
    ASSERT_FALSE(row.done(*this)) << "the row's effect is there before the press";
    press(row.chord);
    // Polled for up to ten seconds, since pages, sheets and database writes may follow the key
    // only after some turns of the loop.
    EXPECT_TRUE(processEventsUntil([&] { return row.done(*this); }, 10000))
        << design::Shortcuts::keys(row.chord).toString().toStdString() << " did not do what its row says";
}

void withTaskSelected(ChordWindow& w)
{
    w.selectFirstTask();
}

std::function<bool(ChordWindow&)> showsPage(SidebarPage page)
{
    // The page is captured by value, as the function outlives this call inside the table.
    return [page](ChordWindow& w) { return w.mainPageIs(page); };
}

std::function<bool(ChordWindow&)> showsPicker(wendril::detail::DetailPicker picker)
{
    return [picker](ChordWindow& w) { return w.pickerShown(picker); };
}

const std::vector<ChordRow>& chordRows()
{
    using enum ShortcutId;
    using wendril::detail::DetailPicker;
    // Built on the first call and kept, so the reference handed out stays valid for the whole run.
    static const std::vector<ChordRow> rows = {
        {"SearchOpensTheCommandBar", Search, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.commandBarShown(); }},
        {"ToggleSidebarHidesTheSidebar", ToggleSidebar, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return !w.sidebar().isSidebarVisible() && !w.view()->sidebarColumn()->isOpen(); }},
        {"SettingsOpensTheSettingsWindow", Settings, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.app->settingsWindow().isVisible(); }},
        {"NewTaskMakesAndSelectsATask", NewTask, "inbox",
            [](ChordWindow& w) {
                w.focusWindow();
                // Counted right before the press, so the row looks for one task more than there
                // was, not for a fixed number.
                w.before = w.taskCount();
            },
            [](ChordWindow& w) {
                const auto id = w.selection().selectedTaskId();
                // One more task alone would not do: the selection must also have moved to a task
                // that is neither of the two from SetUp().
                return w.taskCount() == w.before + 1 && id && *id != ChordWindow::first && *id != ChordWindow::second;
            }},
        {"PemmoOpensTheAssistant", OpenPemmo, "inbox",
            [](ChordWindow& w) {
                w.focusWindow();
                // An assistant that is open from the start would make the row true before the
                // press, so it is closed first.
                if (w.sidebar().isPemmoOpen())
                    w.sidebar().setPemmoOpen(false);
            },
            [](ChordWindow& w) { return w.sidebar().isPemmoOpen(); }},
        {"SortOneByOneStartsTheInboxPass", SortInbox, "today", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.onPage(SidebarPage::Inbox) && w.state().menus().inboxSort(); }},
        {"UndoReopensTheCompletedTask", Undo, "inbox",
            [](ChordWindow& w) {
                w.selectFirstTask();
                // Completed by its own chord, so that there is a user's step to undo; a task saved
                // as completed would leave none.
                w.press(MarkComplete);
                ASSERT_TRUE(processEventsUntil([&] { return w.stored(w.selected)->completed; }, 10000));
                w.focusWindow();
            },
            [](ChordWindow& w) { return !w.stored(w.selected)->completed; }},
        {"RedoCompletesTheTaskAgain", Redo, "inbox",
            [](ChordWindow& w) {
                w.selectFirstTask();
                w.press(MarkComplete);
                ASSERT_TRUE(processEventsUntil([&] { return w.stored(w.selected)->completed; }, 10000));
                w.focusWindow();
                w.press(Undo);
                // Each step is waited for in the database before the next key, so the redo meets a
                // finished undo. It also makes the row false again before its press.
                ASSERT_TRUE(processEventsUntil([&] { return !w.stored(w.selected)->completed; }, 10000));
                w.focusWindow();
            },
            [](ChordWindow& w) { return w.stored(w.selected)->completed; }},
        {"CopyPutsTheSelectedTitleOnTheClipboard", CopyTitles, "inbox",
            [](ChordWindow& w) {
                withTaskSelected(w);
                // Replaces whatever an earlier row left on the clipboard, which could be this very
                // title.
                QApplication::clipboard()->setText(QStringLiteral("something else"));
            },
            [](ChordWindow& w) { return QApplication::clipboard()->text() == w.stored(w.selected)->title; }},
        {"EditTitleGivesTheTitleTheKeyboard", OpenTaskTitle, "inbox", withTaskSelected,
            [](ChordWindow&) { return qobject_cast<wendril::detail::DetailTitleField*>(QApplication::focusWidget()) != nullptr; }},
        {"DeleteTrashesTheSelectedTask", DeleteTask, "inbox", withTaskSelected,
            [](ChordWindow& w) { return w.stored(w.selected)->trashedAt.has_value(); }},
        {"MoveOpensTheMovePicker", MovePicker, "inbox", withTaskSelected, showsPicker(DetailPicker::Move)},
        {"ScheduleOpensTheWhenPicker", SchedulePicker, "inbox", withTaskSelected, showsPicker(DetailPicker::When)},
        {"DeadlineOpensTheDeadlinePicker", DeadlinePicker, "inbox", withTaskSelected, showsPicker(DetailPicker::Deadline)},
        {"WaitingOnOpensTheWaitingPicker", WaitingPicker, "inbox", withTaskSelected, showsPicker(DetailPicker::Waiting)},
        {"PreviousDayShowsYesterday", PreviousDay, "today", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.viewedDayOffset() == -1; }},
        {"NextDayShowsTomorrow", NextDay, "today", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.viewedDayOffset() == 1; }},
        {"SelectAllSelectsEveryListedTask", SelectAll, "inbox",
            [](ChordWindow& w) {
                // Waits for both tasks, because a chord pressed on a half-filled list would select
                // just the ones listed so far.
                ASSERT_TRUE(processEventsUntil([&] { return w.selection().visibleTaskIds().size() >= 2; }, 10000));
                w.focusWindow();
            },
            [](ChordWindow& w) {
                return w.selection().selectedTaskIds() == QSet<QString>{ChordWindow::first, ChordWindow::second};
            }},
        {"QuitEndsTheProgram", Quit, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.terminations == 1; }},
        {"CutTakesTheFieldsTextToTheClipboard", CutText, "inbox",
            [](ChordWindow& w) {
                QApplication::clipboard()->setText(QStringLiteral("something else"));
                w.typeInCommandBar(QStringLiteral("zebra"));
                // A cut takes only selected text, so the whole word is selected before the press.
                w.commandBar()->searchField()->selectAll();
            },
            [](ChordWindow& w) {
                // Both halves of a cut: the text gone from the field and present on the clipboard.
                // A plain copy fails the first.
                return w.commandBarText().isEmpty() && QApplication::clipboard()->text() == QStringLiteral("zebra");
            }},
        {"PastePutsTheClipboardInTheField", PasteText, "inbox",
            [](ChordWindow& w) {
                w.typeInCommandBar(QString());
                // Set after the bar is open and its field empty, so the text can get there only by
                // the paste.
                QApplication::clipboard()->setText(QStringLiteral("pasted"));
            },
            [](ChordWindow& w) { return w.commandBarText() == QStringLiteral("pasted"); }},
        {"FindOpensTheCommandBar", Find, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.commandBarShown(); }},
        {"SyncNowSyncs", SyncNow, "inbox",
            [](ChordWindow& w) {
                SyncEngine& sync = w.state().syncEngine();
                // Lets the sync that belongs to the start finish before the requests are cleared;
                // otherwise its own pull could be counted as the chord's.
                ASSERT_TRUE(processEventsUntil([&] { return sync.isRunning() && !sync.isSyncing(); }, 10000));
                w.backend.clearRequests();
                w.focusWindow();
            },
            // The pull, and after it the integrations' sessions asked again.
            [](ChordWindow& w) {
                return w.backend.count("GET", "/api/v1/tasks") > 0
                    && w.backend.count("GET", "/api/v1/integrations/sessions") > 0;
            }},
        {"InboxShowsTheInbox", GoInbox, "today", [](ChordWindow& w) { w.focusWindow(); }, showsPage(SidebarPage::Inbox)},
        {"TodayShowsToday", GoToday, "inbox", [](ChordWindow& w) { w.focusWindow(); }, showsPage(SidebarPage::Today)},
        {"PlannerShowsThePlanner", GoPlanner, "today", [](ChordWindow& w) { w.focusWindow(); },
            showsPage(SidebarPage::Planner)},
        {"AllShowsAll", GoAll, "inbox", [](ChordWindow& w) { w.focusWindow(); }, showsPage(SidebarPage::All)},
        {"UpcomingShowsUpcoming", GoUpcoming, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            showsPage(SidebarPage::Upcoming)},
        {"SomedayShowsSomeday", GoSomeday, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            showsPage(SidebarPage::Someday)},
        {"WaitingShowsWaiting", GoWaiting, "inbox",
            [](ChordWindow& w) {
                FollowUp up;
                up.id = QStringLiteral("chord-up");
                up.taskId = ChordWindow::second;
                up.personName = QStringLiteral("Ada");
                up.followUpOn = QStringLiteral("2026-03-12");
                up.createdAt = utc(2026, 3, 9, 9, 0, 0);
                w.state().db().dbWriter().write([&](Database& db) { Records::save(db, up); });
                // Waits until the follow-up has got from the database to the store, so the page is
                // opened over an entry that is already known.
                ASSERT_TRUE(processEventsUntil([&] { return !w.state().followUpStore().entries().empty(); }, 10000));
                w.focusWindow();
            },
            showsPage(SidebarPage::Waiting)},
        {"NotesShowsNotes", GoNotes, "inbox", [](ChordWindow& w) { w.focusWindow(); }, showsPage(SidebarPage::Notes)},
        {"LogbookShowsTheLogbook", GoLogbook, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            showsPage(SidebarPage::Logbook)},
        {"TrashShowsTheTrash", GoTrash, "inbox", [](ChordWindow& w) { w.focusWindow(); }, showsPage(SidebarPage::Trash)},
        {"GoalsOpensTheGoals", GoGoals, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) { return w.sidebar().isGoalsVisible(); }},
        {"MarkCompleteCompletesTheSelectedTask", MarkComplete, "inbox", withTaskSelected,
            [](ChordWindow& w) { return w.stored(w.selected)->completed; }},
        {"LetGoLetsTheSelectedTaskGo", LetGo, "inbox", withTaskSelected,
            [](ChordWindow& w) { return w.stored(w.selected)->canceled; }},
        {"MoveToTrashTrashesTheSelectedTask", TrashSelection, "inbox", withTaskSelected,
            [](ChordWindow& w) { return w.stored(w.selected)->trashedAt.has_value(); }},
        {"AddToTodayPlansTheSelectedTaskToday", AddToToday, "inbox", withTaskSelected,
            [](ChordWindow& w) {
                const auto planned = w.stored(w.selected)->plannedAt;
                // Compares the day and leaves the time open, as the row only asks for today.
                return planned && planned->toTimeZone(QTimeZone::utc()).date() == QDate(2026, 3, 10);
            }},
        {"ShowRitualOpensTheAssistantOnItsRitual", ShowRitual, "inbox",
            [](ChordWindow& w) {
                withTaskSelected(w);
                if (w.sidebar().isPemmoOpen())
                    w.sidebar().setPemmoOpen(false);
            },
            [](ChordWindow& w) {
                const std::optional<AISession>& session = w.state().aiSessionManager().currentSession();
                // Three effects at once: the assistant open, the task no longer selected, and a
                // current session of the ritual type. An assistant that merely opens fails the
                // row.
                return w.sidebar().isPemmoOpen() && !w.selection().selectedTaskId() && session
                    && session->type == AISession::SessionType::ritual;
            }},
        {"ToggleBig3PutsTheTaskInTheBig3", ToggleBig3, "inbox", withTaskSelected,
            [](ChordWindow& w) { return w.stored(w.selected)->pinnedType == 0; }},
        {"ToggleEveningPutsTheTaskInTheEvening", ToggleEvening, "inbox", withTaskSelected,
            [](ChordWindow& w) { return w.stored(w.selected)->pinnedType == 2; }},
        {"SendFeedbackOpensTheFeedbackSheet", SendFeedback, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow& w) {
                // The cast gives null for no sheet and for any other sheet, so the visibility is
                // asked only of a feedback sheet.
                return qobject_cast<feedback::FeedbackSheet*>(w.view()->openSheet()) && w.view()->openSheet()->isVisible();
            }},
        {"F10OpensTheFirstMenuOnItsFirstItem", OpenMenuBar, "inbox", [](ChordWindow& w) { w.focusWindow(); },
            [](ChordWindow&) {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                // The title is compared with its "&", the mark Qt uses for the menu's mnemonic.
                // The first item must be active too, so a menu that opens without a highlighted
                // item fails.
                return menu && menu->isVisible() && menu->title() == QLatin1String("&Wendril") && menu->activeAction()
                    && menu->activeAction()->text() == QStringLiteral("Settings…");
            }},
        {"EscapeClosesTheSelectedTasksPanel", DeselectTask, "inbox", withTaskSelected,
            [](ChordWindow& w) { return !w.selection().selectedTaskId() && !w.view()->isPanelShown(); }},
        {"CloseWindowClosesTheSettingsWindow", CloseWindow, "inbox",
            [](ChordWindow& w) {
                w.focusWindow();
                w.press(Settings);
                // press() follows the keyboard or the active window, so the settings window must
                // be in front, or the chord would go to the main one.
                ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->settingsWindow()));
            },
            [](ChordWindow& w) { return !w.app->settingsWindow().isVisible(); }},
    };
    return rows;
}

// The chords a text field answers itself: with the keyboard in the
// selected task's title, they edit the title and leave the page alone.
const std::vector<ChordRow>& fieldRows()
{
    using enum ShortcutId;
    // A task on today's page, its title field clicked.
    const auto todayTaskTitle = [](QTextCursor::MoveOperation caret) {
        // Returns the preparation itself with the caret's place inside, so rows can differ in
        // where the caret starts.
        return [caret](ChordWindow& w) {
            WendrilTask today = task(QStringLiteral("chord-3"), QStringLiteral("Chord gamma"), utc(2026, 3, 3, 9, 0, 0));
            // Planned for the clock's day, which puts this task on today's page; the two from
            // SetUp() have no such plan, hence the 1 below.
            today.plannedAt = utc(2026, 3, 10, 0, 0, 0);
            w.state().db().dbWriter().write([&](Database& db) { Records::save(db, today); });
            ASSERT_NO_FATAL_FAILURE(w.selectFirstTask(1));
            // Wrapped because a fatal failure ends only the helper it is in; the wrapper passes it
            // on to the test.
            ASSERT_NO_FATAL_FAILURE(w.clickTitleField(caret));
        };
    };
    const auto inboxTaskTitle = [](QTextCursor::MoveOperation caret) {
        return [caret](ChordWindow& w) {
            ASSERT_NO_FATAL_FAILURE(w.selectFirstTask());
            ASSERT_NO_FATAL_FAILURE(w.clickTitleField(caret));
        };
    };
    static const std::vector<ChordRow> rows = {
        {"SelectAllSelectsTheTitlesText", SelectAll, "inbox", inboxTaskTitle(QTextCursor::End),
            [](ChordWindow& w) {
                // The page's own "select all" would select both tasks, so fewer than two selected
                // shows that the field kept the chord. The first check keeps two empty strings
                // from passing as equal.
                return !w.titleText().isEmpty() && w.titleSelection() == w.titleText() && w.selection().selectedTaskIds().size() < 2;
            }},
        {"PreviousDayMovesTheCaretByAWord", PreviousDay, "today", todayTaskTitle(QTextCursor::End),
            [](ChordWindow& w) {
                // "Chord gamma" has 11 characters with the caret at its end, and one word back is
                // position 6, right after "Chord ". An offset of 0 shows that the page stayed on
                // its day.
                return w.caret() == int(QStringLiteral("Chord ").size()) && w.viewedDayOffset() == 0;
            }},
        {"NextDayMovesTheCaretByAWord", NextDay, "today", todayTaskTitle(QTextCursor::Start),
            [](ChordWindow& w) { return w.caret() > 0 && w.caret() < int(w.titleText().size()) && w.viewedDayOffset() == 0; }},
        {"DeleteDeletesTheWordBeforeTheCaret", DeleteTask, "inbox", inboxTaskTitle(QTextCursor::End),
            [](ChordWindow& w) { return w.titleText() == QStringLiteral("Chord ") && !w.stored(w.selected)->trashedAt; }},
        {"MoveToTrashDeletesTheWordAfterTheCaret", TrashSelection, "inbox", inboxTaskTitle(QTextCursor::Start),
            [](ChordWindow& w) {
                // Everything after the first space: from "Chord alpha" the word ahead of the caret
                // goes and "alpha" is left. The task itself must not be trashed.
                return w.titleText() == w.selectedTitle.section(QLatin1Char(' '), 1) && !w.stored(w.selected)->trashedAt;
            }},
        {"CopyCopiesTheSelectedWordsNotTheTitle", CopyTitles, "inbox",
            [inboxTaskTitle](ChordWindow& w) {
                // Ends with the caret after the last letter, which is where the selection of the
                // last word starts from.
                ASSERT_NO_FATAL_FAILURE(inboxTaskTitle(QTextCursor::End)(w));
                // The anchor stays at the end while the caret goes to the start of the word, so
                // just "alpha" or "beta" is selected. Copying the whole title would then give a
                // different text.
                w.titleField()->moveCursor(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
                QApplication::clipboard()->setText(QStringLiteral("something else"));
            },
            [](ChordWindow& w) { return QApplication::clipboard()->text() == w.selectedTitle.section(QLatin1Char(' '), -1); }},
    };
    return rows;
}

// The chords whose work depends on the selection, pressed while one is
// already there: the second listed task alone (so a chord that takes the
// first row, or the page's, is caught), both tasks as a batch (so one that
// takes only the task in the panel is caught), or a task when the chord
// starts something new.
void withSecondTaskSelected(ChordWindow& w)
{
    ASSERT_NO_FATAL_FAILURE(w.selectFirstTask());
    w.press(Qt::Key_Down);
    // value(1) gives an empty string while the list is shorter than two, where an index would be
    // out of range.
    ASSERT_TRUE(processEventsUntil([&] { return w.selection().selectedTaskId() == w.selection().visibleTaskIds().value(1); }, 10000));
    // Moved over before `selected` is overwritten, so the first task remains known and can be
    // checked as untouched.
    w.other = w.selected;
    w.selected = *w.selection().selectedTaskId();
    w.selectedTitle = w.stored(w.selected)->title;
    w.focusWindow();
}

void withBothTasksSelected(ChordWindow& w)
{
    ASSERT_TRUE(processEventsUntil([&] { return w.selection().visibleTaskIds().size() >= 2; }, 10000));
    w.focusWindow();
    w.press(ShortcutId::SelectAll);
    // Compared as sets, so the order in which the page lists the tasks plays no part. `selected`
    // is not filled here; rows for a batch go by the two fixed ids.
    ASSERT_TRUE(processEventsUntil(
        [&] { return w.selection().selectedTaskIds() == QSet<QString>{ChordWindow::first, ChordWindow::second}; }, 10000));
    w.focusWindow();
}

// Both tasks of the batch as the row wants them.
std::function<bool(ChordWindow&)> bothTasks(std::function<bool(const WendrilTask&)> done)
{
    // Both have to pass, so a chord that changes just the task in the panel leaves the row false
    // until it times out.
    return [done](ChordWindow& w) { return done(*w.stored(ChordWindow::first)) && done(*w.stored(ChordWindow::second)); };
}

// The selected task as the row wants it, the one selected before untouched.
std::function<bool(ChordWindow&)> onlyTheSelected(std::function<bool(const WendrilTask&)> done)
{
    // The second half catches a chord that acts on the first row or on the whole list: it would
    // change `other` as well.
    return [done](ChordWindow& w) { return done(*w.stored(w.selected)) && !done(*w.stored(w.other)); };
}

bool plannedToday(const WendrilTask& t)
{
    // False for a task without a plan, which is how both tasks start, so the row is false before
    // the press.
    return t.plannedAt && t.plannedAt->toTimeZone(QTimeZone::utc()).date() == QDate(2026, 3, 10);
}

std::function<bool(ChordWindow&)> showsPickerOnTheSelected(wendril::detail::DetailPicker picker)
{
    return [picker](ChordWindow& w) {
        // The picker alone is not enough: opened over the first task it would look the same, so
        // the panel's task is compared too.
        return w.pickerShown(picker) && w.detailPanel()->taskId() == w.selected;
    };
}

const std::vector<ChordRow>& overASelectionRows()
{
    using enum ShortcutId;
    using wendril::detail::DetailPicker;
    // A chord may have several rows here, one for a single task and one for a batch; the test of
    // one row for each chord looks at chordRows() alone.
    static const std::vector<ChordRow> rows = {
        {"NewTaskSelectsTheNewTaskInsteadOfTheSelectedOne", NewTask, "inbox",
            [](ChordWindow& w) {
                withTaskSelected(w);
                w.before = w.taskCount();
            },
            [](ChordWindow& w) {
                const auto id = w.selection().selectedTaskId();
                // The panel must have followed as well, since it was showing the old task when the
                // chord was pressed.
                return w.taskCount() == w.before + 1 && id && *id != ChordWindow::first && *id != ChordWindow::second
                    && w.detailPanel() && w.detailPanel()->taskId() == *id;
            }},
        {"SelectAllAddsTheRestToTheSelectedTask", SelectAll, "inbox", withTaskSelected,
            [](ChordWindow& w) {
                // Pressed with one task selected already, the chord has to end with exactly both,
                // neither dropping that one nor stopping at it.
                return w.selection().selectedTaskIds() == QSet<QString>{ChordWindow::first, ChordWindow::second};
            }},
        {"CopyPutsTheSecondTasksTitleOnTheClipboard", CopyTitles, "inbox",
            [](ChordWindow& w) {
                withSecondTaskSelected(w);
                QApplication::clipboard()->setText(QStringLiteral("something else"));
            },
            [](ChordWindow& w) { return QApplication::clipboard()->text() == w.selectedTitle; }},
        {"CopyPutsEveryTitleOfTheBatchOnTheClipboard", CopyTitles, "inbox",
            [](ChordWindow& w) {
                withBothTasksSelected(w);
                QApplication::clipboard()->setText(QStringLiteral("something else"));
            },
            [](ChordWindow&) {
                QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
                // Sorted first, so the row asks for both titles, one on each line and nothing
                // else, but not for their order.
                lines.sort();
                return lines == QStringList{QStringLiteral("Chord alpha"), QStringLiteral("Chord beta")};
            }},
        {"EditTitleGivesTheSecondTasksTitleTheKeyboard", OpenTaskTitle, "inbox", withSecondTaskSelected,
            [](ChordWindow& w) {
                // The field with the keyboard must hold the second task's title; one left over
                // from the first task would pass the type check alone.
                return qobject_cast<wendril::detail::DetailTitleField*>(QApplication::focusWidget())
                    && w.titleText() == w.selectedTitle;
            }},
        {"MovePickerOpensForTheSecondTask", MovePicker, "inbox", withSecondTaskSelected,
            showsPickerOnTheSelected(DetailPicker::Move)},
        {"DeadlinePickerOpensForTheSecondTask", DeadlinePicker, "inbox", withSecondTaskSelected,
            showsPickerOnTheSelected(DetailPicker::Deadline)},
        {"MarkCompleteCompletesTheSecondTaskOnly", MarkComplete, "inbox", withSecondTaskSelected,
            onlyTheSelected([](const WendrilTask& t) { return t.completed; })},
        {"MarkCompleteCompletesTheWholeBatch", MarkComplete, "inbox", withBothTasksSelected,
            bothTasks([](const WendrilTask& t) { return t.completed; })},
        {"LetGoLetsTheSecondTaskGoOnly", LetGo, "inbox", withSecondTaskSelected,
            onlyTheSelected([](const WendrilTask& t) { return t.canceled; })},
        {"LetGoLetsTheWholeBatchGo", LetGo, "inbox", withBothTasksSelected,
            bothTasks([](const WendrilTask& t) { return t.canceled; })},
        {"DeleteTrashesTheSecondTaskOnly", DeleteTask, "inbox", withSecondTaskSelected,
            onlyTheSelected([](const WendrilTask& t) { return t.trashedAt.has_value(); })},
        {"DeleteTrashesTheWholeBatch", DeleteTask, "inbox", withBothTasksSelected,
            bothTasks([](const WendrilTask& t) { return t.trashedAt.has_value(); })},
        {"MoveToTrashTrashesTheWholeBatch", TrashSelection, "inbox", withBothTasksSelected,
            bothTasks([](const WendrilTask& t) { return t.trashedAt.has_value(); })},
        {"AddToTodayPlansTheSecondTaskOnly", AddToToday, "inbox", withSecondTaskSelected, onlyTheSelected(plannedToday)},
        {"AddToTodayPlansTheWholeBatch", AddToToday, "inbox", withBothTasksSelected, bothTasks(plannedToday)},
        {"ToggleBig3PinsTheWholeBatch", ToggleBig3, "inbox", withBothTasksSelected,
            bothTasks([](const WendrilTask& t) { return t.pinnedType == 0; })},
        {"ToggleEveningPinsTheWholeBatch", ToggleEvening, "inbox", withBothTasksSelected,
            bothTasks([](const WendrilTask& t) { return t.pinnedType == 2; })},
        {"ShowRitualClearsTheBatch", ShowRitual, "inbox",
            [](ChordWindow& w) {
                withBothTasksSelected(w);
                if (w.sidebar().isPemmoOpen())
                    w.sidebar().setPemmoOpen(false);
            },
            [](ChordWindow& w) {
                const std::optional<AISession>& session = w.state().aiSessionManager().currentSession();
                // Here the whole selection has to be empty, where the row for a single task asks
                // just for the one selected id.
                return w.sidebar().isPemmoOpen() && w.selection().selectedTaskIds().isEmpty() && session
                    && session->type == AISession::SessionType::ritual;
            }},
        {"EscapeClearsTheBatch", DeselectTask, "inbox", withBothTasksSelected,
            [](ChordWindow& w) { return w.selection().selectedTaskIds().isEmpty() && !w.view()->isPanelShown(); }},
    };
    return rows;
}

// Runs the same test body over this table. The row's name becomes part of the test's name, so it
// has to be unique within its table and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ShortcutTableOverASelection, ChordWindow, ::testing::ValuesIn(overASelectionRows()),
    [](const ::testing::TestParamInfo<ChordRow>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ShortcutTableInATextField, ChordWindow, ::testing::ValuesIn(fieldRows()),
    [](const ::testing::TestParamInfo<ChordRow>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(ShortcutTable, ChordWindow, ::testing::ValuesIn(chordRows()),
    [](const ::testing::TestParamInfo<ChordRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wendril::test
