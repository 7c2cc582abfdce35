#pragma once

// Files and links written in a note as Markdown links or images, shown as
// chips: the app's own attachments through the app file URL, and files an
// integration keeps on its side through that integration's link form.

#include "models/IntegrationProvider.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace wendril {

struct FileReference {
    // What clicking the chip does.
    struct Opens {
        enum class Kind { Task, Url, WendrilFile, Nothing };

        Kind kind = Kind::Nothing;
        IntegrationProvider provider = IntegrationProvider::Todoist;  // Task only
        QUrl url;                                                     // Url only
        QString id;                                                   // WendrilFile only: the attachment id, lowercase

        static Opens task(IntegrationProvider provider) { return {Kind::Task, provider, {}, {}}; }
        static Opens link(const QUrl& url) { return {Kind::Url, IntegrationProvider::Todoist, url, {}}; }
        static Opens wendrilFile(const QString& id) { return {Kind::WendrilFile, IntegrationProvider::Todoist, {}, id}; }
        static Opens nothing() { return {}; }

        friend bool operator==(const Opens& a, const Opens& b);
    };

    QString label;  // never empty: "File" when nothing better is known
    bool isImage = false;
    Opens opens;

    friend bool operator==(const FileReference&, const FileReference&) = default;

    // Whether a link or image written in a note is a file reference. `label`
    // and `destination` are the raw texts between the brackets (still
    // escaped) and the parentheses; `provider` is the home of the task whose
    // note it is (none for the app's own tasks and callers without a task).
    // None means an ordinary link.
    static std::optional<FileReference> parse(const QString& label, const QString& destination, bool isImageSyntax,
        std::optional<IntegrationProvider> provider);

    // "wendrilapp://file/" followed by the id in lowercase.
    static QString wendrilFileURL(const QString& id);
    // The attachment id a destination names, in lowercase, or none.
    static std::optional<QString> wendrilFileID(const QString& destination);

    // The hover text: "Open in <service>", the URL, "Quick Look" or none.
    std::optional<QString> tooltip() const;
    // Whether clicking leaves the app for another app or the browser.
    bool leavesWendril() const;

    // The steps of `parse`.
    static QString unescape(const QString& label);
    static bool isUUID(const QString& text);
    static QString lastPathPart(const QString& destination);
    static bool hasExtension(const QString& name);
    static bool hasImageExtension(const QString& name);
    // The text after the last dot of the last path component; empty when none.
    static QString pathExtension(const QString& name);

    // The 11 lowercase extensions of pictures.
    static const QSet<QString>& imageExtensions();
    // The host on which Linear serves uploaded files; file insertion writes
    // links to it too.
    static const QString linearUploadHost;
};

size_t qHash(const FileReference::Opens& opens, size_t seed = 0);
size_t qHash(const FileReference& reference, size_t seed = 0);

}  // namespace wendril
