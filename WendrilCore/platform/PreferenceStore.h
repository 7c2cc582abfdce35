#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace wendril {

// The user's preferences: a flat map of keys to values that keep their type
// (a stored Bool reads back as a Bool, a string as a string). The application
// and wendril-mcp read the same store.
//
// Supported value types: bool, integers that fit in qint64 (read back as
// qint64), double, QString, QStringList and QByteArray (a data value, such
// as the bytes of a JSON text). Anything else is refused by `setValue`.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    // The stored value, or an invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    // Stores the value; returns false, storing nothing, for an unsupported
    // type or when the store cannot be written (the reason is logged).
    virtual bool setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    bool contains(const QString& key) const { return value(key).isValid(); }

    // Typed reads: absent when the key is missing or holds another type.
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;  // integers count too
    std::optional<QStringList> stringList(const QString& key) const;

    // The same readings of a value already read, for a caller that asks
    // one key several ways (a file store looks at its file at every read).
    static std::optional<qint64> asInteger(const QVariant& value);
    static std::optional<double> asNumber(const QVariant& value);

    // True for the value types listed above.
    static bool isSupported(const QVariant& value);
};

}  // namespace wendril
