#include "window/MainContentRouter.h"

#include "chrome/ChromeSources.h"
#include "daypage/DayView.h"
#include "design/DesignContext.h"
#include "lists/ListPages.h"
#include "planmode/PlanModeView.h"
#include "projects/ProjectPages.h"
#include "sidebar/PemmoSparkleButton.h"
#include "sidebar/ToolbarView.h"
#include "state/AppState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "sync/SyncEngine.h"
#include "viewlogic/SidebarPage.h"
#include "window/DayPageSources.h"
#include "window/ListViewSources.h"
#include "window/PlanViewSources.h"
#include "window/SidebarSources.h"
#include "window/SuggestionViewSources.h"

#include <QVBoxLayout>

namespace wendril::window {

using namespace design;

namespace {

// The toolbar's sources and actions of a day page (Today and the Planner),
// their objects owned by owner.
daypage::DayChrome dayChrome(AppState& state, DesignContext& context, QObject* owner)
{
    daypage::DayChrome chrome;
    chrome.sync = new EngineSyncStatus(state.syncEngine(), owner);
    chrome.connections = new sidebar::AppStateConnections(state.session(), state.integrationManager(), owner);
    chrome.openSettings = [&state](const QString& section) { state.sidebar().setRequestedSettingsSection(section); };
    chrome.assistantButton = [&state, &context](QWidget* parent) {
        return new sidebar::PemmoSparkleButton(sparkleSources(state), context, parent);
    };
    return chrome;
}

}  // namespace

MainContentRouter::MainContentRouter(AppState& state, DesignContext& context, QWidget* parent)
    : QWidget(parent), state_(state), context_(context)
{
    setObjectName(QStringLiteral("router"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&state_.sidebar(), &SidebarState::sidebarSelectionChanged, this, &MainContentRouter::route);
    route();
}

void MainContentRouter::route()
{
    const SidebarSelection& selection = state_.sidebar().sidebarSelection();
    // The same selection keeps its page; another id builds a new one.
    if (page_ && selection.rawValue() == shownRaw_)
        return;
    if (page_)
        Q_EMIT pageLeaving(page_);
    delete page_;
    shownRaw_ = selection.rawValue();
    if (selection.isPage(SidebarPage::Today)) {
        auto* sources = new QObject(this);
        page_ = new daypage::DayView(dayViewSources(state_), context_, dayChrome(state_, context_, sources), this);
        sources->setParent(page_);
        layout()->addWidget(page_);
        return;
    }
    if (selection.isPage(SidebarPage::Planner)) {
        auto* sources = new QObject(this);
        page_ = new planmode::PlanModeView(
            planModeSources(state_), context_, dayChrome(state_, context_, sources), this);
        sources->setParent(page_);
        layout()->addWidget(page_);
        return;
    }
    const lists::ListPage::Sources pages = listPageSources(state_);
    page_ = lists::makeListPage(pages, inboxSortCardSources(state_), context_, selection, this);
    // A page with no rows holds the keyboard itself: a screen reader reads
    // its title.
    if (page_ && selection.kind == SidebarSelection::Kind::Page)
        page_->setAccessibleName(SidebarPages::title(selection.page));
    if (!page_)
        page_ = projects::makeProjectPage(pages, context_, selection, this);
    // Every selection has its page; an empty one keeps the column whole if a
    // new kind of selection ever arrives before its page does.
    if (!page_)
        page_ = new QWidget(this);
    layout()->addWidget(page_);
}

}  // namespace wendril::window
