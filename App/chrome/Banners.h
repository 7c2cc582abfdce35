#pragma once

// The thin full-width strips at the top of the main window: the sync error
// banner, the quarantine notice with its list of stuck items, and the
// update-ready, What's New and past-its-day banners. They share one frame
// (30 tall, 16 in at the sides, a 64 gap before the content) and one
// transition: a strip comes down from the top edge while it fades in and
// goes back up fading out (ease-in-out, 0.1 s; at once with reduce motion).
// Each hides itself (taking no space) when it has nothing to show.

#include "chrome/ChromeSources.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "viewlogic/WhatsNew.h"

#include <QAbstractButton>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace wendril::design {

class DesignContext;
class ElidedLabel;
class Popover;
class Spinner;
class SymbolButton;
class SymbolView;
class TextButton;

// The dialogs the notice asks through, so tests can answer them. Neither
// call blocks: the answer comes through the callable.
class BannerDialogs {
public:
    virtual ~BannerDialogs() = default;
    // A destructive confirmation with the confirmation's button and
    // "Cancel"; `answer(true)` only for the destructive button.
    virtual void confirm(QWidget* parent, const StuckSyncItem::Confirmation& texts, std::function<void(bool)> answer) = 0;
    // A message with one "OK" button.
    virtual void inform(QWidget* parent, const QString& title, const QString& message, std::function<void()> closed) = 0;

    // Window-modal message boxes.
    static BannerDialogs& messageBoxes();
};

// The frame every banner draws in (its row is `row()`): the fill, the fixed
// height and the side padding, with the 64 gap already in the row.
class BannerFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int stripHeight = 30;
    static constexpr int sidePadding = 16;
    static constexpr int leadingGap = 64;
    static constexpr int spacing = 12;
    static constexpr int symbolSize = 12;
    // The coming and going of every strip.
    static constexpr AnimationToken transition{QEasingCurve::InOutQuad, 100};

    BannerFrame(DesignContext& context, std::function<QColor()> fill, QWidget* parent = nullptr);

    QColor fill() const { return fill_(); }
    // A hidden banner stays hidden when its parent shows it.
    void setVisible(bool visible) override;
    // Whether the banner has something to show (it is hidden otherwise,
    // once its transition ends).
    bool isShown() const { return shown_; }
    // How far the strip has come in: 0 gone, 1 all there; between while it
    // moves.
    double reveal() const;

Q_SIGNALS:
    void shownChanged(bool shown);

protected:
    QHBoxLayout* row() const { return row_; }
    // A flexible gap: at least the 12 of one spacing, or, given `least`,
    // at least that with a spacing on each side.
    void addFlexibleGap(int least = 0);
    void setShown(bool shown);
    void paintEvent(QPaintEvent*) override;

    DesignContext& context_;

private:
    void applyReveal(double reveal);

    std::function<QColor()> fill_;
    QHBoxLayout* row_;
    Motion::Glide* reveal_;
    bool shown_ = true;
};

class SyncErrorBanner : public BannerFrame {
    Q_OBJECT

public:
    inline static const QString text = QStringLiteral("Couldn't sync with the server");

    SyncErrorBanner(DesignContext& context, SyncStatus& sync, QWidget* parent = nullptr);

    TextButton* retryButton() const { return retry_; }
    Spinner* spinner() const { return spinner_; }
    // "Sync error: <error>. Tap retry to try again."
    static QString accessibleLabel(const QString& error);

private:
    void refresh();
    void retry();

    SyncStatus& sync_;
    TextButton* retry_;
    Spinner* spinner_;
};

class StuckItemList;

class SyncQuarantineNotice : public BannerFrame {
    Q_OBJECT

public:
    inline static const QString tryAgain = QStringLiteral("Try again");
    inline static const QString trying = QStringLiteral("Trying\u2026");
    inline static const QString discardTitle = QStringLiteral("Discard\u2026");
    inline static const QString failureTitle = QStringLiteral("Couldn't discard");

    SyncQuarantineNotice(DesignContext& context, SyncStatus& sync, StuckItemNavigation navigation,
        BannerDialogs& dialogs = BannerDialogs::messageBoxes(), QWidget* parent = nullptr);
    ~SyncQuarantineNotice() override;

    // Shown only with no sync error (an empty one counts as none), a
    // warning and at least one stuck item.
    static bool showsFor(const std::optional<QString>& syncError, const std::optional<QString>& warning, size_t stuckCount);

    bool isRetrying() const { return isRetrying_; }
    bool isListShown() const { return list_ != nullptr; }
    const std::optional<StuckSyncItem>& pendingDiscard() const { return pendingDiscard_; }
    const std::optional<QString>& discardError() const { return discardError_; }

    ElidedLabel* warningLabel() const { return warning_; }
    TextButton* showButton() const { return show_; }
    TextButton* retryButton() const { return retry_; }
    TextButton* discardButton() const { return discard_; }
    StuckItemList* list() const { return list_; }

    // The first character (a whole grapheme) upper-cased, the rest as it is.
    static QString capitalizedReason(const QString& reason);

private:
    void refresh();
    void showPressed();
    void retry();
    void show(const StuckSyncItem& item);
    void askToDiscard(const StuckSyncItem& item);
    void discard(const StuckSyncItem& item);
    void closeList();
    TextButton* noticeButton(const QString& title, std::function<bool()> disabled);

    SyncStatus& sync_;
    StuckItemNavigation navigation_;
    BannerDialogs& dialogs_;
    ElidedLabel* warning_;
    TextButton* show_;
    TextButton* retry_;
    TextButton* discard_;
    QPointer<StuckItemList> list_;
    QPointer<Popover> popover_;
    bool isRetrying_ = false;
    std::optional<StuckSyncItem> pendingDiscard_;
    std::optional<QString> discardError_;
};

// The list of stuck items, the content of the popover that hangs from the
// notice's "Show" button.
class StuckItemList : public QWidget {
    Q_OBJECT

public:
    static constexpr int fixedWidth = 380;
    static constexpr int maxListHeight = 320;

    StuckItemList(DesignContext& context, std::function<void(const StuckSyncItem&)> onOpen,
        std::function<void(const StuckSyncItem&)> onDiscard, QWidget* parent = nullptr);

    void setItems(const std::vector<StuckSyncItem>& items);
    // "<n> items couldn't be saved", plural whatever the count.
    QString header() const;
    // The row buttons in item order: "Open" and "Discard…" of each.
    QList<TextButton*> openButtons() const { return openButtons_; }
    QList<TextButton*> discardButtons() const { return discardButtons_; }
    QStringList reasons() const;

private:
    QWidget* row(const StuckSyncItem& item);

    DesignContext& context_;
    std::function<void(const StuckSyncItem&)> onOpen_;
    std::function<void(const StuckSyncItem&)> onDiscard_;
    ElidedLabel* header_;
    QVBoxLayout* rows_;
    QList<TextButton*> openButtons_;
    QList<TextButton*> discardButtons_;
    QList<ElidedLabel*> reasonLabels_;
    size_t count_ = 0;
};

class UpdateReadyBanner : public BannerFrame {
    Q_OBJECT

public:
    // The banner's title for the ready version (none when the update
    // framework did not say it): the shared update wording unless a test
    // gives its own.
    using TitleFn = std::function<QString(const std::optional<QString>& version)>;

    UpdateReadyBanner(DesignContext& context, UpdateStatus& updater, TitleFn title = UpdateNotice::bannerTitle,
        QWidget* parent = nullptr);

    QString title() const;
    TextButton* updateButton() const { return update_; }
    static inline const QString labelSuffix = QStringLiteral(". Click Update to install and relaunch.");

private:
    void refresh();

    UpdateStatus& updater_;
    TitleFn title_;
    ElidedLabel* titleLabel_;
    TextButton* update_;
};

// A banner that announces something and can be dismissed: a wide open
// button (symbol, lead text, link text, and the blank room after them) and
// a dismiss cross. The host decides when it shows and hides it after open
// or dismiss.
class NoticeBanner : public BannerFrame {
    Q_OBJECT

public:
    struct Texts {
        QString symbol;
        QString lead;
        QString link;
        QString accessibleLabel;
    };

    NoticeBanner(DesignContext& context, std::function<void()> onOpen, std::function<void()> onDismiss,
        QWidget* parent = nullptr);

    void setVisibleFlag(bool visible) { setShown(visible); }
    QAbstractButton* openButton() const { return open_; }
    SymbolButton* dismissButton() const { return dismiss_; }
    ElidedLabel* leadLabel() const { return lead_; }

protected:
    void setTexts(const Texts& texts);

private:
    QAbstractButton* open_;
    SymbolView* symbol_ = nullptr;
    ElidedLabel* lead_;
    ElidedLabel* link_;
    SymbolButton* dismiss_;
};

class WhatsNewBanner : public NoticeBanner {
    Q_OBJECT

public:
    WhatsNewBanner(DesignContext& context, bool isVisible, std::function<void()> onOpen,
        std::function<void()> onDismiss, QWidget* parent = nullptr);
};

class PastItsDayBanner : public NoticeBanner {
    Q_OBJECT

public:
    PastItsDayBanner(DesignContext& context, bool isVisible, int count, std::function<void()> onOpen,
        std::function<void()> onDismiss, QWidget* parent = nullptr);
    void setCount(int count);
};

}  // namespace wendril::design
