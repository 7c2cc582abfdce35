#pragma once

// The main view and the settings window's content, kept plain until the
// windows get their full design.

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
