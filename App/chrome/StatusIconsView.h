#pragma once

// The row of status icons in the toolbar and on the day page: offline or
// unreachable, syncing (a turning arrow), and integrations that need
// reconnecting (a button that opens Settings at Integrations). Which icons
// show comes from the core's StatusIcons rules; the row follows its inputs.

#include "chrome/ChromeSources.h"
#include "viewlogic/StatusIcons.h"

#include <QWidget>

class QHBoxLayout;
class QVariantAnimation;

namespace wendril::design {

class DesignContext;
class SymbolView;

// The syncing arrow: one turn every 1.5 s, linearly; still while motion is
// reduced (asked once, when it is put on screen).
class SyncIndicatorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int turnMilliseconds = 1500;

    SyncIndicatorView(DesignContext& context, const QString& label, QWidget* parent = nullptr);

    // Only grows: each turn adds 360.
    double angle() const;
    bool isTurning() const;
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    DesignContext& context_;
    SymbolView* arrow_;
    QVariantAnimation* turn_;
};

class StatusIconsView : public QWidget {
    Q_OBJECT

public:
    // The spacing of the rows that place it (the toolbar's trailing items,
    // the day page's indicators).
    static constexpr int callerSpacing = 8;

    // `openSettings` opens (or brings forward) the settings window at the
    // named section.
    StatusIconsView(DesignContext& context, SyncStatus& sync, ConnectionStatus& connections,
        std::function<void(const QString& section)> openSettings, QWidget* parent = nullptr);

    const std::vector<StatusIcon>& icons() const { return icons_; }
    // The element drawn for each icon, in order.
    std::vector<QWidget*> elements() const;

private:
    void refresh();
    QWidget* makeElement(const StatusIcon& icon);

    DesignContext& context_;
    SyncStatus& sync_;
    ConnectionStatus& connections_;
    std::function<void(const QString&)> openSettings_;
    QHBoxLayout* row_;
    std::vector<StatusIcon> icons_;
    std::vector<QWidget*> elements_;
};

}  // namespace wendril::design
