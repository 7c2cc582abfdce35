#include "shell/ShellViews.h"

#include "api/KeychainHelper.h"
#include "days/DayNavigation.h"
#include "state/AppState.h"
#include "state/AuthManager.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril {

using namespace stores;

namespace {

QLabel* wrappedLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

LoginView::LoginView(AuthManager& auth, QWidget* parent) : QWidget(parent), auth_(auth)
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    banner_ = wrappedLabel(this);
    auto* title = wrappedLabel(this);
    title->setText(QStringLiteral("Sign in to Wendril"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    title->setFont(titleFont);
    email_ = new QLineEdit(this);
    email_->setPlaceholderText(QStringLiteral("you@example.com"));
    email_->setMaximumWidth(360);
    send_ = new QPushButton(QStringLiteral("Send Sign-In Link"), this);
    checkEmail_ = wrappedLabel(this);
    error_ = wrappedLabel(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{banner_, title, email_, send_, checkEmail_, error_})
        layout->addWidget(widget, 0, Qt::AlignHCenter);
    layout->addStretch();

    auto sendLink = [this] {
        if (email_->text().trimmed().isEmpty())
            return;
        [[maybe_unused]] auto sending = auth_.sendMagicLink(email_->text().trimmed());
    };
    connect(send_, &QPushButton::clicked, this, sendLink);
    connect(email_, &QLineEdit::returnPressed, this, sendLink);
    for (auto signal : {&AuthManager::isLoadingChanged, &AuthManager::errorMessageChanged,
             &AuthManager::showCheckEmailChanged, &AuthManager::sessionExpiredMessageChanged,
             &AuthManager::pendingEmailChanged, &AuthManager::accountNoticeChanged})
        connect(&auth_, signal, this, &LoginView::refresh);
    refresh();
}

void LoginView::refresh()
{
    send_->setEnabled(!auth_.isLoading());
    send_->setText(auth_.showCheckEmail() ? QStringLiteral("Resend Link") : QStringLiteral("Send Sign-In Link"));
    checkEmail_->setVisible(auth_.showCheckEmail());
    checkEmail_->setText(QStringLiteral("Check your email: we sent a sign-in link to %1.")
                             .arg(auth_.pendingEmail().value_or(QString())));
    error_->setVisible(auth_.errorMessage().has_value());
    error_->setText(auth_.errorMessage().value_or(QString()));
    const std::optional<QString> banner =
        auth_.sessionExpiredMessage() ? auth_.sessionExpiredMessage() : auth_.accountNotice();
    banner_->setVisible(banner.has_value());
    banner_->setText(banner.value_or(QString()));
}

InitialSyncView::InitialSyncView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    message_ = wrappedLabel(this);
    message_->setText(openingText);
    tryAgain_ = new QPushButton(QStringLiteral("Try Again"), this);
    tryAgain_->hide();
    layout->addWidget(message_, 0, Qt::AlignHCenter);
    layout->addWidget(tryAgain_, 0, Qt::AlignHCenter);
    layout->addStretch();
    reveal_ = new QTimer(this);
    reveal_->setSingleShot(true);
    reveal_->setInterval(1000);
    connect(reveal_, &QTimer::timeout, this, [this] { message_->setVisible(true); });
    connect(tryAgain_, &QPushButton::clicked, this, &InitialSyncView::tryAgainRequested);
    restart();
}

void InitialSyncView::restart()
{
    showFailure(std::nullopt);
    message_->setVisible(false);
    reveal_->start();
}

void InitialSyncView::showFailure(const std::optional<QString>& sentence)
{
    tryAgain_->setVisible(sentence.has_value());
    message_->setText(sentence.value_or(openingText));
    if (sentence) {
        reveal_->stop();
        message_->setVisible(true);
    }
}

MainView::MainView(AppState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    QFont titleFont = title_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("mainList"));
    layout->addWidget(title_);
    layout->addWidget(status_);
    layout->addWidget(list_, 1);

    connect(&state.todayVM(), &TodayViewModel::planChanged, this, &MainView::refresh);
    connect(&state.todayVM(), &TodayViewModel::candidatesChanged, this, &MainView::refresh);
    connect(&state.sidebarVM(), &SidebarViewModel::foldersChanged, this, &MainView::refresh);
    connect(&state, &AppState::isAwaitingFirstPullChanged, this, &MainView::refresh);
    connect(&state, &AppState::isOfflineChanged, this, &MainView::refresh);
    refresh();
}

void MainView::refresh()
{
    const Calendar calendar = state_.calendar();
    const QDateTime day = state_.todayVM().todayAnchor();
    title_->setText(QStringLiteral("Today, ") + QLocale().toString(day.toTimeZone(calendar.timeZone()).date(),
                                                     QStringLiteral("dddd d MMMM")));
    QString status;
    if (state_.isAwaitingFirstPull())
        status = awaitingText;
    else if (state_.isOffline())
        status = QStringLiteral("Offline: changes are kept here and sent when the network is back.");
    status_->setText(status);
    status_->setVisible(!status.isEmpty());

    list_->clear();
    auto header = [this](const QString& text) {
        auto* item = new QListWidgetItem(text, list_);
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
        item->setFlags(Qt::ItemIsEnabled);
    };
    const DayPlanBuckets& plan = state_.todayVM().plan();
    const std::pair<const char*, const std::vector<WendrilTask>*> sections[] = {
        {"Big 3", &plan.big3}, {"Other", &plan.other}, {"Evening", &plan.evening}};
    for (const auto& [name, tasks] : sections) {
        if (tasks->empty())
            continue;
        header(QString::fromLatin1(name));
        for (const WendrilTask& task : *tasks)
            list_->addItem(QStringLiteral("    ") + task.title);
    }
    if (!state_.todayVM().candidates().empty()) {
        header(QStringLiteral("Due and scheduled"));
        for (const WendrilTask& task : state_.todayVM().candidates())
            list_->addItem(QStringLiteral("    ") + task.title);
    }
    if (!state_.sidebarVM().folders().empty()) {
        header(QStringLiteral("Pillars"));
        for (const Folder& folder : state_.sidebarVM().folders())
            list_->addItem(QStringLiteral("    ") + folder.name);
    }
}

SettingsView::SettingsView(AppState& state, QWidget* parent) : QWidget(parent), state_(&state)
{
    auto* layout = new QVBoxLayout(this);
    auto* account = new QLabel(
        QStringLiteral("Signed in as %1").arg(KeychainHelper::loadEmail().value_or(QStringLiteral("(no e-mail)"))),
        this);
    auto* signOut = new QPushButton(QStringLiteral("Sign Out"), this);
    layout->addWidget(account);
    layout->addWidget(signOut, 0, Qt::AlignLeft);
    layout->addStretch();
    connect(signOut, &QPushButton::clicked, this, [this] {
        if (state_ && state_->authManager())
            state_->authManager()->logout();
    });
}

}  // namespace wendril
