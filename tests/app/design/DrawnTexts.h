#pragma once

// The texts a view draws, as they are drawn: every label and button inside
// it that would show with it, a cut-off label with its ellipsis. A view's
// fixed texts are checked against this list, so a text that is kept in a
// member but drawn differently, or not drawn at all, is caught.

#include "design/Controls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace wendril::design::test {

inline QStringList drawnTexts(const QWidget* view)
{
    QStringList texts;
    for (const QWidget* widget : view->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(view) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (const auto* elided = qobject_cast<const ElidedLabel*>(widget))
            texts << elided->shownLines().join(QLatin1Char(' '));
        else if (const auto* header = qobject_cast<const SectionHeader*>(widget))
            texts << header->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
            texts << button->text();
    }
    texts.removeAll(QString());
    return texts;
}

}  // namespace wendril::design::test
