/*
 * Drives real row widgets with mouse clicks, synthetic events and accessibility actions, then
 * checks what they report, speak and draw. Ghost task rows and past-day rows hand the chosen
 * action back through callbacks, which the tests collect in vectors. Calendar rows read time from
 * a fixed clock that the test moves, so past and current are settled by numbers written here. View
 * subtitles share one preference store, and the order in which they are built decides which of
 * them count as a first visit. Colours are judged from rendered pixels as well as from accessors.
 */
#include "rows/CalendarEventRowView.h"
#include "rows/GhostTaskRow.h"
#include "rows/PastItsDayRow.h"

#include "pickers/SharedCalendarView.h"
#include "pickers/SchedulePickerView.h"

#include "app/design/ScreenshotPixels.h"
#include "app/rows/RowFixtures.h"
#include "app/state/AppStateFixture.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/ViewSubtitle.h"
#include "models/CalendarEvent.h"
#include "models/TaskHome.h"
#include "models/TaskSuggestion.h"
#include "planning/CarryOverAction.h"
#include "planning/PastItsDay.h"
#include "platform/Clock.h"
#include "platform/MemoryPreferenceStore.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/EmptyState.h"
#include "window/PickerViewSources.h"
#include "window/RowSources.h"

#include <QVariantAnimation>
#include <QMenu>
#include <QAccessible>
#include <QTest>

namespace wendril::test {
namespace {

using namespace rows;
using Style = GhostTaskRow::Style;

// A missing reason and an empty one stay distinct here: leaving the argument out gives nullopt,
// while QString("") gives an engaged but empty optional. The id is the same for each suggestion,
// so rows in a test differ by title and by constructor arguments.
TaskSuggestion suggestion(const QString& title, std::optional<QString> reason = std::nullopt)
{
    TaskSuggestion s;
    s.id = QStringLiteral("s-1");
    s.title = title;
    s.reason = std::move(reason);
    return s;
}

// Flattening the answers to their labels lets one comparison cover wording, order and count
// together.
QStringList labels(const std::vector<GhostTaskRow::Answer>& answers)
{
    QStringList list;
    for (const auto& answer : answers)
        list << answer.label;
    return list;
}

// The first flag selects the long-carry wording. The second gates the refusing answer: without it
// a short carry loses "Drop" and keeps the other four in the same order.
TEST(GhostTaskRow, AnswersByStyle)
{
    EXPECT_EQ(labels(GhostTaskRow::answers(Style::Carry, false, true)),
        (QStringList{"Bring today", "This evening", "Someday", "Done", "Drop"}));
    EXPECT_EQ(labels(GhostTaskRow::answers(Style::Carry, false, false)),
        (QStringList{"Bring today", "This evening", "Someday", "Done"}));
    EXPECT_EQ(labels(GhostTaskRow::answers(Style::Carry, true, true)), (QStringList{"Today", "Someday", "Let go"}));
    EXPECT_EQ(labels(GhostTaskRow::answers(Style::Brief, false, true)), QStringList{"Accept"});
    EXPECT_EQ(labels(GhostTaskRow::answers(Style::Capture, false, true)), QStringList{"Add to inbox"});
    // The box is a shortcut for one answer, chosen by style. A short carry's box means done, a
    // long carry's has no action at all, and a capture's brings the task to today even though its
    // chip reads "Add to inbox".
    EXPECT_EQ(GhostTaskRow::boxAction(Style::Carry, false), CarryOverAction::Done);
    EXPECT_EQ(GhostTaskRow::boxAction(Style::Carry, true), std::nullopt);
    EXPECT_EQ(GhostTaskRow::boxAction(Style::Capture, false), CarryOverAction::BringToday);
    EXPECT_EQ(GhostTaskRow::boxLabel(Style::Brief, false), "Accept suggestion");
}

TEST(GhostTaskRow, ReceiptsAndSpokenLabels)
{
    design::test::Design design;
    const auto none = [](CarryOverAction) {};
    // An engaged but empty reason must not produce a second line or a receipt. The spoken text
    // still ends in the space that would have come before the reason.
    GhostTaskRow plain(design.context, suggestion("Buy stamps", QString("")), Style::Capture, std::nullopt, true,
        std::nullopt, none, [] {});
    EXPECT_FALSE(plain.receipt());
    EXPECT_EQ(plain.accessibilityText(), "Suggested: Buy stamps. ");
    EXPECT_GE(plain.minimumHeight(), 40);
    // With no reason the goal sentence follows directly, so the two spaces are expected:
    // "Suggested: Run 5k. " and then " Serves goal: Marathon.".
    GhostTaskRow goal(design.context, suggestion("Run 5k"), Style::Brief, std::nullopt, true, QString("Marathon"), none, [] {});
    EXPECT_EQ(goal.accessibilityText(), "Suggested: Run 5k.  Serves goal: Marathon.");
    // The suggestion has both a reason and a carry of 4 days, so the two compete for the one line
    // and the count has to win.
    GhostTaskRow carried(design.context, suggestion("File taxes", QString("From Monday")), Style::Carry, 4, false,
        std::nullopt, none, [] {});
    EXPECT_EQ(carried.receipt(), "Carried 4 days") << "never the reason";

    // A brief's reason is its second line, quiet; a long carry's count is
    // one step louder.
    GhostTaskRow brief(design.context, suggestion("Run 5k", QString("Race in two weeks")), Style::Brief, std::nullopt,
        true, std::nullopt, none, [] {});
    EXPECT_EQ(brief.accessibilityText(), "Suggested: Run 5k. Race in two weeks");
    const ThemePalette& palette = design.context.palette();
    const std::vector<QColor> tones{design.context.color(palette.textTertiary), design.context.color(palette.textSecondary)};
    // Finds the label by its exact text, renders it alone and returns the index of the tone it is
    // drawn in. The index refers to the order of the tones vector, so reordering that vector
    // changes what 0 and 1 mean below. The row is sized first so that the label has been laid out
    // before it is grabbed.
    const auto secondLineTone = [&](GhostTaskRow& ghost, const QString& words) {
        ghost.resize(600, ghost.minimumHeight());
        for (design::ElidedLabel* label : ghost.findChildren<design::ElidedLabel*>()) {
            if (label->text() == words) {
                const QImage drawn = label->grab().toImage();
                return drawnIn(drawn, drawn.rect(), tones);
            }
        }
        return -1;
    };
    EXPECT_EQ(secondLineTone(brief, "Race in two weeks"), 0) << "0 tertiary, 1 secondary, -1 not shown";
    EXPECT_EQ(secondLineTone(carried, "Carried 4 days"), 1) << "0 tertiary, 1 secondary, -1 not shown";
}

TEST(GhostTaskRow, HoverShowsTheAnswersAndEachGoesToTheOwner)
{
    design::test::Design design;
    std::vector<CarryOverAction> answers;
    int declined = 0;
    // Answers and dismissal arrive through separate callbacks, so a dismissal shows up in the
    // counter and not among the answers.
    GhostTaskRow row(design.context, suggestion("Call mum"), Style::Carry, std::nullopt, false, std::nullopt,
        [&](CarryOverAction action) { answers.push_back(action); }, [&] { ++declined; });
    row.resize(600, 40);
    row.show();
    EXPECT_EQ(row.answersOpacity(), 0) << "no chips without hover";
    // The box works before any hover, while the chips are still at opacity 0.
    QTest::mouseClick(row.box(), Qt::LeftButton);
    EXPECT_EQ(answers, std::vector<CarryOverAction>{CarryOverAction::Done});
    // The enter event is sent straight to the row, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    EXPECT_EQ(row.answersOpacity(), 1) << "reduce motion: at once";
    // Four chips rather than five, because the row was built with the flag that withholds "Drop".
    // Index 1 is therefore "This evening", as in the list for a short carry.
    ASSERT_EQ(row.chipButtons().size(), 4);
    QTest::mouseClick(row.chipButtons()[1], Qt::LeftButton);
    EXPECT_EQ(answers.back(), CarryOverAction::ThisEvening);
    ASSERT_TRUE(row.dismissButton());
    EXPECT_EQ(row.dismissButton()->accessibleName(), "Dismiss suggestion");
    EXPECT_EQ(row.dismissButton()->toolTip(), "Dismiss \u2014 won't be suggested again");
    QTest::mouseClick(row.dismissButton(), Qt::LeftButton);
    EXPECT_EQ(declined, 1);

    GhostTaskRow longCarry(design.context, suggestion("File taxes"), Style::Carry, 5, false, std::nullopt,
        [&](CarryOverAction action) { answers.push_back(action); }, [&] { ++declined; });
    longCarry.show();
    EXPECT_FALSE(longCarry.dismissButton());
    EXPECT_FALSE(longCarry.box()->isEnabled()) << "a long carry's box takes no clicks";
    const auto boxHidden = [](GhostTaskRow& ghost) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(ghost.box());
        return box && box->state().invisible;
    };
    EXPECT_TRUE(boxHidden(longCarry)) << "a screen reader does not meet a box that does nothing";
    EXPECT_FALSE(boxHidden(row));
    // The spoken actions follow the long-carry answers. "Let go" is absent because this row is
    // also built with the refusing answer withheld. The action runs here without any hover.
    EXPECT_EQ(design::accessibilityActionNames(&longCarry), (QStringList{"Today", "Someday"}));
    EXPECT_TRUE(design::runAccessibilityAction(&longCarry, "Someday"));
    EXPECT_EQ(answers.back(), CarryOverAction::Someday);
}

TEST(CalendarEventRow, CurrentPulsesPastDimsAndAClickOpensTheLink)
{
    design::test::Design design;
    // 9:30 lies inside the event's 9:00 to 10:00, which makes the row current.
    FixedClock clock(utc(2026, 3, 10, 9, 30, 0));
    CalendarEvent event;
    event.id = "e";
    event.summary = QStringLiteral("Stand-up");
    event.startAt = utc(2026, 3, 10, 9, 0, 0);
    event.endAt = utc(2026, 3, 10, 10, 0, 0);
    // Both links are set so that the click has to choose: the conference address wins over the
    // calendar page.
    event.conferenceUrl = QStringLiteral("https://meet.example/abc");
    event.htmlLink = QStringLiteral("https://cal.example/e");
    event.eventType = QStringLiteral("focusTime");
    CalendarEventRowView row(design.context, clock, [] { return englishUtc(); }, event);
    QList<QUrl> opened;
    // Replacing the opener records the address instead of handing it to the desktop.
    row.openUrl = [&](const QUrl& url) { opened << url; };
    row.resize(400, 28);
    row.show();
    EXPECT_TRUE(row.isCurrent());
    EXPECT_TRUE(row.isPulsing());
    EXPECT_FALSE(row.isPast());
    // It swells 1.2 s, eased, and comes back 1.2 s, eased again.
    QVariantAnimation* breath = row.pulseAnimation();
    ASSERT_TRUE(breath);
    EXPECT_EQ(breath->duration(), 2 * CalendarEventRowView::breathMilliseconds);
    // The samples follow a sine ease in and out. At 300 ms a quarter of the 1200 ms rise has
    // passed, and (1 - cos(45°)) / 2 is about 0.146; at 600 ms it is 0.5. The fall mirrors it, so
    // 1800 ms gives 0.5 again. 2399 ms is the last millisecond inside the 2400 ms cycle.
    for (const auto& [ms, amount] : {std::pair{0, 0.0}, std::pair{300, 0.146}, std::pair{600, 0.5},
             std::pair{1200, 1.0}, std::pair{1800, 0.5}, std::pair{2399, 0.0}}) {
        breath->setCurrentTime(ms);
        EXPECT_NEAR(row.pulseAmount(), amount, 0.01) << ms << " ms";
    }
    // The accent colour comes from the focusTime type.
    EXPECT_EQ(row.titleColor(), design.context.color(design.context.palette().accentPrimary));
    EXPECT_EQ(row.dotColor(), QColor(66, 133, 244));
    QTest::mouseClick(&row, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://meet.example/abc")});

    // One second past the end is enough to count as over. A new row is built because pulsing is
    // judged as the row comes on screen.
    clock.set(utc(2026, 3, 10, 10, 0, 1));
    CalendarEventRowView later(design.context, clock, [] { return englishUtc(); }, event);
    later.show();
    EXPECT_TRUE(later.isPast());
    EXPECT_FALSE(later.isPulsing()) << "not current when it came on screen";
}

// The row as drawn: the title in its tone's colour, and the whole line of an
// event that is over at 0.4 of its full strength, read from the dot's pixel
// against the ground.
TEST(CalendarEventRow, ThePastLineIsDrawnAtFourTenthsAndTheTitleInItsTone)
{
    design::test::Design design;
    // Noon is before the 14:00 start, so the rows in the loop are neither past nor current and the
    // title tone depends on the kind of event alone.
    FixedClock clock(utc(2026, 3, 10, 12, 0, 0));
    CalendarEvent event;
    event.id = "e";
    event.startAt = utc(2026, 3, 10, 14, 0, 0);
    event.endAt = utc(2026, 3, 10, 15, 0, 0);
    // Each title read, in both schemes, against every ink a title could
    // take: the danger ink too, which an out-of-office title is not in.
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        const ThemePalette& palette = design.context.palette();
        const QColor ground = design.context.color(palette.bgPrimary);
        const struct {
            const char* name;
            const char* summary;
            std::optional<QString> type;
            // An index into the inks vector below, so the two must be kept in the same order. The
            // out-of-office case has no event type: its tone has to come from the summary text.
            int ink;  // of the four below
        } tones[] = {
            {"plain", "Design sync", std::nullopt, 0},
            {"focus", "Deep work", QStringLiteral("focusTime"), 1},
            {"out of office", "OOO dentist", std::nullopt, 2},
        };
        // Each ink is laid over the ground first, because the row is rendered over that same
        // ground and the comparison is between finished pixels.
        const std::vector<QColor> inks{over(design.context.color(palette.textSecondary), ground),
            over(design.context.color(palette.accentPrimary), ground), over(design.context.color(palette.warningText), ground),
            over(design.context.color(palette.dangerText), ground)};
        for (const auto& tone : tones) {
            SCOPED_TRACE(tone.name);
            event.summary = QString::fromUtf8(tone.summary);
            event.eventType = tone.type;
            CalendarEventRowView row(design.context, clock, [] { return englishUtc(); }, event);
            row.resize(400, 28);
            const QImage image = drawnOver(&row, ground);
            // The title starts after the dot, the 110-point time column and their gaps.
            EXPECT_EQ(drawnIn(image, QRect(6 + 8 + 110 + 8, 0, 120, 28), inks), tone.ink);
        }
    }
    // The loop ends in the dark scheme, so light is set again before the ground is read for the
    // strength measurement.
    design.context.setScheme(design::ColorScheme::Light);
    const QColor ground = design.context.color(design.context.palette().bgPrimary);
    // The dot's centre, at full strength and once the event is over.
    event.summary = QStringLiteral("Design sync");
    event.eventType.reset();
    const QColor dot(66, 133, 244);
    // The event runs from 14:00 to 15:00, so 12:00 is before it and 16:00 after it.
    for (const auto& [at, strength] : {std::pair{utc(2026, 3, 10, 12, 0, 0), 1.0}, std::pair{utc(2026, 3, 10, 16, 0, 0), 0.4}}) {
        clock.set(at);
        CalendarEventRowView row(design.context, clock, [] { return englishUtc(); }, event);
        row.resize(400, 28);
        // (3, 14) is the middle of the 6 wide dot in a row 28 high.
        const QColor drawn = drawnOver(&row, ground).pixelColor(3, 14);
        // Strength is how far the pixel has moved from ground to dot, as a share of the whole
        // distance. On a white ground, for example, red spans 255 - 66 = 189, so a drawn value of
        // 179 gives 76 / 189, about 0.40. Green spans a shorter 122 there, so one level of
        // rounding weighs more and its tolerance is wider.
        EXPECT_NEAR(double(ground.red() - drawn.red()) / (ground.red() - dot.red()), strength, 0.03);
        EXPECT_NEAR(double(ground.green() - drawn.green()) / (ground.green() - dot.green()), strength, 0.05);
    }
}

// The identities already seen live under one preference key as a sorted, comma-separated list.
// Each subtitle built here reads and extends that list, so the steps below depend on their order.
TEST(ViewSubtitleTest, SeenOnceThenOnTitleHover)
{
    design::test::Design design;
    MemoryPreferenceStore preferences;
    {
        design::ViewSubtitle inbox(design.context, preferences, "New tasks land here.", "inbox");
        EXPECT_TRUE(inbox.isFirstVisit());
        EXPECT_EQ(inbox.opacity(), 1);
        inbox.show();
        EXPECT_TRUE(inbox.isFirstVisit()) << "back on screen with the same identity: still the first visit";
    }
    EXPECT_EQ(preferences.string(design::ViewSubtitle::key), "inbox");
    design::ViewSubtitle all(design.context, preferences, "Everything.", "all");
    // Building the subtitle is enough to record it, since this one is not shown. The list is
    // sorted rather than appended to: "all" comes second but is stored first.
    EXPECT_EQ(preferences.string(design::ViewSubtitle::key), "all,inbox");
    design::ViewSubtitle again(design.context, preferences, "New tasks land here.", "inbox");
    EXPECT_FALSE(again.isFirstVisit());
    EXPECT_EQ(again.opacity(), 0);
    // A fade of 0.15 s, ease-out, each way: reduce motion (on here) keeps it.
    again.setTitleHovered(true);
    ASSERT_TRUE(again.hoverFade()) << "no fade under reduce motion";
    EXPECT_EQ(again.hoverFade()->duration(), 150);
    EXPECT_EQ(again.hoverFade()->easingCurve().type(), QEasingCurve::OutQuad);
    EXPECT_TRUE(processEventsUntil([&] { return again.opacity() == 1; }));
    again.setTitleHovered(false);
    ASSERT_TRUE(again.hoverFade());
    // Checked right after the pointer leaves, before events are processed, so a jump straight to 0
    // would fail here.
    EXPECT_GT(again.opacity(), 0) << "fades out";
    EXPECT_TRUE(processEventsUntil([&] { return again.opacity() == 0; }));
    EXPECT_EQ(preferences.string(design::ViewSubtitle::key), "all,inbox");

    // Empty entries in a stored list are skipped on reading and dropped at the next write:
    // ",,inbox,," plus "trash" becomes "inbox,trash".
    preferences.setValue(design::ViewSubtitle::key, ",,inbox,,");
    design::ViewSubtitle messy(design.context, preferences, "New tasks land here.", "inbox");
    EXPECT_FALSE(messy.isFirstVisit());
    design::ViewSubtitle trash(design.context, preferences, "Deleted.", "trash");
    EXPECT_EQ(preferences.string(design::ViewSubtitle::key), "inbox,trash");
    // An empty identity is not written either, which is why the stored list is unchanged
    // afterwards.
    design::ViewSubtitle nameless(design.context, preferences, "Something.", "");
    EXPECT_TRUE(nameless.isFirstVisit()) << "the empty key is never found";
    EXPECT_EQ(preferences.string(design::ViewSubtitle::key), "inbox,trash");

    // This design context has reduce motion off. The store is the same one, so "inbox" is already
    // seen and the subtitle starts hidden, ready to fade in.
    design::test::Design moving(false);
    design::ViewSubtitle fading(moving.context, preferences, "New tasks land here.", "inbox");
    fading.setTitleHovered(true);
    EXPECT_LT(fading.opacity(), 1) << "fades in";
    EXPECT_TRUE(processEventsUntil([&] { return fading.opacity() == 1; }));
}

// Adds a design context to the app state fixture, since the row needs both. A row local to the
// test body is destroyed before either of them.
class PastItsDayRows : public AppStateFixture {
protected:
    design::test::Design design;
};

// Chips and menu items report through different handlers, kept in separate vectors so that a
// choice sent down the wrong path is noticed.
TEST_F(PastItsDayRows, ChipsMenuAndActionsReportToTheHost)
{
    insertTasks({"p-1"});
    std::vector<PastItsDay::Action> chips;
    std::vector<PastItsDay::Action> menus;
    PastItsDayRow row(window::rowContext(*state, design.context), window::datePickerSources(*state),
        *stored("p-1"), std::nullopt, std::nullopt, false,
        {{}, [&](PastItsDay::Action a) { chips.push_back(a); }, [&](PastItsDay::Action a) { menus.push_back(a); }}, 3);
    row.resize(600, row.rowHeight());
    row.show();
    // A count of 1 adds no suffix; from 2 on, each real entry carries the number. The "-" stands
    // for the separator and stays bare.
    EXPECT_EQ(PastItsDayRow::menuItems(*stored("p-1"), 1),
        (QStringList{"New Day\u2026", "Add to Today", "Move to Someday", "-", "Let Go"}));
    EXPECT_EQ(PastItsDayRow::menuItems(*stored("p-1"), 2).front(), "New Day\u2026 (2)") << "counted from two";
    EXPECT_EQ(PastItsDayRow::menuItems(*stored("p-1"), 3),
        (QStringList{"New Day\u2026 (3)", "Add to Today (3)", "Move to Someday (3)", "-", "Let Go (3)"}));
    EXPECT_EQ(row.accessibilityActionNames(), (QStringList{"New day", "Add to Today", "Someday", "Let go"}));

    ASSERT_EQ(row.chips().size(), 4);
    // The chords in this computer's key names, never a Mac glyph.
    EXPECT_EQ(row.chips()[1]->toolTip(), QStringLiteral("Add to Today (T or Ctrl+\u2191)"));
    EXPECT_FALSE(row.isAccessoryShown());
    // The chips exist and take clicks while the accessory is hidden, so no hover has to be
    // simulated. Index 1 is "Add to Today" and index 0 is "New day".
    QTest::mouseClick(row.chips()[1], Qt::LeftButton);
    EXPECT_EQ(chips, std::vector<PastItsDay::Action>{PastItsDay::Action::Today});
    QTest::mouseClick(row.chips()[0], Qt::LeftButton);
    EXPECT_TRUE(row.isPickerPresented()) << "New day opens the picker";
    EXPECT_EQ(chips.size(), 1u) << "and reports nothing";
    EXPECT_TRUE(row.isAccessoryShown()) << "the chips stay while the picker is open";
    ASSERT_TRUE(row.pickerPopover());
    EXPECT_TRUE(row.pickerPopover()->findChild<pickers::SchedulePickerView*>()) << "the When picker";
    // Hiding the popover directly stands for the user closing it; the row has to notice and clear
    // its presented state, which also lets the chips go.
    row.pickerPopover()->hide();
    EXPECT_FALSE(row.isPickerPresented()) << "closing the popover writes false";
    EXPECT_FALSE(row.isAccessoryShown());

    // The event is delivered directly, and the menu must open without blocking, or the lines that
    // inspect and trigger it would not be reached.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 10), row.mapToGlobal(QPoint(100, 10)));
    QApplication::sendEvent(&row, &event);
    ASSERT_TRUE(row.openMenu());
    // The last action is "Let Go", placed after the separator.
    row.openMenu()->actions().last()->trigger();
    EXPECT_EQ(menus, std::vector<PastItsDay::Action>{PastItsDay::Action::LetGo});
    row.openMenu()->close();

    EXPECT_TRUE(row.runAccessibilityAction("Add to Today"));
    EXPECT_EQ(chips.back(), PastItsDay::Action::Today);
    // The click lands in the leading area, where the checkbox is. The task is read again from the
    // store, so the check covers the saved state and not just the row's look.
    QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, row.leadingRect().center().toPoint());
    EXPECT_TRUE(stored("p-1")->completed) << "the checkbox completes as the user";
}

}  // namespace
}  // namespace wendril::test
