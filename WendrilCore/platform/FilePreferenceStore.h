#pragma once

#include "platform/PreferenceStore.h"

#include <QHash>
#include <QJsonObject>

#include <mutex>
#include <optional>

namespace wendril {

// Preferences kept in one JSON file that the application and wendril-mcp both
// read and write.
//
// The file is one flat object; keys are stored exactly as given (dots and
// slashes are plain characters). Values keep their type: booleans, strings and
// integers are plain JSON, a list of strings is an array of strings, and a
// double is tagged as {"double": 2} so that 2.0 does not come back as an
// integer (non-finite doubles are tagged as the text "nan", "inf", "-inf"),
// and a data value as {"data": "<base64>"}.
// Entries this code cannot read are left in the file untouched.
//
// Every write takes a lock file beside the preferences, re-reads the file,
// changes the one key and replaces the file atomically, so two processes never
// lose each other's keys. Reads see the other process's writes: each read
// checks whether the file changed on disk and re-reads it when it did. A
// store made with `Refresh::AtStartOnly` reads the file once, when it is
// made, and afterwards only its own writes: for a file no other program
// writes, read on every call (no look at the disk each time).
//
// A file that is not a JSON object is never overwritten in place: reads keep
// the last values read well (or none), with a logged warning, and the next
// write first moves the bad file aside (".corrupt" appended to its name) and
// then writes the last good values with the change.
class FilePreferenceStore final : public PreferenceStore {
public:
    enum class Refresh { OnEachRead, AtStartOnly };

    explicit FilePreferenceStore(const QString& path, Refresh refresh = Refresh::OnEachRead);

    // The preference file of one application: the user's configuration folder
    // followed by "<bundleIdentifier>.json".
    static QString defaultPath(const QString& bundleIdentifier);

    QString path() const { return path_; }

    QVariant value(const QString& key) const override;
    // Also returns false, storing nothing, when the file cannot be written (the
    // reason is logged) and for an unsigned integer beyond the qint64 range.
    bool setValue(const QString& key, const QVariant& value) override;
    // A file that cannot be written keeps the key; the reason is logged.
    void remove(const QString& key) override;

    // Re-reads the file now, even when it looks unchanged.
    void sync();

    // How long a write waits for the other process to release the file.
    static constexpr int lockTimeoutMilliseconds = 10000;

private:
    // Enough of the file's status to notice that another process replaced it.
    struct FileSignature {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNanoseconds = 0;
        quint64 inode = 0;
        bool operator==(const FileSignature&) const = default;
    };
    static FileSignature signatureOf(const QString& path);

    // All of these run with mutex_ held.
    void refreshIfChanged() const;
    void reload(const FileSignature& signature) const;
    // Takes the object as what the file holds; `reportUnknown` logs the
    // entries it cannot read (once per version of the file read).
    void adopt(const QJsonObject& object, const FileSignature& signature, bool reportUnknown) const;
    // Sets (a value) or removes (std::nullopt) one key in the file.
    bool write(const QString& key, const std::optional<QJsonValue>& encoded);

    QString path_;
    Refresh refresh_;
    mutable std::mutex mutex_;
    // What was last read well from the file (or written to it), both raw and
    // decoded; a bad file leaves them as they were.
    mutable QJsonObject object_;
    mutable QHash<QString, QVariant> values_;
    // The file as it was when last read; std::nullopt before the first read.
    mutable std::optional<FileSignature> signature_;
};

}  // namespace wendril
