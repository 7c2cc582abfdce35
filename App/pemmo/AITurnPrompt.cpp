// The system prompt of every kind of session, its cache key and blocks, the
// tool list, and the summary of archived messages.
#include "pemmo/AITurns.h"

#include "pemmo/AISessionManager.h"

#include "providers/ProviderLogging.h"

#include "assistant/ActionHistory.h"
#include "assistant/AssistantRows.h"
#include "assistant/PromptBuilder.h"
#include "assistant/RecommendedModels.h"
#include "assistant/ToolSchemas.h"
#include "coding/Graphemes.h"
#include "coding/Records.h"
#include "database/FollowUpQueries.h"
#include "days/DayNavigation.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "planning/PastItsDay.h"
#include "providers/ModelCatalog.h"
#include "reviews/WeekReview.h"
#include "stores/StoreSupport.h"

#include "api/EvalOpenAIClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

namespace wendril {

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Used for the prompt's cache key. A session type without a case here gives an empty text, not a
// missing value.
QString ritualTypeName(AISessionType type)
{
    switch (type) {
    case AISessionType::MorningPlanning:
        return QStringLiteral("morningPlanning");
    case AISessionType::EveningReview:
        return QStringLiteral("eveningReview");
    case AISessionType::Onboarding:
        return QStringLiteral("onboarding");
    }
    return {};
}

}  // namespace

// Gathers what decides whether the cached prompt still fits: session, ritual type, date stamp,
// enabled skills, ritual trigger and the count of archivals. Whatever else the prompt contains is
// read again when one of these changes, so a new input that must show up at once needs a part in
// this key.
SystemPromptCache::Key AITurns::systemPromptKey(
    const AISession& session, const QList<AIMessage>& sessionMessages) const
{
    const QString trigger = session.type == AISession::SessionType::ritual
        ? PemmoActionHistory::ritualTrigger(sessionMessages)
        : QString();
    const std::optional<ActiveRitual>& ritual = manager_.rituals().activeRitual();
    std::optional<QString> ritualType;
    // A ritual running in another session must not change this session's key, hence the comparison
    // of ids.
    if (ritual && ritual->sessionId == session.id)
        ritualType = ritualTypeName(ritual->type);
    QStringList stableIds;
    for (const SkillLoader::DiscoveredSkill& skill : manager_.skillsAndConnectors().enabledSkills())
        stableIds << skill.stableId();
    // sendMessage raises archivalGeneration_ after archiving a batch, which changes the key and
    // brings the new summary into the next prompt.
    return SystemPromptCache::Key(session.id, ritualType,
        SystemPromptCache::dateStamp(manager_.now(), manager_.calendar()),
        SystemPromptCache::skillsFingerprint(stableIds), SystemPromptCache::textHash(trigger), archivalGeneration_);
}

// Tells sendMessage whether to read the week review before the prompt is built. That read has to
// be awaited, while building the prompt is an ordinary call that cannot wait, so the question is
// asked ahead. buildSystemPromptUncached puts the same question to the rituals; keep the two in
// step, or the block is read for nothing or missing where it is expected.
bool AITurns::foldsWeeklyReview(const AISession& session) const
{
    if (session.type != AISession::SessionType::ritual)
        return false;
    const std::optional<ActiveRitual>& ritual = manager_.rituals().activeRitual();
    // A ritual session without an active ritual of its own is treated as morning planning.
    AISessionType type = AISessionType::MorningPlanning;
    if (ritual && ritual->sessionId == session.id) {
        if (ritual->type == AISessionType::Onboarding)
            return false;
        type = ritual->type;
    }
    return manager_.rituals().shouldFoldWeeklyReview(type);
}

namespace {

// The app's answer comes first and the stored preference stands in when the app gives none.
std::optional<QString> lastClosed(const PemmoAppHooks* app, const PreferenceStore& preferences)
{
    std::optional<QString> day = app ? app->lastClosedDay() : std::nullopt;
    if (!day)
        day = preferences.string(QStringLiteral("lastClosedDate"));
    // An empty text counts as no closed day, whichever source it came from. An empty answer of the
    // app does not lead on to the preference, since that was tried before this check.
    if (day && day->isEmpty())
        day.reset();
    return day;
}

}  // namespace

// Closed day, schedule and calendar are read here first and captured by value, so the background
// read touches no state of the manager. A failed read is logged and gives an empty block, and the
// turn goes on without it.
QCoro::Task<QString> AITurns::weekReviewBlock(QDateTime at)
{
    const std::optional<QString> closed = lastClosed(manager_.hooks(), manager_.preferences_);
    const WeekReviewSchedule schedule = WeekReviewSchedule::stored(manager_.preferences_);
    const Calendar cal = manager_.calendar();
    try {
        QCoro::Task<QString> reading = stores::readInBackground<QString>(manager_.db_.dbWriter(),
            [schedule, at, closed, cal](Database& db) {
                return WeekReview::load(db, schedule, at, closed, cal).pemmoBlock();
            });
        // The wait has to stay inside the try block, because an exception of the background read
        // surfaces here and not where the task was created.
        co_return co_await reading;
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager week review read error:" << describe(error);
        co_return QString();
    }
}

// The builder is handed over as a callback, so that the cache can leave it out when the key
// matches. That is why sendMessage may pass an empty week review when the cached key is still the
// current one.
QString AITurns::buildSystemPrompt(const AISession& session, const SystemPromptCache::Key& key,
    const QList<AIMessage>& sessionMessages, const QString& weekReviewBlock)
{
    return promptCache_.prompt(
        key, [&] { return buildSystemPromptUncached(session, sessionMessages, weekReviewBlock); });
}

// Collects the pieces the prompts share, picks the text by the kind of session and adds the skills
// at the end. It reads the database and preferences synchronously; the one part that needed
// waiting, the week review, is passed in ready-made.
QString AITurns::buildSystemPromptUncached(
    const AISession& session, const QList<AIMessage>& sessionMessages, const QString& weekReviewBlock)
{
    const Calendar cal = manager_.calendar();
    const QString customInstructions = manager_.messageStore_.loadCustomInstructions();
    const QString trigger = session.type == AISession::SessionType::ritual
        ? PemmoActionHistory::ritualTrigger(sessionMessages)
        : QString();
    const QDateTime currentTime = manager_.now();
    const QString skillsBlock
        = PemmoPromptBuilder::skillsDescriptionBlock(manager_.skillsAndConnectors().enabledSkills());
    const std::optional<ActiveRitual>& ritual = manager_.rituals().activeRitual();
    const bool ritualOfThisSession = ritual && ritual->sessionId == session.id;

    QString text;
    switch (PemmoPromptBuilder::kind(session.type, session.id, ritual)) {
    case PemmoPromptBuilder::Kind::MorningPlanning:
    case PemmoPromptBuilder::Kind::EveningReview: {
        // Two labels share this block, so the kind is asked again to tell evening from morning.
        const bool evening
            = PemmoPromptBuilder::kind(session.type, session.id, ritual) == PemmoPromptBuilder::Kind::EveningReview;
        PemmoPromptBuilder::RitualInput input;
        // sendMessageCancellable invalidates the planning engine at the start of a turn, so the
        // context does not come from before the user's message.
        input.planningContext = manager_.planningEngine_.computeContext().formattedContextBlock(cal);
        input.customInstructions = customInstructions;
        input.compactedSummaries = manager_.messageStore_.loadCompactedSummaries();
        input.ritualTrigger = trigger;
        input.includeWeeklyReview = manager_.rituals().shouldFoldWeeklyReview(
            evening ? AISessionType::EveningReview : AISessionType::MorningPlanning);
        // An unset preference reads as "not asked yet", so the morning prompt brings up the
        // wrap-up time until the preference is true. The evening prompt leaves the input's
        // default.
        if (!evening)
            input.askWrapUpTime
                = !manager_.preferences_.boolean(QStringLiteral("settings.wrapUpTimeAsked")).value_or(false);
        // Stalled goals belong to one ritual, so they are taken over when that ritual runs in this
        // very session.
        if (ritualOfThisSession)
            input.stalledGoals = ritual->stalledGoals;
        // The past-its-day block costs a database read and is therefore made just for a prompt
        // that includes the weekly review.
        if (input.includeWeeklyReview) {
            input.pastItsDayBlock = pastItsDayBlock();
            input.weekReviewBlock = weekReviewBlock;
        }
        input.currentTime = currentTime;
        if (evening) {
            input.todaySummary = buildTodayTasksSummary(ritual->targetDay);
            text = PemmoPromptBuilder::eveningReview(input, cal);
        } else {
            text = PemmoPromptBuilder::morningPlanning(input, cal);
        }
        break;
    }
    case PemmoPromptBuilder::Kind::TaskSession:
        text = PemmoPromptBuilder::taskSession(buildTaskContext(session.taskId), customInstructions, currentTime, cal);
        break;
    case PemmoPromptBuilder::Kind::Conversation:
        text = PemmoPromptBuilder::conversation(
            manager_.planningEngine_.computeContext().formattedContextBlock(cal), customInstructions, currentTime, cal);
        break;
    case PemmoPromptBuilder::Kind::Fallback:
        text = PemmoPromptBuilder::fallback(customInstructions, currentTime, cal);
        break;
    }
    // The skills follow the prompt of whichever kind was chosen, the fallback included.
    return text + skillsBlock;
}

// Lists the day's tasks with section and state for the evening review. The day is the ritual's
// target day; when that is missing or cannot be read as a date, the active day takes its place.
QString AITurns::buildTodayTasksSummary(const std::optional<QString>& targetDayString) const
{
    const Calendar cal = manager_.calendar();
    std::optional<QDateTime> day = targetDayString ? DayNavigation::date(*targetDayString, cal) : std::nullopt;
    if (!day)
        day = DayNavigation::activeDay(manager_.now(), cal);
    // The calendar gives the start of the next day. Adding 24 hours would miss midnight on a day
    // when the clocks change.
    const QDateTime end = cal.startOfDayAfter(*day, 1).value_or(*day);
    try {
        // Tasks and follow-ups are fetched within one read, so the two belong to the same state of
        // the database.
        return manager_.db_.dbWriter().read([&](Database& db) {
            const std::vector<WendrilTask> tasks = AssistantRows::sectionedTasks(db, *day, end);
            const QHash<QString, FollowUp> followUps = FollowUpQueries::openByTaskId(db);
            if (tasks.empty())
                return QStringLiteral("Today's tasks: No tasks planned for today.");
            QStringList lines{QStringLiteral("Today's tasks:")};
            int done = 0;
            for (const WendrilTask& task : tasks) {
                // A task without a pinned type gets -1 and so lands in "Unslotted", as does a
                // number other than 0, 1 or 2.
                const qint64 section = task.pinnedType.value_or(-1);
                const QString name = section == 0 ? QStringLiteral("Big 3")
                    : section == 1                ? QStringLiteral("Other")
                    : section == 2                ? QStringLiteral("Evening")
                                                  : QStringLiteral("Unslotted");
                // Completed is tested first, so a task with both marks shows as done.
                const QString status = task.completed ? QStringLiteral("[done]")
                    : task.canceled                   ? QStringLiteral("[canceled]")
                                                      : QStringLiteral("[open]");
                QString line = QStringLiteral("- ") + name + QStringLiteral(": ") + task.title + u' ' + status;
                if (const auto it = followUps.constFind(task.id); it != followUps.constEnd())
                    line += QStringLiteral(" [waiting on ") + it->personName + u']';
                lines << line;
                if (task.completed)
                    ++done;
            }
            // Canceled tasks count in the total but not as done: five tasks with two completed and
            // one canceled give "Progress: 2/5 completed".
            lines << QStringLiteral("Progress: %1/%2 completed").arg(done).arg(tasks.size());
            return lines.join(u'\n');
        });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager today summary error:" << describe(error);
        // The prompt says that loading failed, so the model does not take the failure for a day
        // without tasks.
        return QStringLiteral("Today's tasks: Error loading tasks.");
    }
}

// Describes the session's task as lines of text. A missing id, an unknown task and a failed read
// each get a sentence of their own, so the prompt has a task section in these cases too.
QString AITurns::buildTaskContext(const std::optional<QString>& taskId) const
{
    if (!taskId)
        return QStringLiteral("Task context: No task selected.");
    const Calendar cal = manager_.calendar();
    try {
        return manager_.db_.dbWriter().read([&](Database& db) {
            const std::optional<WendrilTask> task = Records::fetchByKey<WendrilTask>(db, *taskId);
            if (!task)
                return QStringLiteral("Task context: Task not found.");
            // The id is included because tools address a task by it; the words beside it keep it
            // out of what the user reads.
            QStringList lines{QStringLiteral("Task context:"),
                QStringLiteral("- Task ID: ") + task->id
                    + QStringLiteral(" (for tool calls only \u2014 never show it to the user)"),
                QStringLiteral("- Title: ") + task->title};
            if (task->description && !task->description->isEmpty())
                lines << QStringLiteral("- Description: ") + *task->description;
            // A parent needs both its id and its type. If the parent record itself cannot be
            // found, its line is left out without an error.
            if (task->parentableId && !task->parentableId->isEmpty() && task->parentableType) {
                // The stored type is "Folder", while the prompt calls it a pillar.
                if (*task->parentableType == QStringLiteral("Folder")) {
                    if (const auto pillar = Records::fetchByKey<Folder>(db, *task->parentableId))
                        lines << QStringLiteral("- Pillar: ") + pillar->name;
                } else if (*task->parentableType == QStringLiteral("Project")) {
                    if (const auto project = Records::fetchByKey<Project>(db, *task->parentableId)) {
                        lines << QStringLiteral("- Project: ") + project->name;
                        // A project may lie in a folder, which adds a second line: a task in
                        // project "Site" of folder "Work" gives "- Project: Site" and then "-
                        // Pillar: Work".
                        if (project->folderId) {
                            if (const auto pillar = Records::fetchByKey<Folder>(db, *project->folderId))
                                lines << QStringLiteral("- Pillar: ") + pillar->name;
                        }
                    }
                }
            }
            // The date is taken in the calendar's zone. A deadline at 22:00 UTC with a calendar at
            // UTC+3 falls on the next day.
            if (task->dueAt)
                lines << QStringLiteral("- Deadline: ") + cal.inZone(*task->dueAt).date().toString(Qt::ISODate);
            lines << QStringLiteral("- Status: ")
                    + (task->completed ? QStringLiteral("Completed")
                            : task->canceled ? QStringLiteral("Canceled")
                                             : QStringLiteral("Active"));
            // The line names the tool that undoes the waiting state, so the model can call it
            // without searching for it.
            if (const std::optional<FollowUp> followUp = FollowUpQueries::open(db, task->id))
                lines << QStringLiteral("- Waiting on: ") + followUp->personName + QStringLiteral(", follow up ")
                        + followUp->followUpOn + QStringLiteral(" (clear_waiting_on takes it back)");
            return lines.join(u'\n');
        });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager task context error:" << describe(error);
        return QStringLiteral("Task context: Error loading task.");
    }
}

// Uses the same last closed day as the week review, so both blocks start from the same fact. On a
// failed read the block is empty and the prompt is built without it.
QString AITurns::pastItsDayBlock() const
{
    const Calendar cal = manager_.calendar();
    const QDateTime activeDay = DayNavigation::activeDay(manager_.now(), cal);
    const std::optional<QString> closed = lastClosed(manager_.hooks(), manager_.preferences_);
    try {
        return manager_.db_.dbWriter().read([&](Database& db) {
            return PastItsDay::contextBlock(PastItsDay::fetch(db, activeDay, closed, 7, cal), activeDay, 10, cal);
        });
    } catch (const std::exception& error) {
        qCCritical(logAI).noquote() << "AISessionManager past-its-day read error:" << describe(error);
        return {};
    }
}

// Built-in tools come first, then the tools of the MCP servers whose names are still free. Without
// a registry the built-in list is the whole answer.
QList<ToolDefinition> AITurns::toolDefinitions() const
{
    QList<ToolDefinition> tools;
    QSet<QString> builtIn;
    for (const QJsonValue& value : PemmoToolSchemas::all()) {
        const QJsonObject schema = value.toObject();
        // An entry without a textual name or description is skipped. A missing input schema does
        // not exclude a tool; it becomes an empty JSON object.
        if (!schema.value(QStringLiteral("name")).isString() || !schema.value(QStringLiteral("description")).isString())
            continue;
        const QString name = schema.value(QStringLiteral("name")).toString();
        const QJsonObject input = schema.value(QStringLiteral("input_schema")).toObject();
        tools.append(ToolDefinition{name, schema.value(QStringLiteral("description")).toString(),
            QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))});
        builtIn.insert(name);
    }
    if (!manager_.toolExecutor_->mcpRegistry)
        return tools;
    for (const ToolDefinition& tool : manager_.toolExecutor_->mcpRegistry->cachedToolDefinitions()) {
        // executeTool tries its own table first, so a server's tool with a built-in name could not
        // be reached and would put the same name in the list twice.
        if (!builtIn.contains(tool.name))
            tools.append(tool);
    }
    return tools;
}

// Condenses a batch of messages into a short text, through the provider chosen in the preferences.
// A missing key, a failed request or an unusable answer gives no value, and sendMessage then
// leaves the batch unarchived, so no messages are put away without a summary.
QCoro::Task<std::optional<QString>> AITurns::generateArchivalSummary(QList<AIMessage> messages)
{
    QStringList lines;
    for (const AIMessage& message : messages) {
        // Rows that record tool actions are not conversation and would use up the limited length
        // of the transcript.
        if (!PemmoActionHistory::isActionRow(message))
            lines << message.role + QStringLiteral(": ") + message.content;
    }
    // The first 4000 characters, never cutting one in two.
    const QString transcript = Graphemes::leading(lines.join(u'\n'), 4000);
    const QString system = QStringLiteral(
        "Summarize these conversation messages in 200 words. Focus on: decisions made, tasks discussed, energy levels, "
        "unresolved items. Be factual and concise.");
    const QString user = QStringLiteral("Summarize this conversation:\n\n") + transcript;

    if (manager_.preferences_.string(QStringLiteral("wendril.devAIProvider")) == QStringLiteral("openai")) {
        const ModelCatalog* models = manager_.deps_.modelCatalog;
        const QList<CatalogModel> catalog = models ? models->codex() : QList<CatalogModel>{};
        const auto selection = PemmoRecommendedModels::codexSelection(
            manager_.preferences_, PemmoRecommendedModels::load(manager_.preferences_), catalog);
        EvalOpenAIClient client(selection.model, QStringLiteral("low"), *manager_.network_);
        try {
            QCoro::Task<PemmoResponse> call = client.complete(system, user, {}, std::nullopt, 300);
            const PemmoResponse response = co_await call;
            // An empty answer counts as a failure, since archiving on it would lose the content of
            // the batch.
            if (response.text.isEmpty())
                co_return std::nullopt;
            co_return response.text;
        } catch (...) {
            co_return std::nullopt;
        }
    }

    // No configuration is fetched here: without a key at hand the summary is skipped for this
    // turn.
    const std::optional<QString> key = manager_.anthropicClient_->resolveAPIKey();
    if (!key || key->isEmpty())
        co_return std::nullopt;
    QUrl url = manager_.deps_.summaryBaseURL;
    // setPath replaces whatever path the configured base address has, so a prefix there is not
    // kept.
    url.setPath(QStringLiteral("/v1/messages"));
    QNetworkRequest request(url);
    // The configured timeout is in seconds and Qt expects milliseconds: 1.5 becomes 1500.
    request.setTransferTimeout(int(manager_.deps_.summaryTimeout * 1000));
    request.setRawHeader("x-api-key", key->toUtf8());
    request.setRawHeader("anthropic-version", "2023-06-01");
    request.setRawHeader("content-type", "application/json");
    const QJsonObject body{{QStringLiteral("model"), QStringLiteral("claude-haiku-4-5-20251001")},
        {QStringLiteral("max_tokens"), 300}, {QStringLiteral("system"), system},
        {QStringLiteral("messages"),
            QJsonArray{QJsonObject{
                {QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), user}}}}};
    QNetworkReply* reply = manager_.network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    auto awaited = qCoro(reply).waitForFinished();
    co_await awaited;
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read until the coroutine returns.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means that no HTTP response arrived, as with a lost connection or a timeout, and
    // this is logged. An HTTP error also sets error() but has a status, so it goes on to the range
    // check below.
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        qCCritical(logAI).noquote() << "Archival summary generation failed:" << reply->errorString();
        co_return std::nullopt;
    }
    if (status < 200 || status > 299)
        co_return std::nullopt;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCCritical(logAI).noquote() << "Archival summary generation failed:" << parseError.errorString();
        co_return std::nullopt;
    }
    const QJsonArray content = document.object().value(QStringLiteral("content")).toArray();
    // The answer is a list of content blocks. The first must carry a text; otherwise there is no
    // summary.
    if (content.isEmpty() || !content.first().toObject().value(QStringLiteral("text")).isString())
        co_return std::nullopt;
    co_return content.first().toObject().value(QStringLiteral("text")).toString();
}

}  // namespace wendril
