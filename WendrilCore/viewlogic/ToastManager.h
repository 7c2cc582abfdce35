#pragma once

// The toasts of one window: short notices in its bottom trailing corner,
// newest first, at most three, each gone after 5 seconds (8 with an action).
// The window's container draws `toasts()` and redraws on `toastsChanged`.

#include "platform/Clock.h"
#include "sync/PollScheduler.h"
#include "writes/WriteError.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

struct Toast {
    QUuid id;  // new for every toast shown: two alike are still two
    QString message;
    QDateTime createdAt;
    std::optional<QString> actionLabel;
    std::function<void()> action;  // run on the main thread
};

class ToastManager : public QObject {
    Q_OBJECT

public:
    static constexpr int maxVisible = 3;
    static constexpr double lifetime = 5;
    static constexpr double lifetimeWithAction = 8;

    // What the platform offers the manager, read afresh at every change.
    struct Dependencies {
        PollScheduler& timers;
        const Clock& clock;
        // The system's reduce-motion setting: no animation while it is on.
        std::function<bool()> reducesMotion;
        // Reads a shown toast's message to assistive technology.
        std::function<void(const QString&)> announce;
    };

    explicit ToastManager(Dependencies dependencies, QObject* parent = nullptr);
    // Stops every timer still running.
    ~ToastManager() override;

    const std::vector<Toast>& toasts() const { return toasts_; }

    // Pushes out the oldest when three are shown, puts the new one first,
    // announces its message and starts its timer: 8 seconds when it has an
    // action (label or not), else 5.
    void show(const QString& message, const std::optional<QString>& actionLabel = std::nullopt,
        std::function<void()> action = {});
    // Removes that toast at once; an unknown id changes nothing.
    void dismiss(const QUuid& id);
    // The user pressed the toast's action: the hook, the action, then the
    // toast leaves. A toast without an action stays.
    void runAction(const QUuid& id);

    // Runs before any toast's action (the main window's ends an open Inbox
    // sorting session).
    std::function<void()> willRunAction;

Q_SIGNALS:
    // The list changed; `animated` is false while reduce motion is on.
    void toastsChanged(bool animated);

private:
    void removeNow(const QUuid& id);

    Dependencies dependencies_;
    std::vector<Toast> toasts_;
    std::map<QUuid, std::shared_ptr<PollTimer>> timers_;
};

// A write the store refused tells the user why. The store has logged it
// already, and the window tells a database failure itself, once, whichever
// view wrote, so those show nothing here.
void showRefusal(ToastManager& toasts, const std::optional<WriteError>& error);

// The same for a write's result: its error, when it has one.
template <class... Outcomes>
void showRefusal(ToastManager& toasts, const std::variant<Outcomes...>& result)
{
    if (const auto* error = std::get_if<WriteError>(&result))
        showRefusal(toasts, std::optional<WriteError>(*error));
}

}  // namespace wendril
