#pragma once

#include <QString>

#include <stdexcept>

namespace wendril {

// A record could not be read from a row or a JSON object: the key that broke
// its rule and why.
class DecodingError : public std::runtime_error {
public:
    DecodingError(const QString& key, const QString& reason)
        : std::runtime_error(QStringLiteral("%1: %2").arg(key.isEmpty() ? QStringLiteral("value") : key, reason).toStdString()),
          key_(key), reason_(reason)
    {
    }

    const QString& key() const { return key_; }
    const QString& reason() const { return reason_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    QString key_;
    QString reason_;
};

}  // namespace wendril
