/*
 * Keeps a wrapping title field exactly as tall as its text, up to a line limit and the panel's
 * height cap. Changes of text, layout, font, width or cap lead to fitHeight, which takes the
 * height from sizeHint and then settles the scroll offset. Typed text goes out through onEdit,
 * while load raises loading_ so that text set by the program is not reported back.
 */
#include "detail/DetailTitleField.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/RoleColours.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

namespace wendril::detail {

using namespace design;

DetailTitleField::DetailTitleField(DesignContext& context, QWidget* parent) : QPlainTextEdit(parent), context_(context)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setTabChangesFocus(true);
    setPlaceholderText(QStringLiteral("Task title"));
    setAccessibleName(QStringLiteral("Task title"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    refreshLook();
    ringTextWhileFocused(this, context_, 4);
    connect(&context_, &DesignContext::appearanceChanged, this, &DetailTitleField::refreshLook);
    // The wrap can change with no edit, for example when the width does, so the height follows the
    // document's layout as well as textChanged.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fitHeight(); });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!loading_ && onEdit)
            onEdit(toPlainText());
    });
}

void DetailTitleField::load(const QString& text)
{
    // Equal text leaves the caret and the undo history alone, which setPlainText would reset. That
    // matters when the user's own edit comes back through load.
    if (text == toPlainText()) {
        showFromTheStart();
        return;
    }
    loading_ = true;
    // Read before setPlainText, which sends the caret to the start. It is held to the new length:
    // a caret at 8 lands at 5 in a five-letter title. Without focus the caret goes to the end
    // instead.
    const int caretAt = std::min<int>(textCursor().position(), int(text.size()));
    setPlainText(text);
    QTextCursor cursor = textCursor();
    cursor.setPosition(hasFocus() ? caretAt : int(text.size()));
    setTextCursor(cursor);
    // textChanged is emitted inside setPlainText, so the flag has to stay up until that call is
    // done.
    loading_ = false;
    fitHeight();
}

void DetailTitleField::setFinished(bool finished)
{
    if (finished == finished_)
        return;
    finished_ = finished;
    refreshLook();
}

int DetailTitleField::caret() const
{
    return textCursor().position();
}

void DetailTitleField::refreshLook()
{
    QFont font = DSFont::xlSemibold();
    font.setStrikeOut(finished_);
    setFont(font);
    document()->setDefaultFont(font);
    design::colourWidget(this, context_,
        {{QPalette::Text, finished_ ? &ThemePalette::textTertiary : &ThemePalette::textPrimary},
            {QPalette::PlaceholderText, &ThemePalette::textTertiary}, {QPalette::Base, design::Role::clear()},
            {QPalette::Highlight, &ThemePalette::accentPrimary}, {QPalette::HighlightedText, &ThemePalette::textOnAccent}});
    // Line height comes from the font, so the height is fitted again once the font is set.
    fitHeight();
}

int DetailTitleField::lineHeight() const
{
    return QFontMetrics(font()).lineSpacing();
}

int DetailTitleField::naturalHeight() const
{
    int lines = 0;
    // Counts wrapped lines, not paragraphs. A block not yet laid out reports no lines and counts
    // as one, so an empty title still gets a full line.
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const QMargins margins = contentsMargins();
    return std::max(1, lines) * lineHeight() + margins.top() + margins.bottom() + 2;
}

QSize DetailTitleField::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int frame = margins.top() + margins.bottom() + 2;
    // The cap may lower the limit but never below one line. With 24-pixel lines and no margins the
    // frame is 2: a cap of 100 shows three lines whole at 74 and holds twenty lines at 100, while
    // a cap of 10 still gives 26.
    const int most = std::max(lineHeight() + frame, std::min(heightCap_, maximumLines * lineHeight() + frame));
    return {200, std::min(naturalHeight(), most)};
}

void DetailTitleField::setHeightCap(int height)
{
    if (heightCap_ == height)
        return;
    heightCap_ = height;
    fitHeight();
}

bool DetailTitleField::showsEveryLine() const
{
    return naturalHeight() <= sizeHint().height();
}

void DetailTitleField::fitHeight()
{
    const int height = sizeHint().height();
    // Setting the height brings a resizeEvent, which calls fitHeight again; the comparison ends
    // that round once the height is right.
    if (height != this->height())
        setFixedHeight(height);
    showFromTheStart();
}

void DetailTitleField::showFromTheStart()
{
    // A field that holds every line never scrolls: an offset taken while it
    // was still short (the caret kept in view on a wrap, a paste) would hide
    // its first line or letters for good. A title past the field's most
    // lines scrolls inside it: from its start while the field is left, with
    // the caret in view while it is typed in.
    if (horizontalScrollBar()->value() != 0)
        horizontalScrollBar()->setValue(0);
    if (!showsEveryLine()) {
        if (hasFocus())
            ensureCursorVisible();
        else if (verticalScrollBar()->value() != 0)
            verticalScrollBar()->setValue(0);
        return;
    }
    if (verticalScrollBar()->value() != 0)
        verticalScrollBar()->setValue(0);
}

void DetailTitleField::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void DetailTitleField::keyPressEvent(QKeyEvent* event)
{
    // Shift is not among the modifiers tested, so Shift+Return submits too. The key is swallowed
    // even when onSubmit is unset, so it adds no line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (onSubmit)
            onSubmit();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    // Moving the caret changes no text and so never reaches fitHeight; the offset is put right
    // here.
    showFromTheStart();
}

void DetailTitleField::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    showFromTheStart();
}

}  // namespace wendril::detail
