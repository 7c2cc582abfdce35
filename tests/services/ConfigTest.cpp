/*
 * Runs a table of addresses through Config::resolveBaseURL() and checks which wins: the runtime
 * value if usable, then the built one, then the setting's own fallback.
 */
#include "services/Config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendril {
namespace {

TEST(Config, EachOutsideAddressTakesTheFirstUsableSetting)
{
    struct Case {
        const Config::AddressSetting* address;
        // Unset and empty are different inputs, but both must fall through to the next setting.
        std::optional<QString> runtime;
        QString built;
        QString expected;
    };
    const Config::AddressSetting* backend = &Config::backendAddress;
    const Config::AddressSetting* model = &Config::modelAddress;
    const QString fallback = QString::fromLatin1(Config::defaultBaseURL);
    const QString modelFallback = QStringLiteral("https://api.anthropic.com");
    const std::vector<Case> cases = {
        {backend, std::nullopt, {}, fallback},
        {backend, QStringLiteral(""), {}, fallback},
        {backend, QStringLiteral("   "), QStringLiteral("https://built.example"), QStringLiteral("https://built.example")},
        {backend, QStringLiteral("https://run.example/base"), QStringLiteral("https://built.example"),
            QStringLiteral("https://run.example/base")},
        {backend, QStringLiteral("http://127.0.0.1:8123"), {}, QStringLiteral("http://127.0.0.1:8123")},
        {backend, QStringLiteral("http://localhost:8123"), {}, fallback},
        {backend, QStringLiteral("http://run.example"), QStringLiteral("https://built.example"),
            QStringLiteral("https://built.example")},
        {backend, QStringLiteral("ftp://run.example"), {}, fallback},
        {backend, QStringLiteral("not a url at all"), {}, fallback},
        {backend, QStringLiteral("https://"), {}, fallback},
        {backend, std::nullopt, QStringLiteral("http://10.0.0.2"), fallback},
        // The model API: the same rule, its own fallback.
        {model, std::nullopt, {}, modelFallback},
        {model, QStringLiteral("http://127.0.0.1:9011"), {}, QStringLiteral("http://127.0.0.1:9011")},
        {model, QStringLiteral("https://models.example/v"), {}, QStringLiteral("https://models.example/v")},
        {model, QStringLiteral("http://models.example"), {}, modelFallback},
        {model, QStringLiteral("http://localhost:9011"), {}, modelFallback},
        {model, QStringLiteral(" "), {}, modelFallback},
    };
    for (const Case& c : cases) {
        // All rows share one EXPECT, so the trace is what names the failing row.
        SCOPED_TRACE(std::string(c.address->runtimeName) + "=" + c.runtime.value_or(QStringLiteral("(unset)")).toStdString()
            + " / " + c.built.toStdString());
        EXPECT_EQ(Config::resolveBaseURL(*c.address, c.runtime, c.built), QUrl(c.expected));
    }
}

}  // namespace
}  // namespace wendril
