#pragma once

#include "coding/Codecs.h"
#include "coding/FieldInput.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>

namespace wendril {

// A record declares its keys once:
//
//     struct Folder {
//         QString id;
//         std::optional<double> percentage;
//         bool hasUpdatedAtKey = false;
//         ...
//         static constexpr const char* tableName = "folder";
//         static auto keys()
//         {
//             return std::make_tuple(field("id", &Folder::id),
//                                    field("percentage", &Folder::percentage),
//                                    jsonOnly("updated_at", &Folder::updatedAt),
//                                    presence("updated_at", &Folder::hasUpdatedAtKey), ...);
//         }
//     };
//
// Reading and writing a row, reading and writing backend JSON, the column
// list and the SQL of the generic reads and writes all derive from it. The
// codec of a field decides how its key is read (required, optional, lenient)
// and written; it defaults from the field's type.
namespace KeyUse {
inline constexpr unsigned ReadRow = 1;
inline constexpr unsigned ReadJson = 2;
inline constexpr unsigned WriteRow = 4;
inline constexpr unsigned WriteJson = 8;
inline constexpr unsigned Column = ReadRow | WriteRow;
inline constexpr unsigned All = ReadRow | ReadJson | WriteRow | WriteJson;
}  // namespace KeyUse

template <class Record, class Member, class Codec, unsigned Use>
struct FieldKey {
    const char* key;               // written, and read unless readKeys say otherwise
    Member Record::*member;
    const char* readKeys[2] = {};  // when set, read in this order instead of `key`
};

// Sets a flag when the key is there at all (a row: when it has the column).
template <class Record>
struct PresenceKey {
    const char* key;
    bool Record::*member;
};

template <class Codec = void, class Record, class Member>
constexpr auto field(const char* key, Member Record::*member)
{
    using C = std::conditional_t<std::is_void_v<Codec>, typename DefaultCodecFor<Member>::type, Codec>;
    return FieldKey<Record, Member, C, KeyUse::All>{key, member};
}

// Only in backend JSON (nested lists, server times): never a column.
template <class Codec = void, class Record, class Member>
constexpr auto jsonOnly(const char* key, Member Record::*member)
{
    using C = std::conditional_t<std::is_void_v<Codec>, typename DefaultCodecFor<Member>::type, Codec>;
    return FieldKey<Record, Member, C, KeyUse::ReadJson | KeyUse::WriteJson>{key, member};
}

// Read from backend JSON only and never written.
template <class Codec = void, class Record, class Member>
constexpr auto wireOnly(const char* key, Member Record::*member)
{
    using C = std::conditional_t<std::is_void_v<Codec>, typename DefaultCodecFor<Member>::type, Codec>;
    return FieldKey<Record, Member, C, KeyUse::ReadJson>{key, member};
}

// Read from the first of `first`, `second` that holds a value; written as `key`.
template <class Codec = void, class Record, class Member>
constexpr auto aliased(const char* key, const char* first, const char* second, Member Record::*member)
{
    using C = std::conditional_t<std::is_void_v<Codec>, typename DefaultCodecFor<Member>::type, Codec>;
    return FieldKey<Record, Member, C, KeyUse::All>{key, member, {first, second}};
}

template <class Record>
constexpr auto presence(const char* key, bool Record::*member)
{
    return PresenceKey<Record>{key, member};
}

// Several columns that together hold one member: a value kept flat in its
// row (rows only, never backend JSON). The codec names the columns and
// reads and writes them as one:
//
//     struct ScheduleColumns {
//         using Value = std::optional<Schedule>;
//         static const std::array<const char*, 7> columns;
//         static Value read(const ColumnInputs& input);   // input("mode"), ...
//         static void writeRow(const Value& value, Arguments& values);  // one per column, in order
//     };
template <class Record, class Member, class Codec>
struct ColumnGroupKey {
    Member Record::*member;
};

// The input of one named column of the row being read.
using ColumnInputs = std::function<FieldInput(const char* column)>;

template <class Codec, class Record, class Member>
constexpr auto columnGroup(Member Record::*member)
{
    return ColumnGroupKey<Record, Member, Codec>{member};
}

namespace Coding {

namespace detail {

template <class Source>
FieldInput inputFor(const Source& source, const QString& key)
{
    if constexpr (std::is_same_v<Source, Row>)
        return FieldInput::ofRow(source, key);
    else
        return FieldInput::ofJson(source, key);
}

template <class Source, class Record, class Member, class Codec, unsigned Use>
void readKey(const Source& source, Record& record, const FieldKey<Record, Member, Codec, Use>& spec)
{
    constexpr unsigned needed = std::is_same_v<Source, Row> ? KeyUse::ReadRow : KeyUse::ReadJson;
    if constexpr ((Use & needed) != 0) {
        if (!spec.readKeys[0]) {
            record.*(spec.member) = Codec::read(inputFor(source, QString::fromLatin1(spec.key)));
            return;
        }
        // The first alias that holds a value wins; failing that, the first
        // one that is there at all (null), so a required key says why.
        std::optional<FieldInput> chosen;
        for (const char* key : spec.readKeys) {
            if (!key)
                continue;
            FieldInput input = inputFor(source, QString::fromLatin1(key));
            if (input.hasValue()) {
                chosen = std::move(input);
                break;
            }
            if (!chosen && !input.isMissing())
                chosen = std::move(input);
        }
        if (!chosen)
            chosen = inputFor(source, QString::fromLatin1(spec.readKeys[0]));
        record.*(spec.member) = Codec::read(*chosen);
    }
}

template <class Source, class Record>
void readKey(const Source& source, Record& record, const PresenceKey<Record>& spec)
{
    record.*(spec.member) = !inputFor(source, QString::fromLatin1(spec.key)).isMissing();
}

template <class Source, class Record, class Member, class Codec>
void readKey(const Source& source, Record& record, const ColumnGroupKey<Record, Member, Codec>& spec)
{
    if constexpr (std::is_same_v<Source, Row>)
        record.*(spec.member) = Codec::read([&](const char* key) { return inputFor(source, QString::fromLatin1(key)); });
}

template <class Record, class Member, class Codec, unsigned Use>
void appendColumns(const FieldKey<Record, Member, Codec, Use>& spec, QStringList& names)
{
    if constexpr ((Use & KeyUse::WriteRow) != 0)
        names << QString::fromLatin1(spec.key);
}
template <class Record>
void appendColumns(const PresenceKey<Record>&, QStringList&)
{
}
template <class Record, class Member, class Codec>
void appendColumns(const ColumnGroupKey<Record, Member, Codec>&, QStringList& names)
{
    for (const char* column : Codec::columns)
        names << QString::fromLatin1(column);
}

template <class Record, class Member, class Codec, unsigned Use>
void writeRowValue(const Record& record, const FieldKey<Record, Member, Codec, Use>& spec, Arguments& values)
{
    if constexpr ((Use & KeyUse::WriteRow) != 0)
        values.push_back(Codec::writeRow(record.*(spec.member)));
}
template <class Record>
void writeRowValue(const Record&, const PresenceKey<Record>&, Arguments&)
{
}
template <class Record, class Member, class Codec>
void writeRowValue(const Record& record, const ColumnGroupKey<Record, Member, Codec>& spec, Arguments& values)
{
    Codec::writeRow(record.*(spec.member), values);
}

template <class Record, class Member, class Codec, unsigned Use>
void writeJsonValue(const Record& record, const FieldKey<Record, Member, Codec, Use>& spec, QJsonObject& object)
{
    if constexpr ((Use & KeyUse::WriteJson) != 0) {
        if (std::optional<QJsonValue> value = Codec::writeJson(record.*(spec.member)))
            object.insert(QString::fromLatin1(spec.key), *value);
    }
}
template <class Record>
void writeJsonValue(const Record&, const PresenceKey<Record>&, QJsonObject&)
{
}
template <class Record, class Member, class Codec>
void writeJsonValue(const Record&, const ColumnGroupKey<Record, Member, Codec>&, QJsonObject&)
{
}

template <class Record, class Source>
Record read(const Source& source)
{
    Record record{};
    std::apply([&](const auto&... spec) { (readKey(source, record, spec), ...); }, Record::keys());
    return record;
}

}  // namespace detail

// Decoding throws DecodingError naming the first key that broke its rule;
// no partial record is ever returned.
template <class Record>
Record fromRow(const Row& row)
{
    return detail::read<Record>(row);
}

template <class Record>
Record fromJson(const QJsonObject& object)
{
    return detail::read<Record>(object);
}

template <class Record>
Record fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw DecodingError(QString(), QStringLiteral("expected an object"));
    return fromJson<Record>(value.toObject());
}

template <class Record>
QJsonObject toJson(const Record& record)
{
    QJsonObject object;
    std::apply([&](const auto&... spec) { (detail::writeJsonValue(record, spec, object), ...); }, Record::keys());
    return object;
}

// The record's columns, in key-list order.
template <class Record>
QStringList columns()
{
    QStringList names;
    std::apply([&](const auto&... spec) { (detail::appendColumns(spec, names), ...); }, Record::keys());
    return names;
}

// The record's column values, in the order of `columns()`.
template <class Record>
Arguments rowValues(const Record& record)
{
    Arguments values;
    std::apply([&](const auto&... spec) { (detail::writeRowValue(record, spec, values), ...); }, Record::keys());
    return values;
}

}  // namespace Coding

// A nested record in JSON is an object coded by its own key list.
template <class T>
    requires requires { T::keys(); }
struct ValueCodec<T> {
    static T read(const FieldInput& in)
    {
        if (in.form() == Form::Row || !in.json().isObject())
            in.failExpecting("an object");
        try {
            return Coding::fromJson<T>(in.json().toObject());
        } catch (const DecodingError& error) {
            throw DecodingError(in.key() + QLatin1Char('.') + error.key(), error.reason());
        }
    }
    static QJsonValue writeJson(const T& value) { return Coding::toJson(value); }
};

}  // namespace wendril
