/*
 * Reads from the database what container suggestions are built on. containers lists the possible
 * targets, filedTasks the past filings, and historyStamp condenses the filings into values that
 * can be compared with an earlier stamp. The small helpers ahead of them build SQL text and turn
 * nullable or unreadable column values into optionals or fallbacks. Inbox pillars are left out of
 * the containers and the filings, but tasks in them still count in the stamp.
 */
#include "viewlogic/ContainerHistory.h"

#include "coding/Records.h"
#include "database/FolderQueries.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "writes/FolderProjectWrites.h"

#include <QHash>

#include <cmath>
#include <limits>

namespace wendril {

QString SuggestionContainer::rawValue(Kind kind)
{
    return kind == Kind::Project ? QStringLiteral("project") : QStringLiteral("folder");
}

std::optional<SuggestionContainer::Kind> SuggestionContainer::kindFromRawValue(const QString& raw)
{
    if (raw == QStringLiteral("folder"))
        return Kind::Folder;
    if (raw == QStringLiteral("project"))
        return Kind::Project;
    return std::nullopt;
}

// A missing or empty pillar name falls back to the bare name, so the separator never stands
// without a pillar before it.
QString SuggestionContainer::displayPath() const
{
    if (kind == Kind::Project && folderName && !folderName->isEmpty())
        return *folderName + QStringLiteral(" \u203A ") + name;
    return name;
}

QString SuggestionContainer::indexSignature() const
{
    return rawValue(kind) + QLatin1Char(':') + id + QLatin1Char(':') + name + QLatin1Char(':') + folderId.value_or(QString());
}

namespace ContainerHistory {

namespace {

// The Inbox pillars' ids, with one bound placeholder per Inbox name.
QString inboxFolderIdsSQL()
{
    QStringList marks;
    for (qsizetype i = 0; i < Folder::inboxLikeNames().size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT id FROM folder WHERE name IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Walks the same list as inboxFolderIdsSQL, so that the number of values equals the number of
// placeholders. These names have to be bound before any argument whose placeholder comes later in
// the statement.
Arguments inboxNameArguments()
{
    Arguments names;
    for (const QString& name : Folder::inboxLikeNames())
        names.push_back(name);
    return names;
}

// A hash below 1000003 of the first eight characters of the task's container
// id (a missing character adds 0). Built once: it is fixed text.
const QString& parentChecksumTermSQL()
{
    static const QString term = [] {
        constexpr qint64 modulus = 1000003;
        QStringList pieces;
        qint64 multiplier = 1;
        // The multipliers are powers of 31 reduced by the modulus: 1, 31, 961 and so on. An id
        // "ab" gives 97 * 1 + 98 * 31 = 3135. Position matters, so "ba" gives 98 + 97 * 31 = 3105.
        // substr counts from 1 in SQL, hence the loop bounds.
        for (int i = 1; i <= 8; ++i) {
            pieces << QStringLiteral("COALESCE(unicode(substr(parentable_id, %1, 1)), 0) * %2").arg(i).arg(multiplier);
            multiplier = multiplier * 31 % modulus;
        }
        return QStringLiteral("(") + pieces.join(QStringLiteral(" + ")) + QStringLiteral(") % 1000003");
    }();
    return term;
}

std::optional<QString> optionalText(const SqlValue& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toText();
}

// A null or a value of any type but text gives no time; only text is handed to the parser.
std::optional<QDateTime> timePoint(const SqlValue& value)
{
    if (value.type() != SqlValue::Type::Text)
        return std::nullopt;
    return RowTimestamp::parse(value.toText());
}

// Where an unknown filing time sorts: before every real one.
QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// The sum arrives as a floating-point number because the query uses TOTAL. Null, infinite or too
// large values all become 0, and a fraction would be cut off.
qint64 checksumOf(const SqlValue& value)
{
    if (value.isNull())
        return 0;
    const double total = value.toDouble();
    // Out of range would be undefined behaviour to convert.
    if (!std::isfinite(total) || std::fabs(total) >= 9.2e18)
        return 0;
    return qint64(total);
}

}  // namespace

// The pillars have to be read first: the project loop looks up its pillar names in the map that
// the first loop fills. A project whose pillar is not in that map is still listed, only without
// folderId and folderName.
std::vector<SuggestionContainer> containers(Database& db)
{
    const std::vector<Folder> folders = Folder::excludingInboxLike(FolderQueries::livePillarsInOrder(db));

    std::vector<SuggestionContainer> result;
    QHash<QString, QString> folderNames;
    for (const Folder& folder : folders) {
        result.push_back({folder.id, SuggestionContainer::Kind::Folder, folder.name, std::nullopt, std::nullopt});
        folderNames.insert(folder.id, folder.name);
    }

    for (const Project& project : FolderQueries::openProjectsInOrder(db)) {
        SuggestionContainer container{project.id, SuggestionContainer::Kind::Project, project.name, std::nullopt, std::nullopt};
        // A deleted pillar or the Inbox is no pillar to name.
        if (project.folderId && folderNames.contains(*project.folderId)) {
            container.folderId = project.folderId;
            container.folderName = folderNames.value(*project.folderId);
        }
        result.push_back(std::move(container));
    }
    return result;
}

std::vector<FiledTask> filedTasks(Database& db, int limit)
{
    // The left join keeps tasks that sit directly in a pillar; their folder_id is null. For a task
    // in a project it carries the project's pillar, with no test of the project's own state, so
    // filings into finished projects come along too.
    static const QString sql = QStringLiteral(
        "SELECT t.title, t.description, t.parentable_id, t.parentable_type,\n"
        "       p.folder_id, COALESCE(t.updated_at, t.created_at) AS filed_at\n"
        "FROM task t\n"
        "LEFT JOIN project p ON p.id = t.parentable_id AND t.parentable_type = 'Project'\n"
        "WHERE t.parentable_id IS NOT NULL AND t.parentable_id <> ''\n"
        "  AND t.trashed_at IS NULL\n"
        "  AND NOT (t.parentable_type = 'Folder' AND t.parentable_id IN (")
        + inboxFolderIdsSQL() + QStringLiteral("))\nORDER BY filed_at DESC\nLIMIT ?");

    // Placeholders are filled in order: the Inbox names inside the subquery first, the limit at
    // the very end.
    Arguments arguments = inboxNameArguments();
    arguments.push_back(limit);

    std::vector<FiledTask> filed;
    for (const Row& row : db.fetchAll(sql, arguments)) {
        FiledTask task;
        task.title = optionalText(row[QStringLiteral("title")]).value_or(QString());
        task.notes = optionalText(row[QStringLiteral("description")]);
        task.containerId = optionalText(row[QStringLiteral("parentable_id")]).value_or(QString());
        task.folderId = optionalText(row[QStringLiteral("folder_id")]);
        // An unreadable time sorts the row last but keeps it.
        task.filedAt = timePoint(row[QStringLiteral("filed_at")]).value_or(distantPast());
        filed.push_back(std::move(task));
    }
    return filed;
}

// Each container hash is weighted by the task's rowid, so that two tasks trading places show up.
// With hashes 10 and 20 on rowids 1 and 2 the sum is 2 * 10 + 3 * 20 = 80, and after the swap 2 *
// 20 + 3 * 10 = 70; unweighted, both would be 30. TOTAL gives 0.0 over no rows and does not raise
// an integer overflow as SUM can.
HistoryStamp historyStamp(Database& db)
{
    static const QString sql = QStringLiteral(
        "SELECT COUNT(*) AS n,\n"
        "       MAX(COALESCE(updated_at, created_at)) AS newest,\n"
        "       TOTAL((")
        + parentChecksumTermSQL()
        + QStringLiteral(") * (rowid % 1009 + 1)) AS placement\n"
                         "FROM task\n"
                         "WHERE parentable_id IS NOT NULL AND parentable_id <> '' AND trashed_at IS NULL");

    HistoryStamp stamp;
    const std::optional<Row> row = db.fetchOne(sql);
    if (!row)
        return stamp;
    const SqlValue& count = (*row)[QStringLiteral("n")];
    stamp.count = count.isNull() ? 0 : count.toInteger();
    stamp.newest = timePoint((*row)[QStringLiteral("newest")]);
    stamp.placementChecksum = checksumOf((*row)[QStringLiteral("placement")]);
    return stamp;
}

// The lookups report a missing row by throwing, so reaching the return after the call is the
// positive answer and the returned row is not needed. The type is compared exactly, including its
// capital letter.
bool isLiveContainer(Database& db, const QString& id, const QString& type)
{
    if (id.isEmpty())
        return false;
    try {
        if (type == QStringLiteral("Folder")) {
            FolderProjectWrites::liveFolder(db, id);
            return true;
        }
        if (type == QStringLiteral("Project")) {
            FolderProjectWrites::liveProject(db, id);
            return true;
        }
    } catch (...) {
        // Not found, or the lookup failed: either way not a live container.
    }
    return false;
}

}  // namespace ContainerHistory

}  // namespace wendril
