/*
 * Keeps a set of selected ids and one anchor row, and works out which row to select once others
 * are gone. The displayed list is not stored but passed in, so positions are looked up afresh on
 * each call and stay right when rows move. Ids that left the list stay selected until prune is
 * called with the new list. For NextSelection, openIds supplies the set of open tasks that after
 * chooses from.
 */
#include "viewlogic/ListSelection.h"

#include "sql/Database.h"
#include "sql/SqlText.h"

#include <algorithm>

namespace wendril {

// The set has no order of its own, so the list is walked instead. Selected ids missing from the
// list are left out here, though count() still includes them.
QStringList ListSelection::ordered(const QStringList& list) const
{
    QStringList result;
    for (const QString& id : list) {
        if (ids_.contains(id))
            result.append(id);
    }
    return result;
}

void ListSelection::select(const QString& id)
{
    ids_ = {id};
    anchor_ = id;
}

void ListSelection::toggle(const QString& id)
{
    if (!ids_.remove(id))
        ids_.insert(id);
    // The anchor moves even when the row was just switched off, so a following Shift-click range
    // starts there and selects it again.
    anchor_ = id;
}

void ListSelection::extend(const QString& to, const QStringList& list)
{
    const qsizetype a = anchor_ ? list.indexOf(*anchor_) : -1;
    const qsizetype b = list.indexOf(to);
    if (a < 0 || b < 0) {
        select(to);
        return;
    }
    // The anchor stays put, so repeated Shift-clicks measure from the same row. With rows A to E
    // and the anchor on B, extending to D selects B, C, D; extending to A then adds A and keeps
    // the rest.
    for (qsizetype i = std::min(a, b); i <= std::max(a, b); ++i)
        ids_.insert(list.at(i));
}

void ListSelection::selectAll(const QStringList& list)
{
    if (list.isEmpty())
        return;
    ids_ = QSet<QString>(list.cbegin(), list.cend());
    anchor_ = list.last();
}

void ListSelection::move(int step, const QStringList& list)
{
    if (list.isEmpty())
        return;
    const qsizetype a = anchor_ ? list.indexOf(*anchor_) : -1;
    if (a < 0) {
        // With no usable anchor, up enters the list from the bottom and down from the top.
        select(step < 0 ? list.last() : list.first());
        return;
    }
    // Clamping makes a step past either end stay on the end row. The explicit qsizetype is needed
    // because the literal 0 is an int and the types would not match.
    select(list.at(std::clamp<qsizetype>(a + step, 0, list.size() - 1)));
}

void ListSelection::extend(int step, const QStringList& list)
{
    if (list.isEmpty())
        return;
    const qsizetype a = anchor_ ? list.indexOf(*anchor_) : -1;
    if (a < 0) {
        move(step, list);
        return;
    }
    const QString& next = list.at(std::clamp<qsizetype>(a + step, 0, list.size() - 1));
    ids_.insert(next);
    anchor_ = next;
}

void ListSelection::prune(const QStringList& list)
{
    const QSet<QString> shown(list.cbegin(), list.cend());
    ids_.intersect(shown);
    // A forgotten anchor makes the next arrow key enter from an end of the list.
    if (anchor_ && !shown.contains(*anchor_))
        anchor_.reset();
}

void ListSelection::clear()
{
    ids_.clear();
    anchor_.reset();
}

// In A B C D, leaving B gives C, while leaving B and D gives C as well, found by walking back from
// D. If no row of the list is leaving, or all are, the result is nullopt.
std::optional<QString> ListSelection::successor(const QSet<QString>& leaving, const QStringList& list)
{
    qsizetype last = -1;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (leaving.contains(list.at(i))) {
            last = i;
            break;
        }
    }
    if (last < 0)
        return std::nullopt;
    for (qsizetype i = last + 1; i < list.size(); ++i) {
        if (!leaving.contains(list.at(i)))
            return list.at(i);
    }
    for (qsizetype i = last - 1; i >= 0; --i) {
        if (!leaving.contains(list.at(i)))
            return list.at(i);
    }
    return std::nullopt;
}

namespace NextSelection {

// Searches outward from the selected row, not from the last leaving one as successor does. On page
// A B C D with B selected, C leaving and A and D open, the result is D; if D were closed, it would
// be A.
std::optional<QString> after(const QSet<QString>& removing, const QString& selected, const QStringList& page,
    const QSet<QString>& open)
{
    const qsizetype i = page.indexOf(selected);
    if (i < 0)
        return std::nullopt;
    const auto qualifies = [&](const QString& id) {
        return open.contains(id) && !removing.contains(id) && id != selected;
    };
    for (qsizetype j = i + 1; j < page.size(); ++j) {
        if (qualifies(page.at(j)))
            return page.at(j);
    }
    for (qsizetype j = i - 1; j >= 0; --j) {
        if (qualifies(page.at(j)))
            return page.at(j);
    }
    return std::nullopt;
}

QSet<QString> openIds(Database& db, const QStringList& ids)
{
    if (ids.isEmpty())
        return {};
    // The ids travel as one JSON parameter, so the statement stays the same for any number of
    // them. Ids without a task row are simply absent from the result.
    const QString array = SqlText::jsonArray(ids);
    QSet<QString> open;
    for (const QString& id : db.fetchColumn<QString>(QStringLiteral("SELECT id FROM task WHERE completed = 0 AND "
                                                                     "canceled = 0 AND id IN (SELECT value FROM json_each(?))"),
             {array}))
        open.insert(id);
    return open;
}

}  // namespace NextSelection

}  // namespace wendril
