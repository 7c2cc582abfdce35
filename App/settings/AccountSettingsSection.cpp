/*
 * Builds the account, privacy and about sections of the settings window and carries out their
 * actions. Account reads the email address from the keychain, asks before logging out, and writes
 * an export on a worker thread while the user interface stays responsive. Privacy keeps a switch
 * and a stored preference equal in both directions. About shows the version and opens the website
 * or a feedback sheet. Work that can outlast the window, the export above all, holds its widgets
 * weakly and tests them again before use.
 */
#include "settings/AccountSettingsSection.h"

#include "feedback/FeedbackSheet.h"

#include "api/KeychainHelper.h"
#include "database/DatabaseManager.h"
#include "database/UnsyncedTasks.h"
#include "design/RoleColours.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/FocusReturn.h"
#include "design/Surfaces.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/Analytics.h"
#include "services/DataExport.h"
#include "services/FeedbackSubmitter.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "viewlogic/ToastManager.h"
#include "viewlogic/WendrilLinks.h"

#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace wendril::settings {

using namespace design;

namespace {

Q_LOGGING_CATEGORY(logSettingsExport, "wendril.app.DB.settings")

RoleLabel* title(DesignContext& context, const QString& text, QWidget* parent)
{
    return new RoleLabel(context, text, DSFont::mdSemibold(), context.roleColor(&ThemePalette::textPrimary), parent);
}

// A row button in the section's link look.
RowButton* linkRow(DesignContext& context, const QString& text, const QString& symbol, QWidget* parent)
{
    return new RowButton(context, text, DSFont::baseRegular(), context.roleColor(&ThemePalette::accentText), symbol, 12,
        context.roleColor(&ThemePalette::textTertiary), parent);
}

}  // namespace

// --- Account ---------------------------------------------------------------

AccountSettingsSection::AccountSettingsSection(
    DesignContext& context, Sources sources, ToastManager& toasts, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), context_(context), sources_(std::move(sources)), toasts_(toasts), environment_(std::move(environment))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(title(context, QStringLiteral("Account"), this));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);

    emailRow_ = new QWidget(this);
    auto* emailLine = new QHBoxLayout(emailRow_);
    emailLine->setContentsMargins(0, 0, 0, 0);
    emailLine->addWidget(new RoleLabel(context, QStringLiteral("Email"), DSFont::baseRegular(),
        context.roleColor(&ThemePalette::textSecondary), emailRow_));
    emailLine->addStretch(1);
    email_ = new ElidedLabel(QString(), DSFont::smRegular(), context.roleColor(&ThemePalette::textTertiary), emailRow_);
    // Cutting the middle keeps the start of the address and the end of its domain readable.
    email_->setElideMode(Qt::ElideMiddle);
    email_->setTextAlignment(Qt::AlignRight);
    emailLine->addWidget(email_, 1);
    rows->addWidget(emailRow_);

    auto* exportRow = new QVBoxLayout;
    exportRow->setSpacing(4);
    export_ = linkRow(context, QStringLiteral("Export your data"), QStringLiteral("square.and.arrow.up"), this);
    exportRow->addWidget(export_);
    // The progress line and the failure line share the place below the export button;
    // showExportState() decides which of them is seen.
    progress_ = new QWidget(this);
    auto* progressLine = new QHBoxLayout(progress_);
    progressLine->setContentsMargins(0, 0, 0, 0);
    progressLine->setSpacing(8);
    progressLine->addWidget(new Spinner(context, context.roleColor(&ThemePalette::textTertiary), progress_));
    progressLine->addWidget(new RoleLabel(context, QStringLiteral("Exporting\u2026"), DSFont::smRegular(),
        context.roleColor(&ThemePalette::textTertiary), progress_));
    progressLine->addStretch(1);
    exportRow->addWidget(progress_);
    failure_ = new RoleLabel(context, QString(), DSFont::smRegular(), context.roleColor(&ThemePalette::dangerText), this);
    failure_->setWordWrap(true);
    exportRow->addWidget(failure_);
    rows->addLayout(exportRow);

    auto* logOut = new RowButton(context, QStringLiteral("Log out"), DSFont::baseMedium(),
        context.roleColor(&ThemePalette::dangerText), QStringLiteral("rectangle.portrait.and.arrow.right"), 14,
        context.roleColor(&ThemePalette::dangerText), this);
    logOut->setSymbolLeading(true);
    // Maximum keeps the button no wider than its content, so the empty space beside it does not
    // log out.
    logOut->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    logOut_ = logOut;
    rows->addWidget(logOut, 0, Qt::AlignLeft);

    // A button's own text has a single colour, so a child label carries the two-coloured line and
    // the flat button supplies click, focus and keyboard handling.
    auto* deleteLine = new QPushButton(this);
    deleteLine->setFlat(true);
    deleteLine->setCursor(Qt::PointingHandCursor);
    deleteLine->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; text-align: left; }"));
    design::ringWhileFocused(deleteLine, context, 4);
    auto* deleteText = new QLabel(deleteLine);
    deleteText->setFont(DSFont::smRegular());
    // Without this the label would take the mouse events and a click on the text would not reach
    // the button.
    deleteText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The visible text belongs to the label and the button has none, so a screen reader needs the
    // name here.
    deleteLine->setAccessibleName(QStringLiteral("To delete your account, email ") + WendrilLinks::supportEmail());
    // The address is escaped because it is placed in rich text, where a character such as & or <
    // would be read as markup.
    richText(deleteText, context_,
        QStringLiteral("<span style=\"color:{textTertiary}\">To delete your account, email </span>"
                       "<span style=\"color:{accentText}\">%1</span>")
            .arg(WendrilLinks::supportEmail().toHtmlEscaped()));
    deleteText->adjustSize();
    // The label is not in a layout, so the button cannot derive its size from it and would
    // otherwise cut the text off.
    deleteLine->setMinimumSize(deleteText->sizeHint());
    deleteLine_ = deleteLine;
    rows->addWidget(deleteLine, 0, Qt::AlignLeft);
    column->addLayout(rows);

    QObject::connect(export_, &QAbstractButton::clicked, this, &AccountSettingsSection::exportData);
    QObject::connect(logOut_, &QAbstractButton::clicked, this, &AccountSettingsSection::checkUnsyncedAndLogout);
    QObject::connect(deleteLine, &QAbstractButton::clicked, this, [this] {
        if (environment_.openURL)
            design::openLink(this, WendrilLinks::deleteAccountMail(), environment_.openURL);
    });
    // Both set the first state of rows built above: the email row may have to disappear, and the
    // progress and failure lines start hidden.
    refreshEmail();
    showExportState();
}

// The address is read again at each showing, so a section that stays alive between openings picks
// up a changed account.
void AccountSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshEmail();
}

void AccountSettingsSection::refreshEmail()
{
    const std::optional<QString> address = KeychainHelper::loadEmail();
    email_->setText(address.value_or(QString()));
    // Without a stored address the whole row goes, label included, rather than showing an empty
    // value.
    emailRow_->setVisible(address.has_value());
}

// Derives the export row from three fields. isExporting_ disables the button at once,
// showsProgress_ reveals the spinner only after a delay, and exportFailure_ holds the last error.
// Call it after changing any of them.
void AccountSettingsSection::showExportState()
{
    // Saved, the export gives the keyboard back to its button.
    design::setEnabledKeepingKeyboard(export_, !isExporting_);
    progress_->setVisible(showsProgress_);
    failure_->setText(exportFailure_.value_or(QString()));
    // A failure is not shown beside the spinner.
    failure_->setVisible(!showsProgress_ && exportFailure_.has_value());
}

// Counts the changes not yet sent, then asks one of two questions. Logging out happens only
// through the confirming button, whichever question was asked.
void AccountSettingsSection::checkUnsyncedAndLogout()
{
    // Three outcomes: zero gives the plain question, one or more gives the warning with the
    // number, and no value gives the warning without a number.
    std::optional<qint64> count;
    try {
        count = sources_.db.dbWriter().read([](Database& db) { return UnsyncedTasks::count(db); });
    } catch (...) {
        // Unknown is treated as unsent: the warning is the safe side.
        count.reset();
    }
    QMessageBox* dialog = nullptr;
    QPushButton* confirm = nullptr;
    // The test for a value comes first, so a failed read cannot pass for a count of zero.
    if (count && *count < 1) {
        dialog = design::askQuestion(window(), {QMessageBox::NoIcon, QStringLiteral("Log out?"),
            QStringLiteral("You will need to log in again to access your tasks.")});
        confirm = dialog->addButton(QStringLiteral("Log out"), QMessageBox::DestructiveRole);
    } else {
        // A count of 1 gives "You have 1 unsynced change." and a count of 3 gives "You have 3
        // unsynced changes."
        const QString changes = count ? QStringLiteral("You have %1 unsynced change%2.")
                                            .arg(*count)
                                            .arg(*count == 1 ? QString() : QStringLiteral("s"))
                                      : QStringLiteral("Some changes may not have been sent yet.");
        // The middle sentence depends on whether the app runs without a backend.
        dialog = design::askQuestion(window(), {QMessageBox::NoIcon, QStringLiteral("Unsynced Changes"),
            changes + QLatin1Char(' ') + (sources_.withoutBackend ? unsyncedWithoutBackend : unsyncedOnLogOut)
                + QStringLiteral(" Log out anyway?")});
        confirm = dialog->addButton(QStringLiteral("Log Out Anyway"), QMessageBox::DestructiveRole);
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The safe answer holds the keyboard, and a screen reader hears it.
    dialog->setDefaultButton(dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole));
    // The callback is copied into the handler, which therefore does not read sources_ later.
    // Passing this as the context drops the connection if the section is destroyed first.
    QObject::connect(confirm, &QPushButton::clicked, this, [logOut = sources_.logOut] {
        if (logOut)
            logOut();
    });
    dialog_ = dialog;
    // open() returns at once, so the answer arrives through the button's signal and not here.
    // Cancel needs no handler, since closing the dialog is all it does.
    dialog->open();
}

// Asks for a file, gathers what the export needs, then starts a coroutine that writes on a worker
// thread and reports back on this one. The method itself returns before the file is written.
void AccountSettingsSection::exportData()
{
    if (isExporting_)
        return;
    const QString suggested = DataExport::defaultFileName(sources_.clock.now(), sources_.calendar());
    // A cancelled dialog and an absent chooser both give an empty path. Nothing has been changed
    // up to here, so an earlier failure message stays.
    const QString path = environment_.chooseExportFile ? environment_.chooseExportFile(this, suggested) : QString();
    if (path.isEmpty())
        return;
    // Preferences, version and time are taken here, on the calling thread; the worker gets its own
    // copies and touches neither the section nor the preference store.
    const ExportJSON settings = DataExport::settings(sources_.preferences);
    const QString version = environment_.appVersion;
    DatabaseWriter& writer = sources_.db.dbWriter();
    const QDateTime now = sources_.clock.now();
    // Cleared before the display is refreshed, so the message of the last attempt vanishes as the
    // new one starts.
    exportFailure_.reset();
    isExporting_ = true;
    showExportState();

    // The export outlives the settings window, and with it the window's
    // toasts: both are held weakly and looked up once the file is written.
    auto run = [](QPointer<AccountSettingsSection> self, QPointer<ToastManager> windowToasts,
                   QPointer<ToastManager> mainToasts, DatabaseWriter* writer, QString path, ExportJSON settings,
                   QString version, QDateTime now) -> QCoro::Task<> {
        // Lives in the coroutine's frame, so it survives the suspension below and is destroyed
        // when the coroutine ends.
        QTimer reveal;
        reveal.setSingleShot(true);
        // The section may be destroyed while the timer runs, hence the test of the weak pointer
        // before any member is set.
        QObject::connect(&reveal, &QTimer::timeout, [self] {
            if (self) {
                self->showsProgress_ = true;
                self->showExportState();
            }
        });
        reveal.start(progressDelayMilliseconds);
        // Every exception is turned into a line of text inside the worker, so the wait below does
        // not throw. An empty string stands for success.
        QFuture<QString> written = QtConcurrent::run([writer, path, settings, version, now]() -> QString {
            try {
                DataExport::write(path, *writer, settings, version, now);
                return QString();
            } catch (const std::exception& error) {
                return DataExport::failureLine(error);
            } catch (...) {
                return DataExport::failureLine(std::runtime_error("Unknown error."));
            }
        });
        // Suspends here and lets the event loop run until the worker is done. Anything held weakly
        // may have gone by the time it resumes.
        const QString failure = co_await written;
        // An export that ends before the delay stops the timer in time, and the spinner is not
        // shown at all.
        reveal.stop();
        if (self) {
            // Reset on success and on failure alike; otherwise the guard at the top of
            // exportData() would refuse every later export.
            self->showsProgress_ = false;
            self->isExporting_ = false;
        }
        if (!failure.isEmpty()) {
            // Logged even if the section is gone, when there is no longer a place to show the
            // message.
            qCCritical(logSettingsExport).noquote() << "Export failed:" << failure;
            if (self)
                self->exportFailure_ = failure;
        } else {
            // The settings window's toasts come first, then those of the main window. If both are
            // gone, the success goes untold.
            if (ToastManager* toasts = windowToasts ? windowToasts.data() : mainToasts.data())
                toasts->show(QStringLiteral("Exported"));
        }
        // Called last, so that one refresh shows the cleared flags together with the new failure,
        // if there is one.
        if (self)
            self->showExportState();
    };
    // The lambda captures nothing, and this is essential: run is destroyed when exportData()
    // returns, while the coroutine may still be suspended. Its parameters are copied into the
    // coroutine's frame and stay valid. Dropping the returned task does not cancel the work.
    [[maybe_unused]] auto started = run(this, &toasts_, sources_.mainToasts, &writer, path, settings, version, now);
}

// --- Privacy ---------------------------------------------------------------

PrivacySettingsSection::PrivacySettingsSection(DesignContext& context, PreferenceStore& preferences,
    std::function<void(bool granted)> consentChanged, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(title(context, QStringLiteral("Privacy"), this));
    auto* group = new QVBoxLayout;
    group->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->addWidget(new RoleLabel(context, AnalyticsConsent::toggleLabel, DSFont::baseRegular(),
        context.roleColor(&ThemePalette::textPrimary), this));
    line->addStretch(1);
    switch_ = new ToggleSwitch(context, this);
    switch_->setAccessibleName(AnalyticsConsent::toggleLabel);
    // Set before toggled is connected, so showing the stored choice neither writes it back nor
    // reports a change of consent.
    switch_->setChecked(AnalyticsConsent::isGranted(preferences));
    line->addWidget(switch_);
    group->addLayout(line);
    auto* disclosure = new RoleLabel(context, AnalyticsConsent::disclosure, DSFont::smRegular(),
        context.roleColor(&ThemePalette::textTertiary), this);
    disclosure->setWordWrap(true);
    group->addWidget(disclosure);
    column->addLayout(group);
    // The store is captured by reference and must outlive the section.
    QObject::connect(switch_, &QAbstractButton::toggled, this,
        [&preferences, consentChanged = std::move(consentChanged)](bool granted) {
            // Stored before the callback runs, so a listener that reads the preference already
            // finds the new value.
            preferences.setValue(AnalyticsConsent::storageKey, granted);
            if (consentChanged)
                consentChanged(granted);
        });
    // The other direction: a change of the preference made elsewhere moves the switch.
    followPreferences(this, preferences, {AnalyticsConsent::storageKey}, [this, &preferences] {
        // Without the blocker setChecked() would emit toggled, which would write the preference
        // again and report consent a second time.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(AnalyticsConsent::isGranted(preferences));
    });
}

// --- About -----------------------------------------------------------------

AboutSettingsSection::AboutSettingsSection(
    DesignContext& context, Sources sources, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(title(context, QStringLiteral("About"), this));
    auto* group = new QVBoxLayout;
    group->setSpacing(12);
    auto* versionLine = new QHBoxLayout;
    versionLine->addWidget(new RoleLabel(context, QStringLiteral("Version"), DSFont::baseRegular(),
        context.roleColor(&ThemePalette::textSecondary), this));
    versionLine->addStretch(1);
    version_ = new RoleLabel(context, environment.appVersion, DSFont::monoSm(), context.roleColor(&ThemePalette::textTertiary), this);
    versionLine->addWidget(version_);
    group->addLayout(versionLine);
    group->addWidget(hairline(context, this));
    feedback_ = linkRow(context, QStringLiteral("Send Feedback\u2026"), QStringLiteral("paperplane"), this);
    website_ = linkRow(context, QStringLiteral("Website"), QStringLiteral("arrow.up.right.square"), this);
    group->addWidget(feedback_);
    group->addWidget(website_);
    column->addLayout(group);

    // Only the openURL function is copied into the handler, because the environment parameter ends
    // with the constructor.
    QObject::connect(website_, &QAbstractButton::clicked, this, [this, open = environment.openURL] {
        if (open)
            design::openLink(this, WendrilLinks::website(), open);
    });
    QObject::connect(feedback_, &QAbstractButton::clicked, this, [this, &context, sources] {
        // Needs a session and allows one sheet at a time: a second click while a sheet is open
        // does nothing.
        if (!sources.session || sheet_)
            return;
        // The thank-you goes to the main window's toasts.
        auto* sheet = new feedback::FeedbackSheet(context, sources.feedbackSubmitter, sources.clock,
            [sources](const QString& thanks) {
                // Tested again because the answer can arrive long after the click, when the
                // session may have ended; the toasts are used only while it is there.
                if (sources.session)
                    sources.toastManager.show(thanks);
            },
            window());
        // The sheet deletes itself on closing. sheet_ does not own it and serves only to find the
        // open one.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet_ = sheet;
        sheet->open();
    });
}

QString AboutSettingsSection::versionText() const
{
    return version_->text();
}

feedback::FeedbackSheet* AboutSettingsSection::feedbackSheet() const
{
    // Null when no sheet is open, since the cast of a null pointer is null.
    return qobject_cast<feedback::FeedbackSheet*>(sheet_.data());
}

}  // namespace wendril::settings
