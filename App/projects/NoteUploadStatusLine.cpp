#include "projects/NoteUploadStatusLine.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include "notes/NotesFileRules.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wendril::projects {

using namespace design;

UploadProgressRing::UploadProgressRing(DesignContext& design, double fraction, QWidget* parent)
    : QWidget(parent), design_(design), target_(fraction), shown_(fraction), glide_(new QVariantAnimation(this))
{
    setFixedSize(side, side);
    // The progress line carries the value.
    setAccessibleName(QString());
    glide_->setEasingCurve(QEasingCurve::Linear);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    connect(&design_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void UploadProgressRing::setFraction(double fraction)
{
    if (fraction == target_)
        return;
    target_ = fraction;
    glide_->stop();
    const int duration = design_.duration(150);
    if (duration == 0) {
        shown_ = fraction;
        update();
        return;
    }
    glide_->setStartValue(shown_);
    glide_->setEndValue(fraction);
    glide_->setDuration(duration);
    glide_->start();
}

void UploadProgressRing::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = 1.5;
    const QRectF circle = QRectF(0, 0, side, side).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    painter.setPen(QPen(design_.color(design_.palette().borderSubtle), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    const double fraction = std::clamp(shown_, 0.0, 1.0);
    if (fraction <= 0)
        return;
    QPen arc(design_.color(design_.palette().accentPrimary), line);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // From twelve o'clock, clockwise (Qt counts sixteenths of a degree,
    // counter-clockwise).
    painter.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
}

NoteUploadStatusLine::NoteUploadStatusLine(
    DesignContext& design, NoteFileUploads& files, const QString& taskId, QWidget* parent)
    : QWidget(parent), design_(design), files_(&files), taskId_(taskId), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&files, &NoteFileUploads::uploadsChanged, this, &NoteUploadStatusLine::refresh);
    connect(&files, &NoteFileUploads::progressChanged, this, &NoteUploadStatusLine::refresh);
    refresh();
}

void NoteUploadStatusLine::setTaskId(const QString& taskId)
{
    if (taskId == taskId_)
        return;
    taskId_ = taskId;
    refresh();
}

QString NoteUploadStatusLine::percentText(double fraction)
{
    return QLocale().toString(std::lround(std::max(0.0, fraction) * 100)) + QLatin1Char('%');
}

void NoteUploadStatusLine::refresh()
{
    const NoteFileUploads::Status status = files_ ? files_->status(taskId_) : NoteFileUploads::Status{};
    if (built_ && status == status_)
        return;
    // Only the progress moved: the ring and the value follow in place.
    const bool sameLines = built_ && status.uploadingText == status_.uploadingText && status.failures == status_.failures;
    status_ = status;
    if (sameLines && progressLine_) {
        ring_->setFraction(status_.fraction);
        progressLine_->setAccessibleDescription(percentText(status_.fraction));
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
    progressLine_ = nullptr;
    ring_ = nullptr;
    progressText_ = nullptr;
    failureLines_.clear();

    const ColorFn secondary = design_.roleColor(&ThemePalette::textSecondary);
    if (status_.uploadingText) {
        progressLine_ = new QWidget(this);
        auto* row = new QHBoxLayout(progressLine_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        ring_ = new UploadProgressRing(design_, status_.fraction, progressLine_);
        row->addWidget(ring_, 0, Qt::AlignVCenter);
        progressText_ = new ElidedLabel(*status_.uploadingText, DSFont::smRegular(), secondary, progressLine_);
        progressText_->setElideMode(Qt::ElideMiddle);
        row->addWidget(progressText_, 1, Qt::AlignVCenter);
        progressLine_->setAccessibleName(*status_.uploadingText);
        progressLine_->setAccessibleDescription(percentText(status_.fraction));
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
        row->addStretch(1);
        line->setAccessibleName(failure.name + QLatin1Char(' ') + NotesFileRules::failedSuffix);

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
    updateGeometry();
}

}  // namespace wendril::projects
