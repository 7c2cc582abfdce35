/*
 * Lays out two sign-in steps in a stack, with the manager's messages below, and keeps them matched
 * to the AuthManager. Clicks and Return call the manager, its change signals come back to
 * refresh(), and refresh() rereads everything and sets the step, buttons and lines. The view's own
 * state is small: the typed address, the resend countdown, a resend count and which step was shown
 * last. That last flag lets refresh() tell arriving at the check-email step from merely being on
 * it.
 */
#include "window/LoginView.h"

#include "design/AccessibilityActions.h"
#include "design/BrandMark.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Surfaces.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "state/AuthManager.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/WendrilLinks.h"

#include <QDesktopServices>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril {

using namespace design;

namespace {

// Shared by the steps' host and the height calculation in paragraph() and refresh(); the two must
// agree or wrapped text would be cut or leave a gap.
constexpr int blockWidth = 320;

// A text that wraps over as many lines as it needs, centred.
ElidedLabel* paragraph(const QString& text, const QFont& font, ColorFn color, QWidget* parent)
{
    // The colour is a function, not a fixed value, and is moved into the label.
    auto* label = new ElidedLabel(text, font, std::move(color), parent);
    label->setMaxLines(8);
    label->setTextAlignment(Qt::AlignHCenter);
    label->setAccessibleName(text);
    // The block is exactly this wide: the text takes the lines it needs.
    label->setFixedHeight(std::max(1, label->heightForWidth(blockWidth)));
    return label;
}

QLabel* middleDot(const QFont& font, QWidget* parent)
{
    auto* dot = new QLabel(QStringLiteral("·"), parent);
    dot->setFont(font);
    // Read as nothing: it only separates.
    design::setHiddenFromAccessibility(dot, true);
    return dot;
}

}  // namespace

// Built once on first use and handed out by reference, so the order here is the order of the row.
const std::vector<LoginView::Logo>& LoginView::logos()
{
    static const std::vector<Logo> row = {
        {QStringLiteral("Todoist"), QStringLiteral("TodoistGlyph"), false},
        {QStringLiteral("TickTick"), QStringLiteral("TickTickLogo"), true},
        {QStringLiteral("Things"), QStringLiteral("ThingsGlyph"), false},
        {QStringLiteral("Linear"), QStringLiteral("LinearLogo"), true},
        {QStringLiteral("Trello"), QStringLiteral("TrelloLogo"), false},
    };
    return row;
}

LoginView::LoginView(AuthManager& auth, DesignContext& context, QWidget* parent)
    : LoginView(auth, context, Options{}, parent)
{
}

LoginView::LoginView(AuthManager& auth, DesignContext& context, Options options, QWidget* parent)
    : QWidget(parent), auth_(auth), context_(context), options_(std::move(options))
{
    // Filled in here so that the link handlers below have a function to pass on even when the
    // caller gave none.
    if (!options_.openUrl)
        options_.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setAccessibleName(QStringLiteral("Sign in"));
    // Generic so that it takes a pointer to whichever palette member a part needs.
    auto role = [this](auto member) { return context_.roleColor(member); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addStretch(1);
    auto* stepsHost = new QWidget(this);
    stepsHost->setFixedWidth(blockWidth);
    // Shows one step at a time and takes its size hint from the larger page, so the host leaves
    // room for either step.
    steps_ = new QStackedLayout(stepsHost);
    outer->addWidget(stepsHost, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    // The entry step.
    entryStep_ = new QWidget(stepsHost);
    {
        auto* column = new QVBoxLayout(entryStep_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(32);
        auto* top = new QVBoxLayout;
        top->setSpacing(16);
        top->addWidget(new BrandMark(context_, 64, entryStep_), 0, Qt::AlignHCenter);
        auto* headline = paragraph(EmptyStateCopy::signInHeadline, DSFont::editorialTitle(),
            role(&ThemePalette::textPrimary), entryStep_);
        headline->setObjectName(QStringLiteral("headline"));
        design::setAccessibleRole(headline, QAccessible::Heading);
        top->addWidget(headline);
        auto* logos = new QHBoxLayout;
        logos->setSpacing(20);
        logos->addStretch();
        for (const Logo& logo : LoginView::logos()) {
            auto* mark = new SymbolView(logo.symbol, 20, role(&ThemePalette::textPrimary), entryStep_);
            mark->setObjectName(logo.label);
            mark->setAccessibleName(logo.label);
            mark->setProperty("invertedInDark", logo.invertedInDark);
            // A graphics effect belongs to a single widget, which takes ownership of it, so the
            // loop makes a new one for every mark.
            auto* faded = new QGraphicsOpacityEffect(mark);
            faded->setOpacity(0.65);
            mark->setGraphicsEffect(faded);
            tooltip(mark, logo.label);
            logos->addWidget(mark);
        }
        logos->addStretch();
        top->addSpacing(4);
        top->addLayout(logos);
        column->addLayout(top);

        auto* form = new QVBoxLayout;
        form->setSpacing(12);
        email_ = new QLineEdit(entryStep_);
        email_->setPlaceholderText(QStringLiteral("Email"));
        email_->setAccessibleName(QStringLiteral("Email"));
        email_->setFont(DSFont::mdRegular());
        email_->setFrame(false);
        form->addWidget(email_);
        send_ = new QPushButton(QStringLiteral("Continue"), entryStep_);
        send_->setFont(DSFont::mdSemibold());
        send_->setFixedHeight(36);
        send_->setAutoDefault(false);
        send_->setDefault(false);
        send_->setCursor(Qt::PointingHandCursor);
        // A child of the button but in no layout: refresh() places it by hand over the place where
        // the label was.
        sendSpinner_ = new Spinner(context_, role(&ThemePalette::textOnAccent), send_);
        sendSpinner_->hide();
        form->addWidget(send_);
        auto* legal = new QHBoxLayout;
        legal->setSpacing(4);
        legal->addStretch();
        terms_ = new TextButton(EmptyStateCopy::termsLabel, DSFont::xsRegular(), role(&ThemePalette::textTertiary), entryStep_);
        terms_->setLinkCursor(true);
        privacy_ = new TextButton(EmptyStateCopy::privacyLabel, DSFont::xsRegular(), role(&ThemePalette::textTertiary), entryStep_);
        privacy_->setLinkCursor(true);
        design::setAccessibleRole(terms_, QAccessible::Link);
        design::setAccessibleRole(privacy_, QAccessible::Link);
        QLabel* dot = middleDot(DSFont::xsRegular(), entryStep_);
        // Kept in a list because plain labels have no colour function; restyle() colours them.
        dots_ << dot;
        legal->addWidget(terms_);
        legal->addWidget(dot);
        legal->addWidget(privacy_);
        legal->addStretch();
        form->addSpacing(4);
        form->addLayout(legal);
        column->addLayout(form);
    }
    steps_->addWidget(entryStep_);

    // The check-email step.
    checkStep_ = new QWidget(stepsHost);
    {
        auto* column = new QVBoxLayout(checkStep_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(32);
        auto* top = new QVBoxLayout;
        top->setSpacing(16);
        top->addWidget(new BrandMark(context_, 64, checkStep_), 0, Qt::AlignHCenter);
        auto* title = paragraph(EmptyStateCopy::checkEmailTitle, DSFont::editorialTitle(),
            role(&ThemePalette::textPrimary), checkStep_);
        design::setAccessibleRole(title, QAccessible::Heading);
        top->addWidget(title);
        // Empty until refresh() puts the pending address into it and works out its height again.
        linkSent_ = paragraph(QString(), DSFont::smRegular(), role(&ThemePalette::textSecondary), checkStep_);
        top->addWidget(linkSent_);
        column->addLayout(top);
        auto* actions = new QHBoxLayout;
        actions->setSpacing(8);
        actions->addStretch();
        differentEmail_ = new TextButton(EmptyStateCopy::useDifferentEmail, DSFont::smMedium(),
            role(&ThemePalette::accentText), checkStep_);
        resendDot_ = middleDot(DSFont::smMedium(), checkStep_);
        dots_ << resendDot_;
        resend_ = new TextButton(EmptyStateCopy::resend, DSFont::smMedium(), role(&ThemePalette::accentText), checkStep_);
        actions->addWidget(differentEmail_);
        actions->addWidget(resendDot_);
        actions->addWidget(resend_);
        actions->addStretch();
        column->addLayout(actions);
    }
    steps_->addWidget(checkStep_);

    // The manager's lines, at the bottom.
    auto bannerLine = [this, outer](auto member) {
        auto* label = new ElidedLabel(QString(), DSFont::smRegular(), context_.roleColor(member), this);
        label->setMaxLines(4);
        label->setTextAlignment(Qt::AlignHCenter);
        label->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(24, 0, 24, 16);
        row->addWidget(label);
        outer->addLayout(row);
        return label;
    };
    error_ = bannerLine(&ThemePalette::dangerText);
    error_->setObjectName(QStringLiteral("errorBanner"));
    expired_ = bannerLine(&ThemePalette::warningText);
    expired_->setObjectName(QStringLiteral("expiredBanner"));
    notice_ = bannerLine(&ThemePalette::warningText);

    resendWait_ = new QTimer(this);
    resendWait_->setSingleShot(true);
    // QTimer takes whole milliseconds: the default of 30 seconds becomes 30000.
    resendWait_->setInterval(int(options_.resendDelay.count()));
    // The dot goes and returns with the button, so no separator is left beside an empty place.
    connect(resendWait_, &QTimer::timeout, this, [this] {
        resendDot_->setVisible(true);
        resend_->setVisible(true);
    });

    connect(send_, &QPushButton::clicked, this, &LoginView::sendLink);
    connect(email_, &QLineEdit::returnPressed, this, &LoginView::sendLink);
    // Typing has to reach refresh() because an empty field disables the Continue button.
    connect(email_, &QLineEdit::textChanged, this, &LoginView::refresh);
    // The manager owns the step; the field keeps what was typed.
    connect(differentEmail_, &QAbstractButton::clicked, &auth_, &AuthManager::useDifferentEmail);
    connect(resend_, &QAbstractButton::clicked, this, &LoginView::resendLink);
    // The function is read from options_ at the click, through this, so no copy is kept in the
    // connection.
    connect(terms_, &QAbstractButton::clicked, this, [this] { design::openLink(this, WendrilLinks::terms(), options_.openUrl); });
    connect(privacy_, &QAbstractButton::clicked, this,
        [this] { design::openLink(this, WendrilLinks::privacy(), options_.openUrl); });
    // One slot serves all six signals, since refresh() reads the manager's whole state instead of
    // relying on which signal came.
    for (auto signal : {&AuthManager::isLoadingChanged, &AuthManager::errorMessageChanged,
             &AuthManager::showCheckEmailChanged, &AuthManager::sessionExpiredMessageChanged,
             &AuthManager::pendingEmailChanged, &AuthManager::accountNoticeChanged})
        connect(&auth_, signal, this, &LoginView::refresh);
    connect(&context_, &DesignContext::appearanceChanged, this, &LoginView::restyle);
    restyle();
    // Signals tell only of changes, so what the manager already holds, such as an expiry message,
    // is picked up here.
    refresh();
}

bool LoginView::isCheckEmailStepShown() const
{
    // Asks the stack, not the manager, so it answers for what is on screen.
    return steps_->currentWidget() == checkStep_;
}

void LoginView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

void LoginView::restyle()
{
    design::styleWidget(email_, context_,
        QStringLiteral("QLineEdit { background: {bgInput}; border: 1px solid {borderDefault}; border-radius: 6px; "
                       "padding: 10px 12px; color: {textPrimary}; selection-background-color: {accentPrimary}; }"));
    // The style sheet above colours the typed text; the placeholder gets its own, fainter role
    // through the palette.
    design::colourWidget(email_, context_, {{QPalette::PlaceholderText, &ThemePalette::textTertiary}});
    design::styleWidget(send_, context_,
        QStringLiteral("QPushButton { background: {accentPrimary}; color: {textOnAccent}; border: none; border-radius: 6px; }"
                       "QPushButton:hover { background: {accentPrimaryHover}; }"
                       "QPushButton:disabled { background: {accentPrimary/50}; }"));
    // Goes over both steps' dots, also the one on the step that isn't showing.
    for (QLabel* dot : dots_)
        design::colourWidget(dot, context_, {{QPalette::WindowText, &ThemePalette::textTertiary}});
    update();
}

void LoginView::refresh()
{
    const bool checkStep = auth_.showCheckEmail();
    steps_->setCurrentWidget(checkStep ? checkStep_ : entryStep_);
    // Only the change into the step starts the countdown. The loading and error signals that
    // arrive while the step is up also end here, and would otherwise keep pushing the Resend
    // button further away.
    if (checkStep && !wasCheckStep_)
        startResendWait();
    // Going back to the address step drops the countdown; the next arrival hides Resend and starts
    // a full one.
    if (!checkStep && wasCheckStep_)
        resendWait_->stop();
    wasCheckStep_ = checkStep;

    const bool loading = auth_.isLoading();
    send_->setEnabled(!email_->text().isEmpty() && !loading);
    // The label makes room for the spinner during a send, and the accessible name set next keeps
    // the button from becoming nameless.
    send_->setText(loading ? QString() : QStringLiteral("Continue"));
    send_->setAccessibleName(QStringLiteral("Continue"));
    sendSpinner_->setVisible(loading);
    // Centres the spinner in the button as it is now sized. With a 16 by 16 hint in a 320 by 36
    // button, it lands at x (320 - 16) / 2 = 152 and y (36 - 16) / 2 = 10.
    sendSpinner_->move((send_->width() - sendSpinner_->sizeHint().width()) / 2,
        (send_->height() - sendSpinner_->sizeHint().height()) / 2);
    sendSpinner_->resize(sendSpinner_->sizeHint());
    // Loading only disables Resend; whether it is visible is up to the countdown.
    resend_->setEnabled(!loading);

    linkSent_->setText(EmptyStateCopy::linkSent(auth_.pendingEmail()));
    // The sentence changes with the address, and a long address may need another line, so the
    // fixed height is worked out anew. The minimum of 1 keeps a valid height for an empty text.
    linkSent_->setFixedHeight(std::max(1, linkSent_->heightForWidth(blockWidth)));
    linkSent_->setAccessibleName(linkSent_->text());

    // A missing message hides its label and also clears text and accessible name, so an old
    // message can't linger there.
    auto line = [](ElidedLabel* label, const std::optional<QString>& text) {
        label->setVisible(text.has_value());
        label->setText(text.value_or(QString()));
        label->setAccessibleName(text.value_or(QString()));
    };
    line(error_, auth_.errorMessage());
    line(expired_, auth_.sessionExpiredMessage());
    // The expiry message wins over the account notice: with both set only the expiry line shows,
    // and the notice appears at the refresh after the expiry is cleared.
    line(notice_, auth_.sessionExpiredMessage() ? std::nullopt : auth_.accountNotice());
}

void LoginView::sendLink()
{
    // Sent as typed, also from Return in an empty field or during a send:
    // the manager reports whatever the backend answers.
    auto sending = auth_.sendMagicLink(email_->text());
    // The result isn't waited for here; loading, errors and the next step come back through the
    // manager's signals.
    Q_UNUSED(sending);
}

void LoginView::resendLink()
{
    // The pending address comes first because it is the one the check-email step names; the field
    // is used only when the manager holds none.
    const QString address = auth_.pendingEmail().value_or(email_->text());
    // Counts resends only; sendLink() leaves it alone.
    ++sendCount_;
    // Hides the button before the send starts, so a second click can't follow the first. It stays
    // away for the full delay even if this send fails.
    startResendWait();
    auto sending = auth_.sendMagicLink(address);
    Q_UNUSED(sending);
}

void LoginView::startResendWait()
{
    resendDot_->setVisible(false);
    resend_->setVisible(false);
    // Restarts the countdown if one is already running.
    resendWait_->start();
}

}  // namespace wendril
