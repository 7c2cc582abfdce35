/*
 * Pins down how tool calls made during an assistant turn become one compact system message, and
 * how that message is used again later. Calls pass through a read/write filter, get an argument
 * text and a status, and are joined into a row under fixed budgets. Rows are then anchored to a
 * message, folded into the next user turn on replay, and archived with their anchor. Small
 * builders supply messages that share one session and, by default, one timestamp, so expected
 * replay order comes from list position. Lengths are counted in grapheme clusters, which is why
 * emoji and combining accents recur as test data.
 */
#include "assistant/ActionHistory.h"
#include "assistant/PromptBuilder.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

using namespace wendril;
namespace History = wendril::PemmoActionHistory;
using History::Call;

namespace {

// Counts characters as a reader sees them. The finder starts at position 0 and returns -1 once it
// is past the end, so one step is one cluster and empty text gives 0. The thumbs constant has
// size() 4 but counts as 1 here, which lets budget tests tell characters from code units.
int graphemes(const QString& text)
{
    int count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The result holds times × cluster.size() code units, so 60 thumbs are 240 units but 60
// characters. Zero or fewer repetitions give empty text.
QString repeated(const QString& cluster, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += cluster;
    return text;
}

// QJsonObject keeps its keys sorted, so the text follows key order and not the order in which a
// test inserted them.
QString json(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The text is wrapped in an array because a QJsonDocument holds only an object or an array at its
// top level; a bare 3 or true could not be parsed alone. Going through the parser also keeps the
// number type that real input would get, which a C++ literal might not.
QJsonValue parsedValue(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// A thumbs-up with a skin tone: one character, two surrogate pairs.
const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
// An "e" with a combining acute accent: one character, two code units.
const QString accented = QStringLiteral("e\u0301");

// Berlin is one hour ahead of UTC on this winter date, so 13:05 here appears as 14:05 in replayed
// user turns. A replay that forgot to convert the zone would therefore fail.
const QDateTime monday1305Utc(QDate(2026, 3, 2), QTime(13, 5), Qt::UTC);
const QTimeZone berlin("Europe/Berlin");

// The flags, parent and archive time keep their defaults; tests that need them set them
// afterwards.
AIMessage message(const QString& id, const QString& role, const QString& content, int minute = 0)
{
    AIMessage m;
    m.id = id;
    m.sessionId = "S1";
    m.role = role;
    m.content = content;
    m.timestamp = monday1305Utc.addSecs(60 * minute);
    return m;
}

AIMessage user(const QString& id, int minute = 0)
{
    return message(id, AIMessage::Role::user, "text " + id, minute);
}

AIMessage assistant(const QString& id)
{
    return message(id, AIMessage::Role::assistant, "reply " + id);
}

// Builds a stored row by hand, so replay and archive tests don't depend on rowContent. A parent of
// nullopt makes a row without an anchor, and an empty list leaves the prefix alone as content.
AIMessage row(const QString& id, const std::optional<QString>& parent, const QStringList& lines)
{
    AIMessage m = message(id, AIMessage::Role::system, (QStringList{History::rowPrefix} + lines).join('\n'));
    m.parentMessageId = parent;
    return m;
}

// Expected content of a user turn before any tool note. It takes the time text from the prompt
// builder, so tests using it check only how the parts are joined; the literal "[Sent Monday
// 14:05]" is pinned in ReplayPutsPreviousReplyToolsOnTheNextUserTurn.
QString sent(const AIMessage& m)
{
    return m.content + "\n\n" + PemmoPromptBuilder::userTurnTimestamp(m.timestamp, berlin);
}

QStringList roles(const QList<History::ApiMessage>& messages)
{
    QStringList result;
    for (const auto& m : messages)
        result.append(m.role);
    return result;
}

}  // namespace

TEST(ActionHistory, OnlyCallsThatMayChangeSomethingAreRecorded)
{
    // Names starting with a reading verb are skipped whatever their case, as Fetch_Page and
    // GET_weather show. The verb must be the leading word: web_lister contains "list" and is still
    // recorded. A name that matches nothing, even an empty one, counts as a possible change.
    const std::vector<std::pair<QString, bool>> cases{{"list_tasks", false}, {"get_task", false},
        {"invoke_skill", false}, {"search_knowledge", false}, {"Fetch_Page", false}, {"find_things", false},
        {"read_notes", false}, {"GET_weather", false}, {"complete_task", true}, {"delete_task", true},
        {"create_issue", true}, {"web_lister", true}, {"", true}};
    for (const auto& [name, recorded] : cases)
        EXPECT_EQ(History::isRecorded(name), recorded) << name.toStdString();

    // With nothing to record, both functions return an empty optional and not a row holding just
    // the prefix.
    const QList<Call> reads{{"list_tasks", "{}", "{}"}, {"get_task", R"({"task_id":"T1"})", "{}"},
        {"fetch_issue", "{}", "{}"}};
    EXPECT_FALSE(History::rowContent(reads));
    EXPECT_FALSE(History::actionRow(reads, assistant("B"), monday1305Utc));
    EXPECT_FALSE(History::rowContent({}));

    // The write sits between reads, so the single expected line shows that filtering works per
    // call and not per list.
    QList<Call> withWrite = reads;
    withWrite.insert(1, Call{"complete_task", R"({"task_id":"T1"})", R"({"success":true})"});
    EXPECT_EQ(History::rowContent(withWrite), "[Pemmo actions]\ncomplete_task(task_id: \"T1\") \u2192 ok");
}

// Covers the order of the checks. A non-null error wins over success, so an error object with
// success false prints the error. Without one, only a boolean false means failed; the number 0
// does not. A results array is judged by its entries with a non-null error: in the five-entry case
// the first and third count, the null one doesn't, giving 2 of 5. Anything that isn't a JSON
// object reads as ok.
TEST(ActionHistory, StatusOfResultTexts)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"not json", "ok"},
        {"", "ok"},
        {"[1,2]", "ok"},
        {R"({"success":true,"changed":["title"]})", "ok"},
        {R"({"success":false,"error":null})", "failed"},
        {R"({"success":0})", "ok"},
        {R"({"error":"Task  not\nfound.\u2028Try again","code":"not_found"})", "error: Task not found. Try again"},
        {R"({"error":{"why":"x"},"success":false})", "error: {why: \"x\"}"},
        {R"({"error":42})", "error: 42"},
        {R"({"results":[{"id":"a"},{"id":"b","error":"boom"}]})", "1 of 2 failed"},
        {R"({"results":[{"error":"x"},{"error":null},{"error":"y"},{},{}]})", "2 of 5 failed"},
        {R"({"results":[{"error":null}]})", "ok"},
        {R"({"results":[{"error":"x"},3]})", "ok"},  // not an array of objects
        {R"({"results":[]})", "ok"},
    };
    for (const auto& [result, expected] : cases)
        EXPECT_EQ(History::status(result), expected) << result.toStdString();
}

// The limit includes the ellipsis: 100 characters stay whole, while 101 become 99 plus "…". The
// accented "e" takes two code units, so a cut by units would already shorten the first case.
TEST(ActionHistory, LongErrorIsCutToHundredCharacters)
{
    const QString error99 = repeated(accented, 99);
    EXPECT_EQ(History::status(json({{"error", repeated(accented, 100)}})), "error: " + repeated(accented, 100));
    EXPECT_EQ(History::status(json({{"error", repeated(accented, 101)}})), "error: " + error99 + "\u2026");
}

TEST(ActionHistory, ArgumentsPutIdKeysFirstAndHideConfirmation)
{
    // Keys that are "id" or end in an id suffix come first, then the rest, both groups in
    // code-unit order; that puts Zeta before alpha. The key "idea" merely begins with those
    // letters and stays in the second group. The confirmation flag is dropped entirely.
    const QJsonObject arguments{{"confirmation_received", true}, {"task_id", "T1"}, {"reason", "dup"},
        {"alpha", 1}, {"id", "X"}, {"project_ids", QJsonArray{"p1"}}, {"idea", "no id key"}, {"Zeta", false}};
    EXPECT_EQ(History::renderedArguments(arguments),
        "id: \"X\", project_ids: [\"p1\"], task_id: \"T1\", Zeta: false, alpha: 1, idea: \"no id key\", "
        "reason: \"dup\"");

    const Call call{"delete_task", R"({"task_id":"T1","confirmation_received":true})", R"({"success":true})"};
    EXPECT_EQ(History::line(call), "delete_task(task_id: \"T1\") \u2192 ok");
    // Input that is empty, not an object or malformed still gives a line with empty parentheses,
    // so a recorded call never vanishes because its arguments can't be read.
    EXPECT_EQ(History::line({"delete_task", "", "{}"}), "delete_task() \u2192 ok");
    EXPECT_EQ(History::line({"delete_task", "[1]", "{}"}), "delete_task() \u2192 ok");
    EXPECT_EQ(History::line({"delete_task", "{oops", "{}"}), "delete_task() \u2192 ok");
}

TEST(ActionHistory, TextValuesAreCutAtSixtyCharactersNotCodeUnits)
{
    // The clusters take 4, 2, 4 and 1 code units; the third is a flag made of two regional
    // indicators. All must be cut at the same character count, and none may be split in the
    // middle.
    for (const QString& cluster : {thumbs, accented, QStringLiteral("\U0001F1EB\U0001F1F7"), QStringLiteral("a")}) {
        const QString sixty = repeated(cluster, 60);
        EXPECT_EQ(History::renderedValue(sixty), '"' + sixty + '"');
        EXPECT_EQ(History::renderedValue(sixty + cluster), '"' + repeated(cluster, 59) + "\u2026\"");
    }
    // Collapsed first, then quotes escaped, so the escape never counts against the limit.
    EXPECT_EQ(History::renderedValue(QString("  say \"hi\"\n\n\tnow ")), R"("say \"hi\" now")");
    // The 61 quotes are cut to 59 plus "…" first and only then escaped, so the output has 118
    // units of backslash and quote. Escaping first would keep about half as many quotes.
    EXPECT_EQ(History::renderedValue(repeated("\"", 61)), '"' + repeated("\\\"", 59) + "\u2026\"");
}

TEST(ActionHistory, ValuesByKindAndDepth)
{
    // Whole numbers print without a fraction. 9007199254740993 is 2^53 + 1, which a double can't
    // hold, so it passes only if integers stay 64-bit; 1e20 exceeds that range and prints as a
    // double. Arrays show five items and then the count of the rest. Two levels of nesting are
    // opened, and a filled container below them shrinks to its size or "{…}".
    const std::vector<std::pair<const char*, QString>> cases{
        {"true", "true"},
        {"null", "null"},
        {"3", "3"},
        {"3.0", "3"},
        {"-2", "-2"},
        {"0.1", "0.1"},
        {"-1.5", "-1.5"},
        {"9007199254740993", "9007199254740993"},
        {"1e20", "1e+20"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"[1,2,3,4,5,6,7]", "[1, 2, 3, 4, 5, +2 more]"},
        {"[1,2,3,4,5]", "[1, 2, 3, 4, 5]"},
        {"[[1,[2,3]],{\"a\":{\"b\":1}}]", "[[1, [2 items]], {a: {…}}]"},
        {R"({"a":{"b":{"c":[1],"d":{"e":1},"f":"x"}}})", "{a: {b: {…}}}"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(History::renderedValue(parsedValue(text)), expected) << text;

    // An array or object inside an object inside the arguments shows only its size.
    const auto arguments = QJsonDocument::fromJson(R"({"a":{"b":{"c":[1],"d":{"e":1},"f":"x"}},"g":[1,2,3,4,5,6,7]})")
                               .object();
    // The depth is counted per argument value, so "b" is opened here, while in the last case above
    // the outer object had already used one of the two levels.
    EXPECT_EQ(History::renderedArguments(arguments), "a: {b: {c: [1 items], d: {…}, f: \"x\"}}, g: [1, 2, 3, 4, 5, +2 more]");
}

TEST(ActionHistory, LineFitsTheBudgetInCharacters)
{
    // Arguments far longer than any budget, written in multi-unit characters.
    QJsonObject arguments;
    // Forty characters stay below the 60-character limit for a value, so only the line budget can
    // shorten these. Ten arguments of 50 characters with nine separators make 518, far above the
    // 220 available.
    for (int i = 0; i < 10; ++i)
        arguments.insert(QString("note_%1").arg(i), repeated(thumbs, 40));
    const QString input = json(arguments);
    const QString full = History::renderedArguments(arguments);

    // 240 - "complete_task(" (14) - ") → ok" (6) = 220 characters of arguments.
    const QString line = History::line({"complete_task", input, "{}"});
    EXPECT_EQ(graphemes(line), 240);
    EXPECT_TRUE(line.startsWith("complete_task(note_0: \"" + thumbs));
    EXPECT_TRUE(line.endsWith("\u2026) \u2192 ok"));
    // The 14 skips "complete_task(" and the 7 drops "…) → ok", so what remains must be an
    // unchanged start of the full argument text. Slicing by code units works because both ends
    // consist of single-unit characters.
    EXPECT_TRUE(full.startsWith(line.mid(14, line.size() - 14 - 7)));

    // A longer status shrinks the budget too.
    const QString failed = History::line({"complete_task", input, R"({"success":false})"});
    // The ending ") → failed" takes 10 characters, leaving 216 for arguments, and the total stays
    // at 240.
    EXPECT_EQ(graphemes(failed), 240);

    // A very long name leaves the floor of 20: 19 characters and "…".
    const QString name = repeated(accented, 300);
    // The floor outranks the line budget: 300 + 1 + 20 + 6 gives 327 characters. The kept 19 are
    // the 8 of title: " and eleven letters.
    EXPECT_EQ(History::line({name, json({{"title", repeated("a", 50)}}), "{}"}),
        name + "(title: \"" + repeated("a", 11) + "\u2026) \u2192 ok");

    // Arguments that fit are kept whole.
    EXPECT_EQ(History::line({"x", R"({"a":1})", "{}"}), "x(a: 1) \u2192 ok");
}

// The count at the end covers recorded calls only: 200 writes minus 16 listed leaves 184, though
// 400 calls went in.
TEST(ActionHistory, RowStopsAtItsBudgetWithTheCountOfLinesLeftOut)
{
    QJsonObject arguments;
    for (int i = 0; i < 10; ++i)
        arguments.insert(QString("note_%1").arg(i), repeated(thumbs, 40));
    QList<Call> calls;
    for (int i = 0; i < 200; ++i) {
        calls.append({"complete_task", json(arguments), "{}"});
        calls.append({"list_tasks", "{}", "{}"});  // unrecorded: neither listed nor counted
    }
    const QString content = *History::rowContent(calls);
    const QStringList lines = content.split('\n');

    // Each line is 240 characters (many more code units): 15 + 16 × 241 = 3871 fits, a 17th would not.
    ASSERT_EQ(lines.size(), 1 + 16 + 1);
    EXPECT_EQ(lines.first(), History::rowPrefix);
    EXPECT_EQ(lines[1], History::line(calls[0]));
    EXPECT_EQ(lines.last(), "+184 more calls not listed");
    // The prefix takes 15 characters, and each listed line adds its 240 plus the newline before
    // it.
    EXPECT_EQ(graphemes(lines.mid(0, 17).join('\n')), 15 + 16 * 241);
}

TEST(ActionHistory, RowKeepsALineThatEndsExactlyAtTheBudgetAndNotOneCharacterPast)
{
    // Each value is cut to 60 characters, so the four arguments come to 278, more than the 220
    // allowed. The 16 lines are thus exactly 240 long and bring the row to 3871.
    QJsonObject arguments{{"note", repeated("a", 300)}, {"more", repeated("b", 300)}, {"rest", repeated("c", 300)},
        {"tail", repeated("d", 300)}};
    QList<Call> calls;
    for (int i = 0; i < 16; ++i)
        calls.append({"complete_task", json(arguments), "{}"});
    // 3871 + 1 + 88 = 3960: a line of 81 + "(" + ") → ok" = 88 characters still fits.
    QList<Call> exact = calls;
    exact.append({repeated(accented, 81), "{}", "{}"});
    exact.append({"b", "{}", "{}"});
    const QStringList lines = History::rowContent(exact)->split('\n');
    ASSERT_EQ(lines.size(), 1 + 17 + 1);
    EXPECT_EQ(lines[17], repeated(accented, 81) + "() \u2192 ok");
    EXPECT_EQ(lines.last(), "+1 more calls not listed");

    // One character more makes 3961: that line and the next are left out.
    QList<Call> over = calls;
    over.append({repeated(accented, 82), "{}", "{}"});
    // This 8-character line would fit by itself (3871 + 1 + 8 = 3880), yet it is left out too.
    // Listing stops at the first line that doesn't fit, so a row is always an unbroken run from
    // the start of the turn.
    over.append({"b", "{}", "{}"});
    const QStringList overLines = History::rowContent(over)->split('\n');
    ASSERT_EQ(overLines.size(), 1 + 16 + 1);
    EXPECT_EQ(overLines.last(), "+2 more calls not listed");
}

// The row's time is the later of `now` and one second after the anchor, so sorting by time can't
// put a row before the message it belongs to.
TEST(ActionHistory, ActionRowIsAnchoredAndSortsAfterItsAnchor)
{
    const QList<Call> calls{{"complete_task", R"({"task_id":"T1"})", "{}"}};
    AIMessage anchor = assistant("B");
    // Both flags are set on the anchor to show that the row doesn't inherit them: only the session
    // and the anchor's id carry over.
    anchor.isSynced = true;
    anchor.isPartial = true;

    // Anchor a minute in the past: the row is recorded at `now`.
    anchor.timestamp = monday1305Utc.addSecs(-60);
    // The last argument supplies the id, which makes it predictable here; the calls further down
    // omit it and get a generated one.
    const auto row = History::actionRow(calls, anchor, monday1305Utc, [] { return QString("ROW-1"); });
    ASSERT_TRUE(row);
    EXPECT_EQ(row->id, "ROW-1");
    EXPECT_EQ(row->sessionId, "S1");
    EXPECT_EQ(row->role, "system");
    EXPECT_EQ(row->content, *History::rowContent(calls));
    EXPECT_EQ(row->timestamp, monday1305Utc);
    EXPECT_FALSE(row->isPartial);
    EXPECT_FALSE(row->isSynced);
    EXPECT_EQ(row->parentMessageId, "B");
    EXPECT_FALSE(row->archivedAt);
    EXPECT_TRUE(History::isActionRow(*row));

    // Anchor in the future: one second after it.
    anchor.timestamp = monday1305Utc.addSecs(30);
    EXPECT_EQ(History::actionRow(calls, anchor, monday1305Utc)->timestamp, monday1305Utc.addSecs(31));
    // Exactly one second before now: the same moment either way.
    anchor.timestamp = monday1305Utc.addSecs(-1);
    EXPECT_EQ(History::actionRow(calls, anchor, monday1305Utc)->timestamp, monday1305Utc);
    // An anchor without a valid time never gives a row without one.
    anchor.timestamp = QDateTime();
    EXPECT_EQ(History::actionRow(calls, anchor, monday1305Utc)->timestamp, monday1305Utc);

    // Generated ids are upper-case UUIDs without braces, and two calls with equal input still get
    // different ones.
    const QString id = History::actionRow(calls, anchor, monday1305Utc)->id;
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(id)
                    .hasMatch())
        << id.toStdString();
    EXPECT_NE(id, History::actionRow(calls, anchor, monday1305Utc)->id);
}

TEST(ActionHistory, IsActionRowNeedsSystemRoleAndPrefix)
{
    // The prefix alone is enough, with no lines after it, but it must stand at the very start: one
    // leading space disqualifies the text. The role matters as well, so an assistant quoting the
    // prefix isn't mistaken for a row.
    EXPECT_TRUE(History::isActionRow(message("R", "system", "[Pemmo actions]")));
    EXPECT_FALSE(History::isActionRow(message("R", "assistant", "[Pemmo actions]\nx() → ok")));
    EXPECT_FALSE(History::isActionRow(message("R", "system", " [Pemmo actions]")));
    EXPECT_FALSE(History::isActionRow(message("R", "system", "Start the morning planning")));
}

TEST(ActionHistory, ReplayPutsPreviousReplyToolsOnTheNextUserTurn)
{
    // Four messages go in and three come out, because a row is never sent as a message of its own;
    // its lines are joined with "; " inside the next user turn.
    const QList<AIMessage> messages{user("A"), assistant("B"),
        row("R", "B", {"complete_task(task_id: \"T1\") → ok", "move_task(task_id: \"T2\") → failed"}), user("C")};
    const auto replay = History::apiMessages(messages, 50, berlin);

    ASSERT_EQ(replay.size(), 3);
    EXPECT_EQ(replay[0], (History::ApiMessage{"user", "text A\n\n[Sent Monday 14:05]"}));
    EXPECT_EQ(replay[1], (History::ApiMessage{"assistant", "reply B"}));
    EXPECT_EQ(replay[2].role, "user");
    EXPECT_EQ(replay[2].content,
        "text C\n\n[Sent Monday 14:05]\n\n[Tools you already ran in your previous reply: complete_task(task_id: "
        "\"T1\") → ok; move_task(task_id: \"T2\") → failed]");

    // Only role and content reach the wire. The keys come back sorted, hence content first.
    const QJsonObject serialised = replay[2].toJson();
    EXPECT_EQ(serialised.keys(), (QStringList{"content", "role"}));
    EXPECT_EQ(serialised.value("role").toString(), "user");
}

TEST(ActionHistory, ReplayNotesByCase)
{
    // Partial and archived at once, this reply must still be replayed, so apiMessages filters on
    // neither.
    AIMessage partial = assistant("B");
    partial.isPartial = true;
    partial.archivedAt = monday1305Utc;
    AIMessage ritual = message("S", "system", "Start the morning planning");

    // A cancelled turn: the lines ride on the user message that asked for them.
    auto replay = History::apiMessages({user("A"), row("R", "A", {"x() → ok"})}, 50, berlin);
    ASSERT_EQ(replay.size(), 1);
    EXPECT_EQ(replay[0].content, sent(user("A")) + "\n\n[" + History::cutOffReplyLabel + ": x() → ok]");

    // The last reply's own lines wait for the next user turn.
    replay = History::apiMessages({user("A"), assistant("B"), row("R", "B", {"x() → ok"})}, 50, berlin);
    // The note must not be attached to the reply itself: with no later user turn it appears
    // nowhere.
    ASSERT_EQ(replay.size(), 2);
    EXPECT_EQ(replay[1], (History::ApiMessage{"assistant", "reply B"}));

    // A kept partial reply is replayed like a finished one.
    replay = History::apiMessages({user("A"), partial, row("R", "B", {"x() → ok"}), user("C")}, 50, berlin);
    ASSERT_EQ(replay.size(), 3);
    EXPECT_EQ(replay[1], (History::ApiMessage{"assistant", "reply B"}));
    EXPECT_EQ(replay[2].content, sent(user("C")) + "\n\n[" + History::previousReplyLabel + ": x() → ok]");

    // A row without parent belongs to the latest message that is not a system message.
    replay = History::apiMessages(
        {user("A"), assistant("B"), ritual, row("R", std::nullopt, {"x() → ok"}), user("C")}, 50, berlin);
    EXPECT_EQ(roles(replay), (QStringList{"user", "assistant", "user"}));
    EXPECT_EQ(replay[2].content, sent(user("C")) + "\n\n[" + History::previousReplyLabel + ": x() → ok]");

    // ... and is dropped when there is none.
    replay = History::apiMessages({ritual, row("R", std::nullopt, {"x() → ok"}), user("A")}, 50, berlin);
    ASSERT_EQ(replay.size(), 1);
    EXPECT_EQ(replay[0].content, sent(user("A")));

    // Several rows on one anchor, in message order, and both notes on one user turn.
    replay = History::apiMessages({user("A"), assistant("B"), row("R1", "B", {"one() → ok"}),
                                      row("R2", "B", {"two() → ok", "three() → ok"}), user("C"),
                                      row("R3", "C", {"four() → ok"})},
        50, berlin);
    ASSERT_EQ(replay.size(), 3);
    // The previous reply's note comes before the cut-off one, and lines from R1 and R2 merge into
    // one note.
    EXPECT_EQ(replay[2].content, sent(user("C")) + "\n\n[" + History::previousReplyLabel +
                                     ": one() → ok; two() → ok; three() → ok]\n\n[" + History::cutOffReplyLabel +
                                     ": four() → ok]");

    // A row with only its prefix (or blank lines) adds no note.
    AIMessage blank = row("R", "B", {});
    blank.content = History::rowPrefix + "\n\n";
    replay = History::apiMessages({user("A"), assistant("B"), blank, user("C")}, 50, berlin);
    EXPECT_EQ(replay[2].content, sent(user("C")));
}

TEST(ActionHistory, ReplayWindowCountsSystemMessagesButNotRows)
{
    const AIMessage ritual = message("S", "system", "Start the morning planning");
    // Without the two rows six messages remain: A, B, S, C, D and E. The window is taken from the
    // end of these.
    const QList<AIMessage> messages{user("A"), assistant("B"), row("RB", "B", {"b() → ok"}), ritual, user("C"),
        assistant("D"), row("RD", "D", {"d() → ok"}), user("E")};

    // Window 4: [S, C, D, E]; the ritual trigger fills a place but is not sent,
    // and B, outside the window, brings no note to C.
    auto replay = History::apiMessages(messages, 4, berlin);
    EXPECT_EQ(roles(replay), (QStringList{"user", "assistant", "user"}));
    EXPECT_EQ(replay[0].content, sent(user("C")));
    EXPECT_EQ(replay[2].content, sent(user("E")) + "\n\n[" + History::previousReplyLabel + ": d() → ok]");

    replay = History::apiMessages(messages, 50, berlin);
    EXPECT_EQ(replay.size(), 5);
    // The note from B reaches C although the ritual stands between them.
    EXPECT_EQ(replay[2].content, sent(user("C")) + "\n\n[" + History::previousReplyLabel + ": b() → ok]");

    // A window of zero or less gives an empty replay, not an unlimited one.
    EXPECT_TRUE(History::apiMessages(messages, 0, berlin).isEmpty());
    EXPECT_TRUE(History::apiMessages(messages, -3, berlin).isEmpty());
    EXPECT_TRUE(History::apiMessages({}, 50, berlin).isEmpty());
}

TEST(ActionHistory, ArchivesAllButTheRecentMessagesAndTheirRows)
{
    // The number is how many of the latest messages to keep, rows not counted. Keeping 2 spares C
    // and D, and RD stays with D; RB goes with B. Ids come back in message order, and a negative
    // number acts like 0.
    const QList<AIMessage> messages{user("A"), assistant("B"), row("RB", "B", {"b() → ok"}), user("C"),
        assistant("D"), row("RD", "D", {"d() → ok"})};
    EXPECT_EQ(History::idsToArchive(messages, 2), (QStringList{"A", "B", "RB"}));
    EXPECT_EQ(History::idsToArchive(messages, 0), (QStringList{"A", "B", "RB", "C", "D", "RD"}));
    EXPECT_EQ(History::idsToArchive(messages, -1), (QStringList{"A", "B", "RB", "C", "D", "RD"}));
    EXPECT_TRUE(History::idsToArchive(messages, 10).isEmpty());
    EXPECT_TRUE(History::idsToArchive({}, 2).isEmpty());

    // Rows without parent follow the latest non-system message; one with no anchor at all is archived.
    const AIMessage ritual = message("S", "system", "Start the morning planning");
    const AIMessage laterRitual = message("S2", "system", "Start the evening review");
    // Ritual messages do count: keeping 2 spares A and S2. R1 has no parent and follows A, since
    // S2 is a system message, so it stays. R0 has nothing before it to follow and is archived.
    const QList<AIMessage> loose{row("R0", std::nullopt, {"a() → ok"}), ritual, user("A"), laterRitual,
        row("R1", std::nullopt, {"a() → ok"})};
    EXPECT_EQ(History::idsToArchive(loose, 2), (QStringList{"R0", "S"}));
}

TEST(ActionHistory, RitualTriggerIsTheNewestSystemMessageThatIsNotARow)
{
    // The row is also a system message and comes last, so picking the newest by role alone would
    // return tool lines as the trigger.
    EXPECT_EQ(History::ritualTrigger({message("S1", "system", "Start the morning planning"), user("A"),
                  message("S2", "system", "Start the evening review"), assistant("B"), row("R", "B", {"x() → ok"})}),
        "Start the evening review");
    EXPECT_EQ(History::ritualTrigger({user("A"), assistant("B")}), "");
    EXPECT_EQ(History::ritualTrigger({user("A"), row("R", "A", {"x() → ok"})}), "");
}

TEST(ActionHistory, CollapsingSplitsAtEveryWhiteSpaceAndLineBreak)
{
    // Checks the Qt behaviour the next expectations rest on: these less common breaks must count
    // as white space.
    for (const char16_t breakChar : {u'\u0085', u'\u2028', u'\u2029', u'\u000B', u'\u000C'})
        EXPECT_TRUE(QChar(breakChar).isSpace()) << int(breakChar);

    // Runs such as CR LF shrink to one space, no-break and ideographic spaces are included, and
    // both ends are trimmed. This keeps a text value from breaking a row's one-line-per-call
    // layout.
    EXPECT_EQ(History::detail::collapsed(QString::fromUtf16(
                  u"  a\u0085b\u2028c\u2029d\te\r\nf\u000Bg\u000Ch\u00A0i\u3000j  ")),
        "a b c d e f g h i j");
    EXPECT_EQ(History::detail::collapsed(" \n\t "), "");
    EXPECT_EQ(History::detail::collapsed(thumbs + "  " + accented), thumbs + " " + accented);
}

TEST(ActionHistory, ParseAcceptsOnlyJsonObjects)
{
    // Valid JSON that isn't an object is refused just like broken text, so callers have a single
    // empty case to handle.
    for (const QString& text : {QString(), QString("not json"), QString("[1]"), QString("\"x\""), QString("{")})
        EXPECT_FALSE(History::detail::parse(text)) << text.toStdString();
    EXPECT_EQ(History::detail::parse(R"({"a":"é"})"), (QJsonObject{{"a", "é"}}));
}
