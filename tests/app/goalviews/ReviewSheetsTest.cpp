#include "goalviews/GoalReviewSheet.h"
#include "goalviews/WeeklyReviewSheet.h"
#include "window/GoalViewSources.h"

#include "app/design/ScreenshotPixels.h"
#include "app/design/DrawnTexts.h"
#include "app/design/FocusRings.h"
#include "design/Surfaces.h"
#include "app/goalviews/GoalsFixture.h"
#include "app/design/InPlaceEdits.h"
#include "app/menus/MenuClicks.h"
#include "assistant/SystemPromptCache.h"
#include "chrome/ToastViews.h"
#include "database/DatabaseManager.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/Tooltip.h"
#include "goals/GoalQueries.h"
#include "goals/HalfYearReview.h"
#include "models/AIMessage.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/ChipContextStore.h"
#include "planning/PastItsDay.h"
#include "reviews/WeekReview.h"
#include "reviews/WeekReviewSchedule.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/SessionStatus.h"
#include "state/DayChange.h"
#include "settings/GeneralSection.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/PemmoHooks.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/GoalReviewStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/WeeklyReviewViewModel.h"
#include "support/FrameAnimationDriver.h"
#include "support/AccessibleTree.h"
#include "window/DayPageSources.h"
#include "window/MainView.h"
#include "window/PanelCard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLayout>
#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <tuple>

namespace wendril::test {
namespace {

using goals::GoalReviewSheet;
using HalfYearReview::Choice;

class GoalReviewSheetTest : public GoalsFixture {
protected:
    void SetUp() override
    {
        GoalsFixture::SetUp();
        Goal someday = goal(QStringLiteral("someday"));
        someday.description = QStringLiteral("Sail the coast");
        insert(yearGoal("run", "Run a marathon", true, 1), yearGoal("read", "Read 12 books", false, 2), someday);
    }

    std::unique_ptr<GoalReviewSheet> start()
    {
        state->reviews().startGoalReview();
        EXPECT_TRUE(state->reviews().goalReview());
        auto sheet = std::make_unique<GoalReviewSheet>(
            state->reviews(), state->sidebarVM(), *state->reviews().goalReview(), design.context);
        sheet->show();
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        sheet->setFocus();
        QTest::qWait(1);
        return sheet;
    }
    static void press(QWidget* sheet, Qt::Key key)
    {
        QTest::keyClick(sheet, key);
        QTest::qWait(1);
    }
};

TEST_F(GoalReviewSheetTest, StepsKeepTheirAnswersAcrossClosingAndStartingAgain)
{
    auto sheet = start();
    EXPECT_EQ(sheet->counterText(), QStringLiteral("1 of 3"));
    EXPECT_EQ(sheet->stepTitleText(), QStringLiteral("What happened to each goal?"));
    EXPECT_EQ(sheet->hintText(), QString());
    EXPECT_EQ(sheet->leadingButton()->text(), QStringLiteral("Not this time"));
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Next"));
    ASSERT_EQ(sheet->choiceBars().size(), 3u);
    EXPECT_EQ(sheet->choiceBars()[2]->selection(), Choice::Later) << "no year and no star";
    EXPECT_EQ(sheet->choiceBars()[1]->button(Choice::Done)->accessibleName(), QStringLiteral("Done: Read 12 books"));
    // The selected choice reads as selected, the others do not.
    const auto selected = [&](Choice choice) {
        return QAccessible::queryAccessibleInterface(sheet->choiceBars()[2]->button(choice))->state().selected;
    };
    EXPECT_TRUE(selected(Choice::Later));
    EXPECT_FALSE(selected(Choice::Done));
    QTest::mouseClick(sheet->choiceBars()[1]->button(Choice::Done), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->choiceBars().size() == 3 && sheet->choiceBars()[1]->selection() == Choice::Done; }));

    press(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(sheet->counterText(), QStringLiteral("2 of 3"));
    EXPECT_EQ(sheet->hintText(), QStringLiteral("Star up to 3 to focus on."));
    EXPECT_EQ(sheet->leadingButton()->text(), QStringLiteral("Back"));
    ASSERT_TRUE(sheet->starButton(QStringLiteral("run")));
    EXPECT_TRUE(sheet->starButton(QStringLiteral("run"))->isChecked());
    EXPECT_EQ(sheet->starButton(QStringLiteral("read")), nullptr) << "a goal done is not offered";

    // A goal typed and not yet added joins when the sheet closes on Escape.
    QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->hasFocus(); }));
    EXPECT_FALSE(sheet->primaryButton()->isDefault()) << "Return belongs to the field";
    QTest::keyClicks(sheet->newGoalField(), QStringLiteral("Learn Spanish"));
    EXPECT_TRUE(sheet->titleHint()->isVisibleTo(sheet.get()));
    press(sheet->newGoalField(), Qt::Key_Escape);
    EXPECT_EQ(state->reviews().goalReview(), nullptr);
    EXPECT_FALSE(sheet->isVisible());

    sheet = start();
    EXPECT_EQ(sheet->counterText(), QStringLiteral("2 of 3"));
    ASSERT_EQ(state->reviews().goalReview()->newGoals.size(), 1u);
    const QString key = state->reviews().goalReview()->newGoals[0].key;
    EXPECT_TRUE(sheet->removeButton(key));
    EXPECT_EQ(state->reviews().goalReview()->choices.at(QStringLiteral("read")), Choice::Done);
    press(sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return sheet->nextStepFields().size() == 1; }));
    EXPECT_EQ(sheet->emptyLineText(), QString());
    press(sheet.get(), Qt::Key_Escape);
}

// The sheet's fixed texts on each of its three steps, each read as it is
// drawn, the steps walked by clicks on the trailing button.
TEST_F(GoalReviewSheetTest, TheFixedTextsAreDrawnAsWritten)
{
    auto sheet = start();
    struct Step {
        const char* state;
        std::vector<const char*> texts;
    };
    const Step steps[] = {
        {"outcomes", {"1 of 3", "What happened to each goal?", "Done", "Keep", "Later", "Drop", "Not this time", "Next"}},
        {"focus", {"2 of 3", "What is the next half for?", "Star up to 3 to focus on.", "Add a goal", "Back", "Next"}},
        {"next steps",
            {"3 of 3", "What is the next step for each focus goal?",
                "Each step becomes a task in Inbox, linked to its goal. Empty fields are skipped.", "Next step", "Back",
                "Finish"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.state);
        if (&step != &steps[0]) {
            QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
            QTest::qWait(1);
        }
        EXPECT_EQ(design::test::notDrawn(sheet.get(), step.texts), QString());
    }
}

// A next step's goal title is shown whole, on as many lines as it takes.
// The add-a-goal row's lines stand 2 apart: the hint under the field is not
// flush with it. The close button washes under the pointer.
TEST_F(GoalReviewSheetTest, TheAddRowsHintStandsTwoUnderTheFieldAndCloseWashes)
{
    const auto sheet = start();
    expectIconButtonWash(sheet->closeButton());
    sheet->setFocus();
    press(sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return sheet->addGoalButton() != nullptr; }));
    QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->hasFocus(); }));
    QTest::keyClicks(sheet->newGoalField(), QStringLiteral("Get fit"));
    QWidget* hint = sheet->titleHint();
    ASSERT_TRUE(hint && hint->isVisibleTo(sheet.get()));
    QWidget* line = sheet->newGoalField()->parentWidget();
    const int lineBottom = line->mapTo(sheet.get(), QPoint(0, line->height())).y();
    QWidget* text = hint->findChild<QWidget*>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->mapTo(sheet.get(), QPoint(0, 0)).y(), lineBottom + 2);
}

TEST_F(GoalReviewSheetTest, ANextStepsGoalTitleWrapsWhole)
{
    const QString title = QStringLiteral("Run a marathon in under four hours, training three mornings a week through "
                                         "the winter and two long runs a month in the spring");
    insert(yearGoal("run", title, true, 1));
    auto sheet = start();
    press(sheet.get(), Qt::Key_Return);
    press(sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return sheet->nextStepFields().size() == 1; }));
    auto* label = sheet->nextStepFields()[0]->parentWidget()->findChild<design::ElidedLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), title);
    const int twoLines = 2 * QFontMetrics(design::DSFont::smMedium()).lineSpacing();
    EXPECT_TRUE(until([&] { return label->height() >= twoLines; })) << label->height() << " high, " << label->width() << " wide";
    EXPECT_FALSE(label->isTruncated());
    press(sheet.get(), Qt::Key_Escape);
}

// The star-limit sentence fades in under the list when a star is refused,
// and fades out where it stood once a star is taken away, each over the
// normal animation.
TEST_F(GoalReviewSheetTest, TheStarLimitLineFades)
{
    auto sheet = start();
    press(sheet.get(), Qt::Key_Return);
    for (const char* title : {"Learn Spanish", "Write a novel"}) {
        if (!sheet->newGoalField()) {
            QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
            ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->hasFocus(); }));
        }
        QTest::keyClicks(sheet->newGoalField(), QString::fromUtf8(title));
        QTest::keyClick(sheet->newGoalField(), Qt::Key_Return);
        ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->text().isEmpty(); }));
    }
    const QString first = state->reviews().goalReview()->newGoals.at(0).key;
    const QString second = state->reviews().goalReview()->newGoals.at(1).key;
    for (const QString& key : {QStringLiteral("read"), first}) {
        ASSERT_TRUE(until([&] { return sheet->starButton(key) != nullptr; }));
        QTest::mouseClick(sheet->starButton(key), Qt::LeftButton);
        QTest::qWait(1);
        // Read as selected (a chosen radio button, as a screen reader
        // speaks "selected"), never as a check box.
        ASSERT_TRUE(until([&] { return sheet->starButton(key) && accessible(sheet->starButton(key))->state().selected; }));
        EXPECT_EQ(accessible(sheet->starButton(key))->role(), QAccessible::RadioButton);
        EXPECT_TRUE(accessible(sheet->starButton(key))->state().checked);
    }
    ASSERT_EQ(state->reviews().goalReview()->starred.size(), 3u);

    design.reduceMotion = false;
    ASSERT_TRUE(until([&] { return sheet->starButton(second) != nullptr; }));
    QTest::mouseClick(sheet->starButton(second), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return !sheet->capReasonText().isEmpty(); }));
    QPointer<QVariantAnimation> fade = sheet->capReasonFade();
    ASSERT_TRUE(fade) << "the sentence fades in";
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    int steps = 0;
    QObject::connect(fade, &QVariantAnimation::valueChanged, sheet.get(), [&steps] { ++steps; });
    ASSERT_TRUE(until([&] { return !fade; }));
    // 150 ms in frames of 16 ms, counted from the first frame seen.
    EXPECT_GE(steps, 150 / FrameAnimationDriver::frameMilliseconds - 3);
    EXPECT_LE(steps, 150 / FrameAnimationDriver::frameMilliseconds + 2);

    QTest::mouseClick(sheet->starButton(first), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->capReasonText().isEmpty(); }));
    QPointer<QWidget> picture = sheet->capReasonCrossfade();
    ASSERT_TRUE(picture) << "the sentence fades out where it stood";
    EXPECT_TRUE(picture->isVisible());
    ASSERT_TRUE(until([&] { return !picture; }));
}

TEST_F(GoalReviewSheetTest, StarsStopAtThreeAndNextStepsBecomeLinkedTasks)
{
    auto sheet = start();
    press(sheet.get(), Qt::Key_Return);
    for (const char* title : {"Learn Spanish", "Write a novel", "Visit Kyoto"}) {
        if (!sheet->newGoalField()) {
            QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
            ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->hasFocus(); }));
        }
        QTest::keyClicks(sheet->newGoalField(), QString::fromUtf8(title));
        QTest::keyClick(sheet->newGoalField(), Qt::Key_Return);
        ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->text().isEmpty(); }));
    }
    ASSERT_EQ(state->reviews().goalReview()->newGoals.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const QString key = state->reviews().goalReview()->newGoals[size_t(i)].key;
        ASSERT_TRUE(until([&] { return sheet->starButton(key) != nullptr; }));
        QTest::mouseClick(sheet->starButton(key), Qt::LeftButton);
        QTest::qWait(1);
    }
    const QString limit = QStringLiteral("You already have 3 focus goals. Unstar one first.");
    EXPECT_EQ(sheet->capReasonText(), limit);
    EXPECT_EQ(state->reviews().goalReview()->starred.size(), 3u);
    EXPECT_EQ(sheet->starButton(QStringLiteral("read"))->property("tooltipLabel").toString(), limit);

    sheet->setFocus();
    press(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("Finish"));
    const std::vector<QLineEdit*> fields = sheet->nextStepFields();
    ASSERT_EQ(fields.size(), 3u);
    // A screen reader names each field after its own goal: the starred
    // existing goal first, then the new ones in the order they were added.
    const QStringList goals{"Run a marathon", "Learn Spanish", "Write a novel"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(fields[size_t(i)])->text(QAccessible::Name),
            QStringLiteral("Next step for ") + goals[i]);
    ASSERT_TRUE(until([&] { return sheet->nextStepFields().front()->hasFocus(); }));
    QTest::keyClicks(sheet->nextStepFields()[0], QStringLiteral("Book the first run"));
    QTest::keyClick(sheet->nextStepFields()[0], Qt::Key_Return);
    EXPECT_TRUE(sheet->nextStepFields()[1]->hasFocus());
    QTest::keyClick(sheet->nextStepFields()[1], Qt::Key_Return);
    QTest::keyClicks(sheet->nextStepFields()[2], QStringLiteral("   "));
    QTest::keyClick(sheet->nextStepFields()[2], Qt::Key_Return);

    EXPECT_EQ(state->reviews().goalReview(), nullptr) << "Return in the last field finishes";
    const auto linked = state->db().dbWriter().read([](Database& db) {
        return wendril::Records::fetchAll<WendrilTask>(db, QStringLiteral("WHERE title = 'Book the first run'"));
    });
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].goalId, QStringLiteral("run"));
    EXPECT_EQ(events("task_created").size(), 1);
}

TEST_F(GoalReviewSheetTest, AFinishThatFailsKeepsTheSheetAndItsAnswers)
{
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON goal_review BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    auto sheet = start();
    press(sheet.get(), Qt::Key_Return);
    press(sheet.get(), Qt::Key_Return);
    ASSERT_EQ(sheet->primaryButton()->text(), QStringLiteral("Finish"));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(toasts(), QStringList{"Couldn't save the review. Nothing was changed."});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(state->reviews().goalReview()->step(), GoalReviewViewModel::Step::NextSteps);
}

// The focus step's add row: Return on a blank title closes it; a goal typed
// with a pillar picked shows that pillar; a new goal's remove button takes it
// out; Back drops a title typed and not added. On the first step "Not this
// time" closes the review and forgets its answers.
TEST_F(GoalReviewSheetTest, NewGoalsComeAndGoAndBackAndNotThisTimeLeaveAsTheySay)
{
    ASSERT_FALSE(state->sidebarVM().folders().empty());
    const QString pillar = state->sidebarVM().folders().front().name;
    auto sheet = start();
    QTest::mouseClick(sheet->choiceBars()[1]->button(Choice::Done), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->choiceBars().size() == 3 && sheet->choiceBars()[1]->selection() == Choice::Done; }));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("2 of 3") && sheet->addGoalButton(); }));
    auto* review = state->reviews().goalReview();

    QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->hasFocus(); }));
    QTest::keyClicks(sheet->newGoalField(), QStringLiteral("   "));
    QTest::keyClick(sheet->newGoalField(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return sheet->addGoalButton() && !sheet->newGoalField(); }))
        << "a blank title closes the row, and only that; now on step " << sheet->counterText().toStdString();
    EXPECT_TRUE(review->newGoals.empty());
    EXPECT_EQ(sheet->counterText(), QStringLiteral("2 of 3")) << "the field's Return pressed Next too";

    QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->pillarMenu(); }));
    EXPECT_EQ(sheet->pillarMenu()->currentText(), QStringLiteral("No pillar"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->pillarMenu())->text(QAccessible::Name),
        QStringLiteral("Pillar for the new goal"));
    QTest::keyClick(sheet->pillarMenu(), Qt::Key_Down);
    EXPECT_EQ(sheet->pillarMenu()->currentText(), pillar);
    QTest::keyClicks(sheet->newGoalField(), QStringLiteral("Swim 20 km"));
    QTest::keyClick(sheet->newGoalField(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return review->newGoals.size() == 1 && sheet->removeButton(review->newGoals[0].key); }));
    EXPECT_EQ(review->newGoals[0].folderId, state->sidebarVM().folders().front().id);
    const QWidget* row = sheet->removeButton(review->newGoals[0].key)->parentWidget();
    EXPECT_TRUE(design::test::drawnTexts(row).contains(pillar)) << design::test::drawnTexts(row).join(" | ").toStdString();

    QTest::mouseClick(sheet->removeButton(review->newGoals[0].key), Qt::LeftButton);
    EXPECT_TRUE(until([&] { return review->newGoals.empty(); }));

    ASSERT_TRUE(until([&] { return sheet->newGoalField() != nullptr; }));
    QTest::keyClicks(sheet->newGoalField(), QStringLiteral("Learn Spanish"));
    QTest::mouseClick(sheet->leadingButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("1 of 3"); }));
    EXPECT_TRUE(review->newGoals.empty()) << "Back drops what was typed";

    ASSERT_EQ(sheet->leadingButton()->text(), QStringLiteral("Not this time"));
    QTest::mouseClick(sheet->leadingButton(), Qt::LeftButton);
    EXPECT_EQ(state->reviews().goalReview(), nullptr);
    EXPECT_TRUE(until([&] { return !sheet->isVisible(); }));
    sheet = start();
    EXPECT_EQ(sheet->counterText(), QStringLiteral("1 of 3"));
    ASSERT_EQ(sheet->choiceBars().size(), 3u);
    EXPECT_NE(sheet->choiceBars()[1]->selection(), Choice::Done) << "the answers went with the review";
    press(sheet.get(), Qt::Key_Escape);
}

// Next on the focus step, with a new goal typed and not yet added: the goal
// is added, and the next steps open with the keyboard in the first field, so
// that what the user types is a step, and a Return does not press Finish
// with every step empty.
TEST_F(GoalReviewSheetTest, NextWithATypedGoalOpensTheNextStepsInTheFirstField)
{
    const auto readName = [](QWidget* widget) {
        QAccessibleInterface* read = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return read ? read->text(QAccessible::Name) : QString();
    };
    for (const bool byKeys : {false, true}) {
        SCOPED_TRACE(byKeys ? "Tab to Next and Space" : "a click on Next");
        auto sheet = start();
        auto* review = state->reviews().goalReview();
        // The second time the review opens where the first one was closed.
        if (review->step() == GoalReviewViewModel::Step::Outcomes)
            QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        else
            review->setStep(GoalReviewViewModel::Step::Focus);
        ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("2 of 3") && sheet->addGoalButton(); }));
        const size_t goalsBefore = review->newGoals.size();
        QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
        ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->newGoalField()->hasFocus(); }));
        QTest::keyClicks(sheet->newGoalField(), QStringLiteral("Swim 20 km"));
        if (byKeys) {
            for (int step = 0; step < 20 && QApplication::focusWidget() != sheet->primaryButton(); ++step)
                QTest::keyClick(sheet->windowHandle(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), sheet->primaryButton());
            QTest::keyClick(sheet->windowHandle(), Qt::Key_Space);
        } else {
            QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        }
        ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("3 of 3"); }));
        EXPECT_EQ(review->newGoals.size(), goalsBefore + 1) << "the typed goal was not added";
        // Once the sheet has settled after the goal's change.
        EXPECT_TRUE(until([&] { return readName(QApplication::focusWidget()).startsWith(QStringLiteral("Next step for ")); }))
            << "the keyboard is on " << readName(QApplication::focusWidget()).toStdString();
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
        QWidget* field = QApplication::focusWidget();
        ASSERT_TRUE(readName(field).startsWith(QStringLiteral("Next step for "))) << readName(field).toStdString();
        auto* edit = qobject_cast<QLineEdit*>(field);
        ASSERT_TRUE(edit);
        // The second time the field holds the step of the first.
        const QString typed = edit->text() + QStringLiteral("Buy shoes");
        QTest::keyClicks(field, QStringLiteral("Buy shoes"));
        EXPECT_EQ(edit->text(), typed);
        EXPECT_TRUE(std::any_of(review->nextSteps.begin(), review->nextSteps.end(),
            [&](const auto& step) { return step.second == typed; }))
            << "the step typed is not the review's";
        press(sheet.get(), Qt::Key_Escape);
        ASSERT_TRUE(until([&] { return !sheet->isVisible(); }));
    }
}

// A screen reader reads the header top down: the counter, the review's
// title, the step's title, then the step's hint.
TEST_F(GoalReviewSheetTest, TheHeaderReadsCounterTitleStepTitleThenHint)
{
    auto sheet = start();
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("2 of 3"); }));
    ASSERT_FALSE(sheet->hintText().isEmpty());
    const QStringList read = accessibleNames(sheet.get());
    const qsizetype counter = read.indexOf(QStringLiteral("2 of 3"));
    const qsizetype title = read.indexOf(state->reviews().goalReview()->title());
    const qsizetype step = read.indexOf(sheet->stepTitleText());
    const qsizetype hint = read.indexOf(sheet->hintText());
    ASSERT_GE(counter, 0) << read.join(" | ").toStdString();
    EXPECT_LT(counter, title) << read.join(" | ").toStdString();
    EXPECT_LT(title, step) << read.join(" | ").toStdString();
    EXPECT_LT(step, hint) << read.join(" | ").toStdString();
    press(sheet.get(), Qt::Key_Escape);
}

// A pillar renamed while the review is open (here by another writer of the
// database, as the sync or the command-line server writes) shows its new
// name at once: in the focus row of a goal in it and in the new goal's
// pillar menu, which keeps its choice.
TEST_F(GoalReviewSheetTest, APillarRenamedWhileOpenShowsItsNewName)
{
    ASSERT_FALSE(state->sidebarVM().folders().empty());
    const Folder pillar = state->sidebarVM().folders().front();
    auto sheet = start();
    QTest::mouseClick(sheet->choiceBars()[1]->button(Choice::Done), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->choiceBars().size() == 3 && sheet->choiceBars()[1]->selection() == Choice::Done; }));
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("2 of 3") && sheet->addGoalButton(); }));
    auto* review = state->reviews().goalReview();
    QTest::mouseClick(sheet->addGoalButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->newGoalField() && sheet->pillarMenu(); }));
    QTest::keyClick(sheet->pillarMenu(), Qt::Key_Down);
    ASSERT_EQ(sheet->pillarMenu()->currentText(), pillar.name);
    QTest::keyClicks(sheet->newGoalField(), QStringLiteral("Swim 20 km"));
    QTest::keyClick(sheet->newGoalField(), Qt::Key_Return);
    ASSERT_TRUE(until([&] { return review->newGoals.size() == 1 && sheet->removeButton(review->newGoals[0].key); }));
    // The add row stays open for the next goal, its menu on the same pillar.
    ASSERT_TRUE(until([&] { return sheet->pillarMenu() != nullptr && sheet->newGoalField(); }));
    ASSERT_EQ(sheet->pillarMenu()->currentText(), pillar.name);
    QTest::keyClicks(sheet->newGoalField(), QStringLiteral("Half-typed"));

    const QString renamed = QStringLiteral("Body and mind");
    state->db().dbWriter().write([&](Database& db) {
        db.execute(QStringLiteral("UPDATE folder SET name = ? WHERE id = ?"), {renamed, pillar.id});
    });
    ASSERT_TRUE(until([&] { return state->sidebarVM().folders().front().name == renamed; }));
    QTest::qWait(1);
    const QWidget* row = sheet->removeButton(review->newGoals[0].key)->parentWidget();
    EXPECT_TRUE(design::test::drawnTexts(row).contains(renamed)) << design::test::drawnTexts(row).join(" | ").toStdString();
    EXPECT_FALSE(design::test::drawnTexts(row).contains(pillar.name));
    ASSERT_TRUE(sheet->pillarMenu());
    EXPECT_EQ(sheet->pillarMenu()->currentText(), renamed);
    EXPECT_EQ(sheet->pillarMenu()->findText(pillar.name), -1);
    EXPECT_EQ(sheet->newGoalField()->text(), QStringLiteral("Half-typed")) << "the typed title survives";
    press(sheet.get(), Qt::Key_Escape);
}

// With no goal to review the outcomes step says so and still lets the user
// go on or put the review off; with no goal starred the next-steps step says
// so and offers no field.
TEST_F(GoalReviewSheetTest, AStepWithNothingToShowSaysSo)
{
    state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM goal")); });
    ASSERT_TRUE(until([&] { return state->goalStore().goals().empty(); }));
    auto sheet = start();
    EXPECT_TRUE(sheet->choiceBars().empty());
    EXPECT_EQ(design::test::notDrawn(sheet.get(), {"No open goals for this half.", "Not this time", "Next"}), QString());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(sheet->primaryButton())->state().disabled);

    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("2 of 3"); }));
    EXPECT_EQ(sheet->emptyLineText(), QString()) << "the focus step shows its add row, not an empty line";
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return sheet->counterText() == QStringLiteral("3 of 3"); }));
    EXPECT_TRUE(sheet->nextStepFields().empty());
    EXPECT_EQ(design::test::notDrawn(sheet.get(), {"No focus goals. Go back to star one.", "Back", "Finish"}), QString());
    press(sheet.get(), Qt::Key_Escape);
}

TEST_F(GoalReviewSheetTest, TheMainWindowShowsThePanelAndPresentsTheReview)
{
    window::MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    state->sidebar().setGoalsOpen(true);
    ASSERT_TRUE(until([&] { return qobject_cast<goals::GoalsPanelView*>(view.panelCard()->contentView()) != nullptr; }));
    state->reviews().startGoalReview();
    ASSERT_TRUE(until([&] { return view.goalReviewSheet() && view.goalReviewSheet()->isVisible(); }));
    state->reviews().closeGoalReview();
    ASSERT_TRUE(until([&] { return !view.goalReviewSheet() || !view.goalReviewSheet()->isVisible(); }));
    EXPECT_TRUE(state->sidebar().isGoalsOpen());
}

// The outcomes by the keys alone, in the review the main window presents:
// each goal's four choices are one Tab stop, heard as a chosen radio button
// named with the goal; the arrows go through the four, Space or Return
// picks, and Tab leaves for the next goal at its choice made.
TEST_F(GoalReviewSheetTest, EachGoalsOutcomeIsOneStopTheArrowsWalkAndSpaceOrReturnPick)
{
    window::MainView view(*state, design.context);
    view.resize(1280, 800);
    view.show();
    state->reviews().startGoalReview();
    ASSERT_TRUE(until([&] { return view.goalReviewSheet() && view.goalReviewSheet()->isVisible(); }));
    QWidget* sheet = view.goalReviewSheet();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    design::test::spin(20);
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == sheet ? focus : sheet, k, modifiers);
        design::test::spin(5);
    };
    const auto heard = [] { return focusedObject(QApplication::focusWidget()); };
    const auto name = [&] { return heard() ? heard()->text(QAccessible::Name) : QString(); };
    // Once round the sheet by Tab: every stop named, one per goal at its
    // default choice (a goal with no year and no focus star waits for later).
    QStringList stops;
    for (int step = 0; step < 30; ++step) {
        key(Qt::Key_Tab);
        if (!stops.isEmpty() && name() == stops.first())
            break;
        stops << name();
        if (name().contains(QLatin1Char(':'))) {
            ASSERT_TRUE(heard());
            EXPECT_EQ(heard()->role(), QAccessible::RadioButton) << name().toStdString();
            EXPECT_TRUE(heard()->state().checked) << name().toStdString();
        }
    }
    // Read round from the close button, wherever the keyboard started.
    const QString close = QStringLiteral("Close the review. Your answers are kept");
    QStringList round = stops;
    if (const qsizetype at = round.indexOf(close); at > 0)
        round = round.mid(at) + round.mid(0, at);
    EXPECT_EQ(round, QStringList({close, QStringLiteral("Keep: Run a marathon"), QStringLiteral("Keep: Read 12 books"),
                         QStringLiteral("Later: Sail the coast"), QStringLiteral("Not this time"), QStringLiteral("Next")}))
        << stops.join(QStringLiteral(" | ")).toStdString();

    while (name() != QStringLiteral("Keep: Run a marathon") && stops.size() < 40) {
        key(Qt::Key_Tab);
        stops << name();
    }
    ASSERT_EQ(name(), QStringLiteral("Keep: Run a marathon"));
    // The arrows move the keyboard, ringed, and choose nothing yet.
    QWidget* later = nullptr;
    for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>())
        if (accessible(b)->text(QAccessible::Name) == QStringLiteral("Later: Run a marathon"))
            later = b;
    ASSERT_TRUE(later);
    const QImage plain = pictureAround(later);
    key(Qt::Key_Right);
    EXPECT_EQ(name(), QStringLiteral("Later: Run a marathon"));
    EXPECT_FALSE(heard()->state().checked);
    EXPECT_EQ(ringSides(pictureAround(later), plain, design.context.color(design.context.palette().accentPrimary)), 4)
        << "no ring round the choice the arrows reached";
    // Space picks it; the keyboard stays on it, now the choice made.
    key(Qt::Key_Space);
    ASSERT_TRUE(until([&] { return heard() && heard()->state().checked; }));
    EXPECT_EQ(name(), QStringLiteral("Later: Run a marathon"));
    // Return picks too, and does not go on to the next step.
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(name(), QStringLiteral("Done: Run a marathon"));
    key(Qt::Key_Return);
    ASSERT_TRUE(until([&] { return heard() && heard()->state().checked; }));
    EXPECT_EQ(name(), QStringLiteral("Done: Run a marathon"));
    EXPECT_EQ(state->reviews().goalReview()->step(), GoalReviewViewModel::Step::Outcomes);
    // The arrows wrap round; Tab leaves the goal for the next one, and
    // Shift+Tab comes back to the choice made, not to where the arrows stood.
    key(Qt::Key_Left);
    EXPECT_EQ(name(), QStringLiteral("Drop: Run a marathon"));
    key(Qt::Key_Tab);
    EXPECT_EQ(name(), QStringLiteral("Keep: Read 12 books"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(name(), QStringLiteral("Done: Run a marathon"));
    EXPECT_TRUE(heard()->state().checked);
    state->reviews().closeGoalReview();
}

class WeeklyReviewSheetTest : public GoalsFixture {
protected:
    // Shows the main window and opens the weekly review over it; none when
    // the sheet never came.
    goals::WeeklyReviewSheet* openOver(window::MainView& view)
    {
        view.resize(1280, 800);
        view.show();
        state->reviews().openWeeklyReview();
        if (!until([&] { return view.weeklyReviewSheet() && view.weeklyReviewSheet()->isVisible(); }))
            return nullptr;
        return qobject_cast<goals::WeeklyReviewSheet*>(view.weeklyReviewSheet());
    }

    // Opens the week's review and its sheet in `window`, shown and active;
    // none when the review or the sheet's window never came.
    goals::WeeklyReviewSheet* openIn(QWidget& window)
    {
        state->reviews().openWeeklyReview();
        if (!until([&] { return state->reviews().isWeeklyReviewPresented(); }))
            return nullptr;
        window.resize(900, 700);
        window.show();
        auto* sheet = new goals::WeeklyReviewSheet(
            wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
        sheet->show();
        sheet->activateWindow();
        return QTest::qWaitForWindowActive(sheet) ? sheet : nullptr;
    }

    // A week in which a task of the focus goal "Run a marathon" was done,
    // its review opened.
    void openAWeekOfAFocusGoal()
    {
        Goal focus = yearGoal("run", "Run a marathon", true, 1);
        WendrilTask ran = completed(task(QStringLiteral("ran"), QStringLiteral("Run 5 km")), utc(2026, 3, 6, 18, 0, 0));
        ran.goalId = QStringLiteral("run");
        insert(focus, ran);
        historyFrom(QStringLiteral("ran"));
        state->reviews().openWeeklyReview();
        ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
    }
};

TEST_F(WeeklyReviewSheetTest, TheWeeksBlocksAndItsWaysOut)
{
    WendrilTask loose = completed(task(QStringLiteral("loose"), QStringLiteral("Call the bank")), utc(2026, 3, 5, 8, 0, 0));
    WendrilTask left = task(QStringLiteral("left"), QStringLiteral("File the taxes"));
    left.plannedAt = utc(2026, 3, 9, 9, 0, 0);
    insert(loose, left);
    historyFrom(QStringLiteral("loose"));
    state->reviews().openWeeklyReview();
    ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
    const std::optional<WeekReview> week = state->reviews().weeklyReview()->review();
    ASSERT_TRUE(week);

    QWidget window;
    window.resize(900, 700);
    window.show();
    auto* sheet = new goals::WeeklyReviewSheet(
        wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
    QPointer<goals::WeeklyReviewSheet> alive(sheet);
    sheet->show();
    sheet->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet));
    QTest::qWait(1);
    EXPECT_EQ(sheet->blockTitles().contains(QStringLiteral("Pillars")), week->showsPillars());
    EXPECT_EQ(sheet->blockTitles().contains(QStringLiteral("Big 3")), week->showsBig3());
    EXPECT_TRUE(sheet->pillarRowNames().contains(QStringLiteral("No pillar")));
    // One card: a hairline all round, the buttons inside it above its lower
    // edge, on the footer's fill.
    {
        const QImage card = sheet->grab().toImage();
        const auto& palette = design.context.palette();
        // The hairline is a translucent ink over the sheet's fill.
        const QColor ink = design.context.color(palette.borderDefault);
        const QColor fill = design.context.color(palette.bgPrimary);
        const auto over = [&](int a, int b) { return int(std::lround(a * ink.alphaF() + b * (1 - ink.alphaF()))); };
        const QColor hairline(over(ink.red(), fill.red()), over(ink.green(), fill.green()), over(ink.blue(), fill.blue()));
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
        };
        const int ratio = int(card.devicePixelRatio());
        const QPoint done = sheet->doneButton()->mapTo(sheet, QPoint(0, 0));
        for (const QPoint& edge : {QPoint(sheet->width() / 2, 0), QPoint(0, sheet->height() / 2),
                 QPoint(sheet->width() - 1, done.y()), QPoint(sheet->width() / 2, sheet->height() - 1)})
            EXPECT_TRUE(near(card.pixelColor(edge * ratio), hairline)) << edge.x() << "," << edge.y();
        EXPECT_LE(done.y() + sheet->doneButton()->height(), sheet->height() - 16);
        EXPECT_EQ(card.pixel(QPoint(sheet->width() - 8, done.y()) * ratio),
            design.context.color(palette.bgSecondary).rgb()) << "the buttons stand on the footer's fill";
    }
    // The scroll area grows with the parent window, but never below 360.
    window.resize(900, 900);
    const int tall = sheet->bodyLimit();
    window.resize(900, 1000);
    EXPECT_EQ(sheet->bodyLimit(), tall + 100);
    window.resize(900, 300);
    EXPECT_EQ(sheet->bodyLimit(), 360);
    EXPECT_LE(sheet->scrollHeight(), 360);

    ASSERT_TRUE(sheet->pastItsDayButton());
    EXPECT_EQ(sheet->pastItsDayButton()->accessibleName(), PastItsDay::summary(week->pastItsDayCount));
    EXPECT_EQ(sheet->pastItsDayButton()->accessibleDescription(), QStringLiteral("Opens the Past its day list"));
    {
        // Its symbol stands in line with the blocks; its highlight reaches 8
        // beyond them on both sides and lights up under the pointer.
        QWidget* fill = sheet->findChild<QWidget*>(QStringLiteral("pastItsDayFill"));
        ASSERT_TRUE(fill);
        QWidget* content = fill->parentWidget();
        const QMargins inset = content->layout()->contentsMargins();
        EXPECT_EQ(sheet->pastItsDayButton()->mapTo(content, QPoint()).x(), inset.left());
        EXPECT_EQ(fill->x(), inset.left() - 8);
        EXPECT_EQ(fill->width(), content->width() - inset.left() - inset.right() + 16);
        EXPECT_EQ(fill->height(), 32);
        const QPoint reach = fill->mapTo(sheet, QPoint(3, fill->height() / 2));
        const qreal ratio = sheet->devicePixelRatioF();
        const QColor resting = sheet->grab().toImage().pixelColor(reach * ratio);
        QTest::mouseMove(sheet, sheet->pastItsDayButton()->mapTo(sheet, sheet->pastItsDayButton()->rect().center()));
        const QColor lit = sheet->grab().toImage().pixelColor(reach * ratio);
        EXPECT_NE(lit, resting) << "the reach lights up under the pointer";
        // The light is the elevated background at 30 %.
        QColor wash = design.context.color(design.context.palette().bgElevated);
        wash.setAlphaF(wash.alphaF() * 0.3f);
        EXPECT_LE(wendril::test::distance(lit, wendril::test::over(wash, resting)), 6) << lit.name().toStdString();
        QTest::mouseMove(sheet, QPoint(2, 2));
        EXPECT_EQ(sheet->grab().toImage().pixelColor(reach * ratio), resting);
    }
    {
        // A pillar row's name stands in line with the blocks; its highlight
        // reaches 4 beyond them on both sides, and no further.
        const QList<QWidget*> rows = sheet->findChildren<QWidget*>(QStringLiteral("pillarRow"));
        ASSERT_FALSE(rows.isEmpty());
        QWidget* row = rows.front();
        QWidget* content = row->parentWidget()->parentWidget();  // the block, then the column
        const QMargins inset = content->layout()->contentsMargins();
        EXPECT_EQ(row->layout()->itemAt(0)->widget()->mapTo(content, QPoint()).x(), inset.left());
        EXPECT_EQ(row->mapTo(content, QPoint()).x(), inset.left() - 4);
        EXPECT_EQ(row->width(), content->width() - inset.left() - inset.right() + 8);
        const int middle = row->mapTo(content, QPoint(0, row->height() / 2)).y();
        const qreal ratio = sheet->devicePixelRatioF();
        const auto shade = [&](int x) {
            return sheet->grab().toImage().pixelColor(content->mapTo(sheet, QPoint(x, middle)) * ratio);
        };
        const struct {
            const char* where;
            int x;
            bool lit;
        } spots[] = {{"the leading reach", inset.left() - 2, true},
            {"the trailing reach", content->width() - inset.right() + 1, true},
            {"past the leading reach", inset.left() - 6, false},
            {"past the trailing reach", content->width() - inset.right() + 5, false}};
        QTest::mouseMove(sheet, QPoint(2, 2));
        std::vector<QColor> resting;
        for (const auto& spot : spots)
            resting.push_back(shade(spot.x));
        QTest::mouseMove(sheet, row->mapTo(sheet, row->rect().center()));
        for (std::size_t i = 0; i < std::size(spots); ++i)
            EXPECT_EQ(shade(spots[i].x) != resting[i], spots[i].lit) << spots[i].where;
        QTest::mouseMove(sheet, QPoint(2, 2));
        EXPECT_EQ(shade(spots[0].x), resting[0]) << "the highlight leaves with the pointer";
    }
    QTest::mouseClick(sheet->pastItsDayButton(), Qt::LeftButton);
    EXPECT_TRUE(state->sidebar().isPastItsDayPresented());
    ASSERT_TRUE(sheet->pastItsDaySheet());
    EXPECT_EQ(sheet->pastItsDaySheet()->parentWidget(), sheet) << "on top of the weekly review";
    sheet->pastItsDaySheet()->reject();
    EXPECT_FALSE(state->sidebar().isPastItsDayPresented());

    sheet->setFocus();
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(state->reviews().weeklyReview(), nullptr);
    EXPECT_EQ(state->settling().lastWeeklyReviewDate, QStringLiteral("2026-03-10"));
    EXPECT_FALSE(alive && alive->isVisible());
    delete alive.data();
}

// An empty week shows the kit's placeholder; a week with a Big 3 shows its
// receipt, the count and its total on one baseline. The footer stands on its
// own fill with no rule above it.
TEST_F(WeeklyReviewSheetTest, TheEmptyWeekTheReceiptAndTheFooter)
{
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "an empty week" : "a week with a Big 3");
        if (empty) {
            // Nothing at all this week.
            state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task")); });
            insert(task(QStringLiteral("quiet"), QStringLiteral("Sort the shed")));
            historyFrom(QStringLiteral("quiet"));
        } else {
            WendrilTask pinned = task(QStringLiteral("pinned"), QStringLiteral("Send the deck"));
            pinned.plannedAt = utc(2026, 3, 5, 9, 0, 0);
            pinned.sortIndexPinned = 1;
            pinned.pinnedType = 0;  // the Big 3
            insert(completed(pinned, utc(2026, 3, 5, 11, 0, 0)));
            historyFrom(QStringLiteral("pinned"));
        }
        QWidget window;
        goals::WeeklyReviewSheet* sheet = openIn(window);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->showsEmptyState(), empty);
        if (empty) {
            auto* placeholder = sheet->findChild<design::EmptyStateView*>();
            ASSERT_TRUE(placeholder);
            EXPECT_EQ(placeholder->state().title, QStringLiteral("Nothing planned"));
            EXPECT_EQ(placeholder->state().symbol, QStringLiteral("moon.zzz"));
            EXPECT_EQ(placeholder->titleLabel()->font(), design::DSFont::lgSemibold());
        } else {
            ASSERT_TRUE(sheet->blockTitles().contains(QStringLiteral("Big 3")));
            const design::ElidedLabel* count = nullptr;
            const design::ElidedLabel* total = nullptr;
            for (const design::ElidedLabel* label : sheet->findChildren<design::ElidedLabel*>()) {
                if (label->font() == design::DSFont::editorialNumeral())
                    count = label;
                if (label->text().startsWith(QStringLiteral("of ")) && label->text().endsWith(QStringLiteral(" done")))
                    total = label;
            }
            ASSERT_TRUE(count && total);
            const auto baseline = [&](const design::ElidedLabel* label) {
                const QFontMetricsF metrics(label->font());
                return label->mapTo(sheet, QPoint(0, 0)).y() + (label->height() - metrics.height()) / 2 + metrics.ascent();
            };
            EXPECT_NEAR(baseline(total), baseline(count), 1);
            EXPECT_TRUE(count->hasEqualWidthDigits() && total->hasEqualWidthDigits()) << "counts in even digits";
            // The count's frame is its text's, 4 before its total's.
            EXPECT_EQ(count->width(), int(std::ceil(count->fullWidth())));
            EXPECT_EQ(total->mapTo(sheet, QPoint(0, 0)).x() - count->mapTo(sheet, QPoint(count->width(), 0)).x(), 4)
                << "the count and its total stand 4 apart";
        }
        const QWidget* footer = sheet->doneButton()->parentWidget();
        const QImage card = sheet->grab().toImage();
        const int ratio = int(card.devicePixelRatio());
        const QPoint above = QPoint(sheet->width() / 2, footer->mapTo(sheet, QPoint(0, 0)).y() - 1);
        EXPECT_EQ(card.pixel(above * ratio), design.context.color(design.context.palette().bgPrimary).rgb())
            << "no rule over the footer";
        delete sheet;
        state->reviews().closeWeeklyReview();
    }
}

// The pillars block ends with a "No pillar" row only when a task done that
// week sits in no pillar: a week whose every done task has its pillar shows
// none, not a row counting 0.
TEST_F(WeeklyReviewSheetTest, TheNoPillarRowShowsOnlyForATaskDoneOutsideEveryPillar)
{
    for (const bool loose : {false, true}) {
        SCOPED_TRACE(loose ? "a task done in no pillar" : "every done task in a pillar");
        state->db().dbWriter().write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task")); });
        WendrilTask gym = completed(task(QStringLiteral("gym"), QStringLiteral("Gym")), utc(2026, 3, 4, 7, 0, 0));
        gym.parentableType = QStringLiteral("Folder");
        gym.parentableId = state->sidebarVM().folders().front().id;
        insert(gym);
        if (loose)
            insert(completed(task(QStringLiteral("loose"), QStringLiteral("Call the bank")), utc(2026, 3, 5, 8, 0, 0)));
        historyFrom(QStringLiteral("gym"));
        state->reviews().openWeeklyReview();
        ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
        QWidget window;
        window.resize(900, 700);
        window.show();
        auto sheet = std::make_unique<goals::WeeklyReviewSheet>(
            wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        QTest::qWait(1);
        const QStringList drawn = design::test::drawnTexts(sheet.get());
        ASSERT_TRUE(drawn.contains(state->sidebarVM().folders().front().name)) << drawn.join(" | ").toStdString();
        EXPECT_EQ(drawn.contains(QStringLiteral("No pillar")), loose) << drawn.join(" | ").toStdString();
        // A pillar's name is drawn in the primary text colour, the "No
        // pillar" row's in the tertiary (Minimal, light: #171717, #6E6E78).
        const QImage picture = sheet->grab().toImage();
        const qreal ratio = picture.devicePixelRatio();
        const auto inkOf = [&](const QString& text) {
            for (const auto* name : sheet->findChildren<const design::ElidedLabel*>())
                if (name->isVisibleTo(sheet.get()) && name->shownLines().join(QLatin1Char(' ')) == text) {
                    const QRect area(name->mapTo(sheet.get(), QPoint(0, 0)) * ratio, name->size() * ratio);
                    return test::inkedIn(picture, area, {QColor(0x171717), QColor(0x6E6E78)});
                }
            return -1;
        };
        EXPECT_EQ(inkOf(state->sidebarVM().folders().front().name), 0) << "a pillar's name in the primary text colour";
        if (loose) {
            EXPECT_EQ(inkOf(QStringLiteral("No pillar")), 1) << "the No pillar row's name in the tertiary text colour";
        }
        sheet.reset();
        state->reviews().closeWeeklyReview();
    }
}

// Each pillar's bar is filled to its share of the week's done tasks, and its
// target stands on the bar as a mark two wide centred on the target, kept
// inside the bar at both ends; a pillar with no target has no mark.
TEST_F(WeeklyReviewSheetTest, ABarIsFilledToItsShareAndMarksItsTarget)
{
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("DELETE FROM task"));
        db.execute(QStringLiteral("DELETE FROM project"));
        db.execute(QStringLiteral("DELETE FROM folder"));
    });
    struct Bar {
        const char* name;
        std::optional<double> percentage;
        int done;
        double share;
        std::optional<double> target;  // where the mark's middle stands, as a share of the bar
    };
    // Five tasks done in all. A target too small to reach one point in puts
    // the mark at the bar's start; a full one puts it flush with its end.
    const Bar bars[] = {
        {"Reading", std::nullopt, 1, 0.2, std::nullopt},
        {"Health", 50.0, 4, 0.8, 0.5},
        {"Side project", 0.1, 0, 0, 0.0},
        {"Work", 100.0, 0, 0, 1.0},
    };
    int n = 0;
    for (const Bar& bar : bars) {
        Folder folder = pillar(QStringLiteral("p%1").arg(n), bar.name, n + 1);
        folder.percentage = bar.percentage;
        insert(folder);
        for (int i = 0; i < bar.done; ++i) {
            WendrilTask done = completed(task(QStringLiteral("t%1-%2").arg(n).arg(i), QStringLiteral("Done")), utc(2026, 3, 4, 7 + i, 0, 0));
            done.parentableType = QStringLiteral("Folder");
            done.parentableId = folder.id;
            insert(done);
        }
        ++n;
    }
    historyFrom(QStringLiteral("t1-0"));
    state->reviews().openWeeklyReview();
    ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
    QWidget window;
    window.resize(900, 700);
    window.show();
    auto sheet = std::make_unique<goals::WeeklyReviewSheet>(
        wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    QTest::qWait(1);
    ASSERT_EQ(sheet->pillarBars().size(), std::size(bars));
    const auto& palette = design.context.palette();
    const QColor ground = design.context.color(palette.bgPrimary);
    const QColor track = design.context.color(palette.bgElevated);
    const QColor fill = design.context.color(palette.textSecondary);
    const QColor mark = design.context.color(palette.textPrimary);
    for (size_t i = 0; i < std::size(bars); ++i) {
        const Bar& bar = bars[i];
        SCOPED_TRACE(bar.name);
        QWidget* drawn = sheet->pillarBars()[i];
        const QImage image = drawnOver(drawn, ground);
        const int w = image.width();
        ASSERT_GT(w, 100);
        // Above the track only the mark is drawn: how much of each column
        // it covers, from the ground's colour to the mark's.
        const auto cover = [&](int x) {
            const QColor c = image.pixelColor(x, 1);
            return std::clamp(double(ground.lightness() - c.lightness()) / double(ground.lightness() - mark.lightness()), 0.0, 1.0);
        };
        double covered = 0;
        double moment = 0;
        for (int x = 0; x < w; ++x) {
            covered += cover(x);
            moment += cover(x) * (x + 0.5);
        }
        if (!bar.target) {
            EXPECT_LT(covered, 0.1) << "no target, no mark";
        } else {
            EXPECT_NEAR(covered, 2, 0.3) << "the whole mark shows";
            const double middle = std::clamp(*bar.target * w, 1.0, w - 1.0);
            EXPECT_NEAR(moment / covered, middle, 0.35);
        }
        // Along the track's middle: the fill up to the share, the track after.
        const int end = int(bar.share * w);
        const int away = bar.target ? int(std::clamp(*bar.target * w, 1.0, w - 1.0)) : -100;
        for (const int x : {end - 4, end + 4}) {
            if (x < 0 || x >= w || std::abs(x - away) < 3)
                continue;
            EXPECT_EQ(drawnIn(image, QRect(x, 7, 1, 1), {track, fill}), x < end ? 1 : 0) << "at " << x << " of " << w;
        }
    }
    sheet.reset();
    state->reviews().closeWeeklyReview();
}

// The sheet's fixed texts, each read as it is drawn: a week with a Big 3
// done and a focus goal, and an empty week.
TEST_F(WeeklyReviewSheetTest, TheFixedTextsAreDrawnAsWritten)
{
    struct Case {
        const char* state;
        bool empty;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"a week with a Big 3", false, {"WEEKLY REVIEW", "BIG 3", "PILLARS", "FOCUS", "Review with Pemmo", "Done"}},
        {"an empty week", true, {"WEEKLY REVIEW", "Nothing planned", "Review with Pemmo", "Done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        if (c.empty) {
            state->db().dbWriter().write([](Database& db) {
                db.execute(QStringLiteral("DELETE FROM task"));
                db.execute(QStringLiteral("DELETE FROM goal"));
            });
            insert(task(QStringLiteral("quiet"), QStringLiteral("Sort the shed")));
            historyFrom(QStringLiteral("quiet"));
        } else {
            WendrilTask pinned = task(QStringLiteral("pinned"), QStringLiteral("Send the deck"));
            pinned.plannedAt = utc(2026, 3, 5, 9, 0, 0);
            pinned.sortIndexPinned = 1;
            pinned.pinnedType = 0;  // the Big 3
            insert(completed(pinned, utc(2026, 3, 5, 11, 0, 0)), yearGoal("run", "Run a marathon", true, 1));
            historyFrom(QStringLiteral("pinned"));
        }
        state->reviews().openWeeklyReview();
        ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
        QWidget window;
        window.resize(900, 700);
        window.show();
        auto sheet = std::make_unique<goals::WeeklyReviewSheet>(
            wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        QTest::qWait(1);
        EXPECT_EQ(sheet->showsEmptyState(), c.empty);
        EXPECT_EQ(design::test::notDrawn(sheet.get(), c.texts), QString());
        sheet.reset();
        state->reviews().closeWeeklyReview();
    }
}

// The header's eyebrow is tracked 0.5 apart as the day header's is, the
// pillars' counts and names keep to their edges, and the close button washes
// under the pointer.
TEST_F(WeeklyReviewSheetTest, TheEyebrowIsTrackedTheCountsKeepToTheirEdgeAndCloseWashes)
{
    insert(task(QStringLiteral("quiet"), QStringLiteral("Sort the shed")));
    historyFrom(QStringLiteral("quiet"));
    state->reviews().openWeeklyReview();
    ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
    // The owner stays hidden, so the pointer finds the sheet alone.
    QWidget window;
    auto sheet = std::make_unique<goals::WeeklyReviewSheet>(
        wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
    sheet->show();
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    QTest::qWait(1);
    const QString eyebrow = state->reviews().weeklyReview()->review()->eyebrow().toUpper();
    ASSERT_FALSE(eyebrow.isEmpty());
    QWidget* drawn = nullptr;
    for (auto* label : sheet->findChildren<design::ElidedLabel*>()) {
        if (label->text() == eyebrow)
            drawn = label;
    }
    ASSERT_TRUE(drawn) << eyebrow.toStdString();
    EXPECT_EQ(drawn->font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_EQ(drawn->font().letterSpacing(), 0.5);
    // The pillars' counts stand at the trailing edge of their 30-point
    // frames, the names at the leading edge of theirs.
    // The first and last columns of a label's ink, drawn over white.
    const auto inkColumns = [](design::ElidedLabel* label) {
        const QImage image = wendril::test::drawnOver(label, Qt::white);
        int first = image.width();
        int last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 200) {
                    first = std::min(first, x);
                    last = x;
                }
        return std::tuple{first, last, image};
    };
    int counts = 0;
    for (auto* label : sheet->findChildren<design::ElidedLabel*>()) {
        const bool count = label->width() == 30;
        if (!label->isVisibleTo(sheet.get()) || label->text().isEmpty() || (!count && label->width() != 116))
            continue;
        const auto [first, last, image] = inkColumns(label);
        SCOPED_TRACE(label->text().toStdString());
        if (count) {
            ++counts;
            EXPECT_GE(last, image.width() - 6) << "at the trailing edge (a digit centred in its even cell)";
            EXPECT_GT(first, 10);
        } else {
            EXPECT_LE(first, 2) << "at the leading edge";
        }
    }
    EXPECT_GT(counts, 0);
    // A count's digits are drawn in even cells: "111" takes the room of
    // "888", so their ink stands centred on the same point.
    design::ElidedLabel* count = nullptr;
    for (auto* label : sheet->findChildren<design::ElidedLabel*>())
        if (label->isVisibleTo(sheet.get()) && label->width() == 30 && !label->text().isEmpty())
            count = label;
    ASSERT_TRUE(count);
    const auto inkCentre = [&](const QString& text) {
        count->setText(text);
        const auto [first, last, image] = inkColumns(count);
        return (first + last) / 2.0 / image.devicePixelRatio();
    };
    EXPECT_NEAR(inkCentre(QStringLiteral("111")), inkCentre(QStringLiteral("888")), 1.0) << "digits of even widths";
    expectIconButtonWash(sheet->closeButton());
    sheet.reset();
    state->reviews().closeWeeklyReview();
}

// The close button says the review stays due only while it is due.
TEST_F(WeeklyReviewSheetTest, CloseSaysTheReviewStaysDueOnlyWhileItIsDue)
{
    insert(task(QStringLiteral("quiet"), QStringLiteral("Sort the shed")));
    historyFrom(QStringLiteral("quiet"));
    const struct {
        const char* lastReview;
        QString help;
    } cases[] = {
        {"2026-03-01", QStringLiteral("Close. The review stays due")},
        {"2026-03-09", QStringLiteral("Close")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastReview);
        state->todayVM().setLastWeeklyReviewDate(QString::fromLatin1(c.lastReview));
        state->reviews().openWeeklyReview();
        ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
        QWidget window;
        auto sheet = std::make_unique<goals::WeeklyReviewSheet>(
            wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        QTest::qWait(1);
        ASSERT_TRUE(until([&] { return !sheet->closeButton()->accessibleName().isEmpty(); }));
        EXPECT_EQ(sheet->closeButton()->accessibleName(), c.help);
        EXPECT_EQ(sheet->closeButton()->property("tooltipLabel").toString(), c.help);
        sheet.reset();
        state->reviews().closeWeeklyReview();
    }
}

// The sheet blocks only the main window: Settings and the assistant change
// what it shows beside it. "Review with Pemmo" follows the assistant's
// switch; the close button's help and name follow whether the review is
// due, through a review recorded elsewhere, the review day chosen in
// Settings ▸ General and the turn of the day.
TEST_F(WeeklyReviewSheetTest, WhileShownItFollowsTheAssistantSwitchAndWhetherTheReviewIsDue)
{
    insert(task(QStringLiteral("quiet"), QStringLiteral("Sort the shed")));
    historyFrom(QStringLiteral("quiet"));
    window::MainView view(*state, design.context);
    goals::WeeklyReviewSheet* sheet = openOver(view);
    ASSERT_TRUE(sheet);
    // Reviewed on Monday the 9th, the default review day: not due on Tuesday.
    state->pemmo().setLastWeeklyReviewDay(QStringLiteral("2026-03-09"));

    const auto reviewWithPemmo = [&]() -> QAccessibleInterface* {
        for (QAccessibleInterface* node : accessibleNodes(sheet))
            if (node->text(QAccessible::Name) == QStringLiteral("Review with Pemmo") && !node->state().invisible)
                return node;
        return nullptr;
    };
    const auto closeSays = [&] {
        return QAccessible::queryAccessibleInterface(sheet->closeButton())->text(QAccessible::Name);
    };
    const auto closeHelpIs = [&](const QString& help) {
        return until([&] { return closeSays() == help && sheet->closeButton()->property("tooltipLabel") == help; });
    };
    const QString due = QStringLiteral("Close. The review stays due");
    const QString plain = QStringLiteral("Close");

    ASSERT_TRUE(reviewWithPemmo());
    {
        // Its words are drawn in the accent's text colour.
        const ThemePalette& palette = design.context.palette();
        design::ElidedLabel* words = nullptr;
        for (design::ElidedLabel* label : sheet->pemmoButton()->findChildren<design::ElidedLabel*>())
            if (label->text() == QStringLiteral("Review with Pemmo"))
                words = label;
        ASSERT_TRUE(words);
        const QImage drawn = drawnOver(words, design.context.color(palette.bgPrimary));
        EXPECT_EQ(drawnIn(drawn, drawn.rect(),
                      {design.context.color(palette.accentText), design.context.color(palette.textPrimary)}),
            0);
    }
    state->session().setPemmoEnabled(false);
    EXPECT_TRUE(until([&] { return !reviewWithPemmo(); })) << "the assistant is off";
    state->session().setPemmoEnabled(true);
    EXPECT_TRUE(until([&] { return reviewWithPemmo() != nullptr; }));

    EXPECT_TRUE(closeHelpIs(plain)) << closeSays().toStdString();

    // Settings ▸ General ▸ Weekly review, beside the sheet: Tuesday.
    QWidget settings;
    auto* days = new settings::DaySettingsRows(
        design.context, state->preferences(), [this] { return clock.now(); },
        [] { return QLocale(QLocale::English, QLocale::UnitedKingdom); }, &settings);
    settings.show();
    // The arrow keys step the list to the day, as a person does with the
    // keyboard on the closed list.
    const auto choose = [&](const QString& day) {
        QComboBox* menu = days->weeklyReviewMenu();
        const int target = menu->findText(day);
        ASSERT_GE(target, 0) << day.toStdString();
        for (int step = 0; step < 7 && menu->currentIndex() != target; ++step)
            QTest::keyClick(menu, menu->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(menu->currentText(), day);
        ASSERT_EQ(WeekReviewSchedule::stored(state->preferences()).reviewDay, menu->currentData().toInt());
    };
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Tuesday")));
    EXPECT_TRUE(closeHelpIs(due)) << "due today, Tuesday: " << closeSays().toStdString();

    // The assistant records the review.
    state->pemmo().setLastWeeklyReviewDay(QStringLiteral("2026-03-10"));
    EXPECT_TRUE(closeHelpIs(plain)) << closeSays().toStdString();

    // Wednesday's review falls due when the day turns.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("Wednesday")));
    EXPECT_TRUE(closeHelpIs(plain));
    clock.set(utc(2026, 3, 11, 9, 0, 0));
    state->dayChange().dayDidChange();
    EXPECT_TRUE(closeHelpIs(due)) << closeSays().toStdString();

    QAccessibleInterface* pemmo = reviewWithPemmo();
    ASSERT_TRUE(pemmo);
    auto* button = qobject_cast<QWidget*>(pemmo->object());
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(state->sidebar().isPemmoOpen());
    state->aiSessionManager().turns().stopStreaming();
}

TEST_F(WeeklyReviewSheetTest, OverTheMainWindowItsToastsItsPastItsDayRowAndItsDone)
{
    Goal focus = yearGoal("run", "Run a marathon", true, 1);
    WendrilTask ran = completed(task(QStringLiteral("ran"), QStringLiteral("Run 5 km")), utc(2026, 3, 6, 18, 0, 0));
    ran.goalId = QStringLiteral("run");
    WendrilTask left = task(QStringLiteral("left"), QStringLiteral("File the taxes"));
    left.plannedAt = utc(2026, 3, 9, 9, 0, 0);
    insert(focus, ran, left, task(QStringLiteral("inbox-1"), QStringLiteral("Sort me")));
    historyFrom(QStringLiteral("ran"));
    // The goal is the goal store's, as a user's goals are from the launch on.
    ASSERT_TRUE(until([&] {
        const auto& goals = state->goalStore().goals();
        return std::any_of(goals.begin(), goals.end(), [](const Goal& g) { return g.id == QStringLiteral("run"); });
    }));
    window::MainView view(*state, design.context);
    goals::WeeklyReviewSheet* sheet = openOver(view);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(until([&] { return sheet->focusRows().size() == 1; }));

    // A goal done from the sheet offers its Undo inside the sheet.
    std::unique_ptr<QMenu> menu(sheet->buildFocusMenu(state->reviews().weeklyReview()->review()->focus[0], nullptr));
    trigger(menu.get(), QStringLiteral("Done"));
    ASSERT_TRUE(sheet->toasts());
    ASSERT_TRUE(until([&] { return sheet->toasts()->items().size() == 1; }));
    design::ToastItemView* toast = sheet->toasts()->items().front();
    EXPECT_EQ(toast->message()->text(), QStringLiteral("Done: Run a marathon"));
    EXPECT_TRUE(sheet->isAncestorOf(toast));
    ASSERT_TRUE(until([&] { return toast->actionButton() && toast->actionButton()->isVisible(); }));
    QTest::mouseClick(toast->actionButton(), Qt::LeftButton);
    EXPECT_TRUE(until([&] { return storedGoal(QStringLiteral("run"))->status == GoalStatus::Open; }));

    // The past-its-day row ends a running Inbox sort, as the banner does.
    state->menus().commandSortInbox();
    ASSERT_TRUE(state->menus().inboxSort());
    ASSERT_TRUE(until([&] { return sheet->pastItsDayButton() != nullptr; }));
    QTest::mouseClick(sheet->pastItsDayButton(), Qt::LeftButton);
    EXPECT_FALSE(state->menus().inboxSort());
    ASSERT_TRUE(until([&] { return sheet->pastItsDaySheet() != nullptr; }));
    sheet->pastItsDaySheet()->reject();

    // Done on screen sends the week that was on screen.
    QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return events(QStringLiteral("weekly_review_completed")).size() == 1; }));
    EXPECT_TRUE(events(QStringLiteral("weekly_review_completed")).front().contains(QStringLiteral("source=screen")));
    EXPECT_FALSE(state->reviews().weekMarkedOnScreen()) << "the week handed over is taken with the mark";

    // The next mark comes from the assistant: it hands over no week of the
    // screen's, so the week is read and the source is the assistant.
    state->settling().setLastWeeklyReviewDate(std::nullopt);
    state->pemmo().setLastWeeklyReviewDay(QStringLiteral("2026-03-10"));
    ASSERT_TRUE(until([&] { return events(QStringLiteral("weekly_review_completed")).size() == 2; }));
    EXPECT_TRUE(events(QStringLiteral("weekly_review_completed")).back().contains(QStringLiteral("source=pemmo")));
}

TEST_F(WeeklyReviewSheetTest, ReviewWithPemmoStartsTheMorningRitualWithTheDaysCounts)
{
    WendrilTask due = task(QStringLiteral("due"), QStringLiteral("Send the invoice"));
    due.dueAt = utc(2026, 3, 10, 15, 0, 0);
    WendrilTask late = task(QStringLiteral("late"), QStringLiteral("Renew the passport"));
    late.dueAt = utc(2026, 3, 3, 12, 0, 0);
    insert(due, late);
    historyFrom(QStringLiteral("due"));
    ChipContextStore& chips = state->chipContextStore();
    ASSERT_TRUE(until([&] { return chips.snapshot().dueTodayCount > 0 && chips.snapshot().overdueCount > 0; }));
    window::MainView view(*state, design.context);
    goals::WeeklyReviewSheet* sheet = openOver(view);
    ASSERT_TRUE(sheet && sheet->pemmoButton());
    QTest::mouseClick(sheet->pemmoButton(), Qt::LeftButton);
    EXPECT_TRUE(state->sidebar().isPemmoOpen());
    const QString counts = QStringLiteral("due today: %1, overdue: %2")
                               .arg(chips.snapshot().dueTodayCount)
                               .arg(chips.snapshot().overdueCount);
    const QList<AIMessage>& shown = state->aiSessionManager().messages();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const AIMessage& m) { return m.content.contains(counts); }))
        << "the ritual starts from the chip store's counts: " << counts.toStdString();
    state->aiSessionManager().turns().stopStreaming();
}

TEST_F(WeeklyReviewSheetTest, FocusGoalsAreRenamedInPlace)
{
    ASSERT_NO_FATAL_FAILURE(openAWeekOfAFocusGoal());
    goals::WeeklyReviewSheet sheet(
        wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context);
    sheet.show();
    sheet.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
    QTest::qWait(1);
    ASSERT_TRUE(sheet.blockTitles().contains(QStringLiteral("Focus")));
    ASSERT_EQ(sheet.focusRows().size(), 1u);
    // To a screen reader: headings, the eyebrow read with the title, each
    // focus row with its menu as actions and no star of its own.
    QStringList headings;
    for (QAccessibleInterface* node : accessibleNodes(&sheet)) {
        if (node->role() == QAccessible::Heading)
            headings << node->text(QAccessible::Name);
        EXPECT_FALSE(node->text(QAccessible::Description).contains("heading"));
    }
    ASSERT_FALSE(headings.isEmpty());
    EXPECT_TRUE(headings[0].contains(", ")) << "the eyebrow and the title: " << headings[0].toStdString();
    EXPECT_TRUE(headings.contains(QStringLiteral("Focus")));
    QWidget* row = sheet.focusRows()[0];
    EXPECT_EQ(design::accessibilityActionNames(row), (QStringList{"Rename", "Remove from focus", "Done"}));
    for (const QWidget* star : row->findChildren<design::SymbolView*>())
        EXPECT_FALSE(reachedFrom(&sheet, star));
    ASSERT_TRUE(design::runAccessibilityAction(row, "Rename"));
    ASSERT_TRUE(until([&] { return sheet.renameField() != nullptr; })) << "the action does what the menu item does";
    std::unique_ptr<QMenu> menu(sheet.buildFocusMenu(state->reviews().weeklyReview()->review()->focus[0], nullptr));
    EXPECT_EQ(items(menu.get()), (QStringList{"Rename", "Remove from focus", "Done"}));
    trigger(menu.get(), QStringLiteral("Rename"));
    ASSERT_TRUE(until([&] { return sheet.renameField() && sheet.renameField()->hasFocus(); }));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet.renameField())->text(QAccessible::Name),
        QStringLiteral("Goal title"));
    EXPECT_FALSE(sheet.doneButton()->isDefault()) << "Return belongs to the rename";
    sheet.renameField()->selectAll();
    QTest::keyClicks(sheet.renameField(), QStringLiteral(" Run 2 marathons "));
    QTest::keyClick(sheet.renameField(), Qt::Key_Return);
    EXPECT_EQ(storedGoal(QStringLiteral("run"))->description, QStringLiteral("Run 2 marathons"));
    EXPECT_TRUE(state->reviews().weeklyReview()) << "Return only ended the rename";

    // Tab out of a rename while a change of the review (a pull, say) is on
    // its way: the rename is saved and the keyboard stays where Tab put it.
    ASSERT_TRUE(until([&] { return !sheet.renameField(); }));
    trigger(menu.get(), QStringLiteral("Rename"));
    ASSERT_TRUE(until([&] { return sheet.renameField() && sheet.renameField()->hasFocus(); }));
    sheet.renameField()->selectAll();
    QTest::keyClicks(sheet.renameField(), QStringLiteral("Run 3 marathons"));
    Q_EMIT state->reviews().weeklyReview()->reviewChanged();
    QTest::keyClick(sheet.renameField(), Qt::Key_Tab);
    QWidget* tabbedTo = QApplication::focusWidget();
    ASSERT_TRUE(tabbedTo && tabbedTo != sheet.renameField());
    EXPECT_TRUE(until([&] { return storedGoal(QStringLiteral("run"))->description == QStringLiteral("Run 3 marathons"); }));
    EXPECT_TRUE(until([&] { return !sheet.renameField(); })) << "the rename ended";
    EXPECT_EQ(QApplication::focusWidget(), tabbedTo);

    // The saved title comes back to the row from the goals themselves.
    const auto rowSays = [&] {
        QAccessibleInterface* row = sheet.focusRows().size() == 1
            ? QAccessible::queryAccessibleInterface(sheet.focusRows().front())
            : nullptr;
        return row ? row->text(QAccessible::Name) : QString();
    };
    EXPECT_TRUE(until([&] { return rowSays() == QStringLiteral("Run 3 marathons"); })) << rowSays().toStdString();

    // A rename the database refuses says so in a toast over the sheet, with
    // no action, and the row reads its title as it was.
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON goal BEGIN SELECT RAISE(ABORT, 'no'); END"));
    });
    menuclicks::rightClick(sheet.focusRows().front());
    ASSERT_TRUE(until([] { return menuclicks::openMenu() != nullptr; }));
    ASSERT_TRUE(menuclicks::choose(menuclicks::openMenu(), QStringLiteral("Rename")));
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_TRUE(until([&] { return sheet.renameField() && sheet.renameField()->hasFocus(); }));
    sheet.renameField()->selectAll();
    QTest::keyClicks(sheet.renameField(), QStringLiteral("Run 4 marathons"));
    QTest::keyClick(sheet.renameField(), Qt::Key_Return);
    ASSERT_TRUE(sheet.toasts());
    ASSERT_TRUE(until([&] { return sheet.toasts()->items().size() == 1; })) << "no toast over the sheet";
    design::ToastItemView* toast = sheet.toasts()->items().front();
    EXPECT_EQ(toast->message()->text(), QStringLiteral("The goal could not be saved."));
    EXPECT_TRUE(sheet.isAncestorOf(toast));
    EXPECT_FALSE(toast->actionButton() && toast->actionButton()->isVisible()) << "a failure offers no action";
    EXPECT_EQ(storedGoal(QStringLiteral("run"))->description, QStringLiteral("Run 3 marathons"));
    EXPECT_TRUE(until([&] { return !sheet.renameField() && rowSays() == QStringLiteral("Run 3 marathons"); }))
        << rowSays().toStdString();
    state->reviews().closeWeeklyReview();
}

// A click on a part of the review that takes no keyboard ends a rename: the
// draft is saved once and the keys typed next stay out of the title.
TEST_F(WeeklyReviewSheetTest, AClickOnEmptySpaceEndsARenameAndTheNextKeysStayOut)
{
    ASSERT_NO_FATAL_FAILURE(openAWeekOfAFocusGoal());
    goals::WeeklyReviewSheet sheet(
        wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ASSERT_TRUE(until([&] { return sheet.focusRows().size() == 1; }));
    state->db().dbWriter().write([](Database& db) { recordStoredTexts(db); });
    // The week's blocks scroll, and a click there gives the scroller the
    // keyboard; the header with the week's title takes none.
    QWidget* header = sheet.closeButton()->parentWidget();
    const QPoint blank(header->width() / 2, header->height() / 2);
    ASSERT_FALSE(sheet.closeButton()->geometry().contains(blank));
    const auto stored = [&] { return state->db().dbWriter().read([](Database& db) { return storedTexts(db); }); };

    QStringList expected;
    for (const EmptySpaceClick& c :
        emptySpaceClicks(QStringLiteral("Run 2 marathons"), QStringLiteral("Run 3 marathons"))) {
        SCOPED_TRACE(c.name);
        menuclicks::rightClick(sheet.focusRows().front());
        ASSERT_TRUE(until([] { return menuclicks::openMenu() != nullptr; }));
        ASSERT_TRUE(menuclicks::choose(menuclicks::openMenu(), QStringLiteral("Rename")));
        // The offscreen display leaves no window active once a menu closes.
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        ASSERT_TRUE(until([&] { return sheet.renameField() && sheet.renameField()->hasFocus(); }))
            << "the keyboard is with " << keyboardHolder();
        sheet.renameField()->selectAll();
        typeOnTheDisplay(c.typed);
        ASSERT_TRUE(takesNoKeyboard(header->childAt(blank) ? header->childAt(blank) : header));
        QTest::mouseClick(header, c.button, {}, blank);
        typeOnTheDisplay(QStringLiteral("xyz"));
        expected << QStringLiteral("goal: ") + c.typed;
        ASSERT_TRUE(until([&] { return stored() == expected && !sheet.renameField(); }))
            << stored().join(u'|').toStdString();
        processEventsUntil([] { return false; }, 50);
        EXPECT_EQ(stored(), expected) << "saved again, or with the keys typed after the click";
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget())) << "the keys went to " << keyboardHolder();
        EXPECT_TRUE(state->reviews().weeklyReview()) << "the review stays open";
    }
    state->reviews().closeWeeklyReview();
}

// Every item of a focus goal's menu in the weekly review, the menu opened by
// a right-click on the goal's row and the item clicked where it is drawn,
// each on a review opened afresh over a goal of its own.
TEST_F(WeeklyReviewSheetTest, EveryItemOfAFocusGoalsMenuClickedDoesWhatItSays)
{
    struct Case {
        const char* item;
        std::function<bool(goals::WeeklyReviewSheet&, const Goal&)> done;
    };
    const Case cases[] = {
        {"Rename", [](goals::WeeklyReviewSheet& sheet, const Goal&) { return sheet.renameField() != nullptr; }},
        {"Remove from focus", [](goals::WeeklyReviewSheet&, const Goal& g) { return !g.isFocus; }},
        {"Done", [](goals::WeeklyReviewSheet&, const Goal& g) { return g.status == GoalStatus::Done; }},
    };
    menuclicks::EveryItem every(QStringLiteral("reviewFocusGoalMenu"));
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString id = QStringLiteral("run-%1").arg(++made);
        WendrilTask ran = completed(task(QStringLiteral("ran-") + id, QStringLiteral("Run 5 km")), utc(2026, 3, 6, 18, 0, 0));
        ran.goalId = id;
        insert(yearGoal(id, "Run a marathon", true, 1), ran);
        historyFrom(ran.id);
        state->reviews().openWeeklyReview();
        ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
        goals::WeeklyReviewSheet sheet(
            wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context);
        sheet.show();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        ASSERT_TRUE(until([&] { return sheet.focusRows().size() == 1; }));
        ASSERT_FALSE(c.done(sheet, *storedGoal(id))) << "done before the click";
        menuclicks::rightClick(sheet.focusRows().front());
        ASSERT_TRUE(until([] { return menuclicks::openMenu() != nullptr; }));
        ASSERT_TRUE(every.choose(menuclicks::openMenu(), QString::fromUtf8(c.item)));
        EXPECT_TRUE(until([&] { return c.done(sheet, *storedGoal(id)); }));
        EXPECT_TRUE(until([] { return !menuclicks::openMenu(); })) << "the menu closes";
        state->reviews().closeWeeklyReview();
        // The next case's goal is the review's only focus goal.
        state->goalStore().update(id, [] {
            GoalChange change;
            change.status = GoalStatus::Dropped;
            change.isFocus = false;
            return change;
        }());
    }
}

// The first step's "Not this time" says under the pointer that the review
// closes until its next date; "Back" on the later steps says nothing. The
// sheet is a window of its own: it says so in the platform's help tag over
// itself and asks nothing of the main window's tooltip layer.
TEST_F(GoalReviewSheetTest, NotThisTimeSaysUnderThePointerThatTheReviewWaitsForItsNextDate)
{
    state->reviews().startGoalReview();
    ASSERT_TRUE(state->reviews().goalReview());
    QWidget window;
    window.resize(900, 700);
    auto* layer = new design::TooltipLayer(design.context, &window);
    GoalReviewSheet sheet(state->reviews(), state->sidebarVM(), *state->reviews().goalReview(), design.context, &window);
    window.show();
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // The pointer rests on the button: the platform asks it for its help.
    const auto helpOf = [](QWidget* widget) {
        QToolTip::hideText();
        QTest::mouseMove(widget, widget->rect().center());
        QHelpEvent asked(QEvent::ToolTip, widget->rect().center(), widget->mapToGlobal(widget->rect().center()));
        QCoreApplication::sendEvent(widget, &asked);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(helpOf(sheet.leadingButton()), QStringLiteral("Close this review until the next date"));
    EXPECT_FALSE(layer->request()) << "nothing drawn in the window under the sheet";

    QTest::mouseClick(sheet.primaryButton(), Qt::LeftButton, {}, sheet.primaryButton()->rect().center());
    ASSERT_TRUE(until([&] { return sheet.leadingButton()->text() == QStringLiteral("Back"); }));
    EXPECT_EQ(helpOf(sheet.leadingButton()), QString()) << "Back has no help";
    EXPECT_FALSE(layer->request());

    // The close button says the answers are kept, under the pointer and to a screen reader.
    EXPECT_EQ(helpOf(sheet.closeButton()), QStringLiteral("Close. Your answers are kept"));
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(sheet.closeButton());
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Close the review. Your answers are kept"));
    QToolTip::hideText();
}


// "Review with Pemmo" is reached by Tab, ringed in both schemes, and Return
// presses it as a click does.
TEST_F(WeeklyReviewSheetTest, ReviewWithPemmoIsRingedAndReturnPressesIt)
{
    WendrilTask due = task(QStringLiteral("due"), QStringLiteral("Send the invoice"));
    due.dueAt = utc(2026, 3, 10, 15, 0, 0);
    insert(due);
    historyFrom(QStringLiteral("due"));
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        design::SurfaceScheme surfaces(design.context);
        state->sidebar().setPemmoOpen(false);
        window::MainView view(*state, design.context);
        goals::WeeklyReviewSheet* sheet = openOver(view);
        ASSERT_TRUE(sheet && sheet->pemmoButton());
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QAbstractButton* pemmo = sheet->pemmoButton();
        design::test::spin(20);
        const QImage plain = pictureAround(pemmo);
        for (int step = 0; step < 40 && !pemmo->hasFocus(); ++step)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Tab);
        ASSERT_TRUE(pemmo->hasFocus()) << "Tab never reached Review with Pemmo";
        design::test::spin(20);
        EXPECT_EQ(ringSides(pictureAround(pemmo), plain, design.context.color(design.context.palette().accentPrimary)), 4)
            << "no ring round Review with Pemmo";
        QTest::keyClick(pemmo, Qt::Key_Return);
        EXPECT_TRUE(until([&] { return state->sidebar().isPemmoOpen(); })) << "Return did not press it";
        state->aiSessionManager().turns().stopStreaming();
        state->reviews().closeWeeklyReview();
        until([&] { return !view.weeklyReviewSheet() || !view.weeklyReviewSheet()->isVisible(); });
    }
}

// Tab round a review sheet from where the keyboard is, as the keyboard sends
// it: each stop once, in the order visited.
QList<QWidget*> reviewSheetTabRound(QWidget* sheet)
{
    QList<QWidget*> visited;
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* at = QApplication::focusWidget();
        if (!at || visited.contains(at))
            break;
        visited << at;
    }
    return visited;
}

std::string reviewSheetStops(const QList<QWidget*>& stops)
{
    QStringList names;
    for (QWidget* stop : stops)
        names << QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name) + QLatin1Char('/')
                + QLatin1String(stop->metaObject()->className());
    return names.join(QStringLiteral(" | ")).toStdString();
}

// Tab in the goal review stops only on controls a screen reader names,
// never on the area the steps scroll in.
TEST_F(GoalReviewSheetTest, TabStopsOnlyOnNamedControlsNeverOnTheScrollingArea)
{
    auto sheet = start();
    const QList<QWidget*> stops = reviewSheetTabRound(sheet.get());
    ASSERT_GE(stops.size(), 3) << reviewSheetStops(stops);
    for (QWidget* stop : stops) {
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).isEmpty())
            << "an unnamed stop; Tab went " << reviewSheetStops(stops);
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(stop) && !qobject_cast<QLineEdit*>(stop))
            << "Tab stops on a scrolling area; Tab went " << reviewSheetStops(stops);
    }
}

// Tab in the weekly review goes down the sheet as it is drawn (the close
// button, the week's controls, then the footer's buttons), and stops only
// on named controls, never on the area the week scrolls in.
TEST_F(WeeklyReviewSheetTest, TabGoesDownTheSheetAsDrawnOnNamedControlsOnly)
{
    // A week with a task past its day: the week's block that opens them.
    WendrilTask loose = completed(task(QStringLiteral("loose"), QStringLiteral("Call the bank")), utc(2026, 3, 5, 8, 0, 0));
    WendrilTask left = task(QStringLiteral("left"), QStringLiteral("File the taxes"));
    left.plannedAt = utc(2026, 3, 9, 9, 0, 0);
    insert(loose, left);
    historyFrom(QStringLiteral("loose"));
    QWidget window;
    goals::WeeklyReviewSheet* sheet = openIn(window);
    ASSERT_TRUE(sheet);
    QTest::qWait(1);
    sheet->closeButton()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QList<QWidget*> stops{sheet->closeButton()};
    stops << reviewSheetTabRound(sheet);
    stops.removeAll(sheet->closeButton());
    stops.prepend(sheet->closeButton());
    ASSERT_TRUE(sheet->pastItsDayButton());
    EXPECT_TRUE(stops.contains(sheet->pastItsDayButton())) << reviewSheetStops(stops);
    ASSERT_GE(stops.size(), 4) << reviewSheetStops(stops);
    int top = -1;
    for (QWidget* stop : stops) {
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).isEmpty())
            << "an unnamed stop; Tab went " << reviewSheetStops(stops);
        EXPECT_FALSE(qobject_cast<QScrollArea*>(stop)) << "Tab stops on the scrolling area; Tab went "
                                                       << reviewSheetStops(stops);
        const int y = stop->mapTo(sheet, QPoint()).y();
        EXPECT_GE(y, top) << "a stop drawn above the one before it; Tab went " << reviewSheetStops(stops);
        top = std::max(top, y);
    }
}

// A focus goal of the weekly review is a Tab stop drawn with the ring, and
// its menu (the items the pointer finds on a right-click) opens on the Menu
// key. Whatever the menu does to the rows, the keyboard stays on the goal it
// was on, or, with that goal gone, on a named control of the sheet.
TEST_F(WeeklyReviewSheetTest, AFocusGoalIsATabStopWhoseMenuTheMenuKeyOpens)
{
    for (const char* id : {"run", "read"}) {
        WendrilTask done = completed(task(QStringLiteral("t-") + id, QStringLiteral("Step")), utc(2026, 3, 6, 18, 0, 0));
        done.goalId = QString::fromLatin1(id);
        insert(yearGoal(QString::fromLatin1(id), QString::fromLatin1(id) == "run" ? "Run a marathon" : "Read 20 books",
                   true, 1),
            done);
    }
    historyFrom(QStringLiteral("t-run"));
    QWidget window;
    goals::WeeklyReviewSheet* sheet = openIn(window);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(until([&] { return sheet->focusRows().size() == 2; }));
    const auto rowNamed = [&](const QString& name) -> QWidget* {
        for (QWidget* row : sheet->focusRows())
            if (QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name) == name)
                return row;
        return nullptr;
    };
    // The Menu key, as the display hands it on: a context menu asked for by
    // the keyboard, to the widget that has it.
    const auto menuKey = [] {
        QWidget* at = QApplication::focusWidget();
        ASSERT_TRUE(at);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at->rect().center(), at->mapToGlobal(at->rect().center()));
        QApplication::sendEvent(at, &key);
    };
    // Down to the item, then Return.
    const auto chooseByKeys = [&](const QString& item) {
        QMenu* menu = menuclicks::openMenu();
        ASSERT_TRUE(menu);
        for (int step = 0; step < 10 && !(menu->activeAction() && menu->activeAction()->text() == item); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == item) << item.toStdString();
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(until([] { return !menuclicks::openMenu(); }));
        // No window manager gives the sheet its window back from the menu.
        sheet->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    };
    const auto focusName = [] {
        QWidget* at = QApplication::focusWidget();
        QAccessibleInterface* node = at ? QAccessible::queryAccessibleInterface(at) : nullptr;
        return node ? node->text(QAccessible::Name) : QStringLiteral("(nobody)");
    };

    QWidget* marathon = rowNamed(QStringLiteral("Run a marathon"));
    ASSERT_TRUE(marathon);
    const QImage plain = pictureAround(marathon);
    sheet->closeButton()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    for (int step = 0; step < 20 && QApplication::focusWidget() != marathon; ++step)
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), marathon) << "Tab never reached the goal; it is on " << focusName().toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(marathon)->role(), QAccessible::ListItem);
    design::test::spin(20);
    EXPECT_EQ(ringSides(pictureAround(marathon), plain, design.context.color(design.context.palette().accentPrimary)), 4)
        << "no ring round the goal";

    // Menu, then Rename; Escape drops the rename and
    // the goal has the keyboard again.
    menuKey();
    ASSERT_TRUE(until([] { return menuclicks::openMenu() != nullptr; })) << "the Menu key opened no menu";
    EXPECT_EQ(items(menuclicks::openMenu()), (QStringList{"Rename", "Remove from focus", "Done"}));
    chooseByKeys(QStringLiteral("Rename"));
    ASSERT_TRUE(until([&] { return sheet->renameField() && sheet->renameField()->hasFocus(); }));
    QTest::keyClick(sheet->renameField(), Qt::Key_Escape);
    EXPECT_TRUE(until([&] { return !sheet->renameField(); }));
    EXPECT_TRUE(until([&] { return QApplication::focusWidget() == rowNamed(QStringLiteral("Run a marathon")); }))
        << "the keyboard is on " << focusName().toStdString();

    // Menu, then Remove from focus: the row goes and the keyboard
    // goes to the other goal.
    menuKey();
    ASSERT_TRUE(until([] { return menuclicks::openMenu() != nullptr; }));
    chooseByKeys(QStringLiteral("Remove from focus"));
    ASSERT_TRUE(until([&] { return !storedGoal(QStringLiteral("run"))->isFocus; }));
    ASSERT_TRUE(until([&] { return sheet->focusRows().size() == 1; }));
    EXPECT_TRUE(until([&] { return QApplication::focusWidget() == rowNamed(QStringLiteral("Read 20 books")); }))
        << "the keyboard is on " << focusName().toStdString();
    state->reviews().closeWeeklyReview();
}

}  // namespace
}  // namespace wendril::test
