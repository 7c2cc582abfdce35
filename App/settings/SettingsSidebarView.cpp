/*
 * Paints the list of section rows and turns a press on one into a request that carries the
 * section's id. A row does not mark itself: its click leaves through SettingsSidebarView as
 * scrollTargetRequested, and the mark comes back from outside through setSelectedSection. The ids
 * from settingsSections tie the two directions together.
 */
#include "settings/SettingsSidebarView.h"

#include "design/AccessibilityActions.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Symbols.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace wendril::settings {

// Each id must also be a key of SettingsView's groups: its constructor looks every one up with
// `at`, which throws for a missing key.
const std::vector<SettingsSectionInfo>& settingsSections()
{
    // Built on the first call and kept for the rest of the run, so the reference handed out stays
    // valid.
    static const std::vector<SettingsSectionInfo> sections = {
        {QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape")},
        {QStringLiteral("pillarsGoals"), QStringLiteral("Pillars & Goals"), QStringLiteral("target")},
        {QStringLiteral("integrations"), QStringLiteral("Integrations"), QStringLiteral("link")},
        {QStringLiteral("pemmo"), QStringLiteral("Pemmo"), QStringLiteral("sparkle")},
        {QStringLiteral("account"), QStringLiteral("Account"), QStringLiteral("person.circle")},
    };
    return sections;
}

SettingsSidebarRow::SettingsSidebarRow(
    design::DesignContext& context, const SettingsSectionInfo& section, QWidget* parent)
    : QAbstractButton(parent), context_(context), section_(section)
{
    setText(section.label);
    setAccessibleName(section.label + QStringLiteral(" section"));
    // The mark lives in selected_, not in the button's checked state, so a click alone changes
    // nothing on the row.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    design::setAccessibleSelected(this, false);
    design::ringWhileFocused(this, context_, 6);
    QObject::connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void SettingsSidebarRow::setSelected(bool selected)
{
    // The view calls this on every row at each change; a row whose state stays the same skips the
    // repaint and the accessibility update.
    if (selected_ == selected)
        return;
    selected_ = selected;
    design::setAccessibleSelected(this, selected);
    update();
}

// The width is the sidebar's 180 less the column's margin of 8 on either side, so 164.
QSize SettingsSidebarRow::sizeHint() const
{
    // The label's line with 4 above and below.
    return {SettingsSidebarView::width - 16, QFontMetrics(design::DSFont::smMedium()).height() + 8};
}

void SettingsSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(context_.color(palette.bgElevated));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    // The symbol's box spans 8 to 28. The text starts 8 further on, at 36, and ends 8 short of the
    // trailing edge, since 36 + (width - 44) = width - 8; a row 164 wide leaves 120 for the label.
    const QRectF icon(8, 0, 20, height());
    design::Symbols::paint(painter, icon, section_.icon,
        selected_ ? context_.color(palette.accentPrimary) : context_.color(palette.textSecondary), 12);
    painter.setFont(design::DSFont::smMedium());
    painter.setPen(context_.color(selected_ ? palette.textPrimary : palette.textSecondary));
    painter.drawText(QRect(8 + 20 + 8, 0, width() - 44, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void SettingsSidebarRow::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked before it returns, so directly connected handlers have run by the
        // time the choice is announced.
        click();
        // A screen reader speaks a chosen radio button on Space only, and
        // says nothing of a row chosen again: the choice is said.
        context_.announce(this, accessibleName() + QStringLiteral(", selected"));
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

SettingsSidebarView::SettingsSidebarView(design::DesignContext& context, QWidget* parent) : QWidget(parent)
{
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 16, 8, 16);
    column->setSpacing(0);
    for (const SettingsSectionInfo& section : settingsSections()) {
        auto* row = new SettingsSidebarRow(context, section, this);
        rows_.push_back(row);
        column->addWidget(row);
        QObject::connect(row, &QAbstractButton::clicked, this, [this, id = section.id] { Q_EMIT scrollTargetRequested(id); });
    }
    column->addStretch(1);
}

void SettingsSidebarView::setSelectedSection(const QString& id)
{
    // One pass over all rows takes the old mark away and sets the new one.
    for (SettingsSidebarRow* row : rows_)
        row->setSelected(row->sectionId() == id);
}

SettingsSidebarRow* SettingsSidebarView::row(const QString& id) const
{
    for (SettingsSidebarRow* row : rows_) {
        if (row->sectionId() == id)
            return row;
    }
    return nullptr;
}

}  // namespace wendril::settings
