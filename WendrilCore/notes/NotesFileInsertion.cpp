/*
 * Builds the Markdown line that refers to an uploaded file and works out where it goes in a note.
 * referenceLine picks the link form from the file's integration and returns none when no
 * acceptable destination exists, so callers must handle a file without a line. insert places a
 * line at an anchor in an editor's text, shift moves a position past some other edit, and
 * appending serves a text that has no anchor to use. All of them work on values and change nothing
 * themselves.
 */
#include "notes/NotesFileInsertion.h"

#include "models/IntegrationProvider.h"

#include <QUrl>

#include <algorithm>

namespace wendril::NotesFileInsertion {

namespace {

const QString fileURLPrefix = QStringLiteral("wendrilapp://file/");

std::optional<QUrl> parsedURL(const QString& text)
{
    // Strict mode makes malformed text an invalid URL, where the default tolerant mode would
    // quietly correct it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString linkLine(bool isImage, const QString& label, const QString& destination)
{
    return (isImage ? QStringLiteral("![") : QStringLiteral("[")) + label + QStringLiteral("](") + destination
        + QLatin1Char(')');
}

std::optional<QString> linearLine(const UploadedFile& file, const QString& name, bool isImage)
{
    std::optional<QString> destination = file.reference;
    if (file.url) {
        const std::optional<QUrl> url = parsedURL(*file.url);
        // A stored reference wins whenever there is one. The URL is used only when the reference
        // is absent and the host is the Linear upload host; with any other host and no reference,
        // there is no line.
        if (url && url->host().toLower() == FileReference::linearUploadHost)
            destination = file.reference ? file.reference : file.url;
    }
    if (!destination || !isLinkSafe(*destination))
        return std::nullopt;
    // The chosen destination is parsed afresh, since it may be the reference rather than the URL
    // examined above.
    const std::optional<QUrl> url = parsedURL(*destination);
    // Plain http is refused: the link ends up in notes synced everywhere.
    if (!url || url->scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 || url->host().isEmpty())
        return std::nullopt;
    return linkLine(isImage, escapeLabel(name), *destination);
}

std::optional<QString> tickTickLine(const UploadedFile& file, bool isImage)
{
    // TickTick refers to its files by a path relative to the task.
    if (!file.reference || !isLinkSafe(*file.reference))
        return std::nullopt;
    const std::optional<QUrl> url = parsedURL(*file.reference);
    // A scheme marks an absolute address, which is not the relative path expected here. Text that
    // does not parse as a URL at all is kept, as it has already passed isLinkSafe.
    if (url && !url->scheme().isEmpty())
        return std::nullopt;
    // The "!" is written for every file, picture or not; only the fixed label tells them apart,
    // and the file's name is not used.
    return linkLine(true, isImage ? QStringLiteral("image") : QStringLiteral("file"), *file.reference);
}

}  // namespace

bool isLineBreak(QChar character)
{
    return character == QLatin1Char('\n') || character == QLatin1Char('\r') || character == QChar(0x2028)
        || character == QChar(0x2029);
}

// Keeps a name from closing the label early or breaking the line: a]b becomes a\]b. The backslash
// is escaped too, since one already in the name would otherwise cancel the escape after it.
QString escapeLabel(const QString& name)
{
    QString escaped;
    escaped.reserve(name.size());
    QChar previous;
    for (const QChar character : name) {
        if (character == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (character == QLatin1Char(']') || character == QLatin1Char('`'))
            escaped += QLatin1Char('\\') + QString(character);
        else if (character == QLatin1Char('\r'))
            escaped += QLatin1Char(' ');
        else if (character == QLatin1Char('\n')) {
            if (previous != QLatin1Char('\r'))
                escaped += QLatin1Char(' ');
        } else
            escaped += character;
        // This holds the source character, not what was written for it, so the LF of a CR LF pair
        // sees its CR and adds no second space.
        previous = character;
    }
    return escaped;
}

bool isLinkSafe(const QString& destination)
{
    if (destination.isEmpty())
        return false;
    return std::none_of(destination.begin(), destination.end(), [](QChar character) {
        return character.isSpace() || character == QLatin1Char('(') || character == QLatin1Char(')')
            || character == QLatin1Char('<') || character == QLatin1Char('>');
    });
}

QString referenceLine(const QString& name, const QString& id, bool isImage)
{
    return linkLine(isImage, escapeLabel(name), fileURLPrefix + id.toLower());
}

std::optional<QString> referenceLine(const UploadedFile& file, const QString& name, bool isImage)
{
    if (!file.integrationType)
        return referenceLine(name, file.id, isImage);
    // An unknown integration matches neither comparison below and ends without a line.
    const std::optional<IntegrationProvider> provider = IntegrationProviders::fromRawValue(*file.integrationType);
    if (provider == IntegrationProvider::Linear)
        return linearLine(file, name, isImage);
    if (provider == IntegrationProvider::TickTick)
        return tickTickLine(file, isImage);
    // Todoist, Trello, Things 3, Google Calendar and unknown apps keep files
    // the note cannot link to.
    return std::nullopt;
}

// For the line "L" at anchor 4 of "ab\ncd", both neighbours are letters, so "\nL\n" goes in, the
// text becomes "ab\nc\nL\nd" and lineRange is {5, 1}.
Placement insert(const QString& line, const QString& text, qsizetype anchor, const Range& selection)
{
    const qsizetype point = std::clamp<qsizetype>(anchor, 0, text.size());
    const bool breakBefore = point > 0 && !isLineBreak(text.at(point - 1));
    const bool breakAfter = point < text.size() && !isLineBreak(text.at(point));
    QString inserted;
    if (breakBefore)
        inserted += QLatin1Char('\n');
    inserted += line;
    if (breakAfter)
        inserted += QLatin1Char('\n');
    const qsizetype added = inserted.size();

    // With 3 units added at 4, a selection {2, 3} spans the point and grows to {2, 6}, {2, 1}
    // stays, and a caret at 4 moves to 7, behind the inserted line.
    Range kept = selection;
    if (selection.location < point) {
        if (selection.end() > point)
            kept.length += added;
    } else {
        kept.location += added;
    }
    return Placement{Edit{Range{point, 0}, inserted, kept}, Range{point + (breakBefore ? 1 : 0), line.size()}};
}

// When {4, 3} is replaced by 5 units, position 4 stays, 6 falls back to 4 and 7 becomes 9. A
// position exactly at an insertion stays in front of it, unlike the selection in insert.
qsizetype shift(qsizetype position, const Range& range, qsizetype newLength)
{
    if (position <= range.location)
        return position;
    if (position < range.end())
        return range.location;
    return position + newLength - range.length;
}

QString appending(const QString& line, const QString& text)
{
    if (text.isEmpty())
        return line;
    // An existing break at the end is reused, so no blank line appears. No break is added after
    // the line.
    if (isLineBreak(text.back()))
        return text + line;
    return text + QLatin1Char('\n') + line;
}

}  // namespace wendril::NotesFileInsertion
