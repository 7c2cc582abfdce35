#pragma once

// The detail panel's title: a plain text field that wraps and grows
// downwards with its text, takes Return as "done" instead of a new line,
// and draws struck through for a finished task.

#include <QPlainTextEdit>

#include <functional>

namespace wendril::design {
class DesignContext;
}

namespace wendril::detail {

class DetailTitleField : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit DetailTitleField(design::DesignContext& context, QWidget* parent = nullptr);

    // Sets the text without reporting it as typed.
    void load(const QString& text);
    void setFinished(bool finished);
    bool isFinished() const { return finished_; }
    // The caret's offset in UTF-16 units.
    int caret() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The user changed the text.
    std::function<void(const QString&)> onEdit;
    // Return or Enter.
    std::function<void()> onSubmit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshLook();
    void fitHeight();
    void showFromTheStart();

    design::DesignContext& context_;
    bool finished_ = false;
    bool loading_ = false;
};

}  // namespace wendril::detail
