#pragma once

// The events a screen reader's bridge is sent, caught where the bridge
// would catch them: the focus moves, the active descendants of lists,
// objects shown and text fields' text and caret reports, each read (name,
// role, object) as it is sent.

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The platform's accessibility switch, which a screen reader turns on
// through the bridge: the toolkit sends no event while it is off. Declared
// here, as the toolkit exports them, for the tests alone.
QT_BEGIN_NAMESPACE
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};
QT_END_NAMESPACE

namespace wendril::test {

inline void setAccessibilityActive(bool active)
{
    if (QPlatformIntegration* platform = QGuiApplicationPrivate::platform_integration)
        if (QPlatformAccessibility* accessibility = platform->accessibility())
            accessibility->setActive(active);
}

class AccessibleEventLog {
public:
    struct Entry {
        QAccessible::Event type = QAccessible::Focus;
        QString name;
        QAccessible::Role role = QAccessible::NoRole;
        QPointer<QObject> object;
        bool focusedState = false;
        bool selectedState = false;
        bool checkedState = false;
        bool activeState = false;
        // For a state change: the states it says changed.
        QAccessible::State changed;
    };

    // What is recorded beside the focus moves and the rest below.
    enum class Also { Nothing, StateChanges };

    explicit AccessibleEventLog(Also also = Also::Nothing)
    {
        wasActive_ = QAccessible::isActive();
        setAccessibilityActive(true);
        current() = this;
        previous_ = QAccessible::installUpdateHandler(
            also == Also::StateChanges ? &AccessibleEventLog::recordWithStates : &AccessibleEventLog::record);
    }
    ~AccessibleEventLog()
    {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
        setAccessibilityActive(wasActive_);
    }
    AccessibleEventLog(const AccessibleEventLog&) = delete;
    AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

    void clear() { entries_.clear(); }
    const std::vector<Entry>& entries() const { return entries_; }

    // The last focus event: what a screen reader reads as focused now.
    std::optional<Entry> lastFocus() const { return last(QAccessible::Focus); }
    std::optional<Entry> lastActiveDescendant() const { return last(QAccessible::ActiveDescendantChanged); }
    QString lastFocusName() const
    {
        const std::optional<Entry> entry = lastFocus();
        return entry ? entry->name : QStringLiteral("(no focus event)");
    }
    int count(QAccessible::Event type) const
    {
        int n = 0;
        for (const Entry& entry : entries_)
            n += entry.type == type;
        return n;
    }

private:
    std::optional<Entry> last(QAccessible::Event type) const
    {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->type == type)
                return *it;
        return std::nullopt;
    }

    // The focus moves, objects coming into view (a notification is read as
    // it shows) and what a text field reports of its text and caret.
    static bool recorded(QAccessible::Event type)
    {
        switch (type) {
        case QAccessible::Focus:
        case QAccessible::ActiveDescendantChanged:
        case QAccessible::ObjectShow:
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
        case QAccessible::TextUpdated:
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
            return true;
        default:
            return false;
        }
    }

    static AccessibleEventLog*& current()
    {
        static AccessibleEventLog* log = nullptr;
        return log;
    }

    static void record(QAccessibleEvent* event)
    {
        AccessibleEventLog* log = current();
        if (!log || !recorded(event->type()))
            return;
        QAccessibleInterface* node = event->accessibleInterface();
        Entry entry;
        entry.type = event->type();
        if (node && node->isValid()) {
            entry.name = node->text(QAccessible::Name);
            entry.role = node->role();
            entry.object = node->object();
            entry.focusedState = node->state().focused;
            entry.selectedState = node->state().selected;
        }
        log->entries_.push_back(entry);
    }

    // A state change (the states it says changed, and the object's checked
    // state after it) beside what `record` keeps.
    static void recordWithStates(QAccessibleEvent* event)
    {
        AccessibleEventLog* log = current();
        if (!log || event->type() != QAccessible::StateChanged) {
            record(event);
            return;
        }
        Entry entry;
        entry.type = event->type();
        if (QAccessibleInterface* node = event->accessibleInterface(); node && node->isValid()) {
            entry.name = node->text(QAccessible::Name);
            entry.role = node->role();
            entry.object = node->object();
            entry.focusedState = node->state().focused;
            entry.selectedState = node->state().selected;
            entry.checkedState = node->state().checked;
            entry.activeState = node->state().active;
        }
        entry.changed = static_cast<QAccessibleStateChangeEvent*>(event)->changedStates();
        log->entries_.push_back(entry);
    }

    std::vector<Entry> entries_;
    QAccessible::UpdateHandler previous_ = nullptr;
    bool wasActive_ = false;
};

// What the log reported of an object before its focus event, shows left
// out (as hex event types), or nothing when no focus event came: a screen
// reader takes an object's text or caret events ahead of its focus as a
// silent focus change.
inline std::optional<QStringList> reportedAheadOfFocus(const AccessibleEventLog& log, const QObject* object)
{
    QStringList ahead;
    for (const AccessibleEventLog::Entry& entry : log.entries()) {
        if (entry.object != object)
            continue;
        if (entry.type == QAccessible::Focus)
            return ahead;
        if (entry.type != QAccessible::ObjectShow)
            ahead << QString::number(int(entry.type), 16);
    }
    return std::nullopt;
}

}  // namespace wendril::test
