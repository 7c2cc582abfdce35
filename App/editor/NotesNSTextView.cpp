#include "editor/NotesNSTextView.h"

#include "editor/NotesAccessibility.h"
#include "editor/NotesFonts.h"
#include "editor/NotesPasteboard.h"
#include "notes/NotesFileInsertion.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace wendril::editor {

// A picture attached to a note, shown in a window of its own.
class NotesPreviewPanel : public QWidget {
public:
    explicit NotesPreviewPanel(QWidget* owner)
        : QWidget(owner, Qt::Tool)
        , label_(new QLabel(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label_);
        label_->setAlignment(Qt::AlignCenter);
    }

    void showFile(const QUrl& url)
    {
        QPixmap picture(url.toLocalFile());
        const QSize limit(900, 700);
        if (picture.width() > limit.width() || picture.height() > limit.height())
            picture = picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        label_->setPixmap(picture);
        setWindowTitle(url.fileName());
        resize(picture.size().expandedTo(QSize(120, 80)));
        show();
        raise();
        activateWindow();
    }

private:
    QLabel* label_;
};

namespace {

// The upload queue holds editors weakly; this handle dies with its view.
class FileEditorHandle : public NotesFileEditor {
public:
    explicit FileEditorHandle(NotesNSTextView* view)
        : view_(view)
    {
    }
    bool insertFileReference(const QString& line, const QUuid& anchor) override
    {
        return view_ && view_->insertFileReference(line, anchor);
    }
    NotesFileAnchorSnapshot fileAnchorSnapshot() const override
    {
        return view_ ? view_->fileAnchorSnapshot() : NotesFileAnchorSnapshot{};
    }
    void restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot) override
    {
        if (view_)
            view_->restoreFileAnchors(snapshot);
    }

private:
    QPointer<NotesNSTextView> view_;
};

constexpr Qt::KeyboardModifiers modifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The keys B and I on a PC keyboard, as X11 reports them.
constexpr quint32 keyCodeB = 56;
constexpr quint32 keyCodeI = 31;

NotesRange rangeOf(const QTextCursor& cursor)
{
    const qsizetype start = std::min(cursor.anchor(), cursor.position());
    return {start, std::abs(cursor.position() - cursor.anchor())};
}

NotesRange unite(NotesRange a, NotesRange b)
{
    const qsizetype start = std::min(a.location, b.location);
    return {start, std::max(a.end(), b.end()) - start};
}

}  // namespace

NotesNSTextView* NotesNSTextView::make(const NotesPalette& palette, QWidget* parent)
{
    return new NotesNSTextView(palette, parent);
}

NotesNSTextView::NotesNSTextView(const NotesPalette& palette, QWidget* parent)
    : QTextEdit(parent)
    , storage_(new NotesTextStorage(palette, this))
    , layout_(std::make_unique<NotesLayoutManager>(*storage_))
    , fileEditor_(std::make_shared<FileEditorHandle>(this))
{
    NotesAccessibility::install();
    setDocument(storage_->document());
    storage_->document()->setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    // A click gives focus only when it does not land on a box, link or chip.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Notes"));

    onOpenURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    openWithDefaultApplication = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    chooseFiles = [](QWidget* parent, std::function<void(const QList<QUrl>&)> done) {
        auto* dialog = new QFileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Attach"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            done(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>{});
        });
        dialog->open();
    };

    storage_->onCharactersEdited = [this](NotesRange edited, qsizetype delta) { charactersEdited(edited, delta); };
    storage_->onTextReplaced = [this](qsizetype location, const QString& removed, const QString& inserted) {
        textReplaced(location, removed, inserted);
    };
    spelling_ = NotesSpellChecker::system();
    spellingTimer_.setSingleShot(true);
    spellingTimer_.setInterval(150);
    connect(&spellingTimer_, &QTimer::timeout, this, &NotesNSTextView::updateSpelling);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (text().size() > longestWholeSpellCheck)
            spellingTimer_.start();
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, &NotesNSTextView::selectionMoved);
    connect(this, &QTextEdit::selectionChanged, this, &NotesNSTextView::selectionMoved);
}

NotesNSTextView::~NotesNSTextView()
{
    storage_->onCharactersEdited = nullptr;
    storage_->onTextReplaced = nullptr;
    disconnect(this, nullptr, this, nullptr);
}

// --- Content.

void NotesNSTextView::replaceAll(const QString& text)
{
    breakUndoCoalescing();
    isReplacingAll_ = true;
    storage_->replaceCharacters({0, storage_->length()}, text);
    isReplacingAll_ = false;
    fileAnchors_.clear();
    undoSteps_.clear();
    redoSteps_.clear();
    if (text.size() > longestWholeSpellCheck) {
        // What is in sight is known once the layout has reached it.
        spellingMarks_.clear();
        setExtraSelections({});
        spellingTimer_.start();
    } else {
        updateSpelling();
    }
    viewport()->update();
}

void NotesNSTextView::load(const QString& text)
{
    replaceAll(text);
    lastSelectionLocation_ = 0;
    select({0, 0});
}

void NotesNSTextView::replaceText(const QString& text)
{
    const NotesRange before = selectedRange();
    replaceAll(text);
    const qsizetype length = text.size();
    const qsizetype location = std::min(before.location, length);
    select({location, std::min(before.length, length - location)});
}

void NotesNSTextView::setEditable(bool editable)
{
    setReadOnly(!editable);
    storage_->setTogglesBoxes(!isReadOnly());
    viewport()->update();
}

void NotesNSTextView::setPlaceholder(std::optional<QString> placeholder)
{
    placeholder_ = std::move(placeholder);
    viewport()->update();
}

QTextCharFormat NotesNSTextView::typingAttributes() const
{
    QTextCharFormat format;
    format.setFont(qtFont(storage_->palette().bodyFont));
    format.setForeground(qtColor(storage_->palette().textPrimary));
    return format;
}

// --- Change reports and the history.

void NotesNSTextView::textReplaced(qsizetype location, const QString& removed, const QString& inserted)
{
    if (isReplacingAll_)
        return;
    if (!undoing_)
        recordUndo({location, removed, inserted});
    if (quietEdits_ == 0)
        didChangeText();
}

void NotesNSTextView::didChangeText()
{
    viewport()->update();
    if (isComposing() || inputMethodDepth_ > 1)
        return;
    spellingTimer_.start();
    ++textReports_;
    if (onTextChange)
        onTextChange(text());
}

void NotesNSTextView::recordUndo(UndoRecord record)
{
    redoSteps_.clear();
    if (coalesce_ && !undoSteps_.empty()) {
        UndoRecord& last = undoSteps_.back().records.back();
        const bool typing = last.removed.isEmpty() && record.removed.isEmpty()
            && record.location == last.location + last.inserted.size() && !record.inserted.contains(u'\n')
            && !last.inserted.contains(u'\n');
        const bool erasing = last.inserted.isEmpty() && record.inserted.isEmpty()
            && record.location + record.removed.size() == last.location;
        if (typing) {
            last.inserted += record.inserted;
            return;
        }
        if (erasing) {
            last.location = record.location;
            last.removed = record.removed + last.removed;
            return;
        }
    }
    undoSteps_.push_back({{std::move(record)}});
    coalesce_ = true;
}

void NotesNSTextView::replay(const UndoStep& step, bool backwards)
{
    undoing_ = true;
    ++quietEdits_;
    if (backwards) {
        for (auto it = step.records.rbegin(); it != step.records.rend(); ++it)
            storage_->replaceCharacters({it->location, it->inserted.size()}, it->removed);
    } else {
        for (const UndoRecord& record : step.records)
            storage_->replaceCharacters({record.location, record.removed.size()}, record.inserted);
    }
    --quietEdits_;
    if (backwards) {
        const UndoRecord& first = step.records.front();
        select({first.location, first.removed.size()});
    } else {
        const UndoRecord& last = step.records.back();
        select({last.location + last.inserted.size(), 0});
    }
    undoing_ = false;
    didChangeText();
}

void NotesNSTextView::undo()
{
    if (undoSteps_.empty() || isComposing() || !isEditable())
        return;
    UndoStep step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    replay(step, true);
    redoSteps_.push_back(std::move(step));
    coalesce_ = false;
}

void NotesNSTextView::redo()
{
    if (redoSteps_.empty() || isComposing() || !isEditable())
        return;
    UndoStep step = std::move(redoSteps_.back());
    redoSteps_.pop_back();
    replay(step, false);
    undoSteps_.push_back(std::move(step));
    coalesce_ = false;
}

// --- Edits.

bool NotesNSTextView::apply(const NotesEdit& edit)
{
    if (!isEditable() || isComposing())
        return false;
    breakUndoCoalescing();
    if (!shouldChangeText(edit.range))
        return false;
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    ++quietEdits_;
    storage_->replaceCharacters(edit.range, edit.replacement);
    --quietEdits_;
    didChangeText();
    if (edit.selection) {
        select(*edit.selection);
    } else {
        const int length = int(storage_->length());
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::clamp(anchor, 0, length));
        cursor.setPosition(std::clamp(position, 0, length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    breakUndoCoalescing();
    return true;
}

bool NotesNSTextView::toggleBox(qsizetype index)
{
    if (!isEditable() || index < 0 || index >= storage_->length())
        return false;
    const auto box = storage_->box(index);
    if (!box)
        return false;
    const auto edit = NotesEditing::toggleBox(text(), box->range);
    return edit && apply(*edit);
}

NotesRange NotesNSTextView::widened(NotesRange range) const
{
    NotesRange result = range;
    if (const auto chip = storage_->chipStartingBefore(range.location))
        result = unite(result, chip->range);
    if (const auto chip = storage_->chipStartingBefore(range.end()))
        result = unite(result, chip->range);
    return result;
}

bool NotesNSTextView::shouldChangeText(NotesRange range)
{
    if (undoing_ || isComposing())
        return true;
    if (range.length > 0) {
        const NotesRange wide = widened(range);
        if (wide != range) {
            select(wide);
            return false;
        }
        return true;
    }
    if (const auto chip = storage_->chipStartingBefore(range.location)) {
        select({chip->range.end(), 0});
        return false;
    }
    return true;
}

// --- Selection.

NotesRange NotesNSTextView::selectedRange() const
{
    return rangeOf(textCursor());
}

void NotesNSTextView::select(NotesRange range, bool backwards)
{
    const int length = int(storage_->length());
    const int start = std::clamp(int(range.location), 0, length);
    const int end = std::clamp(int(range.end()), start, length);
    QTextCursor cursor = textCursor();
    cursor.setPosition(backwards ? end : start);
    cursor.setPosition(backwards ? start : end, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void NotesNSTextView::setSelectedRange(NotesRange range)
{
    select(range);
}

void NotesNSTextView::selectionMoved()
{
    if (snapping_)
        return;
    restartCaret();
    const NotesRange requested = selectedRange();
    if (quietEdits_ > 0 || isComposing()) {
        lastSelectionLocation_ = requested.location;
        return;
    }
    NotesRange adjusted = requested;
    if (requested.length > 0) {
        adjusted = widened(requested);
    } else if (const auto chip = storage_->chipStartingBefore(requested.location)) {
        const qsizetype previous = lastSelectionLocation_;
        const bool leftwards = requested.location < previous || previous >= chip->range.end();
        adjusted = {leftwards ? chip->range.location : chip->range.end(), 0};
    }
    lastSelectionLocation_ = adjusted.location;
    if (adjusted == requested)
        return;
    const QTextCursor cursor = textCursor();
    snapping_ = true;
    select(adjusted, cursor.anchor() > cursor.position());
    snapping_ = false;
}

// --- Keys.

std::optional<QString> NotesNSTextView::wrapMarker(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return std::nullopt;
    if ((event.modifiers() & modifierKeys) != Qt::ControlModifier)
        return std::nullopt;
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        if (key == Qt::Key_B)
            return QStringLiteral("**");
        if (key == Qt::Key_I)
            return QStringLiteral("*");
        return std::nullopt;
    }
    if (key > 0 && key < 0x80)
        return std::nullopt;
    // A letter of another script: the physical key decides.
    if (event.nativeScanCode() == keyCodeB)
        return QStringLiteral("**");
    if (event.nativeScanCode() == keyCodeI)
        return QStringLiteral("*");
    return std::nullopt;
}

bool NotesNSTextView::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((isEditable() && wrapMarker(*key)) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ParentAboutToChange)
        releasePreview();
    return QTextEdit::event(event);
}

void NotesNSTextView::keyPressEvent(QKeyEvent* event)
{
    restartCaret();
    if (event->matches(QKeySequence::Undo)) {
        undo();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        redo();
        return;
    }
    if (hasFocus() && isEditable()) {
        if (const auto marker = wrapMarker(*event)) {
            apply(NotesEditing::wrap(text(), selectedRange(), *marker));
            return;
        }
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & modifierKeys;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & ~Qt::ShiftModifier)) {
        if (isEditable() && !isComposing()) {
            if (const auto edit = NotesEditing::newline(text(), selectedRange())) {
                apply(*edit);
                return;
            }
            // A plain line break, never the line separator of Shift+Return.
            textCursor().insertText(QStringLiteral("\n"));
            return;
        }
    }
    if (key == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier)) {
        deleteBackward(event);
        return;
    }
    if (key == Qt::Key_Delete && !modifiers) {
        deleteForward(event);
        return;
    }
    if (event->text() == QStringLiteral(" ") && !modifiers && !isComposing()) {
        if (const auto file = selectedWendrilFile()) {
            if (isPreviewVisible())
                closePreview();
            else if (onOpenFileReference)
                onOpenFileReference(*file);
            return;
        }
    }
    // Deleting by word or line must not cut into a chip either.
    static const std::pair<QKeySequence::StandardKey, QTextCursor::MoveOperation> wideDeletes[] = {
        {QKeySequence::DeleteStartOfWord, QTextCursor::PreviousWord},
        {QKeySequence::DeleteEndOfWord, QTextCursor::NextWord},
        {QKeySequence::DeleteEndOfLine, QTextCursor::EndOfBlock},
    };
    if (isEditable()) {
        for (const auto& [sequence, move] : wideDeletes) {
            if (!event->matches(sequence))
                continue;
            QTextCursor cursor = textCursor();
            if (!cursor.hasSelection())
                cursor.movePosition(move, QTextCursor::KeepAnchor);
            if (!shouldChangeText(rangeOf(cursor)))
                return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void NotesNSTextView::deleteBackward(QKeyEvent* event)
{
    const NotesRange selection = selectedRange();
    if (isEditable() && selection.length == 0 && selection.location > 0 && !isComposing()) {
        if (const auto chip = storage_->chip(selection.location - 1)) {
            select(chip->range);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void NotesNSTextView::deleteForward(QKeyEvent* event)
{
    const NotesRange selection = selectedRange();
    if (isEditable() && selection.length == 0 && !isComposing()) {
        if (const auto chip = storage_->chip(selection.location); chip && chip->range.location == selection.location) {
            select(chip->range);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

std::optional<FileReference> NotesNSTextView::selectedWendrilFile() const
{
    const NotesRange selection = selectedRange();
    if (selection.length == 0)
        return std::nullopt;
    const auto chip = storage_->chip(selection.location);
    if (!chip || chip->range != selection
        || chip->chip->reference().opens.kind != FileReference::Opens::Kind::WendrilFile)
        return std::nullopt;
    return chip->chip->reference();
}

// --- Composition.

void NotesNSTextView::inputMethodEvent(QInputMethodEvent* event)
{
    const bool hadMarkedText = isComposing();
    ++inputMethodDepth_;
    const int reports = textReports_;
    const QString preedit = event->preeditString();
    storage_->setComposing(!preedit.isEmpty());
    preedit_ = preedit;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor_ = attribute.start;
    }
    QTextEdit::inputMethodEvent(event);
    if (preedit.isEmpty())
        storage_->restyleIfPending();
    --inputMethodDepth_;
    if (inputMethodDepth_ == 0 && hadMarkedText && !isComposing()) {
        storage_->setComposing(false);
        storage_->restyleIfPending();
        if (textReports_ == reports) {
            ++textReports_;
            if (onTextChange)
                onTextChange(text());
        }
        if (onCompositionEnd)
            onCompositionEnd();
        insertWaitingReferences();
        spellingTimer_.start();
    }
    viewport()->update();
}

std::optional<QString> NotesNSTextView::commitComposition()
{
    if (!isComposing())
        return std::nullopt;
    QInputMethodEvent commit;
    commit.setCommitString(preedit_);
    inputMethodEvent(&commit);
    QGuiApplication::inputMethod()->reset();
    return text();
}

// --- Under the mouse.

QPoint NotesNSTextView::documentOffset() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

QRect NotesNSTextView::viewportRect(NotesRange range) const
{
    return layout_->rect(range).translated(-documentOffset()).toAlignedRect();
}

std::optional<qsizetype> NotesNSTextView::characterIndex(QPoint point) const
{
    if (text().isEmpty())
        return std::nullopt;
    const QPointF at = QPointF(point + documentOffset());
    const int position = document()->documentLayout()->hitTest(at, Qt::FuzzyHit);
    if (position < 0)
        return std::nullopt;
    for (const qsizetype index : {qsizetype(position), qsizetype(position) - 1}) {
        if (index < 0 || index >= storage_->length())
            continue;
        if (const auto chip = storage_->chip(index)) {
            if (layout_->chipRect(chip->range, *chip->chip).contains(at))
                return chip->range.location;
            continue;
        }
        if (layout_->rect({index, 1}).contains(at))
            return index;
    }
    return std::nullopt;
}

std::optional<QUrl> NotesNSTextView::link(qsizetype index) const
{
    return storage_->link(index);
}

std::optional<NotesNSTextView::ClickTarget> NotesNSTextView::clickTarget(QPoint point) const
{
    const auto index = characterIndex(point);
    if (!index)
        return std::nullopt;
    if (storage_->box(*index)) {
        if (!isEditable())
            return std::nullopt;
        return ClickTarget{ClickTarget::Kind::Box, *index, {}, {}};
    }
    if (const auto chip = storage_->chip(*index)) {
        if (chip->chip->reference().opens.kind == FileReference::Opens::Kind::Nothing)
            return std::nullopt;
        return ClickTarget{ClickTarget::Kind::File, *index, {}, chip->chip->reference()};
    }
    if (const auto url = link(*index))
        return ClickTarget{ClickTarget::Kind::Link, *index, *url, {}};
    return std::nullopt;
}

void NotesNSTextView::mousePressEvent(QMouseEvent* event)
{
    const bool plain = event->button() == Qt::LeftButton && !(event->modifiers() & modifierKeys);
    const QPoint point = event->position().toPoint();
    if (plain) {
        if (const auto target = clickTarget(point)) {
            event->accept();
            if (target->kind == ClickTarget::Kind::Box)
                toggleBox(target->index);
            else
                tracking_ = Tracking{*target, point, event->position(), event->globalPosition()};
            return;
        }
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    QTextEdit::mousePressEvent(event);
}

void NotesNSTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking_) {
        const QPointF moved = event->position() - QPointF(tracking_->pressedAt);
        if (std::hypot(moved.x(), moved.y()) < 3)
            return;
        // A drag: an ordinary selection from the first press; nothing opens.
        const Tracking tracking = *tracking_;
        tracking_.reset();
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        QMouseEvent press(QEvent::MouseButtonPress, tracking.localPos, tracking.globalPos, Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QTextEdit::mousePressEvent(&press);
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    QTextEdit::mouseMoveEvent(event);
    updateHover(event->position().toPoint());
}

void NotesNSTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (tracking_) {
        const ClickTarget target = tracking_->target;
        tracking_.reset();
        event->accept();
        if (target.kind == ClickTarget::Kind::Link && onOpenURL)
            onOpenURL(target.url);
        else if (target.kind == ClickTarget::Kind::File && onOpenFileReference)
            onOpenFileReference(target.file);
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

void NotesNSTextView::updateHover(QPoint point)
{
    const auto index = characterIndex(point);
    const auto chip = index ? storage_->chip(*index) : std::nullopt;
    redrawChips(layout_->setHoveredChip(chip ? chip->chip : nullptr));
    const QString tip = chip ? chip->chip->reference().tooltip().value_or(QString()) : QString();
    if (tip != toolTip())
        setToolTip(tip);
    const auto shape = index ? storage_->cursorShape(*index) : std::nullopt;
    viewport()->setCursor(shape ? *shape : Qt::IBeamCursor);
}

void NotesNSTextView::redrawChips(const std::vector<NotesRange>& ranges)
{
    // Only the chips whose hover look changed.
    for (const NotesRange& range : ranges) {
        if (const auto chip = storage_->chip(range.location)) {
            const QRectF drawn = layout_->chipRect(range, *chip->chip).translated(-documentOffset());
            viewport()->update(drawn.toAlignedRect().adjusted(-1, -1, 1, 1));
        }
    }
}

void NotesNSTextView::clearHover()
{
    redrawChips(layout_->setHoveredChip(nullptr));
    if (!toolTip().isEmpty())
        setToolTip(QString());
}

bool NotesNSTextView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        clearHover();
    return QTextEdit::viewportEvent(event);
}

// --- Focus.

void NotesNSTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    restartCaret();
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && onFocusChange)
        onFocusChange(true);
}

void NotesNSTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    caretTimer_.stop();
    caretOn_ = false;
    viewport()->update();
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && onFocusChange)
        onFocusChange(false);
}

// --- Drawing.

void NotesNSTextView::restartCaret()
{
    caretOn_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0)
        caretTimer_.start(flash / 2, this);
    viewport()->update();
}

void NotesNSTextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == caretTimer_.timerId()) {
        caretOn_ = !caretOn_;
        // Only the caret changes between ticks: every move, edit and
        // composition restarts the blink with a whole repaint.
        viewport()->update(cursorRect().adjusted(-2, -1, 2, 1));
        return;
    }
    QTextEdit::timerEvent(event);
}

void NotesNSTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPoint offset = documentOffset();
    painter.translate(-offset);
    const QRectF clip = QRectF(event->rect()).translated(offset);
    const NotesPalette& palette = storage_->palette();

    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette = this->palette();
    context.palette.setColor(QPalette::Text, qtColor(palette.textPrimary));
    const QTextCursor cursor = textCursor();
    if (hasFocus() && caretOn_ && isEditable() && !cursor.hasSelection())
        context.cursorPosition = isComposing() ? -(preeditCursor_ + 2) : cursor.position();
    const QColor selectionColor =
        this->palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    for (const ExtraSelection& extra : extraSelections())
        context.selections.append({extra.cursor, extra.format});
    if (cursor.hasSelection()) {
        // Only the background: text, boxes and chips keep their own colours.
        QTextCharFormat format;
        format.setBackground(selectionColor);
        context.selections.append({cursor, format});
    }
    document()->documentLayout()->draw(&painter, context);
    layout_->draw(painter, clip, {selectedRange(), selectionColor});

    if (text().isEmpty() && placeholder_ && !placeholder_->isEmpty()) {
        const double margin = document()->documentMargin();
        painter.setFont(qtFont(palette.bodyFont));
        painter.setPen(qtColor(palette.textTertiary));
        const QRectF area(margin, margin, std::max(0.0, viewport()->width() - 2 * margin), 1e6);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *placeholder_);
    }
}

void NotesNSTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Other words come into sight.
    if (text().size() > longestWholeSpellCheck)
        spellingTimer_.start();
}

// --- Spelling.

void NotesNSTextView::setSpellChecker(std::shared_ptr<const NotesSpellChecker> checker)
{
    spelling_ = std::move(checker);
    updateSpelling();
}

void NotesNSTextView::updateSpelling()
{
    spellingTimer_.stop();
    if (isComposing())
        return;
    spellingMarks_.clear();
    QList<ExtraSelection> marks;
    if (spelling_) {
        const NotesRange checked = spellingRange();
        const QString& all = text();
        const QString part = checked.length == all.size() ? all : all.mid(checked.location, checked.length);
        for (NotesRange word : spelling_->misspellings(part)) {
            word.location += checked.location;
            // A chip's label is a file name, never a misspelling.
            const auto chip = storage_->chip(word.location);
            if (chip && chip->range.end() >= word.end())
                continue;
            spellingMarks_.push_back(word);
            ExtraSelection mark;
            mark.cursor = QTextCursor(document());
            mark.cursor.setPosition(int(word.location));
            mark.cursor.setPosition(int(word.end()), QTextCursor::KeepAnchor);
            mark.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
            mark.format.setUnderlineColor(QColor(220, 40, 40));
            marks.append(mark);
        }
    }
    setExtraSelections(marks);
}

NotesRange NotesNSTextView::spellingRange() const
{
    const QString& all = text();
    if (all.size() <= longestWholeSpellCheck)
        return {0, all.size()};
    // The units in sight, widened to white space on both sides so that no
    // word is cut, but never by more than a long word's length.
    constexpr qsizetype widening = 256;
    qsizetype start = cursorForPosition(QPoint(0, 0)).position();
    qsizetype end = cursorForPosition(QPoint(viewport()->width(), viewport()->height())).position();
    for (const qsizetype stop = std::max<qsizetype>(0, start - widening); start > stop && !all[start - 1].isSpace();)
        --start;
    for (const qsizetype stop = std::min(all.size(), end + widening); end < stop && !all[end].isSpace();)
        ++end;
    return {start, std::max<qsizetype>(0, end - start)};
}

// --- Files entering the text.

void NotesNSTextView::setFileReceiver(std::optional<NotesFileReceiver> receiver)
{
    fileReceiver_ = std::move(receiver);
}

void NotesNSTextView::anchorFiles(const QList<QUuid>& ids, qsizetype at)
{
    qsizetype location = std::clamp<qsizetype>(at, 0, storage_->length());
    if (const auto chip = storage_->chipStartingBefore(location))
        location = chip->range.end();
    for (const QUuid& id : ids)
        fileAnchors_.append({id, location, nextAnchorOrder_++});
}

void NotesNSTextView::charactersEdited(NotesRange edited, qsizetype delta)
{
    if (isReplacingAll_)
        return;
    const qsizetype a = edited.location;
    const qsizetype b = edited.length;
    for (NotesFileAnchor& anchor : fileAnchors_) {
        if (anchor.location <= a)
            continue;
        if (anchor.location < a + b - delta)
            anchor.location = a;
        else
            anchor.location += delta;
    }
}

bool NotesNSTextView::receivePaste(const QMimeData& data)
{
    if (!fileReceiver_ || !isEditable() || isComposing())
        return false;
    const NotesPasteboard::Paste paste = NotesPasteboard::paste(data);
    QList<NotesIncomingFile> files;
    if (paste.kind == NotesPasteboard::Paste::Kind::Files) {
        for (const QUrl& url : paste.files)
            files.append(NotesIncomingFile::file(url.toLocalFile()));
    } else if (paste.kind == NotesPasteboard::Paste::Kind::Image) {
        files.append(NotesIncomingFile::image(paste.png));
    } else {
        return false;
    }
    const NotesFileReceiver receiver = *fileReceiver_;
    const NotesRange selection = selectedRange();
    if (receiver.mayReceive && receiver.mayReceive() && receiver.receive)
        anchorFiles(receiver.receive(files), selection.end());
    return true;
}

bool NotesNSTextView::receiveDrop(const QMimeData& data, qsizetype at)
{
    if (!fileReceiver_ || !isEditable() || isComposing())
        return false;
    const NotesPasteboard::Drop drop = NotesPasteboard::drop(data);
    QList<NotesIncomingFile> files;
    if (drop.kind == NotesPasteboard::Drop::Kind::Files) {
        for (const QUrl& url : drop.files)
            files.append(NotesIncomingFile::file(url.toLocalFile()));
    } else if (drop.kind == NotesPasteboard::Drop::Kind::Image) {
        files.append(NotesIncomingFile::image(drop.png));
    } else {
        return false;
    }
    const NotesFileReceiver receiver = *fileReceiver_;
    if (receiver.mayReceive && receiver.mayReceive() && receiver.receive)
        anchorFiles(receiver.receive(files), at);
    return true;
}

bool NotesNSTextView::canInsertFromMimeData(const QMimeData* source) const
{
    if (source && fileReceiver_ && isEditable() && NotesPasteboard::hasFilesOrImage(*source))
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void NotesNSTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source || receivePaste(*source))
        return;
    // Text comes in plain, whatever else the source offers.
    QMimeData plain;
    plain.setText(source->text());
    QTextEdit::insertFromMimeData(&plain);
}

QMimeData* NotesNSTextView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    const NotesRange selection = selectedRange();
    if (selection.length > 0)
        data->setText(text().mid(selection.location, selection.length));
    return data;
}

bool NotesNSTextView::takesFileDrag(const QDropEvent& event) const
{
    return fileReceiver_ && isEditable() && event.source() != this && event.source() != viewport() && event.mimeData()
        && NotesPasteboard::hasFilesOrImage(*event.mimeData());
}

void NotesNSTextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (takesFileDrag(*event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void NotesNSTextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (takesFileDrag(*event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void NotesNSTextView::dropEvent(QDropEvent* event)
{
    qsizetype at = cursorForPosition(event->position().toPoint()).position();
    const auto chip = storage_->chipStartingBefore(at);
    if (takesFileDrag(*event)) {
        if (chip)
            at = chip->range.end();
        if (receiveDrop(*event->mimeData(), at)) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (chip && isEditable()) {
        // Text never lands inside a chip.
        event->ignore();
        select({chip->range.end(), 0});
        return;
    }
    QTextEdit::dropEvent(event);
}

QMenu* NotesNSTextView::createNotesContextMenu(QPoint point)
{
    QMenu* menu = createStandardContextMenu(point);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-undo") || name == QLatin1String("edit-redo")) {
            const bool isUndo = name == QLatin1String("edit-undo");
            action->disconnect();
            action->setEnabled(isEditable() && (isUndo ? canUndo() : canRedo()));
            connect(action, &QAction::triggered, this, [this, isUndo] { isUndo ? undo() : redo(); });
        } else if (name == QLatin1String("edit-paste")) {
            paste = action;
            const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
            if (fileReceiver_ && isEditable() && clipboard && NotesPasteboard::hasFilesOrImage(*clipboard))
                action->setEnabled(true);
        }
    }
    if (fileReceiver_ && isEditable()) {
        auto* attach = new QAction(QStringLiteral("Attach File…"), menu);
        connect(attach, &QAction::triggered, this, &NotesNSTextView::attachFile);
        const QList<QAction*> actions = menu->actions();
        const qsizetype after = paste ? actions.indexOf(paste) : -1;
        if (after >= 0 && after + 1 < actions.size())
            menu->insertAction(actions[after + 1], attach);
        else
            menu->addAction(attach);
    }
    return menu;
}

void NotesNSTextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createNotesContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void NotesNSTextView::attachFile()
{
    if (!fileReceiver_ || !isEditable())
        return;
    const NotesFileReceiver receiver = *fileReceiver_;
    if (!receiver.mayReceive || !receiver.mayReceive())
        return;
    const QUuid placeholder = QUuid::createUuid();
    anchorFiles({placeholder}, selectedRange().end());
    QPointer<NotesNSTextView> self(this);
    chooseFiles(this, [self, placeholder, receiver](const QList<QUrl>& urls) {
        if (!self)
            return;
        auto& anchors = self->fileAnchors_;
        const auto found = std::find_if(anchors.begin(), anchors.end(),
            [&](const NotesFileAnchor& anchor) { return anchor.id == placeholder; });
        if (found == anchors.end())
            return;
        const qsizetype location = found->location;
        anchors.erase(found);
        if (urls.isEmpty() || !receiver.receive)
            return;
        QList<NotesIncomingFile> files;
        for (const QUrl& url : urls)
            files.append(NotesIncomingFile::file(url.toLocalFile()));
        self->anchorFiles(receiver.receive(files), location);
    });
}

bool NotesNSTextView::insertFileReference(const QString& line, const QUuid& anchorId)
{
    if (!isEditable())
        return false;
    if (isComposing()) {
        waitingReferences_.push_back({line, anchorId});
        return true;
    }
    std::optional<NotesFileAnchor> anchor;
    const auto found = std::find_if(fileAnchors_.begin(), fileAnchors_.end(),
        [&](const NotesFileAnchor& candidate) { return candidate.id == anchorId; });
    if (found != fileAnchors_.end()) {
        anchor = *found;
        fileAnchors_.erase(found);
    }
    qsizetype position = anchor ? anchor->location : storage_->length();
    if (const auto chip = storage_->chipStartingBefore(position))
        position = chip->range.end();
    const NotesRange selection = selectedRange();
    const NotesFileInsertion::Placement placement =
        NotesFileInsertion::insert(line, text(), position, {selection.location, selection.length});
    NotesEdit edit{{placement.edit.range.location, placement.edit.range.length}, placement.edit.replacement, {}};
    if (placement.edit.selection)
        edit.selection = NotesRange{placement.edit.selection->location, placement.edit.selection->length};
    if (!apply(edit))
        return false;
    if (anchor) {
        for (NotesFileAnchor& other : fileAnchors_) {
            if (other.location == position && other.order > anchor->order)
                other.location = placement.lineRange.end();
        }
    }
    return true;
}

void NotesNSTextView::insertWaitingReferences()
{
    const std::vector<WaitingReference> waiting = std::exchange(waitingReferences_, {});
    for (const WaitingReference& reference : waiting)
        insertFileReference(reference.line, reference.anchor);
}

NotesFileAnchorSnapshot NotesNSTextView::fileAnchorSnapshot() const
{
    return {text(), fileAnchors_};
}

void NotesNSTextView::restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot)
{
    if (snapshot.text != text())
        return;
    for (const NotesFileAnchor& anchor : snapshot.anchors) {
        const bool present = std::any_of(fileAnchors_.begin(), fileAnchors_.end(),
            [&](const NotesFileAnchor& current) { return current.id == anchor.id; });
        if (present)
            continue;
        fileAnchors_.append(anchor);
        nextAnchorOrder_ = std::max(nextAnchorOrder_, anchor.order + 1);
    }
}

// --- The preview.

void NotesNSTextView::showQuickLook(const QUrl& url)
{
    preview_.url = url;
    if (!isVisible())
        return;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    if (QImageReader::imageFormat(url.toLocalFile()).isEmpty()) {
        // Only pictures preview here; any other file opens where the user opens it.
        preview_.url.reset();
        if (openWithDefaultApplication)
            openWithDefaultApplication(url);
        return;
    }
    if (!previewPanel_)
        previewPanel_ = new NotesPreviewPanel(this);
    previewPanel_->showFile(url);
}

bool NotesNSTextView::isPreviewVisible() const
{
    return previewPanel_ && previewPanel_->isVisible();
}

void NotesNSTextView::closePreview()
{
    if (previewPanel_)
        previewPanel_->hide();
    preview_.url.reset();
}

void NotesNSTextView::releasePreview()
{
    closePreview();
}

}  // namespace wendril::editor
