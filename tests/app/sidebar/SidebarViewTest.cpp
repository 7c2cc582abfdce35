/*
 * Drives the sidebar, the page toolbar and the sparkle button as real widgets and checks what is
 * drawn, spoken and stored. A test takes the state its fixture prepared, builds a view from that
 * state, and sends it mouse, key, drag or accessibility events. Models and rows catch up with the
 * database later, so results are polled with processEventsUntil before they are read from pixels,
 * accessible interfaces, models, toasts or SQL. Rows can be rebuilt whenever the state changes,
 * which is why tests look them up again by id after a change and don't hold on to old pointers.
 */
#include "sidebar/PemmoSparkleButton.h"
#include "sidebar/SidebarRows.h"
#include "sidebar/SidebarView.h"
#include "sidebar/ToolbarView.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/DrawnTexts.h"
#include "design/Tooltip.h"
#include "app/design/InPlaceEdits.h"
#include "app/menus/MenuClicks.h"
#include "app/design/ScreenshotPixels.h"
#include "app/design/FocusRings.h"
#include "support/DelayBounds.h"
#include "support/FrameAnimationDriver.h"
#include "app/state/AppStateFixture.h"
#include "support/AccessibleTree.h"
#include "chrome/ChromeSources.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Popover.h"
#include "design/Symbols.h"
#include "design/StreamingDot.h"
#include "design/ViewSubtitle.h"
#include "menus/MenuItems.h"
#include "window/MainView.h"
#include "window/SidebarSources.h"
#include "coding/KeyList.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/FolderProjectEditPolicy.h"
#include "models/Project.h"
#include "pemmo/AISessionManager.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "state/DayChange.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "state/TaskActions.h"
#include "stores/GoalStore.h"
#include "stores/ProjectStore.h"
#include "stores/FolderStore.h"
#include "stores/TodayViewModel.h"
#include "stores/FollowUpStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/TaskStore.h"
#include "sync/SyncEngine.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskActionHistory.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QCursor>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace wendril::test {
namespace {

using namespace sidebar;

// Builds the sidebar on demand and not in SetUp, so that a test can first insert tasks, empty the
// database or choose the motion setting the view should start with. Tests of the toolbar derive
// from it and may never make a sidebar at all.
class SidebarViewTest : public AppStateFixture {
protected:
    // Can be called again within a test: the assignment builds the new sidebar over the same state
    // first and then destroys the old one, so pointers to earlier rows end here.
    void makeSidebar()
    {
        sidebar = std::make_unique<SidebarView>(window::sidebarViewSources(*state), design.context);
        // Shrinks the sidebar's own delays to a hundredth: its waits of 100 and 400 ms become 1
        // and 4 ms, well inside settle(). A test of the real pace has to set the scale back to 1.
        sidebar->setStepScale(0.01);
        sidebar->resize(240, 1200);
        sidebar->show();
        // Keyboard focus goes to widgets of the active window only, so the rename and popover
        // tests depend on this activation.
        QApplication::setActiveWindow(sidebar.get());
        settle();
    }
    // A fixed wait, for when there is no condition to poll: rows being laid out and painted again,
    // or proof that nothing happened. Where a result can be named, processEventsUntil is the
    // better wait, as it ends as soon as the result is there.
    void settle() { design::test::spin(30); }
    // The New List popover opened with a click, and its New Pillar option.
    QAbstractButton* openNewPillarOption()
    {
        // Goes through the real button, so the popover is placed and focused as for a user. The
        // result is null when the popover didn't open or lacks the option; callers assert on it
        // before they use it.
        QTest::mouseClick(sidebar->newListButton(), Qt::LeftButton);
        if (!sidebar->newListPopover() || !sidebar->newListPopover()->isVisible())
            return nullptr;
        return sidebar->newListPopover()->findChild<QAbstractButton*>(QStringLiteral("newPillar"));
    }
    // An option's icon frame: 28 square, 2 below its padding of 8, 12 in.
    static constexpr QRect newListIconFrame{12, 8 + 2, 28, 28};
    // The pointer moved to `at` on `option`, as the window hands the move on
    // (a QTest move into the popover leaves the pointer state of later tests
    // in it).
    static void pointAt(QWidget* option, QPoint at)
    {
        // Sent straight to the option and handled before sendEvent returns, so the hover state is
        // up to date in the next line of the caller. The event carries no pressed button, which
        // makes it a hover and not a drag.
        QMouseEvent move(QEvent::MouseMove, at, option->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(option, &move);
    }
    QString lastToast() const
    {
        // An empty string stands for no toast, so a test can compare with QString() to state that
        // nothing was said. With several toasts it is the newest that counts.
        const auto& toasts = state->toastManager().toasts();
        return toasts.empty() ? QString() : toasts.back().message;
    }
    QStringList titles() const
    {
        QStringList shown;
        for (SidebarItem* row : sidebar->itemRows())
            shown << row->title();
        return shown;
    }
    // A drop of `data` on `row`, as a drag would end there.
    bool drop(QWidget* row, QMimeData* data)
    {
        // Aims at the middle of the row and sends the two events that decide a drop, enter and
        // drop. Both are handled synchronously, so toasts and state set by the handler can be
        // checked as soon as this returns.
        const QPointF at(row->width() / 2.0, row->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &enter);
        // A target that refuses the enter event gets no drop from Qt, so none is sent here either.
        // False therefore covers both a refusal on entering and one on dropping.
        if (!enter.isAccepted())
            return false;
        QDropEvent event(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(row, &event);
        return event.isAccepted();
    }
    std::vector<QString> pillarOrder() const
    {
        // Read from the model and not from the rows: a reorder shows here first, and tests call
        // settle() before they touch the rows again.
        std::vector<QString> ids;
        for (const Folder& folder : state->sidebarVM().folders())
            ids.push_back(folder.id);
        return ids;
    }

    // Declared before the sidebar because members are destroyed in reverse order: the sidebar was
    // built with design.context and has to go first.
    design::test::Design design;
    std::unique_ptr<SidebarView> sidebar;
};

// Checks the page rows against the sample data, then a single row made by hand for the wording
// that the sample can't guarantee, and last that the pillars of the model have rows.
TEST_F(SidebarViewTest, PagesInOrderWithTheirCountsAndCaptions)
{
    makeSidebar();
    const QStringList shown = titles();
    // Takes nine titles because the rows of projects follow the pages in the same list. A Waiting
    // row would push Trash out of these nine and show up in the comparison.
    const QStringList pages = shown.mid(0, 9);
    EXPECT_EQ(pages, (QStringList{"Inbox", "Today", "Planner", "All", "Upcoming", "Someday", "Notes", "Logbook", "Trash"}))
        << "no Waiting row without a follow-up";
    SidebarItem* inbox = sidebar->pageRow(SidebarPage::Inbox);
    ASSERT_TRUE(inbox);
    // The expected value follows the sample: with one task or more the count is that number, with
    // none it is nullopt, so the row shows no 0.
    EXPECT_EQ(inbox->options().count, state->sidebarVM().inboxCount() >= 1
            ? std::optional<qint64>(state->sidebarVM().inboxCount())
            : std::nullopt);
    EXPECT_FALSE(sidebar->pageRow(SidebarPage::Planner)->options().count);
    EXPECT_TRUE(sidebar->pageRow(SidebarPage::Today)->isSelectedRow()) << "Today is the first page";

    // A count agrees in number; suggestions are named and explained.
    SidebarItem::Options one;
    // A row built from options alone, without a sidebar: the singular "1 item" and the three
    // suggestions don't depend on what the sample holds.
    one.label = "Inbox";
    one.count = 1;
    one.triageCount = 3;
    one.labelFont = design::DSFont::mdMedium();
    SidebarItem row(design.context, one);
    EXPECT_EQ(row.accessibleName(), "Inbox, 1 item");
    EXPECT_EQ(row.hintLabel(), "3 suggested");
    EXPECT_EQ(row.hintHelp(), "3 suggested \u2014 review in Inbox");
    // The hint is an element of its own, under the row.
    EXPECT_EQ(accessibleNames(&row), (QStringList{"Inbox, 1 item", "3 suggested"}));
    QAccessibleInterface* rowNode = accessible(&row);
    // One of several, the current one heard "selected".
    EXPECT_EQ(rowNode->role(), QAccessible::RadioButton);
    EXPECT_FALSE(rowNode->state().selected);
    EXPECT_FALSE(rowNode->state().checked);
    // Selected and checked have to change together: both are false before this call and true after
    // it, while the role stays RadioButton. The empty description further down makes sure the
    // selection isn't spoken a second time as text.
    row.setSelectedRow(true);
    EXPECT_TRUE(accessible(&row)->state().selected);
    EXPECT_TRUE(accessible(&row)->state().checked);
    EXPECT_EQ(accessible(&row)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(row.accessibleDescription().isEmpty());

    // Every page's symbol is bundled.
    for (SidebarItem* item : sidebar->itemRows())
        EXPECT_TRUE(design::Symbols::exists(item->options().customIcon.isEmpty() ? item->options().icon : item->options().customIcon))
            << item->title().toStdString();

    // The seeded pillars follow the pages, each with its projects.
    const auto& folders = state->sidebarVM().folders();
    // Without a folder the loop below would check nothing and still pass.
    ASSERT_FALSE(folders.empty());
    for (const Folder& folder : folders)
        EXPECT_TRUE(sidebar->pillarRow(folder.id)) << folder.name.toStdString();
}


// The Waiting row is there while some task waits on a person and counts the
// waits, one each.
TEST_F(SidebarViewTest, TheWaitingRowCountsEveryTaskThatWaits)
{
    // Stored before the sidebar is made and before setWaiting is called, so the follow-ups have
    // tasks to refer to and the sidebar starts out with nobody waited on.
    insertTasks({"w-1", "w-2"});
    makeSidebar();
    EXPECT_FALSE(sidebar->pageRow(SidebarPage::Waiting)) << "nobody is waited on";
    stores::FollowUpStore& followUps = state->followUpStore();
    int waiting = 0;
    for (const char* id : {"w-1", "w-2"}) {
        SCOPED_TRACE(id);
        followUps.setWaiting(QString::fromLatin1(id), QStringLiteral("Sam"), QStringLiteral("2026-03-20"));
        ++waiting;
        // The store has to hold the new entry before the row can count it; settle() then lets the
        // sidebar rebuild. The row is looked up anew in each round because the first round creates
        // it and the second may replace it.
        ASSERT_TRUE(processEventsUntil([&] { return qsizetype(followUps.entries().size()) == waiting; }));
        settle();
        SidebarItem* row = sidebar->pageRow(SidebarPage::Waiting);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->options().count, std::optional<qint64>(waiting));
        // Only the start of the name is compared, so one pattern serves both rounds: "Waiting, 1
        // item" for one wait and "Waiting, 2 item" as the beginning of "Waiting, 2 items".
        EXPECT_TRUE(row->accessibleName().startsWith(QStringLiteral("Waiting, %1 item").arg(waiting)))
            << row->accessibleName().toStdString();
    }
}

// The sidebar's fixed texts, each read as it is drawn: its pages and footer,
// the Waiting page once a task waits on someone, and the New List popover
// opened by a click.
TEST_F(SidebarViewTest, TheFixedTextsAreDrawnAsWritten)
{
    insertTasks({"w-1"});
    makeSidebar();
    struct Step {
        const char* state;
        std::function<QWidget*()> open;
        std::vector<const char*> texts;
    };
    // The steps build on one another and run in this order against the same sidebar: the second
    // sets the task waiting, and the popover of the third stays open for the checks after the
    // loop.
    const Step steps[] = {
        {"opened", [&] { return sidebar.get(); },
            {"Inbox", "Today", "Planner", "All", "Upcoming", "Someday", "Notes", "Logbook", "Trash", "New List"}},
        {"a task waits",
            [&]() -> QWidget* {
                state->followUpStore().setWaiting(QStringLiteral("w-1"), QStringLiteral("Sam"), QStringLiteral("2026-03-20"));
                // The result of the wait is not tested here; if the row never comes, the missing
                // text "Waiting" fails the step below, under the name of its state.
                processEventsUntil([&] { return sidebar->pageRow(SidebarPage::Waiting) != nullptr; });
                return sidebar.get();
            },
            {"Waiting", "Someday", "Notes"}},
        {"the New List popover",
            [&]() -> QWidget* {
                QTest::mouseClick(sidebar->newListButton(), Qt::LeftButton);
                return sidebar->newListPopover();
            },
            {"New Pillar", "New Project"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        // The view is made visible at this moment and not while the table is built, since opening
        // has effects that later steps rely on.
        QWidget* view = step.open();
        ASSERT_TRUE(view && view->isVisible());
        settle();
        // An empty string means that each listed text was found as drawn; otherwise it tells what
        // is missing.
        EXPECT_EQ(design::test::notDrawn(view, step.texts), QString());
    }
    // Each New List option paints its title over the sentence that says
    // what it makes, the sentence also read as its description.
    const struct {
        const char* option;
        const char* title;
        const char* description;
    } options[] = {
        {"newPillar", "New Pillar", "Group your projects and tasks based on different life areas"},
        {"newProject", "New Project", "Define a goal, then work towards it one task at a time"},
    };
    for (const auto& o : options) {
        SCOPED_TRACE(o.option);
        auto* option = sidebar->newListPopover()->findChild<QAbstractButton*>(QString::fromLatin1(o.option));
        ASSERT_TRUE(option);
        // The painted pieces are joined with one space, so a description that wraps at a word onto
        // a second line still compares as one sentence, directly after the title.
        EXPECT_EQ(design::test::paintedTexts(option).join(QLatin1Char(' ')),
            QString::fromLatin1(o.title) + u' ' + QString::fromLatin1(o.description));
        EXPECT_EQ(accessible(option)->text(QAccessible::Description), o.description);
    }
}

// The footer's Settings button: a gear read as "Settings", whose tooltip
// names it with the caps of Ctrl+, and whose click asks for the settings.
TEST_F(SidebarViewTest, TheFootersSettingsButtonSaysWhatItOpensAndAsksForIt)
{
    makeSidebar();
    design::SymbolButton* settings = sidebar->settingsButton();
    ASSERT_TRUE(settings && settings->isVisibleTo(sidebar.get()));
    EXPECT_EQ(settings->symbol(), "gearshape");
    EXPECT_EQ(accessible(settings)->text(QAccessible::Name), "Settings");
    // The layer has to exist before the pointer enters the button, because the request read below
    // is the one it holds for that event.
    auto* tips = new design::TooltipLayer(design.context, sidebar.get());
    // A synthetic enter event, so the check doesn't depend on where the real pointer stands. The
    // leave event sent afterwards ends the hover before the click.
    QEnterEvent onIt(QPointF(2, 2), QPointF(2, 2), settings->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(settings, &onIt);
    ASSERT_TRUE(tips->request());
    EXPECT_EQ(tips->request()->label, "Settings");
    EXPECT_EQ(tips->request()->shortcut, (QStringList{"Ctrl", ","}));
    QEvent offIt(QEvent::Leave);
    QCoreApplication::sendEvent(settings, &offIt);
    // Counts and doesn't just note the signal, so that a click that asks twice fails as well.
    int asked = 0;
    QObject::connect(sidebar.get(), &SidebarView::settingsRequested, [&] { ++asked; });
    QTest::mouseClick(settings, Qt::LeftButton);
    EXPECT_EQ(asked, 1);
}

// The page list is padded at its sides only: scrolled to its end, the last
// row ends with it.
TEST_F(SidebarViewTest, ThePageListEndsWithItsLastRow)
{
    makeSidebar();
    // Low enough that the pages, pillars and projects don't fit and the list has to scroll.
    sidebar->resize(240, 300);
    settle();
    QWidget* list = sidebar->findChild<QWidget*>(QStringLiteral("sidebarList"));
    ASSERT_TRUE(list);
    // The end of the lowest visible child, as a height: QRect::bottom() is the last row inside the
    // rectangle, so a child at y 0 with a height of 36 has bottom 35 and ends at 36.
    int end = 0;
    for (QWidget* child : list->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisibleTo(list))
            end = std::max(end, child->geometry().bottom() + 1);
    // A list shorter than its viewport could be stretched to fill it, and its height would then
    // say nothing about padding at the end. Taller than 300, the height comes from the content.
    EXPECT_GT(list->height(), 300) << "the list scrolls";
    EXPECT_EQ(list->height(), end);
}

// A New List option: its symbol centred in the icon frame of 28 × 28, 2
// below the option's padding, the title at 12 + 28 + 12; only the icon frame
// washes, while the pointer is over it.
TEST_F(SidebarViewTest, ANewListOptionWashesOnlyItsIconFrame)
{
    makeSidebar();
    QAbstractButton* option = openNewPillarOption();
    ASSERT_TRUE(option) << "the New List popover with its New Pillar option";
    // Its look without the keyboard, which the first choice takes as the
    // popover opens: Down hands it on to the second.
    QTest::keyClick(option, Qt::Key_Down);
    // The focus ring and the choice's own highlight would add ink to the pixels measured below.
    ASSERT_FALSE(option->hasFocus());
    // Renders the option alone onto transparency. Without DrawWindowBackground a pixel with alpha
    // 0 is one that the option didn't paint, which is how the checks below tell a wash from bare
    // ground.
    const auto drawn = [&] {
        settle();
        QImage image(option->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        option->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The columns with ink in a band of rows, from `from` on.
    const auto inkColumns = [](const QImage& image, int top, int bottom, int from, int to) {
        // Looks at rows top to bottom - 1 and columns from to - 1, and notes a column once, at its
        // first pixel with alpha above 60; the faint edges of antialiasing don't count. The result
        // is in ascending order, so front() and back() are the outer edges of the ink.
        std::vector<int> columns;
        for (int x = from; x < to; ++x)
            for (int y = top; y < bottom; ++y)
                if (image.pixelColor(x, y).alpha() > 60) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    const QRect frame = newListIconFrame;

    // Twenty pixels from the right edge at half height: inside the option, over its text side and
    // far from the icon frame.
    pointAt(option, QPoint(option->width() - 20, option->height() / 2));
    QImage image = drawn();
    EXPECT_EQ(image.pixelColor(frame.topLeft() + QPoint(2, 2)).alpha(), 0) << "the text's hover washes nothing";
    EXPECT_EQ(image.pixelColor(option->width() - 8, 3).alpha(), 0);
    // With the frame at x 12 and 28 wide, right() is 39, so columns 0 to 40 are searched. That is
    // enough to notice a symbol that is shifted or sticks out by a pixel.
    const std::vector<int> symbol = inkColumns(image, frame.top(), frame.bottom(), 0, frame.right() + 2);
    ASSERT_FALSE(symbol.empty());
    // The middle of the ink against the middle of the frame, 12 + 14 = 26. The tolerance of 2
    // allows for a symbol whose own shape isn't symmetric.
    EXPECT_NEAR((symbol.front() + symbol.back()) / 2.0, QRectF(frame).center().x(), 2) << "the symbol centred in its frame";
    // A band of twelve rows below the top padding of 8, which lies in the title's line, and only
    // columns from 40 on, behind the frame. The first ink there may not come before column 52.
    const std::vector<int> title = inkColumns(image, 8, 8 + 12, frame.right() + 1, option->width());
    ASSERT_FALSE(title.empty());
    EXPECT_GE(title.front(), 12 + 28 + 12) << "the title starts after the frame and the row's spacing";

    // The pointer stays on the frame from here on, through both schemes below; the wash measured
    // there depends on it.
    pointAt(option, frame.center());
    image = drawn();
    EXPECT_GT(image.pixelColor(frame.topLeft() + QPoint(2, 2)).alpha(), 0) << "the icon frame washes";
    EXPECT_EQ(image.pixelColor(frame.right() + 4, frame.center().y()).alpha(), 0) << "and only it";
    EXPECT_EQ(image.pixelColor(option->width() - 8, 3).alpha(), 0);

    // The wash, elevated at half strength, shows on the popover's ground in
    // either scheme.
    design::Popover* popover = sidebar->newListPopover();
    // Switches the scheme with the popover open, so colours fixed when the popover was made would
    // fail in the second round at the latest.
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        settle();
        // This time the whole popover is grabbed, ground included, because the wash is half
        // transparent and its visible colour comes from what lies beneath it.
        const QImage card = popover->grab().toImage();
        // A grabbed image is in device pixels while widget positions are logical, so each point is
        // multiplied by the ratio: at a ratio of 2 the point (10, 4) is read at (20, 8).
        const qreal ratio = card.devicePixelRatio();
        const auto at = [&](QPoint point) { return card.pixelColor(option->mapTo(popover, point) * ratio); };
        // Column 43, between the frame's last column at 39 and the title at 52, where the option
        // paints nothing of its own.
        const QColor ground = at(QPoint(frame.right() + 4, frame.center().y()));
        // The popover stands on bgSecondary, not on the kit's elevated card,
        // under the options and around them.
        const QColor secondary = design.context.color(design.context.palette().bgSecondary);
        // A distance of up to 3 absorbs the rounding of blending and of premultiplied colours; a
        // different palette colour should lie further off.
        EXPECT_LE(wendril::test::distance(ground, secondary), 3) << qUtf8Printable(ground.name());
        const QWidget* content = option->parentWidget();
        const QColor margin = card.pixelColor(content->mapTo(popover, QPoint(content->width() / 2, 3)) * ratio);
        EXPECT_LE(wendril::test::distance(margin, secondary), 3) << qUtf8Printable(margin.name());
        EXPECT_EQ(popover->fill(), secondary);
        const QColor washed = at(frame.topLeft() + QPoint(4, 4));
        // The expected colour is worked out as the painter blends it: the elevated colour with its
        // alpha halved, laid over the ground that was measured above.
        QColor wash = design.context.color(design.context.palette().bgElevated);
        wash.setAlphaF(wash.alphaF() * 0.5f);
        EXPECT_LE(wendril::test::distance(washed, wendril::test::over(wash, ground)), 3) << qUtf8Printable(washed.name());
        // The match with the expected blend isn't enough by itself: if elevated and ground were
        // nearly alike, an invisible wash would pass. At least 24 apart, it can be seen.
        EXPECT_GE(wendril::test::distance(washed, ground), 24)
            << qUtf8Printable(washed.name()) << " on " << qUtf8Printable(ground.name());
        // The line between the options takes the scheme in effect, though
        // the popover was made in the other one.
        auto* divider = popover->findChild<QWidget*>(QStringLiteral("newListDivider"));
        ASSERT_TRUE(divider);
        const QColor line = card.pixelColor(divider->mapTo(popover, QPoint(divider->width() / 2, 0)) * ratio);
        const QColor border = design.context.color(design.context.palette().borderSubtle);
        EXPECT_LE(wendril::test::distance(line, wendril::test::over(border, ground)), 3) << qUtf8Printable(line.name());
    }
}

// The icon frame's wash eases in and out over 0.1 s as the pointer enters
// and leaves the frame (not the option), at once under reduce motion.
TEST_F(SidebarViewTest, ANewListOptionsIconFrameWashFades)
{
    makeSidebar();
    QAbstractButton* option = openNewPillarOption();
    ASSERT_TRUE(option) << "the New List popover with its New Pillar option";
    const QRect frame = newListIconFrame;
    // The wash's drawn strength inside the frame, beside the symbol.
    const auto wash = [&] {
        QImage image(option->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        option->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image.pixelColor(frame.topLeft() + QPoint(3, 3)).alpha();
    };
    const QPoint text(option->width() - 20, option->height() / 2);

    // With motion reduced the wash jumps, which gives the two end values the animated part needs:
    // 0 outside and `full` inside. They are measured here so that no number for the palette's
    // alpha is written into the test.
    design.reduceMotion = true;
    pointAt(option, text);
    EXPECT_EQ(wash(), 0);
    pointAt(option, frame.center());
    const int full = wash();
    ASSERT_GT(full, 0) << "at once under reduce motion";
    pointAt(option, text);
    EXPECT_EQ(wash(), 0);

    design.reduceMotion = false;
    // The strengths drawn frame by frame until `end`.
    const auto steps = [&](int end) {
        // The first entry is taken before any event is processed, so it is the strength the fade
        // starts from. After that an entry is added only when the value changes, so frames that
        // are polled twice don't count as steps.
        std::vector<int> seen{wash()};
        processEventsUntil([&] {
            const int now = wash();
            if (now != seen.back())
                seen.push_back(now);
            return now == end;
        });
        return seen;
    };
    // Leaving starts where entering ended, at `full`, so the order of the two rounds matters.
    for (const bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "entering" : "leaving");
        pointAt(option, entering ? frame.center() : text);
        const std::vector<int> seen = steps(entering ? full : 0);
        // The wait inside steps() may have run out; its last value tells, and without the end
        // value the counts below would mean nothing.
        ASSERT_EQ(seen.back(), entering ? full : 0);
        EXPECT_EQ(seen.front(), entering ? 0 : full) << "from where it was";
        // 100 ms in frames of 16 ms, each a step on.
        EXPECT_GE(seen.size(), size_t(100 / FrameAnimationDriver::frameMilliseconds - 1));
        // With frames of 16 ms, 100 / 16 is 6 in whole numbers, so between 5 and 9 values are
        // accepted. Fewer would be a jump or a fade that is too short, more one that is too long.
        EXPECT_LE(seen.size(), size_t(100 / FrameAnimationDriver::frameMilliseconds + 3));
        // Strictly one way: rising while entering and falling while leaving, with no step back in
        // between.
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_EQ(seen[i] > seen[i - 1], entering) << i;
        // Ease-out: the first step is the biggest.
        EXPECT_GT(std::abs(seen[1] - seen[0]), std::abs(seen.back() - seen[seen.size() - 2]));
    }
}

// Each page row draws its own symbol in its own colour; Inbox, Today and
// Trash show no count at zero and show one as soon as there is one task.
TEST_F(SidebarViewTest, EachPageHasItsSymbolAndColourAndNoCountAtZero)
{
    // Empties the table before the sidebar exists and then waits for the model, so the rows are
    // built with counts of zero from the start.
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task")); });
    const stores::SidebarViewModel& vm = state->sidebarVM();
    ASSERT_TRUE(processEventsUntil([&] { return vm.inboxCount() + vm.todayCount() + vm.trashCount() == 0; }));
    makeSidebar();

    struct Case {
        SidebarPage page;
        const char* symbol;
        // A function and not a colour, so it is resolved against the palette when it is compared,
        // just as the row's own iconColor is.
        std::function<QColor()> colour;
    };
    // Takes a member of ThemePalette and gives back the callable for that role; `auto` lets one
    // helper serve the members in the table.
    const auto role = [&](auto member) { return design.context.roleColor(member); };
    const Case cases[] = {
        {SidebarPage::Inbox, "tray.fill", role(&ThemePalette::accentPrimary)},
        {SidebarPage::Today, "star.fill", role(&ThemePalette::accentStar)},
        {SidebarPage::Planner, "rectangle.split.3x3", role(&ThemePalette::accentPrimary)},
        {SidebarPage::All, "square.stack.fill", role(&ThemePalette::accentPrimary)},
        {SidebarPage::Upcoming, "calendar", role(&ThemePalette::accentDanger)},
        {SidebarPage::Someday, "archivebox.fill", role(&ThemePalette::accentStar)},
        {SidebarPage::Notes, "note.text", role(&ThemePalette::accentWarning)},
        {SidebarPage::Logbook, "book.closed.fill", role(&ThemePalette::accentSuccess)},
        {SidebarPage::Trash, "trash", role(&ThemePalette::textTertiary)},
    };
    for (const Case& c : cases) {
        SidebarItem* row = sidebar->pageRow(c.page);
        ASSERT_TRUE(row) << c.symbol;
        SCOPED_TRACE(row->title().toStdString());
        EXPECT_EQ(row->options().icon, c.symbol);
        // iconColor is a function that may be empty, and calling an empty one in the next line
        // would throw.
        ASSERT_TRUE(row->options().iconColor);
        EXPECT_EQ(row->options().iconColor(), c.colour());
        EXPECT_FALSE(row->options().count) << "nothing to count";
    }

    // Three tasks that start out alike and end in three places: "in" stays in the Inbox, "day"
    // goes to Today and "gone" to the Trash, which makes each of the three counts exactly 1.
    insertTasks({"in", "day", "gone"});
    ASSERT_NE(state->taskStore().addToToday("day"), stores::TaskStore::PlaceResult::Failed);
    EXPECT_EQ(state->taskActions().deleteTasks({"gone"}), 1);
    // All three counts in one condition: the moves are counted separately, and a poll on one of
    // them could read the others too early.
    ASSERT_TRUE(processEventsUntil([&] { return vm.inboxCount() == 1 && vm.todayCount() == 1 && vm.trashCount() == 1; }));
    settle();
    for (SidebarPage page : {SidebarPage::Inbox, SidebarPage::Today, SidebarPage::Trash}) {
        SidebarItem* row = sidebar->pageRow(page);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->options().count, std::optional<qint64>(1)) << row->title().toStdString();
        EXPECT_TRUE(row->accessibleName().endsWith(", 1 item")) << row->accessibleName().toStdString();
    }
    // The count as drawn: in the secondary text colour on the selected row,
    // the tertiary one elsewhere.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    settle();
    const ThemePalette& roles = design.context.palette();
    // The position in this list is the answer drawnIn gives: 0 for the secondary colour, 1 for the
    // tertiary. Inbox is selected and expects 0, Today isn't and expects 1.
    const std::vector<QColor> inks{design.context.color(roles.textSecondary), design.context.color(roles.textTertiary)};
    for (const auto& [page, ink] : {std::pair{SidebarPage::Inbox, 0}, std::pair{SidebarPage::Today, 1}}) {
        SidebarItem* row = sidebar->pageRow(page);
        ASSERT_TRUE(row);
        ASSERT_EQ(row->isSelectedRow(), page == SidebarPage::Inbox);
        // Only the last 30 columns are searched, where the count stands; the title further left is
        // drawn in colours of its own.
        const QImage drawn = row->grab().toImage();
        EXPECT_EQ(drawnIn(drawn, QRect(drawn.width() - 30, 0, 30, drawn.height()), inks), ink)
            << row->title().toStdString();
    }
}
TEST_F(SidebarViewTest, ClickingARowSelectsItsPageAndOnlyThat)
{
    makeSidebar();
    // The state changes within the click, so the selection is checked at once; the look of the row
    // follows after settle().
    QTest::mouseClick(sidebar->pageRow(SidebarPage::Someday), Qt::LeftButton);
    EXPECT_TRUE(state->sidebar().sidebarSelection().isPage(SidebarPage::Someday));
    settle();
    EXPECT_TRUE(sidebar->pageRow(SidebarPage::Someday)->isSelectedRow());
    const QString first = state->sidebarVM().folders().front().id;
    // Clicked at (60, 18), half way down the row of 36 and inside its name, clear of the buttons
    // the pillar row also carries.
    QTest::mouseClick(sidebar->pillarRow(first), Qt::LeftButton, {}, QPoint(60, 18));
    EXPECT_EQ(state->sidebar().sidebarSelection(), SidebarSelection::folder(first));
    settle();
    // Goes through the pages as declared, and some have no row at the moment, as Waiting has none
    // without a follow-up; those are skipped.
    for (SidebarPage page : SidebarPages::allCases()) {
        if (SidebarItem* row = sidebar->pageRow(page)) {
            EXPECT_FALSE(row->isSelectedRow()) << SidebarPages::rawValue(page).toStdString();
        }
    }
    EXPECT_TRUE(sidebar->pillarRow(first)->isSelectedRow());
}

TEST_F(SidebarViewTest, NewListMakesAPillarAndOpensItsName)
{
    makeSidebar();
    // Kept for comparison: making a pillar leaves the page as it is, unlike making a project,
    // which goes to the project's page.
    const QString selectedBefore = state->sidebar().sidebarSelection().rawValue();
    QTest::mouseClick(sidebar->newListButton(), Qt::LeftButton);
    ASSERT_TRUE(sidebar->newListPopover() && sidebar->newListPopover()->isVisible());
    EXPECT_EQ(sidebar->newListPopover()->edge(), design::Popover::Edge::Top);
    auto* option = sidebar->newListPopover()->findChild<QAbstractButton*>("newPillar");
    ASSERT_TRUE(option);
    option->click();
    EXPECT_FALSE(sidebar->newListPopover()->isVisible());
    // Waits for the focus and not just for the field, because the two come in separate steps and
    // the keys below have to land in the field.
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->renameField() && sidebar->renameField()->hasFocus(); }, 10000));
    EXPECT_EQ(sidebar->renameField()->text(), "New Pillar");
    EXPECT_EQ(state->sidebar().sidebarSelection().rawValue(), selectedBefore);
    EXPECT_EQ(accessible(sidebar->renameField())->text(QAccessible::Name), "Pillar name");
    // Heard by its name alone: the row it stands in is no choice of the
    // sidebar's said before it.
    EXPECT_EQ(controlsAround(sidebar->renameField()), QStringList());

    // Emptied, the field shows what it asks for.
    sidebar->renameField()->selectAll();
    // An emptied field draws its placeholder, so the text is looked for among what the sidebar
    // paints; text() would be empty here.
    QTest::keyClick(sidebar->renameField(), Qt::Key_Backspace);
    EXPECT_TRUE(design::test::drawnTexts(sidebar.get()).contains("Pillar name"))
        << design::test::drawnTexts(sidebar.get()).join(" | ").toStdString();

    // Typing and Return renames it.
    QTest::keyClicks(sidebar->renameField(), "Learning");
    QTest::keyClick(sidebar->renameField(), Qt::Key_Return);
    // The new name is looked for in the model, which shows that Return stored it and that it came
    // back, not merely that the field closed.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& folders = state->sidebarVM().folders();
        return std::any_of(folders.begin(), folders.end(), [](const Folder& f) { return f.name == "Learning"; });
    }, 3000));
    EXPECT_FALSE(sidebar->renamingFolderId());
}

TEST_F(SidebarViewTest, NewProjectOpensItsPageThenItsName)
{
    makeSidebar();
    // The selection moves to the new project before this call returns, so its id can be read from
    // there at once. The name field comes later and is polled for.
    sidebar->createNewUnassignedProject();
    EXPECT_EQ(state->sidebar().sidebarSelection().kind, SidebarSelection::Kind::Project);
    const QString id = state->sidebar().sidebarSelection().id;
    // Compares the id as well, so a field opened on some other project doesn't count.
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->renamingProjectId() == id && sidebar->renameField(); }, 10000));
    EXPECT_EQ(sidebar->renameField()->text(), "New Project");
}

// A name field opens holding its whole name selected, so that what the user
// types replaces it: a new pillar's, a new project's and a renamed one's.
TEST_F(SidebarViewTest, ANewOrRenamedNameIsReplacedByWhatIsTyped)
{
    // Returns the action instead of running it, so the table can hold it. `option` is captured by
    // value and points to a string literal, which outlives the closure.
    const auto newList = [&](const char* option) {
        return [this, option] {
            QTest::mouseClick(sidebar->newListButton(), Qt::LeftButton);
            ASSERT_TRUE(sidebar->newListPopover() && sidebar->newListPopover()->isVisible());
            auto* button = sidebar->newListPopover()->findChild<QAbstractButton*>(QString::fromLatin1(option));
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    const auto pillarNames = [&] {
        QStringList names;
        for (const Folder& folder : state->sidebarVM().folders())
            names << folder.name;
        return names;
    };
    // A project may sit under no pillar or under one, so both lists are gathered. folder.projects
    // is optional and is checked before it is walked.
    const auto projectNames = [&] {
        QStringList names;
        for (const Project& project : state->sidebarVM().unassignedProjects())
            names << project.name;
        for (const Folder& folder : state->sidebarVM().folders())
            if (folder.projects)
                for (const Project& project : *folder.projects)
                    names << project.name;
        return names;
    };
    struct Case {
        const char* name;
        std::function<void()> cue;
        std::function<QStringList()> names;
    };
    const std::vector<Case> cases{
        {"New Pillar", newList("newPillar"), pillarNames},
        {"New Project", newList("newProject"), projectNames},
        {"a pillar double-clicked",
            [&] {
                PillarFolderRow* row = sidebar->pillarRow(state->sidebarVM().folders().front().id);
                ASSERT_TRUE(row);
                QTest::mouseDClick(row, Qt::LeftButton);
            },
            pillarNames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sidebar for each case, so no popover or name field is left over from the case
        // before; the state beneath it is the same one.
        makeSidebar();
        c.cue();
        // A failed ASSERT inside the closure only returns from the closure. This check stops the
        // test too, so the steps below don't run without a field.
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_TRUE(processEventsUntil([&] { return sidebar->renameField() && sidebar->renameField()->hasFocus(); }, 10000));
        settle();
        // Typed with nothing selected by the test itself. Were the old name not selected, the
        // field would hold both, such as "New PillarKitchen remodel", and the comparison below
        // would fail.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Kitchen remodel"));
        EXPECT_EQ(sidebar->renameField()->text(), QStringLiteral("Kitchen remodel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(processEventsUntil([&] { return c.names().contains(QStringLiteral("Kitchen remodel")); }, 3000))
            << c.names().join(u'|').toStdString();
    }
}

// With the sidebar's own pace: a new pillar's name takes the keys a tenth of
// a second after the choice, a new project's name opens four tenths of a
// second after its page, a double-clicked pillar's name takes the keys a
// twentieth of a second after the click; neither sooner nor twice as late.
TEST_F(SidebarViewTest, ANamesFieldFollowsItsCueAtTheSidebarsPace)
{
    const auto newList = [&](const char* option) {
        return [this, option] {
            QTest::mouseClick(sidebar->newListButton(), Qt::LeftButton);
            ASSERT_TRUE(sidebar->newListPopover() && sidebar->newListPopover()->isVisible());
            auto* button = sidebar->newListPopover()->findChild<QAbstractButton*>(QString::fromLatin1(option));
            ASSERT_TRUE(button);
            QTest::mouseClick(button, Qt::LeftButton);
        };
    };
    // For pillars the name counts as open when it has the keyboard; for a project the condition is
    // that the renamed id is that of the page shown.
    const auto nameHasTheKeys = [&] { return sidebar->renameField() && sidebar->renameField()->hasFocus(); };
    struct Case {
        const char* name;
        std::function<void()> cue;
        int delay;
        std::function<bool()> named;
    };
    const std::vector<Case> cases{
        {"New Pillar", newList("newPillar"), 100, nameHasTheKeys},
        {"New Project", newList("newProject"), 400,
            [&] {
                // Compares with the id of the page on display because the id of the new project
                // isn't known when the table is written.
                const SidebarSelection& shown = state->sidebar().sidebarSelection();
                return shown.kind == SidebarSelection::Kind::Project && sidebar->renamingProjectId() == shown.id;
            }},
        {"a pillar double-clicked",
            [&] {
                PillarFolderRow* row = sidebar->pillarRow(state->sidebarVM().folders().front().id);
                ASSERT_TRUE(row);
                QTest::mouseDClick(row, Qt::LeftButton);
            },
            50, nameHasTheKeys},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSidebar();
        // Undoes the scale of 0.01 that makeSidebar() sets, so the delays in the table are real
        // milliseconds.
        sidebar->setStepScale(1);
        c.cue();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        // Looks at two moments: byEarly tells whether the name was already open clearly before the
        // delay, byLate whether it was open by the later limit. An immediate opening fails the
        // first check, one that is far too slow the second.
        const DelayWindow named = happensAfterAbout(c.delay, c.named);
        EXPECT_FALSE(named.byEarly) << "the name was open before its time";
        EXPECT_TRUE(named.byLate) << "the name was still not open well after its time";
        // Ends the rename without saving, before the next case replaces the sidebar.
        if (sidebar->renameField())
            QTest::keyClick(sidebar->renameField(), Qt::Key_Escape);
    }
}

// A click on a part of the window that takes no keyboard ends the rename of
// a pillar or a project: the name is saved once and the keys typed next stay
// out of it.
TEST_F(SidebarViewTest, AClickOnEmptySpaceEndsARenameAndTheNextKeysStayOut)
{
    // Uses a window of its own instead of makeSidebar(): next to the sidebar there has to be a
    // part that takes no keyboard, and both must share one window for the focus to be able to stay
    // in the field.
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    QWidget* strip = test::blankStrip(&host);
    column->addWidget(strip);
    // Parented to the host, which lives on the stack and deletes it; the fixture's own `sidebar`
    // stays empty in this test.
    auto* view = new SidebarView(window::sidebarViewSources(*state), design.context, &host);
    view->setStepScale(0.01);
    column->addWidget(view, 1);
    host.resize(240, 1000);
    host.show();
    host.activateWindow();
    // The keys below are typed on the display and not sent to a widget, so the window really has
    // to be the active one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    settle();
    const Folder home = state->sidebarVM().folders().front();
    ASSERT_TRUE(home.projects && !home.projects->empty());
    const QString project = home.projects->front().id;
    // Recording starts after the sample is in place and before the first rename, so stored() lists
    // just the names saved by the cases, in the order of saving.
    state->db().dbWriter().write([](Database& db) { test::recordStoredTexts(db); });
    const auto stored = [&] { return state->db().dbWriter().read([](Database& db) { return test::storedTexts(db); }); };

    struct Case {
        const char* name;
        // A function, since the row of a renamed pillar or project is rebuilt once the new name
        // arrives.
        std::function<QWidget*()> row;
        Qt::MouseButton button;
        QString typed;
        QString saved;
    };
    const std::vector<Case> cases{
        {"a pillar's name, then a click", [&] { return view->pillarRow(home.id); }, Qt::LeftButton,
            QStringLiteral("Learning"), QStringLiteral("pillar: Learning")},
        {"a pillar's name, then a click of the other button", [&] { return view->pillarRow(home.id); }, Qt::RightButton,
            QStringLiteral("Study"), QStringLiteral("pillar: Study")},
        {"a project's name, then a click", [&] { return view->projectRow(project); }, Qt::LeftButton,
            QStringLiteral("Garden shed"), QStringLiteral("project: Garden shed")},
    };
    // Grows with the cases and is compared as a whole: after the second case it is "pillar:
    // Learning", "pillar: Study". A name that is saved twice shows up as an additional entry.
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(processEventsUntil([&] { return c.row() != nullptr; }));
        QTest::mouseDClick(c.row(), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return view->renameField() && view->renameField()->hasFocus(); }))
            << "the keyboard is with " << test::keyboardHolder();
        view->renameField()->selectAll();
        test::typeOnTheDisplay(c.typed);
        // Makes sure of the situation under test. If the strip accepted focus, the field would
        // lose it in the ordinary way and the click would prove nothing.
        ASSERT_TRUE(test::takesNoKeyboard(strip));
        QTest::mouseClick(strip, c.button, {}, strip->rect().center());
        // Typed right after the click. Had the field kept the keyboard, these letters would end up
        // in the saved name or save it again.
        test::typeOnTheDisplay(QStringLiteral("xyz"));
        expected << c.saved;
        ASSERT_TRUE(processEventsUntil([&] { return stored() == expected && !view->renameField(); }))
            << stored().join(u'|').toStdString();
        // The condition is never true, so this is a plain wait of 50 ms that gives a late second
        // save the time to appear.
        processEventsUntil([] { return false; }, 50);
        EXPECT_EQ(stored(), expected) << "saved again, or with the keys typed after the click";
        // No line edit holds the focus, so the letters didn't go into another text field either.
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "the keys went to " << test::keyboardHolder();
    }
}

TEST_F(SidebarViewTest, RenamesThatAreRefusedOrBlankKeepTheName)
{
    makeSidebar();
    // A copy and not a reference: the model's list may be replaced while the cases run, and the
    // original name is needed for each comparison.
    const Folder work = state->sidebarVM().folders().front();
    struct Case {
        QString typed;
        QString toast;
    };
    // Three ways to be turned down: a reserved name, recognised despite its spaces and lower case;
    // 256 characters, one more than allowed; and blanks, which close the field without a word.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral(" inbox "), QString::fromUtf8(FolderProjectEditPolicy::Sentences::inboxName)},
             {QString(256, QLatin1Char('x')), QString::fromUtf8(FolderProjectEditPolicy::Sentences::nameTooLong)},
             {QStringLiteral("   "), QString()},
         }) {
        // Walks a copy of the list, because dismiss() takes entries out of the original. With the
        // old toasts gone, lastToast() speaks for this case alone.
        for (const auto& toast : std::vector(state->toastManager().toasts()))
            state->toastManager().dismiss(toast.id);
        sidebar->startRenamingFolder(work);
        ASSERT_TRUE(processEventsUntil([&] { return sidebar->renameField() != nullptr; }, 10000));
        sidebar->renameField()->setText(c.typed);
        // QLineEdit emits textEdited for typing but not for setText(), so the signal is sent by
        // hand; through it the sidebar learns of the new text.
        Q_EMIT sidebar->renameField()->textEdited(c.typed);
        sidebar->commitRename();
        settle();
        EXPECT_FALSE(sidebar->renamingFolderId()) << "the field closes";
        EXPECT_EQ(lastToast(), c.toast) << c.typed.toStdString();
        EXPECT_EQ(state->sidebarVM().folders().front().name, work.name);
    }
    // 255 characters are fine.
    sidebar->startRenamingFolder(work);
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->renameField() != nullptr; }, 10000));
    // The longest name allowed, which fixes the limit from the other side: 255 passes here, 256
    // was refused above.
    Q_EMIT sidebar->renameField()->textEdited(QString(255, QLatin1Char('y')));
    sidebar->commitRename();
    ASSERT_TRUE(processEventsUntil([&] { return state->sidebarVM().folders().front().name.size() == 255; }, 10000));
}

TEST_F(SidebarViewTest, PillarMenuAndDeleteDialog)
{
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    PillarFolderRow* row = sidebar->pillarRow(work.id);
    // Made without a parent, so the unique_ptr is its only owner and deletes it at the end of the
    // test.
    std::unique_ptr<QMenu> menu(row->makeContextMenu(nullptr));
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{"Rename", "-", "Delete"}));

    // A pillar the server knows waits for its deletes: its Delete, as a
    // right-click opens the menu, is disabled and says why.
    ASSERT_TRUE(work.mayExistOnServer());
    // A precondition on the sample: with a backend that supports deletes the item would be
    // enabled, and the sentence below would never appear.
    ASSERT_FALSE(state->folderStore().policy().backendSupportsDeletes);
    menuclicks::rightClick(row);
    ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
    QAction* waits = menuclicks::actionAt(menuclicks::openMenu(), "Delete");
    ASSERT_TRUE(waits);
    EXPECT_FALSE(waits->isEnabled());
    EXPECT_EQ(waits->toolTip(), QStringLiteral("Delete is available once Wendril is connected to the updated server."));
    menuclicks::openMenu()->close();
    settle();

    // A new one goes.
    const auto created = state->folderStore().create(QStringLiteral("Temporary"), std::nullopt);
    // create() returns a variant, and the QString in it is the new id. The check comes first
    // because std::get throws when the other alternative is held.
    ASSERT_TRUE(std::holds_alternative<QString>(created));
    const QString id = std::get<QString>(created);
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->pillarRow(id) != nullptr; }, 10000));
    // Taken from the row's options, so the question is asked about the record that the sidebar
    // itself shows.
    Folder temporary = sidebar->pillarRow(id)->options().folder;
    sidebar->confirmDeleteFolder(temporary);
    QMessageBox* box = sidebar->openDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Delete \"Temporary\"?"));
    EXPECT_EQ(box->informativeText(), QString::fromUtf8(FolderProjectEditPolicy::Sentences::deleteFolderMessage));
    // Window modal: the question blocks its own window and leaves other windows usable. It also
    // means that confirmDeleteFolder() returns while the box is open, which lets the test click in
    // it.
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    QAbstractButton* remove = nullptr;
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Delete")
            remove = button;
    ASSERT_TRUE(remove);
    // The row goes once the delete has been stored and the model has heard of it, so its
    // disappearance is polled for.
    remove->click();
    ASSERT_TRUE(processEventsUntil([&] { return !sidebar->pillarRow(id); }, 10000));
}

// A create the database refuses shows nothing: no toast, no name field, the
// selection where it was, a collapsed pillar still collapsed. Each chosen
// where the user chooses it.
TEST_F(SidebarViewTest, ACreateThatFailsShowsNothingAndChangesNothing)
{
    // Collapses the pillar first, because a successful new project would open it; if it is still
    // collapsed at the end, that effect too has stayed away.
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    sidebar->pillarRow(work.id)->collapseButton()->click();
    settle();
    ASSERT_TRUE(state->sidebar().collapsedFolderIDs().contains(work.id));
    const QString selectedBefore = state->sidebar().sidebarSelection().rawValue();
    const std::size_t pillarsBefore = state->sidebarVM().folders().size();
    // Temporary triggers belong to the connection that makes them and reach the folder and project
    // tables from there. RAISE(ABORT) undoes the insert and reports an error, so the create fails
    // at its write.
    state->db().dbWriter().write([](Database& db) {
        db.execute("CREATE TEMP TRIGGER refuse_folder BEFORE INSERT ON folder BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        db.execute("CREATE TEMP TRIGGER refuse_project BEFORE INSERT ON project BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    });
    const auto clickOption = [&](const char* name) {
        QTest::mouseClick(sidebar->newListButton(), Qt::LeftButton);
        ASSERT_TRUE(sidebar->newListPopover() && sidebar->newListPopover()->isVisible());
        auto* option = sidebar->newListPopover()->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_TRUE(option);
        QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
    };
    const auto clickAddProject = [&] {
        PillarFolderRow* row = sidebar->pillarRow(work.id);
        ASSERT_TRUE(row);
        // The + is shown only while the pointer is over the row, so an enter event comes before
        // the click.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(row, &enter);
        ASSERT_TRUE(row->addProjectButton()->isVisible());
        QTest::mouseClick(row->addProjectButton(), Qt::LeftButton, {}, row->addProjectButton()->rect().center());
    };
    struct Case {
        const char* name;
        std::function<void()> create;
    };
    for (const Case& c : std::vector<Case>{
             {"New Pillar", [&] { clickOption("newPillar"); }},
             {"New Project", [&] { clickOption("newProject"); }},
             {"the pillar's +", clickAddProject},
         }) {
        SCOPED_TRACE(c.name);
        // Reports a failed ASSERT inside the closure here and ends the test. Otherwise a popover
        // that didn't open would look like a create that rightly changed nothing.
        ASSERT_NO_FATAL_FAILURE(c.create());
        // Past the sidebar's 0.1 and 0.4 seconds, at its pace.
        design::test::spin(100);
        // Each thing a successful create would change is checked by itself: the toast, the name
        // field, both rename ids, the selection, the number of pillars and the collapsed state.
        EXPECT_TRUE(toasts().isEmpty()) << toasts().join(" | ").toStdString();
        EXPECT_FALSE(sidebar->renameField());
        EXPECT_FALSE(sidebar->renamingFolderId());
        EXPECT_FALSE(sidebar->renamingProjectId());
        EXPECT_EQ(state->sidebar().sidebarSelection().rawValue(), selectedBefore);
        EXPECT_EQ(state->sidebarVM().folders().size(), pillarsBefore);
        EXPECT_TRUE(state->sidebar().collapsedFolderIDs().contains(work.id)) << "the pillar stays collapsed";
    }
}

// A delete that fails at its write, after the question was asked, says why
// in a toast and keeps the record: a pillar the server heard of meanwhile,
// a project the database refuses, a project deleted elsewhere meanwhile.
TEST_F(SidebarViewTest, ADeleteThatFailsAtItsWriteSaysWhyAndKeepsTheRecord)
{
    makeSidebar();
    ASSERT_FALSE(state->folderStore().policy().backendSupportsDeletes);
    // Makes a pillar that only this computer knows, so its Delete is enabled at first. std::get
    // throws if the create failed, and the test ends there.
    const auto newPillar = [&] {
        const auto created = state->folderStore().create(QStringLiteral("Temporary"), std::nullopt);
        return std::get<QString>(created);
    };
    const auto newProject = [&] {
        const auto created = state->projectStore().create(QStringLiteral("Errands"), std::nullopt);
        return std::get<QString>(created);
    };
    struct Case {
        const char* name;
        // Chooses the kind of record for the case: true makes and watches a pillar, false a
        // project.
        bool pillar;
        // What happens while the question is open.
        std::function<void(const QString& id)> meanwhile;
        QString toast;
        bool kept;
    };
    const std::vector<Case> cases{
        {"a pillar the server heard of", true,
            [&](const QString& id) {
                // Sets the time at which the create was sent, which marks the pillar as one the
                // server may know. The menu was opened before that, so only a second look at the
                // moment of writing can refuse the delete.
                state->db().dbWriter().write([&](Database& db) {
                    db.execute("UPDATE folder SET create_sent_at = ? WHERE id = ?",
                        {SqlTraits<QDateTime>::encode(QDateTime::currentDateTimeUtc()), id});
                });
            },
            QStringLiteral("Delete is available once Wendril is connected to the updated server."), true},
        {"a project the database refuses", false,
            [&](const QString&) {
                // The trigger lets the question appear as usual and makes the DELETE itself fail.
                // It is dropped at the end of the round.
                state->db().dbWriter().write([](Database& db) {
                    db.execute("CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON project "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
                });
            },
            QStringLiteral("Couldn't save the change."), true},
        {"a project deleted elsewhere", false,
            [&](const QString& id) { ASSERT_FALSE(state->projectStore().deleteProject(id)); },
            QStringLiteral("Not found."), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without toasts, since toasts() is compared as a whole list further
        // down.
        for (const auto& toast : std::vector(state->toastManager().toasts()))
            state->toastManager().dismiss(toast.id);
        const QString id = c.pillar ? newPillar() : newProject();
        // Looked up on each call: the row is rebuilt by the sidebar and may be gone at the end.
        // The cast gives the two branches a common pointer type.
        const auto row = [&]() -> QWidget* {
            return c.pillar ? static_cast<QWidget*>(sidebar->pillarRow(id)) : sidebar->projectRow(id);
        };
        ASSERT_TRUE(processEventsUntil([&] { return row() != nullptr; }, 10000));
        menuclicks::rightClick(row());
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        ASSERT_TRUE(menuclicks::choose(menuclicks::openMenu(), QStringLiteral("Delete")));
        ASSERT_TRUE(processEventsUntil([&] { return sidebar->openDialog() && sidebar->openDialog()->isVisible(); }));
        QMessageBox* box = sidebar->openDialog();
        QAbstractButton* remove = nullptr;
        // The & of a keyboard mnemonic, if the platform adds one, is taken out before the label is
        // compared.
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Delete"))
                remove = button;
        ASSERT_TRUE(remove);
        // Runs between the question and its answer. Earlier, the menu or the dialog would already
        // have dealt with the change; later, the delete would have gone through.
        ASSERT_NO_FATAL_FAILURE(c.meanwhile(id));
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return !sidebar->openDialog(); }));
        // Exactly one toast, so a failure that is reported twice doesn't pass.
        EXPECT_EQ(toasts(), QStringList{c.toast});
        settle();
        // A failed delete keeps its row. In the third case the record was deleted elsewhere, so
        // there the row has to be gone.
        EXPECT_EQ(row() != nullptr, c.kept) << "the record is kept";
        state->db().dbWriter().write([](Database& db) { db.execute("DROP TRIGGER IF EXISTS temp.refuse_delete"); });
    }
}

// A project of an outside app is deleted there: its question offers to open
// the app, except Things, which is never found on this computer.
TEST_F(SidebarViewTest, AnOutsideProjectsDeleteQuestionOpensItsAppButNeverThings)
{
    makeSidebar();
    struct Case {
        const char* id;  // a sample project of that app
        const char* title;
        QStringList buttons;
    };
    const std::vector<Case> cases{
        {"p-todoist", "Delete \"Todoist Import\" in Todoist?", {"Open Todoist", "Cancel"}},
        {"p-things", "Delete \"Things Import\" in Things?", {"OK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        ASSERT_TRUE(processEventsUntil([&] { return sidebar->projectRow(id) != nullptr; }));
        menuclicks::rightClick(sidebar->projectRow(id));
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        ASSERT_TRUE(menuclicks::choose(menuclicks::openMenu(), QStringLiteral("Delete")));
        ASSERT_TRUE(processEventsUntil([&] { return sidebar->openDialog() && sidebar->openDialog()->isVisible(); }));
        QMessageBox* box = sidebar->openDialog();
        EXPECT_EQ(box->text(), QString::fromUtf8(c.title));
        QStringList buttons;
        for (QAbstractButton* button : box->buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        // Both lists are sorted because the order of a message box's buttons depends on the
        // platform; which buttons there are is what counts.
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
        // Clicked on the offscreen platform alone: with a real display the click could open a
        // browser on the machine that runs the tests. The condition on the size leaves out the
        // case with OK only.
        if (QGuiApplication::platformName() == QLatin1String("offscreen") && c.buttons.size() > 1) {
            // This platform opens no link: a click on the app's button says so.
            QAbstractButton* open = nullptr;
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove(QLatin1Char('&')) == c.buttons.front())
                    open = button;
            ASSERT_TRUE(open);
            QTest::mouseClick(open, Qt::LeftButton);
            EXPECT_TRUE(processEventsUntil([&] { return lastToast() == QStringLiteral("Couldn't open the link."); }))
                << lastToast().toStdString();
            // The click has closed the box already, so this round skips the reject() below.
            ASSERT_TRUE(processEventsUntil([&] { return !sidebar->openDialog(); }));
            continue;
        }
        box->reject();
        ASSERT_TRUE(processEventsUntil([&] { return !sidebar->openDialog(); }));
    }
}

// The Goal submenu of a project's right-click menu: the focus goals under
// "Focus goals", the other open ones under "Other goals", then "No goal";
// the project's goal checked, or "No goal" when it has none. Read through
// the accessible interface of the menu as it opens.
TEST_F(SidebarViewTest, AProjectMenusGoalItemsCheckItsGoalOrNoGoal)
{
    makeSidebar();
    ASSERT_FALSE(state->goalStore().goals().empty());
    // Copies of the goal and the project, since setGoal() makes the models replace their lists
    // during the test.
    const Goal goal = state->goalStore().goals().front();
    const Project project = state->sidebarVM().folders().front().projects->front();
    // The project's goal as the sidebar's model holds it: the row, and so its
    // menu, is built from it.
    const auto modelHolds = [&](const std::optional<QString>& goalId) {
        for (const Folder& folder : state->sidebarVM().folders())
            for (const Project& shown : folder.projects.value_or(std::vector<Project>{}))
                if (shown.id == project.id)
                    return shown.goalId == goalId;
        return false;
    };
    // First without a goal and then with one, so the second round also shows that the check mark
    // moves away from "No goal".
    for (const std::optional<QString>& goalId : {std::optional<QString>{}, std::optional<QString>{goal.id}}) {
        SCOPED_TRACE(goalId ? "with a goal" : "without a goal");
        state->projectStore().setGoal(project.id, goalId);
        ASSERT_TRUE(processEventsUntil([&] { return modelHolds(goalId) && sidebar->projectRow(project.id); }, 10000));
        settle();  // the row built again from the model
        menuclicks::rightClick(sidebar->projectRow(project.id));
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::openMenu();
        QAction* goals = menuclicks::actionAt(menu, QStringLiteral("Goal"));
        ASSERT_TRUE(goals && goals->menu());
        // Opens the submenu as a user does, with a click in the middle of the rectangle the menu
        // draws for the item.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(goals).center());
        ASSERT_TRUE(processEventsUntil([&] { return goals->menu()->isVisible(); }));
        // Each item as a screen reader reads it: a heading or a divider by
        // its role, a checked item marked.
        QStringList read;
        QAccessibleInterface* node = accessible(goals->menu());
        ASSERT_TRUE(node);
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* item = node->child(i);
            const QString name = item->text(QAccessible::Name);
            // A heading in a menu is a separator with a text, so role and name together tell the
            // two apart: "Focus goals" is read as "heading: Focus goals", a nameless line as "-".
            if (item->role() == QAccessible::Separator)
                read << (name.isEmpty() ? QStringLiteral("-") : QStringLiteral("heading: ") + name);
            else
                read << name + (item->state().checked ? QStringLiteral(" (checked)") : QString());
        }
        // Adds the mark to the line of the project's goal and to no other. In the round without a
        // goal, no description gets one and "No goal" carries it.
        const auto item = [&](const QString& description) {
            return description + (goalId && description == goal.description ? QStringLiteral(" (checked)") : QString());
        };
        // The sample's goals: two focus goals, one other open one, one done.
        EXPECT_EQ(read, (QStringList{"heading: Focus goals", item("Ship Wendril v2 to production this quarter"),
                            item("Run a half marathon in September"), "heading: Other goals",
                            item("Read 12 books this year"), "-",
                            goalId ? QStringLiteral("No goal") : QStringLiteral("No goal (checked)")}))
            << read.join(" | ").toStdString();
        // The submenu is closed before its parent, and the wait sees to it that the next round
        // finds its own menu and not the old one.
        goals->menu()->close();
        menu->close();
        ASSERT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); }));
    }
}

TEST_F(SidebarViewTest, ProjectMenuOffersPillarsAndGoals)
{
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    ASSERT_TRUE(work.projects && !work.projects->empty());
    const Project project = work.projects->front();
    // Built directly and not by a right-click, since this test is about the content of the menu;
    // no popup has to be closed afterwards.
    std::unique_ptr<QMenu> menu(sidebar->makeProjectMenu(project, nullptr));
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{"Rename", "Move to Pillar", "Goal", "-", "Delete"}));
    // Each item has its symbol; Delete is the destructive one.
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        }
    }
    // The property marks the item that menus paint as destructive; Delete has to be the last item,
    // as in the list above.
    EXPECT_TRUE(menu->actions().last()->property(menus::MenuItems::destructiveProperty).toBool());
    // Item 1 in the order just checked, "Move to Pillar". Its submenu lists the pillars and ends
    // with "No Pillar"; the project's own pillar carries the check mark.
    QMenu* pillars = menu->actions()[1]->menu();
    ASSERT_TRUE(pillars);
    EXPECT_EQ(pillars->actions().first()->text(), work.name);
    EXPECT_TRUE(pillars->actions().first()->isChecked());
    EXPECT_EQ(pillars->actions().last()->text(), "No Pillar");

    // A refused Rename or Delete is disabled and says why while the pointer
    // rests on it.
    PillarFolderRow::Options refused;
    // A row made from options alone, because both refusals are then certain and independent of the
    // sample's records.
    refused.folder = work;
    refused.renameRefusal = QStringLiteral("Rename it in Things.");
    refused.deleteRefusal = QStringLiteral("Delete it in Things.");
    PillarFolderRow pillarRow(design.context, refused);
    std::unique_ptr<QMenu> refusing(pillarRow.makeContextMenu(nullptr));
    QAction* rename = refusing->actions().front();
    QAction* remove = refusing->actions().back();
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_EQ(rename->toolTip(), "Rename it in Things.");
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(), "Delete it in Things.");
    EXPECT_FALSE(rename->icon().isNull());
    // QMenu doesn't show the tooltips of its actions unless this is switched on, so without it the
    // reason would be set and yet never seen.
    EXPECT_TRUE(refusing->toolTipsVisible());

    // Moving it out of its pillar.
    pillars->actions().last()->trigger();
    // Waits until the project appears among those without a pillar, which shows that the move was
    // stored and read back.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& unassigned = state->sidebarVM().unassignedProjects();
        return std::any_of(unassigned.begin(), unassigned.end(), [&](const Project& p) { return p.id == project.id; });
    }, 3000));
}

// Every item of a project's right-click menu and of a pillar's, opened with
// a right-click on the row and clicked where it is drawn (a submenu's items
// after a click on the submenu), with its effect. The pillar and goal items
// are one row per pillar and goal the menu lists.
// A project that mirrors a Things area moves with its area only: its
// menu's "Move to Pillar" is disabled and says why, and dragged onto another
// pillar it is refused with that sentence and stays where it is.
TEST_F(SidebarViewTest, AThingsAreaProjectStaysInItsPillarAndSaysWhy)
{
    const QString why = QStringLiteral("Moves with its Things area. Change the area in Things.");
    makeSidebar();
    const std::vector<Folder> folders = state->sidebarVM().folders();
    // The refused move needs a second pillar to aim at; folders[0] is where the project lives and
    // folders[1] the target.
    ASSERT_GE(folders.size(), 2u);
    Project area = project(QStringLiteral("pr-area"), std::nullopt);
    area.name = QStringLiteral("Area project");
    area.folderId = folders[0].id;
    // These fields together make the project one that mirrors a Things area: the integration it
    // comes from, its id there, and the area's own id in the metadata.
    area.integrationType = QStringLiteral("things");
    area.integrationId = QStringLiteral("things-1");
    area.integrationMeta = JsonMap{{QStringLiteral("things_area_uuid"), AnyCodable(QStringLiteral("area-1"))}};
    // An outside app's project shows while it holds a task.
    WendrilTask inside = task(QStringLiteral("t-area"), QStringLiteral("Paint the fence"));
    inside.parentableType = QStringLiteral("Project");
    inside.parentableId = area.id;
    insert(area, inside);
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->projectRow(area.id) != nullptr; }, 10000));

    menuclicks::rightClick(sidebar->projectRow(area.id));
    ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
    QMenu* menu = menuclicks::openMenu();
    QAction* move = menuclicks::actionAt(menu, "Move to Pillar");
    ASSERT_TRUE(move);
    EXPECT_FALSE(move->isEnabled());
    EXPECT_EQ(move->toolTip(), why);
    // Without visible tooltips the disabled item couldn't tell the user its reason.
    EXPECT_TRUE(menu->toolTipsVisible());
    menu->close();
    settle();

    // The same rule by the other way in: the drop is refused, and the sentence from the menu comes
    // as a toast.
    EXPECT_FALSE(drop(sidebar->pillarRow(folders[1].id), design::DragPayloads::project(area.id)));
    EXPECT_EQ(lastToast(), why);
    // Reads the stored column, since the row on screen alone wouldn't show a move that was written
    // but not yet drawn.
    const std::optional<QString> home = state->db().dbWriter().read([&](Database& db) {
        return db.fetchValue<QString>("SELECT folder_id FROM project WHERE id = ?", {area.id});
    });
    EXPECT_EQ(home, folders[0].id);
}

TEST_F(SidebarViewTest, EveryItemOfTheProjectAndPillarMenusClickedDoesWhatItSays)
{
    // A server that takes deletes: Delete is offered.
    state->db().dbWriter().write([&](Database& db) {
        BackendCapabilities::record(BackendCapability::FolderProjectAPI, true, db, clock.now());
    });
    // Waits for both stores: the capability is written to the database and each policy picks it up
    // by itself. A menu made before that would have its Delete disabled.
    ASSERT_TRUE(processEventsUntil([&] {
        return state->projectStore().policy().backendSupportsDeletes && state->folderStore().policy().backendSupportsDeletes;
    }));
    makeSidebar();
    const Folder home = state->sidebarVM().folders().front();
    ASSERT_TRUE(home.projects && !home.projects->empty());
    const QString id = home.projects->front().id;
    const QString name = home.projects->front().name;
    // Reads the stored record again on each call, so a condition polled with it sees the change as
    // soon as it is written.
    const auto project = [&] {
        return state->db().dbWriter().read([&](Database& db) { return Records::fetchByKey<Project>(db, id); });
    };
    // The menu shows names while the database keeps ids; this turns one into the other and gives
    // nullopt for a name that no pillar has.
    const auto pillarNamed = [&](const QString& title) -> std::optional<QString> {
        for (const Folder& folder : state->sidebarVM().folders())
            if (folder.name == title)
                return folder.id;
        return std::nullopt;
    };
    const auto goalDescribed = [&](const QString& text) -> std::optional<QString> {
        for (const Goal& goal : state->goalStore().goals())
            if (goal.description == text)
                return goal.id;
        return std::nullopt;
    };
    // Null covers a missing row as well as a menu that didn't open, so a caller needs a single
    // check.
    const auto opened = [&](QWidget* row) -> QMenu* {
        if (!row)
            return nullptr;
        menuclicks::rightClick(row);
        return processEventsUntil([] { return menuclicks::openMenu() != nullptr; }) ? menuclicks::openMenu() : nullptr;
    };
    const auto asksToDelete = [&](const QString& title) {
        // The title is copied into the returned closure, since the function's own parameter is
        // gone by the time the condition is polled.
        return [this, title] {
            return sidebar->openDialog() && sidebar->openDialog()->isVisible()
                && sidebar->openDialog()->text() == QStringLiteral("Delete \"%1\"?").arg(title);
        };
    };

    // The project's menu: each item once, the project's own pillar last
    // among the pillars (a move there changes nothing), Delete at the end.
    QMenu* first = opened(sidebar->projectRow(id));
    ASSERT_TRUE(first);
    // The paths as the menu itself lists them, with submenu and item joined by menuclicks::step.
    // The list serves as the work to do and, with clicked paths taken out, as the proof that none
    // was forgotten.
    QStringList uncovered = menuclicks::itemPaths(first);
    first->close();
    QStringList order;
    const QString ownPillar = QStringLiteral("Move to Pillar") + menuclicks::step + home.name;
    for (const QString& path : uncovered)
        if (path != ownPillar && path != QStringLiteral("Delete"))
            order << path;
    // By its turn the project has been moved to the other pillars and to none, so the click really
    // brings it home. Delete is last because its question stays open and would block further
    // clicks.
    order << ownPillar << QStringLiteral("Delete");
    for (const QString& path : order) {
        SCOPED_TRACE(path.toStdString());
        const QStringList steps = path.split(menuclicks::step);
        std::function<bool()> done;
        if (path == QStringLiteral("Rename")) {
            done = [&] { return sidebar->renamingProjectId() == id && sidebar->renameField(); };
        } else if (path == QStringLiteral("Delete")) {
            done = asksToDelete(name);
        } else if (steps.front() == QStringLiteral("Move to Pillar")) {
            const std::optional<QString> target =
                steps.back() == QStringLiteral("No Pillar") ? std::nullopt : pillarNamed(steps.back());
            // nullopt has two meanings here, "No Pillar" and an unknown name; this keeps a name
            // that wasn't found from passing as a move out of the pillar.
            ASSERT_TRUE(target || steps.back() == QStringLiteral("No Pillar"));
            done = [&, target] { return project() && project()->folderId == target; };
        } else if (steps.front() == QStringLiteral("Goal")) {
            const std::optional<QString> goal =
                steps.back() == QStringLiteral("No goal") ? std::nullopt : goalDescribed(steps.back());
            // Tells "No goal" from a description that no goal has, as for the pillars above.
            ASSERT_TRUE(goal || steps.back() == QStringLiteral("No goal"));
            done = [&, goal] { return project() && project()->goalId == goal; };
        }
        // Stays empty when no branch knows the path, so a new menu item fails here until it is
        // given a condition of its own.
        ASSERT_TRUE(done) << "an item no row knows";
        if (path != ownPillar) {
            // If the condition held already, the click could do nothing and still pass.
            ASSERT_FALSE(done()) << "done before the click";
        }
        // The Rename item leaves its field open in place of the row; it has to close before the
        // row can be right-clicked again.
        sidebar->commitRenameIfNeeded();
        ASSERT_TRUE(processEventsUntil([&] { return !sidebar->renameField() && sidebar->projectRow(id); }));
        QMenu* menu = menuclicks::named(opened(sidebar->projectRow(id)), "projectRowMenu");
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menuclicks::choose(menu, path));
        EXPECT_TRUE(processEventsUntil(done));
        EXPECT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); })) << "the menus close";
        // Removes the path only after it has been clicked and its effect awaited; whatever remains
        // is reported after the loop.
        uncovered.removeAll(path);
    }
    EXPECT_EQ(uncovered, QStringList{}) << "items of the menu without a row";
    // Answers the question left open by the last item, Delete, with no, so the project survives
    // and the pillar's menu can be tried.
    sidebar->openDialog()->reject();
    ASSERT_TRUE(processEventsUntil([&] { return !sidebar->openDialog(); }));

    // The pillar's menu.
    const Folder pillar = state->sidebarVM().folders().front();
    QMenu* pillarMenu = opened(sidebar->pillarRow(pillar.id));
    ASSERT_TRUE(pillarMenu);
    EXPECT_EQ(menuclicks::itemPaths(pillarMenu), (QStringList{"Rename", "Delete"}));
    pillarMenu->close();
    const std::pair<QString, std::function<bool()>> pillarItems[] = {
        {QStringLiteral("Rename"), [&] { return sidebar->renamingFolderId() == pillar.id && sidebar->renameField(); }},
        {QStringLiteral("Delete"), asksToDelete(pillar.name)},
    };
    // The same round for the pillar: not done before, done after. Rename comes first and its field
    // is closed before Delete, whose dialog is rejected after the loop.
    for (const auto& [path, done] : pillarItems) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_FALSE(done());
        sidebar->commitRenameIfNeeded();
        ASSERT_TRUE(processEventsUntil([&] { return !sidebar->renameField() && sidebar->pillarRow(pillar.id); }));
        QMenu* menu = menuclicks::named(opened(sidebar->pillarRow(pillar.id)), "pillarRowMenu");
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menuclicks::choose(menu, path));
        EXPECT_TRUE(processEventsUntil(done));
    }
    sidebar->openDialog()->reject();
}

TEST_F(SidebarViewTest, ThreeTasksDroppedOnAPillarMoveInOneStep)
{
    insertTasks({"d-1", "d-2", "d-3"});
    makeSidebar();
    // The last pillar, so the tasks, which start out without one, really change their place.
    const QString target = state->sidebarVM().folders().back().id;
    // The depth is compared before and after: three moves in one entry raise it by 1, so a single
    // undo takes them all back.
    const int depth = state->undoHistory().depth();
    EXPECT_TRUE(drop(sidebar->pillarRow(target), design::DragPayloads::tasks({"d-1", "d-2", "d-3"})));
    EXPECT_EQ(lastToast(), "Moved 3 tasks");
    EXPECT_EQ(state->undoHistory().depth(), depth + 1) << "one undo step";
    // Checks the parent in the database for the three tasks, since the toast alone only tells what
    // was announced.
    const auto parents = state->db().dbWriter().read([](Database& db) {
        return db.fetchColumn<QString>("SELECT parentable_id FROM task WHERE id IN ('d-1','d-2','d-3')");
    });
    for (const QString& parent : parents)
        EXPECT_EQ(parent, target);

    // Text that names no task is refused; Planner takes no drops.
    EXPECT_FALSE(drop(sidebar->pageRow(SidebarPage::Inbox), design::DragPayloads::tasks({"nope"})));
    // "d-1" does exist, so this refusal comes from the Planner row itself and not from the
    // payload.
    EXPECT_FALSE(drop(sidebar->pageRow(SidebarPage::Planner), design::DragPayloads::tasks({"d-1"})));
}

TEST_F(SidebarViewTest, PillarsReorderByDropAndByAccessibilityAction)
{
    makeSidebar();
    const std::vector<QString> before = pillarOrder();
    // Three pillars are needed: with the third one dropped on the first, the order of the others
    // can be told from a plain swap.
    ASSERT_GE(before.size(), 3u);
    // A pillar on itself is refused.
    EXPECT_FALSE(drop(sidebar->pillarRow(before[0]), design::DragPayloads::pillar(before[0])));
    // The dragged pillar takes the place of the one it is dropped on: A, B, C becomes C, A, B when
    // C is dropped on A.
    EXPECT_TRUE(drop(sidebar->pillarRow(before[0]), design::DragPayloads::pillar(before[2])));
    ASSERT_TRUE(processEventsUntil([&] { return pillarOrder().front() == before[2]; }, 10000));
    settle();
    const std::vector<QString> moved = pillarOrder();
    // The named action is what assistive technology calls in place of a drag. From C, A, B it
    // gives A, C, B, and "Move up" leads back to the order kept in `moved`.
    EXPECT_TRUE(design::runAccessibilityAction(sidebar->pillarRow(moved[0]), "Move down"));
    ASSERT_TRUE(processEventsUntil([&] { return pillarOrder()[1] == moved[0]; }, 10000));
    settle();
    EXPECT_TRUE(design::runAccessibilityAction(sidebar->pillarRow(moved[0]), "Move up"));
    ASSERT_TRUE(processEventsUntil([&] { return pillarOrder() == moved; }, 10000)) << "up undoes down";
    // A project is not a pillar: dropped on a project row inside a pillar it is refused.
    settle();
    const Folder first = state->sidebarVM().folders().front();
    if (first.projects && !first.projects->empty()) {
        // The pillar itself is a valid payload, as the drops above show, so it is the kind of the
        // target row that refuses it.
        EXPECT_FALSE(drop(sidebar->projectRow(first.projects->front().id), design::DragPayloads::pillar(before[1])));
    }
}

TEST_F(SidebarViewTest, CollapsingHidesAPillarsProjects)
{
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    ASSERT_TRUE(work.projects && !work.projects->empty());
    const QString projectId = work.projects->front().id;
    EXPECT_TRUE(sidebar->projectRow(projectId));
    // The pillar's folder as drawn, in the accent: filled while open, the
    // outline once collapsed.
    const auto folderDrawn = [&](const char* symbol) {
        // Searches the first 40 columns of the row for the symbol at size 16. The answer is the
        // index of the matching colour, 0 for the accent, or -1 when that shape isn't there.
        QWidget* row = sidebar->pillarRow(work.id);
        const QImage drawn = row->grab().toImage();
        return drawnSymbol(drawn, QRect(0, 0, 40, drawn.height()), QString::fromUtf8(symbol), 16,
            {design.context.color(design.context.palette().accentPrimary)})
            .colour;
    };
    EXPECT_EQ(folderDrawn("folder.fill"), 0) << "open";
    EXPECT_EQ(folderDrawn("folder"), -1) << "open";
    sidebar->pillarRow(work.id)->collapseButton()->click();
    // The state changes within the click, while the rows follow after settle(); only then is the
    // project's row gone.
    EXPECT_TRUE(state->sidebar().collapsedFolderIDs().contains(work.id));
    settle();
    EXPECT_FALSE(sidebar->projectRow(projectId));
    // The button's name tells what a click would do next, so a collapsed pillar offers "Expand".
    EXPECT_EQ(sidebar->pillarRow(work.id)->collapseButton()->accessibleName(), "Expand " + work.name);
    EXPECT_EQ(folderDrawn("folder"), 0) << "collapsed";
    EXPECT_EQ(folderDrawn("folder.fill"), -1) << "collapsed";

    // A project added to the collapsed pillar with its row's + opens it: the
    // new project's page shows and its name field opens on "New Project".
    PillarFolderRow* row = sidebar->pillarRow(work.id);
    // Stands in for the pointer over the row, without which the + isn't visible and can't be
    // clicked.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(row, &enter);
    ASSERT_TRUE(row->addProjectButton()->isVisible());
    QTest::mouseClick(row->addProjectButton(), Qt::LeftButton, {}, row->addProjectButton()->rect().center());
    EXPECT_FALSE(state->sidebar().collapsedFolderIDs().contains(work.id));
    ASSERT_EQ(state->sidebar().sidebarSelection().kind, SidebarSelection::Kind::Project);
    const QString added = state->sidebar().sidebarSelection().id;
    // The old project's row is part of the condition, since it proves that the pillar is open
    // again, and not just that a name field appeared.
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->projectRow(projectId) && sidebar->renameField(); }, 10000));
    EXPECT_EQ(sidebar->renameField()->text(), "New Project");
    // Accepts the suggested name. The row returns once the field is closed, and the wait below
    // sees to it that no rename is open during the next part.
    QTest::keyClick(sidebar->renameField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->projectRow(added) != nullptr; }, 10000));

    // A project dropped on the collapsed pillar opens it too.
    sidebar->pillarRow(work.id)->collapseButton()->click();
    settle();
    ASSERT_FALSE(sidebar->projectRow(projectId));
    // A project without a pillar, so its row stays visible while this pillar is collapsed and the
    // drop is a real change of place.
    Project elsewhere = project(QStringLiteral("pr-elsewhere"), std::nullopt);
    elsewhere.name = QStringLiteral("Elsewhere");
    insert(elsewhere);
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->projectRow(elsewhere.id) != nullptr; }, 10000));
    EXPECT_TRUE(drop(sidebar->pillarRow(work.id), design::DragPayloads::project(elsewhere.id)));
    EXPECT_FALSE(state->sidebar().collapsedFolderIDs().contains(work.id));
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->projectRow(projectId) && sidebar->projectRow(elsewhere.id); }, 10000));
}

// A project under a pillar writes its name in the secondary text colour and
// brightens to the primary one under the pointer.
TEST_F(SidebarViewTest, AProjectUnderAPillarBrightensUnderThePointer)
{
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    ASSERT_TRUE(work.projects && !work.projects->empty());
    SidebarItem* row = sidebar->projectRow(work.projects->front().id);
    ASSERT_TRUE(row);
    const ThemePalette& roles = design.context.palette();
    // Secondary at 0 and primary at 1; nameInk() returns the index of the colour in which the name
    // is drawn.
    const std::vector<QColor> inks{design.context.color(roles.textSecondary), design.context.color(roles.textPrimary)};
    // Clear of the icon: the name's half of the row.
    const auto nameInk = [&] {
        const QImage drawn = row->grab().toImage();
        // From column 36, right of the icon, to the middle of the row, so that neither the icon
        // nor anything at the row's end is taken for the name.
        return drawnIn(drawn, QRect(36, 0, row->width() / 2 - 36, drawn.height()), inks);
    };
    EXPECT_EQ(nameInk(), 0) << "at rest";
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(row, &enter);
    ASSERT_TRUE(processEventsUntil([&] { return row->isHovered(); }));
    EXPECT_EQ(nameInk(), 1) << "under the pointer";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_EQ(nameInk(), 0) << "left";
}

// A project's menu open through a switch of scheme, either way: its
// submenus' symbols are drawn in the text colour of the scheme switched to,
// as they are in a menu opened in it.
TEST_F(SidebarViewTest, AProjectMenusSubmenuSymbolsFollowASchemeSwitchWhileItIsOpen)
{
    for (const auto& [from, to] : {std::pair{design::ColorScheme::Light, design::ColorScheme::Dark}, std::pair{design::ColorScheme::Dark, design::ColorScheme::Light}}) {
        SCOPED_TRACE(to == design::ColorScheme::Dark ? "to dark" : "to light");
        design.context.setScheme(from);
        // Made in the first round only. The second starts from the other scheme with the same
        // sidebar, which has then lived through both directions of the switch.
        if (!sidebar)
            makeSidebar();
        settle();
        const Project project = state->sidebarVM().folders().front().projects->front();
        menuclicks::rightClick(sidebar->projectRow(project.id));
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::named(menuclicks::openMenu(), QStringLiteral("projectRowMenu"));
        ASSERT_TRUE(menu);
        // Switched between opening the menu and drawing it, so symbols rendered for the old scheme
        // would still be in the picture.
        design.context.setScheme(to);
        settle();
        const ThemePalette& roles = design.context.palette();
        // The text colour of the scheme left, then of the one switched to.
        const std::vector<QColor> inks{design::qtColor(roles.textPrimary.in(from == design::ColorScheme::Dark)),
            design::qtColor(roles.textPrimary.in(to == design::ColorScheme::Dark))};
        const QImage drawn = menu->grab().toImage();
        for (const auto& [item, symbol] : {std::pair{"Rename", "pencil"}, std::pair{"Move to Pillar", "folder"},
                 std::pair{"Goal", "scope"}}) {
            QAction* action = menuclicks::actionAt(menu, QString::fromUtf8(item));
            ASSERT_TRUE(action) << item;
            const QRect row = menu->actionGeometry(action);
            // A square at the left end of the item, 16 wider than it is high, which holds the
            // symbol. Index 1 means the colour of the new scheme; 0 would be a symbol left behind
            // in the old one.
            EXPECT_EQ(drawnSymbol(drawn, QRect(row.left(), row.top(), row.height() + 16, row.height()),
                          QString::fromUtf8(symbol), 16, inks).colour, 1)
                << item << " shows " << symbol << " in the scheme switched to";
        }
        menu->close();
        ASSERT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); }));
    }
}

// A switch of scheme changes colours and nothing else: a project row with
// its menu open stays under the pointer, its name bright and its ground
// washed in the new scheme's colours.
TEST_F(SidebarViewTest, ARowWhoseMenuIsOpenKeepsItsHoverThroughASchemeSwitch)
{
    makeSidebar();
    const Project project = state->sidebarVM().folders().front().projects->front();
    SidebarItem* row = sidebar->projectRow(project.id);
    ASSERT_TRUE(row);
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(row, &enter);
    // The hover has to be in effect before the menu opens, because what is tested is whether it
    // outlasts the switch.
    ASSERT_TRUE(processEventsUntil([&] { return row->isHovered(); }));
    menuclicks::rightClick(row);
    ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
    design.context.setScheme(design::ColorScheme::Dark);
    settle();
    ASSERT_TRUE(menuclicks::openMenu()) << "the menu stays open";
    // Looked up again, since the switch may have rebuilt the rows; the hover then has to have
    // passed to the new one.
    SidebarItem* shown = sidebar->projectRow(project.id);
    ASSERT_TRUE(shown);
    const ThemePalette& roles = design.context.palette();
    const QImage drawn = shown->grab().toImage();
    const std::vector<QColor> inks{design.context.color(roles.textSecondary), design.context.color(roles.textPrimary)};
    EXPECT_EQ(drawnIn(drawn, QRect(36, 0, drawn.width() / 2 - 36, drawn.height()), inks), 1) << "the name under the pointer";
    // The hover's wash, elevated at 30 %, over the sidebar's ground, on the
    // sidebar as drawn.
    QColor wash = design.context.color(roles.bgElevated);
    // The wash is the elevated colour at 30 % of its own alpha, blended over the sidebar's ground
    // to get the colour a viewer should see.
    wash.setAlphaF(wash.alphaF() * 0.30f);
    const QColor ground = design.context.color(roles.bgPrimary);
    // Read from a picture of the whole sidebar, because a row grabbed alone lacks the ground
    // behind it. Column 2 is at the row's edge, left of icon and name.
    const QColor seen = sidebar->grab().toImage().pixelColor(shown->mapTo(sidebar.get(), QPoint(2, shown->height() / 2)));
    EXPECT_LE(distance(seen, over(wash, ground)), 3) << "washed: " << qUtf8Printable(seen.name()) << " on "
                                                     << qUtf8Printable(ground.name());
    // Rules out the case in which the expected blend is so close to the bare ground that a row
    // without a wash would match it too.
    EXPECT_GT(distance(seen, ground), 3) << "washed";
    menuclicks::openMenu()->close();
}

TEST_F(SidebarViewTest, CollapsingAndNewPillarsGlideUnlessMotionIsReduced)
{
    design.reduceMotion = false;
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    const QString container = QStringLiteral("projects:") + work.id;
    // Finds the container by its object name on each call, as the list is rebuilt during the test.
    // Null means that the pillar has no projects' container at the moment.
    auto projects = [&] { return sidebar->listContent()->findChild<QWidget*>(container); };
    ASSERT_TRUE(projects());
    const int full = projects()->height();

    // Shutting: the rows stay a moment, growing shorter, then go.
    sidebar->pillarRow(work.id)->collapseButton()->click();
    // One round of events lets the sidebar react and start the glide, without giving it time to
    // finish.
    QCoreApplication::processEvents();
    ASSERT_TRUE(projects());
    // At rest the maximum is QWIDGETSIZE_MAX, so a limit no greater than the full height shows
    // that the glide has taken over the container.
    EXPECT_LT(projects()->maximumHeight(), full + 1);
    ASSERT_TRUE(processEventsUntil([&] { return !projects()->isVisible(); }, 10000));
    EXPECT_EQ(projects()->maximumHeight(), 0);

    // Opening: from nothing to the rows' height, then no limit.
    sidebar->pillarRow(work.id)->collapseButton()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(projects());
    // Opening starts below the full height; the container would otherwise appear at its final size
    // at once.
    EXPECT_LT(projects()->maximumHeight(), full);
    // At the end the limit is lifted and not left at the measured height, so that projects added
    // later aren't cut off.
    ASSERT_TRUE(processEventsUntil([&] { return projects()->maximumHeight() == QWIDGETSIZE_MAX; }, 10000));

    // A new pillar: the old list fades out over the new one.
    ASSERT_TRUE(std::holds_alternative<QString>(state->folderStore().create("Garden", std::nullopt)));
    ASSERT_TRUE(processEventsUntil([&] { return sidebar->findChild<QWidget*>("crossfade") != nullptr; }, 10000));
    // The old picture has to be gone afterwards as well; left in place, it would lie over the live
    // rows.
    ASSERT_TRUE(processEventsUntil([&] {
        design::test::spin(0);
        return sidebar->findChild<QWidget*>("crossfade") == nullptr;
    }, 2000));

    // Reduced: nothing glides, nothing is laid over.
    design.reduceMotion = true;
    // The pillar stands open at this point, so this click shuts it. With motion reduced the
    // container is gone after settle(), whereas the glide above kept it hidden at height 0.
    sidebar->pillarRow(work.id)->collapseButton()->click();
    settle();
    EXPECT_FALSE(projects()) << "shut at once";
    ASSERT_TRUE(std::holds_alternative<QString>(state->folderStore().create("Music", std::nullopt)));
    settle();
    EXPECT_FALSE(sidebar->findChild<QWidget*>("crossfade"));
}

TEST_F(SidebarViewTest, ThePillarChevronTurnsAQuarterAndTurnsBackWhenToggledMidTurn)
{
    design.reduceMotion = false;
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    // Looks the row up on each call, because a toggle makes a new one and the angle has to be read
    // from the row now on screen.
    auto row = [&] { return sidebar->pillarRow(work.id); };
    EXPECT_EQ(row()->chevronAngle(), 90) << "expanded points down";

    // Collapsing turns it towards pointing right, through the angles between.
    row()->collapseButton()->click();
    // Anything below 85 while still turning is a point in the middle of the way from 90 to 0,
    // which the second click needs.
    ASSERT_TRUE(processEventsUntil([&] { return row()->isChevronTurning() && row()->chevronAngle() < 85; }, 10000));
    ASSERT_GT(row()->chevronAngle(), 0);

    // Expanded again mid-turn: the new row turns back from where it stood.
    const PillarFolderRow* turning = row();
    row()->collapseButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return row() != turning; }, 10000));
    // The new row takes over the angle of the old one: starting at 0 or 90 would be a visible
    // jump.
    EXPECT_GT(row()->chevronAngle(), 0);
    EXPECT_LT(row()->chevronAngle(), 90);
    ASSERT_TRUE(processEventsUntil([&] { return !row()->isChevronTurning(); }, 10000));
    EXPECT_EQ(row()->chevronAngle(), 90);
    // Two clicks cancel each other, so the pillar is open again and the button offers "Collapse".
    EXPECT_FALSE(state->sidebar().collapsedFolderIDs().contains(work.id));
    EXPECT_EQ(row()->collapseButton()->accessibleName(), "Collapse " + work.name);

    // Reduced: the chevron stands at its end at once.
    design.reduceMotion = true;
    row()->collapseButton()->click();
    settle();
    EXPECT_FALSE(row()->isChevronTurning());
    EXPECT_EQ(row()->chevronAngle(), 0);
    row()->collapseButton()->click();
    settle();
    EXPECT_EQ(row()->chevronAngle(), 90);
}

TEST_F(SidebarViewTest, TheAddProjectButtonFadesInAndOutWithThePointer)
{
    design.reduceMotion = false;
    makeSidebar();
    const Folder pillar = state->sidebarVM().folders().front();
    PillarFolderRow* row = sidebar->pillarRow(pillar.id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->addProjectButton()->accessibleName(), "Add project to " + pillar.name);
    // Has to be there before the pointer enters the button, as it is the layer that takes the
    // tooltip's request.
    auto* tips = new design::TooltipLayer(design.context, sidebar.get());
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_TRUE(row->addProjectButton()->isVisible()) << "clickable while it fades in";
    // Read right after the enter event: the button is visible already while its opacity hasn't
    // reached 1, so it can be clicked during the fade.
    EXPECT_LT(row->addProjectOpacity(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return row->addProjectOpacity() == 1 && row->chevronOpacity() == 1; }, 10000));
    // Its tooltip names what it does, without key caps.
    QEnterEvent onButton(QPointF(2, 2), QPointF(2, 2), row->addProjectButton()->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(row->addProjectButton(), &onButton);
    ASSERT_TRUE(tips->request());
    EXPECT_EQ(tips->request()->label, "Add Project");
    // An empty list of caps, because adding a project to a particular pillar has no shortcut to
    // show.
    EXPECT_TRUE(tips->request()->shortcut.isEmpty());
    QEvent offButton(QEvent::Leave);
    QCoreApplication::sendEvent(row->addProjectButton(), &offButton);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_TRUE(row->addProjectButton()->isVisible()) << "still there while it fades out";
    // The button is hidden only at the end of the fade, when its opacity has come down to 0.
    ASSERT_TRUE(processEventsUntil([&] { return !row->addProjectButton()->isVisible(); }, 10000));
    EXPECT_EQ(row->addProjectOpacity(), 0);

    design.reduceMotion = true;
    // With motion reduced the ends are reached inside the event itself, so both checks follow
    // without any wait.
    QCoreApplication::sendEvent(row, &enter);
    EXPECT_EQ(row->addProjectOpacity(), 1);
    QCoreApplication::sendEvent(row, &leave);
    EXPECT_FALSE(row->addProjectButton()->isVisible());
}

TEST_F(SidebarViewTest, DragsShowThePillarOrProjectSymbolBesideTheName)
{
    makeSidebar();
    const Folder work = state->sidebarVM().folders().front();
    ASSERT_TRUE(work.projects && !work.projects->empty());
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    // Counts pixels that clearly are in the accent: nearly opaque, within 8 degrees of its hue,
    // and saturated enough that greys and faint edges drop out. The boolean adds 1 or 0.
    auto accentPixels = [&](const QPixmap& picture) {
        const QImage image = picture.toImage();
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                count += pixel.alpha() > 200 && std::abs(pixel.hue() - accent.hue()) <= 8 && pixel.saturation() > 80;
            }
        return count;
    };
    const QPixmap project = sidebar->projectRow(work.projects->front().id)->dragPicture();
    const QPixmap pillar = sidebar->pillarRow(work.id)->dragPicture();
    // A null picture would count zero accent pixels, and the pillar's check below would then pass
    // without a symbol.
    ASSERT_FALSE(project.isNull());
    ASSERT_FALSE(pillar.isNull());
    EXPECT_GT(accentPixels(project), 10) << "a project's symbol is in the accent";
    EXPECT_EQ(accentPixels(pillar), 0) << "a pillar's folder is in the text colour";
    EXPECT_TRUE(sidebar->pageRow(SidebarPage::Inbox)->dragPicture().isNull()) << "pages are not dragged";
}

// The selection fill and the drop highlight of a pillar's row reach the
// row's edges, its padding included, not only the line inside it.
TEST_F(SidebarViewTest, APillarRowsFillsCoverTheWholePaddedRow)
{
    makeSidebar();
    const std::vector<Folder> folders = state->sidebarVM().folders();
    ASSERT_GE(folders.size(), 2u);
    // Two pixels on the middle column, one row in from the top and one from the bottom edge. They
    // lie in the padding, so a fill that covers just the line of text leaves them unchanged.
    auto pixels = [](PillarFolderRow* row) {
        const QImage image = row->grab().toImage();
        const int x = image.width() / 2;
        return std::pair{image.pixelColor(x, 1), image.pixelColor(x, image.height() - 2)};
    };
    PillarFolderRow* selected = sidebar->pillarRow(folders[0].id);
    ASSERT_EQ(selected->height(), 36);
    // Taken before the click, as the reference for the unselected look. The row is fetched again
    // afterwards because selecting rebuilds it.
    const auto plainSelected = pixels(selected);
    QTest::mouseClick(selected, Qt::LeftButton, {}, QPoint(selected->width() / 2, selected->height() / 2));
    settle();
    selected = sidebar->pillarRow(folders[0].id);
    ASSERT_TRUE(selected->options().isSelected);

    PillarFolderRow* targeted = sidebar->pillarRow(folders[1].id);
    const auto plainTargeted = pixels(targeted);
    // Drag events don't take over the data they carry, so the test keeps it and has to let it live
    // until the leave event at the end.
    std::unique_ptr<QMimeData> task(design::DragPayloads::tasks({QStringLiteral("t-1")}));
    QDragEnterEvent enter(QPoint(targeted->width() / 2, 18), Qt::MoveAction, task.get(), Qt::LeftButton, Qt::NoModifier);
    // Entering without dropping leaves the row in its highlighted state, which can then be painted
    // and measured.
    QCoreApplication::sendEvent(targeted, &enter);
    ASSERT_TRUE(targeted->isTargeted());

    struct Case {
        const char* name;
        PillarFolderRow* row;
        std::pair<QColor, QColor> plain;
    };
    // One loop for both fills: in either case the two padding pixels have to differ from their own
    // plain colours.
    for (const Case& c : {Case{"selected", selected, plainSelected}, Case{"drop target", targeted, plainTargeted}}) {
        SCOPED_TRACE(c.name);
        const auto filled = pixels(c.row);
        EXPECT_NE(filled.first, c.plain.first) << "the top padding";
        EXPECT_NE(filled.second, c.plain.second) << "the bottom padding";
    }
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(targeted, &leave);
}

// Adds the toolbar to the fixture's state and design. Tests choose the page and the preferences
// before makeToolbar(), so the bar comes up as it would at the start of the program.
class MainToolbar : public SidebarViewTest {
protected:
    void makeToolbar()
    {
        // The status and connection objects come first: toolbarSources() is given both by
        // reference, and the toolbar works with them afterwards.
        sync = std::make_unique<design::EngineSyncStatus>(state->syncEngine());
        connections = std::make_unique<AppStateConnections>(state->session(), state->integrationManager());
        toolbar = std::make_unique<ToolbarView>(design.context,
            window::toolbarSources(*state, *sync, *connections, [this](const QString& section) { opened << section; }));
        // 66 is the bar's full height, 18 of padding and 48 of content, so nothing is squeezed.
        toolbar->resize(900, 66);
        toolbar->show();
    }
    // These two are declared before the toolbar so that they are destroyed after it.
    std::unique_ptr<design::EngineSyncStatus> sync;
    std::unique_ptr<AppStateConnections> connections;
    std::unique_ptr<ToolbarView> toolbar;
    QStringList opened;  // the settings sections the toolbar asked for
};

TEST_F(MainToolbar, TitlesAndSubtitles)
{
    const Folder work = state->sidebarVM().folders().front();
    EXPECT_EQ(ToolbarView::title(state->sidebarVM(), state->db(), SidebarSelection(SidebarPage::Someday)), "Someday");
    EXPECT_EQ(ToolbarView::title(state->sidebarVM(), state->db(), SidebarSelection::folder(work.id)), work.name);
    // An id that is in no list and in no table gives a general word, so the title is never empty.
    EXPECT_EQ(ToolbarView::title(state->sidebarVM(), state->db(), SidebarSelection::folder("gone")), "Folder");
    EXPECT_EQ(ToolbarView::title(state->sidebarVM(), state->db(), SidebarSelection::project("gone")), "Project");
    if (work.projects && !work.projects->empty()) {
        EXPECT_EQ(ToolbarView::title(state->sidebarVM(), state->db(), SidebarSelection::project(work.projects->front().id)),
            work.projects->front().name);
    }
    EXPECT_FALSE(ToolbarView::subtitle(SidebarSelection::folder(work.id)));

    // The preference lists the pages already visited. Trash isn't among them, so its subtitle
    // counts as a first visit and shows at once, and the page is then appended to the list.
    preferences.setValue(design::ViewSubtitle::key, QStringLiteral("all,inbox"));
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Trash));
    makeToolbar();
    ASSERT_TRUE(toolbar->subtitleLabel());
    EXPECT_EQ(toolbar->subtitleLabel()->text(), "Deleted. Restore anytime.");
    EXPECT_TRUE(toolbar->subtitleLabel()->isFirstVisit());
    EXPECT_EQ(preferences.string(design::ViewSubtitle::key), QStringLiteral("all,inbox,trash"));
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    ASSERT_TRUE(toolbar->subtitleLabel());
    EXPECT_FALSE(toolbar->subtitleLabel()->isFirstVisit());
    EXPECT_EQ(toolbar->subtitleLabel()->opacity(), 0) << "seen before: transparent until the title is hovered";
    // Although the line is transparent for the eye, it still belongs to the title's description,
    // so a screen reader gets it on later visits too.
    EXPECT_EQ(toolbar->titleLabel()->accessibleDescription(), "New tasks land here. Give them a day.");

    // Each list page's line under its title, as the bar shows it; Today and
    // the Planner have none.
    const std::vector<std::pair<SidebarPage, const char*>> lines = {
        {SidebarPage::All, "Every task, newest first."},
        {SidebarPage::Upcoming, "Tasks with a day. Drag to Today."},
        {SidebarPage::Someday, "Ideas for later. Nothing here nags."},
        {SidebarPage::Waiting, "Handed over. Waiting on someone."},
        {SidebarPage::Notes, "Things to keep, not to do."},
        {SidebarPage::Logbook, "Done and let go."},
        {SidebarPage::Today, nullptr},
        {SidebarPage::Planner, nullptr},
    };
    // A null line stands for a page without a subtitle; there the label has to disappear. For the
    // other pages the text is compared on the label and in what is heard with the title.
    for (const auto& [page, line] : lines) {
        SCOPED_TRACE(SidebarPages::rawValue(page).toStdString());
        state->sidebar().selectSidebarItem(SidebarSelection(page));
        if (!line) {
            EXPECT_TRUE(processEventsUntil([&] { return !toolbar->subtitleLabel(); }, 2000));
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] { return toolbar->subtitleLabel() != nullptr; }, 2000));
        EXPECT_EQ(toolbar->subtitleLabel()->text(), QString::fromUtf8(line));
        QAccessibleInterface* title = QAccessible::queryAccessibleInterface(toolbar->titleLabel());
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text(QAccessible::Description), QString::fromUtf8(line)) << "heard with the title";
    }
}

// A pillar or project page's title is its name, wherever the name is found:
// a project under the second pillar or under none from the sidebar's lists;
// an Inbox pillar and a completed project, which the sidebar does not list,
// from one read of the stored rows. The title is read as a screen reader
// reads the bar.
TEST_F(MainToolbar, APillarOrProjectPageIsTitledByItsNameWhereverItIsKept)
{
    // Six records for the ways a title can be found: two projects that the sidebar lists, a pillar
    // named Inbox and a completed project that it doesn't list, and the two pillars that hold
    // them.
    Folder first = pillar(QStringLiteral("f-first"), QStringLiteral("Errands"), 100);
    Folder second = pillar(QStringLiteral("f-second"), QStringLiteral("Garden"), 101);
    Folder inbox = pillar(QStringLiteral("f-inbox"), QStringLiteral("Inbox"), 102);
    Project beds = project(QStringLiteral("pr-beds"), std::nullopt);
    beds.name = QStringLiteral("Raised beds");
    beds.folderId = second.id;
    Project loose = project(QStringLiteral("pr-loose"), std::nullopt);
    loose.name = QStringLiteral("Loose ends");
    Project done = project(QStringLiteral("pr-done"), std::nullopt);
    done.name = QStringLiteral("Old shed");
    done.folderId = first.id;
    done.completed = true;
    done.completedAt = utc(2026, 3, 2, 9, 0, 0);
    insert(first, second, inbox, beds, loose, done);
    // Waits for the listed projects under the right pillar and for the Inbox pillar's id among the
    // ones set apart. The completed project can't be waited for in this way, as it appears in no
    // list.
    const auto listed = [&] {
        bool bedsListed = false, looseListed = false;
        for (const Folder& folder : state->sidebarVM().folders())
            for (const Project& p : folder.projects.value_or(std::vector<Project>{}))
                bedsListed = bedsListed || (folder.id == second.id && p.id == beds.id);
        for (const Project& p : state->sidebarVM().unassignedProjects())
            looseListed = looseListed || p.id == loose.id;
        return bedsListed && looseListed && state->sidebarVM().inboxFolderIds().contains(inbox.id);
    };
    ASSERT_TRUE(processEventsUntil(listed)) << "the sidebar lists the two projects";
    makeToolbar();
    const struct {
        SidebarSelection selection;
        const char* title;
    } cases[] = {
        {SidebarSelection::project(beds.id), "Raised beds"},
        {SidebarSelection::project(loose.id), "Loose ends"},
        {SidebarSelection::folder(inbox.id), "Inbox"},
        {SidebarSelection::project(done.id), "Old shed"},
        {SidebarSelection::folder("f-gone"), "Folder"},
        {SidebarSelection::project("pr-gone"), "Project"},
    };
    // Changing the selection updates the title within the call, so the name is read directly. The
    // last two ids exist nowhere and have to give the general words.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection.rawValue().toStdString());
        state->sidebar().selectSidebarItem(c.selection);
        EXPECT_EQ(accessible(toolbar->titleLabel())->text(QAccessible::Name), c.title);
        EXPECT_EQ(accessible(toolbar->titleLabel())->text(QAccessible::Description), "") << "no subtitle";
    }
}

// The title and its subtitle stand on one baseline: the feet of the "T" of
// "Trash" and of the "D" of "Deleted." end on the same row.
TEST_F(MainToolbar, TheTitleAndTheSubtitleShareTheirBaseline)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Trash));
    makeToolbar();
    ASSERT_TRUE(toolbar->subtitleLabel());
    // A first visit shows the subtitle at full strength; a transparent one would leave no ink to
    // measure.
    ASSERT_EQ(toolbar->subtitleLabel()->opacity(), 1);
    design::test::spin(30);
    QImage drawn(toolbar->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Rendered on transparency, so alpha alone tells ink from ground in whatever scheme is in
    // effect.
    toolbar->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // The lowest row with ink in the first letter's stem.
    const auto foot = [&](QWidget* label) {
        const QPoint at = label->mapTo(toolbar.get(), QPoint());
        // Half the advance of the first letter keeps the search inside that letter. Neither T nor
        // D goes below the baseline, so the lowest inked row is the baseline itself.
        const int stem = int(QFontMetricsF(label->font()).horizontalAdvance(label == toolbar->titleLabel() ? "T" : "D") / 2);
        int lowest = -1;
        // Goes downwards and overwrites `lowest`, so the last hit wins; -1 remains when the letter
        // wasn't drawn, which the assertions below catch.
        for (int y = at.y(); y < at.y() + label->height(); ++y)
            for (int x = at.x(); x <= at.x() + stem; ++x)
                if (drawn.pixelColor(x, y).alpha() > 128)
                    lowest = y;
        return lowest;
    };
    const int title = foot(toolbar->titleLabel());
    const int subtitle = foot(toolbar->subtitleLabel());
    ASSERT_GE(title, 0);
    ASSERT_GE(subtitle, 0);
    // One row of difference is allowed, because the two font sizes round their outlines to pixels
    // separately.
    EXPECT_NEAR(subtitle, title, 1) << "the title ends on row " << title << ", the subtitle on " << subtitle;
}

// The bar is 48 high under 18 of padding, its content at the top of it.
TEST_F(MainToolbar, TheContentSitsAtTheTopOfTheBar)
{
    makeToolbar();
    EXPECT_EQ(toolbar->rect().height(), 18 + 48);
    // Begins at the bar's full height and takes the smallest y of the visible children; hidden
    // ones don't count, as their places may be out of date.
    int top = toolbar->rect().height();
    for (QWidget* item : toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (item->isVisible())
            top = std::min(top, item->y());
    EXPECT_EQ(top, 18);
}

// A seen subtitle fades in only while the pointer is over the title or the
// subtitle itself: the empty middle of the bar is not the title.
TEST_F(MainToolbar, OnlyTheTitleGroupShowsASeenSubtitle)
{
    preferences.setValue(design::ViewSubtitle::key, QStringLiteral("all"));
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::All));
    makeToolbar();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(toolbar.get()));
    design::ViewSubtitle* subtitle = toolbar->subtitleLabel();
    ASSERT_TRUE(subtitle);
    ASSERT_EQ(subtitle->opacity(), 0);
    // The subtitle's place in the toolbar's coordinates. It can be measured while the label is
    // transparent, since opacity doesn't affect the layout.
    const QRect shown(subtitle->mapTo(toolbar.get(), QPoint()), subtitle->size());
    const int middle = shown.center().y();
    // 200 to the right of the subtitle on the same line, so that only the horizontal distance
    // keeps it from being hovered. The assertion below keeps it clear of the buttons at the other
    // end.
    const QPoint empty(shown.right() + 200, middle);
    ASSERT_LT(empty.x(), toolbar->width() - 200) << "a point of the empty middle, left of the trailing buttons";
    // Moves to a different point first, so the next move is a real change of position even if the
    // pointer already stood there.
    QTest::mouseMove(toolbar.get(), QPoint(toolbar->width() / 2, 4));
    QTest::mouseMove(toolbar.get(), empty);
    // Long enough for a fade to have begun, which makes the opacity of 0 below mean that none was
    // started.
    design::test::spin(200);
    EXPECT_FALSE(subtitle->isTitleHovered()) << "the empty middle is not the title";
    EXPECT_EQ(subtitle->opacity(), 0);

    QTest::mouseMove(toolbar.get(), shown.center());
    ASSERT_TRUE(processEventsUntil([&] { return subtitle->opacity() == 1; })) << "over the subtitle it fades in";
    QTest::mouseMove(toolbar.get(), empty);
    ASSERT_TRUE(processEventsUntil([&] { return subtitle->opacity() == 0; })) << "and out again past its end";
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// In a narrow page column (the right panel open) the subtitle yields first:
// the title keeps its whole width.
TEST_F(MainToolbar, ANarrowToolbarKeepsTheWholeTitle)
{
    insertTasks({"t-1"});
    preferences.setValue(design::ViewSubtitle::key, QStringLiteral("inbox"));
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    makeToolbar();
    // The sort button has to be shown, because it takes up part of the width and makes the narrow
    // sizes hard for the title.
    ASSERT_TRUE(processEventsUntil([&] { return toolbar->sortButton()->isVisibleTo(toolbar.get()); }));
    // From wide to narrow, on the same toolbar: the title has to be whole at 360 as well, where
    // something has to give way.
    for (int width : {900, 420, 360}) {
        SCOPED_TRACE(width);
        toolbar->resize(width, 66);
        design::test::spin(10);
        EXPECT_EQ(toolbar->titleLabel()->text(), "Inbox");
        EXPECT_FALSE(toolbar->titleLabel()->isTruncated());
    }
}

TEST_F(MainToolbar, ButtonsFollowThePage)
{
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    makeToolbar();
    // The button follows the count: with an empty Inbox there is nothing to sort and it stays
    // hidden.
    EXPECT_EQ(toolbar->sortButton()->isVisibleTo(toolbar.get()), state->sidebarVM().inboxCount() >= 1);
    EXPECT_TRUE(design::test::drawnTexts(toolbar.get()).contains("Sort one by one"))
        << design::test::drawnTexts(toolbar.get()).join(" | ").toStdString();
    EXPECT_EQ(toolbar->sortButton()->accessibleName(), "Sort one by one");
    EXPECT_EQ(accessible(toolbar->sortButton())->text(QAccessible::Description), "Shows one Inbox task at a time");
    {
        // Its tooltip, with the caps of Ctrl+Shift+1.
        auto* tips = new design::TooltipLayer(design.context, toolbar.get());
        QEnterEvent onSort(QPointF(2, 2), QPointF(2, 2), toolbar->sortButton()->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(toolbar->sortButton(), &onSort);
        ASSERT_TRUE(tips->request());
        EXPECT_EQ(tips->request()->label, "Sort One by One");
        EXPECT_EQ(tips->request()->shortcut, (QStringList{"Ctrl", "Shift", "1"}));
        QEvent offSort(QEvent::Leave);
        QCoreApplication::sendEvent(toolbar->sortButton(), &offSort);
    }
    EXPECT_TRUE(toolbar->newItemButton()->isVisibleTo(toolbar.get()));
    EXPECT_EQ(toolbar->newItemButton()->accessibleName(), "New task");
    EXPECT_FALSE(toolbar->sidebarButton()->isVisibleTo(toolbar.get()));
    // The bar offers to show the sidebar only while it is hidden. The click brings it back through
    // the state, where the result is read.
    state->sidebar().setSidebarVisible(false);
    EXPECT_TRUE(toolbar->sidebarButton()->isVisibleTo(toolbar.get()));
    toolbar->sidebarButton()->click();
    EXPECT_TRUE(state->sidebar().isSidebarVisible());

    // Lists in which nothing is created directly: neither the new item button nor the sort button
    // is there.
    for (SidebarPage page : {SidebarPage::All, SidebarPage::Upcoming, SidebarPage::Someday, SidebarPage::Logbook, SidebarPage::Trash}) {
        state->sidebar().selectSidebarItem(SidebarSelection(page));
        EXPECT_FALSE(toolbar->newItemButton()->isVisibleTo(toolbar.get())) << SidebarPages::rawValue(page).toStdString();
        EXPECT_FALSE(toolbar->sortButton()->isVisibleTo(toolbar.get()));
    }
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Notes));
    EXPECT_EQ(toolbar->newItemButton()->accessibleName(), "New note");
    // On the Notes page the same action makes a note. It is selected and the panel switches to its
    // details, so the user can write at once.
    const std::optional<QString> note = toolbar->createTaskHere();
    ASSERT_TRUE(note);
    EXPECT_EQ(state->selection().selectedTaskId(), note);
    EXPECT_EQ(state->sidebar().panelModeRaw(), "detail");
    // -1 stands for a missing row or value, which keeps it apart from 0, the type expected here.
    const int type = state->db().dbWriter().read(
        [&](Database& db) { return db.fetchValue<int>("SELECT task_type FROM task WHERE id = ?", {*note}).value_or(-1); });
    EXPECT_EQ(type, 0) << "a note";

    const Folder work = state->sidebarVM().folders().front();
    state->sidebar().selectSidebarItem(SidebarSelection::folder(work.id));
    QTest::mouseClick(toolbar->newItemButton(), Qt::LeftButton);
    // On a pillar's page the new task belongs to that pillar. Its id is taken from the selection,
    // since the click returns none.
    const QString parent = state->db().dbWriter().read([&](Database& db) {
        return db.fetchValue<QString>("SELECT parentable_id FROM task WHERE id = ?", {*state->selection().selectedTaskId()})
            .value_or(QString());
    });
    EXPECT_EQ(parent, work.id);
}

TEST_F(MainToolbar, SortOneByOneHidesWhileAPassRuns)
{
    // Puts one task into the Inbox for sure, so the sort button is there to be clicked.
    insert(task("fresh", "Call the plumber", utc(2026, 3, 9, 9, 0, 0)));
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    makeToolbar();
    ASSERT_TRUE(processEventsUntil([&] { return toolbar->sortButton()->isVisibleTo(toolbar.get()); }, 10000));
    toolbar->sortButton()->click();
    // Starting the pass takes effect within the click, so the button is hidden at once; stopping
    // it brings the button back just as directly.
    ASSERT_TRUE(state->menus().inboxSort());
    EXPECT_FALSE(toolbar->sortButton()->isVisibleTo(toolbar.get()));
    state->menus().stopInboxSort();
    EXPECT_TRUE(toolbar->sortButton()->isVisibleTo(toolbar.get()));
}

// The backend's sessions decide the warning in the bar: a provider whose
// session is broken or expired is named once, in the order of the sessions;
// a session that is connected, or whose status only looks like one of those
// words, asks for nothing. Trello's only session has expired.
TEST_F(MainToolbar, TheBarNamesEachProviderWhoseSessionIsBrokenOrExpired)
{
    const auto session = [](const char* id, const char* provider, const char* status) {
        return QJsonObject{{"id", id}, {"provider", provider}, {"status", status}};
    };
    backend.route("GET", "/api/v1/integrations/sessions", [&](const RecordedRequest&) {
        // From six sessions two names remain: Trello's is expired, and Google Calendar's two count
        // as one. "connected" is fine, and "Expired" and "BROKEN" are other words than the
        // lower-case ones that are compared, so Linear and TickTick aren't named.
        const QJsonArray list{session("s1", "todoist", "connected"), session("s2", "trello", "expired"),
            session("s3", "linear", "Expired"), session("s4", "google_calendar", "broken"),
            session("s5", "google_calendar", "expired"), session("s6", "ticktick", "BROKEN")};
        return FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"list", list}, {"has_more", false}}}});
    });
    makeToolbar();
    const auto warnings = [&] {
        // Searches the accessible tree by a word of the sentence, so a second warning anywhere in
        // the bar would be found and counted.
        QList<QAccessibleInterface*> found;
        for (QAccessibleInterface* node : accessibleNodes(toolbar.get()))
            if (node->text(QAccessible::Name).contains(QStringLiteral("reconnecting")))
                found << node;
        return found;
    };
    ASSERT_TRUE(warnings().isEmpty()) << "no session listed yet";

    // The toolbar makes no request by itself here: before this refresh no session is known and no
    // warning is shown.
    runTask(state->integrationManager().refreshSessions());
    ASSERT_TRUE(processEventsUntil([&] { return !warnings().isEmpty(); })) << "the expired and broken sessions warn";
    const QList<QAccessibleInterface*> shown = warnings();
    ASSERT_EQ(shown.size(), 1);
    QAccessibleInterface* warning = shown.front();
    EXPECT_EQ(warning->text(QAccessible::Name), "Trello and Google Calendar need reconnecting");
    EXPECT_EQ(warning->text(QAccessible::Description), "Opens Settings, Integrations");
    EXPECT_EQ(warning->role(), QAccessible::Button);
    // The widget behind the accessible node, so the click goes to the very element that a screen
    // reader announces.
    auto* button = qobject_cast<QWidget*>(warning->object());
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisibleTo(toolbar.get()));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    // Filled by the callback given to toolbarSources() in makeToolbar(); one click has to ask for
    // one section.
    EXPECT_EQ(opened, QStringList{"integrations"});
}

TEST(SparkleButton, DotTable)
{
    struct Case {
        bool queries, currentStreaming, unread, stale, weekly;
        SparkleDot dot;
    };
    // The rows fix the order of precedence: a reply streaming in another thread wins over unread,
    // unread over a stale day, and that over the weekly review. The fourth row has the last three
    // set and still gives StreamingElsewhere. Queries that run in the current thread count for
    // nothing, so the fifth gives Unread.
    for (const Case& c : std::vector<Case>{
             {false, false, false, false, false, SparkleDot::None},
             {true, false, false, false, false, SparkleDot::StreamingElsewhere},
             {true, true, false, false, false, SparkleDot::None},
             {true, false, true, true, true, SparkleDot::StreamingElsewhere},
             {true, true, true, false, false, SparkleDot::Unread},
             {false, false, false, true, true, SparkleDot::StaleDay},
             {false, false, false, false, true, SparkleDot::WeeklyReview},
         })
        EXPECT_EQ(sparkleDot(c.queries, c.currentStreaming, c.unread, c.stale, c.weekly), c.dot);
}

TEST_F(SidebarViewTest, TheSparkleLeavesNoRoomWhileTheAssistantIsOff)
{
    // The button stands alone here, without a window around it. Hidden widgets take no room in a
    // Qt layout, so isVisible() also answers for the space.
    PemmoSparkleButton button(window::sparkleSources(*state), design.context);
    button.show();
    EXPECT_EQ(button.accessibleName(), "Pemmo");
    state->session().setPemmoEnabled(false);
    EXPECT_FALSE(button.isVisible());
    state->session().setPemmoEnabled(true);
    EXPECT_TRUE(button.isVisible());
    button.click();
    EXPECT_TRUE(state->sidebar().isPemmoOpen());
}

// The sample-data session with this week reviewed, so the weekly review
// puts no dot of its own on the sparkle.
class SparkleInTheWindow : public AppStateFixture {
protected:
    void SetUp() override
    {
        // First, because it creates the state and the preferences that the next lines write to.
        AppStateFixture::SetUp();
        preferences.setValue(QStringLiteral("lastWeeklyReviewDate"), QStringLiteral("2026-03-10"));
        state->session().setPemmoEnabled(true);
    }

    // Outlives the MainView of each test, which is a local variable there and uses design.context.
    design::test::Design design;
};

TEST_F(SparkleInTheWindow, AReplyStreamingInAnotherThreadPulsesOverTheButtonsCorner)
{
    // The window opens on the stored page (Today, which has no toolbar);
    // the user goes to the Inbox.
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    // Selected before the button is asked for its visibility, as the toolbar belongs to the list
    // pages.
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    PemmoSparkleButton* sparkle = view.toolbar()->sparkleButton();
    ASSERT_TRUE(sparkle->isVisible());
    EXPECT_EQ(sparkle->dot(), SparkleDot::None);

    AISessionManager& sessions = state->aiSessionManager();
    sessions.createConversationSession();
    // The id is copied because currentSession() changes with the next conversation, while this one
    // has to be found again later.
    const QString first = sessions.currentSession()->id;
    // The turn runs from here on (its first step asks the backend for the
    // assistant's configuration).
    ASSERT_TRUE(sessions.turns().sendMessageCancellable(QStringLiteral("Work on it")));
    ASSERT_TRUE(sessions.turns().isCurrentSessionStreaming());
    EXPECT_EQ(sparkle->dot(), SparkleDot::None) << "the reply streams where the panel looks";

    // A new conversation becomes the current one, so the reply that is still running is now
    // elsewhere and the dot appears without any wait.
    sessions.createConversationSession();
    EXPECT_EQ(sparkle->dot(), SparkleDot::StreamingElsewhere);
    QWidget* badge = sparkle->badge();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_TRUE(sparkle->streamingDot()->isVisible());
    // The dot reaches 3 past the button's trailing edge and 3 above its top.
    const QRect button(sparkle->mapTo(&view, QPoint(0, 0)), sparkle->size());
    const QRect dot(badge->mapTo(&view, QPoint(0, 0)), badge->size());
    // QRect::right() is x + width - 1 on both sides, so the difference is the true overhang: a
    // button that ends at column 100 has a dot that ends at 103.
    EXPECT_EQ(dot.right(), button.right() + 3);
    EXPECT_EQ(dot.top(), button.top() - 3);

    // Going back makes the streaming thread the current one again: the reply is still running, yet
    // the dot goes.
    sessions.loadSession(first);
    EXPECT_EQ(sparkle->dot(), SparkleDot::None);
    EXPECT_FALSE(badge->isVisible());
    // Stops the turn and waits until no query is active, so that no work is left running when the
    // view and the state are destroyed.
    sessions.turns().stopStreaming();
    EXPECT_TRUE(processEventsUntil([&] { return !sessions.turns().hasActiveQueries(); }, 5000));
}

// The weekly review's dot follows the review's schedule while the window
// is up: reviewed on Monday, the default day, nothing is due on Tuesday
// until Settings moves the review to Tuesday.
TEST_F(SparkleInTheWindow, TheWeeklyReviewDotFollowsTheReviewDayChosenInSettings)
{
    // Replaces the date from SetUp before the window is made, so the view starts with the review
    // of Monday.
    preferences.setValue(QStringLiteral("lastWeeklyReviewDate"), QStringLiteral("2026-03-09"));
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    state->sidebar().selectSidebarItem(SidebarSelection(SidebarPage::Inbox));
    PemmoSparkleButton* sparkle = view.toolbar()->sparkleButton();
    ASSERT_TRUE(sparkle->isVisible());
    // The dot is worked out from this date, so it has to have arrived in the model before its
    // absence means anything.
    ASSERT_TRUE(processEventsUntil([&] { return state->todayVM().lastWeeklyReviewDate() == QStringLiteral("2026-03-09"); }));
    EXPECT_EQ(sparkle->dot(), SparkleDot::None);

    // Written straight into the preferences while the window is open; the dot has to follow
    // without a restart or a change of page.
    preferences.setValue(QStringLiteral("settings.weeklyReviewDay"), 3);  // Tuesday, as Settings writes it
    EXPECT_TRUE(processEventsUntil([&] { return sparkle->dot() == SparkleDot::WeeklyReview; }))
        << "the dot is " << int(sparkle->dot());
    ASSERT_TRUE(sparkle->badge());
    EXPECT_TRUE(sparkle->badge()->isVisible());
}

// The dot overhangs the button's corner and is whole wherever the button
// sits: on the list pages' toolbar, and on the day pages', whose row of
// buttons ends at the sparkle.
TEST_F(SparkleInTheWindow, TheDotIsWholeOnEveryPage)
{
    MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Set once for the three pages: a stale day gives a dot wherever a sparkle is shown.
    state->dayChange().setDayStale(true);
    for (const SidebarPage page : {SidebarPage::Today, SidebarPage::Planner, SidebarPage::Inbox}) {
        SCOPED_TRACE(int(page));
        state->sidebar().selectSidebarItem(SidebarSelection(page));
        PemmoSparkleButton* sparkle = nullptr;
        // Different pages may show different sparkle buttons, so the visible one with a visible
        // badge is searched for. The pointer is reset on each poll, so a button found earlier and
        // hidden since isn't kept.
        ASSERT_TRUE(processEventsUntil([&] {
            sparkle = nullptr;
            for (PemmoSparkleButton* candidate : view.findChildren<PemmoSparkleButton*>())
                if (candidate->isVisible() && candidate->badge() && candidate->badge()->isVisible())
                    sparkle = candidate;
            return sparkle != nullptr;
        }));
        EXPECT_EQ(sparkle->dot(), SparkleDot::StaleDay);
        QWidget* badge = sparkle->badge();
        const QRect button(sparkle->mapTo(&view, QPoint(0, 0)), sparkle->size());
        const QRect dot(badge->mapTo(&view, QPoint(0, 0)), badge->size());
        // The same overhang of 3 on each page, measured in the window; the visible region checked
        // below then shows whether a parent clips it.
        EXPECT_EQ(dot.right(), button.right() + 3);
        EXPECT_EQ(dot.top(), button.top() - 3);
        // No box around it cuts any of it.
        EXPECT_EQ(badge->visibleRegion(), QRegion(badge->rect()));
    }
}


// The New List popover opens with the keyboard on its first choice, ringed;
// the arrows move the ring between the choices and Return chooses.
TEST_F(SidebarViewTest, TheNewListPopoverOpensWithTheKeyboardRingedOnItsFirstChoice)
{
    makeSidebar();
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        settle();
        // Opened anew in each scheme, because the choice at the end of the round closes the
        // popover.
        QAbstractButton* pillar = openNewPillarOption();
        ASSERT_TRUE(pillar) << "the New List popover with its New Pillar option";
        auto* project = sidebar->newListPopover()->findChild<QAbstractButton*>(QStringLiteral("newProject"));
        ASSERT_TRUE(project);
        ASSERT_TRUE(processEventsUntil([&] { return pillar->hasFocus(); }))
            << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        settle();
        // The two pictures of the starting point: New Pillar with the ring, New Project without.
        // After Down the roles are reversed, so each button has one picture of either kind.
        const QImage pillarRinged = wendril::test::pictureAround(pillar);
        const QImage projectPlain = wendril::test::pictureAround(project);
        QTest::keyClick(pillar, Qt::Key_Down);
        ASSERT_TRUE(processEventsUntil([&] { return project->hasFocus(); })) << "Down did not move the keyboard";
        settle();
        // Compares the same button with and without focus, so only what the focus adds counts. The
        // answer of 4 means that the accent shows on all four sides.
        EXPECT_EQ(wendril::test::ringSides(pillarRinged, wendril::test::pictureAround(pillar), accent), 4)
            << "no ring round New Pillar";
        EXPECT_EQ(wendril::test::ringSides(wendril::test::pictureAround(project), projectPlain, accent), 4)
            << "no ring round New Project";
        QTest::keyClick(project, Qt::Key_Up);
        ASSERT_TRUE(processEventsUntil([&] { return pillar->hasFocus(); })) << "Up did not move the keyboard back";
        // Counted before Return, since the model grows with each round of the loop; one more
        // pillar shows that the focused choice was taken, and taken once.
        const size_t pillars = state->sidebarVM().folders().size();
        QTest::keyClick(pillar, Qt::Key_Return);
        ASSERT_TRUE(processEventsUntil([&] { return state->sidebarVM().folders().size() == pillars + 1; }))
            << "Return did not choose New Pillar";
        settle();
        EXPECT_FALSE(sidebar->newListPopover()->isVisible());
        // The new pillar's name field takes the keyboard; out of it, on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }
}

}  // namespace
}  // namespace wendril::test
