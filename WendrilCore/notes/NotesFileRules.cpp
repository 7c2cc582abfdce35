/*
 * Decides whether a task can take a file and supplies the names, MIME types and messages that go
 * with an upload. The decisions start from home, which settles whether the task belongs to Wendril
 * or to another app; uploadsToProvider, awaitsProviderId and refusal build on its answer. File
 * types are found by extension, first in Qt's MIME database and then in a small table. uploadRules
 * bundles these functions into one value, through which the upload queue calls them.
 */
#include "notes/NotesFileRules.h"

#include "notes/FileReference.h"
#include "notes/NotesFileInsertion.h"

#include <QHash>
#include <QMimeDatabase>

namespace wendril::NotesFileRules {

namespace {

const QString projectType = QStringLiteral("Project");
const QString octetStream = QStringLiteral("application/octet-stream");

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The MIME type the database or the table gives the extension; none when
// neither knows it.
std::optional<QString> knownType(const QString& extension)
{
    if (extension.isEmpty())
        return std::nullopt;
    // Matched by extension only: a name without one gets no type from a
    // whole-name glob ("Makefile").
    static const QMimeDatabase database;
    // The extension is put on a made-up name, so the real file name plays no part. Several types
    // can match; the first that is not the database's generic default is taken.
    const QList<QMimeType> types = database.mimeTypesForFileName(QStringLiteral("file.") + extension);
    for (const QMimeType& type : types) {
        if (type.isValid() && !type.isDefault())
            return type.name();
    }
    // Reached only when the database offers nothing specific, so the table never overrides it.
    return fallbackMimeType(extension);
}

}  // namespace

bool isTooLarge(qint64 byteCount)
{
    // A file of exactly maxFileSize bytes is still accepted.
    return byteCount > maxFileSize;
}

QString failedText(const QString& name)
{
    return name + QLatin1Char(' ') + failedSuffix;
}

QString uploadingText(const QStringList& names)
{
    // One file is named, several are only counted. An empty list would read "Uploading 0 files";
    // NoteFileUploads::status avoids that by asking only when an upload is active.
    if (names.size() == 1)
        return QStringLiteral("Uploading ") + names.first();
    return QStringLiteral("Uploading %1 files").arg(names.size());
}

// The task's own link comes first, and either of its two fields is enough. Failing that, the
// parent project decides, but only if it really is the task's parent; a project with another id is
// ignored and the task counts as Wendril's.
TaskHome home(const WendrilTask& task, const std::optional<Project>& parentProject)
{
    if (task.integrationType || task.integrationId)
        return TaskHome::of(task);
    if (task.parentableType == projectType && parentProject && task.parentableId == parentProject->id)
        return TaskHome::of(*parentProject);
    return TaskHome::wendril();
}

// These are the providers for which NotesFileInsertion::referenceLine has a link form. One added
// here alone would receive files that the note could not refer to.
bool uploadsToProvider(const TaskHome& home)
{
    return home.provider() == IntegrationProvider::TickTick || home.provider() == IntegrationProvider::Linear;
}

bool awaitsProviderId(const WendrilTask& task, const std::optional<Project>& parentProject)
{
    // A task can have a provider as its home through its project before it has an id of its own
    // there. A missing id and an empty one both mean waiting; a task at home in Wendril never
    // waits.
    return uploadsToProvider(home(task, parentProject)) && (!task.integrationId || task.integrationId->isEmpty());
}

// None means the file may be added. Being offline matters only for homes that accept files; for
// the others the answer names the app to use instead, with or without a connection.
std::optional<QString> refusal(const WendrilTask& task, const std::optional<Project>& parentProject, bool isOffline)
{
    const TaskHome taskHome = home(task, parentProject);
    if (taskHome.isWendril() || uploadsToProvider(taskHome))
        return isOffline ? std::optional<QString>(needsConnection) : std::nullopt;
    // The home is neither Wendril nor a provider known here, so there is no name to show, and
    // displayName below must not be reached with an empty optional.
    if (!taskHome.provider())
        return QStringLiteral("Add files to this task in the app it came from");
    const QString name = IntegrationProviders::displayName(*taskHome.provider());
    return QStringLiteral("Add files to ") + name + QStringLiteral(" tasks in ") + name;
}

QString addedWithoutReference(const std::optional<IntegrationProvider>& provider)
{
    // Without a known provider the text has to stay general, since both the app's name and its
    // word for a task depend on it.
    if (!provider)
        return QStringLiteral("Added to the app it came from. Open the task there to see it.");
    const QString name = IntegrationProviders::displayName(*provider);
    const QString item = *provider == IntegrationProvider::Linear ? QStringLiteral("issue") : QStringLiteral("task");
    return QStringLiteral("Added to ") + name + QStringLiteral(". Open the ") + item + QStringLiteral(" in ") + name
        + QStringLiteral(" to see it.");
}

QString pastedImageName(const QDateTime& moment, const Calendar& calendar)
{
    // The moment is converted to the calendar's zone first, as both the date and the hour can
    // differ between zones.
    const QDateTime local = calendar.inZone(moment);
    const QDate date = local.date();
    const QTime time = local.time();
    // Month, day and time are padded to two digits, so 9:07:02 is written 09.07.02. Dots stand in
    // for colons, which Windows does not allow in file names.
    return QStringLiteral("Pasted image ") + QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month())
        + QLatin1Char('-') + twoDigits(date.day()) + QStringLiteral(" at ") + twoDigits(time.hour()) + QLatin1Char('.')
        + twoDigits(time.minute()) + QLatin1Char('.') + twoDigits(time.second()) + QStringLiteral(".png");
}

std::optional<QString> fallbackMimeType(const QString& extension)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("heif"), QStringLiteral("image/heif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("tif"), QStringLiteral("image/tiff")},
        {QStringLiteral("tiff"), QStringLiteral("image/tiff")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("md"), QStringLiteral("text/markdown")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("json"), QStringLiteral("application/json")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
    };
    // The keys are lowercase and the lookup lowers the extension, so "PNG" finds "png". A key
    // added with capitals would never match.
    const auto found = table.constFind(extension.toLower());
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

QString mimeType(const QString& fileName)
{
    // An unknown or missing extension still yields a usable type, the generic one for raw bytes.
    return knownType(FileReference::pathExtension(fileName)).value_or(octetStream);
}

bool isImage(const QString& fileName)
{
    // Asks knownType directly, so an unknown type is simply not an image and the file gets a plain
    // link rather than a picture.
    const std::optional<QString> type = knownType(FileReference::pathExtension(fileName));
    return type && type->startsWith(QStringLiteral("image/"));
}

NoteUploadRules uploadRules(const Calendar& calendar)
{
    NoteUploadRules rules;
    rules.refusal = refusal;
    rules.awaitsProviderId = awaitsProviderId;
    // referenceLine is overloaded; the lambda settles on the form that takes an UploadedFile and
    // so handles provider links.
    rules.referenceLine = [](const UploadedFile& file, const QString& name, bool image) {
        return NotesFileInsertion::referenceLine(file, name, image);
    };
    rules.addedWithoutReference = addedWithoutReference;
    // The calendar is captured by value because the rules may outlive the reference passed in.
    rules.pastedImageName = [calendar](const QDateTime& moment) { return pastedImageName(moment, calendar); };
    rules.isImage = isImage;
    rules.mimeType = mimeType;
    rules.failedText = failedText;
    rules.uploadingText = uploadingText;
    rules.isTooLarge = isTooLarge;
    rules.tooLarge = tooLarge;
    rules.needsConnection = needsConnection;
    return rules;
}

}  // namespace wendril::NotesFileRules
