#pragma once

#include "coding/ApiDates.h"
#include "coding/FieldInput.h"
#include "sql/SqlTraits.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <concepts>
#include <optional>
#include <vector>

namespace wendril {

// How a value of one type is read from a present, non-null field and written
// in each form. Types of other layers (enumerations, bit sets, JSON values,
// nested records) bring their own specialisation.
template <class T>
struct ValueCodec;

namespace Kinds {
// Readers of the basic kinds; each fails the field on a value of another kind.
QString text(const FieldInput& in);
qint64 integer(const FieldInput& in);  // an integral number (2.0 counts)
double real(const FieldInput& in);
bool boolean(const FieldInput& in);    // rows: an integer; JSON: true or false
QDateTime timestamp(const FieldInput& in);

// Reads a whole decimal integer text: an optional sign, then digits, within
// the signed 64-bit range.
std::optional<qint64> decimalInteger(const QString& text);
}  // namespace Kinds

template <>
struct ValueCodec<QString> {
    static QString read(const FieldInput& in) { return Kinds::text(in); }
    static SqlValue writeRow(const QString& v) { return v; }
    static QJsonValue writeJson(const QString& v) { return v; }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct ValueCodec<T> {
    static T read(const FieldInput& in) { return T(Kinds::integer(in)); }
    static SqlValue writeRow(T v) { return v; }
    static QJsonValue writeJson(T v) { return qint64(v); }
};

template <>
struct ValueCodec<double> {
    static double read(const FieldInput& in) { return Kinds::real(in); }
    static SqlValue writeRow(double v) { return v; }
    static QJsonValue writeJson(double v) { return v; }
};

template <>
struct ValueCodec<bool> {
    static bool read(const FieldInput& in) { return Kinds::boolean(in); }
    static SqlValue writeRow(bool v) { return v; }
    static QJsonValue writeJson(bool v) { return v; }
};

// Rows: "yyyy-MM-dd HH:mm:ss.SSS" UTC text. JSON: ISO 8601 read with or
// without fractional seconds, written in UTC without them.
template <>
struct ValueCodec<QDateTime> {
    static QDateTime read(const FieldInput& in) { return Kinds::timestamp(in); }
    static SqlValue writeRow(const QDateTime& v) { return RowTimestamp::format(v); }
    static QJsonValue writeJson(const QDateTime& v) { return ApiDates::format(v); }
};

// A list is a JSON array; in a row, the JSON text of that array.
template <class T>
struct ValueCodec<std::vector<T>> {
    static std::vector<T> read(const FieldInput& in)
    {
        QJsonArray array;
        if (in.form() == Form::Row) {
            if (in.sql().type() != SqlValue::Type::Text)
                in.failExpecting("JSON array text");
            array = parseArray(in, in.sql().toText());
        } else {
            if (!in.json().isArray())
                in.failExpecting("an array");
            array = in.json().toArray();
        }
        std::vector<T> values;
        values.reserve(size_t(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i) {
            const FieldInput element = FieldInput::ofJsonValue(array.at(i), QStringLiteral("%1[%2]").arg(in.key()).arg(i));
            if (!element.hasValue())
                element.failExpecting("a value");
            values.push_back(ValueCodec<T>::read(element));
        }
        return values;
    }
    static QJsonValue writeJson(const std::vector<T>& values)
    {
        QJsonArray array;
        for (const T& value : values)
            array.append(ValueCodec<T>::writeJson(value));
        return array;
    }
    static SqlValue writeRow(const std::vector<T>& values) { return compactText(writeJson(values)); }

private:
    static QJsonArray parseArray(const FieldInput& in, const QString& text);
    static QString compactText(const QJsonValue& value);
};

namespace detail {
QJsonValue parseJsonText(const FieldInput& in, const QString& text);
QString compactJsonText(const QJsonValue& value);
}  // namespace detail

template <class T>
QJsonArray ValueCodec<std::vector<T>>::parseArray(const FieldInput& in, const QString& text)
{
    const QJsonValue value = detail::parseJsonText(in, text);
    if (!value.isArray())
        in.failExpecting("JSON array text");
    return value.toArray();
}

template <class T>
QString ValueCodec<std::vector<T>>::compactText(const QJsonValue& value)
{
    return detail::compactJsonText(value);
}

// A required key: missing or null fails the record.
template <class T>
struct Required {
    using Value = T;
    static T read(const FieldInput& in)
    {
        in.requireValue();
        return ValueCodec<T>::read(in);
    }
    static SqlValue writeRow(const T& v) { return ValueCodec<T>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const T& v) { return ValueCodec<T>::writeJson(v); }
};

// An optional key: missing or null is absent; a value of the wrong kind fails
// the record. Absent is written as NULL in a row and left out of JSON.
template <class T>
struct Optional {
    using Value = std::optional<T>;
    static std::optional<T> read(const FieldInput& in)
    {
        if (!in.hasValue())
            return std::nullopt;
        return ValueCodec<T>::read(in);
    }
    static SqlValue writeRow(const std::optional<T>& v) { return v ? ValueCodec<T>::writeRow(*v) : SqlValue(); }
    static std::optional<QJsonValue> writeJson(const std::optional<T>& v)
    {
        if (!v)
            return std::nullopt;
        return ValueCodec<T>::writeJson(*v);
    }
};

// A boolean whose missing key or null means false; another kind still fails.
struct OrFalse {
    using Value = bool;
    static bool read(const FieldInput& in) { return in.hasValue() && ValueCodec<bool>::read(in); }
    static SqlValue writeRow(bool v) { return v; }
    static std::optional<QJsonValue> writeJson(bool v) { return QJsonValue(v); }
};

// An optional key that never fails the record: a value of the wrong kind
// reads as absent.
template <class T>
struct Lenient {
    using Value = std::optional<T>;
    static std::optional<T> read(const FieldInput& in)
    {
        if (!in.hasValue())
            return std::nullopt;
        try {
            return ValueCodec<T>::read(in);
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }
    static SqlValue writeRow(const std::optional<T>& v) { return Optional<T>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const std::optional<T>& v) { return Optional<T>::writeJson(v); }
};

using LenientTimestamp = Lenient<QDateTime>;

// A key that never fails the record: missing, null or unreadable reads as
// the type's empty value (false, 0, the empty text, the empty set).
template <class T>
struct LenientOrEmpty {
    using Value = T;
    static T read(const FieldInput& in) { return Lenient<T>::read(in).value_or(T{}); }
    static SqlValue writeRow(const T& v) { return ValueCodec<T>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const T& v) { return ValueCodec<T>::writeJson(v); }
};

using LenientOrFalse = LenientOrEmpty<bool>;

// The same with a chosen fallback (an enumeration case, a number).
template <class T, T fallback>
struct LenientOr {
    using Value = T;
    static T read(const FieldInput& in) { return Lenient<T>::read(in).value_or(fallback); }
    static SqlValue writeRow(const T& v) { return ValueCodec<T>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const T& v) { return ValueCodec<T>::writeJson(v); }
};

// The codec a field gets unless its key list names another.
template <class T>
struct DefaultCodecFor {
    using type = Required<T>;
};
template <class T>
struct DefaultCodecFor<std::optional<T>> {
    using type = Optional<T>;
};

}  // namespace wendril
