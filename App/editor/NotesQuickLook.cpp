#include "editor/NotesQuickLook.h"

#include <QDesktopServices>
#include <QImageReader>
#include <QLabel>
#include <QVBoxLayout>

namespace wendril::editor {

// A picture attached to a note, shown in a window of its own.
class NotesPreviewPanel : public QWidget {
public:
    explicit NotesPreviewPanel(QWidget* owner)
        : QWidget(owner, Qt::Tool)
        , label_(new QLabel(this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label_);
        label_->setAlignment(Qt::AlignCenter);
    }

    void showFile(const QUrl& url)
    {
        QPixmap picture(url.toLocalFile());
        const QSize limit(900, 700);
        if (picture.width() > limit.width() || picture.height() > limit.height())
            picture = picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        label_->setPixmap(picture);
        setWindowTitle(url.fileName());
        resize(picture.size().expandedTo(QSize(120, 80)));
        show();
        raise();
        activateWindow();
    }

private:
    QLabel* label_;
};

NotesQuickLook::NotesQuickLook(QWidget& editor)
    : openWithDefaultApplication([](const QUrl& url) { QDesktopServices::openUrl(url); })
    , editor_(editor)
{
}

void NotesQuickLook::showQuickLook(const QUrl& url)
{
    preview_.url = url;
    if (!editor_.isVisible())
        return;
    if (!editor_.hasFocus())
        editor_.setFocus(Qt::OtherFocusReason);
    if (QImageReader::imageFormat(url.toLocalFile()).isEmpty()) {
        // Only pictures preview here; any other file opens where the user opens it.
        preview_.url.reset();
        if (openWithDefaultApplication)
            openWithDefaultApplication(url);
        return;
    }
    if (!previewPanel_)
        previewPanel_ = new NotesPreviewPanel(&editor_);
    previewPanel_->showFile(url);
}

bool NotesQuickLook::isPreviewVisible() const
{
    return previewPanel_ && previewPanel_->isVisible();
}

void NotesQuickLook::closePreview()
{
    if (previewPanel_)
        previewPanel_->hide();
    preview_.url.reset();
}

}  // namespace wendril::editor
