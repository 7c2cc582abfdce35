#pragma once

// What the chat views share: the environment they reach the world through
// (clipboard, browser, settings window, timers, the model catalog, the Codex
// login), the chips' colour, accessible text and action, and the chip
// button both the welcome state and the nudge bar draw.

#include "assistant/ChipEngine.h"

#include <QAbstractButton>
#include <QColor>
#include <QUrl>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace wendril {

class AISessionManager;
class Analytics;
class Calendar;
class ChipContextStore;
class Clock;
class DayChange;
class DaySettling;
class IntegrationManager;
class MenuCommands;
class ModelCatalog;
class PreferenceStore;
class SelectionState;
class SidebarState;
namespace stores {
class TodayViewModel;
}

namespace design {
class DesignContext;
}

namespace chat {

struct ChatEnvironment {
    // Puts plain text on the clipboard, replacing what was there.
    std::function<void(const QString& text)> copyText;
    // Opens an address in the user's browser or mail program.
    std::function<void(const QUrl& url)> openUrl;
    // Brings the settings window forward; the requested section is already set.
    std::function<void()> openSettings;
    // Runs `work` after `milliseconds` unless `context` is gone by then.
    std::function<void(int milliseconds, QObject* context, std::function<void()> work)> after;
    // The picker's model lists; none: the built-in Claude list and no Codex list.
    ModelCatalog* modelCatalog = nullptr;
    // Whether the Codex command-line login is there.
    std::function<bool()> hasCodexLogin;

    // Every empty member gets the platform's behaviour.
    static ChatEnvironment withDefaults(ChatEnvironment environment);
};

inline const QString weeklyReviewDayKey = QStringLiteral("settings.weeklyReviewDay");

// What the chips read (the day, the rituals' dates, the integrations) and
// what a chip's tap reaches.
struct ChipSources {
    ChipContextStore& chipContext;
    DayChange& dayChange;
    DaySettling& settling;
    stores::TodayViewModel& today;
    IntegrationManager& integrations;
    PreferenceStore& preferences;
    SelectionState& selection;
    MenuCommands& menus;
    SidebarState& sidebar;
    const Clock& clock;
    std::function<Calendar()> calendar;
    // Read at each tap: the start-up may hand the client in later.
    std::function<Analytics*()> analytics;
};

// The chips' inputs as the session holds them.
ChipContext chipContext(const ChipSources& sources);
// The stored weekly review day; below 1 (or absent) counts as 2.
int weeklyReviewDay(const PreferenceStore& preferences);
ChipEngine chipEngine(const ChipSources& sources);
// Calls `changed` (while `receiver` lives) whenever an input of the chips
// changes: the day's staleness and ritual days, the chip context store's
// snapshot and minute, the integrations' sessions and the weekly review's
// inputs.
void onChipInputsChanged(const ChipSources& sources, QObject* receiver, const std::function<void()>& changed);

std::optional<QColor> chipAccentColor(ChipEngine::ChipAccent accent, const design::DesignContext& context);
QString chipAccessibilityText(const ChipEngine::ChipState& chip);

// A chip's tap. `ensureSession`: a message chip first opens the selected
// task's session, or the day's ritual session, when none is current; a
// ritual chip with no session open starts the ritual's session first.
void performChipAction(const ChipEngine::ChipState& chip, const ChipSources& sources, AISessionManager& manager,
    const ChatEnvironment& environment, bool ensureSession);

// A suggestion chip: an accent dot and the label. The welcome state's is a
// rounded outline washed under the pointer; the nudge bar's a filled capsule.
class ChipButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { Welcome, Nudge };

    ChipButton(design::DesignContext& context, const ChipEngine::ChipState& chip, Style style,
        QWidget* parent = nullptr);

    const ChipEngine::ChipState& chip() const { return chip_; }
    std::optional<QColor> accentColor() const;
    bool isHovered() const { return hovered_; }
    // 0 at rest, 1 under the pointer.
    double hoverAmount() const;

    QSize sizeHint() const override;
    // Narrower than the whole label: a chip short of room ends in "…".
    QSize minimumSizeHint() const override;
    // The label as drawn in the chip's width.
    QString shownLabel() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovered(bool hovered);
    // Where the label starts: after the padding and the accent dot.
    double labelLeft() const;

    design::DesignContext& context_;
    ChipEngine::ChipState chip_;
    Style style_;
    bool hovered_ = false;
    QVariantAnimation* fade_;
};

}  // namespace chat
}  // namespace wendril
