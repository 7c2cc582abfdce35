/*
 * Lets a second process change a task in the same database file before or during the panel's save
 * pause, and checks what the panel then stores, shows and tells. Each test shows the panel, starts
 * the agent, and orders typing and outside call so that the edits either clash or do not. Clashing
 * notes are joined into one text, while a clashing title keeps the typed one and offers the other
 * in a toast.
 */
#include "app/detail/DetailFixture.h"

#include "database/DatabaseManager.h"
#include "detail/DetailTexts.h"
#include "sql/Database.h"
#include "writes/TaskFieldWrites.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace wendril::test {
namespace {

using namespace ::wendril::detail;
using design::test::spin;

// The command-line server on the panel's own database file: another program
// that changes the same task while the user types.
class OutsideAgent {
public:
    explicit OutsideAgent(const QString& databasePath)
    {
        // start() returns before the process runs, so tests assert started() before the first
        // call.
        server_.start(QStringLiteral(WENDRIL_MCP_BINARY), {QStringLiteral("--db-path"), databasePath});
    }
    ~OutsideAgent()
    {
        // The end of its input tells the server to finish; it is killed if it still runs after
        // five seconds.
        server_.closeWriteChannel();
        if (!server_.waitForFinished(5000))
            server_.kill();
    }
    bool started() { return server_.waitForStarted(5000); }

    // One tool call, answered before this returns. The wait blocks the event
    // loop, so no save pause of the panel can run out meanwhile.
    QJsonObject call(const QString& tool, const QJsonObject& arguments)
    {
        const QJsonObject request{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), ++lastId_},
            {QStringLiteral("method"), QStringLiteral("tools/call")},
            {QStringLiteral("params"), QJsonObject{{QStringLiteral("name"), tool}, {QStringLiteral("arguments"), arguments}}}};
        // Compact JSON holds no line breaks, so the newline ends the request: one message a line.
        server_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        // A reply may come in pieces, so this waits until a whole line is there. The 15 seconds
        // apply to each wait, and a timeout or an ended process gives an empty object, which
        // answeredWithoutError() rejects.
        while (!server_.canReadLine())
            if (!server_.waitForReadyRead(15000))
                return {};
        // The next line is taken as the answer, so calls are made one at a time.
        return QJsonDocument::fromJson(server_.readLine()).object();
    }

private:
    QProcess server_;
    int lastId_ = 0;
};

bool answeredWithoutError(const QJsonObject& reply)
{
    // A protocol error has no "result", and a failed tool sets "isError" inside it; a missing
    // "isError" reads as false.
    return reply.contains(QStringLiteral("result"))
        && !reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("isError")).toBool();
}

class DetailOutsideEditTest : public DetailFixture {};

TEST_F(DetailOutsideEditTest, NotesChangedElsewhereWithinTheSavePauseKeepBothTexts)
{
    insert(task("t", "Plan the offsite"));
    // Stored before the panel is shown, so 'Venue?' is the text the user's edit starts from.
    state->db().dbWriter().write(
        [](Database& db) { db.execute(QStringLiteral("UPDATE task SET description = 'Venue?' WHERE id = 't'")); });
    show("t");
    OutsideAgent agent(databasePath());
    ASSERT_TRUE(agent.started());

    QTest::mouseClick(panel->notesEditor()->viewport(), Qt::LeftButton, {}, QPoint(200, 8));
    // The click gives the notes the keyboard but may leave the caret anywhere; the typed words
    // must follow 'Venue?'.
    panel->notesEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->notesEditor(), " Lisbon");
    ASSERT_TRUE(panel->notesBuffer().isPausePending());
    const QJsonObject reply = agent.call(QStringLiteral("update_description"),
        {{QStringLiteral("task_id"), QStringLiteral("t")}, {QStringLiteral("description"), QStringLiteral("Venue: Porto, booked")}});
    ASSERT_TRUE(answeredWithoutError(reply)) << QJsonDocument(reply).toJson().toStdString();
    // Still pending after the call, so the save that follows is the one that meets the changed
    // row.
    ASSERT_TRUE(panel->notesBuffer().isPausePending()) << "the outside write came within the pause";

    // The typed "Venue? Lisbon", a blank line, the line that marks the clash, then the agent's
    // "Venue: Porto, booked".
    const QString both = QStringLiteral("Venue? Lisbon\n\n") + TaskWrites::notesChangedElsewhereLine
        + QStringLiteral("\nVenue: Porto, booked");
    ASSERT_TRUE(processEventsUntil([&] { return storedNotes("t") == both; }, 10000)) << storedNotes("t").toStdString();
    EXPECT_EQ(panel->notesEditor()->toPlainText(), both) << "the field shows both, the typed text first";
    EXPECT_FALSE(panel->notesBuffer().hasUnsavedEdit());
    ASSERT_FALSE(toasts().isEmpty()) << "the user is told both texts were kept";
    EXPECT_EQ(toasts().front(), DetailTexts::notesChangedElsewhere);

    // Typing on goes on from there and saves as usual.
    const int shown = int(toasts().size());
    panel->notesEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->notesEditor(), "!");
    // The joined text now counts as the stored one: adding "!" saves it ending in "booked!"
    // without joining again.
    ASSERT_TRUE(processEventsUntil([&] { return storedNotes("t").endsWith(QStringLiteral("booked!")); }, 10000));
    EXPECT_EQ(toasts().size(), shown) << "no clash is told for the user's own save";
}

TEST_F(DetailOutsideEditTest, ATitleChangedElsewhereWithinTheSavePauseIsToldAndCanBeTaken)
{
    insert(task("t", "Call the bank"));
    show("t");
    OutsideAgent agent(databasePath());
    ASSERT_TRUE(agent.started());

    typeInTitle(" today");
    ASSERT_TRUE(panel->titleBuffer().isPausePending());
    const QJsonObject reply = agent.call(QStringLiteral("update_title"),
        {{QStringLiteral("task_id"), QStringLiteral("t")}, {QStringLiteral("title"), QStringLiteral("Call the bank about the loan")}});
    ASSERT_TRUE(answeredWithoutError(reply)) << QJsonDocument(reply).toJson().toStdString();
    ASSERT_TRUE(panel->titleBuffer().isPausePending());

    // Unlike notes, titles are not joined: the typed one is stored, and the agent's survives in
    // the toast.
    ASSERT_TRUE(processEventsUntil([&] { return storedTitle("t") == "Call the bank today"; }, 10000));
    EXPECT_EQ(panel->titleField()->toPlainText(), "Call the bank today");
    ASSERT_FALSE(toasts().isEmpty());
    EXPECT_EQ(toasts().front(), DetailTexts::titleChangedElsewhere(QStringLiteral("Call the bank about the loan")));

    // The other program's title is one action away, and the field follows it.
    pressNewestToastAction();
    // Read without waiting, since the action writes before it returns; the field catches up later,
    // hence the wait below.
    EXPECT_EQ(storedTitle("t"), "Call the bank about the loan");
    ASSERT_TRUE(processEventsUntil([&] { return panel->titleField()->toPlainText() == "Call the bank about the loan"; }));
}

TEST_F(DetailOutsideEditTest, AnOutsideEditBeforeTheUserTypesIsTakenWithoutAClash)
{
    insert(task("t", "Water plants"));
    show("t");
    OutsideAgent agent(databasePath());
    ASSERT_TRUE(agent.started());
    ASSERT_TRUE(answeredWithoutError(agent.call(QStringLiteral("update_description"),
        {{QStringLiteral("task_id"), QStringLiteral("t")}, {QStringLiteral("description"), QStringLiteral("Ferns first")}})));
    // The field must show the agent's text before any key is pressed, or the typing would start
    // from the old notes and clash.
    ASSERT_TRUE(processEventsUntil([&] { return panel->notesEditor()->toPlainText() == "Ferns first"; }, 10000));

    QTest::mouseClick(panel->notesEditor()->viewport(), Qt::LeftButton, {}, QPoint(200, 8));
    panel->notesEditor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel->notesEditor(), ", then cacti");
    ASSERT_TRUE(processEventsUntil([&] { return storedNotes("t") == "Ferns first, then cacti"; }, 10000));
    // No toast at all: the edit began from "Ferns first", which was still what the database held
    // at the save.
    EXPECT_TRUE(toasts().isEmpty());
}

}  // namespace
}  // namespace wendril::test
