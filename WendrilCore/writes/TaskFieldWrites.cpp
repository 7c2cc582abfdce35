#include "writes/TaskFieldWrites.h"

#include "coding/Records.h"
#include "database/TaskRequests.h"
#include "diagnostics/BestEffort.h"
#include "diagnostics/Logging.h"
#include "models/ActivityLog.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "writes/WaitingMarkers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace wendril::TaskWrites {

namespace {

bool isBlank(const QString& title)
{
    return title.trimmed().isEmpty();
}

// Where a task created without a parent goes. A failed lookup only means the
// task starts without a home; it must not stop the task being created.
std::optional<Parent> defaultParent(Database& db)
{
    std::optional<Parent> parent;
    bestEffort(logDatabase, "Finding the Inbox of a new task", [&] {
        if (std::optional<TaskRequests::InboxParentable> inbox = TaskRequests::resolveInboxParentable(db))
            parent = Parent{inbox->id, inbox->type};
    });
    return parent;
}

// Text as the row keeps it: stored as UTF-8, so a lone surrogate comes back
// as U+FFFD.
QString asStored(const QString& text)
{
    // Below the surrogates every character comes back as it went, as nearly
    // every title and id does: only other text makes the round trip.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0xD800; }))
        return text;
    return QString::fromUtf8(text.toUtf8());
}

std::optional<QString> asStored(const std::optional<QString>& text)
{
    return text ? std::optional<QString>(asStored(*text)) : std::nullopt;
}

// The task `create` inserts, as reading its row back gives it: the columns
// the insert names, every other one at its column default. Made here rather
// than read, since every create_task call would read it again; a test holds
// it equal to the stored row.
std::optional<WendrilTask> insertedTask(const QString& id, const QString& title,
    const std::optional<QString>& notes, bool isNote, const std::optional<Parent>& home, const QString& createdAt)
{
    const std::optional<QDateTime> created = RowTimestamp::parse(createdAt);
    if (!created)
        return std::nullopt;
    WendrilTask task;
    task.id = asStored(id);
    task.title = asStored(title);
    task.description = asStored(notes);
    if (isNote)
        task.taskType = 0;
    if (home) {
        task.parentableId = asStored(home->id);
        task.parentableType = asStored(home->type);
    }
    task.createdAt = *created;
    task.isDirty = true;
    task.isNew = true;
    return task;
}

bool endsLine(const QString& text)
{
    switch (text.back().unicode()) {
    case 0x000A:
    case 0x000D:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

}  // namespace

WendrilTask create(Database& db, const QString& title, const std::optional<Parent>& parent,
    const std::optional<QString>& notes, const QString& id, const WriteOrigin& origin, const Calendar& calendar,
    NewTaskOptions options)
{
    if (!options.draft && isBlank(title))
        throw WriteError::invalid(blankTitle);
    const std::optional<Parent> home = parent ? std::optional<Parent>(liveParent(db, *parent)) : defaultParent(db);

    // Only these columns: everything else keeps its column default, and the
    // new row is pushed whole, so it needs no dirty fields.
    const QString createdAt = RowTimestamp::format(origin.now);
    db.execute(QStringLiteral("INSERT INTO task (id, title, description, task_type, parentable_id, parentable_type, "
                              "completed, archived, canceled, someday, is_dirty, is_new, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 1, 1, ?)"),
        {id, title, notes, options.isNote ? SqlValue(qint64(0)) : SqlValue(),
            home ? SqlValue(home->id) : SqlValue(), home ? SqlValue(home->type) : SqlValue(), createdAt});

    // A moment the row cannot keep (an invalid one) is read back as the row
    // has it, failing as a read of it fails.
    std::optional<WendrilTask> created = insertedTask(id, title, notes, options.isNote, home, createdAt);
    if (!created)
        created = Records::fetchByKey<WendrilTask>(db, id);
    if (!created)
        throw WriteError::taskNotFound();

    // A waiting marker in the first title opens its follow-up at once.
    if (WaitingMarkerLink::waitingPerson(title) && db.tableExists(QStringLiteral("follow_up")))
        WaitingMarkerLink::titleChanged(db, id, std::nullopt, title, origin.now, calendar);

    Records::insert(db, origin.historyRow(id, QStringLiteral("created"), std::nullopt));
    return *created;
}

Change setTitle(
    Database& db, const QString& id, const QString& title, const WriteOrigin& origin, const Calendar& calendar)
{
    if (isBlank(title))
        throw WriteError::invalid(blankTitle);
    return write(db, id, TaskHome::Field::Title, QStringLiteral("title_updated"), nullptr, origin, calendar,
        [&title](WendrilTask& t) { t.title = title; });
}

Change setNotes(Database& db, const QString& id, const std::optional<QString>& notes, const WriteOrigin& origin)
{
    return write(db, id, TaskHome::Field::Notes, QStringLiteral("description_updated"), nullptr, origin,
        [&notes](WendrilTask& t) { t.description = notes; });
}

QString keepingBothNotes(const QString& typed, const QString& stored)
{
    const QString marked = notesChangedElsewhereLine + QLatin1Char('\n') + stored;
    if (typed.isEmpty())
        return marked;
    return appendingLine(typed, QString()) + QLatin1Char('\n') + marked;
}

Change saveEditedNotes(
    Database& db, const QString& id, const QString& typed, const QString& startedFrom, const WriteOrigin& origin)
{
    return write(db, id, TaskHome::Field::Notes, QStringLiteral("description_updated"), nullptr, origin,
        [&](WendrilTask& t) {
            const QString stored = t.description.value_or(QString());
            t.description = stored == startedFrom || stored == typed ? typed : keepingBothNotes(typed, stored);
        });
}

QString appendingLine(const QString& notes, const QString& line)
{
    if (notes.isEmpty())
        return line;
    if (endsLine(notes))
        return notes + line;
    return notes + QLatin1Char('\n') + line;
}

Change appendNoteLine(Database& db, const QString& id, const QString& line, const WriteOrigin& origin)
{
    const std::optional<QString> current = db.fetchValue<QString>(
        QStringLiteral("SELECT description FROM task WHERE id = ?"), {id});
    const QString text = appendingLine(current.value_or(QString()), line);
    return write(db, id, TaskHome::Field::Notes, QStringLiteral("description_updated"), nullptr, origin,
        [&text](WendrilTask& t) { t.description = text; });
}

QString deadlineDetails(const std::optional<QDateTime>& day)
{
    const QString to = day ? day->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z')
                           : QStringLiteral("nil");
    const QJsonObject details{{QStringLiteral("due_at"), QJsonObject{{QStringLiteral("to"), to}}}};
    return QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact));
}

Change setDeadline(Database& db, const QString& id, const std::optional<QDateTime>& day, const WriteOrigin& origin)
{
    const QString details = deadlineDetails(day);
    return write(db, id, TaskHome::Field::Deadline, QStringLiteral("deadline_updated"),
        [details](const WendrilTask&, const WendrilTask&) { return std::optional<QString>(details); }, origin,
        [&day](WendrilTask& t) { t.dueAt = day; });
}

Change convertType(Database& db, const QString& id, const WriteOrigin& origin)
{
    const bool wasNote = fetch(db, id).isNote();
    return write(db, id, TaskHome::Field::Type, QStringLiteral("type_converted"), nullptr, origin,
        [wasNote](WendrilTask& t) {
            // Only the record that was read is switched: a change in between
            // would otherwise be switched back.
            if (t.isNote() == wasNote)
                t = t.togglingNote();
        });
}

Change setNote(Database& db, const QString& id, bool note, const WriteOrigin& origin)
{
    return write(db, id, TaskHome::Field::Type, QStringLiteral("type_converted"), nullptr, origin,
        [note](WendrilTask& t) {
            if (t.isNote() != note)
                t = t.togglingNote();
        });
}

}  // namespace wendril::TaskWrites
