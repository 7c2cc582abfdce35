#pragma once

// Everything the user owns in the local database, and the choices they made
// in the preferences, as one self-describing JSON file ("wendril-export",
// version 1). The file lists attachments without carrying them and says,
// entry by entry, what it leaves out and why. Reads only; one read
// transaction, so the file is a consistent snapshot.

#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "services/ExportJSON.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace wendril {

class Database;
class DatabaseWriter;

namespace DataExport {

inline const QString format = QStringLiteral("wendril-export");
inline constexpr int version = 1;
inline const QString filesNote = QStringLiteral("listed, not included");

// One exported table: the file's member name, the table, its order, the
// allow-list of columns (nothing else is ever exported), their names in the
// file, JSON text columns, code labels of integer columns, and columns left
// out because they can hold keys or tokens.
struct Section {
    QString key;
    QString table;
    QString order;
    QStringList columns;
    QHash<QString, QString> renames;
    QSet<QString> json;
    QHash<QString, QHash<qint64, QString>> labels;
    QStringList omitted;
};

// The 14 sections, in the file's order.
const std::vector<Section>& sections();
// The 20 preference keys copied into "settings", in order.
const QStringList& settingsKeys();

// "Wendril export 2026-03-05.json", the day of `now` in the calendar.
QString defaultFileName(const QDateTime& now, const Calendar& calendar);
// The "settings" object: each stored key of `settingsKeys`, in order.
ExportJSON settings(const PreferenceStore& store);

// The whole file as a value, bytes or a file written atomically. Database
// errors (DatabaseError) and file errors (std::runtime_error) are thrown;
// no file is left half written.
ExportJSON value(DatabaseWriter& reader, const ExportJSON& settings, const QString& appVersion, const QDateTime& now);
QByteArray data(DatabaseWriter& reader, const ExportJSON& settings, const QString& appVersion, const QDateTime& now);
void write(const QString& path, DatabaseWriter& reader, const ExportJSON& settings, const QString& appVersion,
    const QDateTime& now);
// "Couldn't export. " and the error's description.
QString failureLine(const std::exception& error);

// The steps, inside the caller's read.
ExportJSON rows(Database& db, const Section& section);
ExportJSON files(Database& db);
ExportJSON leftOut(Database& db);
// The app-stored attachments a note refers to, as (id, label), in order.
std::vector<std::pair<QString, QString>> fileReferences(const QString& note);
// A table behind the full-text index ("task_fts_data" and the like).
bool isShadowTable(const QString& table);
// A stored date (a day, with or without a time of day, in UTC) or none.
std::optional<QDateTime> readDate(const QString& text);

}  // namespace DataExport

}  // namespace wendril
