#pragma once

// Where the keyboard goes back to once something that took it goes away: a
// window, a sheet or a panel closing. Noted when it opens, given back when it
// closes: to the widget that had the keyboard then, or, when that one has
// gone (a page built its rows afresh) or can no longer take it, to the
// window's page. Never to whatever control the toolkit finds next, which a
// following Space would press.

#include <QPointer>
#include <QWidget>

#include <functional>

namespace wendril::design {

class FocusReturn {
public:
    // The widget the keyboard falls back to in `window` (the page the window
    // shows) when the noted widget has gone; without one, the window itself.
    static void setFallback(QWidget* window, std::function<QWidget*()> fallback);

    // Notes where the keyboard is in `window`: its focus widget, also while
    // another window holds the keyboard; nothing focused notes the page.
    void note(QWidget* window);
    // Notes `widget` as the place to go back to.
    void noteWidget(QWidget* widget);
    bool isNoted() const { return !window_.isNull(); }
    void forget();

    // Where the keyboard would go back to now; `leaving` (the closing panel)
    // and what it holds are no place to go back to.
    QWidget* target(QWidget* leaving = nullptr) const;
    // Gives the keyboard back and forgets the note. Within a window without
    // the keyboard this names the widget that takes it once the window has
    // it again, so that the toolkit picks none of its own.
    void giveBack(Qt::FocusReason reason, QWidget* leaving = nullptr);

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> widget_;
};

// A control disabled while it works (an export) lets the keyboard move on,
// and takes it back once enabled again unless the user moved it meanwhile.
void setEnabledKeepingKeyboard(QWidget* control, bool enabled);

}  // namespace wendril::design
