/*
 * Keeps preferences in memory as decoded values beside the raw JSON they came from, and brings
 * both in line with a file that other processes may change. Reads compare the file's signature
 * with the stored one and reload on a difference. Writes start from the file's present content
 * under a lock file, change one key and replace the file. Both paths end in adopt(), which sets
 * the raw object, the decoded values and the signature together. The public methods take mutex_
 * before they touch that shared state, and the private helpers rely on it.
 */
#include "platform/FilePreferenceStore.h"

#include "diagnostics/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLockFile>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace wendril {

namespace {

// Both tags are part of the file format: encode() writes them and decode() looks for them, so with
// a changed tag the entries already saved would no longer be recognised.
const QString doubleTag = QStringLiteral("double");
const QString dataTag = QStringLiteral("data");

// Gives the stored form of a value, or nothing when it has none; setValue() then refuses the value
// before the file is touched.
std::optional<QJsonValue> encode(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool: return QJsonValue(value.toBool());
    case QMetaType::QString: return QJsonValue(value.toString());
    case QMetaType::QStringList: return QJsonArray::fromStringList(value.toStringList());
    // JSON strings hold text, not arbitrary bytes, hence Base64.
    case QMetaType::QByteArray: return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::Double: {
        // Tagged, or 2.0 would be written as 2 and read back as an integer.
        const double number = value.toDouble();
        QJsonValue tagged(number);
        // JSON has no non-finite numbers; Qt would write them as null, which decode() turns down.
        if (std::isnan(number))
            tagged = QStringLiteral("nan");
        else if (std::isinf(number))
            tagged = number > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        return QJsonObject{{doubleTag, tagged}};
    }
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // The largest value that fits is 9223372036854775807; one more would turn negative in the
        // signed conversion below.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QJsonValue(value.toLongLong());
    default:
        // Whatever isSupported() accepts beyond the cases above is taken for an integer, so a new
        // type of another kind needs its own case here.
        if (!PreferenceStore::isSupported(value))
            return std::nullopt;
        return QJsonValue(value.toLongLong());  // the remaining integer types
    }
}

std::optional<QVariant> decode(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool: return QVariant(json.toBool());
    case QJsonValue::String: return QVariant(json.toString());
    case QJsonValue::Double: {
        // Untagged numbers are integers; one with a fraction (edited by hand)
        // is still read, as a double.
        const QVariant number = json.toVariant();
        if (number.metaType().id() == QMetaType::LongLong)
            return number;
        return QVariant(json.toDouble());
    }
    case QJsonValue::Array: {
        QStringList list;
        for (const QJsonValue& item : json.toArray()) {
            // One item of another type rejects the whole list, so a caller does not get a silently
            // shortened one.
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return QVariant(list);
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        // The tag must be the sole key: {"data": "AA==", "x": 1} counts as an unknown form.
        if (object.size() == 1 && object.value(dataTag).isString()) {
            QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
                object.value(dataTag).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // Damaged Base64 is refused as a whole instead of yielding the bytes that could still
            // be decoded.
            if (!bytes)
                return std::nullopt;
            return QVariant(*bytes);
        }
        if (object.size() != 1 || !object.contains(doubleTag))
            return std::nullopt;
        const QJsonValue tagged = object.value(doubleTag);
        if (tagged.isDouble())
            return QVariant(tagged.toDouble());
        const QString text = tagged.toString();
        if (text == QLatin1String("nan"))
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (text == QLatin1String("inf"))
            return QVariant(std::numeric_limits<double>::infinity());
        if (text == QLatin1String("-inf"))
            return QVariant(-std::numeric_limits<double>::infinity());
        return std::nullopt;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined: return std::nullopt;
    }
    return std::nullopt;
}

// What reading the file gave: its object, or why there is none. A file that
// cannot be opened may be fine; a malformed one is known to be bad.
struct ReadResult {
    std::optional<QJsonObject> object;
    bool malformed = false;
    QString error;
};

ReadResult readObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, false, file.errorString()};
    const QByteArray data = file.readAll();
    // readAll() can return part of the data when reading fails. Without this check the cut-off
    // text would pass for malformed JSON, and write() would move a good file aside.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, false, file.errorString()};
    // An empty file (made by hand, say) holds no preferences and nothing to keep.
    if (data.trimmed().isEmpty())
        return {QJsonObject(), false, {}};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return {std::nullopt, true,
            QStringLiteral("not valid JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset)};
    }
    if (!document.isObject())
        return {std::nullopt, true, QStringLiteral("not a JSON object")};
    return {document.object(), false, {}};
}

// Moves a bad file out of the way without replacing an earlier one; returns
// the new name, or an empty string when it could not be moved.
QString moveAside(const QString& path)
{
    const QString base = path + QStringLiteral(".corrupt");
    QString target = base;
    // With "p.json.corrupt" taken, the next names tried are "p.json.corrupt.1" and
    // "p.json.corrupt.2". The link test is needed because exists() follows links and reports a
    // dangling one as absent.
    for (int attempt = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++attempt)
        target = base + QLatin1Char('.') + QString::number(attempt);
    // rename() does not overwrite, so a name taken since the check above makes the move fail.
    return QFile::rename(path, target) ? target : QString();
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(const QString& path, Refresh refresh)
    : path_(path)
    , refresh_(refresh)
{
    std::lock_guard lock(mutex_);
    reload(signatureOf(path_));
}

QString FilePreferenceStore::defaultPath(const QString& bundleIdentifier)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(bundleIdentifier + QStringLiteral(".json"));
}

QVariant FilePreferenceStore::value(const QString& key) const
{
    std::lock_guard lock(mutex_);
    if (refresh_ == Refresh::OnEachRead)
        refreshIfChanged();
    // An absent key gives an invalid QVariant, and so does an entry that decode() could not read.
    return values_.value(key);
}

bool FilePreferenceStore::setValue(const QString& key, const QVariant& value)
{
    const std::optional<QJsonValue> encoded = encode(value);
    if (!encoded) {
        // A supported type that still has no encoding can only be an unsigned integer that is too
        // large.
        const QString reason = isSupported(value)
            ? QStringLiteral("%1 is beyond the range of stored integers").arg(value.toString())
            : QStringLiteral("a value of type %1 cannot be stored")
                  .arg(value.isValid() ? QString::fromLatin1(value.metaType().name()) : QStringLiteral("none"));
        qCWarning(logPreferences).noquote()
            << QStringLiteral("Not storing the preference \"%1\": %2.").arg(key, reason);
        return false;
    }
    std::lock_guard lock(mutex_);
    return write(key, encoded);
}

void FilePreferenceStore::remove(const QString& key)
{
    std::lock_guard lock(mutex_);
    write(key, std::nullopt);
}

void FilePreferenceStore::sync()
{
    std::lock_guard lock(mutex_);
    reload(signatureOf(path_));
}

FilePreferenceStore::FileSignature FilePreferenceStore::signatureOf(const QString& path)
{
    FileSignature signature;
#ifdef Q_OS_UNIX
    // The inode tells a replaced file apart even when size and time stamp
    // (which the file system keeps only to a few milliseconds) are the same.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return signature;
#ifdef Q_OS_DARWIN
    const timespec modified = status.st_mtimespec;
#else
    const timespec modified = status.st_mtim;
#endif
    signature.exists = true;
    signature.size = qint64(status.st_size);
    // Seconds and the remainder become one number: 12 s and 5 ns give 12000000005.
    signature.modifiedNanoseconds = qint64(modified.tv_sec) * 1000000000 + modified.tv_nsec;
    signature.inode = quint64(status.st_ino);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return signature;
    signature.exists = true;
    signature.size = info.size();
    // Milliseconds are scaled to the field's unit; the inode stays 0 on this branch and so plays
    // no part in comparisons.
    signature.modifiedNanoseconds = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return signature;
}

void FilePreferenceStore::refreshIfChanged() const
{
    const FileSignature current = signatureOf(path_);
    // The signature is also stored after a failed read, so a bad file is not parsed again, nor
    // warned about, on each read until it changes.
    if (signature_ && *signature_ == current)
        return;
    reload(current);
}

void FilePreferenceStore::reload(const FileSignature& signature) const
{
    // The status is taken before reading: a replacement made while reading
    // changes it again, and the next read picks the new file up.
    if (!signature.exists) {
        // A file that is gone means no preferences, so earlier values are dropped here, unlike
        // after a failed read.
        adopt(QJsonObject(), signature, false);
        return;
    }
    const ReadResult read = readObject(path_);
    if (!read.object) {
        // Warned once per version of the file; the values read last stay.
        signature_ = signature;
        const QString outcome = read.malformed
            ? QStringLiteral("Using the preferences read before; the file will be kept aside when the next change "
                             "is saved.")
            : QStringLiteral("Using the preferences read before.");
        qCWarning(logPreferences).noquote()
            << QStringLiteral("Could not read the preferences file %1: %2. %3").arg(path_, read.error, outcome);
        return;
    }
    adopt(*read.object, signature, true);
}

void FilePreferenceStore::adopt(const QJsonObject& object, const FileSignature& signature, bool reportUnknown) const
{
    QHash<QString, QVariant> values;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (const std::optional<QVariant> decoded = decode(entry.value())) {
            values.insert(entry.key(), *decoded);
        } else if (reportUnknown) {
            qCWarning(logPreferences).noquote()
                << QStringLiteral("Ignoring the preference \"%1\" in %2: its value has an unknown form. It stays in "
                                  "the file unchanged.")
                       .arg(entry.key(), path_);
        }
    }
    // The raw object also keeps the entries decode() refused, so that write() can carry them over
    // when it rebuilds the file from here.
    object_ = object;
    values_ = std::move(values);
    signature_ = signature;
}

bool FilePreferenceStore::write(const QString& key, const std::optional<QJsonValue>& encoded)
{
    const auto fail = [&](const QString& reason) {
        qCWarning(logPreferences).noquote()
            << QStringLiteral("Could not save the preference \"%1\" to %2: %3.").arg(key, path_, reason);
        return false;
    };

    // The folder has to exist first, because the lock file is created in it too.
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder %1 could not be created").arg(folder));

    // Held while the file is read, changed and replaced, so that a write of
    // the other process in between is never lost.
    QLockFile fileLock(path_ + QStringLiteral(".lock"));
    // mutex_ stays held during this wait, so value() calls on other threads wait as well, for up
    // to 10 seconds.
    if (!fileLock.tryLock(lockTimeoutMilliseconds))
        return fail(fileLock.error() == QLockFile::LockFailedError
                ? QStringLiteral("another program kept it locked")
                : QStringLiteral("its lock file could not be created"));

    // Start from what is on disk now, not from what this store read earlier.
    QJsonObject object;
    bool movedAside = false;
    if (QFileInfo::exists(path_)) {
        const ReadResult read = readObject(path_);
        if (read.object) {
            object = *read.object;
        } else if (!read.malformed) {
            // Unreadable, yet maybe fine: writing would lose whatever it holds.
            return fail(read.error);
        } else {
            const QString keptAs = moveAside(path_);
            if (keptAs.isEmpty())
                return fail(QStringLiteral("the file is %1 and could not be moved aside").arg(read.error));
            qCWarning(logPreferences).noquote()
                << QStringLiteral("The preferences file %1 was %2. It was moved to %3 and a new file is written "
                                  "from the preferences read before.")
                       .arg(path_, read.error, keptAs);
            // This is the content last read well or written, and is empty if there was none.
            object = object_;
            movedAside = true;
        }
    }

    // The stored forms are compared: setting true over true, or removing an absent key, needs no
    // write. After a move aside the file is written regardless, since none is left at the path.
    const bool changed = encoded ? object.value(key) != *encoded : object.contains(key);
    if (!changed && !movedAside) {
        // The file may hold another process's changes, so its content is taken over even though
        // nothing is written.
        adopt(object, signatureOf(path_), false);
        return true;
    }
    if (encoded)
        object.insert(key, *encoded);
    else
        object.remove(key);

    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure on the
    // way leaves the previous file as it was.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Owner-only before anything is written into it.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("its permissions could not be set (%1)").arg(file.errorString()));
    if (file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        return fail(file.errorString());

    // Taking the signature after the commit keeps the next read from reloading this store's own
    // write. The lock file is still held here, so another writer that honours it cannot replace
    // the file in between.
    adopt(object, signatureOf(path_), false);
    return true;
}

}  // namespace wendril
