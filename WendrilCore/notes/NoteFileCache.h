#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace wendril {

// The local cache of a signed-in session's attachments: downloaded files
// under "files/<safe id>/<safe name>" and the upload outbox "uploads", both
// under one root. A value; every cache of the same root shares one
// generation, which `clearAll` bumps so downloads already running can no
// longer land in it.
class NoteFileCache {
public:
    static inline const QString defaultBundleIdentifier = QStringLiteral("com.wendril.deskapp");

    explicit NoteFileCache(QString root);

    // The cache of an application: its bundle identifier (or the default) as
    // a folder in `cachesFolder`. Without a usable caches folder the cache
    // lives in a private folder (mode 0700) made once per process inside
    // `temporaryFolder`, never under a guessable shared name.
    static NoteFileCache forApp(const std::optional<QString>& bundleIdentifier,
        const std::optional<QString>& cachesFolder, const QString& temporaryFolder);
    // The same with the user's cache folder and the system's temporary folder.
    static NoteFileCache forApp(const std::optional<QString>& bundleIdentifier);
    // The user's cache folder; none when the system gives none.
    static std::optional<QString> userCachesFolder();

    const QString& root() const { return root_; }
    QString filesDirectory() const;
    QString outboxDirectory() const;
    // Where the attachment of that id and file name lives.
    QString fileURL(const QString& id, const QString& fileName) const;

    // This root's generation: 0 until the first clear.
    qint64 generation() const;
    // Invalidates everything in flight for this root and deletes its files
    // and outbox.
    void clearAll() const;
    // Runs `body` under the generation lock when the root's generation is
    // still `generation`: true when it ran. A throw of `body` passes on.
    bool write(qint64 generation, const std::function<void()>& body) const;

    // One safe path component: "/" and ":" become "-", white space trimmed;
    // empty, "." and ".." become "file".
    static QString safeName(const QString& text);

    friend bool operator==(const NoteFileCache&, const NoteFileCache&) = default;

private:
    QString root_;
};

}  // namespace wendril
