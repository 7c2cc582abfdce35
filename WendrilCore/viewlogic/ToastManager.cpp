/*
 * Keeps the visible toasts newest first beside a map of their timers, matched by toast id. Showing
 * a toast arms a timer; its expiry, an overflow and a finished action all end in the same
 * dismissal, which drops the timer before the toast. Listeners hear of a change only once the list
 * holds its new state.
 */
#include "viewlogic/ToastManager.h"

#include <QPointer>

#include <algorithm>

namespace wendril {

ToastManager::ToastManager(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , dependencies_(std::move(dependencies))
{
}

ToastManager::~ToastManager()
{
    for (auto& [id, timer] : timers_)
        timer->invalidate();
}

void ToastManager::show(const QString& message, const std::optional<QString>& actionLabel, std::function<void()> action)
{
    Toast toast{QUuid::createUuid(), message, dependencies_.clock.now(), actionLabel, std::move(action)};
    // The back is the oldest, since new toasts go in at the front. A fourth toast therefore sends
    // two signals: one for the removal, one for the insertion.
    if (toasts_.size() >= size_t(maxVisible))
        dismiss(toasts_.back().id);

    // Id and lifetime are read before the toast is moved into the list; afterwards its action can
    // no longer be tested here.
    const QUuid id = toast.id;
    const double seconds = toast.action ? lifetimeWithAction : lifetime;
    toasts_.insert(toasts_.begin(), std::move(toast));
    Q_EMIT toastsChanged(!dependencies_.reducesMotion());
    if (dependencies_.announce)
        dependencies_.announce(message);

    // The timer holds the manager weakly: a released manager is never touched.
    QPointer<ToastManager> self(this);
    timers_[id] = dependencies_.timers.arm(seconds, [self, id] {
        if (self)
            self->dismiss(id);
    });
}

void ToastManager::dismiss(const QUuid& id)
{
    if (const auto timer = timers_.find(id); timer != timers_.end()) {
        timer->second->invalidate();
        timers_.erase(timer);
    }
    removeNow(id);
}

void ToastManager::removeNow(const QUuid& id)
{
    const auto gone = std::remove_if(toasts_.begin(), toasts_.end(), [&](const Toast& toast) { return toast.id == id; });
    // A toast already gone sends no signal, so dismissing it twice redraws once.
    if (gone == toasts_.end())
        return;
    toasts_.erase(gone, toasts_.end());
    Q_EMIT toastsChanged(!dependencies_.reducesMotion());
}

void ToastManager::runAction(const QUuid& id)
{
    const auto toast = std::find_if(toasts_.begin(), toasts_.end(), [&](const Toast& t) { return t.id == id; });
    if (toast == toasts_.end() || !toast->action)
        return;
    // Copied: the hook or the action may show or dismiss toasts.
    const std::function<void()> action = toast->action;
    if (willRunAction)
        willRunAction();
    action();
    dismiss(id);
}

void showRefusal(ToastManager& toasts, const std::optional<WriteError>& error)
{
    if (error && !error->isDatabaseFailure())
        toasts.show(error->reason());
}

}  // namespace wendril
