#pragma once

// Before an account's first public link, the byline readers of the link
// will see: what a link shows, the name (proposed from the saved byline or
// this computer's account name) and "Copy Link". The popover only collects
// the name: "Copy Link" or Return closes it first, then hands the name as
// typed to the sharing service, which saves it and makes and copies the
// link with its own toasts.
//
// `ShareIntroHost` presents it beside a view of one task while the sharing
// service holds that task's first share back, closes it when that changes,
// and tells the service when the user closed it without the button.

#include "models/WendrilTask.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace wendril {

class TaskSharing;

namespace design {
class DesignContext;
class Popover;
class TextButton;
}  // namespace design

namespace menus {

class ShareIntroPopover : public QWidget {
    Q_OBJECT

public:
    static constexpr int popoverWidth = 280;

    // `onDismiss` closes the popover; it runs before the link is asked for.
    ShareIntroPopover(TaskSharing& sharing, design::DesignContext& design, WendrilTask task,
        std::function<void()> onDismiss, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    design::TextButton* copyButton() const { return copy_; }
    // The popover's one action (the button, and Return wherever the
    // keyboard is in the popover: it is the default action).
    void copyLink();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QPointer<TaskSharing> sharing_;
    design::DesignContext& design_;
    WendrilTask task_;
    std::function<void()> onDismiss_;
    QLabel* explanation_;
    QLineEdit* name_;
    design::TextButton* copy_;
};

class ShareIntroHost : public QObject {
    Q_OBJECT

public:
    // The popover opens at `anchor` (below it).
    ShareIntroHost(TaskSharing& sharing, design::DesignContext& design, QWidget* anchor, QObject* parent = nullptr);
    ~ShareIntroHost() override;

    // The task the anchor shows; none closes the popover.
    void setTask(const std::optional<WendrilTask>& task);
    // The open popover, or none.
    design::Popover* popover() const { return popover_; }
    ShareIntroPopover* content() const { return content_; }

private:
    void refresh();
    void open();
    void close();

    QPointer<TaskSharing> sharing_;
    design::DesignContext& design_;
    QPointer<QWidget> anchor_;
    std::optional<WendrilTask> task_;
    QPointer<design::Popover> popover_;
    QPointer<ShareIntroPopover> content_;
    bool closingByHost_ = false;
};

}  // namespace menus
}  // namespace wendril
