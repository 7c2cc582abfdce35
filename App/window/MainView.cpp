#include "window/MainView.h"

#include "settings/WhatsNewSheet.h"

#include "commandbar/CommandBarView.h"

#include "chrome/Banners.h"
#include "chrome/ToastViews.h"
#include "daypage/PastItsDaySheet.h"
#include "design/Controls.h"
#include "design/TabOrder.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "design/FocusReturn.h"
#include "design/SecondaryWindow.h"
#include "design/Tooltip.h"
#include "feedback/FeedbackSheet.h"
#include "goalviews/GoalReviewSheet.h"
#include "goalviews/WeeklyReviewSheet.h"
#include "planmode/PlanModeView.h"
#include "planning/PastItsDay.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/FeedbackSubmitter.h"
#include "services/WhatsNewStore.h"
#include "sidebar/SidebarView.h"
#include "sidebar/ToolbarView.h"
#include "state/AppState.h"
#include "state/MenuCommands.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/GoalReviewStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/TaskStore.h"
#include "stores/WeeklyReviewViewModel.h"
#include "sync/SyncEngine.h"
#include "viewlogic/PanelRules.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"
#include "viewlogic/WhatsNew.h"
#include "window/CommandBarSources.h"
#include "window/DayPageSources.h"
#include "window/GoalViewSources.h"
#include "window/MainContentRouter.h"
#include "window/PanelCard.h"
#include "window/SidebarSources.h"
#include "window/StorageMirror.h"
#include "window/WindowKeys.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::window {

using namespace design;

namespace {

// A window built without the program's updater (its own tests): never an
// update waiting.
class NoUpdates final : public UpdateStatus {
public:
    bool updateReady() const override { return false; }
    std::optional<QString> readyVersion() const override { return std::nullopt; }
    void installNow() override {}
};

}  // namespace

// The card's place in the window's third column. It is as wide as the card
// and keeps that width while the card is lent to the Planner's page, so the
// column shuts from where it stood.
class PanelSlot final : public QWidget {
public:
    explicit PanelSlot(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("panelSlot")); }

    void hold(QWidget* card)
    {
        card_ = card;
        card->setParent(this);
        card->installEventFilter(this);
        follow();
    }
    // The card's width now, also after a fit while it is hidden.
    void follow()
    {
        if (!holds())
            return;
        setFixedWidth(card_->width());
        card_->setGeometry(0, 0, card_->width(), height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == card_ && event->type() == QEvent::Resize && holds() && card_->width() != width())
            follow();
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (holds())
            card_->setGeometry(0, 0, card_->width(), height());
    }

private:
    bool holds() const { return card_ && card_->parentWidget() == this; }
    QPointer<QWidget> card_;
};

MainView::MainView(AppState& state, DesignContext& context, QWidget* parent)
    : MainView(state, context, Options{}, parent)
{
}

MainView::MainView(AppState& state, DesignContext& context, Options options, QWidget* parent)
    : QWidget(parent), state_(state), context_(context), options_(std::move(options))
{
    setObjectName(QStringLiteral("mainView"));
    setMinimumSize(minimumWidth, minimumHeight);
    sync_ = std::make_unique<EngineSyncStatus>(state_.syncEngine());
    connections_ = std::make_unique<sidebar::AppStateConnections>(state_.session(), state_.integrationManager());
    if (!options_.updates)
        noUpdates_ = std::make_unique<NoUpdates>();
    updates_ = options_.updates ? options_.updates : noUpdates_.get();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    StuckItemNavigation navigation;
    navigation.openTask = [this](const QString& id) {
        state_.sidebar().setPanelModeRaw(QStringLiteral("detail"));
        state_.selection().selectTask(id);
    };
    navigation.openProject = [this](const QString& id) { state_.sidebar().selectSidebarItem(SidebarSelection::project(id)); };
    navigation.openFolder = [this](const QString& id) { state_.sidebar().selectSidebarItem(SidebarSelection::folder(id)); };
    navigation.selectedTaskId = [this] { return state_.selection().selectedTaskId(); };
    navigation.deselectTask = [this] { state_.selection().deselectTask(); };
    syncError_ = new SyncErrorBanner(context_, *sync_, this);
    quarantine_ = new SyncQuarantineNotice(context_, *sync_, navigation, BannerDialogs::messageBoxes(), this);
    updateReady_ = new UpdateReadyBanner(context_, *updates_, UpdateNotice::bannerTitle, this);
    whatsNew_ = new WhatsNewBanner(
        context_, false,
        [this] {
            if (state_.whatsNew().entries().empty())
                return;
            state_.whatsNew().markSeen();
            state_.sidebar().setShowWhatsNew(true);
        },
        [this] { state_.whatsNew().markSeen(); }, this);
    pastItsDay_ = new PastItsDayBanner(
        context_, false, 0, [this] { openPastItsDay(); }, [this] { state_.pastItsDay().markNoticeDone(); }, this);
    for (QWidget* banner : std::initializer_list<QWidget*>{syncError_, quarantine_, updateReady_, whatsNew_, pastItsDay_})
        root->addWidget(banner);

    columns_ = new QHBoxLayout;
    columns_->setContentsMargins(0, 0, 0, 0);
    columns_->setSpacing(0);
    root->addLayout(columns_, 1);

    // The sidebar comes in from the leading edge (a fade while motion is
    // reduced) and goes once it has slid out.
    sidebarColumn_ = new Motion::SlidingColumn(context_, DSAnimation::panelAnimation, true, this);
    sidebarColumn_->setObjectName(QStringLiteral("sidebarColumn"));
    columns_->addWidget(sidebarColumn_);
    connect(sidebarColumn_, &Motion::SlidingColumn::closed, this, [this] {
        if (!state_.sidebar().isSidebarVisible() && sidebar_) {
            delete sidebar_;
            sidebar_ = nullptr;
        }
    });

    pageColumn_ = new QWidget(this);
    pageColumn_->setObjectName(QStringLiteral("pageColumn"));
    pageColumn_->setMinimumWidth(int(PanelLayout::minimumPageWidth));
    pageLayout_ = new QVBoxLayout(pageColumn_);
    pageLayout_->setContentsMargins(0, 0, 0, 0);
    pageLayout_->setSpacing(0);
    toolbar_ = new sidebar::ToolbarView(context_,
        toolbarSources(state_, *sync_, *connections_, [this](const QString& section) { options_.openSettings(section); }),
        pageColumn_);
    pageLayout_->addWidget(toolbar_);
    router_ = new MainContentRouter(state_, context_, pageColumn_);
    pageLayout_->addWidget(router_, 1);
    columns_->addWidget(pageColumn_, 1);
    // The panel's column opens and shuts with the row (the card fades in
    // it); nothing moves while motion is reduced.
    panelColumn_ = new Motion::SlidingColumn(context_, DSAnimation::normalAnimation, false, this);
    panelColumn_->setObjectName(QStringLiteral("panelColumn"));
    panelSlot_ = new PanelSlot(panelColumn_);
    panel_ = new PanelCard(state_, context_, std::nullopt, panelSlot_);
    panelSlot_->hold(panel_);
    panelColumn_->setContent(panelSlot_);
    panelSlot_->show();
    columns_->addWidget(panelColumn_);
    // A Planner page that goes gives the card back first.
    connect(router_, &MainContentRouter::pageLeaving, this, [this](QWidget* page) {
        if (page->isAncestorOf(panel_))
            bringPanelHome();
    });

    tooltips_ = new TooltipLayer(context_, this);
    toasts_ = new ToastContainerView(context_, state_.toastManager(), this);
    commandBar_ = new commandbar::CommandBarView(commandBarSources(state_), context_, this);

    state_.menus().announce = [this](const QString& text) { context_.announce(this, text); };
    mirror_ = std::make_unique<StorageMirror>(state_, state_.preferences());
    keys_ = std::make_unique<WindowKeys>(state_);
    keys_->setRegions([this] { return router_ ? router_->page() : nullptr; }, [this] { return panelCard(); });
    keys_->setAnnouncer([this](QWidget* source, const QString& text) { context_.announce(source, text); });
    panel_->setKeyboardToChosenTask([this] { return keys_->focusSelectedRow(); });
    // The Goals panel going (Ctrl+0, Escape) is told as its coming is,
    // unless another panel takes its place.
    connect(&state_.sidebar(), &SidebarState::isGoalsOpenChanged, this, [this] {
        if (state_.sidebar().isGoalsOpen())
            return;
        // The assistant's panel opening closes this one first.
        QTimer::singleShot(0, this, [this] {
            if (!state_.sidebar().isGoalsOpen() && !state_.sidebar().isPemmoOpen() && isVisible())
                context_.announce(this, QStringLiteral("Goals panel closed"));
        });
    });
    connect(sync_.get(), &SyncStatus::changed, this, &MainView::updateBanners);
    connect(updates_, &UpdateStatus::changed, this, &MainView::updateBanners);
    connect(&state_.whatsNew(), &WhatsNewStore::hasUnseenChanged, this, &MainView::updateBanners);
    connect(&state_.pastItsDay(), &stores::PastItsDayStore::isNoticePendingChanged, this, &MainView::updateBanners);
    connect(&state_.pastItsDay(), &stores::PastItsDayStore::countChanged, this, &MainView::updateBanners);
    connect(&state_.sidebar(), &SidebarState::isSidebarVisibleChanged, this, &MainView::updateColumns);
    connect(&state_.sidebar(), &SidebarState::sidebarSelectionChanged, this, &MainView::updateColumns);
    for (auto signal : {&SelectionState::selectedTaskIdChanged, &SelectionState::selectedTaskIdsChanged})
        connect(&state_.selection(), signal, this, &MainView::updatePanel);
    for (auto signal : {&SidebarState::panelModeRawChanged, &SidebarState::isPemmoOpenChanged,
             &SidebarState::isGoalsOpenChanged})
        connect(&state_.sidebar(), signal, this, &MainView::updatePanel);
    connect(&state_.session(), &SessionStatus::isPemmoEnabledChanged, this, &MainView::updatePanel);
    connect(&state_.sidebar(), &SidebarState::showWhatsNewChanged, this, &MainView::updateSheets);
    connect(&state_.sidebar(), &SidebarState::isPastItsDayPresentedChanged, this, &MainView::updateSheets);
    connect(&state_.sidebar(), &SidebarState::showFeedbackSheetChanged, this, &MainView::updateSheets);
    connect(&state_.reviews(), &Reviews::goalReviewChanged, this, &MainView::updateReviewSheets);
    connect(&state_.reviews(), &Reviews::isWeeklyReviewPresentedChanged, this, &MainView::updateReviewSheets);
    connect(&state_.reviews(), &Reviews::isWeeklyReviewPresentedChanged, this, &MainView::updateSheets);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));

    updateBanners();
    updateColumns();
}

MainView::~MainView()
{
    keys_->stop();
    state_.menus().announce = {};
    // The card may be lent to the Planner's page, which goes first.
    bringPanelHome();
}

bool MainView::isSystemBannerShowing() const
{
    const std::optional<QString> error = sync_->syncError();
    if (error && !error->isEmpty())
        return true;
    if (sync_->quarantineWarning() && !sync_->stuckItems().empty())
        return true;
    return updates_->updateReady();
}

bool MainView::isPastItsDayBannerVisible() const
{
    return state_.pastItsDay().isNoticePending() && state_.pastItsDay().count() > 0 && !isSystemBannerShowing()
        && !state_.whatsNew().hasUnseen();
}

void MainView::updateBanners()
{
    whatsNew_->setVisibleFlag(state_.whatsNew().hasUnseen() && !isSystemBannerShowing());
    pastItsDay_->setCount(state_.pastItsDay().count());
    pastItsDay_->setVisibleFlag(isPastItsDayBannerVisible());
}

void MainView::openPastItsDay()
{
    state_.pastItsDay().markNoticeDone();
    state_.selection().deselectTask();
    state_.menus().stopInboxSort();
    state_.sidebar().setPastItsDayPresented(true);
}

int MainView::toolbarInset() const
{
    return state_.sidebar().isSidebarVisible() ? 0 : toolbarInsetWithoutSidebar;
}

bool MainView::movesColumns() const
{
    return shownOnce_ && isVisible();
}

void MainView::updateColumns()
{
    if (state_.sidebar().isSidebarVisible()) {
        if (!sidebar_) {
            sidebar_ = new sidebar::SidebarView(sidebarViewSources(state_), context_, sidebarColumn_);
            connect(sidebar_, &sidebar::SidebarView::searchRequested, this, [this] { state_.menus().setCommandBarOpen(true); });
            connect(sidebar_, &sidebar::SidebarView::settingsRequested, this, [this] { options_.openSettings(QString()); });
            sidebarColumn_->setContent(sidebar_);
            sidebar_->show();
        }
        sidebarColumn_->setOpen(true, movesColumns());
    } else if (sidebar_) {
        sidebarColumn_->setOpen(false, movesColumns());
    }
    const SidebarSelection& selection = state_.sidebar().sidebarSelection();
    const bool dayPage = selection.isPage(SidebarPage::Today) || selection.isPage(SidebarPage::Planner);
    toolbar_->setVisible(!dayPage);
    toolbar_->setContentsMargins(toolbarInset(), 0, 0, 0);
    updatePanel();
    update();
}

bool MainView::isPanelShown() const
{
    return panel_->isShown();
}

void MainView::bringPanelHome()
{
    if (panel_->parentWidget() == panelSlot_)
        return;
    panel_->setShown(false, false);
    auto* page = qobject_cast<planmode::PlanModeView*>(panel_->parentWidget());
    // Its own width again first, so that the slot takes that width.
    panel_->setFixedPanelWidth(std::nullopt);
    // Straight from the page into its slot, never a window of its own on
    // the way: one made while the main window is being torn down reparents
    // through a focus chain that teardown has half undone.
    panelSlot_->hold(panel_);
    if (page && page->sidePanel() == panel_)
        page->releaseSidePanel();
}

void MainView::placePanel()
{
    auto* planner = state_.sidebar().sidebarSelection().isPage(SidebarPage::Planner)
        ? qobject_cast<planmode::PlanModeView*>(router_->page())
        : nullptr;
    if (!planner) {
        bringPanelHome();
        return;
    }
    if (planner->sidePanel() == panel_)
        return;
    // Lent from the slot, which keeps its width while its column shuts.
    panel_->setShown(false, false);
    planner->setSidePanel(panel_);
    panel_->setFixedPanelWidth(PanelLayout::plannerPanelWidth);
}

void MainView::updatePanel()
{
    const std::optional<PanelVisibility::Content> content = resolvedPanelContent(state_);
    // A selection cleared on purpose closes its panel with the panel motion;
    // everything else comes and goes with the normal one.
    const AnimationToken motion
        = state_.selection().isClearing() ? DSAnimation::panelAnimation : DSAnimation::normalAnimation;
    panel_->setMotion(motion);
    panelColumn_->setToken(motion);
    placePanel();
    const bool inPlanner = panel_->parentWidget() != panelSlot_;
    if (content) {
        // A card that has just moved enters its new place afresh (in the
        // planner it slides in from the trailing edge); its content views
        // stay as they were.
        panel_->show(*content, int(state_.selection().selectedTaskIds().size()));
        panel_->fitTo(width());
        panelSlot_->follow();
        panel_->setShown(true);
    } else {
        panel_->setShown(false);
    }
    panelColumn_->setOpen(content && !inPlanner, movesColumns());
}

void MainView::updateSheets()
{
    enum class Sheet { Feedback, WhatsNew, PastItsDay };
    std::optional<Sheet> wanted;
    if (state_.sidebar().showFeedbackSheet())
        wanted = Sheet::Feedback;
    else if (state_.sidebar().showWhatsNew())
        wanted = Sheet::WhatsNew;
    else if (state_.sidebar().isPastItsDayPresented() && !state_.reviews().isWeeklyReviewPresented())
        wanted = Sheet::PastItsDay;
    if (sheet_ && (!wanted || sheet_->property("sheet").toInt() != int(*wanted))) {
        // Closing writes the flag back; the flag of the sheet wanted now
        // stays as it is.
        QDialog* old = sheet_;
        sheet_ = nullptr;
        old->close();
    }
    if (!wanted || sheet_)
        return;
    QDialog* sheet = nullptr;
    std::function<void()> closed;
    switch (*wanted) {
    case Sheet::Feedback:
        sheet = new feedback::FeedbackSheet(context_, state_.feedbackSubmitter(), state_.clock(),
            [toasts = QPointer<QObject>(&state_), manager = &state_.toastManager()](const QString& thanks) {
                if (toasts)
                    manager->show(thanks);
            },
            this);
        closed = [this] { state_.sidebar().setShowFeedbackSheet(false); };
        break;
    case Sheet::WhatsNew:
        sheet = new settings::WhatsNewSheet(context_, state_.whatsNew().entries(), this);
        sheet->setWindowTitle(QStringLiteral("What's New"));
        closed = [this] { state_.sidebar().setShowWhatsNew(false); };
        break;
    case Sheet::PastItsDay:
        sheet = new daypage::PastItsDaySheet(pastItsDaySheetSources(state_), context_, this);
        sheet->setWindowTitle(PastItsDay::title);
        closed = [this] { state_.sidebar().setPastItsDayPresented(false); };
        break;
    }
    sheet->setProperty("sheet", int(*wanted));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    design::SecondaryWindow::attach(sheet);
    connect(sheet, &QDialog::finished, this, std::move(closed));
    sheet_ = sheet;
    sheet->open();
}

QList<QWidget*> MainView::focusOrder() const
{
    QList<QWidget*> groups{syncError_, quarantine_, updateReady_, whatsNew_, pastItsDay_};
    if (sidebar_)
        groups << sidebar_;
    groups << toolbar_ << router_ << panel_;
    // Within a group the order drawn holds: its layouts' order, whatever
    // order its controls were built in (the Planner's grid rows are built
    // again after its backlog's). The panel may sit inside the Planner's
    // page, where it still comes after the page: the innermost group (the
    // later one) claims its stops.
    std::vector<QList<QWidget*>> stops(size_t(groups.size()));
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (!groups[i]->isVisibleTo(this))
            continue;
        for (QWidget* at : design::layoutOrder(groups[i])) {
            if (at == groups[i] || !at->isVisibleTo(this) || !at->isEnabled())
                continue;
            qsizetype innermost = -1;
            for (qsizetype j = groups.size() - 1; j >= 0 && innermost < 0; --j)
                if (groups[j]->isAncestorOf(at))
                    innermost = j;
            if (innermost == i)
                stops[size_t(i)] << at;
        }
    }
    QList<QWidget*> order;
    for (const QList<QWidget*>& group : stops)
        order << group;
    return order;
}

bool MainView::focusNextPrevChild(bool next)
{
    const QList<QWidget*> order = focusOrder();
    QWidget* focus = QApplication::focusWidget();
    const qsizetype at = order.indexOf(focus);
    if (order.size() < 2)
        return QWidget::focusNextPrevChild(next);
    if (at < 0) {
        // The keyboard is on something that is no stop (a page shown with
        // no rows): Tab goes on to the stop that follows it.
        // A container (the page itself) goes to its own first stop, or
        // back to the stop before it.
        for (qsizetype i = 0; focus && i < order.size(); ++i)
            if (focus->isAncestorOf(order[i])) {
                QWidget* to = next ? order[i] : order[(i + order.size() - 1) % order.size()];
                to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        if (focus && isAncestorOf(focus))
            for (QWidget* to = next ? focus->nextInFocusChain() : focus->previousInFocusChain(); to && to != focus;
                 to = next ? to->nextInFocusChain() : to->previousInFocusChain())
                if (order.contains(to)) {
                    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return true;
                }
        return QWidget::focusNextPrevChild(next);
    }
    const qsizetype to = (at + (next ? 1 : order.size() - 1)) % order.size();
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainView::updateReviewSheets()
{
    // Each review sheet closes itself when the state lets go of its model.
    if (GoalReviewViewModel* review = state_.reviews().goalReview(); review && !(goalReviewSheet_ && goalReviewSheet_->isVisible())) {
        auto* sheet = new goals::GoalReviewSheet(state_.reviews(), state_.sidebarVM(), *review, context_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        design::SecondaryWindow::attach(sheet);
        goalReviewSheet_ = sheet;
        sheet->open();
    }
    if (stores::WeeklyReviewViewModel* week = state_.reviews().weeklyReview();
        week && state_.reviews().isWeeklyReviewPresented() && !(weeklyReviewSheet_ && weeklyReviewSheet_->isVisible())) {
        auto* sheet = new goals::WeeklyReviewSheet(weeklyReviewSources(state_), *week, context_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        design::SecondaryWindow::attach(sheet);
        weeklyReviewSheet_ = sheet;
        sheet->open();
    }
}

void MainView::showEvent(QShowEvent* event)
{
    if (!copiedIn_) {
        // The stored choices first, then the mirrors: a launch records no
        // ritual of its own.
        copiedIn_ = true;
        mirror_->copyIntoState();
        mirror_->attach();
    }
    keys_->setHostWindow(window());
    state_.sidebar().setMainWindow(window());
    // The keyboard given back to a widget that has gone lands on the page.
    design::FocusReturn::setFallback(window(), [view = QPointer<MainView>(this)]() -> QWidget* {
        return view && view->router_ ? view->router_->page() : nullptr;
    });
    keys_->start();
    updateColumns();
    QWidget::showEvent(event);
    shownOnce_ = true;
}

void MainView::hideEvent(QHideEvent* event)
{
    keys_->stop();
    QWidget::hideEvent(event);
}

void MainView::keyPressEvent(QKeyEvent* event)
{
    // An Escape that the focused field let go of (the assistant's composer
    // has no use for it) is the window's: one step of its Escape chain.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        keys_->handleEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainView::resizeEvent(QResizeEvent* event)
{
    tooltips_->setGeometry(rect());
    tooltips_->raise();
    panel_->fitTo(event->size().width());
    panelSlot_->follow();
    QWidget::resizeEvent(event);
}

void MainView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

}  // namespace wendril::window
