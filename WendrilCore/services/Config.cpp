#include "services/Config.h"

#include "diagnostics/Logging.h"
#include "services/BuildSettings.h"

namespace wendril {

namespace {

std::optional<QUrl> usable(const QString& text, const char* source)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const bool secure = url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    const bool local = url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
    if (url.isValid() && (secure || local))
        return url;
    qCWarning(logAuth).noquote() << source
                                 << "is not an https address (or http to 127.0.0.1); the next setting is used";
    return std::nullopt;
}

}  // namespace

QUrl Config::resolveBaseURL(const std::optional<QString>& runtime, const QString& built)
{
    if (runtime) {
        if (auto url = usable(*runtime, "API_BASE_URL"))
            return *url;
    }
    if (auto url = usable(built, "The build's WENDRIL_API_BASE_URL"))
        return *url;
    return QUrl(QString::fromLatin1(defaultBaseURL));
}

QUrl Config::baseURL()
{
    static const QUrl url = resolveBaseURL(
        qEnvironmentVariableIsSet("API_BASE_URL") ? std::optional(qEnvironmentVariable("API_BASE_URL")) : std::nullopt,
        BuildSettings::apiBaseUrl());
    return url;
}

}  // namespace wendril
