/*
 * Captures what a row or JSON object holds under one key and words the errors about it. The
 * factories set the form, which decides whether the SQL or the JSON member is meaningful, and keep
 * missing apart from null. Codecs then read that member, and their failures all end in one throw
 * that carries the key.
 */
#include "coding/FieldInput.h"

namespace wendril {

FieldInput FieldInput::ofRow(const Row& row, const QString& key)
{
    FieldInput input;
    input.form_ = Form::Row;
    input.key_ = key;
    const SqlValue* value = row.find(key);
    // A column the row lacks is missing; a column holding NULL is present and null.
    input.missing_ = !value;
    if (value)
        input.sql_ = *value;
    return input;
}

FieldInput FieldInput::ofJson(const QJsonObject& object, const QString& key)
{
    FieldInput input;
    input.form_ = Form::Json;
    input.key_ = key;
    const auto found = object.constFind(key);
    input.missing_ = found == object.constEnd();
    if (!input.missing_)
        input.json_ = *found;
    return input;
}

FieldInput FieldInput::ofJsonValue(const QJsonValue& value, const QString& key)
{
    FieldInput input;
    input.form_ = Form::Json;
    input.key_ = key;
    // Undefined is Qt's mark for no value, so it counts as missing, while a JSON null stays a
    // present null.
    input.missing_ = value.isUndefined();
    input.json_ = value;
    return input;
}

// Missing and null exclude each other, so a caller that wants a usable value has to rule out both.
bool FieldInput::isNull() const
{
    if (missing_)
        return false;
    return form_ == Form::Row ? sql_.isNull() : json_.isNull();
}

QString FieldInput::describe() const
{
    // Tested first because the default-constructed JSON member is null and would be described as
    // such.
    if (missing_)
        return QStringLiteral("nothing");
    if (form_ == Form::Row) {
        switch (sql_.type()) {
        case SqlValue::Type::Null: return QStringLiteral("NULL");
        case SqlValue::Type::Integer: return QStringLiteral("an integer");
        case SqlValue::Type::Double: return QStringLiteral("a real number");
        case SqlValue::Type::Text: return QStringLiteral("text");
        case SqlValue::Type::Blob: return QStringLiteral("a blob");
        }
    }
    switch (json_.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    // Qt has one type for JSON numbers, so 3 and 3.5 are both "a number" here, unlike in rows.
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    }
    return {};
}

void FieldInput::fail(const QString& reason) const
{
    throw DecodingError(key_, reason);
}

void FieldInput::failExpecting(const char* expected) const
{
    // A JSON 5 where text is wanted gives "expected text, found a number".
    fail(QStringLiteral("expected %1, found %2").arg(QString::fromLatin1(expected), describe()));
}

void FieldInput::requireValue() const
{
    if (missing_)
        fail(QStringLiteral("required key is missing"));
    if (isNull())
        fail(QStringLiteral("required key is null"));
}

}  // namespace wendril
