// The tools that read, write, edit, list and search the knowledge folder.
// Every path the model gives is confined to the folder twice: as written
// (".." cannot climb out) and as it really lies on disk (no symbolic link on
// the way may lead out), and no component may name a secret.

#include "pemmo/ToolExecutorParts.h"

#include "coding/Graphemes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace wendril {

namespace {

// Counted in characters as Graphemes sees them, not in UTF-16 units.
constexpr qsizetype readLimit = 10000;
constexpr int listLimit = 50;
constexpr int searchLimit = 20;
// In bytes, and exclusive: the text of a file of exactly 100000 bytes is not searched.
constexpr qint64 searchSizeLimit = 100000;
constexpr qsizetype snippetReach = 50;

const QString traversal = QStringLiteral("Path traversal not allowed");

// Names no component of a knowledge path may have, in lower case: shell and
// tool settings and the places credentials live.
const QSet<QString>& protectedNames()
{
    static const QSet<QString> names{QStringLiteral(".ssh"), QStringLiteral(".aws"), QStringLiteral(".config"),
        QStringLiteral(".claude"), QStringLiteral(".gnupg"), QStringLiteral(".kube"), QStringLiteral(".env"),
        QStringLiteral(".bash_profile"), QStringLiteral(".bashrc"), QStringLiteral(".zshrc"),
        QStringLiteral(".zprofile"), QStringLiteral(".gitconfig"), QStringLiteral(".npmrc"), QStringLiteral(".pypirc"),
        QStringLiteral("credentials"), QStringLiteral(".netrc"), QStringLiteral(".git-credentials"),
        QStringLiteral(".docker"), QStringLiteral(".codex")};
    return names;
}

// The id_ test goes by the start of the name, so a note called id_cards.md is refused as well.
bool isProtectedComponent(const QString& component)
{
    // The names and endings tested below are in lower case, so this is what catches .SSH and
    // ID_RSA.
    const QString name = component.toLower();
    if (protectedNames().contains(name))
        return true;
    // Private keys: id_rsa, id_ed25519 (not their .pub halves), *.pem, *.key.
    if (name.startsWith(QStringLiteral("id_")) && !name.endsWith(QStringLiteral(".pub")))
        return true;
    return name.endsWith(QStringLiteral(".pem")) || name.endsWith(QStringLiteral(".key"));
}

// Split at the slashes, so a listed name counts only as a whole component: .env/a.md is caught,
// .envoy/a.md is not.
bool hasProtectedComponent(const QString& path)
{
    const QStringList components = path.split(QLatin1Char('/'));
    return std::any_of(components.begin(), components.end(), isProtectedComponent);
}

// Compares text only, so both paths have to be cleaned the same way beforehand. An empty folder
// contains nothing, which makes a folder that could not be resolved refuse every path.
bool liesWithin(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // The closing slash keeps siblings out: /k/notes2/a.md starts with /k/notes but not with
    // /k/notes/. The root folder already ends in one.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    // exists follows links and is false for a dangling one, so isSymLink is needed to see that
    // something lies there.
    return info.exists() || info.isSymLink();
}

// Where the path really lies: its deepest existing ancestor with every link
// on the way resolved, and the rest as written. None when that ancestor does
// not resolve (a dangling link, for one).
std::optional<QString> realLocation(const QString& path)
{
    QString ancestor = QDir::cleanPath(path);
    QStringList rest;
    // Climbs until something exists and keeps the missing names in order. With only /k present,
    // /k/a/b.md leaves a and b.md in rest and comes out as the real place of /k followed by
    // /a/b.md.
    while (!existsOrIsLink(ancestor)) {
        const qsizetype slash = ancestor.lastIndexOf(QLatin1Char('/'));
        // Nothing is left to climb to: the top-level name is missing too, or the path was
        // relative.
        if (slash <= 0)
            return std::nullopt;
        rest.prepend(ancestor.mid(slash + 1));
        ancestor = ancestor.left(slash);
    }
    const QString canonical = QFileInfo(ancestor).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    return rest.isEmpty() ? canonical : canonical + QLatin1Char('/') + rest.join(QLatin1Char('/'));
}

// The knowledge folder of one call: as configured, standardised, and where
// it really lies.
struct Knowledge {
    QString folder;    // as configured
    QString standard;  // standardised
    QString real;      // every link resolved; empty when it does not exist

    static Knowledge of(const AIToolExecutor& executor)
    {
        Knowledge knowledge;
        knowledge.folder = executor.knowledgeFolder();
        // Has to come before real is worked out, since canonicalFilePath gives an empty string for
        // a folder that does not exist. Should the creation fail, real stays empty and
        // reallyInside refuses every path.
        QDir().mkpath(knowledge.folder);
        knowledge.standard = QDir::cleanPath(knowledge.folder);
        knowledge.real = QFileInfo(knowledge.folder).canonicalFilePath();
        return knowledge;
    }

    // Whether the real location of `path` (standardised) lies inside the
    // folder's, with no protected name on the way.
    bool reallyInside(const QString& path) const
    {
        const std::optional<QString> real = realLocation(path);
        if (!real || !liesWithin(*real, this->real))
            return false;
        // Looked at relative to the folder, so a protected name above it, say a knowledge folder
        // kept under .config, does not rule out everything inside.
        return !hasProtectedComponent(QDir(this->real).relativeFilePath(*real));
    }

    // The file `given` names inside the folder, or none when it is refused.
    std::optional<QString> resolved(const QString& given) const
    {
        // cleanPath folds ".." away: ../x lands beside the folder and fails the next test, while
        // a/../b.md becomes b.md. A leading slash does not make the path absolute, because the
        // text is appended to the folder.
        const QString path = QDir::cleanPath(standard + QLatin1Char('/') + given);
        // The path as given is tested apart from the cleaned one, because .ssh/../b.md loses its
        // protected name when it is cleaned.
        if (!liesWithin(path, standard) || hasProtectedComponent(given)
            || hasProtectedComponent(QDir(standard).relativeFilePath(path)) || !reallyInside(path))
            return std::nullopt;
        return path;
    }
};

QString quoted(const QString& text)
{
    return QLatin1Char('"') + AIToolExecutor::escapeJSON(text) + QLatin1Char('"');
}

QString member(const QString& key, const QString& json)
{
    return quoted(key) + QStringLiteral(": ") + json;
}

// Expects members that are already rendered as JSON and does no escaping of its own.
QString object(const QStringList& members)
{
    return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString failure(const QString& message, const char* code)
{
    return AIToolExecutor::toolError(message, QString::fromLatin1(code), false);
}

// The whole file as UTF-8 text, or the reason it could not be read.
std::variant<QString, QString> readText(const QString& path)
{
    // Both alternatives of the result are QString, so callers have to go by the index: 0 is the
    // text, 1 the reason.
    QFile file(path);
    if (QFileInfo(path).isDir())
        return std::variant<QString, QString>(std::in_place_index<1>, QStringLiteral("Is a directory"));
    if (!file.open(QIODevice::ReadOnly))
        return std::variant<QString, QString>(std::in_place_index<1>, file.errorString());
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Bytes that are not valid UTF-8 end here. Without this test an edit would write replacement
    // characters back in their place.
    if (decoder.hasError())
        return std::variant<QString, QString>(std::in_place_index<1>, QStringLiteral("The file is not UTF-8 text"));
    return std::variant<QString, QString>(std::in_place_index<0>, std::move(text));
}

// Writes the text whole or not at all; the reason on failure.
std::optional<QString> writeText(const QString& path, const QString& text)
{
    // QSaveFile collects the text in a temporary file and puts it in place on commit. A return
    // before that leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

}  // namespace

QString AIToolExecutor::knowledgeFolder() const
{
    QString stored;
    if (environment_.preferences)
        stored = environment_.preferences->string(QStringLiteral("settings.knowledgeFolderPath")).value_or(QString());
    // Covers a missing preference store as well as a folder that was never set or is set to
    // nothing.
    if (stored.isEmpty())
        return QDir::homePath() + QStringLiteral("/Documents/Wendril/Knowledge");
    // With /home/u as the home folder, ~/Notes becomes /home/u/Notes.
    if (stored.startsWith(QLatin1Char('~')))
        stored = QDir::homePath() + stored.mid(1);
    return stored;
}

QCoro::Task<QString> AIToolExecutor::Private::readKnowledgeFile(AIToolExecutor& executor, ToolCallInput call)
{
    const QString given = ToolArguments::requiredString(call.input, QStringLiteral("path"));
    if (given.isEmpty())
        co_return failure(QStringLiteral("Missing file path"), "validation");
    const Knowledge knowledge = Knowledge::of(executor);
    const std::optional<QString> path = knowledge.resolved(given);
    if (!path)
        co_return failure(traversal + QStringLiteral(" \u2014 must be within the knowledge folder"), "filesystem");
    // Asked only once the path has been accepted, so a refused path gets the same answer whether
    // or not it exists.
    if (!QFileInfo::exists(*path))
        co_return failure(QStringLiteral("File not found: ") + given, "not_found");
    const auto read = readText(*path);
    if (read.index() == 1)
        co_return failure(QStringLiteral("Failed to read file: ") + std::get<1>(read), "filesystem");
    const QString& text = std::get<0>(read);
    QStringList members{member(QStringLiteral("path"), quoted(given))};
    // Exactly 10000 characters are still returned whole; one more brings the cut and the truncated
    // member.
    if (Graphemes::count(text) > readLimit) {
        members << member(QStringLiteral("content"), quoted(Graphemes::leading(text, readLimit)))
                << member(QStringLiteral("truncated"), QStringLiteral("true"));
    } else {
        members << member(QStringLiteral("content"), quoted(text));
    }
    co_return object(members);
}

QCoro::Task<QString> AIToolExecutor::Private::writeKnowledgeFile(AIToolExecutor& executor, ToolCallInput call)
{
    const QString given = ToolArguments::requiredString(call.input, QStringLiteral("path"));
    const QString content = ToolArguments::requiredString(call.input, QStringLiteral("content"));
    if (given.isEmpty())
        co_return failure(QStringLiteral("Missing file path"), "validation");
    // Empty content is refused, so this tool cannot create an empty file or blank an existing one.
    if (content.isEmpty())
        co_return failure(QStringLiteral("Missing file content"), "validation");
    const Knowledge knowledge = Knowledge::of(executor);
    const std::optional<QString> path = knowledge.resolved(given);
    if (!path)
        co_return failure(traversal, "filesystem");
    // Missing folders on the way are created, since the write needs its parent folder to exist.
    const QString holder = QFileInfo(*path).absolutePath();
    if (!QFileInfo::exists(holder) && !QDir().mkpath(holder))
        co_return failure(QStringLiteral("Failed to write file: could not create the folder ") + holder, "filesystem");
    // The folders just made may not have changed where the file lands.
    if (!knowledge.reallyInside(*path))
        co_return failure(traversal, "filesystem");
    if (const std::optional<QString> error = writeText(*path, content))
        co_return failure(QStringLiteral("Failed to write file: ") + *error, "filesystem");
    // The size is in UTF-8 bytes, not characters: é counts as 2.
    co_return object({member(QStringLiteral("path"), quoted(given)),
        member(QStringLiteral("bytes_written"), QString::number(content.toUtf8().size())),
        member(QStringLiteral("success"), QStringLiteral("true"))});
}

QCoro::Task<QString> AIToolExecutor::Private::editKnowledgeFile(AIToolExecutor& executor, ToolCallInput call)
{
    const QString given = ToolArguments::requiredString(call.input, QStringLiteral("path"));
    const QString oldString = ToolArguments::requiredString(call.input, QStringLiteral("old_string"));
    const QString newString = ToolArguments::requiredString(call.input, QStringLiteral("new_string"));
    if (given.isEmpty())
        co_return failure(QStringLiteral("Missing file path"), "validation");
    // An empty old_string has no single place to match. An empty new_string is allowed and deletes
    // the match.
    if (oldString.isEmpty())
        co_return failure(QStringLiteral("old_string cannot be empty"), "validation");
    const Knowledge knowledge = Knowledge::of(executor);
    const std::optional<QString> path = knowledge.resolved(given);
    if (!path)
        co_return failure(traversal, "filesystem");
    if (!QFileInfo::exists(*path))
        co_return failure(
            QStringLiteral("File not found: ") + given + QStringLiteral(". Use write_knowledge_file to create new files."),
            "not_found");
    const auto read = readText(*path);
    if (read.index() == 1)
        co_return failure(QStringLiteral("Failed to edit file: ") + std::get<1>(read), "filesystem");
    QString text = std::get<0>(read);
    // The text splits into one part more than there are matches: a-b-a split at a gives three
    // parts, so two occurrences. Empty parts have to be counted for this to hold, and split keeps
    // them by default.
    const qsizetype occurrences = text.split(oldString).size() - 1;
    if (occurrences == 0)
        co_return failure(QStringLiteral("old_string not found in file. Use read_knowledge_file to see the current "
                                         "content and copy the exact text to replace."),
            "not_found");
    if (occurrences > 1)
        co_return failure(QStringLiteral("old_string appears %1 times \u2014 ambiguous. Provide a longer, unique string "
                                         "that includes surrounding context to match exactly once.")
                              .arg(occurrences),
            "validation");
    // Exactly one occurrence was counted, so indexOf finds it, and replacing by position and
    // length touches nothing else.
    text.replace(text.indexOf(oldString), oldString.size(), newString);
    if (const std::optional<QString> error = writeText(*path, text))
        co_return failure(QStringLiteral("Failed to edit file: ") + *error, "filesystem");
    co_return object({member(QStringLiteral("path"), quoted(given)), member(QStringLiteral("success"), QStringLiteral("true")),
        member(QStringLiteral("old_length"), QString::number(Graphemes::count(oldString))),
        member(QStringLiteral("new_length"), QString::number(Graphemes::count(newString)))});
}

QCoro::Task<QString> AIToolExecutor::Private::listKnowledgeFiles(AIToolExecutor& executor, ToolCallInput call)
{
    const QString subfolder = ToolArguments::requiredString(call.input, QStringLiteral("subfolder"));
    const QString pattern = ToolArguments::requiredString(call.input, QStringLiteral("pattern"));
    const Knowledge knowledge = Knowledge::of(executor);
    // Without a subfolder the knowledge folder itself is listed; liesWithin accepts it because the
    // two paths are equal.
    const QString path = subfolder.isEmpty() ? knowledge.standard
                                             : QDir::cleanPath(knowledge.standard + QLatin1Char('/') + subfolder);
    if (!liesWithin(path, knowledge.standard) || hasProtectedComponent(subfolder)
        || hasProtectedComponent(QDir(knowledge.standard).relativeFilePath(path)) || !knowledge.reallyInside(path))
        co_return failure(traversal, "filesystem");
    if (!QFileInfo::exists(path)) {
        const QString message = QStringLiteral("Folder not found: ") + (subfolder.isEmpty() ? QStringLiteral("(root)") : subfolder);
        // Put together here instead of by failure, as this answer also carries the configured
        // folder.
        co_return QStringLiteral("{\"error\": ") + quoted(message)
            + QStringLiteral(", \"code\": \"not_found\", \"retryable\": false, \"knowledge_folder\": ")
            + quoted(knowledge.folder) + QLatin1Char('}');
    }
    const QFileInfo listed(path);
    if (!listed.isDir() || !listed.isReadable())
        co_return failure(QStringLiteral("Failed to list folder: ") + (listed.isDir() ? QStringLiteral("Permission denied")
                                                                                        : QStringLiteral("Not a directory")),
            "filesystem");
    // Hidden and System bring in dot files and dangling links too; the loop below drops both.
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    // Only a pattern of the form *.ending filters: *.md gives .md and *.tar.gz gives .tar.gz. With
    // any other pattern the suffix is empty and no name is dropped for its ending.
    const QString suffix = pattern.startsWith(QStringLiteral("*.")) ? QLatin1Char('.') + pattern.mid(2) : QString();
    QStringList entries;
    for (const QString& name : names) {
        // The ending is tested on folders too, so with *.md a folder called plans is left out.
        if (name.startsWith(QLatin1Char('.')) || (!suffix.isEmpty() && !name.endsWith(suffix)))
            continue;
        const QString entryPath = path + QLatin1Char('/') + name;
        // A link that leads out of the knowledge folder is left out of the list without an error.
        if (isProtectedComponent(name) || !knowledge.reallyInside(entryPath))
            continue;
        const QFileInfo info(entryPath);
        const bool folder = info.isDir();
        entries << object({member(QStringLiteral("name"), quoted(name)),
            member(QStringLiteral("type"), quoted(folder ? QStringLiteral("folder") : QStringLiteral("file"))),
            member(QStringLiteral("size"), QString::number(folder ? 0 : info.size()))});
    }
    // count is the full number while files is cut: 70 entries give a count of 70 and 50 objects.
    co_return object({member(QStringLiteral("folder"), quoted(subfolder.isEmpty() ? QStringLiteral("/") : subfolder)),
        member(QStringLiteral("count"), QString::number(entries.size())),
        member(QStringLiteral("files"), QLatin1Char('[') + entries.mid(0, listLimit).join(QLatin1Char(',')) + QLatin1Char(']'))});
}

QCoro::Task<QString> AIToolExecutor::Private::searchKnowledge(AIToolExecutor& executor, ToolCallInput call)
{
    const QString query = ToolArguments::requiredString(call.input, QStringLiteral("query"));
    if (query.isEmpty())
        co_return failure(QStringLiteral("Missing search query"), "validation");
    const Knowledge knowledge = Knowledge::of(executor);
    if (!QFileInfo::exists(knowledge.folder) || knowledge.real.isEmpty())
        co_return failure(QStringLiteral("Knowledge folder not found: ") + knowledge.folder, "filesystem");
    const QDir root(knowledge.standard);
    // A walk of a file or of a folder that cannot be read yields nothing,
    // which is not the same answer as a folder with no match.
    if (!QFileInfo(knowledge.standard).isDir() || !root.isReadable())
        co_return failure(QStringLiteral("Cannot enumerate knowledge folder"), "filesystem");
    const QString lowered = query.toLower();
    // Without the FollowSymlinks flag the walk does not go down into linked folders.
    QDirIterator walk(knowledge.standard, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    QStringList results;
    // Stops as soon as 20 results are in, so a count of 20 may mean that there are more.
    while (results.size() < searchLimit && walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = root.relativeFilePath(path);
        // Hidden files and folders, a top-level one included, hold settings
        // and secrets, never notes.
        const QStringList components = relative.split(QLatin1Char('/'));
        // Every component is tested because the walk still goes into hidden folders:
        // .git/notes/a.md has to be dropped for its first part.
        if (std::any_of(components.begin(), components.end(),
                [](const QString& component) { return component.startsWith(QLatin1Char('.')); }))
            continue;
        const QFileInfo info = walk.fileInfo();
        if (info.isDir() || hasProtectedComponent(relative) || !knowledge.reallyInside(path))
            continue;
        // The whole relative path is searched, so "work" matches work/plan.md by its folder. This
        // comes before the size and text tests, so large or non-text files can still be found by
        // name, and a file gives one result at most.
        if (relative.toLower().contains(lowered)) {
            results << object({member(QStringLiteral("path"), quoted(relative)),
                member(QStringLiteral("match"), quoted(QStringLiteral("filename")))});
            continue;
        }
        if (info.size() >= searchSizeLimit)
            continue;
        const auto read = readText(path);
        // A file that cannot be read or decoded is passed over; it does not fail the search.
        if (read.index() == 1)
            continue;
        const QString& text = std::get<0>(read);
        const qsizetype at = text.indexOf(query, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // Fifty characters either side, never splitting one.
        const QList<qsizetype> ends = Graphemes::ends(text);
        // The binary searches need ends in ascending order. upper_bound counts the characters that
        // end at or before the match, so startIndex is the character the match begins in. In plain
        // ASCII, with ends 1, 2, 3 and so on, a match at 100 gives 100.
        const auto startIndex = qsizetype(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
        // Finds the character in which the match ends: for five letters at 100, the first end not
        // below 105 is at index 104.
        const auto endIndex = qsizetype(std::lower_bound(ends.begin(), ends.end(), at + query.size()) - ends.begin());
        // Goes back 50 characters and starts where the one before them ends: 100 leads to
        // ends.at(49), which is 50. With 50 or fewer in front, the snippet starts with the text.
        const qsizetype from = startIndex - snippetReach <= 0 ? 0 : ends.at(startIndex - snippetReach - 1);
        // 104 leads to ends.at(154), which is 155, 50 characters past the match. With fewer
        // characters left, the snippet runs to the end of the text.
        const qsizetype to = endIndex + snippetReach >= ends.size() ? text.size() : ends.at(endIndex + snippetReach);
        results << object({member(QStringLiteral("path"), quoted(relative)),
            member(QStringLiteral("match"), quoted(QStringLiteral("content"))),
            member(QStringLiteral("snippet"), quoted(text.mid(from, to - from)))});
    }
    co_return object({member(QStringLiteral("query"), quoted(query)),
        member(QStringLiteral("count"), QString::number(results.size())),
        member(QStringLiteral("results"), QLatin1Char('[') + results.join(QLatin1Char(',')) + QLatin1Char(']'))});
}

}  // namespace wendril
