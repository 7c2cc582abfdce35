/*
 * Checks how ClientIds tells apart, creates and rewrites the ids held by the client. The first
 * tests call its text functions directly: one table pins which strings count as UUIDs, and later
 * tests examine freshly made ids. The others put text into a MemoryPreferenceStore, run
 * lowercaseStoredIds over it and read the same keys back. That one call covers the sidebar
 * selection and both collapsed lists, so a test can seed one key and also see what happened to the
 * others.
 */
#include "models/ClientIds.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

namespace wendril {
namespace {

// The preferences that hold ids, under the keys they have always had.
const QString sidebarSelectionKey = QStringLiteral("sidebar.selection");
const QString collapsedFolderIdsKey = QStringLiteral("collapsed.folderIDs");
const QString collapsedProjectIdsKey = QStringLiteral("plan.collapsed.projectIDs");

// The same UUID in both cases. Because just the letters differ, a lowercased upperUUID must equal
// lowerUUID exactly, and a list holding both must shrink to one entry.
const QString lowerUUID = QStringLiteral("8f14e45f-ceea-467a-9af0-0123456789ab");
const QString upperUUID = QStringLiteral("8F14E45F-CEEA-467A-9AF0-0123456789AB");

TEST(ClientIds, RecognisesOnlyTheStandardUUIDText)
{
    // serverShaped is true for lowercase UUID text alone, while lowercased is the input itself
    // unless the input is a UUID with capitals to lower.
    struct Case {
        QString id;
        bool serverShaped;
        QString lowercased;
    };
    // Rows that are not UUIDs keep their capitals, which shows that lowering is tied to the shape
    // and not applied to any text. The ٣ row ends in a character that Unicode counts as a digit,
    // as QChar::isDigit does, but that is not hexadecimal. The row with a leading space is 36
    // characters long, so a length check would not reject it.
    const Case cases[] = {
        {lowerUUID, true, lowerUUID},
        {upperUUID, false, lowerUUID},
        {QStringLiteral("8f14e45f-ceea-467a-9af0-0123456789aB"), false, lowerUUID},  // one capital letter
        {lowerUUID.left(35), false, lowerUUID.left(35)},
        {lowerUUID + QStringLiteral("0"), false, lowerUUID + QStringLiteral("0")},
        {QStringLiteral("{") + upperUUID + QStringLiteral("}"), false, QStringLiteral("{") + upperUUID + QStringLiteral("}")},
        // 36 characters, but not the 8-4-4-4-12 shape of hexadecimal digits.
        {QStringLiteral("8F14E45FC-EEA-467A-9AF0-0123456789AB"), false, QStringLiteral("8F14E45FC-EEA-467A-9AF0-0123456789AB")},
        {QStringLiteral("8F14E45G-CEEA-467A-9AF0-0123456789AB"), false, QStringLiteral("8F14E45G-CEEA-467A-9AF0-0123456789AB")},
        {QStringLiteral("8F14E45F-CEEA-467A-9AF0-0123456789A٣"), false, QStringLiteral("8F14E45F-CEEA-467A-9AF0-0123456789A٣")},
        {QStringLiteral("8F14E45F+CEEA+467A+9AF0+0123456789AB"), false, QStringLiteral("8F14E45F+CEEA+467A+9AF0+0123456789AB")},
        // Forms a lenient parser would take.
        {QStringLiteral("8F14E45FCEEA467A9AF00123456789AB"), false, QStringLiteral("8F14E45FCEEA467A9AF00123456789AB")},
        {QStringLiteral(" 8F14E45F-CEEA-467A-9AF0-0123456789A"), false, QStringLiteral(" 8F14E45F-CEEA-467A-9AF0-0123456789A")},
        {QStringLiteral("Inbox"), false, QStringLiteral("Inbox")},
        {QStringLiteral("42"), false, QStringLiteral("42")},
        {QString(), false, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientIds::isServerShaped(c.id), c.serverShaped) << c.id.toStdString();
        EXPECT_EQ(ClientIds::lowercasedIfUUID(c.id), c.lowercased) << c.id.toStdString();
    }
}

TEST(ClientIds, NewIdsAreServerShapedAndDistinct)
{
    const QString first = ClientIds::newId();
    EXPECT_TRUE(ClientIds::isServerShaped(first)) << first.toStdString();
    EXPECT_NE(first, ClientIds::newId());
}

// The capital form is the lowercase one's letters raised: random version-4
// UUIDs, each digit where its text form has it.
TEST(ClientIds, NewUppercaseIdsAreVersionFourUuidsInCapitals)
{
    const QString first = ClientIds::newUppercaseId();
    EXPECT_NE(first, ClientIds::newUppercaseId());
    // The digits are random, so one id could meet these checks by luck. Repeating gives the
    // version and variant digits and the letters many chances to come out wrong.
    for (int i = 0; i < 200; ++i) {
        const QString id = ClientIds::newUppercaseId();
        // Stops the test here, since QUuid turns text it cannot parse into a null UUID and the
        // checks below would then compare against that.
        ASSERT_TRUE(ClientIds::isUUID(id)) << id.toStdString();
        EXPECT_EQ(id, id.toUpper()) << id.toStdString();
        const QUuid parsed(id);
        // QUuid writes its digits in lowercase, so the text is raised before comparing. A digit
        // parsed into the wrong place would show up as a difference.
        EXPECT_EQ(parsed.toString(QUuid::WithoutBraces).toUpper(), id);
        EXPECT_EQ(parsed.version(), QUuid::Random) << id.toStdString();
        EXPECT_EQ(parsed.variant(), QUuid::DCE) << id.toStdString();
    }
}

// Reads a stored JSON array of ids in sorted order, so the tests do not depend on the order a
// rewrite leaves. An absent preference or text that is not a JSON array gives an empty list.
QStringList storedList(const PreferenceStore& store, const QString& key)
{
    QStringList ids;
    for (const QJsonValue& id : QJsonDocument::fromJson(store.string(key).value_or(QString()).toUtf8()).array())
        ids << id.toString();
    ids.sort();
    return ids;
}

TEST(ClientIds, LowercasesTheSelectedPillarOrProject)
{
    struct Case {
        QString stored;
        QString expected;
    };
    // The folder: and project: prefixes are followed by an id that is lowered if it is a UUID. A
    // goal: selection keeps its capitals, and so does LOCAL-ID, which has no UUID shape.
    const Case cases[] = {
        {QStringLiteral("folder:") + upperUUID, QStringLiteral("folder:") + lowerUUID},
        {QStringLiteral("project:") + upperUUID, QStringLiteral("project:") + lowerUUID},
        {QStringLiteral("folder:LOCAL-ID"), QStringLiteral("folder:LOCAL-ID")},
        {QStringLiteral("inbox"), QStringLiteral("inbox")},
        {QStringLiteral("goal:") + upperUUID, QStringLiteral("goal:") + upperUUID},
    };
    for (const Case& c : cases) {
        MemoryPreferenceStore store;
        store.setValue(sidebarSelectionKey, c.stored);
        ClientIds::lowercaseStoredIds(store);
        EXPECT_EQ(store.string(sidebarSelectionKey), c.expected) << c.stored.toStdString();
    }
}

TEST(ClientIds, LowercasesCollapsedListsAndMergesIdsThatDifferedInCase)
{
    MemoryPreferenceStore store;
    store.setValue(collapsedFolderIdsKey,
        QStringLiteral("[\"%1\",\"%2\",\"LOCAL-ID\"]").arg(upperUUID, lowerUUID));
    store.setValue(collapsedProjectIdsKey, QStringLiteral("[\"%1\"]").arg(upperUUID));

    ClientIds::lowercaseStoredIds(store);

    // Three stored entries become two, as both spellings of the UUID lower to the same text.
    // Sorting puts the UUID first, because the digit 8 comes before the letter L.
    EXPECT_EQ(storedList(store, collapsedFolderIdsKey), (QStringList{lowerUUID, QStringLiteral("LOCAL-ID")}));
    EXPECT_EQ(storedList(store, collapsedProjectIdsKey), QStringList{lowerUUID});
}

TEST(ClientIds, LeavesListsThatNeedNoChangeOrCannotBeRead)
{
    // Stored texts written by hand, with spacing that a rewrite would lose.
    const QString lowercase = QStringLiteral("[ \"%1\", \"%1\", \"local\" ]").arg(lowerUUID);
    // In turn: an array without its closing bracket, an array with a number in it, an object, and
    // a bare string. The second shows that one element of the wrong type leaves the whole list
    // alone, its capital UUID included.
    const QString badTexts[] = {
        QStringLiteral("[\"%1\"").arg(upperUUID),
        QStringLiteral("[\"%1\", 3]").arg(upperUUID),
        QStringLiteral("{\"id\": \"%1\"}").arg(upperUUID),
        QStringLiteral("\"%1\"").arg(upperUUID),
    };
    for (const QString& bad : badTexts) {
        MemoryPreferenceStore store;
        // This list repeats an id that is already lowercase. It must keep both copies, so merging
        // happens just when some id needed lowering.
        store.setValue(collapsedFolderIdsKey, lowercase);
        store.setValue(collapsedProjectIdsKey, bad);

        ClientIds::lowercaseStoredIds(store);

        EXPECT_EQ(store.string(collapsedFolderIdsKey), lowercase);
        EXPECT_EQ(store.string(collapsedProjectIdsKey), bad) << bad.toStdString();
        // The selection was not stored beforehand, and the call must not create it.
        EXPECT_FALSE(store.contains(sidebarSelectionKey));
    }
}

}  // namespace
}  // namespace wendril
