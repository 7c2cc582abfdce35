#pragma once

#include "coding/Codecs.h"
#include "coding/DecodingError.h"
#include "coding/FieldInput.h"
#include "coding/KeyList.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <concepts>
#include <optional>
#include <type_traits>
#include <vector>

namespace wendril {

// Reading and writing the value an envelope carries, whatever its kind: a
// reply model with its own `fromJson`/`toJson`, a key-list record, an array
// of either, or a plain value. Errors name the key path from the top of the
// reply ("data.list[2].created_at"), so a bad page says which record broke.
namespace Wire {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
concept DecodesItself = requires(const QJsonValue& value) {
    { T::fromJson(value) } -> std::same_as<T>;
};
template <class T>
concept EncodesItself = requires(const T& value) {
    { value.toJson() } -> std::convertible_to<QJsonValue>;
};
template <class T>
concept KeyListRecord = requires { T::keys(); };

// "data" and "list" give "data.list", "data" and "[2]" give "data[2]"; an
// empty side drops out.
QString joinPath(const QString& outer, const QString& inner);

// Fails at `path` naming what was found instead.
[[noreturn]] void failExpecting(const QJsonValue& value, const QString& path, const char* expected);

// The value as an object; anything else fails at `path`.
QJsonObject object(const QJsonValue& value, const QString& path);

// One member of an object at `path`, as a codec sees it: missing, null or a
// value, keyed by its full path.
FieldInput member(const QJsonObject& object, QLatin1String key, const QString& path);

// A required member that must hold an object.
QJsonObject requiredObject(const QJsonObject& object, QLatin1String key, const QString& path);

// A key-list record from a reply value, which must be an object.
template <class T>
    requires KeyListRecord<T>
T decodeRecord(const QJsonValue& value)
{
    return Coding::fromJson<T>(object(value, QString()));
}

template <class T>
T decode(const QJsonValue& value);

// Decodes a value found at `path`, its errors keyed from there.
template <class T>
T decodeAt(const QJsonValue& value, const QString& path)
{
    try {
        return decode<T>(value);
    } catch (const DecodingError& error) {
        throw DecodingError(joinPath(path, error.key()), error.reason());
    }
}

template <class T>
T decode(const QJsonValue& value)
{
    if constexpr (DecodesItself<T>) {
        return T::fromJson(value);
    } else if constexpr (IsVector<T>::value) {
        using Element = typename T::value_type;
        if (!value.isArray())
            failExpecting(value, QString(), "an array");
        const QJsonArray array = value.toArray();
        T values;
        values.reserve(size_t(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i)
            values.push_back(decodeAt<Element>(array.at(i), QStringLiteral("[%1]").arg(i)));
        return values;
    } else if constexpr (KeyListRecord<T>) {
        return decodeRecord<T>(value);
    } else {
        return Required<T>::read(FieldInput::ofJsonValue(value, QString()));
    }
}

template <class T>
QJsonValue encode(const T& value)
{
    if constexpr (EncodesItself<T>) {
        return value.toJson();
    } else if constexpr (IsVector<T>::value) {
        QJsonArray array;
        for (const auto& element : value)
            array.append(encode(element));
        return array;
    } else if constexpr (KeyListRecord<T>) {
        return Coding::toJson(value);
    } else {
        return ValueCodec<T>::writeJson(value);
    }
}

}  // namespace Wire

// A reply that carries its value under "data", which must be there.
template <class T>
struct DataWrapper {
    struct Keys {
        static constexpr QLatin1String data{"data"};
    };

    T data;

    static DataWrapper fromJson(const QJsonValue& value)
    {
        const FieldInput input = Wire::member(Wire::object(value, QString()), Keys::data, QString());
        input.requireValue();
        return DataWrapper{Wire::decodeAt<T>(input.json(), input.key())};
    }
    QJsonObject toJson() const { return QJsonObject{{Keys::data, Wire::encode(data)}}; }

    friend bool operator==(const DataWrapper&, const DataWrapper&) = default;
};

// A reply that some endpoints wrap in {"data": ...} and others send bare.
// The wrapped reading wins when it works; otherwise the whole reply is read
// as the value, and only that reading's error is reported.
template <class T>
struct DataOrBare {
    struct Keys {
        static constexpr QLatin1String data{"data"};
    };

    T value;

    static DataOrBare fromJson(const QJsonValue& reply)
    {
        if (reply.isObject()) {
            const QJsonValue wrapped = reply.toObject().value(Keys::data);
            if (!wrapped.isUndefined() && !wrapped.isNull()) {
                try {
                    return DataOrBare{Wire::decodeAt<T>(wrapped, Keys::data)};
                } catch (const DecodingError&) {
                    // Not the wrapped form after all: try the bare one.
                }
            }
        }
        return DataOrBare{Wire::decode<T>(reply)};
    }
    // Written bare: both readings accept it.
    QJsonValue toJson() const { return Wire::encode(value); }

    friend bool operator==(const DataOrBare&, const DataOrBare&) = default;
};

// One page of a list endpoint:
// {"data": {"list": [...], "has_more": b, "after": c, "before": c}}.
// A missing or malformed "has_more" reads as false, so a page walk stops
// rather than failing.
template <class T>
struct PaginatedResponse {
    struct TopLevelKeys {
        static constexpr QLatin1String data{"data"};
    };
    struct DataKeys {
        static constexpr QLatin1String list{"list"};
        static constexpr QLatin1String hasMore{"has_more"};
        static constexpr QLatin1String after{"after"};
        static constexpr QLatin1String before{"before"};
    };

    std::vector<T> data;
    bool hasMore = false;
    std::optional<QString> after;   // the cursor of the next page
    std::optional<QString> before;  // carried, read by no caller

    static PaginatedResponse fromJson(const QJsonValue& value)
    {
        const QString pagePath = TopLevelKeys::data;
        const QJsonObject page = Wire::requiredObject(Wire::object(value, QString()), TopLevelKeys::data, QString());
        const FieldInput list = Wire::member(page, DataKeys::list, pagePath);
        list.requireValue();
        PaginatedResponse response;
        response.data = Wire::decodeAt<std::vector<T>>(list.json(), list.key());
        response.hasMore = LenientOrFalse::read(Wire::member(page, DataKeys::hasMore, pagePath));
        response.after = Optional<QString>::read(Wire::member(page, DataKeys::after, pagePath));
        response.before = Optional<QString>::read(Wire::member(page, DataKeys::before, pagePath));
        return response;
    }
    QJsonObject toJson() const
    {
        QJsonObject page{{DataKeys::list, Wire::encode(data)}, {DataKeys::hasMore, hasMore}};
        if (after)
            page.insert(DataKeys::after, *after);
        if (before)
            page.insert(DataKeys::before, *before);
        return QJsonObject{{TopLevelKeys::data, page}};
    }

    friend bool operator==(const PaginatedResponse&, const PaginatedResponse&) = default;
};

}  // namespace wendril
