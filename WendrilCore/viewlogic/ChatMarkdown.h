#pragma once

#include "models/Theme.h"

#include <QString>
#include <QUrl>

namespace wendril {

// The assistant's replies as rich text: a small repair pass over the model's
// text, GitHub-flavoured Markdown (tables, strikethrough, autolinks, task
// lists, soft breaks kept as line breaks) turned into HTML, and the style
// sheet drawn from the palette. Raw HTML in a reply is never passed through,
// and an image becomes a link named by its alt text, so nothing is fetched
// while a reply is shown.
namespace ChatMarkdown {

// Puts a bold lead-in glued to a sentence mark ("done.**Next**") into a new
// paragraph; lines of fenced code are left as they are. Every line ends in
// a line feed.
QString repaired(const QString& text);

// The HTML body of `markdown` (no repair pass).
QString toHtml(const QString& markdown);

// The style sheet for the HTML of `toHtml` in one colour scheme.
QString styleSheet(const ThemePalette& palette, bool dark);

// The document a reply is shown as: repaired, rendered, with its style.
QString document(const QString& text, const ThemePalette& palette, bool dark);

// Links a click may open: http, https and mailto only.
bool opensInBrowser(const QUrl& url);

}  // namespace ChatMarkdown

}  // namespace wendril
