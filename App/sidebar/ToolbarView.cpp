/*
 * Draws the bar above the main content: a button that brings back a hidden sidebar, the title of
 * the current selection with an optional subtitle, and on the right the status icons, the sort
 * button, the plus button and the sparkle button. The constructor builds the fixed widgets once
 * and connects the sidebar state, the menu commands and the sidebar view model to refresh(), which
 * reads the selection again and sets texts, widths and visibility from it. The subtitle is the one
 * widget made later, inside refresh(). Clicks change nothing in the bar directly: they go to the
 * sidebar state, the menu commands or the task actions. A small adapter turns the session and the
 * integrations into the connection status that the status icons read.
 */
#include "sidebar/ToolbarView.h"

#include "chrome/StatusIconsView.h"
#include "coding/KeyList.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "design/ViewSubtitle.h"
#include "integrations/IntegrationManager.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "platform/PreferenceStore.h"
#include "sidebar/PemmoSparkleButton.h"
#include "sql/Database.h"
#include "state/InboxSortSession.h"
#include "state/MenuCommands.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "state/SessionStatus.h"
#include "stores/SidebarViewModel.h"
#include "viewlogic/SidebarPage.h"
#include "writes/FolderProjectWrites.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace wendril::sidebar {

using namespace design;

namespace {

// Shared by the title group and the title label, so the label fills the group and its line is
// centred in it.
constexpr int titleGroupHeight = 32;

// "Sort one by one": the stacked squares and the words, in textSecondary.
class SortButton : public QAbstractButton {
public:
    SortButton(DesignContext& context, QWidget* parent) : QAbstractButton(parent), context_(context)
    {
        setText(QStringLiteral("Sort one by one"));
        setAccessibleName(text());
        setAccessibleDescription(QStringLiteral("Shows one Inbox task at a time"));
        setCursor(Qt::PointingHandCursor);
        iconButtonHover(this, context);
        tooltip(this, QStringLiteral("Sort One by One"), ShortcutId::SortInbox);
        // Its words are never cut: a narrow bar takes the room from the
        // subtitle and the space before the buttons. (The hover's least
        // side of 28 would otherwise be the least it could be given.)
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // sizeHint() measures text(), so this has to come after setText(); with an empty text the
        // least width would be too small for the words.
        setMinimumSize(sizeHint());
    }
    QSize sizeHint() const override
    {
        // From the left: 4 of inset, 14 for the symbol, 6 of gap, the words, 4 of inset and 1
        // spare. Words 96.3 wide give 125.3, rounded up to 126. The first three add up to 24,
        // which is where paintEvent() starts the text, so the two must change together.
        return {int(std::ceil(4 + 14 + 6 + QFontMetricsF(DSFont::smMedium()).horizontalAdvance(text()) + 4 + 1)), 28};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so a repaint is enough to follow a changed
        // appearance.
        const QColor ink = context_.color(context_.palette().textSecondary);
        Symbols::paint(painter, QRectF(4, 0, 14, height()), QStringLiteral("square.stack"), ink, 13);
        painter.setFont(DSFont::smMedium());
        painter.setPen(ink);
        painter.drawText(QRectF(24, 0, width() - 24, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()), context_, 4);
    }

private:
    DesignContext& context_;
};

}  // namespace

// Passes on a change of either source as the one changed() signal, and keeps no copy of the state:
// isOffline() and brokenProviders() ask the sources at each call. Only references are held, so
// both sources must outlive this object.
AppStateConnections::AppStateConnections(SessionStatus& session, IntegrationManager& integrations, QObject* parent)
    : ConnectionStatus(parent), session_(session), integrations_(integrations)
{
    connect(&session_, &SessionStatus::isOfflineChanged, this, &ConnectionStatus::changed);
    connect(&integrations_, &IntegrationManager::sessionsChanged, this, &ConnectionStatus::changed);
}

bool AppStateConnections::isOffline() const
{
    return session_.isOffline();
}

QStringList AppStateConnections::brokenProviders() const
{
    return integrations_.brokenProviders();
}

// Looks for a folder or project among the sidebar's loaded records first and reads the database
// only when it isn't there. A failed read ends in a plain word instead of an exception, so
// refresh() can call this without a guard.
QString ToolbarView::title(const stores::SidebarViewModel& sidebarVM, DatabaseManager& database, const SidebarSelection& selection)
{
    switch (selection.kind) {
    case SidebarSelection::Kind::Page: return SidebarPages::title(selection.page);
    case SidebarSelection::Kind::Folder: {
        for (const Folder& folder : sidebarVM.folders())
            if (folder.id == selection.id)
                return folder.name;
        // Not in the sidebar (an Inbox-like pillar): one read.
        try {
            // This read is repeated at each refresh while such a folder stays selected, since the
            // name found is not kept.
            return database.dbWriter().read([&](Database& db) { return FolderProjectWrites::liveFolder(db, selection.id).name; });
        } catch (const std::exception&) {
            return QStringLiteral("Folder");
        }
    }
    case SidebarSelection::Kind::Project: {
        // A folder's projects can be absent, which counts as having none. The projects under
        // folders are searched before the unassigned ones.
        for (const Folder& folder : sidebarVM.folders())
            for (const Project& project : folder.projects.value_or(std::vector<Project>{}))
                if (project.id == selection.id)
                    return project.name;
        for (const Project& project : sidebarVM.unassignedProjects())
            if (project.id == selection.id)
                return project.name;
        try {
            return database.dbWriter().read([&](Database& db) { return FolderProjectWrites::liveProject(db, selection.id).name; });
        } catch (const std::exception&) {
            return QStringLiteral("Project");
        }
    }
    }
    // Reached only if the kind is none of the three handled above.
    return {};
}

// Gives the line beside the title. Folders and projects have none, and neither do Today and
// Planner; refresh() then shows the title alone.
std::optional<QString> ToolbarView::subtitle(const SidebarSelection& selection)
{
    if (selection.kind != SidebarSelection::Kind::Page)
        return std::nullopt;
    switch (selection.page) {
    case SidebarPage::Inbox: return QStringLiteral("New tasks land here. Give them a day.");
    case SidebarPage::All: return QStringLiteral("Every task, newest first.");
    case SidebarPage::Upcoming: return QStringLiteral("Tasks with a day. Drag to Today.");
    case SidebarPage::Someday: return QStringLiteral("Ideas for later. Nothing here nags.");
    case SidebarPage::Waiting: return QStringLiteral("Handed over. Waiting on someone.");
    case SidebarPage::Notes: return QStringLiteral("Things to keep, not to do.");
    case SidebarPage::Logbook: return QStringLiteral("Done and let go.");
    case SidebarPage::Trash: return QStringLiteral("Deleted. Restore anytime.");
    case SidebarPage::Today:
    case SidebarPage::Planner: return std::nullopt;
    }
    return std::nullopt;
}

// The body must use sources_, because the parameter has already been moved from.
ToolbarView::ToolbarView(DesignContext& context, Sources sources, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), context_(context)
{
    setObjectName(QStringLiteral("toolbar"));
    // The 18 here is the same as the layout's top margin below, which leaves exactly `height` for
    // the content. Changing one without the other squeezes or loosens the row.
    setFixedHeight(18 + height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 18, 24, 0);
    row->setSpacing(12);
    // The bar's content sits at the top of its 48 points.
    row->setAlignment(Qt::AlignTop);

    sidebarButton_ = new SymbolButton(QStringLiteral("sidebar.left"), 16, context_.roleColor(&ThemePalette::textSecondary), this);
    sidebarButton_->setAccessibleName(QStringLiteral("Toggle sidebar"));
    iconButtonHover(sidebarButton_, context_);
    tooltip(sidebarButton_, QStringLiteral("Toggle Sidebar"), ShortcutId::ToggleSidebar);
    connect(sidebarButton_, &QAbstractButton::clicked, this, [this] { sources_.sidebar.toggleSidebar(); });
    row->addWidget(sidebarButton_);

    titleGroup_ = new QWidget(this);
    titleGroup_->setFixedHeight(titleGroupHeight);
    titleGroup_->setAttribute(Qt::WA_Hover);
    // Lets eventFilter() see the pointer enter and leave the group. Moving from the title to the
    // subtitle stays inside the group, so the hover holds across both.
    titleGroup_->installEventFilter(this);
    titleRow_ = new QHBoxLayout(titleGroup_);
    titleRow_->setContentsMargins(0, 0, 0, 0);
    titleRow_->setSpacing(8);
    title_ = new ElidedLabel(QString(), DSFont::xlSemibold(), context_.roleColor(&ThemePalette::textPrimary), titleGroup_);
    title_->setObjectName(QStringLiteral("pageTitle"));
    title_->setHelpWhenTruncated(true);
    // The whole group's height, its line centred in it.
    title_->setFixedHeight(titleGroupHeight);
    titleRow_->addWidget(title_, 0, Qt::AlignLeft);
    // The flexible space stands beside the group, not in it: only the
    // title and its subtitle count as the title hovered.
    row->addWidget(titleGroup_);
    row->addStretch(1);

    auto* trailing = new QHBoxLayout;
    trailing->setSpacing(StatusIconsView::callerSpacing);
    status_ = new StatusIconsView(context_, sources_.sync, sources_.connections, sources_.openSettings, this);
    trailing->addWidget(status_);
    sort_ = new SortButton(context_, this);
    connect(sort_, &QAbstractButton::clicked, this, [this] { sources_.menus.commandSortInbox(); });
    trailing->addWidget(sort_);
    newItem_ = new SymbolButton(QStringLiteral("plus"), 16, context_.roleColor(&ThemePalette::textSecondary), this);
    iconButtonHover(newItem_, context_);
    connect(newItem_, &QAbstractButton::clicked, this, [this] { createTaskHere(); });
    trailing->addWidget(newItem_);
    sparkle_ = new PemmoSparkleButton(sources_.sparkle, context_, this);
    trailing->addWidget(sparkle_);
    row->addLayout(trailing);

    connect(&sources_.sidebar, &SidebarState::sidebarSelectionChanged, this, &ToolbarView::refresh);
    connect(&sources_.sidebar, &SidebarState::isSidebarVisibleChanged, this, &ToolbarView::refresh);
    connect(&sources_.menus, &MenuCommands::inboxSortChanged, this, &ToolbarView::refresh);
    connect(&sources_.sidebarVM, &stores::SidebarViewModel::foldersChanged, this, &ToolbarView::refresh);
    connect(&sources_.sidebarVM, &stores::SidebarViewModel::unassignedProjectsChanged, this, &ToolbarView::refresh);
    // The sort button depends on the count, so it has to come and go as the Inbox fills or
    // empties.
    connect(&sources_.sidebarVM, &stores::SidebarViewModel::inboxCountChanged, this, &ToolbarView::refresh);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Comes last because refresh() uses the title, the buttons and the sparkle button without
    // checking that they exist.
    refresh();
}

namespace {
// The most width the title insists on; see refresh() for how it is applied.
constexpr int keptTitleWidth = 220;
}

// Brings the whole bar in line with the current state. It can run at any time and repeatedly, as
// the signals give no hint of what changed.
void ToolbarView::refresh()
{
    const SidebarSelection& selection = sources_.sidebar.sidebarSelection();
    // Shown only while the sidebar is hidden, as the sidebar's own header has a toggle.
    sidebarButton_->setVisible(!sources_.sidebar.isSidebarVisible());
    const std::optional<QString> sub = subtitle(selection);
    title_->setText(title(sources_.sidebarVM, sources_.db, selection));
    title_->setAccessibleName(title_->text());
    // Carries the subtitle's words for assistive technology, which is why the subtitle widget
    // below gets an empty accessible name.
    title_->setAccessibleDescription(sub.value_or(QString()));
    // The title keeps its whole width (a long one up to `keptTitleWidth`)
    // while the subtitle beside it gives way first.
    const QFontMetricsF metrics(DSFont::xlSemibold());
    const int whole = int(std::ceil(metrics.horizontalAdvance(title_->text()))) + 2;
    // A text 300.4 wide gives 303, so the title may shrink to 220 and grow to 303. One 80.2 wide
    // gives 83 for both limits and so never shrinks.
    title_->setMinimumWidth(std::min(whole, keptTitleWidth));
    title_->setMaximumWidth(whole);

    // A new selection builds a fresh subtitle.
    const QString screen = selection.rawValue();
    // The second test compares only whether a subtitle exists with whether one is wanted. A
    // refresh for another reason, such as a changed count, keeps the widget and whatever state it
    // holds.
    if (screen != subtitleScreen_ || !subtitle_ != !sub) {
        delete subtitle_;
        subtitleScreen_ = screen;
        if (sub) {
            subtitle_ = new ViewSubtitle(context_, sources_.preferences, *sub, screen, titleGroup_);
            subtitle_->setAccessibleName(QString());
            // On the title's baseline, after the title.
            titleRow_->insertWidget(1, subtitle_, 0, Qt::AlignLeft | Qt::AlignBottom);
            subtitle_->standOnBaselineOf(title_);
            // The pointer may already rest on the group, and then no new Enter event would tell
            // the fresh subtitle.
            subtitle_->setTitleHovered(titleHovered_);
            subtitle_->show();
        }
    }

    // Needs the Inbox page, at least one task in it and no sort already under way.
    sort_->setVisible(
        selection.isPage(SidebarPage::Inbox) && sources_.sidebarVM.inboxCount() >= 1 && !sources_.menus.inboxSort());
    // On the other pages, Today among them, the plus button is hidden.
    const bool takesNewItems = selection.isContainer() || selection.isPage(SidebarPage::Inbox)
        || selection.isPage(SidebarPage::Notes);
    newItem_->setVisible(takesNewItems);
    const bool note = selection.isPage(SidebarPage::Notes);
    newItem_->setAccessibleName(note ? QStringLiteral("New note") : QStringLiteral("New task"));
    // Set here and not in the constructor because the wording follows the selection; the shortcut
    // is the same for notes and tasks.
    tooltip(newItem_, note ? QStringLiteral("New Note") : QStringLiteral("New Task"), ShortcutId::NewTask);
    sparkle_->refresh();
}

// Starts an item with an empty title and hands back what createTask() returns; the plus button
// ignores that result. The selection is not passed on, only a tag telling whether the click came
// from the Notes page.
std::optional<QString> ToolbarView::createTaskHere()
{
    const bool note = sources_.sidebar.sidebarSelection().isPage(SidebarPage::Notes);
    return sources_.taskActions.createTask(QString(), std::nullopt,
        note ? QStringLiteral("toolbar_plus_note") : QStringLiteral("toolbar_plus"));
}

bool ToolbarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == titleGroup_ && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        titleHovered_ = event->type() == QEvent::Enter;
        if (subtitle_)
            subtitle_->setTitleHovered(titleHovered_);
    }
    // The events are only watched, never swallowed, so the group still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void ToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

}  // namespace wendril::sidebar
