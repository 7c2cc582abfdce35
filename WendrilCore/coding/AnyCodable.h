#pragma once

#include "coding/Codecs.h"

#include <QJsonValue>
#include <QString>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// One JSON value of any kind, kept where the system stores JSON whose shape
// it does not fix (the integration data of tasks, pillars and projects), so a
// record read and written back keeps every member it received.
class AnyCodable {
public:
    using Array = std::vector<AnyCodable>;
    using Dictionary = std::map<QString, AnyCodable>;
    enum class Kind { String, Int, Double, Bool, Array, Dictionary, Null };

    AnyCodable() = default;  // null
    AnyCodable(std::nullptr_t) {}
    AnyCodable(const QString& value) : value_(value) {}
    AnyCodable(const char* utf8) : value_(QString::fromUtf8(utf8)) {}
    AnyCodable(qint64 value) : value_(value) {}
    AnyCodable(int value) : value_(qint64(value)) {}
    AnyCodable(double value) : value_(value) {}
    AnyCodable(bool value) : value_(value) {}
    AnyCodable(Array value) : value_(std::move(value)) {}
    AnyCodable(Dictionary value) : value_(std::move(value)) {}

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    // The text of a string value; numbers and booleans are not converted.
    std::optional<QString> stringValue() const;
    std::optional<qint64> intValue() const;
    std::optional<double> doubleValue() const;
    std::optional<bool> boolValue() const;
    const Array* arrayValue() const { return std::get_if<Array>(&value_); }
    const Dictionary* dictionaryValue() const { return std::get_if<Dictionary>(&value_); }

    // Reading tries null, boolean, 64-bit integer, floating, text, array and
    // object in that order, so true is never 1 and 42 is an integer while
    // 42.5 is floating. Throws DecodingError "Unsupported JSON type" for a
    // value of no kind.
    static AnyCodable fromJson(const QJsonValue& value);
    QJsonValue toJson() const;

    // Same kind and equal payloads: integer 1 and floating 1.0 differ.
    friend bool operator==(const AnyCodable& a, const AnyCodable& b) { return a.value_ == b.value_; }

private:
    std::variant<QString, qint64, double, bool, Array, Dictionary, std::monostate> value_ = std::monostate();
};

// The map of text to JSON values that records keep as "integration_meta".
using JsonMap = AnyCodable::Dictionary;

// A map is a JSON object; in a row, the JSON text of that object (keys sorted).
template <>
struct ValueCodec<JsonMap> {
    static JsonMap read(const FieldInput& in);
    static SqlValue writeRow(const JsonMap& value);
    static QJsonValue writeJson(const JsonMap& value);
};

template <>
struct ValueCodec<AnyCodable> {
    static AnyCodable read(const FieldInput& in);
    static SqlValue writeRow(const AnyCodable& value);
    static QJsonValue writeJson(const AnyCodable& value) { return value.toJson(); }
};

// "integration_meta" as pillar and project rows keep it: the map's JSON
// object text, or NULL when the map is absent or cannot be written as JSON
// (a NaN or an infinite number anywhere in it). Such a map is dropped rather
// than failing the save or being stored altered. Read and sent to the
// backend like any optional map.
struct IntegrationMetaCodec {
    using Value = std::optional<JsonMap>;
    static Value read(const FieldInput& in) { return Optional<JsonMap>::read(in); }
    static SqlValue writeRow(const Value& meta);
    static std::optional<QJsonValue> writeJson(const Value& meta) { return Optional<JsonMap>::writeJson(meta); }
};

}  // namespace wendril
