#pragma once

// The texts a view draws, as they are drawn: every label and button inside
// it that would show with it, a cut-off label with its ellipsis, an empty
// field's placeholder, each in the letter case its font draws. A view's
// fixed texts are checked against this list, so a text that is kept in a
// member but drawn differently, or not drawn at all, is caught.

#include "design/Controls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPicture>
#include <QStringList>
#include <QWidget>

#include <limits>
#include <vector>

namespace wendril::design::test {

// A text in the letter case its widget's font draws it in.
inline QString inDrawnCase(const QWidget* widget, const QString& text)
{
    switch (widget->font().capitalization()) {
    case QFont::AllUppercase:
        return text.toUpper();
    case QFont::AllLowercase:
        return text.toLower();
    default:
        return text;
    }
}

inline QStringList drawnTexts(const QWidget* view)
{
    QStringList texts;
    for (const QWidget* widget : view->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(view) || widget->width() <= 0 || widget->height() <= 0)
            continue;
        QString text;
        if (const auto* elided = qobject_cast<const ElidedLabel*>(widget))
            text = elided->shownLines().join(QLatin1Char(' '));
        else if (const auto* header = qobject_cast<const SectionHeader*>(widget))
            text = header->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* field = qobject_cast<const QLineEdit*>(widget); field && field->text().isEmpty())
            text = field->placeholderText();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        if (!text.isEmpty())
            texts << inDrawnCase(widget, text);
    }
    return texts;
}

// Those of the texts that the view does not draw, each with what it draws,
// for a test's message: empty when every one is drawn.
inline QString notDrawn(const QWidget* view, const std::vector<const char*>& texts)
{
    const QStringList drawn = drawnTexts(view);
    QStringList missing;
    for (const char* text : texts)
        if (!drawn.contains(QString::fromUtf8(text)))
            missing << QString::fromUtf8(text);
    return missing.isEmpty() ? QString() : missing.join(QLatin1String(", ")) + QLatin1String(" not in ") + drawn.join(QLatin1String(" | "));
}

// The texts a widget's own painting draws (a row that paints its label
// rather than holding a QLabel), each as handed to the painter: the widget
// is recorded into a picture, and the picture played into a device that
// notes every text item.
inline QStringList paintedTexts(QWidget* widget)
{
    class Recorder : public QPaintEngine {
    public:
        Recorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Shapes are not texts; the base class would turn one kind of polygon
        // into the other for ever.
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return QPaintEngine::User; }
        QStringList texts;
    };
    class Device : public QPaintDevice {
    public:
        explicit Device(QSize size) : size_(size) {}
        QPaintEngine* paintEngine() const override { return &engine; }
        mutable Recorder engine;

    protected:
        int metric(PaintDeviceMetric metric) const override
        {
            switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            case PdmNumColors:
                return std::numeric_limits<int>::max();
            case PdmDepth:
                return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            default:
                return QPaintDevice::metric(metric);
            }
        }

    private:
        QSize size_;
    };
    QPicture picture;
    widget->render(&picture);
    Device device(widget->size().expandedTo(QSize(1, 1)));
    {
        QPainter painter(&device);
        picture.play(&painter);
    }
    return device.engine.texts;
}

}  // namespace wendril::design::test
