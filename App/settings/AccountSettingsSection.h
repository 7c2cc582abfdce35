#pragma once

// The account part of the settings page: the signed-in e-mail, the JSON
// export of all the user's data (written off the main thread), logging out
// (warning first when task changes still wait to be pushed), the line that
// says how to ask for the account's deletion; then the analytics consent and
// the About block (version, feedback, web site).

#include "settings/SettingsEnvironment.h"
#include "settings/SettingsKit.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include <QMessageBox>

namespace wendril {
class Calendar;
class Clock;
class DatabaseManager;
class FeedbackSubmitter;
class PreferenceStore;
class ToastManager;
}  // namespace wendril

namespace wendril::feedback {
class FeedbackSheet;
}

namespace wendril::design {
class ElidedLabel;
}

namespace wendril::settings {

class AccountSettingsSection : public QWidget {
    Q_OBJECT

public:
    // How long an export runs before its progress line shows.
    static constexpr int progressDelayMilliseconds = 400;
    // What the log-out question says becomes of changes not yet sent.
    inline static const QString unsyncedOnLogOut =
        QStringLiteral("They stay on this computer and are sent when you log in to this account again; "
                       "logging in to another account keeps them aside in a copy of the database, unsent.");
    // The same in a run without a backend, which never sends them.
    inline static const QString unsyncedWithoutBackend
        = QStringLiteral("They stay on this computer; this development run has no backend to send them to.");

    // What the export reads, and the sign-out.
    struct Sources {
        DatabaseManager& db;
        const Clock& clock;
        std::function<Calendar()> calendar;
        PreferenceStore& preferences;
        // Signs out through the session's auth manager; nothing once the
        // session has ended.
        std::function<void()> logOut;
        // The main window's toasts: an export that ends after the settings
        // window closed says so there.
        QPointer<ToastManager> mainToasts;
        // The run has no backend (the development run with the sample data).
        bool withoutBackend = false;
    };

    AccountSettingsSection(design::DesignContext& context, Sources sources, ToastManager& toasts,
        SettingsEnvironment environment, QWidget* parent = nullptr);

    QAbstractButton* exportButton() const { return export_; }
    QAbstractButton* logOutButton() const { return logOut_; }
    QAbstractButton* deleteAccountLine() const { return deleteLine_; }
    // The e-mail row, hidden without an address in the keychain.
    QWidget* emailRow() const { return emailRow_; }
    // The address as shown, shortened in the middle when the row is narrow.
    design::ElidedLabel* emailLabel() const { return email_; }
    bool isExporting() const { return isExporting_; }
    bool showsExportProgress() const { return showsProgress_; }
    const std::optional<QString>& exportFailure() const { return exportFailure_; }
    // The "Log out?" question or the unsynced-changes warning while open.
    QMessageBox* logoutDialog() const { return dialog_; }

    void checkUnsyncedAndLogout();
    void exportData();
    // Reads the keychain's address again.
    void refreshEmail();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showExportState();

    design::DesignContext& context_;
    Sources sources_;
    ToastManager& toasts_;
    SettingsEnvironment environment_;
    QWidget* emailRow_;
    design::ElidedLabel* email_;
    QAbstractButton* export_;
    QWidget* progress_;
    RoleLabel* failure_;
    QAbstractButton* logOut_;
    QAbstractButton* deleteLine_;
    QPointer<QMessageBox> dialog_;
    bool isExporting_ = false;
    bool showsProgress_ = false;
    std::optional<QString> exportFailure_;
};

class PrivacySettingsSection : public QWidget {
    Q_OBJECT

public:
    // `consentChanged` hears every change of the switch after it was stored.
    PrivacySettingsSection(design::DesignContext& context, PreferenceStore& preferences,
        std::function<void(bool granted)> consentChanged, QWidget* parent = nullptr);
    ToggleSwitch* shareSwitch() const { return switch_; }

private:
    ToggleSwitch* switch_;
};

class AboutSettingsSection : public QWidget {
    Q_OBJECT

public:
    // What the feedback sheet sends through; its thank-you goes to the main
    // window's toasts.
    struct Sources {
        FeedbackSubmitter& feedbackSubmitter;
        const Clock& clock;
        ToastManager& toastManager;
        // The session that owns them, held weakly: the settings may outlive
        // it, and then the feedback row does nothing.
        QPointer<QObject> session;
    };

    AboutSettingsSection(design::DesignContext& context, Sources sources, SettingsEnvironment environment,
        QWidget* parent = nullptr);
    QString versionText() const;
    QAbstractButton* feedbackRow() const { return feedback_; }
    QAbstractButton* websiteRow() const { return website_; }
    feedback::FeedbackSheet* feedbackSheet() const;

private:
    QAbstractButton* feedback_;
    QAbstractButton* website_;
    RoleLabel* version_;
    QPointer<QWidget> sheet_;
};

}  // namespace wendril::settings
