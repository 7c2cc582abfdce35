/*
 * Turns the editor's values into readable text for failed checks. GoogleTest finds a PrintTo by
 * the namespace of its argument, so each overload sits in the namespace of its type, the one for
 * Block in NotesMarkdown. The larger printers build on the smaller: an edit prints its ranges, and
 * a span prints its style and range, where the style may print a file reference. Calls that start
 * with :: go to overloads at global scope.
 */
#pragma once

// GoogleTest printers of the notes editor's values, shared by the notes tests
// so that every test file prints a value the same way.

#include "notes/FileReference.h"
#include "notes/NotesEditing.h"
#include "notes/NotesMarkdown.h"
#include "notes/NotesPalette.h"
#include "notes/NotesRange.h"
#include "notes/NotesStyler.h"

#include "support/Printers.h"
#include "support/ThemePrinters.h"

#include <ostream>

namespace wendril {

// Prints the start and the length, not the end: (3+2) covers units 3 and 4.
inline void PrintTo(const NotesRange& range, std::ostream* out)
{
    *out << "(" << range.location << "+" << range.length << ")";
}

inline void PrintTo(const NotesEdit& edit, std::ostream* out)
{
    *out << "{replace ";
    PrintTo(edit.range, out);
    *out << " with ";
    ::PrintTo(edit.replacement, out);
    *out << ", select ";
    // The selection is optional and is dereferenced only when set; otherwise "none" is printed.
    if (edit.selection)
        PrintTo(*edit.selection, out);
    else
        *out << "none";
    *out << "}";
}

inline void PrintTo(const FileReference& reference, std::ostream* out)
{
    // Indexed by the number of the enumerator, so the names must stay in the order of Opens::Kind,
    // and a new kind needs an entry here.
    static const char* const kinds[] = {"task", "url", "wendrilFile", "nothing"};
    *out << "{label ";
    ::PrintTo(reference.label, out);
    *out << ", isImage " << reference.isImage << ", opens " << kinds[int(reference.opens.kind)] << " ";
    // Prints just the field that goes with the kind. Nothing has no such field, so its text ends
    // "opens nothing }".
    switch (reference.opens.kind) {
    case FileReference::Opens::Kind::Task:
        ::PrintTo(IntegrationProviders::rawValue(reference.opens.provider), out);
        break;
    case FileReference::Opens::Kind::Url:
        ::PrintTo(reference.opens.url.toString(), out);
        break;
    case FileReference::Opens::Kind::WendrilFile:
        ::PrintTo(reference.opens.id, out);
        break;
    case FileReference::Opens::Kind::Nothing:
        break;
    }
    *out << "}";
}

inline void PrintTo(const NotesStyle& style, std::ostream* out)
{
    // The order must follow NotesStyle::Kind, since the kind's number picks the name. describe in
    // NotesStylerTest.cpp holds the same list, so a new kind has to be added in both.
    static const char* const names[] = {"symbol", "heading", "bold", "italic", "strikethrough", "inlineCode",
        "codeBlock", "fence", "link", "linkTarget", "listPrefix", "box", "done", "quote", "fileReference"};
    *out << names[int(style.kind)];
    switch (style.kind) {
    case NotesStyle::Kind::Heading:
        *out << "(" << style.level << ")";
        break;
    case NotesStyle::Kind::Box:
        *out << (style.done ? "(done)" : "(open)");
        break;
    case NotesStyle::Kind::Link:
        *out << "(" << style.url.toString(QUrl::FullyEncoded).toStdString() << ")";
        break;
    case NotesStyle::Kind::FileReference:
        // A style of this kind can lack its file; then the bare kind name is printed and nothing
        // is dereferenced.
        if (style.file) {
            *out << "(";
            PrintTo(*style.file, out);
            *out << ")";
        }
        break;
    // The remaining kinds print nothing beyond their name.
    default:
        break;
    }
}

inline void PrintTo(const NotesSpan& span, std::ostream* out)
{
    PrintTo(span.style, out);
    *out << " ";
    PrintTo(span.range, out);
}

// Any weight other than Semibold prints as regular. The code font reads "13pt regular monospaced".
inline void PrintTo(const NotesFont& font, std::ostream* out)
{
    *out << font.pointSize << "pt " << (font.weight == NotesFont::Weight::Semibold ? "semibold" : "regular")
         << (font.monospaced ? " monospaced" : "");
}

namespace NotesMarkdown {

// Prints the same values for every kind, so a stray value in a field the kind does not need, such
// as a marker on a paragraph, shows up too.
inline void PrintTo(const Block& block, std::ostream* out)
{
    static const char* const names[] = {"heading", "bullet", "task", "numbered", "quote", "paragraph", "blank", "rule"};
    *out << names[int(block.kind)] << "(level " << block.level << ", indent ";
    ::PrintTo(block.indent, out);
    *out << ", done " << block.done << ", marker ";
    ::PrintTo(block.marker, out);
    *out << ", content ";
    ::PrintTo(block.content, out);
    *out << ")";
}

}  // namespace NotesMarkdown

}  // namespace wendril
