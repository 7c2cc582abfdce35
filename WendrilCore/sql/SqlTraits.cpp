#include "sql/SqlTraits.h"

#include <QTimeZone>

#include <sqlite3.h>

namespace wendril {

namespace detail {
void throwDecodingError(const char* expected, const SqlValue& value)
{
    static const char* const kinds[] = {"NULL", "integer", "real", "text", "blob"};
    throw DatabaseError(SQLITE_MISMATCH,
        QStringLiteral("could not decode %1 as %2").arg(QString::fromLatin1(kinds[int(value.type())]),
            QString::fromLatin1(expected)));
}
}  // namespace detail

namespace RowTimestamp {

QString format(const QDateTime& moment)
{
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

std::optional<QDateTime> parse(const QString& text)
{
    if (text.size() != 23 && text.size() != 19)
        return std::nullopt;
    if (text.at(10) != QLatin1Char(' '))
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11),
        text.size() == 23 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace RowTimestamp

}  // namespace wendril
