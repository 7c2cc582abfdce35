#pragma once

#include "coding/DecodingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace wendril::ApiCoders {

// The shared wire coders. Wire records declare their snake_case keys in their
// key lists (coding/KeyList.h), whose date codec reads and writes the same
// forms as the functions here; these serve hand-written replies and bodies.

inline const QString cannotDecodeDatePrefix = QStringLiteral("Cannot decode date: ");

// An ISO 8601 internet date-time with or without fractional seconds, Z or an
// offset. Anything else (a bare day, a number) throws DecodingError whose
// reason is "Cannot decode date: " followed by the text.
QDateTime decodeDate(const QJsonValue& value, const QString& key = {});

// UTC without fractional seconds: "2025-03-01T09:30:00Z".
QString encodeDate(const QDateTime& moment);

// A member name as a wire key: "dueAt" -> "due_at", "userID" -> "user_id";
// keys already in snake_case stay as they are.
QString snakeCaseKey(const QString& name);

// A JSON body as the compact bytes a request carries.
QByteArray encodeBody(const QJsonObject& body);

// A reply body as one JSON value of any kind; throws DecodingError when the
// bytes are not exactly one well-formed JSON value (an empty body is not).
QJsonValue parseBody(const QByteArray& body);

}  // namespace wendril::ApiCoders
