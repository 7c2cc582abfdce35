/*
 * Converts between Qt's JSON values and `AnyCodable`, and lets record fields hold such values.
 * `fromJson` and `toJson` recurse through arrays and objects. The codecs build on them: reads go
 * through `readAny`, which takes either a JSON value or a row's JSON text, and row writes produce
 * compact JSON text. `IntegrationMetaCodec` adds a check before writing, so that an unwritable map
 * becomes NULL.
 */
#include "coding/AnyCodable.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace wendril {

AnyCodable::Kind AnyCodable::kind() const
{
    // The variant's index is cast straight to the enum, so `Kind` must list its cases in the order
    // of the variant's alternatives. A type added to one alone would shift the kinds after it.
    return Kind(value_.index());
}

std::optional<QString> AnyCodable::stringValue() const
{
    if (auto v = std::get_if<QString>(&value_))
        return *v;
    return std::nullopt;
}

std::optional<qint64> AnyCodable::intValue() const
{
    if (auto v = std::get_if<qint64>(&value_))
        return *v;
    return std::nullopt;
}

std::optional<double> AnyCodable::doubleValue() const
{
    if (auto v = std::get_if<double>(&value_))
        return *v;
    return std::nullopt;
}

std::optional<bool> AnyCodable::boolValue() const
{
    if (auto v = std::get_if<bool>(&value_))
        return *v;
    return std::nullopt;
}

AnyCodable AnyCodable::fromJson(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return AnyCodable();
    case QJsonValue::Bool: return AnyCodable(value.toBool());
    case QJsonValue::Double: {
        // Qt keeps a whole number that fits in 64 bits as an integer.
        const QVariant number = value.toVariant();
        // A double holds whole numbers exactly only up to 2^53: as a double, 9007199254740993
        // would turn into 9007199254740992.
        if (number.typeId() == QMetaType::LongLong)
            return AnyCodable(number.toLongLong());
        return AnyCodable(value.toDouble());
    }
    case QJsonValue::String: return AnyCodable(value.toString());
    case QJsonValue::Array: {
        Array array;
        const QJsonArray source = value.toArray();
        array.reserve(size_t(source.size()));
        for (const QJsonValue& element : source)
            array.push_back(fromJson(element));
        return AnyCodable(std::move(array));
    }
    case QJsonValue::Object: {
        Dictionary dictionary;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            dictionary.emplace(it.key(), fromJson(it.value()));
        return AnyCodable(std::move(dictionary));
    }
    case QJsonValue::Undefined: break;
    }
    // Reached for Undefined, which Qt returns for a missing member, for instance; it is not the
    // same as null.
    throw DecodingError(QString(), QStringLiteral("Unsupported JSON type"));
}

QJsonValue AnyCodable::toJson() const
{
    switch (kind()) {
    case Kind::String: return std::get<QString>(value_);
    case Kind::Int: return std::get<qint64>(value_);
    case Kind::Double: return std::get<double>(value_);
    case Kind::Bool: return std::get<bool>(value_);
    case Kind::Array: {
        QJsonArray array;
        for (const AnyCodable& element : std::get<Array>(value_))
            array.append(element.toJson());
        return array;
    }
    case Kind::Dictionary: {
        QJsonObject object;
        for (const auto& [key, member] : std::get<Dictionary>(value_))
            object.insert(key, member.toJson());
        return object;
    }
    case Kind::Null: break;
    }
    return QJsonValue(QJsonValue::Null);
}

namespace {
AnyCodable readAny(const FieldInput& in)
{
    QJsonValue json = in.json();
    if (in.form() == Form::Row) {
        // A column of another type, NULL included, fails here before any parsing.
        if (in.sql().type() != SqlValue::Type::Text)
            in.failExpecting("JSON text");
        json = detail::parseJsonText(in, in.sql().toText());
    }
    try {
        return AnyCodable::fromJson(json);
    } catch (const DecodingError& error) {
        // `fromJson` does not know which field it reads, so its reason is raised again through the
        // input. Nothing is returned after this, so `fail` must not come back.
        in.fail(error.reason());
    }
}
}  // namespace

JsonMap ValueCodec<JsonMap>::read(const FieldInput& in)
{
    // Any JSON value parses here, so the kind is tested afterwards: the texts `[1]` and `null` are
    // valid JSON but fail as a map.
    const AnyCodable value = readAny(in);
    if (!value.dictionaryValue())
        in.failExpecting("an object");
    return *value.dictionaryValue();
}

SqlValue ValueCodec<JsonMap>::writeRow(const JsonMap& value)
{
    return detail::compactJsonText(AnyCodable(value).toJson());
}

QJsonValue ValueCodec<JsonMap>::writeJson(const JsonMap& value)
{
    return AnyCodable(value).toJson();
}

AnyCodable ValueCodec<AnyCodable>::read(const FieldInput& in)
{
    return readAny(in);
}

SqlValue ValueCodec<AnyCodable>::writeRow(const AnyCodable& value)
{
    return detail::compactJsonText(value.toJson());
}

namespace {

// JSON has no NaN or infinity; every other value, text included, can be
// written (Qt escapes unpaired surrogates, so the text is always UTF-8).
bool isWritableAsJson(const AnyCodable& value)
{
    // Only floating numbers can fail; integers, booleans, text and null fall through to true, and
    // containers pass when all their members do.
    if (const std::optional<double> number = value.doubleValue())
        return std::isfinite(*number);
    if (const AnyCodable::Array* array = value.arrayValue()) {
        for (const AnyCodable& element : *array) {
            if (!isWritableAsJson(element))
                return false;
        }
    }
    if (const AnyCodable::Dictionary* dictionary = value.dictionaryValue()) {
        for (const auto& [key, member] : *dictionary) {
            if (!isWritableAsJson(member))
                return false;
        }
    }
    return true;
}

}  // namespace

SqlValue IntegrationMetaCodec::writeRow(const Value& meta)
{
    // Absent and empty differ: an absent map gives NULL, while an empty one passes the loop and is
    // stored as an empty object.
    if (!meta)
        return SqlValue();
    // One bad number at any depth drops the whole map: with "a" as 1 and "b" as an array holding
    // NaN, "a" is not stored either.
    for (const auto& [key, value] : *meta) {
        if (!isWritableAsJson(value))
            return SqlValue();
    }
    return ValueCodec<JsonMap>::writeRow(*meta);
}

}  // namespace wendril
