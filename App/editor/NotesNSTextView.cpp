/*
 * Turns key, mouse, input-method, paste and drop events into edits of the plain-text storage and
 * paints the result together with boxes and chips. Text changes come back through the storage's
 * callbacks to textReplaced, which records them for undo and passes them to didChangeText for the
 * host. Edits made by the view itself raise quietEdits_ meanwhile, so that one report follows the
 * finished step. Caret and selection changes run through selectionMoved, which pushes them out of
 * chips, and shouldChangeText guards computed edits and wide deletes the same way. An open
 * composition holds back reports, undo and computed edits until inputMethodEvent sees it end.
 */
#include "editor/NotesNSTextView.h"

#include "design/DesignPlatform.h"
#include "design/Surfaces.h"
#include "editor/NotesAccessibility.h"
#include "editor/NotesCaret.h"
#include "editor/NotesFonts.h"
#include "editor/NotesPasteboard.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>

#include <cmath>

namespace wendril::editor {

namespace {

// The keypad flag is left out on purpose: masking with this lets Enter on the keypad count as a
// key without modifiers.
constexpr Qt::KeyboardModifiers modifierKeys =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The keys B and I on a PC keyboard, as X11 reports them.
constexpr quint32 keyCodeB = 56;
constexpr quint32 keyCodeI = 31;

// Drops the direction of the selection: anchor 9 and position 4 give {4, 5}. Code that must keep
// the direction reads the cursor itself.
NotesRange rangeOf(const QTextCursor& cursor)
{
    const qsizetype start = std::min(cursor.anchor(), cursor.position());
    return {start, std::abs(cursor.position() - cursor.anchor())};
}

// The smallest range covering both, with any gap between them: {3, 4} and {5, 6} end at 7 and 11,
// so the result is {3, 8}.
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

// The storage has to exist before the layout manager, which keeps a reference to it. The other
// helpers receive the view while it is still being built.
NotesNSTextView::NotesNSTextView(const NotesPalette& palette, QWidget* parent)
    : QTextEdit(parent)
    , storage_(new NotesTextStorage(palette, this))
    , layout_(std::make_unique<NotesLayoutManager>(*storage_))
    , history_(std::make_unique<NotesUndoHistory>())
    , pointer_(std::make_unique<NotesPointer>(*this))
    , spelling_(std::make_unique<NotesSpellingMarks>(*this))
    , files_(std::make_unique<NotesFileIntake>(*this))
    , quickLook_(std::make_unique<NotesQuickLook>(*this))
    , caret_(std::make_unique<NotesCaret>(*this))
{
    NotesAccessibility::install();
    setDocument(storage_->document());
    // The view records its own steps in history_, so the document must not keep a second undo
    // stack beside it.
    storage_->document()->setUndoRedoEnabled(false);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    // Without tracking, move events arrive only while a button is held, and chips would not react
    // to a passing mouse.
    viewport()->setMouseTracking(true);
    // A click gives focus only when it does not land on a box, link or chip.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Notes"));

    onOpenURL = [this](const QUrl& url) { design::openLink(this, url); };

    // Anchors follow ordinary edits. A swap of the whole text is not passed on, because replaceAll
    // drops the anchors right after it.
    storage_->onCharactersEdited = [this](NotesRange edited, qsizetype delta) {
        if (!isReplacingAll_)
            files_->charactersEdited(edited, delta);
    };
    storage_->onTextReplaced = [this](qsizetype location, const QString& removed, const QString& inserted) {
        textReplaced(location, removed, inserted);
    };
    // Either signal can come without the other, for instance when only the anchor moves. When both
    // come for one change, the second run finds the selection already adjusted and leaves it.
    connect(this, &QTextEdit::cursorPositionChanged, this, &NotesNSTextView::selectionMoved);
    connect(this, &QTextEdit::selectionChanged, this, &NotesNSTextView::selectionMoved);
}

// The helpers are destroyed before the QTextEdit base. Callbacks or cursor signals fired during
// the base's teardown would otherwise reach a history or caret that is gone.
NotesNSTextView::~NotesNSTextView()
{
    storage_->onCharactersEdited = nullptr;
    storage_->onTextReplaced = nullptr;
    disconnect(this, nullptr, this, nullptr);
}

// --- Content.

void NotesNSTextView::replaceAll(const QString& text)
{
    history_->breakUndoCoalescing();
    // While this is set, textReplaced neither records nor reports the change, so the host does not
    // get its own text back as a user edit.
    isReplacingAll_ = true;
    storage_->replaceCharacters({0, storage_->length()}, text);
    isReplacingAll_ = false;
    files_->clearAnchors();
    // Recorded steps hold positions in the old text and would corrupt the new one if replayed.
    history_->clear();
    spelling_->textLoaded();
    viewport()->update();
}

void NotesNSTextView::load(const QString& text)
{
    replaceAll(text);
    // Reset before selecting, because selectionMoved compares against this value to tell which way
    // the caret travelled; a position from the previous note means nothing here.
    lastSelectionLocation_ = 0;
    select({0, 0});
}

// The old selection is read before the swap and then cut to fit. With {8, 5} and a new text of 10
// characters it becomes {8, 2}; with 6 characters it becomes a caret at 6.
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
    // Undo and redo write through the storage as well and arrive here; recording them would add
    // the replayed step as a new one.
    if (!history_->isUndoingOrRedoing())
        history_->recordUndo(location, removed, inserted);
    // Whoever raised quietEdits_ calls didChangeText itself once its edit is complete.
    if (quietEdits_ == 0)
        didChangeText();
}

void NotesNSTextView::didChangeText()
{
    viewport()->update();
    // Uncommitted text is not reported, nor is a change inside a nested input-method event;
    // inputMethodEvent makes up for a missing report when the composition ends.
    if (isComposing() || inputMethodDepth_ > 1)
        return;
    spelling_->textChanged();
    ++textReports_;
    if (onTextChange)
        onTextChange(text());
}

namespace {

// What a step of the history changed: the text it put in, else the text
// it took out.
QString changedText(const QString& before, const QString& after)
{
    // Strips the common start, then the common end, and keeps the middle. "cat" to "cart" leaves
    // "r" as inserted; "cart" to "cat" inserts nothing, so the removed "r" is answered. The end
    // scan stops at start, so that in "aa" to "aaa" no character is counted twice. A change of
    // white space alone gives an empty string and is not announced.
    qsizetype start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start])
        ++start;
    qsizetype endBefore = before.size();
    qsizetype endAfter = after.size();
    while (endBefore > start && endAfter > start && before[endBefore - 1] == after[endAfter - 1]) {
        --endBefore;
        --endAfter;
    }
    const QString inserted = after.mid(start, endAfter - start).trimmed();
    return inserted.isEmpty() ? before.mid(start, endBefore - start).trimmed() : inserted;
}

}  // namespace

void NotesNSTextView::undo()
{
    if (!history_->canUndo() || isComposing() || !isEditable())
        return;
    // Quiet while the step replays; it reports once, after the selection.
    ++quietEdits_;
    // A copy, since text() refers to the storage's live string, which the replay changes.
    const QString before = text();
    history_->undo(*storage_, [this, before](NotesRange selection) {
        // Lowered before selecting, so that selectionMoved applies the chip rules to the restored
        // selection. The count balances only if the history runs this callback once per step.
        --quietEdits_;
        select(selection);
        didChangeText();
        // The editor keeps the keyboard: what the step changed is read out.
        if (const QString changed = changedText(before, text()); !changed.isEmpty())
            design::announce(this, QStringLiteral("Undone: %1").arg(changed));
    });
}

// Mirrors undo, with the same balance of quietEdits_ and the same order of selection, report and
// announcement.
void NotesNSTextView::redo()
{
    if (!history_->canRedo() || isComposing() || !isEditable())
        return;
    // Quiet while the step replays; it reports once, after the selection.
    ++quietEdits_;
    const QString before = text();
    history_->redo(*storage_, [this, before](NotesRange selection) {
        --quietEdits_;
        select(selection);
        didChangeText();
        if (const QString changed = changedText(before, text()); !changed.isEmpty())
            design::announce(this, QStringLiteral("Redone: %1").arg(changed));
    });
}

// --- Edits.

bool NotesNSTextView::apply(const NotesEdit& edit)
{
    if (!isEditable() || isComposing())
        return false;
    // Together with the break at the end, this keeps the edit from merging with typing before or
    // after it, so one undo takes back exactly this edit.
    history_->breakUndoCoalescing();
    // A refusal can still move the selection: shouldChangeText selects the chip that is in the
    // way, or puts the caret behind it.
    if (!shouldChangeText(edit.range))
        return false;
    const QTextCursor before = textCursor();
    // Kept as plain numbers, because a QTextCursor shifts along with edits to its document. Anchor
    // and position are saved separately to preserve the direction.
    const int anchor = before.anchor();
    const int position = before.position();
    ++quietEdits_;
    storage_->replaceCharacters(edit.range, edit.replacement);
    --quietEdits_;
    didChangeText();
    if (edit.selection) {
        select(*edit.selection);
    } else {
        // The edit may have shortened the text: a caret at 12 in a text now 9 long goes to 9.
        const int length = int(storage_->length());
        QTextCursor cursor = textCursor();
        cursor.setPosition(std::clamp(anchor, 0, length));
        cursor.setPosition(std::clamp(position, 0, length), QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    history_->breakUndoCoalescing();
    return true;
}

// The index may come straight from a hit test; one outside the text or not on a box answers false
// and changes nothing.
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

// Grows a range whose ends fall inside chips until it holds those chips whole. With a chip at {10,
// 5}, {12, 6} becomes {10, 8} and {4, 8} becomes {4, 11}.
NotesRange NotesNSTextView::widened(NotesRange range) const
{
    NotesRange result = range;
    if (const auto chip = storage_->chipStartingBefore(range.location))
        result = unite(result, chip->range);
    if (const auto chip = storage_->chipStartingBefore(range.end()))
        result = unite(result, chip->range);
    return result;
}

// Answers whether an edit of the range may go ahead. A range that cuts a chip is refused but the
// widened range gets selected, so repeating the key deletes the chip whole. An insertion inside a
// chip is refused and the caret placed behind it. Replayed history steps and compositions pass
// unchecked.
bool NotesNSTextView::shouldChangeText(NotesRange range)
{
    if (history_->isUndoingOrRedoing() || isComposing())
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

// Clamps both ends to the text, so callers may pass positions that no longer exist. Setting the
// cursor triggers selectionMoved, which may adjust the result further; backwards puts the moving
// end at the start.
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
    // The select call below fires the same signals again; this stops the recursion.
    if (snapping_)
        return;
    caret_->restart();
    const NotesRange requested = selectedRange();
    // Positions are provisional during a quiet edit or a composition, so the place is remembered
    // without snapping.
    if (quietEdits_ > 0 || isComposing()) {
        lastSelectionLocation_ = requested.location;
        return;
    }
    NotesRange adjusted = requested;
    if (requested.length > 0) {
        adjusted = widened(requested);
    } else if (const auto chip = storage_->chipStartingBefore(requested.location)) {
        const qsizetype previous = lastSelectionLocation_;
        // A caret landing inside a chip leaves it on the side it was heading for. With a chip at
        // {10, 5}, moving from 9 to 11 ends at 15, and moving from 15 to 14 ends at 10.
        const bool leftwards = requested.location < previous || previous >= chip->range.end();
        adjusted = {leftwards ? chip->range.location : chip->range.end(), 0};
    }
    // Stored before the snap, because the nested call returns early and would not record it.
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
    // ShortcutOverride is accepted too, since event() uses this same test to claim the key before
    // it becomes a key press.
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride)
        return std::nullopt;
    // Exactly Ctrl: Ctrl+Shift+B is not a wrap key.
    if ((event.modifiers() & modifierKeys) != Qt::ControlModifier)
        return std::nullopt;
    const int key = event.key();
    // On a Latin layout the letter counts, wherever its key sits, so the physical key is not
    // consulted.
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
        // Accepting the override makes Qt deliver the combination here as a key press instead of
        // triggering a shortcut elsewhere in the window. Undo and redo are claimed in a read-only
        // view as well, where they then do nothing.
        if ((isEditable() && wrapMarker(*key)) || key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    // Leaving its window, or taken out of sight with it, ends the preview.
    if (event->type() == QEvent::ParentAboutToChange || (event->type() == QEvent::Hide && !event->spontaneous()))
        quickLook_->closePreview();
    return QTextEdit::event(event);
}

void NotesNSTextView::keyPressEvent(QKeyEvent* event)
{
    caret_->restart();
    // Must come before the base class, which knows nothing of history_.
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
            // The key is used up even if apply refuses, so it does not reach the base class.
            apply(NotesEditing::wrap(text(), selectedRange(), *marker));
            return;
        }
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & modifierKeys;
    const int key = event->key();
    // Shift is tolerated, while Ctrl, Alt or Meta with Return go on to the code below.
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
    // Unlike Backspace, Delete with Shift is not taken here and goes on to the base class.
    if (key == Qt::Key_Delete && !modifiers) {
        deleteForward(event);
        return;
    }
    // Space on a selected file chip opens its preview or closes the one showing. It is swallowed
    // even without a handler, as it would otherwise replace the chip with a space. Read-only views
    // allow it too.
    if (event->text() == QStringLiteral(" ") && !modifiers && !isComposing()) {
        if (const auto file = selectedWendrilFile()) {
            if (quickLook_->isPreviewVisible())
                quickLook_->closePreview();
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
    // Works out the range the base class is about to delete by making the same cursor move on a
    // copy. If that range cuts a chip, shouldChangeText selects the widened range and the key
    // stops here; a second press deletes the selection.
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

// With the caret right behind a chip, the first press selects it and the second deletes it. For a
// chip at {10, 5} and a caret at 15, character 14 belongs to the chip, so {10, 5} gets selected.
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
        // The chip has to begin at the caret, the mirror case of deleteBackward.
        if (const auto chip = storage_->chip(selection.location); chip && chip->range.location == selection.location) {
            select(chip->range);
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// The selection must match one chip exactly; a chip with text around it, or one of another kind,
// gives none.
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
    // Read before preedit_ is overwritten, since the end of a composition shows only as a change
    // from text to no text.
    const bool hadMarkedText = isComposing();
    ++inputMethodDepth_;
    const int reports = textReports_;
    const QString preedit = event->preeditString();
    // The storage and preedit_ are updated before the base class inserts anything, because the
    // resulting change callbacks ask isComposing() whether to report.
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
        // A commit that changed the text has already been reported through didChangeText and
        // raised the count. An unchanged count, as after a cancelled composition, means the host
        // still needs its report.
        if (textReports_ == reports) {
            ++textReports_;
            if (onTextChange)
                onTextChange(text());
        }
        if (onCompositionEnd)
            onCompositionEnd();
        // apply refuses edits while composing, so references that were waiting go in now that
        // preedit_ is empty.
        files_->insertWaitingReferences();
        spelling_->textChanged();
    }
    viewport()->update();
}

// Plays the pending text back as a commit event, which takes the usual path through
// inputMethodEvent. The input method is reset afterwards, when the text is already in the
// document; resetting first could discard it.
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

void NotesNSTextView::mousePressEvent(QMouseEvent* event)
{
    const bool plain = event->button() == Qt::LeftButton && !(event->modifiers() & modifierKeys);
    const QPoint point = event->position().toPoint();
    if (plain) {
        if (const auto target = pointer_->clickTarget(point)) {
            event->accept();
            // A box reacts to the press itself; links and chips wait for the release, as the press
            // may still turn into a drag.
            if (target->kind == NotesClickTarget::Kind::Box)
                toggleBox(target->index);
            else
                tracking_ = Tracking{*target, point, event->position(), event->globalPosition()};
            return;
        }
    }
    // The focus policy leaves out clicks, so focus has to be taken by hand here.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    QTextEdit::mousePressEvent(event);
}

void NotesNSTextView::mouseMoveEvent(QMouseEvent* event)
{
    if (tracking_) {
        const QPointF moved = event->position() - QPointF(tracking_->pressedAt);
        // Small jitter still counts as a click: a move of (2, 2) is about 2.8 long and is ignored,
        // while (3, 0) starts a drag.
        if (std::hypot(moved.x(), moved.y()) < 3)
            return;
        // A drag: an ordinary selection from the first press; nothing opens.
        const Tracking tracking = *tracking_;
        tracking_.reset();
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        // The base class never saw the first press. Replaying it at the saved position anchors the
        // selection there before the current move extends it.
        QMouseEvent press(QEvent::MouseButtonPress, tracking.localPos, tracking.globalPos, Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QTextEdit::mousePressEvent(&press);
        QTextEdit::mouseMoveEvent(event);
        return;
    }
    QTextEdit::mouseMoveEvent(event);
    pointer_->updateHover(event->position().toPoint());
}

void NotesNSTextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (tracking_) {
        // Copied and cleared before any callback runs, so a handler that opens a window or changes
        // the text finds no press still pending.
        const NotesClickTarget target = tracking_->target;
        tracking_.reset();
        event->accept();
        if (target.kind == NotesClickTarget::Kind::Link && onOpenURL)
            onOpenURL(target.url);
        else if (target.kind == NotesClickTarget::Kind::File && onOpenFileReference)
            onOpenFileReference(target.file);
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}

bool NotesNSTextView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        pointer_->clearHover();
    return QTextEdit::viewportEvent(event);
}

// --- Focus.

void NotesNSTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    caret_->restart();
    // Switching windows or opening a popup such as the context menu is not a change of focus for
    // the host. focusOutEvent uses the same test, so both reports stay in step.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && onFocusChange)
        onFocusChange(true);
}

void NotesNSTextView::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    caret_->stop();
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason && onFocusChange)
        onFocusChange(false);
}

// --- Drawing.

void NotesNSTextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QPoint offset = pointer_->documentOffset();
    painter.translate(-offset);
    // Painting happens in document coordinates: scrolled down by 200, an exposed strip from 0 to
    // 50 becomes 200 to 250.
    const QRectF clip = QRectF(event->rect()).translated(offset);
    const NotesPalette& palette = storage_->palette();

    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette = this->palette();
    context.palette.setColor(QPalette::Text, qtColor(palette.textPrimary));
    const QTextCursor cursor = textCursor();
    // Qt reads values below -1 as a caret inside the uncommitted text, and -1 as no caret. Hence
    // the added 2: offset 0 gives -2 and offset 3 gives -5.
    if (hasFocus() && caret_->isOn() && isEditable() && !cursor.hasSelection())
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
    // Has to follow the document's own drawing, since boxes and chips cover the characters beneath
    // them.
    layout_->draw(painter, clip, {selectedRange(), selectionColor});

    if (text().isEmpty() && placeholder_ && !placeholder_->isEmpty()) {
        const double margin = document()->documentMargin();
        painter.setFont(qtFont(palette.bodyFont));
        painter.setPen(qtColor(palette.textTertiary));
        // The width is kept from going negative in a very narrow view, and the height is large
        // enough not to limit the wrapped lines.
        const QRectF area(margin, margin, std::max(0.0, viewport()->width() - 2 * margin), 1e6);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *placeholder_);
    }
}

void NotesNSTextView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // Other words come into sight.
    spelling_->sightChanged();
}

// --- Files entering the text.

bool NotesNSTextView::canInsertFromMimeData(const QMimeData* source) const
{
    // Lets files and images through to insertFromMimeData, whatever the base class says about
    // them.
    if (source && files_->acceptsFiles() && NotesPasteboard::hasFilesOrImage(*source))
        return true;
    return QTextEdit::canInsertFromMimeData(source);
}

void NotesNSTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source || files_->receivePaste(*source))
        return;
    // Text comes in plain, whatever else the source offers.
    QMimeData plain;
    plain.setText(source->text());
    QTextEdit::insertFromMimeData(&plain);
}

// Copies from the storage's string, so boxes and chips leave as the characters they stand on. The
// caller takes ownership; without a selection the object is empty.
QMimeData* NotesNSTextView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    const NotesRange selection = selectedRange();
    if (selection.length > 0)
        data->setText(text().mid(selection.location, selection.length));
    return data;
}

void NotesNSTextView::dragEnterEvent(QDragEnterEvent* event)
{
    if (files_->takesFileDrag(*event)) {
        // Forced to a copy, so the source does not take the drop for a move and remove its files.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QTextEdit::dragEnterEvent(event);
}

void NotesNSTextView::dragMoveEvent(QDragMoveEvent* event)
{
    if (files_->takesFileDrag(*event)) {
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
    if (files_->takesFileDrag(*event)) {
        // A file dropped inside a chip goes behind it: with a chip at {10, 5}, a drop at 12 lands
        // at 15.
        if (chip)
            at = chip->range.end();
        if (files_->receiveDrop(*event->mimeData(), at)) {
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
            // Qt's standard entries act on the document's undo stack, which is switched off, so
            // they are cut loose and tied to the view's history.
            action->disconnect();
            action->setEnabled(isEditable() && (isUndo ? history_->canUndo() : history_->canRedo()));
            connect(action, &QAction::triggered, this, [this, isUndo] { isUndo ? undo() : redo(); });
        } else if (name == QLatin1String("edit-paste")) {
            paste = action;
            const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
            // Qt judges Paste by its own rules; files or an image on the clipboard enable it here
            // as well.
            if (files_->acceptsFiles() && clipboard && NotesPasteboard::hasFilesOrImage(*clipboard))
                action->setEnabled(true);
        }
    }
    if (files_->acceptsFiles()) {
        auto* attach = new QAction(QStringLiteral("Attach File…"), menu);
        connect(attach, &QAction::triggered, this, [this] { files_->attachFile(); });
        const QList<QAction*> actions = menu->actions();
        // insertAction places an entry before another one, so the entry following Paste is the
        // reference. If Paste is missing or last, the new entry goes at the end.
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
    // popup returns at once, so the menu has to delete itself on closing. Other callers of
    // createNotesContextMenu own the menu they get.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace wendril::editor
