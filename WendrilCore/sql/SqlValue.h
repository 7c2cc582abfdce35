#pragma once

#include <QByteArray>
#include <QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// One SQLite value: NULL, integer, real, text or blob. Statements bind these
// and rows hold them, so every value crosses the SQL boundary as an argument,
// never as SQL text.
class SqlValue {
public:
    enum class Type { Null, Integer, Double, Text, Blob };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(bool value) : value_(qint64(value ? 1 : 0)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    SqlValue(T value) : value_(qint64(value)) {}
    SqlValue(double value) : value_(value) {}
    SqlValue(const QString& value) : value_(value) {}
    SqlValue(QString&& value) : value_(std::move(value)) {}
    SqlValue(const char* utf8) : value_(QString::fromUtf8(utf8)) {}
    // A QByteArray is a blob; text is always a QString.
    SqlValue(const QByteArray& blob) : value_(blob) {}
    template <class T>
    SqlValue(const std::optional<T>& value)
    {
        if (value)
            *this = SqlValue(*value);
    }

    Type type() const { return Type(value_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Lenient accessors in SQLite's own spirit: integer and real convert into
    // each other; anything else gives the fallback.
    qint64 toInteger(qint64 fallback = 0) const;
    double toDouble(double fallback = 0) const;
    QString toText() const;  // text, or the number written out; empty for NULL
    QByteArray toBlob() const;

    friend bool operator==(const SqlValue&, const SqlValue&) = default;

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> value_;
};

using Arguments = std::vector<SqlValue>;

}  // namespace wendril
