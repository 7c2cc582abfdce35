/*
 * Checks the design kit's tokens, symbols, hover effects, tooltips, elided labels and streaming
 * dot, through their getters and the pixels they draw. A Design fixture supplies the context that
 * gives widgets their colours and motion setting: its first argument turns reduced motion on, its
 * second picks the colour scheme. enter() and leave() play the pointer by sending events directly,
 * so hover state can be read on the next line. With motion reduced, an end state is expected at
 * once; with motion allowed, tests read an early value and then run the event loop until the last
 * one arrives.
 */
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/StreamingDot.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "support/DelayBounds.h"
#include "support/TestValues.h"
#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

using test::Design;

// --- Tokens ---------------------------------------------------------------------

TEST(DesignTokens, FontsAreFixedPixelSizesWeightsAndDesigns)
{
    EXPECT_EQ(DSFont::xsSemibold().pixelSize(), 11);
    EXPECT_EQ(DSFont::xsSemibold().weight(), QFont::DemiBold);
    EXPECT_EQ(DSFont::baseMedium().pixelSize(), 13);
    EXPECT_EQ(DSFont::baseMedium().weight(), QFont::Medium);
    EXPECT_EQ(DSFont::xlRegular().pixelSize(), 18);
    EXPECT_EQ(DSFont::monoSm().family(), FontFamilies::monospaced);
    EXPECT_EQ(DSFont::editorialHero().pixelSize(), 40);
    EXPECT_EQ(DSFont::editorialHero().family(), FontFamilies::serif);
    EXPECT_TRUE(DSFont::editorialQuestion().italic());
    EXPECT_EQ(DSFont::editorialEyebrow().family(), FontFamilies::standard);
    EXPECT_EQ(DSFont::editorialEyebrowTracked().letterSpacing(), 0.5);
    EXPECT_EQ(DSFont::editorialEyebrowTracked().pixelSize(), DSFont::editorialEyebrow().pixelSize());
    EXPECT_EQ(DSFont::lineTitle().pixelSize(), 15);
    // QFontInfo reports the family really matched, while QFont::family() gives only the one asked
    // for, so this fails when Inter is not available to the test.
    EXPECT_EQ(QFontInfo(DSFont::baseRegular()).family(), QStringLiteral("Inter"));
}

TEST(DesignTokens, ShadowsAreBlackAndDifferOnlyInStrength)
{
    EXPECT_EQ(DSShadow::elevated(), (ShadowStyle{QColor::fromRgbF(0, 0, 0, 0.3f), 6, 0, 4}));
    EXPECT_EQ(DSShadow::modal(), (ShadowStyle{QColor::fromRgbF(0, 0, 0, 0.5f), 24, 0, 16}));
    EXPECT_EQ(DSAnimation::fastAnimation.milliseconds, 100);
    EXPECT_EQ(DSAnimation::fastAnimation.curve, QEasingCurve::OutQuad);
    EXPECT_EQ(DSAnimation::panelAnimation.milliseconds, 300);
}

// With even digits a count keeps its width: "of 11 done" and "of 88 done"
// take the same room and draw their last letter in the same place.
TEST(ElidedLabel, EvenDigitsKeepACountsWidth)
{
    // Gives the rightmost column that holds dark ink. Rendering without DrawWindowBackground keeps
    // the white fill as the ground, and the grey limit of 160 leaves out the faint edges of
    // antialiased letters.
    const auto lastInk = [](ElidedLabel& label) {
        label.resize(label.sizeHint() + QSize(4, 0));
        QImage image(label.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        label.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 160)
                    last = x;
        return last;
    };
    ElidedLabel ones(QStringLiteral("of 11 done"), DSFont::baseRegular(), [] { return QColor(Qt::black); });
    ElidedLabel eights(QStringLiteral("of 88 done"), DSFont::baseRegular(), [] { return QColor(Qt::black); });
    // Set before the hints are read: with proportional digits a 1 can be narrower than an 8, and
    // the two counts would then differ in width.
    ones.setEqualWidthDigits(true);
    eights.setEqualWidthDigits(true);
    EXPECT_EQ(ones.sizeHint().width(), eights.sizeHint().width());
    EXPECT_NEAR(lastInk(ones), lastInk(eights), 1);
}

TEST(SectionHeader, CapitalsInTertiaryThatFollowTheTheme)
{
    Design design(true, ColorScheme::Dark);
    SectionHeader header(design.context, QStringLiteral("Highlights"));
    EXPECT_EQ(header.height(), 32);
    EXPECT_EQ(header.font().capitalization(), QFont::AllUppercase);
    EXPECT_EQ(header.font().letterSpacing(), 0.5);
    EXPECT_EQ(header.font().pixelSize(), 11);
    // The title is drawn in the tertiary role, not only named so: of the
    // three text roles over the ground, the drawn ink is nearest to it.
    header.resize(240, 32);
    // Blends the roles over the ground first, because they can be translucent (Classic has white
    // at 0.5 in the dark scheme) and only the blended colour can match a pixel. The palette is
    // read anew on each call, so the check follows the theme and scheme set just before it.
    // Tertiary stands first in the list, hence the expected index 0.
    const auto expectDrawnInTertiary = [&] {
        const ThemePalette palette = design.context.palette();
        const QColor ground = design.context.color(palette.bgSecondary);
        const QImage drawn = wendril::test::drawnOver(&header, ground);
        EXPECT_EQ(wendril::test::drawnIn(drawn, drawn.rect(),
                      {wendril::test::over(design.context.color(palette.textTertiary), ground),
                          wendril::test::over(design.context.color(palette.textSecondary), ground),
                          wendril::test::over(design.context.color(palette.textPrimary), ground)}),
            0);
    };
    EXPECT_EQ(header.textColor(), qtColor(ThemePalette::minimal().textTertiary.dark));
    expectDrawnInTertiary();
    // The same header lives through both changes, so its colour has to follow the context and
    // cannot be a value kept from construction.
    design.themes.setTheme(Theme::Classic);
    EXPECT_EQ(header.textColor(), qtColor(RGBA::hex(0xFFFFFF, 0.5)));
    expectDrawnInTertiary();
    design.context.setScheme(ColorScheme::Light);
    EXPECT_EQ(header.textColor(), qtColor(RGBA::hex(0x000000, 0.55)));
    expectDrawnInTertiary();
}

TEST(Symbols, EveryNameTheViewsDrawIsBundled)
{
    for (const char* name : {"xmark", "exclamationmark.triangle.fill", "cloud.slash", "arrow.triangle.2.circlepath",
             "tray.and.arrow.up", "circle", "list.bullet", "folder", "arrow.down.circle.fill", "sparkles",
             "calendar.badge.clock"}) {
        EXPECT_TRUE(Symbols::exists(QString::fromLatin1(name))) << name;
        const QImage image = Symbols::pixmap(QString::fromLatin1(name), Qt::red, 16).toImage();
        ASSERT_FALSE(image.isNull()) << name;
        // Something is drawn, in the one colour.
        bool drawn = false;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 200) {
                    drawn = true;
                    // QColor::rgb() reports the colour as opaque, so a pixel at alpha 220 still
                    // compares equal to plain red. Fainter pixels are left out above, since
                    // rounding in premultiplied images can shift their colour.
                    EXPECT_EQ(image.pixelColor(x, y).rgb(), QColor(Qt::red).rgb()) << name;
                }
        EXPECT_TRUE(drawn) << name;
    }
    EXPECT_TRUE(Symbols::pixmap(QStringLiteral("no.such.symbol"), Qt::red, 16).isNull());
}

// --- Hover ----------------------------------------------------------------------

void enter(QWidget* widget)
{
    // sendEvent() delivers before it returns and does not take ownership, so an event on the stack
    // is enough and the widget has reacted by the time the caller goes on.
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(widget, &event);
}

void leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(IconButtonHover, GivesASmallIconA28SquareAndAWashUnderThePointer)
{
    Design design(true);
    SymbolButton button(QStringLiteral("xmark"), 10, [] { return QColor(Qt::black); });
    IconButtonHover* hover = iconButtonHover(&button, design.context);
    button.adjustSize();
    EXPECT_GE(button.width(), 28);
    EXPECT_GE(button.height(), 28);

    enter(&button);
    EXPECT_TRUE(hover->isHovered());
    // Reduce motion: at once.
    EXPECT_EQ(hover->amount(), 1.0);
    EXPECT_FALSE(hover->isAnimating());
    // Column 14 is the middle of a button 28 wide, and row 2 lies above the icon: 10 high in a 28
    // square, it starts near row 9. The pixel therefore shows the wash alone.
    const QColor washed = button.grab().toImage().pixelColor(14, 2);
    leave(&button);
    const QColor plain = button.grab().toImage().pixelColor(14, 2);
    EXPECT_NE(washed, plain);
    enter(&button);
    leave(&button);
    EXPECT_FALSE(hover->isHovered());
    EXPECT_EQ(hover->amount(), 0.0);
}

// The wash under the pointer is the theme's bgElevated at half opacity:
// in Minimal #E4E4E7 in the light scheme and #3F3F46 in the dark, at 0.5.
TEST(IconButtonHover, TheWashIsTheElevatedGroundAtHalfOpacity)
{
    const struct {
        const char* name;
        ColorScheme scheme;
        QColor ground;
        QColor wash;
    } cases[] = {
        {"light", ColorScheme::Light, QColor(Qt::white), QColor(0xE4, 0xE4, 0xE7)},
        {"dark", ColorScheme::Dark, QColor(Qt::black), QColor(0x3F, 0x3F, 0x46)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Design design(true, c.scheme);
        SymbolButton button(QStringLiteral("xmark"), 10, [] { return QColor(Qt::red); });
        iconButtonHover(&button, design.context);
        button.adjustSize();
        enter(&button);
        // Over white, the light wash gives a red of (0xE4 + 255) / 2, about 242; over black, the
        // dark one gives 0x3F / 2, about 32. The distance of 6 leaves room for rounding.
        QColor half = c.wash;
        half.setAlphaF(0.5);
        // Beside the icon, inside the rounded corners.
        const QColor drawn = wendril::test::drawnOver(&button, c.ground).pixelColor(button.width() / 2, 2);
        EXPECT_LE(wendril::test::distance(drawn, wendril::test::over(half, c.ground)), 6)
            << drawn.name().toStdString();
        leave(&button);
        EXPECT_EQ(wendril::test::drawnOver(&button, c.ground).pixelColor(button.width() / 2, 2), c.ground)
            << "no wash at rest";
    }
}

TEST(IconButtonHover, FadesWhenMotionIsAllowed)
{
    Design design(false);
    SymbolButton button(QStringLiteral("xmark"), 10, [] { return QColor(Qt::black); });
    IconButtonHover* hover = iconButtonHover(&button, design.context);
    enter(&button);
    EXPECT_TRUE(hover->isAnimating());
    // Read before the event loop has run, so the fade cannot have finished yet.
    EXPECT_LT(hover->amount(), 1.0);
    EXPECT_TRUE(test::processEventsUntil([&] { return hover->amount() == 1.0; }));
    EXPECT_FALSE(hover->isAnimating());
}

TEST(IconButtonHover, AWiderButtonKeepsItsWidth)
{
    Design design;
    // The text is already wider than 28, which shows that the square is a least size and not a
    // fixed one.
    QPushButton button(QStringLiteral("An icon with a long text"));
    iconButtonHover(&button, design.context);
    button.adjustSize();
    EXPECT_GT(button.width(), 28);
    EXPECT_GE(button.height(), 28);
}

TEST(IconButtonOpacityHover, DimAtRestFullUnderThePointer)
{
    Design design(true);
    SymbolButton button(QStringLiteral("xmark"), 10, [] { return QColor(Qt::black); });
    IconButtonOpacityHover* hover = iconButtonOpacityHover(&button, design.context);
    EXPECT_DOUBLE_EQ(hover->opacity(), 0.8);
    enter(&button);
    EXPECT_DOUBLE_EQ(hover->opacity(), 1.0);
    leave(&button);
    EXPECT_DOUBLE_EQ(hover->opacity(), 0.8);
}

// --- Tooltips -------------------------------------------------------------------

struct PlacementRow {
    // Becomes part of the test's name through RowName, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char* name;
    QRectF anchor;
    QSizeF layer;
    QString label;
    int keys;
    QPointF centre;
};

class TooltipPlacementTable : public ::testing::TestWithParam<PlacementRow> {};

// Down the page, a box 30 high goes 10 below the anchor, so its centre is at 100 + 28 + 10 + 15 =
// 153. An anchor one lower than the row that just fits gives 653 + 10 + 30 = 693, past 692, and
// the centre moves above it to 625 - 10 - 15 = 600. The top has no such limit: an anchor at 0
// gives -25.
TEST_P(TooltipPlacementTable, PlacesTheCentre)
{
    const PlacementRow& row = GetParam();
    // Across, the centre is the anchor's, 400 + 14 = 414, kept half the width plus 8 from the
    // sides: 54.75 + 8 = 62.75 on the left, 1000 - 62.75 = 937.25 on the right. A layer 100 wide
    // cannot meet both limits, and the right one wins with 100 - 62.75 = 37.25. The joined emoji
    // counts as one character: (7.5 + 24) / 2 + 8 = 23.75.
    EXPECT_EQ(TooltipPlacement::centre(row.anchor, row.layer, 10, row.label, row.keys), row.centre);
}

// "Pemmo" with two keys: half width (5 × 7.5 + 48 + 24) / 2 = 54.75.
INSTANTIATE_TEST_SUITE_P(Tooltips, TooltipPlacementTable,
    ::testing::Values(
        PlacementRow{"BelowInTheMiddle", {400, 100, 28, 28}, {1000, 700}, "Pemmo", 2, {414, 153}},
        // Bottom edge 48 from the window's: 652 + 10 + 30 is not past 700 - 8.
        PlacementRow{"JustFitsBelow", {400, 624, 28, 28}, {1000, 700}, "Pemmo", 2, {414, 677}},
        PlacementRow{"AboveNearTheBottom", {400, 625, 28, 28}, {1000, 700}, "Pemmo", 2, {414, 600}},
        PlacementRow{"KeptFromTheLeftEdge", {0, 100, 28, 28}, {1000, 700}, "Pemmo", 2, {62.75, 153}},
        PlacementRow{"KeptFromTheRightEdge", {980, 100, 20, 28}, {1000, 700}, "Pemmo", 2, {937.25, 153}},
        PlacementRow{"NoKeys", {0, 100, 28, 28}, {1000, 700}, "Sync", 0, {35, 153}},
        PlacementRow{"GraphemesNotCodeUnits", {0, 100, 28, 28}, {1000, 700},
            QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 0, {23.75, 153}},
        PlacementRow{"TooNarrowTheRightWins", {50, 100, 28, 28}, {100, 700}, "Pemmo", 2, {37.25, 153}},
        PlacementRow{"NoCheckAtTheTop", {400, 0, 28, 10}, {1000, 40}, "Pemmo", 2, {414, -25}}),
    wendril::test::RowName());

TEST(TooltipLayer, ShowsTheHoveredControlsTooltipWithKeyCaps)
{
    // Declared before the window so that it is destroyed after it: the layer is the window's child
    // and so never outlives the context it was given.
    Design design(true);
    QWidget window;
    window.resize(600, 400);
    auto* button = new QPushButton(QStringLiteral("P"), &window);
    button->setGeometry(100, 100, 28, 28);
    auto* plain = new QPushButton(QStringLiteral("S"), &window);
    plain->setGeometry(200, 100, 28, 28);
    auto* layer = new TooltipLayer(design.context, &window);
    tooltip(button, QStringLiteral("Pemmo"), {QStringLiteral("Ctrl"), QStringLiteral("T")});
    tooltip(plain, QStringLiteral("Search"));
    window.show();

    // The layer was created after the two buttons and is stacked above them, so without this
    // attribute it would take the mouse events meant for the controls beneath it.
    EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(layer->request());
    enter(button);
    ASSERT_TRUE(layer->request());
    EXPECT_EQ(layer->request()->label, QStringLiteral("Pemmo"));
    EXPECT_EQ(layer->request()->shortcut, (QStringList{"Ctrl", "T"}));
    EXPECT_EQ(layer->request()->anchor, QRectF(100, 100, 28, 28));
    EXPECT_EQ(layer->opacity(), 1.0);
    const QRectF box = layer->tooltipRect();
    // The anchor ends at 100 + 28 = 128; below it come the gap of 10 and half of the box's height
    // of 30.
    EXPECT_NEAR(box.center().y(), 128 + 10 + 15, 0.01);
    // Label, two key caps, padding: wider than the label alone.
    const QRectF labelOnly = [&] {
        leave(button);
        enter(plain);
        return layer->tooltipRect();
    }();
    EXPECT_GT(box.width(), labelOnly.width());
    leave(plain);
    EXPECT_FALSE(layer->request());
    EXPECT_TRUE(layer->tooltipRect().isEmpty());
}

// The tooltip as drawn, in either scheme: on bgPrimary, the label in
// textPrimary, each key cap's text in textSecondary on bgTertiary.
TEST(TooltipLayer, DrawsTheLabelAndKeyCapsInTheirRoles)
{
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        Design design(true, scheme);
        QWidget window;
        window.resize(600, 400);
        auto* button = new QPushButton(QStringLiteral("P"), &window);
        button->setGeometry(100, 100, 28, 28);
        auto* layer = new TooltipLayer(design.context, &window);
        tooltip(button, QStringLiteral("Pemmo"), {QStringLiteral("Ctrl"), QStringLiteral("T")});
        window.show();
        enter(button);
        ASSERT_TRUE(layer->request());
        const DesignContext& context = design.context;
        const ThemePalette& palette = context.palette();
        const QImage drawn = layer->grab().toImage();
        const double ratio = drawn.devicePixelRatio();
        // The rectangles are in widget units and the image in device pixels: at a ratio of 2, a
        // box at x 100 starts at pixel 200.
        const auto pixels = [&](const QRectF& r) {
            return QRect(int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio), int(r.height() * ratio));
        };
        const QRectF box = layer->tooltipRect();
        ASSERT_FALSE(box.isEmpty());
        const QColor ground = context.color(palette.bgPrimary);
        const QColor capGround = context.color(palette.bgTertiary);
        // The last check below needs this: were the two grounds alike, the tooltip's own ground
        // around the caps would pass for theirs.
        ASSERT_GT(wendril::test::distance(ground, capGround), 6) << "the fixture's theme tells them apart";
        EXPECT_LE(wendril::test::distance(drawn.pixelColor(pixels(QRectF(box.center().x(), box.top() + 3, 1, 1)).topLeft()),
                      ground), 6)
            << "the tooltip's ground";
        // Has to be the font that the label is drawn in, as this width decides where the label's
        // area ends and the key caps' area begins.
        const double labelWidth = QFontMetricsF(DSFont::smRegular()).horizontalAdvance(QStringLiteral("Pemmo"));
        const QRectF label(box.left() + 10, box.top() + 6, labelWidth, box.height() - 12);
        const QRectF caps(label.right() + 6, box.top() + 6, box.right() - 10 - (label.right() + 6), box.height() - 12);
        const std::vector<QColor> inks = {context.color(palette.textPrimary), context.color(palette.textSecondary),
            context.color(palette.textTertiary)};
        EXPECT_EQ(wendril::test::drawnIn(drawn, pixels(label), inks), 0) << "the label";
        EXPECT_EQ(wendril::test::drawnIn(drawn, pixels(caps), inks), 1) << "the key caps' text";
        // The area holds the caps, their text and the tooltip's ground together, so the check
        // searches it for the pixel nearest to the cap colour instead of reading a fixed place.
        EXPECT_LE(wendril::test::distance(wendril::test::closest(drawn, pixels(caps), capGround), capGround), 6)
            << "the key caps' ground";
    }
}

// A tooltip never stays behind its control: a click, a move or resize of
// the control or of a panel it sits in, or the control going away takes it
// down.
TEST(TooltipLayer, GoesWhenItsControlIsPressedMovesOrGoesAway)
{
    Design design(true);
    QWidget window;
    window.resize(600, 400);
    auto* button = new QPushButton(QStringLiteral("P"), &window);
    button->setGeometry(100, 100, 28, 28);
    auto* layer = new TooltipLayer(design.context, &window);
    tooltip(button, QStringLiteral("New Task"), {QStringLiteral("Ctrl"), QStringLiteral("N")});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    enter(button);
    // Makes sure that a tooltip is up before the step that should take it down; otherwise the
    // check after it would pass with nothing ever shown. The pointer enters anew for the next step
    // for the same reason.
    ASSERT_TRUE(layer->request());
    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_FALSE(layer->request()) << "pressed";
    QTest::mouseRelease(button, Qt::LeftButton);

    enter(button);
    ASSERT_TRUE(layer->request());
    button->move(300, 100);
    EXPECT_FALSE(layer->request()) << "moved away from under its tooltip";

    enter(button);
    ASSERT_TRUE(layer->request());
    button->resize(40, 28);
    EXPECT_FALSE(layer->request()) << "resized under it";

    // A control inside a panel that moves (slid aside, scrolled) moves with it.
    auto* panel = new QWidget(&window);
    panel->setGeometry(0, 200, 300, 100);
    auto* inside = new QPushButton(QStringLiteral("C"), panel);
    inside->setGeometry(10, 10, 28, 28);
    tooltip(inside, QStringLiteral("Close"), {QStringLiteral("Esc")});
    // A widget added to a window that is already on screen stays hidden until it is shown itself.
    panel->show();
    enter(inside);
    ASSERT_TRUE(layer->request());
    EXPECT_EQ(layer->request()->anchor, QRectF(10, 210, 28, 28));
    // Only the panel moves: the button keeps its place inside it and gets no move event of its
    // own, so the layer has to notice its parents moving too. Anchors are in window coordinates,
    // which takes x from 0 + 10 = 10 to 120 + 10 = 130 and leaves y at 200 + 10 = 210.
    panel->move(120, 200);
    EXPECT_FALSE(layer->request()) << "carried away with its panel";
    enter(inside);
    ASSERT_TRUE(layer->request());
    EXPECT_EQ(layer->request()->anchor, QRectF(130, 210, 28, 28)) << "shown anew where it is now";
    leave(inside);

    enter(button);
    ASSERT_TRUE(layer->request());
    // Deleting a child also takes it out of its parent's list, so the window does not delete it
    // again. The layer has to drop its request without another event from the pointer.
    delete button;
    EXPECT_FALSE(layer->request()) << "gone";
}

TEST(TooltipLayer, FadesInWhenMotionIsAllowed)
{
    Design design(false);
    QWidget window;
    window.resize(600, 400);
    auto* button = new QPushButton(QStringLiteral("P"), &window);
    auto* layer = new TooltipLayer(design.context, &window);
    tooltip(button, QStringLiteral("Pemmo"));
    window.show();
    enter(button);
    EXPECT_LT(layer->opacity(), 1.0);
    EXPECT_TRUE(test::processEventsUntil([&] { return layer->opacity() == 1.0; }));
}

TEST(TruncationHelp, TheFullTextOnlyWhileItIsCutOff)
{
    ElidedLabel label(QStringLiteral("Prepare the quarterly numbers for the board"), DSFont::smRegular(),
        [] { return QColor(Qt::black); });
    label.setHelpWhenTruncated(true);
    label.show();
    EXPECT_TRUE(label.toolTip().isEmpty());
    // A widget's width is a whole number while the text's can be fractional, so it is rounded up:
    // a text 210.4 wide needs 211.
    label.resize(int(std::ceil(label.fullWidth())) + 1, 20);
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.resize(80, 20);
    EXPECT_EQ(label.toolTip(), label.text());
    EXPECT_TRUE(label.shownLines().at(0).endsWith(QChar(0x2026)));
    label.resize(int(std::ceil(label.fullWidth())), 20);
    EXPECT_TRUE(label.toolTip().isEmpty());
}

TEST(TruncationHelp, AnOverrunOfHalfAPointOrLessIsDrawnWholeWithoutHelp)
{
    // Looks for a text slightly wider than a whole number. Say it measures 100.3: at 100 it
    // overruns by 0.3 and is drawn whole, at 99 by 1.3 and gets both the ellipsis and the help.
    // Where the font has no such text, the test is skipped.
    const std::optional<test::JustOver> over = test::textJustOverAWholeWidth(DSFont::smRegular());
    if (!over)
        GTEST_SKIP() << "every width is whole in this font";
    ElidedLabel label(over->text, DSFont::smRegular(), [] { return QColor(Qt::black); });
    label.setHelpWhenTruncated(true);
    label.show();
    label.resize(over->width, 20);
    EXPECT_EQ(label.shownLines(), QStringList{over->text}) << "no ellipsis without the help that goes with it";
    EXPECT_FALSE(label.isTruncated());
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.resize(over->width - 1, 20);
    EXPECT_TRUE(label.shownLines().at(0).endsWith(QChar(0x2026)));
    EXPECT_EQ(label.toolTip(), over->text);
}

// A wrapped text given fewer lines of height than it takes keeps what fits
// and ends its last shown line in the ellipsis, never cut by its own edge.
TEST(ElidedLines, AWrappedTextGivenLessHeightEndsItsLastShownLineInAnEllipsis)
{
    struct Row {
        const char* name;
        // The smaller of this and heightInLines limits what is shown: 2 and 4 give two lines, 6
        // and 3 give three. The whole text takes four lines at this width, so 6 and 6 show four
        // and cut nothing.
        int maxLines;
        int heightInLines;
        int shown;
        bool cut;
    };
    const QString text = QStringLiteral("Run a half marathon in under two hours before the summer ends");
    for (const Row& row : {Row{"room for its two lines", 2, 2, 2, true}, Row{"room for one of two", 2, 1, 1, true},
             Row{"room for more than its most", 2, 4, 2, true}, Row{"all of it in room for all", 6, 6, 4, false},
             Row{"three of six in room for three", 6, 3, 3, true}}) {
        SCOPED_TRACE(row.name);
        ElidedLabel label(text, DSFont::baseRegular(), [] { return QColor(Qt::black); });
        label.setMaxLines(row.maxLines);
        const QFontMetricsF metrics(label.font());
        // The height of n lines is one line's height plus n - 1 line spacings. It is rounded up so
        // that a lost fraction cannot cost the last line.
        label.resize(120, int(std::ceil(metrics.height() + metrics.lineSpacing() * (row.heightInLines - 1))));
        const QStringList lines = label.shownLines();
        // Ends the test on a mismatch, because constLast() below needs at least one line.
        ASSERT_EQ(lines.size(), row.shown);
        EXPECT_EQ(lines.constLast().endsWith(QChar(0x2026)), row.cut) << lines.constLast().toStdString();
        EXPECT_EQ(label.isTruncated(), row.cut);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), 120.5) << line.toStdString();
    }
}

// --- Streaming dot --------------------------------------------------------------

struct DotRow {
    const char* name;
    bool streaming;
    bool unread;
    double size;
    bool accent;
    double opacity;  // under reduce motion
    QString label;
};

class StreamingDotStates : public ::testing::TestWithParam<DotRow> {};

TEST_P(StreamingDotStates, SizeColourOpacityAndName)
{
    const DotRow& row = GetParam();
    Design design(true);
    StreamingDot dot(design.context, false);
    // Streaming goes before unread: with both set, the name is "streaming". As motion is reduced,
    // even a streaming dot stands still at full opacity. The widget stays 18 by 18 whether the dot
    // in it is 6 or 4, so a change of state does not shift its neighbours.
    dot.setState(row.streaming, row.unread);
    dot.show();
    EXPECT_EQ(dot.dotSize(), row.size);
    EXPECT_EQ(dot.dotColor(), row.accent ? qtColor(ThemePalette::minimal().accentPrimary)
                                         : qtColor(ThemePalette::minimal().textTertiary.light));
    EXPECT_DOUBLE_EQ(dot.dotOpacity(), row.opacity);
    EXPECT_EQ(dot.accessibleName(), row.label);
    EXPECT_EQ(dot.size(), QSize(18, 18));
    EXPECT_FALSE(dot.isAnimating());
}

INSTANTIATE_TEST_SUITE_P(StreamingDot, StreamingDotStates,
    ::testing::Values(DotRow{"Streaming", true, false, 6, true, 1.0, "streaming"},
        DotRow{"StreamingAndUnread", true, true, 6, true, 1.0, "streaming"},
        DotRow{"Unread", false, true, 6, true, 1.0, "unread response"},
        DotRow{"Idle", false, false, 4, false, 0.3, "idle"}),
    wendril::test::RowName());

// One way of the pulse takes 0.8 s: full at 0.8 s, dim again at 1.6 s, and
// half-way up at 0.4 s.
TEST(StreamingDot, EachWayOfThePulseTakesEightTenthsOfASecond)
{
    Design design(false);
    StreamingDot dot(design.context, false);
    dot.setState(true, false);
    dot.show();
    ASSERT_TRUE(dot.isAnimating());
    // The calls follow on from one another, so their times add up to 400, 800 and 1600 ms. The
    // opacity runs between 0.3 and 1.0, which puts half-way at 0.3 + 0.7 / 2 = 0.65.
    EXPECT_NEAR(wendril::test::afterAnimationTime(400, [&] { return dot.dotOpacity(); }), 0.65, 0.1) << "half-way up";
    EXPECT_NEAR(wendril::test::afterAnimationTime(400, [&] { return dot.dotOpacity(); }), 1.0, 0.05) << "full at the top";
    EXPECT_NEAR(wendril::test::afterAnimationTime(800, [&] { return dot.dotOpacity(); }), 0.3, 0.05) << "dim again";
}

TEST(StreamingDot, PulsesWhileStreamingAndStopsAtOnceWhenItEnds)
{
    Design design(false);
    StreamingDot dot(design.context, false);
    dot.setState(true, false);
    // The streaming state alone does not start the pulse; the dot also has to be on screen.
    EXPECT_FALSE(dot.isAnimating());
    dot.show();
    // Put on screen while streaming: it pulses from that moment.
    EXPECT_TRUE(dot.isPulsing());
    EXPECT_TRUE(dot.isAnimating());
    // Mid-pulse, between the two ends.
    EXPECT_TRUE(test::processEventsUntil([&] { return dot.dotOpacity() > 0.35 && dot.dotOpacity() < 0.95; }));

    // Ends streaming in the middle of the pulse. The checks follow without running the event loop,
    // so the dot has to jump to its resting opacity and cannot ease towards it.
    dot.setState(false, true);
    EXPECT_FALSE(dot.isAnimating());
    EXPECT_EQ(dot.dotOpacity(), 1.0);
    EXPECT_EQ(dot.dotSize(), 6);
    dot.setState(false, false);
    EXPECT_EQ(dot.dotOpacity(), 0.3);
    // Streaming starts later: the pulse starts then.
    dot.setState(true, false);
    EXPECT_TRUE(dot.isAnimating());
}

TEST(StreamingDot, StandaloneIsBareAndFollowsTheTheme)
{
    Design design(true);
    StreamingDot dot(design.context, true);
    dot.setState(true, false);
    // A standalone dot has no accessible name and no margin around it, 6 by 6 instead of 18 by 18,
    // so both the name and the room are left to whatever holds it.
    EXPECT_TRUE(dot.accessibleName().isEmpty());
    EXPECT_EQ(dot.size(), QSize(6, 6));
    EXPECT_EQ(dot.dotColor(), qtColor(RGBA::hex(0x2860BB)));
    design.themes.setTheme(Theme::Classic);
    EXPECT_EQ(dot.dotColor(), qtColor(RGBA::hex(0x336BF1)));
}

}  // namespace
}  // namespace wendril::design
