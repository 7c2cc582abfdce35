/*
 * Shows a task's deadline status, creation time, source link and any failed write to Things 3.
 * setTask() stores a copy of the task and rebuilds the link if needed, then refresh() fills the
 * labels from that copy. A new bridge or a change in its failed writes also leads to refresh(), so
 * the texts that depend on the time stand as of the last such call.
 */
#include "detail/DetailMetadataFooter.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "detail/DetailTexts.h"
#include "detail/IntegrationSourceLink.h"
#include "integrations/IntegrationManager.h"
#include "models/IntegrationProvider.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "things/ThingsBridge.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace wendril::detail {

using namespace design;

DetailMetadataFooter::DetailMetadataFooter(IntegrationManager& integrations, DatabaseManager& db, const Clock& clock,
    std::function<Calendar()> calendar, DesignContext& context, std::function<void(const QUrl&)> openURL,
    QWidget* parent)
    : QWidget(parent)
    , integrations_(integrations)
    , db_(db)
    , clock_(clock)
    , calendar_(std::move(calendar))
    , context_(context)
    , openURL_(std::move(openURL))
{
    setObjectName(QStringLiteral("detailFooter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(4);
    problem_ = new ElidedLabel(QString(), DSFont::smRegular(), context_.roleColor(&ThemePalette::warningText), this);
    problem_->setMaxLines(64);
    problem_->setGrowsWithItsLines();
    problem_->hide();
    column->addWidget(problem_);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The colour is worked out by a callback that reads statusIsDanger_, so one label serves both
    // tones and follows the palette.
    status_ = new ElidedLabel(QString(), DSFont::smRegular(), [this] {
        return context_.color(statusIsDanger_ ? context_.palette().dangerText : context_.palette().warningText);
    }, this);
    status_->hide();
    row->addWidget(status_);
    row->addStretch(1);
    created_ = new ElidedLabel(QString(), DSFont::smRegular(), context_.roleColor(&ThemePalette::textTertiary), this);
    row->addWidget(created_);
    column->addLayout(row);
    watchBridge();
    connect(&integrations_, &IntegrationManager::thingsBridgeChanged, this, [this] {
        watchBridge();
        refresh();
    });
}

void DetailMetadataFooter::watchBridge()
{
    // Drops the link to the earlier bridge first; otherwise a repeated call for the same bridge
    // would make each change refresh twice. Before the first connection the handle is empty and
    // this does nothing.
    disconnect(bridgeWatch_);
    if (ThingsBridge* bridge = integrations_.thingsBridge())
        bridgeWatch_ = connect(bridge, &ThingsBridge::failedWritesChanged, this, &DetailMetadataFooter::refresh);
}

std::optional<QString> DetailMetadataFooter::thingsWriteProblem(const WendrilTask& task) const
{
    if (task.integrationProvider() != IntegrationProvider::Things || !task.integrationId)
        return std::nullopt;
    const ThingsBridge* bridge = integrations_.thingsBridge();
    if (!bridge)
        return std::nullopt;
    const auto found = bridge->failedWrites().find(*task.integrationId);
    if (found == bridge->failedWrites().end())
        return std::nullopt;
    return *found;
}

void DetailMetadataFooter::setTask(const WendrilTask& task)
{
    // Must be worked out before task_ is overwritten. The link widget is kept while type and id
    // stay the same, so a changed title or deadline does not rebuild it; after a change, pointers
    // got from sourceLink() are no longer valid.
    const bool linkChanged = !task_ || task_->integrationType != task.integrationType
        || task_->integrationId != task.integrationId;
    task_ = task;
    if (linkChanged) {
        delete link_;
        link_ = nullptr;
        if (task.integrationType) {
            link_ = new IntegrationSourceLink(integrations_, db_, context_, task,
                QStringLiteral("From ") + DetailTexts::providerName(task.integrationType), true, openURL_, this);
            // Item 1 of the column is the row with status and creation time, after the problem
            // label at 0. Adding anything above that row in the constructor means changing this
            // index, as the casts are unchecked.
            static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(layout())->itemAt(1)->layout())->addWidget(link_);
        }
    }
    refresh();
}

void DetailMetadataFooter::refresh()
{
    if (!task_)
        return;
    // Read once, so that the deadline status and the creation text are measured from the same
    // moment.
    const QDateTime now = clock_.now();
    const Calendar calendar = calendar_();
    const auto problem = thingsWriteProblem(*task_);
    problem_->setText(problem.value_or(QString()));
    problem_->setAccessibleName(problem ? QStringLiteral("Not in Things 3: ") + *problem : QString());
    problem_->setVisible(problem.has_value());
    const auto status = DetailTexts::deadlineStatus(*task_, now, calendar);
    // Set before the text, so that the label already has the right tone when it is redrawn.
    // Without a status it falls back to true, which does not show because the label is hidden.
    statusIsDanger_ = !status || status->tone == DetailTexts::DeadlineStatus::Tone::Danger;
    status_->setText(status ? status->text : QString());
    status_->setVisible(status.has_value());
    created_->setText(DetailTexts::created(task_->createdAt, now));
    // The labels take their new widths now: a drawing before the posted
    // layout pass would cut a text that grew ("Created 10 seconds …").
    layout()->activate();
}

}  // namespace wendril::detail
