/*
 * Draws the note glyph in one free function that the widget's `paintEvent` also calls, so code
 * painting the icon directly gets the same picture.
 */
#include "rows/NoteIconView.h"

#include "design/DesignContext.h"
#include "design/Symbols.h"

#include <QPainter>

namespace wendril::rows {

void paintNoteIcon(QPainter& painter, const QRectF& rect, const design::DesignContext& context)
{
    design::Symbols::paint(
        painter, rect, QStringLiteral("note.text"), context.color(context.palette().textTertiary), 10);
}

NoteIconView::NoteIconView(design::DesignContext& context, int size, QWidget* parent)
    : QWidget(parent), context_(context), size_(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Note"));
    // The colour is looked up at paint time, so a repaint is enough.
    connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void NoteIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintNoteIcon(painter, QRectF(rect()), context_);
}

}  // namespace wendril::rows
