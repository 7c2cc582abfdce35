#pragma once

// The preview of a file attached to a note: pictures, plain text and PDF
// files in a window of their own beside the editor, one at a time in the
// whole program. Any other file is handed to this computer's program for it
// only after the user agrees, and a file that would run something (a
// launcher, a script, a program) is never handed on: the user may only see
// it in its folder.

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QMessageBox;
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
    // How a file is shown.
    enum class Kind { Picture, Text, Pdf, Other, Runnable };
    static Kind kindOf(const QString& path);

    // The preview belongs to the editor: it takes focus to it and closes with it.
    explicit NotesQuickLook(QWidget& editor);
    ~NotesQuickLook();
    NotesQuickLook(const NotesQuickLook&) = delete;
    NotesQuickLook& operator=(const NotesQuickLook&) = delete;

    void showQuickLook(const QUrl& url);
    bool isPreviewVisible() const;
    void closePreview();
    const NotesPreviewSource& preview() const { return preview_; }
    // The window of the preview while it is built, else none.
    QWidget* previewWindow() const;
    // The question asked about a file shown elsewhere, while it is open.
    QMessageBox* question() const;

    // Opens a file, or its folder, in this computer's program for it;
    // false when nothing opens it.
    std::function<bool(const QUrl&)> openWithDefaultApplication;

private:
    void askAbout(const QUrl& url, Kind kind);

    QWidget& editor_;
    NotesPreviewSource preview_;
    QPointer<NotesPreviewPanel> previewPanel_;
    QPointer<QMessageBox> question_;
};

}  // namespace wendril::editor
