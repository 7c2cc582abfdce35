#include "viewlogic/ChatMarkdown.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace wendril::ChatMarkdown {

QString repaired(const QString& text)
{
    static const QRegularExpression gluedBold(QStringLiteral("([.!?])(\\*\\*[A-Za-z])"));
    QString result;
    bool insideFence = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        const bool fence = line.startsWith(QLatin1String("```"));
        if (insideFence == fence)
            line.replace(gluedBold, QStringLiteral("\\1\n\n\\2"));
        result += line;
        result += QLatin1Char('\n');
        if (fence)
            insideFence = !insideFence;
    }
    return result;
}

namespace {

struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};
using Document = std::unique_ptr<cmark_node, NodeDeleter>;

cmark_parser* newParser()
{
    static const bool registered = [] {
        cmark_gfm_core_extensions_ensure_registered();
        return true;
    }();
    (void)registered;
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_HARDBREAKS);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    return parser;
}

// Every image becomes a link to its address named by its alt text (or the
// address when it has none).
void replaceImages(cmark_node* document)
{
    std::vector<cmark_node*> images;
    cmark_iter* iter = cmark_iter_new(document);
    for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
        cmark_node* node = cmark_iter_get_node(iter);
        if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_IMAGE)
            images.push_back(node);
    }
    cmark_iter_free(iter);
    for (cmark_node* image : images) {
        cmark_node* link = cmark_node_new(CMARK_NODE_LINK);
        const char* url = cmark_node_get_url(image);
        cmark_node_set_url(link, url ? url : "");
        if (const char* title = cmark_node_get_title(image))
            cmark_node_set_title(link, title);
        bool hasText = false;
        while (cmark_node* child = cmark_node_first_child(image)) {
            cmark_node_unlink(child);
            cmark_node_append_child(link, child);
            hasText = true;
        }
        if (!hasText) {
            cmark_node* text = cmark_node_new(CMARK_NODE_TEXT);
            cmark_node_set_literal(text, url ? url : "");
            cmark_node_append_child(link, text);
        }
        cmark_node_insert_before(image, link);
        cmark_node_free(image);
    }
}

QString css(const RGBA& color, double opacity = 1)
{
    const auto channel = [](double value) { return int(std::lround(std::clamp(value, 0.0, 1.0) * 255)); };
    const double alpha = color.alpha * opacity;
    if (alpha >= 1)
        return QStringLiteral("#%1%2%3")
            .arg(channel(color.red), 2, 16, QLatin1Char('0'))
            .arg(channel(color.green), 2, 16, QLatin1Char('0'))
            .arg(channel(color.blue), 2, 16, QLatin1Char('0'));
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(channel(color.red))
        .arg(channel(color.green))
        .arg(channel(color.blue))
        .arg(alpha, 0, 'f', 2);
}

}  // namespace

QString toHtml(const QString& markdown)
{
    const QByteArray bytes = markdown.toUtf8();
    cmark_parser* parser = newParser();
    cmark_parser_feed(parser, bytes.constData(), size_t(bytes.size()));
    Document document(cmark_parser_finish(parser));
    cmark_llist* extensions = cmark_parser_get_syntax_extensions(parser);
    if (!document) {
        cmark_parser_free(parser);
        return {};
    }
    replaceImages(document.get());
    char* rendered = cmark_render_html(document.get(), CMARK_OPT_DEFAULT | CMARK_OPT_HARDBREAKS, extensions);
    QString html = QString::fromUtf8(rendered);
    free(rendered);
    cmark_parser_free(parser);

    // The text view draws neither form controls nor CSS borders on tables.
    static const QRegularExpression checked(QStringLiteral("<input type=\"checkbox\" checked=\"\" disabled=\"\" />"));
    static const QRegularExpression unchecked(QStringLiteral("<input type=\"checkbox\" disabled=\"\" />"));
    html.replace(checked, QStringLiteral("\u2611"));
    html.replace(unchecked, QStringLiteral("\u2610"));
    html.replace(QLatin1String("<table>"), QLatin1String("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\">"));
    return html;
}

QString styleSheet(const ThemePalette& palette, bool dark)
{
    const QString text = css(palette.textPrimary.in(dark));
    const QString tertiary = css(palette.textTertiary.in(dark));
    const QString link = css(palette.accentText.in(dark));
    const QString rule = css(palette.borderSubtle.in(dark), 0.5);
    const QString quoteBar = css(palette.borderSubtle.in(dark));
    const QString codeBackground = css(palette.bgTertiary.in(dark));
    return QStringLiteral(
        "body { font-size: 16px; color: %1; }\n"
        "p { margin-top: 0px; margin-bottom: 12px; line-height: 140%; }\n"
        "h1 { font-size: 22px; font-weight: 600; margin-top: 20px; margin-bottom: 10px; }\n"
        "h2 { font-size: 19px; font-weight: 600; margin-top: 16px; margin-bottom: 8px; }\n"
        "h3 { font-size: 16px; font-weight: 600; margin-top: 12px; margin-bottom: 6px; }\n"
        "strong, b { font-weight: 600; }\n"
        "a { color: %2; text-decoration: none; }\n"
        "code { font-family: monospace; font-size: 14px; }\n"
        "pre { font-family: monospace; font-size: 14px; background-color: %5; margin-top: 0px; margin-bottom: 8px; "
        "line-height: 120%; }\n"
        "li { margin-top: 4px; }\n"
        "hr { color: %3; background-color: %3; margin-top: 16px; margin-bottom: 16px; }\n"
        "blockquote { margin-left: 12px; margin-top: 4px; margin-bottom: 12px; border-left: 3px solid %6; }\n"
        "table { border-color: %3; border-style: solid; border-collapse: collapse; margin-top: 8px; "
        "margin-bottom: 20px; }\n"
        "th { font-size: 14px; font-weight: 500; color: %4; padding: 8px 12px; text-align: left; }\n"
        "td { padding: 8px 12px; }\n")
        .arg(text, link, rule, tertiary, codeBackground, quoteBar);
}

QString document(const QString& text, const ThemePalette& palette, bool dark)
{
    return QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
        .arg(styleSheet(palette, dark), toHtml(repaired(text)));
}

bool opensInBrowser(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"));
}

}  // namespace wendril::ChatMarkdown
