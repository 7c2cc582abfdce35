#pragma once

// The small pieces the connectors block's parts share: bare layouts, the
// status dot, the drawn radio mark and checkbox, the stored tool choices
// and the log the block's failures go to.

#include "design/Controls.h"
#include "design/DesignContext.h"

#include "models/MCPConnector.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace wendril::settings {

Q_DECLARE_LOGGING_CATEGORY(logConnectorsDB)

// Layouts without margins.
QVBoxLayout* connectorColumn(QWidget* widget, int spacing);
QHBoxLayout* connectorLine(QWidget* widget, int spacing);

// A connector's stored per-tool choices; none when the text is not an
// object of strings.
QJsonObject storedToolChoices(const MCPConnector& connector);

// A 7-point circle: filled with the status colour, or only outlined.
class ConnectorDot : public QWidget {
public:
    ConnectorDot(design::DesignContext& context, design::ColorFn color, bool filled, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::ColorFn color_;
    bool filled_;
};

// A drawn radio mark or checkbox with an optional text after it.
class MarkButton : public QAbstractButton {
public:
    enum class Mark { Radio, Check };
    MarkButton(design::DesignContext& context, Mark mark, const QString& text, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int markWidth() const;

    design::DesignContext& context_;
    Mark mark_;
};

}  // namespace wendril::settings
