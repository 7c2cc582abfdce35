/*
 * Passes the bridge's warnings and notices to two replaceable handlers, kept in function-local
 * statics behind one mutex; text that arrives while its handler is unset is dropped.
 */
#include "things/AppLoggerProxy.h"

#include <mutex>

namespace wendril::AppLoggerProxy {

namespace {

std::mutex& handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

Handler& warnHandler()
{
    static Handler handler;
    return handler;
}

Handler& infoHandler()
{
    static Handler handler;
    return handler;
}

void pass(Handler& slot, const QString& text)
{
    Handler handler;
    {
        // Only the copy is made under the lock. The handler runs after its release, so it may log
        // or set handlers itself without deadlock.
        std::lock_guard lock(handlerMutex());
        handler = slot;
    }
    if (handler)
        handler(text);
}

}  // namespace

void setWarnHandler(Handler handler)
{
    std::lock_guard lock(handlerMutex());
    warnHandler() = std::move(handler);
}

void setInfoHandler(Handler handler)
{
    std::lock_guard lock(handlerMutex());
    infoHandler() = std::move(handler);
}

void warn(const QString& text)
{
    pass(warnHandler(), text);
}

void info(const QString& text)
{
    pass(infoHandler(), text);
}

}  // namespace wendril::AppLoggerProxy
