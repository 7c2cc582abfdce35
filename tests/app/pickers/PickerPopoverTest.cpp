#include "detail/DetailPanelView.h"
#include "detail/DetailPropertiesSection.h"
#include "detail/DetailTitleField.h"
#include "pickers/ListPicker.h"
#include "pickers/PickerFrame.h"
#include "pickers/RepeatEditorControls.h"
#include "pickers/RepeatPickerView.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"
#include "window/MainView.h"
#include "window/PanelCard.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/ScreenshotPixels.h"
#include "app/state/AppStateFixture.h"
#include "assistant/SystemPromptCache.h"
#include "design/Controls.h"
#include "design/DesignPlatform.h"
#include "design/Popover.h"
#include "design/Surfaces.h"
#include "models/Goal.h"
#include "models/ProjectPlacement.h"
#include "models/RecurrenceRule.h"
#include "models/WendrilTask.h"
#include "state/SelectionState.h"
#include "stores/RecurrenceStore.h"
#include "stores/SidebarViewModel.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"

#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace wendril::test {
namespace {

using ::wendril::detail::DetailPanelView;
using ::wendril::detail::DetailPicker;
using pickers::RepeatPickerView;

// The pickers as a person meets them: the main window with a task's panel,
// each picker opened by a click on its row in the real popover, and driven
// with clicks at the widgets' places and with typed keys. The fixture's
// clock reads Tuesday 10 March 2026; the task is planned on Thursday the 12th.
class PickerPopoverFixture : public AppStateFixture {
protected:
    explicit PickerPopoverFixture(design::ColorScheme scheme = design::ColorScheme::Light) : design(true, scheme) {}
    void SetUp() override
    {
        AppStateFixture::SetUp();
        WendrilTask t = task(QStringLiteral("t1"), QStringLiteral("Pay the tax"));
        t.plannedAt = utc(2026, 3, 12, 12, 0, 0);
        insert(t);
        view = std::make_unique<window::MainView>(*state, design.context);
        view->resize(1280, 800);
        view->move(0, 0);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        state->selection().selectTask(QStringLiteral("t1"));
        ASSERT_TRUE(processEventsUntil([&] { return panel() && panel()->isVisible(); }));
        design::test::spin(50);
    }
    void TearDown() override
    {
        view.reset();
        design::test::spin(10);
        AppStateFixture::TearDown();
    }
    DetailPanelView* panel() const { return qobject_cast<DetailPanelView*>(view->panelCard()->contentView()); }

    // A click on the picker's row (or its "+" chip) in the panel; the
    // popover once it has the keyboard.
    design::Popover* open(DetailPicker which)
    {
        QWidget* anchor = panel()->properties()->anchor(which);
        EXPECT_TRUE(anchor);
        if (!anchor)
            return nullptr;
        QTest::mouseClick(anchor, Qt::LeftButton, {}, anchor->rect().center());
        const bool shown = processEventsUntil([&] {
            design::Popover* popover = panel()->pickerPopover();
            return popover && popover->isVisible();
        });
        EXPECT_TRUE(shown);
        if (!shown)
            return nullptr;
        // What the window system does when the popover asks for the keys
        // (the offscreen platform leaves it to the program).
        QApplication::setActiveWindow(panel()->pickerPopover());
        return panel()->pickerPopover();
    }
    // The repeat picker opened with a click, its end date set to a day
    // through the custom editor's Ends menu: the date field it shows.
    QDateEdit* openEndDateField()
    {
        design::Popover* popover = open(DetailPicker::Repeat);
        auto* picker = popover ? popover->findChild<RepeatPickerView*>() : nullptr;
        EXPECT_TRUE(picker);
        if (!picker)
            return nullptr;
        click(picker->rows()[RepeatPickerView::presetCount + 1]);  // Custom…
        choose(picker->endsMenu(), QStringLiteral("On date"));
        QDateEdit* field = picker->endDateField();
        EXPECT_TRUE(field && field->isVisible());
        return field && field->isVisible() ? field : nullptr;
    }
    static void click(QWidget* widget, QPoint at = {})
    {
        ASSERT_TRUE(widget && widget->isVisible()) << (widget ? widget->accessibleName().toStdString() : "none");
        QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
        design::test::spin(10);
    }
    // The popup window that shows now (a menu, the date field's calendar).
    template <class Popup>
    static Popup* shownPopup()
    {
        Popup* popup = nullptr;
        processEventsUntil([&] {
            popup = qobject_cast<Popup*>(QApplication::activePopupWidget());
            return popup && popup->isVisible();
        });
        return popup;
    }
    // The Menu key as the window system hands it on: a context menu asked
    // for by the keyboard, to the field with the keyboard; the menu it
    // opened.
    static QMenu* pressMenuKey(QWidget* field)
    {
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, field->rect().center(),
            field->mapToGlobal(field->rect().center()));
        QApplication::sendEvent(field, &menuKey);
        return shownPopup<QMenu>();
    }
    // Opens the pull-down with a click and clicks its item.
    static void choose(QAbstractButton* pullDown, const QString& item)
    {
        click(pullDown);
        QMenu* menu = shownPopup<QMenu>();
        ASSERT_TRUE(menu) << item.toStdString();
        QAction* action = nullptr;
        for (QAction* candidate : menu->actions())
            if (candidate->text() == item)
                action = candidate;
        ASSERT_TRUE(action) << item.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        ASSERT_TRUE(processEventsUntil([&] { return !menu->isVisible(); }));
    }
    // Where a key goes: an open menu or calendar, else the widget with the
    // keyboard.
    static QWidget* keyboard()
    {
        QWidget* popup = QApplication::activePopupWidget();
        return popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : QApplication::focusWidget();
    }
    static void key(Qt::Key k)
    {
        ASSERT_TRUE(keyboard());
        QTest::keyClick(keyboard(), k);
        design::test::spin(10);
    }
    static void type(const QString& text)
    {
        ASSERT_TRUE(keyboard());
        QTest::keyClicks(keyboard(), text);
        design::test::spin(10);
    }

    design::test::Design design;
    std::unique_ptr<window::MainView> view;
};

class PickerPopovers : public PickerPopoverFixture {};

TEST_F(PickerPopovers, TheRepeatPopoverFitsEachPageAgainAfterTheEditor)
{
    design::Popover* popover = open(DetailPicker::Repeat);
    ASSERT_TRUE(popover);
    auto* picker = popover->findChild<RepeatPickerView*>();
    ASSERT_TRUE(picker);
    design::test::spin(10);
    const int presets = popover->height();
    click(picker->rows()[RepeatPickerView::presetCount + 1]);  // Custom…
    ASSERT_TRUE(picker->isShowingCustomEditor());
    choose(picker->unitMenu(), QStringLiteral("week"));
    choose(picker->endsMenu(), QStringLiteral("On date"));
    const int editor = popover->height();
    EXPECT_NE(editor, presets);
    click(picker->backButton());
    ASSERT_FALSE(picker->isShowingCustomEditor());
    design::test::spin(10);
    EXPECT_EQ(popover->height(), presets) << "the preset page again, with no gaps";
    click(picker->rows()[RepeatPickerView::presetCount + 1]);
    choose(picker->unitMenu(), QStringLiteral("day"));
    choose(picker->endsMenu(), QStringLiteral("Never"));
    design::test::spin(10);
    EXPECT_LT(popover->height(), editor) << "fewer rows, a shorter editor";
}

TEST_F(PickerPopovers, AWeeklyRuleWithAnEndDateIsMadeWithTheMouseAlone)
{
    design::Popover* popover = open(DetailPicker::Repeat);
    ASSERT_TRUE(popover);
    auto* picker = popover->findChild<RepeatPickerView*>();
    ASSERT_TRUE(picker);
    click(picker->rows()[RepeatPickerView::presetCount + 1]);  // Custom…
    ASSERT_TRUE(picker->isShowingCustomEditor());

    // Each menu and the calendar are windows of their own: a press in them
    // is not a press outside the popover.
    choose(picker->unitMenu(), QStringLiteral("week"));
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(picker->unitMenu()->text(), "week");
    ASSERT_TRUE(picker->weekdayChip(0)->isVisible());
    EXPECT_TRUE(picker->weekdayChip(3)->isChecked()) << "the planned Thursday";
    click(picker->weekdayChip(0));
    click(picker->weekdayChip(2));
    EXPECT_EQ(picker->summaryLabel()->text(), "Weekly on Mon, Wed, Thu");

    choose(picker->endsMenu(), QStringLiteral("On date"));
    QDateEdit* endDate = picker->endDateField();
    ASSERT_TRUE(endDate->isVisible());
    EXPECT_EQ(endDate->date(), QDate(2026, 6, 12)) << "three months after the plan day";
    // The kit's month calendar, in a window of its own under the field.
    click(picker->endCalendarButton());
    pickers::SharedCalendarView* month = picker->endCalendar();
    ASSERT_TRUE(month);
    QPointer<QWidget> calendarPopup = month->window();
    ASSERT_TRUE(processEventsUntil([&] { return calendarPopup->isVisible(); }));
    EXPECT_EQ(QApplication::activePopupWidget(), calendarPopup.data());
    month->scrollToDay(QDate(2026, 6, 20), false);
    design::test::spin(10);
    const QRect twentieth = month->cellRect(QDate(2026, 6, 20));
    ASSERT_FALSE(twentieth.isEmpty());
    click(month->grid(), twentieth.center());
    ASSERT_TRUE(processEventsUntil([&] { return calendarPopup.isNull() || !calendarPopup->isVisible(); }));
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(endDate->date(), QDate(2026, 6, 20));

    click(picker->doneButton());
    EXPECT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !state->recurrenceStore().rulesById().empty(); }));
    const RecurrenceRule& rule = state->recurrenceStore().rulesById().begin()->second;
    EXPECT_EQ(rule.mode, RecurrenceMode::FixedSchedule);
    EXPECT_EQ(rule.freq, RecurrenceFreq::Weekly);
    EXPECT_EQ(rule.interval, 1);
    EXPECT_EQ(rule.byWeekday, 0b1101);
    EXPECT_EQ(rule.untilDate, "2026-06-20");
}

// Escape is the search field's only while it has the keyboard: with text
// typed and the keyboard on the close button, Escape closes the picker.
TEST_F(PickerPopovers, EscapeAwayFromTheSearchFieldClosesThePicker)
{
    for (const DetailPicker which : {DetailPicker::Move, DetailPicker::Goal}) {
        design::Popover* popover = open(which);
        ASSERT_TRUE(popover);
        auto* picker = popover->findChild<pickers::ListPicker*>();
        ASSERT_TRUE(picker);
        ASSERT_TRUE(processEventsUntil([&] { return picker->searchField()->hasFocus(); }));
        type(QStringLiteral("zz"));
        for (int i = 0; i < 6 && QApplication::focusWidget() != picker->closeButton(); ++i)
            key(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), picker->closeButton());
        key(Qt::Key_Escape);
        EXPECT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); })) << int(which);
    }
}

// Return picks the highlighted row; the keypad's Enter is no Return in a
// picker: it goes on and leaves the popover open with nothing chosen.
TEST_F(PickerPopovers, OnlyReturnPicksTheHighlightedRowNotTheKeypadsEnter)
{
    struct Case {
        DetailPicker picker;
        int downs;  // to a highlighted row
    };
    for (const Case& c : {Case{DetailPicker::Move, 1}, Case{DetailPicker::Goal, 1}, Case{DetailPicker::Repeat, 0},
             Case{DetailPicker::When, 0}, Case{DetailPicker::Deadline, 0}}) {
        SCOPED_TRACE(int(c.picker));
        const WendrilTask before = *stored("t1");
        QPointer<design::Popover> popover = open(c.picker);
        ASSERT_TRUE(popover);
        design::test::spin(20);
        for (int i = 0; i < c.downs; ++i)
            key(Qt::Key_Down);
        ASSERT_TRUE(keyboard());
        QTest::keyClick(keyboard(), Qt::Key_Enter, Qt::KeypadModifier);
        design::test::spin(20);
        EXPECT_TRUE(popover && popover->isVisible()) << "the keypad's Enter chose a row";
        EXPECT_EQ(*stored("t1"), before) << "the keypad's Enter wrote the task";
        key(Qt::Key_Return);
        EXPECT_TRUE(processEventsUntil([&] { return !popover || !popover->isVisible(); })) << "Return chose no row";
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
        // Every pick here changes the task, the repeat's on a worker after
        // its picker has closed: the next case compares against the task
        // with this write in it.
        EXPECT_TRUE(processEventsUntil([&] { return *stored("t1") != before; })) << "Return's pick wrote nothing";
    }
}

// The keys move a highlight while the picker keeps the keyboard; a screen
// reader follows that highlight as the focused object (the Repeat picker's
// preset, the month calendar's day).
TEST_F(PickerPopovers, AScreenReaderFollowsTheHighlightTheKeysMoveAsTheFocus)
{
    const auto focusedReads = [](const QString& name) {
        QAccessibleInterface* focused = focusedObject(QApplication::focusWidget());
        ASSERT_TRUE(focused) << name.toStdString();
        EXPECT_EQ(focused->text(QAccessible::Name), name);
        EXPECT_EQ(focused->role(), QAccessible::Button) << name.toStdString();
        EXPECT_TRUE(focused->state().focused) << name.toStdString();
    };
    {
        SCOPED_TRACE("Repeat");
        QPointer<design::Popover> popover = open(DetailPicker::Repeat);
        ASSERT_TRUE(popover);
        design::test::spin(20);
        focusedReads(QStringLiteral("Every Day"));
        key(Qt::Key_Down);
        focusedReads(QStringLiteral("Every Weekday"));
        // No row has the keyboard itself: Space presses none.
        EXPECT_FALSE(qobject_cast<pickers::HoverablePickerRow*>(QApplication::focusWidget()));
        key(Qt::Key_Space);
        EXPECT_TRUE(popover && popover->isVisible());
        EXPECT_FALSE(stored("t1")->recurrenceRuleId);
        key(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
    {
        SCOPED_TRACE("When's month calendar");
        QPointer<design::Popover> popover = open(DetailPicker::When);
        ASSERT_TRUE(popover);
        auto* picker = popover->findChild<pickers::SchedulePickerView*>();
        ASSERT_TRUE(picker);
        design::test::spin(20);
        // Down to the last week, then right to the arrow; Return opens the
        // month calendar.
        for (int i = 0; i < 6 && picker->pickerFocus().week < 3; ++i)
            key(Qt::Key_Down);
        for (int i = 0; i < 7 && picker->pickerFocus().kind != pickers::PickerFocus::Kind::Arrow; ++i)
            key(Qt::Key_Right);
        ASSERT_EQ(picker->pickerFocus().kind, pickers::PickerFocus::Kind::Arrow);
        key(Qt::Key_Return);
        ASSERT_TRUE(picker->isShowingFullCalendar());
        design::test::spin(20);
        focusedReads(QStringLiteral("Thursday 12 March 2026"));
        key(Qt::Key_Right);
        focusedReads(QStringLiteral("Friday 13 March 2026"));
        // Back in the quick options, the field has the keys again.
        key(Qt::Key_Escape);
        ASSERT_FALSE(picker->isShowingFullCalendar());
        EXPECT_EQ(QApplication::focusWidget(), picker->searchField());
        key(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
}

// What a screen reader is told has the keyboard as each picker opens and
// after the first Down: the picker's field (or, where the picker holds the
// keys itself, its first row), then the row the arrows moved to; the
// picker's name is its popover's, said once, not again by what fills it.
TEST_F(PickerPopovers, EachPickerIsHeardByWhatHasTheKeysAndItsNameOnce)
{
    struct Case {
        DetailPicker picker;
        QString name;
        QString opened;
        QString down;
    };
    const Case cases[] = {
        {DetailPicker::When, QStringLiteral("When"), QStringLiteral("When"), QStringLiteral("This Evening")},
        {DetailPicker::Deadline, QStringLiteral("Deadline"), QStringLiteral("When"), QStringLiteral("Tomorrow")},
        {DetailPicker::Repeat, QStringLiteral("Repeat"), QStringLiteral("Every Day"), QStringLiteral("Every Weekday")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        AccessibleEventLog events;
        QPointer<design::Popover> popover = open(c.picker);
        ASSERT_TRUE(popover);
        design::test::spin(20);
        EXPECT_EQ(events.lastFocusName(), c.opened);
        // The popover carries the name; nothing inside it says it again.
        EXPECT_EQ(accessible(popover)->text(QAccessible::Name), c.name);
        QWidget* content = popover->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget* child : popover->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->isWindow())
                content = child;
        ASSERT_TRUE(content);
        EXPECT_EQ(accessible(content)->text(QAccessible::Name), QString());
        key(Qt::Key_Down);
        EXPECT_EQ(events.lastFocusName(), c.down);
        key(Qt::Key_Escape);
        if (popover && popover->isVisible())
            key(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
}

// A plain toolkit control in a popover is drawn in the scheme: the end date
// field's ground is the scheme's field colour, dark on the dark card, and
// follows a change of scheme while it shows.
TEST_F(PickerPopovers, TheEndDateFieldIsDrawnInTheSchemeAndFollowsAChange)
{
    design::SurfaceScheme surfaces(design.context);
    design.context.setScheme(design::ColorScheme::Dark);
    QDateEdit* field = openEndDateField();
    ASSERT_TRUE(field);
    const auto ground = [&] {
        const QImage shot = field->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        return shot.pixelColor(int((field->width() - 6) * ratio), int(field->height() / 2 * ratio));
    };
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 24;
    };
    for (const design::ColorScheme scheme : {design::ColorScheme::Dark, design::ColorScheme::Light}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        design::test::spin(20);
        const QColor expected = design::windowPalette(design.context).color(QPalette::Base);
        const QColor seen = ground();
        EXPECT_TRUE(near(seen, expected)) << seen.name().toStdString() << " for " << expected.name().toStdString();
        EXPECT_EQ(seen.lightness() < 128, scheme == design::ColorScheme::Dark) << seen.name().toStdString();
    }
}

// The editor's look, read from its drawing in both schemes: the stepper on
// its bgElevated ground with rounded corners, Done filled with the accent.
TEST_F(PickerPopovers, TheEditorDrawsItsStepperAndDoneInTheirRoles)
{
    design::Popover* popover = open(DetailPicker::Repeat);
    ASSERT_TRUE(popover);
    auto* picker = popover->findChild<RepeatPickerView*>();
    ASSERT_TRUE(picker);
    const auto schemeName = [](design::ColorScheme scheme) {
        return scheme == design::ColorScheme::Dark ? "dark" : "light";
    };
    const auto inks = [&] {
        const ThemePalette& roles = design.context.palette();
        return std::vector<QColor>{design.context.color(roles.textTertiary), design.context.color(roles.textSecondary)};
    };
    const auto areaOf = [&](QWidget* widget) { return QRect(widget->mapTo(picker, QPoint()), widget->size()); };
    constexpr int tertiary = 0;
    constexpr int secondary = 1;
    // The chevron symbols, not text glyphs, each in its role.
    pickers::HoverablePickerRow* custom = picker->rows()[RepeatPickerView::presetCount + 1];
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(schemeName(scheme));
        design.context.setScheme(scheme);
        design::test::spin(20);
        const QImage drawn = drawnOver(picker, design.context.color(design.context.palette().bgPrimary));
        EXPECT_EQ(drawnSymbol(drawn, areaOf(custom), QStringLiteral("chevron.right"), 10, inks()).colour, tertiary);
    }
    click(custom);
    ASSERT_TRUE(picker->isShowingCustomEditor());
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(schemeName(scheme));
        design.context.setScheme(scheme);
        design::test::spin(20);
        const ThemePalette& roles = design.context.palette();
        const QColor card = design.context.color(roles.bgPrimary);
        const QImage drawn = drawnOver(picker, card);
        const auto at = [&](QWidget* widget, QPoint point) {
            return drawn.pixelColor(widget->mapTo(picker, point));
        };
        EXPECT_EQ(drawnSymbol(drawn, areaOf(picker->backButton()), QStringLiteral("chevron.left"), 12, inks()).colour,
            secondary);
        for (QWidget* menu : std::initializer_list<QWidget*>{picker->unitMenu(), picker->endsMenu()})
            EXPECT_EQ(drawnSymbol(drawn, areaOf(menu), QStringLiteral("chevron.up.chevron.down"), 10, inks()).colour,
                tertiary)
                << menu->accessibleName().toStdString();
        const QColor elevated = design.context.color(roles.bgElevated);
        QWidget* stepper = picker->stepper();
        EXPECT_LE(distance(at(stepper, QPoint(stepper->width() / 2, 1)), elevated), 6);
        EXPECT_LT(distance(at(stepper, QPoint(0, 0)), card), distance(at(stepper, QPoint(0, 0)), elevated))
            << "the stepper's corner is rounded";
        const QColor accent = design.context.color(roles.accentPrimary);
        QWidget* done = picker->doneButton();
        EXPECT_LE(distance(at(done, QPoint(8, done->height() / 2)), accent), 6);
        EXPECT_LT(distance(at(done, QPoint(0, 0)), card), distance(at(done, QPoint(0, 0)), accent));

        // The chosen segment sits on a raised pill in the primary ink, the
        // other on the track in the secondary ink.
        const QColor track = design.context.color(roles.bgInput);
        const QColor primary = design.context.color(roles.textPrimary);
        const QColor secondary = design.context.color(roles.textSecondary);
        design::SegmentedControl* modes = picker->modeSegments();
        ASSERT_EQ(modes->currentIndex(), 0);
        for (const int index : {0, 1}) {
            SCOPED_TRACE(index == 0 ? "chosen segment" : "other segment");
            QWidget* segment = modes->segment(index);
            const QColor ground = index == 0 ? elevated : track;
            const QRect edge(segment->mapTo(picker, QPoint(3, segment->height() / 2 - 3)), QSize(5, 6));
            EXPECT_LE(distance(closest(drawn, edge, ground), ground), 6);
            // The ink farthest from the ground: the glyphs' solid core.
            QColor ink = ground;
            const QRect text(segment->mapTo(picker, QPoint(6, 4)), QSize(segment->width() - 12, segment->height() - 8));
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x)
                    if (distance(drawn.pixelColor(x, y), ground) > distance(ink, ground))
                        ink = drawn.pixelColor(x, y);
            const QColor wanted = index == 0 ? primary : secondary;
            const QColor other = index == 0 ? secondary : primary;
            EXPECT_LT(distance(ink, wanted), distance(ink, other)) << ink.name().toStdString();
        }

        // The card's corner follows an arc of radius 12: a row just above
        // the bottom edge starts where that arc meets it, not where one of
        // radius 8 or a square corner would.
        const QColor outside(255, 0, 255);
        const QColor cardFill = popover->fill();
        QImage whole(popover->size(), QImage::Format_RGB32);
        whole.fill(outside);
        {
            QPainter painter(&whole);
            popover->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        }
        const QRegion cut = popover->mask();
        const QRectF body = QRectF(popover->cardRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool arrowOnTop = popover->edge() == design::Popover::Edge::Bottom;
        const int left = popover->cardRect().left();
        for (const int rise : {1, 2}) {
            SCOPED_TRACE(rise);
            const int y = arrowOnTop ? popover->cardRect().bottom() - rise : popover->cardRect().top() + rise;
            const double fromEdge = arrowOnTop ? body.bottom() - (y + 0.5) : (y + 0.5) - body.top();
            const double r = 12;
            const double arcStarts = r - std::sqrt(r * r - (r - fromEdge) * (r - fromEdge));
            int firstCard = left;
            const auto isCard = [&](int x) {
                const QColor pixel = whole.pixelColor(x, y);
                return (cut.isEmpty() || cut.contains(QPoint(x, y))) && distance(pixel, cardFill) < distance(pixel, outside);
            };
            while (firstCard < left + 20 && !isCard(firstCard))
                ++firstCard;
            EXPECT_NEAR(firstCard + 0.5 - body.left(), arcStarts, 1.5);
        }
    }
}

TEST_F(PickerPopovers, ReturnInTheEndDateFieldFinishesTheRule)
{
    QDateEdit* endDate = openEndDateField();
    ASSERT_TRUE(endDate);
    click(endDate);
    ASSERT_TRUE(endDate->hasFocus());
    key(Qt::Key_Return);
    EXPECT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); })) << "Return pressed Done";
    ASSERT_TRUE(processEventsUntil([&] { return !state->recurrenceStore().rulesById().empty(); }));
    const RecurrenceRule& rule = state->recurrenceStore().rulesById().begin()->second;
    EXPECT_EQ(rule.untilDate, "2026-06-12");
}

TEST_F(PickerPopovers, TheEditorsControlsTakeTheKeyboardAndEscapeClosesAMenuFirst)
{
    design::Popover* popover = open(DetailPicker::Repeat);
    ASSERT_TRUE(popover);
    auto* picker = popover->findChild<RepeatPickerView*>();
    ASSERT_TRUE(picker);
    // Down to Custom…, then into the editor.
    for (int i = 0; i < RepeatPickerView::presetCount + 1; ++i)
        key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(picker->isShowingCustomEditor());
    // Tab reaches the unit menu; Space opens it; Down and Return choose.
    picker->unitMenu()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(picker->unitMenu()->hasFocus());
    key(Qt::Key_Space);
    QMenu* menu = shownPopup<QMenu>();
    ASSERT_TRUE(menu);
    key(Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(picker->isShowingCustomEditor()) << "Escape closed the menu alone";
    key(Qt::Key_Space);
    menu = shownPopup<QMenu>();
    ASSERT_TRUE(menu);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(picker->draft().freq, RecurrenceFreq::Weekly);
    // Tab walks on to the chips; Space toggles one.
    QWidget* focused = QApplication::focusWidget();
    for (int i = 0; i < 12 && focused != picker->weekdayChip(0); ++i) {
        key(Qt::Key_Tab);
        focused = QApplication::focusWidget();
    }
    ASSERT_EQ(focused, picker->weekdayChip(0));
    key(Qt::Key_Space);
    EXPECT_TRUE(picker->weekdayChip(0)->isChecked());
    picker->doneButton()->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    ASSERT_TRUE(processEventsUntil([&] { return !state->recurrenceStore().rulesById().empty(); }));
    EXPECT_EQ(state->recurrenceStore().rulesById().begin()->second.byWeekday, 0b1001);
}

TEST_F(PickerPopovers, TheEditorStaysUnderThePointerWhileItsStepperCounts)
{
    struct Case {
        const char* name;
        QString unit;  // chosen first, when not the seeded day
        bool endsOnADate = false;
        bool afterCompletion = false;
        std::vector<int> weekdays = {};  // chips pressed besides the seeded one
    };
    for (const Case& c : {Case{"days", {}}, Case{"weeks", QStringLiteral("week")},
             Case{"months", QStringLiteral("month")}, Case{"years", QStringLiteral("year")},
             Case{"weeks until a date", QStringLiteral("week"), true},
             Case{"months until a date", QStringLiteral("month"), true},
             Case{"after completion until a date", QStringLiteral("week"), true, true},
             Case{"three weekdays until a date", QStringLiteral("week"), true, false, {0, 2}},
             Case{"five weekdays until a date", QStringLiteral("week"), true, false, {0, 1, 2, 4}}}) {
        SCOPED_TRACE(c.name);
        design::Popover* popover = open(DetailPicker::Repeat);
        ASSERT_TRUE(popover);
        auto* picker = popover->findChild<RepeatPickerView*>();
        ASSERT_TRUE(picker);
        click(picker->rows()[RepeatPickerView::presetCount + (c.afterCompletion ? 0 : 1)]);
        ASSERT_TRUE(picker->isShowingCustomEditor());
        if (!c.unit.isEmpty())
            choose(picker->unitMenu(), c.unit);
        for (const int day : c.weekdays)
            click(picker->weekdayChip(day));
        if (c.endsOnADate)
            choose(picker->endsMenu(), QStringLiteral("On date"));
        design::test::spin(20);
        QAbstractButton* plus = picker->stepper()->plusButton();
        const QPoint pointer = plus->mapToGlobal(plus->rect().center());
        const QPoint summary = picker->summaryLabel()->mapToGlobal(QPoint(0, 0));
        for (int interval = 2; interval <= 12; ++interval) {
            QTest::mouseClick(plus, Qt::LeftButton, {}, plus->mapFromGlobal(pointer));
            design::test::spin(20);
            ASSERT_EQ(picker->draft().interval, interval);
            EXPECT_EQ(plus->mapToGlobal(plus->rect().center()), pointer) << "the pointer stays over \"+\"";
            EXPECT_EQ(picker->summaryLabel()->mapToGlobal(QPoint(0, 0)), summary);
        }
        popover->hide();
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
}

TEST_F(PickerPopovers, EveryTabStopOfTheEditorShowsItHasTheKeyboard)
{
    design::Popover* popover = open(DetailPicker::Repeat);
    ASSERT_TRUE(popover);
    auto* picker = popover->findChild<RepeatPickerView*>();
    ASSERT_TRUE(picker);
    click(picker->rows()[RepeatPickerView::presetCount + 1]);  // Custom…
    choose(picker->unitMenu(), QStringLiteral("week"));
    choose(picker->endsMenu(), QStringLiteral("On date"));
    picker->backButton()->setFocus(Qt::TabFocusReason);
    design::test::spin(10);
    // Walks the Tab stops once round; each is drawn otherwise while it has
    // the keyboard than after Tab moved on.
    std::vector<QWidget*> walked;
    QWidget* at = QApplication::focusWidget();
    ASSERT_EQ(at, picker->backButton());
    while (at && walked.size() < 30) {
        walked.push_back(at);
        const QImage focused = at->grab().toImage();
        key(Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        const QImage after = at->grab().toImage();
        EXPECT_NE(focused, after) << "no focus shows on " << at->metaObject()->className() << " \""
                                  << at->accessibleName().toStdString() << "\"";
        at = next;
        if (at == walked.front())
            break;
    }
    EXPECT_EQ(at, walked.front()) << "Tab came round";
    const auto reached = [&](QWidget* widget) { return std::find(walked.begin(), walked.end(), widget) != walked.end(); };
    for (QWidget* control : std::initializer_list<QWidget*>{picker->backButton(), picker->stepper()->plusButton(),
             picker->unitMenu(), picker->weekdayChip(0), picker->endsMenu(), picker->endDateField(),
             picker->doneButton()})
        EXPECT_TRUE(reached(control)) << control->accessibleName().toStdString();
    for (QWidget* widget : walked)
        EXPECT_TRUE(popover->isAncestorOf(widget)) << widget->metaObject()->className();
}

// The custom editor reached by the panel's Tab round, as a keyboard user
// reaches it (Tab from the title to the repeat picker, Down to Custom…,
// Return): Tab and Shift+Tab go round the editor's own named controls, and
// never on out of it, which would close it unsaved.
TEST_F(PickerPopovers, TabGoesRoundTheEditorOpenedByTheKeysAndNeverOutOfIt)
{
    panel()->titleField()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(processEventsUntil([&] { return panel()->titleField()->hasFocus(); }));
    for (int step = 0; step < 30 && panel()->presentedPicker() != DetailPicker::Repeat; ++step) {
        key(Qt::Key_Tab);
        // What the window system does when a popover asks for the keys.
        if (design::Popover* popover = panel()->pickerPopover())
            QApplication::setActiveWindow(popover);
    }
    ASSERT_EQ(panel()->presentedPicker(), DetailPicker::Repeat) << "the Tab round never opened Repeat";
    design::Popover* popover = panel()->pickerPopover();
    auto* picker = popover ? popover->findChild<RepeatPickerView*>() : nullptr;
    ASSERT_TRUE(picker);
    for (int i = 0; i < RepeatPickerView::presetCount + 1; ++i)
        key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(picker->isShowingCustomEditor());
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first && picker->isAncestorOf(first));
    const auto name = [](QWidget* widget) {
        QAccessibleInterface* node = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return node ? node->text(QAccessible::Name).toStdString() : std::string("(nobody)");
    };
    for (const Qt::Key direction : {Qt::Key_Tab, Qt::Key_Backtab}) {
        SCOPED_TRACE(direction == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        std::vector<QWidget*> walked{first};
        std::string path = name(first);
        for (int step = 0; step < 30; ++step) {
            key(direction);
            QWidget* at = QApplication::focusWidget();
            path += " > " + name(at);
            ASSERT_TRUE(panel()->pickerPopover() && panel()->pickerPopover()->isVisible()) << "the editor closed: " << path;
            ASSERT_TRUE(picker->isShowingCustomEditor()) << path;
            ASSERT_TRUE(at && at != picker && picker->isAncestorOf(at)) << "Tab left the editor's controls: " << path;
            EXPECT_NE(name(at), "") << path;
            if (at == first)
                break;
            walked.push_back(at);
        }
        EXPECT_EQ(QApplication::focusWidget(), first) << "Tab never came round: " << path;
        for (QWidget* control : std::initializer_list<QWidget*>{picker->backButton(), picker->stepper()->plusButton(),
                 picker->unitMenu(), picker->endsMenu(), picker->doneButton()})
            EXPECT_NE(std::find(walked.begin(), walked.end(), control), walked.end()) << name(control) << ": " << path;
    }
}

TEST_F(PickerPopovers, TypingRightAfterOpeningGoesToThePickersField)
{
    struct Case {
        DetailPicker picker;
        QString placeholder;
        QString typed;
    };
    for (const Case& c : {Case{DetailPicker::When, "When", "fri"}, Case{DetailPicker::Move, "Move to...", "fin"},
             Case{DetailPicker::Deadline, "When", "mon"}, Case{DetailPicker::Goal, "Set goal...", "run"}}) {
        SCOPED_TRACE(c.placeholder.toStdString());
        design::Popover* popover = open(c.picker);
        ASSERT_TRUE(popover);
        type(c.typed);
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(field);
        EXPECT_TRUE(popover->isAncestorOf(field));
        EXPECT_EQ(field->placeholderText(), c.placeholder);
        EXPECT_EQ(field->text(), c.typed);
        popover->hide();
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
}

// The Menu key in a picker's field opens the field's own edit menu, which
// takes its own keys: Escape closes only it, and Return runs its item; the
// picker stays open, untouched, and the keyboard is back in its field.
TEST_F(PickerPopovers, TheFieldsEditMenuTakesItsOwnKeysAndGivesTheKeyboardBack)
{
    struct Case {
        DetailPicker picker;
        const char* name;
        std::vector<Qt::Key> inMenu;  // the keys that close the menu
    };
    // Up and Return choose the menu's last item, Select All (the field
    // holds text for it).
    const Case cases[] = {{DetailPicker::When, "When, Escape", {Qt::Key_Escape}},
        {DetailPicker::When, "When, Up and Return", {Qt::Key_Up, Qt::Key_Return}},
        {DetailPicker::Deadline, "Deadline, Escape", {Qt::Key_Escape}},
        {DetailPicker::Move, "Move, Up and Return", {Qt::Key_Up, Qt::Key_Return}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WendrilTask before = *stored("t1");
        QPointer<design::Popover> popover = open(c.picker);
        ASSERT_TRUE(popover);
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(field && popover->isAncestorOf(field));
        type(QStringLiteral("zz"));
        AccessibleEventLog events;
        QMenu* menu = pressMenuKey(field);
        ASSERT_TRUE(menu) << "the Menu key opened no menu";
        // It opens on its first item, told as the focus, as a screen reader
        // hears it: the field holds typed text, so that is Undo.
        ASSERT_TRUE(processEventsUntil([&] { return menu->activeAction() != nullptr; })) << "no item is active";
        EXPECT_TRUE(events.lastFocusName().startsWith(QStringLiteral("Undo"))) << events.lastFocusName().toStdString();
        for (Qt::Key k : c.inMenu)
            key(k);
        ASSERT_TRUE(processEventsUntil([&] { return !QApplication::activePopupWidget(); })) << "the menu stayed open";
        design::test::spin(20);
        ASSERT_TRUE(popover && popover->isVisible()) << "the keys in the menu closed the picker";
        EXPECT_EQ(popover->focusWidget(), field);
        // The popover has the keys back, as the window system gives them
        // once the menu's grab ends.
        QApplication::setActiveWindow(popover);
        design::test::spin(10);
        EXPECT_EQ(QApplication::focusWidget(), field);
        QAccessibleInterface* focused = focusedObject(QApplication::focusWidget());
        ASSERT_TRUE(focused);
        EXPECT_EQ(focused->object(), field);
        EXPECT_TRUE(focused->state().focused);
        EXPECT_EQ(*stored("t1"), before) << "the keys in the menu wrote the task";
        popover->hide();
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
}

// The edit menu of an empty field offers nothing that can be chosen; the
// keys still reach its items, each told as the focus and read as
// unavailable, Return runs none and leaves the menu up, and Escape gives
// the field the keyboard back with the picker open.
TEST_F(PickerPopovers, AnEmptyFieldsEditMenuStillTakesTheKeys)
{
    // The program's style, as at start.
    design::SurfaceScheme surfaces(design.context);
    for (const DetailPicker which : {DetailPicker::When, DetailPicker::Move}) {
        SCOPED_TRACE(which == DetailPicker::When ? "When" : "Move");
        QPointer<design::Popover> popover = open(which);
        ASSERT_TRUE(popover);
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(field && popover->isAncestorOf(field));
        ASSERT_TRUE(field->text().isEmpty());
        QApplication::clipboard()->clear();
        AccessibleEventLog events;
        QMenu* menu = pressMenuKey(field);
        ASSERT_TRUE(menu) << "the Menu key opened no menu";
        for (QAction* action : menu->actions())
            ASSERT_FALSE(action->isEnabled() && !action->isSeparator()) << action->text().toStdString();
        const auto told = [&] {
            QAccessibleInterface* item = nullptr;
            if (const std::optional<AccessibleEventLog::Entry> focus = events.lastFocus())
                if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(menu))
                    for (int i = 0; i < node->childCount() && !item; ++i)
                        if (node->child(i) && node->child(i)->text(QAccessible::Name) == focus->name)
                            item = node->child(i);
            return item;
        };
        ASSERT_TRUE(processEventsUntil([&] { return menu->activeAction() != nullptr; })) << "no item is active";
        ASSERT_TRUE(told()) << events.lastFocusName().toStdString();
        EXPECT_TRUE(events.lastFocusName().startsWith(QStringLiteral("Undo"))) << events.lastFocusName().toStdString();
        EXPECT_TRUE(told()->state().disabled);
        key(Qt::Key_Down);
        EXPECT_TRUE(events.lastFocusName().startsWith(QStringLiteral("Redo"))) << events.lastFocusName().toStdString();
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        EXPECT_TRUE(events.lastFocusName().startsWith(QStringLiteral("Select All")))
            << events.lastFocusName().toStdString();
        EXPECT_TRUE(told() && told()->state().disabled);
        key(Qt::Key_Return);
        design::test::spin(10);
        EXPECT_EQ(QApplication::activePopupWidget(), menu) << "Return on an item that cannot be chosen closed the menu";
        EXPECT_TRUE(field->text().isEmpty());
        key(Qt::Key_Escape);
        ASSERT_TRUE(processEventsUntil([&] { return !QApplication::activePopupWidget(); })) << "the menu stayed open";
        design::test::spin(20);
        ASSERT_TRUE(popover && popover->isVisible()) << "the keys in the menu closed the picker";
        EXPECT_EQ(popover->focusWidget(), field);
        popover->hide();
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
}

// Every part of the When picker is reached by the keys and heard as the
// same thing whether the highlight was on it before or not: Down walks the
// rows and the days in the order drawn, and Tab goes field, close button,
// then the "Show full calendar" arrow, which then holds the highlight, draws
// a ring, and opens the month calendar on Return.
TEST_F(PickerPopovers, EveryPartOfTheWhenPickerIsReachedByTheKeys)
{
    AccessibleEventLog events;
    QPointer<design::Popover> popover = open(DetailPicker::When);
    ASSERT_TRUE(popover);
    auto* picker = popover->findChild<pickers::SchedulePickerView*>();
    ASSERT_TRUE(picker);
    design::test::spin(20);
    const QStringList rows = {QStringLiteral("This Evening"), QStringLiteral("Someday"), QStringLiteral("Clear schedule")};
    const auto roleOf = [&](const QString& name) {
        for (auto* candidate : picker->findChildren<pickers::HoverablePickerRow*>())
            if (candidate->isVisible() && candidate->accessibleName() == name)
                if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(candidate))
                    return node->role();
        return QAccessible::NoRole;
    };
    for (const QString& name : rows)
        EXPECT_EQ(roleOf(name), QAccessible::Button) << name.toStdString() << " before the highlight came to it";
    QStringList heard;
    for (int i = 0; i < 10; ++i) {
        key(Qt::Key_Down);
        if (heard.isEmpty() || heard.back() != events.lastFocusName())
            heard << events.lastFocusName();
    }
    for (const QString& name : rows)
        EXPECT_EQ(roleOf(name), QAccessible::Button) << name.toStdString() << " after the highlight came to it";
    // This Evening, the active day's column down the four weeks, Someday,
    // Clear schedule (the last stays).
    const QStringList expected = {QStringLiteral("This Evening"), QStringLiteral("Tuesday 10 March 2026"),
        QStringLiteral("Tuesday 17 March 2026"), QStringLiteral("Tuesday 24 March 2026"),
        QStringLiteral("Tuesday 31 March 2026"), QStringLiteral("Someday"), QStringLiteral("Clear schedule")};
    EXPECT_EQ(heard, expected);

    ASSERT_EQ(QApplication::focusWidget(), picker->searchField());
    QAbstractButton* arrow = picker->inlineCalendar()->arrowButton();
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker->closeButton());
    // An arrow on the header's button moves the highlight, and the field,
    // which follows it, has the keyboard again: what the arrow came to is
    // what is told.
    key(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField());
    EXPECT_EQ(picker->pickerFocus(), pickers::PickerFocus::onRow(pickers::QuickOptionRow::Someday));
    EXPECT_EQ(events.lastFocusName(), QStringLiteral("Someday"));
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker->closeButton());
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), arrow);
    QAccessibleInterface* focused = focusedObject(arrow);
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Show full calendar"));
    EXPECT_TRUE(focused->state().focused);
    EXPECT_EQ(picker->pickerFocus(), pickers::PickerFocus::onArrow());
    // Its ring: the arrow's place with the keyboard differs from without.
    const QRect slot = picker->inlineCalendar()->slotRect(3, 6);
    const QImage ringed = picker->inlineCalendar()->grab(slot).toImage();
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField());
    EXPECT_NE(picker->inlineCalendar()->grab(slot).toImage(), ringed) << "the arrow draws no ring with the keyboard";
    QTest::keyClick(popover->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    design::test::spin(10);
    ASSERT_EQ(QApplication::focusWidget(), arrow);
    // From the arrow, Down goes on to Someday with the keyboard in the field.
    key(Qt::Key_Down);
    EXPECT_EQ(picker->pickerFocus(), pickers::PickerFocus::onRow(pickers::QuickOptionRow::Someday));
    EXPECT_EQ(QApplication::focusWidget(), picker->searchField());
    // Shift+Tab gives the arrow the keyboard and the highlight again;
    // Return opens the month calendar.
    key(Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), arrow);
    ASSERT_EQ(picker->pickerFocus(), pickers::PickerFocus::onArrow());
    key(Qt::Key_Return);
    EXPECT_TRUE(picker->isShowingFullCalendar());
    popover->hide();
    ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
}

// The popovers over the main window as the X server shows them, light and
// dark (the run sets WENDRIL_SCREENSHOT_DIR), on a display without a
// compositing manager: read from the screen, not drawn into an image.
class PickerPopoverScreenshots : public PickerPopoverFixture,
                                 public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    PickerPopoverScreenshots() : PickerPopoverFixture(GetParam()) {}
    // The program's colours for the toolkit's own controls, as at start.
    design::SurfaceScheme surfaces{design.context};
    void SetUp() override
    {
        if (folder().isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "screenshots are taken on a virtual X server";
        PickerPopoverFixture::SetUp();
    }
    QString folder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    // The screen under the main window, saved.
    QImage shoot(const QString& name)
    {
        QTest::qWait(300);
        const QRect area = view->frameGeometry();
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(area);
        QDir().mkpath(folder());
        EXPECT_TRUE(shot.save(folder()
            + QStringLiteral("/popover-%1-%2.png").arg(name, GetParam() == design::ColorScheme::Dark ? "dark" : "light")));
        return shot;
    }
    // Beside the card's rounded corners the screen shows the window behind.
    void expectCornersShowTheWindow(const QImage& shot, design::Popover* popover)
    {
        EXPECT_FALSE(popover->blends()) << "Xvfb has no compositing manager";
        const QImage behind = view->grab().toImage();
        const QRect card = popover->cardRect().translated(popover->pos() - view->frameGeometry().topLeft());
        for (const QPoint corner : {card.bottomLeft(), card.bottomRight(), card.topLeft(), card.topRight()}) {
            const QColor seen = shot.pixelColor(corner);
            EXPECT_LE(distance(seen, behind.pixelColor(corner)), 24)
                << corner.x() << "," << corner.y() << " " << seen.name().toStdString();
            EXPECT_GT(distance(seen, Qt::black), 24) << corner.x() << "," << corner.y();
        }
    }
};

TEST_P(PickerPopoverScreenshots, WhenMoveAndRepeatOverTheMainWindow)
{
    ASSERT_TRUE(processEventsUntil([&] { return !state->sidebarVM().folders().empty(); }));
    for (const auto& [which, name] : {std::pair{DetailPicker::When, QStringLiteral("when")},
             std::pair{DetailPicker::Move, QStringLiteral("move")},
             std::pair{DetailPicker::Repeat, QStringLiteral("repeat")}}) {
        SCOPED_TRACE(name.toStdString());
        design::Popover* popover = open(which);
        ASSERT_TRUE(popover);
        expectCornersShowTheWindow(shoot(name), popover);
        if (auto* repeat = popover->findChild<RepeatPickerView*>()) {
            click(repeat->rows()[RepeatPickerView::presetCount + 1]);
            choose(repeat->unitMenu(), QStringLiteral("week"));
            choose(repeat->endsMenu(), QStringLiteral("On date"));
            expectCornersShowTheWindow(shoot(QStringLiteral("repeat-editor")), popover);
            // The accent Done button, on the screen.
            QWidget* done = repeat->doneButton();
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_LE(distance(screen.pixelColor(done->mapToGlobal(QPoint(8, done->height() / 2))),
                          design.context.color(design.context.palette().accentPrimary)),
                30);
        }
        popover->hide();
        ASSERT_TRUE(processEventsUntil([&] { return !panel()->pickerPopover(); }));
    }
}

// The When picker in the dark scheme on a desktop with a window manager and a
// compositing manager that draws shadows (run-under-compositor.sh starts
// openbox and xcompmgr -c on a server of its own), read from the screen:
// beside the card lies the window behind with the popover's own soft shadow,
// no frame or shadow of the window system's, and after it closes nothing.
class PickerPopoverUnderCompositor : public PickerPopoverFixture {
protected:
    PickerPopoverUnderCompositor() : PickerPopoverFixture(design::ColorScheme::Dark) {}
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("WENDRIL_UNDER_COMPOSITOR")
            || QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs under run-under-compositor.sh";
        ASSERT_TRUE(processEventsUntil([] { return design::windowsBlend(); }, 15000)) << "no compositing manager";
        PickerPopoverFixture::SetUp();
        ASSERT_TRUE(processEventsUntil([&] { return view->frameGeometry() != view->geometry(); }, 15000))
            << "no window manager framed the main window";
    }
    static QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }
    // Where the screen inside `area` differs from the main window's own
    // pixels with `top` (the popover's, at its window's place) over them:
    // the first such point, or none.
    std::optional<QString> differs(const QRect& area, const QRect& skip, const QImage& top = {},
        QPoint topAt = {}) const
    {
        const QImage shot = screen();
        const QImage behind = view->grab().toImage();
        const QPoint origin = view->mapToGlobal(QPoint(0, 0));
        const QRect inside = area & QRect(origin, behind.size()) & shot.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QPoint at(x, y);
                if (skip.contains(at))
                    continue;
                QColor wanted = behind.pixelColor(at - origin);
                if (!top.isNull() && top.rect().contains(at - topAt))
                    wanted = over(top.pixelColor(at - topAt), wanted);
                const QColor seen = shot.pixelColor(at);
                if (distance(seen, wanted) > 9)
                    return QStringLiteral("at %1,%2 the screen shows %3 where %4 lies")
                        .arg(x).arg(y).arg(seen.name(), wanted.name());
            }
        return std::nullopt;
    }
    // Waits, bounded, for the screen to show what it should there; the last
    // difference when it never does.
    std::optional<QString> settles(const std::function<std::optional<QString>()>& check) const
    {
        std::optional<QString> last;
        processEventsUntil([&] { return !(last = check()); }, 3000);
        return last;
    }
};

TEST_F(PickerPopoverUnderCompositor, TheWhenPickerShowsNoRectangleAndLeavesNothingBehind)
{
    QWidget* anchor = panel()->properties()->anchor(DetailPicker::When);
    ASSERT_TRUE(anchor);
    QTest::mouseClick(anchor, Qt::LeftButton, {}, anchor->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return panel()->pickerPopover() && panel()->pickerPopover()->isVisible(); }));
    QPointer<design::Popover> popover = panel()->pickerPopover();
    EXPECT_TRUE(popover->blends());
    // The window system gives it the keyboard, its field first.
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == popover->windowHandle(); }, 5000));
    ASSERT_TRUE(QApplication::focusWidget() && popover->isAncestorOf(QApplication::focusWidget()));

    const QRect window = popover->geometry();
    const QRect card = popover->cardRect().translated(window.topLeft());
    const QRect around = window.adjusted(-24, -24, 24, 24);
    // The compositing manager has painted the card once its inside shows
    const QImage own = popover->grab().toImage();
    const QRect inner = card.adjusted(8, 8 + design::Popover::arrowHeight, -8, -8);
    // the popover's own pixels (all but a caret's few).
    const auto drawn = [&] {
        const QImage shot = screen();
        int unlike = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                unlike += distance(shot.pixelColor(x, y), own.pixelColor(QPoint(x, y) - window.topLeft())) > 9;
        return unlike * 100 < inner.width() * inner.height();
    };
    ASSERT_TRUE(processEventsUntil(drawn, 5000)) << "the compositing manager never drew the popover";
    const std::optional<QString> open = settles([&] { return differs(around, card, own, window.topLeft()); });
    EXPECT_FALSE(open) << "open: " << open.value_or(QString()).toStdString();
    if (const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(screen().copy(view->frameGeometry()).save(folder + QStringLiteral("/popover-when-composited-dark.png")));
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !popover || !popover->isVisible(); }));
    EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == anchor; }, 5000))
        << "the keyboard goes back to the When row";
    const std::optional<QString> closed = settles([&] { return differs(around, QRect()); });
    EXPECT_FALSE(closed) << "closed: " << closed.value_or(QString()).toStdString();

    // A click outside closes it too.
    QTest::mouseClick(anchor, Qt::LeftButton, {}, anchor->rect().center());
    ASSERT_TRUE(processEventsUntil([&] { return panel()->pickerPopover() && panel()->pickerPopover()->isVisible(); }));
    popover = panel()->pickerPopover();
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == popover->windowHandle(); }, 5000));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(20, view->height() - 20));
    ASSERT_TRUE(processEventsUntil([&] { return !popover || !popover->isVisible(); }));
    const std::optional<QString> clickedAway = settles([&] { return differs(around, QRect()); });
    EXPECT_FALSE(clickedAway) << "clicked away: " << clickedAway.value_or(QString()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Appearances, PickerPopoverScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? "Dark" : "Light"; });

}  // namespace
}  // namespace wendril::test
