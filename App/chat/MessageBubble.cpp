/*
 * Builds one transcript message in one of two shapes, picked from its role, and afterwards updates
 * those widgets in place. The constructor makes the children of just one shape, so the pointers of
 * the other stay null. The setters for streaming text, thinking text and the open state store
 * their value and call refresh(), which writes the whole state to the children again; a change of
 * appearance takes the same way. A click or key on the thinking header comes back through
 * setThinkingExpanded().
 */
#include "chat/MessageBubble.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/RoleColours.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wendril::chat {

using namespace design;

namespace {

// The user's text on its rounded bgElevated fill.
class BubbleLabel : public QLabel {
public:
    BubbleLabel(DesignContext& context, QWidget* parent) : QLabel(parent), context_(context) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        // The colour is looked up at each paint, so a new palette shows after a plain update()
        // with nothing stored here to renew.
        painter.fillPath(shape, context_.color(context_.palette().bgElevated));
        // QLabel::paintEvent opens a painter of its own on this widget, and Qt allows one active
        // painter per device, so this one has to end first. The order also puts the text over the
        // fill.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    DesignContext& context_;
};

// The thinking block's header: a click opens or closes it.
class ThinkingToggle : public QWidget {
public:
    ThinkingToggle(std::function<void()> toggled, QWidget* parent) : QWidget(parent), toggled_(std::move(toggled))
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Pemmo's thinking"));
        // A disclosure control for a screen reader: one element, pressed to
        // open or close, reading expanded or collapsed.
        addAccessibilityAction(
            this, QAccessible::Button, QAccessibleActionInterface::pressAction(), [this] { toggled_(); });
        setAccessibleElement(this);
        // Matches the bubble's thinkingExpanded_, which starts false; refresh() keeps the two in
        // step from then on.
        setAccessibleExpanded(this, false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press that is dragged off the header and let go outside does nothing, as with an
        // ordinary button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            toggled_();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Other keys go to the base class, which leaves them unaccepted so that they can travel on
        // to the parent.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
            toggled_();
        else
            QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> toggled_;
};

void setTextColor(QLabel* label, const DesignContext& context, const Role& role)
{
    colourWidget(label, context, {{QPalette::WindowText, role}, {QPalette::Text, role}});
}

}  // namespace

// --- Bubble ----------------------------------------------------------------------

PemmoMessageBubble::PemmoMessageBubble(DesignContext& context, const AIMessage& message,
    std::optional<QString> streamingText, std::optional<QString> thinkingText, std::function<void(const QUrl&)> openUrl,
    QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , message_(message)
    , streaming_(std::move(streamingText))
    , thinking_(std::move(thinkingText))
    , isAssistant_(message.role == AIMessage::Role::assistant)
{
    // The role is read once, so a bubble keeps its shape for life; the children made here are the
    // ones refresh() relies on for that role.
    if (isAssistant_) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(0);

        thinkingBlock_ = new QWidget(this);
        auto* block = new QVBoxLayout(thinkingBlock_);
        block->setContentsMargins(0, 0, 0, 8);
        block->setSpacing(4);
        thinkingToggle_ = new ThinkingToggle([this] { setThinkingExpanded(!thinkingExpanded_); }, thinkingBlock_);
        auto* header = new QHBoxLayout(thinkingToggle_);
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(8);
        const ColorFn tertiary = context.roleColor(&ThemePalette::textTertiary);
        thinkingChevron_ = new SymbolView(QStringLiteral("chevron.right"), 9, tertiary, thinkingToggle_);
        header->addWidget(thinkingChevron_);
        header->addWidget(new SymbolView(QStringLiteral("brain"), 11, tertiary, thinkingToggle_));
        thinkingTitle_ = new QLabel(QStringLiteral("Pemmo's thinking"), thinkingToggle_);
        thinkingTitle_->setFont(DSFont::smMedium());
        header->addWidget(thinkingTitle_);
        header->addStretch(1);
        block->addWidget(thinkingToggle_);
        thinkingBody_ = new QLabel(thinkingBlock_);
        // Plain text keeps tags or markup in the thinking literal; QLabel would otherwise guess
        // the format from the content.
        thinkingBody_->setTextFormat(Qt::PlainText);
        thinkingBody_->setWordWrap(true);
        thinkingBody_->setFont(DSFont::smRegular());
        thinkingBody_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setTextColor(thinkingBody_, context, &ThemePalette::textTertiary);
        block->addWidget(thinkingBody_);
        column->addWidget(thinkingBlock_);

        markdown_ = new MarkdownView(context, std::move(openUrl), this);
        column->addWidget(markdown_);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        // The expanding spacer takes the row's spare width and so pushes the bubble to the
        // trailing edge; 60 is the width it asks for.
        row->addSpacerItem(new QSpacerItem(60, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
        userText_ = new BubbleLabel(context, this);
        userText_->setTextFormat(Qt::PlainText);
        userText_->setWordWrap(true);
        userText_->setFont(DSFont::lgRegular());
        // The fill covers the label's whole rectangle, so this margin is what keeps the text 12
        // away from the bubble's edge.
        userText_->setMargin(12);
        userText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Maximum makes the size hint the upper limit, so a short message gets a narrow bubble and
        // leaves the rest to the spacer.
        userText_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        row->addWidget(userText_, 0, Qt::AlignTop);
    }
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { refresh(); });
    // Comes last because refresh() uses the children without checking them for null.
    refresh();
}

QString PemmoMessageBubble::shownText() const
{
    // An empty streaming text still counts as one and is shown in place of the message's content;
    // only nullopt falls back to the message.
    return streaming_ ? *streaming_ : message_.content;
}

void PemmoMessageBubble::setStreamingText(const std::optional<QString>& text)
{
    // Callers may repeat the same text freely: an unchanged value costs no new Markdown layout.
    // Nullopt and an empty string count as different here.
    if (text == streaming_)
        return;
    streaming_ = text;
    refresh();
}

void PemmoMessageBubble::setThinkingText(const std::optional<QString>& text)
{
    if (text == thinking_)
        return;
    thinking_ = text;
    refresh();
}

bool PemmoMessageBubble::isThinkingShown() const
{
    // isHidden() reads the widget's own flag, so the answer holds even while the window around it
    // is not on screen. For a user's message there is no block and the answer is false.
    return thinkingBlock_ && !thinkingBlock_->isHidden();
}

void PemmoMessageBubble::setThinkingExpanded(bool expanded)
{
    // The open state is kept even while there is no thinking to show, so a block that appears
    // later comes up in the state last set.
    thinkingExpanded_ = expanded;
    refresh();
}

void PemmoMessageBubble::refresh()
{
    if (isAssistant_) {
        // Nullopt and an empty text both hide the whole block, header included, so no empty
        // disclosure is left over.
        const bool thinking = thinking_ && !thinking_->isEmpty();
        thinkingBlock_->setVisible(thinking);
        thinkingBody_->setText(thinking_.value_or(QString()));
        thinkingBody_->setVisible(thinking && thinkingExpanded_);
        // The symbol points right when closed; the quarter turn makes it point down when open.
        thinkingChevron_->setRotation(thinkingExpanded_ ? 90 : 0);
        setAccessibleExpanded(thinkingToggle_, thinkingExpanded_);
        setTextColor(thinkingTitle_, context_, &ThemePalette::textTertiary);
        setTextColor(thinkingBody_, context_, &ThemePalette::textTertiary);
        markdown_->setMarkdown(shownText());
    } else {
        userText_->setText(shownText());
        setTextColor(userText_, context_, &ThemePalette::textPrimary);
        // setText() does nothing when the text is unchanged, but the bubble's fill may have a new
        // colour, so the repaint is asked for explicitly.
        userText_->update();
    }
}

}  // namespace wendril::chat
