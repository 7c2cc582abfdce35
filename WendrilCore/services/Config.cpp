/*
 * Decides which address each outside service is reached at. usable() judges the run-time and build
 * settings in turn, and static locals keep the outcome, so a variable changed after the first call
 * has no effect.
 */
#include "services/Config.h"

#include "diagnostics/Logging.h"
#include "services/BuildSettings.h"

namespace wendril {

namespace {

std::optional<QUrl> usable(const QString& text, const QString& source)
{
    // Blank text counts as unset and passes without a warning; refused text is logged by its
    // setting's name, without the value.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const bool secure = url.scheme() == QLatin1String("https") && !url.host().isEmpty();
    // Any port is accepted, but the host must be these digits: "localhost" is refused.
    const bool local = url.scheme() == QLatin1String("http") && url.host() == QLatin1String("127.0.0.1");
    if (url.isValid() && (secure || local))
        return url;
    qCWarning(logAuth).noquote() << source
                                 << "is not an https address (or http to 127.0.0.1); the next setting is used";
    return std::nullopt;
}

std::optional<QString> runtimeSetting(const char* name)
{
    return qEnvironmentVariableIsSet(name) ? std::optional(qEnvironmentVariable(name)) : std::nullopt;
}

}  // namespace

QUrl Config::resolveBaseURL(const AddressSetting& address, const std::optional<QString>& runtime, const QString& built)
{
    if (runtime) {
        if (auto url = usable(*runtime, QString::fromLatin1(address.runtimeName)))
            return *url;
    }
    if (auto url = usable(built, QStringLiteral("The build's %1").arg(QString::fromLatin1(address.builtName))))
        return *url;
    // The fallback is not checked, so it must itself be a usable address.
    return QUrl(QString::fromLatin1(address.fallback));
}

QUrl Config::baseURL()
{
    static const QUrl url
        = resolveBaseURL(backendAddress, runtimeSetting(backendAddress.runtimeName), BuildSettings::apiBaseUrl());
    return url;
}

QUrl Config::modelBaseURL()
{
    static const QUrl url = resolveBaseURL(modelAddress, runtimeSetting(modelAddress.runtimeName), {});
    return url;
}

}  // namespace wendril
