#pragma once

// Where an imported task came from: the app's mark and a label ("From
// Todoist"), and, when the item can be opened there, a link to it with the
// external glyph, underlined while hovered.

#include "models/WendrilTask.h"

#include <QUrl>
#include <QWidget>

#include <functional>

namespace wendril {
class DatabaseManager;
class IntegrationManager;
namespace design {
class DesignContext;
}
}  // namespace wendril

namespace wendril::detail {

class IntegrationSourceLink : public QWidget {
    Q_OBJECT

public:
    IntegrationSourceLink(IntegrationManager& integrations, DatabaseManager& db, design::DesignContext& context,
        const WendrilTask& task, const QString& label, bool showsExternalGlyph,
        std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr);

    bool isClickable() const { return clickable_; }
    bool isHovering() const { return hovering_; }
    QString providerName() const;
    QString label() const { return label_; }
    // Opens the item in its app; nothing when no link can be built.
    void open();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IntegrationManager& integrations_;
    DatabaseManager& db_;
    design::DesignContext& context_;
    WendrilTask task_;
    QString label_;
    bool glyph_;
    bool clickable_;
    bool hovering_ = false;
    std::function<void(const QUrl&)> openURL_;
};

}  // namespace wendril::detail
