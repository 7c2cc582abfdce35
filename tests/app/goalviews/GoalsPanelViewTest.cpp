#include "goalviews/GoalsPanelView.h"
#include "window/GoalViewSources.h"

#include "app/goalviews/GoalsFixture.h"
#include "assistant/SystemPromptCache.h"
#include "design/Controls.h"
#include "design/EmptyStateViews.h"
#include "goals/GoalProgress.h"
#include "goals/GoalReviewSchedule.h"
#include "goalviews/GoalRowView.h"
#include "goalviews/GoalWeekDotsView.h"
#include "menus/MenuItems.h"
#include "models/Goal.h"
#include "state/Reviews.h"
#include "state/SidebarState.h"
#include "stores/GoalReviewStore.h"
#include "support/FrameAnimationDriver.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"
#include "app/design/DrawnTexts.h"
#include "app/design/FocusRings.h"
#include "design/Surfaces.h"
#include "app/design/InPlaceEdits.h"
#include "app/design/ScreenshotPixels.h"
#include "app/menus/MenuClicks.h"
#include "stores/SidebarViewModel.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wendril::test {
namespace {

using goals::GoalRowView;
using goals::GoalsPanelView;

class GoalsPanel : public GoalsFixture {
protected:
    void clickEveryItemOfAGoalsMenu(
        const std::function<Goal(int n)>& make, QAbstractButton* (GoalsPanelView::*line)() const = nullptr);
    std::unique_ptr<GoalsPanelView> open()
    {
        auto panel = std::make_unique<GoalsPanelView>(wendril::window::goalsPanelSources(*state), design.context, dialogs);
        panel->resize(420, 700);
        panel->show();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        until([&] { return panel->viewModel().hasAnswered(); });
        QTest::qWait(1);
        return panel;
    }
    // The panel in `host`, below `above`, shown; the caller waits for it to
    // be active.
    GoalsPanelView* showBelow(QWidget& host, QWidget* above)
    {
        auto* column = new QVBoxLayout(&host);
        column->addWidget(above);
        auto* panel = new GoalsPanelView(wendril::window::goalsPanelSources(*state), design.context, dialogs, &host);
        column->addWidget(panel, 1);
        host.resize(420, 760);
        host.show();
        host.activateWindow();
        return panel;
    }
    // Three focus goals, one more this year, one for later (in the first
    // pillar) and one done.
    void insertFullYear()
    {
        Goal later = goal(QStringLiteral("later"));
        later.description = QStringLiteral("Sail the coast");
        later.folderId = state->sidebarVM().folders().front().id;
        Goal done = goal(QStringLiteral("done"), GoalStatus::Done);
        done.description = QStringLiteral("Read 10 books");
        insert(yearGoal("f1", "Run a marathon", true, 1), yearGoal("f2", "Ship 4 releases", true, 2),
            yearGoal("f3", "Learn 300 words", true, 3), yearGoal("open", "Paint the house", false, 4), later, done);
    }
    void keyOn(QWidget* widget, Qt::Key key)
    {
        QTest::keyClick(widget, key);
        QTest::qWait(1);
    }
};

TEST_F(GoalsPanel, AnEmptyPanelLeadsToTheFirstGoal)
{
    const auto panel = open();
    EXPECT_EQ(panel->emptyStateText(), QStringLiteral("No goals yet"));
    EXPECT_TRUE(panel->footerText().isEmpty());
    ASSERT_TRUE(panel->emptyStateAction());
    QTest::mouseClick(panel->emptyStateAction(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->addGoalField() != nullptr; }));
    EXPECT_EQ(panel->sectionTitles(), QStringList{"Also this year"});
    ASSERT_TRUE(until([&] { return panel->addGoalField()->hasFocus(); }));

    design.announcements.clear();
    QTest::keyClicks(panel->addGoalField(), QStringLiteral("Get fit"));
    EXPECT_TRUE(panel->addGoalHint()->isVisibleTo(panel.get())) << "no number or date in the title";
    // The hint that came is read out, once while it stays.
    EXPECT_EQ(design.announcements, QStringList{"Goal hint: Add a number or a date so you know when it's done."});
    QTest::keyClicks(panel->addGoalField(), QStringLiteral(" by June"));
    EXPECT_FALSE(panel->addGoalHint()->isVisibleTo(panel.get()));
    design.announcements.clear();
    QTest::keyClick(panel->addGoalField(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return panel->rows().size() == 1; }));
    // The keyboard goes on to "Add a goal": the goal made is read out.
    EXPECT_TRUE(design.announcements.contains("Goal added: Get fit by June")) << design.announcements.join(" | ").toStdString();
    EXPECT_EQ(panel->sectionTitles(), (QStringList{"Focus", "Also this year"}));
    EXPECT_TRUE(panel->showsFocusHint()) << "Star up to 3 goals.";
    auto* hint = panel->findChild<design::QuietLine*>();
    ASSERT_TRUE(hint) << "the kit's quiet line";
    EXPECT_EQ(hint->text(), "Star up to 3 goals.");
    EXPECT_EQ(panel->footerText(), QStringLiteral("Next review 1 August · "));
    EXPECT_EQ(events("goal_created").size(), 1);
    const Goal created = panel->rows().front()->goal();
    EXPECT_EQ(created.description, QStringLiteral("Get fit by June"));
    EXPECT_EQ(created.year, 2026);
    EXPECT_FALSE(created.isFocus);
    EXPECT_EQ(created.folderId, std::nullopt);
}

// A first goal the store cannot save is not lost: the field opens again with
// the title as it was saved (trimmed) and the store's sentence shows. Nothing
// is then being created, so closing the field brings the empty state back.
TEST_F(GoalsPanel, AFirstGoalThatCannotBeSavedStaysInTheFieldAndSaysWhy)
{
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON goal BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    const auto panel = open();
    ASSERT_TRUE(panel->emptyStateAction());
    QTest::mouseClick(panel->emptyStateAction(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->addGoalField() && panel->addGoalField()->hasFocus(); }));
    QTest::keyClicks(panel->addGoalField(), QStringLiteral("  Get fit by June "));
    QTest::keyClick(panel->addGoalField(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"The goal could not be saved."});
    EXPECT_TRUE(until([&] { return panel->addGoalField() && panel->addGoalField()->text() == QStringLiteral("Get fit by June"); }))
        << (panel->addGoalField() ? panel->addGoalField()->text().toStdString() : std::string("no field"));
    EXPECT_TRUE(events("goal_created").isEmpty());

    QTest::keyClick(panel->addGoalField(), Qt::Key_Escape);
    EXPECT_TRUE(until([&] { return panel->emptyStateText() == QStringLiteral("No goals yet"); }))
        << "still shown as creating its first goal";
}

// The header's row stands at the top of its 48-point bar; each section's
// title sits on the bottom edge of its 32-point box.
TEST_F(GoalsPanel, TheHeaderRowIsAtTheTopAndSectionTitlesAtTheBottomOfTheirBoxes)
{
    insertFullYear();
    const auto panel = open();
    QWidget* close = panel->closeButton();
    EXPECT_EQ(close->y(), 0);
    EXPECT_EQ(close->parentWidget()->height(), 48);
    // The title group 20 in from the leading edge, the close button 20 in
    // from the trailing one.
    EXPECT_EQ(close->geometry().right(), close->parentWidget()->width() - 1 - 20);
    QWidget* heading = nullptr;
    for (QWidget* child : close->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->accessibleName() == QStringLiteral("Goals"))
            heading = child;
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->x(), 20);
    const QList<design::SectionHeader*> titles = panel->findChildren<design::SectionHeader*>();
    ASSERT_GE(titles.size(), 2);
    for (const design::SectionHeader* title : titles) {
        SCOPED_TRACE(title->accessibleName().toStdString());
        const QWidget* box = title->parentWidget();
        EXPECT_EQ(box->height(), 32);
        EXPECT_EQ(title->geometry().bottom(), box->height() - 1) << "the text's line ends at the box's bottom";
        EXPECT_EQ(title->height(), QFontMetrics(title->font()).height());
        EXPECT_EQ(title->x(), 4);
    }
}

// The column's content starts 16 in: stars and the add row's plus there,
// titles at 44, the section titles and the quiet line 4 further in; a goal
// row's hover reaches 4 beyond it on both sides. The close button washes.
TEST_F(GoalsPanel, RowsHoverBeyondTheirContentAndEverythingStandsOnTheColumnsEdge)
{
    insert(yearGoal("open", "Paint the house", false, 1));
    const auto panel = open();
    expectIconButtonWash(panel->closeButton());
    ASSERT_EQ(panel->rows().size(), 1u);
    GoalRowView* row = panel->rows().front();
    const auto x = [&](const QWidget* w) { return w->mapTo(panel.get(), QPoint(0, 0)).x(); };
    const auto right = [&](const QWidget* w) { return w->mapTo(panel.get(), QPoint(w->width(), 0)).x(); };
    EXPECT_EQ(x(row->starButton()), 16);
    EXPECT_EQ(x(row->titleButton()), 44);
    EXPECT_EQ(x(row), 12) << "the hover reaches 4 beyond on the left";
    ASSERT_TRUE(panel->addGoalButton());
    auto* symbol = panel->addGoalButton()->parentWidget()->findChild<design::SymbolView*>();
    ASSERT_TRUE(symbol);
    QWidget* plus = symbol->parentWidget();  // its 20-wide frame
    EXPECT_EQ(x(plus), 16) << "the add row has no side padding";
    EXPECT_EQ(right(panel->addGoalButton()) + 4, right(row)) << "and 4 short of the hover on the right";

    auto* hint = panel->findChild<design::QuietLine*>();
    ASSERT_TRUE(hint);
    EXPECT_EQ(x(hint), 20);
    EXPECT_GE(hint->height(), 32);
    EXPECT_EQ(hint->parentWidget()->height(), hint->height()) << "nothing above or below the quiet line";
    for (const design::SectionHeader* title : panel->findChildren<design::SectionHeader*>())
        EXPECT_EQ(x(title), 20) << title->accessibleName().toStdString();
    // The quiet line in textSecondary, the section titles in textTertiary,
    // in either scheme.
    for (const design::ColorScheme scheme : {design::ColorScheme::Dark, design::ColorScheme::Light}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        const auto& palette = design.context.palette();
        const std::vector<QColor> roles = {design.context.color(palette.textPrimary),
            design.context.color(palette.textSecondary), design.context.color(palette.textTertiary)};
        const QColor fill = design.context.color(palette.bgPrimary);
        const QImage quiet = drawnOver(hint, fill);
        EXPECT_EQ(drawnIn(quiet, quiet.rect(), roles), 1);
        const QImage title = drawnOver(panel->findChild<design::SectionHeader*>(), fill);
        EXPECT_EQ(drawnIn(title, title.rect(), roles), 2);
    }

    const int y = row->mapTo(panel.get(), QPoint(0, row->height() / 2)).y();
    const QColor plain = panel->grab().toImage().pixelColor(12, y);
    QTest::mouseMove(row, row->rect().center());
    ASSERT_TRUE(until([&] { return row->isHighlighted(); }));
    const QImage hovered = panel->grab().toImage();
    EXPECT_NE(hovered.pixelColor(13, y), plain) << "the hover's left edge";
    // The hover is the elevated background at 30 %.
    QColor wash = design.context.color(design.context.palette().bgElevated);
    wash.setAlphaF(wash.alphaF() * 0.3f);
    EXPECT_LE(distance(hovered.pixelColor(14, y), over(wash, plain)), 6) << hovered.pixelColor(14, y).name().toStdString();
    EXPECT_NE(hovered.pixelColor(right(row) - 2, y), plain) << "the hover's right edge";
    EXPECT_EQ(hovered.pixelColor(right(row) + 1, y), plain);
    QCursor::setPos(QPoint(5000, 5000));
}

TEST_F(GoalsPanel, EscapeOrABlankTitleAddsNothing)
{
    insert(yearGoal("open", "Paint the house"));
    const auto panel = open();
    for (const char* typed : {"Write a book", "   "}) {
        SCOPED_TRACE(typed);
        QTest::mouseClick(panel->addGoalButton(), Qt::LeftButton);
        ASSERT_TRUE(until([&] { return panel->addGoalField() && panel->addGoalField()->hasFocus(); }));
        QTest::keyClicks(panel->addGoalField(), QString::fromUtf8(typed));
        QTest::keyClick(panel->addGoalField(), QString::fromUtf8(typed).trimmed().isEmpty() ? Qt::Key_Return : Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return panel->addGoalButton() != nullptr; }));
    }
    QTest::qWait(20);
    EXPECT_EQ(panel->rows().size(), 1u);
    EXPECT_TRUE(events("goal_created").isEmpty());
}

TEST_F(GoalsPanel, AtMostThreeStarsAndTheRefusalSaysWhy)
{
    insertFullYear();
    const auto panel = open();
    EXPECT_EQ(panel->sectionTitles(), (QStringList{"Focus", "Also this year"}));
    EXPECT_FALSE(panel->showsFocusHint());
    GoalRowView* open = panel->row(QStringLiteral("open"));
    ASSERT_TRUE(open);
    const QString limit = QStringLiteral("You already have 3 focus goals. Unstar one first.");
    EXPECT_EQ(open->starButton()->property("tooltipLabel").toString(), limit);
    EXPECT_FALSE(open->isStarVisible()) << "an outline star waits for the pointer";
    QTest::mouseClick(open->starButton(), Qt::LeftButton);
    EXPECT_EQ(toasts(), QStringList{limit});
    EXPECT_FALSE(storedGoal(QStringLiteral("open"))->isFocus);

    GoalRowView* focus = panel->row(QStringLiteral("f2"));
    EXPECT_TRUE(focus->isStarVisible());
    EXPECT_EQ(focus->starButton()->accessibleName(), QStringLiteral("Remove from focus: Ship 4 releases"));
    // A plain button, whose name says what it is set to: no check box.
    for (GoalRowView* row : {focus, open}) {
        QAccessibleInterface* star = QAccessible::queryAccessibleInterface(row->starButton());
        ASSERT_TRUE(star);
        EXPECT_EQ(star->role(), QAccessible::Button);
        EXPECT_FALSE(star->state().checkable);
        EXPECT_FALSE(star->state().checked);
    }
    QTest::mouseClick(focus->starButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("open")) && panel->rows().size() == 4; }));
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("open"))->starButton()->property("tooltipLabel").toString() == QStringLiteral("Focus"); }));
    QTest::mouseClick(panel->row(QStringLiteral("open"))->starButton(), Qt::LeftButton);
    EXPECT_TRUE(storedGoal(QStringLiteral("open"))->isFocus);
}

TEST_F(GoalsPanel, RenamingInPlaceSavesATrimmedChangedTitleOnly)
{
    insert(yearGoal("g", "Paint the house"));
    const auto panel = open();
    {
        // Over the title's text the pointer takes the text-insertion shape.
        GoalRowView* row = panel->row(QStringLiteral("g"));
        ASSERT_TRUE(row);
        QWidget* title = row->titleButton();
        QWidget* under = title->childAt(title->rect().center());
        EXPECT_EQ((under ? under : title)->cursor().shape(), Qt::IBeamCursor);
    }
    auto startRename = [&] {
        GoalRowView* row = panel->row(QStringLiteral("g"));
        QTest::mouseClick(row->titleButton(), Qt::LeftButton);
        return until([&] {
            GoalRowView* now = panel->row(QStringLiteral("g"));
            return now && now->renameField() && now->renameField()->hasFocus();
        });
    };
    struct Case {
        const char* name;
        QString typed;
        Qt::Key key;
        QString stored;
    };
    const std::vector<Case> cases = {
        {"Escape drops the edit", QStringLiteral("Nope"), Qt::Key_Escape, QStringLiteral("Paint the house")},
        {"an empty title keeps the old", QString(), Qt::Key_Return, QStringLiteral("Paint the house")},
        {"Return saves it trimmed", QStringLiteral("  Paint 3 rooms "), Qt::Key_Return, QStringLiteral("Paint 3 rooms")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startRename());
        QLineEdit* field = panel->row(QStringLiteral("g"))->renameField();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.typed);
        QTest::keyClick(field, c.key);
        ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("g")) && !panel->row(QStringLiteral("g"))->renameField(); }));
        EXPECT_TRUE(until([&] { return storedGoal(QStringLiteral("g"))->description == c.stored; }))
            << storedGoal(QStringLiteral("g"))->description.toStdString();
    }
    EXPECT_TRUE(toasts().isEmpty());
}

// A rename the store refuses says why, and the goal keeps its title.
TEST_F(GoalsPanel, ARenameTheStoreRefusesSaysWhyAndKeepsTheTitle)
{
    insert(yearGoal("g", "Paint the house"));
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON goal BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    const auto panel = open();
    QTest::mouseClick(panel->row(QStringLiteral("g"))->titleButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] {
        GoalRowView* now = panel->row(QStringLiteral("g"));
        return now && now->renameField() && now->renameField()->hasFocus();
    }));
    QLineEdit* field = panel->row(QStringLiteral("g"))->renameField();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Paint 3 rooms"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(until([&] { return !toasts().isEmpty(); }));
    EXPECT_EQ(toasts(), QStringList{"The goal could not be saved."});
    EXPECT_EQ(storedGoal(QStringLiteral("g"))->description, QStringLiteral("Paint the house"));
    EXPECT_TRUE(until([&] { return panel->row(QStringLiteral("g")) && !panel->row(QStringLiteral("g"))->renameField(); }));
}

// Clicking into another field while renaming saves the draft and leaves the
// keyboard in that field; Return ends the rename with the keyboard on the row.
TEST_F(GoalsPanel, ClickingAnotherFieldWhileRenamingSavesAndKeepsTheKeyboardThere)
{
    insert(yearGoal("g", "Paint the house"));
    QWidget host;
    auto* other = new QLineEdit(&host);
    GoalsPanelView* panel = showBelow(host, other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(until([&] { return panel->viewModel().hasAnswered() && panel->row(QStringLiteral("g")); }));
    const auto renameTo = [&](const QString& title) {
        QTest::mouseClick(panel->row(QStringLiteral("g"))->titleButton(), Qt::LeftButton);
        EXPECT_TRUE(until([&] {
            GoalRowView* now = panel->row(QStringLiteral("g"));
            return now && now->renameField() && now->renameField()->hasFocus();
        }));
        QLineEdit* field = panel->row(QStringLiteral("g"))->renameField();
        field->selectAll();
        QTest::keyClicks(field, title);
    };
    const auto renameEnded = [&](const QString& title) {
        return until([&] {
            GoalRowView* now = panel->row(QStringLiteral("g"));
            return now && !now->renameField() && storedGoal(QStringLiteral("g"))->description == title;
        });
    };

    renameTo(QStringLiteral("Paint 3 rooms"));
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    ASSERT_TRUE(renameEnded(QStringLiteral("Paint 3 rooms")));
    QTest::qWait(1);
    EXPECT_EQ(QApplication::focusWidget(), other) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " " << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "");
    QTest::keyClicks(QApplication::focusWidget(), "Buy paint");
    EXPECT_EQ(other->text(), QStringLiteral("Buy paint")) << "the typing landed in the field clicked";

    // A change that lands between the click and the field's own save (a
    // pull, say) rebuilds the rows first: the rename is saved all the same
    // and the keyboard stays in the field clicked.
    other->clear();
    renameTo(QStringLiteral("Paint 5 rooms"));
    Q_EMIT state->goalStore().goalsChanged();
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    ASSERT_TRUE(renameEnded(QStringLiteral("Paint 5 rooms")));
    EXPECT_EQ(QApplication::focusWidget(), other);

    renameTo(QStringLiteral("Paint 4 rooms"));
    QTest::keyClick(panel->row(QStringLiteral("g"))->renameField(), Qt::Key_Return);
    ASSERT_TRUE(renameEnded(QStringLiteral("Paint 4 rooms")));
    EXPECT_TRUE(until([&] { return QApplication::focusWidget() == panel->row(QStringLiteral("g")); }))
        << "Return leaves the keyboard on the row";
}

// A click on a part of the window that takes no keyboard ends a rename or a
// new goal as a click into another field does: the draft is saved once and
// the keys typed next stay out of it.
TEST_F(GoalsPanel, AClickOnEmptySpaceEndsARenameOrANewGoalAndTheNextKeysStayOut)
{
    insert(yearGoal("g", "Read 12 books this year"));
    // A click anywhere in the panel gives it the keyboard; the strip above
    // it takes none.
    QWidget host;
    QWidget* strip = blankStrip(&host);
    GoalsPanelView* panel = showBelow(host, strip);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_TRUE(until([&] { return panel->viewModel().hasAnswered() && panel->row(QStringLiteral("g")); }));
    state->db().dbWriter().write([](Database& db) { recordStoredTexts(db); });
    const auto stored = [&] { return state->db().dbWriter().read([](Database& db) { return storedTexts(db); }); };

    struct Case {
        const char* name;
        bool adds;
        Qt::MouseButton button;
        QString typed;
    };
    const std::vector<Case> cases{
        {"a rename, then a click", false, Qt::LeftButton, QStringLiteral("Read 20 books")},
        {"a rename, then a click of the other button", false, Qt::RightButton, QStringLiteral("Read 30 books")},
        {"a new goal, then a click", true, Qt::LeftButton, QStringLiteral("Run 5 races")},
        {"a new goal, then a click of the other button", true, Qt::RightButton, QStringLiteral("Run 6 races")},
    };
    QStringList expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* field = nullptr;
        if (c.adds) {
            ASSERT_TRUE(panel->addGoalButton());
            QTest::mouseClick(panel->addGoalButton(), Qt::LeftButton);
            ASSERT_TRUE(until([&] { return panel->addGoalField() && panel->addGoalField()->hasFocus(); }));
            field = panel->addGoalField();
        } else {
            QTest::mouseClick(panel->row(QStringLiteral("g"))->titleButton(), Qt::LeftButton);
            ASSERT_TRUE(until([&] {
                GoalRowView* now = panel->row(QStringLiteral("g"));
                return now && now->renameField() && now->renameField()->hasFocus();
            }));
            field = panel->row(QStringLiteral("g"))->renameField();
            field->selectAll();
        }
        typeOnTheDisplay(c.typed);
        ASSERT_TRUE(takesNoKeyboard(strip));
        QTest::mouseClick(strip, c.button, {}, strip->rect().center());
        typeOnTheDisplay(QStringLiteral("xyz"));
        expected << (c.adds ? QStringLiteral("new goal: ") : QStringLiteral("goal: ")) + c.typed;
        EXPECT_TRUE(until([&] { return stored() == expected; })) << stored().join(u'|').toStdString();
        ASSERT_TRUE(until([&] {
            return !panel->addGoalField() && panel->row(QStringLiteral("g")) && !panel->row(QStringLiteral("g"))->renameField();
        })) << "the field stayed open, the keyboard is with " << keyboardHolder();
        processEventsUntil([] { return false; }, 50);
        EXPECT_EQ(stored(), expected) << "saved again, or with the keys typed after the click";
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "the keys went to " << keyboardHolder();
    }
}

// The list draws no ground of its own (no grey band between the header and
// the footer), in either scheme.
TEST_F(GoalsPanel, TheListDrawsNoGroundOfItsOwn)
{
    insertFullYear();
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Light ? "light" : "dark");
        design.context.setScheme(scheme);
        const auto panel = open();
        auto* scroll = panel->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll && scroll->widget());
        QImage drawn(panel->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        panel->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // Below the last row, in the list's bottom margin.
        const QPoint empty = scroll->widget()->mapTo(panel.get(), QPoint(scroll->widget()->width() / 2, scroll->widget()->height() - 4));
        EXPECT_EQ(drawn.pixelColor(empty).alpha(), 0) << "the list filled its ground: " << drawn.pixelColor(empty).name().toStdString();
    }
}

TEST_F(GoalsPanel, TheMenusOfOpenAndClosedGoals)
{
    insertFullYear();
    const auto panel = open();
    std::unique_ptr<QMenu> menu(panel->row(QStringLiteral("open"))->buildMenu(nullptr));
    EXPECT_EQ(items(menu.get()), (QStringList{"Rename", "Focus", "Pillar", "-", "Done", "Drop", "Move to Later", "-", "Delete…"}));
    // Delete… in the danger colour, as the task menus draw theirs.
    for (QAction* action : menu->actions())
        EXPECT_EQ(action->property(menus::MenuItems::destructiveProperty).toBool(), action->text() == "Delete…")
            << action->text().toStdString();
    trigger(menu.get(), QStringLiteral("Move to Later"));
    EXPECT_EQ(storedGoal(QStringLiteral("open"))->year, std::nullopt);

    ASSERT_TRUE(until([&] { return panel->closedLine() != nullptr; }));
    EXPECT_EQ(panel->closedLine()->accessibleName(), QStringLiteral("Closed, 1 goals"));
    // The title group is one heading element; each section opens with a heading.
    QStringList headings;
    for (QAccessibleInterface* node : accessibleNodes(panel.get()))
        if (node->role() == QAccessible::Heading)
            headings << node->text(QAccessible::Name) + (node->childCount() == 0 ? "" : " (with parts)");
    ASSERT_FALSE(headings.isEmpty());
    EXPECT_EQ(headings[0], QStringLiteral("Goals"));
    EXPECT_TRUE(headings.contains(QStringLiteral("Focus"))) << headings.join(" | ").toStdString();
    EXPECT_EQ(bridgedText(accessible(panel->closedLine())), QStringLiteral("Collapsed"));
    EXPECT_TRUE(accessible(panel->closedLine())->state().collapsed);
    QTest::mouseClick(panel->closedLine(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("done")) != nullptr; }));
    EXPECT_EQ(bridgedText(accessible(panel->closedLine())), QStringLiteral("Expanded"));
    EXPECT_TRUE(accessible(panel->closedLine())->state().expanded);
    EXPECT_TRUE(panel->closedLine()->accessibleDescription().isEmpty());
    GoalRowView* done = panel->row(QStringLiteral("done"));
    EXPECT_EQ(done->trailingText(), QStringLiteral("Done"));
    EXPECT_EQ(done->starButton(), nullptr);
    menu.reset(done->buildMenu(nullptr));
    EXPECT_EQ(items(menu.get()), (QStringList{"Reopen", "Pillar", "-", "Delete…"}));

    dialogs.confirms = false;
    trigger(menu.get(), QStringLiteral("Delete…"));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].title, QStringLiteral("Delete Goal?"));
    EXPECT_EQ(dialogs.asked[0].message, QStringLiteral("“Read 10 books” will be removed. Its tasks stay, without a goal."));
    EXPECT_EQ(dialogs.asked[0].button, QStringLiteral("Delete"));
    EXPECT_FALSE(storedGoal(QStringLiteral("done"))->deletedAt);
    dialogs.confirms = true;
    trigger(menu.get(), QStringLiteral("Delete…"));
    EXPECT_TRUE(storedGoal(QStringLiteral("done"))->deletedAt);
    ASSERT_TRUE(until([&] { return panel->closedLine() == nullptr; }));
}

// Space on a collapsed section's line opens or folds it and keeps the
// keyboard on the line, read as it now stands, never on "Add a goal".
TEST_F(GoalsPanel, SpaceOnASectionsLineKeepsTheKeyboardThere)
{
    insertFullYear();
    const auto panel = open();
    ASSERT_TRUE(until([&] { return panel->laterLine() && panel->closedLine(); }));
    const auto readFocus = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    };
    const struct {
        QAbstractButton* (GoalsPanelView::*line)() const;
        const char* name;
        bool expanded;
    } cases[] = {
        {&GoalsPanelView::closedLine, "Closed, 1 goals", true},
        {&GoalsPanelView::closedLine, "Closed, 1 goals", false},
        {&GoalsPanelView::laterLine, "Later, 1 goals", true},
        {&GoalsPanelView::laterLine, "Later, 1 goals", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.name) + (test.expanded ? ", opened" : ", folded"));
        QAbstractButton* line = (panel.get()->*test.line)();
        ASSERT_TRUE(line);
        line->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), line);
        keyOn(line, Qt::Key_Space);
        ASSERT_TRUE(until([&] {
            QAbstractButton* now = (panel.get()->*test.line)();
            return now && accessible(now)->state().expanded == test.expanded;
        }));
        design::test::spin(20);
        QAccessibleInterface* focused = readFocus();
        ASSERT_TRUE(focused) << "the keyboard is nowhere";
        EXPECT_EQ(focused->text(QAccessible::Name), QString::fromLatin1(test.name));
        EXPECT_EQ(focused->state().expanded, test.expanded);
        EXPECT_EQ(focused->object(), (panel.get()->*test.line)());
    }
}

// Opening the Later line turns its chevron a quarter and lays the old
// picture of what lay below it over the new rows, both on the normal
// animation; with motion reduced both happen at once.
TEST_F(GoalsPanel, ALaterLineTurnsItsChevron)
{
    insertFullYear();
    const auto panel = open();
    QTest::mouseClick(panel->laterLine(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("later")) != nullptr; }));
    EXPECT_FALSE(panel->chevronTurn()) << "motion reduced: at once";
    EXPECT_FALSE(panel->rowsCrossfade());
    // A later goal is drawn as an open one: its pillar's name at its end,
    // no week dots.
    {
        GoalRowView* later = panel->row(QStringLiteral("later"));
        const QString pillar = state->sidebarVM().folders().front().name;
        EXPECT_TRUE(design::test::drawnTexts(later).contains(pillar)) << design::test::drawnTexts(later).join(" | ").toStdString();
        EXPECT_FALSE(later->findChild<goals::GoalWeekDotsView*>());
    }
    QTest::mouseClick(panel->laterLine(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("later")) == nullptr; }));

    design.reduceMotion = false;
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening" : "folding");
        QTest::mouseClick(panel->laterLine(), Qt::LeftButton);
        ASSERT_TRUE(until([&] { return (panel->row(QStringLiteral("later")) != nullptr) == opening; }));
        QPointer<QVariantAnimation> turn = panel->chevronTurn();
        ASSERT_TRUE(turn);
        EXPECT_EQ(turn->startValue().toDouble(), opening ? 0.0 : 90.0);
        EXPECT_EQ(turn->endValue().toDouble(), opening ? 90.0 : 0.0);
        EXPECT_EQ(turn->easingCurve().type(), QEasingCurve::InOutQuad);
        QPointer<QWidget> picture = panel->rowsCrossfade();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(picture->isVisible());
        int steps = 0;
        QObject::connect(turn, &QVariantAnimation::valueChanged, panel.get(), [&steps] { ++steps; });
        ASSERT_TRUE(until([&] { return (!turn || turn->state() != QAbstractAnimation::Running) && !picture; }));
        // 150 ms in frames of 16 ms, counted from the first frame seen.
        EXPECT_GE(steps, 150 / FrameAnimationDriver::frameMilliseconds - 3);
        EXPECT_LE(steps, 150 / FrameAnimationDriver::frameMilliseconds + 2);
        EXPECT_EQ(bridgedText(accessible(panel->laterLine())),
            opening ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    }
}

TEST_F(GoalsPanel, UpAndDownWalkTheListedRowsOnly)
{
    insertFullYear();
    const auto panel = open();
    EXPECT_EQ(panel->keyOrder(), (QStringList{"f1", "f2", "f3", "open"}));
    // The rows' content stands 16 in from the panel's edge.
    EXPECT_EQ(panel->row(QStringLiteral("f1"))->starButton()->mapTo(panel.get(), QPoint(0, 0)).x(), 16);
    // From the first row down, and no further up than it.
    panel->row(QStringLiteral("f1"))->setFocus();
    keyOn(panel->row(QStringLiteral("f1")), Qt::Key_Up);
    EXPECT_TRUE(panel->row(QStringLiteral("f1"))->hasFocus());
    keyOn(panel->row(QStringLiteral("f1")), Qt::Key_Down);
    EXPECT_TRUE(panel->row(QStringLiteral("f2"))->hasFocus());
    panel->row(QStringLiteral("f3"))->setFocus();
    EXPECT_TRUE(state->sidebar().isGoalRowKeyFocused());
    keyOn(panel->row(QStringLiteral("f3")), Qt::Key_Down);
    EXPECT_TRUE(panel->row(QStringLiteral("open"))->hasFocus());
    keyOn(panel->row(QStringLiteral("open")), Qt::Key_Down);
    EXPECT_TRUE(panel->row(QStringLiteral("open"))->hasFocus()) << "Later is collapsed";

    QTest::mouseClick(panel->laterLine(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("later")) != nullptr; }));
    panel->row(QStringLiteral("open"))->setFocus();
    keyOn(panel->row(QStringLiteral("open")), Qt::Key_Down);
    EXPECT_TRUE(panel->row(QStringLiteral("later"))->hasFocus());
    keyOn(panel->row(QStringLiteral("later")), Qt::Key_Up);
    keyOn(panel->row(QStringLiteral("open")), Qt::Key_Up);
    EXPECT_TRUE(panel->row(QStringLiteral("f3"))->hasFocus());

    // Return renames an open goal.
    keyOn(panel->row(QStringLiteral("f3")), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("f3"))->renameField() != nullptr; }));
    panel->hide();
    EXPECT_FALSE(state->sidebar().isGoalRowKeyFocused());
}

// A focus goal that has not moved for a week or more says since when, under
// its title; one that moved less than a week ago, and any goal out of focus,
// says nothing.
TEST_F(GoalsPanel, AFocusGoalStillForAWeekSaysWhenItLastMoved)
{
    const auto linked = [](const QString& id, const QString& goalId, const QDateTime& at) {
        WendrilTask done = completed(task(id, QStringLiteral("Step ") + id), at);
        done.goalId = goalId;
        return done;
    };
    insert(yearGoal("six", "Run a marathon", true, 1), yearGoal("seven", "Read 12 books", true, 2),
        yearGoal("open", "Paint the house", false, 3), linked("t6", "six", utc(2026, 3, 4, 10, 0, 0)),
        linked("t7", "seven", utc(2026, 3, 3, 10, 0, 0)), linked("t0", "open", utc(2026, 2, 1, 10, 0, 0)));
    const auto panel = open();
    const struct {
        const char* goal;
        QString line;
    } cases[] = {
        {"six", QString()},
        {"seven", QStringLiteral("last moved 7 days ago")},
        {"open", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goal);
        GoalRowView* row = panel->row(QString::fromLatin1(c.goal));
        ASSERT_TRUE(row);
        QStringList lines = design::test::drawnTexts(row).filter(QStringLiteral("last moved"));
        EXPECT_EQ(lines, c.line.isEmpty() ? QStringList() : QStringList{c.line});
    }
}

// Tab from "Close Goals" reaches the first goal's row: the list's scroll
// area is no stop of its own, and every stop is named.
TEST_F(GoalsPanel, TabGoesFromTheCloseButtonToTheFirstGoalsRow)
{
    insertFullYear();
    const auto panel = open();
    ASSERT_TRUE(panel->row(QStringLiteral("f1")));
    panel->closeButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(panel->closeButton()->hasFocus());
    keyOn(panel->closeButton(), Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QAccessibleInterface* node = focusedObject(focus);
    ASSERT_TRUE(node);
    EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focus)) << "the scroll area took the keyboard";
    EXPECT_FALSE(node->text(QAccessible::Name).isEmpty()) << focus->metaObject()->className();
    const GoalRowView* first = panel->row(QStringLiteral("f1"));
    EXPECT_TRUE(focus == first || first->isAncestorOf(focus)) << "the keyboard is on " << node->text(QAccessible::Name).toStdString();
}

// A goal's row, as a screen reader hears the keyboard come to it: an item
// of the panel's list by its title, focused; the row being renamed is only
// the place of its field, which is heard with nothing of the row before it.
TEST_F(GoalsPanel, AGoalRowIsHeardAsAnItemOfTheListWithItsFocus)
{
    insertFullYear();
    const auto panel = open();
    ASSERT_TRUE(panel->row(QStringLiteral("f1")));
    panel->closeButton()->setFocus(Qt::TabFocusReason);
    wendril::test::AccessibleEventLog events;
    keyOn(panel->closeButton(), Qt::Key_Tab);
    keyOn(QApplication::focusWidget(), Qt::Key_Down);
    const std::optional<wendril::test::AccessibleEventLog::Entry> focus = events.lastFocus();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->name, "Ship 4 releases");
    EXPECT_EQ(focus->role, QAccessible::ListItem);
    EXPECT_TRUE(focus->focusedState);

    keyOn(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(until([&] {
        GoalRowView* row = panel->row(QStringLiteral("f2"));
        return row && row->renameField() && row->renameField()->hasFocus();
    }));
    const std::optional<wendril::test::AccessibleEventLog::Entry> field = events.lastFocus();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->name, "Goal title");
    // What a screen reader says of where the field stands: nothing of a
    // control around it.
    EXPECT_EQ(controlsAround(qobject_cast<QWidget*>(field->object.data())), QStringList());
}

TEST_F(GoalsPanel, TheFooterSaysWhenTheReviewIsAndStartsIt)
{
    insert(yearGoal("g", "Paint 3 rooms"));
    const auto panel = open();
    EXPECT_EQ(panel->footerText(), QStringLiteral("Next review 1 August · "));
    preferences.setValue(GoalReviewSchedule::secondDateKey, QStringLiteral("03-01"));
    state->reviews().goalReviewStore().refresh();
    ASSERT_TRUE(until([&] { return panel->footerText() == QStringLiteral("Goal review is open · "); }));
    QTest::mouseClick(panel->startReviewButton(), Qt::LeftButton);
    ASSERT_TRUE(state->reviews().goalReview());
    const GoalReviewViewModel* review = state->reviews().goalReview();
    QTest::mouseClick(panel->startReviewButton(), Qt::LeftButton);
    EXPECT_EQ(state->reviews().goalReview(), review) << "one review at a time";
}

// A goal row's pillar name, and a closed goal's "Done" or "Dropped", stand on
// the first baseline of the title beside them, also when the title wraps.
TEST(GoalRow, TheTrailingTextSitsOnTheTitlesFirstBaseline)
{
    design::test::Design design;
    const auto baseline = [](const design::ElidedLabel* label, const QWidget* row) {
        // As the label draws it: one line centred in its height, several
        // from its top.
        const QFontMetricsF metrics(label->font());
        const bool oneLine = label->shownLines().size() == 1;
        return label->mapTo(row, QPoint(0, 0)).y() + (oneLine ? (label->height() - metrics.height()) / 2 : 0)
            + metrics.ascent();
    };
    struct Case {
        GoalStatus status;
        const char* title;
        const char* trailing;
    };
    for (const Case& c : {Case{GoalStatus::Open, "Run a marathon", "Health"},
             Case{GoalStatus::Open, "Run a marathon in under four hours after a winter of early training", "Health"},
             Case{GoalStatus::Done, "Read 12 books", "Done"}, Case{GoalStatus::Dropped, "Learn Spanish", "Dropped"}}) {
        SCOPED_TRACE(c.title);
        GoalRowView::Input input;
        input.goal = goal(QStringLiteral("g"), c.status);
        input.goal.description = QString::fromUtf8(c.title);
        input.style = c.status == GoalStatus::Open ? GoalRowView::Style::Open : GoalRowView::Style::Closed;
        if (c.status == GoalStatus::Open)
            input.pillarName = QStringLiteral("Health");
        GoalRowView row(design.context, input);
        row.resize(320, row.heightForWidth(320) > 0 ? row.heightForWidth(320) : row.sizeHint().height());
        row.show();
        design::test::spin(10);
        const design::ElidedLabel* title = nullptr;
        const design::ElidedLabel* trailing = nullptr;
        for (const design::ElidedLabel* label : row.findChildren<design::ElidedLabel*>()) {
            if (label->text() == input.goal.description)
                title = label;
            if (label->text() == QString::fromUtf8(c.trailing))
                trailing = label;
        }
        ASSERT_TRUE(title && trailing);
        EXPECT_NEAR(baseline(trailing, &row), baseline(title, &row), 1);
    }
}

// A done or dropped goal's title is drawn in the tertiary ink, an open one's
// in the primary: read from the darkest pixel of the title as drawn.
TEST(GoalRow, AClosedGoalsTitleIsDrawnInTheTertiaryInk)
{
    design::test::Design design;
    const ThemePalette& palette = design.context.palette();
    for (const GoalStatus status : {GoalStatus::Open, GoalStatus::Done, GoalStatus::Dropped}) {
        SCOPED_TRACE(int(status));
        GoalRowView::Input input;
        input.goal = goal(QStringLiteral("g"), status);
        input.goal.description = QStringLiteral("Read 12 books");
        input.style = status == GoalStatus::Open ? GoalRowView::Style::Open : GoalRowView::Style::Closed;
        GoalRowView row(design.context, input);
        row.resize(320, row.sizeHint().height());
        row.show();
        design::test::spin(10);
        design::ElidedLabel* title = nullptr;
        for (design::ElidedLabel* label : row.findChildren<design::ElidedLabel*>()) {
            if (label->text() == input.goal.description)
                title = label;
        }
        ASSERT_TRUE(title);
        const QColor ink = over(
            design.context.color(status == GoalStatus::Open ? palette.textPrimary : palette.textTertiary), Qt::white);
        EXPECT_NEAR(darkestLightness(drawnOver(title, Qt::white)), ink.lightness(), 12);
    }
}

TEST(GoalWeekDots, TheTooltipNamesWhatMovedTheGoal)
{
    design::test::Design design;
    std::vector<GoalDot> dots;
    for (int day = 4; day <= 10; ++day)
        dots.push_back({QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0')), day == 10, {}});
    dots.front().taskTitles = {QStringLiteral("Run 5 km")};
    dots.back().taskTitles = {QStringLiteral("Stretch"), QStringLiteral("Swim")};
    goals::GoalWeekDotsView view(design.context, dots, QStringLiteral("Get fit"));
    EXPECT_EQ(view.toolTip(), QStringLiteral("Wed 4 Mar: Run 5 km\nToday: Stretch, Swim"));
    EXPECT_EQ(accessible(&view)->text(QAccessible::Name), QStringLiteral("Last 7 days for Get fit"));
    // The summary is the strip's value, not its description.
    EXPECT_EQ(bridgedText(accessible(&view)), view.toolTip());
    EXPECT_TRUE(accessible(&view)->text(QAccessible::Description).isEmpty());
    EXPECT_EQ(view.sizeHint(), QSize(7 * 5 + 6 * 4, 13));

    goals::GoalWeekDotsView quiet(design.context, {}, QStringLiteral("Get fit"), std::nullopt, QStringLiteral("Get fit"));
    EXPECT_EQ(quiet.toolTip(), QStringLiteral("Nothing finished in the last 7 days"));
    EXPECT_EQ(quiet.accessibleName(), QStringLiteral("Get fit"));

    // A day something was finished is a filled dot, any other a ring; a day
    // that is not counted leaves its place empty, filled or not, and the
    // others keep theirs.
    goals::GoalWeekDotsView blanked(design.context, dots, QStringLiteral("Get fit"), std::nullopt, std::nullopt,
        {QStringLiteral("2026-03-10"), QStringLiteral("2026-03-05")});
    blanked.resize(blanked.sizeHint());
    const QColor ground = design.context.color(design.context.palette().bgPrimary);
    const QImage drawn = drawnOver(&blanked, ground);
    enum Look { Filled, Ring, Blank };
    const Look looks[] = {Filled, Blank, Ring, Ring, Ring, Ring, Blank};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // The pixel at the dot's middle, and one on its rim.
        const QPoint centre(int(blanked.dotCentre(i).x()), int(blanked.dotCentre(i).y()));
        const bool inkAtCentre = distance(drawn.pixelColor(centre), ground) > 60;
        const bool inkAtEdge = distance(drawn.pixelColor(centre - QPoint(2, 0)), ground) > 30;
        EXPECT_EQ(inkAtCentre, looks[i] == Filled);
        EXPECT_EQ(inkAtEdge, looks[i] != Blank);
    }
}


// The panel's fixed texts, each read as it is drawn: with no goal yet, and
// with goals in both sections.
TEST_F(GoalsPanel, TheFixedTextsAreDrawnAsWritten)
{
    struct Case {
        const char* state;
        bool goals;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"no goal yet", false, {"Goals", "No goals yet", "Add a goal"}},
        {"goals in both sections", true,
            {"Goals", "FOCUS", "ALSO THIS YEAR", "Add a goal", "Next review 1 August · ", "Start review"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.goals)
            insert(yearGoal("f1", "Run a marathon", true, 1), yearGoal("open", "Paint the house", false, 2));
        const auto panel = open();
        if (c.goals) {
            ASSERT_TRUE(until([&] { return panel->rows().size() == 2; }));
        }
        const QStringList drawn = design::test::drawnTexts(panel.get());
        for (const char* text : c.texts)
            EXPECT_TRUE(drawn.contains(QString::fromUtf8(text))) << text << " in " << drawn.join(" | ").toStdString();
    }
}

// Every item of an open goal's menu, the menu opened by a right-click on the
// row and the item clicked where it is drawn, on a goal of its own: what
// each does to the goal.
// Every item of a goal's menu, each clicked on a goal of its own made by
// `make` (its number, its pillar), its row shown after a click on `line`
// when it sits in a folded section; the goal's own pillar chosen on a goal
// filed elsewhere.
void GoalsPanel::clickEveryItemOfAGoalsMenu(
    const std::function<Goal(int n)>& make, QAbstractButton* (GoalsPanelView::*line)() const)
{
    AppState& state = *this->state;
    const QString home = state.sidebarVM().folders().front().id;
    const auto pillarNamed = [&](const QString& name) -> std::optional<QString> {
        for (const Folder& folder : state.sidebarVM().folders())
            if (folder.name == name)
                return folder.id;
        return std::nullopt;
    };
    const auto made = [&](int n, std::optional<QString> pillar) {
        Goal g = make(n);
        g.folderId = pillar;
        insert(g);
        return g.id;
    };
    const auto panel = open();
    const auto opened = [&](const QString& id) -> QMenu* {
        if (line) {
            // The folded section opened by a click on its line.
            if (!until([&] { return (panel.get()->*line)() != nullptr; }))
                return nullptr;
            QAbstractButton* folded = (panel.get()->*line)();
            if (!QAccessible::queryAccessibleInterface(folded)->state().expanded)
                QTest::mouseClick(folded, Qt::LeftButton);
        }
        if (!until([&] { return panel->row(id) != nullptr && panel->row(id)->isVisible(); }))
            return nullptr;
        menuclicks::rightClick(panel->row(id));
        return until([] { return menuclicks::openMenu() != nullptr; }) ? menuclicks::openMenu() : nullptr;
    };
    int n = 0;
    QMenu* first = opened(made(++n, home));
    ASSERT_TRUE(first);
    const QStringList paths = menuclicks::enabledItemPaths(first);
    first->close();
    ASSERT_TRUE(paths.contains(QStringLiteral("Delete…"))) << paths.join(" | ").toStdString();

    menuclicks::EveryItem every(QStringLiteral("goalRowMenu"));
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString id = made(++n, home);
        const auto goal = [this, id] { return storedGoal(id); };
        std::function<bool()> done;
        const QStringList steps = path.split(menuclicks::step);
        if (path == QStringLiteral("Rename"))
            done = [&] { return panel->row(id) && panel->row(id)->renameField(); };
        else if (path == QStringLiteral("Focus"))
            done = [&] { return goal() && goal()->isFocus; };
        else if (path == QStringLiteral("Done"))
            done = [&] { return goal() && goal()->status == GoalStatus::Done; };
        else if (path == QStringLiteral("Drop"))
            done = [&] { return goal() && goal()->status == GoalStatus::Dropped; };
        else if (path == QStringLiteral("Reopen"))
            done = [&] { return goal() && goal()->status == GoalStatus::Open; };
        else if (path == QStringLiteral("Move to Later"))
            done = [&] { return goal() && !goal()->year; };
        else if (path == QStringLiteral("Move to this year"))
            done = [&] { return goal() && goal()->year == panel->viewModel().currentYear(); };
        else if (path == QStringLiteral("Delete…"))
            done = [&] { return !goal() || goal()->isTombstoned(); };
        else if (steps.front() == QStringLiteral("Pillar")) {
            const std::optional<QString> target = pillarNamed(steps.back());
            ASSERT_TRUE(target || steps.back() == QStringLiteral("No pillar")) << "a pillar of that name";
            if (target == home)
                continue;  // where it is already
            done = [&, target] { return goal() && goal()->folderId == target; };
        }
        ASSERT_TRUE(done) << "an item no case knows";
        ASSERT_FALSE(done()) << "done before the click";
        QMenu* menu = opened(id);
        ASSERT_TRUE(every.choose(menu, path));
        EXPECT_TRUE(until(done));
        EXPECT_TRUE(until([] { return !menuclicks::openMenu(); })) << "the menus close";
    }
    const QString own = QStringLiteral("Pillar") + menuclicks::step + state.sidebarVM().folders().front().name;
    const QString id = made(++n, std::nullopt);
    ASSERT_TRUE(every.choose(opened(id), own));
    EXPECT_TRUE(until([&] { return storedGoal(id) && storedGoal(id)->folderId == home; }));
}

TEST_F(GoalsPanel, EveryItemOfAnOpenGoalsMenuClickedDoesWhatItSays)
{
    clickEveryItemOfAGoalsMenu([](int n) {
        return yearGoal(QStringLiteral("g-%1").arg(n), QStringLiteral("Goal %1").arg(n), false, n);
    });
}

// A goal for later offers "Move to this year"; a done or dropped goal
// offers "Reopen" in place of the open goal's ways out.
TEST_F(GoalsPanel, EveryItemOfALaterAndOfAClosedGoalsMenuClickedDoesWhatItSays)
{
    struct Form {
        const char* name;
        std::optional<GoalStatus> closed;
    };
    for (const Form form : {Form{"later", std::nullopt}, Form{"done", GoalStatus::Done}, Form{"dropped", GoalStatus::Dropped}}) {
        SCOPED_TRACE(form.name);
        clickEveryItemOfAGoalsMenu(
            [&](int n) {
                Goal g = form.closed ? yearGoal(QStringLiteral("%1-%2").arg(form.name).arg(n), QStringLiteral("Goal %1").arg(n))
                                     : goal(QStringLiteral("%1-%2").arg(form.name).arg(n));
                if (form.closed)
                    g.status = *form.closed;
                else
                    g.description = QStringLiteral("Goal %1").arg(n);
                return g;
            },
            form.closed ? &GoalsPanelView::closedLine : &GoalsPanelView::laterLine);
        if (HasFatalFailure())
            return;
    }
}


// "Add a goal" is reached by Tab and ringed, Return opens its field; once the
// goal is added, and once a goal is marked done from its menu by the keys,
// the keyboard stays on a control of the panel, ringed, never on the panel
// itself.
TEST_F(GoalsPanel, TheKeyboardIsRingedOnAddAGoalAndStaysInThePanelAfterAnAddOrADone)
{
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        design::SurfaceScheme surfaces(design.context);
        state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM goal")); });
        insert(yearGoal("f1", "Run a marathon", true, 1), yearGoal("open", "Paint the house", false, 2));
        const auto panel = open();
        ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("open")) && panel->addGoalButton(); }));
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        const auto ringedNow = [&](QWidget* control, const QImage& without) {
            design::test::spin(10);
            return ringSides(pictureAround(control), without, accent) == 4;
        };

        QAbstractButton* add = panel->addGoalButton();
        const QImage plain = pictureAround(add);
        panel->row(QStringLiteral("open"))->setFocus(Qt::TabFocusReason);
        for (int step = 0; step < 6 && !add->hasFocus(); ++step)
            keyOn(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(add->hasFocus()) << QApplication::focusWidget()->metaObject()->className();
        EXPECT_TRUE(ringedNow(add, plain)) << "no ring round Add a goal";

        keyOn(add, Qt::Key_Return);
        ASSERT_TRUE(until([&] { return panel->addGoalField() && panel->addGoalField()->hasFocus(); }))
            << "Return did not open the field";
        QTest::keyClicks(panel->addGoalField(), QStringLiteral("Learn to sail"));
        keyOn(panel->addGoalField(), Qt::Key_Return);
        ASSERT_TRUE(until([&] {
            return std::any_of(state->goalStore().goals().begin(), state->goalStore().goals().end(),
                       [](const Goal& g) { return g.description == QLatin1String("Learn to sail"); })
                && panel->addGoalButton() && !panel->addGoalField();
        }));
        design::test::spin(20);
        QWidget* landed = QApplication::focusWidget();
        ASSERT_TRUE(landed) << "popup " << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none")
                            << " active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                            << " panel focus " << (panel->focusWidget() ? panel->focusWidget()->metaObject()->className() : "none");
        EXPECT_NE(landed, panel.get()) << "the keyboard went to the panel's frame after the add";
        EXPECT_EQ(landed, panel->addGoalButton());

        // Marked done from its menu, by the keys: the keyboard goes to the
        // row that now stands where it stood.
        GoalRowView* painting = panel->row(QStringLiteral("open"));
        ASSERT_TRUE(painting);
        painting->setFocus(Qt::TabFocusReason);
        // The Menu key, as the display hands it on: a context menu asked for
        // by the keyboard, to the widget that has it.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, painting->rect().center(),
            painting->mapToGlobal(painting->rect().center()));
        QApplication::sendEvent(QApplication::focusWidget(), &menuKey);
        ASSERT_TRUE(until([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (int step = 0; step < 10 && !(menu->activeAction() && menu->activeAction()->text() == QLatin1String("Done")); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_TRUE(menu->activeAction());
        ASSERT_EQ(menu->activeAction()->text(), "Done");
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(until([&] { return storedGoal(QStringLiteral("open"))->status == GoalStatus::Done && !panel->row(QStringLiteral("open")); }));
        // The window comes forward again as the menu goes, as a desktop
        // gives it back.
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        design::test::spin(20);
        landed = QApplication::focusWidget();
        ASSERT_TRUE(landed) << "popup " << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none")
                            << " active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                            << " panel focus " << (panel->focusWidget() ? panel->focusWidget()->metaObject()->className() : "none");
        EXPECT_NE(landed, panel.get()) << "the keyboard went to the panel's frame after Done";
        auto* row = qobject_cast<GoalRowView*>(landed);
        ASSERT_TRUE(row) << landed->metaObject()->className();
        EXPECT_EQ(row->goal().description, "Learn to sail");
        const QImage rowPlain = [&] {
            keyOn(row, Qt::Key_Tab);
            const QImage picture = pictureAround(row);
            row->setFocus(Qt::BacktabFocusReason);
            return picture;
        }();
        EXPECT_TRUE(ringedNow(row, rowPlain)) << "no ring round the goal row";
    }
}

}  // namespace
}  // namespace wendril::test
