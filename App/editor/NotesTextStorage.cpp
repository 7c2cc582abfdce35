/*
 * Keeps a note's text in two forms that agree unit for unit: the exact string, and a QTextDocument
 * that shows it with formats. An edit arrives through replaceCharacters or through the document's
 * change signal, is reduced to what went and what came, updates the string, and is then styled.
 * Styling picks a range of lines, builds a look for each unit, and writes equal neighbours as one
 * run. Boxes, links and chips live on as character properties, which the lookups at the end read
 * back. The styling flag keeps the document's reports of format writes from being handled as
 * edits, and a composition puts styling off until it ends.
 */
#include "editor/NotesTextStorage.h"

#include "editor/NotesFonts.h"
#include "notes/NotesMarkdown.h"
#include "notes/NotesStyler.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <set>
#include <vector>

namespace wendril::editor {

namespace {

// A block separator of the document stands for any line break of the text.
bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The document would fold CR LF into one block break; the CR stays as a
// zero-width space so that every unit of the text keeps its place.
constexpr QChar foldedReturn(0x200B);

// Compares a unit of the text with one read back from the document, where breaks come as line
// feeds. The text "a\r\nb" is held as a, zero-width space, break, b, and matches in all four
// places.
bool sameUnit(QChar old, QChar now)
{
    return old == now || (isBreak(old) && now == u'\n') || (old == u'\r' && now == foldedReturn);
}

// What one unit of text is drawn with, built up pass by pass.
struct Look {
    NotesFont font;
    bool bold = false;
    bool italic = false;
    NotesColor foreground;
    std::optional<NotesColor> background;
    bool strike = false;
    std::optional<double> spacing;
    QString link;
    int box = -1;  // -1 none, 0 open, 1 done
    int chip = 0;
    int cursor = -1;

    // applyStyles merges neighbours that compare equal here, so a new field takes part in the
    // merging by itself but still has to be written out in formatOf.
    friend bool operator==(const Look&, const Look&) = default;
};

// Marks characters that stay in the text but are not to be seen, as under boxes and chips;
// formatOf turns it into a transparent foreground.
constexpr NotesColor clearColor{0, 0, 0, 0};

QFont fontOf(const Look& look)
{
    QFont font = qtFont(look.font);
    // Set on request alone, so that a heading keeps the weight its own font came with.
    if (look.bold)
        font.setWeight(QFont::Bold);
    if (look.italic)
        font.setItalic(true);
    if (look.chip != 0) {
        // Chip characters must advance by exactly what they are measured at.
        font.setKerning(false);
        font.setStyleStrategy(QFont::PreferNoShaping);
    }
    return font;
}

QTextCharFormat formatOf(const Look& look)
{
    QTextCharFormat format;
    format.setFont(fontOf(look), QTextCharFormat::FontPropertiesAll);
    format.setForeground(look.foreground == clearColor ? QColor(Qt::transparent) : qtColor(look.foreground));
    if (look.background)
        format.setBackground(qtColor(*look.background));
    if (look.strike)
        format.setFontStrikeOut(true);
    if (look.spacing) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(*look.spacing);
    }
    if (!look.link.isEmpty())
        format.setProperty(NotesFormat::Link, look.link);
    // An open box stores false rather than nothing: the presence of the property says that there
    // is a box, its value whether it is done.
    if (look.box >= 0)
        format.setProperty(NotesFormat::Box, look.box == 1);
    if (look.chip != 0)
        format.setProperty(NotesFormat::Chip, look.chip);
    if (look.cursor >= 0)
        format.setProperty(NotesFormat::Cursor, look.cursor);
    return format;
}

// The units of the code point that starts at `index`.
qsizetype codePointLength(const QString& text, qsizetype index)
{
    // A surrogate pair counts as 2 and a lone surrogate as 1, so a walk by this length moves
    // forward even through malformed text.
    if (index + 1 < text.size() && text[index].isHighSurrogate() && text[index + 1].isLowSurrogate())
        return 2;
    return 1;
}

}  // namespace

NotesChip::NotesChip(FileReference reference, const NotesPalette& palette)
    : reference_(std::move(reference))
{
    // Rounding up comes before the cap: a label measuring 80.2 counts as 81, and under a cap of 60
    // it gets 60.
    const double measured = std::ceil(QFontMetricsF(qtFont(palette.smallFont)).horizontalAdvance(reference_.label));
    nameWidth_ = std::min(palette.chipMaxNameWidth, measured);
    width_ = palette.chipWidth(nameWidth_, hasArrow());
}

bool NotesChip::hasArrow() const
{
    return reference_.opens.kind == FileReference::Opens::Kind::Task
        || reference_.opens.kind == FileReference::Opens::Kind::Url;
}

bool NotesChip::sameAs(const NotesChip& other) const
{
    // The width also depends on the palette, so the same reference made under two palettes differs
    // when its width does.
    return reference_ == other.reference_ && width_ == other.width_;
}

NotesTextStorage::NotesTextStorage(const NotesPalette& palette, QObject* parent)
    : QObject(parent)
    , document_(new QTextDocument(this))
    , palette_(palette)
{
    // The view keeps the undo history; styling must never enter one.
    document_->setUndoRedoEnabled(false);
    document_->setDefaultFont(qtFont(palette_.bodyFont));
    // The document reports changes only once it has a layout.
    document_->documentLayout();
    connect(document_, &QTextDocument::contentsChange, this, &NotesTextStorage::contentsChanged);
}

NotesTextStorage::~NotesTextStorage() = default;

QString NotesTextStorage::documentText(qsizetype from, qsizetype length) const
{
    // Only the asked-for fragments: a keystroke in a long note reads a few
    // units, never the whole document.
    QTextCursor cursor(document_);
    cursor.setPosition(int(from));
    cursor.setPosition(int(from + length), QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    // One unit replaces one unit, so offsets into the result still match document positions.
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

void NotesTextStorage::replaceCharacters(NotesRange range, const QString& text)
{
    // A range reaching past the end is cut, not refused: in a text of 10 units, location 8 with
    // length 5 becomes length 2.
    range.location = std::clamp<qsizetype>(range.location, 0, text_.size());
    range.length = std::clamp<qsizetype>(range.length, 0, text_.size() - range.location);
    if (range.length == 0 && text.isEmpty())
        return;
    QString shown = text;
    // Two units become two units, so shown and text are equally long and a position means the same
    // in the string and in the document.
    shown.replace(QStringLiteral("\r\n"), QString(foldedReturn) + u'\n');
    // An insertion into an empty note also takes this way, since its range is 0 long at 0.
    if (range.location == 0 && range.length == text_.size()) {
        replaceWhole(text, shown);
        return;
    }
    // insertText makes the document emit its change signal before it returns, and contentsChanged
    // takes the exact range and text from here instead of working them out.
    replacing_ = Replacement{range, text};
    QTextCursor cursor(document_);
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    cursor.insertText(shown);
    // Usually taken already by contentsChanged; clearing it here keeps it from being applied to a
    // later edit if the document reported nothing.
    replacing_.reset();
}

void NotesTextStorage::replaceWhole(const QString& text, const QString& shown)
{
    // A new document rather than one edit of the old: the layout then works
    // through the text in steps from the event loop instead of all at once,
    // and no format of the old text is left over.
    const QString removed = std::exchange(text_, text);
    // setPlainText raises the change signal too. It is ignored because this method has already
    // replaced text_ and reports the change itself.
    styling_ = true;
    document_->setPlainText(shown);
    styling_ = false;
    // The fresh document carries no looks, and this flag makes styleEdited widen the next pass to
    // the whole text.
    plain_ = true;
    chips_.clear();
    liveChips_ = 0;
    fenceLineCount_ = 0;
    // Loading the same text again still rebuilds and restyles the document, but neither callback
    // hears of it.
    const bool same = removed == text;
    if (!same && onCharactersEdited)
        onCharactersEdited({0, text.size()}, text.size() - removed.size());
    if (composing_)
        stylePending_ = true;
    else
        styleEdited({0, text.size()});
    if (!same && onTextReplaced)
        onTextReplaced(0, removed, text);
}

void NotesTextStorage::contentsChanged(int position, int removed, int added)
{
    if (styling_)
        return;
    if (replacing_) {
        const qsizetype location = replacing_->range.location;
        const QString removedText = text_.mid(location, replacing_->range.length);
        const QString inserted = replacing_->text;
        // Cleared before changed runs the callbacks, so that an edit made from inside one of them
        // is not mistaken for this replacement.
        replacing_.reset();
        changed(location, removedText, inserted);
        return;
    }
    const qsizetype oldLength = text_.size();
    // characterCount includes the final block separator, so an empty document counts 1 and its
    // text 0.
    const qsizetype newLength = document_->characterCount() - 1;
    const qsizetype delta = newLength - oldLength;
    qsizetype start = std::clamp<qsizetype>(position, 0, std::min(oldLength, newLength));
    qsizetype gone = std::clamp<qsizetype>(removed, 0, oldLength - start);
    // What came follows from the two lengths, not from the reported count. If 10 units grow to 11
    // and the report says 11 went and 12 came at 0, gone is cut to 10 and came is 11.
    qsizetype came = gone + delta;
    // When the numbers cannot fit the new length, everything from start to the end is taken as
    // replaced, and the trimming below narrows it again.
    if (came < 0 || start + came > newLength || added < 0) {
        gone = oldLength - start;
        came = newLength - start;
    }
    // The document may report more than changed (its last block, or a
    // format change); what stayed keeps the text's own line breaks.
    const QString now = documentText(start, came);
    qsizetype first = 0;
    // Typing x before the b of "a\r\nb" may be reported as the whole text changing. The front loop
    // passes a, CR and LF, the back loop passes b, and what is left is x inserted at 3, with the
    // CR LF untouched in text_.
    while (gone > 0 && came > 0 && sameUnit(text_[start], now[first])) {
        ++start;
        ++first;
        --gone;
        --came;
    }
    while (gone > 0 && came > 0 && sameUnit(text_[start + gone - 1], now[first + came - 1])) {
        --gone;
        --came;
    }
    changed(start, text_.mid(start, gone), now.mid(first, came));
}

void NotesTextStorage::changed(qsizetype location, const QString& removedText, const QString& inserted)
{
    // A mere format change trims down to two empty strings and ends here, with no callback and no
    // styling.
    if (removedText == inserted)
        return;
    // The string is brought up to date first, because the callbacks and the styling both work on
    // the new text.
    text_.replace(location, removedText.size(), inserted);
    const NotesRange edited{location, inserted.size()};
    if (onCharactersEdited)
        onCharactersEdited(edited, inserted.size() - removedText.size());
    if (composing_)
        stylePending_ = true;
    else
        styleEdited(edited);
    if (onTextReplaced)
        onTextReplaced(location, removedText, inserted);
}

void NotesTextStorage::styleEdited(NotesRange edited)
{
    if (text_.size() > longestStyledLength) {
        restyleEverything_ = false;
        showPlain();
        return;
    }
    // Coming back under the limit, the formats are missing everywhere and not just in the edited
    // lines.
    if (plain_) {
        // Short again, or newly loaded: every line gets its looks.
        restyleEverything_ = true;
        edited = {0, text_.size()};
    }
    if (!text_.isEmpty())
        applyStyles(rangeToStyle(edited));
    else
        restyleEverything_ = false;
}

void NotesTextStorage::showPlain()
{
    stylePending_ = false;
    // In a note that is already plain an edit ends here, so typing in it does not touch the
    // formats of the whole text again.
    if (plain_)
        return;
    plain_ = true;
    ++restyleCount_;
    lastStyledRange_ = {0, text_.size()};
    // One pass over the whole text, once, when the note grows past the limit.
    styling_ = true;
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.endEditBlock();
    styling_ = false;
    chips_.clear();
    liveChips_ = 0;
}

void NotesTextStorage::setPalette(const NotesPalette& palette)
{
    if (palette == palette_)
        return;
    palette_ = palette;
    document_->setDefaultFont(qtFont(palette_.bodyFont));
    requestWholeRestyle();
}

void NotesTextStorage::setProvider(std::optional<IntegrationProvider> provider)
{
    if (provider == provider_)
        return;
    provider_ = provider;
    requestWholeRestyle();
}

void NotesTextStorage::setTogglesBoxes(bool toggles)
{
    if (toggles == togglesBoxes_)
        return;
    togglesBoxes_ = toggles;
    requestWholeRestyle();
}

void NotesTextStorage::restyleAll()
{
    requestWholeRestyle();
}

void NotesTextStorage::requestWholeRestyle()
{
    // Only a flag is kept while text is composed; restyleIfPending makes up for any number of such
    // requests with one pass.
    if (composing_) {
        stylePending_ = true;
        return;
    }
    // An empty or overlong note has no looks to renew. The changed setting is already stored and
    // is used when the text is next styled.
    if (text_.isEmpty() || text_.size() > longestStyledLength)
        return;
    restyleEverything_ = true;
    applyStyles(rangeToStyle({0, text_.size()}));
}

void NotesTextStorage::restyleIfPending()
{
    // Composing must be switched off before this call, or the waiting pass goes on waiting.
    if (!stylePending_ || composing_ || text_.isEmpty())
        return;
    if (text_.size() > longestStyledLength) {
        showPlain();
        return;
    }
    restyleEverything_ = true;
    applyStyles(rangeToStyle({0, text_.size()}));
}

NotesRange NotesTextStorage::rangeToStyle(NotesRange edited)
{
    // Counted over the whole text on each call and stored on each way out, so the next edit is
    // compared with the state this one left.
    const int count = NotesStyler::fenceLineCount(text_);
    const qsizetype length = text_.size();
    if (restyleEverything_ || stylePending_) {
        fenceLineCount_ = count;
        return {0, length};
    }
    const qsizetype location = std::min(edited.location, length);
    const qsizetype clampedLength = std::min(length - location, edited.length);
    const auto first = NotesStyler::lineAt(text_, location);
    // Looks up the last edited unit, not the place after it: 5 units inserted at 10 end with unit
    // 14, while 15 may already be on the next line. After a pure deletion the line at the location
    // is used.
    const auto last = NotesStyler::lineAt(text_, clampedLength > 0 ? location + clampedLength - 1 : location);
    NotesRange lines{first.full.location, std::max(first.full.end(), last.full.end()) - first.full.location};

    bool holdsFence = false;
    NotesStyler::forEachLine(text_.mid(lines.location, lines.length), [&](NotesRange, NotesRange contents) {
        holdsFence = NotesMarkdown::isFence(text_.mid(lines.location + contents.location, contents.length));
        return !holdsFence;
    });
    // The count alone would miss an edit that takes one fence away and brings another. A fence can
    // change how the lines after it are read, so either sign widens the pass to the whole note.
    if (count != fenceLineCount_ || holdsFence) {
        fenceLineCount_ = count;
        return {0, length};
    }
    fenceLineCount_ = count;
    NotesRange result = lines;
    for (const NotesRange& block : NotesStyler::fenceBlocks(text_)) {
        const qsizetype start = std::max(block.location, result.location);
        const qsizetype end = std::min(block.end(), result.end());
        if (end - start >= 1) {
            const qsizetype unionStart = std::min(block.location, result.location);
            result = {unionStart, std::max(block.end(), result.end()) - unionStart};
        }
    }
    return result;
}

// Goes over the spans three times, so that a later group wins whatever the order of the spans:
// first line-wide looks, then inline fonts, then colours, links, boxes and chips. The finished
// looks are written as character runs, followed by the block indents.
void NotesTextStorage::applyStyles(NotesRange range)
{
    const std::vector<NotesSpan> spans = NotesStyler::spans(text_, provider_, range);
    ++restyleCount_;
    lastStyledRange_ = range;
    stylePending_ = false;
    restyleEverything_ = false;
    plain_ = false;

    Look base;
    base.font = palette_.bodyFont;
    base.foreground = palette_.textPrimary;
    std::vector<Look> looks(size_t(range.length), base);
    // Spans may reach outside the range and are clipped to it. looks counts from the start of the
    // range, so with a range from 100 on, unit 103 is looks[3].
    const auto over = [&](const NotesRange& span, const auto& change) {
        const qsizetype start = std::max(span.location, range.location);
        const qsizetype end = std::min(span.end(), range.end());
        for (qsizetype i = start; i < end; ++i)
            change(looks[size_t(i - range.location)]);
    };
    using Kind = NotesStyle::Kind;
    // Hanging indents by block: the width of the list prefix in the body font.
    std::map<int, double> indents;
    const QFontMetricsF bodyMetrics(qtFont(palette_.bodyFont));

    for (const NotesSpan& span : spans) {
        switch (span.style.kind) {
        case Kind::Heading: {
            const NotesFont font = palette_.headingFont(span.style.level);
            over(span.range, [&](Look& look) { look.font = font; });
            break;
        }
        case Kind::CodeBlock:
            over(span.range, [&](Look& look) {
                look.font = palette_.codeFont;
                look.background = palette_.codeBackground;
            });
            break;
        case Kind::Fence:
            over(span.range, [&](Look& look) {
                look.font = palette_.codeFont;
                look.foreground = palette_.textTertiary;
            });
            break;
        case Kind::ListPrefix: {
            const QString prefix = text_.mid(span.range.location, span.range.length);
            const QTextBlock block = document_->findBlock(int(span.range.location));
            indents[block.blockNumber()] = bodyMetrics.horizontalAdvance(prefix);
            break;
        }
        case Kind::Done:
        case Kind::Quote:
            over(span.range, [&](Look& look) { look.foreground = palette_.textSecondary; });
            break;
        default:
            break;
        }
    }
    for (const NotesSpan& span : spans) {
        switch (span.style.kind) {
        case Kind::Bold:
            over(span.range, [](Look& look) { look.bold = true; });
            break;
        case Kind::Italic:
            over(span.range, [](Look& look) { look.italic = true; });
            break;
        case Kind::InlineCode:
            over(span.range, [&](Look& look) {
                look.font = palette_.codeFont;
                // Code takes back the bold and italic that earlier spans of this pass have set;
                // the link target below does the same.
                look.bold = look.italic = false;
                look.background = palette_.codeBackground;
            });
            break;
        case Kind::LinkTarget:
            over(span.range, [&](Look& look) {
                look.font = palette_.smallFont;
                look.bold = look.italic = false;
            });
            break;
        default:
            break;
        }
    }
    // These colours come last so that, for example, a link inside a quote shows the accent colour
    // and not the quote's.
    for (const NotesSpan& span : spans) {
        switch (span.style.kind) {
        case Kind::LinkTarget:
        case Kind::Symbol:
            over(span.range, [&](Look& look) { look.foreground = palette_.textTertiary; });
            break;
        case Kind::Strikethrough:
            over(span.range, [&](Look& look) {
                look.strike = true;
                look.foreground = palette_.textSecondary;
            });
            break;
        case Kind::Link: {
            const QString url = span.style.url.toString();
            over(span.range, [&](Look& look) {
                look.foreground = palette_.accentText;
                look.link = url;
                look.cursor = Qt::PointingHandCursor;
            });
            break;
        }
        case Kind::Box:
            over(span.range, [&](Look& look) {
                look.foreground = clearColor;
                look.box = span.style.done ? 1 : 0;
                look.cursor = togglesBoxes_ ? Qt::PointingHandCursor : Qt::ArrowCursor;
            });
            break;
        case Kind::FileReference: {
            if (!span.style.file)
                break;
            const qsizetype start = std::max(span.range.location, range.location);
            const qsizetype end = std::min(span.range.end(), range.end());
            if (start >= end)
                break;
            // The counter is never set back, so two chips side by side carry different serials and
            // runAround can tell where one ends.
            const int serial = nextChipSerial_++;
            auto chip = std::make_shared<const NotesChip>(*span.style.file, palette_);
            chips_[serial] = chip;
            const bool opensNothing = chip->reference().opens.kind == FileReference::Opens::Kind::Nothing;
            over({start, end - start}, [&](Look& look) {
                look.chip = serial;
                look.foreground = clearColor;
                look.cursor = opensNothing ? Qt::ArrowCursor : Qt::PointingHandCursor;
            });
            // The first character carries the chip's whole width; every other
            // one advances by nothing, so the run is exactly the chip wide.
            for (qsizetype i = start; i < end;) {
                const qsizetype units = std::min(codePointLength(text_, i), end - i);
                Look& first = looks[size_t(i - range.location)];
                // Measured after look.chip is set, because fontOf then gives the font without
                // kerning that the characters are really drawn with.
                const double advance = QFontMetricsF(fontOf(first)).horizontalAdvance(text_.mid(i, units));
                // Letter spacing adds to a character's own advance. For a chip 50 wide over
                // characters of 7 and 6, the spacings are 43 and -6, giving advances of 50 and 0.
                const double spacing = i == start ? chip->width() - advance : -advance;
                // Both halves of a surrogate pair get the same spacing; different looks would
                // split the pair between two runs.
                for (qsizetype u = i; u < i + units; ++u)
                    looks[size_t(u - range.location)].spacing = spacing;
                i += units;
            }
            break;
        }
        default:
            break;
        }
    }

    styling_ = true;
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < range.length;) {
        qsizetype j = i + 1;
        // Six units with the looks A A B B B A are written in three calls, for 0 to 2, 2 to 5 and
        // 5 to 6.
        while (j < range.length && looks[size_t(j)] == looks[size_t(i)])
            ++j;
        cursor.setPosition(int(range.location + i));
        cursor.setPosition(int(range.location + j), QTextCursor::KeepAnchor);
        // Sets the format outright instead of merging it, so properties of an earlier pass, such
        // as an old link or chip serial, go away.
        cursor.setCharFormat(formatOf(looks[size_t(i)]));
        i = j;
    }
    for (QTextBlock block = document_->findBlock(int(range.location)); block.isValid() && block.position() < range.end();
         block = block.next()) {
        const auto found = indents.find(block.blockNumber());
        // A line that is no longer a list item has no entry and falls back to 0, which removes its
        // old indent.
        const double indent = found == indents.end() ? 0 : found->second;
        QTextBlockFormat format = block.blockFormat();
        // Blocks that already have the right indent are skipped, sparing the layout needless work.
        if (format.leftMargin() == indent && format.textIndent() == -indent)
            continue;
        format.setLeftMargin(indent);
        // With a prefix 18 wide, the left margin is 18 and the first line is pulled back by 18, so
        // wrapped lines start below the item's text.
        format.setTextIndent(-indent);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    // The document reports the grouped changes when the edit block ends, so styling_ may be reset
    // only after this call.
    cursor.endEditBlock();
    styling_ = false;
    // Has to follow the writing of the formats, since it finds the live serials by reading them
    // from the document.
    pruneChips();
}

void NotesTextStorage::pruneChips()
{
    // Each pass adds new chips, and sweeping every time would mean reading the whole note. With
    // none counted as live the first sweep comes at 65 entries; if it leaves 40, the next comes at
    // 145.
    if (chips_.size() <= 2 * liveChips_ + 64)
        return;
    std::set<int> live;
    forEachRun({0, text_.size()}, [&](const Run& run) {
        if (run.format.hasProperty(NotesFormat::Chip))
            live.insert(run.format.intProperty(NotesFormat::Chip));
    });
    // Drops just the map's share of a chip; a caller still holding the pointer keeps the chip
    // alive.
    std::erase_if(chips_, [&](const auto& entry) { return !live.contains(entry.first); });
    liveChips_ = chips_.size();
}

// Runs are the document's fragments cut to the range. A chip can arrive in several pieces with the
// same serial, because its first character has a different spacing from the rest.
void NotesTextStorage::forEachRun(NotesRange range, const std::function<void(const Run&)>& body) const
{
    for (QTextBlock block = document_->findBlock(int(range.location)); block.isValid() && block.position() < range.end();
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const qsizetype start = std::max<qsizetype>(fragment.position(), range.location);
            const qsizetype end = std::min<qsizetype>(fragment.position() + fragment.length(), range.end());
            if (start < end)
                body({{start, end - start}, fragment.charFormat()});
        }
    }
}

QTextCharFormat NotesTextStorage::format(qsizetype index) const
{
    // A line break inside the text gives an empty format as well, since a block's fragments do not
    // include its separator.
    if (index < 0 || index >= text_.size())
        return {};
    const QTextBlock block = document_->findBlock(int(index));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (index >= fragment.position() && index < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    return {};
}

namespace {

// The longest stretch of the block around `index` whose fragments agree on
// `property`'s value.
NotesRange runAround(QTextDocument* document, qsizetype index, int property, const QVariant& value)
{
    const QTextBlock block = document->findBlock(int(index));
    std::vector<std::pair<NotesRange, bool>> fragments;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        fragments.push_back({{fragment.position(), fragment.length()},
            format.hasProperty(property) && format.property(property) == value});
    }
    size_t at = 0;
    while (at < fragments.size() && fragments[at].first.end() <= index)
        ++at;
    if (at == fragments.size())
        return {index, 1};
    size_t first = at;
    while (first > 0 && fragments[first - 1].second)
        --first;
    size_t last = at;
    while (last + 1 < fragments.size() && fragments[last + 1].second)
        ++last;
    return {fragments[first].first.location, fragments[last].first.end() - fragments[first].first.location};
}

}  // namespace

std::optional<NotesTextStorage::ChipAt> NotesTextStorage::chip(qsizetype index) const
{
    const QTextCharFormat format = this->format(index);
    if (!format.hasProperty(NotesFormat::Chip))
        return std::nullopt;
    const int serial = format.intProperty(NotesFormat::Chip);
    auto chip = chipWithSerial(serial);
    // A serial without an entry counts as no chip, so the pointer in a returned ChipAt is never
    // null.
    if (!chip)
        return std::nullopt;
    return ChipAt{std::move(chip), runAround(document_, index, NotesFormat::Chip, serial)};
}

std::optional<NotesTextStorage::ChipAt> NotesTextStorage::chipStartingBefore(qsizetype index) const
{
    auto found = chip(index);
    // For a chip from 10 to 18, index 10 gives none and 11 to 17 give the chip; 18 is already
    // outside it.
    if (!found || found->range.location >= index)
        return std::nullopt;
    return found;
}

std::optional<NotesTextStorage::BoxAt> NotesTextStorage::box(qsizetype index) const
{
    const QTextCharFormat format = this->format(index);
    if (!format.hasProperty(NotesFormat::Box))
        return std::nullopt;
    const bool done = format.boolProperty(NotesFormat::Box);
    return BoxAt{done, runAround(document_, index, NotesFormat::Box, done)};
}

std::optional<QUrl> NotesTextStorage::link(qsizetype index) const
{
    const QTextCharFormat format = this->format(index);
    if (!format.hasProperty(NotesFormat::Link))
        return std::nullopt;
    const QUrl url(format.stringProperty(NotesFormat::Link));
    // Characters drawn as a link still give none here when QUrl cannot make a valid address of the
    // stored string.
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

std::optional<Qt::CursorShape> NotesTextStorage::cursorShape(qsizetype index) const
{
    const QTextCharFormat format = this->format(index);
    if (!format.hasProperty(NotesFormat::Cursor))
        return std::nullopt;
    return Qt::CursorShape(format.intProperty(NotesFormat::Cursor));
}

std::shared_ptr<const NotesChip> NotesTextStorage::chipWithSerial(int serial) const
{
    const auto found = chips_.find(serial);
    return found == chips_.end() ? nullptr : found->second;
}

}  // namespace wendril::editor
