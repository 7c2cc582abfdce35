#include "assistant/ModelChoice.h"

#include <QStringList>

namespace wendril::PemmoModelChoice {

namespace {

// How a model family asks for thinking. The families are matched by id
// prefix in this order and the first match wins, so a dated id such as
// "claude-opus-4-20250514" stays with the older models.
enum class ThinkingSupport {
    BudgetOnly,      // fixed token budget, no effort
    Hybrid,          // adaptive when an effort is given, else a budget
    AdaptiveOnly,    // adaptive, with or without an effort
    None,            // no thinking fields
};

struct Family {
    ThinkingSupport support;
    QStringList prefixes;
};

const QList<Family>& families()
{
    static const QList<Family> list{
        {ThinkingSupport::BudgetOnly,
            {"claude-haiku-4-5", "claude-sonnet-4-5", "claude-opus-4-5", "claude-opus-4-1", "claude-opus-4-0",
                "claude-opus-4-2025", "claude-sonnet-4-0", "claude-sonnet-4-2025", "claude-3-7-sonnet"}},
        {ThinkingSupport::Hybrid, {"claude-sonnet-4-6", "claude-opus-4-6"}},
        {ThinkingSupport::AdaptiveOnly,
            {"claude-opus-4-7", "claude-opus-4-8", "claude-opus-5", "claude-sonnet-5", "claude-fable-5",
                "claude-mythos-5"}},
    };
    return list;
}

ThinkingSupport support(const QString& model)
{
    for (const Family& family : families()) {
        for (const QString& prefix : family.prefixes) {
            if (model.startsWith(prefix, Qt::CaseSensitive))
                return family.support;
        }
    }
    return ThinkingSupport::None;
}

}  // namespace

QJsonObject Thinking::requestFields() const
{
    switch (kind_) {
    case Kind::Budget:
        return QJsonObject{{"thinking", QJsonObject{{"type", "enabled"}, {"budget_tokens", tokens_}}}};
    case Kind::Adaptive: {
        QJsonObject fields{{"thinking", QJsonObject{{"type", "adaptive"}}}};
        if (effort_)
            fields.insert("output_config", QJsonObject{{"effort", *effort_}});
        return fields;
    }
    case Kind::Omitted: break;
    }
    return {};
}

Resolved resolve(const QString& override, const QString& effortOverride,
    const std::optional<QString>& managedModel, const std::optional<QString>& recommendedModel)
{
    Resolved resolved;
    if (!override.isEmpty())
        resolved.model = override;
    else if (managedModel)
        resolved.model = *managedModel;
    else if (recommendedModel)
        resolved.model = *recommendedModel;
    else
        resolved.model = defaultModel;

    if (!takesAdaptiveThinking(resolved.model))
        return resolved;
    if (!effortOverride.isEmpty())
        resolved.effort = effortOverride;
    else if (!override.isEmpty())
        resolved.effort = QStringLiteral("high");  // the user chose the model but no effort
    return resolved;
}

Thinking thinking(const QString& model, const std::optional<QString>& effort)
{
    switch (support(model)) {
    case ThinkingSupport::BudgetOnly: return Thinking::budget(thinkingBudget);
    case ThinkingSupport::Hybrid: return effort ? Thinking::adaptive(effort) : Thinking::budget(thinkingBudget);
    case ThinkingSupport::AdaptiveOnly: return Thinking::adaptive(effort);
    case ThinkingSupport::None: break;
    }
    return Thinking::omitted();
}

bool takesAdaptiveThinking(const QString& model)
{
    const ThinkingSupport family = support(model);
    return family == ThinkingSupport::Hybrid || family == ThinkingSupport::AdaptiveOnly;
}

QString codeExecutionToolType(const QString& model)
{
    if (support(model) == ThinkingSupport::Hybrid)
        return QStringLiteral("code_execution_20250522");
    return QStringLiteral("code_execution_20250825");
}

}  // namespace wendril::PemmoModelChoice
