#pragma once

// The glyph that stands where the checkbox would be for a note, which
// cannot be completed: "note.text" at 10 in textTertiary, centred in its
// square. It has no hover or click of its own.

#include <QRectF>
#include <QWidget>

namespace wendril::design {
class DesignContext;
}

namespace wendril::rows {

void paintNoteIcon(QPainter& painter, const QRectF& rect, const design::DesignContext& context);

class NoteIconView : public QWidget {
    Q_OBJECT

public:
    NoteIconView(design::DesignContext& context, int size = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    int size_;
};

}  // namespace wendril::rows
