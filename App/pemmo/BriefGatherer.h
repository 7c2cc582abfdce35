#pragma once

#include "pemmo/PlanningEngine.h"
#include "providers/MCPServerRegistry.h"

#include "assistant/BriefConnectorRunner.h"
#include "assistant/BriefInput.h"
#include "assistant/BriefRetryPolicy.h"
#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace wendril {

// One connected connector as a source of the brief: at most two of its
// read-only tools, called with no arguments, one after the other.
class MCPConnectorBriefSource : public BriefConnectorSource {
public:
    using Dispatch = std::function<QCoro::Task<QString>(QString toolName)>;

    MCPConnectorBriefSource(QString id, QStringList toolNames, Dispatch dispatch);

    QString id() const override { return id_; }
    const QStringList& toolNames() const { return toolNames_; }
    QCoro::Task<std::vector<BriefInput::ConnectorFinding>> gather(Cancellation cancellation) override;

    // A finding's text is cut to this many characters after the tool's name.
    static constexpr int findingLimit = 600;

private:
    QString id_;
    QStringList toolNames_;
    Dispatch dispatch_;
};

// Collects what the morning brief is written from: the five counts of the
// wake gate, and the day's snapshot (planning figures, leftovers, events with
// their load notes, memories, pillars, goals, the wrap-up hour and the
// connected connectors' findings). Holds no state. Main thread.
class BriefGatherer {
public:
    BriefGatherer(DatabaseManager& db, PlanningEngine& planningEngine, MCPServerRegistry* registry,
        const Clock& clock, std::function<Calendar()> calendar, PreferenceStore& preferences);

    static inline const QStringList readVerbPrefixes{QStringLiteral("list_"), QStringLiteral("search_"),
        QStringLiteral("get_"), QStringLiteral("find_"), QStringLiteral("read_"), QStringLiteral("fetch_"),
        QStringLiteral("query_")};
    static constexpr double connectorTimeout = 10;

    // Throws the database's error.
    BriefWakeGate::Input wakeGateInput(const QDateTime& day) const;
    QCoro::Task<BriefInput> gather(QDateTime day);

    std::vector<std::shared_ptr<BriefConnectorSource>> makeConnectorSources() const;
    std::vector<BriefInput::EventItem> fetchEvents(const QDateTime& day) const;

private:
    std::vector<BriefInput::CarryItem> fetchPendingCarry(const QString& dayString) const;
    QStringList fetchMemorySummaries() const;
    qint64 fetchBig3FilledCount(const QDateTime& day) const;

    DatabaseManager& db_;
    PlanningEngine& planningEngine_;
    QPointer<MCPServerRegistry> registry_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    PreferenceStore& preferences_;
};

}  // namespace wendril
