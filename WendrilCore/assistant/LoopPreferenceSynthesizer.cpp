/*
 * Distills planning preferences from a summary of suggestion outcomes with at most two model
 * calls. distill builds the user message, sends it through ask and checks the answer with
 * tryParse; an answer that does not validate is sent back once with its error. Exceptions from the
 * model call are caught and carried as values, so each step ends in a LoopOutcome. Both calls run
 * inside one deadline race and share its cancellation.
 */
#include "assistant/LoopPreferenceSynthesizer.h"

#include "api/MCPDeadline.h"
#include "assistant/BriefSynthesizer.h"
#include "coding/DecodingError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <optional>

namespace wendril {

namespace {

const QString interrupted = QStringLiteral("Response interrupted.");
const QString retryFailedPrefix = QStringLiteral("Preferences didn't validate after retry: ");
const QString preferencesKey = QStringLiteral("preferences");

// Preferences are set when the text validated, even if the list is empty; otherwise the error
// holds the reason.
struct Parsed {
    std::optional<QStringList> preferences;
    QString error;
};

Parsed tryParse(const QString& text)
{
    try {
        return {LoopPreferenceSynthesizer::parse(text), {}};
    } catch (const DecodingError& error) {
        // Only validation errors become text here; any other exception passes through to the
        // caller.
        return {std::nullopt, error.description()};
    }
}

// One model call with what it threw caught: the answer or the failure.
struct Asked {
    QString text;
    std::exception_ptr error;
};

// The user text is taken by value, so the coroutine keeps its own copy while suspended. The client
// is a reference and must live until the task ends; distill holds a shared pointer for that.
QCoro::Task<Asked> ask(BriefLLMClient& client, QString user, Cancellation cancellation)
{
    try {
        QCoro::Task<QString> call = client.completeJSON(LoopPromptBuilder::systemPrompt(), user,
            LoopPreferenceSynthesizer::model, LoopPreferenceSynthesizer::maxTokens, LoopPromptBuilder::jsonSchema(),
            cancellation);
        QString text = co_await call;
        co_return Asked{text, nullptr};
    } catch (...) {
        // Handing the exception back as a value lets distill look at the cancellation before it
        // looks at the failure.
        co_return Asked{QString(), std::current_exception()};
    }
}

}  // namespace

namespace LoopPromptBuilder {

QString systemPrompt()
{
    // The empty element becomes a blank line between the introduction and the rules.
    return QStringList{
        QStringLiteral(
            "You study how a user accepts and declines the planner's task suggestions and distill DURABLE planning "
            "preferences \u2014 standing rules that should shape future suggestions. You get one aggregate of "
            "resolved suggestions (accept/decline/ expire/supersede counts, by source and section, and repeated "
            "declines). You return structured JSON matching the schema: a `preferences` array of 0 to 3 short "
            "imperative statements. Rules:"),
        QString(),
        QStringLiteral(
            "- Each preference must be GROUNDED in the aggregate \u2014 a rate, a repeated decline, a source the user "
            "consistently rejects. If the data does not clearly support a preference, return fewer (an empty array "
            "is correct when nothing is clear). Never invent a preference from a single data point."),
        QStringLiteral(
            "- Write standing rules, not observations: \"Declines suggestions sourced from Slack\", \"Rarely accepts "
            "carry-over ghosts into Big 3\", \"Prefers connector findings as Inbox captures over Big 3\". Present "
            "tense, \u226412 words, no numbers."),
        QStringLiteral("- A high accept rate is signal too: \"Accepts most GitHub review suggestions\"."),
        QStringLiteral(
            "- Do NOT restate raw counts. Do NOT reference a specific task title. These are general preferences that "
            "will be read every day, so they must stay true beyond this week."),
        QStringLiteral("- Prefer 1-2 strong preferences over 3 weak ones. Quality over quantity.")}
        .join(QLatin1Char('\n'));
}

QString userMessage(const SuggestionOutcomeSummary& summary)
{
    return QStringLiteral("Distill durable planning preferences from this week of suggestion outcomes:\n\n"
                          "<aggregate>\n")
        + summary.formattedBlock() + QStringLiteral("\n</aggregate>");
}

QJsonObject jsonSchema()
{
    const QJsonObject preferences{{QStringLiteral("type"), QStringLiteral("array")},
        {QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}}},
        {QStringLiteral("description"),
            QStringLiteral("0 to 3 short durable planning-preference statements, each grounded in the aggregate")}};
    // The limit of three stands only in the description, not as a constraint of the schema, so
    // parse has to enforce it.
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("additionalProperties"), false},
        {QStringLiteral("required"), QJsonArray{preferencesKey}},
        {QStringLiteral("properties"), QJsonObject{{preferencesKey, preferences}}}};
}

}  // namespace LoopPromptBuilder

LoopPreferenceSynthesizer::LoopPreferenceSynthesizer(
    std::shared_ptr<BriefLLMClient> client, const Clock& clock, double deadline)
    : client(std::move(client)), clock(&clock), deadline(deadline)
{
}

QStringList LoopPreferenceSynthesizer::parse(const QString& text)
{
    const QJsonObject object = parseJsonObject(text);
    if (!object.contains(preferencesKey))
        throw DecodingError(preferencesKey, QStringLiteral("required key is missing"));
    const QJsonValue value = object.value(preferencesKey);
    // The message tells null from other wrong types because distill quotes this error to the model
    // in the second request.
    if (!value.isArray())
        throw DecodingError(preferencesKey, value.isNull() ? QStringLiteral("expected an array, found null")
                                                           : QStringLiteral("expected an array"));
    const QJsonArray items = value.toArray();
    QStringList preferences;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Items past the third are checked too: three strings followed by a number throw with the
        // path "preferences[3]" instead of keeping the three.
        if (!items.at(i).isString())
            throw DecodingError(QStringLiteral("preferences[%1]").arg(i), QStringLiteral("expected a string"));
        const QString trimmed = items.at(i).toString().trimmed();
        // Blanks are dropped before counting, so " A ", "", "B", "C", "D" gives "A", "B", "C".
        if (!trimmed.isEmpty() && preferences.size() < maxPreferences)
            preferences << trimmed;
    }
    return preferences;
}

QCoro::Task<LoopOutcome> LoopPreferenceSynthesizer::distill(SuggestionOutcomeSummary summary) const
{
    // The steps capture a shared pointer and the clock's address, not this object, so they do not
    // depend on the synthesizer once started. Captures live in the closure and not in the
    // coroutine frame, so the closure itself must outlive every run of it.
    const std::shared_ptr<BriefLLMClient> held = client;
    const Clock* const time = clock;
    std::function<QCoro::Task<LoopOutcome>(Cancellation)> steps
        = [held, time, summary = std::move(summary)](Cancellation cancellation) -> QCoro::Task<LoopOutcome> {
        const QString user = LoopPromptBuilder::userMessage(summary);

        QCoro::Task<Asked> first = ask(*held, user, cancellation);
        const Asked answer = co_await first;
        // Past the deadline the caller has its answer; stop here.
        if (cancellation.isCancelled())
            co_return LoopOutcome::failed(interrupted);
        // Tested after the cancellation, so a call that failed once the time was up reports as
        // interrupted and not with its own error. A failed call is not repeated: the second
        // request is only for an answer that did not validate.
        if (answer.error)
            co_return LoopOutcome::failed(BriefSynthesizer::failureText(answer.error, time->now()));
        const Parsed parsed = tryParse(answer.text);
        // Tests that a list is present, not that it has entries: an empty array is a valid answer
        // and needs no second request.
        if (parsed.preferences)
            co_return LoopOutcome::distilled(*parsed.preferences);

        // The second request carries the original message, the validation error and the rejected
        // answer, whose quoted length is limited. It uses the same cancellation, so it gets only
        // the time the first call left over.
        QCoro::Task<Asked> second = ask(*held,
            BriefSynthesizer::correctiveMessage(user, parsed.error, answer.text, quotedAnswerLength), cancellation);
        const Asked retried = co_await second;
        if (cancellation.isCancelled())
            co_return LoopOutcome::failed(interrupted);
        if (retried.error)
            co_return LoopOutcome::failed(BriefSynthesizer::failureText(retried.error, time->now()));
        const Parsed reparsed = tryParse(retried.text);
        if (reparsed.preferences)
            co_return LoopOutcome::distilled(*reparsed.preferences);
        // There is no third try. The error shown is that of the second answer; the first one's is
        // dropped.
        co_return LoopOutcome::failed(retryFailedPrefix + reparsed.error);
    };
    try {
        QCoro::Task<LoopOutcome> race = MCPDeadline::run<LoopOutcome>(deadline, MCPDeadline::noHook(), steps);
        LoopOutcome outcome = co_await race;
        co_return outcome;
    } catch (...) {
        // Failures of the model calls have already become outcomes inside the steps, so this
        // handles what escapes the race itself and keeps distill from throwing.
        co_return LoopOutcome::failed(interrupted);
    }
}

}  // namespace wendril
