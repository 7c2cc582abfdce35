#pragma once

// The preview of a file attached to a note: pictures in a window of their
// own beside the editor, any other file handed to the default application.

#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace wendril::editor {

class NotesPreviewPanel;

// What the preview shows: one local file, or nothing.
class NotesPreviewSource {
public:
    std::optional<QUrl> url;
    int itemCount() const { return url ? 1 : 0; }
    std::optional<QUrl> item(int) const { return url; }
};

class NotesQuickLook {
public:
    // The preview belongs to the editor: it takes focus to it and closes with it.
    explicit NotesQuickLook(QWidget& editor);

    void showQuickLook(const QUrl& url);
    bool isPreviewVisible() const;
    void closePreview();
    const NotesPreviewSource& preview() const { return preview_; }
    std::function<void(const QUrl&)> openWithDefaultApplication;

private:
    QWidget& editor_;
    NotesPreviewSource preview_;
    QPointer<NotesPreviewPanel> previewPanel_;
};

}  // namespace wendril::editor
