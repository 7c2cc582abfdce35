#pragma once

// Rows drawn without an application state (a still clock on 10 March 2026,
// 09:00 UTC, an English calendar in UTC) and the pointer gestures the row
// tests share.

#include "rows/TaskRowView.h"

#include "app/design/DesignFakes.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimeZone>

namespace wendril::test {

inline Calendar englishUtc()
{
    return Calendar(QTimeZone::utc(), Qt::Monday, QLocale(QLocale::English, QLocale::UnitedKingdom));
}

struct PlainRows {
    explicit PlainRows(bool reduceMotion = true) : design(reduceMotion) {}

    rows::RowContext context() { return rows::RowContext{design.context, clock, [] { return englishUtc(); }}; }

    std::unique_ptr<rows::TaskRowView> row(rows::TaskRowView::Inputs inputs)
    {
        auto view = std::make_unique<rows::TaskRowView>(context(), std::move(inputs));
        view->resize(480, view->rowHeight());
        return view;
    }
    std::unique_ptr<rows::TaskRowView> row(const WendrilTask& task)
    {
        rows::TaskRowView::Inputs inputs;
        inputs.task = task;
        return row(std::move(inputs));
    }

    design::test::Design design;
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
};

// A press, a move past the drag distance and no release: a drag starts.
inline void dragFrom(QWidget* widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    const QPointF to = at + QPointF(QApplication::startDragDistance() + 10, 0);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

}  // namespace wendril::test
