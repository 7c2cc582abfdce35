/*
 * Turns a Markdown link or image into a chip with a label, an image flag and a click action, or
 * reports an ordinary link. parse() cleans the title, then tries three cases in order: the app's
 * own file URL, a Linear upload, and any other image; the string helpers feed these steps. Opens
 * carries a kind plus the field that kind uses, and equality, hashing, tooltip() and
 * leavesWendril() all depend on that kind.
 */
#include "notes/FileReference.h"

#include "notes/NotesMarkdown.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <QStringDecoder>

namespace wendril {

const QString FileReference::linearUploadHost = QStringLiteral("uploads.linear.app");

namespace {

const QString fallbackLabel = QStringLiteral("File");

bool isAsciiPunctuation(char32_t c)
{
    // The gaps between the four ranges are the digits and the two letter cases; space (32) is
    // outside too.
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// Spaces and tabs only: line breaks stay in a title.
QString trimmedTitle(const QString& text)
{
    return NotesMarkdown::trimmedWhitespace(text);
}

// A destination as a URL, or none. Parsed strictly (RFC 3986), so text with
// spaces or stray characters makes no URL.
std::optional<QUrl> urlOf(const QString& destination)
{
    if (destination.isEmpty())
        return std::nullopt;
    QUrl url(destination, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

}  // namespace

// Only the field that belongs to the kind counts, so two Task values match even if their url or id
// differ. qHash must mix in no other field, or equal values could hash apart.
bool operator==(const FileReference::Opens& a, const FileReference::Opens& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case FileReference::Opens::Kind::Task:
        return a.provider == b.provider;
    case FileReference::Opens::Kind::Url:
        return a.url == b.url;
    case FileReference::Opens::Kind::WendrilFile:
        return a.id == b.id;
    case FileReference::Opens::Kind::Nothing:
        return true;
    }
    return true;
}

size_t qHash(const FileReference::Opens& opens, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(opens.kind));
    switch (opens.kind) {
    case FileReference::Opens::Kind::Task:
        return combine(seed, IntegrationProviders::rawValue(opens.provider));
    case FileReference::Opens::Kind::Url:
        return combine(seed, opens.url);
    case FileReference::Opens::Kind::WendrilFile:
        return combine(seed, opens.id);
    case FileReference::Opens::Kind::Nothing:
        break;
    }
    return seed;
}

size_t qHash(const FileReference& reference, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, reference.label);
    seed = combine(seed, reference.isImage);
    return combine(seed, qHash(reference.opens));
}

const QSet<QString>& FileReference::imageExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("gif"), QStringLiteral("heic"), QStringLiteral("heif"), QStringLiteral("webp"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp"), QStringLiteral("svg")};
    return extensions;
}

QString FileReference::pathExtension(const QString& name)
{
    // Works on the last path component: a/b.tar.gz/ gives gz, while "notes." and .png both give an
    // empty text.
    QStringView component(name);
    while (component.endsWith(u'/'))
        component.chop(1);
    const qsizetype slash = component.lastIndexOf(u'/');
    if (slash >= 0)
        component = component.mid(slash + 1);
    const qsizetype dot = component.lastIndexOf(u'.');
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0)
        return QString();
    return component.mid(dot + 1).toString();
}

bool FileReference::hasImageExtension(const QString& name)
{
    return imageExtensions().contains(pathExtension(name).toLower());
}

bool FileReference::hasExtension(const QString& name)
{
    const QString extension = pathExtension(name);
    // The limits keep ordinary text with a dot from passing as a file name: report.pdf passes,
    // "No. 12" fails on the space.
    return extension.size() >= 1 && extension.size() <= 5 && !extension.contains(u' ');
}

bool FileReference::isUUID(const QString& text)
{
    // \A and \z tie the match to the whole text; wendrilFileID() relies on this to refuse extra
    // path parts, and $ would let a final line break through.
    static const QRegularExpression pattern(QStringLiteral(
        "\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return pattern.match(text).hasMatch();
}

QString FileReference::unescape(const QString& label)
{
    if (!label.contains(u'\\'))
        return label;
    QString result;
    result.reserve(label.size());
    // Set while a backslash has been read but not yet written. It is dropped before ASCII
    // punctuation and put back before anything else: a\_b\\c\d becomes a_b\c\d.
    bool pending = false;
    for (qsizetype i = 0; i < label.size(); ++i) {
        const QChar c = label[i];
        if (!pending) {
            if (c == u'\\')
                pending = true;
            else
                result.append(c);
            continue;
        }
        pending = false;
        if (!isAsciiPunctuation(c.unicode()))
            result.append(u'\\');
        result.append(c);
    }
    // A lone backslash at the end escapes nothing, so it is kept.
    if (pending)
        result.append(u'\\');
    return result;
}

QString FileReference::lastPathPart(const QString& destination)
{
    // The query and fragment are cut off first, so a slash inside them cannot pass for a path
    // separator: files/My%20Plan.pdf?v=a/b gives "My Plan.pdf".
    const QStringList beforeQuery =
        destination.split(QRegularExpression(QStringLiteral("[?#]")), Qt::SkipEmptyParts);
    const QString path = beforeQuery.isEmpty() ? destination : beforeQuery.first();
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    // Decoding comes after the split, so an encoded slash stays inside the part: a%2Fb yields a/b.
    const QString last = parts.last();
    // Decoding fails on a malformed escape or bytes that are no UTF-8.
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    if (badEscape.match(last).hasMatch())
        return last;
    const QByteArray bytes = QByteArray::fromPercentEncoding(last.toUtf8());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    // %FF is a well-formed escape but not UTF-8, so such a part comes back still encoded.
    if (decoder.hasError())
        return last;
    return decoded;
}

QString FileReference::wendrilFileURL(const QString& id)
{
    // Lowercase here and in wendrilFileID(), so an id compares equal however its letters were
    // written.
    return QStringLiteral("wendrilapp://file/") + id.toLower();
}

std::optional<QString> FileReference::wendrilFileID(const QString& destination)
{
    const auto url = urlOf(destination);
    if (!url)
        return std::nullopt;
    if (url->scheme().compare(QStringLiteral("wendrilapp"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (url->host(QUrl::FullyEncoded).compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // A query, fragment, user or port each disqualifies the link; port() is -1 when none is
    // written.
    if (url->hasQuery() || url->hasFragment() || !url->userInfo().isEmpty() || url->port() != -1)
        return std::nullopt;
    // QUrl drops an empty user ("wendrilapp://@file/..."); the written form must not have one.
    if (destination.contains(u'@'))
        return std::nullopt;
    const QString path = url->path(QUrl::FullyEncoded);
    if (!path.startsWith(u'/'))
        return std::nullopt;
    const QString rest = path.mid(1);
    if (!isUUID(rest))
        return std::nullopt;
    return rest.toLower();
}

std::optional<FileReference> FileReference::parse(const QString& label, const QString& destination,
    bool isImageSyntax, std::optional<IntegrationProvider> provider)
{
    const QString title = trimmedTitle(unescape(label));

    if (const auto id = wendrilFileID(destination)) {
        const QString chipLabel = title.isEmpty() ? fallbackLabel : title;
        return FileReference{chipLabel, isImageSyntax || hasImageExtension(chipLabel), Opens::wendrilFile(*id)};
    }

    const auto url = urlOf(destination);
    const QString scheme = url ? url->scheme().toLower() : QString();
    const QString lastPart = lastPathPart(destination);

    if (url && (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"))
        && url->host().toLower() == linearUploadHost) {
        QString chipLabel = title;
        // A bare UUID is treated as no title. The last path part replaces it only if it looks like
        // a file name: shot.png is taken, another UUID gives "File".
        if (chipLabel.isEmpty() || isUUID(chipLabel))
            chipLabel = hasExtension(lastPart) ? lastPart : fallbackLabel;
        // Either name can mark a picture: the title Screenshot with a link ending in a.png counts
        // as one.
        const bool image = hasImageExtension(chipLabel) || hasImageExtension(lastPart);
        const Opens opens =
            provider == IntegrationProvider::Linear ? Opens::task(IntegrationProvider::Linear) : Opens::link(*url);
        return FileReference{chipLabel, image, opens};
    }

    if (!isImageSyntax)
        return std::nullopt;

    // Title, else the file's name, else "File".
    const QString namedLabel = !title.isEmpty() ? title : !lastPart.isEmpty() ? lastPart : fallbackLabel;
    const bool namedImage = hasImageExtension(namedLabel) || hasImageExtension(lastPart);

    // The scheme is empty both for a relative path and for text that makes no URL, so past this
    // block url holds a value and can be dereferenced.
    if (scheme.isEmpty()) {
        if (provider == IntegrationProvider::TickTick) {
            // TickTick chips take their label from the destination and ignore the title, even when
            // one was written.
            return FileReference{lastPart.isEmpty() ? fallbackLabel : lastPart, hasImageExtension(lastPart),
                Opens::task(IntegrationProvider::TickTick)};
        }
        return FileReference{namedLabel, namedImage, Opens::nothing()};
    }
    // A scheme outside the allowed set still makes a chip, but one that does nothing when clicked.
    const Opens opens = NotesMarkdown::allowedLinkSchemes().contains(scheme) ? Opens::link(*url) : Opens::nothing();
    return FileReference{namedLabel, namedImage, opens};
}

std::optional<QString> FileReference::tooltip() const
{
    switch (opens.kind) {
    case Opens::Kind::Task:
        return QStringLiteral("Open in ") + IntegrationProviders::displayName(opens.provider);
    case Opens::Kind::Url:
        return opens.url.toString(QUrl::FullyEncoded);
    case Opens::Kind::WendrilFile:
        return QStringLiteral("Quick Look");
    case Opens::Kind::Nothing:
        break;
    }
    return std::nullopt;
}

bool FileReference::leavesWendril() const
{
    return opens.kind == Opens::Kind::Task || opens.kind == Opens::Kind::Url;
}

}  // namespace wendril
