/*
 * Builds the error values of backend calls, tests caught exceptions for two of their kinds and
 * turns an error into the sentence for the user. The factories set the kind first and then the one
 * detail that belongs to it, so the other details keep their defaults. errorDescription() later
 * picks its text by that kind. message() stands apart: it works on the text of a body and touches
 * no error object.
 */
#include "api/APIError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace wendril {

bool APIError::isNotFound(const std::exception_ptr& error)
{
    try {
        // Rethrowing is the way to look inside an exception_ptr. It must hold an exception, since
        // rethrowing a null one is undefined. Another type, or another kind of APIError, gives
        // false.
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        return apiError.kind() == Kind::NotFound;
    } catch (...) {
        return false;
    }
}

bool APIError::isNoBackend(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError& apiError) {
        return apiError.kind() == Kind::NoBackend;
    } catch (...) {
        return false;
    }
}

APIError APIError::unprocessable(const QByteArray& body)
{
    // Stateless makes a sequence cut off at the end of the body count as an error, instead of
    // being held back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString does the decoding, so hasError() has its answer only after this
    // line.
    const QString text = decoder.decode(body);
    return unprocessable(decoder.hasError() ? unprocessableFallbackBody : text);
}

APIError APIError::serverError(int status)
{
    APIError error(Kind::ServerError);
    error.status_ = status;
    return error;
}

APIError APIError::networkError(const TransportError& transport)
{
    APIError error(Kind::NetworkError);
    error.transport_ = transport;
    return error;
}

APIError APIError::decodingError(const DecodingError& decoding)
{
    APIError error(Kind::DecodingError);
    error.decoding_ = decoding;
    return error;
}

QString APIError::errorDescription() const
{
    switch (kind_) {
    case Kind::Unprocessable:
        return unprocessablePrefix + body_;
    case Kind::ServerError:
        return QStringLiteral("The server returned an error (%1).").arg(status_);
    case Kind::NetworkError:
        return networkErrorPrefix + (transport_ ? transport_->description : QString());
    case Kind::DecodingError:
        return decodingErrorText;
    case Kind::Unauthorized:
        return unauthorizedText;
    case Kind::NotFound:
        return notFoundText;
    case Kind::NoToken:
        return noTokenText;
    case Kind::NoBackend:
        return noBackendText;
    }
    return {};
}

std::optional<QString> APIError::message(const QString& body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto nonEmptyString = [](const QJsonValue& value) -> std::optional<QString> {
        if (value.isString() && !value.toString().isEmpty())
            return value.toString();
        return std::nullopt;
    };
    if (auto text = nonEmptyString(object.value(QLatin1String("message"))))
        return text;
    // Reached when the top-level "message" is missing, empty or no string. Only the first entry
    // counts: {"message":"","errors":[{"detail":"Too long"}]} gives "Too long".
    const QJsonValue errors = object.value(QLatin1String("errors"));
    if (errors.isArray() && !errors.toArray().isEmpty() && errors.toArray().first().isObject()) {
        const QJsonObject first = errors.toArray().first().toObject();
        // A string "message" is the answer even when empty; "detail" only
        // stands in when "message" is not a string at all.
        const QJsonValue found = first.value(QLatin1String("message")).isString() ? first.value(QLatin1String("message"))
                                                                                  : first.value(QLatin1String("detail"));
        if (auto text = nonEmptyString(found))
            return text;
    }
    // Also the last resort when the first entry of "errors" had an empty text:
    // {"errors":[{"message":""}],"error":"Busy"} gives "Busy".
    return nonEmptyString(object.value(QLatin1String("error")));
}

}  // namespace wendril
