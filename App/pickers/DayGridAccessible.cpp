/*
 * Gives a widget that implements PaintedDays an accessibility tree of its days. The installed
 * factory wraps such a widget in a DayGridInterface, which makes a DayAccessible for a day when it
 * is first asked for. Both ask the widget anew for places, focus and validity, so they hold no
 * state that could go stale. A GridHolder attached to the grid records the field that keeps the
 * keyboard for it, and announceDayState uses that record to decide whether a change of day is also
 * a change of focus.
 */
#include "pickers/DayGridAccessible.h"

#include "design/AccessibilityActions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <map>

namespace wendril::pickers {

namespace {

// None once the grid's own destructor has run: its base QWidget, still
// being taken down, may be asked for its interface's days meanwhile.
PaintedDays* daysOf(QWidget* widget)
{
    // Casts across to the widget's other base class. A null widget gives null as well, so callers
    // need to check just the result.
    return dynamic_cast<PaintedDays*>(widget);
}

// The field that keeps the keyboard while its arrows move through the grid.
class GridHolder : public QObject {
public:
    static constexpr const char* objectName = "wendril-day-grid-holder";
    // The grid is the parent, so the record goes when the grid does.
    GridHolder(QWidget* grid, QWidget* holder) : QObject(grid), holder(holder)
    {
        setObjectName(QLatin1String(objectName));
    }
    static GridHolder* of(const QWidget* grid)
    {
        // GridHolder has no Q_OBJECT, so findChild cannot tell it from other QObjects by type. The
        // object name does that and must stay unique among the grid's direct children.
        return grid ? grid->findChild<GridHolder*>(QLatin1String(objectName), Qt::FindDirectChildrenOnly) : nullptr;
    }
    // The field may be destroyed before the grid; the pointer then reads null and keysOn counts
    // the grid's own focus alone.
    QPointer<QWidget> holder;
};

// The grid, or the field that holds the keyboard for it, has it.
bool keysOn(const QWidget* grid)
{
    if (!grid)
        return false;
    if (grid->hasFocus())
        return true;
    const GridHolder* held = GridHolder::of(grid);
    return held && held->holder && held->holder->hasFocus();
}

// One day of the grid: a button named by its date that picks the day.
class DayAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    DayAccessible(QWidget* grid, const QDate& day) : grid_(grid), day_(day) {}

    bool isValid() const override { return daysOf(grid_); }
    // A painted day has no QObject behind it. That is why dayInterface registers the interface and
    // finds it again by its id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return grid_ ? grid_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(grid_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        // Reads like "Tuesday 4 March 2025"; the other kinds of text stay empty.
        return t == QAccessible::Name ? day_.toString(QStringLiteral("dddd d MMMM yyyy")) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const PaintedDays* days = daysOf(grid_);
        if (!days)
            return {};
        const QRect local = days->dayRect(day_);
        return QRect(grid_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        const PaintedDays* days = daysOf(grid_);
        QAccessible::State s;
        s.selectable = true;
        // Selected follows the day the arrow keys are on, not the day that was picked. Focused
        // needs the keyboard on the grid or its holder besides.
        s.selected = days && days->keyboardFocusedDay() == day_;
        s.focused = s.selected && keysOn(grid_);
        s.focusable = s.focused;
        s.invisible = !days || !grid_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (PaintedDays* days = daysOf(grid_); days && name == pressAction())
            days->pressDay(day_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    const QDate& day() const { return day_; }

private:
    // Goes null if the grid is destroyed first; isValid then turns false and the other methods
    // fall back to empty answers.
    QPointer<QWidget> grid_;
    QDate day_;
};

// The grid: the days in view, each made once and kept while the grid lives,
// then the grid's own child widgets.
class DayGridInterface : public QAccessibleWidget {
public:
    explicit DayGridInterface(QWidget* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~DayGridInterface() override
    {
        // Registering handed the interfaces to QAccessible, which would keep them after the grid
        // if they were not deleted by id here.
        for (const auto& [day, id] : days_)
            QAccessible::deleteAccessibleInterface(id);
    }

    bool isValid() const override { return QAccessibleWidget::isValid() && daysOf(widget()); }
    // The day the keys are on while the grid has the keyboard.
    QAccessibleInterface* focusChild() const override
    {
        const PaintedDays* painted = daysOf(widget());
        const std::optional<QDate> day = painted ? painted->keyboardFocusedDay() : std::nullopt;
        // A day here implies that the widget exists. Focus in a holder field does not count: the
        // base class answers then, and the day reaches the reader through announceDayState.
        if (day && widget()->hasFocus())
            return dayInterface(*day);
        return QAccessibleWidget::focusChild();
    }

    // The days take the first indexes and the child widgets follow. With 28 days in view, child 30
    // is the widget's own child 2, and indexOfChild adds the 28 back.
    int childCount() const override { return int(days().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QDate> shown = days();
        if (index < 0)
            return nullptr;
        if (index < int(shown.size()))
            return dayInterface(shown[size_t(index)]);
        return QAccessibleWidget::child(index - int(shown.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QDate> shown = days();
        if (const auto* day = dynamic_cast<const DayAccessible*>(child)) {
            const auto found = std::find(shown.begin(), shown.end(), day->day());
            // A day that is no longer in view still has its interface but no index.
            return found == shown.end() ? -1 : int(found - shown.begin());
        }
        const int own = QAccessibleWidget::indexOfChild(child);
        // Without the test, a child that is not found would become -1 plus the number of days, the
        // index of the last day.
        return own < 0 ? -1 : own + int(shown.size());
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Child widgets lie over the painted days, so they are asked first.
        if (QAccessibleInterface* own = QAccessibleWidget::childAt(x, y))
            return own;
        const PaintedDays* painted = daysOf(widget());
        if (!painted)
            return nullptr;
        const auto day = painted->dayAtPoint(widget()->mapFromGlobal(QPoint(x, y)));
        return day ? dayInterface(*day) : nullptr;
    }

    // Reusing the registered interface keeps a day the same object for the reader from one query
    // to the next. The map is mutable because the const queries fill it.
    QAccessibleInterface* dayInterface(const QDate& day) const
    {
        auto found = days_.find(day);
        if (found == days_.end())
            found = days_.emplace(day, QAccessible::registerAccessibleInterface(new DayAccessible(widget(), day)))
                        .first;
        return QAccessible::accessibleInterface(found->second);
    }

private:
    std::vector<QDate> days() const
    {
        const PaintedDays* painted = daysOf(widget());
        return painted ? painted->daysInView() : std::vector<QDate>{};
    }

    mutable std::map<QDate, QAccessible::Id> days_;
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // Has to come before the static_cast, as factories are asked about objects that are not
    // widgets too. A null answer leaves the object to other factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (daysOf(widget))
        return new DayGridInterface(widget);
    return nullptr;
}

}  // namespace

void installDayGridAccessible()
{
    // The initializer of a static runs once, so each grid can call this without installing the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void setDayGridFocusHolder(QWidget* grid, QWidget* holder)
{
    if (!grid)
        return;
    GridHolder* held = GridHolder::of(grid);
    if (!held)
        held = new GridHolder(grid, holder);
    // A later call replaces the field, and a null holder leaves the grid with its own focus only.
    held->holder = holder;
}

void announceDayState(QWidget* grid, const std::optional<QDate>& day)
{
    if (!day || !QAccessible::isActive())
        return;
    auto* gridInterface = dynamic_cast<DayGridInterface*>(QAccessible::queryAccessibleInterface(grid));
    if (!gridInterface)
        return;
    QAccessibleInterface* dayInterface = gridInterface->dayInterface(*day);
    // The flags set here name what changed, not the new values; a reader gets those from the day's
    // state().
    QAccessible::State changed;
    changed.selected = true;
    changed.focused = keysOn(grid);
    QAccessibleStateChangeEvent event(dayInterface, changed);
    QAccessible::updateAccessibility(&event);
    // The day the keys have just left is no longer selected, so for it the announcement ends with
    // the state change. The day they arrived on goes on to the focus events.
    if (dayInterface->state().focused) {
        if (!grid->hasFocus()) {
            // The field's followed row gives way to the day.
            if (const GridHolder* held = GridHolder::of(grid))
                design::setAccessibleHighlightFollowed(held->holder, nullptr, nullptr, false);
            // The active descendant is given by its index, so a day out of view is skipped here,
            // though its focus event still follows.
            if (const int index = gridInterface->indexOfChild(dayInterface); index >= 0) {
                QAccessibleEvent descendant(grid, QAccessible::ActiveDescendantChanged);
                descendant.setChild(index);
                QAccessible::updateAccessibility(&descendant);
            }
        }
        QAccessibleEvent focus(dayInterface, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

}  // namespace wendril::pickers
