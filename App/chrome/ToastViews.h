#pragma once

// A window's toasts on screen: the container lies over the whole content
// and stacks the cards in its bottom trailing corner, 16 in from the edges,
// newest on top; each card shows the message (two lines at most), the
// action when the toast has both a label and an action, the dismiss cross
// and a thin bar that runs down over the toast's lifetime. With no toast
// the container lets every click through; with toasts only the cards take
// clicks.

#include "viewlogic/ToastManager.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QVariantAnimation;

namespace wendril::design {

class DesignContext;
class ElidedLabel;
class SymbolButton;
class TextButton;

class ToastItemView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxWidth = 320;
    static constexpr int maxWidthWithAction = 420;
    static constexpr int radius = 8;

    ToastItemView(DesignContext& context, const Toast& toast, std::function<void()> onAction,
        std::function<void()> onDismiss, QWidget* parent = nullptr);

    const QUuid& toastId() const { return id_; }
    // 420 when the toast has an action, else 320 (the label plays no part).
    int widthLimit() const { return hasAction_ ? maxWidthWithAction : maxWidth; }
    ElidedLabel* message() const { return message_; }
    TextButton* actionButton() const { return actionButton_; }
    SymbolButton* dismissButton() const { return dismissButton_; }
    // The filled share of the bar, from 1 down to 0.
    double progress() const;
    bool isRunningDown() const;

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    DesignContext& context_;
    QUuid id_;
    bool hasAction_;
    double lifetime_;
    ElidedLabel* message_;
    TextButton* actionButton_ = nullptr;
    SymbolButton* dismissButton_;
    QVariantAnimation* runDown_;
    bool started_ = false;
};

class ToastContainerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int padding = 16;
    static constexpr int spacing = 8;

    // Lies over `content`, following its size. Of the containers over one
    // manager, the one made last whose content is on screen shows the
    // toasts (a sheet's over the window behind it); the others stand back.
    ToastContainerView(DesignContext& context, ToastManager& manager, QWidget* content);
    ~ToastContainerView() override;

    // Whether a later container over the same manager shows the toasts.
    bool standsBack() const;

    // The cards in stack order (newest first), leaving ones excluded.
    std::vector<ToastItemView*> items() const;
    ToastItemView* item(const QUuid& id) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Every container shows or stands back again.
    static void settleAll();
    void settle();
    // The container and the cards over the rest of the content.
    void raiseCards();
    void sync(bool animated);
    void relayout(bool animated);
    void leave(ToastItemView* item, bool animated);
    // Where each card of `order` goes, in the same order.
    std::vector<QRect> targetGeometries(const std::vector<ToastItemView*>& order) const;

    DesignContext& context_;
    ToastManager& manager_;
    std::map<QUuid, QPointer<ToastItemView>> items_;
    std::vector<QPointer<ToastItemView>> leaving_;
};

}  // namespace wendril::design
