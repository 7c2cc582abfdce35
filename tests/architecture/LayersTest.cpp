#include "support/Printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

// The core's folders are layers, lowest first (WendrilCore/CMakeLists.txt):
// each may include its own headers and those of the layers below it, so the
// include graph has no cycle. The programs over the core include the core and
// their own files only.

namespace {

const QString sourceRoot = QStringLiteral(WENDRIL_SOURCE_DIR);

QStringList layers()
{
    return QStringLiteral(WENDRIL_CORE_LAYERS).split(u' ', Qt::SkipEmptyParts);
}

// The application library's folders, lowest first; they sit above the core.
QStringList appLayers()
{
    return QStringLiteral(WENDRIL_APP_LAYERS).split(u' ', Qt::SkipEmptyParts);
}

struct Include {
    QString file;  // relative to the source root
    int line = 0;
    QString path;  // as written between the quotes
};

// Every quoted include of the C++ files below `folder` (relative to the
// source root).
std::vector<Include> includesBelow(const QString& folder)
{
    static const QRegularExpression directive(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    std::vector<Include> found;
    QDirIterator files(sourceRoot + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QRegularExpressionMatch match = directive.match(QString::fromUtf8(file.readLine()));
            if (match.hasMatch())
                found.push_back({QDir(sourceRoot).relativeFilePath(path), line, match.captured(1)});
        }
    }
    return found;
}

QString firstFolder(const QString& path)
{
    const qsizetype slash = path.indexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

std::string describe(const Include& include)
{
    return QStringLiteral("%1:%2 includes \"%3\"\n").arg(include.file).arg(include.line).arg(include.path).toStdString();
}

TEST(Architecture, EveryCoreFolderIsALayer)
{
    const QStringList known = layers();
    ASSERT_FALSE(known.isEmpty());
    for (const QString& folder : QDir(sourceRoot + QStringLiteral("/WendrilCore")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(known.contains(folder)) << "WendrilCore/" << folder.toStdString()
                                            << " is in no layer: add it to WENDRIL_CORE_LAYERS";
    EXPECT_EQ(QSet<QString>(known.begin(), known.end()).size(), known.size()) << "a layer is listed twice";
}

TEST(Architecture, CoreIncludesPointDown)
{
    const QStringList order = layers();
    std::string upward;
    for (const QString& layer : order) {
        for (const Include& include : includesBelow(QStringLiteral("WendrilCore/") + layer)) {
            const QString target = firstFolder(include.path);
            if (target.isEmpty())  // a file of the same folder
                continue;
            if (order.indexOf(target) < 0 || order.indexOf(target) > order.indexOf(layer))
                upward += describe(include);
        }
    }
    EXPECT_EQ(upward, "") << "includes that point up or out of the core";
}

TEST(Architecture, ProgramsIncludeOnlyTheCoreAndThemselves)
{
    const QStringList order = layers();
    for (const QString& program : {QStringLiteral("wendril-mcp"), QStringLiteral("devtools")}) {
        std::string outside;
        for (const Include& include : includesBelow(program)) {
            const QString target = firstFolder(include.path);
            if (!target.isEmpty() && !order.contains(target))
                outside += describe(include);
        }
        EXPECT_EQ(outside, "") << program.toStdString() << " reaches past the core";
    }
}

TEST(Architecture, EveryAppFolderIsALayerNamedApartFromTheCore)
{
    const QStringList known = appLayers();
    ASSERT_FALSE(known.isEmpty());
    for (const QString& folder : QDir(sourceRoot + QStringLiteral("/App")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_TRUE(known.contains(folder)) << "App/" << folder.toStdString()
                                            << " is in no layer: add it to WENDRIL_APP_LAYERS";
    for (const QString& folder : known)
        EXPECT_FALSE(layers().contains(folder)) << "App/" << folder.toStdString()
                                                << " shares its name with a core folder: an include would be ambiguous";
}

TEST(Architecture, AppIncludesPointDown)
{
    const QStringList core = layers();
    const QStringList order = appLayers();
    std::string upward;
    for (const QString& layer : order) {
        for (const Include& include : includesBelow(QStringLiteral("App/") + layer)) {
            const QString target = firstFolder(include.path);
            if (target.isEmpty() || core.contains(target))
                continue;
            if (order.indexOf(target) < 0 || order.indexOf(target) > order.indexOf(layer))
                upward += describe(include);
        }
    }
    EXPECT_EQ(upward, "") << "includes that point up or out of the application library";
}

}  // namespace
