#pragma once

// The data export's own JSON value and writer: object members keep the order
// in which they were added, and every byte of the text (indentation, escapes,
// number and date forms) is fixed here, so an export reads the same whatever
// library version wrote it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

class ExportJSON {
public:
    struct Field;
    using Array = std::vector<ExportJSON>;
    using Object = std::vector<Field>;

    ExportJSON() = default;  // null
    static ExportJSON null() { return {}; }
    static ExportJSON boolean(bool value) { return ExportJSON(Value(value)); }
    static ExportJSON integer(qint64 value) { return ExportJSON(Value(value)); }
    static ExportJSON real(double value) { return ExportJSON(Value(value)); }
    static ExportJSON string(const QString& value) { return ExportJSON(Value(value)); }
    static ExportJSON array(Array elements);
    static ExportJSON object(Object fields);

    // An untyped value as the preference store or a JSON parser hands it
    // out: numbers keep their integer or floating kind, dates become their
    // ISO text, bytes holding JSON become that JSON (else Base64), maps
    // become objects with sorted keys. Never fails.
    static ExportJSON from(const QVariant& value);
    // JSON text, top-level fragments (a bare number, string, true, false,
    // null) included; none when it does not parse.
    static std::optional<ExportJSON> parse(const QByteArray& json);

    // The inside of a JSON string for `text`, without the quotes: the quote,
    // the backslash and every control character (U+0000 to U+001F) escaped,
    // all else as it is. Every JSON text written by hand escapes with it.
    static QString escaped(const QString& text);

    // "2026-03-04T09:15:02.123Z": UTC with milliseconds.
    static QString isoString(const QDateTime& moment);

    bool isNull() const { return std::holds_alternative<std::monostate>(value_); }
    const Array* asArray() const;
    const Object* asObject() const;

    // The value's text, two spaces of indentation a level, then one line feed.
    QByteArray encoded() const;
    // Appends the value's text at `depth` (no line feed after it).
    void write(QByteArray& out, int depth = 0) const;

    friend bool operator==(const ExportJSON& a, const ExportJSON& b);

private:
    using Value = std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const Array>,
        std::shared_ptr<const Object>>;
    explicit ExportJSON(Value value) : value_(std::move(value)) {}

    Value value_;
};

struct ExportJSON::Field {
    QString key;
    ExportJSON value;
    friend bool operator==(const Field&, const Field&) = default;
};

}  // namespace wendril
