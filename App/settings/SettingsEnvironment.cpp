/*
 * Connects the settings page to the desktop: links, file panels and the version text. standard()
 * fills openURL, the two choosers and appVersion, and leaves showMainWindow and setAppearance
 * empty for the caller to set. Both choosers open in startingFolder() and return an empty string
 * when cancelled.
 */
#include "settings/SettingsEnvironment.h"

#include "design/Surfaces.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <memory>

#ifndef WENDRIL_APP_VERSION
// Used when the build defines no version. Both macros must be string literals, since
// QStringLiteral adds a prefix to them; the fallbacks read "1.0 (1)".
#define WENDRIL_APP_VERSION "1.0"
#endif
#ifndef WENDRIL_APP_BUILD
#define WENDRIL_APP_BUILD "1"
#endif

namespace wendril::settings {

QString buildVersionText()
{
    return QStringLiteral("%1 (%2)").arg(QStringLiteral(WENDRIL_APP_VERSION), QStringLiteral(WENDRIL_APP_BUILD));
}

QString startingFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The empty test comes first because QDir takes an empty path as the working folder, which
    // would pass exists().
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

SettingsEnvironment SettingsEnvironment::standard()
{
    SettingsEnvironment environment;
    environment.openURL = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    environment.chooseExportFile = [](QWidget* parent, const QString& suggestedName) {
        // The pointer deletes the dialog on each way out, rather than leaving it to its parent.
        const std::unique_ptr<QFileDialog> dialog(design::fileDialog(parent));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
        // A name typed without an ending gets one: "backup" becomes "backup.json".
        dialog->setDefaultSuffix(QStringLiteral("json"));
        dialog->setDirectory(startingFolder());
        dialog->selectFile(suggestedName);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return QString();
        return dialog->selectedFiles().constFirst();
    };
    environment.chooseFolder = [](QWidget* parent, const QString& message, const QString& confirm) {
        const std::unique_ptr<QFileDialog> dialog(design::fileDialog(parent, message));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setDirectory(startingFolder());
        dialog->setLabelText(QFileDialog::Accept, confirm);
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return QString();
        return dialog->selectedFiles().constFirst();
    };
    environment.appVersion = buildVersionText();
    return environment;
}

}  // namespace wendril::settings
