#include "app/detail/DetailFixture.h"

#include "design/Popover.h"
#include "detail/BatchMovePickerView.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "pickers/SharedCalendarView.h"
#include "support/AccessibleTree.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "stores/SidebarViewModel.h"
#include "writes/TaskActionHistory.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/DrawnTexts.h"
#include "app/design/ScreenshotPixels.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

namespace wendril::test {
namespace {

using namespace ::wendril::detail;
using design::test::spin;

class BatchPanelTest : public DetailFixture {};

WendrilTask note(const QString& id)
{
    WendrilTask t = task(id, "Note " + id);
    t.taskType = 0;
    return t;
}

// Under the pointer a batch button draws the icon buttons' wash, a rounded
// 28-point square behind its icon; at rest nothing is drawn there.
TEST_F(BatchPanelTest, AHoveredButtonWearsTheIconButtonWash)
{
    insert(task("a"), task("b"));
    showBatch({"a", "b"});
    QAbstractButton* move = batch->button("Move...");
    ASSERT_TRUE(move);
    // Inside the wash, left of the 20-point icon frame that starts at 16.
    const QPoint inWash(14, move->height() / 2);
    const QPoint pastWash(60, 2);
    QTest::mouseMove(window.get(), QPoint(400, 630));
    spin(200);
    const QImage resting = move->grab().toImage();
    QTest::mouseMove(move, QPoint(move->width() / 2, move->height() / 2));
    spin(200);
    const QImage hovered = move->grab().toImage();
    EXPECT_NE(hovered.pixelColor(inWash), resting.pixelColor(inWash));
    EXPECT_EQ(hovered.pixelColor(pastWash), resting.pixelColor(pastWash)) << "the row itself has no fill";
    QCursor::setPos(QPoint(5000, 5000));
}

// The panel's and the move picker's lists draw no ground of their own: the
// panel's ground and the picker's card show through, in either scheme.
TEST_F(BatchPanelTest, TheListsDrawNoGroundOfTheirOwn)
{
    insert(task("a"), task("b"));
    const auto emptyPoint = [](QWidget* owner) {
        auto* scroll = owner->findChild<QScrollArea*>();
        EXPECT_TRUE(scroll && scroll->widget());
        // Near the bottom-right corner of what the list shows, clear of its rows' texts.
        QWidget* shown = scroll->viewport();
        return shown->mapTo(owner, QPoint(shown->width() - 6, shown->height() - 3));
    };
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Light ? "light" : "dark");
        design.context.setScheme(scheme);
        showBatch({"a", "b"});
        QImage drawn(batch->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        batch->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const QPoint empty = emptyPoint(batch);
        EXPECT_EQ(drawn.pixelColor(empty).alpha(), 0) << "the panel's list: " << drawn.pixelColor(empty).name().toStdString();

        BatchMovePickerView picker(state->sidebarVM(), state->db(), state->drops(), design.context,
            state->selection().selectedTaskIds(), [] {});
        picker.show();
        spin(20);
        const QImage card = picker.grab().toImage();
        const QPoint inList = emptyPoint(&picker);
        // The card beside the header's title, right of "Move to...".
        const QPoint beside(picker.width() - 24, 6);
        EXPECT_EQ(card.pixelColor(inList * int(card.devicePixelRatio())).name(),
            card.pixelColor(beside * int(card.devicePixelRatio())).name())
            << "the picker's list shows the card";
    }
}

TEST_F(BatchPanelTest, ButtonsFollowWhatIsSelected)
{
    insert(task("a"), task("b"), note("n1"), note("n2"));
    const QStringList all = {"Complete All", "Add to Today", "This Evening", "Move to Someday", "Let Go of All",
        "Delete All", "Move...", "Schedule...", "Deadline..."};
    struct Case {
        QStringList selected;
        QStringList hidden;
    };
    const Case cases[] = {
        {{"a", "b"}, {}},
        {{"a", "n1"}, {"Complete All", "Let Go of All"}},
        {{"n1", "n2"}, {"Complete All", "Let Go of All", "Schedule...", "Deadline..."}},
    };
    for (const Case& c : cases) {
        showBatch(c.selected);
        QStringList expected = all;
        for (const QString& hidden : c.hidden)
            expected.removeAll(hidden);
        EXPECT_EQ(batch->buttonTitles(), expected) << c.selected.join(',').toStdString();
    }
    // The header counts in the plural, and follows the selection; the
    // keyboard stays on the page, so the panel that opens and each new
    // count are announced, once.
    EXPECT_EQ(batch->header()->text(), "2 tasks selected");
    EXPECT_TRUE(design.announcements.contains("2 tasks selected")) << design.announcements.join(" | ").toStdString();
    design.announcements.clear();
    state->selection().toggleTaskInSelection("a");
    spin(10);
    EXPECT_EQ(batch->header()->text(), "3 tasks selected");
    EXPECT_EQ(design.announcements, QStringList{"3 tasks selected"});
    EXPECT_EQ(batch->closeButton()->accessibleName(), "Clear selection");
    batch->closeButton()->click();
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
}

// A count is heard only while there is a selection to count: the panel
// still on screen as a batch action or "Clear selection" ends the selection
// says no "0 tasks selected".
TEST_F(BatchPanelTest, TheEndOfTheSelectionIsNoCount)
{
    insert(task("a"), task("b"), task("c"));
    for (const QString& ending : {QStringLiteral("Complete All"), QStringLiteral("Clear selection")}) {
        SCOPED_TRACE(ending.toStdString());
        showBatch({"a", "b", "c"});
        design.announcements.clear();
        QAbstractButton* button = ending == QLatin1String("Clear selection") ? batch->closeButton() : batch->button(ending);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        spin(10);
        ASSERT_TRUE(state->selection().selectedTaskIds().isEmpty());
        EXPECT_TRUE(design.announcements.filter("tasks selected").isEmpty()) << design.announcements.join(" | ").toStdString();
    }
    // Shown again before it hears of the next selection: still no count of
    // the one that ended.
    batch->hide();
    design.announcements.clear();
    batch->show();
    spin(10);
    EXPECT_FALSE(design.announcements.contains("0 tasks selected")) << design.announcements.join(" | ").toStdString();
}

TEST_F(BatchPanelTest, CompleteAllIsOneStepWithItsToast)
{
    insert(task("a"), task("b"), task("c"));
    showBatch({"a", "b", "c"});
    batch->button("Complete All")->click();
    EXPECT_EQ(toasts().front(), "Completed 3 tasks");
    for (const QString id : {"a", "b", "c"})
        EXPECT_TRUE(stored(id)->completed);
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());
    // One step takes all three back.
    ASSERT_TRUE(state->undoHistory().undo());
    for (const QString id : {"a", "b", "c"})
        EXPECT_FALSE(stored(id)->completed) << id.toStdString();
}

TEST_F(BatchPanelTest, DayPickersSayWhenNothingChanged)
{
    WendrilTask a = task("a");
    a.dueAt = utc(2026, 3, 12, 0, 0, 0);
    WendrilTask b = task("b");
    b.dueAt = utc(2026, 3, 12, 0, 0, 0);
    insert(a, b);
    showBatch({"a", "b"});
    batch->button("Deadline...")->click();
    ASSERT_EQ(batch->presentedPicker(), MenuCommands::BatchPicker::Deadline);
    auto* calendar = batch->popover()->findChild<pickers::SharedCalendarView*>();
    ASSERT_TRUE(calendar);
    calendar->onSelectDate(utc(2026, 3, 12, 0, 0, 0), {});
    EXPECT_EQ(toasts().front(), "Already due that day");
    EXPECT_TRUE(state->selection().selectedTaskIds().isEmpty());

    showBatch({"a", "b"});
    batch->button("Schedule...")->click();
    calendar = batch->popover()->findChild<pickers::SharedCalendarView*>();
    ASSERT_TRUE(calendar);
    calendar->onSelectDate(utc(2026, 3, 13, 0, 0, 0), {});
    EXPECT_EQ(toasts().front(), "Scheduled 2 tasks");
    EXPECT_EQ(stored("a")->plannedAt.has_value(), true);
}

// The pickers hang from the whole panel; with the window at the foot of the
// screen none of them opens under the screen's edge.
TEST_F(BatchPanelTest, ThePickersStayWholeOnTheScreenAtItsFoot)
{
    insert(task("a"), task("b"));
    showBatch({"a", "b"});
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    window->resize(420, std::min(640, room.height() - 40));
    window->move(room.left() + 40, room.bottom() + 1 - window->frameGeometry().height());
    ASSERT_TRUE(processEventsUntil([&] { return window->geometry().bottom() <= room.bottom(); }));
    for (const char* title : {"Schedule...", "Move...", "Deadline..."}) {
        SCOPED_TRACE(title);
        QAbstractButton* button = batch->button(QString::fromLatin1(title));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return batch->popover() && batch->popover()->isVisible(); }));
        design::Popover* popover = batch->popover();
        const QRect card = popover->cardRect().translated(popover->pos());
        EXPECT_TRUE(room.contains(card)) << card.x() << "," << card.y() << " " << card.width() << "×" << card.height()
                                         << " on a screen of " << room.height();
        if (auto* calendar = popover->findChild<pickers::SharedCalendarView*>()) {
            EXPECT_EQ(calendar->size(), calendar->sizeHint()) << "the calendar's own size";
        }
        popover->hide();
        ASSERT_TRUE(processEventsUntil([&] { return !batch->popover(); }));
    }
}

// The day pickers' calendars are worked with the arrows: opened, the grid
// takes the keyboard, so that a screen reader reads the focused day, and
// each arrow moves what it reads.
TEST_F(BatchPanelTest, TheDayPickersCalendarTakesTheKeyboardForItsArrows)
{
    insert(task("a"), task("b"));
    showBatch({"a", "b"});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const auto readDay = [] {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* node = focus ? focusedObject(focus) : nullptr;
        return node && node->state().focused && node->role() == QAccessible::Button ? node->text(QAccessible::Name)
                                                                                    : QString();
    };
    for (const char* title : {"Schedule...", "Deadline..."}) {
        SCOPED_TRACE(title);
        QAbstractButton* button = batch->button(QString::fromLatin1(title));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return batch->popover() && batch->popover()->isVisible(); }));
        const QString today = QLocale(QLocale::English).toString(QDate(2026, 3, 10), "dddd d MMMM yyyy");
        EXPECT_TRUE(processEventsUntil([&] { return readDay() == today; }))
            << "read: " << readDay().toStdString() << " on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_TRUE(processEventsUntil([&] { return readDay() == "Wednesday 11 March 2026"; })) << readDay().toStdString();
        batch->popover()->hide();
        ASSERT_TRUE(processEventsUntil([&] { return !batch->popover(); }));
    }
}

TEST_F(BatchPanelTest, ARequestFromTheMenuOpensItsPickerOnce)
{
    insert(note("n1"), note("n2"));
    selectRows({"n1", "n2"});
    state->menus().setBatchPickerRequest(MenuCommands::BatchPicker::When);
    showBatch({"n1", "n2"});
    ASSERT_TRUE(processEventsUntil([&] { return batch->presentedPicker() == MenuCommands::BatchPicker::When; }));
    EXPECT_FALSE(state->menus().batchPickerRequest());
    auto* calendar = batch->popover()->findChild<pickers::SharedCalendarView*>();
    ASSERT_TRUE(calendar);
    calendar->onSelectDate(utc(2026, 3, 13, 0, 0, 0), {});
    EXPECT_EQ(toasts().front(), "Notes have no day");
}

TEST_F(BatchPanelTest, MovePickerOffersOnlyPlacesThatTakeATask)
{
    Folder home = pillar("p-home", "Home", 1);
    Project own = project("pr-own", std::nullopt);
    own.name = "Garden";
    own.folderId = home.id;
    Project todoist = project("pr-td", std::nullopt);
    todoist.name = "Todoist list";
    todoist.folderId = home.id;
    todoist.integrationType = "todoist";
    todoist.integrationId = "td-1";
    WendrilTask a = task("a");
    a.integrationType = "linear";
    a.integrationId = "L-1";
    WendrilTask b = task("b");
    b.integrationType = "linear";
    b.integrationId = "L-2";
    insert(home, own, todoist, a, b);
    ASSERT_TRUE(processEventsUntil([&] {
        for (const Folder& folder : state->sidebarVM().folders())
            if (folder.id == "p-home")
                return true;
        return false;
    }));
    selectRows({"a", "b"});
    int moved = 0;
    BatchMovePickerView picker(state->sidebarVM(), state->db(), state->drops(), design.context,
        state->selection().selectedTaskIds(), [&] { ++moved; });
    picker.show();
    spin(20);
    QStringList titles;
    for (QAbstractButton* row : picker.rows())
        titles.append(row->text());
    EXPECT_TRUE(titles.contains("Garden"));
    EXPECT_TRUE(titles.contains("Home"));
    EXPECT_FALSE(titles.contains("Todoist list")) << "a Linear issue never goes into a Todoist list";

    // A project's symbol stands where a pillar's does; only its title sits
    // 8 points further in.
    const auto symbolAndTitleLeft = [](QAbstractButton* row) {
        const QImage image = row->grab().toImage();
        const QColor ground = image.pixelColor(image.width() - 1, 0);
        std::vector<bool> ink(size_t(image.width()), false);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) != ground)
                    ink[size_t(x)] = true;
        int symbol = 0;
        while (symbol < image.width() && !ink[size_t(symbol)])
            ++symbol;
        // The title begins after the first run of four blank columns.
        int x = symbol, blank = 0;
        while (x < image.width() && blank < 4)
            blank = ink[size_t(x++)] ? 0 : blank + 1;
        while (x < image.width() && !ink[size_t(x)])
            ++x;
        return std::pair{symbol, x};
    };
    const auto [pillarSymbol, pillarTitle] = symbolAndTitleLeft(picker.row("Home"));
    const auto [projectSymbol, projectTitle] = symbolAndTitleLeft(picker.row("Garden"));
    EXPECT_NEAR(projectSymbol, pillarSymbol, 2);
    EXPECT_NEAR(projectTitle - pillarTitle, 8, 2);

    picker.row("Garden")->click();
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(stored("a")->parentableId, "pr-own");
    EXPECT_EQ(stored("b")->parentableId, "pr-own");
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_TRUE(toasts().front().startsWith("Moved 2 tasks")) << toasts().front().toStdString();

    const auto offered = [&](const QSet<QString>& ids) {
        BatchMovePickerView other(state->sidebarVM(), state->db(), state->drops(), design.context, ids, [] {});
        other.show();
        spin(20);
        QStringList shown;
        for (QAbstractButton* row : other.rows())
            shown.append(row->text());
        return shown;
    };
    // Tasks that are gone: nothing to judge by, so every place is offered,
    // the one the Linear issues could not go to among them.
    const QStringList forGone = offered({"gone-1", "gone-2"});
    for (const char* place : {"Inbox", "Home", "Garden", "Todoist list"})
        EXPECT_TRUE(forGone.contains(place)) << place;

    // One task of the selection may go there: the place is offered, and the
    // move tells what it skipped.
    insert(task("c"));
    const QSet<QString> mixed{"a", "c"};
    ASSERT_TRUE(offered(mixed).contains("Todoist list")) << offered(mixed).join(", ").toStdString();
    BatchMovePickerView both(state->sidebarVM(), state->db(), state->drops(), design.context, mixed, [&] { ++moved; });
    both.show();
    spin(20);
    ASSERT_TRUE(both.row("Todoist list"));
    QTest::mouseClick(both.row("Todoist list"), Qt::LeftButton);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(stored("c")->parentableId, "pr-td");
    EXPECT_EQ(stored("a")->parentableId, "pr-own");
    EXPECT_TRUE(toasts().front().startsWith("Moved 1 task, skipped 1. ")) << toasts().front().toStdString();
}


// The action buttons' symbols in the roles each names, read from the
// panel's drawing: Complete All's check in the success colour, Add to
// Today's star in the star colour, This Evening's moon in the accent, Move
// to Someday's box and Let Go of All's cross in the secondary text colour,
// Delete All's bin in the danger accent.
TEST_F(BatchPanelTest, TheActionSymbolsAreDrawnInTheirRoles)
{
    insert(task("a"), task("b"));
    showBatch({"a", "b"});
    const ThemePalette& roles = design.context.palette();
    const std::vector<QColor> inks{design.context.color(roles.accentStar), design.context.color(roles.accentPrimary),
        design.context.color(roles.textSecondary), design.context.color(roles.accentDanger),
        design.context.color(roles.accentSuccess)};
    const QImage drawn = drawnOver(batch, design.context.color(roles.bgPrimary));
    struct Case {
        const char* button;
        const char* symbol;
        int ink;
    };
    for (const Case& c : {Case{"Complete All", "checkmark.circle", 4}, Case{"Add to Today", "star.fill", 0},
             Case{"This Evening", "moon.fill", 1}, Case{"Move to Someday", "archivebox", 2},
             Case{"Let Go of All", "xmark.circle", 2}, Case{"Delete All", "trash", 3}}) {
        SCOPED_TRACE(c.button);
        QAbstractButton* button = batch->button(QString::fromUtf8(c.button));
        ASSERT_TRUE(button);
        // The icon's frame starts 16 in.
        const QRect icon(button->mapTo(batch, QPoint(12, 0)), QSize(28, button->height()));
        EXPECT_EQ(drawnSymbol(drawn, icon, QString::fromUtf8(c.symbol), 14, inks).colour, c.ink);
    }
}

// The panel's fixed texts, each read as it is drawn.
TEST_F(BatchPanelTest, TheFixedTextsAreDrawnAsWritten)
{
    insert(task("a"), task("b"));
    showBatch({"a", "b"});
    const QStringList drawn = design::test::drawnTexts(batch);
    for (const char* text : {"2 tasks selected", "ACTIONS", "Complete All", "Add to Today", "This Evening",
             "Move to Someday", "Let Go of All", "Delete All", "SET PROPERTY", "Move...", "Schedule...", "Deadline...",
             "Press", "to clear selection"})
        EXPECT_TRUE(drawn.contains(QString::fromUtf8(text))) << text << " in " << drawn.join(" | ").toStdString();
}

}  // namespace
}  // namespace wendril::test
