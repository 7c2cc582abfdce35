#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/SectionHeaderView.h"
#include "design/Surfaces.h"

#include "app/design/DesignFakes.h"
#include "support/AccessibleEvents.h"
#include "support/AccessibleTree.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// What the kit's controls give a screen reader on this desktop, where the
// bridge carries a widget's name, description, role, states, actions, its
// text (through the text interface) and a number (through the value
// interface), and nothing else: read through the accessibility interfaces.

namespace wendril::design::test {
namespace {

using wendril::test::accessible;
using wendril::test::bridgedText;

QStringList actionsOf(QWidget* widget)
{
    QAccessibleInterface* interface = accessible(widget);
    return interface && interface->actionInterface() ? interface->actionInterface()->actionNames() : QStringList();
}

TEST(KitAccessibility, ADropDownIsReadByItsNameWithItsChoiceAsItsValue)
{
    Design design;
    QWidget window;
    auto* box = new DropDown(design.context, &window);
    box->addItems({"Monday", "Sunday"});
    box->setAccessibleName("Week starts on");
    window.show();

    QAccessibleInterface* read = accessible(box);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role(), QAccessible::ComboBox);
    EXPECT_EQ(read->text(QAccessible::Name), "Week starts on");
    EXPECT_EQ(read->text(QAccessible::Value), "Monday");
    EXPECT_EQ(bridgedText(read), "Monday");
    EXPECT_TRUE(read->text(QAccessible::Description).isEmpty());
    box->setCurrentIndex(1);
    EXPECT_EQ(read->text(QAccessible::Name), "Week starts on");
    EXPECT_EQ(bridgedText(read), "Sunday");
    // Its list is its child, and its action opens it.
    ASSERT_EQ(read->childCount(), 1);
    EXPECT_EQ(read->child(0)->object(), box->view());
    EXPECT_TRUE(read->state().hasPopup);
    ASSERT_TRUE(actionsOf(box).contains(QAccessibleActionInterface::showMenuAction()));
    read->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_TRUE(box->view()->isVisible());
    EXPECT_TRUE(read->state().expanded);
    box->hidePopup();
}

// Each checkable control's accessible action makes the choice a click
// makes: `clicked`, and a group's `idClicked`, come as from a click.
TEST(KitAccessibility, ACheckableControlsActionDoesWhatAClickDoes)
{
    Design design;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* segments = new SegmentedControl(design.context, {"Minimal", "Classic"}, &window);
    column->addWidget(segments);
    QSignalSpy activated(segments, &SegmentedControl::activated);
    auto* check = new QPushButton("Power Mode", &window);
    check->setCheckable(true);
    column->addWidget(check);
    QSignalSpy checkClicked(check, &QAbstractButton::clicked);
    QButtonGroup group;
    auto* idea = new QToolButton(&window);
    idea->setText("Idea");
    idea->setCheckable(true);
    auto* bug = new QToolButton(&window);
    bug->setText("Bug");
    bug->setCheckable(true);
    bug->setChecked(true);
    group.addButton(bug, 0);
    group.addButton(idea, 1);
    column->addWidget(idea);
    column->addWidget(bug);
    QSignalSpy chosen(&group, &QButtonGroup::idClicked);
    window.show();

    for (QWidget* control : {static_cast<QWidget*>(segments->segment(1)), static_cast<QWidget*>(check),
             static_cast<QWidget*>(idea)}) {
        const QStringList actions = actionsOf(control);
        EXPECT_TRUE(actions.contains(QAccessibleActionInterface::toggleAction())) << actions.join(",").toStdString();
        EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction())) << actions.join(",").toStdString();
    }
    accessible(segments->segment(1))->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(segments->currentIndex(), 1);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.front().front().toInt(), 1);
    accessible(check)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(checkClicked.size(), 1);
    accessible(idea)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(idea->isChecked());
    EXPECT_FALSE(bug->isChecked());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.front().front().toInt(), 1);
    // A disabled control's action changes nothing, as a click changes nothing.
    check->setEnabled(false);
    accessible(check)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(checkClicked.size(), 1);
}

// One of several reads as a radio button, checked when chosen, in a group
// read by the name its view gives it; a lone checkable one as a check box.
TEST(KitAccessibility, SegmentsReadAsOneOfSeveralInANamedGroup)
{
    Design design;
    QWidget window;
    auto* segments = new SegmentedControl(design.context, {"Minimal", "Classic"}, &window);
    segments->setAccessibleName("Theme");
    segments->setCurrentIndex(0);
    auto* check = new QPushButton("Alone", &window);
    check->setCheckable(true);

    QAccessibleInterface* group = accessible(segments);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Theme");
    ASSERT_EQ(group->childCount(), 2);
    QAccessibleInterface* minimal = accessible(segments->segment(0));
    QAccessibleInterface* classic = accessible(segments->segment(1));
    EXPECT_EQ(minimal->role(), QAccessible::RadioButton);
    EXPECT_EQ(classic->role(), QAccessible::RadioButton);
    EXPECT_EQ(classic->text(QAccessible::Name), "Classic");
    EXPECT_TRUE(minimal->state().checked);
    EXPECT_FALSE(classic->state().checked);
    EXPECT_EQ(accessible(check)->role(), QAccessible::CheckBox);
}

// The arrows walk the segments, Up and Down as Left and Right: each step
// takes the keyboard and the choice to the next segment, heard as the
// focus; past the last (or the first) they do nothing, and the page around
// (a scrolled settings page) never gets the key.
TEST(KitAccessibility, UpAndDownWalkTheSegmentsAndStayInTheGroup)
{
    Design design;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* segments = new SegmentedControl(design.context, {"Minimal", "Classic"}, &window);
    segments->setAccessibleName("Theme");
    segments->setCurrentIndex(0);
    layout->addWidget(segments);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy chosen(segments, &SegmentedControl::activated);
    segments->segment(0)->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(segments->segment(0)->hasFocus());
    wendril::test::AccessibleEventLog events;

    // What reaches the window around the group, past the segment.
    struct KeyWatch : QObject {
        QList<int> keys;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress)
                keys << static_cast<QKeyEvent*>(event)->key();
            return false;
        }
    } watch;
    window.installEventFilter(&watch);

    QTest::keyClick(segments->segment(0), Qt::Key_Down);
    EXPECT_TRUE(segments->segment(1)->hasFocus());
    EXPECT_EQ(segments->currentIndex(), 1);
    EXPECT_EQ(chosen.size(), 1);
    EXPECT_EQ(events.lastFocusName(), "Classic");
    QTest::keyClick(segments->segment(1), Qt::Key_Down);
    EXPECT_TRUE(segments->segment(1)->hasFocus()) << "past the last";
    EXPECT_EQ(segments->currentIndex(), 1);
    QTest::keyClick(segments->segment(1), Qt::Key_Up);
    EXPECT_TRUE(segments->segment(0)->hasFocus());
    EXPECT_EQ(segments->currentIndex(), 0);
    EXPECT_EQ(events.lastFocusName(), "Minimal");
    QTest::keyClick(segments->segment(0), Qt::Key_Up);
    EXPECT_TRUE(segments->segment(0)->hasFocus()) << "past the first";
    EXPECT_EQ(watch.keys, QList<int>()) << "a key went on past the group";
}

// A value the kit sets is the widget's text, which the bridge carries.
TEST(KitAccessibility, AValueTheKitSetsIsTheWidgetsText)
{
    Design design;
    QWidget window;
    auto* line = new QPushButton("3 more for today", &window);
    setAccessibleValue(line, "folded");
    auto* dots = new QWidget(&window);
    dots->setAccessibleName("Last 7 days for Run");
    setAccessibleValue(dots, "3 of 7 days");

    EXPECT_EQ(bridgedText(accessible(line)), "folded");
    EXPECT_EQ(accessible(line)->text(QAccessible::Name), "3 more for today");
    setAccessibleValue(line, "open");
    EXPECT_EQ(bridgedText(accessible(line)), "open");
    EXPECT_EQ(bridgedText(accessible(dots)), "3 of 7 days");
    EXPECT_EQ(accessible(dots)->text(QAccessible::Name), "Last 7 days for Run");
    // Taken away, no text is left to read.
    setAccessibleValue(dots, QString());
    EXPECT_EQ(accessible(dots)->textInterface(), nullptr);
}

// A cut label is read as a label by its whole text, the part past the
// ellipsis included; a name its view gives wins.
TEST(KitAccessibility, ACutLabelIsReadByItsWholeText)
{
    Design design;
    QWidget window;
    const QString whole = "Changes here are written back to Things when it is open on this computer";
    auto* label = new ElidedLabel(whole, DSFont::smRegular(), [] { return QColor(Qt::black); }, &window);
    label->setFixedWidth(60);
    auto* named = new ElidedLabel("a@b.example", DSFont::smRegular(), [] { return QColor(Qt::black); }, &window);
    named->setAccessibleName("Signed in as a@b.example");
    window.show();
    ASSERT_TRUE(label->isTruncated());

    QAccessibleInterface* read = accessible(label);
    EXPECT_EQ(read->role(), QAccessible::StaticText);
    EXPECT_EQ(read->text(QAccessible::Name), whole);
    EXPECT_EQ(bridgedText(read), whole);
    label->setText("Inbox");
    EXPECT_EQ(read->text(QAccessible::Name), "Inbox");
    EXPECT_EQ(accessible(named)->text(QAccessible::Name), "Signed in as a@b.example");
    EXPECT_TRUE(wendril::test::accessibleNames(&window).contains("Inbox"));
}

// A button whose press opens a menu says it has one, by its state and by its
// role (the only one of the two this desktop's bridge carries), and both its
// press and its menu action open it as a click does.
TEST(KitAccessibility, AButtonThatOpensAMenuSaysSoAndItsActionsOpenIt)
{
    Design design;
    QWidget window;
    auto* more = new SymbolButton("ellipsis", 16, [] { return QColor(Qt::black); }, &window);
    more->setAccessibleName("Task actions");
    setAccessibleOpensMenu(more);
    int opened = 0;
    QObject::connect(more, &QAbstractButton::clicked, [&] { ++opened; });
    auto* plain = new SymbolButton("xmark", 14, [] { return QColor(Qt::black); }, &window);
    plain->setAccessibleName("Close");

    QAccessibleInterface* read = accessible(more);
    EXPECT_EQ(read->role(), QAccessible::ButtonMenu);
    EXPECT_TRUE(read->state().hasPopup);
    EXPECT_TRUE(actionsOf(more).contains(QAccessibleActionInterface::pressAction()));
    EXPECT_TRUE(actionsOf(more).contains(QAccessibleActionInterface::showMenuAction()));
    read->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    read->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(accessible(plain)->state().hasPopup);
    EXPECT_EQ(accessible(plain)->role(), QAccessible::Button);
    EXPECT_TRUE(actionsOf(plain).contains(QAccessibleActionInterface::pressAction()));
    EXPECT_FALSE(actionsOf(plain).contains(QAccessibleActionInterface::showMenuAction()));
}

// A pressable choice marked as the current one (a page row, a tile, a
// star) is heard as selected: a screen reader on this desktop speaks
// "selected" only for a checked radio button, never for a push button or a
// check box. Each change of the mark is told as a change of that state.
TEST(KitAccessibility, AMarkedChoiceIsHeardAsSelected)
{
    Design design;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* page = new QPushButton("Today", &window);
    auto* star = new QPushButton("Remove from focus: Run a marathon", &window);
    star->setCheckable(true);
    star->setChecked(true);
    auto* chip = new QWidget(&window);
    chip->setAccessibleName("Health");
    addAccessibilityAction(chip, QAccessible::Button, QAccessibleActionInterface::pressAction(), [] {});
    for (QWidget* widget : std::initializer_list<QWidget*>{page, star, chip})
        column->addWidget(widget);
    window.show();
    wendril::test::AccessibleEventLog events(wendril::test::AccessibleEventLog::Also::StateChanges);

    for (QWidget* widget : std::initializer_list<QWidget*>{page, star, chip}) {
        SCOPED_TRACE(widget->accessibleName().toStdString());
        events.clear();
        setAccessibleSelected(widget, true);
        QAccessibleInterface* read = accessible(widget);
        EXPECT_EQ(read->role(), QAccessible::RadioButton);
        EXPECT_TRUE(read->state().checkable);
        EXPECT_TRUE(read->state().checked);
        EXPECT_TRUE(read->state().selected);
        EXPECT_TRUE(actionsOf(widget).contains(QAccessibleActionInterface::pressAction()));
        setAccessibleSelected(widget, false);
        EXPECT_EQ(read->role(), QAccessible::RadioButton);
        EXPECT_FALSE(read->state().checked);
        // The star is read by its mark, not by its own checked flag.
        EXPECT_FALSE(read->state().selected);
        std::vector<bool> told;
        for (const auto& entry : events.entries())
            if (entry.type == QAccessible::StateChanged && entry.object == widget && entry.changed.checked)
                told.push_back(entry.checkedState);
        EXPECT_EQ(told, (std::vector<bool>{true, false}));
    }
}

// A container says nothing of its own: a stack of pages is a plain part of
// its window, and a section made before its parent (its interface made
// while it stood alone) reads as part of the window it joins, not as a
// window inside it.
TEST(KitAccessibility, ContainersReadAsPartsOfTheirWindow)
{
    Design design;
    QWidget window;
    window.setWindowTitle("Settings");
    auto* column = new QVBoxLayout(&window);
    auto* stack = new QStackedWidget(&window);
    stack->addWidget(new QPushButton("Open goals"));
    column->addWidget(stack);
    auto* section = new QWidget;
    auto* hiddenWord = new QLabel("and", section);
    setHiddenFromAccessibility(hiddenWord, true);
    auto* marked = new QWidget;
    setAccessibleValue(marked, "open");
    EXPECT_EQ(accessible(section)->role(), QAccessible::Window);
    column->addWidget(section);
    column->addWidget(marked);
    window.show();

    EXPECT_EQ(accessible(stack)->role(), QAccessible::Client);
    EXPECT_EQ(accessible(stack)->childCount(), 1);
    EXPECT_EQ(accessible(section)->role(), QAccessible::Client);
    EXPECT_EQ(accessible(section)->parent()->object(), &window);
    EXPECT_EQ(accessible(section)->childCount(), 0);
    EXPECT_EQ(accessible(marked)->role(), QAccessible::Client);
}

// A field's text is read as it shows: a screen reader joins the runs of
// attributes it is given and speaks what they cover, so the runs cover the
// whole text ("40" heard "40", not "4"), as the selection a Tab makes does.
TEST(KitAccessibility, AFieldIsReadByItsWholeTextAndSelection)
{
    Design design;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton("Wrap-up time", &window);
    auto* share = new QLineEdit("40", &window);
    share->setAlignment(Qt::AlignRight);
    share->setAccessibleName("Work percentage");
    auto* label = new ElidedLabel("Wendril App", DSFont::smRegular(), [] { return QColor(Qt::black); }, &window);
    column->addWidget(before);
    column->addWidget(share);
    column->addWidget(label);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), share);

    QAccessibleInterface* read = accessible(share);
    ASSERT_TRUE(read && read->textInterface());
    QAccessibleTextInterface* text = read->textInterface();
    EXPECT_EQ(read->role(), QAccessible::EditableText);
    EXPECT_EQ(read->text(QAccessible::Name), "Work percentage");
    EXPECT_EQ(read->text(QAccessible::Value), "40");
    EXPECT_TRUE(read->state().editable);
    // The runs from the start, joined as the reader joins them.
    const auto joinedRuns = [](QAccessibleTextInterface* text) {
        int offset = 0;
        int end = 0;
        while (offset < text->characterCount()) {
            int runStart = 0;
            int runEnd = 0;
            text->attributes(offset, &runStart, &runEnd);
            end = std::max(end, runEnd);
            offset = std::max(runEnd, offset + 1);
        }
        return text->text(0, end);
    };
    EXPECT_EQ(joinedRuns(text), "40");
    int start = -1;
    int end = -1;
    // Selected whole right after the field's focus was told.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->selectionCount() == 1; }, 1000));
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "40");
    EXPECT_EQ(text->cursorPosition(), 2);
    int lineStart = -1;
    int lineEnd = -1;
    EXPECT_EQ(text->textAtOffset(1, QAccessible::LineBoundary, &lineStart, &lineEnd), "40");
    QTest::keyClicks(share, "5");
    EXPECT_EQ(joinedRuns(text), "5");
    EXPECT_EQ(joinedRuns(accessible(label)->textInterface()), "Wendril App");
}

// A header that folds its section says whether it is open, and tells each
// change; one that does not fold says nothing of it.
TEST(KitAccessibility, AFoldingHeaderSaysWhetherItsSectionIsOpen)
{
    Design design;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    SectionHeaderView::Options folds;
    folds.count = 1;
    folds.isCollapsible = true;
    folds.isCollapsed = true;
    auto* finished = new SectionHeaderView(design.context, "Finished today", folds, &window);
    auto* plain = new SectionHeaderView(design.context, "Morning", &window);
    column->addWidget(finished);
    column->addWidget(plain);
    window.show();
    wendril::test::AccessibleEventLog events(wendril::test::AccessibleEventLog::Also::StateChanges);

    QAccessibleInterface* read = accessible(finished);
    EXPECT_EQ(read->text(QAccessible::Name), "Finished today (1)");
    EXPECT_TRUE(read->state().expandable);
    EXPECT_TRUE(read->state().collapsed);
    EXPECT_FALSE(read->state().expanded);
    QTest::mouseClick(finished, Qt::LeftButton);
    EXPECT_TRUE(read->state().expanded);
    EXPECT_FALSE(read->state().collapsed);
    int told = 0;
    for (const auto& entry : events.entries())
        told += entry.type == QAccessible::StateChanged && entry.object == finished && entry.changed.expanded;
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(accessible(plain)->state().expandable);

    // Folded and opened by the keyboard: each change is said by the header
    // that holds it.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    finished->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(finished->hasFocus());
    design.announcements.clear();
    QTest::keyClick(finished, Qt::Key_Space);
    QTest::keyClick(finished, Qt::Key_Space);
    EXPECT_EQ(design.announcements, (QStringList{"Finished today (1), collapsed", "Finished today (1), expanded"}));
    // A click that folds it while the keyboard is elsewhere is seen.
    finished->clearFocus();
    QTest::mouseClick(finished, Qt::LeftButton);
    EXPECT_EQ(design.announcements.size(), 2);
}

}  // namespace
}  // namespace wendril::design::test
