/*
 * Mirrors the open follow-ups and recent person names from the database, and judges which are due
 * against an active day that is set from outside. Reads arrive through one observation that ends
 * in apply; the changes go through write and leave the fields alone, so a view sees them when the
 * next snapshot is applied. Due checks compare day texts, which ties them to activeDay_ and not to
 * the clock.
 */
#include "stores/FollowUpStore.h"

#include "api/KeychainHelper.h"
#include "days/DayNavigation.h"

#include <algorithm>

namespace wendril::stores {

FollowUpStore::Snapshot FollowUpStore::fetch(Database& db)
{
    return {FollowUpQueries::waitingEntries(db), FollowUpQueries::personHistory(db, personHistoryLimit)};
}

FollowUpStore::FollowUpStore(DatabaseManager& db, const QDateTime& activeDay, const Clock& clock,
    std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , userId([] { return KeychainHelper::loadUserId(); })
    , activeDay_(activeDay)
    , db_(db)
    , clock_(clock)
    , calendar_(std::move(calendar))
{
    startObservation();
}

void FollowUpStore::startObservation()
{
    observation_ = observeFor<Snapshot, FollowUpStore>(
        this, db_.dbWriter(), &FollowUpStore::fetch,
        [](FollowUpStore& store, const Snapshot& snapshot) { store.apply(snapshot); },
        "FollowUpStore observation error");
}

void FollowUpStore::apply(const Snapshot& snapshot)
{
    publish(this, entries_, snapshot.entries, &FollowUpStore::entriesChanged);
    std::map<QString, FollowUp> byTask;
    // try_emplace keeps the first entry of a task and ignores later ones. With entries for one
    // task on 2024-05-09 and then 2024-05-02, the map keeps the 9th, which is also the one
    // dueEntry finds when it scans entries_.
    for (const WaitingEntry& entry : snapshot.entries)
        byTask.try_emplace(entry.followUp.taskId, entry.followUp);
    publish(this, openByTaskId_, std::move(byTask), &FollowUpStore::openByTaskIdChanged);
    publish(this, personHistory_, snapshot.personHistory, &FollowUpStore::personHistoryChanged);
}

void FollowUpStore::setActiveDay(const QDateTime& day)
{
    publish(this, activeDay_, day, &FollowUpStore::activeDayChanged);
}

QString FollowUpStore::activeDayText() const
{
    return DayNavigation::dayString(activeDay_, calendar_());
}

std::vector<WaitingEntry> FollowUpStore::dueEntries() const
{
    // Day texts are "yyyy-MM-dd", so text order is day order.
    const QString today = activeDayText();
    std::vector<WaitingEntry> due;
    for (const WaitingEntry& entry : entries_) {
        // The active day itself counts: on 2024-05-10, follow-ups for the 9th and 10th are due and
        // one for the 11th is not.
        if (entry.followUp.followUpOn <= today)
            due.push_back(entry);
    }
    // This reverses the list's latest-first order, so the longest overdue comes first. Entries
    // equal in both day and creation time keep their order from entries_.
    std::stable_sort(due.begin(), due.end(), [](const WaitingEntry& a, const WaitingEntry& b) {
        if (a.followUp.followUpOn != b.followUp.followUpOn)
            return a.followUp.followUpOn < b.followUp.followUpOn;
        return a.followUp.createdAt < b.followUp.createdAt;
    });
    return due;
}

std::optional<WaitingEntry> FollowUpStore::dueEntry(const QString& taskId) const
{
    const auto found = openByTaskId_.find(taskId);
    // The map settles quickly whether the task waits at all; entries_ is scanned only for a
    // follow-up that is due, because the caller needs the whole WaitingEntry and the map holds
    // just its FollowUp.
    if (found == openByTaskId_.end() || !found->second.isOpen())
        return std::nullopt;
    if (found->second.followUpOn > activeDayText())
        return std::nullopt;
    for (const WaitingEntry& entry : entries_) {
        if (entry.followUp.taskId == taskId)
            return entry;
    }
    // Can be reached from an entriesChanged handler, when entries_ is already new and the map is
    // not yet.
    return std::nullopt;
}

FollowUpStore::Result FollowUpStore::write(const std::function<FollowUp(Database&)>& body)
{
    return writeOrError(db_.dbWriter(), "FollowUpStore write error", WriteError(WriteError::Kind::Failed), body);
}

FollowUpStore::Result FollowUpStore::setWaiting(
    const QString& taskId, const QString& personName, const QString& followUpOn)
{
    // userId is a public function that can be replaced or emptied, and an empty std::function
    // throws when called, hence the test. It is asked before the write begins, so the lookup is no
    // part of the database work.
    const std::optional<QString> user = userId ? userId() : std::nullopt;
    const QDateTime now = clock_.now();
    return write([&](Database& db) {
        return FollowUpWrites::setWaiting(
            db, taskId, personName, followUpOn, user, FollowUpWrites::WaitingSource::byHand, now);
    });
}

FollowUpStore::Result FollowUpStore::clearWaiting(const QString& taskId)
{
    const QDateTime now = clock_.now();
    return write([&](Database& db) { return FollowUpWrites::clearWaiting(db, taskId, now); });
}

FollowUpStore::Result FollowUpStore::chase(const QString& id, const QString& followUpOn)
{
    return write([&](Database& db) { return FollowUpWrites::chase(db, id, followUpOn); });
}

FollowUpStore::Result FollowUpStore::close(const QString& id, FollowUpState state)
{
    const QDateTime now = clock_.now();
    return write([&](Database& db) { return FollowUpWrites::close(db, id, state, now); });
}

void FollowUpStore::answer(FollowUpRowAction action, const WaitingEntry& entry, const std::optional<QString>& chaseDay)
{
    switch (action) {
    case FollowUpRowAction::Done:
        close(entry.followUp.id, FollowUpState::Done);
        return;
    case FollowUpRowAction::ChaseAgain:
        // The new day is reckoned from the clock, while dueEntries goes by activeDay_; the two can
        // differ until setActiveDay is called for a new day.
        chase(entry.followUp.id,
            FollowUpRules::chaseDay(entry.followUp.followUpOn, chaseDay, clock_.now(), calendar_()));
        return;
    case FollowUpRowAction::TakeItBack:
        // Taking back goes by the task's id, where the other answers use the follow-up's own id.
        clearWaiting(entry.followUp.taskId);
        return;
    case FollowUpRowAction::Drop:
        close(entry.followUp.id, FollowUpState::Cancelled);
        return;
    }
}

}  // namespace wendril::stores
