#pragma once

// The settings window's left column: one row per section of the page. It
// marks the section the window counts as current and, when a row is
// clicked, asks the window to scroll there; it scrolls nothing itself.

#include "design/DesignContext.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <vector>

namespace wendril::settings {

struct SettingsSectionInfo {
    QString id;
    QString label;
    QString icon;
};

// The page's sections, in page order; their ids name the page's anchors
// and the stored last section.
const std::vector<SettingsSectionInfo>& settingsSections();

class SettingsSidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    SettingsSidebarRow(design::DesignContext& context, const SettingsSectionInfo& section, QWidget* parent = nullptr);
    const QString& sectionId() const { return section_.id; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    // Return and Enter go to the section as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    design::DesignContext& context_;
    SettingsSectionInfo section_;
    bool selected_ = false;
};

class SettingsSidebarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 180;

    explicit SettingsSidebarView(design::DesignContext& context, QWidget* parent = nullptr);

    // The row of the current section is marked; none for an unknown id.
    void setSelectedSection(const QString& id);
    SettingsSidebarRow* row(const QString& id) const;

Q_SIGNALS:
    // A row was clicked (also the marked one).
    void scrollTargetRequested(const QString& id);

private:
    std::vector<SettingsSidebarRow*> rows_;
};

}  // namespace wendril::settings
