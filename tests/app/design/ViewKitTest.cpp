/*
 * Runs the building blocks that views share: the shortcut table, drag payloads and previews,
 * popovers, motion, event monitors and accessibility helpers. Each test makes its own widgets, and
 * those that draw or animate also make a Design and pass its context to the code they check. Drag
 * previews are drawn at a scale of 2, so a place given in points is doubled before its pixel is
 * read. What may happen only after more events is polled with processEventsUntil, whose limit is
 * an upper bound and not a fixed wait.
 */
#include "design/AccessibilityActions.h"
#include "design/DragPayloads.h"
#include "design/EventMonitors.h"
#include "design/Motion.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"

#include "app/design/DesignFakes.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace wendril::design::test {
namespace {

TEST(ViewKit, NoChordIsBoundTwiceOrTakenByTheDesktop)
{
    // The portable text spells a chord the same way on every desktop, so two rows with the same
    // keys give the same string and the second insert reports false.
    std::set<QString> seen;
    for (const Shortcut& shortcut : Shortcuts::all()) {
        const QString chord = shortcut.keys.toString(QKeySequence::PortableText);
        EXPECT_FALSE(chord.isEmpty()) << shortcut.name.toStdString();
        EXPECT_TRUE(seen.insert(chord).second) << chord.toStdString() << " is bound twice";
        EXPECT_FALSE(Shortcuts::isReservedByDesktop(shortcut.keys)) << chord.toStdString();
    }
    // Both answers are pinned, so the rule can be neither too narrow nor too wide: Alt+F4, Alt+F7
    // and Alt+F8 are taken but Alt+F5 is free, and Meta counts also beside another modifier, as in
    // Ctrl+Meta+T.
    for (const char* reserved : {"Alt+Space", "Alt+Tab", "Alt+F4", "Alt+F7", "Alt+F8", "Meta+K", "Ctrl+Meta+T"})
        EXPECT_TRUE(Shortcuts::isReservedByDesktop(QKeySequence(QString::fromLatin1(reserved)))) << reserved;
    for (const char* free : {"Ctrl+Alt+W", "Alt+F5", "Ctrl+Space", "Ctrl+Shift+1"})
        EXPECT_FALSE(Shortcuts::isReservedByDesktop(QKeySequence(QString::fromLatin1(free)))) << free;
}

TEST(ViewKit, KeyCapsSayWhatTheBindingIs)
{
    EXPECT_EQ(Shortcuts::caps(ShortcutId::Search), (QStringList{"Ctrl", "K"}));
    EXPECT_EQ(Shortcuts::caps(ShortcutId::ToggleSidebar), (QStringList{"Ctrl", "\\"}));
    EXPECT_EQ(Shortcuts::caps(ShortcutId::WaitingPicker), (QStringList{"Ctrl", "Alt", "W"}));
    EXPECT_EQ(Shortcuts::caps(ShortcutId::SortInbox), (QStringList{"Ctrl", "Shift", "1"}));
    EXPECT_EQ(Shortcuts::caps(ShortcutId::PreviousDay), (QStringList{"Ctrl", "←"}));
    EXPECT_EQ(Shortcuts::caps(ShortcutId::AddToToday), (QStringList{"Ctrl", "↑"}));
    EXPECT_EQ(Shortcuts::caps(ShortcutId::OpenTaskTitle), (QStringList{"Ctrl", "Return"}));
    // Every table row's caps read back as its binding.
    for (const Shortcut& shortcut : Shortcuts::all()) {
        // The arrows are drawn as glyphs that QKeySequence does not read as keys, so they turn
        // back into key names before the caps are joined: "Ctrl", "←" becomes "Ctrl+Left". Any new
        // glyph in the caps needs its own branch here.
        QStringList caps = Shortcuts::caps(shortcut.keys);
        for (QString& cap : caps) {
            if (cap == "←")
                cap = "Left";
            else if (cap == "→")
                cap = "Right";
            else if (cap == "↑")
                cap = "Up";
            else if (cap == "↓")
                cap = "Down";
        }
        EXPECT_EQ(QKeySequence(caps.join('+')), shortcut.keys) << shortcut.name.toStdString();
    }

    // A tooltip shows the table's caps.
    Design design;
    QWidget window;
    // The layer and the button are children of the window, which deletes them; neither is deleted
    // by hand.
    auto* layer = new TooltipLayer(design.context, &window);
    auto* button = new QPushButton("Search", &window);
    window.resize(300, 200);
    layer->resize(window.size());
    tooltip(button, "Search", ShortcutId::Search);
    window.show();
    // The hover is sent by hand, so the test does not depend on where the real pointer is. The
    // button sits at the window's origin, so its local and window positions are the same point.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    // Stops the test here when no tooltip was asked for, as the next line reads through the
    // optional.
    ASSERT_TRUE(layer->request().has_value());
    EXPECT_EQ(layer->request()->shortcut, (QStringList{"Ctrl", "K"}));
}

TEST(ViewKit, PayloadsKeepTasksPillarsAndProjectsApart)
{
    // No drag takes these payloads over, so the test owns and deletes them.
    std::unique_ptr<QMimeData> tasks(DragPayloads::tasks({"t-1", "t-2"}));
    // Tasks also travel as plain text, one id to a line.
    EXPECT_EQ(tasks->text(), "t-1\nt-2");
    EXPECT_EQ(DragPayloads::taskIds(tasks.get()), (QStringList{"t-1", "t-2"}));
    EXPECT_FALSE(DragPayloads::pillarId(tasks.get()));
    EXPECT_FALSE(DragPayloads::projectId(tasks.get()));

    std::unique_ptr<QMimeData> pillar(DragPayloads::pillar("f-1"));
    EXPECT_EQ(DragPayloads::pillarId(pillar.get()), "f-1");
    EXPECT_FALSE(DragPayloads::projectId(pillar.get()));
    EXPECT_TRUE(DragPayloads::taskIds(pillar.get()).isEmpty()) << "a pillar is never read as a task";

    std::unique_ptr<QMimeData> project(DragPayloads::project("p-1"));
    EXPECT_EQ(DragPayloads::projectId(project.get()), "p-1");
    EXPECT_FALSE(DragPayloads::pillarId(project.get()));

    // Text that looks like a pillar object is still only text.
    QMimeData text;
    text.setText(R"({"id":"f-1"})");
    EXPECT_FALSE(DragPayloads::pillarId(&text));
    QMimeData broken;
    // The right type with contents that do not parse gives no id, just as a missing type does.
    broken.setData(DragPayloads::pillarType, "not json");
    EXPECT_FALSE(DragPayloads::pillarId(&broken));
    QMimeData empty;
    // Well-formed, but an empty id counts as none, so a drop never acts on a pillar without a name
    // to find it by.
    empty.setData(DragPayloads::pillarType, R"({"id":""})");
    EXPECT_FALSE(DragPayloads::pillarId(&empty));

    // One key each, named after its kind; an object under the older "id"
    // still reads.
    EXPECT_EQ(pillar->data(DragPayloads::pillarType), R"({"folderId":"f-1"})");
    EXPECT_EQ(project->data(DragPayloads::projectType), R"({"projectId":"p-1"})");
    // A pillar carries its own type and nothing else: with no plain text beside it, a target that
    // takes text is offered nothing.
    EXPECT_EQ(pillar->formats(), QStringList{DragPayloads::pillarType});
    QMimeData older;
    older.setData(DragPayloads::projectType, R"({"id":"p-9"})");
    EXPECT_EQ(DragPayloads::projectId(&older), "p-9");

}

TEST(ViewKit, ATaskDragShowsItsTitleOnAScaledFadedPlate)
{
    Design design;
    // The last argument is the pixel scale. The plate is measured in points, so the samples below
    // multiply by 2 to find their pixel.
    const DragImage preview = dragPreview(design.context, "Write the report", 2);
    const QFontMetricsF metrics(DSFont::baseMedium());
    const double scale = dragPreviewScale;
    // The title's width is rounded up to a whole point, padded by 12 on both sides, and only then
    // scaled: a title 100.3 wide gives (12 + 101 + 12) = 125 times the scale.
    EXPECT_NEAR(preview.plate.width(), (12 + std::ceil(metrics.horizontalAdvance("Write the report")) + 12) * scale, 0.01);
    EXPECT_NEAR(preview.plate.height(), (8 + std::ceil(metrics.height()) + 8) * scale, 0.01);
    EXPECT_GT(preview.plate.left(), 0) << "room for the shadow";
    const QImage image = preview.pixmap.toImage();
    // The plate's fill, drawn at 0.9: bgTertiary over nothing.
    const QColor plate = image.pixelColor(int(preview.plate.left() * 2 + 6), int(preview.plate.center().y() * 2));
    const QColor fill = design.context.color(design.context.palette().bgTertiary);
    // pixelColor gives the colour with its alpha divided out again, so red and blue compare
    // directly with the opaque fill. The tolerance covers the rounding to 8 bits a channel.
    EXPECT_NEAR(plate.alphaF(), dragPreviewOpacity, 0.02);
    EXPECT_NEAR(plate.redF(), fill.redF(), 0.02);
    EXPECT_NEAR(plate.blueF(), fill.blueF(), 0.02);
    // Outside the plate only the soft shadow: never opaque.
    EXPECT_LT(image.pixelColor(1, 1).alphaF(), 0.5);
}

// A title thousands of characters long makes a preview no wider than its
// title cut at 280 points, whichever drag shows it: a task's, and a line's
// (the first page's lines, the suggestion rows). A short title is whole.
TEST(ViewKit, ADragPreviewCutsALongTitleAtTwoHundredEightyPoints)
{
    Design design;
    // 17 characters 300 times over, 5100 in all, far past the cut in any font.
    const QString longTitle = QStringLiteral("Write the report ").repeated(300);
    const QFontMetricsF metrics(DSFont::baseMedium());
    // A line's preview is drawn at its full size, so its widths are checked against a scale of 1.
    const std::pair<const char*, double> kinds[] = {{"task", dragPreviewScale}, {"line", 1.0}};
    for (const auto& [kind, scale] : kinds) {
        SCOPED_TRACE(kind);
        // The name is copied into a string so that == compares its text; between two char pointers
        // it would compare addresses.
        const auto preview = [&, kind = std::string(kind)](const QString& title) {
            return kind == "task" ? dragPreview(design.context, title, 1) : labelDragPreview(design.context, title, 1);
        };
        // A cut falls between characters, so the title may end a little short of 280 points. For a
        // line the plate must be wider than 12 + 240 + 12 = 264 and at most 304.5; the lower bound
        // catches a title cut far too early.
        EXPECT_LE(preview(longTitle).plate.width(), (12 + 280 + 12) * scale + 0.5);
        EXPECT_GT(preview(longTitle).plate.width(), (12 + 240 + 12) * scale);
        EXPECT_NEAR(preview(QStringLiteral("Call Ann")).plate.width(),
            (12 + std::ceil(metrics.horizontalAdvance(QStringLiteral("Call Ann"))) + 12) * scale, 0.01);
    }
}

// Where windows do not blend (an X display without a compositing manager)
// a drag's picture is shown with its transparent pixels opaque: every kind
// of drag preview is the plate alone, square, opaque to its corners, with
// no shadow around it, in either scheme.
TEST(ViewKit, DragPreviewsWhereWindowsDoNotBlendAreTheOpaquePlateAlone)
{
    Design design;
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == ColorScheme::Dark ? "dark" : "light");
        DesignContext::Platform platform;
        // Only the answer on blending is replaced; the rest of the platform keeps its defaults.
        platform.windowsBlend = [] { return false; };
        DesignContext opaque(design.themes, scheme, platform);
        const QColor plate = opaque.color(opaque.palette().bgTertiary);
        const std::pair<const char*, DragImage> previews[] = {
            {"task", dragPreview(opaque, "Write the report", 2)},
            {"line", labelDragPreview(opaque, "Write the report", 2)},
            {"list", listDragPreview(opaque, "folder", Qt::red, "Work", DSFont::baseMedium(), 2)},
        };
        for (const auto& [kind, preview] : previews) {
            SCOPED_TRACE(kind);
            const QImage image = preview.pixmap.toImage();
            EXPECT_EQ(preview.plate.topLeft(), QPointF(0, 0)) << "no room for a shadow";
            // The image is a whole number of pixels while the plate may end on a fraction of one,
            // hence the tolerance of 1.
            EXPECT_NEAR(preview.plate.width() * 2, image.width(), 1);
            EXPECT_NEAR(preview.plate.height() * 2, image.height(), 1);
            // Folded into one flag, so a see-through picture gives one failure and not one for
            // each pixel.
            bool opaqueEverywhere = true;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaqueEverywhere = opaqueEverywhere && image.pixelColor(x, y).alpha() == 255;
            EXPECT_TRUE(opaqueEverywhere);
            // Opaque pixels alone would also pass for a rounded plate on some other solid ground.
            // The plate's own colour in all four corners shows that it is square.
            for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                     QPoint(image.width() - 1, image.height() - 1)}) {
                EXPECT_EQ(image.pixelColor(corner).rgb(), plate.rgb()) << corner.x() << "," << corner.y();
            }
        }
    }
}

TEST(ViewKit, EverySymbolTheViewsNameIsBundled)
{
    // A name must both be known and give a picture: a lookup alone would not notice a symbol that
    // fails to draw.
    for (const char* name : {"magnifyingglass", "sidebar.left", "tray.fill", "star.fill", "rectangle.split.3x3",
             "square.stack.fill", "calendar", "archivebox.fill", "person.badge.clock", "note.text", "book.closed.fill",
             "trash", "plus", "gearshape", "folder", "folder.fill", "rectangle.stack", "chevron.right", "chevron.down",
             "sparkle", "square.stack", "ellipsis", "TodoistGlyph", "TickTickLogo", "ThingsGlyph", "LinearLogo",
             "TrelloLogo"}) {
        EXPECT_TRUE(Symbols::exists(name)) << name;
        EXPECT_FALSE(Symbols::pixmap(name, Qt::black, 16).isNull()) << name;
    }
}

TEST(ViewKit, PopoverClosesOnEscapeAndOutsideClicks)
{
    Design design;
    QWidget window;
    auto* anchor = new QPushButton("New List", &window);
    auto* other = new QPushButton("Other", &window);
    // Well clear of the anchor, so a press on it is outside both the anchor and the popover's
    // content.
    other->move(0, 100);
    window.resize(400, 300);
    // With room above the anchor for the card.
    window.move(QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(40, 200));
    window.show();
    auto* content = new QWidget;
    content->setFixedSize(280, 120);
    Popover popover(design.context, content, &window);
    int closes = 0;
    QObject::connect(&popover, &Popover::closed, [&] { ++closes; });

    // The card's rectangle is in the popover's own coordinates, and a top-level window's position
    // is on the screen, so the sum compares with mapToGlobal. It is worked out anew at each call,
    // since every opening may move the popover.
    const auto card = [&] { return popover.cardRect().translated(popover.pos()); };
    popover.open(anchor, Popover::Edge::Top);
    ASSERT_TRUE(popover.isVisible());
    // The height is the content's 120, the arrow, and 2 for the card around the content.
    EXPECT_EQ(popover.cardRect().height(), 120 + Popover::arrowHeight + 2);
    EXPECT_LE(card().bottom(), anchor->mapToGlobal(QPoint(0, 0)).y()) << "above the anchor";
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closes, 1);

    popover.open(anchor);
    // Without an edge given it opens below: the card, arrow included, starts just where the anchor
    // ends.
    EXPECT_EQ(card().top(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
    QTest::mouseClick(other, Qt::LeftButton);
    // The close may come a few events after the press. The test stops if it never does, as all
    // later counts build on this one.
    ASSERT_TRUE(processEventsUntil([&] { return !popover.isVisible(); }, 10000));
    EXPECT_EQ(closes, 2);

    // A press inside it keeps it open.
    popover.open(anchor);
    QTest::mouseClick(content, Qt::LeftButton);
    // Nothing is due to happen here, so there is no condition to wait for; a short wait gives a
    // wrong close time to show itself.
    spin(20);
    EXPECT_TRUE(popover.isVisible());
    // Hiding it from code is announced like any other close, so the count goes up here too.
    popover.hide();
    EXPECT_EQ(closes, 3);

    // A press on its own anchor closes it, and the anchor's click does not
    // reach the anchor to open it again.
    int anchorClicks = 0;
    QObject::connect(anchor, &QPushButton::clicked, [&] { ++anchorClicks; });
    popover.open(anchor);
    // The one click holds both the press that closes the popover and the release that could press
    // the button. The wait below lets a second opening show before the checks.
    QTest::mouseClick(anchor, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !popover.isVisible(); }, 10000));
    spin(20);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(anchorClicks, 0);
    EXPECT_EQ(closes, 4);
    // Closed, the anchor's click is its own again.
    QTest::mouseClick(anchor, Qt::LeftButton);
    EXPECT_EQ(anchorClicks, 1);

    // Opened from a title that never takes the keyboard, it leaves the keys
    // in the field typed in before.
    auto* field = new QLineEdit(&window);
    field->move(0, 200);
    // The window is already on screen, and a child added after that stays hidden until it is shown
    // itself. A hidden field could not take part in the focus check.
    field->show();
    auto* title = new QLabel("Title", &window);
    title->move(200, 100);
    title->show();
    field->setFocus();
    // Asks the window for its own focus widget, which holds also when the desktop has not made the
    // window active.
    ASSERT_EQ(window.focusWidget(), field);
    popover.open(title);
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_EQ(closes, 5);
    EXPECT_EQ(window.focusWidget(), field);
}

// A popover is never cut by the screen's edge: it opens on the other side
// of an anchor without room on its own, or moves in as far as it must.
TEST(ViewKit, APopoverStaysWholeOnTheScreen)
{
    struct Case {
        const char* name;
        double down;  // the anchor's top, as a share of the screen's height
        bool atTheRightEdge;
        Popover::Edge asked;
        double tall;  // the content's height, as a share of the screen's height
        Popover::Edge opened;
    };
    // Shares of the height make the cases hold on any screen. On one 1000 high, an anchor at 0.9
    // with its 24 points leaves 76 below, too little for a content of 300, so it opens above. At
    // 0.25 with a content of 800 neither side is enough, but 726 below beats 250 above.
    const Case cases[] = {
        {"room below", 0.1, false, Popover::Edge::Bottom, 0.3, Popover::Edge::Bottom},
        {"near the bottom opens above", 0.9, false, Popover::Edge::Bottom, 0.3, Popover::Edge::Top},
        {"near the top opens below", 0.02, false, Popover::Edge::Top, 0.3, Popover::Edge::Bottom},
        {"near the right edge moves left", 0.1, true, Popover::Edge::Bottom, 0.3, Popover::Edge::Bottom},
        {"taller than either side moves in", 0.45, false, Popover::Edge::Bottom, 0.7, Popover::Edge::Bottom},
        {"asked above, taller than either side, opens on the roomier side below", 0.25, false, Popover::Edge::Top,
            0.8, Popover::Edge::Bottom},
    };
    Design design;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The tallest case takes 0.8 of the height and then grows by 40. At 400 that is 320 + 40 =
    // 360, which leaves room for the card's border and arrow; on a much lower screen it could not
    // fit at all.
    ASSERT_GE(room.height(), 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a title bar, a place inside the window is the same place in the screen's free
        // area, so the shares in the table hold exactly.
        QWidget window(nullptr, Qt::FramelessWindowHint);
        window.setGeometry(room);
        auto* anchor = new QPushButton(QStringLiteral("Anchor"), &window);
        anchor->resize(80, 24);
        // At the right edge only 84 points lie between the anchor's left side and the edge, far
        // fewer than the content's 260, so the card has to move left to stay whole.
        anchor->move(c.atTheRightEdge ? room.width() - anchor->width() - 4 : 200, int(c.down * room.height()));
        window.show();
        // The anchor's place on the screen is known for certain only once the window is really
        // there.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* content = new QWidget;
        content->setFixedSize(260, int(c.tall * room.height()));
        Popover popover(design.context, content, &window);
        popover.open(anchor, c.asked);
        const auto card = [&] { return popover.cardRect().translated(popover.pos()); };
        EXPECT_EQ(popover.edge(), c.opened);
        EXPECT_TRUE(room.contains(card())) << card().x() << "," << card().y() << " " << card().width() << "×"
                                           << card().height();
        if (c.tall < 0.5) {
            // With room on a side, the card keeps clear of the anchor.
            EXPECT_FALSE(card().intersects(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size())));
        }

        // Grown while open, it moves again to stay whole.
        content->setFixedSize(content->size() + QSize(0, 40));
        // The popover takes its new size at once, but its move may follow later, so the place is
        // polled and read anew each time.
        popover.adjustSize();
        EXPECT_TRUE(processEventsUntil([&] { return room.contains(card()); }))
            << card().x() << "," << card().y() << " " << card().width() << "×" << card().height();
        popover.hide();
    }
}

// Where windows blend, the card's corners and shadow lie over what is
// behind; where they cannot, the window is the card's own shape.
TEST(ViewKit, APopoverIsCutToItsCardWhereWindowsDoNotBlend)
{
    Design design;
    // The first two answers are left empty; the third says that windows do not blend.
    DesignContext opaque(design.themes, ColorScheme::Light, DesignContext::Platform{{}, {}, [] { return false; }});
    QWidget window;
    auto* anchor = new QPushButton("Anchor", &window);
    anchor->setGeometry(150, 40, 100, 30);
    window.resize(400, 300);
    window.show();
    for (const bool blends : {false, true}) {
        SCOPED_TRACE(blends);
        auto* content = new QWidget;
        content->setFixedSize(200, 100);
        Popover popover(blends ? design.context : opaque, content, &window);
        popover.open(anchor);
        // Stops on a mismatch, since everything below depends on which of the two ways the popover
        // was drawn.
        ASSERT_EQ(popover.blends(), blends);
        EXPECT_EQ(popover.testAttribute(Qt::WA_TranslucentBackground), blends);
        const QRect card = popover.cardRect();
        // The content is 200 by 100, with 2 more each way and the arrow on the height. The card is
        // the same size either way; only the window around it differs.
        EXPECT_EQ(card.size(), QSize(202, 102 + Popover::arrowHeight));
        if (blends) {
            // An empty mask means that none was set, so the window is its full rectangle and
            // transparency alone shapes it.
            EXPECT_TRUE(popover.mask().isEmpty());
            // More than 4 also keeps the row read further down, 4 below the card, inside the
            // picture.
            EXPECT_GT(popover.height() - card.bottom(), 4) << "room for the shadow below";
            // The shadow fades out inside the window: its edge is clear all
            // round, or a compositor shows a hard-edged rectangle there.
            QImage drawn(popover.size(), QImage::Format_ARGB32_Premultiplied);
            // Starts fully clear and renders without the window background, so any alpha found was
            // painted by the popover itself.
            drawn.fill(Qt::transparent);
            popover.render(&drawn, {}, {}, QWidget::DrawChildren);
            // The highest alpha along all four sides: a single tinted pixel is enough to fail.
            int edgeAlpha = 0;
            for (int x = 0; x < drawn.width(); ++x)
                edgeAlpha = std::max({edgeAlpha, qAlpha(drawn.pixel(x, 0)), qAlpha(drawn.pixel(x, drawn.height() - 1))});
            for (int y = 0; y < drawn.height(); ++y)
                edgeAlpha = std::max({edgeAlpha, qAlpha(drawn.pixel(0, y)), qAlpha(drawn.pixel(drawn.width() - 1, y))});
            EXPECT_EQ(edgeAlpha, 0) << "the shadow is cut at the window's edge";
            // Goes with the check before it: a popover with no shadow at all would also have a
            // clear edge.
            EXPECT_GT(qAlpha(drawn.pixel(card.center().x(), card.bottom() + 4)), 8) << "a shadow below the card";
            continue;
        }
        // With no shadow to make room for, the card fills the window and the mask does all the
        // shaping.
        EXPECT_EQ(card, popover.rect());
        const QRegion shape = popover.mask();
        EXPECT_TRUE(shape.contains(card.center()));
        // The rectangle takes in the arrow's strip at the top, so the top corner lies beside the
        // arrow, and the lower corners lie outside the card's rounding.
        for (const QPoint corner : {card.topLeft(), card.bottomLeft(), card.bottomRight()})
            EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    }
}

TEST(ViewKit, MotionJumpsToTheEndWhenReduced)
{
    // True asks for reduced motion. Then animate returns no animation and hands over the end value
    // before it returns, so callers must accept a null result and a callback that has already run.
    Design reduced(true);
    QWidget owner;
    double value = 0;
    EXPECT_EQ(Motion::animate(&owner, reduced.context, 0.0, 1.0, DSAnimation::normalAnimation,
                  [&](const QVariant& v) { value = v.toDouble(); }),
        nullptr);
    EXPECT_EQ(value, 1.0);
    double pulsed = 0;
    EXPECT_EQ(Motion::pulse(&owner, reduced.context, 0.3, 800, [&](double v) { pulsed = v; }), nullptr);
    // A pulse that may not move rests at 1 and not at its low value of 0.3, which would leave the
    // view looking faded.
    EXPECT_EQ(pulsed, 1.0) << "a steady full value";

    Design moving(false);
    value = 0;
    QVariantAnimation* animation = Motion::animate(&owner, moving.context, 0.0, 1.0, DSAnimation::normalAnimation,
        [&](const QVariant& v) { value = v.toDouble(); });
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 150);
    ASSERT_TRUE(processEventsUntil([&] { return value == 1.0; }, 10000));

    // The emphasised curve starts fast and settles.
    const QEasingCurve curve = Motion::emphasized();
    // After a fifth of the time, more than half of the way is done.
    EXPECT_GT(curve.valueForProgress(0.2), 0.5);
    EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
    // A spring only comes close to its end, so it is given more slack than the curve above.
    EXPECT_NEAR(Motion::snappySpring().valueForProgress(1.0), 1.0, 0.01);
    // Values above 1 do reach the callback, so whatever takes a bouncy value must bear going past
    // its target.
    EXPECT_GT(Motion::bouncySpring().valueForProgress(0.3), 1.0) << "the bouncy spring overshoots";

    bool ran = false;
    {
        // The widget dies at the end of this block, before the 10 milliseconds are up; the wait of
        // 40 then goes well past the time the step was due.
        QWidget gone;
        Motion::after(&gone, 10, [&] { ran = true; });
    }
    spin(40);
    EXPECT_FALSE(ran) << "a step bound to a widget that is gone never runs";
}

TEST(ViewKit, GlidesAndCrossfadesRunOnlyWithMotion)
{
    Design moving(false);
    QWidget host;
    host.resize(200, 100);
    // Starts at a value that no glide between 0 and 1 hands over, so a 0 read later came from the
    // callback.
    double applied = -1;
    Motion::Glide glide(&host, moving.context, 0, DSAnimation::normalAnimation, [&](double v) { applied = v; });
    glide.to(1);
    EXPECT_TRUE(glide.isRunning());
    // Read right after the start, so a glide that jumped straight to its end would fail here.
    EXPECT_LT(glide.value(), 1);
    // Turning back midway starts from where the value stands, not from 1.
    ASSERT_TRUE(processEventsUntil([&] { return glide.value() > 0.1; }, 10000));
    const double midway = glide.value();
    // Turned back at 0.3, say, the value runs from 0.3 down to 0. Starting over from 1 would give
    // a value above midway, and the view would be seen to jump.
    glide.to(0);
    EXPECT_LE(glide.value(), midway);
    // Waits for both the last value and the stop, so this glide cannot write to the shared
    // variable during the checks further down.
    ASSERT_TRUE(processEventsUntil([&] { return applied == 0 && !glide.isRunning(); }, 10000));

    QPixmap before(200, 100);
    before.fill(Qt::red);
    QWidget* picture = Motion::crossfade(&host, host.rect(), before, moving.context, DSAnimation::normalAnimation);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->geometry(), host.rect());
    EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the new content";
    // The picture deletes itself when done. A QPointer turns null at that moment, where a plain
    // pointer would be left dangling.
    QPointer<QWidget> fading(picture);
    ASSERT_TRUE(processEventsUntil([&] {
        spin(0);
        return fading.isNull();
    }, 2000)) << "the old picture goes once faded";

    Design reduced(true);
    // The variable still holds 0 from the glide before, so the 1 read below can only come from
    // this one.
    Motion::Glide still(&host, reduced.context, 0, DSAnimation::normalAnimation, [&](double v) { applied = v; });
    still.to(1);
    EXPECT_FALSE(still.isRunning());
    EXPECT_EQ(applied, 1);
    // With reduced motion no picture is laid over the host and the result is null, which callers
    // have to allow for.
    EXPECT_FALSE(Motion::crossfade(&host, host.rect(), before, reduced.context, DSAnimation::normalAnimation));
}

TEST(ViewKit, APillarOrProjectDragShowsItsSymbolAndNameOnAShadowedPlate)
{
    Design design;
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    const DragImage preview =
        listDragPreview(design.context, "rectangle.stack", accent, "Kitchen", DSFont::mdRegular(), 2);
    const QImage image = preview.pixmap.toImage();
    EXPECT_EQ(preview.pixmap.devicePixelRatio(), 2);
    const QFontMetricsF metrics(DSFont::mdRegular());
    // Padding, a symbol of 16, a gap of 8, the name and padding again: a name 50 points wide gives
    // 12 + 16 + 8 + 50 + 12 = 98.
    EXPECT_NEAR(preview.plate.width(), 12 + 16 + 8 + metrics.horizontalAdvance("Kitchen") + 12, 0.5);
    // The pointer holds the plate at the symbol's leading edge, halfway down.
    EXPECT_EQ(preview.hotSpot, QPoint(int(preview.plate.left() + 12), int(preview.plate.center().y())));

    // The symbol is drawn in the colour given, at the plate's leading end.
    bool accentSeen = false;
    // The symbol's square in points, 12 in and 8 down from the plate's corner; the loops double it
    // and look through 32 by 32 pixels or so.
    const QRectF icon(preview.plate.left() + 12, preview.plate.top() + 8, 16, 16);
    for (int x = int(icon.left() * 2); x < int(icon.right() * 2); ++x)
        for (int y = int(icon.top() * 2); y < int(icon.bottom() * 2); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // One matching pixel is enough, as a symbol's edges blend into the plate. The
            // saturation is checked too, because the hue of a near-grey pixel says little.
            accentSeen |= std::abs(pixel.hue() - accent.hue()) <= 8 && pixel.saturation() > 80;
        }
    EXPECT_TRUE(accentSeen);
    // The plate is bgTertiary; below it the shadow is soft.
    const QColor plate = image.pixelColor(int((preview.plate.right() - 4) * 2), int(preview.plate.center().y() * 2));
    EXPECT_EQ(plate.rgb(), design.context.color(design.context.palette().bgTertiary).rgb());
    // 3 points below the plate there must be some shadow, but at most about three tenths strong:
    // an alpha from 1 to 77.
    const int belowAlpha = qAlpha(image.pixel(int(preview.plate.center().x() * 2), int((preview.plate.bottom() + 3) * 2)));
    EXPECT_GT(belowAlpha, 0);
    EXPECT_LT(belowAlpha, 255 * 0.3 + 1);
}

TEST(ViewKit, KeyMonitorSeesEachPressOnceAndCanSwallowIt)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    // A layout made with the window as its parent installs itself there and is owned by it, so it
    // is fetched back from the window on the next line.
    new QVBoxLayout(&window);
    window.layout()->addWidget(field);
    window.show();
    field->setFocus();
    QApplication::setActiveWindow(&window);
    int seen = 0;
    QWidget* seenWindow = nullptr;
    {
        // The monitor lasts as long as its token, so the block's end removes it. A true result
        // swallows the press; here only X is, though both keys are counted.
        MonitorToken monitor = EventMonitor::keyDown([&](QKeyEvent* event, QWidget* host) {
            ++seen;
            seenWindow = host;
            return event->key() == Qt::Key_X;
        });
        QTest::keyClick(field, Qt::Key_A);
        QTest::keyClick(field, Qt::Key_X);
        EXPECT_EQ(seen, 2);
        // The monitor is told the window around the field, not the field that has the focus.
        EXPECT_EQ(seenWindow, &window);
        EXPECT_EQ(field->text(), "a") << "x was swallowed";
        EXPECT_TRUE(EventMonitor::isIn(field, &window));
    }
    // The same key that was swallowed before now gets through to the field, and the count stands
    // still.
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(seen, 2) << "gone with its token";
    EXPECT_EQ(field->text(), "ax");
}

// A press seen once on its way up, and every press of its own seen, also one
// on a widget around the one pressed before.
TEST(ViewKit, MouseMonitorSeesEachPressOnce)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    auto* plain = new QWidget(&window);
    plain->setFixedHeight(30);
    column->addWidget(button);
    column->addWidget(plain);
    window.resize(200, 120);
    window.show();
    std::vector<QWidget*> seen;
    MonitorToken monitor = EventMonitor::mouseDown([&](QMouseEvent*, QWidget* host) {
        seen.push_back(host);
        // False lets every press go on to its widget, as in normal use.
        return false;
    });
    // A plain widget ignores a press, and Qt then offers it to the parent, so one click is
    // delivered twice: to the widget and to the window.
    QTest::mouseClick(plain, Qt::LeftButton, {}, plain->rect().center());
    EXPECT_EQ(seen.size(), 1u) << "a press the widget passes up is seen once";
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The point lies in the layout's margin, so the window itself is pressed. The second,
    // identical press must count as well: 1 + 1 + 2 = 4. Telling presses apart by widget or
    // position alone would lose one.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(seen.size(), 4u) << "a press around the one before, and the same place again";
    EXPECT_EQ(seen.back(), &window);
}

TEST(ViewKit, NamedAccessibilityActionsRun)
{
    QWidget row;
    row.setAccessibleName("Work");
    int renames = 0;
    // Actions add up on the widget and are listed in the order they were added.
    addAccessibilityAction(&row, QAccessible::ListItem, "Rename", [&] { ++renames; });
    addAccessibilityAction(&row, QAccessible::ListItem, "Delete", [] {});
    EXPECT_EQ(accessibilityActionNames(&row), (QStringList{"Rename", "Delete"}));
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&row);
    ASSERT_TRUE(interface);
    EXPECT_EQ(interface->role(), QAccessible::ListItem);
    EXPECT_EQ(interface->text(QAccessible::Name), "Work");
    EXPECT_TRUE(runAccessibilityAction(&row, "Rename"));
    EXPECT_EQ(renames, 1);
    // An unknown name runs nothing and says so in its result.
    EXPECT_FALSE(runAccessibilityAction(&row, "Archive"));
}

TEST(ViewKit, AccessibilityActionsCanBeTakenOffAndReplaced)
{
    QWidget row;
    addAccessibilityAction(&row, QAccessible::ListItem, "Done", [] {});
    addAccessibilityAction(&row, QAccessible::ListItem, "Let go", [] {});
    removeAccessibilityAction(&row, "Done");
    EXPECT_EQ(accessibilityActionNames(&row), QStringList{"Let go"});
    EXPECT_FALSE(runAccessibilityAction(&row, "Done"));
    int accepted = 0;
    // Takes the place of the whole list, unlike the calls above that add to it: "Let go" is gone
    // without being removed by name.
    setAccessibilityActions(&row, QAccessible::ListItem, {{"Accept", [&] { ++accepted; }}});
    EXPECT_EQ(accessibilityActionNames(&row), QStringList{"Accept"});
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&row);
    // Both are checked in one step, as a widget's interface may exist without offering any
    // actions.
    ASSERT_TRUE(interface && interface->actionInterface());
    // Read through Qt's own interface, the way a screen reader does, and not only through the
    // helpers that set the list.
    EXPECT_FALSE(interface->actionInterface()->actionNames().contains("Let go"));
    EXPECT_TRUE(runAccessibilityAction(&row, "Accept"));
    EXPECT_EQ(accepted, 1);
}

// What a view sets in one call, as a screen reader reads it: never in the
// description.
TEST(ViewKit, RolesStatesAndValuesReadAsTheirOwn)
{
    QWidget window;
    auto* title = new QLabel("This week", &window);
    setAccessibleRole(title, QAccessible::Heading);
    auto* row = new QWidget(&window);
    row->setAccessibleName("Work");
    setAccessibleSelected(row, true);
    auto* section = new QPushButton("Active", &window);
    setAccessibleExpanded(section, false);
    auto* line = new QWidget(&window);
    line->setAccessibleName("Suggestions");
    setAccessibleValue(line, "folded");

    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(title);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "This week");
    QAccessibleInterface* selected = QAccessible::queryAccessibleInterface(row);
    EXPECT_TRUE(selected->state().selectable);
    EXPECT_TRUE(selected->state().selected);
    // The same interface is asked again after the change: the state must follow the widget and not
    // keep what it was at the first query.
    setAccessibleSelected(row, false);
    EXPECT_FALSE(selected->state().selected);
    QAccessibleInterface* expandable = QAccessible::queryAccessibleInterface(section);
    // No role was given to this button, and being expandable must not take its own role away.
    EXPECT_EQ(expandable->role(), QAccessible::Button);
    EXPECT_TRUE(expandable->state().expandable);
    EXPECT_TRUE(expandable->state().collapsed);
    setAccessibleExpanded(section, true);
    EXPECT_TRUE(expandable->state().expanded);
    EXPECT_FALSE(expandable->state().collapsed);
    // The button can still be pressed from a screen reader after its state was set; the added
    // state must not replace the actions it had.
    EXPECT_TRUE(expandable->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QAccessibleInterface* valued = QAccessible::queryAccessibleInterface(line);
    EXPECT_EQ(valued->text(QAccessible::Value), "folded");
    setAccessibleValue(line, "open");
    EXPECT_EQ(valued->text(QAccessible::Value), "open");
    for (QAccessibleInterface* interface : {heading, selected, expandable, valued})
        EXPECT_TRUE(interface->text(QAccessible::Description).isEmpty()) << interface->text(QAccessible::Name).toStdString();
}

// The names of a parent's children in the tree.
QStringList childNames(QWidget* widget)
{
    QStringList names;
    // Asks the accessibility tree and not the widget's own children, so a child that is left out
    // there is missing from the names. They come in the tree's order.
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    for (int i = 0; i < interface->childCount(); ++i)
        names << interface->child(i)->text(QAccessible::Name);
    return names;
}

TEST(ViewKit, HiddenWidgetsAndTheInsidesOfOneElementAreOutOfTheTree)
{
    // Neither parent in this test is ever shown, so what drops out of the tree does so by the
    // calls made here and not by visibility on the screen.
    QWidget legal;
    auto* terms = new QPushButton("Terms", &legal);
    auto* dot = new QLabel("·", &legal);
    auto* privacy = new QPushButton("Privacy", &legal);
    Q_UNUSED(terms);
    Q_UNUSED(privacy);
    EXPECT_EQ(childNames(&legal), (QStringList{"Terms", "·", "Privacy"}));
    setHiddenFromAccessibility(dot, true);
    EXPECT_EQ(childNames(&legal), (QStringList{"Terms", "Privacy"}));
    // Hiding can be undone, and the dot comes back to its old place between the two buttons.
    setHiddenFromAccessibility(dot, false);
    EXPECT_EQ(childNames(&legal), (QStringList{"Terms", "·", "Privacy"}));

    QWidget banner;
    banner.setAccessibleName("Sync paused. Retry");
    new QLabel("Sync paused", &banner);
    new QPushButton("Retry", &banner);
    addAccessibilityAction(&banner, QAccessible::Grouping, "Retry", [] {});
    // From here the banner is read as one thing and its label and button are no longer reached on
    // their own. That is why its name carries the whole text, and why Retry is added as an action
    // of the banner itself.
    setAccessibleElement(&banner);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&banner);
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->text(QAccessible::Name), "Sync paused. Retry");
    EXPECT_TRUE(element->actionInterface()->actionNames().contains("Retry"));
}

}  // namespace
}  // namespace wendril::design::test
