// Navigation state: the sidebar's page, the right-hand panels, the detail
// panel's save hook, the sheets other parts ask for, the main window and the
// day the day pages show.

#include "state/SidebarState.h"

#include "state/SelectionState.h"

#include "models/ClientIds.h"

#include "database/DatabaseManager.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "planning/PlannerDay.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "services/Analytics.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "state/SidebarSelection.h"
#include "state/StateLogging.h"
#include "state/SessionStatus.h"
#include "stores/StoreSupport.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/PanelRules.h"
#include "viewlogic/SidebarPage.h"
#include "writes/FolderProjectWrites.h"
#include "writes/TaskActionHistory.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace wendril {

using stores::publish;

// Calls none of the sources: the selection is built after this object, so selection() must not be
// reached from here.
SidebarState::SidebarState(Sources sources) : sources_(std::move(sources)) {}

void SidebarState::setSidebarVisible(bool visible)
{
    publish(this, isSidebarVisible_, visible, &SidebarState::isSidebarVisibleChanged);
}

void SidebarState::toggleSidebar()
{
    setSidebarVisible(!isSidebarVisible_);
}

void SidebarState::setSidebarSelection(const SidebarSelection& selection)
{
    // A copy, since the member is overwritten before the old page is examined below.
    const SidebarSelection old = sidebarSelection_;
    if (old == selection)
        return;
    sidebarSelection_ = selection;
    // Sent before the viewed day is dropped and the container watch replaced, so a listener called
    // directly still sees the day of the page just left.
    Q_EMIT sidebarSelectionChanged();
    // Today and the Planner share the viewed day; any other page drops it.
    const bool oldIsDayPage = old.isPage(SidebarPage::Today) || old.isPage(SidebarPage::Planner);
    // Going from Today to the Planner keeps the day, while going from the Planner to a project
    // drops it.
    const bool newIsDayPage = selection.isPage(SidebarPage::Today) || selection.isPage(SidebarPage::Planner);
    if (oldIsDayPage && !newIsDayPage)
        setViewedDay(std::nullopt);
    observeShownContainer();
}

void SidebarState::selectSidebarItem(const SidebarSelection& selection)
{
    // Returns early when the page is already shown, but the steps below still run: choosing the
    // current page again clears the multi-selection and is tracked once more.
    setSidebarSelection(selection);
    // A single selected task keeps its detail panel.
    sources_.selection().setSelectedTaskIds({});
    sources_.selection().setLastSelectedTaskId(std::nullopt);
    if (Analytics* analytics = sources_.analytics()) {
        // Containers are tracked by kind alone, so "folder:abc" is sent as "folder" and the id
        // stays out of the event.
        QString page = selection.rawValue();
        if (selection.kind == SidebarSelection::Kind::Folder)
            page = QStringLiteral("folder");
        else if (selection.kind == SidebarSelection::Kind::Project)
            page = QStringLiteral("project");
        analytics->track(QStringLiteral("page_viewed"), {{QStringLiteral("page"), page}});
    }
}

void SidebarState::observeShownContainer()
{
    // Ends the watch on the previous container first, so a fixed page is left with none.
    shownContainerObservation_.reset();
    if (!sidebarSelection_.isContainer())
        return;
    const FolderProjectWrites::ContainerKind kind = sidebarSelection_.kind == SidebarSelection::Kind::Folder
        ? FolderProjectWrites::ContainerKind::Folder
        : FolderProjectWrites::ContainerKind::Project;
    const QString id = sidebarSelection_.id;
    // The string names the container this watch was made for. A late notice about an earlier
    // container no longer matches the selection and is ignored.
    const QString observed = sidebarSelection_.rawValue();
    QPointer<SidebarState> weak(this);
    // Starts empty and is shared with the callback, so the first result always counts as a change.
    // A restored page whose container is already gone therefore reaches the deletion branch on its
    // first notice.
    auto lastValue = std::make_shared<std::optional<bool>>();
    shownContainerObservation_ = sources_.db.dbWriter().observe<bool>(
        [kind, id](Database& db) { return FolderProjectWrites::containerExists(db, kind, id); },
        [weak, observed, lastValue](const bool& exists) {
            if (*lastValue == exists)
                return;
            *lastValue = exists;
            // A pillar or project deleted here or by a sync leaves its page.
            if (weak && !exists && weak->sidebarSelection_.rawValue() == observed)
                QMetaObject::invokeMethod(weak, [weak, observed] {
                    // Queued because setSidebarSelection resets the observation, which must not
                    // happen inside that observation's own callback. The user may have moved on
                    // before the queued call runs, hence the second test.
                    if (weak && weak->sidebarSelection_.rawValue() == observed)
                        weak->setSidebarSelection(SidebarPage::Today);
                }, Qt::QueuedConnection);
        },
        [](const DatabaseError& error) {
            qCCritical(logAppDB).noquote() << "Shown container observation error:" << error.message();
        },
        this);
}

void SidebarState::setViewedDay(const std::optional<QDateTime>& day)
{
    publish(this, viewedDay_, day, &SidebarState::viewedDayChanged);
}

QDateTime SidebarState::resolvedViewedDay() const
{
    return viewedDay_.value_or(sources_.todayVM.todayAnchor());
}

QDateTime SidebarState::plannerDay() const
{
    return PlannerDay::shown(viewedDay_, sources_.todayVM.todayAnchor(), sources_.calendar());
}

// On Today a step back to the active day stores no day at all, so the page follows the anchor
// again. With 10 March active and 11 March viewed, a delta of -1 lands on the start of 10 March
// and clears the viewed day. When the calendar gives no date, nothing moves.
void SidebarState::navigateDay(int delta)
{
    const Calendar cal = sources_.calendar();
    const QDateTime active = sources_.todayVM.todayAnchor();
    if (sidebarSelection_.isPage(SidebarPage::Today)) {
        const std::optional<QDateTime> start = cal.startOfDayAfter(resolvedViewedDay(), delta);
        if (!start)
            return;
        if (*start == cal.startOfDay(active))
            setViewedDay(std::nullopt);
        else
            setViewedDay(*start);
    } else if (sidebarSelection_.isPage(SidebarPage::Planner)) {
        // Only steps backwards are stopped here, when the shown day is the active one or earlier.
        // How far the remaining steps go is left to PlannerDay::step.
        const QDateTime shown = plannerDay();
        // The Planner never goes before the active day.
        if (delta < 0 && cal.startOfDay(shown) <= cal.startOfDay(active))
            return;
        setViewedDay(PlannerDay::step(delta, shown, active, cal));
    }
}

// This setter and setGoalsOpen call each other only with false, which skips the cross call, so the
// recursion ends after one level. The other panel closes before this one opens, so listeners never
// see both flags set.
void SidebarState::setPemmoOpen(bool open)
{
    if (open)
        setGoalsOpen(false);
    publish(this, isPemmoOpen_, open, &SidebarState::isPemmoOpenChanged);
}

void SidebarState::setGoalsOpen(bool open)
{
    if (open)
        setPemmoOpen(false);
    publish(this, isGoalsOpen_, open, &SidebarState::isGoalsOpenChanged);
}

// The open flag may stay set while a selected task hides the goals, and they show again once that
// selection is cleared.
bool SidebarState::isGoalsVisible() const
{
    return isGoalsOpen_ && !sources_.selection().selectedTaskId() && sources_.selection().selectedTaskIds().size() < 2;
}

void SidebarState::setPanelModeRaw(const QString& mode)
{
    if (panelModeRaw_ == mode)
        return;
    // Runs before the mode changes, because listeners to the signal may replace the detail panel
    // whose edits are being saved. Passing no id means the task the panel shows.
    sources_.selection().flushDetailEdits(std::nullopt);
    panelModeRaw_ = mode;
    Q_EMIT panelModeRawChanged();
}

// Worked out afresh from the selection, the session and this object's flags on each call. Nothing
// is cached, so a view has to ask again when one of these changes.
std::optional<PanelVisibility::Content> SidebarState::rightPanel() const
{
    PanelVisibility::State state;
    state.isMultiSelect = sources_.selection().selectedTaskIds().size() > 1;
    state.selectedTaskId = sources_.selection().selectedTaskId();
    state.isPemmoMode = panelMode() == PanelMode::Pemmo;
    state.isPemmoOpen = isPemmoOpen_;
    state.isPemmoEnabled = sources_.session.isPemmoEnabled();
    state.isGoalsOpen = isGoalsOpen_;
    return PanelVisibility::resolve(state);
}

void SidebarState::openPemmo()
{
    if (!sources_.session.isPemmoEnabled())
        return;
    // With exactly one task selected its panel switches to the assistant as well. With several
    // selected, or none, the mode stays as it was and only the general panel opens.
    if (sources_.selection().selectedTaskId() && sources_.selection().selectedTaskIds().size() < 2)
        setPanelModeRaw(PanelModes::rawValue(PanelMode::Pemmo));
    revealPemmo();
}

void SidebarState::revealPemmo()
{
    if (!sources_.session.isPemmoEnabled())
        return;
    // The panel is opened before the focus is asked for, so whoever answers the request finds the
    // panel flag already set.
    setPemmoOpen(true);
    setTriggerFocusPemmoComposer(true);
}

void SidebarState::openGoals()
{
    // The opposite of the selection test in isGoalsVisible: whatever would keep the goals hidden
    // is cleared before the panel opens.
    if (sources_.selection().selectedTaskIds().size() >= 2 || sources_.selection().selectedTaskId()) {
        sources_.selection().setSelectedTaskIds({});
        sources_.selection().setSelectedTaskId(std::nullopt);
        sources_.selection().setLastSelectedTaskId(std::nullopt);
    }
    setGoalsOpen(true);
}

void SidebarState::registerDetailEditsFlush(
    const QUuid& token, std::function<void(const std::optional<QString>& taskId)> flush)
{
    detailEditsFlushToken_ = token;
    detailEditsFlush = std::move(flush);
}

void SidebarState::unregisterDetailEditsFlush(const QUuid& token)
{
    // The token covers overlapping panels. If A registers, then B, and A is torn down last, A's
    // token no longer matches and B's hook stays in place.
    if (detailEditsFlush && detailEditsFlushToken_ == token) {
        detailEditsFlush = nullptr;
        detailEditsFlushToken_ = QUuid();
    }
}

void SidebarState::setGoalRowKeyFocused(bool focused)
{
    publish(this, isGoalRowKeyFocused_, focused, &SidebarState::isGoalRowKeyFocusedChanged);
}

// Asking again while the flag is still set emits nothing, so a request goes unnoticed until the
// view that took the previous one has reset it.
void SidebarState::setTriggerFocusPemmoComposer(bool on)
{
    publish(this, triggerFocusPemmoComposer_, on, &SidebarState::triggerFocusPemmoComposerChanged);
}

void SidebarState::setTriggerFocusDetailTitle(bool on)
{
    publish(this, triggerFocusDetailTitle_, on, &SidebarState::triggerFocusDetailTitleChanged);
}

void SidebarState::setRequestedSettingsSection(const std::optional<QString>& section)
{
    publish(this, requestedSettingsSection_, section, &SidebarState::requestedSettingsSectionChanged);
}

void SidebarState::setCollapsedFolderIDs(const QSet<QString>& ids)
{
    publish(this, collapsedFolderIDs_, ids, &SidebarState::collapsedFolderIDsChanged);
}

void SidebarState::setShowFeedbackSheet(bool shown)
{
    publish(this, showFeedbackSheet_, shown, &SidebarState::showFeedbackSheetChanged);
}

void SidebarState::setShowWhatsNew(bool shown)
{
    publish(this, showWhatsNew_, shown, &SidebarState::showWhatsNewChanged);
}

void SidebarState::setPastItsDayPresented(bool presented)
{
    if (publish(this, isPastItsDayPresented_, presented, &SidebarState::isPastItsDayPresentedChanged))
        taskSheetPresentationChanged();
}

// Closing the sheet drops the scope. Opening it records how deep the history is at that moment:
// with 7 steps present the scope starts at 7, and without a history at 0.
void SidebarState::taskSheetPresentationChanged()
{
    if (!isPastItsDayPresented_) {
        taskSheetUndoScope_.reset();
        return;
    }
    // Showing the sheet again keeps the scope of its first showing.
    if (!taskSheetUndoScope_)
        taskSheetUndoScope_ = UndoScope(sources_.undoHistory ? sources_.undoHistory->depth() : 0);
}

void SidebarState::setMainWindow(QWidget* window)
{
    // The window is held by a QPointer and not owned. If it is destroyed, the pointer turns null
    // without mainWindowChanged being sent, so readers must expect null.
    if (mainWindow_ == window)
        return;
    mainWindow_ = window;
    Q_EMIT mainWindowChanged();
}

// Every value goes through its setter, so views hear about it. Call this before
// mirrorNavigationPreferences, or each restored change is written straight back. Missing entries
// read as a visible sidebar, the Today page and the detail mode.
void SidebarState::restoreNavigationPreferences()
{
    PreferenceStore& preferences = sources_.preferences;
    setSidebarVisible(preferences.boolean(sidebarVisibleKey).value_or(true));
    const QString raw = preferences.string(ClientIds::sidebarSelectionKey).value_or(QStringLiteral("today"));
    // An unreadable page keeps the one shown; a restored pillar or project
    // starts its existence check through the setter.
    if (const std::optional<SidebarSelection> selection = SidebarSelection::fromRawValue(raw))
        setSidebarSelection(*selection);
    // The string is kept as stored, even an unknown one; panelMode() then reads it as the details.
    setPanelModeRaw(preferences.string(panelModeKey).value_or(QStringLiteral("detail")));
    if (const std::optional<QString> stored = preferences.string(ClientIds::collapsedFolderIdsKey)) {
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        if (document.isArray()) {
            QSet<QString> ids;
            // One element that isn't a string rejects the whole list: ["a", 3] leaves the
            // collapsed folders as they were. Text that isn't JSON gives a document that is no
            // array and is skipped as well.
            bool allStrings = true;
            for (const QJsonValue& value : document.array()) {
                allStrings = allStrings && value.isString();
                ids.insert(value.toString());
            }
            if (allStrings)
                setCollapsedFolderIDs(ids);
        }
    }
}

// Connecting writes nothing by itself; only later changes are stored. Call it once, since a second
// call would write each change twice. The preferences are captured by reference and must outlive
// this object.
void SidebarState::mirrorNavigationPreferences()
{
    PreferenceStore& preferences = sources_.preferences;
    connect(this, &SidebarState::isSidebarVisibleChanged, this,
        [this, &preferences] { preferences.setValue(sidebarVisibleKey, isSidebarVisible_); });
    connect(this, &SidebarState::sidebarSelectionChanged, this,
        [this, &preferences] { preferences.setValue(ClientIds::sidebarSelectionKey, sidebarSelection_.rawValue()); });
    connect(this, &SidebarState::panelModeRawChanged, this,
        [this, &preferences] { preferences.setValue(panelModeKey, panelModeRaw_); });
    connect(this, &SidebarState::collapsedFolderIDsChanged, this, [this, &preferences] {
        // Stored as a compact JSON array, the form restoreNavigationPreferences parses. A QSet has
        // no fixed order, so the same folders may be written in a different order.
        QJsonArray ids;
        for (const QString& id : collapsedFolderIDs_)
            ids.append(id);
        preferences.setValue(
            ClientIds::collapsedFolderIdsKey, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    });
}

}  // namespace wendril
