#pragma once

// The integrations block of the settings page: a grid of the six service
// cards, refreshed from the backend each time the section is shown, and the
// Google Calendar accounts (shown once an account exists): each account's
// state, which of its calendars the planner shows, reconnect and removal,
// and a button that connects one more account. Confirmations go to the
// application's toasts, shown in the main window.

#include "settings/IntegrationCardView.h"
#include "settings/SettingsKit.h"

#include "models/IntegrationSession.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace wendril::design {
class SymbolView;
}

namespace wendril::settings {

class IntegrationsSettingsSection : public QWidget {
    Q_OBJECT

public:
    IntegrationsSettingsSection(design::DesignContext& context, IntegrationManager& manager, ToastManager& toasts,
        QWidget* parent = nullptr);
    const std::vector<IntegrationCardView*>& cards() const { return cards_; }
    IntegrationCardView* card(const QString& provider) const;
    // The whole sentence of a run without a backend; null in any other run.
    QLabel* noBackendLine() const { return noBackendLine_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    IntegrationManager& manager_;
    std::vector<IntegrationCardView*> cards_;
    QLabel* noBackendLine_ = nullptr;
};

class GoogleCalendarCalendarRow : public QWidget {
    Q_OBJECT

public:
    GoogleCalendarCalendarRow(design::DesignContext& context, const IntegrationSession& session,
        const IntegrationSession::IntegrationCalendar& calendar, IntegrationManager& manager,
        QWidget* parent = nullptr);
    // A calendar's colour from six hexadecimal digits, with or without one
    // leading "#"; none for anything else.
    static std::optional<QColor> color(const std::optional<QString>& hex);
    ToggleSwitch* toggle() const { return toggle_; }

private:
    ToggleSwitch* toggle_;
};

class GoogleCalendarAccountRow : public QWidget {
    Q_OBJECT

public:
    GoogleCalendarAccountRow(design::DesignContext& context, const IntegrationSession& session,
        IntegrationManager& manager, ToastManager& toasts, std::shared_ptr<QSet<QString>> expanded,
        QWidget* parent = nullptr);
    const QString& sessionId() const { return session_.id; }
    QString accountName() const;
    bool isExpanded() const;
    void toggleExpand();
    void reconnect();
    void disconnect();
    QAbstractButton* expandButton() const { return expand_; }
    // The header: only its expand button opens or folds the account, never
    // a click on its padding or empty space.
    QWidget* headerRow() const { return header_; }
    QAbstractButton* reconnectButton() const { return reconnect_; }
    QAbstractButton* disconnectButton() const { return disconnect_; }
    QAbstractButton* removeButton() const { return remove_; }
    std::vector<GoogleCalendarCalendarRow*> calendarRows() const;
    // The old picture fading over the accounts while a row opens or folds.
    QWidget* expandCrossfade() const { return expandFade_; }

private:
    void layoutCalendars();

    design::DesignContext& context_;
    IntegrationSession session_;
    IntegrationManager& manager_;
    ToastManager& toasts_;
    std::shared_ptr<QSet<QString>> expanded_;
    QWidget* header_ = nullptr;
    QAbstractButton* expand_ = nullptr;
    QAbstractButton* reconnect_ = nullptr;
    QAbstractButton* disconnect_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    QWidget* calendars_ = nullptr;
    design::SymbolView* chevron_ = nullptr;
    design::SymbolView* chevronDown_ = nullptr;
    QPointer<QWidget> expandFade_;
};

class CalendarManagementSection : public QWidget {
    Q_OBJECT

public:
    CalendarManagementSection(design::DesignContext& context, IntegrationManager& manager, ToastManager& toasts,
        QWidget* parent = nullptr);
    std::vector<GoogleCalendarAccountRow*> accountRows() const;
    QAbstractButton* connectAnotherButton() const { return connectAnother_; }
    void connectAnother();

private:
    void rebuild();

    design::DesignContext& context_;
    IntegrationManager& manager_;
    ToastManager& toasts_;
    std::shared_ptr<QSet<QString>> expanded_ = std::make_shared<QSet<QString>>();
    QVBoxLayout* accounts_;
    QAbstractButton* connectAnother_;
    design::Spinner* connectSpinner_;
    design::SymbolView* connectPlus_;
};

}  // namespace wendril::settings
