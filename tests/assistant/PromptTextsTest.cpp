/*
 * Pins the wording of the assistant's prompt blocks, so that an edit which drops or rewords a
 * quoted sentence fails a test. Most blocks are checked by pairing a text with the sentences it
 * must contain and handing the pair to one shared helper, which looks for them in any position and
 * ignores surrounding text. The tool list is checked more strictly: it is split into lines, cut
 * down to headings and signatures, and compared as an ordered whole. The tests share no mutable
 * state and can run in any order.
 */
#include "assistant/PromptTexts.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace wendril {
namespace {

namespace Texts = PemmoPromptTexts;

// The sentences each fixed block quotes, which the model must read word for
// word (where a block wraps its lines is free; a quoted sentence never breaks).
struct Block {
    // Used only in the failure message, where it tells which entry of a table was being checked.
    const char* name;
    // A reference, not a copy, so the string bound here must outlive the Block. In the tables
    // below that means until the checking loop has finished, well after the initializer that built
    // the entry.
    const QString& text;
    // UTF-8 literals. Neighbouring literals with no comma between them join into one sentence, so
    // a long quote can span source lines; a comma lost between two entries would merge them into a
    // sentence the text doesn't hold.
    std::vector<const char*> sentences;
};

// Matching is case-sensitive and exact, including spaces and punctuation, but it checks neither
// the order of the sentences nor how often they occur. A Block with an empty list passes without
// checking anything.
void expectEverySentence(const Block& block)
{
    for (const char* sentence : block.sentences)
        EXPECT_TRUE(block.text.contains(QString::fromUtf8(sentence))) << block.name << ": " << sentence;
}

// Besides the sentences, this test fixes the outer edges of the block, which a plain containment
// check can't do.
TEST(PromptTexts, TheIdentityHoldsItsPrinciplesWordForWord)
{
    const QString& identity = Texts::identity();
    // The newline is part of the match, so the tag must stand alone on the first line with nothing
    // before it.
    EXPECT_TRUE(identity.startsWith(QStringLiteral("<identity>\n")));
    // The text must stop right at the closing tag; even one trailing newline fails here.
    EXPECT_TRUE(identity.endsWith(QStringLiteral("\n</identity>")));
    // Angle-bracket pieces such as <today> and <N> are matched literally, as part of the prompt's
    // wording. The ban on dashes quoted here concerns the assistant's replies; other blocks in
    // these tests do contain em dashes.
    expectEverySentence({"identity", identity,
        {"You are Pemmo, the daily planning assistant in Wendril", "Core principles:",
            "Big 3: Each day has exactly 3 most-important tasks.", "so 3 is the hard ceiling.",
            "Pillars: Life areas (Work, Health, Personal, etc.) with percentage-based balance targets. Healthy weeks "
            "spread effort across pillars.",
            "Capture first, organize later: Tasks land in Inbox, get triaged during rituals.",
            "AI extends, never replaces: Help the user plan; they make all final decisions.",
            "WOOP when commitment is made: Surface the likely obstacle, then build an if/then plan.",
            "Cleanup: <today> (<N> let go)", "Deferred to Someday",
            "only tell the user something happened (created, updated, completed, scheduled, deadline set, moved, "
            "canceled) after you actually called the matching tool AND it returned success",
            "never guess an id, never fake completion.",
            "Task ids are internal plumbing: pass them in tool calls, never show them to the user.",
            "Tools you already ran in your previous reply",
            "Your reply to this message was cut off. Tools you already ran for it", "\u2192 ok",
            "warm, direct, action-oriented, like a trusted coach who respects the user's time.",
            "Format: Short responses. No filler. One question at a time. Bullet points for task lists.",
            "Never write an em dash or an en dash in a reply.", "Never ask two questions in the same message.",
            "Never invent or assume the user's name"}});
}

TEST(PromptTexts, SessionsAndTimesOfDaySayWhatTheyQuote)
{
    // The reference member leaves Block copyable but not assignable. Building the vector from a
    // braced list needs only copies, while sorting or reassigning its elements would not compile.
    const std::vector<Block> blocks = {
        {"morning session", Texts::morningSession(),
            {"<session>", "Session type: Morning planning ritual.", "Do not re-introduce yourself", "</session>"}},
        {"evening session", Texts::eveningSession(),
            {"Session type: Evening review ritual.",
                "The user is closing their day. Be warm but efficient \u2014 they're tired."}},
        {"task session", Texts::taskSession(),
            {"Session type: Task session.", "Let's finish this one first",
                "Do NOT call list_tasks to show other tasks."}},
        {"conversation", Texts::conversationSession(),
            {"Session type: General conversation.", "Don't force the conversation toward a ritual."}},
        {"late morning", Texts::lateMorning(), {"Good morning"}},
        {"afternoon", Texts::afternoon(),
            {"Let's plan what's left of today",
                "Keep the same 8-step flow but adjust the energy gate framing accordingly."}},
        {"past midnight", Texts::pastMidnight(),
            {"The calendar day has already rolled over, but this close is for yesterday's work."}},
        {"late evening", Texts::lateEvening(), {"Keep each step to 1-2 sentences max."}},
    };
    for (const Block& block : blocks)
        expectEverySentence(block);
}

TEST(PromptTexts, TheRitualsAskTheirQuestionsWordForWord)
{
    // The morning flow is checked in separate pieces: its opening tag is expected in the opening
    // block and its closing tag in the closing block, whereas the evening block must hold both.
    // Square-bracket pieces such as [obstacle] are literal text. A quote may stop mid-sentence, as
    // the one ending in "do NOT" does, and what follows it is then not checked.
    const std::vector<Block> blocks = {
        {"morning methodology", Texts::morningMethodologyOpening(),
            {"<methodology>",
                "IMPORTANT: For ALL steps below, work from the data in the <context> block \u2014 do NOT",
                "Morning planning flow (follow this order when triggered):",
                "Good morning. [active tasks] active tasks \u00B7 [completion avg]/day avg \u00B7 [free hours]h free "
                "today",
                "unresolved days: N", "Commit or release?", "What's going on inside right now?",
                "Where do you feel this in your body?", "Small Win", "Talk it out",
                "Go. No guilt. Set a 15-minute timer if you want a boundary.",
                "What are you afraid will happen if you do the work?", "Which fear is real right now?",
                "OK. Small win or rest?", "How's your energy right now?",
                "High (Stretch): suggest up to 5 Big 3 candidates, user picks 3. Tackle complex work.",
                "Medium (Normal): suggest 3 Big 3 + up to 6 Other. Balanced difficulty.",
                "No plan today. Rest is the plan.",
                "After the user states their energy level, immediately call log_energy(level) with their choice "
                "before proceeding to STEP 5.",
                "Today's current plan", "Dated for today, not yet in the plan",
                "STEP 6 \u2014 Other Suggestions: Present up to 6 additional tasks.", "Saying No To",
                "Suggest 2-3 tasks NOT to do today based on energy and goals.",
                "What's most likely to pull you off track today?", "If [obstacle], then I will [response]?"}},
        {"wrap-up step", Texts::wrapUpTimeStep(),
            {"STEP 9b \u2014 Wrap-up Time (first time only): Ask \"When do you usually wind down for the day? I'll "
             "time the wrap-up reminder then.\"",
                "When they give a time, call set_wrap_up_time(hour) with the 24-hour value (12-23). If they decline "
                "or aren't sure, move on without pushing \u2014 this question is never asked again either way."}},
        {"morning closing", Texts::morningMethodologyClosing(),
            {"mark_ritual_complete(ritual: \"morning_planning\")", "Design principles for this ritual:",
                "Emotion-first, tasks-second. Never skip the check-in.",
                "Curious awareness, not hard pushback. If the user resists, get curious, don't push harder.",
                "You're becoming someone who",
                "Satisficing over maximizing: a good-enough plan executed beats a perfect plan abandoned.",
                "</methodology>"}},
        {"brief", Texts::brief(), {"brief:", "Your brief suggests X, Y, Z. Want to commit those?"}},
        {"evening methodology", Texts::eveningMethodology(),
            {"<methodology>",
                "IMPORTANT: For ALL steps below, work from the data in the <context> block \u2014 do NOT",
                "Evening review flow (follow this order when triggered):", "How was your day?",
                "Completed X of Y tasks.", "STEP 2 \u2014 Big 3 Review: Show each Big 3 task with completion status.",
                "STEP 4 \u2014 Evening Tasks: If any Evening-pinned tasks are incomplete, review them with the same "
                "three options.",
                "Anything else you completed today that's not on this list?", "What worked today?", "What didn't?",
                "Close my day", "mark_ritual_complete(ritual: \"evening_review\")",
                "Keep each step brief. Don't combine steps.", "</methodology>"}},
        {"today summary", Texts::todaySummaryPreamble(),
            {"The reviewed day's plan \u2014 a fixed snapshot taken when this review started."}},
        {"task tools", Texts::taskTools(),
            {"edit its notes/description \u2192 update_description(task_id, description)",
                "rename it \u2192 update_title(task_id, title)",
                "set or clear its deadline \u2192 set_deadline(task_id, due_at)",
                "The Task ID is plumbing for the tool call only \u2014 never print, quote, or mention it in your "
                "reply.",
                "Updated your notes", "Deadline set for Friday,"}},
    };
    // Each sentence is sought only in its own block, so moving a step from the morning opening to
    // the closing fails here until its quote moves too.
    for (const Block& block : blocks)
        expectEverySentence(block);
}

// Adding, removing, renaming or reordering a tool, or changing its parameters, means updating the
// expected list. Descriptions can change freely.
TEST(PromptTexts, TheToolListNamesEachToolInItsGroupInOrder)
{
    // Group headings, and each tool line up to its description.
    const std::vector<const char*> expected = {"Task management:", "- pin_task(task_id, section, date?): ",
        "- schedule_task(task_id, planned_at?): ", "- unpin_task(task_id): ", "- complete_task(task_id): ",
        "- cancel_task(task_id): ", "- move_to_someday(task_id): ", "- move_task(task_id, folder_id?, project_id?): ",
        "- create_task(title, folder_id?, planned_at?, goal_id?): ",
        "- suggest_tasks(suggestions[{title, reason?, source_ref?}]): ", "- list_tasks(folder_id?, status?): ",
        "- search_tasks(query): ", "- batch_update_tasks(updates): ",
        "- set_waiting_on(task_id, person_name, follow_up_on): ", "- clear_waiting_on(task_id): ", "Goals & pillars:",
        "- list_goals: ", "- create_goal(description, folder_id?, year?, is_focus?): ",
        "- update_goal(goal_id, description?, is_focus?, status?, year?): ", "- create_folder(name, percentage?): ",
        "- update_folder(folder_id, name?, percentage?): ", "Calendar & stats:", "- get_calendar_events: ",
        "- get_time_stats(period?): ", "- log_energy(level): ", "- mark_ritual_complete(ritual, day?): ",
        "- set_wrap_up_time(hour): ", "- create_note(title, description?, folder_id?): ",
        "- convert_to_note(task_id): ", "Knowledge base:", "- read_knowledge_file(path): ",
        "- write_knowledge_file(path, content): ", "- edit_knowledge_file(path, old_string, new_string): ",
        "- list_knowledge_files(subfolder?, pattern?): ", "- search_knowledge(query): ", "External:",
        "- web_search(query): ", "- code_execution: ", "- send_feedback(category, body): "};
    // Empty parts are kept by default, so a blank line stays in the list as an empty string and
    // the fixed indexes below hold.
    const QStringList lines = Texts::tools().split(QLatin1Char('\n'));
    // ASSERT rather than EXPECT, because the checks below index the first three lines and must not
    // run on a shorter list.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("<tools>"));
    EXPECT_EQ(lines[1], QStringLiteral("Available tools (use only when appropriate, not proactively):"));
    // A null QString compares equal to an empty one, so this expects a blank line.
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines.last(), QStringLiteral("</tools>"));
    QStringList found;
    // Skipping the first three lines matters: the introductory line also ends in a colon and would
    // otherwise be collected as a group heading.
    for (const QString& line : lines.mid(3)) {
        // Cuts after the first ": ", so "- unpin_task(task_id): some words" becomes "-
        // unpin_task(task_id): ". Without that separator indexOf gives -1 and left(1) yields just
        // "-", which matches no expected entry. Testing for the dash first keeps a tool whose
        // description ends in a colon from being taken as a heading. Lines that fit neither case,
        // such as blank ones and the closing tag, are dropped.
        if (line.startsWith(QStringLiteral("- ")))
            found << line.left(line.indexOf(QStringLiteral(": ")) + 2);
        else if (line.endsWith(QLatin1Char(':')))
            found << line;
    }
    // Converted to the same list type as the found entries, so that one comparison covers content,
    // order and count, and a failure can print both lists.
    QStringList wanted;
    for (const char* entry : expected)
        wanted << QString::fromUtf8(entry);
    EXPECT_EQ(found, wanted);
}

}  // namespace
}  // namespace wendril
