#pragma once

// The mark of the outside service a task or project came from, drawn in
// the colour of its surroundings (task rows, the sidebar's project rows).

#include "design/DesignContext.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace wendril::design {

namespace IntegrationIcon {
// The symbol for a provider id ("todoist", "ticktick", …); "link" for none
// or an id no provider has.
QString symbol(const std::optional<QString>& slug);
}  // namespace IntegrationIcon

class IntegrationIconView : public QWidget {
    Q_OBJECT

public:
    // `color` is the surrounding text colour the mark takes.
    IntegrationIconView(const std::optional<QString>& slug, int size, std::function<QColor()> color,
        QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString symbol_;
    int size_;
    std::function<QColor()> color_;
};

}  // namespace wendril::design
