#include "support/Printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QMap>
#include <QSet>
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

// The string literals of C++ source text with the line each starts on:
// comments and character literals skipped, raw strings read whole, the
// pieces of a concatenation kept apart.
std::vector<std::pair<int, QString>> stringLiterals(const QString& text)
{
    std::vector<std::pair<int, QString>> found;
    int line = 1;
    const qsizetype size = text.size();
    qsizetype i = 0;
    const auto advance = [&](qsizetype to) {
        for (; i < to && i < size; ++i) {
            if (text[i] == u'\n')
                ++line;
        }
    };
    while (i < size) {
        const QChar c = text[i];
        const QChar next = i + 1 < size ? text[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            const qsizetype end = text.indexOf(u'\n', i);
            advance(end < 0 ? size : end);
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            advance(end < 0 ? size : end + 2);
        } else if (c == u'R' && next == u'"' && (i == 0 || !(text[i - 1].isLetterOrNumber() || text[i - 1] == u'_'))) {
            const qsizetype open = text.indexOf(u'(', i + 2);
            if (open < 0) {
                advance(size);
                continue;
            }
            const QString closing = u')' + text.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = text.indexOf(closing, open + 1);
            const qsizetype stop = end < 0 ? size : end;
            found.emplace_back(line, text.mid(open + 1, stop - open - 1));
            advance(end < 0 ? size : end + closing.size());
        } else if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < size && text[j] != c && text[j] != u'\n')
                j += text[j] == u'\\' ? 2 : 1;
            if (c == u'"')
                found.emplace_back(line, text.mid(i + 1, j - i - 1));
            advance(j + 1);
        } else {
            advance(i + 1);
        }
    }
    return found;
}

// Whether a literal reads as SQL: one of its keywords in capitals, or the
// shape of a statement in any case (not words that a sentence might use).
bool looksLikeSql(const QString& literal)
{
    static const QRegularExpression keyword(QStringLiteral(
        R"re(\b(SELECT|INSERT|UPDATE|DELETE|REPLACE INTO|UPSERT|WHERE|FROM|JOIN|ORDER BY|GROUP BY|HAVING|)re"
        R"re(LIMIT|VALUES|PRAGMA|CREATE|DROP|ALTER|IS NULL|IS NOT NULL|ON CONFLICT)\b)re"));
    static const QRegularExpression statement(
        QStringLiteral(R"re(\bselect\s+(\*|count\s*\(\s*\*\s*\)|[\w.]+(\s*,\s*[\w.]+)+)\s+from\s+\w)re"
                       R"re(|\binsert\s+into\s+\w+\s*([(]|values\b|select\b)|\bdelete\s+from\s+\w+\s+where\b)re"
                       R"re(|\bupdate\s+\w+\s+set\s+\w+\s*=)re"),
        QRegularExpression::CaseInsensitiveOption);
    return keyword.match(literal).hasMatch() || statement.match(literal).hasMatch();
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

// The widget kit is what every view draws with, so it reaches into the core
// only for records, view rules and what they stand on; anything that watches
// a running service (the sync engine, the updater, a day's lists) belongs to
// the status chrome above the stores.
TEST(Architecture, TheKitReachesOnlyRecordsAndViewRules)
{
    const QStringList allowed{QStringLiteral("diagnostics"), QStringLiteral("coding"), QStringLiteral("platform"),
        QStringLiteral("days"), QStringLiteral("models"), QStringLiteral("viewlogic")};
    const QStringList core = layers();
    std::string outside;
    for (const Include& include : includesBelow(QStringLiteral("App/design"))) {
        const QString target = firstFolder(include.path);
        if (core.contains(target) && !allowed.contains(target))
            outside += describe(include);
    }
    EXPECT_EQ(outside, "") << "the kit includes more of the core than records and view rules";
}

TEST(Architecture, SqlTextIsFoundInStringLiteralsOnly)
{
    struct Case {
        const char* name;
        QString source;
        int expectedLine;  // 0: nothing found
    };
    const std::vector<Case> cases = {
        {"a statement", QStringLiteral("auto q = QStringLiteral(\"SELECT id FROM task\");"), 1},
        {"a tail on the second line", QStringLiteral("f(db,\n  \"WHERE deleted_at IS NULL\");"), 2},
        {"one piece of a concatenation", QStringLiteral("QString(\"a\") + \" ORDER BY sort_index\""), 1},
        {"a raw string", QStringLiteral("auto q = R\"sql(\n  select *\n  from task)sql\";"), 1},
        {"lower-case writes", QStringLiteral("exec(\"insert into task values (?)\");"), 1},
        {"a comment", QStringLiteral("// SELECT id FROM task\n/* WHERE x */ int a = 0;"), 0},
        {"words of a sentence", QStringLiteral("label(\"Delete from this list? Select where it goes.\");"), 0},
        {"a quote inside a character", QStringLiteral("char q = '\"'; auto s = \"Limit\";"), 0},
        {"an escaped quote", QStringLiteral("auto s = \"say \\\"FROM\\\" here\";"), 1},
    };
    for (const Case& c : cases) {
        int line = 0;
        for (const auto& [at, literal] : stringLiterals(c.source)) {
            if (looksLikeSql(literal) && line == 0)
                line = at;
        }
        EXPECT_EQ(line, c.expectedLine) << c.name;
    }
}

// Queries live in the core as named functions beside their siblings; the
// application library observes and calls them, and holds no SQL text of its
// own.
TEST(Architecture, TheAppHoldsNoSqlText)
{
    std::string sql;
    QDirIterator files(sourceRoot + QStringLiteral("/App"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        const QString where = QDir(sourceRoot).relativeFilePath(path);
        for (const auto& [line, literal] : stringLiterals(QString::fromUtf8(file.readAll()))) {
            if (looksLikeSql(literal))
                sql += QStringLiteral("%1:%2 \"%3\"\n").arg(where).arg(line).arg(literal).toStdString();
        }
    }
    EXPECT_EQ(sql, "") << "SQL text in the application library: move it into a named query of the core";
}

// Menus, drop-down lists, calendars, tooltips, questions and file choosers
// come from the kit, in the scheme's colours: outside it a view builds no
// question, no drop-down list, no file chooser and no calendar of the
// toolkit's own, and shows no help tag by hand.
TEST(Architecture, TheKitBuildsEveryPopup)
{
    const QRegularExpression raw(QStringLiteral(
        R"(new\s+QMessageBox\b|QMessageBox\s+\w+\s*[({]|QMessageBox::(information|warning|critical|question)\s*\()"
        R"(|new\s+QComboBox\b|QComboBox\s+\w+\s*[({]|QCalendarWidget|setCalendarPopup\s*\(\s*true)"
        R"(|new\s+QFileDialog\b|QFileDialog\s+\w+\s*[({]|QFileDialog::get\w+\s*\()"));
    std::string found;
    QDirIterator files(sourceRoot + QStringLiteral("/App"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
        QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString where = QDir(sourceRoot).relativeFilePath(path);
        if (where.startsWith(QStringLiteral("App/design/")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
        int line = 0;
        for (const QString& text : QString::fromUtf8(file.readAll()).split(u'\n')) {
            ++line;
            if (const QRegularExpressionMatch match = raw.match(text); match.hasMatch())
                found += QStringLiteral("%1:%2 %3\n").arg(where).arg(line).arg(match.captured(0)).toStdString();
        }
    }
    EXPECT_EQ(found, "")
        << "build these through the kit: design::askQuestion, design::DropDown, design::fileDialog, the month calendar";
}

// The files under `folder` whose name ends in one of `suffixes`, as path
// relative to the source root and text.
std::vector<std::pair<QString, QString>> sources(const QString& folder, const QStringList& patterns)
{
    std::vector<std::pair<QString, QString>> found;
    QDirIterator files(sourceRoot + u'/' + folder, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            found.emplace_back(QDir(sourceRoot).relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
    return found;
}

// The colour names a style sheet or a rich text understands (those of
// SVG), besides "transparent", which colours nothing.
const QStringList& namedColours()
{
    static const QStringList names = QStringLiteral(
        "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet brown "
        "burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue darkcyan "
        "darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange darkorchid "
        "darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise darkviolet "
        "deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro "
        "ghostwhite gold goldenrod gray grey green greenyellow honeydew hotpink indianred indigo ivory khaki "
        "lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow "
        "lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray "
        "lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon mediumaquamarine "
        "mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue mediumspringgreen mediumturquoise "
        "mediumvioletred midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab "
        "orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred papayawhip peachpuff peru "
        "pink plum powderblue purple red rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell "
        "sienna silver skyblue slateblue slategray slategrey snow springgreen steelblue tan teal thistle tomato "
        "turquoise violet wheat white whitesmoke yellow yellowgreen")
                                         .split(u' ');
    return names;
}

// A view colours a widget it does not paint itself only through the kit
// (`design::colourWidget`, `styleWidget`, `colourMenu`, `colourPopup`,
// `followAppearance`, a menu's symbols through `MenuItems`), which applies
// the roles again at every change of theme or scheme, and reads a colour it
// paints as it paints: outside the kits no palette is set, a style sheet set
// by hand holds no colour (only "transparent"), no symbol is tinted once, no
// colour is kept to be painted later, no text format, shadow or rich text
// takes a colour, and no colour is written into a sheet, so that nothing
// keeps the scheme it was set in.
TEST(Architecture, ViewsColourWidgetsOnlyThroughTheKit)
{
    const QRegularExpression sheet(QStringLiteral(R"(\bsetStyleSheet\s*\()"));
    const QRegularExpression plainSheet(QStringLiteral(R"re(\bsetStyleSheet\s*\(\s*QStringLiteral\("([^"%#]*)"\)\s*\))re"));
    const QRegularExpression colourWord(
        QStringLiteral(R"(\b(rgba?|hsla?|%1)\b)").arg(namedColours().join(u'|')), QRegularExpression::CaseInsensitiveOption);
    struct Form {
        const char* what;
        QRegularExpression pattern;
    };
    const std::vector<Form> forms = {
        {"a palette set by hand", QRegularExpression(QStringLiteral(R"(\bsetPalette\s*\()"))},
        {"a symbol tinted once", QRegularExpression(QStringLiteral(R"(\bSymbols::pixmap\s*\(|\bMenuItems::symbolIcon\s*\()"))},
        // A member that holds a colour: what it was given, in the scheme
        // of that moment.
        {"a colour kept to paint later",
            QRegularExpression(QStringLiteral(R"(^\s*(?:const\s+)?(?:std::optional<\s*)?QColor\s*>?\s+\w+_\s*(?:[;={]|$))"))},
        {"a text format's colour",
            QRegularExpression(QStringLiteral(
                R"(\.(?:setForeground|setBackground|setUnderlineColor|setTextOutline)\s*\(|\bsetTextColor\s*\(\s*(?:QColor\b|Qt::))"))},
        {"a shadow's colour", QRegularExpression(QStringLiteral(R"(\bQGraphicsDropShadowEffect\b)"))},
        {"rich text with a colour",
            QRegularExpression(QStringLiteral(R"re(style\s*=\s*\\?"[^>]*?\bcolou?r\s*:(?!\s*\{)|<font\b[^>]*\bcolou?r\b)re"),
                QRegularExpression::CaseInsensitiveOption)},
        {"a colour written into text", QRegularExpression(QStringLiteral(R"(\bcss(?:Colou?r|Rgba)\s*\(|\.name\s*\(\s*QColor::Hex)"))},
    };
    // The kits themselves, and the notes editor's own palette of plain values.
    const QStringList kits = {QStringLiteral("App/design/"), QStringLiteral("App/settings/SettingsKit."),
        QStringLiteral("App/editor/NotesTextStorage."), QStringLiteral("App/menus/MenuItems.")};
    // Text formats made afresh at every change: the assistant's markdown is
    // laid out again at each, the notes editor takes the notes palette
    // (which its host sets anew at each) and makes its selection as it
    // paints, and a misspelling is underlined in the same red in both
    // schemes.
    const QMap<QString, QString> formatsMadeAfresh = {
        {QStringLiteral("App/chat/MarkdownView.cpp"), QStringLiteral("a text format's colour")},
        {QStringLiteral("App/editor/NotesNSTextView.cpp"), QStringLiteral("a text format's colour")},
        {QStringLiteral("App/editor/NotesSpellingMarks.cpp"), QStringLiteral("a text format's colour")},
    };
    std::string found;
    for (const auto& [where, text] : sources(QStringLiteral("App"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")})) {
        if (std::any_of(kits.begin(), kits.end(), [&](const QString& kit) { return where.startsWith(kit); }))
            continue;
        int line = 0;
        for (const QString& code : text.split(u'\n')) {
            ++line;
            if (code.trimmed().startsWith(QStringLiteral("//")))
                continue;
            QStringList seen;
            for (const Form& form : forms) {
                if (!form.pattern.match(code).hasMatch())
                    continue;
                if (formatsMadeAfresh.value(where) == QLatin1String(form.what))
                    continue;
                if (QLatin1String(form.what) == QLatin1String("a palette set by hand") && code.contains(QStringLiteral("notesStorage()")))
                    continue;
                seen << QString::fromLatin1(form.what);
            }
            if (sheet.match(code).hasMatch()) {
                const QRegularExpressionMatch plain = plainSheet.match(code);
                if (!plain.hasMatch() || colourWord.match(plain.captured(1)).hasMatch())
                    seen << QStringLiteral("a coloured style sheet");
            }
            if (!seen.isEmpty())
                found += QStringLiteral("%1:%2 (%3) %4\n").arg(where).arg(line).arg(seen.join(QStringLiteral(", ")), code.trimmed()).toStdString();
        }
    }
    EXPECT_EQ(found, "") << "colour these from roles through design::colourWidget, styleWidget, colourMenu, colourPopup, "
                            "followAppearance or MenuItems::setSymbol, or read the colour as it paints";
}

// Every menu the application builds is named where it is made, and for each
// name some view test clicks every item the menu offers: through
// `menuclicks::EveryItem`, or counting them itself and marking the menu with
// `menuclicks::named`. A menu added without such a test, or left unnamed,
// fails here. The menus still waiting for their test are listed; a listed
// menu that gains one must leave the list.
TEST(Architecture, EveryMenuHasATestThatClicksAllItsItems)
{
    const QSet<QString> awaitingTheirTest = {};
    const QRegularExpression made(QStringLiteral(R"(new\s+QMenu\s*\(|\bQMenu\s+\w+\s*\()"));
    // The variable the menu is made into: "menu = new QMenu(", "QMenu menu(",
    // "menu_(new QMenu(" in an initialiser list.
    const QRegularExpression into(
        QStringLiteral(R"((\w+)\s*=\s*new\s+QMenu\s*\(|\bQMenu\s+(\w+)\s*\(|(\w+)\s*\(\s*new\s+QMenu\s*\()"));
    std::string unnamed;
    QMap<QString, QString> menus;  // name → where it is made
    for (const auto& [where, text] : sources(QStringLiteral("App"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!made.match(lines[i]).hasMatch() || lines[i].trimmed().startsWith(QStringLiteral("//")))
                continue;
            const QRegularExpressionMatch variable = into.match(lines[i]);
            QString var;
            for (int group = 1; group <= 3 && var.isEmpty(); ++group)
                var = variable.captured(group);
            // The name is given to that menu on the next lines (in a
            // constructor's body when it is made in the initialiser list).
            QString name;
            if (!var.isEmpty()) {
                const QRegularExpression naming(QStringLiteral(R"re(\b%1(?:->|\.)setObjectName\(QStringLiteral\("(\w+)"\)\))re")
                        .arg(QRegularExpression::escape(var)));
                for (qsizetype j = i; j < std::min(lines.size(), i + 4) && name.isEmpty(); ++j)
                    name = naming.match(lines[j]).captured(1);
            }
            const QString site = QStringLiteral("%1:%2").arg(where).arg(i + 1);
            if (name.isEmpty())
                unnamed += site.toStdString() + "\n";
            else
                menus.insert(name, site);
        }
    }
    EXPECT_EQ(unnamed, "") << "name each menu with setObjectName where it is made";
    EXPECT_FALSE(menus.isEmpty());

    const QRegularExpression covered(QStringLiteral(
        R"re((?:EveryItem\s+\w+\s*[({]|menuclicks::named\([^;]*?,)\s*(?:QStringLiteral\()?"(\w+)")re"));
    QSet<QString> tested;
    for (const auto& [where, text] : sources(QStringLiteral("tests/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
        for (QRegularExpressionMatchIterator it = covered.globalMatch(text); it.hasNext();)
            tested.insert(it.next().captured(1));
    }
    std::string untested;
    std::string listedButTested;
    for (auto it = menus.cbegin(); it != menus.cend(); ++it) {
        if (!tested.contains(it.key()) && !awaitingTheirTest.contains(it.key()))
            untested += (it.key() + QStringLiteral(" (") + it.value() + QStringLiteral(")\n")).toStdString();
        if (tested.contains(it.key()) && awaitingTheirTest.contains(it.key()))
            listedButTested += it.key().toStdString() + "\n";
    }
    EXPECT_EQ(untested, "") << "menus whose items no test clicks";
    EXPECT_EQ(listedButTested, "") << "tested now: take them off the list";
    for (const QString& name : awaitingTheirTest)
        EXPECT_TRUE(menus.contains(name)) << name.toStdString() << " is no menu's name";
}

// The README's two commands, run one after the other on a fresh clone,
// build the tree once: neither gives the build folder a debug information
// setting of its own, so both take the one it has (the cache's default).
TEST(Architecture, TheTwoCommandsShareOneBuild)
{
    const QRegularExpression setting(QStringLiteral(R"(WENDRIL_DEBUG_INFO\s*=)"));
    for (const QString& script : {QStringLiteral("scripts/run.sh"), QStringLiteral("scripts/test.sh")}) {
        QFile file(sourceRoot + u'/' + script);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << script.toStdString();
        int line = 0;
        for (const QString& text : QString::fromUtf8(file.readAll()).split(u'\n')) {
            ++line;
            if (!text.trimmed().startsWith(u'#')) {
                EXPECT_FALSE(setting.match(text).hasMatch()) << script.toStdString() << ":" << line << " sets its own";
            }
        }
    }
    QFile cmake(sourceRoot + QStringLiteral("/CMakeLists.txt"));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly | QIODevice::Text));
    const QRegularExpressionMatch fallback =
        QRegularExpression(QStringLiteral(R"re(set\(WENDRIL_DEBUG_INFO "(\w+)" CACHE)re")).match(QString::fromUtf8(cmake.readAll()));
    ASSERT_TRUE(fallback.hasMatch());
    EXPECT_EQ(fallback.captured(1), "lines") << "line tables are all a backtrace needs, and compile faster";
}

}  // namespace
