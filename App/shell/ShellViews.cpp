/*
 * Builds a small account page from the stored e-mail, with a button that logs the session out.
 */
#include "shell/ShellViews.h"

#include "api/KeychainHelper.h"
#include "state/AppState.h"
#include "state/AuthManager.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wendril {


SettingsView::SettingsView(AppState& state, QWidget* parent) : QWidget(parent), state_(&state)
{
    auto* layout = new QVBoxLayout(this);
    // The address is read once, here; a later change in the keychain does not reach the label.
    auto* account = new QLabel(
        QStringLiteral("Signed in as %1").arg(KeychainHelper::loadEmail().value_or(QStringLiteral("(no e-mail)"))),
        this);
    auto* signOut = new QPushButton(QStringLiteral("Sign Out"), this);
    layout->addWidget(account);
    layout->addWidget(signOut, 0, Qt::AlignLeft);
    layout->addStretch();
    // A click after the AppState is gone does nothing.
    connect(signOut, &QPushButton::clicked, this, [this] {
        if (state_ && state_->authManager())
            state_->authManager()->logout();
    });
}

}  // namespace wendril
