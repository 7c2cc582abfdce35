#pragma once

#include "api/Cancellation.h"
#include "assistant/BriefInput.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace wendril {

// One connected tool that may report findings for the morning brief (an
// email that asks for something, an assigned issue, a merged pull request).
class BriefConnectorSource {
public:
    virtual ~BriefConnectorSource() = default;
    // The source's name, reported when it is dropped.
    virtual QString id() const = 0;
    // The findings; may throw. The cancellation fires when the source's time
    // is up: whatever it returns after that is dropped.
    virtual QCoro::Task<std::vector<BriefInput::ConnectorFinding>> gather(Cancellation cancellation) = 0;
};

// Asks every source at once, each under the same time limit, and returns what
// came back in a fixed order with the ids of the sources that failed or ran
// out of time. A slow or broken source never delays the brief beyond its
// limit and never fails it: it is only named in `dropped`, which the brief's
// input tells the model as missing data.
namespace BriefConnectorRunner {

struct Result {
    std::vector<BriefInput::ConnectorFinding> findings;  // by source, then text
    QStringList dropped;                                 // source ids, ascending

    friend bool operator==(const Result&, const Result&) = default;
};

// Never throws. All sources run side by side on the event loop; the run lasts
// about as long as the slowest source or the limit, whichever is shorter.
// The result does not depend on the order in which sources answer: findings
// are sorted by source and then text (stable, so equal pairs keep their
// order), dropped ids ascending; neither is deduplicated.
QCoro::Task<Result> run(std::vector<std::shared_ptr<BriefConnectorSource>> sources, double timeoutSeconds);

}  // namespace BriefConnectorRunner

}  // namespace wendril
