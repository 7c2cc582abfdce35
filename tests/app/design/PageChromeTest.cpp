/*
 * Checks the parts that frame a page (empty states and their gate, the loading line, the
 * no-results row, empty slots, section headers and scrolling to the selection) by building them on
 * a Design fixture and driving them through setters, mouse clicks and show or hide. Results are
 * read from getters, from the accessibility interface and from grabbed pixels. Anything timed or
 * laid out needs the event loop, so those tests call spin(), processEventsUntil() or a delay
 * helper before they judge.
 */
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/SectionHeaderView.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "support/DelayBounds.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace wendril::design::test {
namespace {

// A small object with the application state's first-pull flag.
class FirstPullSource : public QObject {
    Q_OBJECT

public:
    bool isAwaitingFirstPull() const { return awaiting; }
    void set(bool value)
    {
        // Stored before the signal goes out, so a slot that reads the flag back sees the new
        // value. The signal is sent even when the value stays the same, which lets the gate test
        // check that a repeated "false" does not build the page twice.
        awaiting = value;
        Q_EMIT isAwaitingFirstPullChanged();
    }
    bool awaiting = false;

Q_SIGNALS:
    // Its body is generated by moc. Because the class lives in a .cpp file, the .moc file has to
    // be included at the end or the test does not link.
    void isAwaitingFirstPullChanged();
};

TEST(EmptyStateView, ShowsOnlyWhatTheStateAndCallerGive)
{
    Design design;
    EmptyStateView bare(design.context, EmptyState::trash());
    EXPECT_EQ(bare.titleLabel()->text(), "Trash is empty");
    // A part that is not given is never created, so the getter returns null; it is not a hidden
    // widget.
    EXPECT_EQ(bare.noteLabel(), nullptr);
    EXPECT_EQ(bare.actionButton(), nullptr);
    EXPECT_EQ(bare.titleLabel()->font().pixelSize(), DSFont::lgSemibold().pixelSize());

    // The goals state has an action title, but without an action there is no button.
    EmptyStateView titleOnly(design.context, EmptyState::goals());
    EXPECT_EQ(titleOnly.actionButton(), nullptr);

    int pressed = 0;
    EmptyState withNote = EmptyState::goals();
    withNote.note = "Goals give the day a direction.";
    EmptyStateView::Options pressing;
    pressing.action = [&] { ++pressed; };
    EmptyStateView full(design.context, withNote, pressing);
    ASSERT_NE(full.actionButton(), nullptr);
    ASSERT_NE(full.noteLabel(), nullptr);
    EXPECT_EQ(full.actionButton()->text(), "Add a goal");
    full.resize(400, 300);
    full.show();
    QTest::mouseClick(full.actionButton(), Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    {
        // The symbol in textTertiary, the title and the note in
        // textSecondary, the action in accentText.
        const ThemePalette& palette = design.context.palette();
        // The order matters, since drawnIn() answers with an index into this list: 0 primary, 1
        // secondary, 2 tertiary, 3 accent text.
        const std::vector<QColor> inks{design.context.color(palette.textPrimary), design.context.color(palette.textSecondary),
            design.context.color(palette.textTertiary), design.context.color(palette.accentText)};
        const QImage drawn = full.grab().toImage();
        const double ratio = drawn.devicePixelRatio();
        const auto area = [&](QWidget* part) {
            // Maps the part into the view's coordinates, as it may sit in a nested widget; the
            // next line scales that to the image's device pixels.
            const QRect r(part->mapTo(&full, QPoint(0, 0)), part->size());
            return QRect(int(r.x() * ratio), int(r.y() * ratio), int(r.width() * ratio), int(r.height() * ratio));
        };
        SymbolView* symbol = full.findChild<SymbolView*>();
        ASSERT_TRUE(symbol);
        EXPECT_EQ(symbol->symbol(), withNote.symbol);
        EXPECT_EQ(wendril::test::drawnIn(drawn, area(symbol), inks), 2) << "the symbol";
        EXPECT_EQ(wendril::test::drawnIn(drawn, area(full.titleLabel()), inks), 1) << "the title";
        EXPECT_EQ(wendril::test::drawnIn(drawn, area(full.noteLabel()), inks), 1) << "the note";
        EXPECT_EQ(wendril::test::drawnIn(drawn, area(full.actionButton()), inks), 3) << "the action";
    }

    // A finished list speaks in the editorial face.
    EmptyStateView finish(design.context, EmptyState::inbox());
    EXPECT_EQ(finish.titleLabel()->font().family(), DSFont::editorialTitle().family());
}

TEST(EmptyStateView, FadesInOnceAndAnnouncesOnlyWhenAsked)
{
    Design design(false);
    EmptyStateView::Options filling;
    filling.fillsSpace = true;
    filling.bottomInset = 48;
    EmptyStateView still(design.context, EmptyState::all(), filling);
    still.show();
    EXPECT_DOUBLE_EQ(still.opacity(), 1.0);
    EXPECT_TRUE(design.announcements.isEmpty());

    EmptyStateView::Options fades;
    fades.fadesIn = true;
    EmptyStateView fading(design.context, EmptyState::inbox(), fades);
    // Already at 0 before it is shown, so the first frame cannot flash at full strength.
    EXPECT_DOUBLE_EQ(fading.opacity(), 0.0);
    fading.show();
    EXPECT_LT(fading.opacity(), 1.0);
    EXPECT_TRUE(processEventsUntil([&] { return fading.opacity() == 1.0; }, 10000));
    fading.hide();
    fading.show();
    // The view was shown twice, yet a single announcement is there: hiding and showing again does
    // not repeat it.
    EXPECT_EQ(design.announcements, QStringList{"Inbox zero"});
}

TEST(LoadingLine, StaysHiddenForTheFirstSecondOnScreen)
{
    Design design(false);
    LoadingLineView loading(design.context, "Getting your tasks…");
    loading.resize(300, 200);
    loading.show();
    // While the line is held back it has no accessible name either, so a screen reader does not
    // read out text that cannot be seen.
    EXPECT_TRUE(loading.line()->accessibleName().isEmpty());
    const wendril::test::DelayWindow shown
        = wendril::test::happensAfterAbout(1000, [&] { return loading.reveal()->isRevealed(); });
    EXPECT_FALSE(shown.byEarly) << "the line showed before a second on screen";
    EXPECT_TRUE(shown.byLate) << "the line had not shown well after a second on screen";
    EXPECT_EQ(loading.line()->accessibleName(), "Getting your tasks…");
    // Coming back on screen starts the delay again.
    loading.hide();
    loading.show();
    EXPECT_FALSE(loading.reveal()->isRevealed());
}

TEST(GatedEmptyState, OpensOnlyOnceAnsweredAndThePullIsOver)
{
    struct Case {
        bool answered;
        bool awaiting;
        bool open;
    };
    // The gate opens only for answered and not awaiting, which is the last of the four
    // combinations.
    for (const Case& c : {Case{false, false, false}, Case{true, true, false}, Case{false, true, false},
             Case{true, false, true}}) {
        Design design;
        FirstPullSource pull;
        pull.awaiting = c.awaiting;
        int built = 0;
        GatedEmptyState gate(design.context, [&]() -> QWidget* {
            // Counts the calls to show that the page is built lazily: 0 while the gate is closed,
            // 1 once it opens, and still 1 after both signals are repeated.
            ++built;
            return new EmptyStateView(design.context, EmptyState::waiting());
        });
        // The gate hears of the pull before the answer, so in the row with both set it already
        // knows that the pull is still running when the answer comes.
        gate.followFirstPull(pull);
        gate.setHasAnswered(c.answered);
        EXPECT_EQ(gate.isOpen(), c.open) << c.answered << c.awaiting;
        EXPECT_EQ(qobject_cast<EmptyStateView*>(gate.shown()) != nullptr, c.open);
        EXPECT_EQ(built, c.open ? 1 : 0);
        // The pull ending opens a gate whose page has answered.
        pull.set(false);
        gate.setHasAnswered(true);
        EXPECT_TRUE(gate.isOpen());
        EXPECT_EQ(built, 1);
    }
}

TEST(NoResultsRow, KeepsTheMagnifierInItsColumn)
{
    Design design;
    for (auto [glyph, spacing] : {std::pair{18, 12}, std::pair{20, 8}}) {
        NoResultsRow row(design.context, "No matches", glyph, spacing);
        row.resize(300, 32);
        row.show();
        // Lets the layout run, without which the positions below would not be settled.
        spin();
        EXPECT_EQ(row.height(), 32);
        EXPECT_EQ(row.glyphColumn()->width(), glyph);
        EXPECT_EQ(row.glyphColumn()->x(), 12);
        // The text starts after the margin, the glyph column and the spacing: 12 + 18 + 12 = 42
        // for the first pair, 12 + 20 + 8 = 40 for the second.
        EXPECT_EQ(row.textLabel()->x(), 12 + glyph + spacing);
        EXPECT_EQ(row.accessibleName(), "No matches");
    }
}

// A slot of each section is read with its section's name.
TEST(EmptySlotView, EachSectionsSlotIsReadWithItsName)
{
    Design design;
    const std::vector<std::pair<int, QString>> cases{{0, "Empty Big 3 slot, drop a task here"},
        {1, "Empty Other slot, drop a task here"}, {2, "Empty Evening slot, drop a task here"},
        {7, "Empty slot, drop a task here"}};
    // Section 7 stands for a number without a name: its label leaves the name out and still reads
    // as a sentence.
    for (const auto& [section, label] : cases) {
        EmptySlotView slot(design.context, EmptySlotView::labelForSection(section));
        slot.show();
        QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(&slot);
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->text(QAccessible::Name), label) << section;
    }
}

TEST(EmptySlotView, SaysDropHereOnlyWhileADragIsElsewhere)
{
    Design design;
    EmptySlotView slot(design.context, "Empty Big 3 slot, drop a task here");
    slot.resize(300, 40);
    slot.show();
    EXPECT_EQ(slot.height(), 40);
    EXPECT_EQ(slot.accessibleName(), "Empty Big 3 slot, drop a task here");
    // What the slot draws over its background, by comparing with the slot at rest.
    const QImage rest = slot.grab().toImage();
    // Counts the pixels of an area that differ from the slot at rest, so 0 means nothing new is
    // drawn there. QRect's bottom() and right() are the last row and column inside it, hence the
    // <= in both loops.
    const auto inked = [&](const QRect& area) {
        const QImage now = slot.grab().toImage();
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                changed += now.pixel(x, y) != rest.pixel(x, y);
        return changed;
    };
    const QRect middle(100, 10, 100, 20);
    EXPECT_FALSE(slot.showsOutline());

    slot.setDragActive(true);
    EXPECT_TRUE(slot.showsDropHere());
    EXPECT_GT(inked(middle), 0) << "\"Drop here\"";
    // One pixel inside the top border and above the words: the drag adds text and an outline but
    // no fill, which comes only when the slot is the drop target.
    EXPECT_EQ(inked(QRect(150, 4, 1, 1)), 0) << "clear fill";
    EXPECT_GT(inked(QRect(0, 0, 300, 1)), 0) << "dashed border";

    slot.setDropTarget(true);
    EXPECT_FALSE(slot.showsDropHere());
    const QColor tint = slot.grab().toImage().pixelColor(150, 4);
    EXPECT_NE(tint, rest.pixelColor(150, 4));
    EXPECT_GT(tint.blue(), tint.red());
    slot.setDragActive(false);
    slot.setDropTarget(false);
    EXPECT_EQ(inked(QRect(0, 0, 300, 40)), 0);
}

TEST(SectionHeaderView, CountTable)
{
    Design design;
    struct Case {
        // An absent count shows nothing, while a count of 0 still shows "(0)". A label replaces
        // the count, so 5 with "2 of 3" shows "2 of 3", and it is read after a comma.
        std::optional<int> count;
        std::optional<QString> label;
        QString shown;
        // What a screen reader hears: the button's whole label.
        QString heard;
    };
    const Case cases[] = {
        {0, std::nullopt, "(0)", "Big 3 (0)"},
        {3, std::nullopt, "(3)", "Big 3 (3)"},
        {5, QString("2 of 3"), "2 of 3", "Big 3, 2 of 3"},
        {std::nullopt, std::nullopt, "", "Big 3"},
    };
    const auto heard = [](SectionHeaderView& header) {
        return QAccessible::queryAccessibleInterface(&header)->text(QAccessible::Name);
    };
    for (const Case& c : cases) {
        SectionHeaderView::Options options;
        options.count = c.count;
        options.countLabel = c.label;
        SectionHeaderView header(design.context, "Big 3", options);
        EXPECT_EQ(header.countText(), c.shown);
        EXPECT_EQ(heard(header), c.heard);
        EXPECT_EQ(header.countColor(), header.titleColor());
        EXPECT_EQ(header.height(), 32);

        // A header made bare and given the count later reads the same.
        SectionHeaderView later(design.context, "Big", {});
        // The spoken name has to be rebuilt by these setters, or the header would go on being read
        // as "Big".
        later.setTitle("Big 3");
        later.setCount(c.count);
        later.setCountLabel(c.label);
        EXPECT_EQ(heard(later), c.heard);
    }
    SectionHeaderView::Options red;
    red.count = 2;
    red.countColor = QColor(Qt::red);
    SectionHeaderView tinted(design.context, "Other", red);
    EXPECT_EQ(tinted.countColor(), QColor(Qt::red));
}

TEST(SectionHeaderView, CollapsesOnlyWhenAllowed)
{
    Design design(true);
    SectionHeaderView::Options moon;
    moon.leadingSymbol = QString("moon");
    SectionHeaderView fixed(design.context, "Evening", moon);
    // Set only after the fixed header was made, so the two differ in this option alone.
    moon.isCollapsible = true;
    SectionHeaderView folding(design.context, "Evening", moon);
    QSignalSpy flips(&folding, &SectionHeaderView::collapsedChanged);
    for (SectionHeaderView* header : {&fixed, &folding}) {
        header->resize(300, 32);
        header->show();
    }
    // Without the chevron, the rest starts where the chevron would be.
    EXPECT_EQ(folding.titleX() - fixed.titleX(), 9 + 4);

    QTest::mouseClick(&fixed, Qt::LeftButton, {}, QPoint(250, 16));
    EXPECT_FALSE(fixed.isCollapsed());

    // The whole line takes the press, empty space included.
    QTest::mouseClick(&folding, Qt::LeftButton, {}, QPoint(250, 16));
    // The state flips with the click itself, while the chevron's angle gets there later through
    // the event loop: 0 when collapsed, 90 when open.
    EXPECT_TRUE(folding.isCollapsed());
    // The chevron still turns while motion is reduced.
    EXPECT_TRUE(processEventsUntil([&] { return folding.chevronAngle() == 0; }, 10000));
    QTest::mouseClick(&folding, Qt::LeftButton, {}, QPoint(250, 16));
    EXPECT_FALSE(folding.isCollapsed());
    EXPECT_TRUE(processEventsUntil([&] { return folding.chevronAngle() == 90; }, 10000));
    EXPECT_EQ(flips.count(), 2);
}

TEST(ScrollsSelectionIntoView, MovesOnlyAsFarAsTheNewSelectionNeeds)
{
    QScrollArea list;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 20; ++i) {
        auto* row = new QLabel(QString("Task %1").arg(i));
        row->setFixedHeight(40);
        // The scroller finds a row by this property and not by its text or position, so a row
        // without it could not be scrolled to.
        row->setProperty(ScrollsSelectionIntoView::taskIdProperty, QString("t-%1").arg(i));
        column->addWidget(row);
    }
    list.setWidget(content);
    list.setWidgetResizable(true);
    list.resize(300, 200);
    list.show();
    // The rows need their places first: 20 rows of 40 make 800 in a list 200 high, so there is
    // something to scroll.
    spin();
    QScrollBar* bar = list.verticalScrollBar();

    // The selection set when the list is made does not scroll.
    auto* scroller = new ScrollsSelectionIntoView(&list, QString("t-15"));
    EXPECT_EQ(bar->value(), 0);
    scroller->setSelectedTaskId(QString("t-2"));
    // Row 2 spans 80 to 120 and is already in view, so nothing moves.
    EXPECT_EQ(bar->value(), 0);
    // A row below the view comes in at the bottom edge.
    scroller->setSelectedTaskId(QString("t-10"));
    // Row 10 ends at 11 * 40 = 440. With a viewport 198 high the bar would stop at 242, just far
    // enough to show the whole row; the real height is asked for because the frame takes some of
    // the 200.
    EXPECT_EQ(bar->value(), 11 * 40 - list.viewport()->height());
    const int settled = bar->value();
    scroller->setSelectedTaskId(std::nullopt);
    // Clearing the selection leaves the list where it is and does not jump back to the top.
    EXPECT_EQ(bar->value(), settled);
}

}  // namespace
}  // namespace wendril::design::test

#include "PageChromeTest.moc"
