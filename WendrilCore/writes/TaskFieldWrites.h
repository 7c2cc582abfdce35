#pragma once

#include "writes/TaskMoves.h"

namespace wendril {

// Creating a task or note, and the writes that change one field of it: title,
// notes, deadline, and whether it is a note. Each field write is one run of
// `TaskWrites::write` with its own home field, mutation and history action.
namespace TaskWrites {

// What `create` makes: a task unless `isNote`; a `draft` may keep a blank
// title. Callers name what they set: `{.isNote = true}`.
struct NewTaskOptions {
    bool isNote = false;
    bool draft = false;
};

// A new task (or note) with the caller's id, filed under `parent` when given
// (a live pillar or project), else where new tasks without a home go. A blank
// title is refused unless it is a draft; titles are stored as typed. No home
// is asked: a new task lives in Wendril. A waiting marker in the title opens
// its follow-up on a day of the caller's calendar.
WendrilTask create(Database& db, const QString& title, const std::optional<Parent>& parent,
    const std::optional<QString>& notes, const QString& id, const WriteOrigin& origin, const Calendar& calendar,
    NewTaskOptions options = {});

// Sets the title as typed; a title that is blank once trimmed is refused
// before the task is read. A waiting marker keeps its follow-up in step, on
// days of the caller's calendar.
Change setTitle(
    Database& db, const QString& id, const QString& title, const WriteOrigin& origin, const Calendar& calendar);

// Sets the notes; absent clears them, an empty text is kept as empty.
Change setNotes(Database& db, const QString& id, const std::optional<QString>& notes, const WriteOrigin& origin);

// The line that parts an editor's notes from the stored notes another writer
// saved while the editor typed.
inline const QString notesChangedElsewhereLine = QStringLiteral("Changed elsewhere while you typed:");

// Both versions of the notes after a clash: the typed text and a blank line
// (none for no text), `notesChangedElsewhereLine`, then the stored text.
QString keepingBothNotes(const QString& typed, const QString& stored);

// Saves the notes an editor typed after it last saw `startedFrom`. While the
// stored notes are still that text (or already the typed one) the typed text
// goes in; when another writer changed them since, `keepingBothNotes`, so
// neither text is lost. The caller tells a clash by `before`'s notes (absent
// as empty) differing from both.
Change saveEditedNotes(
    Database& db, const QString& id, const QString& typed, const QString& startedFrom, const WriteOrigin& origin);

// Adds `line` as a new last line of the notes.
Change appendNoteLine(Database& db, const QString& id, const QString& line, const WriteOrigin& origin);

// The notes with `line` added as a new last line: no line feed is added
// after notes that already end a line, nor to empty notes.
QString appendingLine(const QString& notes, const QString& line);

// Sets the deadline; absent clears it.
Change setDeadline(Database& db, const QString& id, const std::optional<QDateTime>& day, const WriteOrigin& origin);

// The history details of a deadline change: {"due_at":{"to":...}} with the
// new deadline in UTC to the second, or "nil" when cleared.
QString deadlineDetails(const std::optional<QDateTime>& day);

// Switches a task to a note or a note to a task.
Change convertType(Database& db, const QString& id, const WriteOrigin& origin);

// Makes the record a note (true) or a task (false); no change when it
// already is one.
Change setNote(Database& db, const QString& id, bool note, const WriteOrigin& origin);

}  // namespace TaskWrites

}  // namespace wendril
