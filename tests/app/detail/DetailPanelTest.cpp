#include "app/detail/DetailFixture.h"
#include "app/menus/MenuClicks.h"

#include "detail/DetailMetadataFooter.h"
#include "detail/DetailNotesSection.h"
#include "detail/DetailPropertiesSection.h"
#include "rows/WaitingPickerView.h"
#include "editor/NotesTextStorage.h"
#include "detail/IntegrationSourceLink.h"
#include "app/design/FocusRings.h"
#include "app/design/PointerCursor.h"
#include "app/design/ScreenshotPixels.h"
#include "design/Controls.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "menus/ContextMenuContent.h"
#include "notes/CommentFiles.h"
#include "notes/NoteFileUploads.h"
#include "projects/CommentFilesRow.h"
#include "rows/CheckboxView.h"
#include "stores/GoalStore.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"
#include "support/DelayBounds.h"
#include "support/FrameAnimationDriver.h"

#include <QMenu>
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/ActivityLog.h"
#include "models/IntegrationProvider.h"
#include "models/ProjectPlacement.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "pickers/DeadlinePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/RepeatPickerView.h"
#include "sql/Database.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "state/SessionStatus.h"
#include "sync/TaskSharing.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "viewlogic/ToastManager.h"
#include "writes/FollowUpWrites.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

namespace wendril::test {
namespace {

using namespace ::wendril::detail;
using design::test::spin;

class DetailPanelTest : public DetailFixture {
protected:
    // The task "waiting" waits on Sam, as the store reads it.
    void waitOnSam()
    {
        ASSERT_FALSE(std::holds_alternative<FollowUpWrites::WriteError>(
            state->followUpStore().setWaiting("waiting", "Sam", "2026-03-10")));
        ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().openByTaskId().contains("waiting"); }));
    }
};

QStringList chipNames(const DetailPropertiesSection& section)
{
    QStringList names;
    for (TaskProperty property : section.propertyLayout().chips)
        if (const auto* chip = section.chip(property))
            names.append(chip->accessibleName());
    return names;
}

TEST_F(DetailPanelTest, PropertiesFollowTheKindOfTask)
{
    WendrilTask note = task("note", "Packing list");
    note.taskType = 0;
    WendrilTask done = completed(task("done", "Filed"), utc(2026, 3, 9, 9, 0, 0));
    WendrilTask waiting = task("waiting", "Contract");
    insert(task("plain", "Book the dentist"), note, done, waiting);
    ASSERT_NO_FATAL_FAILURE(waitOnSam());

    struct Case {
        QString id;
        QStringList chips;
        bool waitingRow;
    };
    const Case cases[] = {
        {"plain", {"Add deadline", "Add repeat", "Add goal", "Add waiting"}, false},
        {"note", {"Add deadline", "Add goal"}, false},
        {"done", {"Add deadline", "Add goal"}, false},
        {"waiting", {"Add deadline", "Add repeat", "Add goal"}, true},
    };
    for (const Case& c : cases) {
        show(c.id);
        const DetailPropertiesSection& section = *panel->properties();
        EXPECT_TRUE(section.row(TaskProperty::Move)) << c.id.toStdString();
        EXPECT_TRUE(section.row(TaskProperty::When)) << c.id.toStdString();
        EXPECT_EQ(chipNames(section), c.chips) << c.id.toStdString();
        EXPECT_EQ(section.row(TaskProperty::Waiting) != nullptr, c.waitingRow) << c.id.toStdString();
        if (c.waitingRow) {
            EXPECT_EQ(section.row(TaskProperty::Waiting)->inputs().value, QStringLiteral("Sam \u00B7 today"));
        }
        // Without a value the rows show their placeholders; a task without
        // a home is in the Inbox.
        EXPECT_EQ(section.row(TaskProperty::Move)->shownText(), "Inbox");
        EXPECT_EQ(section.row(TaskProperty::When)->shownText(), "When...");
    }
}

// A task from another app repeats there: its repeat row is a plain line
// naming the app, with no chip to add a repeat. A
// task filed in a project that serves a goal shows that goal beside its
// home; a goal of its own takes the place of the project's.
TEST_F(DetailPanelTest, AnAppsRepeatAndAProjectsGoalAreShownBesideTheProperties)
{
    WendrilTask fromTodoist = task("todoist", "Water the plants");
    fromTodoist.integrationType = QStringLiteral("todoist");
    fromTodoist.integrationId = QStringLiteral("123");
    fromTodoist.integrationRecurring = true;
    WendrilTask filed = task("filed", "Draft the plan");
    filed.parentableType = QStringLiteral("Project");
    filed.parentableId = QStringLiteral("p");
    WendrilTask own = filed;
    own.id = QStringLiteral("own");
    own.goalId = QStringLiteral("g-own");
    insert(goal("g"), goal("g-own"), project("p", QStringLiteral("g")), fromTodoist, filed, own);
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& goals = state->goalStore().goals();
        return std::count_if(goals.begin(), goals.end(), [](const Goal& g) { return g.id == "g" || g.id == "g-own"; }) == 2;
    }));

    show("todoist");
    QWidget* line = panel->properties()->staticRepeatLine();
    ASSERT_TRUE(line);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(line);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->text(QAccessible::Name), QStringLiteral("Repeat: Repeats in Todoist"));
    EXPECT_FALSE(chipNames(*panel->properties()).contains(QStringLiteral("Add repeat")));

    const auto goalBesideTheHome = [&]() -> QString {
        for (QAccessibleInterface* node : accessibleNodes(panel->properties()->row(TaskProperty::Move)))
            if (node->text(QAccessible::Name).startsWith(QStringLiteral("Goal from project")))
                return node->text(QAccessible::Name);
        return QString();
    };
    show("filed");
    EXPECT_TRUE(processEventsUntil([&] { return goalBesideTheHome() == QStringLiteral("Goal from project: Goal g"); }))
        << goalBesideTheHome().toStdString();
    show("own");
    EXPECT_TRUE(processEventsUntil([&] { return goalBesideTheHome().isEmpty(); })) << "its own goal is its goal row's";
}

// The properties' fixed texts, each read as it is drawn: the add chips'
// labels (which they paint themselves) and the rows' placeholders, for an
// ordinary task and for a note.
TEST_F(DetailPanelTest, ThePropertiesFixedTextsAreDrawnAsWritten)
{
    WendrilTask note = task("note", "Packing list");
    note.taskType = 0;
    insert(task("plain", "Book the dentist"), note);
    struct Case {
        const char* id;
        QStringList chips;
    };
    const Case cases[] = {
        {"plain", {"Deadline", "Repeat", "Goal", "Waiting"}},
        {"note", {"Deadline", "Goal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        show(QString::fromLatin1(c.id));
        const DetailPropertiesSection& section = *panel->properties();
        QStringList chips;
        for (const PropertyAddChip* chip : section.findChildren<PropertyAddChip*>()) {
            if (!chip->isVisibleTo(panel))
                continue;
            chips << chip->label();
            EXPECT_GE(chip->width(), chip->sizeHint().width()) << "the whole label: " << chip->label().toStdString();
        }
        EXPECT_EQ(chips, c.chips);
        EXPECT_EQ(section.row(TaskProperty::When)->shownText(), "When...");
        // A property row keeps the arrow: it is a row, not a link.
        for (const PropertyRowButton* row : section.findChildren<PropertyRowButton*>()) {
            if (row->isVisibleTo(panel)) {
                EXPECT_EQ(row->cursor().shape(), Qt::ArrowCursor) << row->accessibleName().toStdString();
            }
        }
    }
}

TEST_F(DetailPanelTest, TheCheckboxCompletesWithTheCompletionSound)
{
    insert(task("t", "Water the plants"));
    int sounds = 0;
    state->taskActions().playCompletion = [&] { ++sounds; };
    show("t");
    rows::CheckboxView* box = nullptr;
    for (rows::CheckboxView* candidate : panel->findChildren<rows::CheckboxView*>())
        if (candidate->accessibleName() == QStringLiteral("Mark as done"))
            box = candidate;
    ASSERT_TRUE(box);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(stored("t")->completed);
    EXPECT_EQ(sounds, 1) << "the panel's completion is played once, through the state";
}

// A finished task's title, as drawn: struck through and in the tertiary
// text colour once it is done or let go; an open one in the primary.
TEST_F(DetailPanelTest, AFinishedTasksTitleIsStruckThroughInTheTertiaryColour)
{
    WendrilTask letGo = task("gone", "Renew the lease");
    letGo.canceled = true;
    insert(task("open", "Water the plants"), completed(task("done", "Pay the rent"), utc(2026, 3, 9, 9, 0, 0)), letGo);
    struct Case {
        const char* id;
        bool finished;
    };
    const ThemePalette& palette = design.context.palette();
    const std::vector<QColor> inks{design.context.color(palette.textTertiary), design.context.color(palette.textPrimary)};
    for (const Case& c : {Case{"open", false}, Case{"done", true}, Case{"gone", true}}) {
        SCOPED_TRACE(c.id);
        show(QString::fromLatin1(c.id));
        QWidget* title = panel->titleField();
        ASSERT_TRUE(title->isVisible());
        EXPECT_EQ(title->font().strikeOut(), c.finished);
        const QImage drawn = title->grab().toImage();
        EXPECT_EQ(drawnIn(drawn, drawn.rect(), inks), c.finished ? 0 : 1) << "0 tertiary, 1 primary";
    }
}

// A checked box glows in the accent all round, also standing alone in the
// title row; the box itself stays where the unchecked one stands.
TEST_F(DetailPanelTest, TheTitlesCheckedBoxGlowsWhole)
{
    insert(task("open", "Water the plants"), completed(task("done", "Pay the rent"), utc(2026, 3, 9, 9, 0, 0)));
    const auto look = [&](const char* id) {
        show(id);
        design::test::spin(50);
        rows::CheckboxView* box = panel->findChild<rows::CheckboxView*>();
        EXPECT_TRUE(box);
        if (!box)
            return std::tuple<QRect, QColor, QColor>{};
        const QRect square(box->mapTo(panel, box->boxRect().topLeft()), box->boxRect().size());
        const QImage image = panel->grab().toImage();
        const int ratio = int(image.devicePixelRatio());
        const QPoint left(square.left() - 2, square.center().y());
        const QPoint above(square.center().x(), square.top() - 2);
        return std::tuple{square, image.pixelColor(left * ratio), image.pixelColor(above * ratio)};
    };
    const auto [openSquare, openLeft, openAbove] = look("open");
    const auto [doneSquare, doneLeft, doneAbove] = look("done");
    EXPECT_EQ(doneSquare, openSquare);
    EXPECT_EQ(doneSquare.size(), QSize(16, 16));
    EXPECT_NE(doneLeft, openLeft) << "the glow beside the box";
    EXPECT_NE(doneAbove, openAbove) << "the glow above the box";
}

TEST_F(DetailPanelTest, RowsShowValuesAndClearWhileHovered)
{
    WendrilTask t = task("t", "Taxes");
    t.dueAt = utc(2026, 3, 7, 0, 0, 0);
    t.plannedAt = utc(2026, 3, 10, 0, 0, 0);
    t.pinnedType = 2;
    insert(t);
    show("t");
    PropertyRowButton* deadline = panel->properties()->row(TaskProperty::Deadline);
    ASSERT_TRUE(deadline);
    EXPECT_EQ(deadline->shownText(), "Saturday");
    EXPECT_EQ(deadline->shownTextColor(), design.context.color(design.context.palette().dangerText));
    EXPECT_EQ(panel->properties()->row(TaskProperty::When)->shownText(), "This Evening");
    EXPECT_TRUE(chipNames(*panel->properties()).indexOf("Add deadline") < 0);

    ASSERT_TRUE(deadline->clearButton());
    EXPECT_FALSE(deadline->clearButton()->isVisible());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), deadline->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(deadline, &enter);
    EXPECT_TRUE(deadline->clearButton()->isVisible());
    EXPECT_EQ(deadline->clearButton()->accessibleName(), "Clear Deadline");
    deadline->clearButton()->click();
    EXPECT_FALSE(stored("t")->dueAt);
    // The row gives way to the chip once the task row comes back.
    ASSERT_TRUE(processEventsUntil([&] { return panel->properties()->chip(TaskProperty::Deadline) != nullptr; }));
    EXPECT_FALSE(panel->properties()->row(TaskProperty::Deadline));
}

// A deadline the store refuses to clear (the task went meanwhile) says why.
TEST_F(DetailPanelTest, AClearTheStoreRefusesShowsItsRefusal)
{
    for (const TaskProperty property : {TaskProperty::Deadline, TaskProperty::When}) {
        SCOPED_TRACE(property == TaskProperty::When ? "When" : "Deadline");
        WendrilTask t = task("t", "Taxes");
        t.dueAt = utc(2026, 3, 12, 0, 0, 0);
        t.plannedAt = utc(2026, 3, 10, 0, 0, 0);
        insert(t);
        show("t");
        PropertyRowButton* row = panel->properties()->row(property);
        ASSERT_TRUE(row);
        state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 't'")); });
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(row, &enter);
        ASSERT_TRUE(row->clearButton() && row->clearButton()->isVisible());
        row->clearButton()->click();
        EXPECT_EQ(toasts(), QStringList{WriteError::taskNotFoundReason});
        while (!state->toastManager().toasts().empty())
            state->toastManager().dismiss(state->toastManager().toasts().front().id);
    }
}

// The row's fill and its clear button ease in and out with the pointer over
// a tenth of a second; with reduced motion they switch at once.
TEST(PropertyRowButtonHover, TheFillAndClearButtonFadeOverATenthOfASecond)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        design::test::Design design(reduced);
        int cleared = 0;
        QWidget window;
        window.resize(300, 60);
        auto* row = new PropertyRowButton(design.context,
            {QStringLiteral("flag"), {}, QStringLiteral("Deadline"), QStringLiteral("Friday"), {}, true, std::nullopt, [] {},
                [&cleared] { ++cleared; }},
            &window);
        row->setGeometry(10, 10, 280, PropertyRowButton::rowHeight);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_FALSE(row->clearButton()->isVisible());

        int steps = 0;
        QObject::connect(&row->hover(), &design::HoverFade::amountChanged, row, [&steps] { ++steps; });
        QTest::mouseMove(&window, QPoint(100, 20));
        ASSERT_TRUE(row->isHovered());
        EXPECT_TRUE(row->clearButton()->isVisible());
        if (reduced) {
            EXPECT_EQ(row->hover().amount(), 1.0);
            EXPECT_FALSE(row->hover().isAnimating());
        } else {
            EXPECT_LT(row->hover().amount(), 1.0);
            ASSERT_TRUE(processEventsUntil([&] { return !row->hover().isAnimating(); }));
            // 100 ms in frames of 16 ms.
            EXPECT_GE(steps, 100 / FrameAnimationDriver::frameMilliseconds - 1);
            EXPECT_LE(steps, 100 / FrameAnimationDriver::frameMilliseconds + 2);
        }
        EXPECT_EQ(row->hover().amount(), 1.0);
        QTest::mouseClick(row->clearButton(), Qt::LeftButton);
        EXPECT_EQ(cleared, 1);

        QTest::mouseMove(&window, QPoint(5, 55));
        ASSERT_FALSE(row->isHovered());
        if (!reduced) {
            // Fading out it is still drawn, but no longer takes a click.
            EXPECT_TRUE(row->clearButton()->isVisible());
            EXPECT_TRUE(row->clearButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
            ASSERT_TRUE(processEventsUntil([&] { return !row->hover().isAnimating(); }));
        }
        EXPECT_EQ(row->hover().amount(), 0.0);
        EXPECT_FALSE(row->clearButton()->isVisible());
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

// The clear button belongs to a row that has a value and a way to clear
// it: under the pointer, a placeholder row or a row without the action
// offers nothing to press, to the eye or to a screen reader.
TEST(PropertyRowButtonHover, OnlyAValueThatCanBeClearedOffersTheClearButton)
{
    struct Case {
        const char* name;
        bool hasValue;
        bool clears;
        const char* shown;
        bool offered;
    };
    const Case cases[] = {
        {"a value that clears", true, true, "Friday", true},
        {"a placeholder, even with a clear action", false, true, "Deadline...", false},
        {"a value without a clear action", true, false, "Friday", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design::test::Design design;
        int cleared = 0;
        QWidget window;
        window.resize(300, 60);
        std::function<void()> clear;
        if (c.clears)
            clear = [&cleared] { ++cleared; };
        auto* row = new PropertyRowButton(design.context,
            {QStringLiteral("flag"), {}, QStringLiteral("Deadline"), QStringLiteral("Friday"), {}, c.hasValue,
                std::nullopt, [] {}, clear},
            &window);
        row->setGeometry(10, 10, 280, PropertyRowButton::rowHeight);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseMove(&window, QPoint(100, 20));
        ASSERT_TRUE(row->isHovered());
        EXPECT_EQ(row->shownText(), c.shown);
        QAbstractButton* offered = nullptr;
        for (QAccessibleInterface* node : accessibleNodes(row))
            if (node->role() == QAccessible::Button && node->text(QAccessible::Name) == "Clear Deadline"
                && !node->state().invisible)
                offered = qobject_cast<QAbstractButton*>(node->object());
        EXPECT_EQ(offered != nullptr, c.offered);
        if (offered) {
            QTest::mouseClick(offered, Qt::LeftButton, {}, offered->rect().center());
            EXPECT_EQ(cleared, 1);
        }
        QTest::mouseMove(&window, QPoint(5, 55));
    }
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

TEST_F(DetailPanelTest, ATaskWithoutAHomeReadsAsInTheInboxLikeOneFiledThere)
{
    WendrilTask loose = task("loose", "Look into the CI");
    WendrilTask filed = task("filed", "Renew the passport");
    filed.parentableId = "f-inbox";
    filed.parentableType = "Folder";
    WendrilTask work = task("work", "Quarterly review");
    work.parentableId = "f-work";
    work.parentableType = "Folder";
    insert(loose, filed, work);
    for (const char* id : {"loose", "filed"}) {
        SCOPED_TRACE(id);
        show(QString::fromLatin1(id));
        PropertyRowButton* move = panel->properties()->row(TaskProperty::Move);
        ASSERT_TRUE(move);
        EXPECT_EQ(move->shownText(), "Inbox");
        EXPECT_FALSE(move->clearButton()) << "nothing to clear in the Inbox";
    }
    show("work");
    PropertyRowButton* move = panel->properties()->row(TaskProperty::Move);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->shownText(), "Work");
    EXPECT_TRUE(move->clearButton());
}

TEST_F(DetailPanelTest, TypingSavesHalfASecondAfterTheLastKey)
{
    insert(task("t", "Book the dentist"));
    show("t");
    typeInTitle(" today");
    spin(250);
    QTest::keyClicks(panel->titleField(), "!");
    spin(300);
    EXPECT_EQ(storedTitle("t"), "Book the dentist") << "saved before the pause ran out";
    ASSERT_TRUE(processEventsUntil([&] { return storedTitle("t") == "Book the dentist today!"; }, 10000));
    EXPECT_FALSE(panel->titleBuffer().hasUnsavedEdit());

    // Surrounding spaces are saved trimmed; the row coming back leaves the
    // field as typed.
    QTest::keyClicks(panel->titleField(), "  ");
    ASSERT_TRUE(processEventsUntil([&] { return !panel->titleBuffer().isPausePending(); }, 10000));
    spin(50);
    EXPECT_EQ(storedTitle("t"), "Book the dentist today!");
    EXPECT_EQ(panel->titleField()->toPlainText(), "Book the dentist today!  ");
}

// The pause is half a second, neither sooner nor twice as long, for the title
// and for the notes alike.
TEST_F(DetailPanelTest, TheTitleAndTheNotesSaveHalfASecondAfterTheLastKeyNoSoonerNoLater)
{
    insert(task("t", "Call"));
    show("t");
    typeInTitle(" Sam");
    const DelayWindow title = happensAfterAbout(500, [&] { return storedTitle("t") == "Call Sam"; });
    EXPECT_FALSE(title.byEarly) << "the title was saved before the pause ran out";
    EXPECT_TRUE(title.byLate) << "the title was not saved when the pause ran out";

    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    ASSERT_EQ(panel->focusedField(), DetailPanelView::Field::Description);
    QTest::keyClicks(panel->notesEditor(), "Ask about Friday");
    const DelayWindow notes = happensAfterAbout(500, [&] { return storedNotes("t") == "Ask about Friday"; });
    EXPECT_FALSE(notes.byEarly) << "the notes were saved before the pause ran out";
    EXPECT_TRUE(notes.byLate) << "the notes were not saved when the pause ran out";
}

TEST_F(DetailPanelTest, ReturnSavesAtOnceAndMovesIntoTheNotes)
{
    insert(task("t", "Call"));
    show("t");
    typeInTitle(" Sam");
    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    EXPECT_EQ(storedTitle("t"), "Call Sam");
    EXPECT_EQ(panel->titleField()->toPlainText(), "Call Sam") << "Return adds no line";
    EXPECT_EQ(panel->focusedField(), DetailPanelView::Field::Description);

    // Notes save after the pause too, and at once when left.
    QTest::keyClicks(panel->notesEditor(), "Ask about Friday");
    spin(200);
    EXPECT_EQ(storedNotes("t"), "");
    ASSERT_TRUE(processEventsUntil([&] { return storedNotes("t") == "Ask about Friday"; }, 10000));
    QTest::keyClicks(panel->notesEditor(), ".");
    focusTitle();
    EXPECT_EQ(storedNotes("t"), "Ask about Friday.");
}

// A title that wraps grows the field downwards and reads from its first
// word and first letter: after Return, when the task is picked again, pasted
// whole, and in the task's next panel.
TEST_F(DetailPanelTest, AWrappingTitleReadsFromItsFirstWord)
{
    insert(task("t", "Write"), task("u", "Pay rent"));
    show("t");
    const auto readsFromTheStart = [&](const char* when, bool whole = true) {
        SCOPED_TRACE(when);
        DetailTitleField* field = panel->titleField();
        spin(10);
        EXPECT_EQ(field->verticalScrollBar()->value(), 0);
        EXPECT_EQ(field->horizontalScrollBar()->value(), 0);
        // The first letter stands at the viewport's top-left corner, the
        // last line inside it.
        EXPECT_EQ(field->cursorForPosition(QPoint(1, 1)).position(), 0);
        if (!whole)
            return;
        QTextCursor end = field->textCursor();
        end.movePosition(QTextCursor::End);
        EXPECT_LE(field->cursorRect(end).bottom(), field->viewport()->height());
        EXPECT_GE(field->cursorRect(end).top(), 0);
    };
    typeInTitle(" the quarterly report for the board with charts, the budget summary and the hiring plan for next spring");
    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    ASSERT_GE(panel->titleField()->height(), 3 * QFontMetrics(panel->titleField()->font()).lineSpacing()) << "it wraps";
    readsFromTheStart("after Return");
    state->selection().selectTask("t");
    readsFromTheStart("picked again");
    state->selection().selectTask("u");
    state->selection().selectTask("t");
    readsFromTheStart("picked again after another");

    QString pasted;
    while (pasted.size() < 5000)
        pasted += QStringLiteral("Quarterly%1 ").arg(pasted.size());
    pasted = pasted.left(5000).trimmed();
    QApplication::clipboard()->setText(pasted);
    focusTitle();
    panel->titleField()->selectAll();
    QTest::keyClick(panel->titleField(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(panel->titleField()->toPlainText(), pasted);
    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    readsFromTheStart("pasted", false);
    ASSERT_EQ(storedTitle("t"), pasted);
    show("t");
    readsFromTheStart("reopened", false);
}

// A title of thousands of characters leaves the panel's rows in reach: the
// field takes at most a third of the panel and scrolls inside, the
// properties stay on the panel, and Return brings the notes into sight with
// the keyboard in them.
TEST_F(DetailPanelTest, AVeryLongTitleKeepsThePropertiesAndTheNotesInReach)
{
    QString title;
    while (title.size() < 5000)
        title += QStringLiteral("Quarterly%1 ").arg(title.size());
    insert(task("t", title.left(5000).trimmed()));
    show("t");
    spin(20);
    DetailTitleField* field = panel->titleField();
    EXPECT_LE(field->height(), panel->height() / 3 + 1);
    EXPECT_GE(field->height(), 3 * QFontMetrics(field->font()).lineSpacing()) << "it still grows";
    const QRect panelArea = panel->rect();
    const QRect properties(panel->properties()->mapTo(panel, QPoint(0, 0)), panel->properties()->size());
    EXPECT_TRUE(panelArea.contains(properties.topLeft())) << properties.top() << " in " << panel->height();
    EXPECT_LT(properties.top() + 30, panelArea.bottom()) << "the first property row shows";

    focusTitle();
    // Typing at the end keeps the caret in sight inside the field.
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);
    QTest::keyClicks(field, " and more");
    spin(10);
    EXPECT_GE(field->cursorRect().top(), 0);
    EXPECT_LE(field->cursorRect().bottom(), field->viewport()->height());

    QTest::keyClick(field, Qt::Key_Return);
    spin(20);
    ASSERT_EQ(panel->focusedField(), DetailPanelView::Field::Description);
    QWidget* notes = panel->notesEditor();
    const QPoint top = notes->mapTo(panel, QPoint(0, 0));
    EXPECT_GE(top.y(), field->mapTo(panel, QPoint(0, field->height())).y());
    EXPECT_LT(top.y() + 20, panel->footer()->mapTo(panel, QPoint(0, 0)).y()) << "the notes' first line shows";
}

TEST_F(DetailPanelTest, AnEmptiedTitleRevertsWhenLeft)
{
    insert(task("t", "Water the plants"));
    show("t");
    focusTitle();
    panel->titleField()->selectAll();
    QTest::keyClick(panel->titleField(), Qt::Key_Backspace);
    spin(700);
    EXPECT_EQ(storedTitle("t"), "Water the plants");
    EXPECT_EQ(panel->titleField()->toPlainText(), "") << "a pause leaves the field empty";
    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    EXPECT_EQ(panel->titleField()->toPlainText(), "Water the plants");
    EXPECT_EQ(storedTitle("t"), "Water the plants");
}

TEST_F(DetailPanelTest, ATitleItsAppOwnsIsReadOnly)
{
    WendrilTask imported = task("gc", "Standup");
    imported.integrationType = "google_calendar";
    imported.integrationId = "event-1";
    insert(imported);
    show("gc");
    EXPECT_FALSE(panel->titleField()->isVisible());
    ASSERT_TRUE(panel->titleRow()->readOnlyTitle()->isVisible());
    EXPECT_EQ(static_cast<design::ElidedLabel*>(panel->titleRow()->readOnlyTitle())->text(), "Standup");
    // Its source shows as plain text, without a link.
    ASSERT_TRUE(panel->footer()->sourceLink());
    EXPECT_EQ(panel->footer()->sourceLink()->label(), "From Google Calendar");
    EXPECT_FALSE(panel->footer()->sourceLink()->isClickable());
    EXPECT_EQ(design::test::cursorShownOver(panel->footer()->sourceLink(), panel->footer()->sourceLink()->rect().center()),
        Qt::ArrowCursor)
        << "plain text, no link";

    // A long title shows whole, on as many lines as it takes.
    WendrilTask longer = imported;
    longer.id = "gc-long";
    longer.integrationId = "event-2";
    longer.title = QStringLiteral("Quarterly planning offsite with the whole product and design group, "
                                  "agenda to follow from the organisers, bring the roadmap notes and the "
                                  "hiring plan for next year, and the budget questions from finance");
    insert(longer);
    show("gc-long");
    auto* title = static_cast<design::ElidedLabel*>(panel->titleRow()->readOnlyTitle());
    ASSERT_TRUE(processEventsUntil([&] { return title->isVisible() && title->text() == longer.title; }));
    spin(50);
    EXPECT_GT(title->shownLines().size(), 2);
    EXPECT_EQ(title->shownLines().join(QLatin1Char(' ')).simplified(), longer.title);
    EXPECT_FALSE(title->isTruncated());
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
}

TEST_F(DetailPanelTest, SelectingAnotherTaskMidEditSavesIntoTheFirst)
{
    insert(task("a", "Plan trip"), task("b", "Pay rent"));
    show("a");
    typeInTitle(" to Oslo");
    QTest::keyClicks(panel->notesEditor(), "");
    state->selection().selectTask("b");
    EXPECT_EQ(storedTitle("a"), "Plan trip to Oslo");
    EXPECT_EQ(storedTitle("b"), "Pay rent");
}

TEST_F(DetailPanelTest, AFailedSaveKeepsTheTextAndTriesAgain)
{
    insert(task("t", "Renew passport"));
    show("t");
    breakTitleWrites();
    typeInTitle(" now");
    ASSERT_TRUE(processEventsUntil([&] { return !toasts().isEmpty(); }, 10000));
    EXPECT_EQ(toasts().front(), WriteError::failedReason);
    EXPECT_EQ(storedTitle("t"), "Renew passport");
    EXPECT_EQ(panel->titleField()->toPlainText(), "Renew passport now");
    EXPECT_TRUE(panel->titleBuffer().hasUnsavedEdit());

    // A row arriving from elsewhere does not undo the typing.
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("UPDATE task SET priority = 3 WHERE id = 't'")); });
    ASSERT_TRUE(processEventsUntil([&] { return panel->task() && panel->task()->priority == 3; }));
    EXPECT_EQ(panel->titleField()->toPlainText(), "Renew passport now");

    mendTitleWrites();
    QTest::keyClicks(panel->titleField(), "!");
    ASSERT_TRUE(processEventsUntil([&] { return storedTitle("t") == "Renew passport now!"; }, 10000));
    EXPECT_FALSE(panel->titleBuffer().hasUnsavedEdit());
}

// The notes as the title: a save that fails after the pause keeps what was
// typed in the field, a row arriving from elsewhere does not undo it, and a
// panel left while the save still fails hands it to the task's next panel.
TEST_F(DetailPanelTest, AFailedNotesSaveKeepsTheTypedNotesAndTriesAgain)
{
    insert(task("t", "Renew passport"), task("other", "Other"));
    show("t");
    breakTitleWrites();
    QTest::mouseClick(panel->notesEditor()->viewport(), Qt::LeftButton, {}, QPoint(200, 8));
    ASSERT_EQ(panel->focusedField(), DetailPanelView::Field::Description);
    QTest::keyClicks(panel->notesEditor(), "Photos from the booth");
    ASSERT_TRUE(processEventsUntil([&] { return !toasts().isEmpty(); }, 10000));
    EXPECT_EQ(toasts().front(), WriteError::failedReason);
    EXPECT_EQ(storedNotes("t"), "");
    EXPECT_EQ(panel->notesEditor()->toPlainText(), "Photos from the booth");
    EXPECT_TRUE(panel->notesBuffer().hasUnsavedEdit());

    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("UPDATE task SET priority = 3 WHERE id = 't'")); });
    ASSERT_TRUE(processEventsUntil([&] { return panel->task() && panel->task()->priority == 3; }));
    EXPECT_EQ(panel->notesEditor()->toPlainText(), "Photos from the booth");

    // Another task chosen while the save still fails: the task's next panel
    // starts from the typed notes, and saves them once it can.
    QTest::keyClicks(panel->notesEditor(), ",");
    state->selection().selectTask("other");
    EXPECT_EQ(storedNotes("t"), "");
    window.reset();
    panel = nullptr;
    mendTitleWrites();
    show("t");
    EXPECT_EQ(panel->notesEditor()->toPlainText(), "Photos from the booth,");
    EXPECT_TRUE(panel->notesBuffer().hasUnsavedEdit());
    QTest::mouseClick(panel->notesEditor()->viewport(), Qt::LeftButton, {}, QPoint(200, 8));
    panel->notesEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->notesEditor(), " 2");
    ASSERT_TRUE(processEventsUntil([&] { return storedNotes("t") == "Photos from the booth, 2"; }, 10000))
        << storedNotes("t").toStdString();
    EXPECT_FALSE(panel->notesBuffer().hasUnsavedEdit());
}

TEST_F(DetailPanelTest, AFailedFlushCarriesTheTextToTheTasksNextPanel)
{
    insert(task("a", "Renew passport"), task("b", "Other"));
    show("a");
    breakTitleWrites();
    typeInTitle(" now");
    QTest::keyClicks(panel->notesEditor(), "");
    state->selection().selectTask("b");
    EXPECT_EQ(storedTitle("a"), "Renew passport");
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_EQ(toasts().front(), WriteError::failedReason);
    window.reset();
    panel = nullptr;
    mendTitleWrites();
    state->toastManager().dismiss(state->toastManager().toasts().front().id);

    show("a");
    EXPECT_EQ(panel->titleField()->toPlainText(), "Renew passport now");
    EXPECT_TRUE(panel->titleBuffer().hasUnsavedEdit());
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_EQ(toasts().front(), WriteError::failedReason);
    panel->saveCurrentEdits(std::nullopt);
    EXPECT_EQ(storedTitle("a"), "Renew passport now");
}

TEST_F(DetailPanelTest, ABlankNewTaskGoesShortlyAfterItsPanelCloses)
{
    const auto blank = state->taskActions().createTask(QString(), std::nullopt, QStringLiteral("test"));
    ASSERT_TRUE(blank);
    show(*blank);
    // A new task opens with its title focused.
    ASSERT_TRUE(processEventsUntil([&] { return panel->titleField()->hasFocus(); }));
    state->selection().deselectTask();
    window.reset();
    panel = nullptr;
    EXPECT_TRUE(stored(*blank)) << "not before 0.3 s";
    const DelayWindow gone = happensAfterAbout(300, [&] { return !stored(*blank) || stored(*blank)->trashedAt; });
    EXPECT_FALSE(gone.byEarly) << "the blank task went before three tenths of a second";
    ASSERT_TRUE(gone.byLate) << "the blank task was still there well after three tenths of a second";

    insert(task("kept", ""));
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("UPDATE task SET description = 'notes' WHERE id = 'kept'")); });
    show("kept");
    state->selection().deselectTask();
    window.reset();
    panel = nullptr;
    spin(450);
    EXPECT_TRUE(stored("kept"));
    EXPECT_FALSE(stored("kept")->trashedAt);
}

// Where the keyboard is in the panel, as a stop of its Tab round: the
// picker open (at its field, or the picker itself where it has none, else
// at the control named after it), the title, the notes, or the control by
// the name a screen reader reads.
QString stopNow(DetailPanelView& panel)
{
    QWidget* focus = QApplication::focusWidget();
    if (const std::optional<DetailPicker> picker = panel.presentedPicker()) {
        static const char* const names[] = {"Move", "When", "Deadline", "Repeat", "Goal", "Waiting"};
        const QString open = QStringLiteral("picker ") + QLatin1String(names[int(*picker)]);
        design::Popover* popover = panel.pickerPopover();
        if (!focus && popover)
            focus = popover->focusWidget();
        if (!focus || !popover || !popover->isAncestorOf(focus) || qobject_cast<QLineEdit*>(focus)
            || focus == popover->focusProxy())
            return open;
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focus);
        return open + QStringLiteral(": ") + (reader ? reader->text(QAccessible::Name) : QStringLiteral("unnamed"));
    }
    if (!focus)
        return QStringLiteral("nobody");
    if (focus == panel.titleField())
        return QStringLiteral("title");
    if (panel.notes()->editorHasFocus())
        return QStringLiteral("notes");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focus);
    return reader ? reader->text(QAccessible::Name) : QStringLiteral("unnamed");
}

// Tab or Shift-Tab, pressed on the control that has the keyboard (a
// picker's, while one is open).
void pressTab(DetailPanelView& panel, bool back)
{
    QWidget* popover = panel.pickerPopover();
    QWidget* focus = QApplication::focusWidget();
    QWidget* target = focus ? focus : popover ? popover : panel.window();
    QTest::keyClick(target, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    spin(10);
}

// The panel's Tab round, forward and back from the title, in the order
// drawn: the completion box left of the title, the title, its icons (those
// shown), the property rows down the panel, their chips along the line
// below, the notes, and round again; reaching a property opens its picker,
// whose own controls come next, from its field on: the close button right
// of the search field (Move, When, Goal), the calendar's "Show full
// calendar" arrow below it (When), and the close button of the header
// above the field (Deadline, Waiting) or of the header over the rows
// (Repeat) last. A property the task does not offer (and a box a note does
// not have) is no stop.
TEST_F(DetailPanelTest, TheTabRoundWalksEveryStopInTheOrderDrawn)
{
    WendrilTask note = task("note", "Packing list");
    note.taskType = 0;
    WendrilTask waiting = task("waiting", "Contract");
    waiting.dueAt = utc(2026, 3, 14, 0, 0, 0);
    insert(task("plain", "Book the dentist"), note, completed(task("done", "Filed"), utc(2026, 3, 9, 9, 0, 0)), waiting);
    ASSERT_NO_FATAL_FAILURE(waitOnSam());
    ASSERT_TRUE(state->session().isPemmoEnabled());

    struct Case {
        QString id;
        bool pemmo;
        // The stops after the title, Tab by Tab, until the one before it.
        QStringList forward;
    };
    const QStringList move{"picker Move", "picker Move: Close move picker"};
    const QStringList when{"picker When", "picker When: Close schedule picker", "picker When: Show full calendar"};
    const QStringList deadline{"picker Deadline", "picker Deadline: Close deadline picker"};
    const QStringList repeat{"picker Repeat", "picker Repeat: Close repeat picker"};
    const QStringList goal{"picker Goal", "picker Goal: Close goal picker"};
    // The day's choices under the name: quick rows, then the month.
    const QStringList waitingDays{"picker Waiting: In 3 days", "picker Waiting: In a week", "picker Waiting: In 2 weeks",
        "picker Waiting: Month calendar"};
    // A name already waited on is offered under the empty field.
    const QStringList waitingOn = QStringList{"picker Waiting", "picker Waiting: Sam"} + waitingDays
        + QStringList{"picker Waiting: Close the waiting picker"};
    // Waiting already, the picker's footer offers to take it back or save.
    const QStringList waitingAlready = QStringList{"picker Waiting"} + waitingDays
        + QStringList{"picker Waiting: Take it back", "picker Waiting: Save", "picker Waiting: Close the waiting picker"};
    const QStringList icons{"Switch to Pemmo AI", "Task actions menu", "Deselect task"};
    const Case cases[] = {
        {"plain", true, icons + move + when + deadline + repeat + goal + waitingOn + QStringList{"notes", "Mark as done"}},
        // The Waiting row stands above the chips of Repeat and Goal.
        {"waiting", true, icons + move + when + deadline + waitingAlready + repeat + goal + QStringList{"notes", "Mark as done"}},
        {"done", true, icons + move + when + deadline + goal + QStringList{"notes", "Mark as not done"}},
        {"note", false, QStringList{"Task actions menu", "Deselect task"} + move + when + deadline + goal + QStringList{"notes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        state->session().setPemmoEnabled(c.pemmo);
        show(c.id);
        focusTitle();
        QStringList walked;
        for (int step = 0; step <= c.forward.size(); ++step) {
            pressTab(*panel, false);
            walked << stopNow(*panel);
        }
        EXPECT_EQ(walked, c.forward + QStringList{"title"}) << "Tab";
        QStringList back;
        for (int step = 0; step <= c.forward.size(); ++step) {
            pressTab(*panel, true);
            back << stopNow(*panel);
        }
        QStringList reversed(c.forward.rbegin(), c.forward.rend());
        EXPECT_EQ(back, reversed + QStringList{"title"}) << "Shift-Tab";
        panel->keyboard()->clearFieldFocus();
    }
    state->session().setPemmoEnabled(true);

    // The Waiting row that its picker gave the keyboard back to is the
    // round's Waiting stop: the keys go on from there in the order drawn.
    show("waiting");
    focusTitle();
    for (int step = 0; step < 20 && stopNow(*panel) != QStringLiteral("picker Waiting"); ++step)
        pressTab(*panel, false);
    ASSERT_EQ(stopNow(*panel), QStringLiteral("picker Waiting"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel->pickerPopover(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !panel->presentedPicker(); }));
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == panel->properties()->row(TaskProperty::Waiting); }));
    pressTab(*panel, true);
    EXPECT_EQ(stopNow(*panel), QStringLiteral("picker Deadline: Close deadline picker")) << "Shift-Tab from the Waiting row";
    pressTab(*panel, false);
    ASSERT_EQ(stopNow(*panel), QStringLiteral("picker Waiting"));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel->pickerPopover(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == panel->properties()->row(TaskProperty::Waiting); }));
    pressTab(*panel, false);
    EXPECT_EQ(stopNow(*panel), QStringLiteral("picker Repeat")) << "Tab from the Waiting row";
}

// A picker the round opened is walked by Tab from its field to the close
// button of its header, and on to the round's next stop; Shift+Tab from the
// next stop comes back in at that button and goes out from the field to the
// stop before it. Each control reached draws its ring and is read by its
// name with the keyboard on it, in both schemes.
TEST_F(DetailPanelTest, TabAndShiftTabWalkTheOpenPickersControls)
{
    WendrilTask waiting = task("waiting", "Contract");
    waiting.dueAt = utc(2026, 3, 14, 0, 0, 0);
    insert(waiting);
    ASSERT_NO_FATAL_FAILURE(waitOnSam());

    struct Case {
        DetailPicker picker;
        // The round's stop before the picker, the picker's controls as Tab
        // reaches them, and the round's stop after it.
        QString before;
        QStringList controls;
        QString after;
    };
    const Case cases[] = {
        {DetailPicker::Deadline, "picker When: Show full calendar", {"When", "Close deadline picker"}, "picker Waiting"},
        {DetailPicker::Waiting, "picker Deadline: Close deadline picker",
            {"Who?", "In 3 days", "In a week", "In 2 weeks", "Month calendar", "Take it back", "Save",
                "Close the waiting picker"},
            "picker Repeat"},
    };
    const auto reader = [] { return QAccessible::queryAccessibleInterface(QApplication::focusWidget()); };
    const auto nameNow = [&] { return reader() ? reader()->text(QAccessible::Name) : QStringLiteral("nobody"); };
    // A month calendar is far taller than the part of it in view, which is
    // what it rings.
    const auto pictureAround = [](QWidget* control) {
        QWidget* holder = control->parentWidget();
        const bool scrolled = holder && qobject_cast<QScrollArea*>(holder->parentWidget());
        return test::pictureAround(scrolled ? holder : control);
    };
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        design.context.setScheme(scheme);
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.controls.first().toStdString() + (scheme == design::ColorScheme::Dark ? " dark" : " light"));
            show("waiting");
            focusTitle();
            for (int step = 0; step < 30 && panel->presentedPicker() != c.picker; ++step)
                pressTab(*panel, false);
            ASSERT_EQ(panel->presentedPicker(), c.picker);
            design::Popover* popover = panel->pickerPopover();
            ASSERT_TRUE(popover);

            // Forward from the field, each control ringed while it has the
            // keyboard and not once Tab took it on.
            for (qsizetype i = 0; i < c.controls.size(); ++i) {
                ASSERT_TRUE(processEventsUntil([&] { return nameNow() == c.controls.at(i); }))
                    << "Tab reached " << nameNow().toStdString() << " for " << c.controls.at(i).toStdString();
                QWidget* control = QApplication::focusWidget();
                EXPECT_TRUE(popover->isAncestorOf(control));
                EXPECT_TRUE(reader()->state().focused) << nameNow().toStdString();
                if (i + 1 == c.controls.size())
                    break;
                spin(20);
                const QImage ringed = pictureAround(control);
                pressTab(*panel, false);
                ASSERT_EQ(panel->pickerPopover(), popover) << "Tab left the picker at " << c.controls.at(i).toStdString();
                spin(20);
                EXPECT_EQ(ringSides(ringed, pictureAround(control), accent), 4) << c.controls.at(i).toStdString();
            }
            // From its last control on round.
            pressTab(*panel, false);
            EXPECT_EQ(stopNow(*panel), c.after) << "Tab from the picker's last control";

            // Back in from the next stop: at the last control, then the
            // field, then out to the stop before.
            pressTab(*panel, true);
            ASSERT_EQ(panel->presentedPicker(), c.picker) << stopNow(*panel).toStdString();
            popover = panel->pickerPopover();
            ASSERT_TRUE(popover);
            for (qsizetype i = c.controls.size() - 1; i >= 0; --i) {
                ASSERT_TRUE(processEventsUntil([&] { return nameNow() == c.controls.at(i); }))
                    << "Shift+Tab reached " << nameNow().toStdString() << " for " << c.controls.at(i).toStdString();
                QWidget* control = QApplication::focusWidget();
                EXPECT_TRUE(popover->isAncestorOf(control));
                EXPECT_TRUE(reader()->state().focused) << nameNow().toStdString();
                // Ringed now, and not once the keyboard went back from it.
                spin(20);
                const QImage ringed = pictureAround(control);
                pressTab(*panel, true);
                if (i == 0)
                    break;
                spin(20);
                EXPECT_EQ(ringSides(ringed, pictureAround(control), accent), 4) << c.controls.at(i).toStdString();
            }
            EXPECT_EQ(stopNow(*panel), c.before) << "Shift+Tab from the picker's field";

            // Escape at a control past the field closes the picker and gives
            // the keyboard back to its property row.
            pressTab(*panel, false);
            pressTab(*panel, false);
            ASSERT_TRUE(processEventsUntil([&] { return nameNow() == c.controls.at(1); })) << nameNow().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(processEventsUntil([&] { return !panel->presentedPicker(); }));
            EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == panel->properties()->anchor(c.picker); }))
                << "the keyboard is on " << nameNow().toStdString();

            // Return on the close button, back in from the next stop, closes
            // the picker and chooses nothing of it.
            pressTab(*panel, false);
            ASSERT_EQ(stopNow(*panel), c.after);
            pressTab(*panel, true);
            ASSERT_TRUE(processEventsUntil([&] { return nameNow() == c.controls.last(); })) << nameNow().toStdString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            ASSERT_TRUE(processEventsUntil([&] { return !panel->presentedPicker(); })) << "Return on " << nameNow().toStdString();
            EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == panel->properties()->anchor(c.picker); }))
                << "the keyboard is on " << nameNow().toStdString();
            spin(50);
            EXPECT_EQ(stored("waiting")->dueAt, std::optional(utc(2026, 3, 14, 0, 0, 0)));
            ASSERT_TRUE(state->followUpStore().openByTaskId().contains("waiting"));
            EXPECT_EQ(state->followUpStore().openByTaskId().at("waiting").personName, "Sam");
            panel->keyboard()->clearFieldFocus();
        }
    }
}

// The repeat picker holds the keyboard for its rows, a highlight showing
// where the arrows are. Tab on to its close button takes the highlight
// with the keyboard, and Shift+Tab brings it back; Return on the button
// closes the picker and sets no rule.
TEST_F(DetailPanelTest, TheRepeatRowsHighlightGoesWithTheKeyboardToItsCloseButton)
{
    insert(task("t", "Water the plants"));
    show("t");
    focusTitle();
    for (int step = 0; step < 30 && panel->presentedPicker() != DetailPicker::Repeat; ++step)
        pressTab(*panel, false);
    ASSERT_EQ(panel->presentedPicker(), DetailPicker::Repeat);
    auto* picker = panel->pickerPopover()->findChild<pickers::RepeatPickerView*>();
    ASSERT_TRUE(picker);
    const auto highlighted = [&] {
        int count = 0;
        for (pickers::HoverablePickerRow* row : picker->rows())
            count += row->isHighlighted() ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == picker; }));
    EXPECT_EQ(highlighted(), 1);
    pressTab(*panel, false);
    ASSERT_EQ(QApplication::focusWidget(), picker->closeButton()) << stopNow(*panel).toStdString();
    EXPECT_EQ(highlighted(), 0);
    pressTab(*panel, true);
    ASSERT_EQ(QApplication::focusWidget(), picker);
    EXPECT_EQ(highlighted(), 1);
    pressTab(*panel, false);
    ASSERT_EQ(QApplication::focusWidget(), picker->closeButton());
    QTest::keyClick(picker->closeButton(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !panel->presentedPicker(); }));
    spin(50);
    EXPECT_FALSE(stored("t")->recurrenceRuleId) << "Return on the close button set a rule";
}

// The completion box, reached by the keys, is a button a screen reader
// names by what it does; Space toggles the task as a click does, and the
// box keeps the keyboard, its name telling the new state. A click leaves
// the keyboard where it was.
TEST_F(DetailPanelTest, SpaceOnTheCompletionBoxTogglesDoneAndKeepsTheKeyboard)
{
    insert(task("t", "Water the plants"));
    int sounds = 0;
    state->taskActions().playCompletion = [&] { ++sounds; };
    show("t");
    focusTitle();
    pressTab(*panel, true);
    QWidget* box = QApplication::focusWidget();
    ASSERT_TRUE(box);
    const auto reader = [] { return QAccessible::queryAccessibleInterface(QApplication::focusWidget()); };
    ASSERT_TRUE(reader());
    EXPECT_EQ(reader()->role(), QAccessible::Button);
    EXPECT_EQ(reader()->text(QAccessible::Name), "Mark as done");
    EXPECT_TRUE(reader()->state().focused);
    EXPECT_TRUE(reader()->state().focusable);

    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] { return stored("t")->completed; }));
    EXPECT_TRUE(processEventsUntil([&] { return reader() && reader()->text(QAccessible::Name) == "Mark as not done"; }))
        << stopNow(*panel).toStdString();
    design::test::spin(50);
    EXPECT_EQ(QApplication::focusWidget(), box) << "the keyboard is on " << stopNow(*panel).toStdString();
    EXPECT_EQ(sounds, 1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(processEventsUntil([&] { return !stored("t")->completed; }));
    EXPECT_TRUE(processEventsUntil([&] { return reader() && reader()->text(QAccessible::Name) == "Mark as done"; }))
        << stopNow(*panel).toStdString();
    EXPECT_EQ(QApplication::focusWidget(), box);
    // On round from the box: into the title.
    pressTab(*panel, false);
    EXPECT_EQ(stopNow(*panel), "title");

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(processEventsUntil([&] { return stored("t")->completed; }));
    EXPECT_TRUE(panel->titleField()->hasFocus()) << "a click takes no keyboard; it is on " << stopNow(*panel).toStdString();
}

// The box draws the ring while it has the keyboard, open or checked (its
// accent fill and glow round it), in both schemes.
TEST_F(DetailPanelTest, TheCompletionBoxIsRingedWhileItHasTheKeyboard)
{
    insert(task("open", "Water the plants"), completed(task("done", "Pay the rent"), utc(2026, 3, 9, 9, 0, 0)));
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        design.context.setScheme(scheme);
        for (const auto& [id, name] : {std::pair{"open", "Mark as done"}, std::pair{"done", "Mark as not done"}}) {
            SCOPED_TRACE(std::string(id) + (scheme == design::ColorScheme::Dark ? " dark" : " light"));
            show(id);
            // Room above the panel, as its card gives it: the ring stands
            // a little above the title row.
            window->layout()->setContentsMargins(0, 28, 0, 0);
            focusTitle();
            pressTab(*panel, true);
            QWidget* box = QApplication::focusWidget();
            ASSERT_EQ(stopNow(*panel), QLatin1String(name));
            design::test::spin(20);
            const QImage ringed = pictureAround(box);
            pressTab(*panel, false);
            ASSERT_EQ(stopNow(*panel), "title");
            design::test::spin(20);
            EXPECT_EQ(ringSides(ringed, pictureAround(box), design.context.color(design.context.palette().accentPrimary)), 4);
        }
    }
}

TEST_F(DetailPanelTest, ArrowsMoveBetweenTitleAndNotes)
{
    insert(task("t", "Call"));
    show("t");
    focusTitle();
    QTest::keyClick(panel->titleField(), Qt::Key_Down);
    EXPECT_EQ(panel->focusedField(), DetailPanelView::Field::Description);
    QTest::keyClicks(panel->notesEditor(), "one");
    QTest::keyClick(panel->notesEditor(), Qt::Key_Return);
    QTest::keyClicks(panel->notesEditor(), "two");
    QTest::keyClick(panel->notesEditor(), Qt::Key_Up);
    EXPECT_EQ(panel->focusedField(), DetailPanelView::Field::Description) << "a later line moves the caret";
    QTest::keyClick(panel->notesEditor(), Qt::Key_Up);
    EXPECT_EQ(panel->focusedField(), DetailPanelView::Field::Title);

    // A title of two lines: Down on the first moves the caret, on the last
    // it moves into the notes.
    insert(task("two", "Call\nthe bank"));
    show("two");
    focusTitle();
    QTest::keyClick(panel->titleField(), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(panel->titleField(), Qt::Key_Down);
    EXPECT_EQ(panel->focusedField(), DetailPanelView::Field::Title) << "a line below the caret";
    QTest::keyClick(panel->titleField(), Qt::Key_Down);
    EXPECT_EQ(panel->focusedField(), DetailPanelView::Field::Description);
}

TEST_F(DetailPanelTest, IconsAskPemmoAndClose)
{
    insert(task("t", "Call"));
    show("t");
    EXPECT_EQ(panel->titleRow()->pemmoButton()->accessibleName(), "Switch to Pemmo AI");
    EXPECT_EQ(panel->titleRow()->actionsButton()->accessibleName(), "Task actions menu");
    EXPECT_EQ(panel->titleRow()->closeButton()->accessibleName(), "Deselect task");
    EXPECT_EQ(design::Shortcuts::caps(design::ShortcutId::DeselectTask), QStringList{"Esc"});
    focusTitle();
    QTest::keyClick(panel->titleField(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(state->sidebar().panelModeRaw(), "pemmo");
    EXPECT_EQ(panel->titleField()->toPlainText(), "Call");

    state->session().setPemmoEnabled(false);
    EXPECT_FALSE(panel->titleRow()->pemmoButton()->isVisible());
    panel->titleRow()->closeButton()->click();
    EXPECT_FALSE(state->selection().selectedTaskId());
}

TEST_F(DetailPanelTest, MarkerListCompletesAndEscapeClosesIt)
{
    insert(task("t", "Ask"), task("o", "Lunch with @Sam"));
    show("t");
    typeInTitle(" @Sa");
    ASSERT_TRUE(panel->markers()->autocomplete().isOpen());
    EXPECT_TRUE(panel->markers()->list()->isVisible());
    spin(700);
    EXPECT_EQ(storedTitle("t"), "Ask") << "nothing saves while a marker is typed";
    QTest::keyClick(panel->titleField(), Qt::Key_Escape);
    EXPECT_FALSE(panel->markers()->autocomplete().isOpen());
    EXPECT_TRUE(panel->titleField()->hasFocus());
    QTest::keyClick(panel->titleField(), Qt::Key_Backspace);
    QTest::keyClicks(panel->titleField(), "a");
    ASSERT_TRUE(panel->markers()->autocomplete().isOpen());
    const QString first = panel->markers()->autocomplete().items.front().name;
    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    EXPECT_EQ(panel->titleField()->toPlainText(), "Ask @" + first + " ");
    ASSERT_TRUE(processEventsUntil([&] { return storedTitle("t") == "Ask @" + first; }, 10000));
}

// A picked marker is written into the title in place: the title's own undo
// takes it back to what was typed, and the steps before it stay.
TEST_F(DetailPanelTest, APickedMarkerIsOneStepOfTheTitlesUndo)
{
    insert(task("t", "Ask"), task("o", "Lunch with @Sam"));
    show("t");
    typeInTitle(" @Sa");
    ASSERT_TRUE(panel->markers()->autocomplete().isOpen());
    const QString first = panel->markers()->autocomplete().items.front().name;
    ASSERT_NE(first, "Sa");
    QTest::keyClick(panel->titleField(), Qt::Key_Return);
    ASSERT_EQ(panel->titleField()->toPlainText(), "Ask @" + first + " ");
    EXPECT_EQ(panel->titleField()->textCursor().position(), panel->titleField()->toPlainText().size())
        << "the caret after the space";

    QTest::keyClick(panel->titleField(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panel->titleField()->toPlainText(), "Ask @Sa");
    QTest::keyClick(panel->titleField(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel->titleField()->toPlainText(), "Ask @" + first + " ");
    ASSERT_TRUE(processEventsUntil([&] { return storedTitle("t") == "Ask @" + first; }, 10000));
}

// Shift-Tab, like Tab, takes the highlighted marker rather than the focus.
TEST_F(DetailPanelTest, ShiftTabPicksTheHighlightedMarker)
{
    insert(task("t", "Ask"), task("o", "Lunch with @Sam"));
    show("t");
    typeInTitle(" @Sa");
    ASSERT_TRUE(panel->markers()->autocomplete().isOpen());
    const QString first = panel->markers()->autocomplete().items.front().name;
    QTest::keyClick(panel->titleField(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(panel->titleField()->toPlainText(), "Ask @" + first + " ");
    EXPECT_TRUE(panel->titleField()->hasFocus());
    EXPECT_FALSE(panel->markers()->autocomplete().isOpen());

    // The list's keys: Up at the first row stays there, and a letter that
    // changes the completions starts them again from the first.
    typeInTitle("#");
    ASSERT_TRUE(panel->markers()->autocomplete().isOpen());
    QTest::keyClick(panel->titleField(), Qt::Key_Up);
    EXPECT_EQ(panel->markers()->autocomplete().highlighted, 0);
    QTest::keyClick(panel->titleField(), Qt::Key_Down);
    QTest::keyClick(panel->titleField(), Qt::Key_Down);
    ASSERT_EQ(panel->markers()->autocomplete().highlighted, 2);
    QTest::keyClicks(panel->titleField(), "r");
    ASSERT_TRUE(panel->markers()->autocomplete().isOpen());
    EXPECT_EQ(panel->markers()->autocomplete().highlighted, 0) << "new completions, from the first";
}

// The goal badge takes the row's room up to its end, less the clear button
// only while that shows; a narrow badge is cut at its tail, never dropped.
TEST(PropertyRowButtonBadge, TheBadgeLeavesRoomForTheClearButtonOnlyWhileItShows)
{
    design::test::Design design;
    for (const bool clearable : {false, true}) {
        for (const int extra : {40, 10, -1000}) {
            SCOPED_TRACE(testing::Message() << (clearable ? "clearable, " : "") << extra);
            QWidget window;
            auto* row = new PropertyRowButton(design.context,
                {QStringLiteral("folder"), {}, QStringLiteral("Move"), QStringLiteral("Home"), {}, true,
                    QStringLiteral("Ship the beta"), [] {}, clearable ? std::function<void()>([] {}) : nullptr},
                &window);
            row->setGeometry(0, 0, 400, PropertyRowButton::rowHeight);
            window.resize(420, 60);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QWidget* badge = row->goalBadge();
            ASSERT_TRUE(badge);
            const int start = badge->x();
            const int natural = badge->sizeHint().width();
            // Whole with room to spare, whole until the clear button shows,
            // or a stub of 12 points.
            const int width = extra > 0 ? start + natural + 4 + extra : start + 4 + 12;
            row->resize(width, PropertyRowButton::rowHeight);
            for (const bool hovered : {true, false}) {
                QTest::mouseMove(&window, hovered ? QPoint(width / 2, 16) : QPoint(width / 2, 50));
                ASSERT_EQ(row->isHovered(), hovered);
                const int end = width - 4 - (clearable && hovered ? 20 : 0);
                const int expected = std::max(0, std::min(natural, end - start));
                EXPECT_EQ(badge->width(), expected) << (hovered ? "hovered" : "resting");
                EXPECT_EQ(badge->isVisible(), expected > 0);
            }
        }
    }
    QCursor::setPos(QPoint(5000, 5000));
}

// The add chip takes clicks on its capsule, not in the corners around it.
TEST(PropertyAddChipHit, OnlyTheCapsuleTakesTheClick)
{
    design::test::Design design;
    int added = 0;
    PropertyAddChip chip(design.context, QStringLiteral("flag"), QStringLiteral("Deadline"), [&added] { ++added; });
    chip.resize(chip.sizeHint());
    chip.show();
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() - 2, chip.height() - 2));
    EXPECT_EQ(added, 0) << "a corner outside the capsule";
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.width() / 2, chip.height() / 2));
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(chip.height() / 2, 1));
    EXPECT_EQ(added, 2);
}

TEST_F(DetailPanelTest, AChipOpensItsPickerAndBecomesARow)
{
    insert(task("t", "Taxes"));
    show("t");
    PropertyAddChip* chip = panel->properties()->chip(TaskProperty::Deadline);
    ASSERT_TRUE(chip);
    chip->click();
    ASSERT_EQ(panel->presentedPicker(), DetailPicker::Deadline);
    auto* picker = panel->pickerPopover()->findChild<pickers::DeadlinePickerView*>();
    ASSERT_TRUE(picker);
    picker->setDeadline(utc(2026, 3, 12, 0, 0, 0));
    ASSERT_TRUE(processEventsUntil([&] { return panel->properties()->row(TaskProperty::Deadline) != nullptr; }));
    EXPECT_EQ(panel->properties()->row(TaskProperty::Deadline)->shownText(), "Thursday");
    EXPECT_FALSE(panel->properties()->chip(TaskProperty::Deadline));
    ASSERT_TRUE(processEventsUntil([&] { return !panel->presentedPicker(); }));
}

// A picker opened from the panel and closed by a pick hands the keyboard
// back to the row that opened it (built anew with the new value), which
// shows it with its ring, not to whatever comes first in the window.
TEST_F(DetailPanelTest, APickerThatClosesGivesTheKeyboardBackToItsRow)
{
    WendrilTask due = task("t", "Taxes");
    due.dueAt = utc(2026, 3, 14, 0, 0, 0);
    insert(due);
    show("t");
    struct Case {
        DetailPicker picker;
        TaskProperty property;
        std::function<void(QWidget* popover)> pick;
    };
    const Case cases[] = {
        {DetailPicker::When, TaskProperty::When, [](QWidget* popover) { QTest::keyClick(popover, Qt::Key_Return); }},
        {DetailPicker::Deadline, TaskProperty::Deadline,
            [](QWidget* popover) { QTest::keyClick(popover, Qt::Key_Return); }},
        {DetailPicker::Waiting, TaskProperty::Waiting, [](QWidget* popover) {
             auto* waiting = popover->findChild<rows::WaitingPickerView*>();
             ASSERT_TRUE(waiting);
             QTest::keyClicks(waiting->nameField(), "Sam");
             QTest::mouseClick(waiting->mainButton(), Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.picker));
        QWidget* opener = panel->properties()->anchor(c.picker);
        ASSERT_TRUE(opener);
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return panel->pickerPopover() && panel->pickerPopover()->isVisible(); }));
        QPointer<QWidget> popover = panel->pickerPopover();
        QWidget* keys = QApplication::focusWidget() && popover->isAncestorOf(QApplication::focusWidget())
            ? QApplication::focusWidget() : popover.data();
        c.pick(keys);
        ASSERT_TRUE(processEventsUntil([&] { return !popover || !popover->isVisible(); }));
        EXPECT_TRUE(processEventsUntil([&] {
            QWidget* row = panel->properties()->row(c.property);
            return row && QApplication::focusWidget() == row;
        })) << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        ASSERT_TRUE(focused);
        EXPECT_TRUE(focused->state().focused);
        EXPECT_TRUE(focused->text(QAccessible::Name).startsWith(panel->properties()->row(c.property)->inputs().label));
    }
    EXPECT_TRUE(stored("t")->plannedAt);
    EXPECT_TRUE(state->followUpStore().openByTaskId().contains("t"));
}

// After a pick by the keys, the keyboard goes straight back to the row
// that opened the picker: nothing else holds it on the way, and what a
// screen reader is told has the focus is that row, by its name.
TEST_F(DetailPanelTest, APickByTheKeysHandsTheKeyboardStraightBackToItsRow)
{
    insert(task("t", "Taxes"));
    show("t");
    struct Case {
        DetailPicker picker;
        TaskProperty property;
        std::vector<Qt::Key> keys;
    };
    const Case cases[] = {
        {DetailPicker::When, TaskProperty::When, {Qt::Key_Down, Qt::Key_Return}},
        {DetailPicker::Deadline, TaskProperty::Deadline, {Qt::Key_Down, Qt::Key_Return}},
        {DetailPicker::Repeat, TaskProperty::Repeat, {Qt::Key_Down, Qt::Key_Return}},
        {DetailPicker::Move, TaskProperty::Move, {Qt::Key_Down, Qt::Key_Return}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.picker));
        QWidget* opener = panel->properties()->anchor(c.picker);
        ASSERT_TRUE(opener);
        opener->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(processEventsUntil([&] { return opener->hasFocus(); }));
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        ASSERT_TRUE(processEventsUntil([&] { return panel->pickerPopover() && panel->pickerPopover()->isVisible(); }));
        QPointer<QWidget> popover = panel->pickerPopover();
        const QString openerHeld = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(opener->metaObject()->className()),
            QAccessible::queryAccessibleInterface(opener)->text(QAccessible::Name));
        QStringList holders;
        const QMetaObject::Connection watch = QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            if (!now || (popover && popover->isAncestorOf(now)))
                return;
            QAccessibleInterface* held = QAccessible::queryAccessibleInterface(now);
            holders << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(now->metaObject()->className()),
                           held ? held->text(QAccessible::Name) : QString());
        });
        AccessibleEventLog events;
        for (const Qt::Key key : c.keys) {
            QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : popover.data();
            QTest::keyClick(keys, key);
        }
        ASSERT_TRUE(processEventsUntil([&] { return !popover || !popover->isVisible(); }));
        QWidget* row = nullptr;
        EXPECT_TRUE(processEventsUntil([&] {
            row = panel->properties()->row(c.property);
            return row && QApplication::focusWidget() == row;
        }));
        spin(300);
        QObject::disconnect(watch);
        row = panel->properties()->row(c.property);
        ASSERT_TRUE(row);
        EXPECT_EQ(QApplication::focusWidget(), row);
        // The row in its new form, after its old form (the opener, before the
        // rows were built again) at most.
        const QString rowName = QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name);
        const QString landed = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(row->metaObject()->className()), rowName);
        holders.removeDuplicates();
        if (holders.size() == 2 && holders.first() == openerHeld)
            holders.removeFirst();
        EXPECT_EQ(holders, QStringList{landed});
        const std::optional<AccessibleEventLog::Entry> told = events.lastFocus();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->object, row) << told->name.toStdString();
    }
}

TEST_F(DetailPanelTest, CommandsOpenPickersAlsoBeforeThePanelAppears)
{
    insert(task("t", "Taxes"));
    state->menus().setTriggerSchedulePicker(true);
    show("t");
    ASSERT_TRUE(processEventsUntil([&] { return panel->presentedPicker() == DetailPicker::When; }, 10000));
    EXPECT_FALSE(state->menus().triggerSchedulePicker());
    state->menus().setTriggerWaitingPicker(true);
    EXPECT_EQ(panel->presentedPicker(), DetailPicker::Waiting);
    EXPECT_FALSE(state->menus().triggerWaitingPicker());
    // A picker with nowhere to open is dropped: notes take no repeat.
    WendrilTask note = task("n", "List");
    note.taskType = 0;
    insert(note);
    show("n");
    spin(300);
    state->menus().setTriggerRepeatPicker(true);
    EXPECT_FALSE(panel->presentedPicker());
    EXPECT_FALSE(state->menus().triggerRepeatPicker());
}

// A picker asked for while the panel was away opens a quarter of a second
// after the panel comes back, neither at once nor twice as late.
TEST_F(DetailPanelTest, APickerAskedForWhileThePanelWasAwayOpensAQuarterSecondAfterItComes)
{
    insert(task("t", "Taxes"));
    build("t");
    state->menus().setTriggerDeadlinePicker(true);
    window->show();
    const DelayWindow opened = happensAfterAbout(250, [&] { return panel->presentedPicker() == DetailPicker::Deadline; });
    EXPECT_FALSE(opened.byEarly) << "the picker opened before the panel had settled";
    EXPECT_TRUE(opened.byLate) << "the picker had not opened well after the panel came";
    EXPECT_FALSE(state->menus().triggerDeadlinePicker());
}

// A deadline the day before, on and after today: the Deadline row's flag
// and date and the footer's line, each in the colour its day gives it, read
// where they are drawn.
TEST_F(DetailPanelTest, ADeadlineTakesTheDangerColourOnlyOnceItsDayHasGone)
{
    struct Case {
        const char* name;
        QDateTime due;
        bool overdue;
        const char* status;  // the footer's line, or empty when hidden
    };
    const Case cases[] = {
        {"yesterday", utc(2026, 3, 9, 0, 0, 0), true, "Overdue by 1 day"},
        {"today", utc(2026, 3, 10, 0, 0, 0), false, "Due today"},
        {"tomorrow", utc(2026, 3, 11, 0, 0, 0), false, ""},
    };
    const ThemePalette& palette = design.context.palette();
    const auto colour = [&](const auto& role) { return design.context.color(role); };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("d-%1").arg(++made);
        WendrilTask t = task(id, "Invoice");
        t.dueAt = c.due;
        insert(t);
        show(id);
        PropertyRowButton* deadline = panel->properties()->row(TaskProperty::Deadline);
        ASSERT_TRUE(deadline);
        EXPECT_EQ(deadline->shownTextColor(), colour(c.overdue ? palette.dangerText : palette.textPrimary));
        const QImage row = deadline->grab().toImage();
        EXPECT_EQ(drawnIn(row, QRect(0, 0, 28, row.height()), {colour(palette.accentDanger), colour(palette.accentPrimary)}),
            c.overdue ? 0 : 1)
            << "the flag: 0 red, 1 the accent";
        design::ElidedLabel* status = panel->footer()->statusLabel();
        EXPECT_EQ(status->isVisibleTo(panel), *c.status != 0);
        if (*c.status == 0)
            continue;
        EXPECT_EQ(status->text(), c.status);
        const QImage line = status->grab().toImage();
        EXPECT_EQ(drawnIn(line, line.rect(), {colour(palette.dangerText), colour(palette.warningText)}), c.overdue ? 0 : 1)
            << "the footer: 0 danger, 1 warning";
    }
}

TEST_F(DetailPanelTest, FooterTellsOverdueAgeAndSource)
{
    WendrilTask t = task("t", "Invoice", utc(2026, 3, 8, 9, 0, 0));
    t.dueAt = utc(2026, 2, 26, 0, 0, 0);
    t.integrationType = "todoist";
    t.integrationId = "8841";
    insert(t);
    show("t");
    DetailMetadataFooter* footer = panel->footer();
    EXPECT_EQ(footer->statusLabel()->text(), "Overdue by 12 days");
    EXPECT_EQ(footer->createdLabel()->text(), "Created 2 days ago");
    IntegrationSourceLink* link = footer->sourceLink();
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isClickable());
    EXPECT_EQ(link->accessibleName(), "Open in Todoist");
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor) << "a link";
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(link);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->role(), QAccessible::Link);
    EXPECT_EQ(design::test::cursorShownOver(link, link->rect().center()), Qt::PointingHandCursor);
    // Underlined while the pointer is over it, and only then.
    const auto drawn = [&] { return link->grab().toImage(); };
    QTest::mouseMove(window.get(), QPoint(2, 2));
    const QImage rest = drawn();
    QTest::mouseMove(window.get(), link->mapTo(window.get(), link->rect().center()));
    EXPECT_NE(drawn(), rest) << "underlined under the pointer";
    QTest::mouseMove(window.get(), QPoint(2, 2));
    EXPECT_EQ(drawn(), rest) << "plain again once the pointer left";
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.front().toString().contains("8841"));
}

// The footer's line sits 8 points under the end of the scrolling area, 16
// over the panel's bottom and 24 in from its trailing side.
TEST_F(DetailPanelTest, TheFooterLineIsInsetFromTheNotesAndThePanelsEdges)
{
    insert(task("t", "Invoice", utc(2026, 3, 8, 9, 0, 0)));
    show("t");
    DetailMetadataFooter* footer = panel->footer();
    design::ElidedLabel* created = footer->createdLabel();
    ASSERT_TRUE(created->isVisibleTo(panel));
    const QRect line(created->mapTo(panel, QPoint(0, 0)), created->size());
    const QRect box(footer->mapTo(panel, QPoint(0, 0)), footer->size());
    EXPECT_EQ(line.top() - box.top(), 8);
    EXPECT_EQ(box.bottom() - line.bottom(), 16);
    EXPECT_EQ(box.right() - line.right(), 24);
    QAbstractScrollArea* scrolling = nullptr;
    for (QAbstractScrollArea* area : panel->findChildren<QAbstractScrollArea*>())
        if (area->isVisibleTo(panel) && area->mapTo(panel, QPoint(0, area->height())).y() <= box.top()
            && (!scrolling || area->height() > scrolling->height()))
            scrolling = area;
    ASSERT_TRUE(scrolling);
    EXPECT_EQ(box.top(), scrolling->mapTo(panel, QPoint(0, scrolling->height())).y())
        << "the footer starts where the scrolling area ends";
}

TEST_F(DetailPanelTest, AFooterTextThatGrowsIsWholeAtTheNextDrawing)
{
    WendrilTask t = task("t", "Invoice", utc(2026, 3, 10, 8, 59, 59));
    insert(t);
    show("t");
    design::ElidedLabel* created = panel->footer()->createdLabel();
    ASSERT_EQ(created->text(), "Created 1 second ago");
    // A row that comes while the window has a drawing queued ahead of the
    // layout pass: that drawing shows the footer as it is now.
    clock.set(utc(2026, 3, 10, 9, 0, 9));
    panel->footer()->setTask(t);
    EXPECT_EQ(created->text(), "Created 10 seconds ago");
    EXPECT_FALSE(created->isTruncated()) << created->shownLines().join(' ').toStdString();
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

using namespace ::wendril::detail;

// The sample-data run has no backend to keep a file: Attach File… and a
// paste of files say so at once, and nothing waits as uploading.
TEST_F(DetailPanelTest, FilesPutIntoNotesWithoutTheBackendAreRefusedAtOnce)
{
    const QString refusal = QStringLiteral("Attachments need the Wendril backend, which this development run doesn't have.");
    insertTasks({"t"});
    show("t");
    editor::NotesNSTextView* notes = panel->notes()->editor();
    menuclicks::rightClick(notes->viewport());
    QMenu* menu = menuclicks::openMenu();
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menuclicks::choose(menu, QStringLiteral("Attach File…")));
    EXPECT_EQ(toasts().value(0), refusal);
    design::test::spin(5);
    EXPECT_FALSE(window->findChild<QFileDialog*>()) << "no chooser for a file that cannot go anywhere";

    state->toastManager().dismiss(state->toastManager().toasts().front().id);
    QFile file(folder.filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file.fileName())});
    QGuiApplication::clipboard()->setMimeData(data);
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(toasts().value(0), refusal);
    EXPECT_TRUE(state->noteFiles().uploads().isEmpty());
}

// A session with the backend, where files may be attached.
class DetailAttachTest : public DetailFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        start();
        ASSERT_TRUE(state);
    }
    void TearDown() override
    {
        QDir::setCurrent(startedIn);
        DetailFixture::TearDown();
    }
    // Attach File… chosen from the notes' context menu: its chooser.
    QFileDialog* openChooser()
    {
        menuclicks::rightClick(panel->notes()->editor()->viewport());
        QMenu* menu = menuclicks::openMenu();
        if (!menu || !menuclicks::choose(menu, QStringLiteral("Attach File…")))
            return nullptr;
        QFileDialog* dialog = nullptr;
        processEventsUntil([&] { return (dialog = shownChooser()) != nullptr; });
        return dialog;
    }
    // A closed chooser is deleted only later.
    QFileDialog* shownChooser() const
    {
        for (QFileDialog* dialog : window->findChildren<QFileDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    QString startedIn = QDir::currentPath();
};

TEST_F(DetailAttachTest, AttachFileOpensInTheUsersFolderThenWhereTheLastFileWasChosen)
{
    // The program was started from a folder of no interest to the user.
    QDir::setCurrent(folder.path());
    insertTasks({"t"});
    show("t");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString usersFolder = !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();

    QFileDialog* dialog = openChooser();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(usersFolder).absolutePath());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("reports")));
    const QString chosenFolder = folder.filePath(QStringLiteral("reports"));
    QFile file(QDir(chosenFolder).filePath(QStringLiteral("q1.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    // The file chosen in the chooser's own way of picking one.
    dialog->selectFile(file.fileName());
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(processEventsUntil([&] { return !shownChooser(); }));
    EXPECT_EQ(state->noteFiles().uploads().size(), 1) << "the chosen file went to the queue";

    dialog = openChooser();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(chosenFolder).absolutePath());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(processEventsUntil([&] { return !shownChooser(); }));
}

class DetailActionsMenuTest : public DetailFixture {};

QAction* actionNamed(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = actionNamed(*action->menu(), text))
                return inner;
    }
    return nullptr;
}

TEST_F(DetailActionsMenuTest, MenuOffersWhatTheTaskAllowsAndOpensThePanelsPickers)
{
    WendrilTask done = completed(task("done", "Filed"), utc(2026, 3, 9, 9, 0, 0));
    WendrilTask planned = task("planned", "Taxes");
    planned.plannedAt = utc(2026, 3, 12, 0, 0, 0);
    insert(done, planned);

    show("done");
    const menus::ContextMenuActions finished = panel->detailPanelActions(*panel->task());
    EXPECT_TRUE(finished.onUncomplete);
    EXPECT_FALSE(finished.onMarkCompleted);
    EXPECT_FALSE(finished.onWhen || finished.onMove || finished.onDeadline || finished.onRepeat || finished.onToday
        || finished.onThisEvening || finished.onSomeday);
    EXPECT_TRUE(finished.onCopyTitle && finished.onDelete && finished.onConvertToNote);

    show("planned");
    const menus::ContextMenuActions open = panel->detailPanelActions(*panel->task());
    EXPECT_TRUE(open.onMarkCompleted && open.onRepeat && open.onClearSchedule && open.onWaitingOn);
    EXPECT_FALSE(open.onUncomplete);
    std::unique_ptr<QMenu> menu(panel->makeActionsMenu(nullptr));
    QAction* when = actionNamed(*menu, menus::ContextMenuText::when);
    ASSERT_TRUE(when);
    when->trigger();
    EXPECT_EQ(panel->presentedPicker(), DetailPicker::When);
    open.onClearSchedule();
    EXPECT_FALSE(stored("planned")->plannedAt);
}

// The task went while its menu was open (deleted from another window, say):
// a day item chosen then says why, as Someday does.
TEST_F(DetailActionsMenuTest, ADayItemTheStoreRefusesSaysWhy)
{
    for (const char* path :
        {"Shortcuts ▸ Add to Today", "Shortcuts ▸ This Evening", "Shortcuts ▸ Clear", "Shortcuts ▸ Someday"}) {
        SCOPED_TRACE(path);
        WendrilTask t = task("gone", "Taxes");
        t.plannedAt = utc(2026, 3, 12, 0, 0, 0);
        insert(t);
        show("gone");
        QAbstractButton* button = panel->titleRow()->actionsButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::openMenu();
        state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 'gone'")); });
        ASSERT_TRUE(menuclicks::choose(menu, QString::fromUtf8(path)));
        EXPECT_TRUE(processEventsUntil([&] { return !toasts().isEmpty(); }));
        EXPECT_EQ(toasts(), QStringList{WriteError::taskNotFoundReason});
        while (!state->toastManager().toasts().empty())
            state->toastManager().dismiss(state->toastManager().toasts().front().id);
        EXPECT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); })) << "the menus close";
    }
}

// Every item of the "…" menu, opened by a click on the button and clicked
// where it is drawn (a submenu's items after a click on the submenu): its
// symbol, then its effect in the database or in the panel. The open task's
// menu is covered whole; the other kinds add the items only they show.
TEST_F(DetailActionsMenuTest, EveryItemClickedDoesWhatItSays)
{
    state->db().dbWriter().write([&](Database& db) {
        BackendCapabilities::record(BackendCapability::TaskSharing, true, db, clock.now());
    });
    ASSERT_TRUE(processEventsUntil([&] { return state->sharing().isCapable(); }));
    const QDateTime today = DayNavigation::activeDay(clock.now(), calendar);
    enum class Start { Planned, Waiting, Done, LetGo, Note };
    const auto picker = [this](DetailPicker which) {
        return [this, which](const QString&) { return panel->presentedPicker() == which; };
    };
    const auto holds = [this](std::function<bool(const WendrilTask&)> test) {
        return [this, test](const QString& id) { return stored(id) && test(*stored(id)); };
    };
    struct Case {
        Start start;
        const char* path;
        const char* symbol;
        std::function<bool(const QString& id)> done;
    };
    const Case cases[] = {
        {Start::Planned, "When...", "calendar", picker(DetailPicker::When)},
        {Start::Planned, "Move...", "folder", picker(DetailPicker::Move)},
        {Start::Planned, "Deadline...", "flag", picker(DetailPicker::Deadline)},
        {Start::Planned, "Repeat...", "repeat", picker(DetailPicker::Repeat)},
        {Start::Planned, "Waiting on...", "person.badge.clock", picker(DetailPicker::Waiting)},
        {Start::Planned, "Complete ▸ Mark as Completed", "checkmark.circle", holds([](const WendrilTask& t) { return t.completed; })},
        {Start::Planned, "Complete ▸ Let Go", "xmark.circle", holds([](const WendrilTask& t) { return t.canceled; })},
        {Start::Planned, "Shortcuts ▸ Add to Today", "star.fill",
            holds([&](const WendrilTask& t) { return t.plannedAt && t.plannedAt->date() == today.date(); })},
        {Start::Planned, "Shortcuts ▸ This Evening", "moon.fill", holds([](const WendrilTask& t) { return t.isEvening(); })},
        {Start::Planned, "Shortcuts ▸ Someday", "archivebox", holds([](const WendrilTask& t) { return t.someday; })},
        {Start::Planned, "Shortcuts ▸ Clear", "xmark", holds([](const WendrilTask& t) { return !t.plannedAt && !t.someday; })},
        {Start::Planned, "Convert to Note", "doc.text", holds([](const WendrilTask& t) { return t.isNote(); })},
        {Start::Planned, "Copy Task Title", "doc.on.doc",
            [](const QString& id) { return QGuiApplication::clipboard()->text() == QStringLiteral("Title of ") + id; }},
        {Start::Planned, "Share Link", "link.badge.plus",
            [this](const QString& id) { return state->sharing().introTaskId() == id; }},
        {Start::Planned, "Delete", "trash", holds([](const WendrilTask& t) { return t.trashedAt.has_value(); })},
        {Start::Waiting, "Waiting on Sam...", "person.badge.clock", picker(DetailPicker::Waiting)},
        {Start::Waiting, "Take it back", "arrow.uturn.backward",
            [this](const QString& id) { return !state->followUpStore().openByTaskId().contains(id); }},
        {Start::Done, "Complete ▸ Uncomplete", "checkmark.circle", holds([](const WendrilTask& t) { return !t.completed; })},
        {Start::LetGo, "Complete ▸ Bring Back", "arrow.uturn.backward",
            holds([](const WendrilTask& t) { return !t.canceled; })},
        {Start::Note, "Convert to Task", "checkmark.square", holds([](const WendrilTask& t) { return !t.isNote(); })},
    };
    QStringList uncovered;
    int made = 0;
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        const QString id = QStringLiteral("d-%1").arg(++made);
        WendrilTask t = task(id, QStringLiteral("Title of ") + id);
        t.plannedAt = utc(2026, 3, 12, 0, 0, 0);
        if (c.start == Start::Done)
            t = completed(t, utc(2026, 3, 9, 9, 0, 0));
        if (c.start == Start::LetGo)
            t.canceled = true;
        if (c.start == Start::Note)
            t.taskType = 0;
        insert(t);
        if (c.start == Start::Waiting) {
            ASSERT_FALSE(std::holds_alternative<FollowUpWrites::WriteError>(
                state->followUpStore().setWaiting(id, "Sam", "2026-03-10")));
            ASSERT_TRUE(processEventsUntil([&] { return state->followUpStore().openByTaskId().contains(id); }));
        }
        QGuiApplication::clipboard()->clear();
        show(id);
        QAbstractButton* button = panel->titleRow()->actionsButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::named(menuclicks::openMenu(), "detailActionsMenu");
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->accessibleName(), "Task actions");
        if (uncovered.isEmpty() && c.start == Start::Planned)
            uncovered = menuclicks::itemPaths(menu);
        QAction* item = menuclicks::actionAt(menu, path);
        ASSERT_TRUE(item) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        const bool destructive = path == QStringLiteral("Delete");
        const QColor colour = design.context.color(
            destructive ? design.context.palette().dangerText : design.context.palette().textPrimary);
        EXPECT_EQ(menuclicks::drawnSymbol(item),
            menuclicks::symbolImage(QString::fromUtf8(c.symbol), colour, menu->devicePixelRatioF()))
            << "the item shows " << c.symbol;
        EXPECT_EQ(item->shortcut().isEmpty(), !path.startsWith(QStringLiteral("Waiting on")))
            << "only the waiting item shows its key";
        ASSERT_FALSE(c.done(id)) << "done before the click";
        ASSERT_TRUE(menuclicks::choose(menu, path));
        EXPECT_TRUE(processEventsUntil([&] { return c.done(id); }));
        EXPECT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); })) << "the menus close";
        uncovered.removeAll(path);
    }
    EXPECT_EQ(uncovered, QStringList{}) << "items of the open task's menu without a row";
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

using namespace ::wendril::detail;

class DetailNotesTest : public DetailFixture {};

TEST_F(DetailNotesTest, NotesTheirAppOwnsAreReadOnlyOrAbsent)
{
    WendrilTask empty = task("gc-empty", "Standup");
    empty.integrationType = "google_calendar";
    empty.integrationId = "event-1";
    WendrilTask written = task("gc-notes", "Review");
    written.integrationType = "google_calendar";
    written.integrationId = "event-2";
    written.description = "Room 4";
    insert(empty, written);
    show("gc-empty");
    EXPECT_FALSE(panel->notes()->isVisible());
    show("gc-notes");
    ASSERT_TRUE(panel->notes()->isVisible());
    EXPECT_FALSE(panel->notesEditor()->isEditable());
    EXPECT_EQ(panel->notesEditor()->text(), "Room 4");
}

TEST_F(DetailNotesTest, ANoteTooLongToStyleSaysSoAboveIt)
{
    WendrilTask longNote = task("long", "Transcript");
    longNote.description = QStringLiteral("# Heading\n") + QString(editor::NotesTextStorage::longestStyledLength, u'a');
    WendrilTask shortNote = task("short", "Call");
    shortNote.description = QStringLiteral("# Heading\nbody");
    insert(longNote, shortNote);
    show("long");
    design::ElidedLabel* notice = panel->notes()->plainNoticeLine();
    ASSERT_TRUE(processEventsUntil([&] { return notice->isVisible(); }));
    EXPECT_EQ(notice->text(), "This note is longer than 100,000 characters, so it shows as plain text without its formatting.");
    EXPECT_FALSE(notice->isTruncated());
    EXPECT_LT(notice->mapTo(panel, QPoint(0, 0)).y(), panel->notesEditor()->mapTo(panel, QPoint(0, 0)).y())
        << "above the note";
    show("short");
    EXPECT_TRUE(processEventsUntil([&] { return !panel->notes()->plainNoticeLine()->isVisible(); }))
        << "a note that is styled says nothing";
}

// What the user may see at any drawing while a pasted note is too long to
// style: a second scroll bar around the notes' own, or the footer cut short.
class PastedLongNoteWatch : public QObject {
public:
    PastedLongNoteWatch(QScrollBar* outer, design::ElidedLabel* created) : outer_(outer), created_(created)
    {
        outer->installEventFilter(this);
        created->installEventFilter(this);
    }
    int outerShown = 0;
    QStringList cutFooters;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == outer_ && event->type() == QEvent::Show)
            ++outerShown;
        if (watched == created_ && event->type() == QEvent::Paint && created_->isTruncated())
            cutFooters << created_->shownLines().join(QLatin1Char(' '));
        return false;
    }

private:
    QScrollBar* outer_;
    design::ElidedLabel* created_;
};

TEST_F(DetailNotesTest, APastedNoteTooLongToStyleKeepsOneScrollBarAndTheWholeFooter)
{
    insert(task("new", "Transcript", utc(2026, 3, 10, 8, 59, 59)));
    show("new");
    auto* middle = panel->findChild<QScrollArea*>(QStringLiteral("detailMiddle"));
    ASSERT_TRUE(middle);
    design::ElidedLabel* created = panel->footer()->createdLabel();
    ASSERT_EQ(created->text(), "Created 1 second ago");
    PastedLongNoteWatch watch(middle->verticalScrollBar(), created);
    QString note;
    while (note.size() <= editor::NotesTextStorage::longestStyledLength)
        note += QStringLiteral("minutes of the planning call with the whole team\n");
    QGuiApplication::clipboard()->setText(note);
    // Time moves on, so the footer's text grows when the pasted note is saved.
    clock.set(utc(2026, 3, 10, 9, 0, 7));
    editor::NotesNSTextView* notes = panel->notesEditor();
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(processEventsUntil([&] { return notes->hasFocus(); }));
    QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return created->text() == "Created 8 seconds ago"; }))
        << created->text().toStdString();
    ASSERT_TRUE(panel->notes()->plainNoticeLine()->isVisible());
    spin(30);
    EXPECT_EQ(watch.outerShown, 0) << "the notes keep the only scroll bar";
    EXPECT_EQ(watch.cutFooters, QStringList{}) << "the footer is never drawn cut short";
    EXPECT_FALSE(middle->verticalScrollBar()->isVisible());
    EXPECT_FALSE(created->isTruncated());
}

TEST_F(DetailNotesTest, ChipsOpenLinksAndTheImportedItem)
{
    WendrilTask imported = task("td", "Invoice");
    imported.integrationType = "todoist";
    imported.integrationId = "5150";
    insert(imported);
    show("td");
    FileReference link;
    link.label = "brief";
    link.opens = FileReference::Opens::link(QUrl("https://example.com/brief"));
    panel->notes()->openFileReference(link);
    FileReference item;
    item.label = "Todoist";
    item.opens = FileReference::Opens::task(IntegrationProvider::Todoist);
    panel->notes()->openFileReference(item);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl("https://example.com/brief"));
    EXPECT_TRUE(opened[1].toString().contains("5150"));
}

TEST_F(DetailNotesTest, TheNotesFillTheRestOfTheMiddle)
{
    insert(task("t", "Plan"));
    show("t");
    spin(30);
    const int height = panel->notes()->view()->height();
    EXPECT_GE(height, ::wendril::detail::DetailNotesSection::minimumHeight);
    window->resize(520, 300);
    ASSERT_TRUE(processEventsUntil([&] { return panel->notes()->view()->height() == ::wendril::detail::DetailNotesSection::minimumHeight; }));
    EXPECT_LT(panel->notes()->view()->height(), height);
}

// The files of a Todoist task's comments under its notes, as the backend
// lists them.
class DetailCommentFilesTest : public DetailFixture {
protected:
    static constexpr const char* path = "/api/v1/tasks/td/comment_files";

    void SetUp() override
    {
        DetailFixture::SetUp();
        WendrilTask imported = task("td", "Invoice");
        imported.integrationType = "todoist";
        imported.integrationId = "5150";
        insert(imported, task("other", "Other"));
    }
    void list(const QStringList& names)
    {
        QJsonArray files;
        for (qsizetype i = 0; i < names.size(); ++i)
            files.append(QJsonObject{{"id", QStringLiteral("f%1").arg(i)}, {"file_name", names[i]}});
        backend.route("GET", path, FakeResponse::json(200, files));
    }
    projects::CommentFilesRow* row() const { return panel->notes()->commentFilesRow(); }
    QScrollArea* middle() const { return panel->findChild<QScrollArea*>(QStringLiteral("detailMiddle")); }
};

TEST_F(DetailCommentFilesTest, AnUploadElsewhereLeavesTheChipsAndTheirFocusAlone)
{
    list({"a.pdf", "b.pdf", "c.pdf"});
    show("td");
    ASSERT_TRUE(processEventsUntil([&] { return row()->chips().size() == 3; }));
    ASSERT_TRUE(row()->isVisible());
    const QPointer<projects::CommentFileChip> chip = row()->chips()[1];
    chip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return chip->hasFocus(); }));

    // Some task's uploads moved on.
    Q_EMIT state->noteFiles().uploadsChanged();
    spin(5);
    ASSERT_TRUE(chip) << "the chip under the user stays";
    EXPECT_EQ(row()->chips()[1], chip);
    EXPECT_TRUE(chip->hasFocus());

    // The backend lists a new file too: the chips there stay.
    list({"a.pdf", "b.pdf", "c.pdf", "d.pdf"});
    WendrilTask shown = *panel->task();
    runTask(state->commentFiles().refresh(shown));
    ASSERT_EQ(row()->chips().size(), 4u);
    ASSERT_TRUE(chip);
    EXPECT_EQ(row()->chips()[1], chip);
    EXPECT_TRUE(chip->hasFocus());
}

TEST_F(DetailCommentFilesTest, WrappedChipsShortenTheEditorByTheirWholeHeight)
{
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("quarterly-report-%1.pdf").arg(i);
    list(names);
    show("td");
    window->resize(300, 720);
    ASSERT_TRUE(processEventsUntil([&] { return row()->chips().size() == 12 && row()->isVisible(); }));
    // The layout settles over a few turns of the loop, however late they run.
    QWidget* notes = panel->notes();
    const auto notesBottom = [&] { return notes->mapTo(middle()->viewport(), QPoint(0, notes->height())).y(); };
    const bool settled = processEventsUntil([&] {
        const int bottom = notesBottom();
        const int room = middle()->viewport()->height();
        return row()->height() >= row()->heightForWidth(row()->width()) && bottom <= room && bottom + 8 > room
            && middle()->verticalScrollBar()->maximum() == 0
            && panel->notes()->view()->geometry().bottom() <= row()->geometry().top();
    }, 5000);
    EXPECT_TRUE(settled);
    const int rows = row()->heightForWidth(row()->width());
    ASSERT_GT(rows, 2 * row()->chips()[0]->height()) << "the chips wrap onto several lines";
    EXPECT_GE(row()->height(), rows);
    EXPECT_LE(panel->notes()->view()->geometry().bottom(), row()->geometry().top());
    // Everything fits in the middle, with no room left over.
    const int bottom = notesBottom();
    EXPECT_LE(bottom, middle()->viewport()->height());
    EXPECT_EQ(middle()->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(bottom + 8, middle()->viewport()->height()) << "no gap left under the notes";
}

TEST_F(DetailCommentFilesTest, TheListIsFetchedEachTimeThePanelComesOnScreen)
{
    list({"a.pdf"});
    show("td");
    ASSERT_TRUE(processEventsUntil([&] { return requestsTo("GET", path) == 1; }));
    ASSERT_TRUE(processEventsUntil([&] { return row()->chips().size() == 1; }));

    // A change to the task itself fetches nothing.
    state->taskStore().updateTitle("td", "Invoice March", ActivityLog::Actor::user);
    spin(20);
    EXPECT_EQ(requestsTo("GET", path), 1);

    list({"a.pdf", "b.pdf"});
    panel->hide();
    spin(5);
    panel->show();
    ASSERT_TRUE(processEventsUntil([&] { return requestsTo("GET", path) == 2; }));
    ASSERT_TRUE(processEventsUntil([&] { return row()->chips().size() == 2; }));

    // Another task and back again.
    panel->setTaskId("other");
    ASSERT_TRUE(processEventsUntil([&] { return panel->task() && panel->task()->id == "other"; }));
    panel->setTaskId("td");
    ASSERT_TRUE(processEventsUntil([&] { return requestsTo("GET", path) == 3; }));
}

}  // namespace
}  // namespace wendril::test
