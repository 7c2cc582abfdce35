#include "design/IntegrationIcons.h"

#include "design/Symbols.h"
#include "models/IntegrationProvider.h"

#include <QPainter>

namespace wendril::design {

QString IntegrationIcon::symbol(const std::optional<QString>& slug)
{
    const std::optional<IntegrationProvider> provider =
        slug ? IntegrationProviders::fromRawValue(*slug) : std::nullopt;
    if (!provider)
        return QStringLiteral("link");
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

IntegrationIconView::IntegrationIconView(
    const std::optional<QString>& slug, int size, std::function<QColor()> color, QWidget* parent)
    : QWidget(parent)
    , symbol_(IntegrationIcon::symbol(slug))
    , size_(size)
    , color_(std::move(color))
{
    setFixedSize(size, size);
    const std::optional<IntegrationProvider> provider =
        slug ? IntegrationProviders::fromRawValue(*slug) : std::nullopt;
    setAccessibleName(provider ? IntegrationProviders::displayName(*provider) : QString());
}

void IntegrationIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Symbols::paint(painter, rect(), symbol_, color_ ? color_() : palette().color(QPalette::WindowText), size_);
}

}  // namespace wendril::design
