/*
 * Checks how skills are found and read, from the text of one file up to the list of folders to
 * search. Front matter is parsed from text, so those tests need no disk; the others write real
 * files into a home folder of their own. autoDetectSources yields an ordered list of folders,
 * discoverAll goes through the enabled ones, and discoverSkills reads a single folder. A file that
 * is no skill is passed over, while loadBody throws when a body cannot be read. Log lines are
 * caught through Qt's message handler, which is shared by the whole process and has to be put back
 * afterwards.
 */
#include "assistant/SkillLoader.h"

#include "support/FinishesWithin.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

namespace wendril {
namespace {

using SkillLoader::DiscoveredSkill;

// The closing delimiter follows extra directly, so extra has to end with a newline unless it is
// empty.
QString frontMatter(const QString& name, const QString& description, const QString& extra = {})
{
    return QStringLiteral("---\nname: %1\ndescription: %2\n%3---\n\n# %1\n\nDo the thing.\n")
        .arg(name, description, extra);
}

// A home folder of its own for each test, with files written into it.
class SkillHome : public testing::Test {
protected:
    QString path(const QString& relative) const { return home_.path() + QLatin1Char('/') + relative; }

    // The assertions leave only this helper, not the test that called it, so a failed write is
    // reported while the test carries on. Parent folders are created first because opening a file
    // does not create them.
    void write(const QString& relative, const QByteArray& bytes)
    {
        const QString file = path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Encodes as UTF-8. Tests that need invalid UTF-8 have to use the byte version above.
    void write(const QString& relative, const QString& text) { write(relative, text.toUtf8()); }
    void folder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    // The target is taken as given and need not exist, which the dangling link below relies on.
    // The folder that holds the link has to be there already.
    void link(const QString& target, const QString& relative)
    {
        ASSERT_TRUE(QFile::link(target, path(relative))) << relative.toStdString();
    }

    QString home() const { return home_.path(); }

    // Keeps the order of discovery. Tests with several skills sort the result, as they do not
    // depend on that order.
    static QStringList names(const std::vector<DiscoveredSkill>& skills)
    {
        QStringList result;
        for (const DiscoveredSkill& skill : skills)
            result << skill.name;
        return result;
    }

    static QStringList paths(const std::vector<SkillSource>& sources)
    {
        QStringList result;
        for (const SkillSource& source : sources)
            result << source.path;
        return result;
    }

    test::TemporaryFolder home_;
};

// --- Front matter ---

TEST(SkillFrontMatter, ReadsNameDescriptionAndWhen)
{
    // "when" wins over "whenToUse", and an unknown key such as other is ignored. For a SKILL.md
    // the source folder lies two levels up, so /x/skills/review/SKILL.md gives /x/skills, and the
    // id is that folder, a colon and the name.
    const std::optional<DiscoveredSkill> skill = SkillLoader::parseFrontmatter(
        frontMatter("review", "Review the week", "when: Friday afternoons\nwhenToUse: never\nother: [1, 2]\n"),
        "/x/skills/review/SKILL.md");
    ASSERT_TRUE(skill);
    EXPECT_EQ(*skill, (DiscoveredSkill{"/x/skills:review", "review", "Review the week", QString("Friday afternoons"),
                          "/x/skills/review/SKILL.md", "/x/skills"}));

    EXPECT_EQ(SkillLoader::parseFrontmatter(frontMatter("r", "d", "whenToUse: mornings\n"), "/x/skills/r.md")->when,
        QStringLiteral("mornings"));
    EXPECT_EQ(SkillLoader::parseFrontmatter(frontMatter("r", "d"), "/x/skills/r.md")->when, std::nullopt);
    // A "when" that is no text gives way to "whenToUse"; an empty one stays.
    EXPECT_EQ(SkillLoader::parseFrontmatter(frontMatter("r", "d", "when: 5\nwhenToUse: later\n"), "/x/r.md")->when,
        QStringLiteral("later"));
    // An empty text is still text, so the field is filled and not nullopt.
    EXPECT_EQ(SkillLoader::parseFrontmatter(frontMatter("r", "d", "when: \"\"\n"), "/x/r.md")->when, QString(""));
}

struct FrontMatterRow {
    std::string name;
    QString content;
    bool isSkill;
};

class FrontMatter : public testing::TestWithParam<FrontMatterRow> {};

// Only the presence of a result is compared; the values that are read have their own test above.
TEST_P(FrontMatter, OnlyAMappingWithNameAndDescriptionIsASkill)
{
    EXPECT_EQ(SkillLoader::parseFrontmatter(GetParam().content, "/x/skills/s.md").has_value(), GetParam().isSkill);
}

// A delimiter is a line of three dashes, with spaces or tabs allowed around them but no carriage
// return, so a file with CRLF line ends is no skill. Values have to be text as YAML sees them:
// 2024 is a number and is refused, "2024" in quotes is accepted. In the NumericKey row, the one
// key that is not text turns away an otherwise valid mapping.
INSTANTIATE_TEST_SUITE_P(SkillLoader, FrontMatter,
    testing::Values(FrontMatterRow{"Valid", frontMatter("s", "d"), true},
        FrontMatterRow{"DelimitersWithSpacesAndTabs", "  --- \t\nname: s\ndescription: d\n\t---  \nbody", true},
        FrontMatterRow{"QuotedNumberIsText", "---\nname: \"2024\"\ndescription: 'd'\n---\n", true},
        FrontMatterRow{"BlockScalarDescription", "---\nname: s\ndescription: |\n  two\n  lines\n---\n", true},
        FrontMatterRow{"NoDescription", "---\nname: s\n---\nbody", false},
        FrontMatterRow{"EmptyName", "---\nname: \"\"\ndescription: d\n---\n", false},
        FrontMatterRow{"NameIsANumber", "---\nname: 2024\ndescription: d\n---\n", false},
        FrontMatterRow{"DescriptionIsAList", "---\nname: s\ndescription: [a, b]\n---\n", false},
        FrontMatterRow{"DescriptionIsNull", "---\nname: s\ndescription:\n---\n", false},
        FrontMatterRow{"CarriageReturnLineEnds", "---\r\nname: s\r\ndescription: d\r\n---\r\nbody", false},
        FrontMatterRow{"NoClosingDelimiter", "---\nname: s\ndescription: d\n", false},
        FrontMatterRow{"NotOnTheFirstLine", "\n---\nname: s\ndescription: d\n---\n", false},
        FrontMatterRow{"InvalidYaml", "---\nname: [unclosed\ndescription: d\n---\n", false},
        FrontMatterRow{"TabIndentedYaml", "---\nname: s\n\tdescription: d\n---\n", false},
        FrontMatterRow{"AListNotAMapping", "---\n- name\n- description\n---\n", false},
        FrontMatterRow{"EmptyFrontMatter", "---\n---\nbody", false},
        FrontMatterRow{"NumericKey", "---\nname: s\ndescription: d\n1: one\n---\n", false},
        FrontMatterRow{"NoFrontMatter", "# Just Markdown\n", false}),
    test::RowName());

TEST(SkillFrontMatter, InvalidYamlLeavesALogLine)
{
    // Static because the handler has to be a plain function pointer, so its lambda cannot capture
    // a local list. Clearing it matters when the test is repeated in one process.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QLatin1String(context.category) == QLatin1String("wendril.core.skills"))
                messages << message;
        });
    EXPECT_EQ(SkillLoader::parseFrontmatter("---\nname: [unclosed\ndescription: d\n---\n", "/x/skills/bad.md"),
        std::nullopt);
    // Put back before the assertions, since ASSERT_EQ leaves the test on failure and later tests
    // would keep writing to this list.
    qInstallMessageHandler(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("/x/skills/bad.md")) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains("invalid YAML")) << messages.first().toStdString();
    EXPECT_TRUE(messages.first().contains("at line 3,")) << messages.first().toStdString();
}

// The log lines of the skills category while it lives.
class SkillLog {
public:
    // The list is shared by all objects of this class, so it is emptied here to keep out lines
    // from an earlier test.
    SkillLog()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            if (QLatin1String(context.category) == QLatin1String("wendril.core.skills"))
                lines() << message;
        });
    }
    // Restoring in the destructor also covers a test that an assertion ends early.
    ~SkillLog() { qInstallMessageHandler(previous_); }
    // A function-local static, because the handler has no object through which it could reach a
    // member.
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    // The one line naming `path`, or an empty text.
    static QString about(const QString& path)
    {
        // The added space keeps a path from matching a longer one that starts with it, such as
        // s.md and s.md.bak. Two matching lines give an empty text as well, so comparing the
        // result also checks that the file was logged just once.
        const QStringList matching = lines().filter(path + " ");
        return matching.size() == 1 ? matching.first() : QString();
    }

private:
    QtMessageHandler previous_;
};

// The YAML goes in without its delimiters, which the test adds. The line break before the closing
// one does not count towards the size: a text of exactly 64 KB is still read.
struct BoundRow {
    std::string name;
    QString yaml;  // between the delimiters
    QString refusal;  // the log line's reason; empty when the skill is read
};

class SkillFrontMatterBounds : public testing::TestWithParam<BoundRow> {};

// Each limit holds exactly: the front matter at it is read, one past it is
// refused with a log line saying why.
TEST_P(SkillFrontMatterBounds, AreCheckedBeforeTheYamlIsLoaded)
{
    const BoundRow& row = GetParam();
    const SkillLog log;
    const auto skill = SkillLoader::parseFrontmatter("---\n" + row.yaml + "\n---\nbody", "/x/skills/bound.md");
    if (row.refusal.isEmpty()) {
        ASSERT_TRUE(skill);
        EXPECT_EQ(skill->name, "s");
        // A skill at the limit has to be read without any warning.
        EXPECT_TRUE(SkillLog::lines().isEmpty()) << SkillLog::lines().join('\n').toStdString();
    } else {
        EXPECT_EQ(skill, std::nullopt);
        EXPECT_EQ(SkillLog::about("/x/skills/bound.md"),
            "Skipping skill /x/skills/bound.md - invalid YAML front matter: " + row.refusal);
    }
}

// nested(2) ends in "x: [[]]". The outer mapping takes one level, so nested(63) is 64 deep and is
// read, while nested(64) is 65 deep and is refused.
QString nested(int depth)
{
    return "name: s\ndescription: d\nx: " + QString(depth, u'[') + QString(depth, u']');
}

// The anchor sits on the name, and every alias gets a key of its own so that repeated keys cannot
// be what fails. aliased(2) adds "a0: *n" and "a1: *n".
QString aliased(int aliases)
{
    QString yaml = "name: &n s\ndescription: d";
    for (int i = 0; i < aliases; ++i)
        yaml += QStringLiteral("\na%1: *n").arg(i);
    return yaml;
}

// "name: s\ndescription: " takes 21 bytes.
QString sized(qsizetype bytes)
{
    // All characters are ASCII, so characters and bytes agree: sized(65536) adds 65515 letters to
    // the 21 fixed bytes. Fewer than 21 bytes cannot be asked for.
    return "name: s\ndescription: " + QString(bytes - 21, u'd');
}

// Each limit has a row at it and a row just past it. The row with 20000 levels shows that far
// deeper nesting is refused for the same reason.
INSTANTIATE_TEST_SUITE_P(SkillLoader, SkillFrontMatterBounds,
    testing::Values(BoundRow{"NestedToTheLimit", nested(63), {}},  // the mapping itself is the first level
        BoundRow{"NestedPastTheLimit", nested(64), "it nests lists or mappings more than 64 deep"},
        BoundRow{"NestedFarPastTheLimit", nested(20000), "it nests lists or mappings more than 64 deep"},
        BoundRow{"AliasesToTheLimit", aliased(64), {}},
        BoundRow{"AliasesPastTheLimit", aliased(65), "it has more than 64 aliases"},
        BoundRow{"SizedToTheLimit", sized(64 * 1024), {}},
        BoundRow{"SizedPastTheLimit", sized(64 * 1024 + 1), "it is larger than 64 KB"}),
    test::RowName());

// In a plugin cache the stable id is made of the plugin folder and the skill name, leaving out
// marketplace and version, so tools/2.0 and tools/2.1 both give "tools:review". Elsewhere it
// equals the plain id.
TEST(SkillStableId, PluginSkillsKeepTheirIdAcrossVersions)
{
    const DiscoveredSkill plugin = *SkillLoader::parseFrontmatter(
        frontMatter("review", "d"), "/x/.claude/plugins/cache/market/tools/2.0/skills/review.md");
    EXPECT_EQ(plugin.id, "/x/.claude/plugins/cache/market/tools/2.0/skills:review");
    EXPECT_EQ(plugin.stableId(), "tools:review");
    DiscoveredSkill next = plugin;
    // Only the folder changes while the copied id stays, so the stable id has to be worked out
    // from sourceFolder and name and not from id.
    next.sourceFolder = "/x/.claude/plugins/cache/market/tools/2.1/skills";
    EXPECT_EQ(next.stableId(), plugin.stableId());

    const DiscoveredSkill plain = *SkillLoader::parseFrontmatter(frontMatter("a", "d"), "/x/skills/a.md");
    EXPECT_EQ(plain.id, "/x/skills:a");
    EXPECT_EQ(plain.stableId(), "/x/skills:a");

    DiscoveredSkill shallow = plain;
    shallow.sourceFolder = "/x/plugins/cache/market";  // no plugin folder after the marketplace
    EXPECT_EQ(shallow.stableId(), "/x/plugins/cache/market:a");
}

// --- Bodies ---

TEST(SkillBody, IsTheTrimmedTextAfterTheFrontMatter)
{
    // With the text passed in, the path is not read, so it need not name a file.
    EXPECT_EQ(SkillLoader::loadBody("/unused", frontMatter("s", "d")), "# s\n\nDo the thing.");
    // The closing delimiter may be the last line without a line break; the body is then empty.
    EXPECT_EQ(SkillLoader::loadBody("/unused", QStringLiteral("---\nname: s\n---")), QString());
    // Without front matter, or without its end, the text comes back untouched.
    EXPECT_EQ(SkillLoader::loadBody("/unused", QStringLiteral("\n  Plain text  \n")), "\n  Plain text  \n");
    EXPECT_EQ(SkillLoader::loadBody("/unused", QStringLiteral("---\nname: s\n  body  ")), "---\nname: s\n  body  ");
}

TEST_F(SkillHome, BodiesAreReadFromDiskAndUnreadableFilesThrow)
{
    write("skills/s.md", frontMatter("s", "d"));
    EXPECT_EQ(SkillLoader::loadBody(path("skills/s.md")), "# s\n\nDo the thing.");
    EXPECT_THROW(SkillLoader::loadBody(path("skills/missing.md")), SkillLoader::ReadError);
    // The lone byte e9 is Latin-1 and not valid UTF-8. Such a file throws instead of giving a body
    // with replacement characters.
    write("skills/latin1.md", QByteArray("---\nname: s\n---\ncaf\xe9\n"));
    EXPECT_THROW(SkillLoader::loadBody(path("skills/latin1.md")), SkillLoader::ReadError);
}

// --- One folder ---

TEST_F(SkillHome, AFolderListsSkillFoldersAndMarkdownFilesButNotReadme)
{
    write("skills/review/SKILL.md", frontMatter("review", "Review the week"));
    // Inside a skill's folder only SKILL.md is looked at, so this file stays out although its
    // front matter is valid.
    write("skills/review/notes.md", frontMatter("nested", "not one level deep"));
    write("skills/triage.md", frontMatter("triage", "Sort the Inbox"));
    write("skills/README.md", frontMatter("readme", "never a skill"));
    // Has to be a separate file from README.md, so this test needs a file system that tells upper
    // and lower case apart.
    write("skills/readme.md", frontMatter("lower", "only README.md is left out"));
    write("skills/notes.txt", frontMatter("text", "not Markdown"));
    write("skills/UPPER.MD", frontMatter("upper", "the suffix is case-sensitive"));
    write("skills/broken.md", QStringLiteral("---\nname: [broken\ndescription: d\n---\n"));
    write("skills/plain.md", QStringLiteral("# No front matter\n"));
    write("skills/nodescription/SKILL.md", QStringLiteral("---\nname: half\n---\n"));
    // Invalid UTF-8 keeps a file out of the list without stopping the search; the skills beside it
    // are still found.
    write("skills/latin1.md", QByteArray("---\nname: latin\ndescription: caf\xe9\n---\n"));
    folder("skills/empty");
    write("skills/.hidden.md", frontMatter("hidden", "hidden files count"));

    const std::vector<DiscoveredSkill> skills = SkillLoader::discoverSkills(path("skills"));
    QStringList found = names(skills);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QStringList{"hidden", "lower", "review", "triage"}));

    // The order of the list is not fixed, so the entry is looked up by name before its paths are
    // checked.
    const auto review = std::find_if(skills.begin(), skills.end(), [](const auto& s) { return s.name == "review"; });
    ASSERT_NE(review, skills.end());
    EXPECT_EQ(review->bodyPath, path("skills/review/SKILL.md"));
    EXPECT_EQ(review->sourceFolder, path("skills"));
    EXPECT_EQ(review->id, path("skills") + ":review");
}

// Files that would block discovery for ever, fill the memory or keep the
// YAML reader busy for minutes are left out with a log line each, and a
// body is never read from them.
TEST_F(SkillHome, SpecialHugeAndDeeplyNestedFilesAreRefusedWithALogLine)
{
    const QByteArray good = frontMatter("ok", "d").toUtf8();
    // The filling comes after the front matter and brings the file to exactly 1048576 bytes; the
    // next file is one byte longer.
    write("skills/ok.md", good + QByteArray(1024 * 1024 - good.size(), 'x'));  // exactly the limit
    write("skills/big.md", good + QByteArray(1024 * 1024 + 1 - good.size(), 'x'));
    ASSERT_TRUE(QFile(path("skills/huge.md")).open(QIODevice::WriteOnly));
    // 4 GiB. The shift is done in 64 bits because the result does not fit into an int.
    ASSERT_TRUE(QFile(path("skills/huge.md")).resize(qint64(1) << 32));  // sparse: takes no disk
    // With 60000 brackets the front matter stays under its 64 KB limit, so the nesting is the
    // reason for the refusal and not the size.
    write("skills/deep.md", "---\nname: deep\ndescription: d\nx: " + QByteArray(60000, '[') + "\n---\n");
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // kind of file has to be checked before any blocking read.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("skills/fifo.md")).constData(), 0600), 0);
    // The link is followed, but it leads to a device whose data never ends. What counts is the
    // target's kind, not that of the link.
    link("/dev/zero", "skills/zero.md");
    folder("skills/pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(path("skills/pipe/SKILL.md")).constData(), 0600), 0);

    const SkillLog log;
    std::vector<DiscoveredSkill> skills;
    // Run under a time limit, because a mistake here would show up as a read that never returns.
    test::finishesWithin(std::chrono::seconds(60), "discovering skills",
        [&] { skills = SkillLoader::discoverSkills(path("skills")); });
    EXPECT_EQ(names(skills), QStringList{"ok"});
    const std::vector<std::pair<QString, QString>> refusals{
        {"skills/big.md", "it is larger than 1 MB"},
        {"skills/huge.md", "it is larger than 1 MB"},
        {"skills/deep.md", "invalid YAML front matter: it nests lists or mappings more than 64 deep"},
        {"skills/fifo.md", "it is not a regular file"},
        {"skills/zero.md", "it is not a regular file"},
        {"skills/pipe/SKILL.md", "it is not a regular file"},
    };
    for (const auto& [file, reason] : refusals) {
        EXPECT_EQ(SkillLog::about(path(file)), "Skipping skill " + path(file) + " - " + reason);
        // deep.md is a regular file of allowed size, and only its YAML was refused, so reading its
        // body is not expected to throw.
        if (file != "skills/deep.md") {
            test::finishesWithin(std::chrono::seconds(60), "reading a body",
                [&] { EXPECT_THROW(SkillLoader::loadBody(path(file)), SkillLoader::ReadError) << file.toStdString(); });
        }
    }
}

// Neither a missing folder nor a file given in place of a folder is an error; both give an empty
// list.
TEST_F(SkillHome, MissingFoldersAndFilesGiveNoSkills)
{
    EXPECT_TRUE(SkillLoader::discoverSkills(path("nowhere")).empty());
    write("file.md", frontMatter("s", "d"));
    EXPECT_TRUE(SkillLoader::discoverSkills(path("file.md")).empty());
}

TEST_F(SkillHome, SymbolicLinksAreFollowedAndASkillReachedTwiceIsListedOnce)
{
    write("elsewhere/shared/SKILL.md", frontMatter("shared", "Linked in"));
    write("elsewhere/loose.md", frontMatter("loose", "A linked file"));
    write("skills/a/SKILL.md", frontMatter("a", "Own skill"));
    folder("skills");
    link(path("elsewhere/shared"), "skills/shared");
    // A second link to the same folder. Seven entries in skills lead to three different files,
    // because a file counts once however it is reached, and the link without a target is left out.
    link(path("elsewhere/shared"), "skills/shared-again");
    // The other way in may also be a link to a neighbour in the same folder.
    link(path("skills/a"), "skills/b");
    link(path("elsewhere/loose.md"), "skills/loose.md");
    link(path("elsewhere/loose.md"), "skills/loose-again.md");
    link(path("elsewhere/gone.md"), "skills/dangling.md");

    QStringList found = names(SkillLoader::discoverSkills(path("skills")));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QStringList{"a", "loose", "shared"}));
}

TEST_F(SkillHome, ALinkedSkillsFolderIsASource)
{
    write("elsewhere/s.md", frontMatter("s", "d"));
    folder(".claude");
    link(path("elsewhere"), ".claude/skills");
    const std::vector<SkillSource> sources = SkillLoader::autoDetectSources({}, home());
    // front() on an empty list is undefined, so the test has to stop here if nothing was found.
    ASSERT_FALSE(sources.empty());
    // The source keeps the path of the link and not that of its target, so a stored choice for it
    // still matches if the link is pointed elsewhere.
    EXPECT_EQ(sources.front().path, path(".claude/skills"));
    EXPECT_EQ(names(SkillLoader::discoverSkills(sources.front().path)), QStringList{"s"});
}

// --- Sources ---

TEST_F(SkillHome, AnEmptyHomeOffersOnlyTheDocumentsFolder)
{
    // The documents folder is offered before it exists, and searching it then simply gives
    // nothing.
    const std::vector<SkillSource> sources = SkillLoader::autoDetectSources({}, home());
    EXPECT_EQ(sources, (std::vector<SkillSource>{{path("Documents/Wendril/skills"), true, true}}));
    EXPECT_TRUE(SkillLoader::discoverAll(sources).empty());
}

TEST_F(SkillHome, PluginCachesOfferOnlyTheNewestVersionsSkillsAndStartDisabled)
{
    folder(".claude/skills");
    // Two marketplaces, listed by name; in each plugin only the last version
    // by name counts.
    write(".claude/plugins/cache/zeta/notes/1.0.0/skills/n.md", frontMatter("n", "d"));
    write(".claude/plugins/cache/alpha/tools/1.0.0/skills/old.md", frontMatter("old", "d"));
    write(".claude/plugins/cache/alpha/tools/1.1.0/skills/review.md", frontMatter("review", "d"));
    // 1.9.0 sorts after 1.10.0 as plain text, and has no skills folder.
    write(".claude/plugins/cache/alpha/drafts/1.10.0/skills/d.md", frontMatter("d", "d"));
    // The last version alone decides. "1.9.0" beats "1.10.0" at the third character, 9 against 1,
    // and as it has no skills folder the plugin is left out instead of falling back to 1.10.0.
    folder(".claude/plugins/cache/alpha/drafts/1.9.0/docs");
    folder(".claude/plugins/cache/alpha/empty");
    // Plain files may lie among the plugins and marketplaces; they are skipped.
    write(".claude/plugins/cache/alpha/loose-file", QStringLiteral("not a plugin"));
    write(".claude/plugins/cache/not-a-marketplace", QStringLiteral("x"));

    const std::vector<SkillSource> sources = SkillLoader::autoDetectSources({}, home());
    // The order is fixed too: the user's own folders first and enabled, then the plugin folders,
    // disabled, with alpha before zeta.
    EXPECT_EQ(sources,
        (std::vector<SkillSource>{{path(".claude/skills"), true, true}, {path("Documents/Wendril/skills"), true, true},
            {path(".claude/plugins/cache/alpha/tools/1.1.0/skills"), false, true},
            {path(".claude/plugins/cache/zeta/notes/1.0.0/skills"), false, true}}));
    // Disabled sources give nothing until the user turns them on.
    EXPECT_TRUE(SkillLoader::discoverAll(sources).empty());
    // discoverSkills takes just a path and knows nothing of the enabled flag, so it lists a
    // disabled source as well.
    EXPECT_EQ(names(SkillLoader::discoverSkills(sources[2].path)), QStringList{"review"});
}

TEST_F(SkillHome, StoredChoicesHoldForExactlyTheSamePath)
{
    write(".claude/skills/mine.md", frontMatter("mine", "d"));
    write(".claude/plugins/cache/m/tools/2.0/skills/review.md", frontMatter("review", "d"));
    const QString plugin = path(".claude/plugins/cache/m/tools/2.0/skills");
    // Paths are compared as text: the trailing slash keeps the documents entry from matching, so
    // that folder stays enabled. The custom folder was not detected and does not appear in the
    // result, so the caller has to keep such entries itself.
    const std::vector<SkillSource> stored{{plugin, true, true}, {path(".claude/skills"), false, true},
        {path("Documents/Wendril/skills/"), false, true}, {path("custom"), true, false}};

    const std::vector<SkillSource> sources = SkillLoader::autoDetectSources(stored, home());
    // The result follows the order of detection, not that of the stored list.
    EXPECT_EQ(sources, (std::vector<SkillSource>{{path(".claude/skills"), false, true},
                           {path("Documents/Wendril/skills"), true, true}, {plugin, true, true}}));

    const std::vector<DiscoveredSkill> skills = SkillLoader::discoverAll(sources);
    // The one skill is the plugin's: .claude/skills is switched off and the documents folder does
    // not exist.
    ASSERT_EQ(skills.size(), 1u);
    EXPECT_EQ(skills[0].stableId(), "tools:review");
}

TEST_F(SkillHome, TheSameFileFromTwoSourcesIsListedFromTheFirst)
{
    write("skills/a.md", frontMatter("a", "d"));
    write("skills/b/SKILL.md", frontMatter("b", "d"));
    // Has to exist, because the system looks up "other" before it applies the "..".
    folder("other");
    const std::vector<SkillSource> sources{{path("skills/"), true, false}, {path("other/../skills"), true, false},
        {path("skills"), true, false}};
    const std::vector<DiscoveredSkill> skills = SkillLoader::discoverAll(sources);
    QStringList found = names(skills);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QStringList{"a", "b"}));
    // The first source supplies both skills, with its trailing slash dropped from the folder. The
    // later spellings of the same folder add nothing.
    for (const DiscoveredSkill& skill : skills)
        EXPECT_EQ(skill.sourceFolder, path("skills/").chopped(1)) << skill.bodyPath.toStdString();

    // A disabled source is skipped; the next one that reaches the files lists them.
    const std::vector<SkillSource> firstOff{{path("skills/"), false, false}, {path("other/../skills"), true, false}};
    const std::vector<DiscoveredSkill> fromSecond = SkillLoader::discoverAll(firstOff);
    ASSERT_EQ(fromSecond.size(), 2u);
    // The ".." stays in the folder as written, although duplicates are recognised by the file that
    // is actually reached.
    EXPECT_EQ(fromSecond[0].sourceFolder, path("other/../skills"));
}

// A missing key or a value of the wrong type rejects the whole object, with no conversion: "yes"
// is not taken as true, nor 7 as a path.
TEST(SkillSource, JsonNeedsAllThreeKeys)
{
    const SkillSource source{"/home/ada/skills", false, true};
    EXPECT_EQ(source.toJson(), test::object(R"({"path":"/home/ada/skills","enabled":false,"isAutoDetected":true})"));
    EXPECT_EQ(SkillSource::fromJson(source.toJson()), source);
    EXPECT_EQ(SkillSource::fromJson(test::object(R"({"path":"/a","enabled":true})")), std::nullopt);
    EXPECT_EQ(SkillSource::fromJson(test::object(R"({"path":"/a","enabled":"yes","isAutoDetected":false})")),
        std::nullopt);
    EXPECT_EQ(SkillSource::fromJson(test::object(R"({"path":7,"enabled":true,"isAutoDetected":false})")), std::nullopt);
}

}  // namespace
}  // namespace wendril
