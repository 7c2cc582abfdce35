#pragma once

// The user's open follow-ups (a task waiting on a person until a day), the
// recent person names for completion, and the active day against which a
// follow-up is due; and every follow-up change a view makes. Main thread;
// one store for the signed-in life of the application.

#include "stores/StoreSupport.h"

#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "models/FollowUp.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "viewlogic/WaitingList.h"
#include "writes/FollowUpWrites.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace wendril::stores {

class FollowUpStore : public QObject {
    Q_OBJECT

public:
    using WriteError = FollowUpWrites::WriteError;
    using Result = std::variant<FollowUp, WriteError>;

    static constexpr int personHistoryLimit = 8;

    // Everything the store shows, read in one read.
    struct Snapshot {
        std::vector<WaitingEntry> entries;
        QStringList personHistory;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    // The open follow-ups of open tasks, latest day first, and the recent
    // distinct person names over every follow-up not deleted.
    static Snapshot fetch(Database& db);

    // `activeDay` is the start of the day the Today page shows. Starts
    // observing at once: the properties hold the first read when this returns.
    FollowUpStore(DatabaseManager& db, const QDateTime& activeDay, const Clock& clock,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    // The signed-in user's id, written into a new follow-up.
    std::function<std::optional<QString>()> userId;

    const std::vector<WaitingEntry>& entries() const { return entries_; }
    // The open follow-up of each waiting task (the first entry wins).
    const std::map<QString, FollowUp>& openByTaskId() const { return openByTaskId_; }
    const QStringList& personHistory() const { return personHistory_; }
    const QDateTime& activeDay() const { return activeDay_; }
    // Set by the application on a new day; an equal day tells nobody.
    void setActiveDay(const QDateTime& day);

    // The entries due on or before the active day, oldest day first, equal
    // days oldest created first. Changes with `entriesChanged` and
    // `activeDayChanged`.
    std::vector<WaitingEntry> dueEntries() const;
    // The task's entry when its open follow-up is due.
    std::optional<WaitingEntry> dueEntry(const QString& taskId) const;

    // Each returns the follow-up as written, or the write's error (a
    // database failure is logged and answered `failed`).
    Result setWaiting(const QString& taskId, const QString& personName, const QString& followUpOn);
    Result clearWaiting(const QString& taskId);
    Result chase(const QString& id, const QString& followUpOn);
    Result close(const QString& id, FollowUpState state);
    // One answer of a follow-up row; the outcome shows in the list only.
    // Chasing again without a picked day waits a week from the later of the
    // follow-up's day and today.
    void answer(FollowUpRowAction action, const WaitingEntry& entry, const std::optional<QString>& chaseDay);

Q_SIGNALS:
    void entriesChanged();
    void openByTaskIdChanged();
    void personHistoryChanged();
    void activeDayChanged();

private:
    void startObservation();
    void apply(const Snapshot& snapshot);
    QString activeDayText() const;
    Result write(const std::function<FollowUp(Database&)>& body);

    std::vector<WaitingEntry> entries_;
    std::map<QString, FollowUp> openByTaskId_;
    QStringList personHistory_;
    QDateTime activeDay_;
    DatabaseManager& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    std::optional<Observation> observation_;
};

}  // namespace wendril::stores
