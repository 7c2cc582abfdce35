#include "design/InPlaceEdit.h"

#include "design/EventMonitors.h"

#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace wendril::design {

namespace {

// Lives as the field's child, and the monitor with it.
class PressOutside final : public QObject {
public:
    explicit PressOutside(QWidget* field) : QObject(field), field_(field)
    {
        monitor_ = EventMonitor::mouseDown([this](QMouseEvent* event, QWidget* window) {
            pressed(*event, window);
            return false;
        });
    }

private:
    void pressed(const QMouseEvent& event, QWidget* window)
    {
        if (!field_ || !field_->hasFocus() || window != field_->window())
            return;
        const QPoint at = field_->mapFromGlobal(event.globalPosition().toPoint());
        if (field_->visibleRegion().contains(at))
            return;
        // Where the press gave the keyboard to something, the field has lost
        // it already; here nothing took it.
        field_->clearFocus();
    }

    QPointer<QWidget> field_;
    MonitorToken monitor_;
};

}  // namespace

void endsOnPressOutside(QWidget* field)
{
    static const char* const marked = "endsOnPressOutside";
    if (!field || field->property(marked).toBool())
        return;
    field->setProperty(marked, true);
    new PressOutside(field);
}

}  // namespace wendril::design
