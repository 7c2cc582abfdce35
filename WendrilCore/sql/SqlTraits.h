#pragma once

#include "sql/DatabaseError.h"
#include "sql/SqlValue.h"

#include <QDateTime>

#include <concepts>
#include <optional>

namespace wendril {

// How a C++ field type is stored in a column and read back. A required field
// throws on NULL or on a value of the wrong kind; an optional field reads NULL
// as absent. Records of later layers specialise this for their own types
// (enumerations stored as raw strings, JSON maps stored as text, ...).
template <class T>
struct SqlTraits;

namespace detail {
[[noreturn]] void throwDecodingError(const char* expected, const SqlValue& value);
}

template <>
struct SqlTraits<SqlValue> {
    static SqlValue encode(const SqlValue& v) { return v; }
    static SqlValue decode(const SqlValue& v) { return v; }
};

template <>
struct SqlTraits<bool> {
    static SqlValue encode(bool v) { return v; }
    static bool decode(const SqlValue& v)
    {
        if (v.type() != SqlValue::Type::Integer && v.type() != SqlValue::Type::Double)
            detail::throwDecodingError("a boolean", v);
        return v.toInteger() != 0;
    }
};

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct SqlTraits<T> {
    static SqlValue encode(T v) { return v; }
    static T decode(const SqlValue& v)
    {
        if (v.type() != SqlValue::Type::Integer && v.type() != SqlValue::Type::Double)
            detail::throwDecodingError("an integer", v);
        return T(v.toInteger());
    }
};

template <>
struct SqlTraits<double> {
    static SqlValue encode(double v) { return v; }
    static double decode(const SqlValue& v)
    {
        if (v.type() != SqlValue::Type::Integer && v.type() != SqlValue::Type::Double)
            detail::throwDecodingError("a number", v);
        return v.toDouble();
    }
};

template <>
struct SqlTraits<QString> {
    static SqlValue encode(const QString& v) { return v; }
    static QString decode(const SqlValue& v)
    {
        if (v.isNull())
            detail::throwDecodingError("text", v);
        return v.toText();
    }
};

template <>
struct SqlTraits<QByteArray> {
    static SqlValue encode(const QByteArray& v) { return v; }
    static QByteArray decode(const SqlValue& v)
    {
        if (v.isNull())
            detail::throwDecodingError("a blob", v);
        return v.toBlob();
    }
};

// Timestamps in rows are UTC text "yyyy-MM-dd HH:mm:ss.SSS", so SQL compares
// and orders them as text. Reading also takes the form without the fraction,
// as SQL's datetime('now') writes it.
namespace RowTimestamp {
QString format(const QDateTime& moment);
std::optional<QDateTime> parse(const QString& text);
// The moment as a bound argument, for comparing with stored time points.
inline SqlValue bound(const QDateTime& moment) { return format(moment); }
}  // namespace RowTimestamp

template <>
struct SqlTraits<QDateTime> {
    static SqlValue encode(const QDateTime& v) { return RowTimestamp::format(v); }
    static QDateTime decode(const SqlValue& v)
    {
        if (v.type() == SqlValue::Type::Text) {
            if (auto moment = RowTimestamp::parse(v.toText()))
                return *moment;
        }
        detail::throwDecodingError("a timestamp", v);
    }
};

template <class T>
struct SqlTraits<std::optional<T>> {
    static SqlValue encode(const std::optional<T>& v) { return v ? SqlTraits<T>::encode(*v) : SqlValue(); }
    static std::optional<T> decode(const SqlValue& v)
    {
        if (v.isNull())
            return std::nullopt;
        return SqlTraits<T>::decode(v);
    }
};

}  // namespace wendril
