#include "design/DesignPlatform.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QWidget>

namespace wendril::design {

namespace ColorSchemes {

std::optional<ColorScheme> fromPortalValue(uint value)
{
    switch (value) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return std::nullopt;
    }
}

ColorScheme fromPalette(const QPalette& palette)
{
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window < text ? ColorScheme::Dark : ColorScheme::Light;
}

std::optional<ColorScheme> fromPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Settings"),
        QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The value arrives as a variant, sometimes wrapped in a second one.
    QVariant value = reply.arguments().constFirst();
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint number = value.toUInt(&ok);
    return ok ? fromPortalValue(number) : std::nullopt;
}

ColorScheme system()
{
    if (const std::optional<ColorScheme> portal = fromPortal())
        return *portal;
    return fromPalette(QApplication::palette());
}

}  // namespace ColorSchemes

bool MotionSetting::reducesMotion() const
{
    if (qEnvironmentVariableIntValue(environmentVariable) == 1)
        return true;
    return preferences_ && preferences_->boolean(key).value_or(false);
}

void announce(QWidget* source, const QString& text)
{
    if (!source || text.isEmpty() || !QAccessible::isActive())
        return;
    // Qt 6.4 has no announcement event: an alert whose object names the
    // text is what screen readers read out.
    const QString previous = source->accessibleDescription();
    source->setAccessibleDescription(text);
    QAccessibleEvent event(source, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    source->setAccessibleDescription(previous);
}

}  // namespace wendril::design
