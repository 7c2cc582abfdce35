/*
 * Renders the inbox sorting card and a list of suggestion rows in a real window, saves each as a
 * PNG and compares a few sampled pixels with palette colours. The colour scheme is the test
 * parameter: it is put into the shared design context before a widget is built, and it also picks
 * the file name suffix, so light and dark pictures do not overwrite each other. Both tests store
 * their data first, then build and show the view, send a hover event, grab the window, save the
 * picture and only then sample it. A failed colour check therefore still leaves a picture to look
 * at.
 */
#include "suggestions/InboxSortCard.h"
#include "suggestions/SuggestionListView.h"

#include "app/design/ScreenshotPixels.h"
#include "app/suggestions/SuggestionFixtures.h"
#include "database/FollowUpQueries.h"
#include "models/FollowUp.h"
#include "models/ProjectPlacement.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/PastItsDay.h"
#include "planning/TodayHeaderRows.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "stores/FollowUpStore.h"
#include "window/SuggestionViewSources.h"
#include "writes/DayPlanWrites.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace wendril::test {
namespace {

using namespace suggestions;
using Suggestion = TodayHeader::Suggestion;
using Tag = TodayHeader::Tag;

// The sorting card and a suggestion list on a real X server, light and
// dark (the run sets WENDRIL_SCREENSHOT_DIR). The pictures stay in the
// build folder for a person to look at; a few pixels are checked here.
class SuggestionScreenshots : public SuggestionViews, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the parameter's scheme is the last one set before the
        // test body reads a colour.
        SuggestionViews::SetUp();
        design.context.setScheme(GetParam());
    }
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
    // A page behind the view, in the page colour a list sits on.
    void paintPage(QWidget& page)
    {
        QPalette fill = page.palette();
        fill.setColor(QPalette::Window, design.context.color(design.context.palette().bgSecondary));
        page.setPalette(fill);
        // Qt fills a widget from its palette's Window role by itself only for top-level windows;
        // this flag makes the fill hold for a child widget too.
        page.setAutoFillBackground(true);
    }
};

TEST_P(SuggestionScreenshots, SortCard)
{
    // Skipping returns from the body at once, before data is inserted or a folder is made.
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    WendrilTask first = task("a", "Plan the offsite agenda", utc(2026, 3, 9, 9, 30, 0));
    first.description = QStringLiteral("Book the room, draft the schedule and send the invitations to the whole team "
                                       "before Friday.\nAsk Priya about the budget.");
    insert(first, task("b", "Renew the car insurance", utc(2026, 3, 9, 9, 20, 0)));
    state->menus().commandSortInbox();
    // The session is dereferenced on the next lines, so a missing one has to end the test here.
    ASSERT_TRUE(state->menus().inboxSort());
    // Stepping forward and back happens before the card exists, so the card is built from a
    // session already in use, not a fresh one.
    state->menus().inboxSort()->perform(InboxSortQueue::Action::Skip);
    state->menus().inboxSort()->back();

    paintPage(window);
    window.resize(640, 320);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* card =
        new InboxSortCard(*state->menus().inboxSort(), window::inboxSortCardSources(*state), design.context, &window);
    layout->addWidget(card);
    layout->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    design::test::spin(100);
    // The event is delivered directly to the chip, so no real pointer has to move; the spin
    // afterwards lets the hover state repaint before the grab.
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(card->chip(InboxSortQueue::Action::Today), &enter);
    design::test::spin(50);

    // The grab is in device pixels while the sample points are widget coordinates, so the two line
    // up at a device pixel ratio of 1.
    const QImage shot = window.grab().toImage();
    QDir().mkpath(shotFolder());
    ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/sort-card-%1.png").arg(suffix())));
    const auto& palette = design.context.palette();
    // The card's own fill inside its rounded edge, the page outside it.
    const QPoint inside = card->mapTo(&window, QPoint(card->width() - 6, card->height() / 2));
    EXPECT_LE(distance(shot.pixelColor(inside), design.context.color(palette.bgPrimary)), 6);
    // The layout margin is 24, so (4, 4) lies outside the card and shows only the page.
    EXPECT_LE(distance(shot.pixelColor(4, 4), design.context.color(palette.bgSecondary)), 6);
    // A chip's outline: subtle at rest, stronger under the pointer.
    SortChip* rest = card->chip(InboxSortQueue::Action::Move);
    // Move is sampled because Today received the enter event. Row 0 is the chip's very edge, where
    // smoothing can mix colours, hence a tolerance of 40 against 6 for the flat fills.
    const QPoint restEdge = rest->mapTo(&window, QPoint(rest->width() / 2, 0));
    EXPECT_LE(distance(shot.pixelColor(restEdge), over(design.context.color(palette.borderSubtle), design.context.color(palette.bgPrimary))), 40)
        << shot.pixelColor(restEdge).name().toStdString();
}

TEST_P(SuggestionScreenshots, SuggestionRows)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    WendrilTask carried = task("l", "Write the quarterly report");
    carried.plannedAt = utc(2026, 3, 9, 9, 0, 0);
    WendrilTask due = task("d", "Renew the passport");
    due.dueAt = utc(2026, 3, 10, 0, 0, 0);
    TaskSuggestion carry;
    carry.id = "s-l";
    carry.date = QStringLiteral("2026-03-10");
    carry.title = carried.title;
    carry.source = SuggestionSource::carryOver().rawValue();
    // This matches the id of the carried task, which was planned for 9 March, one day before the
    // suggestion's date.
    carry.sourceRef = QStringLiteral("l");
    carry.createdAt = utc(2026, 3, 10, 6, 0, 0);
    insert(carried, due, task("t", "Water the plants"), task("w", "Contract back"), carry);
    const auto waiting = state->followUpStore().setWaiting("w", "Sam", "2026-03-09");
    // The store returns a variant, and std::get would throw if it held anything but a FollowUp.
    ASSERT_TRUE(std::holds_alternative<FollowUp>(waiting));
    const WaitingEntry entry{std::get<FollowUp>(waiting), "Contract back", std::nullopt};

    // Three rows carry a task; the fourth has none and brings its title through the waiting entry.
    SuggestionListContent content{today(),
        {{stored("l"), Suggestion::LeftoverKind{carry, 1}, Tag::since("yesterday")},
            {stored("d"), Suggestion::DueKind{}, Tag::due()},
            {stored("t"), Suggestion::DatedKind{}, Tag::goal("Get fit")},
            {std::nullopt, Suggestion::FollowUpKind{entry}, Tag::followUp()}},
        TodayHeader::Foot::more(3), true, 2, {}, std::nullopt, SettleAction{"Start with 2", [] {}}};
    paintPage(window);
    window.resize(640, 300);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(16, 16, 16, 16);
    // The callback writes to this local by reference, so it may run only while the test body does.
    bool expanded = false;
    auto* list = new SuggestionListView(
        window::suggestionListSources(*state), design.context, content, expanded, [&](bool on) { expanded = on; },
        &window);
    layout->addWidget(list);
    layout->addStretch(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    design::test::spin(50);
    SuggestionRow* hovered = list->row("t");
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(hovered, &enter);
    design::test::spin(100);

    const QImage shot = window.grab().toImage();
    QDir().mkpath(shotFolder());
    ASSERT_TRUE(shot.save(shotFolder() + QStringLiteral("/suggestion-rows-%1.png").arg(suffix())));
    const auto& palette = design.context.palette();
    const QColor page = design.context.color(palette.bgSecondary);
    // The hovered row's wash and a chip's capsule on it.
    const QPoint wash = hovered->mapTo(&window, QPoint(hovered->width() / 2, 3));
    QColor elevated = design.context.color(palette.bgElevated);
    // The colour's own alpha is scaled, not replaced: 1.0 becomes 0.3, and 0.5 would become 0.15.
    elevated.setAlphaF(elevated.alphaF() * 0.3);
    EXPECT_LE(distance(shot.pixelColor(wash), over(elevated, page)), 8) << shot.pixelColor(wash).name().toStdString();
    // The chip is looked up after the grab, so its geometry must still be what the picture shows.
    QAbstractButton* add = hovered->actionChip("Add");
    ASSERT_TRUE(add);
    const QPoint chipFill = add->mapTo(&window, QPoint(3, add->height() / 2));
    // The expected colour is stacked from the bottom up: page, row wash, then chip fill.
    EXPECT_LE(distance(shot.pixelColor(chipFill), over(design.context.color(palette.bgTertiary), over(elevated, page))), 24)
        << shot.pixelColor(chipFill).name().toStdString();
}

// Two tests with two schemes give four cases. GoogleTest needs these names to be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Appearances, SuggestionScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
