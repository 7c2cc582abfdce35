#include "design/AccessibilityActions.h"

#include "design/Controls.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QWidget>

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
    // The object a screen reader follows while this widget has the keyboard,
    // and (on that object) the widget holding the keyboard for it.
    QPointer<QWidget> focusChild;
    QPointer<QWidget> focusHolder;

    // The holder's focus is announced as its focus child's.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched == parent() && focusChild) {
            QAccessibleEvent focus(focusChild.data(), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        return false;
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
            announce();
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

// A widget with what the views set on it: a role, states, a value, named
// actions, children left out. A button among them keeps its press action.
class KitAccessible : public QAccessibleWidget {
public:
    KitAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
    {
        if (qobject_cast<QAbstractButton*>(widget))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    Traits* traits() const { return Traits::of(widget()); }

    QAccessible::Role role() const override
    {
        if (Traits* t = traits(); t && t->role)
            return *t->role;
        return QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        Traits* t = traits();
        if (t && t->selected) {
            s.selectable = true;
            s.selected = *t->selected;
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget());
                   button && button->isCheckable() && !(t && t->plain)) {
            s.checkable = true;
            s.checked = button->isChecked();
        }
        if (t && t->focusHolder) {
            s.focusable = true;
            s.focused = hasStandInFocus(widget(), t);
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

    int childCount() const override { return isElement() ? 0 : int(listedChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (isElement())
            return nullptr;
        const QList<QWidget*> children = listedChildren(widget());
        if (index < 0 || index >= children.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (isElement() || !child)
            return -1;
        return int(listedChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (qobject_cast<QAbstractButton*>(widget()))
            names << pressAction();
        names << QAccessibleWidget::actionNames();
        if (Traits* t = traits())
            for (const auto& action : t->actions)
                names << action.first;
        return names;
    }

    void doAction(const QString& name) override
    {
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && name == pressAction()) {
            button->click();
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
        if (t == QAccessible::Name && value.isEmpty())
            value = widget()->accessibleName().isEmpty() ? shownText(widget()) : widget()->accessibleName();
        return value;
    }

private:
    bool isElement() const
    {
        Traits* t = traits();
        return t && t->element;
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
    if (Traits* traits = Traits::of(widget)) {
        const QAccessible::Role fallback
            = qobject_cast<QAbstractButton*>(widget) ? QAccessible::Button : QAccessible::Client;
        return new KitAccessible(widget, traits->role.value_or(fallback));
    }
    // A plain container (every class above it had its say) with a child out
    // of the tree: ours, so that it leaves the child out.
    if (className == QLatin1String("QWidget") && hasHiddenChild(widget))
        return new KitAccessible(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client);
    return nullptr;
}

void installFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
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

void setAccessibleSelected(QWidget* widget, bool selected)
{
    if (!widget)
        return;
    Traits& traits = traitsOf(widget);
    if (traits.selected == selected)
        return;
    traits.selected = selected;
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

void setAccessibleHighlightFollowed(QWidget* field, QWidget* list, QWidget* row)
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
    if (!field->hasFocus())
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

void setAccessiblePlainButton(QWidget* button)
{
    if (!button)
        return;
    Traits& traits = traitsOf(button);
    traits.role = QAccessible::Button;
    traits.plain = true;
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
