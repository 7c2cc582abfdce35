#pragma once

// Shown while the signed-in start-up opens the database and builds the
// session. The spinner and "Opening Wendril…" stay invisible for the first
// second, so a quick start shows only the background; a database that cannot
// be opened shows the start-up's sentence with "Try Again" instead of
// spinning for ever.

#include "design/Controls.h"

#include <QWidget>

#include <chrono>
#include <optional>

#include <QPushButton>
class QTimer;
class QGraphicsOpacityEffect;

namespace wendril {

namespace design {
class DesignContext;
class ElidedLabel;
class Spinner;
}  // namespace design

class InitialSyncView : public QWidget {
    Q_OBJECT

public:
    static const QString& openingText();
    // While the launch waits for the keychain, which may be asking for its
    // password.
    static const QString& keychainText();

    explicit InitialSyncView(design::DesignContext& context, QWidget* parent = nullptr);

    // Starts the hidden second again (each time the view is shown anew).
    void restart();
    // The sentence of a failed opening with "Try Again", or none.
    void showFailure(const std::optional<QString>& sentence);
    // The spinner with `line` in place of "Opening Wendril…", after the same
    // hidden second.
    void showWaiting(const QString& line);

    // The spinner and the line as one element for assistive technology.
    QWidget* group() const { return group_; }
    bool isRevealed() const;
    design::ElidedLabel* messageLabel() const { return message_; }
    design::Spinner* spinner() const { return spinner_; }
    QPushButton* tryAgainButton() const { return tryAgain_; }
    QTimer* revealTimer() const { return reveal_; }

Q_SIGNALS:
    void tryAgainRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void reveal(bool shown);
    void restyle();

    design::DesignContext& context_;
    QWidget* group_;
    QGraphicsOpacityEffect* opacity_;
    design::Spinner* spinner_;
    design::ElidedLabel* message_;
    QPushButton* tryAgain_;
    QTimer* reveal_;
};

}  // namespace wendril
