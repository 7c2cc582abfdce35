#pragma once

// The main window's three faces (sign-in, opening, the main view) and the
// settings window's content, kept plain until the windows get their full
// design.

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QLineEdit;
class QTimer;

namespace wendril {

class AppState;
class AuthManager;

// The e-mail step and the check-your-e-mail step of sign-in.
class LoginView : public QWidget {
    Q_OBJECT

public:
    explicit LoginView(AuthManager& auth, QWidget* parent = nullptr);

    QLineEdit* emailField() const { return email_; }
    QPushButton* sendButton() const { return send_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* bannerLabel() const { return banner_; }

private:
    void refresh();

    AuthManager& auth_;
    QLineEdit* email_;
    QPushButton* send_;
    QLabel* checkEmail_;
    QLabel* error_;
    QLabel* banner_;
};

// Shown while the signed-in start-up opens the database and builds the
// session. "Opening Wendril…" appears only after a second, so a quick start
// never flashes it. A database that cannot be opened shows why, with
// "Try Again".
class InitialSyncView : public QWidget {
    Q_OBJECT

public:
    static inline const QString openingText = QStringLiteral("Opening Wendril…");

    explicit InitialSyncView(QWidget* parent = nullptr);

    // Starts the hidden second again (each time the view is shown anew).
    void restart();
    // The sentence of a failed opening with "Try Again", or none.
    void showFailure(const std::optional<QString>& sentence);

    QLabel* messageLabel() const { return message_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }

Q_SIGNALS:
    void tryAgainRequested();

private:
    QLabel* message_;
    QPushButton* tryAgain_;
    QTimer* reveal_;
};

// The signed-in main view: the day's plan and the pillars, with the state of
// the first pull.
class MainView : public QWidget {
    Q_OBJECT

public:
    static inline const QString awaitingText = QStringLiteral("Getting your tasks…");

    explicit MainView(AppState& state, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QLabel* statusLabel() const { return status_; }

private:
    void refresh();

    AppState& state_;
    QLabel* title_;
    QLabel* status_;
    QListWidget* list_;
};

// The settings window's content while signed in: the account and sign-out.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(AppState& state, QWidget* parent = nullptr);

private:
    QPointer<AppState> state_;
};

}  // namespace wendril
