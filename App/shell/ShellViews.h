#pragma once

// The settings window's content, kept plain until the settings window gets
// its full design.

#include <QPointer>
#include <QWidget>


namespace wendril {

class AppState;

// The settings window's content while signed in: the account and sign-out.
class SettingsView : public QWidget {
    Q_OBJECT

public:
    explicit SettingsView(AppState& state, QWidget* parent = nullptr);

private:
    QPointer<AppState> state_;
};

}  // namespace wendril
