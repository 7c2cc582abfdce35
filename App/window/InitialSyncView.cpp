/*
 * Centres a spinner, a line of text and a retry button as one group that is hidden through its
 * opacity, not through visibility. A single-shot timer reveals the group after a delay, while a
 * failure stops the timer and reveals it at once. All changes of text and step go through
 * showFailure(), and reveal() keeps opacity, accessible name and button state in step. The opacity
 * itself is the only record of whether the group is shown.
 */
#include "window/InitialSyncView.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/RoleColours.h"
#include "viewlogic/EmptyState.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril {

using namespace design;

namespace {

// The widest a line of the message gets, in pixels, before it wraps.
constexpr int messageWrapWidth = 520;

}  // namespace

const QString& InitialSyncView::openingText()
{
    return EmptyStateCopy::openingWendril;
}

const QString& InitialSyncView::keychainText()
{
    static const QString text = QStringLiteral("Waiting for the keychain… If it asks for a password, answer it to go on.");
    return text;
}

InitialSyncView::InitialSyncView(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    auto* outer = new QVBoxLayout(this);
    // Equal stretches above and below keep the group in the vertical middle.
    outer->addStretch(1);
    group_ = new QWidget(this);
    group_->setObjectName(QStringLiteral("openingGroup"));
    auto* column = new QVBoxLayout(group_);
    column->setSpacing(12);
    column->setContentsMargins(0, 0, 0, 0);
    spinner_ = new Spinner(context_, context_.roleColor(&ThemePalette::textTertiary), group_, Spinner::Size::Regular);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    message_ = new ElidedLabel(openingText(), DSFont::baseMedium(), context_.roleColor(&ThemePalette::textSecondary), group_);
    // A failure's sentence names the file's path: it wraps at a readable
    // measure, in as many lines as a long path needs.
    message_->setMaxLines(6);
    message_->setWrapWidth(messageWrapWidth);
    message_->setTextAlignment(Qt::AlignHCenter);
    message_->setMinimumWidth(360);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    tryAgain_ = new QPushButton(QStringLiteral("Try Again"), group_);
    tryAgain_->setFont(DSFont::smMedium());
    tryAgain_->setAutoDefault(false);
    // An explicit hide() keeps the button hidden when its parent is shown; showFailure() decides
    // from then on.
    tryAgain_->hide();
    column->addWidget(tryAgain_, 0, Qt::AlignHCenter);
    opacity_ = new QGraphicsOpacityEffect(group_);
    group_->setGraphicsEffect(opacity_);
    outer->addWidget(group_, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    reveal_ = new QTimer(this);
    reveal_->setSingleShot(true);
    reveal_->setInterval(int(std::chrono::milliseconds(EmptyStateGate::loadingLineDelay).count()));
    connect(reveal_, &QTimer::timeout, this, [this] { reveal(true); });
    connect(tryAgain_, &QPushButton::clicked, this, &InitialSyncView::tryAgainRequested);
    design::styleWidget(tryAgain_, context_, QStringLiteral("QPushButton { color: {accentText}; background: transparent; border: none; }"));
    connect(&context_, &DesignContext::appearanceChanged, this, &InitialSyncView::restyle);
    restyle();
    // A new QGraphicsOpacityEffect starts at 0.7, which isRevealed() would count as shown, so
    // restart() must set it to 0 before the view is used.
    restart();
}

bool InitialSyncView::isRevealed() const
{
    return opacity_->opacity() > 0;
}

void InitialSyncView::restart()
{
    showFailure(std::nullopt);
    reveal(false);
    // Starting a timer that is already running begins the full delay again.
    reveal_->start();
}

void InitialSyncView::showFailure(const std::optional<QString>& sentence)
{
    tryAgain_->setVisible(sentence.has_value());
    spinner_->setVisible(!sentence.has_value());
    message_->setText(sentence.value_or(openingText()));
    if (sentence) {
        // Without this the pending timeout would still fire, though the group is already shown.
        reveal_->stop();
        reveal(true);
    } else if (isRevealed()) {
        // The opacity is already 1; this call renames the group after the new text.
        reveal(true);
    }
}

void InitialSyncView::showWaiting(const QString& line)
{
    // Repeating the line already on show changes nothing, so callers may send it often.
    if (message_->text() == line && !tryAgain_->isVisible())
        return;
    // Brings the spinner back after a failure, but also sets the opening text, so the line has to
    // be set after it and the group named again.
    showFailure(std::nullopt);
    message_->setText(line);
    if (isRevealed())
        reveal(true);
}

void InitialSyncView::reveal(bool shown)
{
    // Invisible but keeping its place, and silent to assistive technology.
    opacity_->setOpacity(shown ? 1 : 0);
    // The group speaks for its parts, and while hidden it has no name to read.
    group_->setAccessibleName(shown ? message_->text() : QString());
    message_->setAccessibleName(QString());
    // A widget at zero opacity still takes clicks and focus, so the button is disabled as well.
    tryAgain_->setEnabled(shown);
}

void InitialSyncView::restyle()
{
    // The background colour is looked up in paintEvent(), so a repaint is enough.
    update();
}

void InitialSyncView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgPrimary));
}

}  // namespace wendril
