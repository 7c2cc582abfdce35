/*
 * Builds the texts shown for items that could not be saved: a stable word for the kind, the
 * sentence for one item, the notice for a list and the dialog for giving an item up. They draw
 * only on the item's own title, reason, kind, child count and never-synced flag, and change
 * nothing.
 */
#include "sync/SyncState.h"

namespace wendril {

QString StuckSyncItem::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::Task:
        return QStringLiteral("task");
    case Kind::Project:
        return QStringLiteral("project");
    case Kind::Folder:
        return QStringLiteral("folder");
    }
    // Reached only by a value outside the three named kinds; it reads as a task.
    return QStringLiteral("task");
}

QString StuckSyncItem::sentence() const
{
    return QStringLiteral("'") + title + QStringLiteral("' couldn't be saved: ") + reason;
}

std::optional<QString> StuckSyncItem::notice(const std::vector<StuckSyncItem>& items)
{
    if (items.empty())
        return std::nullopt;
    // One item is named with its reason; two or more give only the number, as in "3 items couldn't
    // be saved".
    if (items.size() == 1)
        return items.front().sentence();
    return QString::number(items.size()) + QStringLiteral(" items couldn't be saved");
}

StuckSyncItem::Confirmation StuckSyncItem::discardConfirmation() const
{
    if (kind == Kind::Task) {
        // The flag decides what is lost: a task without a server copy is gone for good, while any
        // other falls back to that copy.
        if (neverSynced) {
            return {QStringLiteral("Delete '") + title + QStringLiteral("'?"),
                QStringLiteral("It never reached the server, so it is deleted from this computer and can't be brought back."),
                QStringLiteral("Delete Task")};
        }
        return {QStringLiteral("Discard your unsaved changes to '") + title + QStringLiteral("'?"),
            QStringLiteral("The task goes back to the copy on the server. Changes made on this computer since it last "
                           "saved are lost."),
            QStringLiteral("Discard Changes")};
    }
    // A pillar or project that never reached the server; its tasks stay, in
    // the Inbox.
    const QString word = kind == Kind::Project ? QStringLiteral("project") : QStringLiteral("pillar");
    // Stays empty for a count of zero, so the text then says nothing about tasks.
    QString tail;
    if (childTaskCount == 1)
        tail = QStringLiteral(" Its 1 task moves to Inbox.");
    else if (childTaskCount > 1)
        tail = QStringLiteral(" Its ") + QString::number(childTaskCount) + QStringLiteral(" tasks move to Inbox.");
    const QString capitalised = word.left(1).toUpper() + word.mid(1);
    return {QStringLiteral("Remove the ") + word + QStringLiteral(" '") + title + QStringLiteral("'?"),
        QStringLiteral("It never reached the server, so it is removed from this computer.") + tail,
        QStringLiteral("Remove ") + capitalised};
}

}  // namespace wendril
