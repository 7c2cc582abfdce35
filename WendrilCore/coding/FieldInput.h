#pragma once

#include "coding/DecodingError.h"
#include "sql/Row.h"
#include "sql/SqlValue.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace wendril {

// Where a record is read from or written to: a database row or a backend
// JSON object. Most fields look the same in both; timestamps, booleans and
// nested JSON differ.
enum class Form { Row, Json };

// One key of the object being decoded, as a codec sees it: missing, null, or
// a value of the row or of the JSON object.
class FieldInput {
public:
    static FieldInput ofRow(const Row& row, const QString& key);
    static FieldInput ofJson(const QJsonObject& object, const QString& key);
    // A JSON value on its own (an array element, a whole reply).
    static FieldInput ofJsonValue(const QJsonValue& value, const QString& key);

    Form form() const { return form_; }
    const QString& key() const { return key_; }
    bool isMissing() const { return missing_; }
    bool isNull() const;
    bool hasValue() const { return !isMissing() && !isNull(); }

    const SqlValue& sql() const { return sql_; }
    const QJsonValue& json() const { return json_; }

    // The kind of the value, for messages: "text", "a number", ...
    QString describe() const;

    [[noreturn]] void fail(const QString& reason) const;
    [[noreturn]] void failExpecting(const char* expected) const;
    // Fails unless a value is there (a required key).
    void requireValue() const;

private:
    Form form_ = Form::Json;
    QString key_;
    bool missing_ = true;
    SqlValue sql_;
    QJsonValue json_;
};

}  // namespace wendril
