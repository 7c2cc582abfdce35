#include "design/AccessibilityActions.h"

#include "design/Controls.h"
#include "design/Surfaces.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace wendril::design {

namespace {

// What the views set, kept on the widget as a child so it goes with it.
class Traits : public QObject {
public:
    static constexpr const char* objectName = "wendril-accessibility-traits";

    explicit Traits(QWidget* widget) : QObject(widget) { setObjectName(QLatin1String(objectName)); }

    static Traits* of(const QObject* object)
    {
        if (!object)
            return nullptr;
        return object->findChild<Traits*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly);
    }

    std::optional<QAccessible::Role> role;
    AccessibilityActionList actions;
    std::optional<bool> selected;
    std::optional<bool> expanded;
    QString value;
    bool element = false;
    bool plain = false;
    bool opensMenu = false;
    // The selected state is a highlight, not a choice.
    bool highlight = false;
    // The object a screen reader follows while this widget has the keyboard,
    // and (on that object) the widget holding the keyboard for it.
    QPointer<QWidget> focusChild;
    QPointer<QWidget> focusHolder;
    // On an element: the parts its keys ring, listed as its children; and
    // on a part: the element it is listed under.
    QList<QPointer<QWidget>> parts;
    QPointer<QWidget> partOf;

    // The holder's focus is announced as its focus child's, after the
    // toolkit has told the holder's own.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched == parent() && focusChild)
            afterToolkitFocus(static_cast<QWidget*>(watched), [this] {
                if (focusChild) {
                    QAccessibleEvent focus(focusChild.data(), QAccessible::Focus);
                    QAccessible::updateAccessibility(&focus);
                }
            });
        return false;
    }

    // The toolkit tells a widget's focus only once the widget has had its
    // focus-in event, so a stand-in told from that event would be followed
    // by the widget's own, and a screen reader would stay on the widget. The
    // stand-in is told on the next turn instead, while the widget still has
    // the keyboard.
    static void afterToolkitFocus(QWidget* widget, std::function<void()> tell)
    {
        QTimer::singleShot(0, widget, [widget, tell = std::move(tell)] {
            if (widget->hasFocus())
                tell();
        });
    }
};

// On a text field that keeps the keyboard while its arrow keys move a
// highlight through a list: the row a screen reader follows. Kept apart
// from `Traits`, so the field keeps its own interface (its text).
class FollowedRow : public QObject {
public:
    static constexpr const char* objectName = "wendril-accessibility-followed-row";

    explicit FollowedRow(QWidget* field) : QObject(field)
    {
        setObjectName(QLatin1String(objectName));
        field->installEventFilter(this);
    }

    static FollowedRow* of(const QObject* object)
    {
        if (!object)
            return nullptr;
        return object->findChild<FollowedRow*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly);
    }

    QPointer<QWidget> list;
    QPointer<QWidget> row;

    void announce() const;

    // The field taking the keyboard back is announced as the row's.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched == parent() && row)
            Traits::afterToolkitFocus(static_cast<QWidget*>(watched), [this] { announce(); });
        return false;
    }
};

// Whether the widget stands in for its holder's keyboard focus now.
bool hasStandInFocus(const QWidget* widget, const Traits* traits)
{
    if (!traits || !traits->focusHolder || !traits->focusHolder->hasFocus())
        return false;
    if (const FollowedRow* followed = FollowedRow::of(traits->focusHolder); followed && followed->row == widget)
        return true;
    const Traits* holder = Traits::of(traits->focusHolder);
    return holder && holder->focusChild == widget;
}

constexpr const char* hiddenProperty = "wendrilAccessibilityHidden";

bool hidden(const QObject* object)
{
    return object && object->property(hiddenProperty).toBool();
}

// The child widgets a plain widget's interface lists, as Qt lists them,
// less the ones taken out of the tree.
QList<QWidget*> listedChildren(const QWidget* widget)
{
    QList<QWidget*> widgets;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || qobject_cast<QFocusFrame*>(child) || qobject_cast<QMenu*>(child))
            continue;
        if (child->objectName() == QLatin1String("qt_rubberband")
            || child->objectName() == QLatin1String("qt_spinbox_lineedit") || hidden(child))
            continue;
        widgets.append(child);
    }
    return widgets;
}

bool hasHiddenChild(const QWidget* widget)
{
    for (QObject* object : widget->children())
        if (object->isWidgetType() && hidden(object))
            return true;
    return false;
}

// A container that fills a window and carries the window's name (a
// popover named by its picker): the window says it, the container says
// nothing of its own.
bool repeatsItsWindow(const QWidget* widget, const QString& name)
{
    if (name.isEmpty() || widget->isWindow() || qobject_cast<const QAbstractButton*>(widget))
        return false;
    const QWidget* parent = widget->parentWidget();
    return parent && parent->isWindow() && parent->accessibleName() == name;
}

// The widget's own words when no name was given: a label's text, a
// button's title.
QString shownText(const QWidget* widget)
{
    if (auto* label = qobject_cast<const QLabel*>(widget)) {
        const QString text = label->text();
        return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return QString(button->text()).remove(QLatin1Char('&'));
    if (auto* elided = dynamic_cast<const ElidedLabel*>(widget))
        return elided->text();
    return {};
}

// Whether a press on the button opens a menu: its own, or one the view
// opens from its click.
bool opensMenu(const QAbstractButton* button, const Traits* traits)
{
    if (traits && traits->opensMenu)
        return true;
    if (auto* push = qobject_cast<const QPushButton*>(button))
        return push->menu() != nullptr;
    if (auto* tool = qobject_cast<const QToolButton*>(button))
        return tool->menu() != nullptr;
    return false;
}

// One of several: a checkable button that unchecks the others of its group.
bool isOneOfSeveral(const QAbstractButton* button)
{
    const QButtonGroup* group = button->group();
    return button->autoExclusive() || (group && group->exclusive());
}

// What every action of a button does: what a click does. A menu of the
// button's own opens as the toolkit opens it; everything else goes through
// `click()`, so `clicked` and a group's `idClicked` apply the choice.
void pressButton(QAbstractButton* button)
{
    if (!button->isEnabled())
        return;
    if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu()) {
        push->showMenu();
        return;
    }
    if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu()) {
        tool->showMenu();
        return;
    }
    button->click();
}

// What a text interface reads for the widget: a cut label's whole text, or
// the value a view gave. Null when it has neither.
QString readableText(const QWidget* widget, const Traits* traits)
{
    if (traits && !traits->value.isEmpty())
        return traits->value;
    if (auto* elided = dynamic_cast<const ElidedLabel*>(widget))
        return elided->text();
    return {};
}

// The text interface of a widget whose text is read, not edited: no caret,
// no selection. The bridge carries a widget's text only through it.
class ReadOnlyText : public QAccessibleTextInterface {
public:
    virtual QString readText() const = 0;
    virtual QRect area() const = 0;

    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override
    {
        const QString all = readText();
        if (end < 0 || end > all.size())
            end = int(all.size());
        start = std::clamp(start, 0, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(readText().size()); }
    QRect characterRect(int) const override { return area(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        // One run, with no attributes, over the whole text: a screen reader
        // joins the runs it is given before it speaks them.
        *start = 0;
        *end = characterCount();
        return {};
    }
};

// Every kit widget and every button, as assistive technology reads it: a
// role (a button's by what it does: one of several, checkable, or a plain
// press), what the views set (states, a value, named actions, children left
// out), a cut label's whole text. Each action of a button does what a click
// does.
class KitAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    enum class Kind { Control, Container };

    KitAccessible(QWidget* widget, QAccessible::Role role, Kind kind = Kind::Control)
        : QAccessibleWidget(widget, role), container_(kind == Kind::Container)
    {
        if (qobject_cast<QAbstractButton*>(widget))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    Traits* traits() const { return Traits::of(widget()); }
    QAbstractButton* button() const { return qobject_cast<QAbstractButton*>(widget()); }

    QAccessible::Role role() const override
    {
        Traits* t = traits();
        QAbstractButton* b = button();
        // This desktop's bridge drops the has-popup state, so a button that
        // opens a menu says so by its role, which the bridge speaks as
        // "menu button".
        const bool menuButton = b && opensMenu(b, t);
        if (t && t->role) {
            if (*t->role == QAccessible::Button && menuButton)
                return QAccessible::ButtonMenu;
            if (*t->role == QAccessible::Button && readsSelected(t))
                return QAccessible::RadioButton;
            return *t->role;
        }
        if (b) {
            if (menuButton)
                return QAccessible::ButtonMenu;
            if (readsSelected(t))
                return QAccessible::RadioButton;
            if (b->isCheckable() && !(t && t->plain))
                return isOneOfSeveral(b) ? QAccessible::RadioButton : QAccessible::CheckBox;
            return QAccessible::Button;
        }
        // A plain container is a window only while it stands alone: one
        // made before its parent reads as part of the window it joins.
        if (container_)
            return widget()->isWindow() ? QAccessible::Window : QAccessible::Client;
        return QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        Traits* t = traits();
        QAbstractButton* b = button();
        if (t && t->selected) {
            s.selectable = true;
            s.selected = *t->selected;
            // A pressable choice is heard as a chosen one of its kind: a
            // screen reader speaks "selected" only for a checked radio
            // button.
            if (role() == QAccessible::RadioButton) {
                s.checkable = true;
                s.checked = *t->selected;
            }
        } else if (b && b->isCheckable() && !(t && t->plain)) {
            s.checkable = true;
            s.checked = b->isChecked();
        }
        if (b) {
            s.pressed = b->isDown();
            if (opensMenu(b, t))
                s.hasPopup = true;
            if (auto* push = qobject_cast<QPushButton*>(b); push && push->isDefault())
                s.defaultButton = true;
        }
        if (t && t->focusHolder) {
            // A stand-in that takes the keyboard itself (a Tab stop) is
            // focused then too.
            s.focusable = true;
            s.focused = widget()->hasFocus() || hasStandInFocus(widget(), t);
        }
        if (t && t->expanded) {
            s.expandable = true;
            s.expanded = *t->expanded;
            s.collapsed = !*t->expanded;
        }
        return s;
    }

    QAccessibleInterface* focusChild() const override
    {
        if (Traits* t = traits(); t && t->focusChild && widget()->hasFocus())
            return QAccessible::queryAccessibleInterface(t->focusChild.data());
        return QAccessibleWidget::focusChild();
    }

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QWidget*> listed = children();
        if (index < 0 || index >= listed.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(listed.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        return int(children().indexOf(qobject_cast<QWidget*>(child->object())));
    }
    QAccessibleInterface* parent() const override
    {
        if (Traits* t = traits(); t && t->partOf)
            return QAccessible::queryAccessibleInterface(t->partOf.data());
        return QAccessibleWidget::parent();
    }

    QStringList actionNames() const override
    {
        QStringList names;
        Traits* t = traits();
        if (QAbstractButton* b = button()) {
            names << pressAction();
            if (b->isCheckable() && !(t && t->plain))
                names << toggleAction();
            if (opensMenu(b, t))
                names << showMenuAction();
        }
        names << QAccessibleWidget::actionNames();
        if (t)
            for (const auto& action : t->actions)
                names << action.first;
        return names;
    }

    void doAction(const QString& name) override
    {
        if (QAbstractButton* b = button();
            b && (name == pressAction() || name == toggleAction() || name == showMenuAction())) {
            pressButton(b);
            return;
        }
        if (Traits* t = traits()) {
            for (const auto& action : t->actions) {
                if (action.first == name) {
                    // A copy: the action may replace the widget's actions.
                    const std::function<void()> run = action.second;
                    run();
                    return;
                }
            }
        }
        QAccessibleWidget::doAction(name);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) {
            if (Traits* own = traits(); own && !own->value.isEmpty())
                return own->value;
        }
        QString value = QAccessibleWidget::text(t);
        // A help tag that says the value again (the toolkit reads it as the
        // description) is heard once, as the value.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) {
            if (Traits* own = traits(); own && !own->value.isEmpty() && value == own->value)
                return QString();
        }
        if (t == QAccessible::Name && value.isEmpty())
            value = widget()->accessibleName().isEmpty() ? shownText(widget()) : widget()->accessibleName();
        if (t == QAccessible::Name && container_ && repeatsItsWindow(widget(), value))
            return QString();
        return value;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return readableText(widget(), traits()).isEmpty() ? nullptr : static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString readText() const override { return readableText(widget(), traits()); }
    QRect area() const override { return rect(); }

private:
    bool isElement() const
    {
        Traits* t = traits();
        return t && t->element;
    }

    // What the widget lists: an element its parts shown (none but them),
    // anything else its child widgets.
    QList<QWidget*> children() const
    {
        if (!isElement())
            return listedChildren(widget());
        QList<QWidget*> shown;
        for (const QPointer<QWidget>& part : traits()->parts)
            if (part && part->isVisible() && !hidden(part))
                shown << part.data();
        return shown;
    }

    // Whether the widget is a pressable choice that carries the selected
    // state: a button the views mark as the current one. A row that stands
    // in for a list's keyboard is not: its mark is the highlight, which the
    // focus on it already tells.
    bool readsSelected(const Traits* t) const
    {
        return t && t->selected && !t->plain && !t->focusHolder && !t->highlight
            && (button() || (t->role && *t->role == QAccessible::Button));
    }

    bool container_ = false;
};

// The kit's drop-down list: read by the name its view gives it, with the
// choice it shows as its value and its text. (The toolkit's own reads a
// combo box by its current text on this desktop and leaves the name to a
// label relation.) Its child is the list, whose current row is selected.
class DropDownAccessible : public QAccessibleWidget, public ReadOnlyText {
public:
    explicit DropDownAccessible(DropDown* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        if (!box()->isEnabled())
            return {};
        return {showMenuAction(), pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!box()->isEnabled() || (name != showMenuAction() && name != pressAction()))
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString readText() const override { return box()->currentText(); }
    QRect area() const override { return rect(); }
};

// A single-line text field as a screen reader reads it: its text, caret
// and selection, and its text as one run of attributes. (The toolkit's own
// reports a run of no characters at each offset, and a screen reader that
// joins runs before speaking drops the last character: "40" heard "4".)
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QLineEdit* field() const { return static_cast<QLineEdit*>(widget()); }

    // What a screen reader may read: the text itself, the dots of a
    // password, nothing of a field that echoes nothing.
    QString readable() const
    {
        switch (field()->echoMode()) {
        case QLineEdit::Normal: return field()->text();
        case QLineEdit::NoEcho: return {};
        default: return field()->displayText();
        }
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return readable();
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Description && value.isEmpty())
            value = field()->placeholderText();
        return value;
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
            return;
        }
        if (!field()->isReadOnly())
            field()->setText(text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (field()->isReadOnly())
            s.readOnly = true;
        else
            s.editable = true;
        s.selectableText = true;
        if (field()->echoMode() != QLineEdit::Normal)
            s.passwordEdit = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Text.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !field()->hasSelectedText())
            return;
        *start = field()->selectionStart();
        *end = *start + int(field()->selectedText().size());
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            field()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        field()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        const QString all = readable();
        if (end < 0 || end > all.size())
            end = int(all.size());
        start = std::clamp(start, 0, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(readable().size()); }
    QRect characterRect(int offset) const override
    {
        // Where the character stands, as far as the field's font tells.
        const QFontMetrics metrics(field()->font());
        const QString all = readable();
        offset = std::clamp(offset, 0, int(all.size()));
        const QRect area = field()->contentsRect();
        const int x = area.left() + metrics.horizontalAdvance(all.left(offset));
        const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
        const QRect local(x, area.top(), width, area.height());
        return QRect(field()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override { return field()->cursorPositionAt(field()->mapFromGlobal(point)); }
    void scrollToSubstring(int start, int) override { field()->setCursorPosition(start); }
    QString attributes(int, int* start, int* end) const override
    {
        // One run, with no attributes, over the whole text.
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editing, as typing would.
    void deleteText(int start, int end) override
    {
        if (field()->isReadOnly())
            return;
        field()->setText(field()->text().remove(start, end - start));
    }
    void insertText(int offset, const QString& text) override
    {
        if (field()->isReadOnly())
            return;
        field()->setText(field()->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString& text) override
    {
        if (field()->isReadOnly())
            return;
        field()->setText(field()->text().replace(start, end - start, text));
    }
};

// A widget out of the tree: invisible to assistive technology, with no
// children to walk into. Its parent does not list it either, where the
// parent is a plain widget (see the factory).
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QStringList actionNames() const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (hidden(widget))
        return new HiddenAccessible(widget);
    if (auto* box = qobject_cast<DropDown*>(widget))
        return new DropDownAccessible(box);
    // A field of its own (a spin box's or a drop-down's is theirs).
    if (auto* field = qobject_cast<QLineEdit*>(widget); field && !Traits::of(widget)
        && !qobject_cast<QAbstractSpinBox*>(field->parentWidget()) && !qobject_cast<QComboBox*>(field->parentWidget()))
        return new LineEditAccessible(field);
    // Every button: its actions are the kit's, whatever class it is.
    if (qobject_cast<QAbstractButton*>(widget))
        return new KitAccessible(widget, QAccessible::Button);
    if (dynamic_cast<ElidedLabel*>(widget))
        return new KitAccessible(widget, QAccessible::StaticText);
    // A stack of pages is a plain container: what it holds speaks, it says
    // nothing of its own.
    if (qobject_cast<QStackedWidget*>(widget) && !Traits::of(widget))
        return new KitAccessible(widget, QAccessible::Client, KitAccessible::Kind::Container);
    if (Traits* traits = Traits::of(widget))
        return traits->role ? new KitAccessible(widget, *traits->role)
                            : new KitAccessible(widget, QAccessible::Client, KitAccessible::Kind::Container);
    // A plain container (every class above it had its say) with a child out
    // of the tree: ours, so that it leaves the child out.
    if (className == QLatin1String("QWidget") && hasHiddenChild(widget))
        return new KitAccessible(widget, QAccessible::Client, KitAccessible::Kind::Container);
    return nullptr;
}

void installFactory()
{
    installAccessibility();
}

// The interface made for the widget before what it reports changed goes, so
// the next query makes the one that fits.
void forgetInterface(QWidget* widget, bool evenOurs)
{
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && (evenOurs || !dynamic_cast<KitAccessible*>(made)))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

Traits& traitsOf(QWidget* widget)
{
    installFactory();
    Traits* traits = Traits::of(widget);
    if (!traits) {
        traits = new Traits(widget);
        forgetInterface(widget, false);
    }
    return *traits;
}

void stateChanged(QWidget* widget, void (*mark)(QAccessible::State&))
{
    QAccessible::State changed;
    mark(changed);
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void addAccessibilityAction(QWidget* widget, QAccessible::Role role, const QString& name, std::function<void()> run)
{
    Traits& traits = traitsOf(widget);
    if (!traits.role)
        traits.role = role;
    for (auto& action : traits.actions) {
        if (action.first == name) {
            action.second = std::move(run);
            return;
        }
    }
    traits.actions.emplace_back(name, std::move(run));
}

void removeAccessibilityAction(QWidget* widget, const QString& name)
{
    if (Traits* traits = Traits::of(widget))
        std::erase_if(traits->actions, [&](const auto& action) { return action.first == name; });
}

void setAccessibilityActions(QWidget* widget, QAccessible::Role role, AccessibilityActionList actions)
{
    Traits& traits = traitsOf(widget);
    traits.role = role;
    traits.actions = std::move(actions);
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    Traits& traits = traitsOf(widget);
    traits.role = role;
}

QStringList accessibilityActionNames(QWidget* widget)
{
    QStringList names;
    if (Traits* traits = Traits::of(widget))
        for (const auto& action : traits->actions)
            names << action.first;
    return names;
}

bool runAccessibilityAction(QWidget* widget, const QString& name)
{
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    if (!interface || !interface->actionInterface())
        return false;
    if (!interface->actionInterface()->actionNames().contains(name))
        return false;
    interface->actionInterface()->doAction(name);
    return true;
}

void setHiddenFromAccessibility(QWidget* widget, bool hide)
{
    if (!widget || isHiddenFromAccessibility(widget) == hide)
        return;
    installFactory();
    if (hide) {
        // Told while still in the tree, so a listener drops it.
        QAccessibleEvent gone(widget, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&gone);
    }
    widget->setProperty(hiddenProperty, hide);
    forgetInterface(widget, true);
    if (QWidget* parent = widget->parentWidget())
        forgetInterface(parent, false);
    if (!hide) {
        QAccessibleEvent back(widget, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&back);
    }
}

bool isHiddenFromAccessibility(const QWidget* widget)
{
    return hidden(widget);
}

void setAccessibleElement(QWidget* widget, bool element)
{
    if (!widget || (!element && !Traits::of(widget)))
        return;
    Traits& traits = traitsOf(widget);
    if (traits.element == element)
        return;
    traits.element = element;
    QAccessibleEvent reorder(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void setAccessibleElementParts(QWidget* element, const QList<QWidget*>& parts)
{
    if (!element || (parts.isEmpty() && !Traits::of(element)))
        return;
    Traits& traits = traitsOf(element);
    QList<QPointer<QWidget>> now;
    for (QWidget* part : parts) {
        now << part;
        Traits& own = traitsOf(part);
        own.partOf = element;
    }
    if (now == traits.parts)
        return;
    traits.parts = now;
    QAccessibleEvent reorder(element, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
}

void setAccessibleSelected(QWidget* widget, bool selected)
{
    if (!widget)
        return;
    Traits& traits = traitsOf(widget);
    if (traits.selected == selected)
        return;
    traits.selected = selected;
    // A chosen button is heard by its checked state (see the interface);
    // anything else by its selected one.
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    if (interface && interface->role() == QAccessible::RadioButton)
        stateChanged(widget, [](QAccessible::State& s) { s.checked = true; });
    else
        stateChanged(widget, [](QAccessible::State& s) { s.selected = true; });
}

void setAccessibleFocusChild(QWidget* holder, QWidget* child)
{
    if (!holder)
        return;
    Traits& traits = traitsOf(holder);
    if (traits.focusChild == child)
        return;
    holder->installEventFilter(&traits);
    const QPointer<QWidget> before = traits.focusChild;
    traits.focusChild = child;
    if (child)
        traitsOf(child).focusHolder = holder;
    if (!holder->hasFocus())
        return;
    if (before)
        stateChanged(before, [](QAccessible::State& s) { s.focused = true; });
    QAccessibleEvent focus(child ? child : holder, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void FollowedRow::announce() const
{
    if (!row)
        return;
    // The list's active descendant, then the focus: a reader that follows
    // either hears the row.
    if (list) {
        QAccessibleInterface* listInterface = QAccessible::queryAccessibleInterface(list.data());
        QAccessibleInterface* rowInterface = QAccessible::queryAccessibleInterface(row.data());
        const int index = listInterface && rowInterface ? listInterface->indexOfChild(rowInterface) : -1;
        if (index >= 0) {
            QAccessibleEvent descendant(list.data(), QAccessible::ActiveDescendantChanged);
            descendant.setChild(index);
            QAccessible::updateAccessibility(&descendant);
        }
    }
    QAccessibleEvent focus(row.data(), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void tellAccessibleFocus(QWidget* widget)
{
    if (!widget || !QAccessible::isActive())
        return;
    if (const FollowedRow* followed = FollowedRow::of(widget); followed && followed->row) {
        followed->announce();
        return;
    }
    const Traits* traits = Traits::of(widget);
    QAccessibleEvent focus(traits && traits->focusChild ? traits->focusChild.data() : widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void setAccessibleHighlightFollowed(QWidget* field, QWidget* list, QWidget* row, bool tell)
{
    if (!field)
        return;
    FollowedRow* followed = FollowedRow::of(field);
    if (!followed) {
        if (!row)
            return;
        installFactory();
        followed = new FollowedRow(field);
    }
    if (followed->row == row && followed->list == list)
        return;
    const QPointer<QWidget> before = followed->row;
    followed->row = row;
    followed->list = list;
    if (row)
        traitsOf(row).focusHolder = field;
    if (!field->hasFocus() || !tell)
        return;
    if (before && before != row)
        stateChanged(before, [](QAccessible::State& s) { s.focused = true; });
    if (row) {
        followed->announce();
    } else if (before) {
        // Back to the field itself.
        QAccessibleEvent focus(field, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void setAccessibleWindowContent(QWidget* content)
{
    if (content)
        traitsOf(content);
}

void setAccessiblePlainButton(QWidget* button)
{
    if (!button)
        return;
    Traits& traits = traitsOf(button);
    traits.role = QAccessible::Button;
    traits.plain = true;
}

void setAccessibleSelectedIsHighlight(QWidget* widget, bool highlight)
{
    if (!widget)
        return;
    traitsOf(widget).highlight = highlight;
}

void setAccessibleOpensMenu(QWidget* button)
{
    if (!button)
        return;
    traitsOf(button).opensMenu = true;
}

void setAccessibleExpanded(QWidget* widget, bool expanded)
{
    if (!widget)
        return;
    Traits& traits = traitsOf(widget);
    if (traits.expanded == expanded)
        return;
    traits.expanded = expanded;
    stateChanged(widget, [](QAccessible::State& s) {
        s.expanded = true;
        s.collapsed = true;
    });
}

void setAccessibleValue(QWidget* widget, const QString& value)
{
    if (!widget)
        return;
    Traits& traits = traitsOf(widget);
    if (traits.value == value)
        return;
    traits.value = value;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

}  // namespace wendril::design
