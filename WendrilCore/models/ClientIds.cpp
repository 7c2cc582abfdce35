/*
 * Makes and recognises UUID text, and brings ids remembered in the preference store to lowercase.
 * The stored-id pass reads each key, normalises through `lowercasedIfUUID` and writes back only on
 * a difference, so running it again changes nothing.
 */
#include "models/ClientIds.h"

#include "platform/PreferenceStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace wendril::ClientIds {

namespace {

// ASCII only, on purpose narrower than QChar's own digit test, which also accepts digits of other
// scripts.
bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Looks for A to F alone, so the answer means something only for text already known to be a UUID;
// `isServerShaped` checks that first.
bool isLowercase(const QString& id)
{
    return std::none_of(id.begin(), id.end(), [](QChar c) { return c >= u'A' && c <= u'F'; });
}

// The ids of a stored JSON array of strings, or absent when the text is not
// exactly that.
std::optional<QSet<QString>> decodeIdSet(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QSet<QString> ids;
    for (const QJsonValue& value : document.array()) {
        // One element that is not a string rejects the whole list, so the caller leaves the stored
        // text as it was instead of dropping entries.
        if (!value.isString())
            return std::nullopt;
        ids.insert(value.toString());
    }
    return ids;
}

void lowercaseSelection(PreferenceStore& store)
{
    const std::optional<QString> selection = store.string(sidebarSelectionKey);
    if (!selection)
        return;
    // A selection with neither prefix falls through the loop and stays as it is.
    for (const QString& prefix : {QStringLiteral("folder:"), QStringLiteral("project:")}) {
        if (!selection->startsWith(prefix))
            continue;
        const QString normalised = prefix + lowercasedIfUUID(selection->mid(prefix.size()));
        if (normalised != *selection)
            store.setValue(sidebarSelectionKey, normalised);
        return;
    }
}

void lowercaseIdList(PreferenceStore& store, const QString& key)
{
    const std::optional<QString> text = store.string(key);
    if (!text)
        return;
    const std::optional<QSet<QString>> ids = decodeIdSet(*text);
    if (!ids)
        return;
    // Two ids that differ only in case merge into one here. Since sets are compared below, a
    // different order or a repeated id in the stored text does not by itself cause a write.
    QSet<QString> normalised;
    for (const QString& id : *ids)
        normalised.insert(lowercasedIfUUID(id));
    if (normalised == *ids)
        return;
    // Sorted only so that the stored text does not change from run to run.
    QStringList sorted(normalised.begin(), normalised.end());
    sorted.sort();
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact);
    store.setValue(key, QString::fromUtf8(json));
}

}  // namespace

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString newUppercaseId()
{
    // Written digit by digit: a new task's id is made on every create_task
    // call, and the text form followed by a case conversion costs several
    // times as much.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    const QUuid uuid = QUuid::createUuid();
    // The buffer starts uninitialised, so the writes below must fill exactly 36 places: 32 digits
    // and 4 hyphens.
    QString id(36, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(id.data());
    // Writes the highest digit first: for 0x1A2B and a count of 4 the shifts are 12, 8, 4, 0,
    // giving "1A2B". `shift` must stay signed, as the loop ends when it drops below zero.
    const auto hex = [&out](quint64 value, int count) {
        for (int shift = 4 * (count - 1); shift >= 0; shift -= 4)
            *out++ = digits[(value >> shift) & 0xf];
    };
    hex(uuid.data1, 8);
    *out++ = u'-';
    hex(uuid.data2, 4);
    *out++ = u'-';
    hex(uuid.data3, 4);
    *out++ = u'-';
    // The fourth group joins two bytes: 0x9C and 0x05 become "9C05".
    hex(quint64(uuid.data4[0]) << 8 | uuid.data4[1], 4);
    *out++ = u'-';
    for (int i = 2; i < 8; ++i)
        hex(uuid.data4[i], 2);
    return id;
}

bool isUUID(const QString& id)
{
    // Checked before the loop, which indexes up to place 35. The version and variant digits are
    // not examined.
    if (id.size() != 36)
        return false;
    for (qsizetype i = 0; i < id.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? id[i] != u'-' : !isHexDigit(id[i]))
            return false;
    }
    return true;
}

bool isServerShaped(const QString& id)
{
    return isUUID(id) && isLowercase(id);
}

QString lowercasedIfUUID(const QString& id)
{
    return isUUID(id) ? id.toLower() : id;
}

void lowercaseStoredIds(PreferenceStore& store)
{
    lowercaseSelection(store);
    lowercaseIdList(store, collapsedFolderIdsKey);
    lowercaseIdList(store, collapsedProjectIdsKey);
}

}  // namespace wendril::ClientIds
