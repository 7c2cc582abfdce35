/*
 * Pins down how the cache of note files names its entries, where it puts its folders and how a
 * generation number guards writes. The naming and layout tests compare path strings alone, while
 * the others work in temporary folders on the real disk. The last test joins the parts: it reads
 * the generation, writes with it, clears the cache and then finds that the number read earlier no
 * longer opens the way to a write.
 */
#include "notes/NoteFileCache.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace wendril;

namespace {

// Makes the parent folders first, because QFile::open does not create them. A failed ASSERT_TRUE
// leaves only this helper: the test is marked as failed, but the caller carries on.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

TEST(NoteFileCache, SafeNameKeepsOnePathComponent)
{
    EXPECT_EQ(NoteFileCache::safeName(QStringLiteral("a/b:c")), QStringLiteral("a-b-c"));
    EXPECT_EQ(NoteFileCache::safeName(QStringLiteral("   ")), QStringLiteral("file"));
    EXPECT_EQ(NoteFileCache::safeName(QStringLiteral("..")), QStringLiteral("file"));
    EXPECT_EQ(NoteFileCache::safeName(QStringLiteral(".")), QStringLiteral("file"));
    EXPECT_EQ(NoteFileCache::safeName(QString()), QStringLiteral("file"));
    EXPECT_EQ(NoteFileCache::safeName(QStringLiteral("\n report.pdf \t")), QStringLiteral("report.pdf"));
    // The slash alone is replaced, so both pairs of dots survive inside one longer component,
    // where they no longer mean the parent folder.
    EXPECT_EQ(NoteFileCache::safeName(QStringLiteral("../..")), QStringLiteral("..-.."));
}

TEST(NoteFileCache, LayoutUnderTheRoot)
{
    const NoteFileCache cache(QStringLiteral("/c/app"));
    EXPECT_EQ(cache.filesDirectory(), QStringLiteral("/c/app/files"));
    EXPECT_EQ(cache.outboxDirectory(), QStringLiteral("/c/app/uploads"));
    // Both arguments are cleaned: "a/b" becomes "a-b" and ".." becomes "file", so neither can
    // climb out of the files folder.
    EXPECT_EQ(cache.fileURL(QStringLiteral("a/b"), QStringLiteral("..")), QStringLiteral("/c/app/files/a-b/file"));
}

TEST(NoteFileCache, ForAppUsesTheBundleIdentifierInTheCachesFolder)
{
    test::TemporaryFolder caches;
    EXPECT_EQ(NoteFileCache::forApp(std::nullopt, caches.path(), QDir::tempPath()).root(),
        caches.filePath(QStringLiteral("com.wendril.deskapp")));
    EXPECT_EQ(NoteFileCache::forApp(QStringLiteral("com.wendril.deskapp.dev"), caches.path(), QDir::tempPath()).root(),
        caches.filePath(QStringLiteral("com.wendril.deskapp.dev")));
}

TEST(NoteFileCache, WithoutACachesFolderUsesAPrivateFolderNotASharedName)
{
    test::TemporaryFolder temporary;
    const NoteFileCache first = NoteFileCache::forApp(std::nullopt, std::nullopt, temporary.path());
    // A null string counts as no caches folder, just like nullopt, and a second call must find the
    // same private folder again.
    const NoteFileCache again = NoteFileCache::forApp(std::nullopt, QString(), temporary.path());
    EXPECT_EQ(first, again);

    const QFileInfo privateFolder(QFileInfo(first.root()).absolutePath());
    EXPECT_EQ(QDir(privateFolder.absolutePath()).absolutePath(), QDir(temporary.path()).absolutePath());
    EXPECT_NE(privateFolder.absoluteFilePath(), QDir(temporary.path()).absolutePath());
    EXPECT_EQ(privateFolder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                                | QFile::WriteOther | QFile::ExeOther),
        QFile::Permissions());
    // On Unix a folder's owner needs the execute bit to reach what is inside it.
    EXPECT_TRUE(privateFolder.permissions().testFlag(QFile::ExeOwner));
}

TEST(NoteFileCache, ClearBumpsTheGenerationOfItsRootOnlyAndDeletesFilesAndOutbox)
{
    test::TemporaryFolder folder;
    const NoteFileCache cache(folder.filePath(QStringLiteral("one")));
    const NoteFileCache other(folder.filePath(QStringLiteral("two")));
    touch(cache.fileURL(QStringLiteral("a"), QStringLiteral("a.pdf")));
    touch(QDir(cache.outboxDirectory()).filePath(QStringLiteral("u.bin")));
    touch(QDir(cache.root()).filePath(QStringLiteral("keep.txt")));

    const qint64 before = cache.generation();
    const qint64 otherBefore = other.generation();
    bool ran = false;
    EXPECT_TRUE(cache.write(before, [&] { ran = true; }));
    EXPECT_TRUE(ran);

    cache.clearAll();
    EXPECT_EQ(cache.generation(), before + 1);
    // A separate object with a trailing slash sees the raised number, so the count belongs to the
    // folder and not to the object.
    EXPECT_EQ(NoteFileCache(cache.root() + QStringLiteral("/")).generation(), before + 1);
    EXPECT_EQ(other.generation(), otherBefore);
    EXPECT_FALSE(QFileInfo::exists(cache.filesDirectory()));
    EXPECT_FALSE(QFileInfo::exists(cache.outboxDirectory()));
    EXPECT_TRUE(QFileInfo::exists(QDir(cache.root()).filePath(QStringLiteral("keep.txt"))));

    ran = false;
    EXPECT_FALSE(cache.write(before, [&] { ran = true; }));
    EXPECT_FALSE(ran);
    // An exception from the callback reaches the caller and is not turned into false, which stands
    // for an outdated generation.
    EXPECT_THROW(cache.write(cache.generation(), [] { throw std::runtime_error("disk full"); }), std::runtime_error);
}
