#pragma once

#include <QApplication>
#include <QPointer>

namespace wendril::design {

// An event filter over the whole application, made once however many design
// contexts ask for it.
template <typename Filter>
void filterTheApplicationOnce()
{
    static QPointer<Filter> filter;
    if (filter || !qApp)
        return;
    filter = new Filter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace wendril::design
