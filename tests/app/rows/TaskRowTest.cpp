/*
 * Checks what a task row shows, says and does, from its text functions up to rows working on the
 * real application state. The first tests call the text functions directly; the next build rows
 * through a small fixture without that state and read their geometry, pixels, accessible interface
 * and callbacks. The later tests insert tasks, build day-page rows over the stored copies, click
 * them, and then look at the store or the selection. Such a row is handed the stored task again
 * with setTask when a test wants it to show a change. Tests that move the real pointer park it far
 * off at their end, since its position outlives them.
 */
#include "rows/TaskRowView.h"
#include "rows/RowMarks.h"
#include "rows/TodayTaskRow.h"
#include "chrome/ToastViews.h"

#include "app/design/ScreenshotPixels.h"
#include "app/menus/MenuClicks.h"
#include "app/rows/RowFixtures.h"
#include "support/AccessibleEvents.h"
#include "app/state/AppStateFixture.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/Hover.h"
#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "state/SelectionState.h"
#include "viewlogic/ToastManager.h"
#include "stores/FollowUpStore.h"
#include "window/RowSources.h"
#include "support/DelayBounds.h"
#include "support/FrameAnimationDriver.h"

#include <QAccessible>
#include <QCursor>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include <set>

namespace wendril::test {
namespace {

using namespace rows;

TEST(TaskRowTexts, DisplayTitleDropsMarkersUnlessNothingIsLeft)
{
    EXPECT_EQ(TaskRowText::displayTitle("Call the bank #call @Ann"), "Call the bank");
    EXPECT_EQ(TaskRowText::displayTitle("Call the bank"), "Call the bank");
    EXPECT_EQ(TaskRowText::displayTitle("#call @Ann"), "#call @Ann") << "made of markers only: the raw title";
    // An @ in the middle of a word starts no marker, so the address stays in the title.
    EXPECT_EQ(TaskRowText::displayTitle("email me@example.com"), "email me@example.com");
}

// A title of megabytes froze the window while each row measured and shaped
// all of it: a row reads only what it can show.
TEST(TaskRowTexts, ALongTitleIsCutBeforeItIsReadAndNeverInsideACharacter)
{
    // Exactly at the bound nothing is cut. One character more and the title ends in a single
    // ellipsis character, so a cut plain title is the bound plus one long.
    const QString plain(TaskRowText::shownTitleLength, u'a');
    EXPECT_EQ(TaskRowText::displayTitle(plain), plain) << "a title at the bound is whole";
    EXPECT_EQ(TaskRowText::displayTitle(plain + u'b'), plain + QChar(0x2026));
    // The bound counts characters as a person sees them: an emoji or a
    // family joined by zero-width joiners at the bound is kept whole.
    const QString lead(TaskRowText::shownTitleLength - 1, u'a');
    // The emoji takes two UTF-16 units in a QString and begins on the last unit inside the bound.
    // A cut by units would keep half of the pair and draw a broken character.
    const QString emoji = lead + QStringLiteral("😀 and more");
    EXPECT_EQ(TaskRowText::shownTitlePart(emoji), lead + QStringLiteral("😀") + QChar(0x2026));
    // Three emoji of two units each and two joiners make 8 units but one visible character. The
    // kept part may therefore be longer in units than the bound: here the bound minus one, plus 8,
    // plus the ellipsis.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    EXPECT_EQ(TaskRowText::shownTitlePart(lead + family + QStringLiteral("x")), lead + family + QChar(0x2026));
    EXPECT_EQ(TaskRowText::shownTitlePart(lead + family), lead + family) << "at the bound: whole";
    // 4 << 20 is 4194304 characters. The marker stands far past the cut, so it plays no part and
    // the result is the bound plus the ellipsis.
    const QString megabytes = QString(4 << 20, u'x') + QStringLiteral(" #call");
    EXPECT_EQ(TaskRowText::displayTitle(megabytes).size(), TaskRowText::shownTitleLength + 1);
}

TEST(TaskRow, ATitleOfMegabytesDrawsCutWithinTheRow)
{
    PlainRows rows;
    WendrilTask task = test::task(QStringLiteral("T1"));
    task.title = QString(4 << 20, u'w');
    auto row = rows.row(task);
    // Grabbing paints the row without showing it, so the megabyte title goes through measuring and
    // drawing before the geometry is read.
    row->grab();
    EXPECT_LE(row->titleRect().right(), row->width());
    EXPECT_LE(row->displayTitle().size(), TaskRowText::shownTitleLength + 1);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row.get());
    ASSERT_NE(accessible, nullptr);
    // The spoken name may add words about state and home to the title, hence the margin of 200.
    // What matters is that the megabytes do not reach a screen reader.
    EXPECT_LT(accessible->text(QAccessible::Name).size(), TaskRowText::shownTitleLength + 200);
}

// The title group's items stand 3 apart; the chips and the goal mark take
// 4 more before them.
TEST(TaskRow, TheChipsAndTheGoalMarkStandSevenPointsAfterWhatPrecedesThem)
{
    struct Case {
        const char* title;
        bool goal;
    };
    // Title to chips, title to goal mark, and both gaps in one row. In the third case the goal
    // mark is measured from the second chip, index 1, not from the title.
    for (const Case& c : {Case{"Call the bank #call", false}, Case{"Call the bank", true}, Case{"Call the bank #call @Ann", true}}) {
        SCOPED_TRACE(c.title);
        PlainRows rows;
        TaskRowView::Inputs inputs;
        inputs.task = test::task(QStringLiteral("T1"));
        inputs.task.title = QString::fromUtf8(c.title);
        if (c.goal)
            inputs.focusGoalTitle = QStringLiteral("Ship the beta");
        auto row = rows.row(std::move(inputs));
        row->grab();
        // Holds the right edge of whatever was placed last: the title at first, then the last chip
        // if there are chips.
        double before = row->titleRect().right();
        const qsizetype chips = row->markerChips().size();
        if (chips > 0) {
            EXPECT_NEAR(row->chipRect(0).left() - before, 7, 0.01) << "title to chips";
            before = row->chipRect(chips - 1).right();
        }
        if (c.goal) {
            EXPECT_NEAR(row->goalRect().left() - before, 7, 0.01) << "to the goal mark";
        }
    }
}

// The first argument asks for the project alone. Without it the folder joins the project or stands
// in for a missing one; with it the folder is ignored, even when that leaves the line empty. An
// empty project name counts as missing.
TEST(TaskRowTexts, SecondLine)
{
    const std::optional<QString> none;
    EXPECT_EQ(TaskRowText::secondLine(false, QString("Home"), QString("Life")), "Home / Life");
    EXPECT_EQ(TaskRowText::secondLine(false, none, QString("Life")), "Life");
    EXPECT_EQ(TaskRowText::secondLine(false, QString(""), QString("Life")), "Life");
    EXPECT_EQ(TaskRowText::secondLine(false, none, none), "");
    EXPECT_EQ(TaskRowText::secondLine(true, QString("Home"), QString("Life")), "Home");
    EXPECT_EQ(TaskRowText::secondLine(true, none, QString("Life")), "");
}

TEST(TaskRowTexts, DeadlineCountsFromTheActiveDay)
{
    // Counted from 10 March, 14 days on either side are told in words: 24 March is "14 days left"
    // and 24 February "14 days ago". One day further gives the date, 25 Mar or 23 Feb, and the two
    // dates in other years give month and year. The hour of the deadline does not matter, as 18:00
    // on the same day is still "today".
    const QDateTime now = utc(2026, 3, 10, 9, 0, 0);
    struct Case {
        QDateTime due;
        const char* text;
    };
    for (const Case& c : {Case{utc(2026, 3, 10, 18, 0, 0), "today"}, Case{utc(2026, 3, 11, 0, 0, 0), "1 day left"},
             Case{utc(2026, 3, 12, 0, 0, 0), "2 days left"}, Case{utc(2026, 3, 8, 0, 0, 0), "2 days ago"},
             Case{utc(2026, 3, 24, 0, 0, 0), "14 days left"}, Case{utc(2026, 3, 25, 0, 0, 0), "25 Mar"},
             Case{utc(2026, 3, 9, 0, 0, 0), "1 day ago"}, Case{utc(2026, 2, 24, 0, 0, 0), "14 days ago"},
             Case{utc(2026, 2, 23, 0, 0, 0), "23 Feb"}, Case{utc(2027, 1, 5, 0, 0, 0), "Jan 2027"},
             Case{utc(2025, 12, 1, 0, 0, 0), "Dec 2025"}}) {
        EXPECT_EQ(TaskRowText::deadline(c.due, now, englishUtc()), c.text) << c.due.toString(Qt::ISODate).toStdString();
    }
    // Before 05:00 the active day is still yesterday.
    EXPECT_EQ(TaskRowText::deadline(utc(2026, 3, 10, 12, 0, 0), utc(2026, 3, 10, 2, 0, 0), englishUtc()), "1 day left");
}

TEST(TaskRowTexts, CheckboxStateAndLabel)
{
    WendrilTask open = task("t");
    WendrilTask done = completed(task("t"), utc(2026, 3, 9, 9, 0, 0));
    WendrilTask gone = task("t");
    gone.canceled = true;
    WendrilTask later = task("t");
    later.someday = true;
    // The state and the label are both derived from the task's fields, so each pair below must
    // agree: a box drawn as canceled may not be read out as one to complete.
    EXPECT_EQ(TaskRowText::checkboxState(open), CheckboxState::Unchecked);
    EXPECT_EQ(TaskRowText::checkboxLabel(open), "Mark as complete");
    EXPECT_EQ(TaskRowText::checkboxState(done), CheckboxState::Checked);
    EXPECT_EQ(TaskRowText::checkboxLabel(done), "Completed, tap to uncomplete");
    EXPECT_EQ(TaskRowText::checkboxState(gone), CheckboxState::Canceled);
    EXPECT_EQ(TaskRowText::checkboxLabel(gone), "Let go");
    EXPECT_EQ(TaskRowText::checkboxState(later), CheckboxState::Someday);
    EXPECT_EQ(TaskRowText::checkboxLabel(later), "Someday task");
}

// A row's task done or brought back is told: its box's checked state, its
// name (which says "completed"), and, where the row holds the keyboard (or
// held it until the selection moved on), an announcement of it, since the
// row may leave the page before a screen reader reads it. A row done
// elsewhere announces nothing.
TEST(TaskRow, ItsCompletionIsToldAndHeardWhereTheKeyboardIs)
{
    PlainRows rows;
    const WendrilTask open = task("t", "Call the bank");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The window owns the rows.
    TaskRowView* row = rows.row(open).release();
    TaskRowView* other = rows.row(task("u", "Water the plants")).release();
    // release() ended the smart pointer's ownership, so the parent is the one that deletes the
    // row. With both in charge it would be deleted twice.
    row->setParent(&window);
    other->setParent(&window);
    column->addWidget(row);
    column->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    row->setFocus();
    ASSERT_TRUE(row->hasFocus());
    // Opened after the focus is set, so the log holds only what the task changes below cause.
    // State changes have to be asked for when the log is made.
    wendril::test::AccessibleEventLog events(wendril::test::AccessibleEventLog::Also::StateChanges);
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row);
    ASSERT_TRUE(read);
    QAccessibleInterface* box = nullptr;
    // The checkbox is painted by the row and reached through the row's accessible children, so it
    // is looked up by role rather than by a fixed index.
    for (int i = 0; i < read->childCount(); ++i)
        if (read->child(i)->role() == QAccessible::CheckBox)
            box = read->child(i);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->state().checked);

    // The new task has the same id, which makes this a change of the shown task and not a row
    // reused for another one.
    row->setTask(completed(open, utc(2026, 3, 10, 8, 0, 0)));
    EXPECT_TRUE(box->state().checked);
    // Counts the events that say the checked state changed and carry the label of the task as it
    // is now. After the completion that label is "Completed, tap to uncomplete", so an event sent
    // under the old name would not count.
    const auto toldBox = [&] {
        int told = 0;
        for (const auto& entry : events.entries())
            told += entry.type == QAccessible::StateChanged && entry.changed.checked && entry.name == TaskRowText::checkboxLabel(row->task());
        return told;
    };
    EXPECT_EQ(toldBox(), 1);
    EXPECT_EQ(rows.design.announcements, QStringList{"Call the bank, completed"});
    // This row never held the keyboard, so its completion must leave the list of announcements as
    // it was.
    other->setTask(completed(other->task(), utc(2026, 3, 10, 8, 0, 0)));
    EXPECT_EQ(rows.design.announcements, QStringList{"Call the bank, completed"});
    // The keyboard moved on to the next row with the selection before the
    // change came back: still heard.
    other->setFocus();
    ASSERT_TRUE(other->hasFocus());
    // The announcements add up over the test. Reopening appends the plain title, because the
    // spoken name no longer carries "completed".
    row->setTask(open);
    EXPECT_EQ(rows.design.announcements, (QStringList{"Call the bank, completed", "Call the bank"}));
}

TEST(TaskRow, FlagAndDescriptionFollowTheTaskState)
{
    PlainRows rows;
    WendrilTask bank = inProject(task("t", "Call the bank"), "p-home");
    // 13 March is three days after the fixture's 10 March: "3 days left" on the flag and "due in 3
    // days" when spoken.
    bank.dueAt = utc(2026, 3, 13, 0, 0, 0);
    TaskRowView::Inputs inputs;
    inputs.task = bank;
    inputs.projectName = QStringLiteral("Home");
    auto row = rows.row(inputs);
    ASSERT_TRUE(row->deadlineFlag());
    EXPECT_EQ(row->deadlineFlag()->text, "3 days left");
    EXPECT_FALSE(row->deadlineFlag()->overdue);
    EXPECT_EQ(row->accessibilityDescription(), "Call the bank, due in 3 days, in Home");
    EXPECT_EQ(row->accessibilityHint(), "Double-click to open");

    WendrilTask late = bank;
    late.dueAt = utc(2026, 3, 9, 0, 0, 0);
    // setTask replaces only the task. The project name from the inputs stays, which is why "in
    // Home" is still spoken in the descriptions that follow.
    row->setTask(late);
    EXPECT_EQ(row->deadlineFlag()->text, "1 day ago");
    EXPECT_TRUE(row->deadlineFlag()->overdue);
    EXPECT_EQ(row->accessibilityDescription(), "Call the bank, overdue, in Home");

    // In a narrow column the title keeps room to be read; the deadline's
    // words give way to the flag alone, which the wide row keeps.
    row->resize(400, row->sizeHint().height());
    // The flag's own mark is 14 wide, so any width beyond that belongs to the words. At 400 the
    // words fit; at 150 the flag must shrink to exactly 14 while the title keeps at least 40 and
    // does not run under it.
    const double wideFlag = row->flagRect().width();
    EXPECT_GT(wideFlag, 14);
    row->resize(150, row->sizeHint().height());
    EXPECT_GE(row->titleRect().width(), 40);
    EXPECT_EQ(row->flagRect().width(), 14);
    EXPECT_LE(row->titleRect().right(), row->flagRect().left());

    // The deadline of 9 March is still on the task, but completion outranks it: no flag, no
    // "overdue", and no hint to open.
    row->setTask(completed(late, utc(2026, 3, 10, 8, 0, 0)));
    EXPECT_FALSE(row->deadlineFlag()) << "a completed task shows no flag";
    EXPECT_EQ(row->accessibilityDescription(), "Call the bank, completed, in Home");
    EXPECT_EQ(row->accessibilityHint(), "");

    // Copied from the late task, so its day has passed as well. Being let go takes away only the
    // alarm: the flag remains without counting as overdue, and the spoken state is "let go".
    WendrilTask gone = late;
    gone.canceled = true;
    row->setTask(gone);
    ASSERT_TRUE(row->deadlineFlag()) << "a let-go task keeps its flag";
    EXPECT_FALSE(row->deadlineFlag()->overdue);
    EXPECT_EQ(row->accessibilityDescription(), "Call the bank, let go, in Home");

    // Fixes the order of the spoken parts: title without markers, markers, goal, planned day,
    // home. 12 March is two days from the active day, and with no project name given the folder
    // names the home.
    WendrilTask marked = inProject(task("m", "Ring about the roof #call @Ann"), "p-home");
    marked.plannedAt = utc(2026, 3, 12, 9, 0, 0);
    TaskRowView::Inputs more;
    more.task = marked;
    more.folderName = QStringLiteral("Life");
    more.focusGoalTitle = QStringLiteral("Fix the house");
    auto chips = rows.row(more);
    EXPECT_EQ(chips->accessibilityDescription(),
        "Ring about the roof, #call, @Ann, serves Fix the house, scheduled in 2 days, in Life");
}

// What a screen reader hears for a row: the state, the deadline counted
// from the active day (10 March here) and where the task lives, each part
// only where it applies.
TEST(TaskRow, TheSpokenRowTellsTheStateTheDeadlineAndTheHome)
{
    PlainRows rows;
    // Each case changes the task, the inputs or both just before the row is built, so nothing
    // carries over from one case to the next.
    struct Case {
        const char* name;
        std::function<void(WendrilTask&, TaskRowView::Inputs&)> set;
        const char* heard;
    };
    const Case cases[] = {
        {"due today", [](WendrilTask& t, auto&) { t.dueAt = utc(2026, 3, 10, 0, 0, 0); }, "Call the bank, due today"},
        {"due tomorrow", [](WendrilTask& t, auto&) { t.dueAt = utc(2026, 3, 11, 0, 0, 0); },
            "Call the bank, due in 1 day"},
        {"due in two days", [](WendrilTask& t, auto&) { t.dueAt = utc(2026, 3, 12, 0, 0, 0); },
            "Call the bank, due in 2 days"},
        {"in Someday", [](WendrilTask& t, auto&) { t.someday = true; }, "Call the bank, someday"},
        {"an empty project name gives way to the pillar",
            [](WendrilTask&, TaskRowView::Inputs& in) {
                in.projectName = QString();
                in.folderName = QStringLiteral("Life");
            },
            "Call the bank, in Life"},
        {"no names", [](WendrilTask&, auto&) {}, "Call the bank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskRowView::Inputs inputs;
        // The task has a project id, but the row speaks only names handed in through the inputs.
        // That is why the case without names ends after the title.
        inputs.task = inProject(task("t", "Call the bank"), "p-home");
        c.set(inputs.task, inputs);
        auto row = rows.row(inputs);
        // Read through the accessible interface rather than from the row's own method, so the test
        // covers what a screen reader is given.
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(row.get());
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->text(QAccessible::Name), c.heard);
    }
}

// The deadline's flag the day before, on and after today, read where the
// row draws it: red only once the day has gone.
TEST(TaskRow, TheDeadlineFlagTurnsRedOnlyAfterItsDay)
{
    PlainRows rows;
    const ThemePalette& palette = rows.design.context.palette();
    // The order matters: the pixel check answers with an index into this list, 0 for red and 1 for
    // the quiet colour.
    const std::vector<QColor> colours{
        rows.design.context.color(palette.accentDanger), rows.design.context.color(palette.textSecondary)};
    struct Case {
        const char* name;
        QDateTime due;
        bool overdue;
    };
    const Case cases[] = {{"yesterday", utc(2026, 3, 9, 0, 0, 0), true}, {"today", utc(2026, 3, 10, 0, 0, 0), false},
        {"tomorrow", utc(2026, 3, 11, 0, 0, 0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WendrilTask t = task("t", "Call the bank");
        t.dueAt = c.due;
        auto row = rows.row(t);
        ASSERT_TRUE(row->deadlineFlag());
        EXPECT_EQ(row->deadlineFlag()->overdue, c.overdue);
        const QImage drawn = row->grab().toImage();
        const QRectF flag = row->flagRect();
        // Limited to the 14 units of the flag's mark. The words beside it have their own red,
        // which would confuse the answer.
        EXPECT_EQ(drawnIn(drawn, QRect(flag.topLeft().toPoint(), QSize(14, int(flag.height()))), colours), c.overdue ? 0 : 1)
            << "0: red, 1: quiet";
        // Its words: dangerText once overdue, else as quiet as the flag.
        const std::vector<QColor> words{rows.design.context.color(palette.dangerText),
            rows.design.context.color(palette.accentDanger), rows.design.context.color(palette.textSecondary)};
        // The words begin after the 14 of the mark and a gap of 2, so 16 is taken off the left.
        // toAlignedRect then grows to whole pixels so that edge pixels are not lost.
        const QRect text = flag.adjusted(14 + 2, 0, 0, 0).toAlignedRect();
        // Index 1, the flag's own red, is never an accepted answer here. It is in the list so that
        // words drawn in the wrong red are told apart from words in dangerText.
        EXPECT_EQ(drawnIn(drawn, text, words), c.overdue ? 0 : 2) << "0: danger text, 2: quiet";
    }
}

TEST(TaskRow, HeightAndSecondLine)
{
    PlainRows rows;
    TaskRowView::Inputs inputs;
    inputs.task = task("inbox");
    inputs.configuration.height = TaskRowHeight::Md;
    auto nameless = rows.row(inputs);
    // The Md height is a request. The row grows from 32 to 40 only when there is a second line to
    // show; with neither name it stays 32.
    EXPECT_FALSE(nameless->isMdHeight()) << "no names, no second line";
    EXPECT_EQ(nameless->height(), 32);
    // A task without a home is named as being in the Inbox, and says so.
    inputs.folderName = QStringLiteral("Inbox");
    auto inbox = rows.row(inputs);
    EXPECT_TRUE(inbox->isMdHeight());
    EXPECT_EQ(inbox->height(), 40);
    EXPECT_EQ(inbox->secondLineText(), "Inbox");

    inputs.projectName = QStringLiteral("Home");
    inputs.folderName = QStringLiteral("Life");

    // The same inputs are changed step by step, so this row still has the Md height from above
    // together with the two new names.
    inputs.task = inProject(task("filed"), "p-home");
    auto filed = rows.row(inputs);
    EXPECT_TRUE(filed->isMdHeight());
    EXPECT_EQ(filed->height(), 40);
    EXPECT_EQ(filed->secondLineText(), "Home / Life");

    // With the project alone asked for and no project name, the folder "Life" is not used instead.
    // The second line is empty, and the row falls back to 32.
    inputs.configuration.mdShowProjectOnly = true;
    inputs.projectName.reset();
    auto projectOnly = rows.row(inputs);
    EXPECT_FALSE(projectOnly->isMdHeight());
    EXPECT_EQ(projectOnly->height(), 32);
}

TEST(TaskRow, ScheduleBadgeOrDayMarker)
{
    PlainRows rows;
    WendrilTask planned = task("p", "Water the plants");
    planned.plannedAt = utc(2026, 3, 12, 9, 0, 0);
    auto badged = rows.row(planned);
    ASSERT_TRUE(badged->scheduleBadge());
    // A badge object alone is not enough: it must also have something to indicate for the planned
    // day.
    EXPECT_NE(badged->scheduleBadge()->indicator().kind, pickers::BadgeIndicator::Kind::None);
    EXPECT_GT(badged->titleRect().left(), badged->scheduleBadge()->geometry().right()) << "the title follows the badge";
    TaskRowView::Inputs marked;
    marked.task = planned;
    marked.dayMarker = QStringLiteral("Thu");
    EXPECT_FALSE(rows.row(marked)->scheduleBadge()) << "a day marker stands in place of the badge";
    EXPECT_FALSE(rows.row(task("plain"))->scheduleBadge()) << "nothing to show, no badge";
}

TEST(TaskRow, ChipsShowThreeAndCountTheRest)
{
    PlainRows rows;
    auto row = rows.row(task("t", "Plan #call #buy #read @Ann @Bo"));
    // The list holds every marker of the title, five here, although only three are drawn. Code
    // that walks it must expect empty rectangles from the fourth on.
    const std::vector<MarkerChip> chips = row->markerChips();
    ASSERT_EQ(chips.size(), 5u);
    EXPECT_EQ(chipLabel(chips[0]), "#call");
    EXPECT_EQ(chipLabel(chips[3]), "@Ann");
    // Three of the five are shown, which leaves "+2". At exactly three there is no rest, and the
    // text is empty rather than "+0".
    EXPECT_EQ(moreChipsText(qsizetype(chips.size())), "+2");
    EXPECT_EQ(moreChipsText(3), "");
    // Index 2 is the last chip that is drawn and so the last with an area to click.
    EXPECT_FALSE(row->chipRect(2).isEmpty());
    EXPECT_TRUE(row->chipRect(3).isEmpty()) << "the fourth chip is only counted";
    EXPECT_EQ(chipLabel(MarkerChip{MarkerChip::Kind::Waiting, "Ann"}), QStringLiteral("Waiting \u00B7 Ann"));
    EXPECT_EQ(chipLabel(MarkerChip{MarkerChip::Kind::FollowUp, "Ann"}), QStringLiteral("Follow up \u00B7 Ann"));
}

TEST(TaskRow, WithoutTheStateItDragsItsOwnIdAndTitle)
{
    PlainRows rows;
    TaskRowView::Inputs inputs;
    inputs.task = task("solo", "Water the plants #errand");
    inputs.isSelected = true;
    auto row = rows.row(inputs);
    QString carried;
    QString text;
    // The hook is given the prepared drag, so the payload can be read here and no drag has to be
    // carried out on the screen.
    row->runDrag = [&](QDrag& drag) {
        carried = drag.mimeData()->text();
        text = row->dragLabel();
    };
    dragFrom(row.get(), row->titleRect().center());
    // What travels is the id, for the place it is dropped on; the title without its markers is
    // only the label beside the pointer.
    EXPECT_EQ(carried, "solo");
    EXPECT_EQ(text, "Water the plants");
}

TEST(TaskRow, RestoreMarkTakesTheLeadingPlace)
{
    PlainRows rows;
    int restored = 0;
    int toggled = 0;
    int taps = 0;
    TaskRowView::Inputs inputs;
    WendrilTask note = task("n", "Ideas");
    // A note has no checkbox, yet with a restore handler the leading place is in use and takes the
    // click.
    note.taskType = 0;
    inputs.task = note;
    inputs.onRestore = [&] { ++restored; };
    inputs.onToggle = [&] { ++toggled; };
    inputs.onTap = [&](Qt::KeyboardModifiers) { ++taps; };
    auto row = rows.row(inputs);
    row->show();
    // One click must reach exactly one handler. Were it passed on to the row as well, restoring
    // would also select.
    QTest::mouseClick(row.get(), Qt::LeftButton, Qt::NoModifier, row->leadingRect().center().toPoint());
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(toggled, 0);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(row->accessibilityActionNames(), QStringList{"Restore"});
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row.get());
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::RadioButton);
    // The second way to the same handler, by name and without a pointer, which brings the count
    // from 1 to 2.
    accessible->actionInterface()->doAction("Restore");
    EXPECT_EQ(restored, 2);
}

// A row is a button: its press, first of its actions, does what a click on
// the row does, with no keys held.
TEST(TaskRow, ItsPressActionDoesWhatAClickDoes)
{
    PlainRows rows;
    std::vector<Qt::KeyboardModifiers> taps;
    int restored = 0;
    TaskRowView::Inputs inputs;
    inputs.task = task("t", "Book the dentist");
    inputs.onRestore = [&] { ++restored; };
    inputs.onTap = [&](Qt::KeyboardModifiers modifiers) { taps.push_back(modifiers); };
    auto row = rows.row(inputs);
    row->show();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(row.get());
    ASSERT_TRUE(read && read->actionInterface());
    EXPECT_EQ(read->role(), QAccessible::RadioButton);
    EXPECT_EQ(read->actionInterface()->actionNames(),
        (QStringList{QAccessibleActionInterface::pressAction(), QStringLiteral("Restore")}));
    // The row has a restore handler too, but its press stays the row's own: one tap without
    // modifiers, and the restore count stays 0.
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps.front(), Qt::NoModifier);
    EXPECT_EQ(restored, 0);
}

TEST(TaskRow, CheckboxClickIsNotARowClick)
{
    PlainRows rows;
    int toggled = 0;
    std::vector<Qt::KeyboardModifiers> taps;
    TaskRowView::Inputs inputs;
    inputs.task = task("t", "Book the dentist");
    inputs.onToggle = [&] { ++toggled; };
    inputs.onTap = [&](Qt::KeyboardModifiers modifiers) { taps.push_back(modifiers); };
    auto row = rows.row(inputs);
    row->show();
    // One unit in from the corner, outside a rounded or circular drawing. The whole leading
    // rectangle takes the click, not only the painted shape.
    QTest::mouseClick(row.get(), Qt::LeftButton, Qt::NoModifier, row->leadingRect().topLeft().toPoint() + QPoint(1, 1));
    EXPECT_EQ(toggled, 1) << "the corners of the box count";
    EXPECT_TRUE(taps.empty());
    // 20 from the right edge and half-way down a row 32 high, far from the title. Shift must
    // arrive unchanged, as it decides how the row is selected.
    QTest::mouseClick(row.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(row->width() - 20, 16));
    ASSERT_EQ(taps.size(), 1u) << "the row's empty space takes clicks";
    EXPECT_EQ(taps.front(), Qt::ShiftModifier);

    WendrilTask note = task("n");
    note.taskType = 0;
    // The same row now shows a note, so the spot that toggled before is ordinary row space. The
    // click there adds a second tap and leaves the toggle count at 1.
    row->setTask(note);
    QTest::mouseClick(row.get(), Qt::LeftButton, Qt::NoModifier, row->leadingRect().center().toPoint());
    EXPECT_EQ(toggled, 1) << "a note has no checkbox";
    EXPECT_EQ(taps.size(), 2u);
}

TEST(TaskRow, CheckboxIsAnAccessibleElementThatPresses)
{
    PlainRows rows;
    int toggled = 0;
    int taps = 0;
    TaskRowView::Inputs inputs;
    inputs.task = task("t", "Book the dentist");
    inputs.onToggle = [&] { ++toggled; };
    inputs.onTap = [&](Qt::KeyboardModifiers) { ++taps; };
    auto row = rows.row(inputs);
    row->show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row.get());
    ASSERT_TRUE(accessible);
    // Searched anew on each call, since a change of task can take the checkbox out of the row's
    // children.
    auto checkbox = [&]() -> QAccessibleInterface* {
        for (int i = 0; i < accessible->childCount(); ++i) {
            if (QAccessibleInterface* child = accessible->child(i); child && child->role() == QAccessible::CheckBox)
                return child;
        }
        return nullptr;
    };
    QAccessibleInterface* box = checkbox();
    ASSERT_TRUE(box);
    // Parent, child and index have to agree with each other, because assistive tools walk the tree
    // in both directions. The checkbox comes last, after any other children.
    EXPECT_EQ(box->parent(), accessible);
    EXPECT_EQ(accessible->indexOfChild(box), accessible->childCount() - 1);
    EXPECT_EQ(box->text(QAccessible::Name), "Mark as complete");
    EXPECT_FALSE(box->state().checked);
    // Accessible rectangles are in screen coordinates, so the centre of the painted box is mapped
    // to the screen before comparing.
    EXPECT_TRUE(box->rect().contains(row->mapToGlobal(row->leadingRect().center().toPoint())));
    ASSERT_TRUE(box->actionInterface());
    EXPECT_EQ(box->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // Pressing the box runs the toggle only; the tap count shows that the row's own press is not
    // set off with it.
    box->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(toggled, 1);
    EXPECT_EQ(taps, 0);

    WendrilTask done = task("t", "Book the dentist");
    done.completed = true;
    row->setTask(done);
    // Compares addresses, not contents. A screen reader that holds this element keeps a valid one
    // while the task behind it changes its state and label.
    EXPECT_EQ(checkbox(), box) << "one element per row, kept";
    EXPECT_TRUE(box->state().checked);
    EXPECT_EQ(box->text(QAccessible::Name), "Completed, tap to uncomplete");

    WendrilTask note = task("n");
    note.taskType = 0;
    row->setTask(note);
    EXPECT_FALSE(checkbox()) << "a note has no checkbox";
}

TEST(TaskRow, HoverFadesUnlessMotionIsReduced)
{
    for (const bool reduce : {true, false}) {
        PlainRows rows(reduce);
        TaskRowView::Inputs inputs;
        inputs.task = task("t");
        inputs.hoverAccessory = new QWidget;
        inputs.hoverAccessory->setFixedSize(40, 16);
        auto row = rows.row(inputs);
        row->show();
        // The enter and leave events are made by hand and delivered directly, so the first fade
        // value can be read right after and the real pointer plays no part.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(row.get(), &enter);
        EXPECT_TRUE(row->isAccessoryShown());
        if (reduce) {
            EXPECT_EQ(row->hoverAmount(), 1) << "at once";
        } else {
            EXPECT_LT(row->hoverAmount(), 1) << "fading";
            // The accessory is there from the start of the fade; only the fill takes time to reach
            // 1.
            EXPECT_TRUE(processEventsUntil([&] { return row->hoverAmount() == 1; }));
        }
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row.get(), &leave);
        EXPECT_FALSE(row->isAccessoryShown());
    }
}

// A row keeps its hover while a menu of its own is open (the menu takes the
// pointer's events, so the row may hear a leave, or none, whatever the
// pointer does); once the menu closes, the hover follows where the pointer
// is: gone with the pointer away, kept with the pointer back on the row.
// Read from the pixels drawn at a spot of the row clear of its text.
TEST(TaskRow, ARowKeepsItsHoverUnderItsMenuAndFollowsThePointerOnceItCloses)
{
    // Reduced motion makes the fill appear and go at once, so a single pixel has one of two
    // colours and no shade in between.
    PlainRows rows(true);
    QWidget window;
    window.resize(500, 120);
    auto row = rows.row(task("t", "Book the dentist"));
    row->setParent(&window);
    row->move(10, 10);
    row->setContextMenuProvider([](QMenu& menu, const WendrilTask&) { menu.addAction("Open"); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint spot(row->width() - 4, row->height() / 2);
    const auto drawn = [&] { return row->grab().toImage().pixelColor(spot); };
    const QPoint away = window.mapToGlobal(QPoint(5, 100));
    // The pointer is put outside the row before the resting colour is taken. Otherwise a pointer
    // that happened to lie there would make resting and hovered the same.
    QTest::mouseMove(&window, QPoint(5, 100));
    const QColor resting = drawn();
    QTest::mouseMove(&window, row->geometry().center());
    ASSERT_TRUE(processEventsUntil([&] { return drawn() != resting; })) << "no hover under the pointer";
    const QColor hovered = drawn();

    for (const bool pointerBack : {false, true}) {
        SCOPED_TRACE(pointerBack ? "the pointer back on the row" : "the pointer away");
        menuclicks::rightClick(row.get());
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::openMenu();
        // The menu hears a move to a point outside itself and the real pointer goes there too, so
        // both sources the row could follow say that the pointer is away.
        QTest::mouseMove(menu, menu->mapFromGlobal(away));
        QCursor::setPos(away);
        // Lets pending events reach the row before it is read; a hover lost a moment later would
        // otherwise go unnoticed.
        design::test::spin(20);
        EXPECT_EQ(drawn(), hovered) << "the row under its open menu keeps its hover";
        if (pointerBack)
            QCursor::setPos(row->mapToGlobal(row->rect().center()));
        // Escape closes the menu without choosing anything and without a click that could itself
        // move the hover.
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); }));
        EXPECT_TRUE(processEventsUntil([&] { return drawn() == (pointerBack ? hovered : resting); }))
            << (pointerBack ? "the hover went with the pointer on the row" : "the row still shows the hover");
        // The colour shows what is painted and this shows what the row believes; both have to
        // follow the pointer.
        EXPECT_EQ(row->isHovered(), pointerBack);
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// The open box's border turns to the accent under the pointer over a tenth
// of a second, the same in the bare box and in the box a row paints; with
// reduced motion it turns at once.
TEST(TaskRow, TheOpenCheckboxBorderEasesToTheAccentUnderThePointer)
{
    struct Case {
        const char* name;
        bool inRow;
        bool reduce;
    };
    for (const Case& c : {Case{"bare box", false, false}, Case{"bare box, reduced motion", false, true},
             Case{"task row", true, false}, Case{"task row, reduced motion", true, true}}) {
        SCOPED_TRACE(c.name);
        PlainRows rows(c.reduce);
        QWidget window;
        window.resize(500, 80);
        std::unique_ptr<TaskRowView> row;
        CheckboxView* box = nullptr;
        QRect boxArea;
        if (c.inRow) {
            row = rows.row(task("t", "Book the dentist"));
            row->setParent(&window);
            row->move(10, 10);
            // The pixels are read from the window's picture, so the row's own rectangle is shifted
            // by the position of the row.
            boxArea = row->leadingRect().toAlignedRect().translated(row->pos());
        } else {
            box = new CheckboxView(rows.design.context, CheckboxState::Unchecked, [] {}, {}, &window);
            box->move(20, 20);
            // The box inside the room the view keeps for its glow.
            boxArea = box->boxRect().translated(box->pos());
        }
        // One reading for both kinds of box, so the steps below are the same whether the box is a
        // widget or painted by a row.
        const auto amount = [&] { return c.inRow ? row->checkboxHoverAmount() : box->hover().amount(); };
        const auto animating = [&] { return c.inRow ? row->isCheckboxHoverAnimating() : box->hover().isAnimating(); };
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, QPoint(5, 70));
        ASSERT_EQ(amount(), 0);
        // The middle of the top edge: on the border line, and clear of the corners, where
        // smoothing would mix the colours.
        const auto borderTop = [&] { return window.grab().toImage().pixelColor(boxArea.center().x(), boxArea.top()); };
        const QColor resting = borderTop();
        const QColor accent = rows.design.context.color(rows.design.context.palette().accentPrimary);

        QTest::mouseMove(&window, boxArea.center());
        std::set<double> steps;
        if (c.reduce) {
            EXPECT_EQ(amount(), 1) << "at once";
        } else {
            // Read directly after the move, before the animation can have finished. A box that
            // jumped to its end would already give 1.
            EXPECT_LT(amount(), 1) << "eased, not switched";
            // Between 0.2 and 0.8 the mixed colour is far enough from both ends to be told from
            // either by a plain comparison.
            ASSERT_TRUE(processEventsUntil([&] { return amount() > 0.2 && amount() < 0.8; }));
            const QColor between = borderTop();
            EXPECT_NE(between, resting) << "on its way to the accent";
            EXPECT_NE(between, accent);
            ASSERT_TRUE(processEventsUntil([&] {
                // A set, because the condition may be asked several times within one frame; equal
                // amounts then count as one step.
                steps.insert(amount());
                return !animating();
            }));
            // 100 ms in frames of 16 ms.
            EXPECT_GE(steps.size(), size_t(100 / FrameAnimationDriver::frameMilliseconds - 1));
            // Whole-number division gives 100 / 16 = 6, so 5 to 8 distinct amounts pass, which
            // leaves room for a missed or an additional frame.
            EXPECT_LE(steps.size(), size_t(100 / FrameAnimationDriver::frameMilliseconds + 2));
        }
        EXPECT_EQ(amount(), 1);
        EXPECT_EQ(borderTop(), accent) << "the border under the pointer";

        QTest::mouseMove(&window, QPoint(5, 70));
        // Leaving is eased as well, so the end is awaited; with reduced motion the amount has to
        // be 0 straight away.
        if (!c.reduce) {
            ASSERT_TRUE(processEventsUntil([&] { return !animating(); }));
        }
        EXPECT_EQ(amount(), 0);
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// --- Rows on the day page: the application's selection ------------------------

class TodayRows : public AppStateFixture {
protected:
    // The base must run first, as it makes the state used here. The visible ids set the order in
    // which a Shift range and a dragged selection run, and deselecting leaves each test with no
    // anchor.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        insertTasks({"r-1", "r-2", "r-3", "r-4"});
        state->selection().setVisibleTaskIds({"r-1", "r-2", "r-3", "r-4"});
        state->selection().deselectTask();
    }
    // The row gets a copy of the stored task as it is at this moment. After a write, a test passes
    // the new copy on with setTask.
    std::unique_ptr<TodayTaskRow> row(const QString& id)
    {
        auto made = std::make_unique<TodayTaskRow>(window::rowContext(*state, design.context), state->selection(),
            state->taskStore(), *stored(id), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        made->resize(480, made->rowHeight());
        made->show();
        return made;
    }
    // 30 from the right edge at half height, in the row's empty space, so neither the checkbox nor
    // a chip catches the click.
    void click(QWidget* row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(row, Qt::LeftButton, modifiers, QPoint(row->width() - 30, row->height() / 2));
    }
    QSet<QString> selected() const { return state->selection().selectedTaskIds(); }

    design::test::Design design;
};

TEST_F(TodayRows, ClicksSelectByTheModifiersHeld)
{
    auto one = row("r-1");
    auto three = row("r-3");
    auto four = row("r-4");
    click(three.get(), Qt::ShiftModifier);
    EXPECT_EQ(selected(), QSet<QString>{"r-3"}) << "without an anchor Shift selects the row alone";
    // A plain click replaces the selection and sets the anchor for the Shift click that follows.
    click(one.get());
    EXPECT_EQ(selected(), QSet<QString>{"r-1"});
    EXPECT_EQ(state->selection().selectedTaskId(), "r-1");
    EXPECT_TRUE(one->isSelected());
    // The range runs from the anchor r-1 to r-3 and takes in r-2, for which no row widget exists
    // here: it comes from the list of visible ids, not from the widgets.
    click(three.get(), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QSet<QString>{"r-1", "r-2", "r-3"}));
    EXPECT_FALSE(state->selection().selectedTaskId()) << "several selected: no single task";
    EXPECT_TRUE(three->isSelected()) << "a member of the selection shows as selected";
    click(four.get(), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QSet<QString>{"r-1", "r-2", "r-3", "r-4"})) << "Ctrl wins over Shift: a toggle";
    // Ctrl on a selected row takes out that row alone and leaves the other three.
    click(one.get(), Qt::ControlModifier);
    EXPECT_EQ(selected(), (QSet<QString>{"r-2", "r-3", "r-4"}));
    EXPECT_FALSE(one->isSelected());
}

TEST_F(TodayRows, CheckboxCompletesAndReopensAsTheUser)
{
    auto shown = row("r-2");
    QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, shown->leadingRect().center().toPoint());
    ASSERT_TRUE(stored("r-2")->completed);
    // Hands the row the completed copy, so the second click starts from a checked box and reopens
    // the task.
    shown->setTask(*stored("r-2"));
    QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, shown->leadingRect().center().toPoint());
    EXPECT_FALSE(stored("r-2")->completed);
    EXPECT_TRUE(selected().isEmpty()) << "the checkbox does not select";
}

// The row's painted box eases as a whole, as the checkbox view does: the
// checkmark fades in with the growing fill and out with the shrinking one,
// rather than switching on or off half-way.
TEST_F(TodayRows, TheCheckboxsNewStateEasesTheWholeBox)
{
    // Reduce motion stills the hover, never the state's ease.
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "motion reduced" : "with motion");
        design.reduceMotion = reduce;
        auto shown = row("r-2");
        const QRect box = shown->leadingRect().toAlignedRect();
        // Grabs the row afresh at each call, so it can be handed to the helper that takes a
        // picture at a given point of the animation.
        const auto image = [&] { return shown->grab().toImage(); };
        const QImage open = image();
        QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, box.center());
        ASSERT_TRUE(stored("r-2")->completed);
        shown->setTask(*stored("r-2"));
        // Two fifths into the ease-out: well on the way, not there.
        const QImage growing = afterAnimationTime(40, image);
        // 120 is past the end of the 100 ms ease, so this picture shows the finished box and
        // serves as the target for the comparisons.
        const QImage checked = afterAnimationTime(120, image);
        // The checkmark: the lightest pixel inside the checked fill.
        const QRect inside = box.adjusted(4, 4, -4, -4);
        QPoint mark = inside.center();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (checked.pixelColor(x, y).lightness() > checked.pixelColor(mark).lightness())
                    mark = QPoint(x, y);
        // Makes the chosen pixel useful: if it looked alike in the open and the checked box, the
        // comparisons below would prove nothing.
        ASSERT_NE(checked.pixelColor(mark), open.pixelColor(mark));
        EXPECT_NE(growing.pixelColor(mark), checked.pixelColor(mark)) << "the checkmark eases in, not switched on";
        EXPECT_NE(growing.pixelColor(mark), open.pixelColor(mark)) << "and is on its way";

        QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, box.center());
        ASSERT_FALSE(stored("r-2")->completed);
        shown->setTask(*stored("r-2"));
        // The same two moments on the way back. The pixel found in the checked picture is used
        // again, as the box has not moved.
        const QImage shrinking = afterAnimationTime(40, image);
        const QImage reopened = afterAnimationTime(120, image);
        EXPECT_NE(shrinking.pixelColor(mark), reopened.pixelColor(mark)) << "the checkmark eases out";
        EXPECT_NE(shrinking.pixelColor(mark), checked.pixelColor(mark));

        // A list's recycled row given another task draws that task's box on the
        // next frame, with no way there from the last task's box.
        WendrilTask done = *stored("r-3");
        done.completed = true;
        shown->setTask(done);
        EXPECT_EQ(image().pixelColor(mark), checked.pixelColor(mark)) << "another task's checked box, at once";
        shown->setTask(*stored("r-4"));
        EXPECT_EQ(image().pixelColor(mark), reopened.pixelColor(mark)) << "another task's open box, at once";
    }
}

// A click on the checkbox over a file that takes no write showed nothing:
// the failure is told in the window, whichever view started the write, and
// the task stays open.
TEST_F(TodayRows, ACheckboxClickThatCannotBeSavedSaysSoInTheWindow)
{
    struct Case {
        const char* name;
        const char* fault;
        QString toast;
    };
    // One fault refuses writes as a whole and is reported as a read-only file; the other aborts
    // only updates of the task table and gets the general message. The wording therefore depends
    // on the kind of failure.
    const Case cases[] = {
        {"ReadOnlyFile", "PRAGMA query_only = 1",
            QStringLiteral("Couldn't save the change: the database file is read-only.")},
        {"FailingWrite",
            "CREATE TEMP TRIGGER full_disk BEFORE UPDATE ON task BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
            QStringLiteral("Couldn't save the change.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(800, 400);
        auto shown = row("r-2");
        shown->setParent(&window);
        shown->show();
        // Declared after the window and destroyed before it, so the window, its parent, does not
        // try to delete an object on the stack.
        design::ToastContainerView toasts(design.context, state->toastManager(), &window);
        window.show();
        // Both faults belong to the connection that runs them: query_only is a setting of the
        // connection, and a TEMP trigger acts only there. They have to be set through the writer
        // to hit the checkbox's write.
        state->db().dbWriter().writeWithoutTransaction(
            [&](Database& db) { db.execute(QString::fromLatin1(c.fault)); });

        // Clicked twice without a new task in between. The second failure has the same text as the
        // first and must still get a toast of its own.
        QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, shown->leadingRect().center().toPoint());
        QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, shown->leadingRect().center().toPoint());

        EXPECT_FALSE(stored("r-2")->completed);
        const std::vector<design::ToastItemView*> items = toasts.items();
        ASSERT_EQ(items.size(), 2u) << "each click says so";
        for (design::ToastItemView* item : items) {
            // Besides the wording, the message must be visible and fit whole in a window 800 wide.
            EXPECT_EQ(item->message()->text(), c.toast);
            EXPECT_TRUE(item->isVisible());
            EXPECT_FALSE(item->message()->isTruncated());
        }

        // Undoes both faults whichever case ran, so the next round can write again. IF EXISTS is
        // needed because the read-only case made no trigger.
        state->db().dbWriter().writeWithoutTransaction([](Database& db) {
            db.execute(QStringLiteral("PRAGMA query_only = 0"));
            db.execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.full_disk"));
        });
        // Loops over a copy, since dismissing changes the manager's own list while it is being
        // walked. Toasts left here would add to the next round's count of 2.
        for (const Toast& toast : std::vector<Toast>(state->toastManager().toasts()))
            state->toastManager().dismiss(toast.id);
        // Takes the row out of the window again, so the unique_ptr is its only owner when both go
        // out of scope.
        shown->setParent(nullptr);
    }
}

TEST_F(TodayRows, DraggingOneOfASelectionCarriesItAll)
{
    // Selected as r-3, r-1, r-2 but carried as r-1, r-2, r-3, one id per line: the payload follows
    // the order on the page, not the order of selecting.
    selectRows({"r-3", "r-1", "r-2"});
    auto dragged = row("r-2");
    QString carried;
    QString label;
    dragged->runDrag = [&](QDrag& drag) {
        carried = drag.mimeData()->text();
        label = dragged->dragLabel();
    };
    dragFrom(dragged.get(), dragged->titleRect().center());
    EXPECT_EQ(carried, "r-1\nr-2\nr-3");
    EXPECT_EQ(label, "3 tasks");

    // r-4 is not part of the selection, so the drag takes it alone and the label is its title
    // instead of a count.
    auto outside = row("r-4");
    outside->runDrag = [&](QDrag& drag) {
        carried = drag.mimeData()->text();
        label = outside->dragLabel();
    };
    dragFrom(outside.get(), outside->titleRect().center());
    EXPECT_EQ(carried, "r-4");
    EXPECT_EQ(label, "Book the dentist");
}

TEST_F(TodayRows, ADueFollowUpOffersItsAnswers)
{
    WendrilTask chase = task("r-5", "Hear back on the quote @Ann");
    insert(chase);
    stores::FollowUpStore& followUps = state->followUpStore();
    // 10 March is the fixture's day, so the follow-up is due at once and its chip reads as a
    // follow-up rather than as waiting.
    followUps.setWaiting("r-5", "Ann", "2026-03-10");
    // The store learns of the entry a little later. A row built before that would miss the
    // follow-up chip.
    ASSERT_TRUE(processEventsUntil([&] { return followUps.dueEntry("r-5").has_value(); }));
    auto shown = row("r-5");
    const std::vector<MarkerChip> chips = shown->markerChips();
    // Ann is named both by the marker in the title and by the follow-up. Only the follow-up chip
    // remains, so index 0 below is the one with the menu.
    ASSERT_EQ(chips.size(), 1u) << "the waited-on person is not repeated";
    EXPECT_EQ(chips[0], (MarkerChip{MarkerChip::Kind::FollowUp, "Ann"}));
    EXPECT_EQ(shown->accessibilityDescription(), "Hear back on the quote, follow up with Ann today");
    // The accessible names are shorter than the menu's words: "Chase again" here is "Chase again
    // in a week" there. Changing one does not change the other.
    EXPECT_EQ(shown->accessibilityActionNames(), (QStringList{"Done", "Chase again", "Take it back", "Let go"}));

    QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, shown->chipRect(0).center().toPoint());
    ASSERT_TRUE(shown->openMenu());
    QStringList items;
    for (QAction* action : shown->openMenu()->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"Done", "Chase again in a week", "Take it back", "Let go"}));
    shown->openMenu()->close();
    EXPECT_TRUE(selected().isEmpty()) << "the chip's click is not the row's";

    // Runs the answer by its accessible name with the menu closed, so the action does not depend
    // on the menu being open.
    QAccessible::queryAccessibleInterface(shown.get())->actionInterface()->doAction("Done");
    EXPECT_TRUE(stored("r-5")->completed);
}

// Each answer of a due follow-up's chip, its menu opened by a click on the
// chip and the answer clicked where it is drawn: what it does to the task
// and to the follow-up.
TEST_F(TodayRows, EveryAnswerOfTheFollowUpChipClickedDoesWhatItSays)
{
    stores::FollowUpStore& followUps = state->followUpStore();
    // True while the follow-up is open, due or not. "Chase again" is told from the others by
    // staying open but no longer being due.
    const auto waits = [&](const QString& id) { return followUps.openByTaskId().contains(id); };
    struct Case {
        const char* item;
        // Gets the stored task and the two states of its follow-up, so an answer that changes only
        // one of the two sides does not pass.
        std::function<bool(const WendrilTask&, bool waiting, bool due)> done;
    };
    const Case cases[] = {
        {"Done", [](const WendrilTask& t, bool waiting, bool) { return t.completed && !waiting; }},
        {"Chase again in a week",
            [](const WendrilTask& t, bool waiting, bool due) { return !t.completed && !t.canceled && waiting && !due; }},
        {"Take it back", [](const WendrilTask& t, bool waiting, bool) { return !t.completed && !t.canceled && !waiting; }},
        {"Let go", [](const WendrilTask& t, bool waiting, bool) { return t.canceled && !waiting; }},
    };
    QStringList uncovered;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each answer gets its own task, f-1 to f-4, because answering uses up the due follow-up.
        const QString id = QStringLiteral("f-%1").arg(++made);
        insert(task(id, "Hear back on the quote"));
        followUps.setWaiting(id, "Ann", "2026-03-10");
        ASSERT_TRUE(processEventsUntil([&] { return followUps.dueEntry(id).has_value(); }));
        auto shown = row(id);
        const auto done = [&] { return c.done(*stored(id), waits(id), followUps.dueEntry(id).has_value()); };
        // The expected result must not hold beforehand, or the check after the click would pass
        // even if the click did nothing.
        ASSERT_FALSE(done()) << "done before the click";
        QTest::mouseClick(shown.get(), Qt::LeftButton, Qt::NoModifier, shown->chipRect(0).center().toPoint());
        QMenu* menu = menuclicks::named(shown->openMenu(), "followUpMenu");
        ASSERT_TRUE(menu);
        // The menu's items are noted once, from the first menu, and each one tried is struck off.
        // An answer added to the menu without a case here stays in the list and fails the last
        // check.
        if (uncovered.isEmpty())
            uncovered = menuclicks::itemPaths(menu);
        ASSERT_TRUE(menuclicks::choose(menu, QString::fromUtf8(c.item))) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        EXPECT_TRUE(processEventsUntil(done));
        EXPECT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); })) << "the menu closes";
        uncovered.removeAll(QString::fromUtf8(c.item));
    }
    EXPECT_EQ(uncovered, QStringList{}) << "answers of the menu without a row";
}

TEST_F(TodayRows, ContextMenuComesFromThePage)
{
    auto shown = row("r-1");
    QString asked;
    // The page fills the menu when it is asked for and receives the task of the row, so it needs
    // no record of which row was clicked.
    shown->setContextMenuProvider([&](QMenu& menu, const WendrilTask& task) {
        asked = task.id;
        menu.addAction("Open");
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 10), shown->mapToGlobal(QPoint(100, 10)));
    QApplication::sendEvent(shown.get(), &event);
    EXPECT_EQ(asked, "r-1");
    // The menu is still open after the event has been handled, so opening it does not block, and
    // the test has to close it.
    ASSERT_TRUE(shown->openMenu());
    shown->openMenu()->close();
}


// A row that moves out from under the resting pointer (the list laid out
// anew under it) loses its hover fill, and the row that moved in under the
// pointer takes it, with the real pointer resting still all the while.
TEST_F(TodayRows, ARowThatMovesFromUnderTheRestingPointerLetsGoOfItsHover)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // Without margins and gaps the rows touch, so after the exchange the second row covers the
    // place the first one had.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    std::unique_ptr<TodayTaskRow> first = row("r-1");
    std::unique_ptr<TodayTaskRow> second = row("r-2");
    first->setParent(&window);
    second->setParent(&window);
    column->addWidget(first.get());
    column->addWidget(second.get());
    // Takes up the spare height below, so the rows stay together at the top and are not spread
    // over the window's 300.
    column->addStretch(1);
    window.resize(480, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(processEventsUntil([&] { return first->isVisible() && second->y() > first->y(); }));
    // Taken in screen coordinates after the layout has settled. It stays fixed for the rest of the
    // test while the rows move beneath it.
    const QPoint resting = first->mapToGlobal(first->rect().center());
    QCursor::setPos(resting);
    ASSERT_TRUE(processEventsUntil([&] { return first->isHovered(); })) << "the pointer rests on the first row";

    // The first row goes below the second: the second now lies under the
    // pointer, which has not moved.
    column->removeWidget(first.get());
    // With the first row taken out, the second has index 0 and the stretch index 1. Inserting at 1
    // puts the first between them, directly below the second.
    column->insertWidget(1, first.get());
    ASSERT_TRUE(processEventsUntil([&] { return first->y() > second->y(); }));
    // Confirms that the pointer has stayed put, so the change of hover can only come from the rows
    // having moved.
    ASSERT_EQ(QCursor::pos(), resting);
    EXPECT_TRUE(processEventsUntil([&] { return !first->isHovered(); })) << "the row that moved away keeps its hover";
    EXPECT_TRUE(processEventsUntil([&] { return second->isHovered(); })) << "the row under the pointer is not hovered";
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
    // The unique_ptrs own the rows, so the window has to give them up before it is destroyed.
    first->setParent(nullptr);
    second->setParent(nullptr);
}

}  // namespace
}  // namespace wendril::test
