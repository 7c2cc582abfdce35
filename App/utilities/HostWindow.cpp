/*
 * Reacts to a widget's show, hide and parent changes through a small event filter that the widget
 * owns. One function reports the widget's window; the other clears undo steps.
 */
#include "utilities/HostWindow.h"

#include <QEvent>
#include <QTextDocument>
#include <QTimer>

namespace wendril::utilities {

namespace {

// Only observes: the filter returns false, so the widget still handles each event.
class EventWatch final : public QObject {
public:
    EventWatch(QWidget* widget, std::function<bool(QEvent::Type)> onEvent)
        : QObject(widget)
        , onEvent_(std::move(onEvent))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        onEvent_(event->type());
        return false;
    }

private:
    std::function<bool(QEvent::Type)> onEvent_;
};

}  // namespace

void findHostWindow(QWidget* widget, std::function<void(QWidget*)> onResolve)
{
    QPointer<QWidget> watched(widget);
    const auto resolveSoon = [watched, onResolve] {
        // The widget is the timer's context, so a pending call is dropped if it is destroyed
        // first. A widget that is hidden by then reports no window.
        QTimer::singleShot(0, watched.data(), [watched, onResolve] {
            onResolve(watched && watched->isVisible() ? watched->window() : nullptr);
        });
    };
    new EventWatch(widget, [resolveSoon](QEvent::Type type) {
        if (type == QEvent::Show || type == QEvent::ParentChange)
            resolveSoon();
        return false;
    });
    // Covers a widget already shown before the watch began.
    resolveSoon();
}

void dropsTextUndoOnDisappear(QWidget* editor, QTextDocument* document, std::function<void()> windowUndo)
{
    QPointer<QTextDocument> text(document);
    const auto drop = [text, windowUndo] {
        if (text)
            text->clearUndoRedoStacks();
        if (windowUndo)
            windowUndo();
    };
    new EventWatch(editor, [drop](QEvent::Type type) {
        if (type == QEvent::Hide)
            drop();
        return false;
    });
    // The document may have gone with the editor, hence the guarded pointer.
    QObject::connect(editor, &QObject::destroyed, [drop] { drop(); });
}

}  // namespace wendril::utilities
