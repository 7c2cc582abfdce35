#pragma once

#include <QString>

#include <functional>

namespace wendril {

// The Things bridge's way into the application's log. Both handlers do
// nothing until the application sets them; they may be called from any
// thread. Every line of the bridge begins with the name of its type
// ("ThingsBridge: ").
namespace AppLoggerProxy {

using Handler = std::function<void(const QString&)>;

void setWarnHandler(Handler handler);
void setInfoHandler(Handler handler);

void warn(const QString& text);
void info(const QString& text);

}  // namespace AppLoggerProxy

}  // namespace wendril
