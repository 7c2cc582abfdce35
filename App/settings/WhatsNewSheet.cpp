/*
 * Builds the whole sheet once in the constructor: a title, a scrolling column of notes made from
 * the entries, and a footer with the button. The entries are only read while building, so they
 * need not outlive the call, but the context is kept by reference and must. The sheet and its
 * footer paint their own backgrounds and look the colours up at each paint, so a change of
 * appearance needs only a repaint.
 */
#include "settings/WhatsNewSheet.h"

#include "design/AccessibilityActions.h"
#include "settings/SettingsKit.h"

#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/RoleColours.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

// Paints its own background over that of the sheet; its row of controls is laid out by the sheet's
// constructor.
class Footer : public QWidget {
public:
    Footer(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), context_.color(context_.palette().bgSecondary));
    }

private:
    DesignContext& context_;
};

}  // namespace

WhatsNewSheet::WhatsNewSheet(DesignContext& context, const std::vector<WhatsNewEntry>& entries, QWidget* parent)
    : QDialog(parent), context_(context)
{
    setWindowTitle(QStringLiteral("What's New"));
    setFixedSize(side, side);
    setWindowModality(Qt::WindowModal);
    // Inside a hairline of its own: a sheet that no window manager frames
    // still reads as one piece over the page, whose colour its footer shares
    // in the dark scheme.
    auto* column = new QVBoxLayout(this);
    // As wide as the hairline that paintEvent() draws. Without it the footer would cover the line,
    // since children are painted over their parent.
    column->setContentsMargins(edge, edge, edge, edge);
    column->setSpacing(0);

    auto* title = new RoleLabel(context, QStringLiteral("What's New"), DSFont::lgSemibold(),
        context.roleColor(&ThemePalette::textPrimary), this);
    title->setAccessibleName(QStringLiteral("What's New"));
    design::setAccessibleRole(title, QAccessible::Heading);
    // The inset is the layout's: the label's style sheet sets its own margins.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(24, 24, 24, 8);
    titleRow->addWidget(title);
    column->addLayout(titleRow);

    notes_ = new QScrollArea(this);
    notes_->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the viewport, so the labels wrap there. With the
    // horizontal bar off, wider text could not be reached.
    notes_->setWidgetResizable(true);
    notes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The notes' area is no stop of its own (its lines are): the keyboard
    // starts on the sheet's button.
    notes_->setFocusPolicy(Qt::NoFocus);
    // Made without a parent, since setWidget() below takes ownership.
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(24, 8, 24, 16);
    list->setSpacing(24);
    for (const WhatsNewEntry& entry : entries) {
        auto* box = new QWidget(content);
        auto* entryColumn = new QVBoxLayout(box);
        entryColumn->setContentsMargins(0, 0, 0, 0);
        entryColumn->setSpacing(0);
        auto* heading = new RoleLabel(context, entry.heading(), DSFont::mdSemibold(),
            context.roleColor(&ThemePalette::textPrimary), box);
        heading->setWordWrap(true);
        design::setAccessibleRole(heading, QAccessible::Heading);
        entryColumn->addWidget(heading);
        for (const WhatsNewSection& section : entry.sections()) {
            entryColumn->addWidget(new SectionHeader(context, section.label(), box));
            auto* lines = new QVBoxLayout;
            lines->setSpacing(8);
            for (const QString& line : section.lines) {
                // The bullet has a column of its own, so wrapped text lines up under the text and
                // not under the bullet.
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                auto* bullet = new RoleLabel(context, QStringLiteral("\u2022"), DSFont::baseRegular(),
                    context.roleColor(&ThemePalette::textTertiary), box);
                bullet->setAlignment(Qt::AlignTop);
                // A screen reader then reads the line without naming the bullet.
                design::setHiddenFromAccessibility(bullet, true);
                auto* text = new QLabel(box);
                text->setTextFormat(Qt::RichText);
                text->setText(WhatsNew::render(line).toHtml());
                text->setWordWrap(true);
                text->setFont(DSFont::baseRegular());
                // Read, selected and copied by the keyboard too: each line a
                // Tab stop that a screen reader reads by its text, the notes
                // scrolled to it.
                text->setTextInteractionFlags(
                    Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
                // Must come after the flags: QLabel picks a focus policy of its own when they are
                // set, which would undo this one.
                text->setFocusPolicy(Qt::TabFocus);
                ringWhileFocused(text, context, 4);
                // A clicked link is opened by the desktop; otherwise the label would only send
                // linkActivated().
                text->setOpenExternalLinks(true);
                text->setAlignment(Qt::AlignTop | Qt::AlignLeft);
                design::styleWidget(text, context, QStringLiteral("color: {textPrimary}; background: transparent;"));
                row->addWidget(bullet, 0, Qt::AlignTop);
                row->addWidget(text, 1);
                lines->addLayout(row);
            }
            entryColumn->addLayout(lines);
        }
        list->addWidget(box);
    }
    // Takes up the spare height, so that a few short entries stay at the top.
    list->addStretch(1);
    notes_->setWidget(content);
    // Must follow setWidget(), which turns the content's background fill on. With both fills off,
    // the sheet's own colour shows through behind the notes.
    content->setAutoFillBackground(false);
    notes_->viewport()->setAutoFillBackground(false);
    column->addWidget(notes_, 1);

    footer_ = new Footer(context, this);
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(24, 16, 24, 16);
    footerRow->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Close"), footer_);
    // Buttons in a dialog are auto-default unless told otherwise, and Return pressed elsewhere in
    // the sheet could then close it.
    close_->setAutoDefault(false);
    footerRow->addWidget(close_);
    column->addWidget(footer_);
    close_->setFocus(Qt::OtherFocusReason);
    // Escape rejects the dialog, which closes it like Close.
    QObject::connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // Both paint methods read the palette afresh, so an update is enough; qOverload picks the
    // update() without arguments.
    QObject::connect(&context, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void WhatsNewSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgPrimary));
    painter.setPen(QPen(context_.color(context_.palette().borderDefault), edge));
    // A pen is centred on its path, so the rectangle moves in by half the line's width. With side
    // 480 and edge 1 it runs from 0.5 to 479.5, and the line fills pixels 0 and 479 exactly
    // instead of being half cut off.
    painter.drawRect(QRectF(rect()).adjusted(edge / 2.0, edge / 2.0, -edge / 2.0, -edge / 2.0));
}

}  // namespace wendril::settings
