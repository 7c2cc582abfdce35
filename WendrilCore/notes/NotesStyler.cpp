#include "notes/NotesStyler.h"

#include "notes/NotesMarkdown.h"

#include <QHashFunctions>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace wendril {

bool operator==(const NotesStyle& a, const NotesStyle& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case NotesStyle::Kind::Heading:
        return a.level == b.level;
    case NotesStyle::Kind::Box:
        return a.done == b.done;
    case NotesStyle::Kind::Link:
        return a.url == b.url;
    case NotesStyle::Kind::FileReference:
        return a.file == b.file;
    default:
        return true;
    }
}

size_t qHash(const NotesStyle& style, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(style.kind));
    switch (style.kind) {
    case NotesStyle::Kind::Heading:
        return combine(seed, style.level);
    case NotesStyle::Kind::Box:
        return combine(seed, style.done);
    case NotesStyle::Kind::Link:
        return combine(seed, style.url);
    case NotesStyle::Kind::FileReference:
        return style.file ? combine(seed, qHash(*style.file)) : seed;
    default:
        return seed;
    }
}

namespace NotesStyler {

namespace {

// Stands for a unit that an earlier step claimed, so emphasis cannot use it.
constexpr char16_t masked = 0xE000;

// Every step below walks the line a fixed number of times, so a long line
// costs time in proportion to its length: no step retries a scan from each
// possible start.

// One emphasis kind: a run of `markerLength` markers on each side of at
// least one character.
struct EmphasisPass {
    char16_t marker;
    qsizetype markerLength;
    // "_" and "__" never open after, or close before, a letter, a digit or
    // another "_"; the others only refuse their own marker there.
    bool flanksWords;
    std::vector<NotesStyle> styles;
};

const std::array<EmphasisPass, 6>& emphasisPasses()
{
    static const std::array<EmphasisPass, 6> passes{{
        {u'*', 3, false, {NotesStyle::bold(), NotesStyle::italic()}},
        {u'*', 2, false, {NotesStyle::bold()}},
        {u'_', 2, true, {NotesStyle::bold()}},
        {u'~', 2, false, {NotesStyle::strikethrough()}},
        {u'*', 1, false, {NotesStyle::italic()}},
        {u'_', 1, true, {NotesStyle::italic()}},
    }};
    return passes;
}

const QRegularExpression& autolinkPattern()
{
    static const QRegularExpression pattern{QStringLiteral(R"re((?<![\p{L}\p{N}/:@.])(?:https?://|mailto:)[^\s<>]+)re"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption};
    return pattern;
}

// White space as the bare-link pattern's "\s" reads it: Unicode separators, the
// ASCII controls of white space, NEL and U+180E.
bool isSpace(char32_t c)
{
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0x180E)
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Separator_Space || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph;
}

bool isLetterOrNumber(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The code point that ends just before `i`, or that starts at `i`; none
// outside the text.
std::optional<char32_t> codePointBefore(QStringView text, qsizetype i)
{
    if (i <= 0)
        return std::nullopt;
    const QChar low = text[i - 1];
    if (low.isLowSurrogate() && i >= 2 && text[i - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[i - 2], low);
    return low.unicode();
}

std::optional<char32_t> codePointAt(QStringView text, qsizetype i)
{
    if (i >= text.size())
        return std::nullopt;
    const QChar high = text[i];
    if (high.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, text[i + 1]);
    return high.unicode();
}

// Whether the pass's markers at `at` may open emphasis, or close it.
bool opensAt(QStringView text, qsizetype at, const EmphasisPass& pass)
{
    for (qsizetype k = 0; k < pass.markerLength; ++k)
        if (at + k >= text.size() || text[at + k] != pass.marker)
            return false;
    const std::optional<char32_t> before = codePointBefore(text, at);
    const std::optional<char32_t> after = codePointAt(text, at + pass.markerLength);
    if (before && (*before == pass.marker || (pass.flanksWords && isLetterOrNumber(*before))))
        return false;
    return !after || (*after != pass.marker && !isSpace(*after));
}

bool closesAt(QStringView text, qsizetype at, const EmphasisPass& pass)
{
    for (qsizetype k = 0; k < pass.markerLength; ++k)
        if (at + k >= text.size() || text[at + k] != pass.marker)
            return false;
    const std::optional<char32_t> before = codePointBefore(text, at);
    const std::optional<char32_t> after = codePointAt(text, at + pass.markerLength);
    if (before && (*before == pass.marker || isSpace(*before)))
        return false;
    return !after || (*after != pass.marker && !(pass.flanksWords && isLetterOrNumber(*after)));
}

struct EmphasisMatch {
    qsizetype open;
    qsizetype close;  // where the closing markers start
};

// Left to right, each opening run takes the nearest closing run after at
// least one character, and the search goes on after it. An opening run with
// no closing run after it leaves none for any later one either, so the
// search ends there: every unit is looked at once.
std::vector<EmphasisMatch> emphasisMatches(QStringView text, const EmphasisPass& pass)
{
    const qsizetype n = text.size();
    std::vector<EmphasisMatch> matches;
    qsizetype i = 0;
    while (true) {
        while (i + pass.markerLength < n && !opensAt(text, i, pass))
            ++i;
        if (i + pass.markerLength >= n)
            break;
        qsizetype close = i + pass.markerLength + 1;
        while (close < n && !closesAt(text, close, pass))
            ++close;
        if (close >= n)
            break;
        matches.push_back({i, close});
        i = close + pass.markerLength;
    }
    return matches;
}

// An image "![label](destination)" or a link "[label](destination)": the
// label runs to the first "]" that no backslash escapes, the destination to
// the first parenthesis or space.
struct BracketMatch {
    NotesRange whole;
    NotesRange label;
    NotesRange destination;
};

// From each position, where a label starting there ends (its "]"), or -1.
std::vector<qsizetype> labelEnds(QStringView line)
{
    const qsizetype n = line.size();
    std::vector<qsizetype> ends(size_t(n) + 2, -1);
    for (qsizetype q = n - 1; q >= 0; --q) {
        if (line[q] == u']')
            ends[size_t(q)] = q;
        else if (line[q] == u'\\')
            ends[size_t(q)] = q + 1 < n ? ends[size_t(q) + 2] : -1;
        else
            ends[size_t(q)] = ends[size_t(q) + 1];
    }
    return ends;
}

std::vector<BracketMatch> bracketMatches(QStringView line, const std::vector<qsizetype>& ends, bool image)
{
    const qsizetype n = line.size();
    std::vector<BracketMatch> matches;
    // Openers that share a label end share its destination: it is scanned once.
    qsizetype scannedClose = -1;
    qsizetype scannedEnd = -1;
    qsizetype p = 0;
    while (p < n) {
        qsizetype labelStart = -1;
        if (image && line[p] == u'!' && p + 1 < n && line[p + 1] == u'[')
            labelStart = p + 2;
        else if (!image && line[p] == u'[' && (p == 0 || line[p - 1] != u'!'))
            labelStart = p + 1;
        const qsizetype close = labelStart >= 0 ? ends[size_t(labelStart)] : -1;
        // An image's label may be empty; a link's may not.
        if (close < 0 || (!image && close == labelStart) || close + 1 >= n || line[close + 1] != u'(') {
            ++p;
            continue;
        }
        const qsizetype destinationStart = close + 2;
        if (close != scannedClose) {
            qsizetype d = destinationStart;
            while (d < n && line[d] != u'(' && line[d] != u')' && !isSpace(line[d].unicode()))
                ++d;
            scannedClose = close;
            scannedEnd = d;
        }
        // An image needs a destination; a link may leave it empty.
        if (scannedEnd >= n || line[scannedEnd] != u')' || (image && scannedEnd == destinationStart)) {
            ++p;
            continue;
        }
        matches.push_back({{p, scannedEnd + 1 - p}, {labelStart, close - labelStart},
            {destinationStart, scannedEnd - destinationStart}});
        p = scannedEnd + 1;
    }
    return matches;
}

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

bool isTrailingAutolinkUnit(QChar c)
{
    static const QString trailing = QStringLiteral(".,;:!?'\"*_~");
    return trailing.contains(c);
}

std::optional<QUrl> urlOf(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool isAllowedLink(const std::optional<QUrl>& url)
{
    return url && NotesMarkdown::allowedLinkSchemes().contains(url->scheme().toLower());
}

// A bare link's range after dropping trailing punctuation and unbalanced
// closing brackets. The brackets are counted once and the counts follow
// each unit dropped.
NotesRange trimmedAutolink(const QString& line, NotesRange candidate)
{
    const QStringView text = QStringView(line).mid(candidate.location, candidate.length);
    qsizetype unclosedParentheses = text.count(u'(') - text.count(u')');
    qsizetype unclosedBrackets = text.count(u'[') - text.count(u']');
    while (candidate.length > 0) {
        const QChar last = line[candidate.end() - 1];
        if (isTrailingAutolinkUnit(last)) {
            --candidate.length;
            continue;
        }
        qsizetype* const unclosed = last == u')' ? &unclosedParentheses : last == u']' ? &unclosedBrackets : nullptr;
        if (unclosed && *unclosed < 0) {
            ++*unclosed;
            --candidate.length;
            continue;
        }
        break;
    }
    return candidate;
}

// Whether a bare link holds anything after its scheme.
bool hasBody(const QString& text)
{
    const QString lower = text.toLower();
    qsizetype prefix = 0;
    if (lower.startsWith(QStringLiteral("https://")))
        prefix = 8;
    else if (lower.startsWith(QStringLiteral("http://")) || lower.startsWith(QStringLiteral("mailto:")))
        prefix = 7;
    else
        return false;
    return text.size() > prefix;
}

bool overlaps(NotesRange a, NotesRange b)
{
    return std::min(a.end(), b.end()) - std::max(a.location, b.location) >= 1;
}

// The inline pass over one range of one line: escapes and code spans,
// images, links, bare links, then emphasis over what they left.
void inlineSpans(const QString& text, NotesRange range, std::optional<IntegrationProvider> provider,
    std::vector<NotesSpan>& result)
{
    if (range.length <= 0)
        return;
    const QString line = text.mid(range.location, range.length);
    const qsizetype n = line.size();
    QString work = line;
    std::vector<bool> isProtected(size_t(n), false);
    std::vector<bool> isEscaped(size_t(n), false);
    const auto add = [&](qsizetype location, qsizetype length, const NotesStyle& style) {
        result.push_back({{range.location + location, length}, style});
    };
    const auto protect = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = std::max<qsizetype>(from, 0); k < std::min(to, n); ++k)
            isProtected[size_t(k)] = true;
    };

    // 1. Escapes and code spans. A run of backticks closes at the next run
    // of its length; the runs are listed once, by length, and each length's
    // list is walked once.
    std::vector<std::vector<qsizetype>> runStarts(1);
    for (qsizetype j = 0; j < n;) {
        if (line[j] != u'`') {
            ++j;
            continue;
        }
        qsizetype length = 0;
        while (j + length < n && line[j + length] == u'`')
            ++length;
        if (size_t(length) >= runStarts.size())
            runStarts.resize(size_t(length) + 1);
        runStarts[size_t(length)].push_back(j);
        j += length;
    }
    std::vector<size_t> runCursor(runStarts.size(), 0);
    const auto closingRun = [&](qsizetype after, qsizetype length) {
        const std::vector<qsizetype>& starts = runStarts[size_t(length)];
        size_t& cursor = runCursor[size_t(length)];
        while (cursor < starts.size() && starts[cursor] < after)
            ++cursor;
        return cursor < starts.size() ? starts[cursor] : qsizetype(-1);
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < n && isAsciiPunctuation(line[i + 1])) {
            for (qsizetype k : {i, i + 1}) {
                isProtected[size_t(k)] = true;
                isEscaped[size_t(k)] = true;
            }
            i += 2;
            continue;
        }
        if (c == u'`') {
            qsizetype runLength = 0;
            while (i + runLength < n && line[i + runLength] == u'`')
                ++runLength;
            const qsizetype close = closingRun(i + runLength, runLength);
            if (close < 0) {
                protect(i, i + runLength);
                i += runLength;
                continue;
            }
            const qsizetype spanEnd = close + runLength;
            add(i, spanEnd - i, NotesStyle::inlineCode());
            add(i, runLength, NotesStyle::symbol());
            add(close, runLength, NotesStyle::symbol());
            protect(i, spanEnd);
            i = spanEnd;
            continue;
        }
        ++i;
    }

    // A code span or an escape blocks a match, except an escape inside the label.
    const auto blocked = [&](const BracketMatch& m) {
        for (qsizetype k = m.whole.location; k < m.whole.end(); ++k) {
            if (!isProtected[size_t(k)])
                continue;
            if (isEscaped[size_t(k)] && k >= m.label.location && k < m.label.end())
                continue;
            return true;
        }
        return false;
    };
    const auto textOf = [&](NotesRange r) { return line.mid(r.location, r.length); };
    // The units inside an image or a link, which a bare link may not touch.
    std::vector<bool> inLink(size_t(n), false);
    // Text that is not valid UTF-16 holds no links and no emphasis.
    const bool valid = QStringView(line).isValidUtf16();
    const bool hasBrackets = valid && line.contains(u'[');
    const std::vector<qsizetype> ends = hasBrackets ? labelEnds(line) : std::vector<qsizetype>();

    // 2. Images.
    for (const BracketMatch& m : hasBrackets ? bracketMatches(line, ends, true) : std::vector<BracketMatch>()) {
        if (blocked(m))
            continue;
        if (const auto reference = FileReference::parse(textOf(m.label), textOf(m.destination), true, provider))
            add(m.whole.location, m.whole.length, NotesStyle::fileReference(*reference));
        protect(m.whole.location, m.whole.end());
        std::fill(inLink.begin() + m.whole.location, inLink.begin() + m.whole.end(), true);
    }

    // 3. Links.
    for (const BracketMatch& m : hasBrackets ? bracketMatches(line, ends, false) : std::vector<BracketMatch>()) {
        if (blocked(m))
            continue;
        const NotesRange whole = m.whole;
        std::fill(inLink.begin() + whole.location, inLink.begin() + whole.end(), true);
        const QString destination = textOf(m.destination);
        if (const auto reference = FileReference::parse(textOf(m.label), destination, false, provider)) {
            add(whole.location, whole.length, NotesStyle::fileReference(*reference));
            protect(whole.location, whole.end());
            continue;
        }
        const qsizetype labelEnd = m.label.end();
        if (const auto url = urlOf(destination); isAllowedLink(url)) {
            add(whole.location, 1, NotesStyle::symbol());
            add(m.label.location, m.label.length, NotesStyle::link(*url));
            add(labelEnd, 2, NotesStyle::symbol());
            if (m.destination.length > 0)
                add(m.destination.location, m.destination.length, NotesStyle::linkTarget());
            add(whole.end() - 1, 1, NotesStyle::symbol());
            protect(whole.location, whole.location + 1);
        }
        // The label stays open to emphasis; the destination never is.
        protect(labelEnd, whole.end());
    }

    // 4. Bare links.
    for (auto it = autolinkPattern().globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const NotesRange trimmed = trimmedAutolink(line, {m.capturedStart(0), m.capturedLength(0)});
        if (trimmed.length <= 0)
            continue;
        bool skip = false;
        for (qsizetype k = trimmed.location; k < trimmed.end() && !skip; ++k)
            skip = isProtected[size_t(k)] || inLink[size_t(k)];
        if (skip)
            continue;
        const QString candidate = textOf(trimmed);
        const auto url = urlOf(candidate);
        if (!isAllowedLink(url) || !hasBody(candidate))
            continue;
        add(trimmed.location, trimmed.length, NotesStyle::link(*url));
        protect(trimmed.location, trimmed.end());
    }

    // 5. Masking.
    for (qsizetype k = 0; k < n; ++k)
        if (isProtected[size_t(k)])
            work[k] = QChar(masked);
    if (!QStringView(work).isValidUtf16())
        return;

    // 6. Emphasis: markers used by one pass are masked for the later ones,
    // while the text between them stays, so emphasis nests.
    for (const EmphasisPass& pass : emphasisPasses()) {
        const QString current = work;
        for (const EmphasisMatch& m : emphasisMatches(current, pass)) {
            add(m.open, pass.markerLength, NotesStyle::symbol());
            const qsizetype contentStart = m.open + pass.markerLength;
            for (const NotesStyle& style : pass.styles)
                add(contentStart, m.close - contentStart, style);
            add(m.close, pass.markerLength, NotesStyle::symbol());
            for (qsizetype k = 0; k < pass.markerLength; ++k) {
                work[m.open + k] = QChar(masked);
                work[m.close + k] = QChar(masked);
            }
        }
    }
}

struct FencePair {
    NotesRange open;
    NotesRange close;
};

bool isFenceLine(const QString& text, NotesRange contents)
{
    return contents.length > 2 && NotesMarkdown::isFence(text.mid(contents.location, contents.length));
}

// Fence lines pair in order; an opener left without a closer is dropped.
std::vector<FencePair> fencePairs(const QString& text)
{
    std::vector<FencePair> pairs;
    std::optional<NotesRange> opener;
    forEachLine(text, [&](NotesRange line, NotesRange contents) {
        if (!isFenceLine(text, contents))
            return true;
        if (opener) {
            pairs.push_back({*opener, line});
            opener.reset();
        } else {
            opener = line;
        }
        return true;
    });
    return pairs;
}

void styleLine(const QString& text, NotesRange contents, std::optional<IntegrationProvider> provider,
    std::vector<NotesSpan>& out)
{
    const qsizetype lineStart = contents.location;
    const qsizetype contentsEnd = contents.end();
    const NotesMarkdown::Block block = NotesMarkdown::classify(text.mid(contents.location, contents.length));
    const qsizetype contentStart = contentsEnd - block.content.size();
    const auto add = [&](qsizetype location, qsizetype length, const NotesStyle& style) {
        out.push_back({{location, length}, style});
    };
    const auto addInline = [&](qsizetype from, qsizetype to) {
        inlineSpans(text, {from, to - from}, provider, out);
    };
    using Kind = NotesMarkdown::Block::Kind;
    switch (block.kind) {
    case Kind::Heading: {
        add(lineStart, contents.length, NotesStyle::heading(block.level));
        qsizetype title = lineStart + block.level;
        while (title < contentsEnd && (text[title] == u' ' || text[title] == u'\t'))
            ++title;
        add(lineStart, title - lineStart, NotesStyle::symbol());
        addInline(title, contentsEnd);
        break;
    }
    case Kind::Bullet:
        add(lineStart, contentStart - lineStart, NotesStyle::listPrefix());
        add(lineStart + block.indent.size(), 1, NotesStyle::symbol());
        addInline(contentStart, contentsEnd);
        break;
    case Kind::Task: {
        add(lineStart, contentStart - lineStart, NotesStyle::listPrefix());
        const qsizetype bulletAt = lineStart + block.indent.size();
        add(bulletAt, 1, NotesStyle::symbol());
        qsizetype box = contentStart;
        for (qsizetype k = bulletAt + 1; k < contentStart; ++k) {
            if (text[k] == u'[') {
                box = k;
                break;
            }
        }
        add(box, 3, NotesStyle::box(block.done));
        if (block.done && !block.content.isEmpty())
            add(contentStart, contentsEnd - contentStart, NotesStyle::doneTask());
        addInline(contentStart, contentsEnd);
        break;
    }
    case Kind::Numbered:
        add(lineStart, contentStart - lineStart, NotesStyle::listPrefix());
        add(lineStart + block.indent.size(), block.marker.size(), NotesStyle::symbol());
        addInline(contentStart, contentsEnd);
        break;
    case Kind::Quote: {
        // The last unit before the contents end is searched too, so a lone ">" is marked.
        qsizetype mark = contentsEnd;
        for (qsizetype k = lineStart; k < contentsEnd; ++k) {
            if (text[k] == u'>') {
                mark = k;
                break;
            }
        }
        add(mark, 1, NotesStyle::symbol());
        if (!block.content.isEmpty())
            add(contentStart, contentsEnd - contentStart, NotesStyle::quote());
        addInline(contentStart, contentsEnd);
        break;
    }
    case Kind::Paragraph:
        addInline(lineStart, contentsEnd);
        break;
    case Kind::Rule:
        add(lineStart, contents.length, NotesStyle::symbol());
        break;
    case Kind::Blank:
        break;
    }
}

}  // namespace

bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029;
}

Line lineAt(const QString& text, qsizetype location)
{
    const qsizetype length = text.size();
    location = std::clamp<qsizetype>(location, 0, length);
    qsizetype start = location;
    // Between the CR and LF of a pair is still inside the first line's terminator.
    if (start > 0 && start < length && text[start] == u'\n' && text[start - 1] == u'\r')
        --start;
    while (start > 0 && !isLineTerminator(text[start - 1]))
        --start;
    qsizetype contentsEnd = start;
    while (contentsEnd < length && !isLineTerminator(text[contentsEnd]))
        ++contentsEnd;
    qsizetype end = contentsEnd;
    if (end < length) {
        const bool crlf = text[end] == u'\r' && end + 1 < length && text[end + 1] == u'\n';
        end += crlf ? 2 : 1;
    }
    return {{start, end - start}, {start, contentsEnd - start}};
}

void forEachLine(const QString& text, const std::function<bool(NotesRange, NotesRange)>& body)
{
    qsizetype location = 0;
    while (true) {
        const Line line = lineAt(text, location);
        if (!body(line.full, line.contents))
            return;
        if (line.full.end() >= text.size() || line.full.end() <= location)
            return;
        location = line.full.end();
    }
}

std::vector<NotesSpan> spans(const QString& text, std::optional<IntegrationProvider> provider)
{
    return spans(text, provider, {0, text.size()});
}

std::vector<NotesSpan> spans(const QString& text, std::optional<IntegrationProvider> provider, NotesRange lines)
{
    std::vector<NotesSpan> result;
    const std::vector<FencePair> pairs = fencePairs(text);
    size_t pairIndex = 0;
    forEachLine(text, [&](NotesRange line, NotesRange contents) {
        while (pairIndex < pairs.size() && pairs[pairIndex].close.end() <= line.location)
            ++pairIndex;
        bool wanted = overlaps(line, lines);
        if (!wanted && lines.length == 0)
            wanted = lines.location >= line.location && lines.location < line.end();
        if (!wanted && line.length == 0)
            wanted = line.location == lines.location;
        if (!wanted)
            return line.location < lines.end();

        if (pairIndex < pairs.size()) {
            const FencePair& pair = pairs[pairIndex];
            if (line.location == pair.open.location || line.location == pair.close.location) {
                if (contents.length > 0)
                    result.push_back({contents, NotesStyle::fence()});
                return true;
            }
            if (line.location > pair.open.location && line.location < pair.close.location) {
                if (contents.length > 0)
                    result.push_back({contents, NotesStyle::codeBlock()});
                return true;
            }
        }
        if (contents.length > 0)
            styleLine(text, contents, provider, result);
        return true;
    });
    return result;
}

std::vector<NotesRange> fenceBlocks(const QString& text)
{
    std::vector<NotesRange> blocks;
    for (const FencePair& pair : fencePairs(text))
        blocks.push_back({pair.open.location, pair.close.end() - pair.open.location});
    return blocks;
}

int fenceLineCount(const QString& text)
{
    int count = 0;
    forEachLine(text, [&](NotesRange, NotesRange contents) {
        if (isFenceLine(text, contents))
            ++count;
        return true;
    });
    return count;
}

}  // namespace NotesStyler

}  // namespace wendril
