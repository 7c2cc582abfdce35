#pragma once

// The settings window's content: the sidebar and one scrolling page of the
// five sections. The sidebar follows the section scrolled to; a click there
// or a request from elsewhere (`SidebarState::requestedSettingsSection`)
// scrolls the page; the window reopens at the section last current. It
// observes the pillars for the pillar fields and keeps toasts of its own.

#include "settings/AccountSettingsSection.h"
#include "settings/GeneralSection.h"
#include "settings/GoalsSettingsSection.h"
#include "settings/IntegrationsSettingsSection.h"
#include "settings/PemmoSettingsSection.h"
#include "settings/PillarSettingsSection.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsSidebarView.h"

#include "sql/DatabaseWriter.h"
#include "viewlogic/ToastManager.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QScrollArea;
class QVariantAnimation;

namespace wendril {
class Analytics;
class GoalReviewStore;
class IntegrationManager;
class SidebarState;
namespace stores {
class FolderStore;
}
}  // namespace wendril

namespace wendril::design {
class ToastContainerView;
}

namespace wendril::settings {

class SettingsView : public QWidget {
    Q_OBJECT

public:
    static inline const QString lastSectionKey = QStringLiteral("settings.lastSection");
    // A section counts as current once its top passes this line.
    static constexpr int trackingLine = 60;
    // Frame reports are ignored this long after a scroll of the view's own.
    static constexpr int scrollHoldMilliseconds = 400;
    static constexpr int columnWidth = 560;

    // What the page and its sections read and write; the sections' own
    // records beside.
    struct Sources {
        SidebarState& sidebar;
        DatabaseManager& db;
        PreferenceStore& preferences;
        const Clock& clock;
        std::function<Calendar()> calendar;
        stores::FolderStore& folderStore;
        GoalReviewStore& goalReviewStore;
        IntegrationManager& integrationManager;
        ToastManager& toastManager;
        // Asked at each use: the start-up may hand the client in later.
        std::function<Analytics*()> analytics;
        PemmoSettingsSection::Sources pemmo;
        AccountSettingsSection::Sources account;
        AboutSettingsSection::Sources about;
        // The crash breadcrumb that giving consent removes (none: nothing
        // to remove).
        QString crashBreadcrumbPath{};
    };

    SettingsView(Sources sources, design::DesignContext& context, SettingsEnvironment environment = SettingsEnvironment::standard(),
        QWidget* parent = nullptr);
    ~SettingsView() override;

    const QString& selectedSection() const { return selectedSection_; }
    // Scrolls the page so that the section stands at the top (animated
    // unless restoring or motion is reduced); the sidebar marks it at once.
    void scrollToSection(const QString& id);
    void consumeRequestedSection();

    SettingsSidebarView* sidebar() const { return sidebar_; }
    QScrollArea* page() const { return page_; }
    QWidget* group(const QString& id) const;
    ToastManager& toasts() const { return *toasts_; }

    GeneralSection* generalSection() const { return general_; }
    PillarSettingsSection* pillarSection() const { return pillars_; }
    GoalsSettingsSection* goalsSection() const { return goals_; }
    IntegrationsSettingsSection* integrationsSection() const { return integrations_; }
    CalendarManagementSection* calendarSection() const { return calendars_; }
    PemmoSettingsSection* pemmoSection() const { return pemmo_; }
    AccountSettingsSection* accountSection() const { return account_; }
    PrivacySettingsSection* privacySection() const { return privacy_; }
    AboutSettingsSection* aboutSection() const { return about_; }
    const PillarFieldState& pillarFields() const { return *pillarFields_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startObservingFolders();
    void trackSection();
    void setSelectedSection(const QString& id);

    Sources sources_;
    design::DesignContext& context_;
    SettingsEnvironment environment_;
    std::unique_ptr<ToastManager> toasts_;
    SettingsSidebarView* sidebar_;
    QScrollArea* page_;
    std::map<QString, QWidget*> groups_;
    GeneralSection* general_;
    PillarSettingsSection* pillars_;
    GoalsSettingsSection* goals_;
    IntegrationsSettingsSection* integrations_;
    CalendarManagementSection* calendars_;
    PemmoSettingsSection* pemmo_;
    AccountSettingsSection* account_;
    PrivacySettingsSection* privacy_;
    AboutSettingsSection* about_;
    design::ToastContainerView* toastView_;
    std::shared_ptr<PillarFieldState> pillarFields_ = std::make_shared<PillarFieldState>();
    std::optional<Observation> folderObservation_;
    QString selectedSection_ = QStringLiteral("general");
    bool isRestoringSection_ = false;
    bool isScrollingToSection_ = false;
    QVariantAnimation* scroll_;
};

}  // namespace wendril::settings
