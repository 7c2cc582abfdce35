/*
 * Maps a provider id to a symbol name and sets up the view that shows it. The symbol and the
 * accessible name come from the same lookup, so an id it does not know gets the link symbol and an
 * empty name.
 */
#include "design/IntegrationIcons.h"

#include "models/IntegrationProvider.h"

namespace wendril::design {

QString IntegrationIcon::symbol(const std::optional<QString>& slug)
{
    const std::optional<IntegrationProvider> provider =
        slug ? IntegrationProviders::fromRawValue(*slug) : std::nullopt;
    if (!provider)
        return QStringLiteral("link");
    // There is no default case, so a compiler that checks switches over enums can point out a
    // provider added without a symbol.
    switch (*provider) {
    case IntegrationProvider::Todoist: return QStringLiteral("TodoistGlyph");
    case IntegrationProvider::TickTick: return QStringLiteral("TickTickLogo");
    case IntegrationProvider::Linear: return QStringLiteral("LinearLogo");
    case IntegrationProvider::Trello: return QStringLiteral("TrelloLogo");
    case IntegrationProvider::Things: return QStringLiteral("ThingsGlyph");
    case IntegrationProvider::GoogleCalendar: return QStringLiteral("GoogleCalendarLogo");
    }
    return QStringLiteral("link");
}

// Without a `color`, the fallback reads the palette each time it is called, so it gives the text
// colour of that moment.
IntegrationIconView::IntegrationIconView(
    const std::optional<QString>& slug, int size, ColorFn color, QWidget* parent)
    : SymbolView(IntegrationIcon::symbol(slug), size,
          color ? std::move(color) : ColorFn([this] { return palette().color(QPalette::WindowText); }), parent)
{
    const std::optional<IntegrationProvider> provider =
        slug ? IntegrationProviders::fromRawValue(*slug) : std::nullopt;
    setAccessibleName(provider ? IntegrationProviders::displayName(*provider) : QString());
}

}  // namespace wendril::design
