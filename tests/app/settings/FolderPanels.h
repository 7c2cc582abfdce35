#pragma once

// The folder panel that a click opens, as the person sees it: the title of
// its default button as drawn, read while the panel is up; the panel is
// then cancelled.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTimer>

#include <functional>

namespace wendril::test {

inline QString folderPanelConfirm(const std::function<void()>& open)
{
    QString drawn = QStringLiteral("(no panel)");
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* panel = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!panel || !panel->isVisible())
            return;
        poll.stop();
        if (const auto* box = panel->findChild<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isVisible())
                    drawn = button->text();
        panel->reject();
    });
    poll.start();
    open();
    return drawn;
}

}  // namespace wendril::test
