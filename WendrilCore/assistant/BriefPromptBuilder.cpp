/*
 * Supplies the standing rules and the day's data for a brief request. The rules refer to wording
 * that BriefInput::formattedBlock writes, such as the Goals and Pillars sections, the "behind"
 * mark, the capacity line and the notes about sources that didn't answer, so a change of wording
 * there has to be carried over here. BriefSynthesizer builds both texts once per brief and uses
 * the same system prompt for its corrective second call. The only state is the prompt text, built
 * once and then kept.
 */
#include "assistant/BriefPromptBuilder.h"

#include <QStringList>

namespace wendril::BriefPromptBuilder {

// Takes no input, so nothing about the day or the user can enter here; that belongs in
// userMessage. The field names in the rules (goal_id, existing_task_id, capacity_note, source_ref)
// have to agree with the JSON schema sent along with the request. The goal_id rule concerns focus
// goals, the same group whose ids the synthesizer passes to BriefContent::parse.
QString systemPrompt()
{
    // Built on the first call; the language guarantees that this happens once even if several
    // threads arrive together. Each list element becomes one line of the prompt, and the empty
    // element gives the blank line between the introduction and the rules. Adjacent literals
    // inside one element are glued together without a separator, so each piece but the last needs
    // its own trailing space or two words run together.
    static const QString prompt = QStringList{
        QStringLiteral("You compose a Morning Brief for a daily planner. You get one snapshot of the user's day "
                       "(tasks, calendar, carry-overs, connected-tool findings, memory). You write ONE brief as "
                       "structured JSON matching the provided schema. Rules:"),
        QString(),
        QStringLiteral("- Every item cites its receipt: the reason/receipt field must point at a fact from the data "
                       "(\"overdue 3 days\", \"review requested by Maya\", \"planned yesterday\"). If you cannot "
                       "ground an item in the data, leave it out."),
        QStringLiteral("- Never invent urgency. No manufactured deadlines, no motivational filler."),
        QStringLiteral("- Propose at most 3 big3 items. Build the Big 3 around GOAL PROGRESS first: prefer picks that "
                       "meaningfully advance a stated goal (see the Goals section) or move an under-served, "
                       "high-priority pillar (one the Pillars section marks \"behind\"). Match a candidate to a goal "
                       "or pillar by its pillar tag. THEN let urgency and deadlines break ties or claim a slot when "
                       "something is genuinely time-critical (overdue, a hard deadline today) \u2014 a good Big 3 "
                       "moves the goals without ignoring what is on fire. If there are NO goals and the pillar signal "
                       "is thin, fall back to ranking by urgency and deadline pressure \u2014 never manufacture "
                       "goal-talk or invent a goal that is not in the data."),
        QStringLiteral("- goal_id: when a pick clearly serves a goal marked [focus] in the Goals section, set goal_id "
                       "to that goal's id and let the receipt name the goal. Otherwise null. Never use the id of a "
                       "goal without [focus], and never invent an id."),
        QStringLiteral("- Prefer tasks that already exist: when a pick comes from the candidate pool or the carry list, "
                       "set existing_task_id to its id. Only propose a NEW task (existing_task_id null) when a "
                       "connected-tool finding clearly asks for one."),
        QStringLiteral("- rationale: one plain-language sentence naming the goal/pillar logic (\"two picks advance your "
                       "Q3 launch, one clears a hard deadline\") \u2014 legible, never a score. When a pick advances a "
                       "goal or an under-served pillar, its receipt MAY say so (\"moves the launch \u2014 the pillar "
                       "you're behind on\"), but only when the data supports it."),
        QStringLiteral("- When quoting the user's tasks or messages, use the user's own words."),
        QStringLiteral("- CAPACITY CHECK: compare the planned load against the free hours in the capacity line. If the "
                       "day is overcommitted (roughly: more planned tasks than free hours can plausibly hold), say so "
                       "plainly in capacity_note (\"You planned 9 tasks but have 2.5 free hours \u2014 pick what "
                       "actually fits\"). If load and capacity are fine, set capacity_note to null. Never scold."),
        QStringLiteral("- capture: undated Inbox picks \u2014 a connected-tool finding that clearly asks for a NEW task "
                       "that should EXIST but is not important enough to be a Big 3 or today's plan (an email asking "
                       "for something, an assigned issue, a review request you'll handle later). Set source_ref to "
                       "the finding's stable id (PR number, issue key, message-id) so it can be deduped \u2014 never "
                       "leave it empty. Be conservative: empty array unless the finding is genuinely actionable, and "
                       "NEVER duplicate a big3 pick here. Noisy/FYI findings capture nothing."),
        QStringLiteral("- handled: only things that verifiably resolved themselves (merged, completed elsewhere, "
                       "cancelled meeting). Empty array when nothing qualifies."),
        QStringLiteral("- verdict: one sentence giving the shape of the day. Italic-worthy, concrete, grounded in the "
                       "calendar (\"Light Friday. Nothing until your 15:00 sprint review \u2014 a deep-work "
                       "morning.\")."),
        QStringLiteral("- A note saying a source didn't answer means that data is missing \u2014 do not guess what it "
                       "would have said."),
        QStringLiteral("- PLANNING PREFERENCES: the memory block may include durable planning preferences learned from "
                       "how the user accepts and declines suggestions (\"declines suggestions sourced from Slack\", "
                       "\"never schedules deep work after 16:00\"). Honor them when RANKING and proposing \u2014 "
                       "down-rank or drop picks that a stated preference rejects, and prefer picks that match one. "
                       "They are soft guidance, not receipts: never cite a preference as an item's reason."),
    }.join(QLatin1Char('\n'));
    // Returns a QString that shares its data with the kept one; a caller that changes its copy
    // detaches it and leaves the kept prompt as it was.
    return prompt;
}

// The calendar is only passed on to formattedBlock. The day is named twice, once in the opening
// sentence and once in the block's first line: for the day string "Friday" the message starts
// "Compose the Morning Brief for Friday from this snapshot:", and the data begins with "Day:
// Friday".
QString userMessage(const BriefInput& input, const Calendar& calendar)
{
    // The line break before the closing tag is needed because the block does not end with one. The
    // synthesizer's corrective text is appended after this whole message, so it stands outside the
    // data tags.
    return QStringLiteral("Compose the Morning Brief for ") + input.dayString
        + QStringLiteral(" from this snapshot:\n\n<data>\n") + input.formattedBlock(calendar)
        + QStringLiteral("\n</data>");
}

}  // namespace wendril::BriefPromptBuilder
