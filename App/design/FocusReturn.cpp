/*
 * Remembers a window and its focused widget, then picks the best place to return the keyboard to.
 * `note` or `noteWidget` comes first, `target` chooses without changing anything, and `giveBack`
 * uses up the note. Per-window fallbacks and per-control waits live as named child objects, so
 * they die with their owner and need no registry.
 */
#include "design/FocusReturn.h"

#include <QApplication>

namespace wendril::design {

namespace {

const QString fallbackName = QStringLiteral("wendril-focus-fallback");
const QString waitName = QStringLiteral("wendril-keyboard-wait");

// Held by the window it serves, found again by its name.
class Fallback final : public QObject {
public:
    Fallback(std::function<QWidget*()> page, QWidget* window) : QObject(window), page(std::move(page))
    {
        setObjectName(fallbackName);
    }
    std::function<QWidget*()> page;
};

// Held by a disabled control: where the keyboard moved on to.
class KeyboardWait final : public QObject {
public:
    KeyboardWait(QWidget* movedTo, QWidget* control) : QObject(control), movedTo(movedTo)
    {
        setObjectName(waitName);
    }
    QPointer<QWidget> movedTo;
};

Fallback* fallbackOf(const QWidget* window)
{
    // The cast relies on the name alone, so no other child may carry it. Direct children only: a
    // dialog parented to this window may hold a fallback of its own.
    return static_cast<Fallback*>(window->findChild<QObject*>(fallbackName, Qt::FindDirectChildrenOnly));
}

}  // namespace

void FocusReturn::setFallback(QWidget* window, std::function<QWidget*()> fallback)
{
    if (!window)
        return;
    if (Fallback* old = fallbackOf(window))
        old->page = std::move(fallback);
    else
        new Fallback(std::move(fallback), window);
}

void FocusReturn::note(QWidget* window)
{
    window_ = window ? window->window() : nullptr;
    QWidget* focus = window_ ? window_->focusWidget() : nullptr;
    // A window that is its own focus widget counts as nothing focused, which leads `target` on to
    // the later choices.
    widget_ = focus != window_ ? focus : nullptr;
}

void FocusReturn::noteWidget(QWidget* widget)
{
    window_ = widget ? widget->window() : nullptr;
    widget_ = widget != window_ ? widget : nullptr;
}

void FocusReturn::forget()
{
    window_.clear();
    widget_.clear();
}

QWidget* FocusReturn::target(QWidget* leaving) const
{
    if (!window_)
        return nullptr;
    // A widget moved to another window since the note fails here, as does one that is hidden,
    // disabled or inside `leaving`.
    const auto usable = [&](QWidget* widget) {
        return widget && widget != window_ && widget->window() == window_ && widget->isVisible() && widget->isEnabled()
            && !(leaving && (leaving == widget || leaving->isAncestorOf(widget)));
    };
    if (usable(widget_))
        return widget_;
    // The window lost the keyboard and the widget with it: whatever the
    // program put in its place meanwhile (a page's new row of the same
    // task) holds. A window with the keyboard has one the toolkit chose.
    if (QWidget* now = window_->focusWidget(); !window_->isActiveWindow() && widget_.isNull() && usable(now))
        return now;
    // The function is asked on every call, so a page rebuilt since is found.
    if (const Fallback* fallback = fallbackOf(window_); fallback && fallback->page)
        if (QWidget* page = fallback->page(); page && page->window() == window_ && page->isVisible()
            && !(leaving && (leaving == page || leaving->isAncestorOf(page))))
            return page;
    return window_;
}

void FocusReturn::giveBack(Qt::FocusReason reason, QWidget* leaving)
{
    QWidget* to = target(leaving);
    // Cleared after `target` has read the note but before the focus moves, so a note taken during
    // the focus change isn't wiped.
    forget();
    if (to)
        to->setFocus(reason);
}

void setEnabledKeepingKeyboard(QWidget* control, bool enabled)
{
    if (!control || control->isEnabled() == enabled)
        return;
    QWidget* window = control->window();
    auto* wait = static_cast<KeyboardWait*>(control->findChild<QObject*>(waitName, Qt::FindDirectChildrenOnly));
    if (!enabled) {
        // Read before disabling, which itself moves the focus on.
        const bool held = window->focusWidget() == control;
        control->setEnabled(false);
        if (held && !wait)
            new KeyboardWait(window->focusWidget(), control);
        return;
    }
    control->setEnabled(true);
    if (!wait)
        return;
    QWidget* now = window->focusWidget();
    // If disabling Export moved the keyboard to Cancel and it is still there, Export takes it
    // back; if the user has gone to a text field, it stays there.
    if (!now || now == window || now == wait->movedTo)
        control->setFocus(Qt::OtherFocusReason);
    // Dropped even when the focus stays put, so the next disabling records afresh.
    delete wait;
}

}  // namespace wendril::design
