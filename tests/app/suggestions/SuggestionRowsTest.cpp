/*
 * Builds suggestion rows, and later whole lists of them, over real stored tasks, then works them
 * by pointer, keys and accessibility actions. SetUp stores one task for each kind of suggestion;
 * leftover(), dueRow(), datedRow() and followUpRow() wrap them, and row() or list() puts the
 * result in the window. What a row does is checked in the stores, the selection and the sidebar
 * state, and what it shows by its widgets, its accessible node and its drawn pixels. Motion starts
 * out reduced, so changes land at once; tests of animation switch it on themselves. row() and
 * list() hold one view at a time and delete the one before.
 */
#include "suggestions/FollowUpChasePicker.h"
#include "suggestions/SuggestionListView.h"
#include "suggestions/SuggestionRow.h"
#include "app/design/FocusRings.h"
#include "suggestions/SuggestionTagView.h"

#include "app/design/ScreenshotPixels.h"
#include "app/suggestions/SuggestionFixtures.h"
#include "support/AccessibleTree.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Tooltip.h"
#include "models/FollowUp.h"
#include "models/TaskHome.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "pickers/DeadlinePickerView.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"
#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeaderRows.h"
#include "rows/CheckboxView.h"
#include "rows/FollowUpDayPicker.h"
#include "sql/Database.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "viewlogic/SidebarPage.h"
#include "window/SuggestionViewSources.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QDrag>
#include <QLabel>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wendril::test {
namespace {

using namespace suggestions;
using Suggestion = TodayHeader::Suggestion;
using Tag = TodayHeader::Tag;
using Place = stores::TaskStore::PlaceResult;

// Suggestions of every kind over real rows: a leftover carried from
// yesterday with its pending carry suggestion, a due task, a dated task and
// a follow-up on Sam.
class SuggestionRows : public SuggestionViews {
protected:
    // The base goes first, since it publishes the state and empties the Inbox. The active day is
    // 10 March: the leftover was planned for the 9th, the due task is due on the 10th, and the
    // follow-up day of the 9th has already passed.
    void SetUp() override
    {
        SuggestionViews::SetUp();
        WendrilTask carried = task("l", "Write the report");
        carried.plannedAt = utc(2026, 3, 9, 9, 0, 0);
        WendrilTask due = task("d", "Renew the passport");
        due.dueAt = utc(2026, 3, 10, 0, 0, 0);
        // Task w has to be stored before it can be marked as waiting. The carry suggestion refers
        // to the leftover by its task id, l.
        insert(carried, due, task("t", "Water the plants"), task("w", "Contract back"), carry("s-l", "l"));
        const auto waiting = state->followUpStore().setWaiting("w", "Sam", "2026-03-09");
        // setWaiting returns a variant, and std::get would throw on any other outcome. A fatal
        // failure in SetUp also keeps the test body from running on half a fixture.
        ASSERT_TRUE(std::holds_alternative<FollowUp>(waiting));
        entry = WaitingEntry{std::get<FollowUp>(waiting), "Contract back", std::nullopt};
    }

    // A carry suggestion for 10 March that points to the task ref. Its status is left at the
    // default, so an answer given through a row can be seen as a change.
    static TaskSuggestion carry(const QString& id, const QString& ref)
    {
        TaskSuggestion s;
        s.id = id;
        s.date = QStringLiteral("2026-03-10");
        s.title = QStringLiteral("Write the report");
        s.source = SuggestionSource::carryOver().rawValue();
        s.sourceRef = ref;
        s.createdAt = utc(2026, 3, 10, 6, 0, 0);
        return s;
    }
    // The task is read from the store at each call, so it reflects edits made so far. The carry
    // suggestion is built anew with the id s-l, not read back.
    Suggestion leftover(std::optional<int> carriedDays = 1)
    {
        return {stored("l"), Suggestion::LeftoverKind{carry("s-l", "l"), carriedDays}, Tag::since("yesterday")};
    }
    Suggestion dueRow() { return {stored("d"), Suggestion::DueKind{}, Tag::due()}; }
    Suggestion datedRow(std::optional<Tag> tag = std::nullopt) { return {stored("t"), Suggestion::DatedKind{}, tag}; }
    // Carries no task of its own: the waiting task is known through the entry, which SetUp fills.
    Suggestion followUpRow() { return {std::nullopt, Suggestion::FollowUpKind{entry}, Tag::followUp()}; }

    // The new row is built first and the earlier one is then deleted, so a reference from a
    // previous call must not be used after the next. The row gets the day in the member day if
    // that is set, otherwise today.
    SuggestionRow& row(const Suggestion& suggestion, bool canDrop = true,
        std::optional<SuggestionBringAll> bringAll = std::nullopt)
    {
        shown = std::make_unique<SuggestionRow>(window::suggestionRowSources(*state), design.context, suggestion,
            day ? *day : today(), canDrop, bringAll, &window);
        // No layout manages the row, so its size is set by hand; the clicks and drawn pictures
        // need a real one.
        shown->resize(560, 40);
        window.show();
        shown->show();
        return *shown;
    }
    // Sends the enter event directly, so the row reacts at once and wherever the real pointer is.
    // leave() is its counterpart.
    void hover(QWidget* widget)
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    }
    void leave(QWidget* widget)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }
    // Opens the row's chase picker from its chip, as the pointer over the row
    // shows it.
    void openChasePicker(SuggestionRow& r, FollowUpChasePicker*& picker)
    {
        // The chips are made while the pointer is on the row, so without this hover there would be
        // no chip to click.
        hover(&r);
        r.actionChip("Chase again" + QString(QChar(0x2026)))->click();
        ASSERT_TRUE(r.chasePopover());
        picker = r.chasePopover()->findChild<FollowUpChasePicker*>();
        // ASSERT macros need a function that returns void, hence the out parameter. They leave
        // just this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop before
        // using a null picker.
        ASSERT_TRUE(picker);
    }
    // Empty once the task no longer has an open follow-up, for instance after it was taken back.
    std::optional<FollowUp> openFollowUp(const QString& taskId)
    {
        return state->db().dbWriter().read([&](Database& db) { return FollowUpQueries::open(db, taskId); });
    }
    SuggestionStatus statusOf(const QString& id)
    {
        // The suggestion must exist: the fetched record is read without a check.
        return state->db().dbWriter().read(
            [&](Database& db) { return wendril::Records::fetchByKey<TaskSuggestion>(db, id)->status; });
    }

    // The follow-up as it was when SetUp ran. Later changes to it are read through openFollowUp().
    WaitingEntry entry;
    std::optional<QDateTime> day;  // the row's day; today when unset
    // Declared in this class, so it is destroyed before the window in the base. The row leaves its
    // parent as it goes, and the window does not delete it a second time.
    std::unique_ptr<SuggestionRow> shown;
};

TEST_F(SuggestionRows, EachKindOffersItsActionsToTheHandAndToAssistiveTechnology)
{
    // spoken lists the actions offered to assistive technology and chips the labels shown under
    // the pointer. The two differ on purpose.
    struct Case {
        const char* name;
        Suggestion suggestion;
        bool canDrop;
        QString label;
        QStringList spoken;
        QStringList chips;
        bool star;
    };
    const QString more = QString(QChar(0x2026));
    // Two inputs shape the leftover cases. canDrop false takes Let Go away and keeps the rest; 4
    // carried days take away Dismiss along with its xmark chip, but keep Let Go. A follow-up has
    // no star, and its spoken Chase again lacks the trailing character that its chip has.
    const std::vector<Case> cases = {
        {"leftover", leftover(), true, "Suggested: Write the report, from yesterday",
            {"Add to Big 3", "Add to Other", "Another day" + more, "Someday", "Let Go", "Dismiss", "Mark done"},
            {"Add", "Another day" + more, "xmark"}, true},
        {"leftover whose home refuses letting go", leftover(), false, "Suggested: Write the report, from yesterday",
            {"Add to Big 3", "Add to Other", "Another day" + more, "Someday", "Dismiss", "Mark done"},
            {"Add", "Another day" + more, "xmark"}, true},
        {"leftover carried long", leftover(4), true, "Suggested: Write the report, from yesterday",
            {"Add to Big 3", "Add to Other", "Another day" + more, "Someday", "Let Go", "Mark done"},
            {"Add", "Another day" + more}, true},
        {"due", dueRow(), true, "Suggested: Renew the passport, due",
            {"Add to Big 3", "Add to Other", "New deadline" + more, "Mark done"}, {"Add", "New deadline" + more}, true},
        {"dated with a goal", datedRow(Tag::goal("Get fit")), true, "Suggested: Water the plants, serves Get fit",
            {"Add to Big 3", "Add to Other", "Another day" + more, "Mark done"}, {"Add", "Another day" + more}, true},
        {"follow-up", followUpRow(), true, "Suggested: " + entry.rowTitle() + ", follow up",
            {"Done", "Chase again", "Take it back", "Let go"},
            {"Chase again" + more, "Take it back", "Let go"}, false},
    };
    // One layer serves all the cases, since it belongs to the window and not to a row.
    auto* tips = new design::TooltipLayer(design.context, &window);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestionRow& r = row(c.suggestion, c.canDrop);
        EXPECT_EQ(r.accessibleName(), c.label);
        if (c.star) {
            // The star's own tooltip, shown as the pointer reaches it.
            hover(r.star());
            ASSERT_TRUE(tips->request());
            EXPECT_EQ(tips->request()->label, "Add to Big 3");
            // Ends the hover on the star, so the checks that follow see the row at rest.
            leave(r.star());
        }
        EXPECT_EQ(r.accessibilityActionNames(), c.spoken);
        EXPECT_EQ(r.star()->isVisible(), c.star);
        // At rest: the tag, a dim star, no checkbox.
        EXPECT_FALSE(r.checkbox()->isVisible());
        // The tag and the chips share one place: the tag view exists at rest, the chip cluster
        // under the pointer, and leaving has to bring the first state back.
        EXPECT_TRUE(r.tagView());
        EXPECT_EQ(r.starOpacity(), 0.45);
        hover(&r);
        EXPECT_TRUE(r.checkbox()->isVisible());
        EXPECT_FALSE(r.tagView()) << "the chips take the tag's place";
        EXPECT_EQ(r.actionLabels(), c.chips);
        EXPECT_EQ(r.starOpacity(), 1.0);
        leave(&r);
        EXPECT_FALSE(r.actionCluster());
    }
}

// To a screen reader the row is one element, selected with its task, whose
// actions are those of what it shows now; no checkbox or star of its own.
TEST_F(SuggestionRows, TheRowIsOneElementWhoseActionsFollowWhatItShows)
{
    SuggestionRow& r = row(leftover());
    // The names in the order the accessible node gives them. Press and set-focus are removed
    // first, because accessibilityActionNames() does not list them.
    const auto actions = [&] {
        QStringList names = accessible(&r)->actionInterface()->actionNames();
        names.removeAll(QAccessibleActionInterface::pressAction());
        names.removeAll(QAccessibleActionInterface::setFocusAction());
        return names;
    };
    EXPECT_EQ(actions(), r.accessibilityActionNames());
    // The pointer makes the checkbox and the chips visible, which is when they could turn up as
    // nodes of their own.
    hover(&r);
    EXPECT_EQ(accessibleNodes(&r).size(), 1) << "the checkbox, the star and the chips are the row's";
    EXPECT_FALSE(reachedFrom(&window, r.star()));
    leave(&r);
    // Turns the same row into a follow-up, so the node has to give the new actions and not those
    // it was first asked for.
    r.setSuggestion(followUpRow(), today(), true, std::nullopt);
    EXPECT_EQ(actions(), (QStringList{"Done", "Chase again", "Take it back", "Let go"}));

    r.setSuggestion(leftover(), today(), true, std::nullopt);
    EXPECT_FALSE(accessible(&r)->state().selected);
    // The selection changes in the shared state alone and the row is not set again; its node must
    // still report it.
    state->selection().selectTask(QStringLiteral("l"));
    EXPECT_TRUE(accessible(&r)->state().selected);
    EXPECT_TRUE(r.accessibleDescription().isEmpty());
}

// The checkbox marks what the row stands for done: a due or a leftover
// row's task, and a follow-up row's waiting task.
TEST_F(SuggestionRows, ItsCheckboxMarksTheTaskDone)
{
    // For the follow-up the id is the waiting task's, although that suggestion holds no task
    // itself.
    const struct {
        const char* name;
        Suggestion suggestion;
        const char* taskId;
    } cases[] = {
        {"due", dueRow(), "d"},
        {"leftover", leftover(), "l"},
        {"follow-up", followUpRow(), "w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestionRow& shown = row(c.suggestion);
        // The checkbox is hidden at rest, and a click needs it on screen.
        hover(&shown);
        ASSERT_TRUE(shown.checkbox());
        EXPECT_FALSE(stored(c.taskId)->completed);
        QTest::mouseClick(shown.checkbox(), Qt::LeftButton);
        // Waits for the store, so the test does not assume that completion is written during the
        // click.
        EXPECT_TRUE(processEventsUntil([&] { return stored(c.taskId)->completed; }));
    }
}

TEST_F(SuggestionRows, TheStarPlacesIntoTheBig3OrSaysItWasFull)
{
    // Kept in the fixture's day member, so that row() builds both rows of this test for that day
    // and not for today.
    day = calendar.startOfDayAfter(today(), 7);  // a day with an empty plan
    SuggestionRow& dated = row(datedRow());
    dated.star()->click();
    // Placing the task again where the star should have put it works as a probe: Unchanged proves
    // that the click had already done it.
    EXPECT_EQ(state->taskStore().place("t", DayPageSection::big3, *day), Place::Unchanged) << "already in the Big 3";
    EXPECT_TRUE(toasts().isEmpty());

    // Moves t out of the Big 3, so that exactly f1, f2 and f3 fill its three places and the next
    // star finds it full.
    state->taskStore().place("t", DayPageSection::other, *day);
    for (const char* id : {"f1", "f2", "f3"}) {
        insertTasks({QString(id)});
        ASSERT_EQ(state->taskStore().place(id, DayPageSection::big3, *day), Place::Big3);
    }
    SuggestionRow& due = row(dueRow());
    hover(&due);
    // Add may place the task in either section, but it must not show a message even though the Big
    // 3 is full.
    due.actionChip("Add")->click();
    EXPECT_TRUE(toasts().isEmpty()) << "Add never speaks";
    // The task has to be out of the plan again, so that the star makes a fresh placement and not a
    // move.
    state->taskStore().unplace("d");
    due.star()->click();
    // Three tasks hold the Big 3, so d would be the fourth. It goes to Other, and because the star
    // asked for the Big 3 the user is told.
    EXPECT_EQ(toasts(), QStringList{"Big 3 is full — moved to Other"});
}

TEST_F(SuggestionRows, ALeftoverAnswersThroughItsCarrySuggestion)
{
    SuggestionRow& r = row(leftover());
    // Placing the task answers the suggestion behind the row too: s-l goes to Accepted without a
    // separate step.
    EXPECT_EQ(r.place(DayPageSection::other), Place::Other);
    EXPECT_EQ(statusOf("s-l"), SuggestionStatus::Accepted);

    // s-l has been answered, so dismissing needs a second suggestion for the same task with an id
    // of its own.
    insert(carry("s-l2", "l"));
    SuggestionRow& again = row({stored("l"), Suggestion::LeftoverKind{carry("s-l2", "l"), 1}, Tag::since("yesterday")});
    ASSERT_TRUE(again.runAccessibilityAction("Dismiss"));
    EXPECT_EQ(statusOf("s-l2"), SuggestionStatus::Declined);

    // The menu's edits: Someday and let-go answer the suggestion; bring-all
    // comes from the list.
    int broughtAll = 0;
    // canDrop is false and a bring-all action is passed in, to see the first refuse an edit and
    // the second add one.
    SuggestionRow& menu = row(leftover(), false, SuggestionBringAll{"Bring All 2 from Yesterday", [&] { ++broughtAll; }});
    const SuggestionMenuEdits edits = menu.menuEdits();
    EXPECT_TRUE(edits.changesMenu);
    EXPECT_EQ(edits.bringAllLabel, "Bring All 2 from Yesterday");
    // The callback is left empty, so the menu can tell from it that letting go is not on offer.
    EXPECT_FALSE(edits.onDropLeftover) << "refused: no let-go";
    edits.onBringAll();
    EXPECT_EQ(broughtAll, 1);
    // A due row has no carry suggestion to answer and was given no bring-all action, so its task
    // menu stays as it is.
    EXPECT_FALSE(row(dueRow()).menuEdits().changesMenu);
}

// The chase picker shows the standard arrow over all of it: its quick rows,
// its calendar's days, its buttons.
TEST_F(SuggestionRows, TheChasePickerShowsTheArrowOverAllOfIt)
{
    SuggestionRow& r = row(followUpRow());
    FollowUpChasePicker* picker = nullptr;
    // Stops the test if the picker did not open; the pointer would still be null below.
    ASSERT_NO_FATAL_FAILURE(openChasePicker(r, picker));
    // The picker and its calendar must both be on screen before the scan, or the calendar's days
    // would be missed.
    ASSERT_TRUE(processEventsUntil([&] { return picker->isVisible() && picker->findChild<pickers::SharedCalendarView*>(); }));
    design::test::spin(10);
    // The pointer goes back where it was: a later test's picker must not
    // open under it.
    const QPoint before = QCursor::pos();
    QStringList pointing;
    // Scans the picker on a grid, every 12 pixels across and 6 down, starting 2 pixels in, which
    // is fine enough to land on its rows, days and buttons.
    for (int y = 2; y < picker->rect().height(); y += 6)
        for (int x = 2; x < picker->rect().width(); x += 12) {
            const QPoint at(x, y);
            // The pointer is really moved, so a cursor that a widget sets when the pointer reaches
            // it is caught as well.
            QTest::mouseMove(picker, at);
            // childAt gives null where no child covers the picker; there the picker's own cursor
            // counts.
            QWidget* under = picker->childAt(at);
            const QCursor shown = (under ? under : picker)->cursor();
            if (shown.shape() != Qt::ArrowCursor)
                pointing << QStringLiteral("%1 at %2,%3").arg((under ? under : picker)->metaObject()->className()).arg(x).arg(y);
        }
    // Shows the first four offenders, with the full count in the message, so that a failure stays
    // readable.
    EXPECT_EQ(pointing.mid(0, 4), QStringList{}) << pointing.size() << " points without the arrow";
    r.chasePopover()->hide();
    QCursor::setPos(before);
}

TEST_F(SuggestionRows, FollowUpsAreAnsweredAndChasedOnAPickedDay)
{
    // Opened in the dark (the classic theme's inks are white and black).
    design.themes.setTheme(Theme::Classic);
    design.context.setScheme(design::ColorScheme::Dark);
    SuggestionRow& r = row(followUpRow());
    FollowUpChasePicker* picker = nullptr;
    ASSERT_NO_FATAL_FAILURE(openChasePicker(r, picker));
    EXPECT_EQ(picker->titleText(), "Chase Sam again");
    // The follow-up day is the 9th and today is the 10th. The later is the 10th, and seven days on
    // is the 17th.
    EXPECT_EQ(r.chaseDay(), "2026-03-17") << "a week after the later of its day and today";
    // The scheme changes while the picker is open: its title takes the
    // light scheme's dark ink instead of staying white on the light card.
    design.context.setScheme(design::ColorScheme::Light);
    {
        // The title is found by its text, as other labels sit in the picker too.
        QLabel* title = nullptr;
        for (QLabel* label : picker->findChildren<QLabel*>())
            if (label->text() == "Chase Sam again")
                title = label;
        ASSERT_TRUE(title);
        // Lightness runs from 0 to 255. White ink left over from the dark scheme would keep even
        // the darkest pixel of the title far above this limit.
        EXPECT_LT(darkestLightness(drawnOver(title, design.context.color(design.context.palette().bgElevated))), 170);
        // In the secondary text colour, not the primary (Classic, light:
        // black at 62 % and at 87 % over the card's #E8E7E4).
        const QColor card(0xE8E7E4);
        // Drawn over the card's exact colour, so that the two blended inks can be worked out and
        // compared.
        const QImage drawn = drawnOver(title, card);
        // The result is the index of the ink that was found, so 0 stands for the first, secondary
        // colour. The alphas are rounded: 0.62 * 255 + 0.5 gives 158 and 0.87 * 255 + 0.5 gives
        // 222.
        EXPECT_EQ(inkedIn(drawn, drawn.rect(), {over(QColor(0, 0, 0, int(0.62 * 255 + 0.5)), card),
                                                   over(QColor(0, 0, 0, int(0.87 * 255 + 0.5)), card)}),
            0) << "the title in the secondary text colour";
    }
    design.themes.setTheme(Theme::Minimal);
    // Leaving would normally remove the chips; here one of them is the anchor of the open popover.
    leave(&r);
    EXPECT_TRUE(r.actionCluster()) << "an open picker keeps the chips";

    // A day changed without saving starts afresh next time.
    picker->dayPicker()->quickRowButton(2)->click();
    // The third quick row is two weeks from today: the 10th plus 14 days.
    EXPECT_EQ(r.chaseDay(), "2026-03-24");
    r.chasePopover()->hide();
    design::test::spin(10);
    // The picked day lived in the row alone, so the store still has the day that SetUp wrote.
    EXPECT_EQ(openFollowUp("w")->followUpOn, "2026-03-09") << "closing writes nothing";
    r.chaseAgain();
    // Reopening computes the default again, the 10th plus 7, and does not bring back the 24th that
    // was dropped.
    EXPECT_EQ(r.chaseDay(), "2026-03-17");
    // Looked up again in the popover that is open now, so the test does not lean on the pointer
    // from the first opening.
    picker = r.chasePopover()->findChild<FollowUpChasePicker*>();
    picker->dayPicker()->quickRowButton(0)->click();
    picker->saveButton()->click();
    design::test::spin(10);
    // The first quick row is three days from today, so the 13th, and the save button is what
    // writes it.
    EXPECT_EQ(openFollowUp("w")->followUpOn, "2026-03-13");
    EXPECT_FALSE(r.isChasePickerPresented());

    ASSERT_TRUE(r.runAccessibilityAction("Take it back"));
    // Taking the task back closes its follow-up, so no open one is found any more.
    EXPECT_FALSE(openFollowUp("w"));
    EXPECT_FALSE(stored("w")->completed) << "only the waiting state changes";
}

TEST_F(SuggestionRows, TheDateChipOpensTheDeadlineOrTheWhenPicker)
{
    SuggestionRow& due = row(dueRow());
    // Run without a hover, so the chips checked below can be there only because the picker is
    // open.
    ASSERT_TRUE(due.runAccessibilityAction("New deadline" + QString(QChar(0x2026))));
    ASSERT_TRUE(due.datePopover());
    EXPECT_TRUE(due.datePopover()->findChild<pickers::DeadlinePickerView*>());
    EXPECT_TRUE(due.actionCluster()) << "shown while the picker is open";
    due.datePopover()->hide();
    design::test::spin(10);
    // Hiding the popover from outside has to reset the row's own flag too, or the row would go on
    // believing that its picker is open.
    EXPECT_FALSE(due.isDatePickerPresented());

    SuggestionRow& dated = row(datedRow(Tag::since("Monday")));
    hover(&dated);
    dated.actionChip("Another day" + QString(QChar(0x2026)))->click();
    ASSERT_TRUE(dated.datePopover());
    // A dated row moves the day the task is planned for, so the same popover holds the schedule
    // picker and not the deadline one.
    EXPECT_TRUE(dated.datePopover()->findChild<pickers::SchedulePickerView*>());
}

TEST_F(SuggestionRows, TheHoverFillAndTheStarEaseInAndOutWithThePointer)
{
    // Has to be set before the hover, since with motion reduced there would be no value between 0
    // and 1 to observe.
    design.reduceMotion = false;
    SuggestionRow& dated = row(datedRow());
    // The fill expected at full hover: the elevated background at three tenths of its own opacity.
    QColor full = design.context.color(design.context.palette().bgElevated);
    full.setAlphaF(full.alphaF() * 0.3f);
    EXPECT_EQ(dated.backgroundColor().alpha(), 0);
    hover(&dated);
    EXPECT_TRUE(dated.showsActions()) << "the controls come at once";
    ASSERT_TRUE(dated.actionCluster());
    // A QPointer becomes null when the animation is deleted. The wait further down uses that to
    // learn that the fade has ended.
    QPointer<QVariantAnimation> chipsIn = dated.trailingFadeIn();
    ASSERT_TRUE(chipsIn) << "the chips fade in";
    EXPECT_TRUE(dated.actionCluster()->graphicsEffect());
    EXPECT_EQ(chipsIn->duration(), design::DSAnimation::fastAnimation.milliseconds);
    // Waits for any value strictly between the ends and not for a set time, so a slow machine does
    // not upset the test. The 10 seconds are just the limit.
    ASSERT_TRUE(design::test::processEventsUntil(
        [&] { return dated.hoverAmount() > 0.0 && dated.hoverAmount() < 1.0; }, 10000));
    EXPECT_GT(dated.backgroundColor().alphaF(), 0.0);
    EXPECT_LT(dated.backgroundColor().alphaF(), full.alphaF());
    EXPECT_EQ(dated.checkboxOpacity(), dated.hoverAmount()) << "the checkbox eases in with the hover";
    EXPECT_TRUE(dated.checkbox()->isVisible());
    ASSERT_TRUE(design::test::processEventsUntil([&] { return dated.hoverAmount() == 1.0; }, 10000));
    EXPECT_NEAR(dated.backgroundColor().alphaF(), full.alphaF(), 0.01);
    // At full hover the checkbox has to take clicks itself; while it fades out, further down, they
    // pass through it.
    EXPECT_FALSE(dated.checkbox()->testAttribute(Qt::WA_TransparentForMouseEvents));
    ASSERT_TRUE(design::test::processEventsUntil([&] { return !chipsIn; }, 10000));
    // The opacity effect has to be removed once the fade is over, not left in place at full
    // strength.
    EXPECT_FALSE(dated.actionCluster()->graphicsEffect()) << "at rest the chips are drawn plainly";
    // The pointer alone: the keyboard, which keeps the controls shown, is
    // not on the row (its window gave it to its one stop as it came up).
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    leave(&dated);
    ASSERT_TRUE(dated.trailingCrossfade()) << "the chips' picture fades out";
    ASSERT_TRUE(design::test::processEventsUntil(
        [&] { return dated.hoverAmount() > 0.0 && dated.hoverAmount() < 1.0; }, 10000));
    // Fading out the checkbox is still drawn, but its clicks reach the row.
    EXPECT_TRUE(dated.checkbox()->isVisible());
    EXPECT_TRUE(dated.checkbox()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Only at exactly 0 is the checkbox hidden and the fill gone, so both are checked after the
    // ease-out has run to its end.
    ASSERT_TRUE(design::test::processEventsUntil([&] { return dated.hoverAmount() == 0.0; }, 10000));
    EXPECT_EQ(dated.backgroundColor().alpha(), 0);
    EXPECT_FALSE(dated.checkbox()->isVisible());
}

TEST_F(SuggestionRows, ATaskRowSelectsAndDragsLikeATaskAndAFollowUpSelectsItsTask)
{
    SuggestionRow& dated = row(datedRow());
    // The click goes to the title label, a child of the row, and still has to select the row's
    // task.
    QTest::mouseClick(dated.titleLabel(), Qt::LeftButton);
    EXPECT_EQ(state->selection().selectedTaskId(), "t");
    EXPECT_TRUE(dated.isSelected());
    EXPECT_NEAR(dated.backgroundColor().alphaF(), 0.12, 0.01) << "the selection fill, not the hover one";
    QTest::mouseClick(dated.titleLabel(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(dated.isSelected()) << "Ctrl toggles it out";
    // t is part of this selection, so dragging its row takes all three tasks and the label gives
    // their number.
    selectRows({"t", "d", "l"});
    EXPECT_EQ(dated.behaviour()->dragIds().size(), 3);
    EXPECT_EQ(dated.behaviour()->dragLabel(), "3 tasks");
    state->selection().deselectTask();
    // With nothing selected the row drags its own task alone.
    EXPECT_EQ(dated.behaviour()->dragIds(), QStringList{"t"});

    SuggestionRow& followUp = row(followUpRow());
    // Ctrl takes a task row out of the selection, but on a follow-up row it must act like a plain
    // click.
    QTest::mouseClick(followUp.titleLabel(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(state->selection().selectedTaskId(), "w") << "a follow-up row selects its task, whatever the keys";
    EXPECT_TRUE(followUp.isSelected());
    // An empty list of ids means that there is nothing to drag, although the row is selected.
    EXPECT_TRUE(followUp.behaviour()->dragIds().isEmpty());
}

// A suggestion's drag shows its title whole on one line, on the plate at
// its own size and fully opaque.
TEST_F(SuggestionRows, ATaskRowsDragShowsItsWholeTitleOnAnOpaquePlate)
{
    const QString title = QStringLiteral("Write the quarterly report for the board with charts and the budget summary");
    insert(task("long", title));
    SuggestionRow& dated = row({stored("long"), Suggestion::DatedKind{}, std::nullopt});
    QImage dragged;
    // Stands in for running the drag: it keeps the picture and returns, since a real QDrag would
    // block the test until a drop.
    dated.behaviour()->runDrag = [&](QDrag& drag) { dragged = drag.pixmap().toImage(); };
    const QPointF at(dated.width() / 2.0, dated.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, dated.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dated, &press);
    // Ten pixels past the platform's start distance, so that the move counts as a drag and not as
    // a click.
    const QPointF to = at + QPointF(QApplication::startDragDistance() + 10, 0);
    // A move event has no button of its own; the held left button is passed in the set of pressed
    // buttons.
    QMouseEvent move(QEvent::MouseMove, to, dated.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dated, &move);
    ASSERT_FALSE(dragged.isNull()) << "no drag started";
    // The reference picture is made for the same title and the same pixel ratio, so the two images
    // can be compared pixel for pixel.
    const design::DragImage line = design::labelDragPreview(design.context, title, dated.devicePixelRatioF());
    EXPECT_GT(line.plate.width(), 280) << "the title is not cut";
    EXPECT_EQ(dragged.size(), line.pixmap.toImage().size());
    EXPECT_EQ(dragged, line.pixmap.toImage());
}

TEST(SuggestionTagView, DrawsTheTagsText)
{
    design::test::Design design;
    SuggestionTagView since(design.context, Tag::since("3 days"));
    EXPECT_EQ(since.text(), "3 days");
    EXPECT_FALSE(since.isChip());
    SuggestionTagView due(design.context, Tag::due());
    EXPECT_EQ(due.text(), "Due");
    EXPECT_TRUE(due.isChip());
    SuggestionTagView followUp(design.context, Tag::followUp());
    EXPECT_EQ(followUp.text(), "follow up");
    SuggestionTagView goal(design.context, Tag::goal("Get fit"));
    // The tag keeps no plain text for a goal, unlike the other three kinds.
    EXPECT_EQ(goal.text(), "");
    // Taken before any change of scheme, to be compared after both schemes have been set.
    const QColor chip = due.chipFill();
    // The plain text is drawn in textTertiary, the chip's in dangerText, in
    // either scheme.
    since.resize(since.sizeHint());
    // The two tags stand alone without a layout, so they are given their own preferred size before
    // they are drawn.
    due.resize(due.sizeHint());
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        design.context.setScheme(scheme);
        const auto& palette = design.context.palette();
        // The order matters: drawnIn answers with an index into this list, so 2 is the tertiary
        // text colour and 3 the danger colour. The list is rebuilt in each round because the
        // colours follow the scheme.
        const std::vector<QColor> roles = {design.context.color(palette.textPrimary),
            design.context.color(palette.textSecondary), design.context.color(palette.textTertiary),
            design.context.color(palette.dangerText)};
        const QImage drawn = drawnOver(&since, design.context.color(palette.bgPrimary));
        EXPECT_EQ(drawnIn(drawn, drawn.rect(), roles), 2) << (scheme == design::ColorScheme::Dark ? "dark" : "light");
        const QImage chipDrawn = drawnOver(&due, design.context.color(palette.bgPrimary));
        EXPECT_EQ(drawnIn(chipDrawn, chipDrawn.rect(), roles), 3) << (scheme == design::ColorScheme::Dark ? "dark" : "light");
    }
    EXPECT_EQ(due.chipFill(), chip) << "the chip's fill is fixed";
}

// Adds a whole list to the rows fixture, so the list tests share its tasks and its ready-made
// suggestions.
class SuggestionList : public SuggestionRows {
protected:
    // Builds the list with the present value of expanded and a callback that writes to it, as the
    // page owning that state would. A second call deletes the first list, so earlier references
    // end there.
    SuggestionListView& list(SuggestionListContent content)
    {
        view = std::make_unique<SuggestionListView>(
            window::suggestionListSources(*state), design.context, std::move(content), expanded,
            [this](bool on) { expanded = on; }, &window);
        view->resize(560, 300);
        view->show();
        return *view;
    }
    // Outlives the list, which reports a change but does not keep it here by itself.
    bool expanded = false;
    std::unique_ptr<SuggestionListView> view;
};

TEST_F(SuggestionList, TheFootOffersThePlannerMoreOrFewerAndTheSettleButton)
{
    int settled = 0;
    // The set {"s-l"} holds ids of carry suggestions, not of tasks, and marks those that may not
    // be let go. That is why row l refuses a drop while d, which has no such suggestion, allows
    // it.
    SuggestionListContent content{today(), {leftover(), dueRow()}, TodayHeader::Foot::more(3), false, 0, {"s-l"},
        SuggestionBringAll{"Bring All 2 from Yesterday", [] {}}, SettleAction{"Start with 1", [&] { ++settled; }}};
    // Built in the dark (the classic theme's inks are white and black).
    design.themes.setTheme(Theme::Classic);
    design.context.setScheme(design::ColorScheme::Dark);
    SuggestionListView& shown = list(content);
    ASSERT_EQ(shown.rows().size(), 2);
    EXPECT_FALSE(shown.row("l")->canDrop()) << "its carry suggestion is refused";
    EXPECT_TRUE(shown.row("l")->bringAll());
    EXPECT_TRUE(shown.row("d")->canDrop());
    EXPECT_FALSE(shown.row("d")->bringAll()) << "only leftovers bring all";
    // The texts come in the order they are drawn, separating dot included. The link's arrow is
    // part of its text but not of its accessible name.
    EXPECT_EQ(shown.footLine()->texts(), (QStringList{"3 more", "·", "Planner ›", "Start with 1"}));
    EXPECT_EQ(shown.footLine()->plannerLink()->accessibleName(), "Planner");
    // The dot between the controls is not read out.
    QLabel* dot = nullptr;
    for (QLabel* label : shown.footLine()->findChildren<QLabel*>())
        if (label->text() == "·")
            dot = label;
    ASSERT_TRUE(dot);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(dot);
    // The dot has neither a name nor a visible state in the accessible tree, so a reader passes
    // over it from one control to the next.
    EXPECT_EQ(spoken->text(QAccessible::Name), QString());
    EXPECT_TRUE(spoken->state().invisible);
    // Switched to light while shown, the dot is drawn in the light scheme's
    // dark ink, not left white on the light ground.
    design.context.setScheme(design::ColorScheme::Light);
    EXPECT_LT(darkestLightness(drawnOver(dot, design.context.color(design.context.palette().bgPrimary))), 170);
    design.themes.setTheme(Theme::Minimal);
    shown.footLine()->moreControl()->click();
    // The click reached the callback given to list(); the foot itself does not switch to Fewer
    // until new content is set.
    EXPECT_TRUE(expanded);
    shown.footLine()->settleButton()->click();
    EXPECT_EQ(settled, 1);

    // A row that stays keeps its state across new content.
    SuggestionRow* kept = shown.row("d");
    // An open picker is state held by the row widget, so it would be lost if setContent() built
    // the row anew.
    kept->setDatePickerPresented(true);
    content.foot = TodayHeader::Foot::fewer();
    content.rows = {dueRow()};
    // Without an action the foot has no settle button, as the shorter list of texts shows below.
    content.settle.reset();
    shown.setContent(content);
    // Compares addresses: the same widget must be there, not an equal one.
    EXPECT_EQ(shown.row("d"), kept);
    EXPECT_TRUE(kept->isDatePickerPresented());
    EXPECT_EQ(shown.footLine()->texts(), (QStringList{"Fewer", "·", "Planner ›"}));
    // Closes the picker before the next content takes its row away.
    kept->setDatePickerPresented(false);

    // With no rows at all the same link stays but has another name, since the Planner is then the
    // one place to pick from.
    shown.setContent({today(), {}, TodayHeader::Foot::pickFromPlanner(), false, 0, {}, std::nullopt, std::nullopt});
    EXPECT_EQ(shown.footLine()->plannerLink()->accessibleName(), "Pick from the Planner");
    shown.footLine()->plannerLink()->click();
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Planner));
}

// Completing, dismissing and answering a suggestion move the list's change
// that follows with an ease-out of 0.15 s (the list's own changes keep its
// ease-in-out); with motion reduced nothing moves.
TEST_F(SuggestionList, ARowsCompletionDismissalAndAnswerMoveTheListWithAnEaseOut)
{
    // press finds the button to click once the row is under the pointer, because the chips do not
    // exist before that.
    struct Case {
        const char* name;
        Suggestion suggestion;
        std::function<QAbstractButton*(SuggestionRow&)> press;
    };
    const std::vector<Case> cases = {
        {"completion", dueRow(), [](SuggestionRow& r) -> QAbstractButton* { return r.checkbox(); }},
        {"dismissal", leftover(),
            [](SuggestionRow& r) -> QAbstractButton* {
                // The dismiss chip is the last one in the cluster, after Add and Another day. Only
                // direct children are searched, so that a button inside a chip is not taken for
                // it.
                const auto buttons = r.actionCluster()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
                return buttons.isEmpty() ? nullptr : buttons.back();
            }},
        {"answer", followUpRow(), [](SuggestionRow& r) { return r.actionChip(QStringLiteral("Take it back")); }},
    };
    window.show();
    for (const bool reduced : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? " reduced" : ""));
            // The list is built with motion reduced in both rounds, so that no animation of its
            // arrival is still running when the one under test begins.
            design.reduceMotion = true;
            SuggestionListContent content{
                today(), {c.suggestion, datedRow()}, TodayHeader::Foot::more(1), false, 0, {}, std::nullopt, std::nullopt};
            SuggestionListView& shown = list(content);
            design::test::spin(10);
            // Set after the list has come to rest and before the click, so that it governs the
            // change being tested.
            design.reduceMotion = reduced;
            SuggestionRow* pressed = shown.row(c.suggestion.id());
            ASSERT_TRUE(pressed);
            hover(pressed);
            design::test::spin(10);
            QAbstractButton* button = c.press(*pressed);
            ASSERT_TRUE(button);
            // The click does not take the row out of the list. It lets the list know that the next
            // change of content follows from an answer.
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            // The page brings the list without the row.
            content.rows = {datedRow()};
            shown.setContent(content);
            QVariantAnimation* glide = shown.heightGlide();
            if (reduced) {
                EXPECT_FALSE(glide);
                // With motion reduced there is no glide to examine, so the round ends here.
                continue;
            }
            ASSERT_TRUE(glide);
            EXPECT_EQ(glide->easingCurve().type(), QEasingCurve::OutQuad);
            EXPECT_EQ(glide->duration(), 150);
            // Jumps to the end of the animation, so the next change starts from a list at rest.
            glide->setCurrentTime(glide->duration());
            // The next change, of the list's own, moves as the list does.
            content.rows = {c.suggestion, datedRow()};
            shown.setContent(content);
            ASSERT_TRUE(shown.heightGlide());
            // The ease-out was good for one change. The row coming back was not caused by a click,
            // so the list's own curve applies again.
            EXPECT_EQ(shown.heightGlide()->easingCurve().type(), QEasingCurve::InOutQuad);
            shown.heightGlide()->setCurrentTime(shown.heightGlide()->duration());
        }
    }
}

TEST_F(SuggestionList, RowsThatComeFadeInWhileTheListGlidesToItsNewHeight)
{
    SuggestionListContent content{today(), {dueRow()}, TodayHeader::Foot::more(1), false, 0, {}, std::nullopt, std::nullopt};
    SuggestionListView& shown = list(content);
    window.show();

    // Motion reduced: the new row is there at once, whole.
    content.rows = {leftover(), dueRow()};
    shown.setContent(content);
    // The fixture starts with motion reduced, so neither the fade nor the glide is made at all.
    EXPECT_FALSE(shown.row("l")->graphicsEffect());
    EXPECT_FALSE(shown.heightGlide());
    content.rows = {dueRow()};
    shown.setContent(content);
    // Brings the list to the height it prefers for one row, so that growing to two rows starts
    // from a known height.
    shown.resize(560, shown.sizeHint().height());
    const int before = shown.height();

    design.reduceMotion = false;
    content.rows = {leftover(), dueRow()};
    shown.setContent(content);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(shown.row("l")->graphicsEffect());
    ASSERT_TRUE(fade) << "the row that came fades in";
    // Read right after the change, when the fade has hardly begun; a row shown whole at first
    // would flash.
    EXPECT_LT(fade->opacity(), 0.5);
    EXPECT_FALSE(shown.row("d")->graphicsEffect()) << "a row that stays does not";
    QVariantAnimation* glide = shown.heightGlide();
    ASSERT_TRUE(glide);
    EXPECT_EQ(glide->duration(), design::DSAnimation::normalAnimation.milliseconds);
    // The glide begins at the old height, so setting the content must not make the list jump.
    EXPECT_EQ(shown.height(), before);
    // Paused so that just setCurrentTime() moves it and the halfway height does not depend on the
    // clock.
    glide->pause();
    glide->setCurrentTime(glide->duration() / 2);
    // The target height is read from the animation, so the test does not assume the height of a
    // row.
    const int after = glide->endValue().toInt();
    EXPECT_GT(after, before);
    EXPECT_GT(shown.height(), before);
    EXPECT_LT(shown.height(), after);
    glide->setCurrentTime(glide->duration());
    // The height is held fixed during the glide. The limit has to be lifted at the end, or the
    // list could not grow later.
    EXPECT_EQ(shown.maximumHeight(), QWIDGETSIZE_MAX) << "at rest the list takes its own height again";
    // The fade runs on its own clock and is not moved along with the glide, so it gets a wait of
    // its own.
    ASSERT_TRUE(design::test::processEventsUntil([&] { return !shown.row("l")->graphicsEffect(); }, 10000));

    EXPECT_EQ(shown.height(), after);

    // A row that goes leaves its picture fading over the list.
    content.rows = {dueRow()};
    shown.setContent(content);
    // The row leaves the list at once; what goes on fading is a picture and not the live row.
    EXPECT_FALSE(shown.row("l"));
    bool pictureOver = false;
    // The picture is a direct child that covers the list at the height it had before the row went,
    // so its geometry is compared with after and not with the present height.
    for (QWidget* child : shown.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        pictureOver = pictureOver || (child->isVisible() && child->geometry() == QRect(0, 0, shown.width(), after));
    EXPECT_TRUE(pictureOver);

    // Rows that arrive in an empty list fade in as well.
    content.rows = {};
    shown.setContent(content);
    // The list has to be really empty first, or the rows would count as staying and would not fade
    // in.
    ASSERT_TRUE(design::test::processEventsUntil([&] { return shown.rows().isEmpty(); }, 10000));
    content.rows = {leftover(), dueRow()};
    shown.setContent(content);
    for (const char* id : {"l", "d"}) {
        auto* arriving = qobject_cast<QGraphicsOpacityEffect*>(shown.row(id)->graphicsEffect());
        ASSERT_TRUE(arriving) << id << " came into the empty list whole";
        EXPECT_LT(arriving->opacity(), 0.5);
    }
}

TEST_F(SuggestionList, ThePastItsDayLineEndsASortingPassAndOpensTheSheet)
{
    insertInbox({"a"});
    // Both a sorting pass and a selected task are set up, so the click can be seen to clear the
    // two of them before the sheet opens.
    state->menus().commandSortInbox();
    ASSERT_TRUE(state->menus().inboxSort());
    state->selection().selectTask("t");
    SuggestionListView& shown =
        list({today(), {datedRow()}, TodayHeader::Foot::plannerOnly(), true, 2, {}, std::nullopt, std::nullopt});
    ASSERT_TRUE(shown.pastItsDayLine());
    EXPECT_EQ(shown.pastItsDayLine()->accessibleName(), "2 passed without a plan");
    shown.pastItsDayLine()->click();
    EXPECT_FALSE(state->selection().selectedTaskId());
    EXPECT_FALSE(state->menus().inboxSort());
    EXPECT_TRUE(state->sidebar().isPastItsDayPresented());

    // The line is still asked for here and only the count is 0, so the count alone is enough to
    // leave it out.
    shown.setContent({today(), {}, std::nullopt, true, 0, {}, std::nullopt, std::nullopt});
    EXPECT_FALSE(shown.pastItsDayLine()) << "no line for a count of 0";
}

// The line to the days that passed without a plan by the keys: Tab reaches
// it, its ring drawn, and Space opens the sheet.
TEST_F(SuggestionList, ThePastItsDayLineIsARingedStopThatSpaceOpens)
{
    SuggestionListView& shown =
        list({today(), {datedRow()}, TodayHeader::Foot::plannerOnly(), true, 2, {}, std::nullopt, std::nullopt});
    window.show();
    QApplication::setActiveWindow(&window);
    // Tab moves the focus in an active window only, so the test waits for that before it presses a
    // key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* line = shown.pastItsDayLine();
    ASSERT_TRUE(line);
    // Taken before the line has the focus. The ring is then found as the difference between the
    // two pictures.
    const QImage unringed = pictureAround(line);
    // The keys go to the window and not to a widget, so the real tab order is followed. Twelve
    // steps are the limit, so that a line out of reach fails the test and does not hang it.
    for (int step = 0; step < 12 && QApplication::focusWidget() != line; ++step)
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), line) << "Tab never reached the line";
    // All four sides are counted, so a ring cut off by the list's edge would fail.
    EXPECT_EQ(ringSides(pictureAround(line), unringed, design.context.color(design.context.palette().accentPrimary)), 4);
    QTest::keyClick(line, Qt::Key_Space);
    EXPECT_TRUE(state->sidebar().isPastItsDayPresented());
}

TEST(SettledSuggestionsLine, SaysWhetherItIsOpen)
{
    design::test::Design design;
    int clicks = 0;
    // Starts folded. The line reports a click but does not open itself; setOpen() is what changes
    // its state.
    SettledSuggestionsLine line(design.context, "3 more for today", false, [&] { ++clicks; });
    EXPECT_EQ(bridgedText(accessible(&line)), "folded");
    EXPECT_EQ(accessible(&line)->text(QAccessible::Description), "Shows what else could go in the plan");
    line.click();
    EXPECT_EQ(clicks, 1);
    line.setOpen(true);
    // Both the spoken state and the hint have to follow setOpen(), since the hint tells what the
    // next click will do.
    EXPECT_EQ(bridgedText(accessible(&line)), "open");
    EXPECT_EQ(accessible(&line)->text(QAccessible::Description), "Folds the list");
}

// What a screen reader reads of the foot's controls and the past-its-day
// line: each one's label and the hint that says what it does.
TEST_F(SuggestionList, TheFootAndThePastItsDayLineReadTheirLabelsAndHints)
{
    SuggestionListContent content{today(), {dueRow()}, TodayHeader::Foot::more(3), true, 2, {}, std::nullopt,
        SettleAction{"Start with 1", [] {}}};
    SuggestionListView& shown = list(content);
    // Collects the accessible buttons of the list afresh at each call, name to hint, since new
    // content can replace them.
    const auto spokenHints = [&] {
        QHash<QString, QString> hints;
        for (QAccessibleInterface* node : accessibleNodes(&shown))
            if (node->role() == QAccessible::Button)
                hints.insert(node->text(QAccessible::Name), node->text(QAccessible::Description));
        return hints;
    };
    // The line for the passed days is not part of the foot but appears through the content's count
    // of 2, so it is tested beside any foot.
    const struct {
        TodayHeader::Foot foot;
        const char* name;
        const char* hint;
    } cases[] = {
        {TodayHeader::Foot::more(3), "Planner", "Opens the Planner on this day"},
        {TodayHeader::Foot::more(3), "3 more", "Shows every suggestion"},
        {TodayHeader::Foot::more(3), "Start with 1", "Ends the morning: the plan for the rest of the day"},
        {TodayHeader::Foot::more(3), "2 passed without a plan", "Opens the Past its day list"},
        {TodayHeader::Foot::fewer(), "Fewer", "Shows four suggestions"},
        {TodayHeader::Foot::pickFromPlanner(), "Pick from the Planner", "Opens the Planner on this day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        content.foot = c.foot;
        shown.setContent(content);
        const QHash<QString, QString> hints = spokenHints();
        // Checked first because value() gives an empty string for a missing name, which would look
        // like a button without a hint. The message lists the names that were found.
        ASSERT_TRUE(hints.contains(c.name)) << QStringList(hints.keys()).join(", ").toStdString();
        EXPECT_EQ(hints.value(c.name), c.hint);
    }
}

}  // namespace
}  // namespace wendril::test
