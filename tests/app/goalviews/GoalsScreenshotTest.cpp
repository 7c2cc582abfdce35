/*
 * Each test fills the fixture's state, builds one widget over it, waits for that widget to be
 * ready and passes it to save(), which writes a PNG and hands back the same image for the pixel
 * checks. The colour scheme is the test parameter: it sets the design context before a widget
 * exists and also ends the file name, so the light and dark runs do not overwrite each other.
 * Nothing is pictured unless WENDRIL_SCREENSHOT_DIR names a folder and the platform is not
 * offscreen.
 */
#include "goalviews/GoalReviewSheet.h"
#include "goalviews/GoalRowView.h"
#include "goalviews/GoalWeekDotsView.h"
#include "goalviews/GoalsPanelView.h"
#include "goalviews/WeeklyReviewSheet.h"
#include "window/GoalViewSources.h"

#include "app/goalviews/GoalsFixture.h"
#include "goals/HalfYearReview.h"
#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "planning/PastItsDay.h"
#include "state/Reviews.h"
#include "stores/GoalReviewStore.h"
#include "stores/WeeklyReviewViewModel.h"
#include "window/DayPageSources.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>

namespace wendril::test {
namespace {

// The goals panel, the goal review's steps and the weekly review on a real
// X server, light and dark; the pictures stay in the build folder for a
// person to look at, and a few pixels are checked here.
class GoalsScreenshots : public GoalsFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    void SetUp() override
    {
        GoalsFixture::SetUp();
        design.context.setScheme(GetParam());
    }
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    // Only reports the condition: GTEST_SKIP returns from the function it stands in, so each test
    // body has to do the skipping itself. An unset variable reads as an empty string and so skips
    // too.
    bool skipped() const
    {
        return shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen");
    }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"); }
    // Callers look pixels up by widget coordinates, which are the image's own at a device pixel
    // ratio of 1.
    QImage save(QWidget* widget, const QString& name)
    {
        // Runs the event loop for a moment, so that changes made just before the call are laid out
        // and painted before the grab.
        QTest::qWait(150);
        const QImage shot = widget->grab().toImage();
        QDir().mkpath(shotFolder());
        // "goals-panel" in the dark run becomes goals-panel-dark.png. A folder that could not be
        // made shows up here as a failed save. EXPECT rather than ASSERT, since ASSERT cannot be
        // used in a function that returns a value.
        EXPECT_TRUE(shot.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
        return shot;
    }
    // Compares channel by channel and ignores alpha: with a tolerance of 24, a red of 100 matches
    // 124 but not 125.
    static bool near(const QColor& a, const QColor& b, int tolerance = 24)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }
    // The panel in its card's colour.
    std::unique_ptr<QWidget> card()
    {
        // The caller owns the host, and a panel created with it as parent is deleted with it. The
        // host has no layout, so the caller must size the panel to it.
        auto host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        QPalette colours = host->palette();
        colours.setColor(QPalette::Window, design.context.color(design.context.palette().bgSecondary));
        host->setPalette(colours);
        host->resize(400, 640);
        return host;
    }
    // One goal for each part of the panel: four goals of the year, three of them starred, then
    // "sail" with no year for the later line, and a done and a dropped one for the closed line.
    void fillTheYear()
    {
        Goal run = yearGoal("run", "Run a half marathon in under 2 hours", true, 1);
        run.folderId = QStringLiteral("f-health");
        Goal ship = yearGoal("ship", "Ship 4 releases", true, 2);
        ship.folderId = QStringLiteral("f-work");
        Goal words = yearGoal("words", "Learn 300 Spanish words", true, 3);
        words.createdAt = utc(2025, 12, 1, 9, 0, 0);
        Goal house = yearGoal("house", "Paint the house", false, 4);
        house.folderId = QStringLiteral("f-health");
        Goal sail = goal(QStringLiteral("sail"));
        sail.description = QStringLiteral("Sail the coast");
        Goal books = goal(QStringLiteral("books"), GoalStatus::Done);
        books.description = QStringLiteral("Read 10 books");
        Goal piano = goal(QStringLiteral("piano"), GoalStatus::Dropped);
        piano.description = QStringLiteral("Play the piano daily");
        // goalId is what ties a completed task to its goal. "run" gets two, on Monday 9 and Friday
        // 6 March, "ship" one, and "words" none.
        WendrilTask ran = completed(task(QStringLiteral("ran"), QStringLiteral("Run 10 km")), utc(2026, 3, 9, 18, 0, 0));
        ran.goalId = QStringLiteral("run");
        WendrilTask ranAgain = completed(task(QStringLiteral("ran2"), QStringLiteral("Intervals")), utc(2026, 3, 6, 18, 0, 0));
        ranAgain.goalId = QStringLiteral("run");
        WendrilTask shipped = completed(task(QStringLiteral("shipped"), QStringLiteral("Release 1.2")), utc(2026, 3, 10, 8, 0, 0));
        shipped.goalId = QStringLiteral("ship");
        insert(run, ship, words, house, sail, books, piano, ran, ranAgain, shipped);
    }
};

TEST_P(GoalsScreenshots, GoalsPanel)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    // The empty panel has to be pictured before fillTheYear(), because both panels read the same
    // state.
    const auto emptyHost = card();
    auto* empty = new goals::GoalsPanelView(wendril::window::goalsPanelSources(*state), design.context, dialogs, emptyHost.get());
    empty->resize(emptyHost->size());
    emptyHost->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(emptyHost.get()));
    // Being exposed is not enough: the panel must have its answer from the store, or the picture
    // could show it before it knows that there are no goals.
    ASSERT_TRUE(until([&] { return empty->viewModel().hasAnswered(); }));
    save(emptyHost.get(), QStringLiteral("goals-panel-empty"));
    emptyHost->hide();

    fillTheYear();
    const auto host = card();
    auto* panel = new goals::GoalsPanelView(wendril::window::goalsPanelSources(*state), design.context, dialogs, host.get());
    panel->resize(host->size());
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    ASSERT_TRUE(until([&] { return panel->laterLine() && panel->closedLine(); }));
    QTest::mouseClick(panel->laterLine(), Qt::LeftButton);
    // The closed line is asked for again after the click instead of being kept from before, since
    // opening the later goals may rebuild the lines.
    ASSERT_TRUE(until([&] { return panel->closedLine() && panel->row(QStringLiteral("sail")); }));
    QTest::mouseClick(panel->closedLine(), Qt::LeftButton);
    ASSERT_TRUE(until([&] { return panel->row(QStringLiteral("books")) != nullptr; }));
    // Puts the focus on a row other than "run", whose star and dots are measured below.
    panel->row(QStringLiteral("house"))->setFocus();
    QTest::qWait(20);
    const QImage shot = save(host.get(), QStringLiteral("goals-panel"));

    const auto& palette = design.context.palette();
    goals::GoalRowView* run = panel->row(QStringLiteral("run"));
    const QPoint star = run->starButton()->mapTo(host.get(), run->starButton()->rect().center());
    bool starFound = false;
    // The star is a drawn shape, so its exact centre pixel need not carry the full colour; one
    // match among the seven pixels from 3 left to 3 right of it is enough.
    for (int dx = -3; dx <= 3 && !starFound; ++dx)
        starFound = near(shot.pixelColor(star + QPoint(dx, 0)), design.context.color(palette.accentStar), 40);
    EXPECT_TRUE(starFound) << shot.pixelColor(star).name().toStdString();
    goals::GoalWeekDotsView* dots = run->dotsView();
    ASSERT_TRUE(dots);
    // Dots count from 0, so this is the sixth; the completions linked to "run" are what should
    // fill it.
    const QPoint filled = dots->mapTo(host.get(), dots->dotCentre(5).toPoint());
    EXPECT_TRUE(near(shot.pixelColor(filled), design.context.color(palette.textTertiary), 40))
        << shot.pixelColor(filled).name().toStdString();
}

TEST_P(GoalsScreenshots, GoalReviewSteps)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    fillTheYear();
    state->reviews().startGoalReview();
    ASSERT_TRUE(state->reviews().goalReview());
    // A reference into the state: closeGoalReview() ends the review, so it must not be used after
    // that call.
    GoalReviewViewModel& review = *state->reviews().goalReview();
    goals::GoalReviewSheet sheet(state->reviews(), state->sidebarVM(), review, design.context);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The steps are driven through the view model rather than by clicks; the wait in save() gives
    // the sheet time to follow.
    review.setChoice(HalfYearReview::Choice::Done, review.candidates()[1]);
    save(&sheet, QStringLiteral("goal-review-outcomes"));
    review.goNext();
    review.addGoal(QStringLiteral("Learn to sail"), QStringLiteral("f-health"));
    // A goal added during the review is starred by the key it was given, a stored one by its id,
    // as "house" is next.
    review.toggleStar(review.newGoals[0].key);
    review.toggleStar(QStringLiteral("house"));
    save(&sheet, QStringLiteral("goal-review-focus"));
    review.goNext();
    // The emptiness test comes first so that [0] is never read from an empty list while the step
    // is still being built.
    ASSERT_TRUE(until([&] { return !sheet.nextStepFields().empty() && sheet.nextStepFields()[0]->hasFocus(); }));
    QTest::keyClicks(sheet.nextStepFields()[0], QStringLiteral("Book a 10 km race"));
    save(&sheet, QStringLiteral("goal-review-next-steps"));
    state->reviews().closeGoalReview();
}

TEST_P(GoalsScreenshots, WeeklyReview)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    fillTheYear();
    // Takes the task by value and returns the changed copy. The type and the id together place a
    // task in a pillar.
    auto inPillar = [](WendrilTask t, const QString& folderId) {
        t.parentableType = QStringLiteral("Folder");
        t.parentableId = folderId;
        return t;
    };
    WendrilTask gym = inPillar(completed(task(QStringLiteral("gym"), QStringLiteral("Gym")), utc(2026, 3, 4, 7, 0, 0)), QStringLiteral("f-health"));
    WendrilTask deck = inPillar(completed(task(QStringLiteral("deck"), QStringLiteral("Deck")), utc(2026, 3, 6, 11, 0, 0)), QStringLiteral("f-work"));
    WendrilTask left = task(QStringLiteral("left"), QStringLiteral("File the taxes"));
    // Planned for the 9th and never completed, so it gives the review a task past its day.
    left.plannedAt = utc(2026, 3, 9, 9, 0, 0);
    insert(gym, deck, left);
    historyFrom(QStringLiteral("gym"));
    state->reviews().openWeeklyReview();
    // Unlike the goal review, which is there as soon as it is started, the weekly review has to be
    // waited for.
    ASSERT_TRUE(until([&] { return state->reviews().isWeeklyReviewPresented(); }));
    // Declared before the sheet so that the sheet is destroyed first; otherwise the parent would
    // delete a child that lives on the stack. It is never shown, but its height limits how tall
    // the sheet's scrolling body may grow.
    QWidget window;
    window.resize(1000, 900);
    goals::WeeklyReviewSheet sheet(
        wendril::window::weeklyReviewSources(*state), *state->reviews().weeklyReview(), design.context, &window);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QImage shot = save(&sheet, QStringLiteral("weekly-review"));
    ASSERT_FALSE(sheet.pillarBars().empty());
    QWidget* bar = sheet.pillarBars().front();
    // The fill starts at the left end, so a point 2 pixels in and halfway down lies on it even
    // when the pillar's share is small.
    const QPoint fill = bar->mapTo(&sheet, QPoint(2, bar->height() / 2));
    EXPECT_TRUE(near(shot.pixelColor(fill), design.context.color(design.context.palette().textSecondary), 40))
        << shot.pixelColor(fill).name().toStdString();
    state->reviews().closeWeeklyReview();
}

// The last argument names the runs Light and Dark in the test list, where they would otherwise be
// numbered 0 and 1.
INSTANTIATE_TEST_SUITE_P(Appearances, GoalsScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
