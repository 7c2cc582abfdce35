#include "window/MainView.h"

#include "settings/WhatsNewSheet.h"

#include "commandbar/CommandBarView.h"

#include "chrome/Banners.h"
#include "chrome/ToastViews.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "design/Tooltip.h"
#include "daypage/PastItsDaySheet.h"
#include "goalviews/GoalReviewSheet.h"
#include "goalviews/WeeklyReviewSheet.h"
#include "planmode/PlanModeView.h"
#include "sidebar/SidebarView.h"
#include "sidebar/ToolbarView.h"
#include "state/AppState.h"
#include "window/ContentRouter.h"
#include "window/PanelCard.h"
#include "window/StorageMirror.h"
#include "window/WindowKeys.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace wendril::window {

using namespace design;

namespace {

// No updater yet: never an update waiting.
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
    connections_ = std::make_unique<sidebar::AppStateConnections>(state_);
    if (!options_.updates)
        noUpdates_ = std::make_unique<NoUpdates>();
    updates_ = options_.updates ? options_.updates : noUpdates_.get();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    StuckItemNavigation navigation;
    navigation.openTask = [this](const QString& id) {
        state_.setPanelModeRaw(QStringLiteral("detail"));
        state_.selectTask(id);
    };
    navigation.openProject = [this](const QString& id) { state_.selectSidebarItem(SidebarSelection::project(id)); };
    navigation.openFolder = [this](const QString& id) { state_.selectSidebarItem(SidebarSelection::folder(id)); };
    navigation.selectedTaskId = [this] { return state_.selectedTaskId(); };
    navigation.deselectTask = [this] { state_.deselectTask(); };
    syncError_ = new SyncErrorBanner(context_, *sync_, this);
    quarantine_ = new SyncQuarantineNotice(context_, *sync_, navigation, BannerDialogs::messageBoxes(), this);
    updateReady_ = new UpdateReadyBanner(context_, *updates_, UpdateNotice::bannerTitle, this);
    whatsNew_ = new WhatsNewBanner(
        context_, false,
        [this] {
            if (state_.whatsNew().entries().empty())
                return;
            state_.whatsNew().markSeen();
            state_.setShowWhatsNew(true);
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
        if (!state_.isSidebarVisible() && sidebar_) {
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
    toolbar_ = new sidebar::ToolbarView(
        state_, context_, {*sync_, *connections_, [this](const QString& section) { options_.openSettings(section); }}, pageColumn_);
    pageLayout_->addWidget(toolbar_);
    router_ = new ContentRouter(state_, context_, pageColumn_);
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
    connect(router_, &ContentRouter::pageLeaving, this, [this](QWidget* page) {
        if (page->isAncestorOf(panel_))
            bringPanelHome();
    });

    tooltips_ = new TooltipLayer(context_, this);
    toasts_ = new ToastContainerView(context_, state_.toastManager(), this);
    commandBar_ = new commandbar::CommandBarView(state_, context_, this);

    state_.announce = [this](const QString& text) { context_.announce(this, text); };
    mirror_ = std::make_unique<StorageMirror>(state_, state_.preferences());
    keys_ = std::make_unique<WindowKeys>(state_);
    connect(sync_.get(), &SyncStatus::changed, this, &MainView::updateBanners);
    connect(updates_, &UpdateStatus::changed, this, &MainView::updateBanners);
    connect(&state_.whatsNew(), &WhatsNewStore::hasUnseenChanged, this, &MainView::updateBanners);
    connect(&state_.pastItsDay(), &stores::PastItsDayStore::isNoticePendingChanged, this, &MainView::updateBanners);
    connect(&state_.pastItsDay(), &stores::PastItsDayStore::tasksChanged, this, &MainView::updateBanners);
    connect(&state_, &AppState::isSidebarVisibleChanged, this, &MainView::updateColumns);
    connect(&state_, &AppState::sidebarSelectionChanged, this, &MainView::updateColumns);
    for (auto signal : {&AppState::selectedTaskIdChanged, &AppState::selectedTaskIdsChanged, &AppState::panelModeRawChanged,
             &AppState::isPemmoOpenChanged, &AppState::isPemmoEnabledChanged, &AppState::isGoalsOpenChanged})
        connect(&state_, signal, this, &MainView::updatePanel);
    connect(&state_, &AppState::showWhatsNewChanged, this, &MainView::updateSheets);
    connect(&state_, &AppState::isPastItsDayPresentedChanged, this, &MainView::updateSheets);
    connect(&state_, &AppState::showFeedbackSheetChanged, this, &MainView::updateSheets);
    connect(&state_, &AppState::goalReviewChanged, this, &MainView::updateReviewSheets);
    connect(&state_, &AppState::isWeeklyReviewPresentedChanged, this, &MainView::updateReviewSheets);
    connect(&state_, &AppState::isWeeklyReviewPresentedChanged, this, &MainView::updateSheets);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));

    updateBanners();
    updateColumns();
}

MainView::~MainView()
{
    keys_->stop();
    state_.announce = {};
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
    return state_.pastItsDay().isNoticePending() && !state_.pastItsDay().tasks().empty() && !isSystemBannerShowing()
        && !state_.whatsNew().hasUnseen();
}

void MainView::updateBanners()
{
    whatsNew_->setVisibleFlag(state_.whatsNew().hasUnseen() && !isSystemBannerShowing());
    pastItsDay_->setCount(int(state_.pastItsDay().tasks().size()));
    pastItsDay_->setVisibleFlag(isPastItsDayBannerVisible());
}

void MainView::openPastItsDay()
{
    state_.pastItsDay().markNoticeDone();
    state_.deselectTask();
    state_.stopInboxSort();
    state_.setPastItsDayPresented(true);
}

int MainView::toolbarInset() const
{
    return state_.isSidebarVisible() ? 0 : toolbarInsetWithoutSidebar;
}

bool MainView::movesColumns() const
{
    return shownOnce_ && isVisible();
}

void MainView::updateColumns()
{
    if (state_.isSidebarVisible()) {
        if (!sidebar_) {
            sidebar_ = new sidebar::SidebarView(state_, context_, sidebarColumn_);
            connect(sidebar_, &sidebar::SidebarView::searchRequested, this, [this] { state_.setCommandBarOpen(true); });
            connect(sidebar_, &sidebar::SidebarView::settingsRequested, this, [this] { options_.openSettings(QString()); });
            sidebarColumn_->setContent(sidebar_);
            sidebar_->show();
        }
        sidebarColumn_->setOpen(true, movesColumns());
    } else if (sidebar_) {
        sidebarColumn_->setOpen(false, movesColumns());
    }
    const SidebarSelection& selection = state_.sidebarSelection();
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
    if (auto* page = qobject_cast<planmode::PlanModeView*>(panel_->parentWidget()); page && page->sidePanel() == panel_)
        page->releaseSidePanel();
    // Its own width again first, so that the slot takes that width.
    panel_->setFixedPanelWidth(std::nullopt);
    panelSlot_->hold(panel_);
}

void MainView::placePanel()
{
    auto* planner = state_.sidebarSelection().isPage(SidebarPage::Planner)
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
    placePanel();
    const bool inPlanner = panel_->parentWidget() != panelSlot_;
    if (content) {
        // A card that has just moved enters its new place afresh (in the
        // planner it slides in from the trailing edge); its content views
        // stay as they were.
        panel_->show(*content, int(state_.selectedTaskIds().size()));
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
    struct Wanted {
        bool shown;
        QString title;
        QString text;
        std::function<void()> close;
    };
    std::optional<Wanted> wanted;
    if (state_.showFeedbackSheet())
        wanted = Wanted{true, QStringLiteral("Feedback"), QStringLiteral("Tell us what happened."),
            [this] { state_.setShowFeedbackSheet(false); }};
    else if (state_.showWhatsNew())
        wanted = Wanted{true, QStringLiteral("What's New"),
            state_.whatsNew().entries().empty() ? QString() : state_.whatsNew().entries().front().heading(),
            [this] { state_.setShowWhatsNew(false); }};
    else if (state_.isPastItsDayPresented() && !state_.isWeeklyReviewPresented())
        wanted = Wanted{true, QStringLiteral("Past its day"),
            state_.pastItsDay().tasks().size() == 1
                ? QStringLiteral("1 task is past its day.")
                : QStringLiteral("%1 tasks are past their day.").arg(state_.pastItsDay().tasks().size()),
            [this] { state_.setPastItsDayPresented(false); }};
    if (!wanted) {
        if (sheet_)
            sheet_->close();
        return;
    }
    if (sheet_ && sheet_->windowTitle() == wanted->title)
        return;
    if (sheet_)
        sheet_->close();
    const bool whatsNew = wanted->title == QLatin1String("What's New");
    const bool pastItsDay = wanted->title == PastItsDay::title;
    QDialog* sheet = whatsNew ? new settings::WhatsNewSheet(context_, state_.whatsNew().entries(), this)
        : pastItsDay          ? new daypage::PastItsDaySheet(state_, context_, this)
                              : new QDialog(this);
    sheet->setWindowTitle(wanted->title);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (!whatsNew && !pastItsDay) {
        auto* layout = new QVBoxLayout(sheet);
        auto* text = new QLabel(wanted->text, sheet);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, sheet);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    }
    connect(sheet, &QDialog::finished, this, [close = wanted->close] { close(); });
    sheet_ = sheet;
    sheet->open();
}

QList<QWidget*> MainView::focusOrder() const
{
    QList<QWidget*> groups{syncError_, quarantine_, updateReady_, whatsNew_, pastItsDay_};
    if (sidebar_)
        groups << sidebar_;
    groups << toolbar_ << router_ << panel_;
    // Within a group the focus chain's own order holds (the sidebar keeps
    // its rows between header and footer). The panel may sit inside the
    // Planner's page, where it still comes after the page: the innermost
    // group (the later one) claims its stops.
    std::vector<QList<QWidget*>> stops(size_t(groups.size()));
    for (QWidget* at = nextInFocusChain(); at && at != this; at = at->nextInFocusChain()) {
        if (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisibleTo(this) || !at->isEnabled())
            continue;
        for (qsizetype i = groups.size() - 1; i >= 0; --i)
            if (groups[i]->isAncestorOf(at)) {
                stops[size_t(i)] << at;
                break;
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
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    if (at < 0 || order.size() < 2)
        return QWidget::focusNextPrevChild(next);
    const qsizetype to = (at + (next ? 1 : order.size() - 1)) % order.size();
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void MainView::updateReviewSheets()
{
    // Each review sheet closes itself when the state lets go of its model.
    if (GoalReviewViewModel* review = state_.goalReview(); review && !(goalReviewSheet_ && goalReviewSheet_->isVisible())) {
        auto* sheet = new goals::GoalReviewSheet(state_, *review, context_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        goalReviewSheet_ = sheet;
        sheet->open();
    }
    if (stores::WeeklyReviewViewModel* week = state_.weeklyReview();
        week && state_.isWeeklyReviewPresented() && !(weeklyReviewSheet_ && weeklyReviewSheet_->isVisible())) {
        auto* sheet = new goals::WeeklyReviewSheet(state_, *week, context_, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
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
    state_.setMainWindow(window());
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
