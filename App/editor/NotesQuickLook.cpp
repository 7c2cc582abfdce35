#include "editor/NotesQuickLook.h"

#include "design/DesignTokens.h"
#include "design/Surfaces.h"

#include <QAbstractScrollArea>
#include <QTextDocument>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <poppler-qt6.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace wendril::editor {

namespace {

// Types the desktop would hand to a program that runs them.
const char* const runnableTypes[] = {"application/x-desktop", "application/x-executable",
    "application/x-pie-executable", "application/x-sharedlib", "application/x-shellscript",
    "application/x-ms-dos-executable", "application/x-msi", "application/x-java-archive",
    "application/vnd.appimage", "application/x-perl", "text/x-python", "text/x-python3", "application/x-ruby",
    "application/x-desktop-entry"};

// A text preview reads this much of the file at most.
constexpr qint64 textLimit = 1 << 20;

// The pages of a PDF one above another, as wide as the window allows (at
// most `pageWidth`), each drawn when it comes into view.
class PdfPagesView : public QAbstractScrollArea {
public:
    static constexpr int pageWidth = 720;
    static constexpr int gap = 8;

    explicit PdfPagesView(std::unique_ptr<Poppler::Document> document, QWidget* parent)
        : QAbstractScrollArea(parent), document_(std::move(document))
    {
        document_->setRenderHint(Poppler::Document::Antialiasing);
        document_->setRenderHint(Poppler::Document::TextAntialiasing);
        for (int index = 0; index < document_->numPages(); ++index) {
            const std::unique_ptr<Poppler::Page> page = document_->page(index);
            const QSizeF points = page ? page->pageSizeF() : QSizeF();
            points_.push_back(points.width() > 0 && points.height() > 0 ? points : QSizeF(612, 792));
        }
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        verticalScrollBar()->setSingleStep(24);
        layOut(pageWidth);
    }

    QSize sizeHint() const override { return {pageWidth + 2 * gap, contentHeight_}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        layOut(std::clamp(viewport()->width() - 2 * gap, 1, pageWidth));
        verticalScrollBar()->setRange(0, qMax(0, contentHeight_ - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
    }

    void scrollContentsBy(int, int) override { viewport()->update(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        const int offset = verticalScrollBar()->value();
        const int left = qMax(gap, (viewport()->width() - width_) / 2);
        for (int index = 0; index < int(pages_.size()); ++index) {
            const Layout& layout = pages_[size_t(index)];
            const QRect place(left, layout.top - offset, width_, layout.height);
            if (place.bottom() < 0 || place.top() > viewport()->height())
                continue;
            painter.fillRect(place, Qt::white);
            painter.drawImage(place.topLeft(), pageImage(index));
            // A hairline keeps a white page apart from a light window.
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(place.adjusted(0, 0, -1, -1));
        }
    }

private:
    struct Layout {
        int top;
        int height;
        double dpi;
    };

    void layOut(int width)
    {
        if (width == width_)
            return;
        width_ = width;
        drawn_.clear();
        pages_.clear();
        int top = gap;
        for (const QSizeF& points : points_) {
            const double scale = width / points.width();
            const int height = qMax(1, qRound(points.height() * scale));
            pages_.push_back({top, height, 72.0 * scale});
            top += height + gap;
        }
        contentHeight_ = top;
    }

    const QImage& pageImage(int index)
    {
        // Drawn in the screen's pixels, so a page stays sharp on a dense screen.
        const qreal ratio = viewport()->devicePixelRatioF();
        if (ratio != drawnRatio_) {
            drawn_.clear();
            drawnRatio_ = ratio;
        }
        if (auto found = drawn_.find(index); found != drawn_.end())
            return found->second;
        // A few pages are kept, the ones nearest this one: the pages beside it
        // on screen stay, a long document is drawn again as it scrolls.
        if (drawn_.size() >= 6)
            drawn_.erase(std::max_element(drawn_.begin(), drawn_.end(),
                [index](const auto& a, const auto& b) { return std::abs(a.first - index) < std::abs(b.first - index); }));
        QImage image;
        const double dpi = pages_[size_t(index)].dpi * ratio;
        if (const std::unique_ptr<Poppler::Page> page = document_->page(index))
            image = page->renderToImage(dpi, dpi);
        image.setDevicePixelRatio(ratio);
        return drawn_.emplace(index, std::move(image)).first->second;
    }

    std::unique_ptr<Poppler::Document> document_;
    std::vector<QSizeF> points_;
    std::vector<Layout> pages_;
    std::map<int, QImage> drawn_;
    qreal drawnRatio_ = 0;
    int width_ = 0;
    int contentHeight_ = 0;
};

// The one preview of the program; at most one editor's file shows at a time.
NotesQuickLook* showing = nullptr;

bool canRun(const QString& path)
{
    const QFileInfo info(path);
    if (info.isExecutable() && !info.isDir())
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    return std::any_of(std::begin(runnableTypes), std::end(runnableTypes),
        [&](const char* name) { return type.inherits(QString::fromLatin1(name)); });
}

}  // namespace

// A picture, a text or a PDF attached to a note, shown in a window of its own.
// Space or Escape in it closes it and hands the keyboard back to the editor.
class NotesPreviewPanel : public QWidget {
public:
    NotesPreviewPanel(QWidget* owner, std::function<void()> closedByKey)
        : QWidget(owner, Qt::Tool)
        , closedByKey_(std::move(closedByKey))
    {
        // The window takes the editor's colours.
        setAttribute(Qt::WA_WindowPropagation);
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
    }

    // False when the file cannot be shown here.
    bool showFile(const QUrl& url, NotesQuickLook::Kind kind)
    {
        const QString path = url.toLocalFile();
        QWidget* content = nullptr;
        QSize size;
        switch (kind) {
        case NotesQuickLook::Kind::Picture: {
            QPixmap picture(path);
            if (picture.isNull())
                return false;
            const QSize limit(900, 700);
            if (picture.width() > limit.width() || picture.height() > limit.height())
                picture = picture.scaled(limit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            auto* label = new QLabel(this);
            label->setAlignment(Qt::AlignCenter);
            label->setPixmap(picture);
            content = label;
            size = picture.size().expandedTo(QSize(120, 80));
            break;
        }
        case NotesQuickLook::Kind::Text: {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            auto* text = new QPlainTextEdit(this);
            text->setReadOnly(true);
            text->setFont(design::DSFont::monoSm());
            text->setFrameShape(QFrame::NoFrame);
            text->document()->setDocumentMargin(12);
            text->setPlainText(QString::fromUtf8(file.read(textLimit)));
            content = text;
            size = QSize(640, 480);
            break;
        }
        case NotesQuickLook::Kind::Pdf: {
            std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
            if (!document || document->isLocked() || document->numPages() == 0)
                return false;
            auto* pages = new PdfPagesView(std::move(document), this);
            size = QSize(pages->sizeHint().width() + pages->verticalScrollBar()->sizeHint().width(),
                qMin(pages->sizeHint().height(), 800));
            content = pages;
            break;
        }
        case NotesQuickLook::Kind::Other:
        case NotesQuickLook::Kind::Runnable:
            return false;
        }
        delete content_;
        content_ = content;
        layout_->addWidget(content_);
        content_->setFocusPolicy(Qt::StrongFocus);
        content_->installEventFilter(this);
        if (const QScreen* screen = (parentWidget() ? parentWidget()->screen() : nullptr))
            size = size.boundedTo(screen->availableSize() * 0.9);
        setWindowTitle(url.fileName());
        resize(size);
        show();
        raise();
        activateWindow();
        content_->setFocus(Qt::OtherFocusReason);
        return true;
    }

    QWidget* content() const { return content_; }

protected:
    // The keys reach the panel before its content, which would scroll with Space.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return closesByKey(event) || QWidget::eventFilter(watched, event);
    }

    bool event(QEvent* event) override { return closesByKey(event) || QWidget::event(event); }

private:
    // Space or Escape, also as a shortcut's key: no window shortcut takes them
    // from the preview. True when the event was one of them.
    bool closesByKey(QEvent* event)
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Escape) || key->modifiers())
            return false;
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            hide();
            if (closedByKey_)
                closedByKey_();
        }
        return true;
    }

    std::function<void()> closedByKey_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
};

NotesQuickLook::Kind NotesQuickLook::kindOf(const QString& path)
{
    // Pictures and PDF files by what they hold, before the executable bit: on
    // a FAT, NTFS or network drive every file carries it.
    if (!QImageReader::imageFormat(path).isEmpty())
        return Kind::Picture;
    if (QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).inherits(QStringLiteral("application/pdf")))
        return Kind::Pdf;
    if (canRun(path))
        return Kind::Runnable;
    // A script or a launcher is text as well, and is only ever runnable.
    if (QMimeDatabase().mimeTypeForFile(path).inherits(QStringLiteral("text/plain")))
        return Kind::Text;
    return Kind::Other;
}

NotesQuickLook::NotesQuickLook(QWidget& editor)
    : openWithDefaultApplication([](const QUrl& url) { return QDesktopServices::openUrl(url); })
    , editor_(editor)
{
}

NotesQuickLook::~NotesQuickLook()
{
    closePreview();
    if (question_)
        question_->close();
}

void NotesQuickLook::showQuickLook(const QUrl& url)
{
    preview_.url = url;
    if (!editor_.isVisible())
        return;
    if (!editor_.hasFocus())
        editor_.setFocus(Qt::OtherFocusReason);
    const Kind kind = kindOf(url.toLocalFile());
    if (!previewPanel_) {
        previewPanel_ = new NotesPreviewPanel(&editor_, [this] {
            closePreview();
            editor_.activateWindow();
            editor_.setFocus(Qt::OtherFocusReason);
        });
    }
    if (showing && showing != this)
        showing->closePreview();
    if (kind != Kind::Other && kind != Kind::Runnable && previewPanel_->showFile(url, kind)) {
        showing = this;
        return;
    }
    closePreview();
    // A picture or PDF that could not be shown is handed on only if it cannot run.
    askAbout(url, kind == Kind::Runnable || canRun(url.toLocalFile()) ? Kind::Runnable : kind);
}

void NotesQuickLook::askAbout(const QUrl& url, Kind kind)
{
    if (question_)
        question_->close();
    const QFileInfo file(url.toLocalFile());
    const QString name = file.fileName();
    const bool runs = kind == Kind::Runnable;
    const design::Question question = runs
        ? design::Question{QMessageBox::Warning, QStringLiteral("\u201C%1\u201D can run a program").arg(name),
              QStringLiteral("Wendril doesn't open files that can run programs. You can find it in its folder and "
                             "open it yourself if you trust it.")}
        : design::Question{QMessageBox::Question, QStringLiteral("Open \u201C%1\u201D in another program?").arg(name),
              QStringLiteral("Wendril shows pictures, text and PDF files itself. This file opens in the program "
                             "this computer uses for it.")};
    QMessageBox* box = design::askQuestion(editor_.window(), question);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* go = box->addButton(runs ? QStringLiteral("Show in Folder") : QStringLiteral("Open"), QMessageBox::AcceptRole);
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(runs ? cancel : go);
    // Only the folder is handed on for a file that can run: never the file.
    const QUrl target = runs ? QUrl::fromLocalFile(file.absolutePath()) : url;
    QObject::connect(box, &QMessageBox::buttonClicked, box, [this, go, target](QAbstractButton* clicked) {
        if (clicked == go && openWithDefaultApplication)
            design::openLink(&editor_, target, openWithDefaultApplication);
    });
    question_ = box;
    box->open();
}

bool NotesQuickLook::isPreviewVisible() const
{
    return previewPanel_ && previewPanel_->isVisible();
}

QMessageBox* NotesQuickLook::question() const
{
    return question_;
}

QWidget* NotesQuickLook::previewWindow() const
{
    return previewPanel_;
}

void NotesQuickLook::closePreview()
{
    if (previewPanel_)
        previewPanel_->hide();
    preview_.url.reset();
    if (showing == this)
        showing = nullptr;
}

}  // namespace wendril::editor
