#pragma once

// The main window while signed out: the address step, then "Check your
// email" with a Resend that comes back 30 seconds after each send, the
// sign-in manager's error and expiry lines at the bottom, the logos of the
// services the planner connects to and the legal links. It holds no sign-in
// logic: it shows the manager's state and calls its send.

#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QTimer;

namespace wendril {

class AuthManager;

namespace design {
class DesignContext;
class ElidedLabel;
class Spinner;
class TextButton;
}  // namespace design

class LoginView : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::chrono::milliseconds resendDelay = std::chrono::seconds(30);
        // Opens the legal pages (the desktop's browser by default).
        std::function<bool(const QUrl&)> openUrl;
    };

    // One logo of the row, in order.
    struct Logo {
        QString label;
        QString symbol;
        bool invertedInDark;
    };
    static const std::vector<Logo>& logos();

    LoginView(AuthManager& auth, design::DesignContext& context, QWidget* parent = nullptr);
    LoginView(AuthManager& auth, design::DesignContext& context, Options options, QWidget* parent = nullptr);

    QLineEdit* emailField() const { return email_; }
    QPushButton* sendButton() const { return send_; }
    bool isCheckEmailStepShown() const;
    QWidget* checkEmailStep() const { return checkStep_; }
    design::ElidedLabel* linkSentLabel() const { return linkSent_; }
    design::TextButton* differentEmailButton() const { return differentEmail_; }
    design::TextButton* resendButton() const { return resend_; }
    design::TextButton* termsButton() const { return terms_; }
    design::TextButton* privacyButton() const { return privacy_; }
    design::ElidedLabel* errorLabel() const { return error_; }
    design::ElidedLabel* bannerLabel() const { return expired_; }
    QTimer* resendTimer() const { return resendWait_; }
    int sendCount() const { return sendCount_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void restyle();
    void sendLink();
    void resendLink();
    void startResendWait();

    AuthManager& auth_;
    design::DesignContext& context_;
    Options options_;
    QStackedLayout* steps_;
    QWidget* entryStep_;
    QWidget* checkStep_;
    QLineEdit* email_;
    QPushButton* send_;
    design::Spinner* sendSpinner_;
    design::ElidedLabel* linkSent_;
    design::TextButton* differentEmail_;
    QLabel* resendDot_;
    design::TextButton* resend_;
    design::TextButton* terms_;
    design::TextButton* privacy_;
    QList<QLabel*> dots_;
    design::ElidedLabel* error_;
    design::ElidedLabel* expired_;
    design::ElidedLabel* notice_;
    QTimer* resendWait_;
    int sendCount_ = 0;
    bool wasCheckStep_ = false;
};

}  // namespace wendril
