/*
 * Drives toasts through a ToastManager and checks the cards that ToastContainerView lays over a
 * page: where they sit, which clicks they take, and how they arrive, run down, leave and are
 * coloured. A test shows or dismisses a toast on the manager, then reads the cards from the
 * container, newest first. Tests of movement turn reduced motion off and wait for animations or
 * sample them at a set time. Positions are worked out from a window 600 high, and 1000 wide unless
 * a test says otherwise.
 */
#include "chrome/ToastViews.h"

#include "design/Controls.h"
#include "support/DelayBounds.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"
#include "app/chrome/ChromeFakes.h"
#include "app/design/ScreenshotPixels.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

using test::Design;

// A window with a button under where the toasts go, a manager on manual
// timers and its container.
struct Window {
    explicit Window(bool reduceMotion = true, int width = 1000)
        : design(reduceMotion)
    {
        window.resize(width, 600);
        underneath->setGeometry(0, 0, width, 600);
        // Created after the button, and so stacked above it as a later sibling. The click tests
        // depend on this: the container covers the button and has to let the clicks through
        // itself.
        container = new ToastContainerView(design.context, manager, &window);
        window.show();
    }

    Design design;
    wendril::test::ManualPollScheduler timers;
    FixedClock clock{wendril::test::utc(2026, 3, 10, 12, 0, 0)};
    // The callbacks reach design and window through this, so they read the values at the time of
    // the call. The window is declared after the manager, so its container is destroyed while the
    // manager still exists.
    ToastManager manager{{timers, clock, [this] { return design.reduceMotion; },
        [this](const QString& text) { design.context.announce(&window, text); }}};
    QWidget window;
    QPushButton* underneath = new QPushButton(QStringLiteral("Content"), &window);
    ToastContainerView* container;
};

TEST(ToastContainerView, WithNoToastEveryClickGoesThrough)
{
    Window w;
    // The point used below is where a card would lie: 320 wide and 16 in from the edges, it would
    // span 664 to 984 across and end at 584, so (900, 570) falls inside. childAt passes over
    // widgets with this attribute.
    EXPECT_TRUE(w.container->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Where a card would be, the content beneath answers.
    EXPECT_EQ(w.window.childAt(QPoint(900, 570)), w.underneath);
    int clicks = 0;
    QObject::connect(w.underneath, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(w.window.childAt(QPoint(900, 570)), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    w.manager.show(QStringLiteral("Saved"));
    ToastItemView* card = w.container->items().at(0);
    // The card's geometry is used as window coordinates, which holds because the container starts
    // at the window's corner.
    EXPECT_NE(w.window.childAt(card->geometry().center()), w.underneath);
    // Away from the cards the content still takes clicks.
    EXPECT_EQ(w.window.childAt(QPoint(50, 50)), w.underneath);

    w.manager.dismiss(w.manager.toasts().front().id);
    // The card and the attribute are checked after a turn of the event loop, not straight after
    // the dismissal.
    test::spin();
    EXPECT_TRUE(w.container->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(w.container->items().empty());
}

// Only the cards take clicks: the room around the stack, the gap between two
// cards, the blank beside a narrower card and the strip below the stack all
// belong to the page beneath. Clicked through the window, as the pointer does.
TEST(ToastContainerView, OnlyTheCardsTakeClicks)
{
    Window w;
    w.manager.show(QStringLiteral("Saved"));
    w.manager.show(QStringLiteral("Moved to Trash"), QStringLiteral("Undo"), [] {});
    // The clicks below go to the native window, so it has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    const std::vector<ToastItemView*> cards = w.container->items();
    ASSERT_EQ(cards.size(), 2u);
    // The newest card comes first, so the one with the action is cards[0], 420 wide, and the plain
    // one below it is 320.
    const QRect wide = cards[0]->geometry();
    const QRect narrow = cards[1]->geometry();
    ASSERT_LT(narrow.width(), wide.width());
    int clicks = 0;
    QObject::connect(w.underneath, &QPushButton::clicked, [&] { ++clicks; });
    struct Case {
        const char* name;
        QPoint at;
        bool page;
    };
    // Both cards end at the same right edge, which leaves 100 blank beside the narrower one; 20 to
    // its left is inside that. The gap between cards is 8, so 4 below the upper one is in the
    // middle, and 8 below the stack is within the 16 left at the bottom.
    for (const Case& c : {
             Case{"on a card", wide.center(), false},
             Case{"just beside the stack", QPoint(wide.left() - 6, wide.center().y()), true},
             Case{"just above the stack", QPoint(wide.center().x(), wide.top() - 6), true},
             Case{"between the cards", QPoint(wide.center().x(), wide.bottom() + 4), true},
             Case{"beside the narrower card", QPoint(narrow.left() - 20, narrow.center().y()), true},
             Case{"below the stack", QPoint(narrow.center().x(), narrow.bottom() + 8), true},
         }) {
        const int before = clicks;
        // Sent to the window and not to a widget, so Qt itself finds what lies under the point. A
        // click sent to the button directly would arrive whatever covered it.
        QTest::mouseClick(w.window.windowHandle(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicks - before, c.page ? 1 : 0) << c.name;
    }
}

// Label and action vary separately because they decide different things: the action alone sets the
// width, while the button needs both.
struct WidthRow {
    const char* name;
    std::optional<QString> label;
    bool action;
    int width;
    bool button;
};

class ToastWidth : public ::testing::TestWithParam<WidthRow> {};

TEST_P(ToastWidth, FollowsTheActionAlone)
{
    Window w;
    const WidthRow& row = GetParam();
    // The lambda is wrapped in std::function so that both branches of the conditional have a
    // common type. nullptr becomes an empty function, which means no action.
    w.manager.show(QStringLiteral("Moved to Trash"), row.label, row.action ? std::function<void()>([] {}) : nullptr);
    ToastItemView* card = w.container->items().at(0);
    EXPECT_EQ(card->width(), row.width);
    EXPECT_EQ(card->actionButton() != nullptr, row.button);
    // 16 in from the bottom and trailing edges.
    EXPECT_EQ(card->geometry().right() + 1, 1000 - 16);
    // QRect::bottom() is the last row inside the card, so a card resting 16 above the edge gives
    // 583 + 1 = 584.
    EXPECT_EQ(card->geometry().bottom() + 1, 600 - 16);
    EXPECT_EQ(card->dismissButton()->accessibleName(), QStringLiteral("Dismiss"));
}

INSTANTIATE_TEST_SUITE_P(ToastViews, ToastWidth,
    ::testing::Values(WidthRow{"NoAction", std::nullopt, false, 320, false},
        WidthRow{"LabelAndAction", QStringLiteral("Undo"), true, 420, true},
        WidthRow{"LabelWithoutAction", QStringLiteral("Undo"), false, 320, false},
        WidthRow{"ActionWithoutLabel", std::nullopt, true, 420, false}),
    wendril::test::RowName());

TEST(ToastContainerView, ASheetOverTheWindowShowsItsToastsAloneUntilItCloses)
{
    Window w;
    // A child of the window that lives on the stack. It is declared after w and so destroyed
    // first, which takes it off the window's list of children before the window deletes those.
    QWidget sheet(&w.window);
    sheet.setGeometry(100, 50, 600, 500);
    // Shares the manager with the window's own container, so one toast reaches both and only one
    // of them may show it.
    auto* sheetToasts = new ToastContainerView(w.design.context, w.manager, &sheet);
    sheet.show();
    test::spin();
    w.manager.show(QStringLiteral("Saved"));
    test::spin();
    // Counts visible cards and not items, since a container that stands back may still hold its
    // cards.
    const auto shownCards = [](ToastContainerView* container) {
        int shown = 0;
        for (ToastItemView* card : container->items())
            shown += card->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(shownCards(sheetToasts), 1) << "in the sheet";
    EXPECT_EQ(shownCards(w.container), 0) << "not again in the window behind it";
    EXPECT_TRUE(w.container->standsBack());

    sheet.hide();
    // The window's container may take up the toast some events after the sheet is hidden, so this
    // waits for it.
    EXPECT_TRUE(test::processEventsUntil([&] { return shownCards(w.container) == 1; })) << "the window shows it once the sheet goes";
    EXPECT_FALSE(w.container->standsBack());
}

TEST(ToastContainerView, ANarrowWindowGivesTheCardItsWidth)
{
    Window w(true, 300);
    w.manager.show(QStringLiteral("Saved"));
    // The usual 320 does not fit in 300, so the card shrinks to 268, leaving 16 on either side.
    EXPECT_EQ(w.container->items().at(0)->width(), 300 - 32);
}

TEST(ToastItemView, ALongMessageStopsAtTwoLines)
{
    Window w;
    w.manager.show(QStringLiteral("Short"));
    // Measured before the long toast is shown, because that one then takes place 0.
    const int oneLine = w.container->items().at(0)->height();
    w.manager.show(QString(QStringLiteral("A long notice about what just happened to your tasks. ")).repeated(6));
    ToastItemView* card = w.container->items().at(0);
    const QStringList lines = card->message()->shownLines();
    ASSERT_EQ(lines.size(), 2);
    // The second line ends in an ellipsis where the text was cut.
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026)));
    EXPECT_TRUE(card->message()->isTruncated());
    const int lineSpacing = int(QFontMetricsF(card->message()->font()).lineSpacing());
    // The line spacing is cut to a whole number, so one pixel is allowed for rounding. A third
    // line would go well beyond it.
    EXPECT_LE(card->height(), oneLine + lineSpacing + 1);
    EXPECT_GT(card->height(), oneLine);
}

TEST(ToastContainerView, NewestOnTopOldestNearestTheEdge)
{
    Window w;
    w.manager.show(QStringLiteral("first"));
    w.manager.show(QStringLiteral("second"));
    w.manager.show(QStringLiteral("third"));
    w.manager.show(QStringLiteral("fourth"));
    test::spin();
    const std::vector<ToastItemView*> cards = w.container->items();
    // Four were shown and three remain: the oldest, "first", has made room.
    ASSERT_EQ(cards.size(), 3u);
    EXPECT_EQ(cards[0]->message()->text(), QStringLiteral("fourth"));
    EXPECT_EQ(cards[2]->message()->text(), QStringLiteral("second"));
    EXPECT_LT(cards[0]->y(), cards[1]->y());
    EXPECT_LT(cards[1]->y(), cards[2]->y());
    EXPECT_EQ(cards[1]->y() - (cards[0]->geometry().bottom() + 1), 8);
    // Looks through the whole window, so a dropped card that was merely hidden, or left out of
    // items(), would be found here.
    EXPECT_EQ(w.window.findChildren<ToastItemView*>().size(), 3);
}

TEST(ToastItemView, TheActionRunsTheHookThenTheActionThenLeaves)
{
    Window w;
    QStringList order;
    w.manager.willRunAction = [&] { order << QStringLiteral("hook"); };
    w.manager.show(QStringLiteral("Moved to Trash"), QStringLiteral("Undo"), [&] { order << QStringLiteral("undo"); });
    // The message is announced when the toast is shown, before anything is clicked.
    EXPECT_EQ(w.design.announcements, QStringList{"Moved to Trash"});
    ToastItemView* card = w.container->items().at(0);
    EXPECT_EQ(card->actionButton()->accessibleName(), QStringLiteral("Undo"));
    QTest::mouseClick(card->actionButton(), Qt::LeftButton);
    EXPECT_EQ(order, (QStringList{"hook", "undo"}));
    // Asks the manager, whose list is empty as soon as the click returns; no wait for the card is
    // needed.
    EXPECT_TRUE(w.manager.toasts().empty());
}

TEST(ToastItemView, TheCrossDismisses)
{
    Window w;
    w.manager.show(QStringLiteral("Saved"));
    QTest::mouseClick(w.container->items().at(0)->dismissButton(), Qt::LeftButton);
    EXPECT_TRUE(w.manager.toasts().empty());
}

TEST(ToastItemView, UnderReduceMotionNoBarIsSeen)
{
    Window w(true);
    w.manager.show(QStringLiteral("Saved"));
    ToastItemView* card = w.container->items().at(0);
    // Exactly zero, not a full bar standing still.
    EXPECT_EQ(card->progress(), 0.0);
    EXPECT_FALSE(card->isRunningDown());
}

TEST(ToastContainerView, CardsComeUpFromTheBottomEdgeUnlessMotionIsReduced)
{
    Window moving(false);
    moving.manager.show(QStringLiteral("Saved"));
    ToastItemView* card = moving.container->items().at(0);
    // Read before any events are processed, so the card is still below its resting place.
    EXPECT_GT(card->geometry().bottom() + 1, 600 - 16);
    EXPECT_TRUE(test::processEventsUntil([&] { return card->geometry().bottom() + 1 == 600 - 16; }));

    // With reduced motion the card is in place at once, so nothing is waited for.
    Window still(true);
    still.manager.show(QStringLiteral("Saved"));
    EXPECT_EQ(still.container->items().at(0)->geometry().bottom() + 1, 600 - 16);
}

TEST(ToastItemView, TheBarRunsDownOverTheLifetime)
{
    Window w(false);
    w.manager.show(QStringLiteral("Saved"));
    ToastItemView* card = w.container->items().at(0);
    EXPECT_TRUE(card->isRunningDown());
    // Read just after the toast appears, when next to none of its life has passed.
    EXPECT_GT(card->progress(), 0.9);
    EXPECT_TRUE(test::processEventsUntil([&] { return card->progress() < 1.0; }));
}

// The bar is half down at half the toast's life: five seconds, eight with an
// action.
TEST(ToastItemView, TheBarIsHalfDownAtHalfTheToastsLife)
{
    struct Case {
        const char* name;
        bool action;
        // Milliseconds: half of 5000 for a plain toast, half of 8000 for one with an action.
        int halfLife;
    };
    for (const Case& c : {Case{"plain", false, 2500}, Case{"with an action", true, 4000}}) {
        SCOPED_TRACE(c.name);
        Window w(false);
        if (c.action)
            w.manager.show(QStringLiteral("Moved to Trash"), QStringLiteral("Undo"), [] {});
        else
            w.manager.show(QStringLiteral("Saved"));
        ToastItemView* card = w.container->items().at(0);
        ASSERT_TRUE(card->isRunningDown());
        const double progress = wendril::test::afterAnimationTime(c.halfLife, [&] { return card->progress(); });
        // A tenth of the bar is 500 ms of a plain toast's life and 800 ms of one with an action.
        EXPECT_NEAR(progress, 0.5, 0.1);
    }
}

// A leaving card goes down through the bottom edge and fades on the same
// ease-in-out 0.25 s: a quarter of the way in, both have done an eighth.
TEST(ToastContainerView, ALeavingCardMovesAndFadesOnOneEaseInOut)
{
    Window w(false);
    w.manager.show(QStringLiteral("Saved"));
    // The card is deleted once it has left, and QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<ToastItemView> card = w.container->items().at(0);
    // The card must have finished coming up first, or the rise would be mixed into the distances
    // measured below.
    ASSERT_TRUE(test::processEventsUntil([&] { return card->geometry().bottom() + 1 == 600 - 16; }));
    const int restingTop = card->y();
    QTest::mouseClick(card->dismissButton(), Qt::LeftButton);
    ASSERT_TRUE(card);
    const auto read = [&] {
        // Without an opacity effect the reading is -1, which no real opacity can be, so the
        // comparison of fade and move fails.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
        // The share of the way from rest until the card's top reaches the bottom edge. A card 40
        // high rests with its top at 544 and has 56 to go, so an eighth of the way is 7 pixels.
        const double moved = double(card->y() - restingTop) / (w.container->height() - restingTop);
        return std::pair<double, double>{fade ? fade->opacity() : -1.0, moved};
    };
    // 62 ms is about a quarter of 250. Easing in by 2t² gives 2 × 0.25² = 0.125, where a linear
    // move would be at 0.25, well outside the tolerance.
    const auto [opacity, moved] = wendril::test::afterAnimationTime(62, read);
    EXPECT_NEAR(moved, 0.125, 0.05) << "eased in, not linear";
    EXPECT_NEAR(1 - opacity, moved, 0.03) << "the fade keeps step with the move";
    EXPECT_TRUE(test::processEventsUntil([&] { return !card; }));
}
// The card in its roles, in either scheme: on bgTertiary inside a
// borderSubtle edge, the message in textPrimary, the action in accentText,
// the cross in textTertiary, and the bar textTertiary at 30 % over the card.
TEST(ToastItemView, TheCardIsDrawnInItsRoles)
{
    using wendril::test::distance;
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        // Motion stays on because no bar is drawn when it is reduced.
        Window w(false);
        w.design.context.setScheme(scheme);
        w.manager.show(QStringLiteral("Moved to Trash"), QStringLiteral("Undo"), [] {});
        ToastItemView* card = w.container->items().at(0);
        ASSERT_TRUE(card->actionButton());
        const DesignContext& context = w.design.context;
        const ThemePalette& palette = context.palette();
        const QColor ground = context.color(palette.bgTertiary);
        // The ground is matched to within 6 below, so the other grounds have to be further from it
        // than that, or a card on the wrong one would pass.
        for (const QColor& other : {context.color(palette.bgPrimary), context.color(palette.bgSecondary),
                 context.color(palette.bgElevated)})
            ASSERT_GT(distance(other, ground), 6) << "the fixture's theme tells the grounds apart";
        // Once it has come up: the window as drawn, over the card's place.
        ASSERT_TRUE(test::processEventsUntil([&] { return card->geometry().bottom() + 1 == 600 - 16; }));
        const QImage drawn = w.window.grab(card->geometry()).toImage();
        // The grabbed image is in device pixels while widget positions are not. With a ratio of 2,
        // the point (12, 4) is read at (24, 8).
        const double ratio = drawn.devicePixelRatio();
        const auto at = [&](int x, int y) { return drawn.pixelColor(int(x * ratio), int(y * ratio)); };
        EXPECT_LE(distance(at(card->width() / 2, 4), ground), 6) << "the card's ground";
        // The edge is blended over the ground before comparing, as a border that is partly
        // transparent lets the ground show through.
        EXPECT_LE(distance(at(card->width() / 2, 0), wendril::test::over(context.color(palette.borderSubtle), ground)), 12)
            << "its edge";
        // Near the leading edge the bar stays full for nearly all of the toast's life.
        QColor bar = context.color(palette.textTertiary);
        // Multiplies the role's own alpha instead of replacing it, so a textTertiary that is
        // already translucent becomes fainter still.
        bar.setAlphaF(bar.alphaF() * 0.3f);
        EXPECT_LE(distance(at(12, card->height() - 2), wendril::test::over(bar, ground)), 12) << "the bar";

        // The results below are places in this list: 0 textPrimary, 2 textTertiary, 3 accentText.
        // textSecondary is expected nowhere and is there to catch a mix-up.
        const std::vector<QColor> inks = {context.color(palette.textPrimary), context.color(palette.textSecondary),
            context.color(palette.textTertiary), context.color(palette.accentText)};
        // The image covers the card alone, so a part's rectangle is taken relative to the card and
        // then scaled to device pixels.
        const auto area = [&](QWidget* part) {
            const QRect r(part->mapTo(card, QPoint(0, 0)), part->size());
            return QRect(int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio), int(r.height() * ratio));
        };
        EXPECT_EQ(wendril::test::drawnIn(drawn, area(card->message()), inks), 0) << "the message";
        EXPECT_EQ(wendril::test::drawnIn(drawn, area(card->actionButton()), inks), 3) << "the action";
        EXPECT_EQ(wendril::test::drawnIn(drawn, area(card->dismissButton()), inks), 2) << "the cross";
    }
}

}  // namespace
}  // namespace wendril::design
