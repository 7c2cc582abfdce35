#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

// What the main window's right-hand panel shows.
namespace PanelVisibility {

struct Content {
    enum class Kind { Detail, Batch, Pemmo, Goals };
    Kind kind = Kind::Detail;
    QString taskId;  // the selected task, for `Detail`

    static Content detail(const QString& taskId) { return {Kind::Detail, taskId}; }
    static Content batch() { return {Kind::Batch, {}}; }
    static Content pemmo() { return {Kind::Pemmo, {}}; }
    static Content goals() { return {Kind::Goals, {}}; }

    friend bool operator==(const Content&, const Content&) = default;
};

struct State {
    bool isMultiSelect = false;
    std::optional<QString> selectedTaskId;
    bool isPemmoMode = false;     // the panel is switched to the assistant
    bool isPemmoOpen = false;     // the assistant's panel is open
    bool isPemmoEnabled = false;  // the assistant is switched on
    bool isGoalsOpen = false;
};

// No content means no panel. A multi-selection wins; without a selection the
// goals panel wins over the assistant; with one, the assistant shows only in
// assistant mode.
std::optional<Content> resolve(const State& state);

}  // namespace PanelVisibility

// The share fields of the pillars on the settings page.
namespace PillarPercentageField {

inline constexpr int maxShares = 5;
const QString& shareLimitReason();

// The share rounded half away from zero; empty for none or a non-finite one.
QString text(std::optional<double> share);
// The digits of the text read as a decimal integer; everything else is
// ignored. None without digits or for digits that are no decimal integer.
std::optional<qint64> value(const QString& text);
qsizetype shareCount(const QStringList& texts);
// Once five pillars have a share, the empty fields are locked.
bool isLocked(const QString& text, qsizetype shareCount);

}  // namespace PillarPercentageField

namespace ProjectVisibility {

// An imported project (any integration type, even empty) with no active task.
bool isHiddenImportProject(const std::optional<QString>& integrationType, qint64 activeTaskCount);

}  // namespace ProjectVisibility

}  // namespace wendril
