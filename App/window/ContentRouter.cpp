/*
 * Shows one page at a time and replaces it when the sidebar selection changes. Routing first
 * rescues the planner panel from the old page, deletes that page, then tries the day page, the
 * planner, the list pages and the project pages in turn, with a placeholder as the last resort.
 * The panel may arrive before or after the planner page is built, so both the setter and the
 * routing can attach it.
 */
#include "window/ContentRouter.h"

#include "chrome/ChromeSources.h"
#include "daypage/DayView.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "lists/ListPages.h"
#include "planmode/PlanModeView.h"
#include "projects/ProjectPages.h"
#include "sidebar/PemmoSparkleButton.h"
#include "sidebar/ToolbarView.h"
#include "state/AppState.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace wendril::window {

using namespace design;

PlaceholderPage::PlaceholderPage(DesignContext& context, const QString& pageType, const QString& title, QWidget* parent)
    : QWidget(parent), context_(context), pageType_(pageType), title_(title)
{
    setObjectName(pageType);
    setAccessibleName(title);
    new QHBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    // Font and colour are read while painting, so a repaint is all a new appearance needs.
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void PlaceholderPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(DSFont::smRegular());
    painter.setPen(context_.color(context_.palette().textTertiary));
    painter.drawText(rect(), Qt::AlignCenter, title_);
}

// For a folder or project the kind alone decides; the page value is read only when the kind is a
// page.
QString ContentRouter::pageType(const SidebarSelection& selection)
{
    switch (selection.kind) {
    case SidebarSelection::Kind::Folder: return QStringLiteral("FolderView");
    case SidebarSelection::Kind::Project: return QStringLiteral("ProjectView");
    case SidebarSelection::Kind::Page: break;
    }
    switch (selection.page) {
    case SidebarPage::Inbox: return QStringLiteral("InboxView");
    case SidebarPage::Today: return QStringLiteral("DayView");
    case SidebarPage::Planner: return QStringLiteral("PlanModeView");
    case SidebarPage::All: return QStringLiteral("AllView");
    case SidebarPage::Upcoming: return QStringLiteral("UpcomingView");
    case SidebarPage::Someday: return QStringLiteral("SomedayView");
    case SidebarPage::Waiting: return QStringLiteral("WaitingView");
    case SidebarPage::Notes: return QStringLiteral("NotesView");
    case SidebarPage::Logbook: return QStringLiteral("LogbookView");
    case SidebarPage::Trash: return QStringLiteral("TrashView");
    }
    // Reached only by a value outside the listed pages. Having no default case lets the compiler
    // warn when a new page is not handled.
    return {};
}

ContentRouter::ContentRouter(AppState& state, DesignContext& context, QWidget* parent)
    : QWidget(parent), state_(state), context_(context)
{
    setObjectName(QStringLiteral("router"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&state_, &AppState::sidebarSelectionChanged, this, &ContentRouter::route);
    // The signal tells only of later changes, so the first page is built here.
    route();
}

void ContentRouter::setPlannerPanel(QWidget* panel)
{
    plannerPanel_ = panel;
    // Handles a panel that arrives while the planner is already showing. Otherwise it is just
    // stored, and the next planner page picks it up.
    if (page_ && state_.sidebarSelection().isPage(SidebarPage::Planner) && panel) {
        panel->setParent(page_);
        page_->layout()->addWidget(panel);
        panel->show();
    }
}

void ContentRouter::route()
{
    const SidebarSelection& selection = state_.sidebarSelection();
    // The same selection keeps its page; another id builds a new one.
    if (page_ && selection.rawValue() == shownRaw_)
        return;
    // Deleting a page deletes its children, so the panel is taken out first to survive for the
    // next planner page.
    if (page_ && plannerPanel_ && plannerPanel_->parent() == page_)
        plannerPanel_->setParent(nullptr);
    // On the first call this is null, which is harmless. Each path below must set the page again,
    // or the pointer would be left dangling.
    delete page_;
    shownRaw_ = selection.rawValue();
    // Pages have titles of their own; a folder's or project's title is looked up in the state.
    const QString title = selection.kind == SidebarSelection::Kind::Page
        ? SidebarPages::title(selection.page)
        : sidebar::ToolbarView::title(state_, selection);
    if (selection.isPage(SidebarPage::Today)) {
        // The page needs its helpers when it is constructed, so they start under a temporary
        // holder. Moving the holder into the page afterwards makes them go when the page is
        // deleted.
        auto* today = new QWidget(this);
        daypage::DayChrome chrome;
        chrome.sync = new EngineSyncStatus(state_.syncEngine(), today);
        chrome.connections = new sidebar::AppStateConnections(state_, today);
        // These callbacks capture the router, which as the page's parent outlives it.
        chrome.openSettings = [this](const QString& section) { state_.setRequestedSettingsSection(section); };
        chrome.assistantButton = [this](QWidget* parent) { return new sidebar::PemmoSparkleButton(state_, context_, {}, parent); };
        page_ = new daypage::DayView(state_, context_, chrome, this);
        today->setParent(page_);
        layout()->addWidget(page_);
        return;
    }
    if (selection.isPage(SidebarPage::Planner)) {
        // The same holder arrangement as for the day page, with a plain object because nothing in
        // it needs a widget parent.
        auto* sources = new QObject(this);
        daypage::DayChrome chrome;
        chrome.sync = new EngineSyncStatus(state_.syncEngine(), sources);
        chrome.connections = new sidebar::AppStateConnections(state_, sources);
        chrome.openSettings = [this](const QString& section) { state_.setRequestedSettingsSection(section); };
        chrome.assistantButton = [this](QWidget* parent) { return new sidebar::PemmoSparkleButton(state_, context_, {}, parent); };
        page_ = new planmode::PlanModeView(state_, context_, chrome, this);
        sources->setParent(page_);
        layout()->addWidget(page_);
        // The page puts the panel beside its backlog.
        if (plannerPanel_) {
            plannerPanel_->setParent(page_);
            page_->layout()->addWidget(plannerPanel_);
            // Changing a widget's parent hides it, so it has to be shown again.
            plannerPanel_->show();
        }
        return;
    }
    // A null result means the selection is not a list page, and the project pages are tried next.
    if (QWidget* list = lists::makeListPage(state_, context_, selection, this)) {
        page_ = list;
        layout()->addWidget(list);
        return;
    }
    if (QWidget* project = projects::makeProjectPage(state_, context_, selection, this)) {
        page_ = project;
        layout()->addWidget(project);
        return;
    }
    auto* page = new PlaceholderPage(context_, pageType(selection), title, this);
    // Tells one folder or project placeholder from another of the same type; it is empty for a
    // plain page.
    page->setProperty("identity", selection.kind == SidebarSelection::Kind::Page ? QString() : selection.id);
    page_ = page;
    layout()->addWidget(page);
}

}  // namespace wendril::window
