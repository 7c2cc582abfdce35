#include "settings/SettingsEnvironment.h"
#include "support/DelayBounds.h"
#include "settings/SettingsView.h"
#include "settings/WhatsNewSheet.h"
#include "design/FocusRing.h"
#include "window/MainView.h"
#include "window/SettingsSources.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/design/FocusRings.h"
#include "settings/SettingsKit.h"
#include "settings/SettingsSidebarView.h"
#include "app/design/DrawnTexts.h"
#include "services/WhatsNewStore.h"
#include "shell/WendrilMainApp.h"
#include "app/state/AppStateFixture.h"
#include "api/KeychainHelper.h"
#include "design/Controls.h"
#include "database/DatabaseManager.h"
#include "design/DesignTokens.h"
#include "design/Surfaces.h"
#include "goals/GoalReviewSchedule.h"
#include "models/Folder.h"
#include "models/WendrilTask.h"
#include "services/Analytics.h"
#include "services/CrashReporter.h"
#include "sql/Database.h"
#include "sql/DatabasePool.h"
#include "state/Reviews.h"
#include "state/SidebarState.h"
#include "stores/GoalReviewStore.h"
#include "support/FrameAnimationDriver.h"
#include "support/AccessibleTree.h"
#include "viewlogic/ToastManager.h"
#include "viewlogic/WendrilLinks.h"
#include "viewlogic/WhatsNew.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QDialogButtonBox>
#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QVariantAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrlQuery>

#include <map>
#include <algorithm>
#include <set>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace wendril::test {
namespace {

using settings::SettingsView;

// The settings window over a published state, with the export's save panel
// and the opened links answered by the test.
class SettingsViewTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        environment.chooseExportFile = [this](QWidget*, const QString& suggested) {
            suggestedName = suggested;
            return exportPath;
        };
        environment.openURL = [this](const QUrl& url) {
            openedLinks.append(url);
            return true;
        };
        environment.appVersion = QStringLiteral("0.1.0 (7)");
    }

    SettingsView& open(const QString& crashBreadcrumbPath = {})
    {
        SettingsView::Sources sources = window::settingsViewSources(*state);
        sources.crashBreadcrumbPath = crashBreadcrumbPath;
        view = std::make_unique<SettingsView>(std::move(sources), design.context, environment);
        view->resize(720, 640);
        view->show();
        design::test::spin(30);
        return *view;
    }

    // The open question box, pressed by the text of one of its buttons.
    static void press(QMessageBox* box, const QString& text)
    {
        ASSERT_TRUE(box);
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        FAIL() << "no button " << text.toStdString();
    }

    QStringList windowToasts() const
    {
        QStringList messages;
        for (const Toast& toast : view->toasts().toasts())
            messages.append(toast.message);
        return messages;
    }

    design::test::Design design{true};
    settings::SettingsEnvironment environment;
    QString exportPath;
    QString suggestedName;
    QList<QUrl> openedLinks;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, OpensAtTheLastSectionAndTheSidebarFollowsClicksRequestsAndScrolling)
{
    preferences.setValue(SettingsView::lastSectionKey, QStringLiteral("account"));
    open();
    ASSERT_TRUE(processEventsUntil([&] { return view->page()->verticalScrollBar()->value() > 0; }, 10000));
    EXPECT_EQ(view->selectedSection(), "account");
    EXPECT_TRUE(view->sidebar()->row("account")->isSelected());
    EXPECT_EQ(view->sidebar()->row("pillarsGoals")->accessibleName(), "Pillars & Goals section");
    // A row is its label's line with 4 above and below; the rows touch.
    const int rowHeight = QFontMetrics(design::DSFont::smMedium()).height() + 8;
    EXPECT_EQ(view->sidebar()->row("general")->height(), rowHeight);
    EXPECT_EQ(view->sidebar()->row("pillarsGoals")->y() - view->sidebar()->row("general")->y(), rowHeight);
    EXPECT_EQ(events("settings_opened").size(), 1);
    // The marked row carries the selected state; the others do not.
    const auto accessibleState = [&](const char* id) {
        return QAccessible::queryAccessibleInterface(view->sidebar()->row(QString::fromLatin1(id)))->state();
    };
    EXPECT_TRUE(accessibleState("account").selected);
    EXPECT_FALSE(accessibleState("general").selected);
    // A chosen one of several, as a screen reader speaks "selected".
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->sidebar()->row("account"))->role(), QAccessible::RadioButton);
    EXPECT_TRUE(accessibleState("account").checked);
    EXPECT_FALSE(accessibleState("general").checked);

    // A sidebar click marks at once and scrolls there; the choice is kept.
    QTest::mouseClick(view->sidebar()->row("integrations"), Qt::LeftButton);
    EXPECT_EQ(view->selectedSection(), "integrations");
    EXPECT_EQ(preferences.string(SettingsView::lastSectionKey), "integrations");
    const int integrationsTop = view->group("integrations")->mapTo(view->page()->widget(), QPoint()).y();
    ASSERT_TRUE(processEventsUntil([&] { return view->page()->verticalScrollBar()->value() == std::min(integrationsTop, view->page()->verticalScrollBar()->maximum()); }, 10000));

    // Another part asks for a section: taken and cleared.
    state->sidebar().setRequestedSettingsSection(QStringLiteral("general"));
    EXPECT_FALSE(state->sidebar().requestedSettingsSection());
    EXPECT_EQ(view->selectedSection(), "general");
    const int generalTop = view->group("general")->mapTo(view->page()->widget(), QPoint()).y();
    ASSERT_TRUE(processEventsUntil([&] { return view->page()->verticalScrollBar()->value() == generalTop; }, 10000));

    // Scrolling by hand, once the hold is over, moves the mark.
    design::test::spin(SettingsView::scrollHoldMilliseconds + 50);
    const int pillarsTop = view->group("pillarsGoals")->mapTo(view->page()->widget(), QPoint()).y();
    view->page()->verticalScrollBar()->setValue(pillarsTop - 10);
    EXPECT_EQ(view->selectedSection(), "pillarsGoals");
    EXPECT_TRUE(view->sidebar()->row("pillarsGoals")->isSelected());
    EXPECT_FALSE(view->sidebar()->row("general")->isSelected());
    EXPECT_TRUE(accessibleState("pillarsGoals").selected);
    EXPECT_FALSE(accessibleState("account").selected);
}

// Where the page opens: a request from another part wins over the stored
// section (and is cleared); the old stored "appearance" opens at General,
// at the top, with nothing scrolled.
TEST_F(SettingsViewTest, OpensAtARequestBeforeTheStoredSectionAndAtTheTopForAppearance)
{
    const struct {
        const char* stored;
        const char* requested;
        const char* shown;
    } cases[] = {
        {"account", "integrations", "integrations"},
        {"appearance", nullptr, "general"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.stored);
        preferences.setValue(SettingsView::lastSectionKey, QString::fromLatin1(row.stored));
        if (row.requested)
            state->sidebar().setRequestedSettingsSection(QString::fromLatin1(row.requested));
        open();
        EXPECT_FALSE(state->sidebar().requestedSettingsSection());
        const QString shown = QString::fromLatin1(row.shown);
        EXPECT_EQ(view->selectedSection(), shown);
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(view->sidebar()->row(shown))->state().selected);
        QScrollBar* bar = view->page()->verticalScrollBar();
        const int top = std::min(view->group(shown)->mapTo(view->page()->widget(), QPoint()).y(), bar->maximum());
        if (shown == QLatin1String("general")) {
            EXPECT_EQ(bar->value(), 0);
            EXPECT_EQ(preferences.string(SettingsView::lastSectionKey), QString::fromLatin1(row.stored));
        } else {
            EXPECT_TRUE(processEventsUntil([&] { return bar->value() == top; }, 10000)) << bar->value() << " " << top;
        }
        view.reset();
    }
}

// The first section starts 28 points below the page's top. The mark follows
// what moves the sections under a still scroll bar: a section above growing
// pushes the one under the mark down, and the mark moves with it.
TEST_F(SettingsViewTest, TheFirstSectionStartsLowAndTheMarkFollowsASectionGrowing)
{
    // The first opening ever, nothing stored: the page at its top with
    // General marked, as a screen reader reads the sidebar.
    ASSERT_FALSE(preferences.string(SettingsView::lastSectionKey));
    open();
    design::test::spin(20);
    EXPECT_EQ(view->page()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(view->selectedSection(), QStringLiteral("general"));
    for (const char* id : {"general", "pillarsGoals", "integrations", "account"})
        EXPECT_EQ(QAccessible::queryAccessibleInterface(view->sidebar()->row(QString::fromLatin1(id)))->state().selected,
            QLatin1String(id) == QLatin1String("general"))
            << id;
    EXPECT_EQ(view->group("general")->mapTo(view->page()->widget(), QPoint()).y(), 28);
    // The last group: the 20 of a spacing, then a flexible space of at least 32.
    QWidget* account = view->group("account");
    const int accountEnd = account->mapTo(view->page()->widget(), QPoint(0, account->height())).y();
    EXPECT_GE(view->page()->widget()->height() - accountEnd, 20 + 32);
    design::test::spin(SettingsView::scrollHoldMilliseconds + 50);
    QScrollBar* bar = view->page()->verticalScrollBar();
    const int integrationsTop = view->group("integrations")->mapTo(view->page()->widget(), QPoint()).y();
    // The integrations' top just above the line where a section counts as shown.
    bar->setValue(integrationsTop - SettingsView::trackingLine + 4);
    ASSERT_EQ(view->selectedSection(), "integrations");
    const int value = bar->value();
    for (int i = 1; i <= 4; ++i)
        insert(pillar(QStringLiteral("grow%1").arg(i), QStringLiteral("Pillar %1").arg(i), 10 + i));
    ASSERT_TRUE(processEventsUntil([&] {
        return view->group("integrations")->mapTo(view->page()->viewport(), QPoint()).y() > SettingsView::trackingLine;
    }, 5000));
    ASSERT_EQ(bar->value(), value) << "no scroll moved it";
    EXPECT_TRUE(processEventsUntil([&] { return view->selectedSection() == QLatin1String("pillarsGoals"); }, 2000));
    EXPECT_TRUE(view->sidebar()->row("pillarsGoals")->isSelected());
}

// A sidebar click holds the mark on the clicked section while the page
// scrolls there; for four tenths of a second, not much more, scrolling by
// hand leaves the mark alone.
TEST_F(SettingsViewTest, AfterASidebarClickTheMarkIgnoresScrollingForFourTenthsOfASecond)
{
    open();
    QScrollBar* bar = view->page()->verticalScrollBar();
    const int pillarsTop = view->group("pillarsGoals")->mapTo(view->page()->widget(), QPoint()).y();
    ASSERT_GE(bar->maximum(), pillarsTop);
    QTest::mouseClick(view->sidebar()->row("integrations"), Qt::LeftButton);
    ASSERT_EQ(view->selectedSection(), "integrations");
    // Each look drags the bar to a new place inside the pillars' section.
    int nudge = 10;
    const DelayWindow held = happensAfterAbout(400, [&] {
        bar->setValue(pillarsTop - nudge);
        nudge -= 5;
        return view->selectedSection() == QLatin1String("pillarsGoals");
    });
    EXPECT_FALSE(held.byEarly) << "the mark followed the scrolling before the hold was over";
    EXPECT_TRUE(held.byLate) << "the mark still ignored the scrolling well after the hold";
}

// Two clicks within the hold: both scroll, and the hand's scrolling moves
// the mark again four tenths of a second after the first click, not the
// second.
TEST_F(SettingsViewTest, TwoQuickSidebarClicksHoldTheMarkUntilFourTenthsAfterTheFirst)
{
    open();
    QScrollBar* bar = view->page()->verticalScrollBar();
    const int pillarsTop = view->group("pillarsGoals")->mapTo(view->page()->widget(), QPoint()).y();
    ASSERT_GE(bar->maximum(), pillarsTop);
    QTest::mouseClick(view->sidebar()->row("integrations"), Qt::LeftButton);
    QTimer::singleShot(200, view.get(), [&] { QTest::mouseClick(view->sidebar()->row("account"), Qt::LeftButton); });
    int nudge = 10;
    // Late: after the hold of the first click, well before that of the second.
    const DelayWindow held = happensBetween(SettingsView::scrollHoldMilliseconds * 4 / 5, 560, [&] {
        bar->setValue(pillarsTop - nudge);
        nudge -= 5;
        return view->selectedSection() == QLatin1String("pillarsGoals");
    });
    EXPECT_FALSE(held.byEarly) << "the mark followed the scrolling before the first hold was over";
    EXPECT_TRUE(held.byLate) << "the second click held the mark for another four tenths";
}

// Each click holds the mark for its own four tenths, and the first hold to
// end lets go: clicks at 0, 300 and 500 ms leave the mark to the hand's
// scrolling from 700 ms, 400 after the second click, not 400 after the
// third. The readings are timed from the clicks themselves, so a slow
// machine delays them with the view's own timers.
TEST_F(SettingsViewTest, OverlappingSidebarClicksEachHoldTheMarkForTheirOwnFourTenths)
{
    open();
    QScrollBar* bar = view->page()->verticalScrollBar();
    const int pillarsTop = view->group("pillarsGoals")->mapTo(view->page()->widget(), QPoint()).y();
    ASSERT_GE(bar->maximum(), pillarsTop);
    int nudge = 10;
    const auto follows = [&] {
        bar->setValue(pillarsTop - nudge);
        nudge = nudge == 10 ? 5 : 10;
        return view->selectedSection() == QLatin1String("pillarsGoals");
    };
    std::optional<bool> heldByThird;
    std::optional<bool> afterSecond;
    QTimer second;
    QTimer third;
    QTimer early;
    QTimer late;
    for (QTimer* timer : {&second, &third, &early, &late}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&second, &QTimer::timeout, [&] {
        QTest::mouseClick(view->sidebar()->row("account"), Qt::LeftButton);
        late.start(SettingsView::scrollHoldMilliseconds + 120);
    });
    QObject::connect(&third, &QTimer::timeout, [&] {
        QTest::mouseClick(view->sidebar()->row("integrations"), Qt::LeftButton);
        early.start(120);
    });
    QObject::connect(&early, &QTimer::timeout, [&] { heldByThird = !follows(); });
    QObject::connect(&late, &QTimer::timeout, [&] { afterSecond = follows(); });
    QTest::mouseClick(view->sidebar()->row("integrations"), Qt::LeftButton);
    second.start(300);
    third.start(500);
    ASSERT_TRUE(processEventsUntil([&] { return heldByThird && afterSecond; }, 10000));
    EXPECT_TRUE(*heldByThird) << "the third click did not hold the mark";
    EXPECT_TRUE(*afterSecond) << "the hold ran on past the end of the second click's";
}

TEST_F(SettingsViewTest, GeneralRowsStoreTheirChoicesAndTilesRecolourAtOnce)
{
    open();
    settings::GeneralSection* general = view->generalSection();
    settings::AppearanceTile* dark = general->appearancePicker()->tile("dark");
    settings::AppearanceTile* automatic = general->appearancePicker()->tile("auto");
    EXPECT_TRUE(automatic->isSelected());
    const QColor before = dark->strokeColor();
    QTest::mouseClick(dark, Qt::LeftButton);
    EXPECT_EQ(preferences.string("appearance"), "dark");
    EXPECT_TRUE(dark->isSelected());
    EXPECT_FALSE(automatic->isSelected());
    EXPECT_TRUE(accessible(dark)->state().selected);
    EXPECT_FALSE(accessible(automatic)->state().selected);
    EXPECT_TRUE(dark->accessibleDescription().isEmpty());
    EXPECT_NE(dark->strokeColor(), before);
    EXPECT_EQ(dark->strokeColor(), design.context.color(design.context.palette().accentPrimary));
    EXPECT_TRUE(general->appearancePicker()->crossfades().empty()) << "motion reduced: at once";

    // With motion, the window takes its new look under its old picture,
    // which fades out over 0.2 s (ease-in-out).
    design.reduceMotion = false;
    QTest::mouseClick(general->appearancePicker()->tile("light"), Qt::LeftButton);
    EXPECT_EQ(preferences.string("appearance"), "light");
    QPointer<QWidget> picture;
    for (QWidget* shown : general->appearancePicker()->crossfades())
        if (shown->parentWidget() == view->window())
            picture = shown;
    ASSERT_TRUE(picture) << "the settings window fades to its new look";
    EXPECT_EQ(picture->geometry(), view->window()->rect());
    auto* fade = picture->findChild<QVariantAnimation*>();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    int steps = 0;
    QObject::connect(fade, &QVariantAnimation::valueChanged, picture, [&steps] { ++steps; });
    ASSERT_TRUE(processEventsUntil([&] { return !picture; }, 10000));
    // 200 ms in frames of 16 ms, counted from the first frame seen.
    EXPECT_GE(steps, 200 / FrameAnimationDriver::frameMilliseconds - 3);
    EXPECT_LE(steps, 200 / FrameAnimationDriver::frameMilliseconds + 2);
    design.reduceMotion = true;

    QTest::mouseClick(general->themeRow()->control()->segment(1), Qt::LeftButton);
    EXPECT_EQ(design.themes.theme(), Theme::Classic);
    EXPECT_EQ(design.defaults.string("theme"), "classic");

    // Chosen through its accessible action, a segment stores the theme as a
    // click does.
    QAccessibleInterface* minimal = accessible(general->themeRow()->control()->segment(0));
    EXPECT_EQ(minimal->role(), QAccessible::RadioButton);
    minimal->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(design.themes.theme(), Theme::Minimal);
    EXPECT_EQ(design.defaults.string("theme"), "minimal");
    EXPECT_TRUE(minimal->state().checked);

    QComboBox* weekly = general->dayRows()->weeklyReviewMenu();
    QComboBox* wrapUp = general->dayRows()->wrapUpMenu();
    EXPECT_EQ(weekly->currentData().toInt(), 2);
    EXPECT_EQ(wrapUp->currentData().toInt(), 17);
    // Each picker is read by its row's label, with the choice it shows as
    // its value.
    for (QComboBox* menu : {weekly, wrapUp}) {
        QAccessibleInterface* read = accessible(menu);
        EXPECT_EQ(read->role(), QAccessible::ComboBox);
        ASSERT_TRUE(read->textInterface());
        EXPECT_EQ(read->textInterface()->text(0, read->textInterface()->characterCount()), menu->currentText());
    }
    EXPECT_EQ(accessible(weekly)->text(QAccessible::Name), "Weekly review");
    EXPECT_EQ(accessible(wrapUp)->text(QAccessible::Name), "Wrap-up time");
    // Every hour from noon to 23:00, both ends offered, in order.
    std::vector<int> hours;
    QStringList labels;
    for (int i = 0; i < wrapUp->count(); ++i) {
        hours.push_back(wrapUp->itemData(i).toInt());
        labels << wrapUp->itemText(i);
    }
    EXPECT_EQ(hours, (std::vector<int>{12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), 12) << "each hour has a label of its own";
    weekly->activated(4);
    EXPECT_EQ(preferences.value("settings.weeklyReviewDay").toInt(), 5);
    EXPECT_FALSE(preferences.value("settings.wrapUpTimeAsked").isValid());
    wrapUp->activated(wrapUp->currentIndex());  // the hour already shown
    EXPECT_EQ(preferences.value("settings.wrapUpHour").toInt(), 17);
    EXPECT_TRUE(preferences.value("settings.wrapUpTimeAsked").toBool());
}

// The sidebar's and each section's fixed texts, each read as it is drawn.
TEST_F(SettingsViewTest, TheFixedTextsAreDrawnAsWritten)
{
    open();
    struct Case {
        const char* part;
        QWidget* view;
        std::vector<const char*> texts;
    };
    const Case cases[] = {
        {"the sidebar", view.get(), {"General", "Pillars & Goals", "Integrations", "Pemmo", "Account"}},
        {"General", view->generalSection(),
            {"General", "Theme", "Minimal", "Classic", "Dark", "Light", "Auto", "Weekly review", "Wrap-up time"}},
        {"Pillars", view->pillarSection(), {"Pillars", "%"}},
        {"Goals", view->goalsSection(),
            {"Goals", "Goals live in the panel · ", "Open goals", "Goal reviews", "and",
                "A date that feels like a fresh start works best, such as your birthday."}},
        {"Integrations", view->integrationsSection(), {"Integrations", "Sync tasks from your other tools."}},
        {"Calendar", view->calendarSection(), {"Calendar", "Choose which calendars to show in the daily planner."}},
        {"Pemmo", view->pemmoSection(),
            {"Pemmo", "Pemmo assistant", "Custom instructions", "Power Mode",
                "Turns on your own API key, Knowledge Folder, Skills and Connectors."}},
        {"Account", view->accountSection(), {"Account", "Export your data", "Log out"}},
        {"Privacy", view->privacySection(),
            {"Privacy", "Share usage and crash reports",
                "They help fix bugs. They include your account id, never what you write."}},
        {"About", view->aboutSection(), {"About", "Version", "Send Feedback…", "Website"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        EXPECT_EQ(design::test::notDrawn(c.view, c.texts), QString());
    }
}

TEST_F(SettingsViewTest, TheWeeklyReviewDayListDropsDownInTheDesignsMenuLook)
{
    open();
    QComboBox* weekly = view->generalSection()->dayRows()->weeklyReviewMenu();
    QTest::mouseClick(weekly, Qt::LeftButton);
    QAbstractItemView* list = weekly->view();
    ASSERT_TRUE(processEventsUntil([&] { return list->isVisible(); }));
    // Rows with room around their text, inside a card with a hairline and a
    // little padding, every day whole and no sideways scroll bar.
    EXPECT_GE(list->viewport()->mapTo(list, QPoint(0, 0)).x(), 5) << "a hairline and padding around the rows";
    EXPECT_GE(list->visualRect(weekly->model()->index(weekly->currentIndex(), 0)).height(), 24);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    for (int day = 0; day < 7; ++day) {
        EXPECT_GE(list->visualRect(weekly->model()->index(day, 0)).width(),
            list->fontMetrics().horizontalAdvance(weekly->itemText(day)));
    }
    weekly->hidePopup();
}

// The lists mark the value set with a check in their leading column, as the
// menus mark theirs; the row the arrows or the pointer highlight wears the
// accent, without a check, so the two stay apart.
TEST_F(SettingsViewTest, TheDropDownListsMarkTheCurrentValueWithACheck)
{
    open();
    for (QComboBox* menu : {view->generalSection()->dayRows()->wrapUpMenu(), view->generalSection()->dayRows()->weeklyReviewMenu()}) {
        SCOPED_TRACE(menu->accessibleName().toStdString());
        const int current = menu->currentIndex();
        QTest::mouseClick(menu, Qt::LeftButton);
        QAbstractItemView* list = menu->view();
        ASSERT_TRUE(processEventsUntil([&] { return list->isVisible(); }));
        const int other = current == 0 ? 1 : current - 1;
        QTest::keyClick(list, current == 0 ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(list->currentIndex().row(), other) << "the highlight moved off the value set";
        design::test::spin(5);
        const QImage drawn = list->viewport()->grab().toImage();
        // Ink in the leading column that is neither the row's ground nor
        // (roughly) its colour: the check.
        const auto marked = [&](int row) {
            const QRect rect = list->visualRect(menu->model()->index(row, 0));
            const QColor ground = drawn.pixelColor(rect.right() - 6, rect.center().y());
            int ink = 0;
            for (int y = rect.center().y() - 6; y <= rect.center().y() + 6; ++y)
                for (int x = rect.left() + 4; x < rect.left() + design::DropDown::checkColumn - 2; ++x) {
                    const QColor at = drawn.pixelColor(x, y);
                    if (std::abs(at.lightness() - ground.lightness()) > 60)
                        ++ink;
                }
            return ink >= 6;
        };
        EXPECT_TRUE(marked(current)) << "the value set has its check";
        EXPECT_FALSE(marked(other)) << "the highlighted row has none";
        for (int row = 0; row < menu->count(); ++row) {
            if (row == current || row == other)
                continue;
            EXPECT_FALSE(marked(row)) << "row " << row;
        }
        menu->hidePopup();
        ASSERT_TRUE(processEventsUntil([&] { return !list->isVisible(); }));
    }
}

// Opens the drop-down list by a click, as a person does, walks its rows with
// the arrow keys to the one that reads `text` and takes it with Return (the
// list ignores a release that comes as fast as a test's after it opens).
// False when no row reads it.
bool chooseInList(QComboBox* menu, const QString& text)
{
    QTest::mouseClick(menu, Qt::LeftButton);
    QAbstractItemView* list = menu->view();
    if (!processEventsUntil([&] { return list->isVisible(); })) {
        ADD_FAILURE() << "the list did not drop down";
        return false;
    }
    const int row = menu->findText(text);
    if (row < 0) {
        menu->hidePopup();
        return false;
    }
    while (list->currentIndex().row() != row) {
        const int at = list->currentIndex().row();
        QTest::keyClick(list, at < row ? Qt::Key_Down : Qt::Key_Up);
        if (list->currentIndex().row() == at) {
            ADD_FAILURE() << "the arrows do not reach the row";
            return false;
        }
    }
    QTest::keyClick(list, Qt::Key_Return);
    if (!processEventsUntil([&] { return !list->isVisible(); })) {
        ADD_FAILURE() << "the list stayed open";
        return false;
    }
    return true;
}

// Each day of the week the weekly review menu offers, against the number it
// stores (1 is Sunday): a stored number shows its day, a day clicked stores
// its number.
TEST_F(SettingsViewTest, TheWeeklyReviewDaysReadAndWriteTheirStoredNumbers)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<int, const char*> days[] = {{1, "Sunday"}, {2, "Monday"}, {3, "Tuesday"}, {4, "Wednesday"},
        {5, "Thursday"}, {6, "Friday"}, {7, "Saturday"}};
    for (const auto& [number, name] : days) {
        SCOPED_TRACE(name);
        preferences.setValue(QStringLiteral("settings.weeklyReviewDay"), number);
        open();
        QComboBox* weekly = view->generalSection()->dayRows()->weeklyReviewMenu();
        EXPECT_EQ(weekly->currentText(), name) << "stored " << number;
        preferences.setValue(QStringLiteral("settings.weeklyReviewDay"), number % 7 + 1);
        ASSERT_TRUE(chooseInList(weekly, QString::fromLatin1(name)));
        EXPECT_EQ(preferences.value(QStringLiteral("settings.weeklyReviewDay")).toInt(), number);
    }
    QLocale::setDefault(before);
}

// Each month the goal review pickers offer, against the month it stores
// ("MM-DD", 01 is January).
TEST_F(SettingsViewTest, TheReviewMonthsReadAndWriteTheirStoredNumbers)
{
    const char* names[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
        "October", "November", "December"};
    for (int month = 1; month <= 12; ++month) {
        const char* name = names[month - 1];
        SCOPED_TRACE(name);
        preferences.setValue(GoalReviewSchedule::firstDateKey, QStringLiteral("%1-01").arg(month, 2, 10, QLatin1Char('0')));
        open();
        settings::ReviewDatePicker* first = view->goalsSection()->firstPicker();
        EXPECT_EQ(first->monthMenu()->currentText(), name);
        preferences.setValue(GoalReviewSchedule::firstDateKey, QStringLiteral("%1-01").arg(month % 12 + 1, 2, 10, QLatin1Char('0')));
        ASSERT_TRUE(chooseInList(first->monthMenu(), QString::fromLatin1(name)));
        EXPECT_EQ(preferences.string(GoalReviewSchedule::firstDateKey), QStringLiteral("%1-01").arg(month, 2, 10, QLatin1Char('0')));
    }
}

TEST_F(SettingsViewTest, WrapUpHoursFollowTheLocalesClock)
{
    const QDateTime now = utc(2026, 3, 10, 9, 0, 0);
    QString twelveHour = settings::DaySettingsRows::hourLabel(17, now, QLocale(QLocale::English, QLocale::UnitedStates));
    twelveHour.replace(QChar(0x202f), QLatin1Char(' '));
    EXPECT_EQ(twelveHour, "5:00 PM");
    EXPECT_EQ(settings::DaySettingsRows::hourLabel(12, now, QLocale(QLocale::German, QLocale::Germany)), "12:00");
    EXPECT_EQ(settings::DaySettingsRows::hourLabel(23, now, QLocale(QLocale::German, QLocale::Germany)), "23:00");
}

// The share fields, built when the pillars arrive, stand in the Tab order
// where they are drawn: Shift+Tab from the first goes to a control drawn
// above it, Tab from the last to one drawn below it.
// Tab walks from the sidebar into the page's controls, each a control with
// a name: the page's scroll area is no stop of its own, and the Goals
// section's controls ("Open goals", the four review menus) are parts of the
// settings window as a screen reader walks it, not a window of their own.
TEST_F(SettingsViewTest, TabGoesFromTheSidebarToNamedControlsAndReachesTheGoalsSection)
{
    open();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QWidget* last = view->sidebar()->row("account");
    last->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(last->hasFocus());
    QStringList names;
    bool openGoals = false;
    for (int step = 0; step < 40 && !openGoals; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(focus);
        ASSERT_TRUE(read);
        names << read->text(QAccessible::Name);
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focus)) << names.join(" | ").toStdString();
        EXPECT_FALSE(read->text(QAccessible::Name).isEmpty()) << names.join(" | ").toStdString();
        openGoals = read->text(QAccessible::Name) == "Open goals";
    }
    ASSERT_TRUE(openGoals) << names.join(" | ").toStdString();
    // Up from the button to the settings window: no window between.
    QAccessibleInterface* up = QAccessible::queryAccessibleInterface(QApplication::focusWidget())->parent();
    for (; up && up->object() != view.get(); up = up->parent())
        EXPECT_NE(up->role(), QAccessible::Window) << up->text(QAccessible::Name).toStdString();
    EXPECT_TRUE(up) << "the button is inside the settings window";
}

// A section's row in the sidebar goes to its section by Return as by Space,
// as the main window's sidebar rows do; the keyboard stays on the row.
TEST_F(SettingsViewTest, ASectionRowTakesReturnAndSpace)
{
    open();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    const struct {
        const char* section;
        Qt::Key key;
    } cases[] = {
        {"account", Qt::Key_Return},
        {"integrations", Qt::Key_Enter},
        {"pemmo", Qt::Key_Space},
        {"general", Qt::Key_Return},
        {"general", Qt::Key_Return},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.section);
        QWidget* row = view->sidebar()->row(QString::fromLatin1(test.section));
        row->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), row);
        design.announcements.clear();
        QTest::keyClick(view->windowHandle(), test.key);
        EXPECT_EQ(view->selectedSection(), QString::fromLatin1(test.section));
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(row)->state().selected);
        EXPECT_EQ(QApplication::focusWidget(), row);
        // Space is heard as the checked change; Return and Enter, which a
        // screen reader does not take as choosing, say the choice, also of
        // the section already chosen.
        const QString said = QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name) + ", selected";
        EXPECT_EQ(design.announcements, test.key == Qt::Key_Space ? QStringList{} : QStringList{said});
    }
}

TEST_F(SettingsViewTest, PillarShareFieldsTakeTheirDrawnPlaceInTheTabOrder)
{
    open();
    settings::PillarSettingsSection* section = view->pillarSection();
    ASSERT_TRUE(processEventsUntil([&] { return section->findChildren<QLineEdit*>().size() >= 2; }, 10000));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    QList<QLineEdit*> fields = section->findChildren<QLineEdit*>();
    const auto top = [&](QWidget* widget) { return widget->mapTo(view.get(), QPoint(0, 0)).y(); };
    std::sort(fields.begin(), fields.end(), [&](QWidget* a, QWidget* b) { return top(a) < top(b); });
    const auto name = [](QWidget* widget) {
        return widget ? (widget->accessibleName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->accessibleName()).toStdString()
                      : std::string("nothing");
    };

    fields.first()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(fields.first()->hasFocus());
    QTest::keyClick(fields.first(), Qt::Key_Backtab, Qt::ShiftModifier);
    QWidget* before = QApplication::focusWidget();
    ASSERT_TRUE(before);
    EXPECT_LT(top(before), top(fields.first())) << "Shift+Tab went to " << name(before);

    fields.first()->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 1; i < fields.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), fields[i]) << "Tab went to " << name(QApplication::focusWidget());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    ASSERT_TRUE(after);
    EXPECT_GT(top(after), top(fields.last())) << "Tab went to " << name(after);
}

TEST_F(SettingsViewTest, PillarSharesSaveHalfASecondAfterTheLastKeyAndLockPastFive)
{
    std::vector<Folder> pillars;
    for (int i = 1; i <= 6; ++i) {
        Folder folder = pillar(QStringLiteral("p%1").arg(i), QStringLiteral("Pillar %1").arg(i), i);
        if (i <= 4)
            folder.percentage = 10;
        pillars.push_back(folder);
    }
    for (const Folder& folder : pillars)
        insert(folder);
    // The sample pillars hold no share here.
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("UPDATE folder SET percentage = NULL WHERE id NOT LIKE 'p%'"));
    });
    open();
    settings::PillarSettingsSection* section = view->pillarSection();
    QLineEdit* fifth = section->field("p5");
    ASSERT_TRUE(fifth);
    EXPECT_EQ(section->field("p1")->text(), "10");
    EXPECT_EQ(accessible(fifth)->text(QAccessible::Name), "Pillar 5 percentage");
    // An open field has no hint: the dash it shows while empty is not read.
    EXPECT_TRUE(accessible(fifth)->text(QAccessible::Description).isEmpty());
    // It still draws its dash, in its trailing half where the text stands.
    const QImage empty = fifth->grab().toImage();
    const QColor ground = empty.pixelColor(4, empty.height() / 2);
    int inked = 0;
    for (int x = empty.width() / 2; x < empty.width() - 4; ++x)
        for (int y = 4; y < empty.height() - 4; ++y)
            inked += std::abs(empty.pixelColor(x, y).lightness() - ground.lightness()) > 40 ? 1 : 0;
    EXPECT_GT(inked, 2) << "the dash of an empty field";

    fifth->setFocus();
    QTest::keyClicks(fifth, "1a2");  // the letter adds nothing
    EXPECT_EQ(view->pillarFields().percentages.value("p5"), "12");
    // Five shares: the sixth field locks and says why.
    EXPECT_TRUE(section->isLocked("p6"));
    EXPECT_FALSE(section->field("p6")->isEnabled());
    EXPECT_EQ(accessible(section->field("p6"))->text(QAccessible::Description),
        "Up to 5 pillars can have a share. Clear one first.");
    EXPECT_TRUE(accessible(fifth)->text(QAccessible::Description).isEmpty());
    // The "%" after a locked field is drawn in the tertiary text colour,
    // after an open one in the secondary.
    const auto percentDrawnIn = [&](const char* id) {
        QLabel* mark = nullptr;
        for (QLabel* label : section->field(QString::fromLatin1(id))->parentWidget()->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("%"))
                mark = label;
        }
        if (!mark)
            return std::string("no % mark");
        const QImage shot = section->grab().toImage();
        const QRect area(mark->mapTo(section, QPoint()), mark->size());
        const QColor ground = shot.pixelColor(area.topLeft());
        const auto& palette = design.context.palette();
        const int colour = drawnIn(shot, area,
            {over(design.context.color(palette.textTertiary), ground),
                over(design.context.color(palette.textSecondary), ground)});
        return std::string(colour == 0 ? "textTertiary" : "textSecondary");
    };
    EXPECT_EQ(percentDrawnIn("p6"), "textTertiary");
    EXPECT_EQ(percentDrawnIn("p5"), "textSecondary");

    const auto stored = [this](const QString& id) {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<Folder>(db, id); })->percentage;
    };
    design::test::spin(200);
    QTest::keyClicks(fifth, "5");
    design::test::spin(300);
    EXPECT_FALSE(stored("p5"));  // still within the quiet time of the last key
    ASSERT_TRUE(processEventsUntil([&] { return stored("p5") == 125.0; }, 10000));

    // Clearing one share unlocks the others before its save has run.
    section->field("p1")->selectAll();
    QTest::keyClick(section->field("p1"), Qt::Key_Backspace);
    EXPECT_TRUE(section->field("p6")->isEnabled());
    ASSERT_TRUE(processEventsUntil([&] { return !stored("p1").has_value(); }, 10000));
}

// A share is saved half a second after its last key, neither sooner nor twice
// as late.
TEST_F(SettingsViewTest, APillarShareIsSavedHalfASecondAfterTheLastKeyNoSoonerNoLater)
{
    insert(pillar(QStringLiteral("p1"), QStringLiteral("Health")));
    open();
    QLineEdit* field = view->pillarSection()->field("p1");
    ASSERT_TRUE(field);
    const auto stored = [this] {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<Folder>(db, "p1"); })->percentage;
    };
    field->setFocus();
    QTest::keyClicks(field, "40");
    const DelayWindow save = happensAfterAbout(500, [&] { return stored() == 40.0; });
    EXPECT_FALSE(save.byEarly) << "saved before the quiet time ran out";
    EXPECT_TRUE(save.byLate) << "not saved when the quiet time ran out";
}

TEST_F(SettingsViewTest, APillarSaveThatFailsKeepsTheTextAndSaysWhy)
{
    insert(pillar(QStringLiteral("p1"), QStringLiteral("Health")));
    open();
    QLineEdit* field = view->pillarSection()->field("p1");
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "30");
    // Deleted elsewhere while the save waits.
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("UPDATE folder SET deleted_at = '2026-03-10 09:00:00.000' WHERE id = 'p1'"));
    });
    design::test::spin(700);
    EXPECT_EQ(view->pillarFields().percentages.value("p1"), "30");
    EXPECT_EQ(view->pillarFields().failures.value("p1"), "Not found.");
}

// The text typed stays in the field after a failed save, through the next
// refresh of the pillars, until the next edit saves.
TEST_F(SettingsViewTest, APillarSaveThatFailsKeepsTheTextThroughTheNextRefresh)
{
    Folder health = pillar(QStringLiteral("p1"), QStringLiteral("Health"));
    health.percentage = 10;
    insert(health);
    open();
    QLineEdit* field = view->pillarSection()->field("p1");
    ASSERT_TRUE(field);
    ASSERT_EQ(field->text(), "10");
    // The database refuses every change of a share.
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_share BEFORE UPDATE OF percentage ON folder "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "30");
    ASSERT_TRUE(processEventsUntil([&] { return view->pillarFields().failures.contains("p1"); }, 10000));

    // Another pillar arrives: the list is read again, the typed text stays.
    insert(pillar(QStringLiteral("p2"), QStringLiteral("Work"), 2));
    ASSERT_TRUE(processEventsUntil([&] { return view->pillarSection()->field("p2") != nullptr; }, 10000));
    EXPECT_EQ(view->pillarSection()->field("p1")->text(), "30");
    EXPECT_EQ(view->pillarFields().percentages.value("p1"), "30");
}

// A share is a whole number past 32 bits too, never read as no share.
TEST_F(SettingsViewTest, APillarSharePastThirtyTwoBitsIsStoredAsTyped)
{
    Folder health = pillar(QStringLiteral("p1"), QStringLiteral("Health"));
    health.percentage = 10;
    insert(health);
    open();
    QLineEdit* field = view->pillarSection()->field("p1");
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "3000000000");
    const auto stored = [this] {
        return state->db().dbWriter().read([&](Database& db) { return wendril::Records::fetchByKey<Folder>(db, "p1"); })->percentage;
    };
    ASSERT_TRUE(processEventsUntil([&] { return stored() != 10.0; }, 10000));
    EXPECT_EQ(stored(), 3e9);
}

TEST_F(SettingsViewTest, ReviewDatesFallBackFromMalformedTextsAndClampWhenTheMonthChanges)
{
    preferences.setValue(GoalReviewSchedule::firstDateKey, QStringLiteral("02-30"));
    preferences.setValue(GoalReviewSchedule::secondDateKey, QStringLiteral("1-8"));
    open();
    settings::ReviewDatePicker* first = view->goalsSection()->firstPicker();
    settings::ReviewDatePicker* second = view->goalsSection()->secondPicker();
    EXPECT_EQ(first->date(), GoalReviewSchedule::defaultFirstDate);
    EXPECT_EQ(second->date(), GoalReviewSchedule::defaultSecondDate);
    EXPECT_EQ(preferences.string(GoalReviewSchedule::firstDateKey), "02-30");  // untouched until chosen
    EXPECT_EQ(first->dayMenu()->accessibleName(), "First goal review day");
    EXPECT_EQ(second->monthMenu()->accessibleName(), "Second goal review month");
    // The word between the pickers is not read out.
    QLabel* andWord = nullptr;
    for (QLabel* label : view->goalsSection()->findChildren<QLabel*>())
        if (label->text() == "and")
            andWord = label;
    ASSERT_TRUE(andWord);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(andWord);
    EXPECT_EQ(spoken->text(QAccessible::Name), QString());
    EXPECT_TRUE(spoken->state().invisible);

    first->monthMenu()->activated(1);  // 31 December to February
    EXPECT_EQ(preferences.string(GoalReviewSchedule::firstDateKey), "02-28");
    EXPECT_EQ(first->dayMenu()->count(), 28);
    first->monthMenu()->activated(3);
    EXPECT_EQ(preferences.string(GoalReviewSchedule::firstDateKey), "04-28");
    second->dayMenu()->activated(0);
    EXPECT_EQ(preferences.string(GoalReviewSchedule::secondDateKey), "08-01");
}

// A review date picked from the keyboard is the goal review store's at once,
// not at the next day change.
TEST_F(SettingsViewTest, AReviewDateChosenFromTheKeyboardReachesTheGoalReviewsAtOnce)
{
    open();
    const GoalReviewStore& reviews = state->reviews().goalReviewStore();
    const auto has = [&reviews](int month, int day) {
        const std::vector<ReviewMonthDay>& dates = reviews.reviewDates();
        return std::find(dates.begin(), dates.end(), *ReviewMonthDay::create(month, day)) != dates.end();
    };
    ASSERT_TRUE(has(12, 31));
    QComboBox* month = view->goalsSection()->firstPicker()->monthMenu();
    month->setFocus();
    QTest::keyClick(month, Qt::Key_Up);  // 31 December to November, whose last day is the 30th
    EXPECT_EQ(preferences.string(GoalReviewSchedule::firstDateKey), "11-30");
    EXPECT_TRUE(has(11, 30));
    EXPECT_FALSE(has(12, 31));
    EXPECT_TRUE(has(8, 1));
}

// "Open goals" clears the task selection, opens the goals panel and brings
// the main window forward; a screen reader hears where it leads.
TEST_F(SettingsViewTest, OpenGoalsClearsTheSelectionOpensTheGoalsPanelAndShowsTheMainWindow)
{
    int shown = 0;
    environment.showMainWindow = [&shown] { ++shown; };
    state->selection().selectTask(QStringLiteral("a"));
    open();
    QAbstractButton* link = view->goalsSection()->openGoalsButton();
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(link);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Open goals");
    EXPECT_EQ(spoken->text(QAccessible::Description), "Opens the Goals panel in the main window");
    EXPECT_FALSE(state->sidebar().isGoalsOpen());

    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    EXPECT_TRUE(state->sidebar().isGoalsOpen());
    EXPECT_EQ(state->selection().selectedTaskId(), std::nullopt);
    EXPECT_EQ(shown, 1);
}

TEST_F(SettingsViewTest, TheExportWritesToTheChosenFileOrShowsItsFailureLine)
{
    insertTasks({QStringLiteral("t1")});
    open();
    settings::AccountSettingsSection* account = view->accountSection();
    exportPath = folder.filePath(QStringLiteral("export.json"));
    account->exportButton()->click();
    EXPECT_EQ(suggestedName, "Wendril export 2026-03-10.json");
    ASSERT_TRUE(processEventsUntil([&] { return !account->isExporting(); }, 5000));
    EXPECT_EQ(windowToasts(), QStringList{"Exported"});
    EXPECT_TRUE(toasts().isEmpty());  // not in the main window
    QFile written(exportPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\"t1\""));

    exportPath = folder.filePath(QStringLiteral("missing/folder/export.json"));
    account->exportButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !account->isExporting(); }, 5000));
    ASSERT_TRUE(account->exportFailure());
    EXPECT_TRUE(account->exportFailure()->startsWith("Couldn't export. ")) << account->exportFailure()->toStdString();
    EXPECT_EQ(windowToasts().size(), 1);

    // A cancelled panel keeps the line.
    exportPath.clear();
    account->exportButton()->click();
    EXPECT_TRUE(account->exportFailure());
}

// Closing the settings window while the export runs: the file is still
// written, and "Exported" shows in the main window the user is back in.
TEST_F(SettingsViewTest, AnExportOutlivesTheSettingsWindowAndSaysSoInTheMainWindow)
{
    insertTasks({QStringLiteral("t1")});
    open();
    exportPath = folder.filePath(QStringLiteral("export.json"));
    // Every reader connection is held, so the export waits for its read
    // until the window is gone.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> held = 0;
    std::vector<std::thread> readers;
    for (int i = 0; i < DatabasePool::maximumReaders; ++i)
        readers.emplace_back([&, released] {
            state->db().dbWriter().read([&](Database&) {
                ++held;
                released.wait_for(std::chrono::seconds(30));
            });
        });
    while (held < DatabasePool::maximumReaders)
        std::this_thread::yield();
    QTest::mouseClick(view->accountSection()->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(view->accountSection()->isExporting());
    // While it runs the button is disabled: a second click starts nothing.
    EXPECT_FALSE(view->accountSection()->exportButton()->isEnabled());
    suggestedName.clear();
    QTest::mouseClick(view->accountSection()->exportButton(), Qt::LeftButton);
    EXPECT_TRUE(suggestedName.isEmpty()) << "no second file chooser";
    view.reset();
    release.set_value();
    for (std::thread& reader : readers)
        reader.join();

    ASSERT_TRUE(processEventsUntil([&] { return toasts().contains("Exported"); }, 10000)) << toasts().join(", ").toStdString();
    QFile written(exportPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("\"t1\""));
}

TEST_F(SettingsViewTest, LogOutWarnsAboutUnsyncedTaskChanges)
{
    open();
    settings::AccountSettingsSection* account = view->accountSection();
    account->logOutButton()->click();
    ASSERT_TRUE(account->logoutDialog());
    EXPECT_EQ(account->logoutDialog()->text(), "Log out?");
    EXPECT_EQ(account->logoutDialog()->informativeText(), "You will need to log in again to access your tasks.");
    press(account->logoutDialog(), "Cancel");
    design::test::spin(10);

    // The question says what becomes of the changes.
    const QString kept = "They stay on this computer and are sent when you log in to this account again; "
                         "logging in to another account keeps them aside in a copy of the database, unsent.";
    for (const auto& [ids, sentence] : std::vector<std::pair<QStringList, QString>>{
             {{"d1"}, "You have 1 unsynced change. " + kept + " Log out anyway?"},
             {{"d2", "d3"}, "You have 3 unsynced changes. " + kept + " Log out anyway?"}}) {
        state->db().dbWriter().write([&](Database& db) {
            for (const QString& id : ids) {
                WendrilTask dirty = task(id);
                dirty.isDirty = true;
                wendril::Records::save(db, dirty);
            }
        });
        account->logOutButton()->click();
        ASSERT_TRUE(account->logoutDialog());
        EXPECT_EQ(account->logoutDialog()->text(), "Unsynced Changes");
        EXPECT_EQ(account->logoutDialog()->informativeText(), sentence);
        // The keyboard on the safe answer, which a screen reader names.
        QWidget* focus = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (focus = account->logoutDialog()->focusWidget()) != nullptr; }));
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(focus);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::Button);
        EXPECT_EQ(read->text(QAccessible::Name), "Cancel");
        press(account->logoutDialog(), "Cancel");
        design::test::spin(10);
    }

    // A count that cannot be read warns as if changes were unsent.
    state->db().dbWriter().write(
        [](Database& db) { db.execute("ALTER TABLE task RENAME COLUMN is_dirty TO is_dirty_unreadable"); });
    account->logOutButton()->click();
    ASSERT_TRUE(account->logoutDialog());
    EXPECT_EQ(account->logoutDialog()->text(), "Unsynced Changes");
    EXPECT_EQ(account->logoutDialog()->informativeText(),
        "Some changes may not have been sent yet. " + kept + " Log out anyway?");
    press(account->logoutDialog(), "Cancel");
}

TEST_F(SettingsViewTest, TheConsentSwitchReportsEachChangeButNotTheOpening)
{
    LogCapture& analyticsLog = eventLog;
    // A breadcrumb written before consent goes when consent is given.
    QTemporaryDir crashes;
    const QString breadcrumb = crashes.filePath(CrashReporter::breadcrumbFileName);
    CrashReporter::writeBreadcrumb(breadcrumb, "std::runtime_error", "before consent", {},
        QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
    ASSERT_TRUE(QFileInfo::exists(breadcrumb));
    open(breadcrumb);
    settings::ToggleSwitch* share = view->privacySection()->shareSwitch();
    EXPECT_TRUE(share->isChecked());
    EXPECT_FALSE(preferences.value(AnalyticsConsent::storageKey).isValid());
    EXPECT_TRUE(analyticsLog.matching("Turned off").isEmpty());
    QTest::mouseClick(share, Qt::LeftButton);
    EXPECT_EQ(preferences.value(AnalyticsConsent::storageKey), QVariant(false));
    EXPECT_EQ(analyticsLog.matching("Turned off in Settings").size(), 1);
    EXPECT_TRUE(QFileInfo::exists(breadcrumb));
    QTest::mouseClick(share, Qt::LeftButton);
    EXPECT_FALSE(QFileInfo::exists(breadcrumb));
    EXPECT_EQ(preferences.value(AnalyticsConsent::storageKey), QVariant(true));
    EXPECT_EQ(preferences.value("crashReporter.lastSeenDate").isValid(), true);
    EXPECT_EQ(share->accessibleName(), "Share usage and crash reports");
}

// A long address is shortened in the middle: its start and its domain stay.
TEST_F(SettingsViewTest, ALongEmailIsShortenedInTheMiddle)
{
    const QString address = QStringLiteral("alexandra.konstantinopoulou.the.second@example-company.co.uk");
    KeychainHelper::saveEmail(address);
    open();
    design::ElidedLabel* email = view->accountSection()->emailLabel();
    ASSERT_TRUE(view->accountSection()->emailRow()->isVisible());
    EXPECT_EQ(email->text(), address);
    view->resize(560, 640);
    design::test::spin(30);
    ASSERT_TRUE(email->isTruncated()) << "the row is too narrow for it";
    ASSERT_EQ(email->shownLines().size(), 1);
    const QString shown = email->shownLines().front();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("alex"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".co.uk"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(email->geometry().right(), email->parentWidget()->width()) << "inside its row";
}

TEST_F(SettingsViewTest, AboutShowsTheVersionAndOpensTheWebSiteAndTheDeleteMail)
{
    open();
    EXPECT_EQ(view->aboutSection()->versionText(), "0.1.0 (7)");
    view->aboutSection()->websiteRow()->click();
    // The delete line reads as it is drawn, and a click on it opens the mail.
    QAbstractButton* deleteLine = view->accountSection()->deleteAccountLine();
    const QString deleteSays = QStringLiteral("To delete your account, email ") + WendrilLinks::supportEmail();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(deleteLine)->text(QAccessible::Name), deleteSays);
    const QLabel* drawn = deleteLine->findChild<QLabel*>();
    ASSERT_TRUE(drawn);
    QTextDocument document;
    document.setHtml(drawn->text());
    EXPECT_EQ(document.toPlainText(), deleteSays);
    QTest::mouseClick(deleteLine, Qt::LeftButton, {}, deleteLine->rect().center());
    ASSERT_EQ(openedLinks.size(), 2);
    EXPECT_EQ(openedLinks[0], WendrilLinks::website());
    EXPECT_EQ(openedLinks[1].scheme(), "mailto");
    EXPECT_EQ(QUrlQuery(openedLinks[1]).queryItemValue("subject", QUrl::FullyDecoded), "Delete my Wendril account");
    EXPECT_EQ(openedLinks[1].path(), WendrilLinks::supportEmail());
}

// The dividers between the sections and under the About section's version
// are drawn: one pixel row across the column in borderSubtle (the minimal
// theme's #09090B at 5 % light, #FFFFFF at 5 % dark) over the page's
// background (#FFFFFF light, #18181B dark), with the page right above and
// below it.
TEST_F(SettingsViewTest, TheDividersAreOnePixelRowOfTheSubtleBorder)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        design.context.setScheme(dark ? design::ColorScheme::Dark : design::ColorScheme::Light);
        const QColor page = dark ? QColor(0x18, 0x18, 0x1B) : QColor(0xFF, 0xFF, 0xFF);
        QColor line = dark ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x09, 0x09, 0x0B);
        line.setAlphaF(0.05f);
        const QColor drawn = over(line, page);
        open();
        QList<QWidget*> dividers;
        for (auto* box : view->findChildren<settings::FilledBox*>())
            if (box->isVisibleTo(view.get()) && box->height() == 1)
                dividers.append(box);
        // Four between the five sections, one in About.
        ASSERT_EQ(dividers.size(), 5);
        for (QWidget* divider : dividers) {
            view->page()->ensureWidgetVisible(divider, 0, 40);
            design::test::spin(10);
            const QImage shot = view->grab().toImage();
            const qreal scale = shot.devicePixelRatio();
            const QPoint at = divider->mapTo(view.get(), QPoint(divider->width() / 2, 0));
            const int x = int(at.x() * scale);
            const int y = int(at.y() * scale);
            SCOPED_TRACE(y);
            EXPECT_LE(distance(shot.pixelColor(x, y), drawn), 3) << shot.pixelColor(x, y).name().toStdString();
            EXPECT_LE(distance(shot.pixelColor(int(divider->mapTo(view.get(), QPoint(1, 0)).x() * scale), y), drawn), 3);
            EXPECT_LE(distance(shot.pixelColor(x, y - 2), page), 3);
            EXPECT_LE(distance(shot.pixelColor(x, int(y + scale + 1)), page), 3);
        }
    }
}

// Each sidebar symbol fills its frame (12 points in a 20-point column) as
// its neighbours do, in either scheme.
TEST_F(SettingsViewTest, TheSidebarSymbolsFillTheirFrames)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        design.context.setScheme(dark ? design::ColorScheme::Dark : design::ColorScheme::Light);
        open();
        for (const settings::SettingsSectionInfo& section : settings::settingsSections()) {
            SCOPED_TRACE(section.id.toStdString());
            QWidget* row = view->sidebar()->row(section.id);
            const QImage shot = row->grab().toImage();
            // The symbol's column, against the row's own background beside it.
            const QColor behind = shot.pixelColor(2, 1);
            QRect ink;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 8; x < 28; ++x)
                    if (distance(shot.pixelColor(x, y), behind) > 40)
                        ink |= QRect(x, y, 1, 1);
            const qreal scale = shot.devicePixelRatio();
            EXPECT_GE(std::max(ink.width(), ink.height()) / scale, 10) << ink.width() << "x" << ink.height();
        }
    }
}

TEST_F(SettingsViewTest, ALinkNothingOpensSaysSo)
{
    environment.openURL = [this](const QUrl& url) {
        openedLinks.append(url);
        return false;
    };
    open();
    QAbstractButton* links[] = {view->aboutSection()->websiteRow(), view->accountSection()->deleteAccountLine()};
    for (QAbstractButton* link : links) {
        QTest::mouseClick(link, Qt::LeftButton);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (box = design::test::shownQuestion(design::linkNotOpenedTitle)); }))
            << link->text().toStdString();
        EXPECT_EQ(box->informativeText(), design::linkNotOpenedDetail(openedLinks.back()));
        EXPECT_EQ(box->parentWidget(), view->window());
        press(box, QStringLiteral("OK"));
    }
    EXPECT_EQ(openedLinks.size(), 2);
}

TEST_F(SettingsViewTest, TheMainWindowPresentsTheReleaseNotesAndEscapeClosesThem)
{
    // A session started with the release notes the program bundles (the
    // fixture's has none, and an empty sheet has no lines to walk).
    Startup::Options withNotes = options(/*seedMode=*/true);
    withNotes.whatsNewPath = WendrilMainApp::bundledWhatsNew;
    state.reset();
    startup = std::make_unique<Startup>(
        std::move(withNotes), [this](std::unique_ptr<AppState> published) { state = std::move(published); });
    runTask(startup->run());
    ASSERT_TRUE(state);
    ASSERT_FALSE(state->whatsNew().entries().empty());
    MainView main(*state, design.context);
    main.resize(1000, 700);
    main.show();
    state->sidebar().setShowWhatsNew(true);
    settings::WhatsNewSheet* sheet = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (sheet = main.findChild<settings::WhatsNewSheet*>()) && sheet->isVisible(); }, 10000));
    // The notes are read, not a stop of their own: no scroll area takes
    // the keyboard.
    for (QAbstractScrollArea* area : sheet->findChildren<QAbstractScrollArea*>())
        EXPECT_EQ(area->focusPolicy(), Qt::NoFocus);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(state->sidebar().showWhatsNew());
}

// The system's save panel of the export opens in the documents or home
// folder, never in the folder the program was started from.
TEST(SettingsEnvironment, TheExportsSavePanelOpensInTheUsersFolder)
{
    TemporaryFolder startedIn;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(startedIn.path()));
    QString shownFolder;
    QString shownName;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFolder = dialog->directory().absolutePath();
            shownName = dialog->selectedFiles().value(0);
            dialog->reject();
        }
    });
    poll.start(10);
    const QString chosen = settings::SettingsEnvironment::standard().chooseExportFile(nullptr, "wendril-export.json");
    QDir::setCurrent(before);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(shownFolder, QDir(settings::startingFolder()).absolutePath());
    EXPECT_NE(shownFolder, QDir(startedIn.path()).absolutePath());
    EXPECT_EQ(QFileInfo(shownName).fileName(), "wendril-export.json");
}

// The export's Save As is the program's own dialog, drawn in the scheme
// like the window it opens over: dark over a dark Settings window.
TEST_F(SettingsViewTest, TheExportsSaveAsIsDrawnInTheScheme)
{
    for (const design::ColorScheme scheme : {design::ColorScheme::Dark, design::ColorScheme::Light}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        design::SurfaceScheme surfaces(design.context);
        environment.chooseExportFile = settings::SettingsEnvironment::standard().chooseExportFile;
        open();
        bool nonNative = false;
        QImage shot;
        QColor list;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
            shot = dialog->grab().toImage();
            if (auto* files = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")))
                list = files->viewport()->grab().toImage().pixelColor(files->viewport()->width() - 4, files->viewport()->height() - 4);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        poll.start(10);
        QTest::mouseClick(view->accountSection()->exportButton(), Qt::LeftButton);
        ASSERT_FALSE(shot.isNull()) << "the Save As showed";
        EXPECT_TRUE(nonNative);
        const QPalette expected = design::windowPalette(design.context);
        const QColor behind = shot.pixelColor(2, shot.height() - 2);
        EXPECT_LE(distance(behind, expected.color(QPalette::Window)), 3) << behind.name().toStdString();
        EXPECT_LE(distance(list, expected.color(QPalette::Base)), 3) << list.name().toStdString();
        view.reset();
    }
}

TEST(WhatsNewSheet, EscapeClosesItLikeClose)
{
    design::test::Design design;
    WhatsNewSection fixed;
    fixed.kind = WhatsNewSection::Kind::Other;
    fixed.otherName = QStringLiteral("Under the hood");
    fixed.lines = {QStringLiteral("Faster **sync**")};
    settings::WhatsNewSheet sheet(design.context, {WhatsNewEntry(QStringLiteral("Version 0.2"), {fixed})});
    int finished = 0;
    QObject::connect(&sheet, &QDialog::finished, [&] { ++finished; });
    sheet.open();
    design::test::spin(10);
    EXPECT_EQ(sheet.windowTitle(), "What's New");
    // The title, the entry's heading and the section's label are headings;
    // the bullet is not read.
    QStringList headings;
    for (QAccessibleInterface* node : accessibleNodes(&sheet)) {
        if (node->role() == QAccessible::Heading)
            headings << node->text(QAccessible::Name);
        EXPECT_NE(node->text(QAccessible::Name), QStringLiteral("\u2022"));
        EXPECT_TRUE(node->text(QAccessible::Description).isEmpty()) << node->text(QAccessible::Name).toStdString();
    }
    EXPECT_EQ(headings, (QStringList{"What's New", "Version 0.2", "Under the hood"}));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(finished, 1);
}

// By the keys alone: the keyboard starts on Close, and Tab goes through the
// notes' lines, each a stop read by its text and ringed, and back to Close;
// a line's text is selected and copied from the keyboard.
TEST(WhatsNewSheet, TabReadsEachLineAndComesBackToClose)
{
    design::test::Design design;
    WhatsNewSection added;
    added.kind = WhatsNewSection::Kind::New;
    added.lines = {QStringLiteral("**Plan your day** in three parts"), QStringLiteral("Sort the Inbox")};
    WhatsNewSection fixed;
    fixed.kind = WhatsNewSection::Kind::Fixed;
    fixed.lines = {QStringLiteral("Faster `sync`")};
    settings::WhatsNewSheet sheet(design.context, {WhatsNewEntry(QStringLiteral("Version 0.2"), {added, fixed})});
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    const auto heard = [] {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
        return node ? std::pair(node->text(QAccessible::Name), node->role()) : std::pair(QString(), QAccessible::NoRole);
    };
    EXPECT_EQ(heard(), std::pair(QStringLiteral("Close"), QAccessible::Button));
    QStringList stops;
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const auto [name, role] = heard();
        if (name == QStringLiteral("Close"))
            break;
        EXPECT_EQ(role, QAccessible::StaticText) << name.toStdString();
        EXPECT_EQ(design::ringedControl(), QApplication::focusWidget()) << name.toStdString();
        stops << name;
    }
    EXPECT_EQ(stops, (QStringList{"Plan your day in three parts", "Sort the Inbox", "Faster sync"}));
    EXPECT_EQ(heard().first, QStringLiteral("Close")) << "Tab came back to Close";

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* line = qobject_cast<QLabel*>(QApplication::focusWidget());
    ASSERT_TRUE(line);
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(line->selectedText(), QStringLiteral("Plan your day in three parts"));
}

// Two releases read as two blocks: 24 points from the last line of the
// newer one to the heading of the older, 8 between the lines of a section.
TEST(WhatsNewSheet, ReleasesAre24PointsApartAndTheirLines8)
{
    design::test::Design design;
    WhatsNewSection newer;
    newer.kind = WhatsNewSection::Kind::New;
    newer.lines = {QStringLiteral("Plan the evening"), QStringLiteral("Sort the Inbox")};
    WhatsNewSection older;
    older.kind = WhatsNewSection::Kind::Fixed;
    older.lines = {QStringLiteral("Faster sync")};
    settings::WhatsNewSheet sheet(design.context,
        {WhatsNewEntry(QStringLiteral("0.2.0"), {newer}), WhatsNewEntry(QStringLiteral("0.1.0"), {older})});
    sheet.open();
    design::test::spin(10);
    std::map<QString, QRect> rects;
    for (QAccessibleInterface* node : accessibleNodes(&sheet))
        rects[node->text(QAccessible::Name)] = node->rect();
    for (const char* name : {"Plan the evening", "Sort the Inbox", "0.1.0"})
        ASSERT_TRUE(rects.count(QString::fromLatin1(name)) && rects[QString::fromLatin1(name)].isValid()) << name;
    const auto gap = [&](const char* upper, const char* lower) {
        return rects[QString::fromLatin1(lower)].top() - (rects[QString::fromLatin1(upper)].bottom() + 1);
    };
    EXPECT_EQ(gap("Sort the Inbox", "0.1.0"), 24) << "between two releases";
    EXPECT_EQ(gap("Plan the evening", "Sort the Inbox"), 8) << "between two lines of a section";
}

// In either scheme the sheet lies on its own background inside a hairline,
// its title inset from the corner, and its notes scroll under the program's scroll bar: the handle from the
// top of the track, no arrow buttons, the sheet itself as the track.
TEST(WhatsNewSheet, ItsBackgroundHairlineAndScrollBarAreTheKits)
{
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design::test::Design design(true, scheme);
        design::SurfaceScheme surfaces(design.context);
        WhatsNewSection added;
        added.kind = WhatsNewSection::Kind::New;
        for (int line = 0; line < 30; ++line)
            added.lines << QStringLiteral("Line %1").arg(line);
        settings::WhatsNewSheet sheet(design.context, {WhatsNewEntry(QStringLiteral("0.1.0"), {added})});
        sheet.open();
        design::test::spin(10);
        QLabel* title = nullptr;
        for (QLabel* label : sheet.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("What's New"))
                title = label;
        ASSERT_TRUE(title);
        EXPECT_EQ(title->geometry().topLeft(), QPoint(24, 24) + QPoint(1, 1) * settings::WhatsNewSheet::edge)
            << "the title's inset inside the hairline";
        QScrollBar* bar = sheet.notes()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible() && bar->maximum() > 0) << "the notes scroll";
        const QImage shot = sheet.grab().toImage();
        const auto& palette = design.context.palette();
        const QColor sheetColour = design.context.color(palette.bgPrimary);
        const int side = settings::WhatsNewSheet::side;
        EXPECT_LE(distance(shot.pixelColor(side / 2, 4), sheetColour), 3) << shot.pixelColor(side / 2, 4).name().toStdString();
        const QColor hairline = over(design.context.color(palette.borderDefault), sheetColour);
        EXPECT_LE(distance(shot.pixelColor(0, side / 2), hairline), 6) << shot.pixelColor(0, side / 2).name().toStdString();
        EXPECT_LE(distance(shot.pixelColor(side - 1, side - 4), hairline), 6) << "the hairline along the footer too";
        const QPoint origin = bar->mapTo(&sheet, QPoint(0, 0));
        const QColor handle = over(design::ScrollBarStyle::colorsOf(design.context).handle, sheetColour);
        const QPoint top = origin + QPoint(bar->width() / 2, bar->width() / 2 + 3);
        EXPECT_LE(distance(shot.pixelColor(top), handle), 12) << shot.pixelColor(top).name().toStdString();
        const QPoint bottom = origin + QPoint(bar->width() / 2, bar->height() - 4);
        EXPECT_LE(distance(shot.pixelColor(bottom), sheetColour), 3) << shot.pixelColor(bottom).name().toStdString();
    }
}


// The settings window walked by Tab from its first stop round to it again,
// in both schemes: every control the keyboard reaches shows the ring where
// the keyboard is.
class SettingsFocusRings : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        environment.openURL = [](const QUrl&) { return true; };
        environment.appVersion = QStringLiteral("0.1.0 (7)");
    }

    void open()
    {
        view = std::make_unique<SettingsView>(window::settingsViewSources(*state), design.context, environment);
        view->resize(720, 640);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        design::test::spin(30);
    }

    static QString nameOf(QWidget* widget)
    {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        const QString name = node ? node->text(QAccessible::Name) : QString();
        return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
    }

    design::test::Design design{true};
    settings::SettingsEnvironment environment;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsFocusRings, EveryStopTabReachesDrawsTheRingInBothSchemes)
{
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        design::SurfaceScheme surfaces(design.context);
        open();
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        view->sidebar()->row(QStringLiteral("general"))->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(view->sidebar()->row(QStringLiteral("general"))->hasFocus());

        std::set<QString> ringed;
        QStringList unringed;
        bool switchOnSeen = false;
        QWidget* first = QApplication::focusWidget();
        for (int step = 0; step < 300; ++step) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            // A switch is seen on: its track is then the accent itself.
            if (auto* toggle = qobject_cast<settings::ToggleSwitch*>(focus); toggle && !toggle->isChecked() && !switchOnSeen
                && nameOf(toggle) == QLatin1String("Share usage and crash reports")) {
                QTest::keyClick(toggle, Qt::Key_Space);
                ASSERT_TRUE(processEventsUntil([&] { return toggle->isChecked(); }));
            }
            if (auto* toggle = qobject_cast<settings::ToggleSwitch*>(focus); toggle && toggle->isChecked())
                switchOnSeen = true;
            design::test::spin(10);
            const QImage with = pictureAround(focus);
            const QString name = nameOf(focus);
            const bool isSwitch = qobject_cast<settings::ToggleSwitch*>(focus) && static_cast<QAbstractButton*>(focus)->isChecked();
            // The same place without the keyboard, before Tab scrolls the
            // page on to the next stop.
            focus->clearFocus();
            design::test::spin(10);
            const QImage without = pictureAround(focus);
            focus->setFocus(Qt::TabFocusReason);
            QTest::keyClick(focus, Qt::Key_Tab);
            design::test::spin(10);
            if (!QApplication::focusWidget() || QApplication::focusWidget() == focus)
                break;
            // A text field shows the keyboard by its caret.
            if (!qobject_cast<QLineEdit*>(focus) && !qobject_cast<QPlainTextEdit*>(focus) && !qobject_cast<QTextEdit*>(focus)) {
                const int sides = ringSides(with, without, accent);
                if (sides == 4)
                    ringed.insert(isSwitch ? QStringLiteral("switch on") : name);
                else
                    unringed << QStringLiteral("%1 [%2] (%3 sides)").arg(name, QString::fromLatin1(focus->metaObject()->className())).arg(sides);
            }
            if (QApplication::focusWidget() == first)
                break;
        }
        EXPECT_TRUE(unringed.isEmpty()) << "no ring round: " << unringed.join(QStringLiteral(", ")).toStdString();
        for (const QString& wanted : {QStringLiteral("General section"), QStringLiteral("Account section"),
                 QStringLiteral("Dark"), QStringLiteral("Light"), QStringLiteral("Auto"), QStringLiteral("Open goals"),
                 QStringLiteral("Export your data"), QStringLiteral("Log out"), QStringLiteral("Send Feedback\u2026"),
                 QStringLiteral("Website"), QStringLiteral("switch on")})
            EXPECT_TRUE(ringed.count(wanted)) << wanted.toStdString() << " was not reached ringed";
        const QStringList allRinged(ringed.begin(), ringed.end());
        EXPECT_GE(view->findChildren<design::DropDown*>().size(), 2);
        for (design::DropDown* list : view->findChildren<design::DropDown*>()) {
            if (list->isVisibleTo(view.get())) {
                EXPECT_TRUE(ringed.count(nameOf(list))) << nameOf(list).toStdString() << " not ringed; ringed: "
                                                       << allRinged.join(QStringLiteral(", ")).toStdString();
            }
        }
        view.reset();
    }
}

// Down in the section list moves the keyboard to the next section's row,
// and the ring goes with it.
TEST_F(SettingsFocusRings, TheArrowsMoveTheRingDownTheSectionList)
{
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        open();
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        QWidget* general = view->sidebar()->row(QStringLiteral("general"));
        QWidget* pillars = view->sidebar()->row(QStringLiteral("pillarsGoals"));
        general->setFocus(Qt::TabFocusReason);
        const QImage before = pictureAround(pillars);
        QTest::keyClick(general, Qt::Key_Down);
        ASSERT_TRUE(processEventsUntil([&] { return pillars->hasFocus(); })) << nameOf(QApplication::focusWidget()).toStdString();
        design::test::spin(10);
        EXPECT_EQ(ringSides(pictureAround(pillars), before, accent), 4);
        view.reset();
    }
}

}  // namespace
}  // namespace wendril::test
