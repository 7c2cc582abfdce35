#pragma once

// The sheet in which the user writes feedback: a category, free text, a
// collapsible preview of exactly the diagnostics that go with it, Cancel and
// Send. Sending goes through the feedback submitter; a failure keeps the
// text and says why, a success closes the sheet and hands the presenter a
// thank-you sentence for its toast (even when the sheet was closed while
// the send was under way).

#include "api/ClosedNetwork.h"
#include "design/DesignContext.h"
#include "platform/Clock.h"
#include "services/FeedbackSubmitter.h"

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace wendril::design {
class Spinner;
}

namespace wendril::feedback {

class FeedbackSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int width = 460;
    static inline const QString thanks = QStringLiteral("Thanks \u2014 we read every one.");
    // A send in a run without a backend.
    static inline const QString noBackend = ClosedNetwork::sentence(QStringLiteral("Feedback needs"));
    static inline const QString placeholder = QStringLiteral("What happened, or what would make Wendril better?");

    FeedbackSheet(design::DesignContext& context, FeedbackSubmitter& submitter, const Clock& clock,
        std::function<void(const QString&)> onSuccess, QWidget* parent = nullptr);

    FeedbackCategory category() const { return category_; }
    void setCategory(FeedbackCategory category);
    QString bodyText() const;
    bool isSending() const { return isSending_; }
    const std::optional<QString>& sendError() const { return sendError_; }
    const std::optional<FeedbackDiagnostics>& diagnostics() const { return diagnostics_; }

    QPlainTextEdit* editor() const { return editor_; }
    QPushButton* sendButton() const { return send_; }
    // Shown inside the send button while sending.
    design::Spinner* sendSpinner() const { return spinner_; }
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* diagnosticsToggle() const { return disclosure_; }
    QWidget* diagnosticsList() const { return diagnosticsList_; }
    QLabel* errorLine() const { return error_; }

    // The trimmed text goes with the category of this moment; a blank text
    // or a send under way does nothing.
    void send();
    static QString errorMessage(const std::exception_ptr& error);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QCoro::Task<> deliver(FeedbackSubmitter& submitter, FeedbackCategory category, QString text,
        const Clock& clock, QPointer<FeedbackSheet> sheet, std::function<void(const QString&)> onSuccess);
    void applyAppearance();
    // The disclosure's chevron, right while closed and down while open.
    void markDisclosure();
    static constexpr int disclosureMarkSize = 10;
    void styleSendButton();
    void placeSpinner();
    void refresh();
    void fillDiagnostics();

    design::DesignContext& context_;
    FeedbackSubmitter& submitter_;
    const Clock& clock_;
    std::function<void(const QString&)> onSuccess_;

    FeedbackCategory category_ = FeedbackCategory::Bug;
    std::optional<FeedbackDiagnostics> diagnostics_;
    bool isSending_ = false;
    std::optional<QString> sendError_;

    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QButtonGroup* categories_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QWidget* diagnosticsList_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* send_ = nullptr;
    design::Spinner* spinner_ = nullptr;
    static constexpr int sendPadding = 12;
    static constexpr int spinnerGap = 6;
    bool styledSending_ = false;
};

}  // namespace wendril::feedback
