#pragma once

#include "models/IntegrationProvider.h"
#include "models/Project.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "notes/NoteFileUploads.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

// What may be attached to a task's notes, and every sentence shown about
// attachments. Pure and stateless.
namespace NotesFileRules {

// 25 MiB; a file of exactly this size is accepted.
inline constexpr qint64 maxFileSize = 26214400;

inline const QString tooLarge = QStringLiteral("Files up to 25 MB");
inline const QString needsConnection = QStringLiteral("Needs a connection");
inline const QString fileNotFound = QStringLiteral("File not found");
inline const QString failedSuffix = QStringLiteral("didn't upload.");

bool isTooLarge(qint64 byteCount);

// "<name> didn't upload."
QString failedText(const QString& name);
// "Uploading <name>" for one file, "Uploading <n> files" for any other count.
QString uploadingText(const QStringList& names);

// Which app owns the task's files. The parent project counts only when it is
// the task's own project.
TaskHome home(const WendrilTask& task, const std::optional<Project>& parentProject);
// TickTick and Linear keep the files of their tasks (sent through the backend).
bool uploadsToProvider(const TaskHome& home);
// The provider keeps the files but has not created the task yet: an upload
// must wait for the task's id there.
bool awaitsProviderId(const WendrilTask& task, const std::optional<Project>& parentProject);

// The sentence that refuses new files for the task, or none when files may
// be added.
std::optional<QString> refusal(
    const WendrilTask& task, const std::optional<Project>& parentProject, bool isOffline);

// Shown when a file reached the provider but no reference line could be written.
QString addedWithoutReference(const std::optional<IntegrationProvider>& provider);

// "Pasted image 2025-03-07 at 09.05.01.png", in the calendar's zone.
QString pastedImageName(const QDateTime& moment, const Calendar& calendar);

// The MIME database's type for the name's extension (FileReference::pathExtension), with a table of common
// types behind it; "application/octet-stream" when neither knows it.
QString mimeType(const QString& fileName);
// Whether the name's extension has an image type.
bool isImage(const QString& fileName);
// The table behind the MIME database, by lowercase extension; none for an
// extension it does not list. Lists at least every image extension below.
std::optional<QString> fallbackMimeType(const QString& extension);

// These rules as the upload queue asks for them, pasted images named in
// `calendar`'s zone.
NoteUploadRules uploadRules(const Calendar& calendar);

}  // namespace NotesFileRules

}  // namespace wendril
