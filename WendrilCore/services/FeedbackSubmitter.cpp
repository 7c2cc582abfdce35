/*
 * Posts user feedback together with a snapshot of the app's state. submit takes the snapshot
 * first, builds the request from it, awaits the reply and then records the event. The snapshot
 * joins build details, a line on sync taken from the sync engine, and a crash line that
 * latestCrashSummary reads afresh from disk on each call.
 */
#include "services/FeedbackSubmitter.h"

#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "services/Analytics.h"
#include "services/CrashReportSummary.h"
#include "sync/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace wendril {

FeedbackSubmitter::FeedbackSubmitter(
    WendrilAPI& api, SyncEngine& syncEngine, Analytics* analytics, Build build, QObject* parent)
    : QObject(parent)
    , api_(api)
    , syncEngine_(syncEngine)
    , analytics_(analytics)
    , build_(std::move(build))
{
}

FeedbackDiagnostics FeedbackSubmitter::currentDiagnostics(const QDateTime& now) const
{
    const auto orUnknown = [](const QString& text) { return text.isEmpty() ? QStringLiteral("unknown") : text; };
    // The sync error wins; the failure's message stands in only when there is no such error.
    std::optional<QString> error = syncEngine_.syncError();
    if (!error && syncEngine_.failure())
        error = syncEngine_.failure()->message;
    return {orUnknown(build_.appVersion), orUnknown(build_.build), build_.osVersion,
        FeedbackDiagnostics::syncSummaryLine(syncEngine_.lastSyncDate(), error, now),
        latestCrashSummary(build_.crashFolder)};
}

std::optional<QString> FeedbackSubmitter::latestCrashSummary(const QString& crashFolder)
{
    const QDir folder(crashFolder);
    if (crashFolder.isEmpty() || !folder.exists())
        return std::nullopt;
    QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.erase(std::remove_if(names.begin(), names.end(),
                    [](const QString& name) { return !name.endsWith(QStringLiteral(".ips"), Qt::CaseSensitive); }),
        names.end());
    // Names sort descending before the cut, so with 41 reports the lowest-sorting one is never
    // opened.
    std::sort(names.begin(), names.end(), std::greater<>());
    std::vector<std::pair<QString, QString>> reports;
    for (const QString& name : names.mid(0, crashFilesRead)) {
        QFile file(folder.filePath(name));
        // A file of exactly 2,000,000 bytes is already skipped, and a skipped file still uses up
        // one of the 40 places.
        if (file.size() >= crashFileLimit || !file.open(QIODevice::ReadOnly))
            continue;
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(file.readAll());
        // The error state is known only after decoding; a report that is not valid UTF-8 is
        // dropped whole.
        if (utf8.hasError())
            continue;
        reports.emplace_back(name, text);
    }
    const std::optional<CrashReportSummary> newest = CrashReportParser::mostRecent(reports, crashBundleIDs);
    return newest ? std::optional(newest->displayString()) : std::nullopt;
}

QCoro::Task<FeedbackRecord> FeedbackSubmitter::submit(FeedbackCategory category, QString body, const Clock& clock)
{
    // The clock is a reference, so it is read before the coroutine suspends and need not live
    // until the reply.
    const FeedbackDiagnostics diagnostics = currentDiagnostics(clock.now());
    auto call = awaitCall(api_, APIEndpoints::submitFeedback(category, body, diagnostics), this);
    DataWrapper<FeedbackRecord> reply = co_await std::move(call);
    // The tracker may be destroyed during the wait; the QPointer is then null, so it is tested
    // here and not earlier.
    if (analytics_)
        analytics_->track(QStringLiteral("feedback_submitted"), {{QStringLiteral("category"), wireName(category)}});
    co_return std::move(reply.data);
}

}  // namespace wendril
