#include "design/AccessibilityActions.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace wendril::design {

namespace {

// The actions, kept on the widget as a child so they go with it.
class ActionList : public QObject {
public:
    static constexpr const char* objectName = "wendril-accessibility-actions";

    ActionList(QWidget* widget, QAccessible::Role role) : QObject(widget), role(role)
    {
        setObjectName(QLatin1String(objectName));
    }

    static ActionList* of(QObject* object)
    {
        if (!object)
            return nullptr;
        return object->findChild<ActionList*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly);
    }

    QAccessible::Role role;
    std::vector<std::pair<QString, std::function<void()>>> actions;
};

constexpr const char* selectedProperty = "wendrilAccessibilitySelected";

// A widget with named actions, a selected state, or both. A button among
// them keeps its press action.
class ActionsAccessible : public QAccessibleWidget {
public:
    ActionsAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role)
    {
        if (qobject_cast<QAbstractButton*>(widget))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (const QVariant selected = widget()->property(selectedProperty); selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (qobject_cast<QAbstractButton*>(widget()))
            names << pressAction();
        names << QAccessibleWidget::actionNames();
        if (ActionList* list = ActionList::of(widget()))
            for (const auto& action : list->actions)
                names << action.first;
        return names;
    }

    void doAction(const QString& name) override
    {
        if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && name == pressAction()) {
            button->click();
            return;
        }
        if (ActionList* list = ActionList::of(widget())) {
            for (const auto& action : list->actions) {
                if (action.first == name) {
                    action.second();
                    return;
                }
            }
        }
        QAccessibleWidget::doAction(name);
    }

    QString text(QAccessible::Text t) const override
    {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            value = widget()->accessibleName();
        return value;
    }
};

constexpr const char* hiddenProperty = "wendrilAccessibilityHidden";

// A widget out of the tree: invisible to assistive technology, with no
// children to walk into.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (object->property(hiddenProperty).toBool())
        return new HiddenAccessible(static_cast<QWidget*>(object));
    if (ActionList* list = ActionList::of(object))
        return new ActionsAccessible(static_cast<QWidget*>(object), list->role);
    if (object->property(selectedProperty).isValid())
        return new ActionsAccessible(static_cast<QWidget*>(object),
            qobject_cast<QAbstractButton*>(object) ? QAccessible::Button : QAccessible::Client);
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

}  // namespace

void addAccessibilityAction(QWidget* widget, QAccessible::Role role, const QString& name, std::function<void()> run)
{
    installFactory();
    ActionList* list = ActionList::of(widget);
    if (!list) {
        list = new ActionList(widget, role);
        // An interface made before the widget had actions (its name was set
        // while a bridge listened) goes, so the next query makes ours.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<ActionsAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    for (auto& action : list->actions) {
        if (action.first == name) {
            action.second = std::move(run);
            return;
        }
    }
    list->actions.emplace_back(name, std::move(run));
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    installFactory();
    if (ActionList* list = ActionList::of(widget))
        list->role = role;
    else
        new ActionList(widget, role);
    // The interface made before goes, so the next query makes one with the role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

QStringList accessibilityActionNames(QWidget* widget)
{
    QStringList names;
    if (ActionList* list = ActionList::of(widget))
        for (const auto& action : list->actions)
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

void setHiddenFromAccessibility(QWidget* widget, bool hidden)
{
    if (!widget || isHiddenFromAccessibility(widget) == hidden)
        return;
    installFactory();
    widget->setProperty(hiddenProperty, hidden);
    // The interface made before the change goes, so the next query makes
    // the one that fits.
    if (QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget)))
        QAccessible::deleteAccessibleInterface(id);
    QAccessibleEvent changed(widget, hidden ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&changed);
}

bool isHiddenFromAccessibility(const QWidget* widget)
{
    return widget && widget->property(hiddenProperty).toBool();
}

void setAccessibleSelected(QWidget* widget, bool selected)
{
    if (!widget)
        return;
    const QVariant before = widget->property(selectedProperty);
    if (before.isValid() && before.toBool() == selected)
        return;
    installFactory();
    widget->setProperty(selectedProperty, selected);
    if (!before.isValid()) {
        // An interface made before the widget was selectable goes, so the
        // next query makes ours.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        if (made && !dynamic_cast<ActionsAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace wendril::design
