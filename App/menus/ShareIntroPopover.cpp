/*
 * Asks for a byline before a task's link is made, and shows or removes that question as the
 * sharing service's state changes. The host compares the service's intro task with its own task in
 * `refresh`, which runs on the service's signal and on `setTask`, and opens or closes the popover
 * to match. A popover can end in two ways that must stay apart: closed by the host, which tells
 * the service nothing, or closed by the user, which calls `dismissIntro`. `closingByHost_` carries
 * that difference into the handler of `closed`.
 */
#include "menus/ShareIntroPopover.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Popover.h"
#include "design/RoleColours.h"

#include "models/WendrilTask.h"
#include "sync/ShareRules.h"
#include "sync/TaskSharing.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::menus {

using namespace design;

ShareIntroPopover::ShareIntroPopover(
    TaskSharing& sharing, DesignContext& design, WendrilTask task, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , sharing_(&sharing)
    , design_(design)
    , task_(std::move(task))
    , onDismiss_(std::move(onDismiss))
{
    setAccessibleName(ShareIntro::copyButton);
    setFixedWidth(popoverWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    explanation_ = new QLabel(ShareIntro::explanation, this);
    explanation_->setWordWrap(true);
    explanation_->setFont(DSFont::baseRegular());
    column->addWidget(explanation_);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto* label = new ElidedLabel(ShareIntro::nameLabel + QLatin1Char(':'), DSFont::baseRegular(),
        design.roleColor(&ThemePalette::textTertiary), this);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Fixed at the full width of its text so the label is never elided; the field takes the rest
    // of the row.
    label->setFixedWidth(label->sizeHint().width());
    nameRow->addWidget(label, 0, Qt::AlignVCenter);
    name_ = new QLineEdit(this);
    name_->setFrame(false);
    name_->setFont(DSFont::baseRegular());
    name_->setAccessibleName(ShareIntro::nameLabel);
    name_->setAttribute(Qt::WA_MacShowFocusRect, false);
    design::colourWidget(name_, design_, {{QPalette::Text, &ThemePalette::textPrimary}, {QPalette::Base, design::Role::clear()}});
    design::colourWidget(explanation_, design_, {{QPalette::WindowText, &ThemePalette::textSecondary}});
    nameRow->addWidget(name_, 1, Qt::AlignVCenter);
    column->addLayout(nameRow);

    auto* actionRow = new QHBoxLayout;
    actionRow->addStretch(1);
    copy_ = new TextButton(ShareIntro::copyButton, DSFont::smMedium(), design.roleColor(&ThemePalette::accentText), this);
    actionRow->addWidget(copy_);
    column->addLayout(actionRow);

    // Return in the field, which passes the key on, or on the button comes
    // to keyPressEvent.
    connect(copy_, &QAbstractButton::clicked, this, &ShareIntroPopover::copyLink);
    // `update` is overloaded, and `qOverload<>` picks the form without arguments. Repainting is
    // enough for the background because `paintEvent` reads the palette each time.
    connect(&design, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ShareIntroPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each showing starts from the proposed byline, never from earlier text.
    if (sharing_)
        name_->setText(sharing_->introName());
    // With `this` as context the call is dropped if the popover is destroyed within the 50 ms.
    // Selecting the whole name lets typing replace the proposal at once.
    QTimer::singleShot(50, this, [this] {
        name_->setFocus(Qt::OtherFocusReason);
        name_->selectAll();
    });
}

void ShareIntroPopover::copyLink()
{
    // The name as typed: the sharing service normalises it.
    const QString name = name_->text();
    // Everything needed later is copied to locals first, because `onDismiss_` closes the popover
    // and may end this object. After that call no member may be touched.
    const WendrilTask task = task_;
    QPointer<TaskSharing> sharing = sharing_;
    if (onDismiss_)
        onDismiss_();
    if (!sharing)
        return;
    // Runs on after the popover is gone; its outcome comes as a toast.
    QCoro::Task<> confirming = sharing->confirmIntro(task, name);
}

void ShareIntroPopover::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad arrives with `KeypadModifier`, which is masked out so that it counts
    // as plain. Shift+Return or Ctrl+Return keeps a modifier and goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        copyLink();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShareIntroPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(design_.color(design_.palette().bgPrimary));
    painter.drawRoundedRect(QRectF(rect()), Popover::radius - 1, Popover::radius - 1);
}

ShareIntroHost::ShareIntroHost(TaskSharing& sharing, DesignContext& design, QWidget* anchor, QObject* parent)
    : QObject(parent)
    , sharing_(&sharing)
    , design_(design)
    , anchor_(anchor)
{
    connect(&sharing, &TaskSharing::introTaskIdChanged, this, &ShareIntroHost::refresh);
}

ShareIntroHost::~ShareIntroHost()
{
    // An open popover goes with its host, and `dismissIntro` is not called for it.
    close();
}

// A new value with the same id leaves an open popover, and the name being typed, in place; a
// different id makes `refresh` close it.
void ShareIntroHost::setTask(const std::optional<WendrilTask>& task)
{
    task_ = task;
    refresh();
}

void ShareIntroHost::refresh()
{
    // `open` dereferences the service, the task and the anchor unchecked, so it relies on this
    // test. When the wanted and the actual state agree nothing happens, which makes repeated calls
    // harmless.
    const bool wanted = sharing_ && task_ && anchor_ && sharing_->introTaskId() == task_->id;
    if (wanted && !popover_)
        open();
    else if (!wanted && popover_)
        close();
}

void ShareIntroHost::open()
{
    // The popover's content holds this callback and could outlive the host, so the host is reached
    // through a guarded pointer.
    QPointer<ShareIntroHost> self(this);
    auto* content = new ShareIntroPopover(*sharing_, design_, *task_, [self] {
        // The button's way: the service is told by the confirmation itself.
        if (self)
            self->close();
    });
    auto* popover = new Popover(design_, content, anchor_->window());
    // Recorded before `open`, so a `refresh` that runs meanwhile sees a popover and does not make
    // a second one.
    popover_ = popover;
    content_ = content;
    connect(popover, &Popover::closed, this, [this, popover] {
        popover->deleteLater();
        // `close` has already cleared `popover_` when it hides the popover, and a newer one may
        // have taken its place since. Only the popover that this handler belongs to is forgotten.
        if (popover_ == popover)
            popover_ = nullptr;
        // Closed by a click outside or Escape: no byline, no link.
        if (!closingByHost_ && sharing_)
            sharing_->dismissIntro();
    });
    popover->open(anchor_);
}

void ShareIntroHost::close()
{
    if (!popover_)
        return;
    // The flag must be up before `hide`, so that a `closed` signal sent during it does not reach
    // `dismissIntro`. Clearing `popover_` first makes a nested `close` return at once, and the
    // local guarded pointer covers the popover being deleted while it hides.
    closingByHost_ = true;
    QPointer<Popover> popover = popover_;
    popover_ = nullptr;
    popover->hide();
    if (popover)
        popover->deleteLater();
    closingByHost_ = false;
}

}  // namespace wendril::menus
