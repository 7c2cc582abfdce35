#include "shell/ShellViews.h"

#include "api/KeychainHelper.h"
#include "days/DayNavigation.h"
#include "state/AppState.h"
#include "state/AuthManager.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace wendril {

using namespace stores;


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
