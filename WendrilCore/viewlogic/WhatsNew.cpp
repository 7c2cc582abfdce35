/*
 * Reads release notes from Markdown, decides what a launch does about them, and renders a note
 * line as styled runs and HTML. The release structure is read line by line by hand; only the
 * styling within a line goes through cmark-gfm. An entry's id is a hash of its content, and the
 * launch decision compares the newest id with the last one seen. Text that cannot be rendered as
 * one paragraph is shown as written.
 */
#include "viewlogic/WhatsNew.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace wendril {

namespace {

// Includes the no-break space but no line breaks.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(QStringView text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isHorizontalSpace(text.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(text.at(end - 1)))
        --end;
    return text.mid(start, end - start).toString();
}

QStringList lines(const QString& text)
{
    // The pair "\r\n" comes first in the pattern so that it counts as one break; otherwise an
    // empty line would appear between the two characters.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\n\r\v\f\u0085\u2028\u2029]"));
    return text.split(lineBreak);
}

}  // namespace

QString WhatsNewSection::label() const
{
    switch (kind) {
    case Kind::New:
        return QStringLiteral("New");
    case Kind::Improved:
        return QStringLiteral("Improved");
    case Kind::Fixed:
        return QStringLiteral("Fixed");
    case Kind::Other:
        return otherName;
    }
    return otherName;
}

// The id is made from the members, as the parameters have been moved from by then. Members are
// initialised in the order of their declaration, so heading_ and sections_ must be declared before
// id_.
WhatsNewEntry::WhatsNewEntry(QString heading, std::vector<WhatsNewSection> sections)
    : heading_(std::move(heading)), sections_(std::move(sections)), id_(makeId(heading_, sections_))
{
}

QStringList WhatsNewEntry::lines() const
{
    QStringList all;
    for (const WhatsNewSection& section : sections_)
        all += section.lines;
    return all;
}

// A changed word in a heading, label or line gives a new id, and the notes then count as unseen.
// Notes without a section heading are filed under Improved, so they hash the same as under a
// written "### Improved".
QString WhatsNewEntry::makeId(const QString& heading, const std::vector<WhatsNewSection>& sections)
{
    // The label, not the name as written: "NEW" and "New" are the same notes.
    QStringList parts{heading};
    for (const WhatsNewSection& section : sections) {
        parts << QStringLiteral("### ") + section.label();
        parts += section.lines;
    }
    const QByteArray digest =
        QCryptographicHash::hash(parts.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256);
    // Eight of the digest's 32 bytes give an id of 16 hex digits. Ids that have been stored stop
    // matching if this length or the joined text changes.
    return QString::fromLatin1(digest.first(8).toHex());
}

std::vector<WhatsNewEntry> WhatsNew::parse(const QString& markdown)
{
    std::vector<WhatsNewEntry> entries;
    // Empty before the first release and after a release heading without text; sections and notes
    // are ignored meanwhile.
    std::optional<QString> heading;
    std::vector<WhatsNewSection> sections;
    std::optional<WhatsNewSection> open;  // the section being read, lines so far
    bool skipping = false;
    bool inComment = false;

    const auto closeSection = [&] {
        // A section without notes is dropped, so a release with only empty sections yields no
        // entry.
        if (open && !open->lines.isEmpty())
            sections.push_back(*open);
        open.reset();
        skipping = false;
    };
    const auto closeEntry = [&] {
        if (heading && !sections.empty())
            entries.emplace_back(*heading, sections);
        sections.clear();
    };

    for (const QString& line : lines(markdown)) {
        const QString t = trimmedHorizontally(line);
        // Tested before the headings, so a heading inside a comment does not count. "<!-- x -->"
        // opens and closes on one line; a comment that starts after other text is not recognised.
        if (inComment || t.startsWith(QLatin1String("<!--"))) {
            // Everything up to the line holding "-->" goes, that line too.
            inComment = !t.contains(QLatin1String("-->"));
            continue;
        }
        // Exactly two marks start a release, with or without a space after them. A line with four
        // or more matches neither heading test and leaves the open section as it is.
        if (t.startsWith(QLatin1String("##")) && !t.startsWith(QLatin1String("###"))) {
            // The section is closed first, so that its notes still reach the release being closed.
            closeSection();
            closeEntry();
            const QString text = trimmedHorizontally(QStringView(t).mid(2));
            // A release without a heading drops everything up to the next one.
            heading = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
            continue;
        }
        if (t.startsWith(QLatin1String("###")) && !t.startsWith(QLatin1String("####"))) {
            if (!heading)
                continue;
            closeSection();
            const QString name = trimmedHorizontally(QStringView(t).mid(3));
            if (name.isEmpty()) {
                // The notes of a nameless section are dropped until the next section or release
                // heading.
                skipping = true;
                continue;
            }
            WhatsNewSection section;
            const QString key = name.toLower();
            if (key == QLatin1String("new"))
                section.kind = WhatsNewSection::Kind::New;
            else if (key == QLatin1String("improved"))
                section.kind = WhatsNewSection::Kind::Improved;
            else if (key == QLatin1String("fixed"))
                section.kind = WhatsNewSection::Kind::Fixed;
            else
                section = {WhatsNewSection::Kind::Other, name, {}};
            open = section;
            continue;
        }
        // Indentation is already trimmed, so a nested note counts like any other. Lines without
        // this marker are ignored, so a note must fit on one line.
        if (t.startsWith(QLatin1String("- "))) {
            if (!heading || skipping)
                continue;
            const QString text = trimmedHorizontally(QStringView(t).mid(2));
            if (text.isEmpty())
                continue;
            // Notes placed before the first section of a release go under Improved.
            if (!open)
                open = WhatsNewSection{WhatsNewSection::Kind::Improved, {}, {}};
            open->lines << text;
        }
    }
    // No heading follows the last release, so it is closed here, in the same order as above.
    closeSection();
    closeEntry();
    return entries;
}

WhatsNew::LaunchAction WhatsNew::launchAction(
    const std::optional<QString>& newestId, const std::optional<QString>& lastSeenId, bool hasRunBefore)
{
    if (!newestId)
        return LaunchAction::nothing();
    // An empty stored id counts as none. Ids are only tested for equality, so going back to older
    // notes shows the banner too.
    if (lastSeenId && !lastSeenId->isEmpty())
        return *lastSeenId == *newestId ? LaunchAction::nothing() : LaunchAction::showBanner();
    // A fresh installation takes the current notes as read.
    return hasRunBefore ? LaunchAction::showBanner() : LaunchAction::recordSilently(*newestId);
}

// ---- Rendering a line

namespace {

// Frees the document with its whole tree, so node pointers taken from it are borrowed and must not
// outlive it.
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using Document = std::unique_ptr<cmark_node, NodeDeleter>;

Document parseInline(const QByteArray& text)
{
    // Registered and looked up once, at the first parse. Without the extension, text still parses
    // and the strikethrough marks stay visible.
    static cmark_syntax_extension* const strikethrough = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return cmark_find_syntax_extension("strikethrough");
    }();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    if (strikethrough)
        cmark_parser_attach_syntax_extension(parser, strikethrough);
    cmark_parser_feed(parser, text.constData(), size_t(text.size()));
    // Finishing hands the tree to the caller; the parser is a separate object and is freed on its
    // own.
    Document document(cmark_parser_finish(parser));
    cmark_parser_free(parser);
    return document;
}

// The document's only paragraph, when the text read as nothing but one.
cmark_node* onlyParagraph(cmark_node* document)
{
    cmark_node* first = document ? cmark_node_first_child(document) : nullptr;
    if (!first || cmark_node_next(first) || cmark_node_get_type(first) != CMARK_NODE_PARAGRAPH)
        return nullptr;
    return first;
}

// The same text with its first block marker escaped, so it reads as a
// paragraph: "# x", "- x", "> x", "1. x", "[a]: b" and the like stay text.
std::optional<QString> withBlockMarkerEscaped(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Steps over leading digits to reach a numbered list's mark: "1. x" becomes "1\. x", while "-
    // x" becomes "\- x".
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isDigit() && text.at(at).unicode() < 128)
        ++at;
    if (at == text.size())
        return std::nullopt;
    const QChar c = text.at(at);
    // Markdown lets a backslash escape only ASCII punctuation. The range test must come first,
    // because std::ispunct is undefined for values beyond an unsigned char.
    if (c.unicode() >= 128 || !std::ispunct(int(c.unicode())))
        return std::nullopt;
    return text.left(at) + QLatin1Char('\\') + text.mid(at);
}

// Joins neighbours of the same style: "a <u>b" arrives as text, raw HTML and text, and becomes one
// run. Empty runs are dropped, so callers need not test for them.
void appendRun(WhatsNew::StyledText& styled, WhatsNew::StyledText::Run run)
{
    if (run.text.isEmpty())
        return;
    if (!styled.runs.empty()) {
        WhatsNew::StyledText::Run& last = styled.runs.back();
        if (last.emphasis == run.emphasis && last.strong == run.strong && last.code == run.code
            && last.strikethrough == run.strikethrough && last.link == run.link) {
            last.text += run.text;
            return;
        }
    }
    styled.runs.push_back(std::move(run));
}

// The style is passed by value, so it reaches the children of a node but not its siblings. "**a
// *b***" gives "a " in strong, then "b" in strong and emphasis.
void collect(cmark_node* node, WhatsNew::StyledText::Run style, WhatsNew::StyledText& out)
{
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        WhatsNew::StyledText::Run inner = style;
        switch (cmark_node_get_type(child)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:  // raw HTML is shown as written
            inner.text = QString::fromUtf8(cmark_node_get_literal(child));
            appendRun(out, inner);
            break;
        case CMARK_NODE_CODE:
            inner.code = true;
            inner.text = QString::fromUtf8(cmark_node_get_literal(child));
            appendRun(out, inner);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            inner.text = QStringLiteral("\n");
            appendRun(out, inner);
            break;
        case CMARK_NODE_EMPH:
            inner.emphasis = true;
            collect(child, inner, out);
            break;
        case CMARK_NODE_STRONG:
            inner.strong = true;
            collect(child, inner, out);
            break;
        case CMARK_NODE_LINK:
            inner.link = QString::fromUtf8(cmark_node_get_url(child));
            collect(child, inner, out);
            break;
        default:
            // The extension's node type is assigned at run time and cannot be a case label, so it
            // is recognised by name.
            if (std::strcmp(cmark_node_get_type_string(child), "strikethrough") == 0)
                inner.strikethrough = true;
            // Images show their text; anything else its children.
            collect(child, inner, out);
            break;
        }
    }
}

// One line without line breaks: its own leading and trailing white space
// kept as plain text around the styled middle.
std::optional<WhatsNew::StyledText> renderLine(const QString& line)
{
    WhatsNew::StyledText styled;
    // The outer white space is set aside because the parser would drop it, or take four leading
    // spaces for a code block.
    qsizetype start = 0, end = line.size();
    while (start < end && isHorizontalSpace(line.at(start)))
        ++start;
    while (end > start && isHorizontalSpace(line.at(end - 1)))
        --end;
    // A line of nothing but spaces is added whole here; the middle and the tail are then empty.
    appendRun(styled, WhatsNew::StyledText::Run::plain(line.left(start)));
    const QString middle = line.mid(start, end - start);
    if (!middle.isEmpty()) {
        Document document = parseInline(middle.toUtf8());
        cmark_node* paragraph = onlyParagraph(document.get());
        if (!paragraph) {
            const std::optional<QString> escaped = withBlockMarkerEscaped(middle);
            if (!escaped)
                return std::nullopt;
            document = parseInline(escaped->toUtf8());
            // Assigning the new document frees the first one, so the paragraph must be looked up
            // again.
            paragraph = onlyParagraph(document.get());
            if (!paragraph)
                return std::nullopt;
        }
        collect(paragraph, {}, styled);
    }
    appendRun(styled, WhatsNew::StyledText::Run::plain(line.mid(end)));
    return styled;
}

}  // namespace

WhatsNew::StyledText WhatsNew::render(const QString& line)
{
    StyledText styled;
    // Each line is parsed by itself, so a style cannot run across a break: "*a" followed by "b*"
    // keeps both stars.
    const QStringList parts = lines(line);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            appendRun(styled, StyledText::Run::plain(QStringLiteral("\n")));
        const std::optional<StyledText> rendered = renderLine(parts.at(i));
        // One line that fails turns the whole text plain, so no mixture of styled and raw lines is
        // shown.
        if (!rendered) {
            StyledText plain;
            plain.runs.push_back(StyledText::Run::plain(line));
            return plain;
        }
        // Added through appendRun so that runs also join across the break: two plain lines end up
        // as one run.
        for (const StyledText::Run& run : rendered->runs)
            appendRun(styled, run);
    }
    return styled;
}

QString WhatsNew::StyledText::plainText() const
{
    QString text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

QString WhatsNew::StyledText::toHtml() const
{
    QString html;
    for (const Run& run : runs) {
        // Escaping comes before the tags are added; done later, it would turn them into visible
        // text.
        QString piece = run.text.toHtmlEscaped();
        piece.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        if (run.code)
            piece = QStringLiteral("<code>") + piece + QStringLiteral("</code>");
        if (run.emphasis)
            piece = QStringLiteral("<i>") + piece + QStringLiteral("</i>");
        if (run.strong)
            piece = QStringLiteral("<b>") + piece + QStringLiteral("</b>");
        if (run.strikethrough)
            piece = QStringLiteral("<s>") + piece + QStringLiteral("</s>");
        // The link is wrapped last, so it encloses the other styles. Its address is escaped as
        // well, or a quotation mark in it would end the attribute.
        if (run.link)
            piece = QStringLiteral("<a href=\"") + run.link->toHtmlEscaped() + QStringLiteral("\">") + piece
                + QStringLiteral("</a>");
        html += piece;
    }
    // Without pre-wrap, HTML would fold the spaces that rendering took care to keep.
    return QStringLiteral("<span style=\"white-space: pre-wrap\">") + html + QStringLiteral("</span>");
}

QString UpdateNotice::bannerTitle(const std::optional<QString>& version)
{
    // A version of only spaces gets the general title; " 2.1 " gives "Wendril 2.1 is ready".
    const QString trimmed = version ? trimmedHorizontally(*version) : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("A new version is ready");
    return QStringLiteral("Wendril ") + trimmed + QStringLiteral(" is ready");
}

}  // namespace wendril
