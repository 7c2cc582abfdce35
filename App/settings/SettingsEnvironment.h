#pragma once

// What the settings window's sections take from the program around them:
// the system's opening of links, the save panel of the export, the folder
// panel, the main window, the appearance switch and the version. Tests
// replace them.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace wendril::settings {

struct SettingsEnvironment {
    // Opens a web page or a mail link in the user's programs.
    std::function<bool(const QUrl&)> openURL;
    // Asks where the export goes; empty for a cancelled panel.
    std::function<QString(QWidget* parent, const QString& suggestedName)> chooseExportFile;
    // Asks for one folder, with the message as the panel's title and
    // `confirm` on its default button; empty for a cancelled panel.
    std::function<QString(QWidget* parent, const QString& message, const QString& confirm)> chooseFolder;
    // Brings the main window forward (opens it when closed).
    std::function<void()> showMainWindow;
    // Stores the "appearance" preference and applies it to both windows
    // (when unset, the section only stores it).
    std::function<void(const QString& appearance)> setAppearance;
    // The version and build as the About section shows them, "0.1.0 (1)".
    QString appVersion;

    // The system's links, save panel and this build's version.
    static SettingsEnvironment standard();
};

// Where the save and folder panels open: the documents folder when there is
// one, else the home folder (never the program's working folder).
QString startingFolder();

// This build's version text: the project version and the build number.
QString buildVersionText();

}  // namespace wendril::settings
