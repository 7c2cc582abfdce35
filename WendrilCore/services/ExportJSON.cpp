/*
 * Turns untyped values into an ordered JSON tree and writes that tree as text. from() sorts each
 * value into a kind and calls itself for the elements of containers; parse() leads back into it
 * through the parser's variants. encoded() starts write(), which walks the tree recursively and
 * hands strings and doubles to the helpers below. Arrays and objects sit behind shared pointers to
 * const, so copies of a value share their contents and cannot change them.
 */
#include "services/ExportJSON.h"

#include "platform/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace wendril {

namespace {

void writeString(const QString& text, QByteArray& out)
{
    out.append('"');
    out.append(ExportJSON::escaped(text).toUtf8());
    out.append('"');
}

// The shortest text that reads back as the same double: plain digits with
// a decimal point (whole values end in ".0") from 0.0001 up to 2^54, an
// exponent only beyond; not-finite values have no JSON form.
void writeDouble(double value, QByteArray& out)
{
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    const double magnitude = std::abs(value);
    // Zero lies below the lower limit but is still written plainly, as "0.0".
    const bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude <= 0x1p54);
    // Large enough that the result's error code needs no check: the longest plain form is a sign,
    // "0.000" and 17 digits.
    char buffer[64];
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, value, plain ? std::chars_format::fixed : std::chars_format::scientific);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    out.append(text.data(), qsizetype(text.size()));
    // to_chars writes 3.0 as "3", which would read back as an integer, so ".0" is added; "0.5" and
    // "1e+20" already show that they are floating.
    if (text.find_first_of(".e") == std::string_view::npos)
        out.append(".0");
}

void indent(QByteArray& out, int depth)
{
    out.append(QByteArray(2 * depth, ' '));
}

ExportJSON fromJsonValue(const QJsonValue& value)
{
    // toVariant keeps a parsed number's kind: qlonglong for "3", double for "3.0".
    return ExportJSON::from(value.toVariant());
}

}  // namespace

QString ExportJSON::escaped(const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        switch (code) {
        case 0x08: out.append(QLatin1String("\\b")); break;
        case 0x09: out.append(QLatin1String("\\t")); break;
        case 0x0A: out.append(QLatin1String("\\n")); break;
        case 0x0C: out.append(QLatin1String("\\f")); break;
        case 0x0D: out.append(QLatin1String("\\r")); break;
        case 0x22: out.append(QLatin1String("\\\"")); break;
        case 0x5C: out.append(QLatin1String("\\\\")); break;
        default:
            if (code < 0x20) {
                out.append(QLatin1String("\\u00"));
                out.append(QLatin1Char(hex[code >> 4]));
                out.append(QLatin1Char(hex[code & 0xF]));
            } else {
                out.append(c);
            }
        }
    }
    return out;
}

ExportJSON ExportJSON::array(Array elements)
{
    return ExportJSON(Value(std::make_shared<const Array>(std::move(elements))));
}

ExportJSON ExportJSON::object(Object fields)
{
    return ExportJSON(Value(std::make_shared<const Object>(std::move(fields))));
}

const ExportJSON::Array* ExportJSON::asArray() const
{
    const auto* array = std::get_if<std::shared_ptr<const Array>>(&value_);
    return array ? array->get() : nullptr;
}

const ExportJSON::Object* ExportJSON::asObject() const
{
    const auto* object = std::get_if<std::shared_ptr<const Object>>(&value_);
    return object ? object->get() : nullptr;
}

std::optional<ExportJSON> ExportJSON::parse(const QByteArray& json)
{
    // Wrapped in an array, a bare fragment parses too; one element exactly
    // keeps "1, 2" from passing.
    const QByteArray text = QString::fromUtf8(json).toUtf8();
    // The UTF-8 round trip has replaced malformed bytes with U+FFFD, so they do not by themselves
    // make the parse fail. Empty input becomes "[]", whose size of 0 is rejected below.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return fromJsonValue(document.array().at(0));
}

ExportJSON ExportJSON::from(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return null();
    // Values accepted here never reach the switch, which is why it has no integer cases.
    if (const std::optional<qint64> whole = PreferenceStore::asInteger(value))
        return integer(*whole);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return boolean(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return real(value.toDouble());
    case QMetaType::QString:
        return string(value.toString());
    case QMetaType::QDateTime:
        return string(isoString(value.toDateTime()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // The content decides, not a declared type: the bytes 12 become the integer 12, while abc
        // does not parse and becomes the string "YWJj".
        if (std::optional<ExportJSON> parsed = parse(bytes))
            return *parsed;
        return string(QString::fromLatin1(bytes.toBase64()));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        Array elements;
        for (const QVariant& element : value.toList())
            elements.push_back(from(element));
        return array(std::move(elements));
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = value.toMap();
        QStringList keys = map.keys();
        // Sorted by UTF-16 code unit, independent of locale, so "B" comes before "a" and a hash's
        // arbitrary order never reaches the file.
        std::sort(keys.begin(), keys.end());
        Object fields;
        for (const QString& key : keys)
            fields.push_back({key, from(map.value(key))});
        return object(std::move(fields));
    }
    case QMetaType::QJsonValue:
        return fromJsonValue(value.toJsonValue());
    // Goes round again as a variant map, so these objects get sorted keys too.
    case QMetaType::QJsonObject:
        return from(QVariant(value.toJsonObject().toVariantMap()));
    case QMetaType::QJsonArray:
        return from(QVariant(value.toJsonArray().toVariantList()));
    default:
        return string(value.toString());
    }
}

// The conversion has to come before formatting because the Z is only quoted text in the pattern:
// 10:15 at +01:00 must first become 09:15, or the local time would be labelled as UTC.
QString ExportJSON::isoString(const QDateTime& moment)
{
    return moment.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QByteArray ExportJSON::encoded() const
{
    QByteArray out;
    out.reserve(65536);
    write(out);
    // Added here and not in write(), which also runs for every nested value.
    out.append('\n');
    return out;
}

// The opening bracket goes where the caller stopped, so `depth` indents only the lines that
// follow: children at depth + 1, the closing bracket at depth. An array holding 1, written at
// depth 0, gives "[", then "1" after two spaces, then "]" at the margin.
void ExportJSON::write(QByteArray& out, int depth) const
{
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                out.append("null");
            } else if constexpr (std::is_same_v<T, bool>) {
                out.append(value ? "true" : "false");
            } else if constexpr (std::is_same_v<T, qint64>) {
                out.append(QByteArray::number(value));
            } else if constexpr (std::is_same_v<T, double>) {
                writeDouble(value, out);
            } else if constexpr (std::is_same_v<T, QString>) {
                writeString(value, out);
            } else if constexpr (std::is_same_v<T, std::shared_ptr<const Array>>) {
                // Without this case an empty array would be spread over two lines; the return
                // leaves only the visitor.
                if (value->empty()) {
                    out.append("[]");
                    return;
                }
                out.append('[');
                for (size_t i = 0; i < value->size(); ++i) {
                    if (i > 0)
                        out.append(',');
                    out.append('\n');
                    indent(out, depth + 1);
                    (*value)[i].write(out, depth + 1);
                }
                out.append('\n');
                indent(out, depth);
                // The last branch takes whatever is not named above, which is now just the object;
                // a new alternative in Value needs its own branch before it.
                out.append(']');
            } else {
                if (value->empty()) {
                    out.append("{}");
                    return;
                }
                out.append('{');
                for (size_t i = 0; i < value->size(); ++i) {
                    if (i > 0)
                        out.append(',');
                    out.append('\n');
                    indent(out, depth + 1);
                    writeString((*value)[i].key, out);
                    out.append(": ");
                    (*value)[i].value.write(out, depth + 1);
                }
                out.append('\n');
                indent(out, depth);
                out.append('}');
            }
        },
        value_);
}

bool operator==(const ExportJSON& a, const ExportJSON& b)
{
    // Kinds must match first, so integer 3 and real 3.0 differ. It also guarantees that the
    // pointers taken from `b` below are not null.
    if (a.value_.index() != b.value_.index())
        return false;
    // Containers are compared by content because the variant's own comparison would compare the
    // shared pointers' addresses, making two equal arrays built separately differ. Objects compare
    // as lists, so the same fields in another order are not equal.
    if (const ExportJSON::Array* left = a.asArray())
        return *left == *b.asArray();
    if (const ExportJSON::Object* left = a.asObject())
        return *left == *b.asObject();
    return a.value_ == b.value_;
}

}  // namespace wendril
