/*
 * Converts timestamps between QDateTime and fixed-width UTC text, and words the error for values
 * of the wrong kind. Both directions have a quick path that handles characters at fixed positions
 * and a slower one through Qt's own formatting and parsing. The quick paths rely on checks made
 * before them, so lengths and year ranges must be tested first.
 */
#include "sql/SqlTraits.h"

#include <QTimeZone>

#include <sqlite3.h>

namespace wendril {

namespace detail {
void throwDecodingError(const char* expected, const SqlValue& value)
{
    // Indexed by the numeric value of SqlValue::Type, so the order must stay that of the
    // enumeration.
    static const char* const kinds[] = {"NULL", "integer", "real", "text", "blob"};
    throw DatabaseError(SQLITE_MISMATCH,
        QStringLiteral("could not decode %1 as %2").arg(QString::fromLatin1(kinds[int(value.type())]),
            QString::fromLatin1(expected)));
}
}  // namespace detail

namespace RowTimestamp {

namespace {

// Every row read decodes its timestamps, so the one exact form is read and
// written by hand; anything else goes through Qt's general parser, which
// decides what it accepts.
bool digits(const QChar* text, int count, int& value)
{
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        // For "2024" the value goes 2, 20, 202, 2024. On a bad character it is left half built, so
        // callers use it only after a true result.
        value = value * 10 + int(c - u'0');
    }
    return true;
}

std::optional<QDateTime> parseExact(const QString& text)
{
    const QChar* t = text.constData();
    // parse has already made sure that the length is 19 or 23 and that position 10 is a space;
    // without the length check the fixed indexes below could run past the end.
    const bool fraction = text.size() == 23;
    if (t[4] != u'-' || t[7] != u'-' || t[13] != u':' || t[16] != u':' || (fraction && t[19] != u'.'))
        return std::nullopt;
    int year, month, day, hour, minute, second, millisecond = 0;
    if (!digits(t, 4, year) || !digits(t + 5, 2, month) || !digits(t + 8, 2, day) || !digits(t + 11, 2, hour)
        || !digits(t + 14, 2, minute) || !digits(t + 17, 2, second) || (fraction && !digits(t + 20, 3, millisecond)))
        return std::nullopt;
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second, millisecond))
        return std::nullopt;
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, millisecond), QTimeZone::utc());
}

void putDigits(char16_t* out, int count, int value)
{
    // Fills from the right so that short values get leading zeros: 7 in three places becomes 007.
    // Digits that do not fit are dropped.
    for (int i = count - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

}  // namespace

QString format(const QDateTime& moment)
{
    // An invalid moment has no date or time to take apart; Qt's toString gives an empty string for
    // it.
    if (!moment.isValid())
        return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QDateTime utc = moment.timeSpec() == Qt::UTC ? moment : moment.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    // The year field below is exactly four digits wide; 10000 would come out as 0000, so such
    // years are left to Qt.
    if (date.year() < 1000 || date.year() > 9999)
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The buffer starts uninitialized, so the writes below must cover all 23 positions, separators
    // included.
    QString text(23, Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    putDigits(out, 4, date.year());
    out[4] = u'-';
    putDigits(out + 5, 2, date.month());
    out[7] = u'-';
    putDigits(out + 8, 2, date.day());
    out[10] = u' ';
    putDigits(out + 11, 2, time.hour());
    out[13] = u':';
    putDigits(out + 14, 2, time.minute());
    out[16] = u':';
    putDigits(out + 17, 2, time.second());
    out[19] = u'.';
    putDigits(out + 20, 3, time.msec());
    return text;
}

std::optional<QDateTime> parse(const QString& text)
{
    if (text.size() != 23 && text.size() != 19)
        return std::nullopt;
    if (text.at(10) != QLatin1Char(' '))
        return std::nullopt;
    if (std::optional<QDateTime> moment = parseExact(text))
        return moment;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    // The pattern follows the length, so a text without a fraction is not refused for lacking one.
    const QTime time = QTime::fromString(text.mid(11),
        text.size() == 23 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

}  // namespace RowTimestamp

}  // namespace wendril
