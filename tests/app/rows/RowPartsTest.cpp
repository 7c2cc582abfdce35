/*
 * Tests the small parts a task row is built from: the checkbox, the note glyph, the layout that
 * wraps chips, the drop target and the marks for people, actions and goals. Looks are checked by
 * drawing into an image and comparing pixels with colours from the design palette, often ten times
 * enlarged so that fractions of a point can be read. Behaviour is checked by sending real Qt
 * events and watching the callbacks. Where something eases, the test lets the event loop run until
 * it has settled or reads it partway on purpose.
 */
#include "rows/CheckboxView.h"
#include "rows/ChipFlow.h"
#include "rows/NoteIconView.h"
#include "rows/RowMarks.h"
#include "rows/TaskDropTarget.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/ScreenshotPixels.h"
#include "design/DragPayloads.h"
#include "support/DelayBounds.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

using namespace rows;

TEST(Checkbox, ClickTogglesAndTheFillFollowsTheState)
{
    design::test::Design design;
    int toggles = 0;
    CheckboxView box(design.context, CheckboxState::Unchecked, [&] { ++toggles; });
    box.show();
    // The 16-point box with room for its 4-point glow all round.
    EXPECT_EQ(box.boxRect(), QRect(4, 4, 16, 16));
    // 24 is the 16 of the box and 4 on each side. The widget is larger than the part that answers
    // a click, so the clicks below name their positions.
    EXPECT_EQ(box.size(), QSize(24, 24));
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(toggles, 0) << "the glow's room takes no click";
    // The hit area is the plain rectangle boxRect(), not the rounded shape that is drawn, so its
    // outermost corner at (4, 4) counts.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, box.boxRect().topLeft());
    EXPECT_EQ(toggles, 1) << "a corner outside the rounded square still counts";
    EXPECT_EQ(box.fill(), 0);
    box.setState(CheckboxState::Checked);
    EXPECT_LT(box.fill(), 1) << "reduce motion stills the hover only: the fill still grows";
    // The fill grows with time, so the event loop has to run before it can reach 1.
    EXPECT_TRUE(processEventsUntil([&] { return box.fill() == 1; }));
    // Without a position the click goes to the middle of the widget, which lies inside the box.
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(toggles, 2);
    // The slash starts at the top right and ends at the bottom left, in that order.
    const QPainterPath slash = diagonalLine(QRectF(0, 0, 10, 10));
    EXPECT_EQ(slash.elementAt(0).x, 10);
    EXPECT_EQ(slash.elementAt(0).y, 0);
    EXPECT_EQ(slash.elementAt(1).x, 0);
    EXPECT_EQ(slash.elementAt(1).y, 10);
}

TEST(Checkbox, LooksOfTheFourStates)
{
    design::test::Design design;
    const auto& palette = design.context.palette();
    // Paints straight into an image without a widget, so fill can be given as a finished value and
    // no easing has to be waited for.
    const auto draw = [&](CheckboxState state, double fill) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintCheckbox(painter, QRectF(0, 0, 16, 16), state, 0, fill, {}, design.context);
        return image;
    };
    const QColor accent = design.context.color(palette.accentPrimary);
    const QImage checked = draw(CheckboxState::Checked, 1);
    // Read towards the lower left, at a spot that shows the plain accent and neither border nor
    // mark.
    EXPECT_EQ(checked.pixelColor(3, 12), accent) << "filled with the accent";
    const QImage open = draw(CheckboxState::Unchecked, 0);
    // The middle tells an empty box from one with a slash, and the middle of the top row shows the
    // border.
    EXPECT_EQ(open.pixelColor(8, 8), QColor(Qt::white)) << "empty inside";
    EXPECT_NE(open.pixelColor(8, 0), QColor(Qt::white)) << "a solid border";
    const QImage canceled = draw(CheckboxState::Canceled, 0);
    EXPECT_NE(canceled.pixelColor(8, 8), QColor(Qt::white)) << "the slash crosses the middle";
    {
        // Ten times over: the slash runs from 3.5 points inside the top-right
        // corner to 3.5 inside the bottom-left, its ends cut square, so the
        // diagonal is bare for the last 3.5 points at both ends.
        QImage large(160, 160, QImage::Format_RGB32);
        large.fill(Qt::white);
        QPainter painter(&large);
        // The painter is scaled, not the finished image, so the shapes are drawn in fine detail
        // and half a point covers 5 pixels.
        painter.scale(10, 10);
        paintCheckbox(painter, QRectF(0, 0, 16, 16), CheckboxState::Canceled, 0, 0, {}, design.context);
        // Ended here so that the image is read only after the drawing is complete.
        painter.end();
        // At ten pixels a point the slash runs from (125, 35) to (35, 125). The outer inked points
        // lie 5 pixels inside those ends along each axis, the bare ones 5 pixels beyond them.
        for (const QPoint inked : {QPoint(120, 40), QPoint(80, 80), QPoint(40, 120)})
            EXPECT_NE(large.pixelColor(inked), QColor(Qt::white)) << "on the slash at " << inked.x() << "," << inked.y();
        for (const QPoint bare : {QPoint(130, 30), QPoint(30, 130)})
            EXPECT_EQ(large.pixelColor(bare), QColor(Qt::white)) << "past the slash's end at " << bare.x() << "," << bare.y();
    }
    const QImage someday = draw(CheckboxState::Someday, 0);
    int gaps = 0;
    // Columns 4 to 11 leave out the rounded corners, where white would show with a solid border
    // too. Any white pixel between them is a gap between dashes.
    for (int x = 4; x < 12; ++x)
        gaps += someday.pixelColor(x, 0) == QColor(Qt::white) ? 1 : 0;
    EXPECT_GT(gaps, 0) << "a dashed border";
}

// Each outline in the role its state names, read from the drawing ten times
// over (a box 40 wide, so its top edge runs straight for 32 points): an open
// box and a Someday one in the strong border colour, a let-go one in the
// tertiary text colour; the Someday dashes 3 points on, 2 off.
TEST(Checkbox, OutlinesInTheirRolesAndSomedayDashesThreeOnTwoOff)
{
    design::test::Design design;
    const auto& palette = design.context.palette();
    const auto draw = [&](CheckboxState state) {
        QImage image(400, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.scale(10, 10);
        paintCheckbox(painter, QRectF(0, 0, 40, 40), state, 0, 0, {}, design.context);
        return image;
    };
    // Mixed with white because the image starts out white: a translucent role would otherwise
    // never equal the pixel that is read.
    const QColor strong = over(design.context.color(palette.borderStrong), Qt::white);
    const QColor tertiary = over(design.context.color(palette.textTertiary), Qt::white);
    // If the two roles were nearly the same colour, the comparisons below could not tell a mix-up
    // of the states, so the test stops here.
    ASSERT_GT(distance(strong, tertiary), 6) << "the two roles tell apart";
    // Row 5 lies inside the 1.5-point stroke along the top edge.
    EXPECT_EQ(draw(CheckboxState::Unchecked).pixelColor(200, 5), strong);
    EXPECT_EQ(draw(CheckboxState::Canceled).pixelColor(200, 5), tertiary);

    const QImage someday = draw(CheckboxState::Someday);
    std::vector<std::pair<bool, int>> runs;
    // Collects the top edge as runs of inked and bare pixels with their lengths. The window from
    // 50 to 349 is 5 to 35 points and keeps to the straight part of the edge.
    for (int x = 50; x < 350; ++x) {
        // Only a clear difference from white counts as ink, so a faintly tinted pixel at the end
        // of a dash falls to the gap.
        const bool inked = distance(someday.pixelColor(x, 5), Qt::white) > 30;
        if (runs.empty() || runs.back().first != inked)
            runs.push_back({inked, 0});
        ++runs.back().second;
    }
    // A dash and a gap take 50 pixels together, so the window of 300 has room for about twelve
    // runs. With at least five, three or more are left to measure once both ends are dropped.
    ASSERT_GE(runs.size(), 5u) << "dashes along the top edge";
    // Looks for the pixel nearest to the expected colour, since the window may begin in a gap and
    // no fixed column is sure to be inked.
    EXPECT_EQ(closest(someday, QRect(50, 5, 300, 1), strong), strong);
    // The runs cut by the window's ends are left out.
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        SCOPED_TRACE(i);
        // 3 points are 30 pixels and 2 points 20. The 2 to spare allow for softened ends of the
        // dashes.
        EXPECT_NEAR(runs[i].second, runs[i].first ? 30 : 20, 2) << (runs[i].first ? "a dash" : "a gap");
    }
}

// Under the pointer only an open box changes: its border turns to the
// accent. A done, let-go or Someday box looks the same hovered or not.
TEST(Checkbox, OnlyAnOpenBoxAnswersThePointer)
{
    struct Case {
        const char* name;
        CheckboxState state;
        bool changes;
    };
    const Case cases[] = {
        {"open", CheckboxState::Unchecked, true},
        {"done", CheckboxState::Checked, false},
        {"let go", CheckboxState::Canceled, false},
        {"Someday", CheckboxState::Someday, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design::test::Design design;
        QWidget window;
        window.resize(80, 80);
        auto* box = new CheckboxView(design.context, c.state, [] {}, {}, &window);
        box->move(20, 20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The box begins at (20, 20), so here the pointer rests outside it and the first picture
        // shows no hover.
        QTest::mouseMove(&window, QPoint(2, 2));
        const double settled = c.state == CheckboxState::Checked ? 1.0 : 0.0;
        // Only a done box fills, so it settles at 1 and the others at 0. A picture taken during
        // the easing would differ from the second one without any hover.
        ASSERT_TRUE(processEventsUntil([&]() -> bool { return box->fill() == settled; }));
        const QImage rest = box->grab().toImage();
        QTest::mouseMove(&window, box->geometry().center());
        // Makes sure the pointer was noticed. Without this, the three boxes that should look
        // unchanged would pass even if no hover had come through.
        ASSERT_TRUE(box->isHovered());
        EXPECT_EQ(box->grab().toImage() != rest, c.changes);
        // Leaves the box before the window goes, so the next case starts with the pointer away
        // from its box.
        QTest::mouseMove(&window, QPoint(2, 2));
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// A new state eases the whole box over 0.1 s, not the fill alone: the
// slash of a let-go task and the open border come and go with it. Reduce
// motion stills the hover, never this ease.
TEST(Checkbox, EveryChangeOfStateEasesTheWholeBox)
{
    struct Case {
        const char* name;
        CheckboxState from;
        CheckboxState to;
        bool atBorder;  // else the middle, where the slash crosses
    };
    // Each case names the spot where the two states differ. From Someday to let go the middle is
    // read as well: it goes from empty to crossed by the slash.
    const std::vector<Case> cases{
        {"the slash comes", CheckboxState::Unchecked, CheckboxState::Canceled, false},
        {"the slash goes", CheckboxState::Canceled, CheckboxState::Unchecked, false},
        {"the border comes back", CheckboxState::Checked, CheckboxState::Canceled, true},
        {"the dashes close", CheckboxState::Someday, CheckboxState::Canceled, false},
    };
    // Every case runs with and without reduced motion and is expected to ease in both.
    for (const bool reduce : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (reduce ? ", motion reduced" : ""));
        design::test::Design design(reduce);
        CheckboxView box(design.context, c.from, [] {});
        box.show();
        // The middle of the top edge for the border, else the centre of the box. Both are taken
        // from boxRect(), so they hold inside the larger widget with its glow.
        const QPoint at = c.atBorder ? QPoint(box.boxRect().center().x(), box.boxRect().top()) : box.boxRect().center();
        const auto pixel = [&] { return box.grab().toImage().pixelColor(at); };
        // Read before setState, which starts the easing.
        const QColor before = pixel();
        box.setState(c.to);
        // Two fifths into the ease-out: well on the way, not there.
        const QColor between = afterAnimationTime(40, pixel);
        // 120 ms lies past the end of the 0.1 s, so this is the settled look. First it has to
        // differ from the start, as otherwise nothing at this spot could show an easing.
        const QColor after = afterAnimationTime(120, pixel);
        EXPECT_NE(before, after);
        EXPECT_NE(between, before) << "eased, not held";
        EXPECT_NE(between, after) << "eased, not switched";
    }
}

// The glyph that stands for a note where a task has its checkbox: read as
// "Note", the note symbol in the tertiary text colour.
TEST(NoteGlyph, IsReadAsNoteAndDrawsTheNoteSymbolInTertiary)
{
    design::test::Design design;
    NoteIconView glyph(design.context);
    glyph.show();
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&glyph);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Note");
    const auto& palette = design.context.palette();
    const QImage drawn = glyph.grab().toImage();
    // The symbol is compared in three text colours and match.colour is the place of the best one
    // in this list. The secondary and primary colours are there to be rejected: 0 means that the
    // first, the tertiary one, fits best.
    const SymbolMatch match = drawnSymbol(drawn, drawn.rect(), QStringLiteral("note.text"), 10,
        {design.context.color(palette.textTertiary), design.context.color(palette.textSecondary),
            design.context.color(palette.textPrimary)});
    EXPECT_EQ(match.colour, 0) << "the tertiary text colour";
}

TEST(ChipFlow, WrapsGreedilyAndKeepsLinesToTheirTops)
{
    QWidget host;
    auto* flow = new ChipFlow(4, &host);
    // The children have fixed sizes, so the frames depend on the flow alone and can be worked out
    // by hand.
    const auto add = [&](int width, int height) {
        auto* chip = new QWidget(&host);
        chip->setFixedSize(width, height);
        flow->addWidget(chip);
    };
    // A flow without chips takes no room at all, not even its spacing.
    EXPECT_EQ(flow->sizeHint(), QSize(0, 0));
    add(40, 16);
    add(40, 20);
    add(40, 16);
    // Two chips take 40 + 4 + 40 = 84 of the 100. The third would end at 128 and goes to a new
    // line, which starts below the tallest chip of the first, at 20 + 4 = 24. The lower chip at
    // the left keeps y 0 and is not centred.
    EXPECT_EQ(flow->frames(100), (QList<QRect>{QRect(0, 0, 40, 16), QRect(44, 0, 40, 20), QRect(0, 24, 40, 16)}));
    EXPECT_EQ(flow->frames(84).size(), 3);
    EXPECT_EQ(flow->frames(84)[1], QRect(44, 0, 40, 20)) << "ending exactly at the width stays on the line";
    // 128 is three widths of 40 and two spacings of 4; the height is that of the tallest chip.
    EXPECT_EQ(flow->sizeHint(), QSize(128, 20)) << "an open width: one line";
    // The second line starts at 24 and is 16 high.
    EXPECT_EQ(flow->heightForWidth(100), 40);

    QWidget other;
    auto* wide = new ChipFlow(4, &other);
    auto* big = new QWidget(&other);
    // Wider than the line it is offered. An empty line takes its first chip whatever the width, as
    // wrapping would gain nothing, and the chip keeps its size.
    big->setFixedSize(150, 16);
    wide->addWidget(big);
    EXPECT_EQ(wide->frames(100), QList<QRect>{QRect(0, 0, 150, 16)}) << "alone on its line, overflowing";
}

TEST(TaskDropTarget, LightsWhileATaskDragHoversAndHandsOverTheText)
{
    design::test::Design design;
    QWidget target;
    target.resize(200, 32);
    QStringList received;
    bool answer = true;
    // The handler's answer decides whether the drop event is accepted; answer is changed below to
    // try both.
    TaskDropTarget* drop = taskDropTarget(&target, design.context, [&](const QStringList& texts) {
        received = texts;
        return answer;
    });
    EXPECT_TRUE(target.acceptDrops());
    // Owned by the test for its whole length: the same data goes through several enters and drops,
    // and the events only point to it.
    std::unique_ptr<QMimeData> tasks(design::DragPayloads::tasks({"a", "b"}));
    // Sends the event straight to the widget, since a real drag would run a loop of its own. The
    // result tells whether the target wants the drag, which is separate from whether it is lit.
    const auto enter = [&](QMimeData* data) {
        QDragEnterEvent event(QPoint(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(enter(tasks.get()));
    EXPECT_TRUE(drop->isTargeted());
    // Nothing is waited for between the leave and the check, so a light that faded out over time
    // would fail.
    QDragLeaveEvent leave;
    QApplication::sendEvent(&target, &leave);
    EXPECT_FALSE(drop->isTargeted()) << "cleared at once";

    EXPECT_TRUE(enter(tasks.get()));
    QDropEvent dropped(QPointF(10, 10), Qt::MoveAction, tasks.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropped);
    EXPECT_TRUE(dropped.isAccepted());
    EXPECT_EQ(received, QStringList{"a\nb"}) << "one text, the ids one per line";
    EXPECT_FALSE(drop->isTargeted());
    // With false from the handler the event stays unaccepted, so the source of the drag can tell
    // that nothing was taken.
    answer = false;
    EXPECT_TRUE(enter(tasks.get()));
    QDropEvent refused(QPointF(10, 10), Qt::MoveAction, tasks.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &refused);
    EXPECT_FALSE(refused.isAccepted());

    received.clear();
    // This payload carries no text, so the target turns it away at the enter and the handler is
    // not asked.
    std::unique_ptr<QMimeData> pillar(design::DragPayloads::pillar("f-1"));
    EXPECT_FALSE(enter(pillar.get()));
    EXPECT_FALSE(drop->isTargeted()) << "a drag without text does not light the target";
}

// The Planner's targets: no fill of their own, the hover reported to the
// owner once each way, and the target still lit while the owner takes the
// drop, unlike the default target, which is dark by then.
TEST(TaskDropTarget, AnOwnerCanHearTheHoverAndKeepItLitThroughTheDrop)
{
    design::test::Design design;
    std::unique_ptr<QMimeData> tasks(design::DragPayloads::tasks({"a"}));
    std::unique_ptr<QMimeData> pillar(design::DragPayloads::pillar("f-1"));
    // Both orders get the same events. They differ only in whether the target is still lit when
    // the handler runs; what the owner hears is the same.
    for (const TaskDropTarget::EndsHover ends : {TaskDropTarget::EndsHover::BeforeDrop, TaskDropTarget::EndsHover::AfterDrop}) {
        const bool afterDrop = ends == TaskDropTarget::EndsHover::AfterDrop;
        QWidget target;
        target.resize(200, 32);
        std::vector<bool> heard;
        // Empty until the handler has run, which sets "not called" apart from "called while dark".
        std::optional<bool> litAtDrop;
        // Declared before the object is made because the drop handler refers to it. The handler
        // reads it only at a drop, when it has been set.
        TaskDropTarget* drop = nullptr;
        drop = new TaskDropTarget(&target, design.context,
            TaskDropTarget::Options{0, [&](bool targeted) { heard.push_back(targeted); }, ends},
            [&](const QStringList&) {
                litAtDrop = drop->isTargeted();
                return true;
            });
        EXPECT_EQ(drop->fillOpacity(), 0);
        const auto enter = [&](QMimeData* data) {
            QDragEnterEvent event(QPoint(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&target, &event);
            // A drag goes on sending moves while it hovers. The move is here to show that the
            // owner is not told a second time that the target is lit.
            QDragMoveEvent move(QPoint(12, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&target, &move);
        };
        enter(tasks.get());
        QDropEvent dropped(QPointF(10, 10), Qt::MoveAction, tasks.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        // The comparison fails too when litAtDrop is empty, so it also proves that the handler
        // ran.
        EXPECT_EQ(litAtDrop, afterDrop);
        EXPECT_FALSE(drop->isTargeted());
        EXPECT_EQ(heard, (std::vector<bool>{true, false})) << "once each way, the move included";

        // A drop that carries no text darkens the target either way.
        enter(tasks.get());
        // Emptied so that the value from the first drop cannot hide a handler that is wrongly
        // called for the second.
        litAtDrop.reset();
        // Entered with the tasks and dropped with the pillar: the target is lit at first and finds
        // no text only at the drop itself.
        QDropEvent refused(QPointF(10, 10), Qt::MoveAction, pillar.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&target, &refused);
        EXPECT_FALSE(refused.isAccepted());
        EXPECT_FALSE(litAtDrop);
        EXPECT_FALSE(drop->isTargeted());
        // Two words from the accepted drop and two from this one, so the owner also hears the end
        // of a hover whose drop was refused.
        EXPECT_EQ(heard.size(), 4u);
    }
}

// The handler deletes the very widget the drop is being delivered to, as an owner does when a drop
// makes it rebuild its views. Nothing belonging to the target may be touched after the handler
// returns.
TEST(TaskDropTarget, AHandlerThatTakesTheTargetDownEndsTheDrop)
{
    design::test::Design design;
    std::unique_ptr<QMimeData> tasks(design::DragPayloads::tasks({"a"}));
    QWidget host;
    auto* target = new QWidget(&host);
    int heard = 0;
    // AfterDrop is the order that matters here: the end of the hover is due after the handler has
    // returned, when the target no longer exists.
    new TaskDropTarget(target, design.context,
        TaskDropTarget::Options{0.05, [&](bool) { ++heard; }, TaskDropTarget::EndsHover::AfterDrop},
        [&](const QStringList&) {
            delete target;
            return true;
        });
    QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, tasks.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(1, 1), Qt::MoveAction, tasks.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    // The one word is the enter. The end of the hover is not reported.
    EXPECT_EQ(heard, 1) << "no word from a target that is gone";
    EXPECT_TRUE(host.children().isEmpty());
}

TEST(RowMarks, FollowUpChipOpensTheAnswersInOrder)
{
    design::test::Design design;
    std::vector<FollowUpRowAction> answered;
    // The follow-up chip comes first, so a click near the left edge lands on it and not on the
    // action chip.
    MarkerChipsView chips(design.context,
        {MarkerChip{MarkerChip::Kind::FollowUp, "Ann"}, MarkerChip{MarkerChip::Kind::Action, "call"}},
        [&](FollowUpRowAction action) { answered.push_back(action); });
    // At its preferred size the view has room for its chips, and half its height is a point on
    // them.
    chips.resize(chips.sizeHint());
    chips.show();
    QTest::mouseClick(&chips, Qt::LeftButton, Qt::NoModifier, QPoint(5, chips.height() / 2));
    ASSERT_TRUE(chips.openMenu());
    const QList<QAction*> items = chips.openMenu()->actions();
    // Asserted before the entries are taken by their place. The second chases again in a week and
    // the last drops the follow-up.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1]->text(), "Chase again in a week");
    // Triggers the entry directly, so the answer arrives without a click in the menu.
    items[3]->trigger();
    EXPECT_EQ(answered, std::vector<FollowUpRowAction>{FollowUpRowAction::Drop});
    // The menu is closed by hand before the next views are clicked.
    chips.openMenu()->close();

    // Has a callback like the first view, so only the kind of the chip can be the reason that no
    // menu opens.
    MarkerChipsView waiting(design.context, {MarkerChip{MarkerChip::Kind::Waiting, "Ann"}},
        [&](FollowUpRowAction action) { answered.push_back(action); });
    waiting.resize(waiting.sizeHint());
    waiting.show();
    QTest::mouseClick(&waiting, Qt::LeftButton, Qt::NoModifier, QPoint(5, waiting.height() / 2));
    EXPECT_FALSE(waiting.openMenu()) << "a waiting chip never opens a menu";

    // Where nobody takes the answers, a follow-up chip is a plain chip.
    MarkerChipsView unanswered(design.context, {MarkerChip{MarkerChip::Kind::FollowUp, "Ann"}}, {});
    unanswered.resize(unanswered.sizeHint());
    unanswered.show();
    QTest::mouseClick(&unanswered, Qt::LeftButton, Qt::NoModifier, QPoint(5, unanswered.height() / 2));
    EXPECT_FALSE(unanswered.openMenu()) << "no answers to offer";
}

TEST(RowMarks, ChipColoursByKind)
{
    design::test::Design design;
    const auto& palette = design.context.palette();
    QColor wash = design.context.color(palette.accentWarning);
    // Scaled from the alpha the role already has: an opaque warning accent gives a wash of 0.15.
    wash.setAlphaF(wash.alphaF() * 0.15f);
    // A waiting chip takes its text from the warning text role, while the wash of a follow-up chip
    // is made from the warning accent, a different role.
    EXPECT_EQ(chipForeground({MarkerChip::Kind::Waiting, "Ann"}, design.context), design.context.color(palette.warningText));
    EXPECT_EQ(chipBackground({MarkerChip::Kind::FollowUp, "Ann"}, design.context), wash);
    EXPECT_EQ(chipBackground({MarkerChip::Kind::Action, "call"}, design.context), design.context.color(palette.bgTertiary));
    EXPECT_EQ(chipForeground({MarkerChip::Kind::Person, "Ann"}, design.context), design.context.color(palette.accentText));
    // The mark shows no name of its own to these checks, so the goal is given in words both to the
    // pointer and to assistive technology.
    GoalMarkView goal(design.context, "Run a marathon");
    EXPECT_EQ(goal.toolTip(), "Serves Run a marathon");
    EXPECT_EQ(goal.accessibleName(), "Serves Run a marathon");
}

}  // namespace
}  // namespace wendril::test
