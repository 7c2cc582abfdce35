#pragma once

#include "coding/KeyList.h"

#include <QString>

#include <optional>

namespace wendril {

// One workflow state of a project that comes from an outside service. States
// travel inside their project's backend object; the table exists but nothing
// reads or writes its rows today.
struct WorkflowState {
    QString id;
    QString name;
    std::optional<QString> color;
    std::optional<double> sortIndex;
    std::optional<QString> integrationKind;  // the state's kind as the service names it

    static constexpr const char* tableName = "workflowState";
    static auto keys()
    {
        return std::make_tuple(field("id", &WorkflowState::id), field("name", &WorkflowState::name),
            field("color", &WorkflowState::color), field("sort_index", &WorkflowState::sortIndex),
            field("integration_kind", &WorkflowState::integrationKind));
    }
    friend bool operator==(const WorkflowState&, const WorkflowState&) = default;
};

size_t qHash(const WorkflowState& state, size_t seed = 0);

}  // namespace wendril
