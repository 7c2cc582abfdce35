/*
 * Exercises the knowledge file tools on real files under a temporary home, and reads the disk
 * directly afterwards, so that a refusal is also shown to have changed nothing. SetUp() points
 * HOME at that folder and drops the fixture's folder setting, which makes the tools use
 * Documents/Wendril/Knowledge; TearDown() puts HOME back. Tests call makeFolder() or write() when
 * the folder must exist before the first tool call. Paths that must not be reached go through
 * expectRefusedEverywhere(), which tries reading, writing and editing.
 */
#include "app/pemmo/ExecutorFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace wendril {
namespace {

// The knowledge folder under a temporary home, with a secret beside it that
// no path may reach.
class KnowledgeFileToolsTest : public test::ExecutorFixture {
protected:
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // The fixture's constructor stored a folder of its own. Without this removal the tools
        // would work there and not under the home set above.
        preferences.remove(QStringLiteral("settings.knowledgeFolderPath"));
        folder = home.filePath("Documents/Wendril/Knowledge");
        write(home.filePath("secret.txt"), "outside");
        // The sibling's path begins with the whole path of the knowledge folder, so a check that
        // only compared the beginning of the text would take it for a path inside.
        QDir().mkpath(home.filePath("Documents/Wendril/Knowledge2"));
        write(home.filePath("Documents/Wendril/Knowledge2/sibling.md"), "sibling");
    }
    // HOME belongs to the whole process, so tests that run later would otherwise keep pointing at
    // a folder that is deleted with this one.
    void TearDown() override { qputenv("HOME", savedHome); }

    // Makes the parent folders as well and replaces what the file held. A failed open is recorded
    // as a fatal failure but leaves only this helper, not the test that called it.
    static void write(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }
    // Gives a marker for a file that cannot be opened, so that it is not mistaken for an empty
    // one.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString inside(const QString& relative) const { return folder + QLatin1Char('/') + relative; }
    void makeFolder() { QDir().mkpath(folder); }
    // Only read_knowledge_file has the longer sentence. Any other text gives the short one, which
    // is why callers pass labels such as "write" or "list".
    static QString refused(const char* tool)
    {
        const QString message = QString::fromUtf8(tool) == "read_knowledge_file"
            ? QStringLiteral("Path traversal not allowed \u2014 must be within the knowledge folder")
            : QStringLiteral("Path traversal not allowed");
        return AIToolExecutor::toolError(message, QStringLiteral("filesystem"), false);
    }
    // Every tool that takes a path, on `path`.
    void expectRefusedEverywhere(const QString& path)
    {
        // Many of the paths tried here have no file behind them, so the same refusal for them
        // shows that the path is judged before the file is looked up.
        EXPECT_EQ(call("read_knowledge_file", QJsonObject{{"path", path}}), refused("read_knowledge_file")) << path.toStdString();
        EXPECT_EQ(call("write_knowledge_file", QJsonObject{{"path", path}, {"content", "x"}}), refused("write")) << path.toStdString();
        EXPECT_EQ(call("edit_knowledge_file", QJsonObject{{"path", path}, {"old_string", "o"}, {"new_string", "x"}}),
            refused("edit"))
            << path.toStdString();
    }
    QStringList listed(const QString& subfolder = {})
    {
        QStringList names;
        for (const QJsonValue& entry :
            json(call("list_knowledge_files", QJsonObject{{"subfolder", subfolder}})).value("files").toArray())
            names << entry.toObject().value("name").toString();
        return names;
    }
    // Sorted here, so the expectations do not depend on the order in which the search walks the
    // folder.
    QStringList found(const QString& query)
    {
        QStringList paths;
        for (const QJsonValue& result : json(call("search_knowledge", QJsonObject{{"query", query}})).value("results").toArray())
            paths << result.toObject().value("path").toString();
        paths.sort();
        return paths;
    }

    QTemporaryDir home;
    QByteArray savedHome;
    QString folder;
};

TEST_F(KnowledgeFileToolsTest, TheFolderIsMadeInTheHomeAndFilesRoundTrip)
{
    // Nothing has made the folder yet: listing it is what creates it.
    EXPECT_EQ(call("list_knowledge_files"), R"({"folder": "/", "count": 0, "files": []})");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(call("write_knowledge_file", R"({"path": "/a/b/note.md", "content": "caf\u00e9 \"one\"\n"})"),
        R"({"path": "/a/b/note.md", "bytes_written": 12, "success": true})");
    EXPECT_EQ(read(inside("a/b/note.md")), "caf\xc3\xa9 \"one\"\n");
    EXPECT_EQ(call("read_knowledge_file", R"({"path": "a/b/note.md"})"),
        R"({"path": "a/b/note.md", "content": "café \"one\"\n"})");
    EXPECT_EQ(call("edit_knowledge_file", R"({"path": "a/b/note.md", "old_string": "one", "new_string": "two"})"),
        R"({"path": "a/b/note.md", "success": true, "old_length": 3, "new_length": 3})");
    EXPECT_EQ(read(inside("a/b/note.md")), "caf\xc3\xa9 \"two\"\n");
    write(inside("twice.md"), "x x");
    // The text to find must occur exactly once. With two matches the edit is refused and the file
    // stays as it was, rather than the first match being replaced.
    EXPECT_TRUE(call("edit_knowledge_file", R"({"path": "twice.md", "old_string": "x", "new_string": "y"})")
                    .contains("old_string appears 2 times"));
    EXPECT_EQ(read(inside("twice.md")), "x x");
    EXPECT_TRUE(call("edit_knowledge_file", R"({"path": "none.md", "old_string": "x"})")
                    .contains("File not found: none.md. Use write_knowledge_file to create new files."));
    // Empty content counts as missing, so this tool does not make empty files.
    EXPECT_EQ(call("write_knowledge_file", R"({"path": "x.md", "content": ""})"),
        R"({"error": "Missing file content", "code": "validation", "retryable": false})");
}

TEST_F(KnowledgeFileToolsTest, LongFilesAreCutAtTenThousandCharacters)
{
    makeFolder();
    write(inside("exact.md"), QByteArray(10000, 'a'));
    // The file has 10001 characters, one too many. The cut keeps the 9999 letters and one whole
    // emoji, 10000 characters but 10001 UTF-16 units in a QString; a cut at 10000 units would
    // split the emoji in half.
    write(inside("over.md"), QByteArray(9999, 'a') + "\xf0\x9f\x91\x8d\xf0\x9f\x91\x8d");  // two emoji at the end
    const QJsonObject exact = json(call("read_knowledge_file", R"({"path": "exact.md"})"));
    EXPECT_EQ(exact.value("content").toString().size(), 10000);
    // A file of exactly the limit is whole, and its answer has no truncated key at all.
    EXPECT_FALSE(exact.contains("truncated"));
    const QJsonObject over = json(call("read_knowledge_file", R"({"path": "over.md"})"));
    EXPECT_TRUE(over.value("truncated").toBool());
    EXPECT_TRUE(over.value("content").toString().endsWith(QStringLiteral("a\U0001F44D")));
}

TEST_F(KnowledgeFileToolsTest, PathsThatLeaveTheFolderOrNameASecretAreRefusedByEveryTool)
{
    makeFolder();
    // The first three climb out of the folder, one of them through a folder that does not exist.
    // The others stay inside but have a protected name, as the file or as a folder on the way, and
    // the case of the letters makes no difference.
    for (const char* path : {"../../../secret.txt", "../Knowledge2/sibling.md", "a/../../Knowledge2/x.md", ".env", "notes/.ENV",
             "Credentials", ".ssh/config", ".SSH/id_rsa", "keys/id_ed25519", "server.pem", "tls/site.KEY", ".netrc",
             ".docker/config.json", ".git-credentials"})
        expectRefusedEverywhere(QString::fromUtf8(path));
    // Writing and editing were both tried on this file, so its text shows that neither touched it.
    EXPECT_EQ(read(home.filePath("secret.txt")), "outside");
    EXPECT_FALSE(QFileInfo::exists(inside(".env")));

    // Merely beginning with a protected name is no secret.
    EXPECT_TRUE(json(call("write_knowledge_file", R"({"path": "credentials.md", "content": "x"})")).value("success").toBool());
    EXPECT_TRUE(json(call("write_knowledge_file", R"({"path": ".envelope", "content": "x"})")).value("success").toBool());
    EXPECT_TRUE(json(call("write_knowledge_file", R"({"path": "keys/id_ed25519.pub", "content": "x"})")).value("success").toBool());
    // A leading slash stays inside.
    EXPECT_TRUE(json(call("write_knowledge_file", R"({"path": "/etc/passwd", "content": "x"})")).value("success").toBool());
    EXPECT_EQ(read(inside("etc/passwd")), "x");

    // Listing takes a folder and not a file, so it is checked apart from the other tools and
    // answers with the short sentence.
    for (const char* subfolder : {"..", "../Knowledge2", ".ssh", "Credentials"})
        EXPECT_EQ(call("list_knowledge_files", QJsonObject{{"subfolder", subfolder}}), refused("list")) << subfolder;
}

TEST_F(KnowledgeFileToolsTest, LinksAreFollowedToWhereTheyReallyLead)
{
    makeFolder();
    write(inside("real/inner.md"), "inner text");
    ASSERT_TRUE(QFile::link(home.filePath("secret.txt"), inside("file-link.md")));
    ASSERT_TRUE(QFile::link(home.path(), inside("home-link")));
    ASSERT_TRUE(QFile::link(inside("real"), inside("inside-link")));  // an absolute target inside

    // home-link/new.md names a file that does not exist yet, so resolving the file alone would
    // find nothing; the link has to be noticed in its parent. The link itself is refused as well.
    for (const char* path : {"file-link.md", "home-link/secret.txt", "home-link/new.md", "home-link"})
        expectRefusedEverywhere(QString::fromUtf8(path));
    EXPECT_EQ(read(home.filePath("secret.txt")), "outside");
    EXPECT_FALSE(QFileInfo::exists(home.filePath("new.md")));
    EXPECT_EQ(call("list_knowledge_files", R"({"subfolder": "home-link"})"), refused("list"));

    EXPECT_EQ(json(call("read_knowledge_file", R"({"path": "inside-link/inner.md"})")).value("content"), "inner text");
    // The two links that lead outside are left out of the listing, while the one whose target is
    // inside stays.
    EXPECT_EQ(listed(), (QStringList{"inside-link", "real"}));
    EXPECT_EQ(found("secret"), QStringList{});
    // This word is the content of secret.txt, which both outside links lead to, so a search that
    // followed either of them would find it.
    EXPECT_EQ(found("outside"), QStringList{});
    // The file turns up once, under its real path, and not again through inside-link.
    EXPECT_EQ(found("inner"), QStringList{"real/inner.md"});
}

TEST_F(KnowledgeFileToolsTest, AFolderSetToTheHomeStillKeepsItsSecrets)
{
    // The tilde stands for the home folder, here the temporary one, so secret.txt is now an
    // ordinary file inside the knowledge folder.
    preferences.setValue(QStringLiteral("settings.knowledgeFolderPath"), QStringLiteral("~"));
    write(home.filePath(".ssh/id_rsa"), "PRIVATE KEY");
    write(home.filePath(".env"), "TOKEN=secret");
    // Neither the name nor the folder is on the list of protected ones tried above; what keeps it
    // out of the search is the hidden folder it lies in.
    write(home.filePath("notes/.hidden/token.md"), "secret token");
    write(home.filePath("notes/plan.md"), "a secret plan");

    expectRefusedEverywhere(QStringLiteral(".ssh/id_rsa"));
    expectRefusedEverywhere(QStringLiteral(".env"));
    EXPECT_EQ(read(home.filePath(".ssh/id_rsa")), "PRIVATE KEY");
    EXPECT_FALSE(listed().contains(".ssh"));
    EXPECT_EQ(call("list_knowledge_files", R"({"subfolder": ".ssh"})"), refused("list"));
    // plan.md matches by its content and secret.txt by its name. The hidden token.md also holds
    // the word but is not reported.
    EXPECT_EQ(found("secret"), (QStringList{"notes/plan.md", "secret.txt"}));
    EXPECT_EQ(found("PRIVATE"), QStringList{});
    EXPECT_EQ(found("TOKEN"), QStringList{});
}

TEST_F(KnowledgeFileToolsTest, ListingAndSearchKeepTheirLimitsAndForms)
{
    makeFolder();
    // The number is padded to three digits, so the names run from n000.md to n119.md and sort in
    // number order.
    for (int i = 0; i < 120; ++i)
        write(inside(QStringLiteral("n%1.md").arg(i, 3, 10, QLatin1Char('0'))), "x");
    write(inside("other.txt"), "x");
    write(inside(".hidden.md"), "x");
    const QJsonObject all = json(call("list_knowledge_files", R"({"pattern": "*.md"})"));
    // count covers all the matches, while the files array stops at 50. The hidden .hidden.md is
    // not among the 120.
    EXPECT_EQ(all.value("count").toInt(), 120);
    EXPECT_EQ(all.value("files").toArray().size(), 50);
    EXPECT_EQ(all.value("files").toArray().first().toObject(), (QJsonObject{{"name", "n000.md"}, {"type", "file"}, {"size", 1}}));
    // One more than with "*.md", so a bare "md" is not read as an extension to filter by.
    EXPECT_EQ(json(call("list_knowledge_files", R"({"pattern": "md"})")).value("count").toInt(), 121);
    EXPECT_EQ(call("list_knowledge_files", R"({"subfolder": "missing"})"),
        QStringLiteral(R"({"error": "Folder not found: missing", "code": "not_found", "retryable": false, "knowledge_folder": ")")
            + folder + QStringLiteral("\"}"));

    // 60 letters on either side are more than the snippet takes: it keeps 50 before and 50 after
    // the match. The query is in lower case, so the match ignores case while the snippet keeps the
    // file's own spelling.
    write(inside("deep/story.md"), QByteArray(60, 'a') + "Needle" + QByteArray(60, 'b'));
    const QJsonObject hit = json(call("search_knowledge", R"({"query": "needle"})"));
    ASSERT_EQ(hit.value("count").toInt(), 1);
    EXPECT_EQ(hit.value("results").toArray().first().toObject(),
        (QJsonObject{{"path", "deep/story.md"}, {"match", "content"},
            {"snippet", QString(50, 'a') + "Needle" + QString(50, 'b')}}));
    // The names n000.md to n099.md all match, 100 of them, but the search stops at 20, and here
    // count is the number returned and not the number that exists.
    EXPECT_EQ(json(call("search_knowledge", R"({"query": "N0"})")).value("count").toInt(), 20);
    EXPECT_EQ(call("search_knowledge", R"({"query": ""})"),
        R"({"error": "Missing search query", "code": "validation", "retryable": false})");
}

TEST_F(KnowledgeFileToolsTest, ASearchOfAFolderThatCannotBeWalkedFailsRatherThanFindingNothing)
{
    const QString file = home.filePath("notes-file.md");
    write(file, "needle");
    // The setting names a file, which exists but has nothing to walk. The file even holds the word
    // searched for, so an empty result would be misleading.
    preferences.setValue(QStringLiteral("settings.knowledgeFolderPath"), file);
    EXPECT_EQ(call("search_knowledge", R"({"query": "needle"})"),
        R"({"error": "Cannot enumerate knowledge folder", "code": "filesystem", "retryable": false})");
    // A folder that is not there, and cannot be made under a file, is named.
    const QString nowhere = file + QStringLiteral("/Knowledge");
    preferences.setValue(QStringLiteral("settings.knowledgeFolderPath"), nowhere);
    EXPECT_EQ(call("search_knowledge", R"({"query": "needle"})"),
        QStringLiteral(R"({"error": "Knowledge folder not found: )") + nowhere
            + QStringLiteral(R"(", "code": "filesystem", "retryable": false})"));
}

// A call that leaves out what the tool works on is refused before anything
// is read or written; an edit may take an empty replacement, not an empty
// text to find.
TEST_F(KnowledgeFileToolsTest, AnEmptyPathOrTextToFindIsRefusedByName)
{
    makeFolder();
    write(inside("note.md"), "one two");
    const QString noPath = R"({"error": "Missing file path", "code": "validation", "retryable": false})";
    // The rows share one note, and the loop reads it back after each call to show that the refusal
    // came before any write.
    const struct {
        const char* tool;
        const char* input;
        QString answer;
    } cases[] = {
        {"read_knowledge_file", R"({"path": ""})", noPath},
        {"write_knowledge_file", R"({"path": "", "content": "x"})", noPath},
        {"edit_knowledge_file", R"({"path": "", "old_string": "one", "new_string": "x"})", noPath},
        {"edit_knowledge_file", R"({"path": "note.md", "old_string": "", "new_string": "x"})",
            R"({"error": "old_string cannot be empty", "code": "validation", "retryable": false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.input);
        EXPECT_EQ(call(c.tool, c.input), c.answer);
        EXPECT_EQ(read(inside("note.md")), "one two");
    }
    // The text to find keeps its leading space, hence the length of 4 and no space left after
    // "one".
    EXPECT_EQ(call("edit_knowledge_file", R"({"path": "note.md", "old_string": " two", "new_string": ""})"),
        R"({"path": "note.md", "success": true, "old_length": 4, "new_length": 0})");
    EXPECT_EQ(read(inside("note.md")), "one");
}

}  // namespace
}  // namespace wendril
