/*
 * Finds a case's files by name and compares their contents as text decoded from UTF-8. An expected
 * file that can be read is never overwritten, so accepting changed output means editing or
 * deleting that file.
 */
#include "support/GoldenFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace wendril::test {

namespace {

QString besideInput(const QString& inputPath, const QString& suffix)
{
    const QFileInfo info(inputPath);
    // Only the last suffix is replaced: "a.b.md" gives "a.b.expected". Inputs in one folder that
    // differ only in that suffix would share their files.
    return info.dir().filePath(info.completeBaseName() + suffix);
}

bool write(const QString& path, const QString& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

}  // namespace

QStringList goldenInputs(const QString& directory, const QString& suffix)
{
    QStringList paths;
    const QDir dir(directory);
    for (const QString& name : dir.entryList({QStringLiteral("*") + suffix}, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

QString readGoldenInput(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString checkGolden(const QString& inputPath, const QString& actual)
{
    const QString expectedPath = besideInput(inputPath, QStringLiteral(".expected"));
    const QString failPath = besideInput(inputPath, QStringLiteral(".fail"));
    QFile expected(expectedPath);
    if (!expected.open(QIODevice::ReadOnly)) {
        write(expectedPath, actual);
        return QStringLiteral("no expected file: written to %1 for review").arg(expectedPath);
    }
    if (QString::fromUtf8(expected.readAll()) == actual) {
        // Clears the output left by an earlier mismatch; when there is none, the failed removal is
        // ignored.
        QFile::remove(failPath);
        return {};
    }
    write(failPath, actual);
    return QStringLiteral("differs from %1: the output is in %2").arg(expectedPath, failPath);
}

}  // namespace wendril::test
