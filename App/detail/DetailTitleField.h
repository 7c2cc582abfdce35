#pragma once

// The detail panel's title: a plain text field that wraps and grows
// downwards with its text, takes Return as "done" instead of a new line,
// and draws struck through for a finished task. It grows to at most
// `maximumLines` lines and the height its panel allows (`setHeightCap`);
// a longer title scrolls inside it, so the rows below stay in reach.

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

    // As many lines as the read-only title shows.
    static constexpr int maximumLines = 12;
    // The most height the panel gives the field (at least one line shows).
    void setHeightCap(int height);
    // Whether the whole title fits, or part of it is scrolled out of sight.
    bool showsEveryLine() const;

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
    int naturalHeight() const;
    int lineHeight() const;

    design::DesignContext& context_;
    bool finished_ = false;
    bool loading_ = false;
    int heightCap_ = QWIDGETSIZE_MAX;
};

}  // namespace wendril::detail
