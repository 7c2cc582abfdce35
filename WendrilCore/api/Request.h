#pragma once

#include "api/ApiCoders.h"
#include "coding/KeyList.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <exception>
#include <optional>
#include <type_traits>

namespace wendril {

// One query item; an item without a value is written as its name alone.
struct QueryItem {
    QString name;
    std::optional<QString> value;

    friend bool operator==(const QueryItem&, const QueryItem&) = default;
};

using HeaderMap = QMap<QString, QString>;

// What the client needs of a call, whatever its reply type.
struct RequestParts {
    QString method;
    // Appended to the base URL, e.g. "/api/v1/tasks". Segments built from ids
    // go through ApiPath::segment.
    QString path;
    // Absent: the URL has no query at all.
    std::optional<QList<QueryItem>> queryItems;
    // The body, already encoded as JSON.
    std::optional<QByteArray> bodyData;
    // Extra header fields, applied last (they replace the client's own).
    std::optional<HeaderMap> headers;
    // (The reply type is Request's type parameter.)
    // Seconds without progress before the call fails; absent: 30.
    std::optional<double> timeout;
    // True: the call never reads or writes the response cache.
    bool bypassesURLCache = false;

    friend bool operator==(const RequestParts&, const RequestParts&) = default;
};

namespace detail {

template <class T>
concept HasKeyList = requires { T::keys(); };

}  // namespace detail

// One REST call whose reply decodes to `Response` (a type with
// `static Response fromJson(const QJsonValue&)`, or EmptyResponse).
template <class Response>
struct Request : RequestParts {
    using ResponseType = Response;

    // A call whose body is a JSON object, serialized compactly as given.
    static Request json(QString method, QString path, std::optional<QList<QueryItem>> queryItems = std::nullopt,
        std::optional<HeaderMap> headers = std::nullopt, std::optional<QJsonObject> jsonBody = std::nullopt)
    {
        Request request;
        request.method = std::move(method);
        request.path = std::move(path);
        request.queryItems = std::move(queryItems);
        request.headers = std::move(headers);
        if (jsonBody)
            request.bodyData = ApiCoders::encodeBody(*jsonBody);
        return request;
    }

    // A call whose body is a record: its key list's JSON (or its own
    // toJson()). An absent record, or one that fails to encode, sends no body.
    template <class Body>
    static Request encoding(QString method, QString path, std::optional<QList<QueryItem>> queryItems,
        std::optional<HeaderMap> headers, const std::optional<Body>& body)
    {
        Request request = json(std::move(method), std::move(path), std::move(queryItems), std::move(headers));
        if (!body)
            return request;
        try {
            QJsonValue value;
            if constexpr (detail::HasKeyList<Body>)
                value = Coding::toJson(*body);
            else
                value = QJsonValue(body->toJson());
            if (value.isObject())
                request.bodyData = ApiCoders::encodeBody(value.toObject());
            else if (value.isArray())
                request.bodyData = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        } catch (const std::exception&) {
            // Left without a body, as a body that cannot be encoded is.
        }
        return request;
    }

    Request notCached() const
    {
        Request copy = *this;
        copy.bypassesURLCache = true;
        return copy;
    }

    Request timingOut(double seconds) const
    {
        Request copy = *this;
        copy.timeout = seconds;
        return copy;
    }
};

}  // namespace wendril
