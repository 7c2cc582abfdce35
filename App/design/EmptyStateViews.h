#pragma once

// The page chrome of "nothing here": the empty state of a page, the gate that
// keeps it back while the page's data or the first pull is still on its way,
// the delayed loading line, the no-results row, a quiet line and the empty
// drop slot of a day section. None of them reads or writes data; each draws
// what its caller hands it.

#include "viewlogic/EmptyState.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QTimer;

namespace wendril::design {

class DesignContext;
class ElidedLabel;
class Spinner;
class SymbolView;
class TextButton;

// A page's placeholder: a large symbol, the title, an optional note and an
// optional action button, centred.
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::function<void()> action;
        // Starts invisible and fades in once when first shown, announcing
        // the title.
        bool fadesIn = false;
        // Takes all the room offered and centres the block in it, with
        // `bottomInset` below.
        bool fillsSpace = false;
        int bottomInset = 0;
    };

    EmptyStateView(DesignContext& context, EmptyState state, Options options, QWidget* parent = nullptr);
    EmptyStateView(DesignContext& context, EmptyState state, QWidget* parent = nullptr)
        : EmptyStateView(context, std::move(state), Options{}, parent)
    {
    }

    const EmptyState& state() const { return state_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* noteLabel() const { return note_; }
    TextButton* actionButton() const { return action_; }
    // The block's opacity now (0 before a fade-in, 1 after).
    double opacity() const;
    bool hasFadedIn() const { return hasFadedIn_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    DesignContext& context_;
    EmptyState state_;
    Options options_;
    QWidget* block_;
    ElidedLabel* title_;
    ElidedLabel* note_ = nullptr;
    TextButton* action_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    bool hasFadedIn_ = false;
};

// Keeps a widget invisible, and out of reach of assistive technology, for
// the first second it is on screen, so a quick answer never flashes it. Each
// time the widget comes on screen the delay starts again.
class LoadingDelayReveal : public QObject {
    Q_OBJECT

public:
    // Owned by `content`.
    static LoadingDelayReveal* apply(QWidget* content);

    bool isRevealed() const { return isRevealed_; }

Q_SIGNALS:
    void revealed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LoadingDelayReveal(QWidget* content);
    void setRevealed(bool revealed);

    QWidget* content_;
    QGraphicsOpacityEffect* hide_;
    QTimer* delay_;
    QString name_;
    bool isRevealed_ = false;
};

// The spinner and a short text, centred in the room offered, revealed only
// after the loading delay.
class LoadingLineView : public QWidget {
    Q_OBJECT

public:
    LoadingLineView(DesignContext& context, const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    // The spinner and text as one element.
    QWidget* line() const { return line_; }
    LoadingDelayReveal* reveal() const { return reveal_; }

private:
    QString text_;
    QWidget* line_;
    LoadingDelayReveal* reveal_;
};

// Shows the loading line ("Getting your tasks…") until the page's own data
// has answered and the first pull of a new install is over, then the content
// its builder makes (built once, when the gate first opens).
class GatedEmptyState : public QWidget {
    Q_OBJECT

public:
    GatedEmptyState(DesignContext& context, std::function<QWidget*()> content, QWidget* parent = nullptr);

    void setHasAnswered(bool answered);
    void setAwaitingFirstPull(bool awaiting);
    // Follows the application state's first-pull flag.
    template <class FirstPullSource>
    void followFirstPull(FirstPullSource& source)
    {
        setAwaitingFirstPull(source.isAwaitingFirstPull());
        connect(&source, &FirstPullSource::isAwaitingFirstPullChanged, this,
            [this, &source] { setAwaitingFirstPull(source.isAwaitingFirstPull()); });
    }

    bool isOpen() const;
    // The loading line while closed, the content while open.
    QWidget* shown() const { return shown_; }

private:
    void refresh();

    DesignContext& context_;
    std::function<QWidget*()> build_;
    bool hasAnswered_ = false;
    bool awaitingFirstPull_ = false;
    QPointer<QWidget> shown_;
};

// The row a search or filter shows when it finds nothing: the magnifier in a
// column `glyphWidth` wide, then the text.
class NoResultsRow : public QWidget {
    Q_OBJECT

public:
    NoResultsRow(DesignContext& context, const QString& text, int glyphWidth, int spacing, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QWidget* glyphColumn() const { return glyph_; }
    QWidget* textLabel() const { return label_; }

private:
    QString text_;
    QWidget* glyph_;
    QWidget* label_;
};

// A muted single line inside a list or panel section.
class QuietLine : public QWidget {
    Q_OBJECT

public:
    QuietLine(DesignContext& context, const QString& text, QWidget* parent = nullptr);
    QString text() const;

private:
    ElidedLabel* label_;
};

// The slot that stands in an empty section while a task may be dropped
// there: nothing but its 40-pixel band at rest, a dashed outline with
// "Drop here" while a drag is under way, a tinted one while the drag is over
// it. The caller handles the drop itself.
class EmptySlotView : public QWidget {
    Q_OBJECT

public:
    EmptySlotView(DesignContext& context, const QString& accessibilityLabel, QWidget* parent = nullptr);

    void setDropTarget(bool target);
    void setDragActive(bool active);
    bool isDropTarget() const { return isDropTarget_; }
    bool isDragActive() const { return isDragActive_; }
    // What the slot draws now: nothing, "Drop here", or the tint.
    bool showsDropHere() const { return isDragActive_ && !isDropTarget_; }
    bool showsOutline() const { return isDragActive_ || isDropTarget_; }

    // The outline's opacity while a drag is under way elsewhere (the
    // targeted outline keeps its own): 1 unless the caller softens it.
    void setRestingOutlineOpacity(double opacity);
    double restingOutlineOpacity() const { return restingOutlineOpacity_; }

    static const QString& dropHereText();
    // "Empty Big 3 slot, drop a task here", "Empty Other slot, …",
    // "Empty Evening slot, …" by section number; "Empty slot, …" for any
    // other.
    static QString labelForSection(int pinnedType);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DesignContext& context_;
    bool isDropTarget_ = false;
    bool isDragActive_ = false;
    double restingOutlineOpacity_ = 1;
};

}  // namespace wendril::design
