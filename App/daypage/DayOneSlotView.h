#pragma once

// The first day's slot under the first page's lines: "Where do your tasks
// live?" with one button per service, the running import's count, or the
// quiet "Getting your tasks…" line while the first pull runs. The page
// decides the state; the slot only starts the connection and records the
// running import on the app state.

#include "planning/TodayHeader.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace wendril {

class Clock;
class DaySettling;
class IntegrationManager;

namespace design {
class DesignContext;
}

namespace daypage {

class DayOneProviderButton : public QAbstractButton {
    Q_OBJECT

public:
    DayOneProviderButton(design::DesignContext& context, IntegrationProvider provider, QWidget* parent = nullptr);
    IntegrationProvider provider() const { return provider_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    design::DesignContext& context_;
    IntegrationProvider provider_;
    bool hovered_ = false;
};

class DayOneSlotView : public QWidget {
    Q_OBJECT

public:
    DayOneSlotView(IntegrationManager& integrations, DaySettling& settling, const Clock& clock,
        design::DesignContext& context, TodayHeader::DayOne::Slot slot, QWidget* parent = nullptr);

    const TodayHeader::DayOne::Slot& slot() const { return slot_; }
    // The services offered now, in order (Things 3 only once found).
    std::vector<IntegrationProvider> providers() const;
    std::vector<DayOneProviderButton*> buttons() const;
    // The counting line while importing, else empty.
    QString importLine() const;

    // Records the running import and starts the service's connection.
    void connectProvider(IntegrationProvider provider);

protected:
    void showEvent(QShowEvent*) override;

private:
    void rebuildButtons();

    IntegrationManager& integrations_;
    DaySettling& settling_;
    const Clock& clock_;
    design::DesignContext& context_;
    TodayHeader::DayOne::Slot slot_;
    bool isThingsInstalled_ = false;
    QWidget* buttonRow_ = nullptr;
    QString importLine_;
};

}  // namespace daypage
}  // namespace wendril
