// Navigation state: the sidebar's page, the right-hand panels, the detail
// panel's save hook, the sheets other parts ask for, the main window and the
// day the day pages show.

#include "state/AppState.h"

#include "planning/PlannerDay.h"
#include "state/StateLogging.h"
#include "stores/StoreSupport.h"
#include "writes/FolderProjectWrites.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace wendril {

using stores::publish;

void AppState::setSidebarVisible(bool visible)
{
    publish(this, isSidebarVisible_, visible, &AppState::isSidebarVisibleChanged);
}

void AppState::toggleSidebar()
{
    setSidebarVisible(!isSidebarVisible_);
}

void AppState::setSidebarSelection(const SidebarSelection& selection)
{
    const SidebarSelection old = sidebarSelection_;
    if (old == selection)
        return;
    sidebarSelection_ = selection;
    Q_EMIT sidebarSelectionChanged();
    // Today and the Planner share the viewed day; any other page drops it.
    const bool oldIsDayPage = old.isPage(SidebarPage::Today) || old.isPage(SidebarPage::Planner);
    const bool newIsDayPage = selection.isPage(SidebarPage::Today) || selection.isPage(SidebarPage::Planner);
    if (oldIsDayPage && !newIsDayPage)
        setViewedDay(std::nullopt);
    observeShownContainer();
}

void AppState::selectSidebarItem(const SidebarSelection& selection)
{
    setSidebarSelection(selection);
    // A single selected task keeps its detail panel.
    setSelectedTaskIds({});
    setLastSelectedTaskId(std::nullopt);
    if (analytics_) {
        QString page = selection.rawValue();
        if (selection.kind == SidebarSelection::Kind::Folder)
            page = QStringLiteral("folder");
        else if (selection.kind == SidebarSelection::Kind::Project)
            page = QStringLiteral("project");
        analytics_->track(QStringLiteral("page_viewed"), {{QStringLiteral("page"), page}});
    }
}

void AppState::observeShownContainer()
{
    shownContainerObservation_.reset();
    if (!sidebarSelection_.isContainer())
        return;
    const FolderProjectWrites::ContainerKind kind = sidebarSelection_.kind == SidebarSelection::Kind::Folder
        ? FolderProjectWrites::ContainerKind::Folder
        : FolderProjectWrites::ContainerKind::Project;
    const QString id = sidebarSelection_.id;
    const QString observed = sidebarSelection_.rawValue();
    QPointer<AppState> weak(this);
    auto lastValue = std::make_shared<std::optional<bool>>();
    shownContainerObservation_ = parts_.db->dbWriter().observe<bool>(
        [kind, id](Database& db) { return FolderProjectWrites::containerExists(db, kind, id); },
        [weak, observed, lastValue](const bool& exists) {
            if (*lastValue == exists)
                return;
            *lastValue = exists;
            // A pillar or project deleted here or by a sync leaves its page.
            if (weak && !exists && weak->sidebarSelection_.rawValue() == observed)
                QMetaObject::invokeMethod(weak, [weak, observed] {
                    if (weak && weak->sidebarSelection_.rawValue() == observed)
                        weak->setSidebarSelection(SidebarPage::Today);
                }, Qt::QueuedConnection);
        },
        [](const DatabaseError& error) {
            qCCritical(logAppDB).noquote() << "Shown container observation error:" << error.message();
        },
        this);
}

void AppState::setViewedDay(const std::optional<QDateTime>& day)
{
    publish(this, viewedDay_, day, &AppState::viewedDayChanged);
}

QDateTime AppState::resolvedViewedDay() const
{
    return viewedDay_.value_or(parts_.todayVM->todayAnchor());
}

QDateTime AppState::plannerDay() const
{
    return PlannerDay::shown(viewedDay_, parts_.todayVM->todayAnchor(), calendar());
}

void AppState::navigateDay(int delta)
{
    const Calendar cal = calendar();
    const QDateTime active = parts_.todayVM->todayAnchor();
    if (sidebarSelection_.isPage(SidebarPage::Today)) {
        const std::optional<QDateTime> start = cal.startOfDayAfter(resolvedViewedDay(), delta);
        if (!start)
            return;
        if (*start == cal.startOfDay(active))
            setViewedDay(std::nullopt);
        else
            setViewedDay(*start);
    } else if (sidebarSelection_.isPage(SidebarPage::Planner)) {
        const QDateTime shown = plannerDay();
        // The Planner never goes before the active day.
        if (delta < 0 && cal.startOfDay(shown) <= cal.startOfDay(active))
            return;
        setViewedDay(PlannerDay::step(delta, shown, active, cal));
    }
}

void AppState::setPemmoOpen(bool open)
{
    if (open)
        setGoalsOpen(false);
    publish(this, isPemmoOpen_, open, &AppState::isPemmoOpenChanged);
}

void AppState::setGoalsOpen(bool open)
{
    if (open)
        setPemmoOpen(false);
    publish(this, isGoalsOpen_, open, &AppState::isGoalsOpenChanged);
}

bool AppState::isGoalsVisible() const
{
    return isGoalsOpen_ && !selectedTaskId_ && selectedTaskIds_.size() < 2;
}

void AppState::setPanelModeRaw(const QString& mode)
{
    if (panelModeRaw_ == mode)
        return;
    flushDetailEdits(std::nullopt);
    panelModeRaw_ = mode;
    Q_EMIT panelModeRawChanged();
}

std::optional<PanelVisibility::Content> AppState::rightPanel() const
{
    PanelVisibility::State state;
    state.isMultiSelect = selectedTaskIds_.size() > 1;
    state.selectedTaskId = selectedTaskId_;
    state.isPemmoMode = panelMode() == PanelMode::Pemmo;
    state.isPemmoOpen = isPemmoOpen_;
    state.isPemmoEnabled = isPemmoEnabled_;
    state.isGoalsOpen = isGoalsOpen_;
    return PanelVisibility::resolve(state);
}

void AppState::openPemmo()
{
    if (!isPemmoEnabled_)
        return;
    if (selectedTaskId_ && selectedTaskIds_.size() < 2)
        setPanelModeRaw(PanelModes::rawValue(PanelMode::Pemmo));
    revealPemmo();
}

void AppState::revealPemmo()
{
    if (!isPemmoEnabled_)
        return;
    setPemmoOpen(true);
    setTriggerFocusPemmoComposer(true);
}

void AppState::openGoals()
{
    if (selectedTaskIds_.size() >= 2 || selectedTaskId_) {
        setSelectedTaskIds({});
        setSelectedTaskId(std::nullopt);
        setLastSelectedTaskId(std::nullopt);
    }
    setGoalsOpen(true);
}

void AppState::registerDetailEditsFlush(
    const QUuid& token, std::function<void(const std::optional<QString>& taskId)> flush)
{
    detailEditsFlushToken_ = token;
    detailEditsFlush = std::move(flush);
}

void AppState::unregisterDetailEditsFlush(const QUuid& token)
{
    if (detailEditsFlush && detailEditsFlushToken_ == token) {
        detailEditsFlush = nullptr;
        detailEditsFlushToken_ = QUuid();
    }
}

void AppState::setGoalRowKeyFocused(bool focused)
{
    publish(this, isGoalRowKeyFocused_, focused, &AppState::isGoalRowKeyFocusedChanged);
}

void AppState::setTriggerFocusPemmoComposer(bool on)
{
    publish(this, triggerFocusPemmoComposer_, on, &AppState::triggerFocusPemmoComposerChanged);
}

void AppState::setTriggerFocusDetailTitle(bool on)
{
    publish(this, triggerFocusDetailTitle_, on, &AppState::triggerFocusDetailTitleChanged);
}

void AppState::setRequestedSettingsSection(const std::optional<QString>& section)
{
    publish(this, requestedSettingsSection_, section, &AppState::requestedSettingsSectionChanged);
}

void AppState::setCollapsedFolderIDs(const QSet<QString>& ids)
{
    publish(this, collapsedFolderIDs_, ids, &AppState::collapsedFolderIDsChanged);
}

void AppState::setShowFeedbackSheet(bool shown)
{
    publish(this, showFeedbackSheet_, shown, &AppState::showFeedbackSheetChanged);
}

void AppState::setShowWhatsNew(bool shown)
{
    publish(this, showWhatsNew_, shown, &AppState::showWhatsNewChanged);
}

void AppState::setPastItsDayPresented(bool presented)
{
    if (publish(this, isPastItsDayPresented_, presented, &AppState::isPastItsDayPresentedChanged))
        taskSheetPresentationChanged();
}

void AppState::taskSheetPresentationChanged()
{
    if (!isPastItsDayPresented_) {
        taskSheetUndoScope_.reset();
        return;
    }
    // Showing the sheet again keeps the scope of its first showing.
    if (!taskSheetUndoScope_)
        taskSheetUndoScope_ = UndoScope(parts_.undoHistory ? parts_.undoHistory->depth() : 0);
}

void AppState::setMainWindow(QWidget* window)
{
    if (mainWindow_ == window)
        return;
    mainWindow_ = window;
    Q_EMIT mainWindowChanged();
}

void AppState::restoreNavigationPreferences()
{
    PreferenceStore& preferences = environment_.preferences;
    setSidebarVisible(preferences.boolean(sidebarVisibleKey).value_or(true));
    const QString raw = preferences.string(sidebarSelectionKey).value_or(QStringLiteral("today"));
    // An unreadable page keeps the one shown; a restored pillar or project
    // starts its existence check through the setter.
    if (const std::optional<SidebarSelection> selection = SidebarSelection::fromRawValue(raw))
        setSidebarSelection(*selection);
    setPanelModeRaw(preferences.string(panelModeKey).value_or(QStringLiteral("detail")));
    if (const std::optional<QString> stored = preferences.string(collapsedFolderIDsKey)) {
        const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
        if (document.isArray()) {
            QSet<QString> ids;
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

void AppState::mirrorNavigationPreferences()
{
    PreferenceStore& preferences = environment_.preferences;
    connect(this, &AppState::isSidebarVisibleChanged, this,
        [this, &preferences] { preferences.setValue(sidebarVisibleKey, isSidebarVisible_); });
    connect(this, &AppState::sidebarSelectionChanged, this,
        [this, &preferences] { preferences.setValue(sidebarSelectionKey, sidebarSelection_.rawValue()); });
    connect(this, &AppState::panelModeRawChanged, this,
        [this, &preferences] { preferences.setValue(panelModeKey, panelModeRaw_); });
    connect(this, &AppState::collapsedFolderIDsChanged, this, [this, &preferences] {
        QJsonArray ids;
        for (const QString& id : collapsedFolderIDs_)
            ids.append(id);
        preferences.setValue(
            collapsedFolderIDsKey, QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)));
    });
}

}  // namespace wendril
