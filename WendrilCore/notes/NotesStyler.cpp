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

struct EmphasisPass {
    QRegularExpression pattern;
    qsizetype markerLength;
    std::vector<NotesStyle> styles;
};

struct Patterns {
    QRegularExpression image{QStringLiteral(R"re(!\[((?:[^\]\\\n]|\\.)*)\]\(([^()\s]+)\))re"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression link{QStringLiteral(R"re((?<!!)\[((?:[^\]\\\n]|\\.)+)\]\(([^()\s]*)\))re"),
        QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression autolink{QStringLiteral(R"re((?<![\p{L}\p{N}/:@.])(?:https?://|mailto:)[^\s<>]+)re"),
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption};
    std::array<EmphasisPass, 6> emphasis{{
        {QRegularExpression(QStringLiteral(R"re((?<!\*)\*\*\*(?![\s*])(.+?)(?<![\s*])\*\*\*(?!\*))re"),
             QRegularExpression::UseUnicodePropertiesOption),
            3, {NotesStyle::bold(), NotesStyle::italic()}},
        {QRegularExpression(QStringLiteral(R"re((?<!\*)\*\*(?![\s*])(.+?)(?<![\s*])\*\*(?!\*))re"),
             QRegularExpression::UseUnicodePropertiesOption),
            2, {NotesStyle::bold()}},
        {QRegularExpression(QStringLiteral(R"re((?<![\p{L}\p{N}_])__(?![\s_])(.+?)(?<![\s_])__(?![\p{L}\p{N}_]))re"),
             QRegularExpression::UseUnicodePropertiesOption),
            2, {NotesStyle::bold()}},
        {QRegularExpression(QStringLiteral(R"re((?<!~)~~(?![\s~])(.+?)(?<![\s~])~~(?!~))re"),
             QRegularExpression::UseUnicodePropertiesOption),
            2, {NotesStyle::strikethrough()}},
        {QRegularExpression(QStringLiteral(R"re((?<!\*)\*(?![\s*])(.+?)(?<![\s*])\*(?!\*))re"),
             QRegularExpression::UseUnicodePropertiesOption),
            1, {NotesStyle::italic()}},
        {QRegularExpression(QStringLiteral(R"re((?<![\p{L}\p{N}_])_(?![\s_])(.+?)(?<![\s_])_(?![\p{L}\p{N}_]))re"),
             QRegularExpression::UseUnicodePropertiesOption),
            1, {NotesStyle::italic()}},
    }};
};

const Patterns& patterns()
{
    static const Patterns shared;
    return shared;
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
// closing brackets.
NotesRange trimmedAutolink(const QString& line, NotesRange candidate)
{
    while (candidate.length > 0) {
        const QChar last = line[candidate.end() - 1];
        if (isTrailingAutolinkUnit(last)) {
            --candidate.length;
            continue;
        }
        if (last == u')' || last == u']') {
            const QChar opener = last == u')' ? u'(' : u'[';
            const QStringView text = QStringView(line).mid(candidate.location, candidate.length);
            if (text.count(opener) < text.count(last)) {
                --candidate.length;
                continue;
            }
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
std::vector<NotesSpan> inlineSpans(const QString& text, NotesRange range, std::optional<IntegrationProvider> provider)
{
    std::vector<NotesSpan> result;
    if (range.length <= 0)
        return result;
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

    // 1. Escapes and code spans.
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
            qsizetype j = i + runLength;
            qsizetype close = -1;
            while (j < n) {
                if (line[j] != u'`') {
                    ++j;
                    continue;
                }
                qsizetype other = 0;
                while (j + other < n && line[j + other] == u'`')
                    ++other;
                if (other == runLength) {
                    close = j;
                    break;
                }
                j += other;
            }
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
    const auto blocked = [&](const QRegularExpressionMatch& m) {
        const qsizetype labelStart = m.capturedStart(1);
        const qsizetype labelEnd = m.capturedEnd(1);
        for (qsizetype k = m.capturedStart(0); k < m.capturedEnd(0); ++k) {
            if (!isProtected[size_t(k)])
                continue;
            if (isEscaped[size_t(k)] && k >= labelStart && k < labelEnd)
                continue;
            return true;
        }
        return false;
    };
    std::vector<NotesRange> linkRanges;
    const Patterns& p = patterns();

    // 2. Images.
    for (auto it = p.image.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (blocked(m))
            continue;
        const NotesRange whole{m.capturedStart(0), m.capturedLength(0)};
        if (const auto reference = FileReference::parse(m.captured(1), m.captured(2), true, provider))
            add(whole.location, whole.length, NotesStyle::fileReference(*reference));
        protect(whole.location, whole.end());
        linkRanges.push_back(whole);
    }

    // 3. Links.
    for (auto it = p.link.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (blocked(m))
            continue;
        const NotesRange whole{m.capturedStart(0), m.capturedLength(0)};
        linkRanges.push_back(whole);
        const QString destination = m.captured(2);
        if (const auto reference = FileReference::parse(m.captured(1), destination, false, provider)) {
            add(whole.location, whole.length, NotesStyle::fileReference(*reference));
            protect(whole.location, whole.end());
            continue;
        }
        const qsizetype labelEnd = m.capturedEnd(1);
        if (const auto url = urlOf(destination); isAllowedLink(url)) {
            add(whole.location, 1, NotesStyle::symbol());
            add(m.capturedStart(1), m.capturedLength(1), NotesStyle::link(*url));
            add(labelEnd, 2, NotesStyle::symbol());
            if (m.capturedLength(2) > 0)
                add(m.capturedStart(2), m.capturedLength(2), NotesStyle::linkTarget());
            add(whole.end() - 1, 1, NotesStyle::symbol());
            protect(whole.location, whole.location + 1);
        }
        // The label stays open to emphasis; the destination never is.
        protect(labelEnd, whole.end());
    }

    // 4. Bare links.
    for (auto it = p.autolink.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const NotesRange trimmed = trimmedAutolink(line, {m.capturedStart(0), m.capturedLength(0)});
        if (trimmed.length <= 0)
            continue;
        bool skip = false;
        for (qsizetype k = trimmed.location; k < trimmed.end() && !skip; ++k)
            skip = isProtected[size_t(k)];
        for (const NotesRange& taken : linkRanges)
            skip = skip || overlaps(trimmed, taken);
        if (skip)
            continue;
        const QString candidate = line.mid(trimmed.location, trimmed.length);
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

    // 6. Emphasis: markers used by one pass are masked for the later ones,
    // while the text between them stays, so emphasis nests.
    for (const EmphasisPass& pass : p.emphasis) {
        const QString current = work;
        for (auto it = pass.pattern.globalMatch(current); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const qsizetype open = m.capturedStart(0);
            const qsizetype close = m.capturedEnd(0) - pass.markerLength;
            bool used = false;
            for (qsizetype k = 0; k < pass.markerLength; ++k)
                used = used || work[open + k] == QChar(masked) || work[close + k] == QChar(masked);
            if (used)
                continue;
            add(open, pass.markerLength, NotesStyle::symbol());
            for (const NotesStyle& style : pass.styles)
                add(m.capturedStart(1), m.capturedLength(1), style);
            add(close, pass.markerLength, NotesStyle::symbol());
            for (qsizetype k = 0; k < pass.markerLength; ++k) {
                work[open + k] = QChar(masked);
                work[close + k] = QChar(masked);
            }
        }
    }
    return result;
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
        const std::vector<NotesSpan> spans = inlineSpans(text, {from, to - from}, provider);
        out.insert(out.end(), spans.begin(), spans.end());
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
