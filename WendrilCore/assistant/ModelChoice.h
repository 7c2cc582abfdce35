#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace wendril {

// Which Anthropic model answers the assistant, with which reasoning effort,
// and how its extended thinking and code-execution tool are requested.
namespace PemmoModelChoice {

inline const QString defaultModel = QStringLiteral("claude-sonnet-4-6");
// Token budget of budget-style extended thinking.
inline constexpr int thinkingBudget = 10000;

// How a request asks for extended thinking. Built only through the three
// factories, so the payload of another case never differs and equality is
// "same case with equal payload".
class Thinking {
public:
    enum class Kind { Budget, Adaptive, Omitted };

    static Thinking budget(int tokens) { return Thinking(Kind::Budget, tokens, std::nullopt); }
    static Thinking adaptive(std::optional<QString> effort) { return Thinking(Kind::Adaptive, 0, std::move(effort)); }
    static Thinking omitted() { return Thinking(Kind::Omitted, 0, std::nullopt); }

    Kind kind() const { return kind_; }
    int tokens() const { return tokens_; }                            // Budget only
    const std::optional<QString>& effort() const { return effort_; }  // Adaptive only

    // The members merged into the top level of the Messages API request body.
    QJsonObject requestFields() const;

    friend bool operator==(const Thinking&, const Thinking&) = default;

private:
    Thinking(Kind kind, int tokens, std::optional<QString> effort)
        : kind_(kind), tokens_(tokens), effort_(std::move(effort))
    {
    }

    Kind kind_;
    int tokens_;
    std::optional<QString> effort_;
};

struct Resolved {
    QString model;
    std::optional<QString> effort;

    friend bool operator==(const Resolved&, const Resolved&) = default;
};

// The model and effort of a turn. `override` and `effortOverride` are the
// user's choices (empty when none); `managedModel` comes from the backend's
// assistant configuration, `recommendedModel` from the stored recommendation.
Resolved resolve(const QString& override, const QString& effortOverride,
    const std::optional<QString>& managedModel, const std::optional<QString>& recommendedModel);

Thinking thinking(const QString& model, const std::optional<QString>& effort);

// True when the model takes a reasoning effort; the model picker offers an
// effort choice only then.
bool takesAdaptiveThinking(const QString& model);

// The "type" of the server-side "code_execution" tool the model takes.
QString codeExecutionToolType(const QString& model);

}  // namespace PemmoModelChoice

}  // namespace wendril
