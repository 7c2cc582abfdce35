/*
 * Maps each provider to its slug, display name, legacy number and write-back support, and decodes
 * integration types from rows or JSON. The switches hold the data, and the reverse lookups walk
 * allCases and ask them, so a new provider needs an entry in both. Two readers differ in
 * strictness: the ValueCodec fails on an unknown slug, while decodeIntegrationTypeSlug keeps
 * unknown text and gives absent for what it cannot use.
 */
#include "models/IntegrationProvider.h"

namespace wendril {

namespace IntegrationProviders {

QString rawValue(IntegrationProvider provider)
{
    switch (provider) {
    case IntegrationProvider::Todoist: return QStringLiteral("todoist");
    case IntegrationProvider::TickTick: return QStringLiteral("ticktick");
    case IntegrationProvider::Linear: return QStringLiteral("linear");
    case IntegrationProvider::Trello: return QStringLiteral("trello");
    case IntegrationProvider::Things: return QStringLiteral("things");
    case IntegrationProvider::GoogleCalendar: return QStringLiteral("google_calendar");
    }
    // Reached only by a value that is none of the enumerators; a new enumerator without a case
    // would also end up here.
    return {};
}

QString displayName(IntegrationProvider provider)
{
    switch (provider) {
    case IntegrationProvider::Todoist: return QStringLiteral("Todoist");
    case IntegrationProvider::TickTick: return QStringLiteral("TickTick");
    case IntegrationProvider::Linear: return QStringLiteral("Linear");
    case IntegrationProvider::Trello: return QStringLiteral("Trello");
    case IntegrationProvider::Things: return QStringLiteral("Things 3");
    case IntegrationProvider::GoogleCalendar: return QStringLiteral("Google Calendar");
    }
    return {};
}

std::optional<IntegrationProvider> fromRawValue(const QString& raw)
{
    for (IntegrationProvider provider : allCases) {
        if (rawValue(provider) == raw)
            return provider;
    }
    return std::nullopt;
}

std::optional<IntegrationProvider> fromLegacyInt(qint64 code)
{
    for (IntegrationProvider provider : allCases) {
        // An empty optional never equals a number, so a provider without a legacy code cannot
        // match. Code 2 stops at Linear; code 5 matches none.
        if (legacyInt(provider) == code)
            return provider;
    }
    return std::nullopt;
}

std::optional<int> legacyInt(IntegrationProvider provider)
{
    switch (provider) {
    case IntegrationProvider::Todoist: return 0;
    case IntegrationProvider::TickTick: return 1;
    case IntegrationProvider::Linear: return 2;
    case IntegrationProvider::Trello: return 3;
    case IntegrationProvider::Things: return 4;
    case IntegrationProvider::GoogleCalendar: return std::nullopt;
    }
    return std::nullopt;
}

bool supportsWriteBack(IntegrationProvider provider)
{
    switch (provider) {
    case IntegrationProvider::Todoist:
    case IntegrationProvider::TickTick:
    case IntegrationProvider::Linear: return true;
    case IntegrationProvider::Trello:
    case IntegrationProvider::Things:
    case IntegrationProvider::GoogleCalendar: return false;
    }
    return false;
}

}  // namespace IntegrationProviders

IntegrationProvider ValueCodec<IntegrationProvider>::read(const FieldInput& in)
{
    const QString raw = Kinds::text(in);
    if (std::optional<IntegrationProvider> provider = IntegrationProviders::fromRawValue(raw))
        return *provider;
    // No return follows, so fail must not come back to this function.
    in.fail(QStringLiteral("unknown integration provider \"%1\"").arg(raw));
}

namespace {

std::optional<QString> slugOfLegacyCode(qint64 code)
{
    if (std::optional<IntegrationProvider> provider = IntegrationProviders::fromLegacyInt(code))
        return IntegrationProviders::rawValue(*provider);
    return std::nullopt;
}

bool holdsText(const FieldInput& in)
{
    // The form is checked first because it decides whether the value is held as SQL or as JSON.
    return in.form() == Form::Row ? in.sql().type() == SqlValue::Type::Text : in.json().isString();
}

bool holdsNumber(const FieldInput& in)
{
    if (in.form() == Form::Json)
        return in.json().isDouble();
    return in.sql().type() == SqlValue::Type::Integer || in.sql().type() == SqlValue::Type::Double;
}

}  // namespace

std::optional<QString> decodeIntegrationTypeSlug(const FieldInput& in)
{
    if (!in.hasValue())
        return std::nullopt;
    if (holdsText(in)) {
        // Text is tested for a number before it is taken as a slug: "004" becomes 4 and gives
        // "things", "7" gives absent rather than "7", and "asana" is returned unchanged.
        const QString text = Kinds::text(in);
        // A code written as text ("2", "+4", "004") is still a legacy code.
        if (std::optional<qint64> code = Kinds::decimalInteger(text))
            return slugOfLegacyCode(*code);
        return text;
    }
    // Other kinds, such as a JSON boolean, array or object, stop here, so Kinds::integer below
    // sees numbers only.
    if (!holdsNumber(in))
        return std::nullopt;
    // The number may still be no whole code: 2.5 throws and is turned into absent, which keeps
    // this function from failing the whole record.
    try {
        return slugOfLegacyCode(Kinds::integer(in));
    } catch (const DecodingError&) {
        return std::nullopt;  // a fraction or out of range: no code
    }
}

std::optional<QString> decodeIntegrationTypeSlug(const QJsonObject& object, const QString& key)
{
    return decodeIntegrationTypeSlug(FieldInput::ofJson(object, key));
}

}  // namespace wendril
