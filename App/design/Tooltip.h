#pragma once

// The planner's own tooltips: a control's name with its shortcut as key
// caps, shown as soon as the pointer enters it, drawn by a layer over the
// window's content (at most one at a time); and truncation help, the full
// text of a cut-off text as the standard help tag.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace wendril::design {

class DesignContext;

struct TooltipRequest {
    QString label;
    QStringList shortcut;  // one key cap per entry, in display order
    QRectF anchor;         // the control's bounds in the layer

    friend bool operator==(const TooltipRequest&, const TooltipRequest&) = default;
};

namespace TooltipPlacement {

inline constexpr double height = 30;
inline constexpr double margin = 8;

// Estimated, not measured: 7.5 per character (grapheme), 24 per key cap and
// 24 more, halved.
double estimatedHalfWidth(const QString& label, qsizetype keys);
// The tooltip's centre in a layer of `layer` size: below the control, or
// above it when a 30-tall tooltip would not fit 8 from the bottom edge;
// horizontally on the control's centre, kept 8 from the left edge and then
// from the right (the right wins in a too narrow layer).
QPointF centre(const QRectF& anchor, const QSizeF& layer, double gap, const QString& label, qsizetype keys);

}  // namespace TooltipPlacement

// The layer: a child covering `content` that draws the current request and
// lets every click through. The window's root makes one; controls inside
// find it through their parents.
class TooltipLayer : public QWidget {
    Q_OBJECT

public:
    static constexpr double gap = 10;

    TooltipLayer(DesignContext& context, QWidget* content);

    // The layer of the window `widget` is in, if it has one.
    static TooltipLayer* of(const QWidget* widget);

    const std::optional<TooltipRequest>& request() const { return request_; }
    void setRequest(std::optional<TooltipRequest> request);
    // The tooltip box as drawn (layer coordinates); empty with no request.
    QRectF tooltipRect() const;
    double opacity() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QSizeF contentSize(const TooltipRequest& request) const;

    DesignContext& context_;
    std::optional<TooltipRequest> request_;
    // What is drawn: the request, kept while it fades out.
    std::optional<TooltipRequest> drawn_;
    QVariantAnimation* fade_;
};

// Truncation help, the one rule for every one-line text that may be cut
// off: a text that needs at most half a point more than it is given is drawn
// whole (so small an overrun does not show) and has no help; past that it
// ends in an ellipsis and its help tag is the full text.
namespace TruncationHelp {

inline constexpr qreal tolerance = 0.5;

inline bool isCutOff(qreal fullWidth, qreal shownWidth)
{
    return fullWidth > shownWidth + tolerance;
}
// `text` as drawn on one line `width` wide in `font`.
QString line(const QString& text, const QFont& font, qreal width, Qt::TextElideMode mode = Qt::ElideRight);
// Its help tag there: the full text while it is cut off, else none.
QString help(const QString& text, const QFont& font, qreal width);

}  // namespace TruncationHelp

// Gives `control` a tooltip: published to its window's layer while the
// pointer is over it; in a window without a layer, the platform's help tag
// with the same text. Returns the filter, owned by the control.
QObject* tooltip(QWidget* control, const QString& label, const QStringList& shortcut = {});

}  // namespace wendril::design
