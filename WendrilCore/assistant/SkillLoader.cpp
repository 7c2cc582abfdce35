/*
 * Finds skill files in source folders, turns their YAML front matter into `DiscoveredSkill`
 * records and hands out a skill's body on request. `autoDetectSources` proposes folders,
 * `discoverAll` walks the enabled ones through `discoverSkills`, and each file goes through
 * `readUtf8` and `parseFrontmatter`, which passes the text between the delimiters to
 * `readMapping`. Discovery skips a file it cannot use and goes on, whereas `loadBody` throws
 * `ReadError` when its file cannot be read. Size, nesting and alias limits are checked before any
 * YAML is loaded as a document.
 */
#include "assistant/SkillLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <yaml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <variant>

Q_LOGGING_CATEGORY(logSkills, "wendril.core.skills")

namespace wendril {

QJsonObject SkillSource::toJson() const
{
    return QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("enabled"), enabled},
        {QStringLiteral("isAutoDetected"), isAutoDetected}};
}

std::optional<SkillSource> SkillSource::fromJson(const QJsonObject& object)
{
    const QJsonValue path = object.value(QStringLiteral("path"));
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    const QJsonValue isAutoDetected = object.value(QStringLiteral("isAutoDetected"));
    // No default is filled in: one missing member or one of another type, such as "enabled": 1,
    // rejects the whole source.
    if (!path.isString() || !enabled.isBool() || !isAutoDetected.isBool())
        return std::nullopt;
    return SkillSource{path.toString(), enabled.toBool(), isAutoDetected.toBool()};
}

namespace SkillLoader {

namespace {

const QString delimiter = QStringLiteral("---");
const QString skillFileName = QStringLiteral("SKILL.md");

// A skill is a page of instructions. Anything far larger, or nested or
// aliased far deeper than a hand-written front matter, is refused before the
// YAML reader sees it: such text could keep the reader busy for minutes.
constexpr qint64 largestFile = 1024 * 1024;
// Counted in UTF-8 bytes of the text between the delimiters, not in characters.
constexpr qint64 largestFrontMatter = 64 * 1024;
// The outermost mapping is level 1, so 63 more levels fit inside it.
constexpr int deepestNesting = 64;
// Counts each use of an alias, not the anchors; 64 pass and the 65th is refused.
constexpr int mostAliases = 64;

// --- YAML: a front matter as a mapping of string keys ---

// A value of the front matter: text, or something else (a number, a
// Boolean, null, a list, a mapping), which no key read here accepts.
using YamlValue = std::variant<QString, std::monostate>;

struct YamlMapping {
    // A value that is not text is still entered, as `std::monostate`, so that its key counts as
    // taken when it is repeated.
    QHash<QString, YamlValue> values;
    QString error;  // set when the text is no mapping of string keys
};

// Plain scalars that the YAML core schema reads as null, Booleans or
// numbers rather than text.
bool isTypedPlainScalar(const QString& text)
{
    // Built once, on the first call. `1.10`, `0x1F` and `-.inf` match and so are not text;
    // `1.10.0` and `yes` do not match and stay text.
    static const QRegularExpression typed(QStringLiteral(
        "^(?:~|null|Null|NULL|true|True|TRUE|false|False|FALSE"
        "|[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+"
        "|[-+]?(?:\\.[0-9]+|[0-9]+(?:\\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?"
        "|[-+]?\\.(?:inf|Inf|INF)|\\.nan|\\.NaN|\\.NAN)$"));
    // An empty plain scalar, as in `when:` with nothing after it, is null in YAML.
    return text.isEmpty() || typed.match(text).hasMatch();
}

std::optional<QString> scalarText(const yaml_node_t* node)
{
    if (!node || node->type != YAML_SCALAR_NODE)
        return std::nullopt;
    const char* tag = reinterpret_cast<const char*>(node->tag);
    // The loader gives an untagged scalar the string tag whatever it says, so this test turns away
    // explicit tags such as `!!int`; untagged numbers are left for the style test below.
    if (tag && qstrcmp(tag, YAML_STR_TAG) != 0)
        return std::nullopt;
    const QString text = QString::fromUtf8(
        reinterpret_cast<const char*>(node->data.scalar.value), qsizetype(node->data.scalar.length));
    // Quoting makes the difference: `name: 42` is a number and refused, `name: "42"` is text.
    // Block scalars count as text too.
    if (node->data.scalar.style == YAML_PLAIN_SCALAR_STYLE && isTypedPlainScalar(text))
        return std::nullopt;
    return text;
}

// Why the YAML is refused before it is loaded: collections nested deeper,
// or more aliases, than the limits allow. Empty when it may be loaded; a
// syntax error is left for the load to report.
QString boundsProblem(const QByteArray& bytes)
{
    // Reads the text as a stream of events without building nodes, so an alias is counted here and
    // never followed.
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser))
        return QStringLiteral("the YAML reader could not start");
    // The parser keeps a pointer to these bytes and makes no copy, so `bytes` must outlive it.
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));
    QString problem;
    int depth = 0;
    int aliases = 0;
    for (bool done = false; !done && problem.isEmpty();) {
        yaml_event_t event;
        // Leaves `problem` empty on a syntax error, so `readMapping` goes on to the load, which
        // fails on it and gives the line and column.
        if (!yaml_parser_parse(&parser, &event))
            break;
        switch (event.type) {
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT:
            // `depth` is the number of collections open now, not the total: a list of 100 flat
            // lists reaches 2 for the lists.
            if (++depth > deepestNesting)
                problem = QStringLiteral("it nests lists or mappings more than %1 deep").arg(deepestNesting);
            break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
            --depth;
            break;
        case YAML_ALIAS_EVENT:
            if (++aliases > mostAliases)
                problem = QStringLiteral("it has more than %1 aliases").arg(mostAliases);
            break;
        case YAML_DOCUMENT_END_EVENT:
        case YAML_STREAM_END_EVENT:
            done = true;  // the load reads the first document only
            break;
        default:
            break;
        }
        // Each event owns memory, such as a scalar's text, so it is freed on every pass, also on
        // the one that found a problem.
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return problem;
}

// `firstLine` is the line number of the text's first line in its file, so
// that an error names the file's line.
YamlMapping readMapping(const QString& text, qsizetype firstLine)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > largestFrontMatter)
        return {{}, QStringLiteral("it is larger than %1 KB").arg(largestFrontMatter / 1024)};
    // Needs its own parser, because an input that was read for events cannot be rewound for the
    // load.
    if (QString problem = boundsProblem(bytes); !problem.isEmpty())
        return {{}, problem};
    yaml_parser_t parser;
    if (!yaml_parser_initialize(&parser))
        return {{}, QStringLiteral("the YAML reader could not start")};
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()));

    yaml_document_t document;
    // A failed load leaves no document to free, so that path deletes the parser alone.
    if (!yaml_parser_load(&parser, &document)) {
        const QString error = QStringLiteral("%1 at line %2, column %3")
                                  .arg(QString::fromUtf8(parser.problem ? parser.problem : "invalid YAML"))
                                  .arg(qsizetype(parser.problem_mark.line) + firstLine)
                                  .arg(parser.problem_mark.column + 1);
        yaml_parser_delete(&parser);
        return {{}, error};
    }

    YamlMapping mapping;
    const yaml_node_t* root = yaml_document_get_root_node(&document);
    // Empty front matter has no root node and ends up here as well.
    if (!root || root->type != YAML_MAPPING_NODE) {
        mapping.error = QStringLiteral("the front matter is not a mapping");
    } else {
        // `top` points one past the last pair. Pairs hold node numbers rather than pointers, which
        // is why each side is looked up in the document; an alias carries the number of its
        // anchored node and so reads as that node's text.
        for (const yaml_node_pair_t* pair = root->data.mapping.pairs.start; pair < root->data.mapping.pairs.top;
             ++pair) {
            const std::optional<QString> key = scalarText(yaml_document_get_node(&document, pair->key));
            if (!key) {
                // Drops the pairs read so far, so a mapping with an error carries no values.
                mapping.values.clear();
                mapping.error = QStringLiteral("the front matter has a key that is not text");
                break;
            }
            if (mapping.values.contains(*key))
                continue;  // the first of repeated keys counts
            const std::optional<QString> value = scalarText(yaml_document_get_node(&document, pair->value));
            mapping.values.insert(*key, value ? YamlValue(*value) : YamlValue(std::monostate()));
        }
    }
    // The texts in `mapping` are copies, so they stay valid once the nodes are freed.
    yaml_document_delete(&document);
    yaml_parser_delete(&parser);
    return mapping;
}

std::optional<QString> stringValue(const YamlMapping& mapping, const QString& key)
{
    const auto it = mapping.values.constFind(key);
    if (it == mapping.values.constEnd())
        return std::nullopt;
    // A key with a value that is not text gives the same answer as a missing key.
    if (const QString* text = std::get_if<QString>(&*it))
        return *text;
    return std::nullopt;
}

// --- Paths and files ---

QString trimmedSpacesAndTabs(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(line.at(start)))
        ++start;
    while (end > start && blank(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

// The index of the closing delimiter line, when the first line opens one.
std::optional<qsizetype> closingDelimiter(const QStringList& lines)
{
    // The opening delimiter must be the very first line; even a blank line above it means there is
    // no front matter.
    if (lines.isEmpty() || trimmedSpacesAndTabs(lines.first()) != delimiter)
        return std::nullopt;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (trimmedSpacesAndTabs(lines.at(i)) == delimiter)
            return i;
    }
    return std::nullopt;
}

QString joined(const QString& folder, const QString& name)
{
    // Avoids a double slash: "/" and "a" give "/a".
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// The folder holding the path, by its text alone.
QString parentOf(const QString& path)
{
    // "/s/plan/SKILL.md" gives "/s/plan", "/SKILL.md" gives "/" and a bare "SKILL.md" gives ".".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

// The path with symbolic links resolved; the path itself when it does not
// resolve.
QString resolved(const QString& path)
{
    // The canonical path is empty when the file does not exist.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Tilde expanded, "." and ".." and repeated or trailing slashes removed.
QString standardized(const QString& path)
{
    QString expanded = path;
    // `mid(1)` keeps the slash, so "~/skills" becomes the home path followed by "/skills". A form
    // like "~name" is not expanded.
    if (expanded == QStringLiteral("~") || expanded.startsWith(QStringLiteral("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    return QDir::cleanPath(expanded);
}

// A skill file's text, or why it cannot be had.
struct FileText {
    QString text;
    QString problem;  // empty when read
};

// Reads a regular file of at most `largestFile` bytes as UTF-8. Opening
// never waits (a FIFO named like a skill would block for ever), and a
// device such as /dev/zero is refused before it is read.
FileText readUtf8(const QString& path)
{
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal device from becoming the process's controlling terminal.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {{}, QStringLiteral("it cannot be opened")};
    QByteArray bytes;
    QString problem;
    struct stat status {};
    // Asks the open descriptor rather than the path, so the file that is checked is the one that
    // is read, even if the path is replaced in between.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = QStringLiteral("it is not a regular file");
    } else if (status.st_size > largestFile) {
        problem = QStringLiteral("it is larger than %1 MB").arg(largestFile / (1024 * 1024));
    } else {
        // One byte more than allowed shows a file that grew since.
        bytes.resize(largestFile + 1);
        qsizetype length = 0;
        // A read may return fewer bytes than asked for, so it repeats until the end of the file or
        // a full buffer.
        while (length < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + length, size_t(bytes.size() - length));
            // A signal interrupted the call before any byte arrived; that is no failure, and the
            // read is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                problem = QStringLiteral("it cannot be read");
                break;
            }
            if (got == 0)
                break;
            length += got;
        }
        // Cuts off the unused part of the buffer, which would otherwise be decoded as part of the
        // text.
        bytes.truncate(length);
        if (problem.isEmpty() && length > largestFile)
            problem = QStringLiteral("it is larger than %1 MB").arg(largestFile / (1024 * 1024));
    }
    ::close(fd);
    if (!problem.isEmpty())
        return {{}, problem};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    // One decoding error refuses the whole file, so no text with replacement characters is passed
    // on.
    if (decoder.hasError())
        return {{}, QStringLiteral("it cannot be read as UTF-8 text")};
    return {text, {}};
}

// The folder's entry names in plain string order (code units, so "1.10.0"
// comes before "1.9.0"), hidden ones included; absent when it cannot be
// listed.
std::optional<QStringList> listed(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    // QDir is told not to sort, so this alone sets the order, and with it the order in which
    // skills are found.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

ReadError::ReadError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Could not read the skill %1: %2").arg(path, reason).toStdString())
    , path_(path)
{
}

QString DiscoveredSkill::stableId() const
{
    // For a plugin skill the plugin's folder name replaces the full path:
    // "/h/.claude/plugins/cache/market/tool/1.2/skills" with the name "plan" gives "tool:plan".
    // The version is not part of it, so the id stays the same when that folder changes. Other
    // skills keep their whole source folder as prefix.
    QString prefix = sourceFolder;
    if (sourceFolder.contains(QStringLiteral("/plugins/cache/"))) {
        const QStringList components = sourceFolder.split(QLatin1Char('/'));
        const qsizetype cache = components.indexOf(QStringLiteral("cache"));
        // Skips the marketplace folder after "cache": the plugin's own folder.
        if (cache >= 0 && cache + 2 < components.size())
            prefix = components.at(cache + 2);
    }
    return prefix + QLatin1Char(':') + name;
}

std::vector<SkillSource> autoDetectSources(const std::vector<SkillSource>& storedSources, const QString& home)
{
    // A stored source with exactly the same path text passes on its `enabled` choice; otherwise
    // the default applies. The result is marked as auto-detected whatever the stored entry said.
    const auto detected = [&](const QString& path, bool enabledByDefault) {
        for (const SkillSource& stored : storedSources) {
            if (stored.path == path)
                return SkillSource{path, stored.enabled, true};
        }
        return SkillSource{path, enabledByDefault, true};
    };

    std::vector<SkillSource> sources;
    const QString userSkills = home + QStringLiteral("/.claude/skills");
    if (QFileInfo::exists(userSkills))
        sources.push_back(detected(userSkills, true));
    // Added without looking whether it exists; `discoverSkills` finds nothing in a missing folder.
    // The order of sources matters, because `discoverAll` keeps the first of two equal files.
    sources.push_back(detected(home + QStringLiteral("/Documents/Wendril/skills"), true));

    const QString cache = home + QStringLiteral("/.claude/plugins/cache");
    const std::optional<QStringList> marketplaces = listed(cache);
    if (!marketplaces)
        return sources;
    for (const QString& marketplace : *marketplaces) {
        const QString marketplacePath = joined(cache, marketplace);
        const std::optional<QStringList> plugins = listed(marketplacePath);
        if (!plugins)
            continue;
        for (const QString& plugin : *plugins) {
            const std::optional<QStringList> versions = listed(joined(marketplacePath, plugin));
            // The last version is read below, so an empty list must not get there.
            if (!versions || versions->isEmpty())
                continue;
            const QString skills = joined(joined(joined(marketplacePath, plugin), versions->last()), QStringLiteral("skills"));
            // Plugin folders start disabled and stay so until a stored source with the same path
            // enables them.
            if (QFileInfo(skills).isDir())
                sources.push_back(detected(skills, false));
        }
    }
    return sources;
}

std::vector<DiscoveredSkill> discoverSkills(const QString& folder)
{
    const std::optional<QStringList> names = listed(folder);
    if (!names)
        return {};
    std::vector<DiscoveredSkill> skills;
    QSet<QString> seen;
    const auto take = [&](const QString& seenPath, const QString& filePath) {
        // `seenPath` is what identifies a skill: the folder for a folder skill, the file for a
        // single one. With links resolved, two links to one folder in this source give one skill,
        // the one whose name sorts first.
        const QString key = resolved(seenPath);
        if (seen.contains(key))
            return;
        // Marked before reading, so a file that fails is not read, or warned about, again through
        // another link.
        seen.insert(key);
        const FileText content = readUtf8(filePath);
        if (!content.problem.isEmpty()) {
            qCWarning(logSkills).noquote() << "Skipping skill" << filePath << "-" << content.problem;
            return;
        }
        if (std::optional<DiscoveredSkill> skill = parseFrontmatter(content.text, filePath))
            skills.push_back(std::move(*skill));
    };

    for (const QString& name : *names) {
        const QString path = joined(folder, name);
        const QFileInfo info(path);
        // This follows symbolic links, so a link to a folder is handled as a folder. A folder
        // without the skill file is passed over and not searched further down.
        if (info.isDir()) {
            const QFileInfo skillFile(joined(path, skillFileName));
            if (skillFile.exists() && !skillFile.isDir())
                take(path, skillFile.filePath());
        } else if (name.endsWith(QStringLiteral(".md")) && name != QStringLiteral("README.md")) {
            take(path, path);
        }
    }
    return skills;
}

std::vector<DiscoveredSkill> discoverAll(const std::vector<SkillSource>& sources)
{
    std::vector<DiscoveredSkill> skills;
    QSet<QString> seen;
    for (const SkillSource& source : sources) {
        if (!source.enabled)
            continue;
        for (DiscoveredSkill& skill : discoverSkills(source.path)) {
            // Compares paths by text, so "~/s/a.md" and the same path written out in full count as
            // one file. Unlike in `discoverSkills`, links are not resolved. The key is taken
            // before the skill is moved away.
            const QString key = standardized(skill.bodyPath);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            skills.push_back(std::move(skill));
        }
    }
    return skills;
}

std::optional<DiscoveredSkill> parseFrontmatter(const QString& content, const QString& filePath)
{
    const QStringList lines = content.split(QLatin1Char('\n'));
    const std::optional<qsizetype> closing = closingDelimiter(lines);
    if (!closing)
        return std::nullopt;

    const YamlMapping mapping = readMapping(lines.mid(1, *closing - 1).join(QLatin1Char('\n')), 2);
    if (!mapping.error.isEmpty()) {
        qCWarning(logSkills).noquote() << "Skipping skill" << filePath << "- invalid YAML front matter:" << mapping.error;
        return std::nullopt;
    }
    const std::optional<QString> name = stringValue(mapping, QStringLiteral("name"));
    const std::optional<QString> description = stringValue(mapping, QStringLiteral("description"));
    // `stringValue` hands back text alone, so `name: 42` counts here as a missing name.
    if (!name || name->isEmpty() || !description || description->isEmpty()) {
        qCDebug(logSkills).noquote() << "Skipping skill" << filePath << "- it needs a name and a description";
        return std::nullopt;
    }
    // A `when` that is not text gives way to `whenToUse`, but a quoted empty one is text and is
    // kept.
    std::optional<QString> when = stringValue(mapping, QStringLiteral("when"));
    if (!when)
        when = stringValue(mapping, QStringLiteral("whenToUse"));

    DiscoveredSkill skill;
    // A folder skill belongs to the folder above its own, so "/s/plan/SKILL.md" and "/s/plan.md"
    // both have "/s" as their source folder.
    skill.sourceFolder = filePath.endsWith(QLatin1Char('/') + skillFileName) ? parentOf(parentOf(filePath))
                                                                              : parentOf(filePath);
    skill.name = *name;
    skill.description = *description;
    skill.when = when;
    skill.bodyPath = filePath;
    // Holds the full source folder, so unlike `stableId` it changes with a plugin's version
    // folder.
    skill.id = skill.sourceFolder + QLatin1Char(':') + skill.name;
    return skill;
}

QString loadBody(const QString& path, const std::optional<QString>& content)
{
    QString text;
    // Given content is used as it is, and the file is not opened; `path` then plays no part.
    if (content) {
        text = *content;
    } else {
        FileText read = readUtf8(path);
        if (!read.problem.isEmpty())
            throw ReadError(path, read.problem);
        text = std::move(read.text);
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    const std::optional<qsizetype> closing = closingDelimiter(lines);
    // Text without front matter is returned untouched, while a body after front matter is trimmed.
    if (!closing)
        return text;
    // The front matter is cut off without being parsed, so invalid YAML does not keep the body
    // from loading. A closing delimiter on the last line gives an empty body.
    return lines.mid(*closing + 1).join(QLatin1Char('\n')).trimmed();
}

}  // namespace SkillLoader

}  // namespace wendril
