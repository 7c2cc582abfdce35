/*
 * Turns one day prompt into a single row holding either a link button, a plain note or the finish
 * line, and brings the finish line in with a fade. The constructor picks the branch from the
 * variant in `prompt_` and builds the one child that matches. Only the finish line gets an opacity
 * effect, and `showEvent` and `opacity` take its absence to mean there is nothing to fade. The
 * first show event then runs the fade and the announcement once.
 */
#include "daypage/DayPromptLine.h"

#include "brief/DayStateSentence.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "state/Reviews.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPointer>

namespace wendril::daypage {

using namespace design;

DayPromptLine::DayPromptLine(
    Reviews& reviews, DesignContext& context, DayStateSentence::Prompt prompt, bool fadesIn, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , prompt_(std::move(prompt))
    , isShown_(!fadesIn)
{
    setObjectName(QStringLiteral("DayPromptLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (const auto* link = std::get_if<DayStateSentence::Prompt::Link>(&prompt_.value)) {
        auto* button = new TextButton(link->label, DSFont::smRegular(), context.roleColor(&ThemePalette::accentText), this);
        button->setLinkCursor(true);
        const bool goalReview = link->action == DayStateSentence::Action::StartGoalReview;
        // The label says where the link goes, not what it looks like.
        button->setAccessibleName(goalReview ? QStringLiteral("Start the goal review")
                                             : QStringLiteral("Weekly review is due. Opens the weekly review"));
        // `reviews` is captured by reference, so it must outlive this line. `goalReview` is
        // captured by value because it is a local of the constructor.
        connect(button, &QAbstractButton::clicked, this, [&reviews, goalReview] {
            if (goalReview)
                reviews.startGoalReview();
            else
                reviews.openWeeklyReview();
        });
        link_ = button;
        row->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
        setMinimumHeight(32);
    } else if (const auto* note = std::get_if<DayStateSentence::Prompt::Note>(&prompt_.value)) {
        auto* label = new ElidedLabel(note->text, DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), this);
        label->setAccessibleName(note->text);
        label_ = label;
        row->addWidget(label, 1, Qt::AlignVCenter);
        setMinimumHeight(32);
    } else {
        auto* label = new ElidedLabel(DayStateSentence::finishLine, DSFont::editorialTitle(),
            context.roleColor(&ThemePalette::textSecondary), this);
        label->setAccessibleName(DayStateSentence::finishLine);
        setAccessibleRole(label, QAccessible::Heading);
        label_ = label;
        row->addWidget(label, 1, Qt::AlignVCenter);
        setMinimumHeight(40);
        // With `fadesIn` the effect starts at 0.0, so the line takes its place in the layout but
        // stays invisible until `showEvent` animates it. Without `fadesIn` it starts at 1.0 and
        // `showEvent` leaves it alone.
        fade_ = new QGraphicsOpacityEffect(this);
        fade_->setOpacity(isShown_ ? 1.0 : 0.0);
        setGraphicsEffect(fade_);
    }
    row->addStretch(1);
}

QString DayPromptLine::text() const
{
    if (const auto* link = std::get_if<DayStateSentence::Prompt::Link>(&prompt_.value))
        return link->label;
    if (const auto* note = std::get_if<DayStateSentence::Prompt::Note>(&prompt_.value))
        return note->text;
    return DayStateSentence::finishLine;
}

double DayPromptLine::opacity() const
{
    return fade_ ? fade_->opacity() : 1.0;
}

void DayPromptLine::showEvent(QShowEvent*)
{
    // The flag is set before the animation starts, so hiding and showing the line again neither
    // replays the fade nor repeats the announcement.
    if (!fade_ || isShown_)
        return;
    isShown_ = true;
    // The animation callback holds a guarded pointer, so a step that arrives after the effect is
    // destroyed does nothing.
    QPointer<QGraphicsOpacityEffect> fade = fade_;
    Motion::animate(this, context_, 0.0, 1.0, DSAnimation::slowAnimation, [fade](const QVariant& value) {
        if (fade)
            fade->setOpacity(value.toDouble());
    });
    context_.announce(this, DayStateSentence::finishLine);
}

}  // namespace wendril::daypage
