/*
 * Reads a field that holds a value into a basic type, from a row or from backend JSON, and turns
 * stored JSON text into values and back. The field readers check the value's kind before
 * converting it and throw DecodingError through the field on a mismatch, so no default slips in.
 * Missing and null are left to the codecs that call them. Decimal text instead reports failure as
 * an empty result.
 */
#include "coding/Codecs.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>

namespace wendril {

namespace Kinds {

QString text(const FieldInput& in)
{
    if (in.form() == Form::Row) {
        if (in.sql().type() != SqlValue::Type::Text)
            in.failExpecting("text");
        return in.sql().toText();
    }
    if (!in.json().isString())
        in.failExpecting("text");
    return in.json().toString();
}

namespace {
// The range is tested before the cast because converting an out-of-range double to qint64 is
// undefined. 2.0 gives 2, while 2.5, NaN and the infinities give nothing.
std::optional<qint64> integral(double value)
{
    // 2^63 itself is out of range; the largest double below it is in.
    if (!std::isfinite(value) || value != std::trunc(value) || value < -9223372036854775808.0
        || value >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(value);
}
}  // namespace

qint64 integer(const FieldInput& in)
{
    if (in.form() == Form::Row) {
        if (in.sql().type() == SqlValue::Type::Integer)
            return in.sql().toInteger();
        if (in.sql().type() == SqlValue::Type::Double) {
            if (auto value = integral(in.sql().toDouble()))
                return *value;
        }
        in.failExpecting("an integer");
    }
    if (!in.json().isDouble())
        in.failExpecting("an integer");
    // Qt keeps whole numbers read from JSON text as 64-bit integers.
    const QVariant variant = in.json().toVariant();
    // Returned without passing through a double, which would round past 2^53: 9007199254740993
    // would become 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    if (auto value = integral(in.json().toDouble()))
        return *value;
    in.failExpecting("an integer");
}

double real(const FieldInput& in)
{
    if (in.form() == Form::Row) {
        if (in.sql().type() != SqlValue::Type::Integer && in.sql().type() != SqlValue::Type::Double)
            in.failExpecting("a number");
        return in.sql().toDouble();
    }
    if (!in.json().isDouble())
        in.failExpecting("a number");
    return in.json().toDouble();
}

bool boolean(const FieldInput& in)
{
    if (in.form() == Form::Row) {
        if (in.sql().type() != SqlValue::Type::Integer && in.sql().type() != SqlValue::Type::Double)
            in.failExpecting("a boolean");
        // A nonzero integer such as 2 reads as true, whereas the JSON branch refuses even 0 and 1.
        return in.sql().toInteger() != 0;
    }
    if (!in.json().isBool())
        in.failExpecting("a boolean");
    return in.json().toBool();
}

QDateTime timestamp(const FieldInput& in)
{
    const QString value = text(in);
    // The two forms spell dates differently, so each has its own parser.
    const std::optional<QDateTime> moment =
        in.form() == Form::Row ? RowTimestamp::parse(value) : ApiDates::parse(value);
    if (!moment)
        in.fail(QStringLiteral("Cannot decode date: %1").arg(value));
    return *moment;
}

std::optional<qint64> decimalInteger(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype start = 0;
    if (text.front() == QLatin1Char('+') || text.front() == QLatin1Char('-'))
        start = 1;
    if (start == text.size())
        return std::nullopt;
    // Checked by hand because toULongLong skips surrounding whitespace and takes a sign of its
    // own: " 5" and "+-5" must fail.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    // toLongLong refuses a leading "+", so read the digits and apply the sign.
    const QString digits = text.mid(start);
    const bool negative = text.front() == QLatin1Char('-');
    const qulonglong magnitude = digits.toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    // The negative side reaches one further: a magnitude of 9223372036854775808 passes with a
    // minus sign and is refused without one.
    const qulonglong limit = negative ? qulonglong(std::numeric_limits<qint64>::max()) + 1
                                      : qulonglong(std::numeric_limits<qint64>::max());
    if (magnitude > limit)
        return std::nullopt;
    // Subtracting while still unsigned wraps instead of overflowing, so even the magnitude 2^63
    // becomes the lowest qint64.
    return negative ? qint64(0 - magnitude) : qint64(magnitude);
}

}  // namespace Kinds

namespace detail {

QJsonValue parseJsonText(const FieldInput& in, const QString& text)
{
    QJsonParseError error;
    // Wrapped so that any JSON value, not only objects and arrays, parses.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArrayLiteral("[") + text.toUtf8() + "]", &error);
    // The size check catches what the added brackets let through: "1,2" parses as two elements and
    // empty text as none.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        in.fail(QStringLiteral("the stored text is not valid JSON"));
    return document.array().at(0);
}

QString compactJsonText(const QJsonValue& value)
{
    QJsonArray wrapper{value};
    const QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // Drops the one-byte brackets of the wrapper: [1,2] was written as "[[1,2]]" and comes back as
    // "[1,2]".
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

}  // namespace detail

}  // namespace wendril
