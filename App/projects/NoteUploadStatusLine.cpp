/*
 * Shows how the uploads of one task's note files are going and which have failed. Upload signals
 * lead to refresh(), which fetches the task's status and either does nothing, moves the ring and
 * accessible value in place, or has rebuild() replace the lines. The ring is a plain QObject that
 * animates its fraction and emits changed(); ProgressLine then repaints and calls the ring's
 * paint(). Retry and dismiss only pass a failure's id to the uploads object, and the lines change
 * when its signals come back.
 */
#include "projects/NoteUploadStatusLine.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include "notes/NotesFileRules.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <unicode/uloc.h>
#include <unicode/unum.h>

#include <algorithm>
#include <cmath>

namespace wendril::projects {

using namespace design;

namespace {

// The line of the files in flight: the ring painted at its leading edge,
// the text beside it.
class ProgressLine : public QWidget {
public:
    ProgressLine(UploadProgressRing* ring, QWidget* parent) : QWidget(parent), ring_(ring)
    {
        // The ring arrives without a parent and is adopted here, so it is deleted together with
        // the line.
        ring_->setParent(this);
        connect(ring_, &UploadProgressRing::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Centred vertically at the left edge, in the space that the row's left margin in
        // rebuild() keeps free of text.
        ring_->paint(painter, QPointF(0, (height() - UploadProgressRing::side) / 2.0));
    }

private:
    UploadProgressRing* ring_;
};

}  // namespace

// shown_ is the fraction painted and target_ the one the glide is heading for. Both start at the
// given value, so a new ring appears in place without animating up from zero.
UploadProgressRing::UploadProgressRing(DesignContext& design, double fraction, QObject* parent)
    : QObject(parent), design_(design), target_(fraction), shown_(fraction), glide_(new QVariantAnimation(this))
{
    glide_->setEasingCurve(QEasingCurve::Linear);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        Q_EMIT changed();
    });
    // Passed on as changed(), since the ring has no surface of its own to repaint.
    connect(&design_, &DesignContext::appearanceChanged, this, &UploadProgressRing::changed);
}

void UploadProgressRing::setFraction(double fraction)
{
    // Compared with the target and not with what is shown, so repeating a fraction in mid-glide
    // does not restart the glide.
    if (fraction == target_)
        return;
    target_ = fraction;
    // Stopping leaves shown_ where it had got to, and the next glide sets out from there: at 0.3
    // on the way to 0.5, a new 0.8 glides from 0.3 to 0.8 without a jump.
    glide_->stop();
    const int duration = design_.duration(150);
    // With no time to animate, the value is set directly, and changed() must be emitted by hand
    // because the animation never runs.
    if (duration == 0) {
        shown_ = fraction;
        Q_EMIT changed();
        return;
    }
    glide_->setStartValue(shown_);
    glide_->setEndValue(fraction);
    glide_->setDuration(duration);
    glide_->start();
}

void UploadProgressRing::paint(QPainter& painter, const QPointF& topLeft) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = 1.5;
    // A pen is centred on its path, so the circle is drawn in by half the line, 0.75 on each side,
    // to keep the stroke within the square.
    const QRectF circle = QRectF(topLeft, QSizeF(side, side)).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(design_.color(design_.palette().borderSubtle), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const double fraction = std::clamp(shown_, 0.0, 1.0);
    // At zero only the full track shows. A fraction of 0.25 gives 0.25 * 360 * 16 = 1440 units,
    // passed as -1440 for a clockwise quarter.
    if (fraction > 0) {
        QPen arc(design_.color(design_.palette().accentPrimary), line);
        arc.setCapStyle(Qt::RoundCap);
        painter.setPen(arc);
        // From twelve o'clock, clockwise (Qt counts sixteenths of a degree,
        // counter-clockwise).
        painter.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    }
    painter.restore();
}

NoteUploadStatusLine::NoteUploadStatusLine(
    DesignContext& design, NoteFileUploads& files, const QString& taskId, QWidget* parent)
    : QWidget(parent), design_(design), files_(&files), taskId_(taskId), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Both signals can share one slot because refresh() works out for itself how much has changed.
    connect(&files, &NoteFileUploads::uploadsChanged, this, &NoteUploadStatusLine::refresh);
    connect(&files, &NoteFileUploads::progressChanged, this, &NoteUploadStatusLine::refresh);
    refresh();
}

void NoteUploadStatusLine::setTaskId(const QString& taskId)
{
    if (taskId == taskId_)
        return;
    taskId_ = taskId;
    // The new task goes through the same comparison, so two tasks with equal statuses keep the
    // lines already built.
    refresh();
}

QString NoteUploadStatusLine::percentText(double fraction)
{
    // NaN would pass through clamp() unchanged, so a value that is not finite counts as 0; that
    // includes infinity, which does not become 1.
    const double value = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    const QLocale locale;
    // The locale's own pattern: where the sign goes and what space it takes.
    UErrorCode error = U_ZERO_ERROR;
    char name[ULOC_FULLNAME_CAPACITY] = {};
    // Qt gives a language tag such as pt-BR, while unum_open() takes an ICU locale id such as
    // pt_BR. A failure here or in any later step falls through to the plain text at the end.
    uloc_forLanguageTag(locale.bcp47Name().toLatin1().constData(), name, sizeof name, nullptr, &error);
    if (U_SUCCESS(error)) {
        UNumberFormat* format = unum_open(UNUM_PERCENT, nullptr, 0, name, nullptr, &error);
        if (U_SUCCESS(error)) {
            unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, 0);
            // ICU rounds halves to even by default, which would turn 0.125 into 12 percent; half
            // up gives 13, as lround() does in the fallback.
            unum_setAttribute(format, UNUM_ROUNDING_MODE, UNUM_ROUND_HALFUP);
            UChar text[64] = {};
            const int32_t length = unum_formatDouble(format, value, text, 64, nullptr, &error);
            // Closed before the result is checked, so the format is released when formatting fails
            // too.
            unum_close(format);
            // The length leaves out the terminator, so 64 or more means that the text did not fit
            // in the buffer with it.
            if (U_SUCCESS(error) && length > 0 && length < 64)
                return QString(reinterpret_cast<const QChar*>(text), length);
        }
    }
    // Puts the locale's percent sign straight after the number, without the locale's pattern.
    return locale.toString(std::lround(value * 100)) + locale.percent();
}

void NoteUploadStatusLine::refresh()
{
    // Once the uploads object is gone the status is empty, so a further refresh takes the lines
    // away.
    const NoteFileUploads::Status status = files_ ? files_->status(taskId_) : NoteFileUploads::Status{};
    // Until the first rebuild() an empty status must not count as already shown, hence the check
    // of built_.
    if (built_ && status == status_)
        return;
    // Only the progress moved: the ring and the value follow in place.
    const bool sameLines = built_ && status.uploadingText == status_.uploadingText && status.failures == status_.failures;
    status_ = status;
    // Without an upload line there is no ring to move, so even a change of the fraction alone goes
    // on to rebuild().
    if (sameLines && progressLine_) {
        ring_->setFraction(status_.fraction);
        design::setAccessibleValue(progressLine_, percentText(status_.fraction));
        return;
    }
    rebuild();
}

void NoteUploadStatusLine::rebuild()
{
    built_ = true;
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Off screen now; gone once the click that may have led here ends.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Cleared while the old widgets still wait for deletion, so that a refresh() in the meantime
    // cannot reach them.
    progressLine_ = nullptr;
    ring_ = nullptr;
    progressText_ = nullptr;
    failureLines_.clear();

    const ColorFn secondary = design_.roleColor(&ThemePalette::textSecondary);
    if (status_.uploadingText) {
        // Created without a parent, because ProgressLine adopts it on the next line.
        ring_ = new UploadProgressRing(design_, status_.fraction);
        progressLine_ = new ProgressLine(ring_, this);
        auto* row = new QHBoxLayout(progressLine_);
        // Room for the ring, painted by the line itself.
        row->setContentsMargins(UploadProgressRing::side + 8, 0, 0, 0);
        row->setSpacing(0);
        progressLine_->setMinimumHeight(UploadProgressRing::side);
        progressText_ = new ElidedLabel(*status_.uploadingText, DSFont::smRegular(), secondary, progressLine_);
        progressText_->setElideMode(Qt::ElideMiddle);
        row->addWidget(progressText_, 1, Qt::AlignVCenter);
        progressLine_->setAccessibleName(*status_.uploadingText);
        design::setAccessibleValue(progressLine_, percentText(status_.fraction));
        // One element: its name and value say what the ring and the text show.
        design::setAccessibleElement(progressLine_);
        column_->addWidget(progressLine_);
    }
    for (const NoteFileUploads::Status::Failure& failure : status_.failures) {
        auto* line = new QWidget(this);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* name = new ElidedLabel(failure.name, DSFont::smRegular(), secondary, line);
        name->setElideMode(Qt::ElideMiddle);
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->addWidget(name, 0, Qt::AlignVCenter);
        auto* suffix = new ElidedLabel(NotesFileRules::failedSuffix, DSFont::smRegular(), secondary, line);
        // The suffix keeps its full width, so in a narrow line it is the name that gives way.
        suffix->setMinimumWidth(suffix->sizeHint().width());
        suffix->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(suffix, 0, Qt::AlignVCenter);
        auto* retry = new TextButton(
            QStringLiteral("Retry"), DSFont::smRegular(), design_.roleColor(&ThemePalette::accentText), line);
        row->addWidget(retry, 0, Qt::AlignVCenter);
        auto* dismiss =
            new SymbolButton(QStringLiteral("xmark"), 10, design_.roleColor(&ThemePalette::textTertiary), line);
        dismiss->setAccessibleName(QStringLiteral("Dismiss"));
        dismiss->setToolTip(QStringLiteral("Dismiss"));
        row->addWidget(dismiss, 0, Qt::AlignVCenter);
        // Takes up the spare width, which keeps the buttons next to the text instead of at the far
        // edge.
        row->addStretch(1);
        line->setAccessibleName(failure.name + QLatin1Char(' ') + NotesFileRules::failedSuffix);

        // Copied for the lambdas, because the failure belongs to status_, which the next refresh()
        // may replace before a click comes.
        const QUuid id = failure.id;
        connect(retry, &QAbstractButton::clicked, this, [this, id] {
            if (files_)
                files_->retry(id);
        });
        connect(dismiss, &QAbstractButton::clicked, this, [this, id] {
            if (files_)
                files_->dismiss(id);
        });
        failureLines_.push_back({id, line, retry, dismiss});
        column_->addWidget(line);
    }
    // The number of lines may have changed, so the surrounding layout has to ask for the height
    // again.
    updateGeometry();
}

}  // namespace wendril::projects
