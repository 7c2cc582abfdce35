#pragma once

// The strip at the foot of the detail panel: whether the task is overdue or
// due today, when it was made, and the app it came from with a link back;
// for a Things 3 to-do whose last change did not reach Things 3, the reason
// above it.

#include "models/WendrilTask.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace wendril {
class Calendar;
class Clock;
class DatabaseManager;
class IntegrationManager;
namespace design {
class DesignContext;
class ElidedLabel;
}  // namespace design
}  // namespace wendril

namespace wendril::detail {

class IntegrationSourceLink;

class DetailMetadataFooter : public QWidget {
    Q_OBJECT

public:
    DetailMetadataFooter(IntegrationManager& integrations, DatabaseManager& db, const Clock& clock,
        std::function<Calendar()> calendar, design::DesignContext& context, std::function<void(const QUrl&)> openURL,
        QWidget* parent = nullptr);

    void setTask(const WendrilTask& task);

    // The Things 3 write problem of the task: none unless it mirrors a
    // Things 3 to-do whose last write failed while the bridge runs.
    std::optional<QString> thingsWriteProblem(const WendrilTask& task) const;

    design::ElidedLabel* statusLabel() const { return status_; }
    design::ElidedLabel* createdLabel() const { return created_; }
    design::ElidedLabel* problemLabel() const { return problem_; }
    IntegrationSourceLink* sourceLink() const { return link_; }

private:
    void refresh();
    void watchBridge();

    IntegrationManager& integrations_;
    DatabaseManager& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    design::DesignContext& context_;
    std::function<void(const QUrl&)> openURL_;
    std::optional<WendrilTask> task_;
    design::ElidedLabel* problem_;
    design::ElidedLabel* status_;
    design::ElidedLabel* created_;
    IntegrationSourceLink* link_ = nullptr;
    QMetaObject::Connection bridgeWatch_;
    bool statusIsDanger_ = true;
};

}  // namespace wendril::detail
