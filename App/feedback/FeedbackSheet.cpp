/*
 * Builds the feedback dialog and carries one message from its editor to the submitter. Edits, the
 * start of a send and its end lead to refresh, which sets the Send button, spinner and error line
 * from the text, isSending_ and sendError_. send checks the text and starts deliver, a coroutine
 * that can outlive the sheet and so reaches it through a guarded pointer. The diagnostics preview
 * is filled at the first show. Colours are applied separately by applyAppearance, which has to run
 * again whenever new diagnostic labels are made.
 */
#include "feedback/FeedbackSheet.h"

#include "api/APIError.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"
#include "utilities/HostWindow.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace wendril::feedback {

using namespace design;

// The context, submitter and clock are held by reference, so they must outlive the sheet. The
// submitter and clock must also outlive a send still under way after the sheet is gone, since
// deliver goes on using them.
FeedbackSheet::FeedbackSheet(DesignContext& context, FeedbackSubmitter& submitter, const Clock& clock,
    std::function<void(const QString&)> onSuccess, QWidget* parent)
    : QDialog(parent)
    , context_(context)
    , submitter_(submitter)
    , clock_(clock)
    , onSuccess_(std::move(onSuccess))
{
    setWindowTitle(QStringLiteral("Send Feedback"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(width);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    title_ = new QLabel(QStringLiteral("Send Feedback"), this);
    title_->setFont(DSFont::lgSemibold());
    subtitle_ = new QLabel(QStringLiteral("Goes straight to the people building Wendril."), this);
    subtitle_->setFont(DSFont::smRegular());
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(title_);
    header->addWidget(subtitle_);
    column->addLayout(header);

    // The segmented picker: one checkable segment per category.
    categories_ = new QButtonGroup(this);
    auto* categoryPicker = new QWidget(this);
    // Its title is not shown; assistive technology reads it.
    categoryPicker->setAccessibleName(QStringLiteral("Category"));
    design::setAccessibleRole(categoryPicker, QAccessible::Grouping);
    auto* picker = new QHBoxLayout(categoryPicker);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(0);
    for (const FeedbackCategory category : FeedbackCategories::allCases) {
        auto* segment = new QToolButton(categoryPicker);
        segment->setText(FeedbackCategories::displayName(category));
        segment->setCheckable(true);
        segment->setChecked(category == category_);
        segment->setFont(DSFont::smMedium());
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        design::ringWhileFocused(segment, context_, 2);
        // The category's numeric value is the button's id. The click handler casts it back to a
        // category, and setCategory finds the segment by it.
        categories_->addButton(segment, int(category));
        picker->addWidget(segment);
    }
    connect(categories_, &QButtonGroup::idClicked, this, [this](int id) { category_ = FeedbackCategory(id); });
    column->addWidget(categoryPicker);

    editor_ = new QPlainTextEdit(this);
    editor_->setFont(DSFont::baseRegular());
    editor_->setPlaceholderText(placeholder);
    editor_->setMinimumHeight(140);
    editor_->setMaximumHeight(220);
    // Tab moves on to the next control instead of putting a tab character into the text.
    editor_->setTabChangesFocus(true);
    editor_->setAccessibleName(QStringLiteral("Feedback"));
    connect(editor_, &QPlainTextEdit::textChanged, this, &FeedbackSheet::refresh);
    // Typing done here cannot be undone from elsewhere once the sheet closes.
    utilities::dropsTextUndoOnDisappear(editor_, editor_->document());
    column->addWidget(editor_);

    disclosure_ = new QToolButton(this);
    disclosure_->setText(QStringLiteral("Included diagnostics"));
    disclosure_->setFont(DSFont::smMedium());
    disclosure_->setCheckable(true);
    disclosure_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    disclosure_->setIconSize(QSize(disclosureMarkSize, disclosureMarkSize));
    disclosure_->setAutoRaise(true);
    // A disclosure: read as open or shut, not as a check box.
    design::setAccessiblePlainButton(disclosure_);
    design::setAccessibleExpanded(disclosure_, false);
    design::ringWhileFocused(disclosure_, context_, 4);
    diagnosticsList_ = new QWidget(this);
    diagnosticsList_->setVisible(false);
    connect(disclosure_, &QToolButton::toggled, this, [this](bool expanded) {
        markDisclosure();
        design::setAccessibleExpanded(disclosure_, expanded);
        diagnosticsList_->setVisible(expanded);
        // Showing or hiding the list changes the height the layout wants, but the window does not
        // take that size by itself. The width stays fixed.
        adjustSize();
    });
    column->addWidget(disclosure_);
    column->addWidget(diagnosticsList_);

    error_ = new QLabel(this);
    error_->setFont(DSFont::smRegular());
    error_->setWordWrap(true);
    error_->setVisible(false);
    column->addWidget(error_);

    auto* footer = new QHBoxLayout;
    footer->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    send_ = new QPushButton(QStringLiteral("Send"), this);
    send_->setMinimumWidth(64);
    // The spinner stands inside the button's label, before "Sending…", on
    // the button's accent fill.
    spinner_ = new Spinner(context_, context_.roleColor(&ThemePalette::textOnAccent), send_);
    spinner_->setVisible(false);
    // The spinner is in no layout, so the filter watches for resizes of the button and places it
    // again.
    send_->installEventFilter(this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Return could then
    // press Send. The keyboard sends through the shortcut below instead.
    send_->setDefault(false);
    send_->setAutoDefault(false);
    connect(send_, &QPushButton::clicked, this, &FeedbackSheet::send);
    auto* sendShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut calls send directly and works even while the button is disabled, so send has to
    // check the text and the sending state for itself.
    connect(sendShortcut, &QShortcut::activated, this, &FeedbackSheet::send);
    footer->addWidget(cancel_);
    footer->addWidget(send_);
    column->addLayout(footer);

    connect(&context_, &DesignContext::appearanceChanged, this, &FeedbackSheet::applyAppearance);
    // Neither an appearance change nor an edit has happened yet, so both passes run once by hand.
    // An empty editor leaves Send disabled from the start.
    applyAppearance();
    refresh();
}

// Checking a segment from code does not emit idClicked, so category_ is set here as well as the
// button. The group is exclusive, and checking one segment unchecks the one before.
void FeedbackSheet::setCategory(FeedbackCategory category)
{
    category_ = category;
    if (QAbstractButton* segment = categories_->button(int(category)))
        segment->setChecked(true);
}

QString FeedbackSheet::bodyText() const
{
    return editor_->toPlainText();
}

void FeedbackSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Gathered at the first show and kept: showing the same sheet again neither reads the clock
    // nor rebuilds the list.
    if (!diagnostics_) {
        diagnostics_ = submitter_.currentDiagnostics(clock_.now());
        fillDiagnostics();
    }
    editor_->setFocus();
}

void FeedbackSheet::fillDiagnostics()
{
    // A widget takes only one layout, so the old one must go before a new grid is made. Deleting a
    // layout leaves its widgets alive, which is why the labels are deleted separately.
    delete diagnosticsList_->layout();
    qDeleteAll(diagnosticsList_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    auto* grid = new QGridLayout(diagnosticsList_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 84);
    grid->setColumnStretch(1, 1);
    // Counts the grid rows in use. With four diagnostic lines they take rows 0 to 3 and the note
    // goes to row 4, across both columns; without diagnostics the note stands in row 0.
    int row = 0;
    if (diagnostics_) {
        for (const FeedbackDiagnostics::Line& line : diagnostics_->displayLines()) {
            auto* label = new QLabel(line.label, diagnosticsList_);
            auto* value = new QLabel(line.value, diagnosticsList_);
            label->setFont(DSFont::smRegular());
            value->setFont(DSFont::smRegular());
            value->setWordWrap(true);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // applyAppearance finds the labels by these object names, so a name changed here must
            // change there too.
            label->setObjectName(QStringLiteral("diagnosticLabel"));
            value->setObjectName(QStringLiteral("diagnosticValue"));
            grid->addWidget(label, row, 0, Qt::AlignTop);
            grid->addWidget(value, row, 1, Qt::AlignTop);
            ++row;
        }
    }
    note_ = new QLabel(QStringLiteral("That's everything \u2014 no task or note content is attached."), diagnosticsList_);
    note_->setFont(DSFont::xsRegular());
    grid->addWidget(note_, row, 0, 1, 2);
    // The labels just made have no theme colours yet.
    applyAppearance();
}

void FeedbackSheet::markDisclosure()
{
    const QString mark = disclosure_->isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    design::symbolIcon(disclosure_, context_, mark, &ThemePalette::textSecondary, disclosureMarkSize);
}

// Runs from the constructor, on appearance changes and after the diagnostics are filled. Before
// the first fill there are no diagnostic labels to find and note_ is still null, so neither may be
// taken for granted here.
void FeedbackSheet::applyAppearance()
{
    // A sheet over the page keeps an edge of its own where no window
    // manager draws one.
    styleWidget(this, context_, QStringLiteral("QDialog { background: {bgPrimary}; border: 1px solid {borderDefault}; }"));
    styleWidget(title_, context_, QStringLiteral("color: {textPrimary};"));
    styleWidget(subtitle_, context_, QStringLiteral("color: {textTertiary};"));
    styleWidget(editor_, context_,
        QStringLiteral("QPlainTextEdit { color: {textPrimary}; background: {bgSecondary}; border: 1px solid {borderSubtle}; "
                       "border-radius: 6px; padding: 4px; }"));
    colourWidget(editor_, context_, {{QPalette::PlaceholderText, &ThemePalette::textTertiary}});
    // A label with its mark, open or closed: never a pressed button.
    styleWidget(disclosure_, context_,
        QStringLiteral("QToolButton { color: {textSecondary}; background: transparent; border: none; padding: 2px 0px; }"));
    markDisclosure();
    for (QLabel* label : diagnosticsList_->findChildren<QLabel*>(QStringLiteral("diagnosticLabel")))
        styleWidget(label, context_, QStringLiteral("color: {textSecondary};"));
    for (QLabel* value : diagnosticsList_->findChildren<QLabel*>(QStringLiteral("diagnosticValue")))
        styleWidget(value, context_, QStringLiteral("color: {textTertiary};"));
    if (note_)
        styleWidget(note_, context_, QStringLiteral("color: {textTertiary};"));
    styleWidget(error_, context_, QStringLiteral("color: {dangerText};"));
    // The category segments and Cancel take the scheme's fills, so that in
    // dark mode they are not the toolkit's light buttons.
    for (QAbstractButton* segment : categories_->buttons())
        styleWidget(segment, context_,
            QStringLiteral("QToolButton { color: {textPrimary}; background: {bgSecondary}; border: 1px solid {borderDefault}; "
                           "padding: 2px 8px; } QToolButton:checked { background: {bgTertiary}; }"));
    styleWidget(cancel_, context_,
        QStringLiteral("QPushButton { color: {textPrimary}; background: {bgSecondary}; border: 1px solid {borderDefault}; "
                       "border-radius: 5px; padding: 4px 12px; }"));
    styleSendButton();
}

void FeedbackSheet::styleSendButton()
{
    // Sending, the button is disabled but keeps its accent fill, so that the
    // spinner and "Sending…" stand out on it; room for the spinner on the left.
    styledSending_ = isSending_;
    // The left padding while sending is the margin, the spinner and a gap. Were the spinner 16
    // wide, that would be 12 + 16 + 6 = 34, against 12 at rest.
    const int leading = isSending_ ? sendPadding + spinner_->sizeHint().width() + spinnerGap : sendPadding;
    // Style sheet padding runs top, right, bottom, left, so %1 is the right side and %2 the left.
    // The arg calls fill the markers in number order and must keep that order.
    styleWidget(send_, context_,
        QStringLiteral("QPushButton { background: {accentPrimary}; color: {textOnAccent}; border-radius: 5px; padding: "
                       "4px %1px 4px %2px; } QPushButton:disabled { background: %3; color: {textOnAccent}; }")
            .arg(sendPadding)
            .arg(leading)
            .arg(isSending_ ? QStringLiteral("{accentPrimary}") : QStringLiteral("{textDisabled}")));
}

// Puts the spinner in the left padding that styleSendButton keeps free and centres it vertically:
// in a button 30 high, a spinner 16 high starts at (30 - 16) / 2 = 7.
void FeedbackSheet::placeSpinner()
{
    const QSize spin = spinner_->sizeHint();
    spinner_->setGeometry(sendPadding, (send_->height() - spin.height()) / 2, spin.width(), spin.height());
}

bool FeedbackSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == send_ && event->type() == QEvent::Resize)
        placeSpinner();
    // The event is passed on, so the button still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

// Derives the whole sending display from the current state, so callers change the state first and
// then call this. Since edits lead here without touching sendError_, an error stays on screen
// while the user corrects the text, until the next send clears it.
void FeedbackSheet::refresh()
{
    send_->setEnabled(!isSending_ && !bodyText().trimmed().isEmpty());
    send_->setText(isSending_ ? QStringLiteral("Sending\u2026") : QStringLiteral("Send"));
    if (styledSending_ != isSending_)
        styleSendButton();
    placeSpinner();
    spinner_->setVisible(isSending_);
    error_->setVisible(sendError_.has_value());
    error_->setText(sendError_.value_or(QString()));
}

void FeedbackSheet::send()
{
    const QString text = bodyText().trimmed();
    if (text.isEmpty() || isSending_)
        return;
    // Set before anything is started, so that a second press or shortcut returns at the check
    // above.
    isSending_ = true;
    sendError_.reset();
    // Shows the sending state before deliver starts. A submission may end without ever suspending,
    // and then the refresh in deliver has to be the last one.
    refresh();

    // The returned task is not kept. A QCoro task starts at once and runs to its end even when its
    // task object is destroyed.
    deliver(submitter_, category_, text, clock_, QPointer<FeedbackSheet>(this), onSuccess_);
}

// Static, with the text, the guarded sheet pointer and the callback taken by value, so that the
// coroutine holds its own copies and needs no living sheet after it suspends.
QCoro::Task<> FeedbackSheet::deliver(FeedbackSubmitter& submitter, FeedbackCategory category, QString text,
    const Clock& clock, QPointer<FeedbackSheet> sheet, std::function<void(const QString&)> onSuccess)
{
    // Not tied to the sheet: closing it does not cancel the send, and a late
    // success still thanks the user.
    std::exception_ptr failure;
    // Covers both an exception thrown by the submit call itself and one that arrives through the
    // await.
    try {
        auto submission = submitter.submit(category, std::move(text), clock);
        co_await std::move(submission);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pointer is null once the sheet has been destroyed. A sheet that is closed but still
    // exists is updated like an open one.
    if (sheet) {
        sheet->isSending_ = false;
        if (failure)
            sheet->sendError_ = errorMessage(failure);
        // Comes after the state changes and before the announcement, so that the error line is
        // visible and has its text when it is read out.
        sheet->refresh();
        // The error line that came is read out; the keyboard stays on the text.
        if (failure)
            sheet->context_.announce(sheet->error_, *sheet->sendError_);
        if (!failure)
            sheet->accept();
    }
    // Uses only the coroutine's own copies, and so works with or without a sheet.
    if (!failure && onSuccess)
        onSuccess(thanks);
}

// Rethrows the stored exception to sort it by type. Two API kinds return a full sentence of their
// own; the rest give a description that is wrapped at the end, so "Timed out." becomes "Couldn't
// send — Timed out. Your text is kept; try again."
QString FeedbackSheet::errorMessage(const std::exception_ptr& error)
{
    QString description;
    try {
        // Rethrowing a null exception_ptr is undefined behaviour, hence the test.
        if (error)
            std::rethrow_exception(error);
    } catch (const APIError& api) {
        if (api.kind() == APIError::Kind::NoBackend)
            return noBackend;
        if (api.kind() == APIError::Kind::NetworkError)
            return QStringLiteral("Couldn't reach the server \u2014 you may be offline. Your text is kept right here; "
                                  "try again in a moment.");
        description = api.errorDescription();
    } catch (const std::exception& other) {
        description = QString::fromUtf8(other.what());
    } catch (...) {
        description = QStringLiteral("Something went wrong.");
    }
    return QStringLiteral("Couldn't send \u2014 ") + description + QStringLiteral(" Your text is kept; try again.");
}

}  // namespace wendril::feedback
